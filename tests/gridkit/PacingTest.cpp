// How the grid kit paints: changes mark rows and are painted together on one timer, the update bracket
// and a sort that moves nothing cost no paint of their own, a grid out of sight paints nothing until it
// comes back with its current figures, and the header's sort mark points the way the rows run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <memory>
#include <string>

#include "ValueGrid.h"
#include "gridkit/ColorHeader.h"
#include "gridkit/VSTBase.h"
#include "kit/Kit.h"
#include "kit/SightWays.h"
#include "kit/widgets/GridTestKit.h"

using namespace varnok;
using testkit::TValueRow;
using testkit::TValueVST;

namespace {

// Counts the paint passes of a widget.
class TPaintCounter final : public QObject {
  public:
    int Count = 0;
    bool eventFilter(QObject*, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::Paint) ++Count;
        return false;
    }
};

class PacingTest : public testing::Test {
  protected:
    void SetUp() override {
        Tree = std::make_unique<TVirtualStringTree>(std::vector<TVSTColumn>{{"값", 100}, {"", 60}});
        Tree->SetSortColumn(0);
        Tree->SetSortDirection(sdDescending);
        Grid = std::make_unique<TValueVST>(Tree.get());
        for (int v = 0; v < 200; ++v) Grid->Add(v);
        Grid->SortVST(true);
        Tree->resize(300, 24 * 10 + 30);
        Tree->show();
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Tree->isVisible(); }));
        Settle();
        Tree->viewport()->installEventFilter(&Paints);
        Paints.Count = 0;
    }
    void TearDown() override {
        Tree->viewport()->removeEventFilter(&Paints);
        Grid.reset();
        Tree.reset();
    }
    // Lets the kit's paint timer and every pending paint run.
    void Settle() {
        testkit::ProcessEventsUntil([&] { return !Grid->PaintTimer() || !Grid->PaintTimer()->isActive(); });
        QApplication::processEvents();
        QApplication::processEvents();
    }
    PVirtualNode RowAt(int AIndex) const { return Grid->Nodes()[static_cast<size_t>(AIndex)]; }

    TPaintCounter Paints;
    std::unique_ptr<TVirtualStringTree> Tree;
    std::unique_ptr<TValueVST> Grid;
};

TEST_F(PacingTest, ChangesArePaintedTogetherOnTheKitsTimer) {
    // A burst of changes to rows in view: nothing is painted until the timer, then one pass.
    // Checked before the loop runs again: on a loaded machine the timer may already be due by then.
    for (int i = 0; i < 500; ++i) Grid->MarkRowChanged(RowAt(i % 5));
    EXPECT_EQ(Paints.Count, 0) << "a change alone paints nothing";
    ASSERT_TRUE(Grid->PaintTimer() && Grid->PaintTimer()->isActive());
    EXPECT_EQ(Grid->PaintTimer()->interval(), TVSTBase::kPaintIntervalMs);
    EXPECT_GE(TVSTBase::kPaintIntervalMs * TVSTBase::kMaxPaintsPerSecond, 1000) << "at most 30 a second";
    EXPECT_EQ(Grid->ChangedRowCount(), 5u);
    Settle();
    EXPECT_EQ(Paints.Count, 1);
    EXPECT_EQ(Grid->ChangedRowCount(), 0u);

    // Rows out of view cost no paint at all.
    Paints.Count = 0;
    for (int i = 150; i < 200; ++i) Grid->MarkRowChanged(RowAt(i));
    Settle();
    EXPECT_EQ(Paints.Count, 0);

    // A removed row is forgotten with its mark.
    Grid->MarkRowChanged(RowAt(3));
    Grid->DeleteNode(RowAt(3));
    EXPECT_EQ(Grid->ChangedRowCount(), 0u);
    Settle();
}

