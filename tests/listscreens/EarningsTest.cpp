// The earnings grids (150, 152) and the "실적포착" screen: one row per stock whatever the list holds,
// the removal of one of a stock's two signals, the reload, the shared search and the active tab's count.
#include <QTabWidget>
#include <memory>

#include "GridTestFixture.h"
#include "foundation/ProtocolMessages.h"
#include "itemlists/MarketFactLists.h"
#include "listscreens/PerfGoldLogicForm.h"
#include "listscreens/PerfLogicVST.h"
#include "sessions/ConnectionStatus.h"

using namespace varnok;

namespace {

class EarningsTest : public testkit::GridTestBase {
  protected:
    void SetUp() override {
        GridTestBase::SetUp();
        PerfGoldLogicItems().Clear(true);
        PFTurnAroundLogicItems().Clear(true);
        ConnectionStatus().SetProbe([this] { return Connected; });
    }
    void TearDown() override {
        FreePerfGoldLogicForm();
        ConnectionStatus().SetProbe(nullptr);
    }
    // A signal as the server announces it (the list reads [code, type, logic]).
    static void PushTurnAround(const std::string& ACode, TPFTurnAroundLogicDataType AType) {
        PFTurnAroundLogicItems().AddOrUpdate(TPFTurnAroundLogicData::Create(ACode, AType, 0));
    }
    static void PushGold(const std::string& ACode, TPerfGoldLogicDataType AType) {
        PerfGoldLogicItems().AddOrUpdate(TPerfGoldLogicData::Create(ACode, AType, 0));
    }
    static std::string LogicText(TStockListVST& AGrid, const std::string& ACode) {
        std::string text, staticText;
        AGrid.VSTGetCellText(AGrid.NodeOfCode(ACode), perfcol::Logic, text, staticText);
        return text;
    }

    testkit::RecordingChartCore Charts;
    bool Connected = false;
};

TEST_F(EarningsTest, AQuarterlyThenAYearlySignalGiveOneRowShowingTheLastOne) {
    std::unique_ptr<TVirtualStringTree> tree(NewPerfLogicTree());
    TPFTurnAroundLogicVST grid(tree.get());
    grid.LoadData();
    PushTurnAround("005930", taQuarter);
    EXPECT_EQ(LogicText(grid, "005930"), "분기-1");
    PushTurnAround("005930", taYear);
    EXPECT_EQ(Codes(grid), std::vector<std::string>{"005930"});
    EXPECT_EQ(LogicText(grid, "005930"), "연간-1");
    // A signal of a stock the master does not know gets no row.
    PushTurnAround("999990", taQuarter);
    EXPECT_EQ(grid.RowCount(), 1);
    // A signal announced by the list is highlighted; the rows of a reload are not.
    EXPECT_GT(RowOf(grid, "005930")->HighlightTimeStamp, 0);
    PFTurnAroundLogicItems().SendMsgItemsLoaded();
    EXPECT_EQ(RowOf(grid, "005930")->HighlightTimeStamp, 0);
    EXPECT_EQ(LogicText(grid, "005930"), "연간-1") << "a reload keeps one row per stock";
}

// A removal names the list's key "code|type|": the stock's row goes and comes back from its other
// signal when the list still holds one.
TEST_F(EarningsTest, RemovingOneOfAStocksSignals) {
    struct Case {
        bool OtherThere;
        TPerfGoldLogicDataType Removed;
        bool RowStays;
        const char* Text;
    };
    const Case cases[] = {{true, pgQuarter, true, "연간-1"},
                          {true, pgYear, true, "분기-1"},
                          {false, pgQuarter, false, ""},
                          {false, pgYear, false, ""}};
    for (const Case& c : cases) {
        PerfGoldLogicItems().Clear(true);
        std::unique_ptr<TVirtualStringTree> tree(NewPerfLogicTree());
        TPerfGoldLogicVST grid(tree.get());
        PushGold("000660", pgYear);  // another stock stays whatever happens
        PushGold("005930", c.Removed);
        if (c.OtherThere) PushGold("005930", c.Removed == pgQuarter ? pgYear : pgQuarter);
        PerfGoldLogicItems().Remove(TPerfGoldLogicItems::Key("005930", c.Removed));
        EXPECT_EQ(grid.Exists("005930"), c.RowStays) << c.OtherThere << c.Removed;
        if (c.RowStays) {
            EXPECT_EQ(LogicText(grid, "005930"), c.Text);
        }
        EXPECT_TRUE(grid.Exists("000660"));
        // A removal for a stock without a row changes nothing.
        PerfGoldLogicItems().Remove(TPerfGoldLogicItems::Key("247540", pgQuarter));
        EXPECT_EQ(grid.RowCount(), c.RowStays ? 2 : 1);
    }
}

TEST_F(EarningsTest, ReloadSweepsClearingEmptiesAndTheLogicColumnSortsByIndexOnly) {
    for (const char* code : {"005930", "000660", "035720"}) PushGold(code, pgQuarter);
    std::unique_ptr<TVirtualStringTree> tree(NewPerfLogicTree());
    TPerfGoldLogicVST grid(tree.get());
    grid.LoadData();
    EXPECT_EQ(grid.RowCount(), 3);
    // Sorted by the change rate, descending: 035720 (+30 %), 005930 (+1.43 %), 000660 (-1.54 %).
    EXPECT_EQ(Codes(grid), (std::vector<std::string>{"035720", "005930", "000660"}));

    // The logic column: by index alone, quarterly and yearly of one index equal (the stable sort
    // keeps their order).
    grid.AddOrUpdate(TPerfGoldLogicData::Create("035720", pgYear, 2), false);
    grid.AddOrUpdate(TPerfGoldLogicData::Create("005930", pgYear, 0), false);
    grid.AddOrUpdate(TPerfGoldLogicData::Create("000660", pgQuarter, 0), false);
    EXPECT_EQ(LogicText(grid, "035720"), "연간-3");
    grid.SetSortColumn(perfcol::Logic);
    tree->SetSortDirection(sdAscending);
    grid.SortVST(true);
    EXPECT_EQ(Codes(grid), (std::vector<std::string>{"005930", "000660", "035720"}));

    PerfGoldLogicItems().Clear(true);
    PushGold("247540", pgYear);
    grid.LoadData();
    EXPECT_EQ(Codes(grid), std::vector<std::string>{"247540"}) << "rows of stocks no longer listed go";

    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
    EXPECT_EQ(grid.RowCount(), 0);
    grid.LoadData();
    EXPECT_EQ(grid.RowCount(), 1);
    // The stock leaving the master takes its row.
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  TMsgStockItemChange(icRemove, StockItems().Find("247540")));
    EXPECT_EQ(grid.RowCount(), 0);
}

