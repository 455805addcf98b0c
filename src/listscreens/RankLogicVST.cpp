#include "listscreens/RankLogicVST.h"

#include "foundation/MyDebug.h"

namespace varnok {

// ---- TCRRankLogicVST

TCRRankLogicVST::TCRRankLogicVST(TVirtualStringTree* AVST)
    : TRankLogicVSTT<TCRRankLogicData>(AVST, stdcol::ChangeRate, sdDescending) {
    SubscribeSignalListMessages<TMsgCRRankLogicItemsLoaded, TMsgCRRankLogicItemChange,
                                TMsgCRRankLogicItemsBeginUpdate, TMsgCRRankLogicItemsEndUpdate>(
        this, "TCRRankLogicVST");
    SubscribeStockMessages(false);
    StartRankingRefresh();
}

TCRRankLogicVST::~TCRRankLogicVST() {
    ReleaseCallbacks();
    BeginDestroy();
    Clear();
}

void TCRRankLogicVST::LoadData() {
    LoadData(CRRankLogicItems());
}

void TCRRankLogicVST::LoadData(const TCRRankLogicItems& AItems) {
    LoadItems(AItems);
}

std::string TCRRankLogicVST::RowItemJson(const TStockRow& ARow) const {
    const auto item = ItemOf(&ARow);
    return item ? CRRankLogicItems().ItemToJson(item->Data()) : std::string();
}

// ---- TVolRankLogicVST

TVolRankLogicVST::TVolRankLogicVST(TVirtualStringTree* AVST)
    : TRankLogicVSTT<TVolRankLogicData>(AVST, stdcol::Volume, sdDescending) {
    // The message names the item; the row takes the list's own element, none when it is gone.
    SubscribeDataIdMessages(FDataId, "TVolRankLogicVST", [this](const TMsgCustomItemChange& AMsg) {
        if (auto item = VolRankLogicItems().Item(AMsg.ItemId)) AddOrUpdate(item, true);
    });
    SubscribeStockMessages(false);
    StartRankingRefresh();
}

TVolRankLogicVST::~TVolRankLogicVST() {
    ReleaseCallbacks();
    BeginDestroy();
    Clear();
}

void TVolRankLogicVST::LoadData() {
    LoadItems(VolRankLogicItems());
}

std::string TVolRankLogicVST::RowItemJson(const TStockRow& ARow) const {
    const auto item = ItemOf(&ARow);
    return item ? VolRankLogicItems().ItemToJson(item->Data()) : std::string();
}

}  // namespace varnok
