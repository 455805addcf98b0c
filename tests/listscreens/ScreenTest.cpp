// The two signal screens in their frame: connection status, search over every tab, chart stepping
// against a recording chart registry, the diagnostic shortcuts and the saved bounds.
#include <QHeaderView>
#include <QTest>
#include <memory>

#include "GridTestFixture.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/FormSizePos.h"
#include "listscreens/SPLogicForm.h"
#include "listscreens/VPLogicForm.h"
#include "sessions/ConnectionStatus.h"
#include "uikit/ChartCore.h"

using namespace varnok;
using testkit::SPLogicJA;
using testkit::VPLogicJA;

namespace {

class ScreenTest : public testkit::GridTestBase {
  protected:
    void SetUp() override {
        GridTestBase::SetUp();
        ConnectionStatus().SetProbe([this] { return Connected; });
        for (const char* code : {"005930", "000660", "035720", "247540", "999990"}) {
            PushSP(SPLogicJA(code));  // 999990 is no listed stock: an item without a row
            PushVP(VPLogicJA(code));
        }
        for (const char* code : {"005930", "091990"})
            TopSPItemsF().ProcessItemChange(icAdd, TJson{code}, code);
        TopSPItemsFK().ProcessItemChange(icAdd, TJson{"000660"}, "000660");
        TopSPItemsK().ProcessItemChange(icAdd, TJson{"086520"}, "086520");
    }
    void TearDown() override {
        FreeSPLogicForm();
        FreeVPLogicForm();
        ConnectionStatus().SetProbe(nullptr);
    }
    static std::vector<std::string> FocusedCodes(const TStockListVST& AGrid) {
        const TStockRow* row = TStockListVST::Row(AGrid.FocusedNode());
        return row ? std::vector<std::string>{row->StockCode} : std::vector<std::string>{};
    }

