#pragma once
// Tick-size rules of the exchange: order prices are multiples of a tick that depends on the price band
// (the same for every board). Gives the tick of a price, rounds a price to a valid one, moves a price
// by whole ticks, and keeps the result inside a stock's daily limits.

#include <cstdint>
#include <memory>
#include <string>

namespace varnok {

class TTradeItem;

class THogaHelper {
  public:
    // The tick of a price: 0 below 0, then 1, 5, 10, 50, 100, 500, 1,000 from 0, 2,000, 5,000, 20,000,
    // 50,000, 200,000 and 500,000 won on. The board does not change it.
    static int64_t HogaUnit(int64_t APrice);
    static int64_t HogaUnit(int64_t APrice, bool AIsKospi);

    // The price itself when it is on a tick (or the tick is 0), else the next tick above it.
    static int64_t GetNormalizedPriceUp(int64_t APrice);
    static int64_t GetNormalizedPriceUp(int64_t APrice, bool AIsKospi);
    // The tick at or below the price (the price itself when the tick is 0).
    static int64_t GetNormalizedPrice(int64_t APrice);
    static int64_t GetNormalizedPrice(int64_t APrice, bool AAlignUpper);
    // Rounded, then kept inside the stock's limits; a limit of 0 means the stock has no quote yet and
    // does not clamp. Without a stock (or one not in the current core's master) nothing is clamped.
    static int64_t GetNormalizedPrice(const TTradeItem* ATradeItem, int64_t APrice, bool AAlignUpper);
    static int64_t GetNormalizedPrice(const std::string& AStockCode, int64_t APrice, bool AAlignUpper);

    // Moves the price by AHogaOffset ticks, one at a time, each step taking the tick of the price before
    // it: one tick down from 20,000 is 19,950.
    static int64_t GetPriceByHogaOffset(int64_t APrice, int AHogaOffset);
    static int64_t GetPriceByHogaOffset(int64_t APrice, bool AIsKospi, int AHogaOffset);
    // Moved, then clamped as GetNormalizedPrice clamps.
    static int64_t GetPriceByHogaOffset(const TTradeItem* ATradeItem, int64_t APrice, int AHogaOffset);
    static int64_t GetPriceByHogaOffset(const std::string& AStockCode, int64_t APrice, int AHogaOffset);

    // The price kept inside the stock's limits, each limit only when above 0.
    static int64_t ClampToLimits(const TTradeItem* ATradeItem, int64_t APrice);
};

// The process-wide instance.
THogaHelper& HogaHelper();

}  // namespace varnok