TEST_F(EarningsTest, TheDesignedColumns) {
    std::unique_ptr<TVirtualStringTree> tree(NewPerfLogicTree());
    TPFTurnAroundLogicVST grid(tree.get());
    ASSERT_EQ(tree->ColumnCount(), 34);
    EXPECT_EQ(tree->Column(perfcol::Logic).Text, QStringLiteral("검출로직"));
    // Shown: name, rate, candle, close, volume, then the three supply/demand columns.
    std::vector<int> shown;
    for (int pos = 0; pos < tree->ColumnCount(); ++pos)
        for (int c = 0; c < tree->ColumnCount(); ++c)
            if (tree->ColumnPosition(c) == pos && tree->ColumnVisible(c)) shown.push_back(c);
    EXPECT_EQ(shown, (std::vector<int>{0, 5, 6, 7, 8, 2, 3, 4}));
    EXPECT_EQ(tree->ColumnPosition(perfcol::Logic), 1);
    EXPECT_EQ(tree->ColumnPosition(stdcol::K), 16);
    EXPECT_EQ(tree->SortColumn(), stdcol::ChangeRate);
    EXPECT_EQ(tree->SortDirection(), sdDescending);
    // The diagnostic columns run up to the logic column.
    grid.ToggleDebugHeaderVisible();
    EXPECT_TRUE(tree->ColumnVisible(perfcol::Logic));
    EXPECT_TRUE(tree->ColumnVisible(stdcol::StdPrice));
    grid.ToggleDebugHeaderVisible();
    EXPECT_FALSE(tree->ColumnVisible(perfcol::Logic));
}

