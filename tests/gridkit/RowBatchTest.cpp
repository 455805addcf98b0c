// Rows that enter, leave and move: the controller and its model have them at once, the view learns of
// them together as one layout change (on the kit's paint timer, or first thing when it paints or
// handles an event), and only the rows in view that changed are repainted.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <memory>
#include <vector>

#include "ValueGrid.h"
#include "gridkit/VSTBase.h"
#include "kit/Kit.h"

using namespace varnok;
using testkit::TValueRow;
using testkit::TValueVST;

namespace {

// The paint passes of the viewport and the rectangle each one covers.
class TPaintRecorder final : public QObject {
  public:
    std::vector<QRect> Rects;
    bool eventFilter(QObject*, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::Paint) Rects.push_back(static_cast<QPaintEvent*>(AEvent)->rect());
        return false;
    }
};

constexpr int kRowHeight = 24;
constexpr int kRowsInView = 10;

class RowBatchTest : public testing::Test {
  protected:
    void SetUp() override {
        Tree = std::make_unique<TVirtualStringTree>(std::vector<TVSTColumn>{{"값", 100}, {"", 60}});
        Tree->SetSortColumn(0);
        Tree->SetSortDirection(sdDescending);
        Tree->SetDefaultNodeHeight(kRowHeight);
        Grid = std::make_unique<TValueVST>(Tree.get());
        for (int v = 0; v < 200; ++v) Grid->Enter(2 * v);  // 398 at the top, 0 at the bottom
        Tree->resize(300, kRowHeight * kRowsInView + Tree->HeaderHeight() + 4);
        Tree->show();
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Tree->isVisible(); }));
        Settle();
        ASSERT_EQ(Tree->visualRect(Tree->model()->index(1, 0)).top(), kRowHeight);
        Tree->viewport()->installEventFilter(&Paints);
        QAbstractItemModel* model = Tree->model();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, Tree.get(), [this] { ++Inserted; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, Tree.get(), [this] { ++Removed; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, Tree.get(), [this] { ++Layouts; });
        QObject::connect(model, &QAbstractItemModel::modelReset, Tree.get(), [this] { ++Resets; });
    }
    void TearDown() override {
        Tree->viewport()->removeEventFilter(&Paints);
        Grid.reset();
        Tree.reset();
    }
    // Lets the kit's timer and every pending paint run.
    void Settle() {
        testkit::ProcessEventsUntil([&] {
            return !Grid->RowChangesPending() && (!Grid->PaintTimer() || !Grid->PaintTimer()->isActive());
        });
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // The values the model gives, top to bottom.
    std::vector<int> ModelValues() const {
        std::vector<int> v;
        const QAbstractItemModel* model = Tree->model();
        for (int r = 0; r < model->rowCount(); ++r) v.push_back(model->index(r, 0).data().toInt());
        return v;
    }
    // The values the view shows, top to bottom, as a click would find them.
    std::vector<int> ShownValues() const {
        std::vector<int> v;
        for (int r = 0; r < kRowsInView; ++r) {
            const QModelIndex index = Tree->indexAt(QPoint(5, r * kRowHeight + kRowHeight / 2));
            if (index.isValid()) v.push_back(index.data().toInt());
        }
        return v;
    }
    PVirtualNode RowAt(int AIndex) const { return Grid->Nodes()[static_cast<size_t>(AIndex)]; }

    TPaintRecorder Paints;
    std::unique_ptr<TVirtualStringTree> Tree;
    std::unique_ptr<TValueVST> Grid;
    int Inserted = 0, Removed = 0, Layouts = 0, Resets = 0;
};

