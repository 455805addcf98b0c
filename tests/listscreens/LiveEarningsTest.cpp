// "실적포착" and the keyword-filter windows against the local stack: the session loads the earnings lists
// (150, 152) and the formulas (240); once the messenger has loaded the partner list (172) the session
// asks for the hits (242) of the partners "exp01" and "exp02" and subscribes their topics; the market's
// publisher pushes the changes (196 on "CD" and on "ruri/<exp>/<formula>") through Mosquitto and MainMQ, and
// the grids follow them.
#include <gtest/gtest.h>

#include <set>

#include "LiveStack.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/KWFilterLists.h"
#include "itemlists/MarketFactLists.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "listscreens/KWFilterStockForm.h"
#include "listscreens/PerfGoldLogicForm.h"

using namespace varnok;
using testkit::GridCodes;
using testkit::ListedCodes;
using testkit::ProcessEventsUntil;

namespace {

// The keys of the hits the window must show (their stocks known to the master).
std::set<std::string> HitKeys(const std::string& AExpId, int AFilterId, bool AAll) {
    std::set<std::string> keys;
    KWFilterStockItems().Iterate([&](const TKWFilterStockItems::TItemPtr& AItem, bool&) {
        const TKWFilterStockData& d = AItem->Data();
        if ((AAll || (d.ExpId == AExpId && d.FilterId == AFilterId)) && StockItems().Exists(d.StockCode))
            keys.insert(d.Key());
    });
    return keys;
}

TEST(LiveEarningsTest, TheEarningsAndKeywordWindowsFollowTheStack) {
    testkit::LiveStack stack;
    ASSERT_TRUE(stack.Start([] {
        return PerfGoldLogicItems().Count() > 0 && PFTurnAroundLogicItems().Count() > 0 &&
               KWFilterItems().Count() == 3;
    })) << stack.Failure();
    EXPECT_EQ(KWFilterItems().FilterName("exp01", 2), "눌림목 검색식");
    // The hits and the partners' topics follow from the partner list the messenger loads.
    stack.StartMessenger();
    ASSERT_TRUE(ProcessEventsUntil([] { return KWFilterStockItems().Count() == 18; }, 20000));
    EXPECT_EQ(ExpertExItems().ExpName("exp02"), "최분석");

    const auto earningsCodes = [] {
        return ListedCodes(PerfGoldLogicItems(), [](const auto& D) { return D.StockCode; });
    };
    const auto turnaroundCodes = [] {
        return ListedCodes(PFTurnAroundLogicItems(), [](const auto& D) { return D.StockCode; });
    };
    TPerfGoldLogicForm* form = PerfGoldLogicForm();
    form->ShowForm();
    TKWFilterStockForm* partner = KWFilterStockFormCore().ShowForm("exp01", 1, "돌파 검색식");
    TKWFilterStockForm* admin = ShowKWFilterStockAdminForm();
    EXPECT_EQ(GridCodes(*form->PFVST()), earningsCodes());
    EXPECT_EQ(GridCodes(*form->PFTAVST()), turnaroundCodes());
    EXPECT_EQ(GridCodes(*partner->VST()), HitKeys("exp01", 1, false));
    EXPECT_EQ(GridCodes(*admin->VST()), HitKeys("", 0, true));
    EXPECT_EQ(admin->VST()->RowCount(), 18);

    int earnings = 0, turnarounds = 0, hits = 0, removals = 0;
    auto sub = Subscribe<TMsgCustomItemChange>([&](const void*, const TMsgCustomItemChange& AMsg) {
        earnings += AMsg.DataId == 150;
        turnarounds += AMsg.DataId == 152;
        hits += AMsg.DataId == 242;
        removals += AMsg.DataId != 242 && AMsg.ChangeType == icRemove;
    });
    ASSERT_TRUE(stack.StartPublisher(400, "live-earnings-publisher"));
    const bool followed = ProcessEventsUntil(
        [&] { return earnings >= 4 && turnarounds >= 4 && hits >= 6 && removals >= 1; }, 60000);
    const std::string publisherOutput = stack.StopPublisher();
    ASSERT_TRUE(followed) << "changes seen: " << earnings << " / " << turnarounds << " / " << hits << " / "
                          << removals << "\n"
                          << publisherOutput;
    ProcessEventsUntil([] { return false; }, 200);  // what was still on its way
    EXPECT_EQ(GridCodes(*form->PFVST()), earningsCodes());
    EXPECT_EQ(GridCodes(*form->PFTAVST()), turnaroundCodes());
    EXPECT_EQ(GridCodes(*partner->VST()), HitKeys("exp01", 1, false));
    EXPECT_EQ(GridCodes(*admin->VST()), HitKeys("", 0, true));
    testkit::SavePicture(testkit::Grab(form), "LiveEarningsTest_PerfGoldLogicForm");
    testkit::SavePicture(testkit::Grab(admin), "LiveEarningsTest_KWFilterAdmin");
    partner->close();
    admin->close();
    FreePerfGoldLogicForm();
    stack.End();
}

}  // namespace