TEST_F(EarningsTest, TheScreenSearchesBothTabsAndCountsTheActiveOne) {
    for (const char* code : {"005930", "000660", "035720"}) PushGold(code, pgQuarter);
    PushTurnAround("005930", taQuarter);
    PushTurnAround("247540", taYear);
    TPerfGoldLogicForm* form = PerfGoldLogicForm();
    EXPECT_EQ(form->windowTitle(), "실적포착");
    EXPECT_EQ(form->PageControl()->tabText(0), "실적포착");
    EXPECT_EQ(form->PageControl()->tabText(1), "턴어라운드");
    EXPECT_EQ(form->PFVST()->RowCount(), 3);
    EXPECT_EQ(form->PFTAVST()->RowCount(), 2);
    form->VisibleNodeCountDisplayTimerTimer();
    EXPECT_EQ(form->CountLabel()->text(), "3");
    form->PageControl()->setCurrentIndex(1);
    EXPECT_EQ(form->CountTimer().interval(), 250);
    form->VisibleNodeCountDisplayTimerTimer();
    EXPECT_EQ(form->CountLabel()->text(), "2");

    // Typed on the second tab, the search filters both grids.
    form->SearchBox()->setText("한빛");
    EXPECT_EQ(Codes(*form->PFVST(), true), std::vector<std::string>{"005930"});
    EXPECT_EQ(Codes(*form->PFTAVST(), true), std::vector<std::string>{"005930"});
    form->VisibleNodeCountDisplayTimerTimer();
    EXPECT_EQ(form->CountLabel()->text(), "1");

    // Ctrl+F2 takes the active tab's diagnostic columns and lifts the width limit.
    EXPECT_EQ(form->maximumWidth(), 664);
    form->Action("acToggleVSTHeader")->trigger();
    EXPECT_TRUE(form->PFTAVST()->DebugHeaderVisible());
    EXPECT_FALSE(form->PFVST()->DebugHeaderVisible());
    EXPECT_GT(form->maximumWidth(), 664);

    // A focus change opens the chart; a click stops the stepping.
    form->StartChartButtonClick();
    form->PFTAVST()->SetFocusedNode(form->PFTAVST()->NodeOfCode("005930"));
    EXPECT_EQ(Charts.Shown.back(), "005930");
    form->PFTAVST()->VSTClick();
    EXPECT_FALSE(form->ChartTimer().isActive());
}

TEST_F(EarningsTest, TheStatusReadsTheConnectionFaceAndShowingTellsEveryScreen) {
    TPerfGoldLogicForm* form = PerfGoldLogicForm();
    EXPECT_EQ(form->StatusText(), "서버 접속 끊김");
    TMessageManager::DefaultManager().SendMessage(this, TMsgWebSocketConnected(true));
    EXPECT_EQ(form->StatusText(), "서버 접속 끊김") << "the face's state, not the message's value";
    Connected = true;
    TMessageManager::DefaultManager().SendMessage(this, TMsgWebSocketConnected(false));
    EXPECT_EQ(form->StatusText(), "서버 접속 정상");
    Connected = false;
    int told = 0;
    auto sub = Subscribe<TMsgWebSocketConnected>([&](const void*, const TMsgWebSocketConnected& AMsg) {
        ++told;
        EXPECT_FALSE(AMsg.Value());
    });
    form->ShowForm();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(form->StatusText(), "서버 접속 끊김");
    // The top panel's menu has the one item that asks for nothing.
    ASSERT_EQ(form->TopPanel()->actions().size(), 1);
    EXPECT_EQ(form->TopPanel()->actions().front()->text(), "이평 요청");
    form->TopPanel()->actions().front()->trigger();
}

TEST_F(EarningsTest, TheDumpWritesTheEarningsListUnderTheSPItemsTitles) {
    PushGold("005930", pgQuarter);
    PushGold("999990", pgYear);  // no listed stock: it has no row
    testkit::LogCapture log;
    TPerfGoldLogicForm* form = PerfGoldLogicForm();
    form->Action("acSaveDebug")->trigger();
    std::vector<std::string> lines;
    for (const auto& l : log.Lines())
        if (l.rfind("디버그_01>", 0) == 0) lines.push_back(l.substr(std::string("디버그_01>").size()));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "=======> SPItems Data 시작");
    EXPECT_EQ(lines[1], "000|한빛전자|005930|[\"005930\",0,0]");
    EXPECT_EQ(lines[3], "=======> SPItems VST 시작") << "the grid writes no line of its own";
    EXPECT_EQ(lines[4], "=======> SPItems VST에 없는 종목");
    EXPECT_EQ(lines[5], "-----> 001||999990|[\"999990\",1,0]");
}

}  // namespace