    testkit::RecordingChartCore Charts;
    bool Connected = false;
};

TEST_F(ScreenTest, StatusFollowsTheConnection) {
    TSPLogicForm* sp = SPLogicForm();
    EXPECT_EQ(sp->windowTitle(), "수급포착");
    EXPECT_EQ(sp->StatusText(), "서버 접속 끊김");
    EXPECT_EQ(sp->NoticeText(), "※해당 데이터는 추정 데이터로 기관 수급은 10시부터 집계됩니다. ");
    TVPLogicForm* vp = VPLogicForm();
    EXPECT_EQ(vp->StatusText(), "서버 접속 끊김");
    // Both screens read the one connection face: the message says that a link changed, not which.
    TMessageManager::DefaultManager().SendMessage(this, TMsgWebSocketConnected(true));
    EXPECT_EQ(sp->StatusText(), "서버 접속 끊김");
    EXPECT_EQ(vp->StatusText(), "서버 접속 끊김");
    // Showing the supply/demand screen tells every screen the current state.
    Connected = true;
    sp->ShowForm();
    EXPECT_EQ(sp->StatusText(), "서버 접속 정상");
    EXPECT_EQ(vp->StatusText(), "서버 접속 정상");
    Connected = false;
    TMessageManager::DefaultManager().SendMessage(this, TMsgWebSocketConnected(false));
    EXPECT_EQ(sp->StatusText(), "서버 접속 끊김");
    EXPECT_EQ(vp->StatusText(), "서버 접속 끊김");
}

// The search text filters all four tabs at once and stays applied when the tab changes; the count
// label counts the items of the tab's data set, unknown stocks included.
TEST_F(ScreenTest, SearchFiltersEveryTabAndTheCountFollowsTheTab) {
    TSPLogicForm* sp = SPLogicForm();
    sp->VisibleNodeCountDisplayTimerTimer();
    EXPECT_EQ(sp->CountLabel()->text(), "5") << "999990 counts though it has no row";
    EXPECT_EQ(sp->SPLogicVST()->RowCount(), 4);
    sp->SearchBox()->setText("전자");
    for (TStockListVST* grid :
         {static_cast<TStockListVST*>(sp->SPLogicVST()), static_cast<TStockListVST*>(sp->TopSPFVST()),
          static_cast<TStockListVST*>(sp->TopSPFKVST()), static_cast<TStockListVST*>(sp->TopSPKVST())}) {
        EXPECT_EQ(grid->FilterText(), "전자");
        EXPECT_EQ(Codes(*grid, true),
                  grid->Exists("005930") ? std::vector<std::string>{"005930"} : std::vector<std::string>{});
    }
    sp->PageControl()->setCurrentIndex(1);
    sp->VisibleNodeCountDisplayTimerTimer();
    EXPECT_EQ(sp->CountLabel()->text(), "2");
    EXPECT_EQ(Codes(*sp->TopSPFVST(), true), std::vector<std::string>{"005930"});
    sp->SearchBox()->clear();
    EXPECT_EQ(Codes(*sp->TopSPFVST(), true).size(), 2u);
}

// Stepping: the first step at once, then one row per tick, staying at the last row; a click on a row
// stops it and shows that row's stock; on a top tab the selection moves but no chart opens.
TEST_F(ScreenTest, ChartSteppingOpensChartsUntilARowIsClicked) {
    TSPLogicForm* sp = SPLogicForm();
    sp->resize(600, 500);
    sp->show();
    TSPLogicVST& grid = *sp->SPLogicVST();
    const auto order = Codes(grid);
    ASSERT_EQ(order.size(), 4u);
    sp->IntervalBox()->setValue(3);
    sp->StartChartButtonClick();
    EXPECT_TRUE(sp->ChartTimer().isActive());
    EXPECT_EQ(sp->ChartTimer().interval(), 3000);
    EXPECT_FALSE(sp->StartChartButton()->isEnabled());
    EXPECT_TRUE(sp->StopChartButton()->isEnabled());
    EXPECT_EQ(Charts.Shown, std::vector<std::string>{order[0]});
    for (int i = 0; i < 5; ++i) sp->ChartTimerTimer();
    EXPECT_EQ(Charts.Shown, order) << "one stock per tick, and none past the last row";
    EXPECT_EQ(FocusedCodes(grid), std::vector<std::string>{order[3]});
    EXPECT_TRUE(sp->ChartTimer().isActive()) << "the timer keeps running at the last row";

    Charts.Shown.clear();
    const QRect second = grid.CellRect(grid.NodeOfCode(order[1]), 0);
    QTest::mouseClick(grid.VST()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_FALSE(sp->ChartTimer().isActive());
    EXPECT_TRUE(sp->StartChartButton()->isEnabled());
    ASSERT_FALSE(Charts.Shown.empty());
    EXPECT_EQ(Charts.Shown.back(), order[1]);

    Charts.Shown.clear();
    sp->PageControl()->setCurrentIndex(1);
    sp->StartChartButtonClick();
    sp->ChartTimerTimer();
    EXPECT_EQ(FocusedCodes(*sp->TopSPFVST()).size(), 1u) << "the selection moves";
    EXPECT_TRUE(Charts.Shown.empty()) << "top tabs open no chart";
}

// Ctrl+F2 shows the diagnostic columns and lifts the width limit; again hides them, the limit stays
// lifted. Ctrl+F10 shows the chart-capture screen's whole list.
TEST_F(ScreenTest, ShortcutsToggleDiagnosticColumnsAndTheWholeList) {
    TSPLogicForm* sp = SPLogicForm();
    sp->show();
    sp->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sp));
    TVirtualStringTree* tree = sp->SPLogicVST()->VST();
    EXPECT_EQ(sp->maximumWidth(), 620);
    EXPECT_FALSE(tree->ColumnVisible(9));
    QTest::keyClick(sp, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_TRUE(tree->ColumnVisible(9));
    EXPECT_TRUE(tree->ColumnVisible(35));
    EXPECT_EQ(sp->maximumWidth(), QWIDGETSIZE_MAX);
    QTest::keyClick(sp, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_FALSE(tree->ColumnVisible(9));
    EXPECT_EQ(sp->maximumWidth(), QWIDGETSIZE_MAX);

    TVPLogicForm* vp = VPLogicForm();
    vp->show();
    vp->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(vp));
    vp->SearchBox()->setText("없는종목");
    EXPECT_EQ(Codes(*vp->VPLogicVST(), true).size(), 0u);
    QTest::keyClick(vp, Qt::Key_F10, Qt::ControlModifier);
    EXPECT_EQ(Codes(*vp->VPLogicVST(), true).size(), 4u);
    EXPECT_TRUE(vp->Tree()->ColumnVisible(stdcol::ExcludeTypes));
    QTest::keyClick(vp, Qt::Key_F10, Qt::ControlModifier);
    EXPECT_EQ(Codes(*vp->VPLogicVST(), true).size(), 0u);
}

// Ctrl+F12 writes the list, the grid's rows and the items without a row under "디버그_01".
TEST_F(ScreenTest, DiagnosticDumpListsItemsRowsAndItemsWithoutARow) {
    testkit::LogCapture log;
    TSPLogicForm* sp = SPLogicForm();
    sp->Action("acSaveDebug")->trigger();
    EXPECT_EQ(sp->Action("acSaveDebug")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F12));
    std::vector<std::string> lines;
    for (const auto& l : log.Lines())
        if (l.rfind("디버그_01>", 0) == 0) lines.push_back(l.substr(std::string("디버그_01>").size()));
    ASSERT_EQ(lines.size(), 1u + 5 + 1 + 4 + 1 + 1);
    EXPECT_EQ(lines[0], "=======> SPItems Data 시작");
    EXPECT_EQ(lines[1].rfind("000|한빛전자|005930|[\"005930\",", 0), 0u) << lines[1];
    EXPECT_EQ(lines[6], "=======> SPItems VST 시작");
    EXPECT_NE(lines[7].find("|Filtered=0|"), std::string::npos) << lines[7];
    EXPECT_EQ(lines[11], "=======> SPItems VST에 없는 종목");
    EXPECT_EQ(lines[12].rfind("-----> 004||999990|", 0), 0u) << lines[12];
}

// The bounds are saved in the settings file when the window goes, and the next window takes them.
TEST_F(ScreenTest, BoundsRoundTripThroughTheSettingsFile) {
    TSPLogicForm* sp = SPLogicForm();
    sp->setGeometry(40, 30, 560, 400);
    const std::string text = TFormSizePos::GetFormSizePosText(sp);
    FreeSPLogicForm();
    EXPECT_EQ(SPLogicFormIfAny(), nullptr);
    // The file written at the window's end holds them.
    const TJson file = TryParseJson(testkit::ReadFile(MySettings().FileName()));
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(file["Forms"].value("SPLogicForm_02", ""), text);
    TSPLogicForm* again = SPLogicForm();
    EXPECT_EQ(TFormSizePos::GetFormSizePosText(again), text);
}

}  // namespace
