#pragma once
// Readers of the values the brokers send that can hurt when taken as they come: times of day (a text
// with a part too many or a part too long once wrote past its array or overflowed), and prices and
// volumes (whose product once wrapped negative). Every broker session reads them here.

#include <cstdint>
#include <optional>
#include <string_view>

#include "broker/OpenApiCoreTypes.h"
#include "foundation/Core.h"

namespace varnok {

// A broker's time of day as a fraction of a day: "HHMMSS" or "HMMSS" (digits only), or up to three
// parts separated by ":" ("H:MM", "HH:MM:SS"), each of one or two digits, hours 0-23, minutes and
// seconds 0-59. Anything else is unreadable: no value.
std::optional<TDateTime> ReadBrokerTimeOfDay(std::string_view AText);

// Today at the time of day of AText; an unreadable text is logged with AField and APrevious is kept,
// so that a record never takes a made-up time.
TDateTime BrokerTimeOr(std::string_view AText, TDateTime APrevious, const char* AField);

// The largest price (won, or an index in hundredths) and volume (shares, or won for an amount) a broker
// may report; a larger one is a broken field.
inline constexpr int64_t kMaxBrokerPrice = 100'000'000'000LL;
inline constexpr int64_t kMaxBrokerVolume = 1'000'000'000'000'000LL;

// The magnitude of a broker's signed price (the brokers mark falls with a minus sign) when it is within
// kMaxBrokerPrice; no value otherwise (the minimum int64 included, whose magnitude does not exist).
std::optional<int64_t> BrokerPrice(int64_t AValue);
// The same for a volume or an amount, bounded by kMaxBrokerVolume.
std::optional<int64_t> BrokerVolume(int64_t AValue);
// APrice × AVolume, or no value when the product does not fit in an int64.
std::optional<int64_t> CheckedAmount(int64_t APrice, int64_t AVolume);

// A whole number as a broker writes it: blanks around, an optional "+" or "-", digits (leading zeros
// allowed), within ±kMaxBrokerVolume; no value for anything else, an empty text included.
std::optional<int64_t> ReadBrokerInt(std::string_view AText);

// The stamps of a list's refresh passes: the rows one pass names take its stamp, and the rows left with
// an older stamp are gone. A later pass always stamps later, even while the clock stands still or
// two passes fall within one of its ticks, so a row the last pass did not name is never kept.
class TRefreshPasses {
  public:
    TDateTime Next();

  private:
    TDateTime FLast = 0;
};

// An order number as a broker writes it: digits only (leading zeros allowed, blanks around ignored),
// above zero and within 32 bits; no value otherwise. An accepted order without one is of unknown outcome.
std::optional<int32_t> ReadOrderNo(std::string_view AText);

// The answers an order gets when the broker's own words do not settle it. Neither is a success; the
// first tells the user to look at the order list (the order may be live), the second that it never
// left the program and may be entered again.
void SetOrderOutcomeUnknown(TRequestOrderRespParams& AResp);
void SetOrderNotSent(TRequestOrderRespParams& AResp);
// An accepted order: a success with its number.
void SetOrderAccepted(TRequestOrderRespParams& AResp, int32_t AOrderNo);

}  // namespace varnok
