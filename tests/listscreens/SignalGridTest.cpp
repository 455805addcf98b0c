// The signal grids over the real stores, fed as the session feeds them: rows, highlights, reloads,
// sorting, filtering, and what a removed stock or a cleared data set does to them.
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <memory>

#include "GridTestFixture.h"
#include "foundation/ProtocolMessages.h"
#include "listscreens/SPLogicVST.h"
#include "listscreens/TopSPVST.h"
#include "listscreens/VPLogicVST.h"

using namespace varnok;
using testkit::SPLogicJA;
using testkit::VPLogicJA;

namespace {

class SignalGridTest : public testkit::GridTestBase {
  protected:
    void SetUp() override {
        GridTestBase::SetUp();
        SPTree.reset(NewStockRowTree(TStockRowLayout::srlSignal));
        VPTree.reset(NewStockRowTree(TStockRowLayout::srlStandard));
        SP = std::make_unique<TSPLogicVST>(SPTree.get());
        VP = std::make_unique<TVPLogicVST>(VPTree.get());
    }
    void TearDown() override {
        SP.reset();
        VP.reset();
    }
    std::unique_ptr<TVirtualStringTree> SPTree, VPTree;
    std::unique_ptr<TSPLogicVST> SP;
    std::unique_ptr<TVPLogicVST> VP;
};

// A pushed add highlights the row; an update keeps the supply/demand grid's highlight and restarts the
// chart-capture grid's.
TEST_F(SignalGridTest, PushedRowsHighlightAndUpdatesKeepOrRestartTheFade) {
    const TDateTime t0 = Now();
    PushSP(SPLogicJA("005930", 100));
    PushVP(VPLogicJA("005930"));
    ASSERT_EQ(Codes(*SP), std::vector<std::string>{"005930"});
    ASSERT_EQ(Codes(*VP), std::vector<std::string>{"005930"});
    EXPECT_DOUBLE_EQ(RowOf(*SP, "005930")->HighlightTimeStamp, t0);
    EXPECT_DOUBLE_EQ(RowOf(*VP, "005930")->HighlightTimeStamp, t0);

    Clock.AdvanceMs(20000);
    PushSP(SPLogicJA("005930", 200));  // a changed item: icUpdate
    PushVP(VPLogicJA("005930", 4));
    EXPECT_DOUBLE_EQ(RowOf(*SP, "005930")->HighlightTimeStamp, t0)
        << "the fade runs from the first appearance";
    EXPECT_DOUBLE_EQ(RowOf(*SP, "005930")->TimeStamp, Now());
    EXPECT_DOUBLE_EQ(RowOf(*VP, "005930")->HighlightTimeStamp, Now()) << "an update restarts the fade";
    // The row holds the new item (shared), whose figures order the supply/demand columns.
    auto item = SP->FocusedItem();
    EXPECT_FALSE(item);
    EXPECT_EQ(std::static_pointer_cast<TSPLogicItem>(RowOf(*SP, "005930")->Item)->Data().FSPData.F, 200);

    // An update for a stock without a row adds it, highlighted, like an add.
    Clock.AdvanceMs(1000);
    SPLogicItems().ProcessItemChange(icUpdate, SPLogicJA("000660"), "000660");
    EXPECT_DOUBLE_EQ(RowOf(*SP, "000660")->HighlightTimeStamp, Now());
    // A removal takes the row and its dictionary entry.
    SPLogicItems().Remove("005930");
    EXPECT_EQ(Codes(*SP), std::vector<std::string>{"000660"});
    EXPECT_FALSE(SP->Exists("005930"));
}

// A load marks every row, refills, sweeps what the set no longer holds and clears every highlight;
// an item whose stock is unknown gets its row at a later load once the stock is known.
// The list shows live prices that reach it without a message: its tick repaints the rows whose figures
// moved (a new close, the quote flash ending), not the whole list.
TEST_F(SignalGridTest, ATickRepaintsOnlyTheRowsWhoseFiguresMoved) {
    for (const char* code : {"005930", "000660", "035720"}) PushSP(SPLogicJA(code, 100));
    Clock.AdvanceMs(61000);  // the rows' highlight has faded
    SPTree->resize(700, 24 * 8);
    SPTree->show();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return SP->ViewOnScreen(); }));
    SP->SetAutoRefreshEnabled(false);  // the test ticks itself
    testkit::TPaintRegions paints(SPTree->viewport());
    SPTree->viewport()->update();
    QApplication::processEvents();
    const auto tick = [&] {
        paints.Reset();
        SP->AutoRefreshTimerTimer();
        QApplication::processEvents();
        QApplication::processEvents();
    };
    tick();
    EXPECT_EQ(paints.Passes, 0) << "nothing moved";

    const auto stock = StockItems().StockItem("000660");
    TCandle candle = stock->StockData().Candle();
    candle.C += 100;
    stock->SetCandle(candle);
    tick();
    const QRect cell = SP->CellRect(SP->NodeOfCode("000660"), 0);
    EXPECT_EQ(paints.Painted, QRegion(0, cell.top(), SPTree->viewport()->width(), cell.height()));
}

