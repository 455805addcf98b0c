// What a chart page gets and sends back: the data server's day-candle and series arrays turned into the
// page's payloads, and the page's own messages read for its settings. Any input builds payloads that are
// well-formed JSON objects the page can take as they are, keeps no candle dated after today, and a page
// message is only ever taken as an object with an array.
#include "FuzzKit.h"
#include "foundation/JsonRW.h"
#include "foundation/JsonUtil.h"
#include "webview/ChartPayloads.h"

using namespace varnok;

namespace {

// The payload's text reads back as the same object: nothing in it can break out of the script call.
void RequireScriptable(const TJson& AJO) {
    fuzz::Require(AJO.is_object(), "a payload is an object");
    const std::string text = JsonToText(AJO);
    const TJson back = TryParseJson(text);
    fuzz::Require(!back.is_discarded() && back == AJO, "a payload's text reads back as itself");
    const std::string script = chartpage::App2WebScript(232, text);
    const std::string call = "processApp2Web(232, ";
    fuzz::Require(script.rfind(call, 0) == 0 && script.back() == ')', "the script is the call");
    const std::string argument = script.substr(call.size(), script.size() - call.size() - 1);
    if (text.size() < chartpage::kParsedPayloadChars) {
        fuzz::Require(argument == text, "a small payload is the call's object");
    } else {
        const TJson literal = TryParseJson(argument);
        fuzz::Require(literal.is_string() && literal.get<std::string>() == text,
                      "a large payload is the call's string of the text");
    }
}

void RequireShownCandles(const TJson& ACandlesJA, size_t AInputCount) {
    fuzz::Require(ACandlesJA.is_array() && ACandlesJA.size() <= AInputCount, "no candle is made up");
    const int64_t todayMs = static_cast<int64_t>(DateToUnix(Today())) * 1000;
    for (const TJson& candle : ACandlesJA) {
        fuzz::Require(candle.is_array() && !candle.empty() && candle[0].is_number_integer(),
                      "a candle keeps its day");
        const int64_t ms = candle[0].get<int64_t>();
        fuzz::Require(ms % 1000 == 0 && ms < todayMs + 86400000, "days in milliseconds, none after today");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string text = fuzz::Text(AData, ASize);
    const TJson doc = TryParseJson(text);
    if (!doc.is_discarded()) {
        const size_t count = doc.is_array() ? doc.size() : 0;
        const TJson candles = chartpage::ChartCandlesJA(doc);
        RequireShownCandles(candles, count);

        const TNewHighPriceData high;
        const TJson chart = chartpage::StockChartJO("005930", "삼성전자", doc, &high, &doc);
        RequireScriptable(chart);
        RequireShownCandles(chart["+"], count);
        fuzz::Require(!chart.contains("UI") || chart["UI"].is_array(), "\"UI\" is an array or missing");

        if (auto index = chartpage::IndexChartJO("KOSPI", "코스피", doc, &doc)) {
            fuzz::Require(count >= chartpage::kMinIndexCandles, "an index chart has its eleven candles");
            RequireScriptable(*index);
        }
        if (auto live = chartpage::LiveCandleJO("005930", doc)) {
            RequireScriptable(*live);
            RequireShownCandles(TJson::array({(*live)["+"]}), 1);
        }
    }

    if (auto message = chartpage::WebMessageObject(text)) {
        fuzz::Require(message->is_object(), "a page message is taken as an object only");
        for (const char* key : {"UI", "UIJISU"})
            if (auto ui = chartpage::WebMessageArray(*message, key))
                fuzz::Require(ui->is_array(), "settings are an array");
    } else {
        fuzz::Require(doc.is_discarded() || !doc.is_object(), "an object message is taken");
    }
    return 0;
}
