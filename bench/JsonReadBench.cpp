// Reading one data frame (an item change, command 196, as the broker delivers it) into a document and
// letting it go: the general parser against the quick reader that ParseJson tries first, and the clock
// that stamps every change; and a stream of such frames read each into the document of the one before,
// as the broker links read them (ParseJsonInto). Then one wide object of 10,000 and of 100,000 members
// through ParseJson, with the goal: an object of 100,000 members read in at most 50 ms; and the same
// object with one key escaped, which the quick reader leaves to the general parser.
//
// Then each link's whole road, from the text as its socket delivers it to the handler that takes the
// frame (the data server's and the account server's WebSocket links convert the text from UTF-16 first;
// the broker's MainMQ takes the publish's bytes): a frame of 16 MB (the frame size bound) made of the
// smallest members, "":0, which every link refuses for holding more values than a frame may; the widest
// frame each link's real messages reach, as the local stack's servers make them (bench/widest_frames.py:
// the data server's stock list of the stack's 300 stocks and of a whole market of 4,000, the widest of
// the stack market's publishes, the widest of the account server's replies); frames as wide as a frame
// may be (the bound of values): a reply of the account server in distinct members, kept by the account
// session, and one of empty lists under one repeated key, the slowest shape, and a data frame of zeros;
// and a reply of 1,000,000 members (11.9 MB), which is refused. With the goals: every frame within the
// size bound read or refused within 500 ms, the 1,000,000 members within 1 s; and each road, run once
// before the table, with the process's peak resident memory above where it stood, against four times the
// frame size bound (for a 16 MB frame, four times the frame).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Core.h"
#include "foundation/JsonQuick.h"
#include "foundation/MyDebug.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "sessions/DataWebSocketClient.h"
#include "sessions/FrameText.h"
#include "sessions/JOClientCore.h"
#include "sessions/MQTTClient.h"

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
constexpr double kFrameGoalMs = 500;
constexpr double kMillionGoalMs = 1000;

// An object of ACount members "":0.
std::string SmallestMembers(size_t ACount) {
    std::string text = "{";
    text.reserve(5 * ACount + 2);
    for (size_t i = 0; i < ACount; ++i) text += i ? R"(,"":0)" : R"("":0)";
    return text + "}";
}

// AHead + the smallest members + ATail, as long as the frame size bound lets it be.
std::string SmallestFrame(const std::string& AHead, const std::string& ATail) {
    return AHead + SmallestMembers((kMaxFrameSize - AHead.size() - ATail.size() - 1) / 5) + ATail;
}

// The account server's reply to a read of the user's stored data (194) with AData as its data.
std::string AccountReply(const std::string& AData) {
    return R"({"c":194,"s":0,"w":0,"l":0,"t":"{}","d":)" + AData + R"(,"u":"","g":""})";
}

// The roads' frames by name, made once in main, and the same as the WebSocket links' sockets hand them
// over: in UTF-16.
std::map<std::string, std::string> gFrames;
std::map<std::string, QString> gSocketTexts;

// The links the roads end in, made in main, and the frames they dropped (each with a line under
// "Exception").
TDataWebSocketClient* gDataLink = nullptr;
TMQTTClient* gMainMQ = nullptr;
TJOClientCore* gAccountSession = nullptr;
int gDropped = 0;

enum class TLink { Data, MainMQ, Account };

// AName's frame once through ALink's road: the data server's text converted once, read and handed to its
// handler; MainMQ's publish read and handed to the session's; the account server's text converted, read
// and handed to the account session, which keeps the data of a reply to 194 (the reply before it goes as
// the new one is kept).
void RunRoad(TLink ALink, const std::string& AName) {
    switch (ALink) {
        case TLink::Data:
            gDataLink->ProcessFrameText(ReceivedText(gSocketTexts[AName]));
            break;
        case TLink::MainMQ:
            gMainMQ->ProcessPublishText("CD", gFrames[AName]);
            break;
        case TLink::Account:
            gAccountSession->WebSocketClient().ProcessFrameText(ReceivedText(gSocketTexts[AName]));
            break;
    }
}