TEST_F(RowBatchTest, EntriesAndRemovalsOfOnePassReachTheViewAsOneLayoutChange) {
    // 40 rows enter between the others and 30 leave, each sorted in as it comes.
    for (int i = 0; i < 40; ++i) Grid->Enter(10 * i + 1);
    for (int i = 0; i < 30; ++i) Grid->DeleteNode(RowAt(5 * i));
    // A reader has every row, in order, at once: the controller and the model alike.
    const std::vector<int> values = Grid->Values();
    ASSERT_EQ(values.size(), 210u);
    EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend()));
    EXPECT_EQ(values.front(), 396) << "398 left";
    EXPECT_EQ(ModelValues(), values);
    // The view has learnt nothing yet, and the kit's timer will tell it.
    EXPECT_EQ(Inserted + Removed + Resets, 0);
    EXPECT_EQ(Layouts, 0);
    EXPECT_TRUE(Grid->RowChangesPending());
    ASSERT_TRUE(Grid->PaintTimer() && Grid->PaintTimer()->isActive());
    EXPECT_EQ(Grid->PaintTimer()->interval(), TVSTBase::kPaintIntervalMs);
    EXPECT_TRUE(Paints.Rects.empty());

    Settle();
    EXPECT_EQ(Layouts, 1) << "one layout change for the whole pass";
    EXPECT_EQ(Inserted + Removed + Resets, 0) << "no notice per row";
    EXPECT_FALSE(Grid->RowChangesPending());
    EXPECT_EQ(ShownValues(), std::vector<int>(values.begin(), values.begin() + kRowsInView));
    EXPECT_EQ(Paints.Rects.size(), 1u);
}

// While the refresh timer runs, rows that enter wait for the kit's timer, not for the refresh tick.
TEST_F(RowBatchTest, EntriesDoNotWaitForTheRefreshTick) {
    Grid->SetAutoRefreshInterval(60000);
    Grid->SetAutoRefreshEnabled(true);
    Grid->Enter(1000);
    ASSERT_TRUE(Grid->PaintTimer() && Grid->PaintTimer()->isActive());
    Settle();
    EXPECT_EQ(ShownValues().front(), 1000);
    Grid->SetAutoRefreshEnabled(false);
}

// Only the lines of the view that do not show the row they showed are repainted (rows that entered or
// left and the rows they shifted), and nothing for rows that enter or leave out of view.
TEST_F(RowBatchTest, OnlyRowsInViewThatChangedAreRepainted) {
    struct Case {
        const char* Name;
        std::function<void()> Change;
        bool Painted;
        int PaintedFromRow;
        int PaintedToRow = -1;  // the first line not painted; -1: the bottom of the view
    };
    const Case cases[] = {
        {"a row entering below the view", [&] { Grid->Enter(1); }, false, 0},
        {"a row leaving below the view", [&] { Grid->DeleteNode(RowAt(150)); }, false, 0},
        {"rows moving below the view",
         [&] {
             TValueVST::NodeData<TValueRow>(RowAt(120))->Value = 3;
             Grid->SortVST(true);
         },
         false, 0},
        {"a row leaving the sixth line", [&] { Grid->DeleteNode(RowAt(5)); }, true, 5},
        {"a row entering at the top", [&] { Grid->Enter(1000); }, true, 0},
        {"a row entering at the fifth line", [&] { Grid->Enter(393); }, true, 4},
        // 1000 398 396 394 393 392 390 386 384 ... -> 1000 398 394 393 392 390 386 385 384 ...
        {"a row leaving the third line and one entering at the eighth",
         [&] {
             Grid->DeleteNode(RowAt(2));
             Grid->Enter(385);
         },
         true, 2, 8},
    };
    for (const Case& c : cases) {
        Paints.Rects.clear();
        Layouts = 0;
        c.Change();
        Settle();
        EXPECT_EQ(Layouts, 1) << c.Name;
        if (!c.Painted) {
            EXPECT_TRUE(Paints.Rects.empty()) << c.Name;
            continue;
        }
        ASSERT_EQ(Paints.Rects.size(), 1u) << c.Name;
        EXPECT_EQ(Paints.Rects[0].top(), c.PaintedFromRow * kRowHeight) << c.Name;
        const int bottom = c.PaintedToRow < 0 ? Tree->viewport()->height() : c.PaintedToRow * kRowHeight;
        EXPECT_EQ(Paints.Rects[0].bottom(), bottom - 1) << c.Name;
    }
}

