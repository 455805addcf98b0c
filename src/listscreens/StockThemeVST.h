#pragma once
// One theme group of the theme store as a two-level grid: a title row per theme, in rank order whatever
// the sort direction, with the theme's stocks as its children in the standard stock-row columns. The
// grid is rebuilt whenever the store reads a new theme list, re-sorted when the store recalculates, and
// a stock that leaves the stock master leaves every theme row it was under.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "datastore/StockThemes.h"
#include "gridkit/StockListVST.h"
#include "listscreens/NodeType.h"

namespace varnok {

// A row of the theme grid: a title row carries its theme, a stock row also its theme item and stock
// (StockCode is the stock's code; the rows are recorded under Key).
struct TStockThemeRow : TStockRow {
    TNodeType NodeType = TNodeType::ntStock;
    std::shared_ptr<TStockTheme> Theme;
    std::shared_ptr<TStockThemeItem> ThemeItem;
    std::string Key;  // the theme id of a title row, the theme item's id of a stock row
};

using TStockThemeVSTClick =
    std::function<void(const std::shared_ptr<TStockItem>& AStockItem, bool AIsManual)>;

// The designed theme tree: the standard columns (column 1 headed "외국인+기관"), shown in the order
// 0, 5, 6, 7, 8, 2, 3, 4, sorted by column 5 descending.
TVirtualStringTree* NewStockThemeTree(QWidget* AParent = nullptr);

class TStockThemeVST : public TStockListVST {
  public:
    TStockThemeVST(TVirtualStringTree* AVST, const std::string& AStockThemesId);

    void LoadData();
    void AddOrUpdate(const std::shared_ptr<TStockThemeItem>& AItem, bool AUpdateHighlightTimeStamp);
    // Every stock row of the stock, in every theme.
    void Remove(const std::shared_ptr<TStockItem>& AStockItem);
    // The stock row of a theme item id.
    void RemoveThemeItem(const std::string& AThemeId);
    void ClearAll();
    using TStockListVST::Filter;
    void Filter() override;
    void ToggleShowPercent() { FShowPercent = !FShowPercent; }

    // --- properties
    static TStockThemeRow* ThemeRow(PVirtualNode ANode) { return static_cast<TStockThemeRow*>(Row(ANode)); }
    std::shared_ptr<TStockItem> FocusedItem() const;
    int StockCount() const { return static_cast<int>(FDic.size()); }
    const std::string& StockThemesId() const { return FStockThemesId; }
    const std::shared_ptr<TStockThemes>& StockThemes() const { return FStockThemes; }
    TStockThemesType StockThemesType() const;
    bool ShowPercent() const { return FShowPercent; }
    const std::string& FocusThemeName() const { return FFocusThemeName; }
    // Stores the theme id and focuses that theme at once (or at the load that fills an empty tree).
    void SetFocusThemeName(const std::string& AValue);
    PVirtualNode ThemeNode(const std::string& AThemeId) const;
    PVirtualNode ItemNode(const std::string& AThemeItemId) const;

    TStockThemeVSTClick OnClick;

    // --- handlers
    void VSTFreeNode(PVirtualNode ANode) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;

    // The fill of a title row for its theme's change rate.
    static TColor TitleColor(double AChangeRatePercnt);

  protected:
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override;
    bool KeepsItems() const override { return false; }
    bool HasFifthRowLine() const override { return false; }
    TColor StaticTextColor() const override { return clBlack; }

  private:
    void FocusTheme();
    void SpanTitle(PVirtualNode ANode);
    void TitleText(const TStockThemeRow& ARow, std::string& ACellText, std::string& AStaticText) const;

    std::string FStockThemesId;
    std::shared_ptr<TStockThemes> FStockThemes;
    std::unordered_map<std::string, PVirtualNode> FThemeDic;
    bool FShowPercent = true;
    std::string FFocusThemeName;
    bool FLoading = false;
};

}  // namespace varnok
