#include "listscreens/VPLogicVST.h"

#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"

namespace varnok {

TVPLogicVST::TVPLogicVST(TVirtualStringTree* AVST) : TStockRecordVST(AVST, TStockRowLayout::srlStandard) {
    FollowSignalList<TMsgVPLogicItemsLoaded, TMsgVPLogicItemChange, TMsgVPLogicItemsBeginUpdate,
                     TMsgVPLogicItemsEndUpdate>(this, "TVPLogicVST");
    SubscribeStockMessages(false);
    StartRefreshing();
    // The standard columns alone: a tick repaints the rows whose figures moved, not the whole list.
    SetRepaintChangedOnly(true);
}

void TVPLogicVST::AddOrUpdate(const std::shared_ptr<TVPLogicItem>& AItem, bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying || !AItem) return;
    const std::string code = AItem->Data().FStockCode;
    std::shared_ptr<TStockItem> stock = StockItems().StockItem(code);
    if (!stock) return;
    PVirtualNode node = NodeOfCode(code);
    TStockRow* row = Row(node);
    if (row) {
        row->Item = AItem;
        row->StockItem = stock;
        FilterDelayed();
    } else {
        row = Row(AddRow(code, stock, AItem, false));
        if (!row) return;
    }
    // Every call sets the highlight: an update restarts the fade, a load clears it.
    row->TimeStamp = Now();
    row->HighlightTimeStamp = AUpdateHighlightTimeStamp ? Now() : 0;
}

void TVPLogicVST::Remove(const std::shared_ptr<TVPLogicItem>& AItem) {
    if (AItem) Remove(AItem->Data().FStockCode);
}

void TVPLogicVST::LoadData() {
    LoadData(VPLogicItems());
}

void TVPLogicVST::LoadData(const TVPLogicItems& AItems) {
    // A load clears every highlight: AddOrUpdate without one, and the sweep for the rest.
    ReloadRows([&] {
        AItems.Iterate([this](const TVPLogicItems::TItemPtr& AItem, bool&) { AddOrUpdate(AItem, false); });
    });
}

const TLogicResult* TVPLogicVST::RowLogicResult(const TStockRow& ARow) const {
    const auto* item = static_cast<const TVPLogicItem*>(ARow.Item.get());
    return item ? &item->Data().FLogicResult : nullptr;
}

bool TVPLogicVST::HasNameMark(const TStockRow& ARow) const {
    return SPLogicItems().Exists(ARow.StockCode);
}

std::string TVPLogicVST::RowItemJson(const TStockRow& ARow) const {
    const auto item = ItemOf(&ARow);
    return item ? VPLogicItems().ItemToJson(item->Data()) : std::string();
}

}  // namespace varnok
