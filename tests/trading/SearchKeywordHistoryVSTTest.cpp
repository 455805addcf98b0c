// The grid of the keyword searches the servers report: only searches that found stocks, the newest
// first, following the list's changes; a click hands the search over.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "gridkit/Canvas.h"
#include "gridkit/VSTPaint.h"
#include "itemlists/MarketFactLists.h"
#include "kit/Kit.h"
#include "trading/SearchKeywordHistoryVST.h"

namespace varnok {
namespace {

// Checks the history grid through the shared list SearchKeywordHistoryItems(), which the tests
// change directly while the grid keeps its rows in step. A test fills the list with records from
// Search, calls Make to build the tree and the grid on it, then reads rows through Keywords or
// paints one cell through PaintCell. What is in the list before Make counts as loaded and what
// comes later counts as live, so that order decides the highlight. Time moves by FClock alone,
// which makes the fading exact.
TSearchKeywordHistoryData Search(const std::string& AKeyword, int ACount, int ASecond) {
    TSearchKeywordHistoryData data;
    // A date counts in days, so a second is 1/86400. The divisor is a double because 3 / 86400 in
    // integers would be 0 and give every search the same time.
    data.TimeStamp = EncodeDateTime(2026, 12, 11) + ASecond / 86400.0;
    data.Keyword = AKeyword;
    data.ResultCount = ACount;
    data.UserId = "user01";
    for (int i = 0; i < ACount; ++i) data.ResultArrays.push_back(std::to_string(100000 + i));
    return data;
}

class SearchKeywordHistoryVST : public ::testing::Test {
  protected:
    // Not part of SetUp, because a test must first put in the list what the grid is to find at its
    // creation.
    void Make() {
        FTree = NewSearchKeywordHistoryTree(&FHost);
        FGrid = std::make_unique<TSearchKeywordHistoryVST>(FTree);
    }
    void TearDown() override { FGrid.reset(); }

    std::vector<std::string> Keywords() const {
        std::vector<std::string> rows;
        for (auto* node : FGrid->Nodes())
            rows.push_back(TSearchKeywordHistoryVST::Row(node)->Item->Data().Keyword);
        return rows;
    }

