// The road of the broker library's real-time records: the stand-in library's own thread hands each
// record to the session's sink, which runs it on the main thread while the library's thread waits,
// then the session reads its fields back through the binding and raises its event. Pushes N "11"
// (trade tick) records and N "12" (order book, ten levels a side) records and times them from the
// push to the last event.
//
// Run (figures from a Release build):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=OFF -DVARNOK_BENCH=ON
//   cmake --build build-rel --target VuzizuFeedBench Vuzizu
//   build-rel/bench/VuzizuFeedBench [--records N]
// Logs go to a temporary base folder.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "BenchKit.h"
#include "VuzizuRecords.h"
#include "broker/LibTypes.h"
#include "kit/BrokerStandIns.h"

using namespace varnok;
using namespace varnok::bench;
using namespace varnok::vuzizu;
using nlohmann::json;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long long records = ArgValue(argc, argv, "--records", 100000);
    vuzizu::testkit::VuzizuStandIn standIn;
    if (!standIn.LogIn()) {
        std::fprintf(stderr, "VuzizuFeedBench: the stand-in did not log in\n");
        return 1;
    }
    long long ticks = 0, books = 0;
    VuzizuLib().OnRealtimeChekyeol = [&](const std::string&, const TJson&) { ++ticks; };
    VuzizuLib().OnHogaLinesChange = [&](const std::shared_ptr<THogaLines>& L) { books += L ? 1 : 0; };
    std::printf("VuzizuFeedBench: %lld records per feed, library thread -> sink -> main thread -> event\n",
                records);
    const struct {
        const char* Feed;
        json Data;
        long long* Count;
        const char* Label;
    } runs[] = {{"11", TickRecord("005930", 0), &ticks, "\"11\" trade ticks -> OnRealtimeChekyeol"},
                {"12", BookRecord("005930", 0), &books, "\"12\" order books -> OnHogaLinesChange"}};
    for (const auto& r : runs) {
        const auto start = std::chrono::steady_clock::now();
        standIn.Control({{"cmd", "push"}, {"feed", r.Feed}, {"data", r.Data}, {"count", records}});
        varnok::testkit::ProcessEventsUntil([&] { return *r.Count >= records; }, 600000);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (*r.Count < records) {
            std::printf("  %-45s only %lld of %lld arrived\n", r.Label, *r.Count, records);
            return 2;
        }
        std::printf("  %-45s %10.0f records/s  %8.2f us each\n", r.Label, static_cast<double>(records) / s,
                    s * 1e6 / static_cast<double>(records));
    }
    return 0;
}
