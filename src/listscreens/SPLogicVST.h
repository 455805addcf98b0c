#pragma once
// The supply/demand signal list (SPLogicItems, data id 10) as a live grid: one row per signalled stock
// that the stock master knows, highlighted for a minute when it appears, re-sorted every 30 seconds,
// filtered by the search text and reloaded by mark and sweep.

#include <functional>
#include <memory>
#include <vector>

#include "datastore/LogicItems.h"
#include "foundation/MessageManager.h"
#include "gridkit/StockListVST.h"

namespace varnok {

using TSPLogicItem = TCustomItem<TSPLogicData>;
using TSPLogicVSTOnClick = std::function<void(const std::shared_ptr<TStockItem>& AStockItem,
                                              const std::shared_ptr<TSPLogicItem>& AItem, bool AIsManual)>;
using TSPLogicVSTDblClick = TSPLogicVSTOnClick;

class TSPLogicVST : public TStockListVST {
  public:
    explicit TSPLogicVST(TVirtualStringTree* AVST);
    ~TSPLogicVST() override;

    void AddOrUpdate(const std::shared_ptr<TSPLogicItem>& AItem, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Remove;
    void Remove(const std::shared_ptr<TSPLogicItem>& AItem);
    void LoadData();
    void LoadData(const TSPLogicItems& ASPLogics);
    TTopSPType TopSPType() const { return FTopSPType; }
    std::shared_ptr<TSPLogicItem> FocusedItem() const;

    TSPLogicVSTOnClick OnClick;
    TSPLogicVSTDblClick OnDblClick;  // never called

  protected:
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override;
    TSPData RowOrderSPData(const TStockRow& ARow) const override;
    const TLogicResult* RowLogicResult(const TStockRow& ARow) const override;
    bool IsBoldSPColumn(int AStdColumn) const override {
        return AStdColumn == stdcol::M || AStdColumn == stdcol::F;
    }
    bool HasNameMark(const TStockRow& ARow) const override;
    std::string RowItemJson(const TStockRow& ARow) const override;

  private:
    static std::shared_ptr<TSPLogicItem> ItemOf(const TStockRow* ARow);

    TTopSPType FTopSPType = TTopSPType::tsFK;
};

}  // namespace varnok
