// The real page host (Chromium through QtWebEngine) on a small page of the test's own: what the page
// posts arrives in its form, also when posted before the channel is up; the page stays on its address;
// new windows and script dialogs go nowhere; the embedded-browser path's page functions.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/JsonRW.h"
#include "foundation/ProcessContext.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "webview/BrowserHelper.h"
#include "webview/ChartPayloads.h"
#include "webview/PageHosts.h"
#include "webview/WebEngineHost.h"

namespace varnok {
namespace {

// What the page does first, before the host's channel can be up: the two forms of a post.
const char* const kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><script>
window.chrome.webview.postMessage({"UI": [1, "두"]});
window.chrome.webview.postMessage("plain text");
function processApp2Web(cmd, obj) { window.chrome.webview.postMessage({"got": cmd, "obj": obj}); }
</script></head><body>page</body></html>
)";

class TRecordingOpener : public IShellOpener {
  public:
    void Open(const std::string& AUrl) override { Opened.push_back(AUrl); }
    std::vector<std::string> Opened;
};

// What a host's page posted and how its loads ended, in order.
struct THostRecord {
    std::vector<std::string> Posts;
    std::vector<bool> Loads;
    explicit THostRecord(IPageHost& AHost) {
        AHost.OnWebMessage = [this](const std::string& AJson, bool) { Posts.push_back(AJson); };
        AHost.OnLoaded = [this](bool AOk) { Loads.push_back(AOk); };
    }
    THostRecord(const THostRecord&) = delete;
    THostRecord& operator=(const THostRecord&) = delete;
};

// A host shown in AWindow, both 400 x 300, as a window shows its page.
std::unique_ptr<IPageHost> ShownHost(QWidget& AWindow) {
    auto host = MakeWebEnginePageHost(&AWindow);
    if (!host) return host;
    AWindow.resize(400, 300);
    AWindow.show();
    host->Widget()->resize(400, 300);
    return host;
}

// A page that posts {loaded: 1} as it loads and shows a block; its reset, when AReset (the reset's last
// statement) is given, empties the block and posts {reset: 1} first.
std::string ResettablePage(const char* AReset) {
    std::string page =
        "<html><body><div id='shown'></div><script>"
        "window.chrome.webview.postMessage({loaded: 1});";
    if (AReset)
        page += std::string(
                    "window.chrome.webview.setReset(function () {"
                    "  document.getElementById('shown').textContent = '';"
                    "  window.chrome.webview.postMessage({reset: 1});") +
                AReset + "});";
    return page + "</script></body></html>";
}

// Sends AHost, which showed a ResettablePage (marked and its block filled since), to AUrl, the same page
// with another "ver", and checks what follows: one good load, told after Navigate has returned, then
// only what the page posts from then on: the same document emptied when it reset itself, else a new
// one and its load's post.
void ExpectTheNextShowing(IPageHost& AHost, THostRecord& ARecord, const std::string& AUrl, bool AReset) {
    AHost.Navigate(AUrl);
    EXPECT_TRUE(ARecord.Loads.empty()) << "told after Navigate has returned, as a load is";
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !ARecord.Loads.empty(); }, 30000));
    AHost.RunScript(
        "window.chrome.webview.postMessage({mark: window.mark === undefined ? 0 : 1, "
        "text: document.body.innerText});");
    const size_t expected = AReset ? 1 : 2;
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return ARecord.Posts.size() >= expected; }, 10000));
    testkit::RunEventsFor(100);
    EXPECT_EQ(ARecord.Loads, std::vector<bool>{true});
    if (AReset)
        EXPECT_EQ(ARecord.Posts, std::vector<std::string>{R"({"mark":1,"text":""})"});
    else
        EXPECT_EQ(ARecord.Posts, (std::vector<std::string>{R"({"loaded":1})", R"({"mark":0,"text":""})"}));
}

class WebEngineHost : public testing::Test {
  protected:
    void Start() {
        ASSERT_TRUE(FDir.isValid());
        testkit::WriteFile(FDir.filePath("page.html").toStdString(), kPage);
        FUrl = QUrl::fromLocalFile(FDir.filePath("page.html")).toString().toStdString();
        FHost = ShownHost(FWindow);
        ASSERT_NE(FHost, nullptr);
        FHost->OnLoaded = [this](bool AOk) { Loads.push_back(AOk); };
        FHost->OnWebMessage = [this](const std::string& AJson, bool AAsString) {
            Messages.emplace_back(AJson, AAsString);
        };
        FHost->OnWeb2App = [this](int ACmd, const std::string& AParams) {
            Calls.emplace_back(ACmd, AParams);
        };
        FHost->OnNewWindow = [this](const std::string& AUrl) { NewWindows.push_back(AUrl); };
        FHost->Navigate(FUrl);
        ASSERT_TRUE(
            testkit::ProcessEventsUntil([&] { return !Loads.empty() && Messages.size() >= 2; }, 30000))
            << Loads.size() << " loads, " << Messages.size() << " messages";
    }
    // Runs AScript, which ends by posting something; gives that post.
    std::pair<std::string, bool> Ask(const std::string& AScript) {
        const size_t before = Messages.size();
        FHost->RunScript(AScript);
        EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return Messages.size() > before; }, 10000)) << AScript;
        return Messages.size() > before ? Messages.back() : std::pair<std::string, bool>{};
    }

    QTemporaryDir FDir;
    QWidget FWindow;
    std::string FUrl;
    std::unique_ptr<IPageHost> FHost;
    std::vector<bool> Loads;
    std::vector<std::pair<std::string, bool>> Messages;
    std::vector<std::pair<int, std::string>> Calls;
    std::vector<std::string> NewWindows;
};