// A paint between a change and the kit's timer takes the change first: the view never paints a row
// that left, nor misses one that entered.
TEST_F(RowBatchTest, APaintBeforeTheTimerShowsTheRowsAsTheyAre) {
    std::vector<int> painted;
    Grid->OnNodePainted = [&](PVirtualNode ANode) { painted.push_back(TValueVST::ValueOf(ANode)); };
    Grid->DeleteNode(RowAt(0));  // 398
    Grid->Enter(1000);
    ASSERT_TRUE(Grid->RowChangesPending());
    Tree->viewport()->repaint();
    EXPECT_FALSE(Grid->RowChangesPending());
    EXPECT_NE(std::find(painted.begin(), painted.end(), 1000), painted.end());
    EXPECT_EQ(std::find(painted.begin(), painted.end(), 398), painted.end());
    EXPECT_EQ(Layouts, 1);
    // Asking the view about a row (its rectangle) brings the view up to date too.
    Grid->Enter(2000);
    EXPECT_EQ(Grid->CellRect(Grid->GetFirst(), 0).top(), 0);
    EXPECT_EQ(Layouts, 2);
    Settle();
}

// A focused row that leaves leaves no focus behind, at once and once the view knows, and no focus
// handler runs for another row.
TEST_F(RowBatchTest, AFocusedRowThatLeavesLeavesNoFocus) {
    Grid->SetFocusedNode(RowAt(2));
    ASSERT_EQ(Grid->FocusedNode(), RowAt(2));
    Grid->FocusCalls = 0;
    Grid->DeleteNode(RowAt(2));
    EXPECT_EQ(Grid->FocusedNode(), nullptr);
    Settle();
    EXPECT_EQ(Grid->FocusedNode(), nullptr);
    EXPECT_FALSE(Tree->currentIndex().isValid());
    EXPECT_EQ(Grid->FocusCalls, 0);
    // A focused row that stays keeps the focus while others enter above it.
    Grid->SetFocusedNode(RowAt(4));
    PVirtualNode focused = RowAt(4);
    Grid->Enter(1000);
    Settle();
    EXPECT_EQ(Grid->FocusedNode(), focused);
    EXPECT_EQ(Tree->currentIndex().row(), 5);
}

// The filter of a row that just entered waits with it: the view learns of both in one layout change;
// a filter asked for on its own reaches the view at once.
TEST_F(RowBatchTest, AFilterPassOverAnEntryJoinsIt) {
    PVirtualNode entered = Grid->Enter(1000);
    Grid->FilterWithRowChanges([&] {
        Grid->BeginUpdate();
        Grid->SetFiltered(entered, true);
        Grid->EndUpdate();
    });
    EXPECT_TRUE(Grid->IsFiltered(entered));
    EXPECT_EQ(Layouts, 0);
    EXPECT_FALSE(Grid->ViewChanged()) << "the pass asks for no paint of its own";
    Settle();
    EXPECT_EQ(Layouts, 1);
    EXPECT_TRUE(Tree->isRowHidden(entered->Index, {}));
    EXPECT_EQ(ShownValues().front(), 398);

    PVirtualNode another = Grid->Enter(1001);
    Grid->SetFiltered(another, true);
    EXPECT_EQ(Layouts, 2);
    EXPECT_TRUE(Tree->isRowHidden(another->Index, {}));
    EXPECT_TRUE(Tree->isRowHidden(entered->Index, {})) << "the flag moved with its row";
    Settle();
}

// Rows that trickle in, as a publisher's bursts arrive in pieces on a busy machine, reach the view in
// no more layout changes than the kit's pace allows over the time they took, however many batches they
// would otherwise open; none is lost, and the last ones are shown once their turn comes.
TEST_F(RowBatchTest, ATrickleOfEntriesCostsNoMoreLayoutChangesThanThePaceAllows) {
    QElapsedTimer clock;
    clock.start();
    int entered = 0;
    // One row every 40 ms (longer than the kit's paint interval, so each would be a batch of its own)
    // for about a second; a slower machine only spaces them further.
    while (clock.elapsed() < 1000) {
        Grid->Enter(1000 + entered++);
        testkit::RunEventsFor(40);
    }
    Settle();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    EXPECT_LE(Layouts, TVSTBase::kLayoutBurst + TVSTBase::kMaxLayoutsPerSecond * seconds + 1)
        << entered << " entries in " << seconds << " s";
    EXPECT_GE(entered, 2);
    EXPECT_EQ(Grid->Values().size(), 200u + static_cast<size_t>(entered));
    EXPECT_EQ(ShownValues().front(), 1000 + entered - 1) << "the last entry is shown at the top";
}

}  // namespace
