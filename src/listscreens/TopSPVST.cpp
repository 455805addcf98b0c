#include "listscreens/TopSPVST.h"

#include "datastore/StockItems.h"
#include "foundation/CustomItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"

namespace varnok {

namespace {
// The list's ranking column: both sides by F + K, foreigners by F, institutions by K.
int RankColumn(TTopSPType AType) {
    switch (AType) {
        case TTopSPType::tsF:
            return stdcol::F;
        case TTopSPType::tsK:
            return stdcol::K;
        default:
            return stdcol::FK;
    }
}
}  // namespace

TTopSPVST::TTopSPVST(TVirtualStringTree* AVST, TTopSPType ATopSPType)
    : TStockListVST(AVST, TStockRowLayout::srlSignal), FTopSPType(ATopSPType) {
    if (VST()) VST()->SetSortColumn(RankColumn(ATopSPType));
    const auto mine = [this](int ADataId) { return ADataId == DataId(); };
    FSubscriptions.push_back(
        Subscribe<TMsgCustomItemsLoaded>([this, mine](const void*, const TMsgCustomItemsLoaded& AMsg) {
            if (mine(AMsg.Value())) RunLogged("TTopSPVST.ItemsLoaded", [this] { LoadData(); });
        }));
    FSubscriptions.push_back(
        Subscribe<TMsgCustomItemChange>([this, mine](const void*, const TMsgCustomItemChange& AMsg) {
            if (!mine(AMsg.DataId) || AMsg.ItemId.empty()) return;
            RunLogged("TTopSPVST.ItemChange", [&] {
                if (AMsg.ChangeType == icRemove)
                    Remove(AMsg.ItemId);
                else
                    AddOrUpdate(AMsg.ItemId, true);  // filtered by the timer, not at once
            });
        }));
    FSubscriptions.push_back(Subscribe<TMsgCustomItemsBeginUpdate>(
        [this, mine](const void*, const TMsgCustomItemsBeginUpdate& AMsg) {
            if (mine(AMsg.Value())) BeginUpdate();
        }));
    FSubscriptions.push_back(
        Subscribe<TMsgCustomItemsEndUpdate>([this, mine](const void*, const TMsgCustomItemsEndUpdate& AMsg) {
            if (mine(AMsg.Value())) EndUpdate();
        }));
    SubscribeStockMessages(false);
    StartRefreshing();
}

TTopSPVST::~TTopSPVST() {
    BeginDestroy();
    Clear();
}

TTopSPItems& TTopSPVST::Items() const {
    switch (FTopSPType) {
        case TTopSPType::tsF:
            return TopSPItemsF();
        case TTopSPType::tsK:
            return TopSPItemsK();
        default:
            return TopSPItemsFK();
    }
}

void TTopSPVST::AddOrUpdate(const std::shared_ptr<TStockItem>& AStockItem, bool AUpdateHighlightTimeStamp) {
    AddOrUpdateStockRow(AStockItem, AUpdateHighlightTimeStamp);
}

void TTopSPVST::AddOrUpdate(const std::string& AStockCode, bool AUpdateHighlightTimeStamp) {
    if (auto stock = StockItems().StockItem(AStockCode)) AddOrUpdate(stock, AUpdateHighlightTimeStamp);
}

void TTopSPVST::LoadData() {
    ReloadRows([this] {
        Items().Iterate([this](const TTopSPItems::TItemPtr& AItem, bool&) {
            AddOrUpdate(AItem->Data().StockCode, true);
        });
    });
}

std::shared_ptr<TStockItem> TTopSPVST::FocusedItem() const {
    const TStockRow* row = Row(FocusedNode());
    return row ? row->StockItem : nullptr;
}

void TTopSPVST::DoRowClick(PVirtualNode ANode, bool AIsManual) {
    const TStockRow* row = Row(ANode);
    if (OnClick && row) OnClick(row->StockItem, AIsManual);
}

bool TTopSPVST::IsBoldSPColumn(int AStdColumn) const {
    return AStdColumn == stdcol::M || AStdColumn == RankColumn(FTopSPType);
}

}  // namespace varnok
