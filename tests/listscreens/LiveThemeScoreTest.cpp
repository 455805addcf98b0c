// The theme window and the score screen against the local stack: the session loads the theme list
// (202) and the score lists (192 for 22 to 28); the market's publisher pushes score list changes (196
// on "CD") and new theme lists (202 on "ST") through Mosquitto and MainMQ, and the windows follow.
#include <gtest/gtest.h>

#include <set>

#include "LiveStack.h"
#include "datastore/DataItems.h"
#include "datastore/StockThemes.h"
#include "foundation/ProtocolMessages.h"
#include "kit/widgets/GridTestKit.h"
#include "listscreens/StockScoreForm.h"
#include "listscreens/StockThemeForm.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

// Binds the shared helper to StockCode, the field that holds the code in the score lists'
// elements, so that callers pass only the store.
template <class S>
std::set<std::string> ListedCodes(const S& AStore) {
    return testkit::ListedCodes(AStore, [](const auto& AData) { return AData.StockCode; });
}
using testkit::GridCodes;

// The tree as the group stands: "theme/code" for every listed stock of every theme.
std::set<std::string> GroupRows(const std::string& AGroupId) {
    // Stays empty for an unknown group.
    std::set<std::string> rows;
    if (auto group = StockThemesCore().Item(AGroupId))
        group->Iterate([&](const TStockThemes::TThemePtr& ATheme) {
            // The title is entered even when none of the theme's stocks is listed. A theme "t1"
            // with a known stock A and an unknown B gives "t1" and "t1/A"; A in a second theme
            // gives a second key.
            rows.insert(ATheme->Id());
            ATheme->Iterate([&](const TStockTheme::TItemPtr& AItem) {
                if (StockItems().Exists(AItem->StockCode()))
                    rows.insert(ATheme->Id() + "/" + AItem->StockCode());
            });
        });
    return rows;
}

// Builds the same keys as GroupRows from the grid's side. AllNodes is needed to reach the stock
// rows beneath the titles, and both kinds of row carry their theme.
std::set<std::string> TreeRows(const TStockThemeVST& AGrid) {
    std::set<std::string> rows;
    for (PVirtualNode node : AGrid.AllNodes()) {
        const TStockThemeRow* row = TStockThemeVST::ThemeRow(node);
        rows.insert(row->NodeType == TNodeType::ntTitle ? row->Theme->Id()
                                                        : row->Theme->Id() + "/" + row->StockCode);
    }
    return rows;
}

TEST(LiveThemeScoreTest, ThemeAndScoreWindowsFollowTheStack) {
    testkit::LiveStack stack;
    // Waits only for the two score lists compared before the publisher starts; the chart and SP
    // lists are first compared at the end.
    ASSERT_TRUE(stack.Start([] {
        return StockThemesCore().ThemeGroupCount() == 4 && StockScoreTotalItems().Count() > 0 &&
               StockScoreChangeItems().Count() > 0;
    })) << stack.Failure();

    TStockThemeForm* themes = StockThemeFormCore().ShowForm("theme1", "");
    TStockThemeForm* sectors = StockThemeFormCore().ShowForm("theme4", "");
    EXPECT_EQ(themes->windowTitle(), "실적테마");
    EXPECT_EQ(sectors->windowTitle(), "업종상위");
    EXPECT_EQ(themes->StatusText(), "서버 접속 정상");
    EXPECT_EQ(TreeRows(*themes->VST()), GroupRows("theme1"));
    EXPECT_EQ(TreeRows(*sectors->VST()), GroupRows("theme4"));
    // A fixed count, because an empty tree would equal the empty set of an unknown group.
    EXPECT_EQ(themes->VST()->NodeCount(), 8);
    TStockScoreForm* scores = StockScoreForm();
    scores->ShowForm();
    EXPECT_EQ(GridCodes(*scores->TotalVST()), ListedCodes(StockScoreTotalItems()));
    EXPECT_EQ(GridCodes(*scores->ChangeVST()), ListedCodes(StockScoreChangeItems()));

    // Declared before subs, whose handlers hold references to them, so the counters outlive the
    // vector.
    int scoreChanges = 0, themeLoads = 0;
    std::vector<TMessageSubscription> subs;
    // The four lists add to one counter, so the eight changes awaited below may come from any mix
    // of them, even from a single list.
    for (int id : {22, 24, 26, 28})
        subs.push_back(
            SubscribeItemChange(id, [&](const void*, const TMsgCustomItemChange&) { ++scoreChanges; }));
    subs.push_back(
        Subscribe<TMsgStockThemesLoaded>([&](const void*, const TMsgStockThemesLoaded&) { ++themeLoads; }));
    // Started after the subscriptions, so that no change goes uncounted.
    ASSERT_TRUE(stack.StartPublisher(400, "live-theme-score-publisher"));
    const bool followed = ProcessEventsUntil([&] { return scoreChanges >= 8 && themeLoads >= 2; }, 60000);
    // The publisher must be silent from here on: its output goes into the failure message, and a
    // later theme load can no longer be one of its pushes.
    const std::string output = stack.StopPublisher();
    ASSERT_TRUE(followed) << "score changes " << scoreChanges << ", theme loads " << themeLoads << "\n"
                          << output;
    ProcessEventsUntil([] { return false; }, 200);  // what was still on its way
    EXPECT_EQ(TreeRows(*themes->VST()), GroupRows("theme1"));
    // F5 asks the data server for the theme list again.
    const int loads = themeLoads;
    // The load count was taken before the trigger, so after 2 loads the wait below ends only at
    // the third, the answer to this request.
    themes->Action("acRefresh")->trigger();
    EXPECT_TRUE(ProcessEventsUntil([&] { return themeLoads > loads; }, 10000));
    EXPECT_EQ(TreeRows(*themes->VST()), GroupRows("theme1"));
    for (TStockScoreVST* grid :
         {scores->TotalVST(), scores->ChartVST(), scores->SPVST(), scores->ChangeVST()}) {
        std::set<std::string> listed;
        // The expected list follows from the type the grid itself reports, not from its place in
        // the loop.
        switch (grid->StockScoreType()) {
            case TStockScoreType::ssTotal:
                listed = ListedCodes(StockScoreTotalItems());
                break;
            case TStockScoreType::ssChart:
                listed = ListedCodes(StockScoreChartItems());
                break;
            case TStockScoreType::ssSP:
                listed = ListedCodes(StockScoreSPItems());
                break;
            case TStockScoreType::ssTotalChange:
                listed = ListedCodes(StockScoreChangeItems());
                break;
        }
        // The data id names the failing grid; an EXPECT lets the loop go on to the others.
        EXPECT_EQ(GridCodes(*grid), listed) << grid->DataId();
    }
    testkit::SavePicture(testkit::Grab(themes), "LiveThemeScoreTest_StockThemeForm");
    testkit::SavePicture(testkit::Grab(scores), "LiveThemeScoreTest_StockScoreForm");
    stack.End();
}

}  // namespace
