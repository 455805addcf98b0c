#pragma once
// The new highs of one period (26, 52 or 260 weeks) as a two-level grid: the group "신고가" (at a new
// high) above "임박" (near one), each with its stocks. Rows are keyed "<type ordinal>|<code>" ("0|" and
// "1|" for the two title rows). While FilterDup is on, the 26- and 52-week grids hide the stocks that
// the five-year list of the same group holds too.

#include <functional>
#include <memory>
#include <string>

#include "datastore/HPriceItems.h"
#include "listscreens/PickListVST.h"

namespace varnok {

namespace hpricecol {
inline constexpr int Total = 33, Chart = 34, SP = 35, W260 = 36, W260Date = 37;
}

// The colour of a stock's name while it is in all three lists of its group.
inline constexpr TColor kAllPeriodsColor = 0x00C4DCF9;

struct THPriceRow : TPickRow {
    THPriceType HPriceType = THPriceType::htHighest;
    std::string TitleName;
};

using THPriceVSTClick = std::function<void(THPricePeriodType AHPricePeriodType, THPriceType AHPriceType,
                                           const std::shared_ptr<TStockItem>& AStockItem, bool AIsManual)>;

// The designed grid of a tab: 38 columns; shown 0, 5, 6, 7, 8, 2, 3, 4; sorted by column 5 descending.
TVirtualStringTree* NewHPriceTree(QWidget* AParent = nullptr);

class THPriceVST : public TPickListVST {
  public:
    THPriceVST(TVirtualStringTree* AVST, THPricePeriodType AHPricePeriodType);

    // The row key of a group and a stock ("0|" for the "신고가" title).
    static std::string Key(THPriceType AHPriceType, const std::string& AStockCode);

    void AddOrUpdate(THPriceType AHPriceType, const std::string& AStockCode, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Remove;
    // The row of a key (a stock row, or a title row with its stocks).
    void RemoveKey(const std::string& AKey);
    void Remove(const std::shared_ptr<TStockItem>& AStockItem) { RemoveStockRows(AStockItem); }
    void LoadData();
    // Shows or hides the diagnostic columns 9, 16 to 25 and 30 to 37.
    void ToggleDebugHeaderVisible() override;
    void ToggleShowPercent() { FShowPercent = !FShowPercent; }
    void DebugLogs(const std::string&) override {}

    THPricePeriodType HPricePeriodType() const { return FHPricePeriodType; }
    bool FilterDup() const { return FFilterDup; }
    void SetFilterDup(bool AValue);
    bool ShowPercent() const { return FShowPercent; }
    bool DebugHeaderVisible() const { return FDebugHeaderVisible; }
    static THPriceRow* PriceRow(PVirtualNode ANode) { return static_cast<THPriceRow*>(Row(ANode)); }

    THPriceVSTClick OnClick;

    bool SortsWithoutColumn() const override { return true; }
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;

  protected:
    std::string TitleText(const TPickRow& ARow) const override;
    int CompareTitles(const TPickRow& ARow1, const TPickRow& ARow2) const override;
    bool OwnCellText(const TPickRow& ARow, int AColumn, std::string& ACellText,
                     std::string& AStaticText) const override;
    bool OwnCompare(const TPickRow& ARow1, const TPickRow& ARow2, int AColumn, int& AResult) const override;
    bool IsDuplicate(const TPickRow& ARow) const override;
    bool CountsNonDuplicates() const override { return true; }
    bool IsBoldColumn(int) const override { return false; }
    bool GreyWarnedNames() const override { return false; }
    bool HasFifthRowLine() const override { return false; }
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override;

  private:
    void FocusFirstTitle();

    THPricePeriodType FHPricePeriodType;
    bool FFilterDup = false;
    bool FShowPercent = false;
    bool FDebugHeaderVisible = false;
    std::string FFocusKey;
};

}  // namespace varnok
