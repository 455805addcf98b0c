// The two ranking grids, the callback-fed stock grid and the typed grid, fed by their real lists through
// the lists' own messages.
#include <memory>

#include "RankingFixture.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/VSTPaint.h"
#include "listscreens/CustomStockVST.h"
#include "listscreens/CustomVST.h"
#include "listscreens/RankLogicVST.h"

using namespace varnok;

namespace {

class RankingGridTest : public testkit::RankingTestBase {
  protected:
    std::unique_ptr<TVirtualStringTree> CRTree{NewRankingTree()};
    std::unique_ptr<TVirtualStringTree> VolTree{NewRankingTree()};
};

TEST_F(RankingGridTest, StartSortsAndTheHeaderCycle) {
    TCRRankLogicVST cr(CRTree.get());
    TVolRankLogicVST vol(VolTree.get());
    EXPECT_EQ(CRTree->SortColumn(), stdcol::ChangeRate);
    EXPECT_EQ(CRTree->SortDirection(), sdDescending);
    EXPECT_EQ(VolTree->SortColumn(), stdcol::Volume);
    EXPECT_EQ(VolTree->SortDirection(), sdDescending);
    EXPECT_EQ(cr.AutoRefreshSortInterval(), 10000);
    EXPECT_EQ(vol.DataId(), 15);
    for (const char* code : {"005930", "000660", "035720", "091990"}) {
        PushCR(code);
        PushVol(code);
    }
    // 035720 +30 %, 005930 +1.43 %, 091990 -1 %, 000660 -1.54 %; volumes 9000, 5000, 3000, 400.
    EXPECT_EQ(Codes(cr), (std::vector<std::string>{"035720", "005930", "091990", "000660"}));
    EXPECT_EQ(Codes(vol), (std::vector<std::string>{"035720", "005930", "000660", "091990"}));
    cr.VSTHeaderClick(stdcol::Volume, Qt::LeftButton);
    EXPECT_EQ(CRTree->SortDirection(), sdAscending);
    EXPECT_EQ(Codes(cr), (std::vector<std::string>{"091990", "000660", "005930", "035720"}));
    cr.VSTHeaderClick(stdcol::Volume, Qt::LeftButton);
    EXPECT_EQ(Codes(cr).front(), "035720");
    cr.VSTHeaderClick(stdcol::Volume, Qt::LeftButton);
    EXPECT_EQ(CRTree->SortColumn(), -1);
}

// The rise-rate list announces additions and removals only: a stock that stays keeps its row, its
// highlight and its stamp. A newly ranked stock is highlighted; a load highlights nothing.
TEST_F(RankingGridTest, RiseRateUpdatesAnnounceNothingAndNewStocksAreHighlighted) {
    TCRRankLogicVST cr(CRTree.get());
    CRRankLogicItems().FromJA(TJson::array({TJson{"005930"}, TJson{"000660"}}));
    ASSERT_EQ(cr.RowCount(), 2);
    EXPECT_EQ(RowOf(cr, "005930")->HighlightTimeStamp, 0);
    PushCR("091990");
    const TDateTime added = Clock.Now();
    EXPECT_EQ(RowOf(cr, "091990")->HighlightTimeStamp, added);

    int announced = 0;
    const auto sub = Subscribe<TMsgCRRankLogicItemChange>(
        [&](const void*, const TMsgCRRankLogicItemChange&) { ++announced; });
    Clock.AdvanceMs(2000);
    CRRankLogicItems().ProcessItemChange(icUpdate, TJson{"091990"}, "091990");
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(RowOf(cr, "091990")->HighlightTimeStamp, added);
    EXPECT_EQ(RowOf(cr, "091990")->TimeStamp, added);

    CRRankLogicItems().ProcessItemChange(icRemove, TJson{"000660"}, "000660");
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(cr.Exists("000660"));
    // A ranked code that is no listed stock has no row, and an unknown item in a load neither.
    PushCR("999990");
    EXPECT_FALSE(cr.Exists("999990"));
}

// The volume grid follows data id 15 only and takes the list's own element for a change.
TEST_F(RankingGridTest, VolumeGridFollowsItsDataIdOnly) {
    TVolRankLogicVST vol(VolTree.get());
    PushVol("005930");
    ASSERT_TRUE(vol.Exists("005930"));
    EXPECT_EQ(RowOf(vol, "005930")->HighlightTimeStamp, Clock.Now());
    EXPECT_EQ(RowOf(vol, "005930")->Item, VolRankLogicItems().Item("005930"));
    PushDecline("000660");
    TopSPItemsFK().ProcessItemChange(icAdd, TJson{"091990"}, "091990");
    SendListSignal(this, TMsgCustomItemsLoaded(140));
    EXPECT_EQ(Codes(vol), std::vector<std::string>{"005930"});
    // A change message whose item is gone from the list adds nothing.
    TMsgCustomItemChange stale;
    stale.DataId = 15;
    stale.ItemId = "000660";
    stale.ChangeType = icAdd;
    TMessageManager::DefaultManager().SendMessage(this, stale, stale.DataId);
    EXPECT_FALSE(vol.Exists("000660"));
    PushVol("005930", icRemove);
    EXPECT_EQ(vol.RowCount(), 0);
}

// Stock master changes: an update keeps the row's stock object; a removal takes the row from both.
TEST_F(RankingGridTest, StockRemovalLeavesBothGridsUpdatesChangeNothing) {
    TCRRankLogicVST cr(CRTree.get());
    TVolRankLogicVST vol(VolTree.get());
    PushCR("005930");
    PushVol("005930");
    const auto before = RowOf(cr, "005930")->StockItem;
    auto replacement = std::make_shared<TStockItem>("005930", nullptr);
    TMessageManager::DefaultManager().SendMessage(this, TMsgStockItemChange(icUpdate, replacement));
    EXPECT_EQ(RowOf(cr, "005930")->StockItem, before);
    EXPECT_EQ(RowOf(vol, "005930")->StockItem, before);
    StockItems().Remove("005930");
    EXPECT_FALSE(cr.Exists("005930"));
    EXPECT_FALSE(vol.Exists("005930"));
}

// Names: market colour, $00A05000 for managed or suspended whatever the state, grey for any other
// warning state; columns 26 to 29 empty and equal; the scores with no decimals.
TEST_F(RankingGridTest, NameColoursBlankFilterColumnsAndScores) {
    TCRRankLogicVST cr(CRTree.get());
    for (const char* code : {"005930", "035720", "111110", "111120", "111170"}) PushCR(code);
    cr.SortVST(true);
    const auto nameColor = [&](const char* ACode) { return PaintFont(cr, cr.NodeOfCode(ACode), 0).Color; };
    EXPECT_EQ(nameColor("111110"), clWhite) << "a new row's name is white on its red highlight";
    Clock.AdvanceMs(61000);
    EXPECT_EQ(nameColor("111110"), TColor(0x00999999)) << "warned";
    EXPECT_EQ(nameColor("111120"), TColor(0x00A05000)) << "managed and warned";
    EXPECT_EQ(nameColor("111170"), TColor(0x00A05000)) << "suspended";
    EXPECT_EQ(nameColor("005930"), TColor(0x00323232)) << "KOSPI";
    EXPECT_EQ(nameColor("035720"), TColor(0x00800080)) << "KOSDAQ";
    int result = 1;
    for (int c = stdcol::FilterTypes; c <= stdcol::CondExitTypes; ++c) {
        EXPECT_EQ(CellText(cr, cr.NodeOfCode("005930"), c), "");
        cr.VSTCompareNodes(cr.NodeOfCode("005930"), cr.NodeOfCode("035720"), c, result);
        EXPECT_EQ(result, 0);
    }
    PVirtualNode samsung = cr.NodeOfCode("005930");
    EXPECT_EQ(CellText(cr, samsung, 33), "65");
    EXPECT_EQ(CellText(cr, samsung, 34), "60");
    EXPECT_EQ(CellText(cr, samsung, 35), "70");
    EXPECT_EQ(CellText(cr, cr.NodeOfCode("035720"), 35), "0");
    cr.VSTCompareNodes(samsung, cr.NodeOfCode("035720"), 33, result);
    EXPECT_GT(result, 0);
    EXPECT_EQ(CellText(cr, samsung, 31), "10.00") << "reserve ratio";
}

// --- the callback-fed stock grid

class CustomStockGridTest : public testkit::RankingTestBase {
  protected:
    std::unique_ptr<TVirtualStringTree> Tree{NewRankingTree()};
    static TCustomStockVST::TLoadProc DeclineLoad() {
        return [](TCustomStockVST* AGrid) {
            TopDeclineStockItems().Iterate([AGrid](const TTopDeclineStockItems::TItemPtr& AItem, bool&) {
                AGrid->AddOrUpdate(AItem->Data().StockCode, false);
            });
        };
    }
};

TEST_F(CustomStockGridTest, ChangesAddWithHighlightAndReloadsSweep) {
    TCustomStockVST grid(Tree.get(), 140, stdcol::ChangeRate, sdAscending, DeclineLoad());
    EXPECT_EQ(Tree->SortDirection(), sdAscending);
    PushDecline("000660");
    const TDateTime added = Clock.Now();
    EXPECT_EQ(RowOf(grid, "000660")->HighlightTimeStamp, added);
    Clock.AdvanceMs(1000);
    TMsgCustomItemChange update;  // the list announces an update only when the record changed
    update.DataId = 140;
    update.ItemId = "000660";
    update.ChangeType = icUpdate;
    TMessageManager::DefaultManager().SendMessage(this, update, update.DataId);
    EXPECT_EQ(RowOf(grid, "000660")->HighlightTimeStamp, added) << "an update renews no highlight";
    EXPECT_EQ(RowOf(grid, "000660")->TimeStamp, Clock.Now());
    PushDecline("091990");
    PushDecline("999990");  // not a listed stock: no row
    EXPECT_EQ(Codes(grid), (std::vector<std::string>{"000660", "091990"}));
    // Another list's change and load change nothing.
    PushVol("005930");
    SendListSignal(this, TMsgCustomItemsLoaded(15));
    EXPECT_EQ(grid.RowCount(), 2);
    // A load of the list: the same stocks stay (highlights cleared), the others go.
    TopDeclineStockItems().FromJA(TJson::array({TJson{"000660"}, TJson{"086520"}}));
    EXPECT_EQ(Codes(grid), (std::vector<std::string>{"000660", "086520"}));
    EXPECT_EQ(RowOf(grid, "000660")->HighlightTimeStamp, 0);
    grid.Remove(StockItems().Find("086520"));
    EXPECT_EQ(Codes(grid), std::vector<std::string>{"000660"});
}

TEST_F(CustomStockGridTest, WithoutALoadProcedureAReloadEmptiesTheGrid) {
    TCustomStockVST grid(Tree.get(), 140, stdcol::ChangeRate, sdAscending, nullptr);
    grid.AddOrUpdate("005930", true);
    ASSERT_EQ(grid.RowCount(), 1);
    grid.LoadData();
    EXPECT_EQ(grid.RowCount(), 0);
}

// --- the typed grid

struct TestRecord {
    int Value = 0;
};
using TTestVST = TCustomVST<TestRecord>;

class TypedGridTest : public testkit::RankingTestBase {
  protected:
    std::unique_ptr<TVirtualStringTree> Tree{
        NewRankingTree({{"값", 60, Qt::AlignRight | Qt::AlignVCenter, true}})};
};

// An update replaces the row's record: with the flag the fade restarts, without it the fade is gone.
// A click passes the row's own record.
TEST_F(TypedGridTest, UpdatesReplaceTheRecordAndSetOrClearTheFade) {
    TTestVST::TVSTEvents events;
    TTestVST grid(Tree.get(), 154, 36, sdDescending, events, nullptr, nullptr);
    grid.AddOrUpdate("005930", TestRecord{1}, true);
    PVirtualNode node = grid.NodeOfCode("005930");
    EXPECT_EQ(TTestVST::NodeRecord(TTestVST::NodeDataOf(node))->Value, 1);
    EXPECT_EQ(RowOf(grid, "005930")->HighlightTimeStamp, Clock.Now());
    Clock.AdvanceMs(5000);
    grid.AddOrUpdate("005930", TestRecord{2}, false);
    EXPECT_EQ(TTestVST::NodeRecord(TTestVST::NodeDataOf(node))->Value, 2);
    EXPECT_EQ(RowOf(grid, "005930")->HighlightTimeStamp, 0);
    Clock.AdvanceMs(5000);
    grid.AddOrUpdate("005930", TestRecord{3}, true);
    EXPECT_EQ(TTestVST::NodeRecord(TTestVST::NodeDataOf(node))->Value, 3);
    EXPECT_EQ(RowOf(grid, "005930")->HighlightTimeStamp, Clock.Now());
    grid.AddOrUpdate("999990", TestRecord{4}, true);
    EXPECT_EQ(grid.RowCount(), 1) << "no row for an unknown stock";

    TTestVST::PNodeData clicked = nullptr;
    grid.OnClick = [&](const std::shared_ptr<TStockItem>&, TTestVST::PNodeData ANodeData, bool) {
        clicked = ANodeData;
    };
    grid.SetFocusedNode(node);
    ASSERT_NE(clicked, nullptr);
    grid.AddOrUpdate("005930", TestRecord{5}, false);
    EXPECT_EQ(TTestVST::NodeRecord(clicked)->Value, 5) << "the row's record, not a copy";
}

// Without callbacks the day candle, the range and the added columns stay blank and unsorted, and a
// change without a change procedure still adds a row with an empty record.
TEST_F(TypedGridTest, UnassignedCallbacksLeaveTheirColumnsBlank) {
    bool beforePaintCalled = false;
    TTestVST::TVSTEvents events;
    events.BeforeCellPaintEvent = [&](TVirtualStringTree*, TCanvas&, PVirtualNode, int, TVTCellPaintMode,
                                      const TRect&, TRect&, TTestVST*,
                                      TTestVST::PNodeData) { beforePaintCalled = true; };
    TTestVST grid(Tree.get(), 154, 36, sdDescending, events, nullptr, nullptr);
    PushProfit("005930", 10);
    PushProfit("000660", 20);
    ASSERT_EQ(grid.RowCount(), 2);
    PVirtualNode a = grid.NodeOfCode("005930"), b = grid.NodeOfCode("000660");
    EXPECT_EQ(TTestVST::NodeRecord(TTestVST::NodeDataOf(a))->Value, 0);
    for (int c : {stdcol::DayCandle, stdcol::W52Range, 36}) {
        EXPECT_EQ(CellText(grid, a, c), "") << c;
        if (c == stdcol::W52Range) continue;
        int result = 7;
        grid.VSTCompareNodes(a, b, c, result);
        EXPECT_EQ(result, 0) << c;
    }
    EXPECT_FALSE(CellText(grid, a, stdcol::ChangeRate).empty()) << "the grid's own columns";
    // The font of columns 9 and above is the callbacks'; without one it stays as it is.
    EXPECT_EQ(PaintFont(grid, a, 36).Color, clBlack);
    EXPECT_EQ(PaintFont(grid, a, stdcol::StdPrice).Color, clBlack);
    EXPECT_EQ(PaintFont(grid, a, stdcol::W26, TVSTTextType::ttStatic).Color, kStaticTextColor);
    Tree->resize(500, 200);
    Tree->show();
    testkit::Grab(Tree->viewport());
    EXPECT_FALSE(beforePaintCalled);
}

// The callbacks own the open columns: texts, order and fonts, with the record of each row.
TEST_F(TypedGridTest, CallbacksFillTheOpenColumns) {
    TTestVST::TVSTEvents events;
    events.GetCellTextEvent = [](TVirtualStringTree*, TVSTGetCellTextEventArgs& E, TTestVST*,
                                 TTestVST::PNodeData AData) {
        E.CellText = std::to_string(E.Column) + ":" + std::to_string(TTestVST::NodeRecord(AData)->Value);
    };
    events.CompareEvent = [](TVirtualStringTree*, PVirtualNode, PVirtualNode, int, int& AResult, TTestVST*,
                             TTestVST::PNodeData A1, TTestVST::PNodeData A2) {
        AResult = TTestVST::NodeRecord(A1)->Value - TTestVST::NodeRecord(A2)->Value;
    };
    events.PaintText = [](TVirtualStringTree*, TCanvas& ACanvas, PVirtualNode, int, TVSTTextType, TTestVST*,
                          TTestVST::PNodeData) { ACanvas.FontColor = 0x00123456; };
    TTestVST grid(
        Tree.get(), 154, 36, sdDescending, events,
        [](TTestVST* AGrid) {
            AGrid->AddOrUpdate("005930", TestRecord{1}, false);
            AGrid->AddOrUpdate("000660", TestRecord{9}, false);
        },
        nullptr);
    grid.LoadData();
    EXPECT_EQ(Codes(grid), (std::vector<std::string>{"000660", "005930"}));
    EXPECT_EQ(CellText(grid, grid.NodeOfCode("005930"), 36), "36:1");
    EXPECT_EQ(CellText(grid, grid.NodeOfCode("005930"), stdcol::DayCandle), "6:1");
    EXPECT_EQ(PaintFont(grid, grid.NodeOfCode("005930"), 36).Color, TColor(0x00123456));
    EXPECT_EQ(PaintFont(grid, grid.NodeOfCode("005930"), stdcol::Volume).Color, clBlack) << "unchanged";
    EXPECT_NE(PaintFont(grid, grid.NodeOfCode("005930"), stdcol::Name).Color, TColor(0x00123456));
}

}  // namespace
