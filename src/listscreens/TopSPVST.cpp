/*
 * Shows one of three supply/demand rankings as a live grid, with the list type choosing the data
 * id, the item list, the sort column and the bold column. The feed delivers stock codes, not
 * records, so each code is looked up in the stock master before its row is added or updated.
 */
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
    : TStockRecordVST(AVST, TStockRowLayout::srlSignal), FTopSPType(ATopSPType) {
    if (VST()) VST()->SetSortColumn(RankColumn(ATopSPType));
    TFeedReactions<std::string> reactions;
    reactions.Loaded = [this] { LoadData(); };
    reactions.Changed = [this](const std::string& AStockCode) {
        AddOrUpdate(AStockCode, true);  // filtered by the timer, not at once
    };
    reactions.Removed = [this](const std::string& AStockCode) { Remove(AStockCode); };
    // The feed's batches are passed on to the grid's own update bracket.
    reactions.BeginUpdate = [this] { BeginUpdate(); };
    reactions.EndUpdate = [this] { EndUpdate(); };
    FFeed.FollowDataIdKeys(DataId(), "TTopSPVST", std::move(reactions));
    SubscribeStockMessages(false);
    StartRefreshing();
}

TTopSPItems& TTopSPVST::Items() const {
    // The fallback is the combined list, as in RankColumn; the two must agree or the grid would
    // rank by another list's figure.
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
    // A code the master does not know is skipped without a row.
    if (auto stock = StockItems().StockItem(AStockCode)) AddOrUpdate(stock, AUpdateHighlightTimeStamp);
}

void TTopSPVST::LoadData() {
    ReloadRows([this] {
        Items().Iterate([this](const TTopSPItems::TItemPtr& AItem, bool&) {
            // A whole load asks for the highlight too, just as a push does.
            AddOrUpdate(AItem->Data().StockCode, true);
        });
    });
}

bool TTopSPVST::IsBoldSPColumn(int AStdColumn) const {
    // For the foreigners' list this makes M and F bold, but not K.
    return AStdColumn == stdcol::M || AStdColumn == RankColumn(FTopSPType);
}

}  // namespace varnok
