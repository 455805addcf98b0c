/*
 * Keeps a date index and a list over the same candle objects, so a refresh made through the index
 * shows in the list without moving anything; the recursive lock lets AddOrUpdate call Find and Add
 * while holding it.
 */
#include "datastore/StockDayCandles.h"

#include <algorithm>

namespace varnok {

using TGuard = std::lock_guard<std::recursive_mutex>;

void TStockDayCandles::AddOrUpdate(const TDayCandle& ADayCandle) {
    TGuard g(FLock);
    if (auto stored = Find(ADayCandle.T())) {
        stored->Assign(&ADayCandle);
        return;
    }
    auto candle = std::make_shared<TDayCandle>();
    candle->Assign(&ADayCandle);
    if (!Add(candle)) return;
    // Add only appends, so a date that arrives late is moved into place here.
    std::sort(FList.begin(), FList.end(),
              [](const std::shared_ptr<TDayCandle>& a, const std::shared_ptr<TDayCandle>& b) {
                  return a->T() < b->T();
              });
}

std::shared_ptr<TDayCandle> TStockDayCandles::Find(uint32_t ADateU) const {
    TGuard g(FLock);
    const auto it = FDic.find(ADateU);
    return it == FDic.end() ? nullptr : it->second;
}

bool TStockDayCandles::Add(std::shared_ptr<TDayCandle> ADayCandle) {
    if (!ADayCandle) return false;
    TGuard g(FLock);
    if (FDic.count(ADayCandle->T())) return false;
    FDic[ADayCandle->T()] = ADayCandle;
    FList.push_back(std::move(ADayCandle));
    return true;
}

size_t TStockDayCandles::Count() const {
    TGuard g(FLock);
    return FList.size();
}

std::vector<std::shared_ptr<TDayCandle>> TStockDayCandles::ToArray() const {
    TGuard g(FLock);
    // Copies the pointers, not the candles: later refreshes show through the snapshot.
    return FList;
}

}  // namespace varnok
