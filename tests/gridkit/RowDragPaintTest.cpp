// Row dragging inside a grid and the whole-row paint pass around the cells.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <memory>

#include "gridkit/VSTBase.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"

using namespace varnok;

namespace {

// Drives a small grid with hand-made Qt drag events and a grabbed paint, then checks what the
// grid's virtual hooks were told. TDragVST overrides those hooks and logs each call in Drops,
// Overs or Painted. The fixture puts such a grid on a real tree and sends enter, move and drop to
// its viewport, and the tests read the logs afterwards. Rows are told apart by their TRowValue
// number, so a log entry stays readable without the node. The drag's source is the focused row, so
// the tests set the focus before they make the mime data.
struct TRowValue {
    int Value = 0;
};

class TDragVST final : public TVSTBase {
  public:
    using TVSTBase::TVSTBase;
    // Clear runs here, while the object is still a TDragVST; once the base destructor runs,
    // virtual calls no longer reach these overrides. The flag is set first so that it already
    // holds during Clear.
    ~TDragVST() override {
        FIsDestroying = true;
        Clear();
    }
    void Add(int AValue) {
        auto row = std::make_shared<TRowValue>();
        row->Value = AValue;
        AddChild(row);
    }
    // A null node gives -1, which no row added here holds, so a log can record "no row".
    static int ValueOf(PVirtualNode ANode) { return ANode ? NodeData<TRowValue>(ANode)->Value : -1; }

    void VSTDragAllowed(PVirtualNode ANode, int, bool& AAllowed) override { AAllowed = ValueOf(ANode) != 99; }
    // Overs counts the calls themselves, accepted or not, so a count of 0 shows that a drag was
    // turned away before this hook was asked.
    void VSTDragOver(PVirtualNode, const QPoint&, TDropMode AMode, Qt::DropAction&, bool& AAccept) override {
        AAccept = AMode != dmNowhere;
        ++Overs;
    }
    // The hook is handed only the source, so the target is read from the grid now; after the drop
    // DropTargetNode() is null again.
    void VSTDragDrop(PVirtualNode ASource, const QPoint&, TDropMode AMode, Qt::DropAction&) override {
        Drops.push_back({ValueOf(ASource), ValueOf(DropTargetNode()), AMode});
    }
    void VSTBeforeItemPaint(TCanvas&, PVirtualNode ANode, const TRect&) override {
        Painted.push_back("before " + std::to_string(ValueOf(ANode)));
    }
    void VSTAfterItemPaint(TCanvas& ACanvas, PVirtualNode ANode, const TRect& ARect) override {
        Painted.push_back("after " + std::to_string(ValueOf(ANode)));
        // The colour is laid out as 0x00BBGGRR: 0x0023F3FF is red FF, green F3, blue 23, the
        // QColor the paint test counts.
        if (ValueOf(ANode) == 2) {
            // Over the cells: a whole-row fill must show on top of what the cells painted.
            ACanvas.BrushColor = 0x0023F3FF;
            ACanvas.FillRect(ARect);
        }
    }

    struct TDrop {
        int Source, Target;
        TDropMode Mode;
    };
    std::vector<TDrop> Drops;
    std::vector<std::string> Painted;
    int Overs = 0;
};

class RowDragPaintTest : public testing::Test {
  protected:
    void SetUp() override {
        Tree = std::make_unique<TVirtualStringTree>(std::vector<TVSTColumn>{{"A", 80}, {"B", 60}});
        Tree->SetDragMode(dmAutomatic);
        Tree->resize(300, 200);
        Grid = std::make_unique<TDragVST>(Tree.get());
        for (int v : {0, 1, 2, 3}) Grid->Add(v);
        Tree->show();
        QApplication::processEvents();
    }
    // The point is in viewport coordinates, as the drag events need. The offset down from the
    // row's top decides the drop mode the grid reports.
    QPoint RowPoint(int ARow, int AOffsetFromTop) const {
        const QRect r = Tree->visualRect(Tree->model()->index(ARow, 0));
        return QPoint(r.center().x(), r.top() + AOffsetFromTop);
    }
    // The model's mimeData() hands over a new object, so the caller owns it. It is made from row 0
    // whichever row has the focus.
    std::unique_ptr<QMimeData> RowMime() const {
        return std::unique_ptr<QMimeData>(Tree->model()->mimeData({Tree->model()->index(0, 0)}));
    }
    // Enter, move and drop at the point as a drag of the mime data would.
    bool DropAt(const QMimeData* AData, const QPoint& APt) {
        // The events only point at the data, so the caller keeps it alive through all three.
        // sendEvent delivers at once, so the logs are filled on return.
        QDragEnterEvent enter(APt, Qt::MoveAction, AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &enter);
        QDragMoveEvent move(APt, Qt::MoveAction, AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &move);
        QDropEvent drop(APt, Qt::MoveAction, AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &drop);
        return drop.isAccepted();
    }
    testkit::FakeClock Clock;
    std::unique_ptr<TVirtualStringTree> Tree;
    // Declared after Tree and so destroyed before it, while the tree it was built on still exists.
    std::unique_ptr<TDragVST> Grid;
};

TEST_F(RowDragPaintTest, DropReportsSourceTargetAndModeAndMovesNothing) {
    EXPECT_TRUE(Tree->model()->flags(Tree->model()->index(0, 0)) & Qt::ItemIsDragEnabled);
    // The focus is on row 3 while the mime data comes from row 0, so a Source of 3 shows that the
    // focused row is what counts.
    Grid->SetFocusedNode(Grid->Nodes()[3]);
    const auto mime = RowMime();
    const int h = Tree->visualRect(Tree->model()->index(0, 0)).height();
    struct Case {
        int Row, Offset;
        TDropMode Mode;
    };
    // In a row 20 pixels high the offsets would be 10, 1 and 18: the middle drops on the node, the
    // edges above or below it.
    for (const Case& c : {Case{0, h / 2, dmOnNode}, Case{1, 1, dmAbove}, Case{2, h - 2, dmBelow}}) {
        Grid->Drops.clear();
        EXPECT_TRUE(DropAt(mime.get(), RowPoint(c.Row, c.Offset)));
        ASSERT_EQ(Grid->Drops.size(), 1u) << c.Row;
        EXPECT_EQ(Grid->Drops[0].Source, 3);
        EXPECT_EQ(Grid->Drops[0].Target, c.Row);
        EXPECT_EQ(Grid->Drops[0].Mode, c.Mode) << c.Row;
    }
    // Below the last row: no target.
    Grid->Drops.clear();
    // The hook still runs here, with a null target logged as -1, so one entry is expected.
    DropAt(mime.get(), QPoint(20, 190));
    ASSERT_EQ(Grid->Drops.size(), 1u);
    EXPECT_EQ(Grid->Drops[0].Target, -1);
    EXPECT_EQ(Grid->Drops[0].Mode, dmNowhere);
    EXPECT_EQ(Grid->DropTargetNode(), nullptr) << "no target once the drop is over";
    // The rows are where they were.
    std::vector<int> values;
    for (PVirtualNode n : Grid->Nodes()) values.push_back(TDragVST::ValueOf(n));
    EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Tree->model()->rowCount(), 4);
}

