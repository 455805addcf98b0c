// The grid controller on its own: a bare list of numbered rows over the designed tree.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <memory>
#include <stdexcept>
#include <vector>

#include "gridkit/VSTBase.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

struct TNumberRow {
    int Value = 0;
    int Order = 0;  // the insertion order, to see that equal values keep it
    double Stamp = 0;
    double Highlight = 0;
};

class TNumberVST final : public TVSTBase {
  public:
    using TVSTBase::TVSTBase;
    ~TNumberVST() override {
        FIsDestroying = true;
        Clear();
    }
    void Add(int AValue) {
        auto row = std::make_shared<TNumberRow>();
        row->Value = AValue;
        row->Order = static_cast<int>(NodeCount());
        row->Stamp = 1;
        row->Highlight = 1;
        AddChild(row);
    }
    // A reload of the values AValues: the rows of those values are stamped, a value without a row gets
    // one; a row of a value not listed goes.
    void Reload(const std::vector<int>& AValues) {
        ReloadStampedRows(
            &TNumberRow::Stamp,
            [&] {
                for (int v : AValues) {
                    bool found = false;
                    for (PVirtualNode n : Nodes())
                        if (TNumberRow* row = NodeData<TNumberRow>(n); row->Value == v) {
                            row->Stamp = 1;
                            found = true;
                        }
                    if (!found) Add(v);
                }
            },
            &TNumberRow::Highlight);
    }
    std::vector<double> Highlights() const {
        std::vector<double> v;
        for (PVirtualNode n : Nodes()) v.push_back(NodeData<TNumberRow>(n)->Highlight);
        return v;
    }
    std::vector<int> Orders() const {
        std::vector<int> v;
        for (PVirtualNode n : Nodes()) v.push_back(NodeData<TNumberRow>(n)->Order);
        return v;
    }
    void VSTCompareNodes(PVirtualNode A, PVirtualNode B, int, int& AResult) override {
        const int a = NodeData<TNumberRow>(A)->Value, b = NodeData<TNumberRow>(B)->Value;
        AResult = a < b ? -1 : (a > b ? 1 : 0);
    }
    void VSTFreeNode(PVirtualNode) override { ++Freed; }
    int Freed = 0;
};

std::vector<TVSTColumn> Columns() {
    return {{"A", 80}, {"B", 60}, {"C", 40, Qt::AlignLeft, true, false}, {"D", 50}};
}

class ControllerTest : public testing::Test {
  protected:
    void SetUp() override {
        Tree = std::make_unique<TVirtualStringTree>(Columns());
        Tree->SetSortColumn(0);
        Grid = std::make_unique<TNumberVST>(Tree.get());
        for (int v : {3, 1, 2, 1, 3}) Grid->Add(v);
    }
    testkit::FakeClock Clock;
    std::unique_ptr<TVirtualStringTree> Tree;
    std::unique_ptr<TNumberVST> Grid;
};

TEST_F(ControllerTest, SortIsStableAndFollowsTheHeader) {
    EXPECT_EQ(Grid->AutoRefreshTimer(), nullptr) << "no timer until refreshing is asked for";
    Grid->SortVST(false);
    EXPECT_EQ(Grid->Orders(), (std::vector<int>{1, 3, 2, 0, 4}));
    Tree->SetSortDirection(sdDescending);
    Grid->SortVST(false);
    EXPECT_EQ(Grid->Orders(), (std::vector<int>{0, 4, 2, 1, 3}))
        << "equal values keep their order descending too";
    // A hidden row stays hidden where the sort put it.
    Grid->SetFiltered(Grid->GetFirst(), true);
    Tree->SetSortDirection(sdAscending);
    Grid->SortVST(false);
    for (PVirtualNode n : Grid->Nodes()) EXPECT_EQ(Tree->isRowHidden(n->Index, {}), n->Filtered);
    EXPECT_EQ(Grid->GetVisibleChildCount(nullptr), 4);
    // AutoSortEnabled: off and on again sorts at once; on again does nothing more.
    Grid->SetAutoSortEnabled(false);
    Grid->Add(0);
    Grid->SetAutoSortEnabled(true);
    EXPECT_EQ(Grid->Orders().front(), 5);
    // Without a sort column nothing moves.
    Tree->SetSortColumn(-1);
    Grid->Add(-1);
    Grid->SortVST(true);
    EXPECT_EQ(Grid->Orders().back(), 6);
}

