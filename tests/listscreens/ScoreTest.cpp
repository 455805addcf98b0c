// The four score grids fed by the real score lists and stock master, the "종목점수" screen, and a
// picture of the score badges.
#include <QApplication>
#include <QTest>
#include <memory>

#include "GridTestFixture.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/VSTPaint.h"
#include "listscreens/StockScoreForm.h"
#include "listscreens/StockScoreVST.h"

using namespace varnok;
using testkit::CountInCell;

namespace {

// Scores live on the stock in the stock master, while a score list only decides which stocks get a
// row. So the fixture sets scores once, and each test then fills or changes the lists it needs.
class ScoreTest : public testkit::GridTestBase {
  protected:
    // The base set-up has to run first, because SetScore looks each stock up in the stock master
    // and fails if it is not there.
    void SetUp() override {
        GridTestBase::SetUp();
        // chart / supply-demand scores: 72.5 twice (005930 at +1.43 %, 247540 at +2 %), 90, 40, 0 / 80.
        SetScore("005930", 70, 75, 1.5);
        // The mirror image of 005930: (75 + 70) / 2 and (70 + 75) / 2 are both 72.5, so the totals
        // tie although the parts differ.
        SetScore("247540", 75, 70, 3.5);
        SetScore("091990", 90, 90, -2.0);
        SetScore("000660", 40, 40, 0);
        SetScore("086520", 0, 80, 0);
    }