TEST_F(RowDragPaintTest, DragsFromElsewhereAreRefused) {
    Grid->SetFocusedNode(Grid->Nodes()[1]);
    // Another grid's row, and a text from another program.
    TVirtualStringTree otherTree(std::vector<TVSTColumn>{{"A", 80}});
    TDragVST other(&otherTree);
    other.Add(7);
    // Built the same way as RowMime(), but on another tree.
    std::unique_ptr<QMimeData> foreign(otherTree.model()->mimeData({otherTree.model()->index(0, 0)}));
    QMimeData text;
    text.setText("005930");
    for (const QMimeData* data :
         {static_cast<const QMimeData*>(foreign.get()), static_cast<const QMimeData*>(&text)}) {
        EXPECT_FALSE(DropAt(data, RowPoint(0, 5)));
    }
    EXPECT_TRUE(Grid->Drops.empty());
    EXPECT_EQ(Grid->Overs, 0);
    // Without a focused row there is no source either.
    Grid->SetFocusedNode(nullptr);
    const auto mime = RowMime();
    EXPECT_FALSE(DropAt(mime.get(), RowPoint(0, 5)));
    EXPECT_TRUE(Grid->Drops.empty());
    // A manual tree offers no dragging.
    Tree->SetDragMode(dmManual);
    EXPECT_FALSE(Tree->model()->flags(Tree->model()->index(0, 0)) & Qt::ItemIsDragEnabled);
}

// The row under a drag that leaves the grid while the drag goes on is no drop target any more (and is
// not read once freed).
TEST_F(RowDragPaintTest, ADropTargetThatLeavesIsForgotten) {
    Grid->SetFocusedNode(Grid->Nodes()[0]);
    const auto mime = RowMime();
    const QPoint pt = RowPoint(2, 5);
    QDragEnterEvent enter(pt, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &enter);
    QDragMoveEvent move(pt, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &move);
    ASSERT_EQ(TDragVST::ValueOf(Grid->DropTargetNode()), 2);
    Grid->DeleteNode(Grid->Nodes()[2]);
    // The deletion reaches the tree through pending row changes, so the test waits for them before
    // it adds a row.
    testkit::ProcessEventsUntil([&] { return !Grid->RowChangesPending(); });
    Grid->Add(5);  // may take the freed row's place in memory
    EXPECT_EQ(Grid->DropTargetNode(), nullptr);
    QDragLeaveEvent leave;
    QApplication::sendEvent(Tree->viewport(), &leave);
}

TEST_F(RowDragPaintTest, WholeRowHooksRunAroundTheCells) {
    const QImage image = testkit::Grab(Tree.get());
    for (const char* expected : {"before 0", "after 0", "before 3", "after 3"})
        EXPECT_NE(std::find(Grid->Painted.begin(), Grid->Painted.end(), expected), Grid->Painted.end())
            << expected;
    // Each row's "after" follows its "before".
    const auto before = std::find(Grid->Painted.begin(), Grid->Painted.end(), "before 2");
    const auto after = std::find(Grid->Painted.begin(), Grid->Painted.end(), "after 2");
    EXPECT_LT(before, after);
    // Row 2's fill lies over its cells; row 1 keeps its white cells.
    const QRect row2 = Tree->visualRect(Tree->model()->index(2, 1)).translated(Tree->viewport()->pos());
    // visualRect is relative to the viewport while the image shows the whole tree, so both rects
    // are shifted by the viewport's position.
    const QRect row1 = Tree->visualRect(Tree->model()->index(1, 1)).translated(Tree->viewport()->pos());
    EXPECT_GT(testkit::CountInCell(image, row2, QColor(0xFF, 0xF3, 0x23)), 50);
    EXPECT_EQ(testkit::CountInCell(image, row1, QColor(0xFF, 0xF3, 0x23)), 0);
}

}  // namespace
