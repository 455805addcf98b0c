#pragma once
// The data a chart page draws, built as the JSON objects the page's processApp2Web(cmd, obj) takes.
// Pure functions: they read the clock's today and the records handed in, nothing else, so every
// chart window (stock, index, the order screen's small chart) builds the same texts.
//
// Page commands: 228 new-high dates, 232 full chart, 234 today's live candle, 236 extra series,
// 260 information block.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datastore/SPDetailItems.h"
#include "datastore/StockItem.h"
#include "foundation/DataTypes.h"
#include "foundation/JsonRW.h"

namespace varnok::chartpage {

inline constexpr int kCmdNewHigh = 228;
inline constexpr int kCmdChart = 232;
inline constexpr int kCmdLiveCandle = 234;
inline constexpr int kCmdExtChart = 236;
inline constexpr int kCmdStockInfo = 260;

// The fewest candles an index chart is drawn with.
inline constexpr size_t kMinIndexCandles = 11;
// The number of values in the information block.
inline constexpr size_t kStockInfoCount = 15;

// The size (characters) from which a payload goes to the page as a string it parses (a full chart).
inline constexpr size_t kParsedPayloadChars = 4096;
// The script that hands a payload to the page: "processApp2Web(<cmd>, <compact JSON>)", or from
// kParsedPayloadChars on "processApp2Web(<cmd>, "<the JSON as a string>")": the page's engine reads a
// large payload much faster as the text JSON.parse takes than as a script's object literal, which it
// compiles.
std::string App2WebScript(int ACmd, const std::string& AJsonText);

// The candle arrays [T, O, H, L, C, V, M, ...] in the given order, T (Unix seconds of the day) turned
// into milliseconds; a candle dated after today is left out, as is an element that is no array or whose
// T is no number. The other elements pass through as they are.
TJson ChartCandlesJA(const TJson& ACandlesJA);

// "W26H", "W52H" (the high dates as text of Unix milliseconds) and "W00H" = "0", appended to AJO.
void AddNewHighTexts(TJson& AJO, const TNewHighPriceData& AData);

// The day candles with today's candle [T, O, H, L, C, V, M] in them: in place of the last one when it
// is of the same day, after it when later; otherwise (an earlier day, a candle without a readable
// day, no candles array) the candles as they are.
TJson WithTodaysCandle(const TJson& ACandlesJA, const TJson& ATodayJA);

// Command 232 of a stock. ANewHigh null (a stock the master does not know) leaves out the three
// new-high keys. AUiJA null leaves out "UI"; a value that is not an array is logged and left out too,
// so one unreadable settings value never stops the chart.
TJson StockChartJO(const std::string& AStockCode, const std::string& AStockName, const TJson& ACandlesJA,
                   const TNewHighPriceData* ANewHigh, const TJson* AUiJA);

// Command 232 of an index: "#" the market's English name, "@" the shown name, "+" the candles and
// "UIJISU" (same rule as "UI"). Nothing when ACandlesJA is no array or has fewer than kMinIndexCandles.
std::optional<TJson> IndexChartJO(const std::string& AMarketName, const std::string& AName,
                                  const TJson& ACandlesJA, const TJson* AUiJA);

// Command 228; nothing for a stock the master does not know (ANewHigh null).
std::optional<TJson> NewHighJO(const std::string& AStockCode, const TNewHighPriceData* ANewHigh);

// Command 234 from today's candle array [T, O, H, L, C, V, M]; nothing when the candle's day is after
// today or the array is not a candle.
std::optional<TJson> LiveCandleJO(const std::string& AStockCode, const TJson& ACandleJA);

// Command 236: [T × 1000, FHoldings, SPK, SPKAcc] per value, oldest first (AValues runs newest first),
// values dated after today left out.
TJson ExtChartJO(const std::string& AStockCode, const std::string& AStockName,
                 const std::vector<TExtChartValue>& AValues);

// Command 260: "#" and "SI", the 15 figures of AItem; 15 zeros without a stock.
TJson StockInfoJO(const std::string& AStockCode, const TStockItem* AItem);

// A web message of the page read as an object; nothing for a text that is no JSON object.
std::optional<TJson> WebMessageObject(const std::string& AJsonText);

// The array under AKey of a page's message object; nothing when missing or not an array.
std::optional<TJson> WebMessageArray(const TJson& AMessageJO, const std::string& AKey);

}  // namespace varnok::chartpage