    // Copies the stock's score record, changes three fields and writes it back, so the other
    // fields keep their values. A failed ASSERT leaves only this helper; the calling test runs on.
    static void SetScore(const std::string& ACode, double AChart, double ASP, double AChange) {
        auto stock = StockItems().Find(ACode);
        ASSERT_TRUE(stock);
        TStockScoreData d = stock->StockScoreData();
        d.ChartScore = AChart;
        d.SPScore = ASP;
        d.ScoreChange = AChange;
        stock->SetStockScoreData(d);
    }
    template <class L>
    static void Fill(L& AList, std::vector<std::string> ACodes) {
        // Each item becomes a pair of code and rank, counted from 1 in the order given: "A", "B"
        // gives ["A",1], ["B",2]. The grids sort by score, so this order is not the expected row
        // order.
        TJson items = TJson::array();
        int idx = 0;
        for (const auto& c : ACodes) items.push_back(TJson{c, ++idx});
        AList.FromJA(items);
    }
    static std::string Text(TStockScoreVST& AGrid, const std::string& ACode, int AColumn) {
        std::string text, staticText;
        AGrid.VSTGetCellText(AGrid.NodeOfCode(ACode), AColumn, text, staticText);
        return text;
    }
};

TEST_F(ScoreTest, AChangeOfTheTotalListReachesOnlyTotalGrids) {
    TStockScoreForm* form = StockScoreForm();
    std::unique_ptr<TVirtualStringTree> tree(NewStockScoreTree(TStockScoreType::ssTotal));
    // A second total grid beside the form's own, as another screen would hold one. It works on a
    // raw tree pointer, so the tree is declared first and outlives it.
    TStockScoreVST orderScreenCopy(tree.get(), TStockScoreType::ssTotal);
    EXPECT_EQ(orderScreenCopy.DataId(), 22);
    EXPECT_EQ(form->ChartVST()->DataId(), 24);
    EXPECT_EQ(form->SPVST()->DataId(), 26);
    EXPECT_EQ(form->ChangeVST()->DataId(), 28);
    StockScoreTotalItems().ProcessItemChange(icAdd, TJson{"005930", 1}, "005930");
    EXPECT_TRUE(form->TotalVST()->Exists("005930"));
    EXPECT_TRUE(orderScreenCopy.Exists("005930"));
    for (TStockScoreVST* other : {form->ChartVST(), form->SPVST(), form->ChangeVST()})
        EXPECT_EQ(other->RowCount(), 0) << other->DataId();
    EXPECT_GT(TStockListVST::Row(form->TotalVST()->NodeOfCode("005930"))->HighlightTimeStamp, 0)
        << "an added row is highlighted";
    // An unknown stock gets no row; the next reload adds it once the stock is known.
    StockScoreTotalItems().ProcessItemChange(icAdd, TJson{"123450", 2}, "123450");
    EXPECT_FALSE(form->TotalVST()->Exists("123450"));
    testkit::TestStock extra{"123450", "새종목", 1, 5000, 5100};
    auto all = testkit::GridStocks();
    all.push_back(extra);
    testkit::LoadStocks(all);
    // The list kept the item even though no row could be made for it, so nothing is pushed again
    // and LoadData alone has to find it.
    form->TotalVST()->LoadData();
    EXPECT_TRUE(form->TotalVST()->Exists("123450"));
    EXPECT_EQ(TStockListVST::Row(form->TotalVST()->NodeOfCode("005930"))->HighlightTimeStamp, 0)
        << "a reload leaves no row highlighted";
    StockScoreTotalItems().ProcessItemChange(icRemove, TJson{"005930", 1}, "005930");
    EXPECT_FALSE(form->TotalVST()->Exists("005930"));
    EXPECT_FALSE(orderScreenCopy.Exists("005930"));
}

TEST_F(ScoreTest, ScoreOrderAndItsTies) {
    Fill(StockScoreTotalItems(), {"005930", "247540", "091990", "000660"});
    std::unique_ptr<TVirtualStringTree> tree(NewStockScoreTree(TStockScoreType::ssTotal));
    TStockScoreVST total(tree.get(), TStockScoreType::ssTotal);
    total.LoadData();
    // 72.5 twice: the higher change rate first in the descending sort.
    EXPECT_EQ(Codes(total), (std::vector<std::string>{"091990", "247540", "005930", "000660"}));
    EXPECT_EQ(Text(total, "005930", scorecol::Score), "72.5");
    EXPECT_EQ(Text(total, "005930", scorecol::Total), "72.5");

    // Supply/demand: 86520 and 005930 both 80 with the same foreigners-plus-institutions figure: the
    // lower change rate first.
    SetScore("005930", 70, 80, 1.5);
    // With the score and this figure made equal, only the change rate is left to decide the order.
    StockItems().Find("086520")->SetSPData(StockItems().Find("005930")->SPData());
    Fill(StockScoreSPItems(), {"005930", "086520", "091990"});
    std::unique_ptr<TVirtualStringTree> spTree(NewStockScoreTree(TStockScoreType::ssSP));
    TStockScoreVST sp(spTree.get(), TStockScoreType::ssSP);
    sp.LoadData();
    EXPECT_EQ(Codes(sp), (std::vector<std::string>{"091990", "086520", "005930"}));
    // A larger figure wins over the change rate.
    TSPData more = StockItems().Find("086520")->SPData();
    // One above the tie. Both rules now favour 086520, so the order must not move; the next step
    // tells the rules apart.
    more.F += 1;
    StockItems().Find("086520")->SetSPData(more);
    sp.SortVST(true);
    EXPECT_EQ(Codes(sp), (std::vector<std::string>{"091990", "086520", "005930"}));
    // From +1 to -1 against the copied figure: 005930 now has the larger one and moves ahead,
    // although 086520 still has the lower change rate.
    more.F -= 2;
    StockItems().Find("086520")->SetSPData(more);
    sp.SortVST(true);
    EXPECT_EQ(Codes(sp), (std::vector<std::string>{"091990", "005930", "086520"}));

    // Sharp rise: by the rise, the largest first; shown with its sign.
    Fill(StockScoreChangeItems(), {"005930", "247540", "091990"});
    std::unique_ptr<TVirtualStringTree> changeTree(NewStockScoreTree(TStockScoreType::ssTotalChange));
    TStockScoreVST change(changeTree.get(), TStockScoreType::ssTotalChange);
    change.LoadData();
    // The sort is by signed value, 3.5, 1.5, -2.0; by size alone 091990 would come second.
    EXPECT_EQ(Codes(change), (std::vector<std::string>{"247540", "005930", "091990"}));
    EXPECT_EQ(Text(change, "247540", scorecol::Change), "+3.5");
    EXPECT_EQ(Text(change, "091990", scorecol::Change), "-2.0");
    // No painter is needed, since only the font settings the text handler leaves on the canvas are
    // read.
    TCanvas canvas(nullptr);
    change.VSTPaintText(canvas, change.NodeOfCode("247540"), scorecol::Change, TVSTTextType::ttNormal);
    EXPECT_EQ(canvas.FontColor, kUpColor);
    EXPECT_TRUE(canvas.Font.bold());
    // A fresh canvas, so that the colour and weight set for the rising stock cannot carry over.
    TCanvas down(nullptr);
    change.VSTPaintText(down, change.NodeOfCode("091990"), scorecol::Change, TVSTTextType::ttNormal);
    EXPECT_EQ(down.FontColor, kDownColor);
}

// 086520 has a chart score of 0 but a supply/demand score of 80, so the missing badge must come
// from the score this grid ranks by.
TEST_F(ScoreTest, AZeroScoreShowsZeroAndNoBadge) {
    Fill(StockScoreChartItems(), {"086520", "091990", "000660"});
    std::unique_ptr<TVirtualStringTree> tree(NewStockScoreTree(TStockScoreType::ssChart));
    tree->resize(560, 160);
    tree->show();
    TStockScoreVST chart(tree.get(), TStockScoreType::ssChart);
    chart.LoadData();
    EXPECT_EQ(Text(chart, "086520", scorecol::Chart), "0.0");
    EXPECT_EQ(Text(chart, "086520", scorecol::Score), "0.0");
    EXPECT_EQ(Text(chart, "086520", scorecol::SP), "80.0");
    const QImage image = testkit::Grab(tree->viewport());
    testkit::SavePicture(image, "ScoreTest_badges");
    const auto badge = [&](const char* ACode) {
        return chart.CellRect(chart.NodeOfCode(ACode), scorecol::Score);
    };
    // The expected badge colours for scores of 90 and 40 are built with the colour helpers instead
    // of fixed values, so a new palette in GetScoreColor needs no change here.
    const QColor high = ToQColor(Blend(GetScoreColor(100, 90), clWhite, 80));
    const QColor low = ToQColor(Blend(GetScoreColor(100, 40), clWhite, 80));
    const QRect c90 = badge("091990");
    ASSERT_FALSE(c90.isEmpty());
    // A third of the cell is enough, as the score text and the space around the badge take pixels
    // of other colours.
    EXPECT_GT(CountInCell(image, c90, high), c90.width() * c90.height() / 3) << "a badge of the 90s band";
    EXPECT_GT(CountInCell(image, badge("000660"), low), 0) << "a badge of the lowest band";
    const QRect c0 = badge("086520");
    EXPECT_EQ(CountInCell(image, c0, high) + CountInCell(image, c0, low), 0);
    // This also guards the check above: for an empty rectangle both badge counts would be 0 as
    // well, but 0 > 0 fails here.
    EXPECT_GT(CountInCell(image, c0, Qt::white), c0.width() * c0.height() / 2) << "a score of 0 stays white";
}

TEST_F(ScoreTest, ScreenTabsSteppingAndKeys) {
    // Stands in for the chart registry and records the codes opened, which the stepping checks
    // below read.
    testkit::RecordingChartCore charts;
    Fill(StockScoreTotalItems(), {"005930", "247540"});
    Fill(StockScoreChangeItems(), {"091990"});
    TStockScoreForm* form = StockScoreForm();
    EXPECT_EQ(StockScoreForm(), form);
    EXPECT_EQ(form->windowTitle(), "종목점수");
    QTabWidget* pages = form->PageControl();
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(0), "종합");
    EXPECT_EQ(pages->tabText(1), "급상승");
    EXPECT_EQ(pages->tabText(2), "수급");
    EXPECT_EQ(pages->tabText(3), "차트");
    EXPECT_EQ(form->ChangeVST()->VST()->ColumnPosition(scorecol::Change), 1);
    EXPECT_FALSE(form->TotalVST()->VST()->IsValidColumn(scorecol::Change));
    // Timer handlers are called directly, here and in the stepping, so the test does not wait for
    // real time.
    form->VisibleNodeCountDisplayTimerTimer();
    EXPECT_EQ(form->CountLabel()->text(), "2");
    form->SearchBox()->setText("한빛");
    EXPECT_EQ(Codes(*form->TotalVST(), true), std::vector<std::string>{"005930"});
    EXPECT_EQ(form->ChangeVST()->FilterText(), "한빛");
    // The filter has to go before the stepping, which expects both rows.
    form->SearchBox()->clear();

