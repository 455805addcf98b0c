// The "TOP 100" screen: four tabs over lists 14, 15, 140 and 154, its frame values, search, stepping,
// shortcuts and dump, and a picture of the margin tab.
#include <QHeaderView>
#include <QScreen>
#include <QTest>

#include "RankingFixture.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/VSTPaint.h"
#include "kit/FakeScreenSession.h"
#include "listscreens/RankLogicForm.h"

using namespace varnok;

namespace {

class RankLogicFormTest : public testkit::RankingTestBase {
  protected:
    void SetUp() override {
        RankingTestBase::SetUp();
        Session = &testkit::UseFakeScreenSession();
        for (const char* code : {"005930", "000660", "035720", "999990"}) PushCR(code);
        for (const char* code : {"005930", "035720", "091990"}) PushVol(code);
        for (const char* code : {"000660", "091990", "247540"}) PushDecline(code);
        PushProfit("005930", 150);  // 15 %
        PushProfit("000660", -80);  // -8 %
        PushProfit("035720", 300);  // 30 %, the stock at its upper limit
        Clock.AdvanceMs(61000);     // the pushes' highlights are over
    }
    void TearDown() override { FreeRankLogicForm(); }
    static std::vector<std::string> Focused(const TStockListVST& AGrid) {
        const TStockRow* row = TStockListVST::Row(AGrid.FocusedNode());
        return row ? std::vector<std::string>{row->StockCode} : std::vector<std::string>{};
    }

    testkit::ChartRowRecorder Charts;
    testkit::FakeScreenSession* Session = nullptr;
};

TEST_F(RankLogicFormTest, WindowValuesColumnsAndStartOrders) {
    TRankLogicForm* form = RankLogicForm();
    EXPECT_EQ(form->windowTitle(), "TOP 100");
    EXPECT_EQ(form->objectName(), "RankLogicForm");
    EXPECT_EQ(form->maximumWidth(), 640);
    EXPECT_EQ(form->size(), QSize(582, 861));
    form->show();
    QCoreApplication::processEvents();
    // Opened for the first time on a screen lower than that (the test's), it is made as low as the screen.
    EXPECT_EQ(form->width(), 582);
    EXPECT_LE(form->height(), 861);
    EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry()));
    EXPECT_EQ(form->PageControl()->count(), 4);
    EXPECT_EQ(form->PageControl()->tabText(3), "영업이익률");
    EXPECT_FALSE(form->CountLabel()->isVisibleTo(form));
    EXPECT_EQ(form->IntervalBox()->maximum(), 1800);
    EXPECT_EQ(form->NoticeText(), "※거래량, 하락률은 동전주 제외");

    EXPECT_EQ(Codes(*form->CRVST()), (std::vector<std::string>{"035720", "005930", "000660"}));
    EXPECT_EQ(Codes(*form->VolVST()), (std::vector<std::string>{"035720", "005930", "091990"}));
    EXPECT_EQ(Codes(*form->TopDeclineStockVST()), (std::vector<std::string>{"000660", "091990", "247540"}))
        << "the largest decline on top";
    EXPECT_EQ(Codes(*form->TopBizProfitsVST()), (std::vector<std::string>{"035720", "005930", "000660"}))
        << "the highest margin on top";
    for (TStockListVST* grid : {static_cast<TStockListVST*>(form->CRVST()),
                                static_cast<TStockListVST*>(form->TopDeclineStockVST())}) {
        for (int c = 0; c < grid->VST()->ColumnCount(); ++c)
            EXPECT_EQ(grid->VST()->ColumnVisible(c), c == stdcol::Name || c == stdcol::ChangeRate) << c;
        EXPECT_FALSE(grid->Exists("999990"));
    }
    TVirtualStringTree* profit = form->TopBizProfitsVST()->VST();
    EXPECT_EQ(profit->ColumnCount(), 39);
    EXPECT_FALSE(profit->ColumnVisible(bizcol::Period));
    const QHeaderView* header = profit->header();
    std::vector<int> shown;
    for (int v = 0; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v))) shown.push_back(header->logicalIndex(v));
    EXPECT_EQ(shown, (std::vector<int>{stdcol::Name, bizcol::Margin, bizcol::BizProfit, stdcol::ChangeRate}));

    // The count follows the tab's list, the unknown stock included.
    form->VisibleNodeCountDisplayTimerTimer();
    EXPECT_EQ(form->CountLabel()->text(), "4");
    form->PageControl()->setCurrentIndex(3);
    form->VisibleNodeCountDisplayTimerTimer();
    EXPECT_EQ(form->CountLabel()->text(), "3");
}

