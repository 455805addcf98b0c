/*
 * Runs a two-level grid in which title rows stand over stock rows. RebuildRows drives a refill: it
 * clears the tree, lets the caller add rows, then expands, filters and sorts them. Two maps, one
 * for titles and one for stocks, point from keys to nodes and must follow the life of those nodes.
 * The handlers treat title rows themselves and offer stock cells and comparisons to the
 * OwnCellText and OwnCompare hooks before falling back on the standard stock grid.
 */
#include "listscreens/PickListVST.h"

#include "datastore/StockItem.h"
#include "foundation/FlagHold.h"
#include "gridkit/VSTPaint.h"

namespace varnok {

namespace {
template <class T>
int Cmp(const T& A, const T& B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}
}  // namespace

// The change rate decides only between equal scores: 80 points at 1% ranks above 70 points at 5%,
// while at 80 points each the 5% stock is the greater.
int CompareScoreOrder(const TStockItem& A, const TStockItem& B) {
    const int byScore = Cmp(A.StockScoreData().TotalScore(), B.StockScoreData().TotalScore());
    return byScore != 0 ? byScore : Cmp(A.ChangeRatePercnt(), B.ChangeRatePercnt());
}

void PaintTitleRowCell(TCanvas& ATargetCanvas, TColor AFill, const TRect& ACellRect) {
    MyPaintBG(ATargetCanvas, AFill, ACellRect);
    ATargetCanvas.PenColor = 0x00A2A2A2;
    ATargetCanvas.PenWidth = 1;
    ATargetCanvas.PenStyle = Qt::SolidLine;
    ATargetCanvas.MoveTo(ACellRect.Left, ACellRect.Top);
    ATargetCanvas.LineTo(ACellRect.Right, ACellRect.Top);
    // One pixel up from Bottom keeps the lower line inside the cell.
    ATargetCanvas.MoveTo(ACellRect.Left, ACellRect.Bottom - 1);
    ATargetCanvas.LineTo(ACellRect.Right, ACellRect.Bottom - 1);
}

TVirtualStringTree* NewGroupedTree(std::vector<TVSTColumn> AColumns, QWidget* AParent) {
    auto* tree = new TVirtualStringTree(std::move(AColumns), AParent);
    tree->SetDefaultNodeHeight(24);
    tree->SetHeaderHeight(24);
    tree->SetSortColumn(stdcol::ChangeRate);
    tree->SetSortDirection(sdDescending);
    tree->setRootIsDecorated(false);
    // Stops the user from folding a group; FullExpand in RebuildRows still opens them from code.
    tree->setItemsExpandable(false);
    tree->setIndentation(0);
    return tree;
}

TPickListVST::TPickListVST(TVirtualStringTree* AVST) : TStockListVST(AVST, TStockRowLayout::srlStandard) {}

// Null for a title row, so callers can treat any node alike.
std::shared_ptr<TStockItem> TPickListVST::RowStock(PVirtualNode ANode) {
    const TPickRow* row = PickRow(ANode);
    return row && row->NodeType == TNodeType::ntStock ? row->StockItem : nullptr;
}

std::shared_ptr<TStockItem> TPickListVST::FocusedItem() const {
    return RowStock(FocusedNode());
}

PVirtualNode TPickListVST::TitleNode(const std::string& AKey) const {
    const auto it = FTitleDic.find(AKey);
    return it == FTitleDic.end() ? nullptr : it->second;
}

void TPickListVST::RemoveStockRows(const std::shared_ptr<TStockItem>& AStockItem) {
    if (FIsDestroying || !AStockItem) return;
    const TVSTUpdateScope update(*this);
    // A stock may have several rows. They are collected first because deleting a node during the
    // walk would take away the one GetPrevious steps from.
    std::vector<PVirtualNode> gone;
    for (PVirtualNode node = GetLast(); node; node = GetPrevious(node)) {
        const TPickRow* row = PickRow(node);
        if (row && row->NodeType == TNodeType::ntStock && row->StockItem == AStockItem) gone.push_back(node);
    }
    for (PVirtualNode node : gone) DeleteNode(node);  // the free-node handler drops the entries
}

void TPickListVST::ClearAll() {
    const TVSTUpdateScope update(*this);
    Clear();
    // The maps hold bare node pointers; an entry left behind would let TitleNode hand out a freed
    // node.
    FDic.clear();
    FTitleDic.clear();
}

void TPickListVST::RebuildRows(const std::function<void()>& AFill, const std::function<void()>& AAfterSort) {
    const TVSTUpdateScope update(*this);
    ClearAll();
    {
        // Bulk adding and the loading flag end with this block, before the rows are expanded,
        // filtered and sorted.
        const TVSTBulkAddScope bulk(*this);
        const TFlagHold loading(FLoading);
        AFill();
    }
    FullExpand();
    Filter();
    SortVST(true);
    // Runs after the sort, so an arrangement made by the callback is not undone by it.
    if (AAfterSort) AAfterSort();
    RefreshTreeview();
}

// Goes through the positions in ascending order, so placing a column does not shift those already
// placed. From the order 0 to 4, {4, 1} gives 4, 1, 0, 2, 3.
void TPickListVST::SetColumnOrder(const std::vector<int>& AColumns) {
    if (TVirtualStringTree* vst = VST())
        for (size_t i = 0; i < AColumns.size(); ++i) vst->SetColumnPosition(AColumns[i], static_cast<int>(i));
}

void TPickListVST::Filter() {
    if (!VST()) return;
    const TVSTUpdateScope update(*this);
    int hidden = 0, counted = 0;
    const bool countNonDuplicates = CountsNonDuplicates();
    // Title rows are passed over, so a title stays even when every stock under it is hidden.
    for (PVirtualNode node : AllNodes()) {
        const TPickRow* row = PickRow(node);
        if (!row || row->NodeType == TNodeType::ntTitle || !row->StockItem) continue;
        const bool duplicate = IsDuplicate(*row);
        bool hide = !FFilterText.empty() && !RowMatches(*row);
        if (!hide) hide = duplicate;
        if (ShowFilteredNodes()) hide = false;
        SetFiltered(node, hide);
        if (hide) ++hidden;
        // Take 10 stock rows, 2 of them duplicates, with a filter text matching 3 of the other 8:
        // 7 are hidden, and the count is 3, or 8 when non-duplicates are counted. With filtered
        // rows shown, none are hidden and the count is 10 or 8.
        if (countNonDuplicates ? !duplicate : !hide) ++counted;
    }
    FFilteredCount = hidden;
    FNormalVisibleCount = counted;
}

TColor TPickListVST::NameFontColor(const TStockItem& AStockItem) const {
    if (GreyWarnedNames()) {
        // One copy serves both flags, so they come from the same reading. This test precedes the
        // state test, so its colour wins when both apply.
        const TStockData data = AStockItem.StockData();
        if (AStockItem.IsManaged() || AStockItem.IsSuspended() || data.IM || data.IH) return 0x00A05000;
        if (AStockItem.StockState() != TStockState::ssNone) return 0x00999999;
    }
    return TStockListVST::NameFontColor(AStockItem);
}

// ---- handlers

void TPickListVST::VSTFreeNode(PVirtualNode ANode) {
    TPickRow* row = PickRow(ANode);
    if (!row) return;
    auto& dic = row->NodeType == TNodeType::ntTitle ? FTitleDic : FDic;
    const auto it = dic.find(row->Key);
    // The entry goes only if it still points to this node; a newer row under the same key keeps
    // its own.
    if (it != dic.end() && it->second == ANode) dic.erase(it);
    row->StockItem.reset();
    row->Item.reset();
}

void TPickListVST::VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) {
    AResult = 0;
    const TPickRow* r1 = PickRow(ANode1);
    const TPickRow* r2 = PickRow(ANode2);
    // A title and a stock row compare as equal; only rows of one kind are ordered against each
    // other.
    if (!r1 || !r2 || r1->NodeType != r2->NodeType) return;
    if (r1->NodeType == TNodeType::ntTitle) {
        AResult = CompareTitles(*r1, *r2);
        return;
    }
    if (!r1->StockItem || !r2->StockItem) return;
    if (!OwnCompare(*r1, *r2, AColumn, AResult))
        TStockListVST::VSTCompareNodes(ANode1, ANode2, AColumn, AResult);
}

void TPickListVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                                  std::string& AStaticText) {
    const TPickRow* row = PickRow(ANode);
    if (!row) return;
    if (row->NodeType == TNodeType::ntTitle) {
        // A title has text in the name column alone and leaves the other cells as they came in.
        if (AColumn == stdcol::Name) ACellText = TitleText(*row);
        return;
    }
    if (!row->StockItem) return;
    if (!OwnCellText(*row, AColumn, ACellText, AStaticText))
        TStockListVST::VSTGetCellText(ANode, AColumn, ACellText, AStaticText);
}

void TPickListVST::VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                TVSTTextType ATextType) {
    const TPickRow* row = PickRow(ANode);
    if (!row) return;
    if (row->NodeType == TNodeType::ntTitle) {
        MyPaintFontBold(&ATargetCanvas);
        ATargetCanvas.FontColor = clBlack;
        return;
    }
    TStockListVST::VSTPaintText(ATargetCanvas, ANode, AColumn, ATextType);
    // Bold is added after the base has set up the font, so the base cannot undo it, and static
    // text is left out.
    if (ATextType == TVSTTextType::ttNormal && row->StockItem && IsBoldColumn(AColumn))
        MyPaintFontBold(&ATargetCanvas);
}

void TPickListVST::VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                                      const TRect& ACellRect, TRect& AContentRect) {
    const TPickRow* row = PickRow(ANode);
    if (!row) return;
    if (row->NodeType == TNodeType::ntTitle)
        PaintTitleRowCell(ATargetCanvas, kTitleRowColor, ACellRect);
    else
        TStockListVST::VSTBeforeCellPaint(ATargetCanvas, ANode, AColumn, ACellRect, AContentRect);
}

}  // namespace varnok