TEST_F(SignalGridTest, LoadSweepsStaleRowsClearsFadesAndPicksUpLateStocks) {
    PushSP(SPLogicJA("005930"));
    PushSP(SPLogicJA("000660"));
    PushVP(VPLogicJA("005930"));
    PushVP(VPLogicJA("000660"));
    ASSERT_EQ(SP->RowCount(), 2);

    const TJson spList = TJson::array({SPLogicJA("005930"), SPLogicJA("247540"), SPLogicJA("123450")});
    const TJson vpList = TJson::array({VPLogicJA("005930"), VPLogicJA("247540"), VPLogicJA("123450")});
    SPLogicItems().FromJA(spList);
    VPLogicItems().FromJA(vpList);
    for (const TStockListVST* grid :
         {static_cast<TStockListVST*>(SP.get()), static_cast<TStockListVST*>(VP.get())}) {
        auto codes = Codes(*grid);
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (std::vector<std::string>{"005930", "247540"})) << "000660 swept, 123450 unknown";
        for (const auto& code : codes) EXPECT_EQ(RowOf(*grid, code)->HighlightTimeStamp, 0) << code;
        EXPECT_FALSE(grid->Exists("000660"));
        EXPECT_EQ(grid->UpdateCount(), 0) << "the store's update bracket is closed";
    }

    auto stocks = testkit::GridStocks();
    stocks.push_back({"123450", "늦은상장", 1, 5000, 5100});
    testkit::LoadStocks(stocks);
    SPLogicItems().FromJA(spList);
    VPLogicItems().FromJA(vpList);
    EXPECT_TRUE(SP->Exists("123450"));
    EXPECT_TRUE(VP->Exists("123450"));
}

TEST_F(SignalGridTest, ClearDataAndARemovedStockTakeTheRows) {
    for (const char* code : {"005930", "000660", "035720"}) {
        PushSP(SPLogicJA(code));
        PushVP(VPLogicJA(code));
    }
    StockItems().Remove("000660");  // announced as icRemove
    EXPECT_EQ(SP->RowCount(), 2);
    EXPECT_EQ(VP->RowCount(), 2);
    EXPECT_FALSE(SP->Exists("000660"));
    EXPECT_TRUE(SP->FilterTimer().isActive()) << "a removed stock re-filters within a second";

    TMessageManager::DefaultManager().SendMessage(this, TMsgClearData());
    EXPECT_EQ(SP->RowCount(), 0);
    EXPECT_EQ(VP->RowCount(), 0);
    EXPECT_FALSE(SP->Exists("005930"));
    // The next load fills the grids again.
    SPLogicItems().FromJA(TJson::array({SPLogicJA("005930"), SPLogicJA("035720")}));
    EXPECT_EQ(SP->RowCount(), 2);
}

