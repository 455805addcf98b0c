/*
 * Keeps a grid of stocks in step with a list keyed by stock code. Key events add single
 * highlighted rows, while LoadData rebuilds the set through the screen's procedure; both end in
 * AddOrUpdate.
 */
#include "listscreens/CustomStockVST.h"

#include "datastore/StockItems.h"

namespace varnok {

TCustomStockVST::TCustomStockVST(TVirtualStringTree* AVST, int ADataId, int ASortColumnIdx,
                                 TSortDirection ASortDirection, TLoadProc ALoadProc)
    : TStockRecordVST(AVST, ASortColumnIdx, ASortDirection),
      FDataId(ADataId),
      FLoadProc(std::move(ALoadProc)) {
    FollowRankingKeys(FDataId, "TCustomStockVST",
                      [this](const std::string& AStockCode) { AddOrUpdate(AStockCode, true); });
    SubscribeStockMessages(false);
    StartRankingRefresh();
}

void TCustomStockVST::AddOrUpdate(const std::shared_ptr<TStockItem>& AItem, bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying || !AItem) return;
    // Only the code of AItem is used: the row holds the master's own entry, and null stands where
    // other grids keep a list record.
    const std::string code = AItem->StockCode();
    if (std::shared_ptr<TStockItem> stock = StockItems().StockItem(code))
        AddOrUpdateRow(code, stock, nullptr, AUpdateHighlightTimeStamp);
}

void TCustomStockVST::AddOrUpdate(const std::string& AStockCode, bool AUpdateHighlightTimeStamp) {
    if (auto stock = StockItems().StockItem(AStockCode)) AddOrUpdate(stock, AUpdateHighlightTimeStamp);
}

void TCustomStockVST::Remove(const std::shared_ptr<TStockItem>& AItem) {
    if (AItem) Remove(AItem->StockCode());
}

void TCustomStockVST::LoadData() {
    ReloadRows([this] {
        // Calling an empty std::function would throw, so a grid without a procedure skips the
        // refill.
        if (FLoadProc) FLoadProc(this);
    });
}

}  // namespace varnok
