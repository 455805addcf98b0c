// "TOP 100" and the stock picker against the local stack: the session loads the rankings (212, 216) and
// the lists 140 and 154 (192), the market's publisher pushes their changes (214 on "LCR", 217 on "LVL",
// 196 on "CD") through Mosquitto and MainMQ, and the four tabs follow them row by row.
#include <gtest/gtest.h>

#include <QPointer>
#include <memory>
#include <set>

#include "LiveStack.h"
#include "datastore/DataItems.h"
#include "datastore/StockItems.h"
#include "gridkit/StockListForm.h"
#include "itemlists/MarketFactLists.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "listscreens/RankLogicForm.h"

using namespace varnok;
using testkit::GridCodes;
using testkit::ListedCodes;
using testkit::ProcessEventsUntil;

namespace {

// Expected codes are recomputed from the stores at each comparison, so the test holds whatever the
// stack's data are. The order matters: load, compare, subscribe, publish, stop, drain, compare
// again.
TEST(LiveRankingTest, TopHundredAndThePickerFollowTheStack) {
    testkit::LiveStack stack;
    ASSERT_TRUE(stack.Start([] {
        return CRRankLogicItems().Count() == 100 && VolRankLogicItems().Count() == 100 &&
               TopDeclineStockItems().Count() == 100 && TopBizProfitsItems().Count() == 100;
    })) << stack.Failure();

    // This lambda and the next three read their store anew on each call, so the same ones serve
    // before and after the pushes. Codes the stock master does not know are left out.
    const auto crCodes = [] {
        return ListedCodes(CRRankLogicItems(), [](const auto& D) { return D.FStockCode; });
    };
    const auto volCodes = [] {
        return ListedCodes(VolRankLogicItems(), [](const auto& D) { return D.FStockCode; });
    };
    const auto declineCodes = [] {
        return ListedCodes(TopDeclineStockItems(), [](const auto& D) { return D.StockCode; });
    };
    const auto profitCodes = [] {
        return ListedCodes(TopBizProfitsItems(), [](const auto& D) { return D.StockCode; });
    };
    TRankLogicForm* form = RankLogicForm();
    form->ShowForm();
    EXPECT_EQ(GridCodes(*form->CRVST()), crCodes());
    EXPECT_EQ(GridCodes(*form->VolVST()), volCodes());
    EXPECT_EQ(GridCodes(*form->TopDeclineStockVST()), declineCodes());
    EXPECT_EQ(GridCodes(*form->TopBizProfitsVST()), profitCodes());
    // The code sets merge duplicates, so a stock shown in two rows would pass the comparisons
    // above; the row count would then be 101.
    EXPECT_EQ(form->CRVST()->RowCount(), 100);

    // The publisher: each list changes every 40th market event.
    int crChanges = 0, volChanges = 0, declineChanges = 0, profitChanges = 0;
    auto crSub = Subscribe<TMsgCRRankLogicItemChange>(
        [&](const void*, const TMsgCRRankLogicItemChange&) { ++crChanges; });
    // These three lists share one message type, so DataId tells them apart; each comparison adds 0
    // or 1 to its counter.
    auto listSub = Subscribe<TMsgCustomItemChange>([&](const void*, const TMsgCustomItemChange& AMsg) {
        volChanges += AMsg.DataId == 15;
        declineChanges += AMsg.DataId == 140;
        profitChanges += AMsg.DataId == 154;
    });
    ASSERT_TRUE(stack.StartPublisher(400, "live-ranking-publisher"));
    const bool followed = ProcessEventsUntil(
        [&] { return crChanges >= 4 && volChanges >= 4 && declineChanges >= 4 && profitChanges >= 2; },
        60000);
    // Stopped before the assertion, which leaves the test on failure: the output is then at hand
    // for the message and the lists come to rest before they are compared.
    const std::string publisherOutput = stack.StopPublisher();
    ASSERT_TRUE(followed) << "changes seen: " << crChanges << " / " << volChanges << " / " << declineChanges
                          << " / " << profitChanges << "\n"
                          << publisherOutput;
    // The condition never holds, so this runs the event loop for the full 200 ms.
    ProcessEventsUntil([] { return false; }, 200);  // what was still on its way
    EXPECT_EQ(GridCodes(*form->CRVST()), crCodes());
    EXPECT_EQ(GridCodes(*form->VolVST()), volCodes());
    EXPECT_EQ(GridCodes(*form->TopDeclineStockVST()), declineCodes());
    EXPECT_EQ(GridCodes(*form->TopBizProfitsVST()), profitCodes());
    form->PageControl()->setCurrentIndex(3);
    testkit::SavePicture(testkit::Grab(form), "LiveRankingTest_RankLogicForm");

    // The picker lists the stack's normal stocks and finds one by its name.
    int normal = 0;
    std::string someName, someCode;
    // Counts with the picker's own rule, and keeps the first listed stock that has a name.
    StockItems().Iterate([&](const std::shared_ptr<TStockItem>& AStock) {
        if (!stockpicker::TStockPickerVST::IsListed(*AStock)) return;
        ++normal;
        if (someName.empty()) {
            someName = AStock->StockName();
            someCode = AStock->StockCode();
        }
    });
    // A QPointer turns null if the form is deleted on closing, which makes the final delete
    // harmless in either case.
    QPointer<TStockListForm> picker = new TStockListForm();
    std::string picked;
    picker->OnStockSelect = [&](const std::shared_ptr<TStockItem>& AStock) {
        picked = AStock ? AStock->StockCode() : "";
    };
    EXPECT_EQ(picker->StockListVST()->NodeCount(), normal);
    // A lower bound, since the equality above would also hold for two empty lists.
    EXPECT_GT(normal, 250);
    picker->ShowForm(someName, QPoint(100, 100), false);
    EXPECT_EQ(picker->StockListVST()->VisibleCount(), 1);
    picker->SelectAndClose();
    EXPECT_EQ(picked, someCode);
    // Delivers a pending deferred deletion now, before the pointer is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete picker.data();

    FreeRankLogicForm();
    stack.End();
}

}  // namespace