TEST_F(WebEngineHost, EarlyPostsArriveInOrderInTheFormThePageUsed) {
    Start();
    EXPECT_EQ(Loads, std::vector<bool>{true});
    EXPECT_EQ(FHost->Url(), FUrl);
    ASSERT_GE(Messages.size(), 2u);
    EXPECT_EQ(Messages[0], std::make_pair(std::string(R"({"UI":[1,"두"]})"), false));
    EXPECT_EQ(Messages[1], std::make_pair(std::string("plain text"), true));
    // A script the program runs reaches the page's function with its object as it is.
    EXPECT_EQ(Ask(R"(processApp2Web(232, {"#":"005930","+":[[1,2]]}))").first,
              R"({"got":232,"obj":{"#":"005930","+":[[1,2]]}})");
    // A string that looks like JSON stays a string.
    EXPECT_EQ(Ask(R"(window.chrome.webview.postMessage('{"UI":[]}'))"),
              std::make_pair(std::string(R"({"UI":[]})"), true));
    // Without the embedded-browser path the page finds none of its functions.
    EXPECT_EQ(
        Ask("window.chrome.webview.postMessage(typeof window.web2app + ',' + typeof window.register)").first,
        "undefined,undefined");
}

TEST_F(WebEngineHost, StaysOnItsOwnAddress) {
    testkit::LogCapture log;
    Start();
    const std::string other = QUrl::fromLocalFile(FDir.filePath("other.html")).toString().toStdString();
    testkit::WriteFile(FDir.filePath("other.html").toStdString(), "<html><body>other</body></html>");
    FHost->RunScript("location.href = '" + other + "';");
    // The page is still there and still answers, on its own address.
    EXPECT_TRUE(
        testkit::ProcessEventsUntil([&] { return log.Count("navigation cancelled|" + other) > 0; }, 10000));
    EXPECT_EQ(Ask("window.chrome.webview.postMessage(location.href)").first, FUrl);
    EXPECT_EQ(FHost->Url(), FUrl);
    EXPECT_EQ(Loads, std::vector<bool>{true});
}

TEST_F(WebEngineHost, NewWindowsAreRefusedAndWebOnesGoToTheShellOpener) {
    auto opener = std::make_shared<TRecordingOpener>();
    SetShellOpener(opener);
    Start();
    const auto answer =
        Ask("var a = window.open('https://example.com/x?y=1'); var b = window.open('http://127.0.0.1:9/z');"
            "var c = window.open('ftp://example.com/f');"
            "window.chrome.webview.postMessage('asked')");
    EXPECT_EQ(answer.first, "asked");
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return NewWindows.size() >= 3; }, 5000));
    EXPECT_EQ(NewWindows, (std::vector<std::string>{"https://example.com/x?y=1", "http://127.0.0.1:9/z",
                                                    "ftp://example.com/f"}));
    EXPECT_EQ(opener->Opened,
              (std::vector<std::string>{"https://example.com/x?y=1", "http://127.0.0.1:9/z"}));
    EXPECT_EQ(FHost->Url(), FUrl);
}

// A post longer than the program takes, in either form, never reaches the window: the page's next
// post does, and the log says what was refused.
TEST_F(WebEngineHost, OverlongPostsAreRefusedWithALogLine) {
    testkit::LogCapture log;
    Start();
    const size_t before = Messages.size();
    EXPECT_EQ(Ask("var t = new Array(70001).join('x');"
                  "window.chrome.webview.postMessage(t);"
                  "window.chrome.webview.postMessage({text: t});"
                  "window.chrome.webview.postMessage('after')")
                  .first,
              "after");
    EXPECT_EQ(Messages.size(), before + 1);
    EXPECT_EQ(log.Count("characters is refused"), 2);
}

TEST_F(WebEngineHost, ScriptDialogsDoNotBlockThePage) {
    testkit::LogCapture log;
    Start();
    EXPECT_EQ(Ask("alert('a'); var c = confirm('b'); var p = prompt('c', 'd');"
                  "window.chrome.webview.postMessage('after ' + c + ' ' + p)")
                  .first,
              "after false null");
    EXPECT_EQ(log.Count("script dialog suppressed|alert|a"), 1);
    EXPECT_EQ(log.Count("script dialog suppressed|confirm|b"), 1);
}

TEST_F(WebEngineHost, EmbeddedPathWeb2AppTakesExactlyTwoArguments) {
    testseam::SetUseCEFBrowser(true);
    Start();
    const auto answer =
        Ask("var r1 = web2app(40); var r3 = web2app(41, '{}', 'x'); var r2 = web2app(50, '{}');"
            "var r4 = web2app('60', {toString: function () { return '{\"UI\":[3]}'; }});"
            "window.chrome.webview.postMessage([String(r1), String(r3), r2, r4])");
    EXPECT_EQ(answer.first, R"(["undefined","undefined","Cmd=50, Params={}","Cmd=60, Params={\"UI\":[3]}"])");
    // The calls travel the same queue as the posts, so both are here by now.
    EXPECT_EQ(Calls, (std::vector<std::pair<int, std::string>>{{50, "{}"}, {60, R"({"UI":[3]})"}}));
}

