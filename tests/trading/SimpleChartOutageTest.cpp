// The order screen's small chart on the program's own data-server session against the local data
// server: what it asks while the server is away reaches the server once it is back, and the answer is
// drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/JsonUtil.h"
#include "foundation/MySettings.h"
#include "kit/ChartTestKit.h"
#include "kit/DataServerControl.h"
#include "kit/FakePageHost.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/Mosquitto.h"
#include "sessions/ClientCore.h"
#include "sessions/ProtoClient.h"
#include "trading/SimpleChartForm.h"
#include "webview/PageHosts.h"

namespace varnok {
namespace {

// The stock whose full chart (232, with candles) the page got last; empty when none.
std::string ChartShown(const test::TFakePageHost& AHost) {
    const TJson chart = charttest::LastPayload(AHost, 232);
    return chart.is_object() && chart["+"].is_array() && !chart["+"].empty() ? chart.value("#", std::string())
                                                                             : std::string();
}

class SimpleChartOutage : public testing::Test {
  protected:
    void SetUp() override {
        charttest::AddStock("005930", "삼성전자");
        charttest::AddStock("000660", "SK하이닉스");
        // The day candles are answered by the case, dated by its clock: the server answers nothing.
        const std::string fixtures = Base.File("fixtures.json");
        testkit::WriteFile(fixtures, R"({"54": []})");
        ASSERT_TRUE(Data.StartPython("dataserver.py",
                                     {"--port", "0", "--fixtures", QString::fromStdString(fixtures)}))
            << Data.Output();
        ASSERT_TRUE(Control.Open(Data.Port()));
        MySettings().JO()["Servers"]["DataServer"] = "127.0.0.1:" + std::to_string(Data.Port());
        // No market broker: the case is about the data server.
        MySettings().JO()["Servers"]["MessageBroker"] = "127.0.0.1:" + std::to_string(testkit::FreeTcpPort());
        TClientCoreTimings timings;
        timings.TerminateMs = 600000;
        timings.LoadPcAdFirstMs = 3600000;
        timings.WebSocket.ConnectTimeoutMs = 2000;
        timings.WebSocket.ReconnectIntervalMs = 100;
        Core = std::make_unique<TClientCore>(timings);
        Core->SetActive(true);
        ASSERT_TRUE(testkit::ProcessEventsUntil([] { return ProtoClient().IsLinkConnected(); }));
        SetPageHostFactory([this](QWidget* AParent) -> std::unique_ptr<IPageHost> {
            auto host = std::make_unique<test::TFakePageHost>(AParent);
            Host = host.get();
            return host;
        });
    }
    void TearDown() override {
        Form.reset();
        Core.reset();
    }
    int Received(const std::string& AText) {
        const auto texts = Control.Received();
        return static_cast<int>(std::count(texts.begin(), texts.end(), AText));
    }
    // Once the server has the request for the stock's candles: its answer, two days before the clock's.
    bool AnswerCandles(const std::string& ACode) {
        const std::string asked = R"([54,[")" + ACode + R"("]])";
        if (!testkit::ProcessEventsUntil([&] { return Received(asked) == 1; }, 10000)) return false;
        const auto day = [](int ADay) { return DateToUnix(EncodeDateTime(2024, 3, ADay)); };
        const TJson candles = TJson::array({TJson::array({day(1), 100, 110, 90, 105, 1000, 5}),
                                            TJson::array({day(4), 105, 112, 101, 110, 900, 4})});
        return Control.Push(TJson::array({52, TJson::array({ACode, candles})})) == 1;
    }

    testkit::FakeClock Clock{EncodeDateTime(2024, 3, 5, 12, 0, 0)};
    testkit::TempBaseDir Base;
    testkit::FakeDialogs Dialogs;
    testkit::FakeAppExit Exit;
    testkit::LocalServer Data;
    testkit::DataServerControl Control;
    std::unique_ptr<TClientCore> Core;
    test::TFakePageHost* Host = nullptr;
    std::unique_ptr<TSimpleChartForm> Form;
};

// The data server goes away, the order screen switches its stock meanwhile, and the server comes back:
// the new stock's candles are asked for as the link is up again, and the chart draws them; nothing
// of the stock before shows meanwhile.
TEST_F(SimpleChartOutage, AStockSwitchedWhileTheDataServerIsDownIsAskedOnConnectAndDrawn) {
    Form = std::make_unique<TSimpleChartForm>(nullptr, "http://127.0.0.1:1/page.html");
    Form->ReloadDelayMs = [] { return 0; };
    Form->show();
    ASSERT_NE(Host, nullptr);
    Host->Load(true);
    Form->ChangeStockCode("005930", false);
    ASSERT_TRUE(AnswerCandles("005930"));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return ChartShown(*Host) == "005930"; }, 10000))
        << "the chart before the outage";

    ASSERT_EQ(Control.Drop(testkit::ScaledMs(1500)), 1);
    ASSERT_TRUE(testkit::ProcessEventsUntil([] { return !ProtoClient().IsLinkConnected(); }));
    Control.Clear();
    Form->ChangeStockCode("000660", false);
    EXPECT_TRUE(Form->ChartJsonText().empty()) << "nothing of the stock before under the new one";
    // The page, emptied for the new stock, loads again at its address.
    Host->Load(true);

    ASSERT_TRUE(testkit::ProcessEventsUntil([] { return ProtoClient().IsLinkConnected(); }, 20000));
    ASSERT_TRUE(AnswerCandles("000660")) << testing::PrintToString(Control.Received());
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return ChartShown(*Host) == "000660"; }, 10000));
    EXPECT_EQ(Form->StockCode(), "000660");
}

}  // namespace
}  // namespace varnok