// Three clicks on one header: ascending, descending, unsorted; a fourth column click starts ascending.
TEST_F(SignalGridTest, HeaderClicksCycleTheSortOrder) {
    SPTree->resize(900, 300);
    SPTree->show();
    for (const char* code : {"005930", "000660", "035720", "247540"}) PushSP(SPLogicJA(code));
    const auto click = [&](int AColumn) {
        QHeaderView* header = SPTree->header();
        const QPoint p(header->sectionViewportPosition(AColumn) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, p);
    };
    // Designed: change rate descending.
    EXPECT_EQ(Codes(*SP), (std::vector<std::string>{"035720", "247540", "005930", "000660"}));
    click(stdcol::Close);
    EXPECT_EQ(SPTree->SortColumn(), stdcol::Close);
    EXPECT_EQ(SPTree->SortDirection(), sdAscending);
    EXPECT_EQ(Codes(*SP), (std::vector<std::string>{"247540", "035720", "005930", "000660"}));
    click(stdcol::Close);
    EXPECT_EQ(SPTree->SortDirection(), sdDescending);
    EXPECT_EQ(Codes(*SP), (std::vector<std::string>{"000660", "005930", "035720", "247540"}));
    click(stdcol::Close);
    EXPECT_EQ(SPTree->SortColumn(), -1);
    EXPECT_EQ(Codes(*SP), (std::vector<std::string>{"000660", "005930", "035720", "247540"})) << "order kept";
    click(stdcol::Name);
    EXPECT_EQ(SPTree->SortDirection(), sdAscending);
    EXPECT_EQ(Codes(*SP), (std::vector<std::string>{"035720", "000660", "247540", "005930"}))
        << "Latin before Hangul, Hangul by code point";
}

// The refresh timer re-sorts on its first tick, then only on the first tick at least 30 s after that.
TEST_F(SignalGridTest, TimerResortsOnlyEveryThirtySeconds) {
    for (const char* code : {"005930", "000660", "247540"}) PushSP(SPLogicJA(code));
    ASSERT_EQ(SP->AutoRefreshInterval(), 500);
    ASSERT_TRUE(SP->AutoRefreshTimer() && SP->AutoRefreshTimer()->isActive());
    SP->AutoRefreshTimerTimer();
    const TDateTime firstSort = SP->LastAutoSortTime();
    EXPECT_DOUBLE_EQ(firstSort, Now());
    const auto before = Codes(*SP);
    // 000660 jumps to the top by change rate.
    auto candle = StockItems().Find("000660")->Candle();
    candle.C = 160000;
    candle.H = 160000;
    TNetCheData tick;
    tick.SC = "000660";
    tick.Candle = candle;
    StockItems().UpdateCheData(tick);
    for (int i = 1; i < 60; ++i) {  // 500 ms ticks up to 29.5 s
        Clock.AdvanceMs(500);
        SP->AutoRefreshTimerTimer();
    }
    EXPECT_EQ(Codes(*SP), before);
    EXPECT_DOUBLE_EQ(SP->LastAutoSortTime(), firstSort);
    Clock.AdvanceMs(500);
    SP->AutoRefreshTimerTimer();
    EXPECT_EQ(Codes(*SP).front(), "000660");
    EXPECT_DOUBLE_EQ(SP->LastAutoSortTime(), Now());
}

