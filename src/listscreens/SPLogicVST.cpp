#include "listscreens/SPLogicVST.h"

#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"

namespace varnok {

TSPLogicVST::TSPLogicVST(TVirtualStringTree* AVST) : TStockListVST(AVST, TStockRowLayout::srlSignal) {
    FSubscriptions.push_back(
        Subscribe<TMsgSPLogicItemsLoaded>([this](const void*, const TMsgSPLogicItemsLoaded&) {
            RunLogged("TSPLogicVST.SPLogicItemsLoaded", [this] { LoadData(); });
        }));
    FSubscriptions.push_back(
        Subscribe<TMsgSPLogicItemChange>([this](const void*, const TMsgSPLogicItemChange& AMsg) {
            RunLogged("TSPLogicVST.SPLogicItemChange", [&] {
                if (!AMsg.Item) return;
                if (AMsg.ChangeType == icRemove) {
                    Remove(AMsg.Item->Data().FStockCode);
                } else {
                    AddOrUpdate(AMsg.Item, true);
                    Filter();
                }
            });
        }));
    FSubscriptions.push_back(Subscribe<TMsgSPLogicItemsBeginUpdate>(
        [this](const void*, const TMsgSPLogicItemsBeginUpdate&) { BeginUpdate(); }));
    FSubscriptions.push_back(Subscribe<TMsgSPLogicItemsEndUpdate>(
        [this](const void*, const TMsgSPLogicItemsEndUpdate&) { EndUpdate(); }));
    FSubscriptions.push_back(
        Subscribe<TMsgStockItemChange>([this](const void*, const TMsgStockItemChange& AMsg) {
            RunLogged("TSPLogicVST.StockItemChange", [&] {
                if (!AMsg.StockItem || FIsDestroying) return;
                const std::string code = AMsg.StockItem->StockCode();
                PVirtualNode node = NodeOfCode(code);
                if (!node) return;
                if (AMsg.ChangeType == icRemove) {
                    RemoveStockRow(code);
                } else if (TStockRow* row = Row(node); row && row->StockItem != AMsg.StockItem) {
                    row->StockItem = AMsg.StockItem;
                    FilterDelayed();
                }
            });
        }));
    FSubscriptions.push_back(
        Subscribe<TMsgDayMAItemsLoaded>([this](const void*, const TMsgDayMAItemsLoaded&) {
            RunLogged("TSPLogicVST.DayMAItemsLoaded", [this] { Filter(); });
        }));
    FSubscriptions.push_back(Subscribe<TMsgClearData>([this](const void*, const TMsgClearData&) {
        RunLogged("TSPLogicVST.ClearData", [this] { ClearRows(); });
    }));
    SetAutoRefreshSortInterval(30000);
    SetAutoSortEnabled(true);
    SortVST(false);
    SetAutoRefreshInterval(500);
    SetAutoRefreshEnabled(true);
}

TSPLogicVST::~TSPLogicVST() {
    FIsDestroying = true;
    FilterTimer().stop();
    FSubscriptions.clear();
    Clear();
}

std::shared_ptr<TSPLogicItem> TSPLogicVST::ItemOf(const TStockRow* ARow) {
    return ARow ? std::static_pointer_cast<TSPLogicItem>(ARow->Item) : nullptr;
}

void TSPLogicVST::AddOrUpdate(const std::shared_ptr<TSPLogicItem>& AItem, bool AUpdateHighlightTimeStamp) {
    if (FIsDestroying || !AItem) return;
    const std::string code = AItem->Data().FStockCode;
    std::shared_ptr<TStockItem> stock = StockItems().StockItem(code);
    if (!stock) return;  // comes back with a later load once the stock is known
    PVirtualNode node = NodeOfCode(code);
    if (TStockRow* row = Row(node)) {
        row->Item = AItem;
        row->StockItem = stock;
        row->TimeStamp = Now();
        FilterDelayed();
        return;
    }
    AddRow(code, stock, AItem, AUpdateHighlightTimeStamp);
}

void TSPLogicVST::Remove(const std::shared_ptr<TSPLogicItem>& AItem) {
    if (AItem) Remove(AItem->Data().FStockCode);
}

void TSPLogicVST::LoadData() {
    LoadData(SPLogicItems());
}

void TSPLogicVST::LoadData(const TSPLogicItems& ASPLogics) {
    BeginUpdate();
    try {
        MarkRows();
        ASPLogics.Iterate([this](const TSPLogicItems::TItemPtr& AItem, bool&) { AddOrUpdate(AItem, false); });
        SweepRows();
        Filter();
        SortVST(true);
        RefreshTreeview();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::shared_ptr<TSPLogicItem> TSPLogicVST::FocusedItem() const {
    return ItemOf(Row(FocusedNode()));
}

void TSPLogicVST::DoRowClick(PVirtualNode ANode, bool AIsManual) {
    const TStockRow* row = Row(ANode);
    if (OnClick && row) OnClick(row->StockItem, ItemOf(row), AIsManual);
}

TSPData TSPLogicVST::RowOrderSPData(const TStockRow& ARow) const {
    const auto item = ItemOf(&ARow);
    return item ? item->Data().FSPData : TSPData{};
}

const TLogicResult* TSPLogicVST::RowLogicResult(const TStockRow& ARow) const {
    const auto* item = static_cast<const TSPLogicItem*>(ARow.Item.get());
    return item ? &item->Data().FLogicResult : nullptr;
}

bool TSPLogicVST::HasNameMark(const TStockRow& ARow) const {
    return VPLogicItems().Exists(ARow.StockCode);
}

std::string TSPLogicVST::RowItemJson(const TStockRow& ARow) const {
    const auto item = ItemOf(&ARow);
    return item ? SPLogicItems().ItemToJson(item->Data()) : std::string();
}

}  // namespace varnok
