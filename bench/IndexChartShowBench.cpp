// How long the KOSPI index chart window takes from the window holder's ShowForm to its page having drawn
// the index's day candles: the window and its two pages (the chart and the market-cap treemap) made
// anew, the sector's candles handed over once the window asked for them (as a data server on the same
// host would) and the real page on the local content server, which reports its drawn frame. Every
// round closes the window (which frees it) and opens it again; the sector's candles stay known between
// rounds, as in the program. Prints p50 and p99, where the time went (the window made and shown, the
// chart page loaded) and the goal.
// PAUSE_MS waits that long between a window's close and the next opening (0: at once, as before); a
// trader takes a moment before opening a window again, time a closed window's kept page uses.
//   IndexChartShowBench [rounds] [pause_ms]      (QT_QPA_PLATFORM=offscreen; QTWEBENGINE_DISABLE_SANDBOX=1 as
//   root)
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "PageBenchKit.h"
#include "charts/CompIndexChartForm.h"
#include "datastore/DataItems.h"
#include "datastore/IndexChartItems.h"
#include "foundation/CustomItems.h"
#include "foundation/JsonRW.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "kit/FakeScreenSession.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "webview/PageHost.h"

namespace {

using namespace varnok;

constexpr int kCandles = 250;

// The KOSPI's day candles up to today, a gentle walk around 2,500 points (in hundredths).
void LoadKospiCandles() {
    auto items = UpjongChartCore().AddOrUpdate("01", TMarketType::mtKOSPI);
    const TDateTime today = Today();
    int close = 250000;
    for (int i = 0; i < kCandles; ++i) {
        const int open = close + (i * 37) % 900 - 450;
        close = open + (i * 53) % 1500 - 700;
        TCompositeIndexChartData d;
        d.Candle = TCandle::Create(today - (kCandles - 1 - i), open, std::max(open, close) + 300,
                                   std::min(open, close) - 300, close, 1000 + i, 0);
        items->AddOrUpdate(d);
    }
    // Announced under its data id, as a list's load is: the window's feed follows that id alone.
    SendListSignal(nullptr, TMsgCustomItemsLoaded(TUpjongChartCore::GetDataId("01", TMarketType::mtKOSPI)));
}

}  // namespace

int main(int argc, char** argv) {
    if (!pagebench::Prepare()) return 2;
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    const int pauseMs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
    int rc = 0;
    {
        QApplication app(argc, argv);
        testkit::TempBaseDir base;
        testkit::LocalServer server;
        if (!pagebench::StartContentServer(server)) return 1;
        testkit::FakeScreenSession& session = testkit::UseFakeScreenSession();
        TUpjongData sector;
        sector.MarketType = TMarketType::mtKOSPI;
        sector.Code = "01";
        sector.Name = "종합(KOSPI)";
        UpjongItems().AddOrUpdate(sector);

        // One round: ShowForm, the candles once the window asked for them, then the drawn report.
        int drawn232 = 0;
        QPointer<TCompIndexChartForm2> form;
        std::vector<double> shownMs, loadedMs;
        QElapsedTimer t;
        auto show = [&](double& AMs) {
            session.Requests.clear();
            drawn232 = 0;
            t.start();
            form = ShowCompIndexChartForm(TMarketType::mtKOSPI);
            shownMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            IPageHost* host = form->PageHost();
            if (!host) return false;
            // The page reports its drawn frames once told to, on its load, before the chart arrives.
            pagebench::CountDrawn(host, 232, drawn232);
            host->OnLoaded = [loaded = host->OnLoaded, &loadedMs, &t](bool AOk) {
                loadedMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
                if (loaded) loaded(AOk);
            };
            const std::string asked =
                "DataItems|" + std::to_string(TUpjongChartCore::GetDataId("01", TMarketType::mtKOSPI)) + "|0";
            if (!pagebench::WaitAsked(session.Requests, asked)) {
                std::fprintf(stderr, "the window did not ask for the index's candles\n");
                return false;
            }
            LoadKospiCandles();
            if (!testkit::ProcessEventsUntil([&] { return drawn232 > 0; }, 60000)) return false;
            AMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
            return true;
        };

        double first = 0, ms = 0;
        std::vector<double> times;
        if (!show(first)) rc = 1;  // the engine's start and the pages' first loads
        shownMs.clear();
        loadedMs.clear();
        for (int i = 1; i < rounds && rc == 0; ++i) {
            form->close();  // frees the window
            if (!testkit::ProcessEventsUntil(
                    [&] {
                        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                        return form.isNull();
                    },
                    5000))
                rc = 1;
            if (pauseMs > 0) testkit::RunEventsFor(pauseMs);
            if (rc == 0 && !show(ms)) rc = 1;
            times.push_back(ms);
        }
        if (rc != 0) {
            std::fprintf(stderr, "the index chart page did not report a drawn chart\n");
        } else {
            std::printf(
                "ShowForm to drawn index candles (%d day candles, the KOSPI window made anew), %d rounds, %d "
                "ms "
                "from a close to the next opening\n",
                kCandles, rounds, pauseMs);
            std::printf("  first window of the run (engine start): %.1f ms\n", first);
            pagebench::PrintTimes("window made and shown, pages load", times);
            pagebench::PrintTimes("  of which ShowForm's return (the window and its pages made)", shownMs);
            pagebench::PrintTimes("  of which the chart page's load", loadedMs);
            pagebench::PrintGoal("index chart ShowForm to drawn", times, 300);
        }
        if (form) delete form.data();
        EndProcessContext();
    }
    ShutdownLog();
    return rc;
}
