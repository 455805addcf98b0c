#pragma once
// One of the three top supply/demand lists (data ids 30, 32, 34) as a live grid. Its rows hold only
// their stocks; it follows the data-id messages of its own list and ranks by that list's figure.

#include <functional>
#include <memory>
#include <vector>

#include "datastore/DataItems.h"
#include "foundation/DataTypesSP.h"
#include "foundation/MessageManager.h"
#include "gridkit/StockListVST.h"

namespace varnok {

using TTopSPVSTOnClick = std::function<void(const std::shared_ptr<TStockItem>& AStockItem, bool AIsManual)>;
using TTopSPVSTDblClick = std::function<void(const std::shared_ptr<TStockItem>& AStockItem)>;

class TTopSPVST : public TStockListVST {
  public:
    TTopSPVST(TVirtualStringTree* AVST, TTopSPType ATopSPType);
    ~TTopSPVST() override;

    void AddOrUpdate(const std::shared_ptr<TStockItem>& AStockItem, bool AUpdateHighlightTimeStamp);
    void AddOrUpdate(const std::string& AStockCode, bool AUpdateHighlightTimeStamp);
    void LoadData();
    void DebugLogs(const std::string&) override {}
    TTopSPType TopSPType() const { return FTopSPType; }
    int DataId() const { return TopSPTypeToDataId(FTopSPType); }
    // The list behind the grid.
    TTopSPItems& Items() const;
    std::shared_ptr<TStockItem> FocusedItem() const;

    TTopSPVSTOnClick OnClick;
    TTopSPVSTDblClick OnDblClick;  // never called

  protected:
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override;
    bool IsBoldSPColumn(int AStdColumn) const override;
    bool KeepsItems() const override { return false; }

  private:
    TTopSPType FTopSPType;
};

}  // namespace varnok
