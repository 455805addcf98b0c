// The small chart on the real browser engine and the content server's real chart page: what the page
// receives, in which order, what it sends back, and that it stays on its address.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "datastore/StockItems.h"
#include "foundation/JsonUtil.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "kit/ChartPageKit.h"
#include "kit/FakeScreenSession.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "trading/SimpleChartForm.h"

namespace varnok {
namespace {

using testkit::J;

class WebEngineSimpleChart : public ::testing::Test {
  protected:
    void SetUp() override {
        auto item = testkit::StartChartPages(Content);
        ASSERT_TRUE(item);
        TStockExtra extra;
        extra.CS = 5969783;
        extra.FP = 100;
        extra.CP = 8975;
        item->SetStockExtra(extra);
        TStockFinanceData finance;
        finance.PER = 13.456;
        finance.ROE = 9.871;
        item->SetStockFinanceData(finance);
        TNewHighPriceData high;
        high.W26DateU = static_cast<uint32_t>(DateToUnix(Today() - 30));
        high.W52DateU = static_cast<uint32_t>(DateToUnix(Today() - 90));
        item->SetNewHighPriceData(high);
    }

    void MakeForm() {
        Form = std::make_unique<TSimpleChartForm>(nullptr, TSimpleChartForm::DefaultChartBaseURL());
        Form->resize(720, 420);
        ASSERT_NE(Form->PageHost(), nullptr) << "no browser engine here";
        Probe.Attach(Form->PageHost());
    }

    void SendCandles(int ACount) {
        TMessageManager::DefaultManager().SendMessage(
            nullptr, TMsgDayCandles("005930", "삼성전자", testkit::ChartDayCandles(ACount, true)));
    }

    void SendExtChart() {
        TExtChartValues values;
        values.StockCode = "005930";
        for (int i = 0; i < 30; ++i) {
            TExtChartValue v;
            v.T = static_cast<uint32_t>(DateToUnix(Today() - i));
            v.SPK = 1000 * (i % 7) - 3000;
            v.SPKAcc = 100000 - 2000 * i;
            v.FHoldings = 5000000 + 1000 * i;
            values.Arrays.push_back(v);
        }
        TMessageManager::DefaultManager().SendMessage(nullptr, TMsgExtChartItemReceived(values));
    }

    TJson Ask(const std::string& AExpression) { return Probe.Ask(AExpression); }

    // The command ids the page's processApp2Web got, in order.
    std::vector<int> PageCmds() {
        std::vector<int> cmds;
        const TJson calls = Ask("window.__calls.filter(function (c) { return c.cmd !== undefined; })");
        for (const auto& call : calls) cmds.push_back(call["cmd"].get<int>());
        return cmds;
    }

    bool WaitPageCmds(size_t ACount) {
        return testkit::ProcessEventsUntil([&] { return PageCmds().size() >= ACount; }, 30000);
    }

    testkit::LocalServer Content;
    // The stock's requests go nowhere: the page is fed by the case.
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    std::unique_ptr<TSimpleChartForm> Form;
    testkit::PageProbe Probe;
    std::vector<std::string>& Seen = Probe.Seen;
};

TEST_F(WebEngineSimpleChart, DataHandedInBeforeTheLoadReachesThePageInOrder) {
    MakeForm();
    Form->ChangeStockCode("005930", false);
    SendCandles(160);  // shows the chart, which starts loading its page
    SendExtChart();
    EXPECT_FALSE(Form->WebView2PageLoaded());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Form->WebView2PageLoaded(); }, 60000));
    ASSERT_TRUE(WaitPageCmds(4));
    EXPECT_EQ(PageCmds(), (std::vector<int>{232, 228, 260, 236}));
    const TJson calls = Ask("window.__calls.filter(function (c) { return c.cmd === 232; })");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["n"].get<int>(), 160);
    EXPECT_EQ(Ask("location.href").get<std::string>(), Form->WebChartURL());
    EXPECT_FALSE(Form->DeferLoadJATimerActive());

    // A picture of the chart for a person to look at, when asked for.
    const QByteArray png = qgetenv("VARNOK_SIMPLE_CHART_PNG");
    if (!png.isEmpty()) {
        Ask("(window.__test.reportDraw = true)");
        SendCandles(160);
        ASSERT_TRUE(testkit::ProcessEventsUntil(
            [&] {
                for (const auto& text : Seen)
                    if (text.find("\"drawn\":232") != std::string::npos) return true;
                return false;
            },
            30000));
        testkit::RunEventsFor(1500);
        EXPECT_TRUE(Form->grab().save(QString::fromLocal8Bit(png), "PNG"));
    }
}