TEST_F(ControllerTest, UpdatesNestAndRememberedRowsExpireAfterTwoSeconds) {
    Grid->BeginUpdate();
    Grid->BeginUpdate();
    Grid->EndUpdate();
    EXPECT_FALSE(Tree->viewport()->updatesEnabled());
    Grid->EndUpdate();
    EXPECT_TRUE(Tree->viewport()->updatesEnabled());
    Grid->EndUpdate();  // one too many does nothing
    EXPECT_EQ(Grid->UpdateCount(), 0);

    Grid->AddToRefreshNodeList(Grid->GetFirst());
    EXPECT_EQ(Grid->RefreshNodeCount(), 0u) << "only while AutoRefreshNodes is on";
    Grid->SetAutoRefreshNodes(true);
    Grid->AddToRefreshNodeList(Grid->GetFirst());
    Clock.AdvanceMs(1000);
    Grid->AddToRefreshNodeList(Grid->GetLast());
    Clock.AdvanceMs(999);
    Grid->AutoRefreshTimerTimer();
    EXPECT_EQ(Grid->RefreshNodeCount(), 2u) << "1999 ms old stays";
    Clock.AdvanceMs(1);
    Grid->AutoRefreshTimerTimer();
    EXPECT_EQ(Grid->RefreshNodeCount(), 1u) << "2000 ms old goes";
    Grid->DeleteNode(Grid->GetLast());
    EXPECT_EQ(Grid->RefreshNodeCount(), 0u) << "a deleted row is forgotten";
    EXPECT_EQ(Grid->Freed, 1);
}

// A reload keeps the rows still wanted where they stand (no new rows for them), drops the others through
// the free-node handler and puts out every highlight; a refill that throws still ends the update bracket.
TEST_F(ControllerTest, AReloadSweepsTheRowsItDidNotReach) {
    Grid->Reload({1, 3, 7});
    EXPECT_EQ(Grid->Orders(), (std::vector<int>{0, 1, 3, 4, 5})) << "the 2 went, the 7 came last";
    EXPECT_EQ(Grid->Freed, 1);
    EXPECT_EQ(Grid->Highlights(), (std::vector<double>(5, 0.0)));
    EXPECT_EQ(Grid->UpdateCount(), 0);

    Grid->BeginUpdate();
    EXPECT_THROW(Grid->ReloadStampedRows(&TNumberRow::Stamp, [] { throw std::runtime_error("refill"); }),
                 std::runtime_error);
    EXPECT_EQ(Grid->UpdateCount(), 1) << "only the reload's own bracket ends";
    Grid->EndUpdate();
    EXPECT_TRUE(Tree->viewport()->updatesEnabled());
    Grid->Reload({});
    EXPECT_EQ(Grid->NodeCount(), 0);
}

TEST_F(ControllerTest, ColumnsSaveAndLoad) {
    TJson saved;
    Grid->SaveColumns(saved);
    EXPECT_EQ(saved["2"], (TJson{{"ColIdx", 2}, {"Width", 40}, {"ColPos", 2}}));
    // Entries with a column index outside the columns are skipped; a fixed-width column keeps its width.
    TJson layout = TJson::object();
    layout["0"] = {{"ColIdx", 0}, {"Width", 120}, {"ColPos", 3}};
    layout["2"] = {{"ColIdx", 2}, {"Width", 99}, {"ColPos", 0}};
    layout["x"] = {{"ColIdx", -1}, {"Width", 10}, {"ColPos", 1}};
    layout["y"] = {{"ColIdx", 4}, {"Width", 10}, {"ColPos", 1}};
    int changed = 0;
    Grid->OnHeaderChanged = [&](TVirtualStringTree*) { ++changed; };
    Grid->LoadColumns(layout, true);
    EXPECT_EQ(Tree->ColumnWidth(0), 80) << "widths ignored";
    EXPECT_EQ(Tree->ColumnPosition(0), 3);
    EXPECT_EQ(Tree->ColumnPosition(2), 0);
    Grid->LoadColumns(layout, false);
    EXPECT_EQ(Tree->ColumnWidth(0), 120);
    EXPECT_EQ(Tree->ColumnWidth(2), 40) << "not resizable";
    EXPECT_EQ(changed, 0) << "no header-changed events while restoring";
    Tree->header()->resizeSection(1, 70);
    EXPECT_EQ(changed, 1);
}

