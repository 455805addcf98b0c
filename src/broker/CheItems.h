#pragma once
// Ticks: one execution of a stock as a broker reports it, a batch of recent ticks of one stock, and a
// stock's closing tick. The core hands each real-time tick on the broker hub as TOpenApiEvent<TCheItem>;
// the stock master, the holdings and the unfilled orders apply it.

#include <cstdint>
#include <string>
#include <vector>

#include "broker/LibTypes.h"
#include "foundation/Core.h"

namespace varnok {

// The side that initiated the execution.
enum class TCheType : uint8_t { ctNone, ctSell, ctBuy };

struct TCheItem {
    std::string ItemCode;
    std::string ItemName;
    int64_t CurrPrice = 0;  // price of this execution
    int64_t StdPrice = 0;   // the day's base price
    TDateTime CheTime = 0;
    int64_t Change = 0;  // from the base price
    double ChangeRate = 0;
    int64_t OpenPrice = 0;
    int64_t HighPrice = 0;
    int64_t LowPrice = 0;
    int64_t ULPrice = 0;  // the day's upper and lower price limits
    int64_t DLPrice = 0;
    int64_t CVolume = 0;  // quantity of this execution
    int64_t CVolAmt = 0;
    double CPRate = 0;  // execution strength, percent
    TCheType CheType = TCheType::ctNone;
    int64_t Volume = 0;        // the day's accumulated volume
    int64_t TradeAmt = 0;      // the day's accumulated traded amount
    int32_t MarketStatus = 0;  // ordinal of the TMarketStatusEx at receipt
    int64_t DayClosePrice = 0;
    TDateTime LocalTimeStamp = 0;
    bool IsFromTR = false;  // from a query rather than the real-time feed

    // Today at the time of day the broker's text gives: "HHMMSS", "HMMSS" (before 10 o'clock without
    // its leading zero) or "HH:MM:SS"; a text that is no time of day is logged and gives APrevious, the
    // time the record had before.
    static TDateTime StrToCheTime(const std::string& AText, TDateTime APrevious);

    // "", "매도", "매수".
    std::string CheTypeName() const;
    // "HH:NN:SS".
    std::string CheTimeText() const;
    void SetMarketStatus(TMarketStatusEx AMarketStatus) { MarketStatus = Ord(AMarketStatus); }
    void SetDayClosePrice(int64_t AValue) { DayClosePrice = AValue; }
    // How far the price stands below the day's high, in percent; 0 without a high.
    double GetPercntRelativeHighPrice() const;
    // From before the opening to the after-hours closing-price session the current price counts as the
    // day's close; later (and while undetermined) the close stays.
    void CheckUpdateDayClosePrice();
};

// Recent ticks of one stock.
struct TCheItemsData {
    std::string StockCode;
    std::vector<TCheItem> Arrays;
};

struct TCloseCheItem {
    std::string ItemCode;
    int64_t CurrPrice = 0;
    int64_t Change = 0;
    double ChangeRate = 0;

    static TCloseCheItem Create(std::string AItemCode, int64_t ACurrPrice, int64_t AChange,
                                double AChangeRate) {
        return {std::move(AItemCode), ACurrPrice, AChange, AChangeRate};
    }
};

}  // namespace varnok