TEST_F(WebEngineSimpleChart, PageSettingsAreKeptAndComeBackInTheNextChart) {
    MakeForm();
    Form->ChangeStockCode("005930", false);
    SendCandles(40);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Form->WebView2PageLoaded(); }, 60000));
    ASSERT_TRUE(WaitPageCmds(3));

    // The page's settings: the 5-day average on, something of its own besides.
    const std::string kept = R"(["MA5",{"k":"두"}])";
    // Nothing saved yet: the page shows its default averages.
    EXPECT_TRUE(Ask("document.getElementById(\"toggle-MA20\").checked").get<bool>());
    Ask("(window.__test.post({\"UI\": [\"MA5\", {\"k\": \"두\"}]}), 1)");
    ASSERT_TRUE(
        testkit::ProcessEventsUntil([&] { return JsonToText(MySettings().ChartUIJA()) == kept; }, 15000))
        << JsonToText(MySettings().ChartUIJA());

    // A post that is not an object, or whose "UI" is no array, changes nothing (the probe after them
    // comes back only once they have been handled: the channel keeps the order).
    Ask("(window.__test.post(\"{\\\"UI\\\": [9]}\"), window.__test.post([1, 2]), "
        "window.__test.post({\"UI\": {\"a\": 1}}), window.__test.post({\"UI\": \"x\"}), "
        "window.__test.post(\"not json\"), 1)");
    EXPECT_EQ(JsonToText(MySettings().ChartUIJA()), kept);

    // The next chart carries them back, and the page takes them.
    const size_t before = PageCmds().size();
    SendCandles(41);
    ASSERT_TRUE(WaitPageCmds(before + 3));
    EXPECT_EQ(JsonToText(J(Form->ChartJsonText())["UI"]), kept);
    EXPECT_TRUE(Ask("document.getElementById(\"toggle-MA5\").checked").get<bool>());
    EXPECT_FALSE(Ask("document.getElementById(\"toggle-MA20\").checked").get<bool>());
}

// The order screen switched to another stock while its data link is down: from the switch on, no
// picture of the small chart has a candle, the page names nothing of the stock before and says that it
// waits; the new stock's candles, once they come, are drawn under its name.
TEST_F(WebEngineSimpleChart, ASwitchWhoseCandlesWaitShowsNoCandleOfTheLastStockAndSaysItWaits) {
    testkit::PutKospiStock("000660", "SK하이닉스", 120000);
    MakeForm();
    const auto picture = [&] { return Form->grab().toImage(); };
    Form->ChangeStockCode("005930", false);
    SendCandles(120);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Form->WebView2PageLoaded(); }, 60000));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return testkit::CandlePixels(picture()) > 0; }, 30000))
        << "the first stock's candles are drawn";

    Form->ChangeStockCode("000660", false);
    const testkit::TCandleLook look = testkit::LookForCandles(picture, [&] {
        return Form->WebView2PageLoaded() && !testkit::PageSheetShown(Form->PageHost()->Widget());
    });
    ASSERT_TRUE(look.Settled);
    EXPECT_EQ(look.WithCandles, 0) << "pictures with candles after the switch, of " << look.Pictures;
    testkit::ExpectWaitingWithNothingOf(Probe, {"005930", "삼성전자"});
    EXPECT_TRUE(Form->ChartJsonText().empty()) << "nothing of the last stock is pushed again";

    TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgDayCandles("000660", "SK하이닉스", testkit::ChartDayCandles(60)));
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return Ask("document.getElementById('name').textContent") == "SK하이닉스"; }, 30000));
    EXPECT_EQ(Ask(testkit::kChartNotice), "");
}

TEST_F(WebEngineSimpleChart, NavigationToAnotherAddressIsCancelled) {
    MakeForm();
    Form->show();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Form->WebView2PageLoaded(); }, 60000));
    const std::string other =
        "http://127.0.0.1:" + std::to_string(Content.Port()) + "/Varnok/Chart/real_Jisu_Chart.html";
    Form->PageHost()->RunScript("window.__stay = 1; location.href = \"" + other + "\";");
    testkit::RunEventsFor(1000);
    EXPECT_EQ(Ask("location.href").get<std::string>(), Form->WebChartURL());
    EXPECT_EQ(Ask("window.__stay").get<int>(), 1);  // the same document, not a reload
}

}  // namespace
}  // namespace varnok