TEST_F(WebEngineHost, EmbeddedPathExecFunctionCallsTheLastRegisteredFunction) {
    testseam::SetUseCEFBrowser(true);
    Start();
    FHost->ExecFunction(232, "{}");  // nothing registered yet: nothing happens
    EXPECT_EQ(Ask("var ok = register(function () {}, 1); var none = register(5);"
                  "register(function (cmd, text) { window.chrome.webview.postMessage({first: cmd}); });"
                  "var last = register(function (cmd, text) {"
                  "  window.chrome.webview.postMessage({cmd: cmd, text: text}); });"
                  "window.chrome.webview.postMessage([String(ok), String(none), last].join(','))")
                  .first,
              "undefined,undefined,true");
    const size_t before = Messages.size();
    FHost->ExecFunction(236, R"({"#":"005930","@":"삼성전자 \"우\""})");
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Messages.size() > before; }, 10000));
    EXPECT_EQ(Messages.back().first,
              R"({"cmd":236,"text":"{\"#\":\"005930\",\"@\":\"삼성전자 \\\"우\\\"\"}"})");
    EXPECT_EQ(Messages.size(), before + 1);
}

TEST_F(WebEngineHost, PagesOfOneSiteShareTheirRendererProcess) {
    Start();
    testkit::WriteFile(FDir.filePath("second.html").toStdString(), "<html><body>second</body></html>");
    QWidget window;
    auto second = ShownHost(window);
    ASSERT_NE(second, nullptr);
    bool loaded = false;
    second->OnLoaded = [&](bool AOk) { loaded = AOk; };
    second->Navigate(QUrl::fromLocalFile(FDir.filePath("second.html")).toString().toStdString());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return loaded; }, 30000));
    const auto* first = static_cast<TWebEnginePageHost*>(FHost.get());
    const auto* other = static_cast<TWebEnginePageHost*>(second.get());
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return first->RenderProcessId() > 0 && other->RenderProcessId() > 0; }, 10000));
    EXPECT_EQ(first->RenderProcessId(), other->RenderProcessId());
}

// The renderer runs with the few C library heaps the engine set-up chose (the program's environment
// when the engine started it).
TEST_F(WebEngineHost, TheRendererProcessStartsWithTheEnginesFewMallocArenas) {
    Start();
    const auto* host = static_cast<TWebEnginePageHost*>(FHost.get());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return host->RenderProcessId() > 0; }, 10000));
    const QByteArray arenas = qgetenv("MALLOC_ARENA_MAX");
    ASSERT_FALSE(arenas.isEmpty()) << "the engine set-up leaves the engine's processes' heaps as they are";
    QFile environ(QStringLiteral("/proc/%1/environ").arg(host->RenderProcessId()));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    EXPECT_TRUE(environ.readAll().split('\0').contains("MALLOC_ARENA_MAX=" + arenas));
}

// The low-memory mode has the script engine optimise for size, which halves the pages' script speed:
// the renderer's script engine gets the set-up's flags as one switch, heap growth and speed together.
TEST_F(WebEngineHost, TheRendererScriptEngineKeepsItsSpeedInTheLowMemoryMode) {
    Start();
    const auto* host = static_cast<TWebEnginePageHost*>(FHost.get());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return host->RenderProcessId() > 0; }, 10000));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(host->RenderProcessId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    EXPECT_TRUE(args.contains("--enable-low-end-device-mode"));
    EXPECT_TRUE(args.contains("--js-flags=--heap-growing-percent=30 --no-optimize-for-size"))
        << cmdline.fileName().toStdString() << ": " << args.join(' ').toStdString();
}

// A closed window's page serves the next window: the next host finds the site's renderer process still
// running, nothing of the old document shows, the new host's own address loads, and what the page posts
// goes to the new host alone.
TEST_F(WebEngineHost, TheNextHostTakesAFreedHostsPageWithItsRunningProcess) {
    Start();
    const auto* first = static_cast<TWebEnginePageHost*>(FHost.get());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return first->RenderProcessId() > 0; }, 10000));
    const qint64 pid = first->RenderProcessId();
    FHost.reset();
    const size_t oldMessages = Messages.size();

    QWidget window;
    auto next = ShownHost(window);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(static_cast<TWebEnginePageHost*>(next.get())->RenderProcessId(), pid);
    THostRecord record(*next);
    std::vector<std::string>& posts = record.Posts;
    std::vector<bool>& loads = record.Loads;
    next->RunScript("window.chrome.webview.postMessage({text: document.documentElement.textContent});");
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !posts.empty(); }, 10000));
    EXPECT_EQ(posts.front(), R"({"text":""})");

    testkit::WriteFile(
        FDir.filePath("second.html").toStdString(),
        "<html><body><script>window.chrome.webview.postMessage({page: 2});</script></body></html>");
    next->Navigate(QUrl::fromLocalFile(FDir.filePath("second.html")).toString().toStdString());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !loads.empty() && posts.size() >= 2; }, 30000));
    EXPECT_EQ(loads, std::vector<bool>{true});
    EXPECT_EQ(posts.back(), R"({"page":2})");
    EXPECT_EQ(Messages.size(), oldMessages);
}

