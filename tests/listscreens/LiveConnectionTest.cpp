// The connection text of every list window against the local stack: while only the message broker is
// down, the data server still answers and every open window says alike that its prices are not live,
// until the broker is back; when the data server goes, every window says the link is lost.
#include <gtest/gtest.h>

#include <QString>
#include <utility>
#include <vector>

#include "GridTestFixture.h"
#include "LiveStack.h"
#include "foundation/ProtocolMessages.h"
#include "kit/Kit.h"
#include "listscreens/HPriceForm.h"
#include "listscreens/PerfGoldLogicForm.h"
#include "listscreens/RankLogicForm.h"
#include "listscreens/RealtimeVIForm.h"
#include "listscreens/SPLogicForm.h"
#include "listscreens/StockCompForm.h"
#include "listscreens/StockScoreForm.h"
#include "listscreens/TopMarketCapForm.h"
#include "listscreens/TotalPickupsForm.h"
#include "listscreens/VPLogicForm.h"
#include "sessions/MQTTClient.h"
#include "sessions/ProtoClient.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

// Every list window that has one instance, by caption.
std::vector<std::pair<QString, TListScreenForm*>> OpenEveryScreen() {
    std::vector<std::pair<QString, TListScreenForm*>> forms = {
        {"SPLogic", SPLogicForm()},
        {"VPLogic", VPLogicForm()},
        {"TotalPickups", TotalPickupsForm()},
        {"TopMarketCap", TopMarketCapForm()},
        {"PerfGold", PerfGoldLogicForm()},
        {"RankLogic", RankLogicForm()},
        {"RealtimeVI", RealtimeVIForm()},
        {"StockScore", StockScoreForm()},
        {"HPrice", HPriceForm()},
        {"StockComp", StockCompForm()},
    };
    for (auto& [name, form] : forms) form->ShowForm();
    return forms;
}

// The screens whose status text is not AText, with what they say.
std::vector<std::string> Disagreeing(const std::vector<std::pair<QString, TListScreenForm*>>& AForms,
                                     const QString& AText) {
    std::vector<std::string> wrong;
    for (const auto& [name, form] : AForms)
        if (form->StatusText() != AText) wrong.push_back((name + ": " + form->StatusText()).toStdString());
    return wrong;
}

TEST(LiveConnectionTest, EveryScreenSaysThatPricesStoppedWhileTheBrokerIsDown) {
    testkit::ChartRowRecorder charts;
    testkit::LiveStack stack;
    ASSERT_TRUE(stack.Start({})) << stack.Failure();
    const auto forms = OpenEveryScreen();
    EXPECT_EQ(Disagreeing(forms, "서버 접속 정상"), std::vector<std::string>{});

    // The session core tells the windows that the market link went: the data server still answers, and
    // every window says that its prices are not live.
    int told = 0;
    auto sub = Subscribe<TMsgWebSocketConnected>([&](const void*, const TMsgWebSocketConnected&) { ++told; });
    stack.Broker().Stop();
    ASSERT_TRUE(ProcessEventsUntil([] { return !MQTTClient().IsConnected(); }, 15000));
    EXPECT_GE(told, 1);
    EXPECT_TRUE(ProtoClient().IsConnected());
    EXPECT_EQ(Disagreeing(forms, "서버 접속 정상 · 실시간 시세 끊김"), std::vector<std::string>{});

    // The broker back on its port: the words go as the link is up again.
    ASSERT_TRUE(stack.Broker().Start()) << stack.Broker().Output();
    ASSERT_TRUE(ProcessEventsUntil([] { return MQTTClient().IsConnected(); }, 20000));
    EXPECT_EQ(Disagreeing(forms, "서버 접속 정상"), std::vector<std::string>{});

    // Without the data server every window says the link is lost.
    stack.DataServer().Stop();
    ASSERT_TRUE(ProcessEventsUntil([] { return !ProtoClient().IsConnected(); }, 15000));
    EXPECT_TRUE(ProcessEventsUntil([&] { return Disagreeing(forms, "서버 접속 끊김").empty(); }, 5000))
        << testing::PrintToString(Disagreeing(forms, "서버 접속 끊김"));

    for (auto& [name, form] : forms) form->close();
    stack.End();
}

}  // namespace
