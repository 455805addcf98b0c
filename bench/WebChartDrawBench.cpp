// How long the order screen's small chart page takes to draw what the program hands it: a full chart
// of five years of day candles (232) and one live candle (234), through the real page host on the
// local content server's page. The page measures from its processApp2Web call to the drawn frame; the
// program side adds the trip through the host and back. Prints p50 and p99 of each, and of what the
// trip takes beyond the page's own time (the script's way to the page and the report's way back).
// The rounds' view is on the last days, where a chart opens; then the view is dragged back to the
// first days, which has the page hold every day, and the full chart's rounds run again.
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

// The number of days the page's series hold, as its test hook tells; -1 when it does not answer.
int HeldDays(varnok::pagebench::TOpenPage& APage) {
    int held = -1;
    auto drawn = APage.Host->OnWebMessage;
    APage.Host->OnWebMessage = [&held](const std::string& AJson, bool) {
        const TJson m = varnok::TryParseJson(AJson);
        if (m.is_object() && m.contains("held") && m["held"].is_number_integer()) held = m["held"].get<int>();
    };
    APage.Host->RunScript("window.__test.post({held: window.__test.view().held});");
    varnok::testkit::ProcessEventsUntil([&] { return held >= 0; }, 10000);
    APage.Host->OnWebMessage = drawn;
    return held;
}

// "  rounds over 100 ms: 3 (104.2) …": which rounds the tail is, the first ones or any.
void PrintRoundsOver100(const std::vector<double>& ATripMs) {
    std::printf("  rounds over 100 ms:");
    for (size_t i = 0; i < ATripMs.size(); ++i)
        if (ATripMs[i] > 100) std::printf(" %zu (%.1f)", i + 1, ATripMs[i]);
    std::printf("\n");
}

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
        // again holds the days its view needs, as every round does. It is printed on its own, drawn
        // before the script engine has optimised the page's drawing (the next rounds speed up until the
        // third or fourth).
        double againPageMs = 0, againTripMs = 0;
        round(fullScript, againPageMs, againTripMs);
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
        // The view dragged back to the first days: the page takes every day at once, and holds every day
        // for the same chart again. The first of those charts is printed on its own (see above).
        page->Host->RunScript("window.__test.scrollBack(" + std::to_string(kCandles - 100) + ");");
        varnok::testkit::RunEventsFor(300);
        double firstAllPageMs = 0, firstAllTripMs = 0;
        if (rc == 0 && !round(fullScript, firstAllPageMs, firstAllTripMs)) rc = 1;
        std::vector<double> allPage, allTrip;
        for (int i = 0; i < rounds && rc == 0; ++i) {
            if (!round(fullScript, pageMs, tripMs)) rc = 1;
            allPage.push_back(pageMs);
            allTrip.push_back(tripMs);
        }
        if (rc != 0) {
            std::fprintf(stderr, "the page did not report a drawn chart\n");
        } else if (HeldDays(*page) != kCandles) {
            std::fprintf(stderr, "the page did not hold every day with its view on the first days\n");
            rc = 1;
        } else {
            namespace pb = varnok::pagebench;
            std::printf("232 with %d day candles (%zu bytes of script), %d rounds\n", kCandles,
                        fullScript.size(), rounds);
            std::printf("  the same chart again, before the rounds: page %.1f ms, trip %.1f ms\n",
                        againPageMs, againTripMs);
            pb::PrintTimes("page, call to drawn frame", fullPage);
            pb::PrintTimes("program, script handed to report back", fullTrip);
            pb::PrintTimes("the trip beyond the page's own time", fullBeyond);
            pb::PrintGoal("the page's own draw of 1,250 candles", fullPage, 50, 0.5);
            pb::PrintGoal("1,250 candles drawn after the payload (program's trip)", fullTrip, 100);
            PrintRoundsOver100(fullTrip);
            std::printf("234 (one live candle), %d rounds\n", rounds);
            pb::PrintTimes("page, call to drawn frame", livePage);
            pb::PrintTimes("program, script handed to report back", liveTrip);
            std::printf("232 with the view on the first days (every day held), %d rounds\n", rounds);
            std::printf("  the first chart of every day: page %.1f ms, trip %.1f ms\n", firstAllPageMs,
                        firstAllTripMs);
            pb::PrintTimes("page, call to drawn frame", allPage);
            pb::PrintTimes("program, script handed to report back", allTrip);
            PrintRoundsOver100(allTrip);
        }
        page.reset();
        varnok::EndProcessContext();
    }
    varnok::ShutdownLog();
    return rc;
}