// A host that takes a freed host's page of another address (a chat window closed and a chart window
// opened at once) shows the sheet from its first picture until its own page has drawn for it: its view
// would show the freed page's last frame, the closed window's, until then. Taken at once, and once the
// freed page has gone to the empty document.
TEST_F(WebEngineHost, AHostTakingAFreedPageOfAnotherAddressShowsTheSheetUntilItsOwnPageHasDrawn) {
    ASSERT_TRUE(FDir.isValid());
    const auto filled = [&](const char* AName, const char* AColour) {
        testkit::WriteFile(
            FDir.filePath(AName).toStdString(),
            std::string("<html><body style='margin:0; background:") + AColour +
                "'><script>window.chrome.webview.postMessage({loaded: 1});</script></body></html>");
        return QUrl::fromLocalFile(FDir.filePath(AName)).toString().toStdString();
    };
    const std::string closedPage = filled("closed.html", "#ff0000");
    const std::string nextPage = filled("next.html", "#0000ff");
    const QRgb closedColour = qRgb(255, 0, 0), nextColour = qRgb(0, 0, 255);
    // The share of a picture's pixels in a colour.
    const auto share = [](const QImage& APicture, QRgb AColour) {
        const QImage image = APicture.convertToFormat(QImage::Format_RGB32);
        qint64 count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += (image.pixel(x, y) & 0xFFFFFF) == (AColour & 0xFFFFFF);
        return image.isNull() ? 0.0 : static_cast<double>(count) / (image.width() * image.height());
    };
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "taken at once" : "taken once the freed page has emptied");
        qint64 pid = 0;
        {
            QWidget window;
            auto closed = ShownHost(window);
            ASSERT_NE(closed, nullptr);
            THostRecord record(*closed);
            closed->Navigate(closedPage);
            ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !record.Loads.empty(); }, 30000));
            ASSERT_TRUE(testkit::ProcessEventsUntil(
                [&] { return share(window.grab().toImage(), closedColour) > 0.9; }, 30000))
                << "the closed window's page never drew";
            pid = static_cast<TWebEnginePageHost*>(closed.get())->RenderProcessId();
            ASSERT_GT(pid, 0);
        }
        if (!atOnce) {
            ASSERT_TRUE(
                testkit::ProcessEventsUntil([] { return TWebEnginePageHost::KeptPagesSettled(); }, 30000));
        }

        QWidget window;
        auto host = ShownHost(window);
        ASSERT_NE(host, nullptr);
        ASSERT_EQ(static_cast<TWebEnginePageHost*>(host.get())->RenderProcessId(), pid)
            << "the freed host's page is taken";
        const auto sheetShown = [&] {
            const QWidget* sheet = host->Widget()->findChild<QWidget*>("PageCover");
            return sheet && sheet->isVisible();
        };
        EXPECT_TRUE(sheetShown()) << "from the first picture on";
        THostRecord record(*host);
        bool sheetAtLoad = false;
        host->OnLoaded = [&](bool AOk) {
            record.Loads.push_back(AOk);
            sheetAtLoad = sheetShown();
        };
        host->Navigate(nextPage);
        int pictures = 0, closedPictures = 0;
        ASSERT_TRUE(testkit::ProcessEventsUntil(
            [&] {
                const QImage picture = window.grab().toImage();
                ++pictures;
                if (share(picture, closedColour) > 0) ++closedPictures;
                return !sheetShown() && share(picture, nextColour) > 0.9;
            },
            30000))
            << "the sheet never went, or the page never drew";
        EXPECT_EQ(closedPictures, 0) << "pictures of the closed window's page, of " << pictures;
        EXPECT_EQ(record.Loads, std::vector<bool>{true});
        EXPECT_TRUE(sheetAtLoad) << "the sheet stays until the page has drawn for this host";
        host.reset();
        ASSERT_TRUE(
            testkit::ProcessEventsUntil([] { return TWebEnginePageHost::KeptPagesSettled(); }, 30000));
    }
}

// A window that asks for it leaves its page loaded when it is freed: the next host sent to the same page
// (another "ver") is told of the load at once, without loading it again, and finds the page as served
// (nothing the freed window put into it); a host sent to another page loads it as before.
TEST_F(WebEngineHost, AKeptLoadedPageServesTheNextHostOfTheSamePageWithoutALoad) {
    ASSERT_TRUE(FDir.isValid());
    testkit::WriteFile(FDir.filePath("counted.html").toStdString(),
                       "<html><body><script>window.chrome.webview.postMessage({loaded: 1});</script>"
                       "page</body></html>");
    const std::string page = QUrl::fromLocalFile(FDir.filePath("counted.html")).toString().toStdString();
    {
        QWidget window;
        auto first = ShownHost(window);
        ASSERT_NE(first, nullptr);
        std::vector<bool> loads;
        first->OnLoaded = [&](bool AOk) { loads.push_back(AOk); };
        first->Navigate(page + "?ver=1");
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !loads.empty(); }, 30000));
        first->RunScript("window.mark = 1;");
        ASSERT_TRUE(testkit::ProcessEventsUntil(
            [&] { return static_cast<TWebEnginePageHost*>(first.get())->RenderProcessId() > 0; }, 10000));
        first->KeepLoadedWhenFreed();
    }
    ASSERT_TRUE(
        testkit::ProcessEventsUntil([] { return TWebEnginePageHost::LoadedPagesKept() == 1; }, 30000));

    QWidget window;
    auto next = ShownHost(window);
    ASSERT_NE(next, nullptr);
    THostRecord record(*next);
    std::vector<std::string>& posts = record.Posts;
    std::vector<bool>& loads = record.Loads;
    next->Navigate(page + "?ver=2");
    EXPECT_TRUE(loads.empty()) << "told after Navigate has returned, as a load is";
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !loads.empty(); }, 10000));
    EXPECT_EQ(loads, std::vector<bool>{true});
    EXPECT_EQ(TWebEnginePageHost::LoadedPagesKept(), 0);
    next->RunScript(
        "window.chrome.webview.postMessage({mark: window.mark === undefined ? 0 : 1, "
        "text: document.body.innerText});");
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return posts.size() >= 2; }, 10000));
    // What the page posted as it loaded comes once, to this host, after its load: the page was not
    // loaded again.
    EXPECT_EQ(posts, (std::vector<std::string>{R"({"loaded":1})", R"({"mark":0,"text":"page"})"}));

    // Another page loads as usual (and posts at its load).
    testkit::WriteFile(
        FDir.filePath("other.html").toStdString(),
        "<html><body><script>window.chrome.webview.postMessage({other: 1});</script></body></html>");
    next->Navigate(QUrl::fromLocalFile(FDir.filePath("other.html")).toString().toStdString());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return loads.size() >= 2 && posts.size() >= 3; }, 30000));
    EXPECT_EQ(loads, (std::vector<bool>{true, true}));
    EXPECT_EQ(posts.back(), R"({"other":1})");
    // The case ends once the freed page's own loads have: a context that ends under a page still
    // loading leaves the engine unable to load the next case's second page.
    next.reset();
    EXPECT_TRUE(testkit::ProcessEventsUntil([] { return TWebEnginePageHost::KeptPagesSettled(); }, 30000));
}

