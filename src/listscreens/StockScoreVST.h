#pragma once
// One of the four score lists (total 22, chart 24, supply/demand 26, sharp rise 28) as a live stock
// grid: the standard stock-row columns and five score columns read from each stock's scores, the
// grid's own score painted as a coloured badge.

#include <functional>
#include <memory>
#include <string>

#include "foundation/DataTypesSP.h"
#include "gridkit/StockRecordVST.h"

namespace varnok {

namespace scorecol {
inline constexpr int Total = 33, Chart = 34, SP = 35, Score = 36, Change = 37;
}

using TStockScoreVSTClick = TStockRecordVST<TStockListVST>::TClick;

// The data id of the list a score type shows.
int StockScoreTypeToDataId(TStockScoreType AType);

// The designed score tree: the standard columns, 33 "종합점수", 34 "차트점수", 35 "수급점수", 36 "점수"
// and, for the sharp-rise list, 37 "상승"; shown: name, (rise), score, 3, 4, 5, 6, 7, 8; sorted by the
// score (the rise in the sharp-rise list), descending.
TVirtualStringTree* NewStockScoreTree(TStockScoreType AType, QWidget* AParent = nullptr);

class TStockScoreVST : public TStockRecordVST<TStockListVST> {
  public:
    TStockScoreVST(TVirtualStringTree* AVST, TStockScoreType AStockScoreType);

    void AddOrUpdate(const std::shared_ptr<TStockItem>& AItem, bool AUpdateHighlightTimeStamp);
    void AddOrUpdate(const std::string& AStockCode, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Remove;
    void Remove(const std::shared_ptr<TStockItem>& AItem);
    void LoadData();
    void DebugLogs(const std::string&) override {}

    TStockScoreType StockScoreType() const { return FStockScoreType; }
    int DataId() const { return StockScoreTypeToDataId(FStockScoreType); }
    // The items of the list behind the grid.
    int ItemCount() const;
    // The score of column 36 for a stock in this grid.
    double GridScore(const TStockItem& AStockItem) const;

    // --- handlers
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;

  protected:
    bool KeepsItems() const override { return false; }
    bool GreyWarnedNames() const override { return true; }

  private:
    TStockScoreType FStockScoreType;
};

}  // namespace varnok
