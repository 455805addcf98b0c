#include "broker/CheItems.h"

#include <cctype>
#include <cstdio>

namespace varnok {

namespace {

// Reads "H:MM", "H:MM:SS" or "HH:MM:SS" (digits only, hours 0-23) into a time of day.
bool TryReadTimeOfDay(const std::string& AText, TDateTime& ATime) {
    int parts[3] = {0, 0, 0};
    int count = 0, digits = 0;
    for (size_t i = 0; i <= AText.size(); ++i) {
        if (i == AText.size() || AText[i] == ':') {
            if (digits == 0 || count == 3) return false;
            ++count;
            digits = 0;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(AText[i])) || ++digits > 2) return false;
        parts[count] = parts[count] * 10 + (AText[i] - '0');
    }
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    ATime = (parts[0] * 3600.0 + parts[1] * 60.0 + parts[2]) / 86400.0;
    return true;
}

}  // namespace

TDateTime TCheItem::StrToCheTime(const std::string& AText) {
    std::string text = AText.size() == 5 ? "0" + AText : AText;
    if (text.size() == 6) text = text.substr(0, 2) + ":" + text.substr(2, 2) + ":" + text.substr(4, 2);
    const TDateTime now = Now();
    TDateTime time = 0;
    if (!TryReadTimeOfDay(text, time)) time = TimeOf(now);
    return DateOf(now) + time;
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
    return static_cast<double>(HighPrice - CurrPrice) / static_cast<double>(HighPrice) * 100.0;
}

void TCheItem::CheckUpdateDayClosePrice() {
    if (MarketStatus >= Ord(TMarketStatusEx::msBeforeOpen) && MarketStatus <= Ord(TMarketStatusEx::msClose1))
        DayClosePrice = CurrPrice;
}

}  // namespace varnok
