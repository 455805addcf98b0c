#pragma once
// One of the three top supply/demand lists (data ids 30, 32, 34) as a live grid. Its rows hold only
// their stocks; it follows the data-id messages of its own list and ranks by that list's figure.

#include <functional>
#include <memory>
#include <vector>

#include "datastore/DataItems.h"
#include "foundation/DataTypesSP.h"
#include "foundation/MessageManager.h"
#include "gridkit/StockRecordVST.h"

namespace varnok {

using TTopSPVSTOnClick = TStockRecordVST<TStockListVST>::TClick;

class TTopSPVST : public TStockRecordVST<TStockListVST> {
  public:
    TTopSPVST(TVirtualStringTree* AVST, TTopSPType ATopSPType);

    void AddOrUpdate(const std::shared_ptr<TStockItem>& AStockItem, bool AUpdateHighlightTimeStamp);
    void AddOrUpdate(const std::string& AStockCode, bool AUpdateHighlightTimeStamp);
    void LoadData();
    void DebugLogs(const std::string&) override {}
    TTopSPType TopSPType() const { return FTopSPType; }
    int DataId() const { return TopSPTypeToDataId(FTopSPType); }
    // The list behind the grid.
    TTopSPItems& Items() const;

  protected:
    bool IsBoldSPColumn(int AStdColumn) const override;
    bool KeepsItems() const override { return false; }

  private:
    TTopSPType FTopSPType;
};

}  // namespace varnok
