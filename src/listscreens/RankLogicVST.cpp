/*
 * Ties each of the two rankings to its source of changes and to its start sort. The constructors
 * subscribe first and then start the periodic refresh; the rows come only with a call of LoadData,
 * which passes the global list to the shared LoadItems.
 */
#include "listscreens/RankLogicVST.h"

#include "foundation/MyDebug.h"

namespace varnok {

// ---- TCRRankLogicVST

TCRRankLogicVST::TCRRankLogicVST(TVirtualStringTree* AVST)
    : TRankLogicVSTT<TCRRankLogicData>(AVST, stdcol::ChangeRate, sdDescending) {
    FollowSignalList<TMsgCRRankLogicItemsLoaded, TMsgCRRankLogicItemChange, TMsgCRRankLogicItemsBeginUpdate,
                     TMsgCRRankLogicItemsEndUpdate>(this, "TCRRankLogicVST");
    SubscribeStockMessages(false);
    StartRankingRefresh();
}

// Passes the global list to the overload below, so both ways of loading end in the same LoadItems.
void TCRRankLogicVST::LoadData() {
    LoadData(CRRankLogicItems());
}

void TCRRankLogicVST::LoadData(const TCRRankLogicItems& AItems) {
    LoadItems(AItems);
}

// Gives the ranking's own item as JSON, not the stock's figures, and an empty text for a row
// without an item.
std::string TCRRankLogicVST::RowItemJson(const TStockRow& ARow) const {
    const auto item = ItemOf(&ARow);
    return item ? CRRankLogicItems().ItemToJson(item->Data()) : std::string();
}

// ---- TVolRankLogicVST

TVolRankLogicVST::TVolRankLogicVST(TVirtualStringTree* AVST)
    : TRankLogicVSTT<TVolRankLogicData>(AVST, stdcol::Volume, sdDescending) {
    // The row takes the list's own element.
    FollowRankingList<TVolRankLogicData>(VolRankLogicItems(), "TVolRankLogicVST",
                                         [this](const TItemPtr& AItem) { AddOrUpdate(AItem, true); });
    SubscribeStockMessages(false);
    StartRankingRefresh();
}

void TVolRankLogicVST::LoadData() {
    LoadItems(VolRankLogicItems());
}

std::string TVolRankLogicVST::RowItemJson(const TStockRow& ARow) const {
    const auto item = ItemOf(&ARow);
    return item ? VolRankLogicItems().ItemToJson(item->Data()) : std::string();
}

}  // namespace varnok
