// Reading one data frame (an item change, command 196, as the broker delivers it) into a document and
// letting it go: the general parser against the quick reader that ParseJson tries first, and the clock
// that stamps every change; and a stream of such frames read each into the document of the one before,
// as the broker links read them (ParseJsonInto). Then one wide object of 10,000 and of 100,000 members
// through ParseJson, with the goal: an object of 100,000 members read in at most 50 ms; and the same
// object with one key escaped, which the quick reader leaves to the general parser. Last, a reply of the
// account server whose data is an object of 1,000,000 members (11.9 MB, within the frame size bound)
// through the account link's whole road: the text as the socket delivers it converted, read, and handed
// to the account session, which keeps the list's data; with the goal: within 1 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Core.h"
#include "foundation/JsonQuick.h"
#include "kit/Kit.h"
#include "sessions/FrameText.h"
#include "sessions/JOClientCore.h"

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

// {"m0":0,"m1":1,...}: AMembers members; with AEscaped the first key is written with a \u escape.
std::string WideObject(size_t AMembers, bool AEscaped) {
    std::string text = "{";
    for (size_t i = 0; i < AMembers; ++i) {
        if (i > 0) text += ',';
        text += (i == 0 && AEscaped ? R"("\u006d)" : R"("m)") + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + "}";
}

const std::string kWide10000 = WideObject(10000, false);
const std::string kWide100000 = WideObject(100000, false);
const std::string kWide100000Escaped = WideObject(100000, true);

constexpr double kWideGoalMs = 50;
constexpr double kAccountRoadGoalMs = 1000;

// The account server's reply to a read of the user's stored data (194) with 1,000,000 members in its
// data, as the socket hands it over: in UTF-16.
const QString& AccountReplyOfAMillionMembers() {
    static const QString text =
        QString::fromStdString(R"({"c":194,"s":0,"w":0,"l":0,"t":"{}","d":)" +
                               varnok::testkit::WideDigitsObjectText(1000000) + R"(,"u":"","g":""})");
    return text;
}

// The account session the road ends in; main makes it.
TJOClientCore* gAccountSession = nullptr;

// The account link's road: the text converted once, read, and handed to the session, which keeps the
// data of the reply (the reply before it goes as the new one is kept).
void AccountLinkRoad(benchmark::State& AState) {
    const QString& frame = AccountReplyOfAMillionMembers();
    TJOClientCore* core = gAccountSession;
    for (auto _ : AState) {
        const std::string text = ReceivedText(frame);
        core->WebSocketClient().ProcessFrameText(text);
        if (!core->SelectGetDataJO() || core->SelectGetDataJO()->size() != 1000000)
            AState.SkipWithError("the session did not keep the reply's data");
    }
}

// The console's table, and the time of each row kept by its name for the goal.
class TGoalReporter : public benchmark::ConsoleReporter {
  public:
    // In colour on a terminal only, as the library's own table.
    TGoalReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& ARuns) override {
        ConsoleReporter::ReportRuns(ARuns);
        for (const Run& run : ARuns)
            if (!run.error_occurred)
                FMs[run.benchmark_name()] =
                    run.GetAdjustedRealTime() * 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    // The row's time in ms (the median of its repetitions where it was repeated); negative when it did
    // not run.
    double Ms(const std::string& AName) const {
        auto it = FMs.find(AName + "_median");
        if (it == FMs.end()) it = FMs.find(AName);
        return it == FMs.end() ? -1 : it->second;
    }

  private:
    std::map<std::string, double> FMs;
};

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
BENCHMARK_CAPTURE(ThroughParseJson, object10000, kWide10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThroughParseJson, object100000, kWide100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThroughParseJson, object100000_escaped, kWide100000Escaped)->Unit(benchmark::kMillisecond);
BENCHMARK(AccountLinkRoad)->Name("AccountLinkRoad/object1000000")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    varnok::testkit::TempBaseDir base;
    TJOClientCore session;
    gAccountSession = &session;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TGoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double wide = reporter.Ms("ThroughParseJson/object100000");
    if (wide >= 0)
        std::printf("goal: an object of 100,000 members read in at most %.0f ms: %s (%.1f ms)\n", kWideGoalMs,
                    wide <= kWideGoalMs ? "met" : "NOT met", wide);
    const double general = reporter.Ms("ThroughParseJson/object100000_escaped");
    if (general >= 0)
        std::printf("  the same with one key escaped, which leaves it to the general parser: %.1f ms\n",
                    general);
    const double road = reporter.Ms("AccountLinkRoad/object1000000");
    if (road >= 0)
        std::printf(
            "goal: an object of 1,000,000 members through the account link's road (read, converted, "
            "handed on) within %.0f ms: %s (%.1f ms)\n",
            kAccountRoadGoalMs, road <= kAccountRoadGoalMs ? "met" : "NOT met", road);
    return 0;
}
