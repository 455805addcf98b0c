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
#include "kit/ChartPageKit.h"
#include "kit/FakeScreenSession.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"

namespace varnok {
namespace {

class WebEngineChartForm : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(testkit::StartChartPages(Content)); }
    void TearDown() override { Form.reset(); }

    TJson Ask(const std::string& AExpression) { return Probe.Ask(AExpression); }

    testkit::TempBaseDir Base;
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    testkit::LocalServer Content;
    TChartCore Core{false};
    std::unique_ptr<TChartForm> Form;
    testkit::PageProbe Probe;
};

TEST_F(WebEngineChartForm, TheStocksCandlesAreDrawnByTheRealPage) {
    Form = std::make_unique<TChartForm>(nullptr, 0, &Core);
    Core.AddForm(Form.get());
    Form->resize(900, 560);
    ASSERT_NE(Form->PageHost(), nullptr) << "no browser engine here";
    Probe.Attach(Form->PageHost());

    Form->ShowForm("005930", false);
    EXPECT_FALSE(Form->isVisible());
    TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgDayCandles("005930", "삼성전자", testkit::ChartDayCandles(120)));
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
