/*
 * Keeps the unfilled orders supplied with ticks and answers questions about them by stock code, by
 * price and by amount. A tick, or a stock-master event carrying one, passes through CopyTick,
 * which uses the code index to reach the orders of that stock. A timer rebuilds the quantity per
 * stock and price, and the order book reads that table rather than walking the list. The amounts
 * are added up afresh on each call, so they can be newer than the table.
 */
#include "broker/MicheItems.h"

#include <cmath>

#include "broker/CurrentCore.h"
#include "broker/TradeItems.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"

namespace varnok {

namespace {

// "code|price|"; read for every price line of every order book repaint, so built without the formatter.
std::string HogaStatsKey(const std::string& AItemCode, int64_t APrice) {
    // The separators keep code and price apart: without them code 12 at price 34 and code 123 at
    // price 4 would share a key.
    return AItemCode + "|" + std::to_string(APrice) + "|";
}

}  // namespace

TMicheItem::TMicheItem() : CreateTime(Now()) {}

int64_t TMicheItem::ElasedSec() const {
    // Times are fractions of a day held in a double, so the difference is rounded to whole
    // milliseconds before the division: 59999.7 ms counts as 60 seconds, not 59. A clock set back
    // gives a negative difference, which reads as 0.
    const double ms = std::round((Now() - CreateTime) * kMsPerDay);
    return ms > 0 ? static_cast<int64_t>(ms) / 1000 : 0;
}

std::string TMicheItem::ElasedTimeText() const {
    // m is the total of minutes, hence the modulo: 3725 seconds give h = 1, m = 62, shown as
    // 1:02:05.
    const int64_t s = ElasedSec(), h = s / 3600, m = s / 60;
    if (h > 0) return Format("%d:%.2d:%.2d", {h, m % 60, s % 60});
    if (m > 0) return Format("%d분%.2d초", {m, s % 60});
    if (s > 0) return Format("%d초", {s});
    return "";
}

bool TMicheItem::IsSafeForCancel() const {
    return OrderType == openapi::TOrderType::otBuy && ElasedSec() >= 300;
}

TMicheItems::TMicheItems(bool AEventEnabled)
    : TOpenApiHashedList<TMicheItem>(AEventEnabled), FStatsTimer(std::make_unique<QTimer>()) {
    FTicks = OpenApiEvents().Subscribe<TOpenApiEvent<TCheItem>>(
        this, [this](const TOpenApiEvent<TCheItem>& AEvent) { OnCheItem(AEvent); });
    FStockMaster = OpenApiEvents().Subscribe<TOpenApiEvent<std::shared_ptr<TTradeItem>>>(
        this, [this](const TOpenApiEvent<std::shared_ptr<TTradeItem>>& AEvent) { OnTradeItemEvent(AEvent); });
    QObject::connect(FStatsTimer.get(), &QTimer::timeout,
                     [this] { RunLogged("TMicheItems.CalcHogaStats", [this] { CalcHogaStats(); }); });
    FStatsTimer->start(250);
}

TMicheItems::~TMicheItems() {
    FStatsTimer->stop();
}

int TMicheItems::ItemCodeCount(const std::string& AItemCode) const {
    return static_cast<int>(FByCode.Of(AItemCode).size());
}

int64_t TMicheItems::HogaPriceMicheCount(const std::string& AItemCode, int64_t APrice) const {
    const auto it = FHogaStatsDic.find(HogaStatsKey(AItemCode, APrice));
    return it == FHogaStatsDic.end() ? 0 : it->second;
}

void TMicheItems::CalcHogaStats() {
    // Starting from empty removes filled orders and old prices. Two orders of 10 and 5 at one
    // price then read as 15.
    FHogaStatsDic.clear();
    for (const auto& item : List())
        FHogaStatsDic[HogaStatsKey(item->ItemCode, item->OrderPrice)] += item->MicheQty;
}

int64_t TMicheItems::SumMicheAmt(openapi::TOrderType ASide, bool AAllSides) const {
    const auto master = CurrentTradeItems();
    int64_t total = 0;
    for (const auto& item : List()) {
        if (!AAllSides && item->OrderType != ASide) continue;
        // Without a current core a market order has no price and adds 0 to the sum.
        const int64_t price = item->OrderContractType == TOrderContractType::ctMarket
                                  ? (master ? master->GetCurrPrice(item->ItemCode) : 0)
                                  : item->OrderPrice;
        total += item->MicheQty * price;
    }
    return total;
}

int64_t TMicheItems::TotalMicheAmtCalc() const {
    return SumMicheAmt(openapi::TOrderType::otNone, true);
}

int64_t TMicheItems::TotalBuyMicheAmtCalc() const {
    return SumMicheAmt(openapi::TOrderType::otBuy, false);
}

int64_t TMicheItems::TotalSellMicheAmtCalc() const {
    return SumMicheAmt(openapi::TOrderType::otSell, false);
}

void TMicheItems::CopyTick(const std::string& AItemCode, const TCheItem& ACheItem) {
    for (const auto& item : FByCode.Of(AItemCode)) item->CheItem = ACheItem;
}

void TMicheItems::DoUpdatedItem(const TItemPtr& AItem, const std::string& AKey) {
    // Only the object the list itself holds under this key is refiled; another order with an equal
    // key must not enter the index.
    if (AItem && Find(AKey) == AItem) FByCode.Refile(AItem);
    TOpenApiHashedList<TMicheItem>::DoUpdatedItem(AItem, AKey);
}

void TMicheItems::OnCheItem(const TOpenApiEvent<TCheItem>& AEvent) {
    RunLogged("TMicheItems.OnCheItem", [&] { CopyTick(AEvent.Data().ItemCode, AEvent.Data()); });
}

void TMicheItems::OnTradeItemEvent(const TOpenApiEvent<std::shared_ptr<TTradeItem>>& AEvent) {
    RunLogged("TMicheItems.OnTradeItemEvent", [&] {
        if (const auto& stock = AEvent.Data()) CopyTick(stock->Code, stock->CheItem());
    });
}

void TMicheItems::PostEvent(TOpenApiEventType AEventType, const TItemPtr& AItem) {
    if (AItem) AItem->TimeStamp = Now();
    TOpenApiHashedList<TMicheItem>::PostEvent(AEventType, AItem);
    if (AEventType == TOpenApiEventType::etAdd && AItem) {
        const auto master = CurrentTradeItems();
        // With no current core the new order gets an empty tick.
        AItem->CheItem = master ? master->GetCheItem(AItem->ItemCode) : TCheItem{};
    }
}

}  // namespace varnok
