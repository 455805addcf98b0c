// How long the order screen's small chart page takes to draw what the program hands it: a full chart
// of five years of day candles (232) and one live candle (234), through the real page host on the
// local content server's page. The page measures from its processApp2Web call to the drawn frame; the
// program side adds the trip through the host and back. Prints p50 and p99 of each, and of what the
// trip takes beyond the page's own time (the script's way to the page and the report's way back).
//   WebChartDrawBench [rounds]      (QT_QPA_PLATFORM=offscreen; QTWEBENGINE_DISABLE_SANDBOX=1 as root)
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PageBenchKit.h"
#include "foundation/JsonRW.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "webview/ChartPayloads.h"
#include "webview/PageHosts.h"

namespace {

using varnok::TJson;

constexpr int kCandles = 1250;

}  // namespace

int main(int argc, char** argv) {
    if (!varnok::pagebench::Prepare()) return 2;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    int rc = 0;
    {
        QApplication app(argc, argv);
        varnok::testkit::LocalServer server;
        if (!varnok::pagebench::StartPages(server)) return 1;
        auto page = varnok::pagebench::OpenPage(server, "/Varnok/Chart/real_index_Chart_torv.html", 640, 360);
        if (!page) return 1;

        const TJson candles = varnok::pagebench::DayCandles(kCandles);
        TJson full = {{"#", "005930"},
                      {"@", "삼성전자"},
                      {"+", candles},
                      {"W26H", std::to_string(candles[kCandles - 40][0].get<int64_t>())},
                      {"W52H", std::to_string(candles[kCandles - 200][0].get<int64_t>())},
                      {"W00H", "0"}};
        // As the program hands it over.
        const std::string fullScript = varnok::chartpage::App2WebScript(232, varnok::JsonToText(full));

        // One round: the script handed to the host, then the page's report of its drawn frame.
        auto round = [&](const std::string& AScript, double& APageMs, double& ATripMs) {
            QElapsedTimer t;
            t.start();
            const TJson* drawn = varnok::pagebench::RunUntilDrawn(*page, AScript);
            if (!drawn) return false;
            ATripMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
            APageMs = (*drawn)["ms"].get<double>();
            return true;
        };
        double pageMs = 0, tripMs = 0;
        round(fullScript, pageMs, tripMs);  // warm-up: the page's first chart
        // The page's first chart is a new stock's, whose series hold its recent days only; the same chart
        // again holds every day, as every round does. That first chart of every day runs the drawing
        // library's code for every day before the script engine has optimised it (the next rounds
        // speed up until the third or fourth), so it is printed on its own instead of as a round.
        double firstAllPageMs = 0, firstAllTripMs = 0;
        round(fullScript, firstAllPageMs, firstAllTripMs);
        std::vector<double> fullPage, fullTrip, fullBeyond, livePage, liveTrip;
        const TJson& last = candles[kCandles - 1];
        for (int i = 0; i < rounds && rc == 0; ++i) {
            if (!round(fullScript, pageMs, tripMs)) rc = 1;
            fullPage.push_back(pageMs);
            fullTrip.push_back(tripMs);
            fullBeyond.push_back(tripMs - pageMs);
            TJson live = last;
            live[4] = last[4].get<int64_t>() + (i % 7) * 50 - 150;
            live[2] = std::max(live[2].get<int64_t>(), live[4].get<int64_t>());
            live[3] = std::min(live[3].get<int64_t>(), live[4].get<int64_t>());
            live[5] = last[5].get<int64_t>() + i * 1000;
            const TJson update = {{"#", "005930"}, {"+", live}};
            if (rc == 0 && !round("processApp2Web(234, " + update.dump() + ")", pageMs, tripMs)) rc = 1;
            livePage.push_back(pageMs);
            liveTrip.push_back(tripMs);
        }
        if (rc != 0) {
            std::fprintf(stderr, "the page did not report a drawn chart\n");
        } else {
            namespace pb = varnok::pagebench;
            std::printf("232 with %d day candles (%zu bytes of script), %d rounds\n", kCandles,
                        fullScript.size(), rounds);
            std::printf(
                "  the page's first chart of every day, before the rounds: page %.1f ms, trip %.1f ms\n",
                firstAllPageMs, firstAllTripMs);
            pb::PrintTimes("page, call to drawn frame", fullPage);
            pb::PrintTimes("program, script handed to report back", fullTrip);
            pb::PrintTimes("the trip beyond the page's own time", fullBeyond);
            pb::PrintGoal("the page's own draw of 1,250 candles", fullPage, 50, 0.5);
            pb::PrintGoal("1,250 candles drawn after the payload (program's trip)", fullTrip, 100);
            // Which rounds the tail is: the first ones after the page's first chart, or any.
            std::printf("  rounds over 100 ms:");
            for (size_t i = 0; i < fullTrip.size(); ++i)
                if (fullTrip[i] > 100) std::printf(" %zu (%.1f)", i + 1, fullTrip[i]);
            std::printf("\n");
            std::printf("234 (one live candle), %d rounds\n", rounds);
            pb::PrintTimes("page, call to drawn frame", livePage);
            pb::PrintTimes("program, script handed to report back", liveTrip);
        }
        page.reset();
        varnok::EndProcessContext();
    }
    varnok::ShutdownLog();
    return rc;
}
