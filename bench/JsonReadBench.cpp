// Reading one data frame (an item change, command 196, as the broker delivers it) into a document and
// letting it go: the general parser against the quick reader that ParseJson tries first, and the clock
// that stamps every change; and a stream of such frames read each into the document of the one before,
// as the broker links read them (ParseJsonInto).
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/Core.h"
#include "foundation/JsonQuick.h"

using namespace varnok;

namespace {

const std::string kFrame = R"([3,"CD",196,[226,"000660",1,["000660",123456,1,0,1]]])";
// A frame with Korean text and fractions, as the lists of the screens carry them.
const std::string kTextFrame =
    R"([3,"LSP",196,[150,"005930|0|",0,["005930","삼성전자",71200,-1.25,12345678,0.37,"2024-03-05 09:07:03"]]])";

void GeneralParser(benchmark::State& AState, const std::string& AText) {
    for (auto _ : AState) {
        TJson doc = TJson::parse(AText);
        benchmark::DoNotOptimize(doc);
    }
}

void QuickReader(benchmark::State& AState, const std::string& AText) {
    for (auto _ : AState) {
        TJson doc;
        if (!ParseJsonQuick(AText, doc)) AState.SkipWithError("the quick reader refused the frame");
        benchmark::DoNotOptimize(doc);
    }
}

void ThroughParseJson(benchmark::State& AState, const std::string& AText) {
    for (auto _ : AState) {
        TJson doc = ParseJson(AText);
        benchmark::DoNotOptimize(doc);
    }
}

void IntoTheFrameBefore(benchmark::State& AState, const std::string& AText) {
    TJson doc = ParseJson(AText);
    for (auto _ : AState) {
        ParseJsonInto(AText, doc);
        benchmark::DoNotOptimize(doc);
    }
}

void SystemClockNow(benchmark::State& AState) {
    for (auto _ : AState) benchmark::DoNotOptimize(Now());
}

}  // namespace

BENCHMARK_CAPTURE(GeneralParser, frame196, kFrame);
BENCHMARK_CAPTURE(QuickReader, frame196, kFrame);
BENCHMARK_CAPTURE(ThroughParseJson, frame196, kFrame);
BENCHMARK_CAPTURE(IntoTheFrameBefore, frame196, kFrame);
BENCHMARK_CAPTURE(GeneralParser, textframe, kTextFrame);
BENCHMARK_CAPTURE(QuickReader, textframe, kTextFrame);
BENCHMARK_CAPTURE(ThroughParseJson, textframe, kTextFrame);
BENCHMARK_CAPTURE(IntoTheFrameBefore, textframe, kTextFrame);
BENCHMARK(SystemClockNow);

BENCHMARK_MAIN();
