#include "listscreens/CustomStockVST.h"

#include "datastore/StockItems.h"

namespace varnok {

TCustomStockVST::TCustomStockVST(TVirtualStringTree* AVST, int ADataId, int ASortColumnIdx,
                                 TSortDirection ASortDirection, TLoadProc ALoadProc)
    : TRankingVST(AVST, ASortColumnIdx, ASortDirection), FDataId(ADataId), FLoadProc(std::move(ALoadProc)) {
    SubscribeDataIdMessages(FDataId, "TCustomStockVST",
                            [this](const TMsgCustomItemChange& AMsg) { AddOrUpdate(AMsg.ItemId, true); });
    SubscribeStockMessages(false);
    StartRankingRefresh();
}

TCustomStockVST::~TCustomStockVST() {
    OnClick = nullptr;
    OnDblClick = nullptr;
    BeginDestroy();
    Clear();
}

void TCustomStockVST::AddOrUpdate(const std::shared_ptr<TStockItem>& AItem, bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying || !AItem) return;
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
        if (FLoadProc) FLoadProc(this);
    });
}

std::shared_ptr<TStockItem> TCustomStockVST::FocusedItem() const {
    const TStockRow* row = Row(FocusedNode());
    return row ? row->StockItem : nullptr;
}

void TCustomStockVST::DoRowClick(PVirtualNode ANode, bool AIsManual) {
    const TStockRow* row = Row(ANode);
    if (OnClick && row) OnClick(row->StockItem, AIsManual);
}

}  // namespace varnok
