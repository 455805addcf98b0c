#pragma once
// The payloads of the index chart page besides the full chart (chartpage::IndexChartJO): today's live
// candle (234) and the institutions' daily net amounts drawn under the chart (236). Pure functions of
// the records handed in and the clock's today.

#include <optional>
#include <string>
#include <vector>

#include "foundation/DataTypesSP.h"
#include "foundation/JsonRW.h"

namespace varnok::indexpage {

// Command 234: {"#": market, "+": the candle with its day in Unix milliseconds}; nothing when the array
// is no candle or its day (Unix seconds) is not today.
std::optional<TJson> LiveCandleJO(const std::string& AMarketName, const TJson& ACandleJA);

// Command 236: {"#": market, "@": name, "+": [[day ms, 0, K, 0], ...]} from the series walked from its
// last element to its first, days after today left out.
TJson ExtChartJO(const std::string& AMarketName, const std::string& AName,
                 const std::vector<TJisuSPData>& ADays);

}  // namespace varnok::indexpage