// A kept page that can return to the state it loads in (a chart page) is kept as it is: the next host
// of the same page, taken at once or after a while, is told of a load without one, finds nothing the
// freed window showed and gets none of what the page posted before its reset. A page whose reset
// fails loads anew, as a page without one does.
TEST_F(WebEngineHost, AKeptPageThatResetsItselfServesTheNextHostAtOnceWithoutALoad) {
    ASSERT_TRUE(FDir.isValid());
    struct TCase {
        const char* Name;
        bool AtOnce;
        bool ResetWorks;
    };
    const std::vector<TCase> cases{{"at once", true, true},
                                   {"later", false, true},
                                   {"at once, reset fails", true, false},
                                   {"later, reset fails", false, false}};
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        // A page of its own per case: the pages of the cases before stay kept.
        const std::string name = "resets" + std::to_string(i) + ".html";
        testkit::WriteFile(FDir.filePath(QString::fromStdString(name)).toStdString(),
                           ResettablePage(c.ResetWorks ? "  return true;" : "  throw new Error('no');"));
        const std::string page =
            QUrl::fromLocalFile(FDir.filePath(QString::fromStdString(name))).toString().toStdString();
        {
            QWidget window;
            auto first = ShownHost(window);
            ASSERT_NE(first, nullptr);
            THostRecord record(*first);
            first->Navigate(page + "?ver=1");
            ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !record.Posts.empty(); }, 30000));
            first->RunScript("window.mark = 1; document.getElementById('shown').textContent = 'old';");
            ASSERT_TRUE(testkit::ProcessEventsUntil(
                [&] { return static_cast<TWebEnginePageHost*>(first.get())->RenderProcessId() > 0; }, 10000));
            first->KeepLoadedWhenFreed();
            // Posted as the window goes: it belongs to the freed window.
            first->RunScript("window.chrome.webview.postMessage({stale: 1});");
        }
        if (!c.AtOnce) {
            ASSERT_TRUE(
                testkit::ProcessEventsUntil([] { return TWebEnginePageHost::KeptPagesSettled(); }, 30000));
        }

        QWidget window;
        auto next = ShownHost(window);
        ASSERT_NE(next, nullptr);
        THostRecord record(*next);
        ExpectTheNextShowing(*next, record, page + "?ver=2", c.ResetWorks);
        next.reset();
        EXPECT_TRUE(
            testkit::ProcessEventsUntil([] { return TWebEnginePageHost::KeptPagesSettled(); }, 30000));
    }
}