// Whether each row's link refused its frame, by the row's name.
std::map<std::string, bool> gRefused;

// A road's row ARow: AName's frame through ALink's road, noting whether the link refused it.
void Road(benchmark::State& AState, const std::string& ARow, TLink ALink, const std::string& AName) {
    if (gFrames[AName].empty()) {
        AState.SkipWithError(("no frame " + AName).c_str());
        return;
    }
    bool refused = false;
    for (auto _ : AState) {
        const int before = gDropped;
        RunRoad(ALink, AName);
        refused = gDropped != before;
    }
    gRefused[ARow] = refused;
    AState.counters["MB"] = static_cast<double>(gFrames[AName].size()) / 1e6;
}

// The frames bench/widest_frames.py makes from the local stack's servers, by name; none when it fails.
std::map<std::string, std::string> WidestFrames() {
    std::map<std::string, std::string> frames;
    QProcess script;
    script.start("/usr/bin/python3",
                 {QString::fromStdString(testkit::SourceDir() + "/bench/widest_frames.py")});
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0) {
        std::fprintf(stderr, "bench/widest_frames.py failed: %s\n",
                     script.readAllStandardError().constData());
        return frames;
    }
    std::istringstream lines(script.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);) {
        const size_t blank = line.find(' ');
        if (blank != std::string::npos) frames[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return frames;
}

// A field of /proc/self/status in bytes ("VmRSS:", "VmHWM:"); negative when it is not there.
long long StatusBytes(const char* AField) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(AField, 0) == 0) return std::atoll(line.c_str() + std::strlen(AField)) * 1024;
    return -1;
}

// How far the resident memory rose above where it stood during one run of AStep, in bytes; negative where
// the system does not tell.
long long PeakRise(const std::function<void()>& AStep) {
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";  // the peak starts again from what is resident now
    }
    const long long before = StatusBytes("VmRSS:");
    AStep();
    const long long peak = StatusBytes("VmHWM:");
    return before < 0 || peak < 0 ? -1 : peak - before;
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

// The roads' rows: link, frame, whether the link is to take it, the goal.
struct TRoadRow {
    const char* Row;
    TLink Link;
    const char* Frame;
    bool Reads;
    double GoalMs;
};
const TRoadRow kRoadRows[] = {
    {"DataLinkRoad/smallest16MB", TLink::Data, "data-smallest", false, kFrameGoalMs},
    {"MainMQRoad/smallest16MB", TLink::MainMQ, "mainmq-smallest", false, kFrameGoalMs},
    {"AccountLinkRoad/smallest16MB", TLink::Account, "account-smallest", false, kFrameGoalMs},
    {"DataLinkRoad/stocklist300", TLink::Data, "data-stocklist", true, kFrameGoalMs},
    {"DataLinkRoad/stocklist4000", TLink::Data, "data-market", true, kFrameGoalMs},
    {"MainMQRoad/widest", TLink::MainMQ, "mainmq", true, kFrameGoalMs},
    {"AccountLinkRoad/widest", TLink::Account, "account", true, kFrameGoalMs},
    {"AccountLinkRoad/bound", TLink::Account, "account-bound", true, kFrameGoalMs},
    {"AccountLinkRoad/bound_emptylists", TLink::Account, "account-bound-lists", true, kFrameGoalMs},
    {"DataLinkRoad/bound_zeros", TLink::Data, "data-bound-zeros", true, kFrameGoalMs},
    {"AccountLinkRoad/object1000000", TLink::Account, "account-million", false, kMillionGoalMs},
};

