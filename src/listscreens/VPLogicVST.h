#pragma once
// The chart-capture signal list (VPLogicItems, data id 12) as a live grid in the standard layout. Unlike
// the supply/demand grid, an update restarts a row's highlight, and the "show filtered" switch shows
// every row whatever the search text.

#include <functional>
#include <memory>
#include <vector>

#include "datastore/LogicItems.h"
#include "foundation/MessageManager.h"
#include "gridkit/StockListVST.h"

namespace varnok {

using TVPLogicItem = TCustomItem<TVPLogicData>;
using TVPLogicVSTClick = std::function<void(const std::shared_ptr<TStockItem>& AStockItem,
                                            const std::shared_ptr<TVPLogicItem>& AItem, bool AIsManual)>;
using TVPLogicVSTDblClick = TVPLogicVSTClick;

class TVPLogicVST : public TStockListVST {
  public:
    explicit TVPLogicVST(TVirtualStringTree* AVST);
    ~TVPLogicVST() override;

    void AddOrUpdate(const std::shared_ptr<TVPLogicItem>& AItem, bool AUpdateHighlightTimeStamp);
    using TStockListVST::Remove;
    void Remove(const std::shared_ptr<TVPLogicItem>& AItem);
    void LoadData();
    void LoadData(const TVPLogicItems& AItems);
    std::shared_ptr<TVPLogicItem> FocusedItem() const;

    TVPLogicVSTClick OnClick;
    TVPLogicVSTDblClick OnDblClick;  // never called

  protected:
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override;
    const TLogicResult* RowLogicResult(const TStockRow& ARow) const override;
    bool HasNameMark(const TStockRow& ARow) const override;
    std::string RowItemJson(const TStockRow& ARow) const override;
    bool ShowFilteredShowsAll() const override { return true; }

  private:
    static std::shared_ptr<TVPLogicItem> ItemOf(const TStockRow* ARow);
};

}  // namespace varnok
