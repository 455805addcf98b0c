#pragma once
// The day candles of one stock, one per trading date, oldest first. The stock record hands it today's
// candle after every tick; the collection keeps its own copies.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "foundation/DataTypes.h"

namespace varnok {

class TStockDayCandles {
  public:
    TStockDayCandles() = default;
    TStockDayCandles(const TStockDayCandles&) = delete;
    TStockDayCandles& operator=(const TStockDayCandles&) = delete;

    // Refreshes the stored candle of the candle's date, or stores a copy and keeps the dates in order.
    void AddOrUpdate(const TDayCandle& ADayCandle);
    // The stored candle of a date (Unix seconds of the day), null when there is none.
    std::shared_ptr<TDayCandle> Find(uint32_t ADateU) const;
    // Takes the candle unless its date is already stored; gives whether it was taken.
    bool Add(std::shared_ptr<TDayCandle> ADayCandle);

    size_t Count() const;
    // A snapshot of the stored candles, oldest first.
    std::vector<std::shared_ptr<TDayCandle>> ToArray() const;

  private:
    mutable std::recursive_mutex FLock;
    std::unordered_map<uint32_t, std::shared_ptr<TDayCandle>> FDic;
    std::vector<std::shared_ptr<TDayCandle>> FList;
};

}  // namespace varnok