TEST_F(PacingTest, TheUpdateBracketAndAnOrderlySortCostNoPaintOfTheirOwn) {
    int layouts = 0;
    QObject::connect(Tree->model(), &QAbstractItemModel::layoutChanged, Tree.get(), [&] { ++layouts; });
    Grid->BeginUpdate();
    for (int i = 0; i < 5; ++i) Grid->MarkRowChanged(RowAt(i));
    EXPECT_FALSE(Grid->PaintTimer() && Grid->PaintTimer()->isActive()) << "nothing is painted inside";
    Grid->EndUpdate();
    EXPECT_EQ(Paints.Count, 0) << "the end of the bracket waits for the timer";
    EXPECT_TRUE(Grid->PaintTimer() && Grid->PaintTimer()->isActive());
    EXPECT_TRUE(Grid->ViewChanged());
    Settle();
    EXPECT_EQ(Paints.Count, 1);

    // Rows already in order: no layout change, so no re-layout and no paint.
    Paints.Count = 0;
    Grid->SortVST(true);
    Grid->AutoRefreshTimerTimer();  // the refresh tick re-sorts too
    EXPECT_EQ(layouts, 0);
    // A value change that moves a row: one layout change at the next sort.
    Grid->NodeData<TValueRow>(RowAt(150))->Value = 1000;
    Grid->MarkRowChanged(RowAt(150));
    EXPECT_EQ(layouts, 0) << "a value change alone announces no layout change";
    Grid->SortVST(true);
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(Grid->NodeData<TValueRow>(RowAt(0))->Value, 1000);
    Settle();
}

TEST_F(PacingTest, WhileTheRefreshTimerRunsItsTickPaintsTheMarks) {
    Grid->SetAutoRefreshInterval(500);
    Grid->SetAutoRefreshEnabled(true);
    Grid->MarkRowChanged(RowAt(1));
    EXPECT_FALSE(Grid->PaintTimer() && Grid->PaintTimer()->isActive()) << "the grid's own pace";
    EXPECT_EQ(Grid->ChangedRowCount(), 1u);
    Grid->AutoRefreshTimerTimer();
    EXPECT_EQ(Grid->ChangedRowCount(), 0u);
    EXPECT_FALSE(Grid->ViewChanged());
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(Paints.Count, 1) << "one pass for the tick, the mark with it";
    Grid->SetAutoRefreshEnabled(false);
}

TEST_F(PacingTest, RepaintingOnlyWhatChangedTheTickPaintsTheRowsWhoseTextsMovedAndNothingElse) {
    Grid->SetRepaintChangedOnly(true);
    testkit::TPaintRegions paints(Tree->viewport());
    Tree->viewport()->update();  // the cells are painted once with the figures the ticks compare against
    Settle();
    const auto tick = [&] {
        paints.Reset();
        Grid->AutoRefreshTimerTimer();
        Settle();
    };
    tick();
    EXPECT_EQ(paints.Passes, 0) << "nothing changed";
    // A value in view changes without moving its row (the sort keeps it between its neighbours).
    Grid->NodeData<TValueRow>(RowAt(2))->Value = 197;  // was 197: the same text
    tick();
    EXPECT_EQ(paints.Passes, 0) << "the same text again";
    Grid->SetAutoSortEnabled(false);
    Grid->NodeData<TValueRow>(RowAt(2))->Value = 5000;
    tick();
    const QRect row = Grid->CellRect(RowAt(2), 0);
    EXPECT_EQ(paints.Painted, QRegion(0, row.top(), Tree->viewport()->width(), row.height()));
    // A row out of view costs nothing; a hidden grid compares nothing.
    Grid->NodeData<TValueRow>(RowAt(150))->Value = -1;
    tick();
    EXPECT_EQ(paints.Passes, 0);
    Tree->hide();
    Grid->NodeData<TValueRow>(RowAt(3))->Value = 4000;
    Grid->AutoRefreshTimerTimer();
    EXPECT_EQ(Grid->ChangedRowCount(), 0u);
    EXPECT_FALSE(Grid->ViewChanged());
}