// Texts, colours and weight of the margin tab: a loss shows both figures in the falling colour, the
// margin bold; an update changes the figures at once and restarts the row's fade.
TEST_F(RankLogicFormTest, MarginTabFiguresAndUpdates) {
    TRankLogicForm* form = RankLogicForm();
    TTopBizProfitsVST& grid = *form->TopBizProfitsVST();
    PVirtualNode loss = grid.NodeOfCode("000660");
    EXPECT_EQ(CellText(grid, loss, bizcol::BizProfit), "-80억");
    EXPECT_EQ(CellText(grid, loss, bizcol::Margin), "-8.0%");
    EXPECT_EQ(CellText(grid, loss, bizcol::Period), "2023/12");
    const Font profitFont = PaintFont(grid, loss, bizcol::BizProfit);
    const Font marginFont = PaintFont(grid, loss, bizcol::Margin);
    EXPECT_EQ(profitFont.Color, kDownColor);
    EXPECT_FALSE(profitFont.Bold);
    EXPECT_EQ(marginFont.Color, kDownColor);
    EXPECT_TRUE(marginFont.Bold);
    EXPECT_EQ(PaintFont(grid, grid.NodeOfCode("005930"), bizcol::Margin).Color, kUpColor);
    EXPECT_EQ(CellText(grid, grid.NodeOfCode("005930"), bizcol::BizProfit), "150억");

    PushProfit("000660", 12345, icUpdate, 100000);
    EXPECT_EQ(CellText(grid, loss, bizcol::BizProfit), "12,345억");
    EXPECT_EQ(CellText(grid, loss, bizcol::Margin), "12.3%");
    EXPECT_EQ(TStockListVST::Row(loss)->HighlightTimeStamp, Clock.Now());
    EXPECT_EQ(PaintFont(grid, loss, bizcol::Margin).Color, kUpColor);
    // A new stock in the list comes with its highlight; a removal takes its row.
    PushProfit("091990", 5);
    EXPECT_EQ(RowOf(grid, "091990")->HighlightTimeStamp, Clock.Now());
    PushProfit("091990", 5, icRemove);
    EXPECT_FALSE(grid.Exists("091990"));
}

TEST_F(RankLogicFormTest, OneSearchTextFiltersAllTabs) {
    TRankLogicForm* form = RankLogicForm();
    form->SearchBox()->setText("반도체");
    for (TStockListVST* grid :
         {static_cast<TStockListVST*>(form->CRVST()), static_cast<TStockListVST*>(form->VolVST()),
          static_cast<TStockListVST*>(form->TopDeclineStockVST()),
          static_cast<TStockListVST*>(form->TopBizProfitsVST())}) {
        EXPECT_EQ(grid->FilterText(), "반도체");
        EXPECT_EQ(Codes(*grid, true),
                  grid->Exists("000660") ? std::vector<std::string>{"000660"} : std::vector<std::string>{});
    }
    form->SearchBox()->clear();
    EXPECT_EQ(Codes(*form->VolVST(), true).size(), 3u);
}