// A window that hides empties its page and shows again on its own page (another "ver"), at once or
// later: a page that resets itself is ready without a load; one that cannot (it throws, or has no
// reset) loads anew. Either way the host is told one good load, and nothing the page posted before it
// was emptied, nor anything it showed, reaches the next showing.
TEST_F(WebEngineHost, AnEmptiedPageThatResetsItselfIsReadyForItsNextNavigateWithoutALoad) {
    Start();
    THostRecord record(*FHost);
    struct TCase {
        const char* Name;
        const char* Reset;  // the page's reset, or none
        bool AtOnce;
        bool Resets;
    };
    const std::vector<TCase> cases{
        {"resets, at once", "return true;", true, true},
        {"resets, later", "return true;", false, true},
        {"reset fails, at once", "throw new Error('no');", true, false},
        {"reset fails, later", "throw new Error('no');", false, false},
        {"no reset, at once", nullptr, true, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        const std::string name = "empties" + std::to_string(i) + ".html";
        testkit::WriteFile(FDir.filePath(QString::fromStdString(name)).toStdString(),
                           ResettablePage(c.Reset));
        const std::string page =
            QUrl::fromLocalFile(FDir.filePath(QString::fromStdString(name))).toString().toStdString();
        record.Posts.clear();
        record.Loads.clear();
        FHost->Navigate(page + "?ver=1");
        ASSERT_TRUE(testkit::ProcessEventsUntil(
            [&] { return !record.Posts.empty() && !record.Loads.empty(); }, 30000));
        FHost->RunScript("window.mark = 1; document.getElementById('shown').textContent = 'old';");
        // Posted as the window hides: it belongs to what the page showed.
        FHost->RunScript("window.chrome.webview.postMessage({stale: 1});");
        FHost->EmptyPage();
        record.Posts.clear();
        record.Loads.clear();
        if (!c.AtOnce) testkit::RunEventsFor(testkit::ScaledMs(300));

        ExpectTheNextShowing(*FHost, record, page + "?ver=2", c.Resets);
    }
}

// A host that sends its own page to the empty document and at once back to an address of its own (a
// chart window closed and shown again) gets that address loaded and its posts, every time.
TEST_F(WebEngineHost, AnAddressRightAfterTheEmptyDocumentLoads) {
    Start();
    THostRecord record(*FHost);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        record.Posts.clear();
        record.Loads.clear();
        const std::string name = "again" + std::to_string(round) + ".html";
        testkit::WriteFile(FDir.filePath(QString::fromStdString(name)).toStdString(),
                           "<html><body><script>window.chrome.webview.postMessage({again: " +
                               std::to_string(round) + "});</script></body></html>");
        FHost->Navigate("about:blank");
        FHost->Navigate(
            QUrl::fromLocalFile(FDir.filePath(QString::fromStdString(name))).toString().toStdString());
        // The page posts as it loads, before its load is reported: both are waited for, and the next
        // round starts on a page that has loaded.
        ASSERT_TRUE(testkit::ProcessEventsUntil(
            [&] { return !record.Posts.empty() && !record.Loads.empty(); }, 10000))
            << record.Posts.size() << " posts, " << record.Loads.size() << " loads";
        EXPECT_EQ(record.Posts, std::vector<std::string>{"{\"again\":" + std::to_string(round) + "}"});
        EXPECT_EQ(record.Loads.back(), true);
    }
}

// However soon after a window closes the next one takes its page (at once, or after a script of its
// own), the next host's address loads and its page's posts arrive: the empty document the kept page
// was still on its way to never takes the next host's page's place. Several rounds, one page handed on.
TEST_F(WebEngineHost, TheNextHostsAddressLoadsHoweverSoonItTakesAFreedHostsPage) {
    Start();
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        FHost.reset();
        QWidget window;
        auto next = ShownHost(window);
        ASSERT_NE(next, nullptr);
        THostRecord record(*next);
        std::vector<std::string>& posts = record.Posts;
        std::vector<bool>& loads = record.Loads;
        if (round % 2 == 1) {
            next->RunScript("window.chrome.webview.postMessage('first');");
            ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !posts.empty(); }, 10000));
            posts.clear();
        }
        const std::string name = "round" + std::to_string(round) + ".html";
        testkit::WriteFile(FDir.filePath(QString::fromStdString(name)).toStdString(),
                           "<html><body><script>window.chrome.webview.postMessage({round: " +
                               std::to_string(round) + "});</script></body></html>");
        next->Navigate(
            QUrl::fromLocalFile(FDir.filePath(QString::fromStdString(name))).toString().toStdString());
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !loads.empty() && !posts.empty(); }, 10000))
            << loads.size() << " loads, " << posts.size() << " posts";
        EXPECT_EQ(loads, std::vector<bool>{true});
        EXPECT_EQ(posts, std::vector<std::string>{"{\"round\":" + std::to_string(round) + "}"});
        // The host goes with its window, its page kept for the next round.
        next.reset();
    }
}

// A page the user cannot see draws nothing (no frames, no animation frames) until it shows again.
TEST_F(WebEngineHost, AMinimisedOrHiddenWindowsPageIsHiddenFromThePageUntilItShowsAgain) {
    Start();
    const std::string state = "window.chrome.webview.postMessage(document.visibilityState)";
    EXPECT_EQ(Ask(state).first, "visible");
    FWindow.showMinimized();
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return Ask(state).first == "hidden"; }, 10000));
    FWindow.showNormal();
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return Ask(state).first == "visible"; }, 10000));
    FWindow.hide();
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return Ask(state).first == "hidden"; }, 10000));
    FWindow.show();
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return Ask(state).first == "visible"; }, 10000));
}

// The nice value of the main thread of process APid (a renderer's, where its pages load, parse and run);
// none when it cannot be read.
std::optional<int> MainThreadNice(qint64 APid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(APid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = stat.readAll();
    // The fields after the command's name (which may hold spaces and parentheses): nice is the 17th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    bool ok = false;
    const int nice = fields.size() > 16 ? fields[16].toInt(&ok) : 0;
    return ok ? std::optional<int>(nice) : std::nullopt;
}

// The one renderer of the site runs every page: while none of them shows (a window minimised, hidden,
// not shown yet) it keeps the priority it had while one showed, and a page loads there meanwhile.
TEST_F(WebEngineHost, TheRendererKeepsItsPriorityWhileNoneOfItsPagesShows) {
    Start();
    const auto* host = static_cast<TWebEnginePageHost*>(FHost.get());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return host->RenderProcessId() > 0; }, 10000));
    const qint64 renderer = host->RenderProcessId();
    const std::optional<int> shown = MainThreadNice(renderer);
    ASSERT_TRUE(shown.has_value());
    const auto lowered = [&] { return MainThreadNice(renderer) != shown; };
    FWindow.showMinimized();
    EXPECT_FALSE(testkit::ProcessEventsUntil(lowered, 500)) << "lowered while its window is minimised";
    FWindow.hide();
    EXPECT_FALSE(testkit::ProcessEventsUntil(lowered, 500)) << "lowered while its window is hidden";
    QWidget notShown;
    auto next = MakeWebEnginePageHost(&notShown);
    ASSERT_NE(next, nullptr);
    THostRecord record(*next);
    next->Navigate(FUrl);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !record.Loads.empty(); }, 30000));
    EXPECT_EQ(record.Loads, std::vector<bool>{true});
    EXPECT_EQ(static_cast<const TWebEnginePageHost*>(next.get())->RenderProcessId(), renderer);
    EXPECT_EQ(MainThreadNice(renderer), shown) << "lowered while a page loads for a window not shown";
}

