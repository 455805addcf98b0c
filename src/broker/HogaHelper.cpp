/*
 * The band lookup in HogaUnit drives everything here: rounding and moving a price both ask it for
 * a tick. The overloads that take a stock or its code add one last step, ClampToLimits, after the
 * price has been rounded or moved. Nothing is stored between calls, and the daily limits are read
 * from the stock at the moment of the call.
 */
#include "broker/HogaHelper.h"

#include <cstdlib>

#include "broker/CurrentCore.h"
#include "broker/TradeItems.h"
#include "foundation/ProcessContext.h"

namespace varnok {

// Bands are tested from the lowest up, so the first match decides and a boundary price belongs to
// the upper band: 1,999 gives 1 and 2,000 gives 5.
int64_t THogaHelper::HogaUnit(int64_t APrice) {
    if (APrice < 0) return 0;
    if (APrice < 2000) return 1;
    if (APrice < 5000) return 5;
    if (APrice < 20000) return 10;
    if (APrice < 50000) return 50;
    if (APrice < 200000) return 100;
    if (APrice < 500000) return 500;
    return 1000;
}

int64_t THogaHelper::HogaUnit(int64_t APrice, bool) {
    return HogaUnit(APrice);
}

int64_t THogaHelper::GetNormalizedPriceUp(int64_t APrice) {
    const int64_t tick = HogaUnit(APrice);
    if (tick == 0 || APrice % tick == 0) return APrice;
    // Rounding up may reach the next band, and the result is still valid there because each
    // boundary is a multiple of both neighbouring ticks: 19,995 becomes 20,000.
    return (APrice / tick + 1) * tick;
}

int64_t THogaHelper::GetNormalizedPriceUp(int64_t APrice, bool) {
    return GetNormalizedPriceUp(APrice);
}

int64_t THogaHelper::GetNormalizedPrice(int64_t APrice) {
    const int64_t tick = HogaUnit(APrice);
    // Integer division drops the remainder, so 20,049 with tick 50 becomes 20,000. The test for 0
    // keeps negative prices away from the division.
    return tick == 0 ? APrice : APrice / tick * tick;
}

int64_t THogaHelper::GetNormalizedPrice(int64_t APrice, bool AAlignUpper) {
    return AAlignUpper ? GetNormalizedPriceUp(APrice) : GetNormalizedPrice(APrice);
}

int64_t THogaHelper::GetPriceByHogaOffset(int64_t APrice, int AHogaOffset) {
    const int64_t sign = AHogaOffset < 0 ? -1 : 1;
    int64_t price = APrice;
    // The tick is looked up again at every step because a move can cross bands: two ticks up from
    // 1,999 go to 2,000 and then 2,005.
    for (int64_t n = std::llabs(AHogaOffset); n > 0; --n) price += HogaUnit(price) * sign;
    return price;
}

int64_t THogaHelper::GetPriceByHogaOffset(int64_t APrice, bool, int AHogaOffset) {
    return GetPriceByHogaOffset(APrice, AHogaOffset);
}

int64_t THogaHelper::ClampToLimits(const TTradeItem* ATradeItem, int64_t APrice) {
    if (!ATradeItem) return APrice;
    if (ATradeItem->ULPrice > 0 && APrice > ATradeItem->ULPrice) return ATradeItem->ULPrice;
    if (ATradeItem->DLPrice > 0 && APrice < ATradeItem->DLPrice) return ATradeItem->DLPrice;
    return APrice;
}

int64_t THogaHelper::GetNormalizedPrice(const TTradeItem* ATradeItem, int64_t APrice, bool AAlignUpper) {
    // Clamping comes last, so a limit is returned exactly as the stock carries it, without
    // rounding.
    return ClampToLimits(ATradeItem, GetNormalizedPrice(APrice, AAlignUpper));
}

int64_t THogaHelper::GetNormalizedPrice(const std::string& AStockCode, int64_t APrice, bool AAlignUpper) {
    const auto items = CurrentTradeItems();
    // The pointer from get() is used within the same expression, which keeps a smart pointer
    // returned by Find alive until the call ends.
    return GetNormalizedPrice(items ? items->Find(AStockCode).get() : nullptr, APrice, AAlignUpper);
}

int64_t THogaHelper::GetPriceByHogaOffset(const TTradeItem* ATradeItem, int64_t APrice, int AHogaOffset) {
    return ClampToLimits(ATradeItem, GetPriceByHogaOffset(APrice, AHogaOffset));
}

int64_t THogaHelper::GetPriceByHogaOffset(const std::string& AStockCode, int64_t APrice, int AHogaOffset) {
    const auto items = CurrentTradeItems();
    return GetPriceByHogaOffset(items ? items->Find(AStockCode).get() : nullptr, APrice, AHogaOffset);
}

THogaHelper& HogaHelper() {
    return ContextOwned<THogaHelper>();
}

}  // namespace varnok
