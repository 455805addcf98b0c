// The browser helper on a fake page host: when the document counts as ready, what reaches the page
// before and after, and how page calls are broadcast.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "foundation/BrowserMessages.h"
#include "foundation/PubSub.h"
#include "kit/FakePageHost.h"
#include "kit/Kit.h"
#include "webview/BrowserHelper.h"
#include "webview/PageHosts.h"

namespace varnok {
namespace {

using test::TFakePageHost;

// Runs the helper against a fake page host that records the scripts it is given and lets a test
// report a load as good or failed. Calls to the page become processApp2Web scripts once the
// document is ready, whether they come directly or over the App2Web channel. Calls from the page
// go the other way: their text is parsed and broadcast on the Web2App channel with the helper as
// sender. An exception in either direction is caught, and its text is kept as the last diagnostic.
TEST(BrowserHelper, DocumentBecomesReadyByLoadOfTargetByPageOrByTimer) {
    {  // the target address loaded: ready; a failed load or another address is not
        TFakePageHost host;
        TBrowserHelper helper(host);
        host.Navigate("http://127.0.0.1/other.html");
        host.Load(true);
        EXPECT_FALSE(helper.DocumentReady());
        // The blanks around the address are cut off before the host gets it.
        helper.LoadURL("  http://127.0.0.1/Varnok/Chart/real_index_Chart_torv.html ", false);
        EXPECT_EQ(host.Url(), "http://127.0.0.1/Varnok/Chart/real_index_Chart_torv.html");
        host.Load(false);
        EXPECT_FALSE(helper.DocumentReady());
        host.Load(true);
        EXPECT_TRUE(helper.DocumentReady());
    }
    {  // the page says so
        TFakePageHost host;
        TBrowserHelper helper(host);
        helper.SetDocumentReady();
        EXPECT_TRUE(helper.DocumentReady());
    }
    {  // one second after EnableDocumentReady, and not at once
        TFakePageHost host;
        TBrowserHelper helper(host);
        helper.EnableDocumentReady();
        EXPECT_FALSE(helper.DocumentReady());
        // The limit of 3000 ms leaves room for a slow machine beyond the one second of the timer.
        EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return helper.DocumentReady(); }, 3000));
    }
}

TEST(BrowserHelper, KeepsTheHandlerTheWindowSetOnTheHost) {
    TFakePageHost host;
    std::vector<bool> told;
    // Set before the helper exists, so the helper has to pass the load result on to it as well as
    // use the result itself.
    host.OnLoaded = [&](bool AOk) { told.push_back(AOk); };
    {
        TBrowserHelper helper(host);
        helper.LoadURL("http://a/b.html", false);
        host.Load(true);
        EXPECT_TRUE(helper.DocumentReady());
    }
    EXPECT_EQ(told, std::vector<bool>{true});
    host.Load(true);  // the helper is gone: nothing of it is called
    // The window's handler does not hear this load either: it is not put back when the helper
    // goes.
    EXPECT_EQ(told.size(), 1u);
}

