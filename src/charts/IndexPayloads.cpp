/*
 * Turns index records into two JSON objects for the page, multiplying Unix seconds by 1000 because
 * the page is given milliseconds. Records that fail a check are dropped: a bad candle yields no
 * object at all, while a bad day only loses its own row.
 */
#include "charts/IndexPayloads.h"

#include <cmath>
#include <limits>

#include "foundation/Core.h"
#include "foundation/JsonUtil.h"

namespace varnok::indexpage {

std::optional<TJson> LiveCandleJO(const std::string& AMarketName, const TJson& ACandleJA) {
    if (!ACandleJA.is_array() || ACandleJA.empty() || !ACandleJA[0].is_number()) return std::nullopt;
    const double seconds = ACandleJA[0].get<double>();
    // NaN, infinity or a double beyond the 64-bit range has no defined conversion to int64_t, so
    // these go before the cast below.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12) return std::nullopt;
    const auto unix = static_cast<int64_t>(seconds);
    if (DateOf(UnixToDateTimeEx(unix)) != Today()) return std::nullopt;
    TJson candle = ACandleJA;
    candle[0] = unix * 1000;
    TJson jo = TJson::object();
    jo["#"] = AMarketName;
    jo["+"] = std::move(candle);
    return jo;
}

TJson ExtChartJO(const std::string& AMarketName, const std::string& AName,
                 const std::vector<TJisuSPData>& ADays) {
    TJson rows = TJson::array();
    for (auto it = ADays.rbegin(); it != ADays.rend(); ++it) {
        if (!it->IsValid() || !IsOnOrBeforeToday(it->T)) continue;
        rows.push_back(TJson::array({static_cast<int64_t>(DateToUnix(it->T)) * 1000, 0, it->K, 0}));
    }
    TJson jo = TJson::object();
    jo["#"] = AMarketName;
    jo["@"] = AName;
    jo["+"] = std::move(rows);
    return jo;
}

}  // namespace varnok::indexpage
