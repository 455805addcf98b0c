/*
 * Answers whether a request fits the time of day by comparing the program clock's local time with
 * fixed limits, and gives access to the one shared market state.
 */
#include "foundation/GlobalData.h"

#include <cstdint>

#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

// Milliseconds since midnight of the program clock's local time.
int64_t MsOfDayNow() {
    const TDateTimeParts p = DecodeDateTime(Now());
    return ((static_cast<int64_t>(p.Hour) * 60 + p.Minute) * 60 + p.Second) * 1000 + p.MilliSecond;
}

constexpr int64_t Ms(int AHour, int AMinute, int ASecond) {
    return ((static_cast<int64_t>(AHour) * 60 + AMinute) * 60 + ASecond) * 1000;
}

}  // namespace

bool TGlobalData::IsBeforeMarketOpen() const {
    return MsOfDayNow() < Ms(9, 0, 0);
}

bool TGlobalData::CanRequestTRByLocalTime() const {
    const int hour = DecodeDateTime(Now()).Hour;
    return hour != 5 && hour != 6;
}

bool TGlobalData::CanRequestDailyTR() const {
    return CanRequestTRByLocalTime();
}

// Both limits belong to the closed span: 15:35:00.000 is still refused and 15:35:00.001 is the
// first moment allowed again.
bool TGlobalData::CanRequestSPTR() const {
    const int64_t ms = MsOfDayNow();
    return ms < Ms(15, 19, 0) || ms > Ms(15, 35, 0);
}

TGlobalData& GlobalData() {
    return ContextOwned<TGlobalData>();
}

}  // namespace varnok
