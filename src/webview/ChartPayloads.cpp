/*
 * Turns candles, figures and dates into the JSON a chart page draws, and wraps JSON text into the
 * script call that delivers it. Times come in as Unix seconds and leave in milliseconds, and rows
 * dated after today are dropped on the way. The inputs are never altered: each builder works on
 * copies. Input that cannot be read is skipped or answered with nothing instead of an exception,
 * so one bad element does not cost the rest of the chart.
 */
#include "webview/ChartPayloads.h"

#include <cmath>
#include <stdexcept>

#include "foundation/Format.h"
#include "foundation/JsonRW.h"
#include "foundation/JsonUtil.h"
#include "foundation/MyDebug.h"
#include "foundation/Utils.h"

namespace varnok::chartpage {

namespace {

// Unix seconds of a day on the chart; false when the value is no number or no day the program's
// 32-bit day stamps can hold.
bool ReadUnix(const TJson& AValue, int64_t& AUnix) {
    // Text is let through as well as numbers, since JsonToInt64 may read it; what it cannot
    // convert throws and counts as unreadable.
    if (!AValue.is_number() && !AValue.is_string()) return false;
    try {
        AUnix = JsonToInt64(AValue);
    } catch (const std::exception&) {
        return false;
    }
    // Both ends count: 0 and 4294967295 pass, -1 and 4294967296 do not. A time already in
    // milliseconds, such as 1700006400000, is therefore refused.
    return AUnix >= 0 && AUnix <= int64_t{UINT32_MAX};
}

bool IsDayShown(int64_t AUnix) {
    return IsOnOrBeforeToday(UnixToDateTimeEx(AUnix));
}

// The page takes the day in milliseconds; a day read from a candle never gets near the overflow.
int64_t ToMs(int64_t AUnix) {
    return AUnix * 1000;
}

std::string MsText(uint32_t AUnix) {
    // Widened before multiplying, as 1700006400 * 1000 would wrap in 32 bits.
    return std::to_string(static_cast<uint64_t>(AUnix) * 1000u);
}

// Cut toward zero to two decimals. A figure too large for the cut has no decimals left to cut; one that
// is no number at all shows as 0.
double Cut2(double AValue) {
    if (!std::isfinite(AValue)) return 0;
    try {
        return TruncToDigits(AValue, 2);
    } catch (const std::overflow_error&) {
        return std::trunc(AValue);
    }
}

void AddUi(TJson& AJO, const char* AKey, const TJson* AUiJA) {
    // Null adds no key at all, while an empty array is still an array and is added.
    if (!AUiJA) return;
    if (!AUiJA->is_array()) {
        MyDebug().DebugOutput(Format("차트|UI설정|%s|무시=%s", {AKey, JsonExcerpt(*AUiJA, 100)}), true);
        return;
    }
    AJO[AKey] = *AUiJA;
}

}  // namespace

std::string App2WebScript(int ACmd, const std::string& AJsonText) {
    const std::string call = "processApp2Web(" + std::to_string(ACmd) + ", ";
    // The text is pasted in unescaped, so it must be valid JSON. Size is counted in bytes: 4095
    // still goes as a literal, 4096 as a quoted string.
    if (AJsonText.size() < kParsedPayloadChars) return call + AJsonText + ")";
    // A JSON string is a script's string literal too.
    return call + JsonToText(TJson(AJsonText)) + ")";
}

TJson ChartCandlesJA(const TJson& ACandlesJA) {
    TJson result = TJson::array();
    if (!ACandlesJA.is_array()) return result;
    for (const TJson& candle : ACandlesJA) {
        int64_t unix = 0;
        // The emptiness test must come before candle[0] is read.
        if (!candle.is_array() || candle.empty() || !ReadUnix(candle[0], unix)) continue;
        if (!IsDayShown(unix)) continue;
        TJson copy = candle;
        // Only the time changes, 1700006400 to 1700006400000; the remaining values keep their
        // places.
        copy[0] = ToMs(unix);
        result.push_back(std::move(copy));
    }
    return result;
}

// Works in seconds, so it belongs before ChartCandlesJA: on converted candles ReadUnix would
// refuse the last time, and today's candle would be appended even where it should replace.
TJson WithTodaysCandle(const TJson& ACandlesJA, const TJson& ATodayJA) {
    int64_t today = 0;
    if (!ACandlesJA.is_array() || !ATodayJA.is_array() || ATodayJA.empty() || !ReadUnix(ATodayJA[0], today))
        return ACandlesJA;
    TJson result = ACandlesJA;
    int64_t last = 0;
    const bool hasLast = !result.empty() && result.back().is_array() && !result.back().empty() &&
                         ReadUnix(result.back()[0], last);
    // Times are compared to the second. With today at 1700092800, a last candle of 1700092800 is
    // replaced, one of 1700006400 gets today's after it, and a later one leaves the list
    // unchanged. An empty list, or a last element without a readable time, also gets it appended.
    if (hasLast && last == today)
        result.back() = ATodayJA;
    else if (!hasLast || last < today)
        result.push_back(ATodayJA);
    return result;
}

void AddNewHighTexts(TJson& AJO, const TNewHighPriceData& AData) {
    AJO["W26H"] = MsText(AData.W26DateU);
    AJO["W52H"] = MsText(AData.W52DateU);
    AJO["W00H"] = "0";
}

TJson StockChartJO(const std::string& AStockCode, const std::string& AStockName, const TJson& ACandlesJA,
                   const TNewHighPriceData* ANewHigh, const TJson* AUiJA) {
    TJson jo = TJson::object();
    jo["#"] = AStockCode;
    jo["@"] = AStockName;
    // Always present: without usable candles it is an empty array.
    jo["+"] = ChartCandlesJA(ACandlesJA);
    if (ANewHigh) AddNewHighTexts(jo, *ANewHigh);
    AddUi(jo, "UI", AUiJA);
    return jo;
}

std::optional<TJson> IndexChartJO(const std::string& AMarketName, const std::string& AName,
                                  const TJson& ACandlesJA, const TJson* AUiJA) {
    // Counts the elements handed in, before ChartCandlesJA leaves any out.
    if (!ACandlesJA.is_array() || ACandlesJA.size() < kMinIndexCandles) return std::nullopt;
    TJson jo = TJson::object();
    jo["#"] = AMarketName;
    jo["@"] = AName;
    jo["+"] = ChartCandlesJA(ACandlesJA);
    AddUi(jo, "UIJISU", AUiJA);
    return jo;
}

std::optional<TJson> NewHighJO(const std::string& AStockCode, const TNewHighPriceData* ANewHigh) {
    if (!ANewHigh) return std::nullopt;
    TJson jo = TJson::object();
    jo["#"] = AStockCode;
    AddNewHighTexts(jo, *ANewHigh);
    return jo;
}

std::optional<TJson> LiveCandleJO(const std::string& AStockCode, const TJson& ACandleJA) {
    int64_t unix = 0;
    if (!ACandleJA.is_array() || ACandleJA.empty() || !ReadUnix(ACandleJA[0], unix)) return std::nullopt;
    if (!IsDayShown(unix)) return std::nullopt;
    TJson candle = ACandleJA;
    candle[0] = ToMs(unix);
    TJson jo = TJson::object();
    jo["#"] = AStockCode;
    jo["+"] = std::move(candle);
    return jo;
}

TJson ExtChartJO(const std::string& AStockCode, const std::string& AStockName,
                 const std::vector<TExtChartValue>& AValues) {
    TJson rows = TJson::array();
    // Walked backwards to turn newest first into the oldest-first order of the chart.
    for (auto it = AValues.rbegin(); it != AValues.rend(); ++it) {
        if (!IsDayShown(it->T)) continue;
        rows.push_back(TJson::array({ToMs(it->T), it->FHoldings, it->SPK, it->SPKAcc}));
    }
    TJson jo = TJson::object();
    jo["#"] = AStockCode;
    jo["@"] = AStockName;
    jo["+"] = std::move(rows);
    return jo;
}

TJson StockInfoJO(const std::string& AStockCode, const TStockItem* AItem) {
    TJson si = TJson::array();
    if (!AItem) {
        // Zeros keep the array at its full length, so each figure's position holds with or without
        // a stock.
        for (size_t i = 0; i < kStockInfoCount; ++i) si.push_back(0);
    } else {
        // The figures have no keys, only positions, so their order is the contract with the page.
        // The pushes below must add up to kStockInfoCount; places without a figure are filled with
        // 0.
        const TStockFinanceData finance = AItem->StockFinanceData();
        const TStockExtra extra = AItem->StockExtra();
        si.push_back(Cut2(finance.PER));
        si.push_back(Cut2(finance.ROE));
        for (int i = 0; i < 4; ++i) si.push_back(0);
        // In 억, as the page prints it (the header's units).
        si.push_back(AItem->MarketCap());
        si.push_back(Cut2(finance.SPLS));
        si.push_back(Cut2(finance.DEBT));
        si.push_back(extra.CP);
        si.push_back(static_cast<int>(AItem->StockData().MT));
        si.push_back(extra.FP);
        // Not cut to two decimals like the ratios above, only kept from being infinite or not a
        // number.
        si.push_back(std::isfinite(extra.CDS) ? extra.CDS : 0.0);
        si.push_back(0);
        si.push_back(0);
    }
    TJson jo = TJson::object();
    jo["#"] = AStockCode;
    jo["SI"] = std::move(si);
    return jo;
}

std::optional<TJson> WebMessageObject(const std::string& AJsonText) {
    TJson jo = TryParseJson(AJsonText);
    // A valid array or bare number is refused too, so callers can look up keys without checking
    // the type again.
    if (jo.is_discarded() || !jo.is_object()) return std::nullopt;
    return jo;
}

std::optional<TJson> WebMessageArray(const TJson& AMessageJO, const std::string& AKey) {
    if (!AMessageJO.is_object()) return std::nullopt;
    auto it = AMessageJO.find(AKey);
    if (it == AMessageJO.end() || !it->is_array()) return std::nullopt;
    // Returned as a copy, so it stays valid after the message is gone.
    return *it;
}

}  // namespace varnok::chartpage