    // The cell's background after the grid painted it on white, and the font colour it chose.
    struct TCellPaint {
        QColor Background;
        TColor Font;
    };
    // Runs the grid's two paint handlers on an off-screen image and reads the middle pixel. The
    // image starts white, so white in the result means the grid left the background plain. The
    // inner block ends the painter before the pixel is read.
    TCellPaint PaintCell(PVirtualNode ANode, int AColumn) {
        QImage image(60, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        TColor font = clBlack;
        {
            QPainter painter(&image);
            TCanvas canvas(&painter);
            TRect rect{0, 0, 60, 20}, content = rect;
            FGrid->VSTBeforeCellPaint(canvas, ANode, AColumn, rect, content);
            // Set back to black between the handlers, so the colour returned is the one
            // VSTPaintText chose and not one left by the background step.
            canvas.FontColor = clBlack;
            FGrid->VSTPaintText(canvas, ANode, AColumn, TVSTTextType::ttNormal);
            font = canvas.FontColor;
        }
        return {image.pixelColor(30, 10), font};
    }

    // Declared before the grid, so it is there before the grid is built and outlives it.
    testkit::FakeClock FClock{EncodeDateTime(2026, 12, 11, 10, 0, 0)};
    QWidget FHost;
    TVirtualStringTree* FTree = nullptr;
    std::unique_ptr<TSearchKeywordHistoryVST> FGrid;
};

TEST_F(SearchKeywordHistoryVST, ListsOnlySearchesWithResultsNewestFirst) {
    auto& list = SearchKeywordHistoryItems();
    list.AddOrUpdate(Search("반도체", 3, 1));
    list.AddOrUpdate(Search("없는말", 0, 2));
    list.AddOrUpdate(Search("배터리", 2, 3));
    Make();
    EXPECT_EQ(Keywords(), (std::vector<std::string>{"배터리", "반도체"}));
    for (auto* node : FGrid->Nodes()) EXPECT_EQ(TSearchKeywordHistoryVST::Row(node)->AddedTime, 0);

    struct TStep {
        const char* Name;
        TSearchKeywordHistoryData Data;
        bool Remove;
        std::vector<std::string> Rows;
    };
    // The steps build on each other: each starts from the rows the one before left, so their order
    // matters.
    const std::vector<TStep> steps = {
        {"a new search goes first", Search("로봇", 5, 4), false, {"로봇", "배터리", "반도체"}},
        {"a search without stocks stays out", Search("zz", 0, 5), false, {"로봇", "배터리", "반도체"}},
        {"an update keeps its place", Search("배터리", 2, 3), false, {"로봇", "배터리", "반도체"}},
        {"a removal takes its row", Search("반도체", 3, 1), true, {"로봇", "배터리"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        if (step.Remove)
            list.Remove(list.ItemKey(step.Data));
        else
            list.AddOrUpdate(step.Data);
        // Read straight after the change with no events processed, so the grid must update its
        // rows within the list's call.
        EXPECT_EQ(Keywords(), step.Rows);
    }
    // A row added while the grid shows is highlighted.
    EXPECT_GT(TSearchKeywordHistoryVST::Row(FGrid->Nodes().front())->AddedTime, 0);

    std::string clicked;
    FGrid->SetOnClick([&](const TSearchKeywordHistoryData& AData) { clicked = AData.Keyword; });
    FGrid->VSTNodeClick(FGrid->Nodes().back(), 0);
    EXPECT_EQ(clicked, "배터리");
}

TEST_F(SearchKeywordHistoryVST, CellTexts) {
    auto data = Search("반도체", 1234, 3723);
    data.SetTopAvg(2.349);
    SearchKeywordHistoryItems().AddOrUpdate(data);
    Make();
    ASSERT_EQ(FGrid->Nodes().size(), 1u);
    // The average is cut, not rounded: 2.349 gives +2.34, where rounding would give +2.35. The
    // time comes from 3723 s = 1 h + 2 min + 3 s.
    const std::vector<std::string> expected = {"반도체", "+2.34", "1,234", "01:02:03", "user01"};
    for (int col = 0; col < 5; ++col) {
        std::string text, stat;
        FGrid->VSTGetCellText(FGrid->Nodes().front(), col, text, stat);
        EXPECT_EQ(text, expected[col]) << col;
    }
    // Hidden columns still deliver their texts, as the loop above has just shown for both.
    EXPECT_TRUE(FTree->isColumnHidden(histcol::UserId));
    EXPECT_TRUE(FTree->isColumnHidden(histcol::Time));
}

TEST_F(SearchKeywordHistoryVST, ALiveSearchLightsUpAndFadesAndAChangedAverageFlashes) {
    auto& list = SearchKeywordHistoryItems();
    list.AddOrUpdate(Search("반도체", 3, 1));
    Make();
    PVirtualNode loaded = FGrid->Nodes().front();
    list.AddOrUpdate(Search("로봇", 5, 4));
    PVirtualNode live = FGrid->Nodes().front();
    ASSERT_NE(live, loaded);

    const QColor white(Qt::white);
    const QColor light = ToQColor(kHistoryHighlightColor);
    struct TCase {
        const char* Name;
        int AfterMs;
        bool Full;     // the highlight colour itself
        bool Partial;  // somewhere between it and white
    };
    // AfterMs counts from the row's arrival, so the clock moves by the difference from the last
    // case: 0, then 5000, then 5001 ms.
    int at = 0;
    for (const TCase c : {TCase{"at once", 0, true, false}, TCase{"half way", 5000, false, true},
                          TCase{"over", 10001, false, false}}) {
        SCOPED_TRACE(c.Name);
        FClock.AdvanceMs(c.AfterMs - at);
        at = c.AfterMs;
        const TCellPaint cell = PaintCell(live, histcol::Keyword);
        EXPECT_EQ(cell.Background == light, c.Full);
        // White has blue 255 and the highlight has less, so a blue value strictly between the two
        // shows a blend.
        const bool between = cell.Background != light && cell.Background != white &&
                             cell.Background.blue() > light.blue() && cell.Background.blue() < 255;
        EXPECT_EQ(between, c.Partial);
        EXPECT_EQ(cell.Background == white, !c.Full && !c.Partial);
        // The keyword's text fades with its cell.
        EXPECT_EQ(cell.Font == clBlack, !c.Full && !c.Partial);
        EXPECT_EQ(PaintCell(live, histcol::ResultCount).Background, white) << "only the keyword lights up";
    }
    EXPECT_EQ(PaintCell(loaded, histcol::Keyword).Background, white) << "rows listed at creation stay plain";

    // A new average flashes its cell for a second.
    list.Item(list.ItemKey(Search("반도체", 3, 1)))->Data().SetTopAvg(1.5);
    EXPECT_EQ(PaintCell(loaded, histcol::TopAvg).Background, ToQColor(kTopAvgFlashColor));
    // The two moves bracket the end of the flash: still lit at 900 ms, gone at 1100 ms.
    FClock.AdvanceMs(900);
    EXPECT_EQ(PaintCell(loaded, histcol::TopAvg).Background, ToQColor(kTopAvgFlashColor));
    FClock.AdvanceMs(200);
    EXPECT_EQ(PaintCell(loaded, histcol::TopAvg).Background, white);
}

}  // namespace
}  // namespace varnok
