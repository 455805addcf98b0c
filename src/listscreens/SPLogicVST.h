#pragma once
// The supply/demand signal list (SPLogicItems, data id 10) as a live grid: one row per signalled stock
// that the stock master knows, highlighted for a minute when it appears, re-sorted every 30 seconds,
// filtered by the search text and reloaded by mark and sweep.

#include <functional>
#include <memory>
#include <vector>

#include "datastore/LogicItems.h"
#include "foundation/MessageManager.h"
#include "gridkit/StockRecordVST.h"

namespace varnok {

using TSPLogicItem = TCustomItem<TSPLogicData>;
using TSPLogicVSTOnClick = TStockRecordVST<TStockListVST, TSPLogicItem>::TClick;

class TSPLogicVST : public TStockRecordVST<TStockListVST, TSPLogicItem> {
  public:
    explicit TSPLogicVST(TVirtualStringTree* AVST);

    void AddOrUpdate(const std::shared_ptr<TSPLogicItem>& AItem, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Remove;
    void Remove(const std::shared_ptr<TSPLogicItem>& AItem);
    void LoadData();
    void LoadData(const TSPLogicItems& ASPLogics);
    TTopSPType TopSPType() const { return FTopSPType; }

  protected:
    TSPData RowOrderSPData(const TStockRow& ARow) const override;
    const TLogicResult* RowLogicResult(const TStockRow& ARow) const override;
    bool IsBoldSPColumn(int AStdColumn) const override {
        return AStdColumn == stdcol::M || AStdColumn == stdcol::F;
    }
    bool HasNameMark(const TStockRow& ARow) const override;
    std::string RowItemJson(const TStockRow& ARow) const override;

  private:
    TTopSPType FTopSPType = TTopSPType::tsFK;
};

}  // namespace varnok
