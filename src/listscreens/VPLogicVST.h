#pragma once
// The chart-capture signal list (VPLogicItems, data id 12) as a live grid in the standard layout. Unlike
// the supply/demand grid, an update restarts a row's highlight, and the "show filtered" switch shows
// every row whatever the search text.

#include <functional>
#include <memory>
#include <vector>

#include "datastore/LogicItems.h"
#include "foundation/MessageManager.h"
#include "gridkit/StockRecordVST.h"

namespace varnok {

using TVPLogicItem = TCustomItem<TVPLogicData>;
using TVPLogicVSTClick = TStockRecordVST<TStockListVST, TVPLogicItem>::TClick;

class TVPLogicVST : public TStockRecordVST<TStockListVST, TVPLogicItem> {
  public:
    explicit TVPLogicVST(TVirtualStringTree* AVST);

    void AddOrUpdate(const std::shared_ptr<TVPLogicItem>& AItem, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Remove;
    void Remove(const std::shared_ptr<TVPLogicItem>& AItem);
    void LoadData();
    void LoadData(const TVPLogicItems& AItems);

  protected:
    const TLogicResult* RowLogicResult(const TStockRow& ARow) const override;
    bool HasNameMark(const TStockRow& ARow) const override;
    std::string RowItemJson(const TStockRow& ARow) const override;
    bool ShowFilteredShowsAll() const override { return true; }
};

}  // namespace varnok