    // Stepping: after the last row the focus goes, the next step starts again at the top.
    form->StartChartButtonClick();
    // The click already took the first step, so one tick reaches the second row. 247540 leads
    // because both totals are 72.5 and its change rate is higher.
    form->ChartTimerTimer();
    EXPECT_EQ(charts.Shown, (std::vector<std::string>{"247540", "005930"}));
    form->ChartTimerTimer();
    EXPECT_EQ(form->TotalVST()->FocusedNode(), nullptr);
    form->ChartTimerTimer();
    EXPECT_EQ(charts.Shown.back(), "247540");
    pages->setCurrentIndex(1);
    EXPECT_FALSE(form->ChartTimer().isActive()) << "a page change stops the stepping";

    form->show();
    form->activateWindow();
    // Key shortcuts only fire in the active window, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form, Qt::Key_F2, Qt::ControlModifier);
    // The shortcut has to reach all four grids, not just the one on the current page.
    for (TStockScoreVST* grid : {form->TotalVST(), form->ChartVST(), form->SPVST(), form->ChangeVST()}) {
        EXPECT_TRUE(grid->DebugHeaderVisible());
        EXPECT_TRUE(grid->VST()->ColumnVisible(9));
        EXPECT_FALSE(grid->VST()->ColumnVisible(scorecol::Total)) << "the score columns stay as they are";
    }
    EXPECT_EQ(form->maximumWidth(), QWIDGETSIZE_MAX);
    QTest::keyClick(form, Qt::Key_F10, Qt::ControlModifier);
    for (TStockScoreVST* grid : {form->TotalVST(), form->ChartVST(), form->SPVST(), form->ChangeVST()})
        EXPECT_TRUE(grid->ShowFilteredNodes());
    for (const char* name : {"acTest", "acToggleFilterPanel", "acSaveDebug", "acRefresh"})
        EXPECT_TRUE(form->Action(name)->shortcut().isEmpty()) << name;

    // A closing window is not handed out again.
    form->close();
    EXPECT_EQ(StockScoreFormIfAny(), nullptr);
    TStockScoreForm* again = StockScoreForm();
    // The closed form still exists until its deferred deletion runs, so the two addresses cannot
    // coincide by reuse of memory.
    EXPECT_NE(again, form);
    QPointer<TStockScoreForm> old(form);
    // No event loop runs here, so the pending deletion is carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    // The old form's destruction must not unregister its successor.
    EXPECT_EQ(StockScoreForm(), again);
}

}  // namespace
