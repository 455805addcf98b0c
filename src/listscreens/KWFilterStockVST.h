#pragma once
// The stocks a partner's search formula has caught (data id 242), one row per hit (partner, formula,
// stock), newest signal first (a stock leaving the master keeps its hits' rows until the next load): the
// standard stock columns with the three scores, the signal's time, the change since the signal and, for the
// administrator, the partner's and the formula's names.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "gridkit/StockRecordVST.h"
#include "itemlists/KWFilterLists.h"

namespace varnok {

namespace kwcol {
inline constexpr int TotalScore = 33, ChartScore = 34, SPScore = 35, SignalTime = 39, SignalPercnt = 40,
                     ExpName = 41, FilterName = 42;
inline constexpr int Count = 43;
}  // namespace kwcol

// A row's own record: a copy of the hit and the names it is shown under.
struct TKWFilterStockNode {
    int No = 0;  // the row count right after the row was added
    TKWFilterStockData Data;
    std::string ExpName;
    std::string KWFilterName;
};

class TKWFilterStockVST : public TStockRecordVST<TStockListVST> {
  public:
    explicit TKWFilterStockVST(TVirtualStringTree* AVST);

    // --- what the grid shows
    const std::string& ExpId() const { return FExpId; }
    void SetExpId(const std::string& AValue) { FExpId = AValue; }
    int KWFilterId() const { return FKWFilterId; }
    void SetKWFilterId(int AValue) { FKWFilterId = AValue; }
    const std::string& KWFilterName() const { return FKWFilterName; }
    void SetKWFilterName(const std::string& AValue) { FKWFilterName = AValue; }
    bool IsAdminMode() const { return FIsAdminMode; }
    // The administrator sees every hit, with the partner's and the formula's names.
    void SetIsAdminMode(bool AValue);
    // Every hit in administrator mode; otherwise the hits of the grid's partner and formula.
    bool Shows(const TKWFilterStockData& AData) const;

    // --- rows (keyed by the hit's key "partner|formula|code|")
    // Nothing for a stock the master does not know. The hit's row takes the record (its highlight
    // stays); a new row is highlighted when asked and sorted in.
    void AddOrUpate(const TKWFilterStockData& AData, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Exists;
    using TStockListVST::Remove;
    // Mark and sweep over the list, with the hits the grid shows.
    void LoadData();
    void UpdateColumnSettings();
    static const TKWFilterStockNode* RowNode(const TStockRow* ARow) {
        return ARow ? static_cast<const TKWFilterStockNode*>(ARow->Item.get()) : nullptr;
    }

    // --- handlers
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTGetHint(PVirtualNode ANode, int AColumn, std::string& AHintText) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    bool SortsWithoutColumn() const override { return true; }

  protected:
    bool GreyWarnedNames() const override { return true; }
    // Rows are keyed by the hit: the filter looks at the stock's own code and name.
    bool RowMatches(const TStockRow& ARow) const override;
    std::string RowItemJson(const TStockRow& ARow) const override;

  private:
    std::string FExpId;
    int FKWFilterId = 0;
    std::string FKWFilterName;
    bool FIsAdminMode = false;
};

// The designed grid: 43 columns, rows and header 24 high; shown in this order "파트너명", "검색식명"
// (administrator mode only), "시간", "종목명", "등락률", "일봉", "현재가", "검출(%)", "외국계", "외국인",
// "기관", "거래량", "종합", "수급", "차트".
TVirtualStringTree* NewKWFilterStockTree(QWidget* AParent = nullptr);

// "HH:NN" for a time of today, else "M월 D일".
std::string KWSignalTimeText(TDateTime ASignalTime, TDateTime AToday);

}  // namespace varnok
