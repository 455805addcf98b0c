// Both signal screens against the local stack: the session logs in on the local data and account
// servers, loads the signal lists (152, 162), and the market's publisher pushes signal changes (154 on
// "LSP", 164 on "LVP") through Mosquitto and MainMQ; the open screens follow them row by row.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#include "datastore/LogicItems.h"
#include "datastore/StockItems.h"
#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/Mosquitto.h"
#include "kit/widgets/GridTestKit.h"
#include "listscreens/SPLogicForm.h"
#include "listscreens/VPLogicForm.h"
#include "sessions/HeadlessSession.h"
#include "sessions/MQTTClient.h"
#include "uikit/ChartCore.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

// The stocks of a list that the stock master knows: what the grid must show.
template <class S>
std::set<std::string> ListedCodes(const S& AStore) {
    std::set<std::string> codes;
    AStore.Iterate([&](const typename S::TItemPtr& AItem, bool&) {
        if (StockItems().Exists(AItem->Data().FStockCode)) codes.insert(AItem->Data().FStockCode);
    });
    return codes;
}

std::set<std::string> GridCodes(const TStockListVST& AGrid) {
    std::set<std::string> codes;
    for (PVirtualNode node : AGrid.Nodes()) codes.insert(TStockListVST::Row(node)->StockCode);
    return codes;
}

TEST(LiveScreensTest, BothScreensFollowTheStacksPushes) {
    testkit::TempBaseDir base;
    testkit::LocalServer data, account;
    testkit::Mosquitto broker;
    ASSERT_TRUE(data.StartPython("dataserver.py", {"--port", "0", "--user", "demo:demo1234"}))
        << data.Output();
    ASSERT_TRUE(account.StartPython("accountserver.py", {"--port", "0"})) << account.Output();
    ASSERT_TRUE(broker.Start()) << broker.Output();
    TJson& servers = MySettings().JO()["Servers"];
    servers["DataServer"] = "127.0.0.1:" + std::to_string(data.Port());
    servers["AccountServer"] = "127.0.0.1:" + std::to_string(account.Port());
    servers["MessageBroker"] = broker.HostPort();
    servers["ContentServer"] = "127.0.0.1:" + std::to_string(testkit::FreeTcpPort());
    MySettings().SetVuzizuUserId("demo");
    MySettings().SetVuzizuUserPwd("demo1234");

    std::ostringstream out, err;
    THeadlessOptions options;
    options.LoginTimeoutMs = 50000;
    options.Out = &out;
    options.Err = &err;
    THeadlessSession session(options);
    session.Start();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            return session.State() == THeadlessState::hsRunning && session.StockCount() > 0 &&
                   MQTTClient().IsConnected() && SPLogicItems().Count() > 0 && VPLogicItems().Count() > 0;
        },
        60000))
        << err.str();

    TSPLogicForm* sp = SPLogicForm();
    TVPLogicForm* vp = VPLogicForm();
    sp->ShowForm();
    vp->ShowForm();
    EXPECT_EQ(sp->StatusText(), "서버 접속 정상");
    EXPECT_EQ(GridCodes(*sp->SPLogicVST()), ListedCodes(SPLogicItems()));
    EXPECT_EQ(GridCodes(*vp->VPLogicVST()), ListedCodes(VPLogicItems()));
    EXPECT_EQ(sp->SPLogicVST()->RowCount(), 30);
    EXPECT_EQ(vp->VPLogicVST()->RowCount(), 20);

    // The market's publisher: signal changes every fifth event.
    int spChanges = 0, vpChanges = 0;
    auto spSub =
        Subscribe<TMsgSPLogicItemChange>([&](const void*, const TMsgSPLogicItemChange&) { ++spChanges; });
    auto vpSub =
        Subscribe<TMsgVPLogicItemChange>([&](const void*, const TMsgVPLogicItemChange&) { ++vpChanges; });
    std::string publisherOutput;
    auto publisher = testkit::StartProcess(
        "/usr/bin/python3",
        {QString::fromStdString(testkit::SourceDir() + "/localstack/publisher.py"), "--host", "127.0.0.1",
         "--port", QString::number(broker.Port()), "--rate", "200", "--client-id", "live-screens-publisher"},
        15000);
    ASSERT_TRUE(publisher);
    const auto highlighted = [](const TStockListVST& AGrid) {
        return std::any_of(AGrid.Nodes().begin(), AGrid.Nodes().end(), [](PVirtualNode ANode) {
            return TStockListVST::Row(ANode)->HighlightTimeStamp > 0;
        });
    };
    const bool followed = ProcessEventsUntil(
        [&] {
            return spChanges >= 10 && vpChanges >= 6 && highlighted(*sp->SPLogicVST()) &&
                   highlighted(*vp->VPLogicVST());
        },
        60000);
    testkit::StopProcess(publisher, publisherOutput);
    ASSERT_TRUE(followed) << "signal changes seen: " << spChanges << " / " << vpChanges << "\n"
                          << publisherOutput;
    ProcessEventsUntil([] { return false; }, 200);  // what was still on its way
    // Row for row, the grids are the lists as they stand now.
    EXPECT_EQ(GridCodes(*sp->SPLogicVST()), ListedCodes(SPLogicItems()));
    EXPECT_EQ(GridCodes(*vp->VPLogicVST()), ListedCodes(VPLogicItems()));
    sp->VisibleNodeCountDisplayTimerTimer();
    EXPECT_EQ(sp->CountLabel()->text().toStdString(), std::to_string(SPLogicItems().Count()));
    testkit::SavePicture(testkit::Grab(sp), "LiveScreensTest_SPLogicForm");
    testkit::SavePicture(testkit::Grab(vp), "LiveScreensTest_VPLogicForm");

    FreeSPLogicForm();
    FreeVPLogicForm();
    session.End(kExitCodeOk, "end of the test");
    ProcessEventsUntil([&] { return session.State() == THeadlessState::hsEnded; }, 5000);
}

}  // namespace
