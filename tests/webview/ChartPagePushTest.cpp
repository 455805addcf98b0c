// The push rule every chart window follows, on a fake page host.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kit/FakePageHost.h"
#include "kit/Kit.h"
#include "webview/ChartPagePush.h"

namespace varnok {
namespace {

using test::TFakePageHost;

// The command ids of the scripts the page got, in order.
std::vector<int> Cmds(const TFakePageHost& AHost) {
    std::vector<int> cmds;
    for (const auto& script : AHost.Scripts) {
        const std::string head = "processApp2Web(";
        if (script.rfind(head, 0) != 0) continue;
        cmds.push_back(std::stoi(script.substr(head.size())));
    }
    return cmds;
}

class ChartPagePush : public ::testing::Test {
  protected:
    void Companion(TChartPagePush& APush) {
        APush.Companions.push_back({228, [] { return std::string(R"({"#":"A","W00H":"0"})"); }});
        APush.Companions.push_back({260, [] { return std::string(R"({"#":"A","SI":[]})"); }});
        APush.Companions.push_back({999, [] { return std::string(); }});  // nothing to send
    }
    TFakePageHost Host;
};

TEST_F(ChartPagePush, NothingBeforeTheLoadThenTheFullPushInOrder) {
    TChartPagePush push(&Host);
    Companion(push);
    push.Navigate("http://127.0.0.1/page.html?ver=1");
    push.SetExtChart(R"({"#":"A","+":[]})");
    push.SetChart(R"({"#":"A","+":[[1]]})");
    EXPECT_FALSE(push.Send(234, "{}"));
    EXPECT_TRUE(push.RetryActive());
    testkit::RunEventsFor(350);  // a few retries with the page still loading
    EXPECT_TRUE(Host.Scripts.empty());
    EXPECT_TRUE(push.RetryActive());

    Host.Load(true);
    EXPECT_EQ(Cmds(Host), (std::vector<int>{232, 228, 260, 236}));
    EXPECT_EQ(Host.Scripts[0], R"(processApp2Web(232, {"#":"A","+":[[1]]}))");
    EXPECT_EQ(Host.Scripts[3], R"(processApp2Web(236, {"#":"A","+":[]}))");
    // In one script: the page runs it as one task, so no frame shows the chart without the rest.
    EXPECT_EQ(Host.Runs.size(), 1u);
    EXPECT_FALSE(push.RetryActive());
    testkit::RunEventsFor(350);  // the retry has stopped: nothing is sent twice
    EXPECT_EQ(Host.Scripts.size(), 4u);

    // Every later load of the page (a reload, a new navigation) gets everything again.
    Host.Load(true);
    EXPECT_EQ(Cmds(Host), (std::vector<int>{232, 228, 260, 236, 232, 228, 260, 236}));
    push.Navigate("http://127.0.0.1/page.html?ver=2");
    EXPECT_FALSE(push.Send(234, "{}"));
    Host.Load(true);
    EXPECT_EQ(Host.Scripts.size(), 12u);
}

TEST_F(ChartPagePush, FailedLoadKeepsRetryingUntilAGoodOne) {
    TChartPagePush push(&Host);
    push.SetChart(R"({"#":"A"})");
    Host.Load(false);
    EXPECT_FALSE(push.PageLoaded());
    testkit::RunEventsFor(250);
    EXPECT_TRUE(Host.Scripts.empty());
    EXPECT_TRUE(push.RetryActive());
    Host.Load(true);
    EXPECT_EQ(Cmds(Host), (std::vector<int>{232}));
    EXPECT_FALSE(push.RetryActive());
}

TEST_F(ChartPagePush, CompanionsOnlyWithAKeptChart) {
    TChartPagePush push(&Host);
    Companion(push);
    Host.Load(true);
    EXPECT_TRUE(Host.Scripts.empty());
    EXPECT_FALSE(push.RetryActive());  // nothing kept, nothing to wait for
    push.SetExtChart(R"({"#":"A"})");  // sent at once: the page is ready
    EXPECT_EQ(Cmds(Host), (std::vector<int>{236}));
    Host.Load(true);
    EXPECT_EQ(Cmds(Host), (std::vector<int>{236, 236}));
    push.SetChart(R"({"#":"A"})");  // the page is ready: the full push at once, in one script
    EXPECT_EQ(Cmds(Host), (std::vector<int>{236, 236, 232, 228, 260, 236}));
    EXPECT_EQ(Host.Runs.size(), 3u);
    EXPECT_TRUE(push.Send(234, R"({"#":"A"})"));
}

// Today's candle comes with every trade and again with the quote's refresh: the page gets a candle only
// when it differs from the last one it got since its last full chart and load.
TEST_F(ChartPagePush, ALiveCandleThePageAlreadyHasIsNotSentAgain) {
    TChartPagePush push(&Host);
    Host.Load(true);
    push.SetChart(R"({"#":"A","+":[[1]]})");
    const std::string a = R"({"#":"A","+":[1,2,3,1,2,10]})";
    const std::string b = R"({"#":"A","+":[1,2,3,1,3,11]})";
    for (const auto& text : {a, a, b, b, a}) EXPECT_TRUE(push.Send(234, text));
    EXPECT_EQ(Cmds(Host), (std::vector<int>{232, 234, 234, 234}));
    EXPECT_EQ(Host.Scripts[2], "processApp2Web(234, " + b + ")");
    // A full chart, a load of the page or a new address: the page has forgotten it.
    push.Push();
    EXPECT_TRUE(push.Send(234, a));
    Host.Load(true);
    EXPECT_TRUE(push.Send(234, a));
    push.Navigate("http://127.0.0.1/page.html?ver=2");
    Host.Load(true);
    EXPECT_TRUE(push.Send(234, a));
    EXPECT_EQ(Cmds(Host), (std::vector<int>{232, 234, 234, 234, 232, 234, 232, 234, 232, 234}));
    // Other commands go each time.
    EXPECT_TRUE(push.Send(260, "{}"));
    EXPECT_TRUE(push.Send(260, "{}"));
    EXPECT_EQ(Cmds(Host).size(), 12u);
}

// Another subject: the kept texts go; a page that was sent something since its load is emptied and sent
// to its own address again, and gets nothing of the last subject when it is ready; a page sent nothing
// (still loading, or just emptied) is left as it is.
TEST_F(ChartPagePush, AnotherSubjectEmptiesAPageThatWasSentSomethingAndPushesNothingOld) {
    TChartPagePush push(&Host);
    Companion(push);
    const std::string url = "http://127.0.0.1/page.html?ver=1";
    push.Navigate(url);
    push.SetChart(R"({"#":"A","+":[[1]]})");
    push.SetExtChart(R"({"#":"A","+":[]})");
    push.ChangeSubject();
    EXPECT_TRUE(push.ChartText().empty());
    EXPECT_TRUE(push.ExtChartText().empty());
    EXPECT_EQ(Host.Navigations, std::vector<std::string>{url}) << "nothing sent yet: nothing to empty";
    Host.Load(true);
    EXPECT_TRUE(Host.Scripts.empty());

    push.SetChart(R"({"#":"A","+":[[1]]})");
    ASSERT_EQ(Cmds(Host), (std::vector<int>{232, 228, 260}));
    push.ChangeSubject();
    EXPECT_EQ(Host.Navigations, (std::vector<std::string>{url, "about:blank", url}));
    EXPECT_FALSE(push.PageLoaded());
    EXPECT_FALSE(push.Send(234, "{}"));
    Host.Load(true);
    testkit::RunEventsFor(250);
    EXPECT_EQ(Cmds(Host), (std::vector<int>{232, 228, 260})) << "nothing of the last subject again";
    push.ChangeSubject();
    EXPECT_EQ(Host.Navigations.size(), 3u) << "the page ready again shows nothing";

    push.SetChart(R"({"#":"B","+":[[1]]})");
    EXPECT_EQ(Cmds(Host), (std::vector<int>{232, 228, 260, 232, 228, 260}));
    EXPECT_EQ(Host.Scripts[3], R"(processApp2Web(232, {"#":"B","+":[[1]]}))");
}

TEST_F(ChartPagePush, NoBrowserKeepsThePayloadsAndSendsNothing) {
    TChartPagePush push(nullptr);
    Companion(push);
    push.Navigate("http://127.0.0.1/page.html");
    push.SetChart(R"({"#":"A"})");
    push.SetExtChart(R"({"#":"B"})");
    push.Push();
    EXPECT_EQ(push.ChartText(), R"({"#":"A"})");
    EXPECT_EQ(push.ExtChartText(), R"({"#":"B"})");
    EXPECT_FALSE(push.HasBrowser());
    EXPECT_FALSE(push.RetryActive());
    EXPECT_FALSE(push.Send(234, "{}"));
}

// A page whose script call fails once, as a browser busy tearing the page down may.
class TFailingOnceHost : public TFakePageHost {
  public:
    void RunScript(const std::string& AScript) override {
        if (FailNext) {
            FailNext = false;
            throw std::runtime_error("page gone");
        }
        TFakePageHost::RunScript(AScript);
    }
    bool FailNext = true;
};

TEST(ChartPagePushFailure, AFailingScriptRestartsTheRetry) {
    TFailingOnceHost host;
    TChartPagePush push(&host);
    push.SetChart(R"({"#":"A"})");
    host.Load(true);
    EXPECT_TRUE(host.Scripts.empty());
    EXPECT_TRUE(push.RetryActive());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !host.Scripts.empty(); }, 2000));
    EXPECT_EQ(Cmds(host), (std::vector<int>{232}));
    EXPECT_FALSE(push.RetryActive());
}

}  // namespace
}  // namespace varnok
