#include "broker/TradeItems.h"

#include "foundation/MyDebug.h"

namespace varnok {

void TTradeItem::SetCheItem(const TCheItem& AValue) {
    FCheItem = AValue;
    CurrPrice = AValue.CurrPrice;
    StdPrice = AValue.StdPrice;
    Change = AValue.Change;
    ChangeRate = AValue.ChangeRate;
    OpenPrice = AValue.OpenPrice;
    HighPrice = AValue.HighPrice;
    LowPrice = AValue.LowPrice;
    TradeVol = AValue.Volume;
    TradeAmt = AValue.TradeAmt;
    CheTime = AValue.CheTime;
}

void TTradeItem::UpdateCheItem(TCheItem& ACheItem) const {
    ACheItem.ItemCode = Code;
    ACheItem.ItemName = Name;
    ACheItem.CurrPrice = CurrPrice;
    ACheItem.StdPrice = StdPrice;
    ACheItem.CheTime = CheTime;
    ACheItem.Change = Change;
    ACheItem.ChangeRate = ChangeRate;
    ACheItem.OpenPrice = OpenPrice;
    ACheItem.HighPrice = HighPrice;
    ACheItem.LowPrice = LowPrice;
    ACheItem.ULPrice = ULPrice;
    ACheItem.DLPrice = DLPrice;
    ACheItem.Volume = TradeVol;
    ACheItem.TradeAmt = TradeAmt;
}

TTradeItems::TTradeItems(bool AEventEnabled) : TOpenApiHashedList<TTradeItem>(AEventEnabled) {
    FTicks = OpenApiEvents().Subscribe<TOpenApiEvent<TCheItem>>(
        this, [this](const TOpenApiEvent<TCheItem>& AEvent) { OnCheItem(AEvent); });
}

TTradeItems::~TTradeItems() = default;

void TTradeItems::OnCheItem(const TOpenApiEvent<TCheItem>& AEvent) {
    RunLogged("TTradeItems.OnCheItem", [&] {
        const auto item = Find(AEvent.Data().ItemCode);
        if (!item) return;
        item->SetCheItem(AEvent.Data());
        Updated(item);
    });
}

TCheItem TTradeItems::GetCheItem(const std::string& ACode) const {
    const auto item = Find(ACode);
    return item ? item->CheItem() : TCheItem{};
}

int64_t TTradeItems::GetCurrPrice(const std::string& ACode) const {
    const auto item = Find(ACode);
    return item ? item->CurrPrice : 0;
}

std::string TTradeItems::GetItemName(const std::string& ACode) const {
    const auto item = Find(ACode);
    return item ? item->Name : std::string();
}

openapi::TMarketType TTradeItems::GetMarketType(const std::string& ACode) const {
    const auto item = Find(ACode);
    return item ? item->MarketType : openapi::TMarketType::mtNone;
}

int64_t TTradeItems::GetStdPrice(const std::string& ACode) const {
    const auto item = Find(ACode);
    return item ? item->StdPrice : 0;
}

bool TTradeItems::IsKospi(const std::string& ACode) const {
    return GetMarketType(ACode) == openapi::TMarketType::mtKospi;
}

bool TTradeItems::IsKosdaq(const std::string& ACode) const {
    return GetMarketType(ACode) == openapi::TMarketType::mtKosdaq;
}

bool TTradeItems::IsKonex(const std::string& ACode) const {
    return GetMarketType(ACode) == openapi::TMarketType::mtKonex;
}

}  // namespace varnok
