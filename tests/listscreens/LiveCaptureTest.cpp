// "시가총액 상위", "종합포착" and "실시간 VI" against the local stack: the session loads the lists 156, 160,
// 162, 164 and 226 (192), the market's publisher pushes their changes (196 on "CD") through Mosquitto
// and MainMQ, and the grids follow them row by row.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "LiveStack.h"
#include "itemlists/MarketFactLists.h"
#include "itemlists/PickLists.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "listscreens/RealtimeVIForm.h"
#include "listscreens/TopMarketCapForm.h"
#include "listscreens/TotalPickupsForm.h"

using namespace varnok;
using testkit::GridCodes;
using testkit::ListedCodes;
using testkit::ProcessEventsUntil;

namespace {

// The keys of the VI list whose stock the master knows.
std::set<std::string> VIKeys() {
    std::set<std::string> keys;
    RealtimeVIItems().Iterate([&](const TRealtimeVIItems::TItemPtr& AItem, bool&) {
        if (StockItems().Exists(AItem->Data().StockCode)) keys.insert(TRealtimeVIItems::ItemKeyEx(AItem));
    });
    return keys;
}

TEST(LiveCaptureTest, MarketCapCombinedCaptureAndVIFollowTheStack) {
    testkit::LiveStack stack;
    ASSERT_TRUE(stack.Start([] {
        return RealtimeVIItems().Count() > 0 && TopMarketCapItemsAll().Count() == 100 &&
               TopMarketCapItemsKospi().Count() == 100 && TopMarketCapItemsKosdaq().Count() > 0 &&
               TotalPickUpItems().Count() > 0;
    })) << stack.Failure();

    const auto capCodes = [](TTopMarketCapItems& AItems) {
        return ListedCodes(AItems, [](const TTopMarketCapData& D) { return D.StockCode; });
    };
    const auto pickCodes = [] {
        return ListedCodes(TotalPickUpItems(), [](const TTotalPickUpData& D) { return D.StockCode; });
    };
    TTopMarketCapForm* caps = TopMarketCapForm();
    TTotalPickupsForm* picks = TotalPickupsForm();
    TRealtimeVIForm* vis = RealtimeVIForm();
    for (TListScreenForm* form : std::initializer_list<TListScreenForm*>{caps, picks, vis}) form->ShowForm();
    const auto check = [&](const char* AWhen) {
        EXPECT_EQ(GridCodes(*caps->TopMarketCapAllVST()), capCodes(TopMarketCapItemsAll())) << AWhen;
        EXPECT_EQ(GridCodes(*caps->TopMarketCapKospiVST()), capCodes(TopMarketCapItemsKospi())) << AWhen;
        EXPECT_EQ(GridCodes(*caps->TopMarketCapKosdaqVST()), capCodes(TopMarketCapItemsKosdaq())) << AWhen;
        EXPECT_EQ(GridCodes(*picks->TotalPickUpVST()), pickCodes()) << AWhen;
        EXPECT_EQ(GridCodes(*vis->RealtimeVIVST()), VIKeys()) << AWhen;
    };
    check("after the load");
    // The rank column of the first tab reads 1 to 100 from the top.
    const auto allNodes = caps->TopMarketCapAllVST()->Nodes();
    ASSERT_EQ(allNodes.size(), 100u);
    EXPECT_EQ(TTopMarketCapVST::RowData(TStockListVST::Row(allNodes.front()))->No, 1);

    std::map<int, int> changes;
    auto sub = Subscribe<TMsgCustomItemChange>(
        [&](const void*, const TMsgCustomItemChange& AMsg) { ++changes[AMsg.DataId]; });
    ASSERT_TRUE(stack.StartPublisher(400, "live-capture-publisher"));
    const bool followed = ProcessEventsUntil(
        [&] { return changes[156] >= 4 && changes[160] >= 4 && changes[162] >= 4 && changes[226] >= 4; },
        60000);
    const std::string publisherOutput = stack.StopPublisher();
    ASSERT_TRUE(followed) << "changes seen: " << changes[156] << " / " << changes[160] << " / "
                          << changes[162] << " / " << changes[226] << "\n"
                          << publisherOutput;
    ProcessEventsUntil([] { return false; }, 200);  // what was still on its way
    check("after the pushes");
    // The ranks are the list's, also those that changed alone (stored by the list without a message).
    ProcessEventsUntil([] { return false; }, 700);
    int ranked = 0;
    for (PVirtualNode node : caps->TopMarketCapAllVST()->Nodes()) {
        const TStockRow* row = TStockListVST::Row(node);
        const auto item = TopMarketCapItemsAll().Item(row->StockCode);
        ASSERT_TRUE(item) << row->StockCode;
        EXPECT_EQ(TTopMarketCapVST::RowData(row)->No, item->Data().No) << row->StockCode;
        ++ranked;
    }
    EXPECT_EQ(ranked, 100);
    testkit::SavePicture(testkit::Grab(picks), "LiveCaptureTest_TotalPickupsForm");
    testkit::SavePicture(testkit::Grab(vis), "LiveCaptureTest_RealtimeVIForm");
    caps->PageControl()->setCurrentIndex(1);
    testkit::SavePicture(testkit::Grab(caps), "LiveCaptureTest_TopMarketCapForm");
    for (TListScreenForm* form : std::initializer_list<TListScreenForm*>{caps, picks, vis}) form->close();
    stack.End();
}

}  // namespace
