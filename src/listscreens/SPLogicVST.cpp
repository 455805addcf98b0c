/*
 * Turns entries of the shared signal list into grid rows keyed by stock code. Full loads and
 * single items both go through AddOrUpdate, which joins a signal to its stock master record before
 * handing the pair to the base grid. The row overrides then read order figures, logic result and
 * JSON back from the signal item that the row carries.
 */
#include "listscreens/SPLogicVST.h"

#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"

namespace varnok {

TSPLogicVST::TSPLogicVST(TVirtualStringTree* AVST) : TStockRecordVST(AVST, TStockRowLayout::srlSignal) {
    FollowSignalList<TMsgSPLogicItemsLoaded, TMsgSPLogicItemChange, TMsgSPLogicItemsBeginUpdate,
                     TMsgSPLogicItemsEndUpdate>(this, "TSPLogicVST");
    SubscribeStockMessages(true);
    StartRefreshing();
    // The standard columns alone: a tick repaints the rows whose figures moved, not the whole list.
    SetRepaintChangedOnly(true);
}

void TSPLogicVST::AddOrUpdate(const std::shared_ptr<TSPLogicItem>& AItem, bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying || !AItem) return;
    const std::string code = AItem->Data().FStockCode;
    std::shared_ptr<TStockItem> stock = StockItems().StockItem(code);
    if (!stock) return;  // comes back with a later load once the stock is known
    AddOrUpdateRow(code, stock, AItem, AUpdateHighlightTimeStamp);
}

void TSPLogicVST::Remove(const std::shared_ptr<TSPLogicItem>& AItem) {
    if (AItem) Remove(AItem->Data().FStockCode);
}

void TSPLogicVST::LoadData() {
    LoadData(SPLogicItems());
}

void TSPLogicVST::LoadData(const TSPLogicItems& ASPLogics) {
    ReloadRows([&] {
        // False keeps a reload from asking for the highlight that a newly signalled stock gets.
        ASPLogics.Iterate([this](const TSPLogicItems::TItemPtr& AItem, bool&) { AddOrUpdate(AItem, false); });
    });
}

TSPData TSPLogicVST::RowOrderSPData(const TStockRow& ARow) const {
    const auto item = ItemOf(&ARow);
    return item ? item->Data().FSPData : TSPData{};
}

const TLogicResult* TSPLogicVST::RowLogicResult(const TStockRow& ARow) const {
    // The result points into the row's item and is no copy, so it must not be kept longer than
    // that item.
    const auto* item = static_cast<const TSPLogicItem*>(ARow.Item.get());
    return item ? &item->Data().FLogicResult : nullptr;
}

// The mark comes from another list, VPLogicItems, looked up by code on each call, so it can change
// while this row's own item stays the same.
bool TSPLogicVST::HasNameMark(const TStockRow& ARow) const {
    return VPLogicItems().Exists(ARow.StockCode);
}

std::string TSPLogicVST::RowItemJson(const TStockRow& ARow) const {
    const auto item = ItemOf(&ARow);
    return item ? SPLogicItems().ItemToJson(item->Data()) : std::string();
}

}  // namespace varnok