// Filter texts: Hangul matches names, digits match codes, lower-case Latin matches upper-case names.
TEST_F(SignalGridTest, FilterByHangulDigitsAndLowerCaseLatin) {
    for (const auto& s : testkit::GridStocks()) PushSP(SPLogicJA(s.Code));
    struct Case {
        std::string Text;
        std::vector<std::string> Visible;
    } cases[] = {
        {"전자", {"005930"}},   {"0006", {"000660"}},
        {"varnok", {"035720"}}, {"바이오", {"247540"}},
        {"없는종목", {}},       {"", {"005930", "000660", "035720", "247540", "091990", "086520"}},
    };
    for (const Case& c : cases) {
        SP->Filter(c.Text);
        auto visible = Codes(*SP, true);
        auto expected = c.Visible;
        std::sort(visible.begin(), visible.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(visible, expected) << c.Text;
        EXPECT_EQ(SP->NormalVisibleCount(), static_cast<int>(expected.size())) << c.Text;
        EXPECT_EQ(SP->FilteredCount(), 6 - static_cast<int>(expected.size())) << c.Text;
        for (PVirtualNode node : SP->Nodes()) EXPECT_EQ(SPTree->isRowHidden(node->Index, {}), node->Filtered);
    }
}

// With a search text, a pushed signal row is filtered at once; the chart-capture switch shows every
// row and the exclusion column, and hides them again.
TEST_F(SignalGridTest, PushedRowIsFilteredAtOnceAndTheSwitchShowsTheWholeList) {
    SP->Filter("전자");
    VP->Filter("없는종목");
    PushSP(SPLogicJA("000660"));
    PushVP(VPLogicJA("000660"));
    PushVP(VPLogicJA("005930"));
    EXPECT_TRUE(SP->IsFiltered(SP->NodeOfCode("000660")));
    EXPECT_EQ(Codes(*VP, true).size(), 0u);
    VP->ToggleShowFilteredNodes();
    EXPECT_EQ(Codes(*VP, true).size(), 2u);
    EXPECT_TRUE(VPTree->ColumnVisible(stdcol::ExcludeTypes));
    VP->ToggleShowFilteredNodes();
    EXPECT_EQ(Codes(*VP, true).size(), 0u);
    EXPECT_FALSE(VPTree->ColumnVisible(stdcol::ExcludeTypes));
    // The supply/demand switch shows the column but leaves the text filter as it is.
    SP->ToggleShowFilteredNodes();
    EXPECT_TRUE(SP->IsFiltered(SP->NodeOfCode("000660")));
}

// Signals that come and go in one pass: the grid (and its model) has every row in order at once, the
// view learns of them as one layout change on the grid's paint timer, with the search text's hidden
// rows, and never as one notice per row.
TEST_F(SignalGridTest, EntriesAndRemovalsOfOnePassReachTheViewAsOneLayoutChange) {
    SPTree->resize(600, 300);
    SPTree->show();
    SP->Filter("전자");
    QAbstractItemModel* model = SPTree->model();
    int rowNotices = 0, layouts = 0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, SPTree.get(), [&] { ++rowNotices; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, SPTree.get(), [&] { ++rowNotices; });
    QObject::connect(model, &QAbstractItemModel::modelReset, SPTree.get(), [&] { ++rowNotices; });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, SPTree.get(), [&] { ++layouts; });
    for (const auto& s : testkit::GridStocks()) PushSP(SPLogicJA(s.Code));
    SPLogicItems().Remove("247540");
    SPLogicItems().Remove("091990");
    const std::vector<std::string> expected = {"035720", "005930", "086520", "000660"};
    EXPECT_EQ(Codes(*SP), expected) << "by change rate, high to low";
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->index(1, stdcol::Name).data().toString(), QStringLiteral("한빛전자"));
    EXPECT_EQ(Codes(*SP, true), std::vector<std::string>{"005930"});
    EXPECT_EQ(layouts, 0);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !SP->RowChangesPending(); }));
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(rowNotices, 0);
    for (PVirtualNode node : SP->Nodes()) EXPECT_EQ(SPTree->isRowHidden(node->Index, {}), node->Filtered);
    EXPECT_EQ(SPTree->indexAt(QPoint(5, 5)).data().toString(), QStringLiteral("한빛전자"));
}