TEST_F(WebEngineHost, HelperFindsTheDocumentReadyAtLoadEnd) {
    ASSERT_TRUE(FDir.isValid());
    testkit::WriteFile(FDir.filePath("page.html").toStdString(), kPage);
    FHost = MakeWebEnginePageHost(&FWindow);
    ASSERT_NE(FHost, nullptr);
    TBrowserHelper helper(*FHost);
    std::vector<std::string> posts;
    FHost->OnWebMessage = [&](const std::string& AJson, bool) { posts.push_back(AJson); };
    EXPECT_EQ(helper.App2Web(232, "{}"), "");  // not ready: not sent
    helper.LoadURL(QUrl::fromLocalFile(FDir.filePath("page.html")).toString().toStdString(), false);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return helper.DocumentReady(); }, 30000));
    helper.App2Web(228, R"({"#":"1"})");
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return posts.size() >= 3; }, 10000));
    EXPECT_EQ(posts.back(), R"({"got":228,"obj":{"#":"1"}})");
    EXPECT_EQ(posts.size(), 3u);
}

// The order screen's small chart page of the content server, on both paths.
class WebEngineChartPage : public testing::Test {
  protected:
    void Start() {
        ASSERT_TRUE(FServer.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
            << FServer.Output();
        FHost = MakeWebEnginePageHost(&FWindow);
        ASSERT_NE(FHost, nullptr);
        FWindow.resize(480, 320);
        FHost->Widget()->resize(480, 320);
        FWindow.show();
        FHost->OnLoaded = [this](bool AOk) { Loads.push_back(AOk); };
        FHost->OnWebMessage = [this](const std::string& AJson, bool AAsString) {
            Messages.emplace_back(AJson, AAsString);
        };
        FHost->OnWeb2App = [this](int ACmd, const std::string& AParams) {
            Calls.emplace_back(ACmd, AParams);
        };
        FHost->Navigate("http://127.0.0.1:" + std::to_string(FServer.Port()) +
                        "/Varnok/Chart/real_index_Chart_torv.html");
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !Loads.empty(); }, 30000));
        ASSERT_EQ(Loads, std::vector<bool>{true});
    }
    bool WaitFor(const std::string& AJson, bool AAsString) {
        return testkit::ProcessEventsUntil(
            [&] {
                for (const auto& m : Messages)
                    if (m.second == AAsString && m.first.find(AJson) != std::string::npos) return true;
                return false;
            },
            15000);
    }
    // A full chart of ten days.
    static std::string Chart() {
        TJson rows = TJson::array();
        for (int i = 0; i < 10; ++i)
            rows.push_back(TJson::array(
                {(1700006400LL + i * 86400LL) * 1000, 100 + i, 110 + i, 95 + i, 105 + i, 1000 * (i + 1), 0}));
        TJson full = {{"#", "005930"}, {"@", "삼성전자"}, {"+", rows},
                      {"W26H", "0"},   {"W52H", "0"},     {"W00H", "0"}};
        return full.dump();
    }

    testkit::LocalServer FServer;
    QWidget FWindow;
    std::unique_ptr<IPageHost> FHost;
    std::vector<bool> Loads;
    std::vector<std::pair<std::string, bool>> Messages;
    std::vector<std::pair<int, std::string>> Calls;
};

TEST_F(WebEngineChartPage, DrawsWhatTheProgramHandsItAndPostsInBothForms) {
    Start();
    FHost->RunScript("window.__test.reportDraw = true; processApp2Web(232, " + Chart() + ");");
    EXPECT_TRUE(WaitFor(R"({"drawn":232,"ms":)", false));
    FHost->RunScript(R"(window.__test.post({"UI": ["x"]}); window.__test.post("text");)");
    EXPECT_TRUE(WaitFor(R"({"UI":["x"]})", false));
    EXPECT_TRUE(WaitFor("text", true));
    EXPECT_TRUE(Calls.empty());  // the plain path has no page calls
}

