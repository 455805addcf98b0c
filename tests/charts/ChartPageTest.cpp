// The stock chart window on the real browser engine and the content server's real chart page: the day
// candles handed to the window reach the page and are drawn.
#include <gtest/gtest.h>

#include <QPixmap>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartCore.h"
#include "charts/ChartForm.h"
#include "datastore/StockItems.h"
#include "foundation/JsonUtil.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "kit/FakeScreenSession.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"

namespace varnok {
namespace {

// ACount day candles of weekdays up to today around 70,000 won.
TJson DayCandles(int ACount) {
    TJson candles = TJson::array();
    std::vector<TDateTime> days;
    for (TDateTime day = Today(); static_cast<int>(days.size()) < ACount; day -= 1) {
        const int dow = static_cast<int>(day) % 7;  // 0 Saturday, 1 Sunday
        if (dow != 0 && dow != 1) days.insert(days.begin(), day);
    }
    int close = 70000;
    for (size_t i = 0; i < days.size(); ++i) {
        const int open = close + static_cast<int>((i * 37) % 900) - 450;
        close = open + static_cast<int>((i * 53) % 1500) - 700;
        const int high = std::max(open, close) + 300;
        const int low = std::min(open, close) - 300;
        const uint64_t volume = 1000000 + (i * 7919) % 800000;
        candles.push_back(
            TJson::array({DateToUnix(days[i]), open, high, low, close, volume, volume * close}));
    }
    return candles;
}

class WebEngineChartForm : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Content.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
            << Content.Output();
        MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:" + std::to_string(Content.Port());
        auto item = StockItems().StockItem("005930", true);
        TStockData data;
        data.S = "005930";
        data.N = "삼성전자";
        data.MT = TMarketType::mtKOSPI;
        data.SP = 70000;
        item->SetStockData(data);
    }
    void TearDown() override { Form.reset(); }

    // The value of a page expression, read back through the page's own post.
    TJson Ask(const std::string& AExpression) {
        const std::string tag = "probe" + std::to_string(++FProbes);
        Form->PageHost()->RunScript("window.chrome.webview.postMessage({\"" + tag + "\": " + AExpression +
                                    "})");
        TJson answer;
        EXPECT_TRUE(testkit::ProcessEventsUntil(
            [&] {
                for (const auto& text : Seen) {
                    const TJson jo = TryParseJson(text);
                    if (jo.is_object() && jo.contains(tag)) {
                        answer = jo[tag];
                        return true;
                    }
                }
                return false;
            },
            15000))
            << AExpression;
        return answer;
    }

    testkit::TempBaseDir Base;
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    testkit::LocalServer Content;
    TChartCore Core{false};
    std::unique_ptr<TChartForm> Form;
    std::vector<std::string> Seen;
    int FProbes = 0;
};

TEST_F(WebEngineChartForm, TheStocksCandlesAreDrawnByTheRealPage) {
    Form = std::make_unique<TChartForm>(nullptr, 0, &Core);
    Core.AddForm(Form.get());
    Form->resize(900, 560);
    ASSERT_NE(Form->PageHost(), nullptr) << "no browser engine here";
    IPageHost* host = Form->PageHost();
    auto formHandler = host->OnWebMessage;
    host->OnWebMessage = [this, formHandler](const std::string& AJson, bool AAsString) {
        Seen.push_back(AJson);
        if (formHandler) formHandler(AJson, AAsString);
    };

    Form->ShowForm("005930", false);
    EXPECT_FALSE(Form->isVisible());
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  TMsgDayCandles("005930", "삼성전자", DayCandles(120)));
    EXPECT_TRUE(Form->isVisible());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Form->WebView2PageLoaded(); }, 60000));
    EXPECT_EQ(Ask("location.href").get<std::string>(), Form->WebChartURL());
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] {
            const TJson calls = Ask("window.__calls.filter(function (c) { return c.cmd === 232; })");
            return calls.size() == 1 && calls[0]["n"] == 120;
        },
        30000));
    EXPECT_FALSE(Form->DeferLoadJATimerActive());

    // A picture of the window for a person to look at, when asked for.
    const QByteArray png = qgetenv("VARNOK_CHART_FORM_PNG");
    if (!png.isEmpty()) {
        testkit::RunEventsFor(1500);
        EXPECT_TRUE(Form->grab().save(QString::fromLocal8Bit(png), "PNG"));
    }
}

}  // namespace
}  // namespace varnok
