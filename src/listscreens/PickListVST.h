#pragma once
// What the partner pick grids share (top picks, stock compression, new highs): stock rows without a
// signal item, whose supply/demand columns show and order by the stock's own figures; names of stocks
// under a market warning painted apart; and, for the grids grouped under title rows, the title rows
// themselves: never filtered, filled and lined, bold, the group's text in the first column.
//
// A row is keyed in its grid's dictionary by its own key (a stock row in FDic, a title row in
// FTitleDic); StockCode is always the stock's code, which the text filter looks at.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gridkit/StockListVST.h"
#include "listscreens/NodeType.h"

namespace varnok {

struct TPickRow : TStockRow {
    TNodeType NodeType = TNodeType::ntStock;
    std::string Key;
};

using TPickVSTClick = std::function<void(const std::shared_ptr<TStockItem>& AStockItem, bool AIsManual)>;

// The fill of a title row (the theme grid's for a theme at 0 %).
inline constexpr TColor kTitleRowColor = 0x0095F3FE;
// A title row's cell: filled, with a grey line along its top and bottom edges.
void PaintTitleRowCell(TCanvas& ATargetCanvas, TColor AFill, const TRect& ACellRect);

// A designed grid grouped under title rows: rows and header 24 high, no expand buttons and no
// indentation (the screens open and close the groups), sorted by the change rate descending.
TVirtualStringTree* NewGroupedTree(std::vector<TVSTColumn> AColumns, QWidget* AParent);

// The pick lists' score order: the total scores, then the change rates.
int CompareScoreOrder(const TStockItem& A, const TStockItem& B);

class TPickListVST : public TStockListVST {
  public:
    explicit TPickListVST(TVirtualStringTree* AVST);

    static TPickRow* PickRow(PVirtualNode ANode) { return static_cast<TPickRow*>(Row(ANode)); }
    static bool IsTitle(PVirtualNode ANode) {
        const TPickRow* row = PickRow(ANode);
        return row && row->NodeType == TNodeType::ntTitle;
    }
    // The focused row's stock; null on a title row or without a focused row.
    std::shared_ptr<TStockItem> FocusedItem() const;
    PVirtualNode StockNode(const std::string& AKey) const { return NodeOfCode(AKey); }
    PVirtualNode TitleNode(const std::string& AKey) const;
    // Stock rows (the size of the stock-row dictionary).
    int StockCount() const { return static_cast<int>(FDic.size()); }
    // Every stock row of the stock, under every title.
    void RemoveStockRows(const std::shared_ptr<TStockItem>& AStockItem);
    // Every row, both dictionaries emptied, in one update bracket.
    void ClearAll();
    // Puts the columns in that display order (the first at position 0).
    void SetColumnOrder(const std::vector<int>& AColumns);

    using TStockListVST::Filter;
    // Stock rows only: title rows are never hidden.
    void Filter() override;

    // --- handlers
    void VSTFreeNode(PVirtualNode ANode) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;

  protected:
    // --- what each grid supplies
    // A whole rebuild in one update bracket: every row goes, AFill adds the rows (the view learns of
    // them at once), then every group opens, the rows are filtered and sorted, and AAfterSort runs.
    void RebuildRows(const std::function<void()>& AFill, const std::function<void()>& AAfterSort = {});

    // A title row's text in the first column.
    virtual std::string TitleText(const TPickRow&) const { return {}; }
    // The order of two title rows (the grid's own, whatever the header says).
    virtual int CompareTitles(const TPickRow&, const TPickRow&) const { return 0; }
    // The grid's own columns (past the standard ones): true when the grid answered for the column.
    virtual bool OwnCellText(const TPickRow&, int /*AColumn*/, std::string& /*ACellText*/,
                             std::string& /*AStaticText*/) const {
        return false;
    }
    virtual bool OwnCompare(const TPickRow&, const TPickRow&, int /*AColumn*/, int& /*AResult*/) const {
        return false;
    }
    // Whether a stock row that the text keeps is hidden as a duplicate of another list.
    virtual bool IsDuplicate(const TPickRow&) const { return false; }
    // What the visible count counts: the rows left shown, or the rows that are no duplicates.
    virtual bool CountsNonDuplicates() const { return false; }
    // Bold columns besides the standard ones.
    virtual bool IsBoldColumn(int AColumn) const { return AColumn == 33; }
    // Whether the IM and IH flags and a market warning colour the name.
    bool GreyWarnedNames() const override { return true; }
    TColor NameFontColor(const TStockItem& AStockItem) const override;
    bool KeepsItems() const override { return false; }
    bool ShowFilteredShowsAll() const override { return true; }
    // The row callback's stock: null on a title row.
    static std::shared_ptr<TStockItem> RowStock(PVirtualNode ANode);

    std::unordered_map<std::string, PVirtualNode> FTitleDic;
    bool FLoading = false;  // a whole load in progress: no per-row sort, filter or expansion
};

}  // namespace varnok