// A chart page kept for the next window returns to the state it loads in: nothing of the last chart
// (name, price, legend, figures, title) shows, the notice waits for data again, the switches are as
// loaded, and its next full chart draws as a first one does.
TEST_F(WebEngineChartPage, AResetPageShowsNothingOfTheLastChartAndDrawsTheNextOne) {
    Start();
    const char* const kShown =
        "window.__test.post({name: document.getElementById('name').textContent,"
        " price: document.getElementById('price').textContent,"
        " legend: document.getElementById('legend').textContent,"
        " notice: document.getElementById('notice').classList.contains('hidden') ? '' :"
        " document.getElementById('notice').textContent,"
        " boxes: Array.prototype.map.call(document.querySelectorAll('#toggles input'),"
        " function (b) { return b.checked ? 1 : 0; }).join(''),"
        " title: document.title, calls: window.__calls.length});";
    FHost->RunScript(std::string(kShown));
    ASSERT_TRUE(WaitFor("\"calls\":0", false));
    const std::string atLoad = Messages.back().first;

    TJson chart = TJson::parse(Chart());
    chart["UI"] = TJson::array({"MA5"});
    FHost->RunScript("window.__test.reportDraw = true; processApp2Web(232, " + chart.dump() + ");");
    ASSERT_TRUE(WaitFor(R"({"drawn":232,"ms":)", false));
    Messages.clear();
    FHost->RunScript("window.__varnokReset();" + std::string(kShown));
    ASSERT_TRUE(WaitFor("\"title\"", false));
    EXPECT_EQ(Messages.back().first, atLoad);

    FHost->RunScript("window.__test.reportDraw = true; processApp2Web(232, " + Chart() + ");");
    EXPECT_TRUE(WaitFor(R"({"drawn":232,"ms":)", false));
}

// The program's end with a chart shown: the window closes (its page asked to reset) or goes at once
// (its host keeps the page and asks it), and the context ends before the page has answered, or while
// a kept page loads again or goes to the empty document. As the page ends, the engine answers what
// was asked of it (with nothing) and reports what it cuts short when only the engine's own part of
// the page is left: none of that may reach the page (the sanitizer build stops at a call on it).
TEST_F(WebEngineChartPage, AContextEndingUnderItsKeptPagesCallsNothingOnThem) {
    ASSERT_TRUE(FServer.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
        << FServer.Output();
    const std::string url =
        "http://127.0.0.1:" + std::to_string(FServer.Port()) + "/Varnok/Chart/real_index_Chart_torv.html";
    struct TCase {
        const char* Name;
        bool Emptied;     // the window closed (its page asked to reset) before it went
        bool Loading;     // the page loads its address again as the window goes
        bool KeptLoaded;  // kept loaded (a chart window's page), else sent to the empty document
    };
    const std::vector<TCase> cases{
        {"a chart shown, its reset unanswered", false, false, true},
        {"a closed chart window's reset unanswered", true, false, false},
        {"a page loading again", false, true, true},
        {"a page on its way to the empty document", false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TContextScope scope;
        QWidget window;
        auto host = ShownHost(window);
        ASSERT_NE(host, nullptr);
        THostRecord record(*host);
        host->Navigate(url);
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !record.Loads.empty(); }, 30000));
        host->RunScript("window.__test.reportDraw = true; processApp2Web(232, " + Chart() + ");");
        ASSERT_TRUE(testkit::ProcessEventsUntil(
            [&] {
                return std::any_of(record.Posts.begin(), record.Posts.end(), [](const std::string& APost) {
                    return APost.find(R"({"drawn":232,)") != std::string::npos;
                });
            },
            15000));
        if (c.Emptied) host->EmptyPage();
        if (c.Loading) host->Navigate(url + "?ver=2");
        if (c.KeptLoaded) host->KeepLoadedWhenFreed();
        host.reset();
        // The page is kept and has not settled: the context ends under what it waits for.
        EXPECT_FALSE(TWebEnginePageHost::KeptPagesSettled());
    }
}

// A full chart large enough to go as the text the page parses draws, and its name shows as sent.
TEST_F(WebEngineChartPage, ALargeFullChartSentAsTextDrawsWithItsNameAsSent) {
    Start();
    TJson rows = TJson::array();
    for (int i = 0; i < 400; ++i)
        rows.push_back(TJson::array({(1600000000LL + i * 86400LL) * 1000, 100, 110, 95, 105, 1000, 0}));
    const std::string name = "삼성\"전자\\</script>'\u2028";
    const std::string text = JsonToText(TJson{{"#", "005930"}, {"@", name}, {"+", rows}});
    ASSERT_GE(text.size(), chartpage::kParsedPayloadChars);
    FHost->RunScript("window.__test.reportDraw = true;");
    FHost->RunScript(chartpage::App2WebScript(232, text));
    ASSERT_TRUE(WaitFor(R"({"drawn":232,"ms":)", false));
    FHost->RunScript("window.__test.post({shownName: document.getElementById('name').textContent});");
    EXPECT_TRUE(testkit::ProcessEventsUntil(
        [&] {
            for (const auto& m : Messages) {
                const TJson jo = TryParseJson(m.first);
                if (jo.is_object() && jo.contains("shownName")) return jo["shownName"] == name;
            }
            return false;
        },
        15000));
}

TEST_F(WebEngineChartPage, EmbeddedPathPageRegistersSaysReadyAndTakesExecFunction) {
    testseam::SetUseCEFBrowser(true);
    Start();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !Calls.empty(); }, 15000));
    EXPECT_EQ(Calls.front(), std::make_pair(50, std::string("{}")));
    FHost->RunScript("window.__test.reportDraw = true;");
    FHost->ExecFunction(232, Chart());
    EXPECT_TRUE(WaitFor(R"({"drawn":232,"ms":)", false));
    FHost->RunScript(
        "window.__test.post(window.__calls.filter(function (c) { return c.cmd; })"
        ".map(function (c) { return c.cmd + ':' + c.n; }).join(','));");
    EXPECT_TRUE(WaitFor("232:10", true));
}

}  // namespace
}  // namespace varnok