TEST_F(ControllerTest, ChangeFontScalesRowsAndColumns) {
    ASSERT_EQ(Tree->font().pixelSize(), 12);
    Grid->ChangeFont("굴림", 18);
    EXPECT_EQ(Tree->font().pixelSize(), 18);
    EXPECT_EQ(Tree->DefaultNodeHeight(), 36);
    EXPECT_EQ(Tree->ColumnWidth(0), 120);
    EXPECT_EQ(Tree->ColumnWidth(3), 75);
}

}  // namespace

// Two levels: children sort among themselves, walks go depth first, hidden and collapsed rows are
// skipped by the visible walk, a removed row takes its children (freed first), and a bulk load reaches
// the view as one reset.
TEST_F(ControllerTest, ChildRowsSortWalkHideAndGoWithTheirParent) {
    Grid->Clear();
    Grid->Freed = 0;
    Tree->setRootIsDecorated(true);
    Tree->setItemsExpandable(true);
    const auto add = [&](PVirtualNode AParent, int AValue) {
        auto row = std::make_shared<TNumberRow>();
        row->Value = AValue;
        return Grid->AddChild(AParent, row);
    };
    PVirtualNode a = add(nullptr, 2), b = add(nullptr, 1);
    PVirtualNode a3 = add(a, 3), a1 = add(a, 1), b5 = add(b, 5);
    const auto values = [&] {
        std::vector<int> v;
        for (PVirtualNode n : Grid->AllNodes()) v.push_back(TVSTBase::NodeData<TNumberRow>(n)->Value);
        return v;
    };
    EXPECT_EQ(Grid->TotalCount(), 5);
    EXPECT_EQ(Grid->NodeCount(), 2);
    Grid->SortVST(true);
    EXPECT_EQ(values(), (std::vector<int>{1, 5, 2, 1, 3}));
    EXPECT_EQ(Grid->GetLast(), a3);
    EXPECT_EQ(Grid->GetPrevious(a), b5);
    EXPECT_EQ(Grid->GetPrevious(a1), a);
    EXPECT_EQ(a1->Parent, a);

    Grid->FullExpand();
    EXPECT_EQ(Grid->GetNextVisible(b), b5);
    Grid->SetFiltered(b5, true);
    EXPECT_TRUE(Tree->isRowHidden(b5->Index, Tree->model()->index(b->Index, 0)));
    EXPECT_EQ(Grid->GetNextVisible(b), a);
    Grid->SetExpanded(a, false);
    EXPECT_EQ(Grid->GetNextVisible(a), nullptr) << "children of a collapsed row are not visible";
    EXPECT_EQ(Grid->GetVisibleChildCount(b), 0);

    Grid->DeleteNode(a);
    EXPECT_EQ(Grid->Freed, 3) << "the row and both children";
    EXPECT_EQ(values(), (std::vector<int>{1, 5}));
    Grid->DeleteChildren(b);
    EXPECT_EQ(Grid->TotalCount(), 1);

    int resets = 0, inserts = 0;
    QObject::connect(Tree->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(Tree->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    Grid->BeginBulkAdd();
    for (int v = 0; v < 10; ++v) add(add(nullptr, v), v);
    Grid->EndBulkAdd();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(inserts, 0);
    EXPECT_EQ(Grid->TotalCount(), 21);
    EXPECT_EQ(Tree->model()->rowCount(Tree->model()->index(3, 0)), 1);
}