// A change of data id 32 reaches all three top grids; only the foreign grid acts on it, and hides a
// row that does not match the search text only when its filter timer fires.
TEST_F(SignalGridTest, TopGridFollowsOnlyItsOwnListAndFiltersByTimer) {
    TVirtualStringTree fkTree(StandardStockColumns(TStockRowLayout::srlSignal)),
        fTree(StandardStockColumns(TStockRowLayout::srlSignal)),
        kTree(StandardStockColumns(TStockRowLayout::srlSignal));
    TTopSPVST fk(&fkTree, TTopSPType::tsFK), f(&fTree, TTopSPType::tsF), k(&kTree, TTopSPType::tsK);
    EXPECT_EQ(fTree.SortColumn(), stdcol::F);
    EXPECT_EQ(kTree.SortColumn(), stdcol::K);
    f.Filter("전자");
    TopSPItemsF().ProcessItemChange(icAdd, TJson{"000660"}, "000660");
    EXPECT_EQ(fk.RowCount() + k.RowCount(), 0);
    ASSERT_TRUE(f.Exists("000660"));
    EXPECT_GT(RowOf(f, "000660")->HighlightTimeStamp, 0);
    EXPECT_FALSE(f.IsFiltered(f.NodeOfCode("000660"))) << "not at once";
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return f.IsFiltered(f.NodeOfCode("000660")); }, 5000));
    // A load of the list: mark, refill, sweep, no highlight.
    TopSPItemsF().FromJA(TJson::array({TJson{"005930"}, TJson{"123450"}}));
    EXPECT_EQ(Codes(f), std::vector<std::string>{"005930"});
    EXPECT_EQ(RowOf(f, "005930")->HighlightTimeStamp, 0);
    StockItems().Remove("005930");
    EXPECT_EQ(f.RowCount(), 0);
}

// Enter on the focused row calls the row callback as a manual choice; the arrow keys, also when a
// search box passes them on, move the focus and call it as not manual.
TEST_F(SignalGridTest, KeysAndFocusReachTheRowCallback) {
    SPTree->resize(600, 300);
    SPTree->show();
    for (const char* code : {"035720", "247540", "005930"}) PushSP(SPLogicJA(code));
    std::vector<std::pair<std::string, bool>> calls;
    SP->OnClick = [&](const std::shared_ptr<TStockItem>& AStock, const std::shared_ptr<TSPLogicItem>& AItem,
                      bool AManual) {
        ASSERT_TRUE(AStock && AItem);
        EXPECT_EQ(AStock->StockCode(), AItem->Data().FStockCode);
        calls.emplace_back(AStock->StockCode(), AManual);
    };
    SP->SetFocusedNode(SP->GetFirst());
    int key = Qt::Key_Down;
    SP->ProcessKeyboardDown(key, Qt::NoModifier);
    EXPECT_EQ(key, Qt::Key_Down) << "the key is not consumed";
    ASSERT_TRUE(
        testkit::ProcessEventsUntil([&] { return SP->FocusedNode() == SP->GetNext(SP->GetFirst()); }, 3000));
    QTest::keyClick(SPTree.get(), Qt::Key_Return);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"035720", false}, {"247540", false}, {"247540", true}};
    EXPECT_EQ(calls, expected);
}

// Once its controller is gone the tree has no model and no handler: events on it reach nothing.
TEST_F(SignalGridTest, NoTreeEventReachesADestroyedController) {
    SPTree->resize(600, 300);
    SPTree->show();
    for (const char* code : {"035720", "247540"}) PushSP(SPLogicJA(code));
    int calls = 0;
    SP->OnClick = [&](const auto&, const auto&, bool) { ++calls; };
    SP->SetFocusedNode(SP->GetFirst());
    ASSERT_EQ(calls, 1);
    SP.reset();
    EXPECT_EQ(SPTree->model(), nullptr);
    QTest::keyClick(SPTree.get(), Qt::Key_Down);
    QTest::mouseClick(SPTree->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseClick(SPTree->header()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    PushSP(SPLogicJA("005930"));  // the store's messages reach no subscriber either
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

}  // namespace
