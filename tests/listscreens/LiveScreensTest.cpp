// Both signal screens against the local stack: the session logs in on the local data and account
// servers, loads the signal lists (152, 162), and the market's publisher pushes signal changes (154 on
// "LSP", 164 on "LVP") through Mosquitto and MainMQ; the open screens follow them row by row.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#include "LiveStack.h"
#include "datastore/LogicItems.h"
#include "datastore/StockItems.h"
#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "listscreens/SPLogicForm.h"
#include "listscreens/VPLogicForm.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

template <class S>
std::set<std::string> ListedCodes(const S& AStore) {
    return testkit::ListedCodes(AStore, [](const auto& AData) { return AData.FStockCode; });
}
using testkit::GridCodes;

TEST(LiveScreensTest, BothScreensFollowTheStacksPushes) {
    testkit::LiveStack stack;
    ASSERT_TRUE(stack.Start([] { return SPLogicItems().Count() > 0 && VPLogicItems().Count() > 0; }))
        << stack.Failure();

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
    ASSERT_TRUE(stack.StartPublisher(200, "live-screens-publisher"));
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
    const std::string publisherOutput = stack.StopPublisher();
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
    stack.End();
}

}  // namespace
