// What the index windows read from outside besides the day candles: the index page's messages (its
// settings come back under "UIJISU"), a pushed candle array for today's live candle, a supply/demand
// series for the extra series under the chart, and the market indicators' date text as the grid shows
// it. Any input gives payloads that read back as themselves, no day after today, settings only ever
// as an array, and a date cell that is either a date of the form "MM.DD."/"YYYY.MM.DD." or the text.
#include <regex>

#include "FuzzKit.h"
#include "charts/IndexGrids.h"
#include "charts/IndexPayloads.h"
#include "charts/RecentStocks.h"
#include "foundation/Core.h"
#include "foundation/JsonRW.h"
#include "foundation/JsonUtil.h"
#include "webview/ChartPayloads.h"

using namespace varnok;

namespace {

void RequireReadsBack(const TJson& AJO) {
    fuzz::Require(AJO.is_object(), "a payload is an object");
    const TJson back = TryParseJson(JsonToText(AJO));
    fuzz::Require(!back.is_discarded() && back == AJO, "a payload's text reads back as itself");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string text = fuzz::Text(AData, ASize);

    // The page's message: only an object's array under "UIJISU" is taken, and it is what is written.
    if (auto jo = chartpage::WebMessageObject(text)) {
        if (auto ui = chartpage::WebMessageArray(*jo, "UIJISU")) {
            fuzz::Require(ui->is_array(), "the settings are an array");
            const auto again = chartui::FromText(JsonToText(*ui));
            fuzz::Require(again && *again == *ui, "the settings read back as written");
        }
    }

    const TJson doc = TryParseJson(text);
    if (!doc.is_discarded()) {
        const int64_t todayMs = static_cast<int64_t>(DateToUnix(Today())) * 1000;
        if (auto live = indexpage::LiveCandleJO("KOSPI", doc)) {
            RequireReadsBack(*live);
            const TJson& candle = (*live)["+"];
            fuzz::Require(candle.is_array() && candle[0].is_number_integer() &&
                              candle[0].get<int64_t>() >= todayMs &&
                              candle[0].get<int64_t>() < todayMs + 86400000,
                          "only a candle of today goes");
        }
        std::vector<TJisuSPData> days;
        if (doc.is_array())
            for (const TJson& entry : doc) {
                if (!entry.is_array()) continue;
                TJisuSPData day;
                try {
                    day.FromJA(entry);
                } catch (const std::exception&) {
                    continue;
                }
                days.push_back(day);
            }
        const TJson ext = indexpage::ExtChartJO("KOSDAQ", "코스닥", days);
        RequireReadsBack(ext);
        fuzz::Require(ext["+"].size() <= days.size(), "no row is made up");
        for (const TJson& row : ext["+"])
            fuzz::Require(row.size() == 4 && row[0].get<int64_t>() < todayMs + 86400000,
                          "no day after today");
    }

    // The indicator grid's date cell.
    const std::string cell = TStockIndexDataVST::DateCellText(text);
    static const std::regex kDate(R"((\d{4}\.)?\d{2}\.\d{2}\.)");
    fuzz::Require(cell == text || std::regex_match(cell, kDate), "a date or the text as it is");
    return 0;
}