TEST_F(PacingTest, OutOfSightChangesPaintNothingAndTheReturnPaintsTheCurrentFiguresAtOnce) {
    Grid->SetRepaintChangedOnly(true);
    testkit::TPaintRegions paints(Tree->viewport());
    for (const testkit::TSightWay& way : testkit::kSightWays) {
        SCOPED_TRACE(way.Name);
        Tree->viewport()->update();  // the figures the ticks compare against
        Settle();
        way.Out(*Tree);
        Settle();
        paints.Reset();
        // What a live market does to a grid: values change in view, a row enters and moves the rows,
        // the whole view is marked, the refresh tick compares and re-sorts.
        Grid->NodeData<TValueRow>(RowAt(0))->Value += 1000;
        Grid->MarkRowChanged(RowAt(0));
        Settle();
        Grid->Enter(Grid->ValueOf(RowAt(0)) + 1);
        Settle();
        Grid->MarkViewChanged();
        Settle();
        Grid->NodeData<TValueRow>(RowAt(2))->Value += 1;
        Grid->AutoRefreshTimerTimer();
        Settle();
        EXPECT_EQ(paints.Passes, 0) << "nothing painted out of sight";
        EXPECT_TRUE(Grid->PaintHeld());

        way.Back(*Tree);
        // Asked for as the window system tells it, before its request to draw the window again comes.
        if (std::string(way.Name) == "covered") {
            EXPECT_FALSE(Grid->PaintHeld()) << "repaint asked at once";
        }
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return paints.Passes > 0; })) << "painted on return";
        Settle();
        EXPECT_FALSE(Grid->PaintHeld());
        EXPECT_EQ(paints.Painted.boundingRect(), Tree->viewport()->rect()) << "the whole view";
        // What was painted is what the grid holds now: the next tick finds nothing to repaint.
        paints.Reset();
        Grid->AutoRefreshTimerTimer();
        Settle();
        EXPECT_EQ(paints.Passes, 0);
        // In sight again, changes are painted as they come.
        Grid->NodeData<TValueRow>(RowAt(1))->Value += 1;
        Grid->AutoRefreshTimerTimer();
        Settle();
        EXPECT_EQ(paints.Passes, 1);
    }
}

// The header's sort mark, in the header every grid gets and in the colour header: the rows of the section
// painted in the mark's colour are widest at the top for a downward triangle.
struct TGlyphCase {
    const char* Name;
    bool ColorHeader;
    TSortDirection Direction;
    bool PointsDown;
};

class SortGlyphTest : public testing::TestWithParam<TGlyphCase> {};

TEST_P(SortGlyphTest, HighToLowPointsDown) {
    const TGlyphCase& c = GetParam();
    TVirtualStringTree tree(std::vector<TVSTColumn>{{"", 120}, {"B", 60}});
    if (c.ColorHeader) UseColorHeader(&tree, 0x00F0F0F0, clBlack, true);
    TVSTBase grid(&tree);
    tree.SetSortColumn(0);
    tree.SetSortDirection(c.Direction);
    tree.resize(300, 120);
    tree.show();
    QApplication::processEvents();
    QHeaderView* header = tree.header();
    const QImage image = header->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int left = header->sectionViewportPosition(0);
    const int right = left + header->sectionSize(0);
    const QRgb glyph = kSortGlyphColor.rgb();
    int top = -1, bottom = -1, topWidth = 0, bottomWidth = 0;
    for (int y = 0; y < image.height(); ++y) {
        int width = 0;
        for (int x = left; x < right && x < image.width(); ++x)
            if (image.pixel(x, y) == glyph) ++width;
        if (width == 0) continue;
        if (top < 0) {
            top = y;
            topWidth = width;
        }
        bottom = y;
        bottomWidth = width;
    }
    ASSERT_GE(top, 0) << c.Name << ": no sort mark in the sorted column";
    ASSERT_GT(bottom, top) << c.Name;
    if (c.PointsDown)
        EXPECT_GT(topWidth, bottomWidth) << c.Name << ": expected ▼";
    else
        EXPECT_LT(topWidth, bottomWidth) << c.Name << ": expected ▲";
    image.save(QString::fromStdString(std::string("sort_glyph_") + c.Name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Headers, SortGlyphTest,
                         testing::Values(TGlyphCase{"plain_descending", false, sdDescending, true},
                                         TGlyphCase{"plain_ascending", false, sdAscending, false},
                                         TGlyphCase{"color_descending", true, sdDescending, true},
                                         TGlyphCase{"color_ascending", true, sdAscending, false}),
                         [](const testing::TestParamInfo<TGlyphCase>& AInfo) { return AInfo.param.Name; });

}  // namespace