// Makes the roads' frames and their links' ends.
void MakeFrames() {
    gFrames = WidestFrames();
    gFrames["data-smallest"] = SmallestFrame("[24,[", "]]");
    gFrames["mainmq-smallest"] = SmallestFrame(R"([3,"CD",196,[)", "]]");
    gFrames["account-smallest"] =
        SmallestFrame(R"({"c":194,"s":0,"w":0,"l":0,"t":"{}","d":)", R"(,"u":"","g":""})");
    // As many distinct members as a frame may hold besides the reply's own eight members.
    gFrames["account-bound"] = AccountReply(testkit::WideDigitsObjectText(kMaxJsonValues - 8));
    gFrames["account-million"] = AccountReply(testkit::WideDigitsObjectText(1000000));
    // The same number of members, each an empty list under the one empty key: the slowest shape the bound
    // lets through (a list made for each member, and every key repeated, so that the object is settled).
    {
        std::string lists = "{";
        for (size_t i = 0; i < kMaxJsonValues - 8; ++i) lists += i ? R"(,"":[])" : R"("":[])";
        gFrames["account-bound-lists"] = AccountReply(lists + "}");
    }
    // An array of zeros, as many as a frame may hold besides the frame's own three values.
    {
        std::string zeros = "[24,[[";
        for (size_t i = 0; i < kMaxJsonValues - 3; ++i) zeros += i ? ",0" : "0";
        gFrames["data-bound-zeros"] = zeros + "]]]";
    }
    for (const auto& [name, text] : gFrames) gSocketTexts[name] = QString::fromStdString(text);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    varnok::testkit::TempBaseDir base;
    MyDebug().OnLog = [](const void*, int, const std::string&, const std::string& ATag) {
        if (ATag == "Exception") ++gDropped;
    };
    TDataWebSocketClient dataLink;
    dataLink.OnCmd = [](const std::string&, const TJson&, int32_t, const TJson&) {};
    gDataLink = &dataLink;
    TMQTTClient mainMQ("127.0.0.1:1");
    mainMQ.OnProcessChannelPublish = [](const std::string&, const TJson&, const std::string&, int32_t,
                                        const TJson&) {};
    gMainMQ = &mainMQ;
    TJOClientCore session;
    gAccountSession = &session;
    MakeFrames();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const TRoadRow& row : kRoadRows)
        benchmark::RegisterBenchmark(row.Row, [&row](benchmark::State& AState) {
            Road(AState, row.Row, row.Link, row.Frame);
        })->Unit(benchmark::kMillisecond);
    // Each road once before the table, while the process has not yet held what the roads hold, each
    // after the memory the roads before it freed has gone back to the system.
    std::vector<std::string> memory;
    for (const TRoadRow& row : kRoadRows) {
        if (gFrames[row.Frame].empty()) continue;
        malloc_trim(0);
        const long long rise = PeakRise([&row] { RunRoad(row.Link, row.Frame); });
        if (rise < 0) continue;
        const double frame = static_cast<double>(gFrames[row.Frame].size());
        char line[300];
        std::snprintf(
            line, sizeof line,
            "goal: %s peak resident memory above where it stood at most 4 times the frame size bound "
            "(%.1f MB): %s (%.1f MB, %.2f times the frame)",
            row.Row, 4.0 * static_cast<double>(kMaxFrameSize) / 1e6,
            static_cast<double>(rise) <= 4.0 * static_cast<double>(kMaxFrameSize) ? "met" : "NOT met",
            static_cast<double>(rise) / 1e6, static_cast<double>(rise) / frame);
        memory.push_back(line);
    }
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
    for (const TRoadRow& row : kRoadRows) {
        const double ms = reporter.Ms(row.Row);
        if (ms < 0) continue;
        const bool refused = gRefused[row.Row];
        const double bytes = static_cast<double>(gFrames[row.Frame].size());
        char size[32];
        std::snprintf(size, sizeof size, bytes < 1e6 ? "%.1f KB" : "%.2f MB",
                      bytes < 1e6 ? bytes / 1e3 : bytes / 1e6);
        std::printf("goal: %s (%s) %s within %.0f ms: %s (%.2f ms)%s\n", row.Row, size,
                    refused ? "refused" : "read", row.GoalMs, ms <= row.GoalMs ? "met" : "NOT met", ms,
                    refused == !row.Reads ? ""
                    : row.Reads           ? ", NOT read"
                                          : ", NOT refused");
    }
    for (const std::string& line : memory) std::printf("%s\n", line.c_str());
    return 0;
}