// Stepping on "하락률" opens the chart of each declining stock in turn; a click stops it and shows the
// clicked stock.
TEST_F(RankLogicFormTest, SteppingOnTheDeclineTabUntilAClick) {
    TRankLogicForm* form = RankLogicForm();
    form->resize(560, 500);
    form->show();
    form->PageControl()->setCurrentIndex(2);
    TCustomStockVST& grid = *form->TopDeclineStockVST();
    const auto order = Codes(grid);
    form->IntervalBox()->setValue(2);
    form->StartChartButtonClick();
    EXPECT_EQ(form->ChartTimer().interval(), 2000);
    form->ChartTimerTimer();
    form->ChartTimerTimer();
    EXPECT_EQ(Charts.Shown, order);
    EXPECT_TRUE(form->ChartTimer().isActive());
    Charts.Shown.clear();
    const QRect first = grid.CellRect(grid.NodeOfCode(order[0]), 0);
    QTest::mouseClick(grid.VST()->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_FALSE(form->ChartTimer().isActive());
    ASSERT_FALSE(Charts.Shown.empty());
    EXPECT_EQ(Charts.Shown.back(), order[0]);
}

// Ctrl+F2 and Ctrl+F10 act on every tab; the period column stays hidden and the width limit goes.
TEST_F(RankLogicFormTest, DiagnosticShortcutsActOnAllFourGrids) {
    TRankLogicForm* form = RankLogicForm();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(form->maximumWidth(), QWIDGETSIZE_MAX);
    for (TStockListVST* grid :
         {static_cast<TStockListVST*>(form->CRVST()), static_cast<TStockListVST*>(form->VolVST()),
          static_cast<TStockListVST*>(form->TopDeclineStockVST()),
          static_cast<TStockListVST*>(form->TopBizProfitsVST())}) {
        EXPECT_TRUE(grid->VST()->ColumnVisible(9));
        EXPECT_TRUE(grid->VST()->ColumnVisible(35));
        EXPECT_FALSE(grid->ShowFilteredNodes());
    }
    EXPECT_FALSE(form->TopBizProfitsVST()->VST()->ColumnVisible(bizcol::Period));
    QTest::keyClick(form, Qt::Key_F10, Qt::ControlModifier);
    EXPECT_TRUE(form->CRVST()->ShowFilteredNodes());
    EXPECT_TRUE(form->TopBizProfitsVST()->ShowFilteredNodes());
}

// Ctrl+F12 on "거래량": the header line, the volume list numbered, then the items without a row.
TEST_F(RankLogicFormTest, DumpOfTheVolumeTab) {
    PushVol("999990");
    testkit::LogCapture log;
    TRankLogicForm* form = RankLogicForm();
    form->PageControl()->setCurrentIndex(1);
    form->Action("acSaveDebug")->trigger();
    std::vector<std::string> lines;
    for (const auto& l : log.Lines())
        if (l.rfind("디버그_01>", 0) == 0) lines.push_back(l.substr(std::string("디버그_01>").size()));
    ASSERT_EQ(lines.size(), 1u + 4 + 1);
    EXPECT_EQ(lines[0], "=======> CRRankItems Data 시작");
    EXPECT_EQ(lines[1], "000|한빛전자|005930|[\"005930\"]");
    EXPECT_EQ(lines[4], "003||999990|[\"999990\"]");
    EXPECT_EQ(lines[5], "-----> 007||999990|[\"999990\"]");
    // Tabs 3 and 4 write the header line only.
    log.Clear();
    form->PageControl()->setCurrentIndex(3);
    form->SaveDebug();
    EXPECT_EQ(log.CountPrefix("디버그_01>"), 1);
}

// The status asks the data connection; the notice keeps its whole width whatever the window's and sits
// at the bar's right end, the status text at its left.
TEST_F(RankLogicFormTest, StatusAndNoticePanel) {
    TRankLogicForm* form = RankLogicForm();
    EXPECT_EQ(form->StatusText(), "서버 접속 끊김");
    Session->DataServerConnected = true;
    TMessageManager::DefaultManager().SendMessage(this, TMsgWebSocketConnected(false));
    EXPECT_EQ(form->StatusText(), "서버 접속 정상") << "the message's own value is not used";
    form->show();
    const int noticeText = QFontMetrics(form->StatusBar()->font()).horizontalAdvance(form->NoticeText());
    for (int width : {400, 620, 330, 580}) {
        form->resize(width, 500);
        QCoreApplication::processEvents();
        form->StatusBarResize();
        QCoreApplication::processEvents();
        const QRect status = form->StatusLabel()->geometry();
        const QRect notice = form->NoticeLabel()->geometry();
        const int barWidth = form->StatusBar()->width();
        EXPECT_GE(notice.width(), noticeText) << width;
        EXPECT_LE(status.width() + notice.width(), barWidth);
        EXPECT_EQ(form->width(), width) << "the panels never push the window wider";
        // Only the bar's own margin right of the notice; panel 1 fills the rest from the left.
        EXPECT_LE(barWidth - 1 - notice.right(), 8) << width << " notice at " << notice.x();
        EXPECT_LE(status.x(), 8) << width;
        EXPECT_LE(notice.x() - status.right(), 12) << width << " a gap between the panels";
    }
    // The top panel's click leaves every order as it is.
    form->TopPanelClick();
    EXPECT_EQ(Codes(*form->CRVST()).front(), "035720");
}

// The margin tab as the user sees it: a rising, a falling and an upper-limit row.
TEST_F(RankLogicFormTest, PictureOfTheMarginTab) {
    TRankLogicForm* form = RankLogicForm();
    form->resize(560, 300);
    form->show();
    form->PageControl()->setCurrentIndex(3);
    TTopBizProfitsVST& grid = *form->TopBizProfitsVST();
    TVirtualStringTree* tree = grid.VST();
    const QImage image = testkit::Grab(tree->viewport());
    testkit::SavePicture(image, "RankLogicFormTest_margins");
    const auto cell = [&](const char* ACode, int AColumn) {
        return grid.CellRect(grid.NodeOfCode(ACode), AColumn);
    };
    const auto count = [&](const QRect& ARect, TColor AColor) {
        return testkit::CountInCell(image, ARect, ToQColor(AColor), 24);
    };
    // The upper-limit row: its change-rate cell filled red with white text.
    const QRect limit = cell("035720", stdcol::ChangeRate);
    EXPECT_GT(count(limit, kUpColor), limit.width() * limit.height() / 2);
    EXPECT_GT(count(limit, clWhite), 0);
    // Rising margin in red, falling (a loss) in blue; the other row's figures carry no blue.
    EXPECT_GT(count(cell("005930", bizcol::Margin), kUpColor), 0);
    EXPECT_EQ(count(cell("005930", bizcol::Margin), kDownColor), 0);
    EXPECT_GT(count(cell("000660", bizcol::Margin), kDownColor), 0);
    EXPECT_GT(count(cell("000660", bizcol::BizProfit), kDownColor), 0);
    EXPECT_EQ(count(cell("000660", bizcol::Margin), kUpColor), 0);
    // Only the upper-limit cell is filled: the others keep a white ground.
    const QRect other = cell("005930", stdcol::ChangeRate);
    EXPECT_GT(count(other, clWhite), other.width() * other.height() / 2);
}

}  // namespace