TEST(BrowserHelper, App2WebSendsOnlyOnceReady) {
    TFakePageHost host;
    TBrowserHelper helper(host);
    // A call made too early is dropped, not queued: after the document is ready, the host has just
    // the second call's script. The drop leaves no diagnostic, since it is not a failure.
    EXPECT_EQ(helper.App2Web(232, R"({"#":"005930"})"), "");
    EXPECT_TRUE(host.Scripts.empty());
    EXPECT_EQ(helper.LastDiagnostic(), "");
    helper.SetDocumentReady();
    EXPECT_EQ(helper.App2Web(232, R"({"#":"005930"})"), "");
    EXPECT_EQ(host.Scripts, std::vector<std::string>{R"(processApp2Web(232, {"#":"005930"}))"});
}

TEST(BrowserHelper, App2WebRequestsReachEveryReadyHelper) {
    TFakePageHost a, b, c;
    TBrowserHelper ha(a), hb(b), hc(c);
    ha.SetDocumentReady();
    hb.SetDocumentReady();
    PubSubMsgManEx().App2Web().SendMessage(nullptr, TMsgApp2Web(40, ""));
    PubSubMsgManEx().App2Web().SendMessage(nullptr, TMsgApp2Web(236, R"({"+":[]})"));
    // An empty parameter text is sent as {}, so the page function still gets an object as its
    // second argument.
    const std::vector<std::string> expected{"processApp2Web(40, {})", R"(processApp2Web(236, {"+":[]}))"};
    EXPECT_EQ(a.Scripts, expected);
    EXPECT_EQ(b.Scripts, expected);
    EXPECT_TRUE(c.Scripts.empty());
}

// Fails at each script call, and so stands for a page that cannot be reached although the helper
// counts it as ready.
class TThrowingHost : public TFakePageHost {
  public:
    void RunScript(const std::string&) override { throw std::runtime_error("page gone"); }
};

TEST(BrowserHelper, AFailedScriptCallIsSwallowedAndTheHelperStaysUsable) {
    TThrowingHost host;
    TBrowserHelper helper(host);
    helper.SetDocumentReady();
    EXPECT_EQ(helper.App2Web(232, "{}"), "");
    EXPECT_EQ(helper.LastDiagnostic(), "앱명령|커맨드=232|파라미터={}|Exception=page gone");
    EXPECT_EQ(helper.App2Web(234, R"({"#":"1"})"), "");
    // The second failure replaces the first: the diagnostic holds the latest one, with its
    // command, parameters and exception text.
    EXPECT_EQ(helper.LastDiagnostic(), R"(앱명령|커맨드=234|파라미터={"#":"1"}|Exception=page gone)");
}

TEST(BrowserHelper, Web2AppBroadcastsTheCallWithItsParametersAsObject) {
    struct TCase {
        std::string Text;
        std::optional<std::string> Object;  // compact text of ParamJO, none for a null one
    };
    const std::vector<TCase> cases{
        {"", std::nullopt},
        {"  \t\n ", std::nullopt},
        {R"( {"UI":[1,"a"]} )", R"({"UI":[1,"a"]})"},
        {"{}", "{}"},
        {"[1,2]", std::nullopt},     // not an object
        {"{\"UI\":", std::nullopt},  // cut short
    };
    TFakePageHost host;
    TBrowserHelper helper(host);
    std::vector<std::pair<int, std::optional<std::string>>> got;
    TMessageManagerEx& channel = PubSubMsgManEx().Web2App();
    // The lambda refers to got and helper, so sub is declared after both and is destroyed before
    // them.
    TMessageSubscription sub(
        channel, channel.SubscribeToMessage<TMsgWeb2App>([&](const void* s, const TMsgWeb2App& m) {
            EXPECT_EQ(s, &helper);
            // A null ParamJO becomes an empty optional, which keeps it apart from an object
            // without keys, whose text is "{}".
            got.emplace_back(
                m.Cmd, m.ParamJO.is_null() ? std::nullopt : std::optional<std::string>(m.ParamJO.dump()));
        }));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        got.clear();
        // Blank, cut-short and non-object texts are broadcast too, with a null ParamJO, and the
        // answer is still "{}". Subscribers must therefore check for null before they read a key.
        EXPECT_EQ(helper.Web2App(60, c.Text), "{}");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].first, 60);
        EXPECT_EQ(got[0].second, c.Object);
    }
}

TEST(BrowserHelper, Web2AppAnswersNothingWhenASubscriberFails) {
    TFakePageHost host;
    TBrowserHelper helper(host);
    TMessageManagerEx& channel = PubSubMsgManEx().Web2App();
    TMessageSubscription sub(channel,
                             channel.SubscribeToMessage<TMsgWeb2App>(
                                 [](const void*, const TMsgWeb2App&) { throw std::runtime_error("bad"); }));
    // The subscriber's exception comes back through the broadcast and is caught in Web2App. The
    // answer is then empty instead of "{}".
    EXPECT_EQ(helper.Web2App(50, "{}"), "");
    EXPECT_EQ(helper.LastDiagnostic(), "웹명령|에러=bad");
}

TEST(BrowserHelper, DebugModeChangeAlsoSetsRefresh) {
    TFakePageHost host;
    TBrowserHelper helper(host);
    helper.SetIsDebugMode(true);
    EXPECT_TRUE(helper.RefreshEnabled);
    // Cleared by hand, so that the next call shows whether setting the same mode again touches it.
    helper.RefreshEnabled = false;
    helper.SetIsDebugMode(true);  // no change: left as it is
    EXPECT_FALSE(helper.RefreshEnabled);
}

TEST(PageHostFactory, InstalledFactoryAndNoBrowser) {
    const QByteArray before = qgetenv("VARNOK_NO_BROWSER");
    qputenv("VARNOK_NO_BROWSER", "1");
    EXPECT_EQ(MakePageHost(nullptr), nullptr);  // the program's factory: the browser may not start
    int made = 0;
    SetPageHostFactory([&](QWidget* AParent) -> std::unique_ptr<IPageHost> {
        ++made;
        return std::make_unique<TFakePageHost>(AParent);
    });
    // The variable is still set here: the program's own factory heeds it, not MakePageHost, so an
    // installed factory has to decide for itself.
    EXPECT_NE(MakePageHost(nullptr), nullptr);
    EXPECT_EQ(made, 1);
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. Testing for null restores either state exactly.
    if (before.isNull())
        qunsetenv("VARNOK_NO_BROWSER");
    else
        qputenv("VARNOK_NO_BROWSER", before);
}

TEST(PageHostFactory, EmbeddedPathIsOffAsDeliveredAndPerContextInTests) {
    EXPECT_FALSE(kUseCEFBrowser);
    EXPECT_FALSE(UseCEFBrowser());
    // Changes what the function answers, so code has to ask UseCEFBrowser() and not the constant
    // for a test to switch it.
    testseam::SetUseCEFBrowser(true);
    EXPECT_TRUE(UseCEFBrowser());
}

}  // namespace
}  // namespace varnok
