/*
 * Derives display texts, the distance from the day's high and the closing price from a tick's own
 * fields, and leaves time parsing to BrokerTimeOr.
 */
#include "broker/CheItems.h"

#include <cstdio>

#include "broker/BrokerValues.h"

namespace varnok {

TDateTime TCheItem::StrToCheTime(const std::string& AText, TDateTime APrevious) {
    return BrokerTimeOr(AText, APrevious, "체결시간");
}

std::string TCheItem::CheTypeName() const {
    static const char* const texts[] = {"", "매도", "매수"};
    return EnumText(CheType, texts);
}

std::string TCheItem::CheTimeText() const {
    const TDateTimeParts p = DecodeDateTime(CheTime);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", p.Hour, p.Minute, p.Second);
    return buf;
}

double TCheItem::GetPercntRelativeHighPrice() const {
    if (HighPrice <= 0) return 0;
    // A high of 10000 and a price of 9500 give 5.0; the casts avoid integer division.
    return static_cast<double>(HighPrice - CurrPrice) / static_cast<double>(HighPrice) * 100.0;
}

void TCheItem::CheckUpdateDayClosePrice() {
    // Compares ordinals, so it depends on the declaration order of TMarketStatusEx; both ends are
    // included.
    if (MarketStatus >= Ord(TMarketStatusEx::msBeforeOpen) && MarketStatus <= Ord(TMarketStatusEx::msClose1))
        DayClosePrice = CurrPrice;
}

}  // namespace varnok
