// How long a stock takes from the chart manager's ShowForm(code) to the chart window's page having
// drawn its candles: the manager's batch, the day-candle answer (handed over at once, as a data server
// on the same host would), the window's payload and the real page on the local content server, which
// reports its drawn frame. Cold: a closed (hidden) window that shows itself again, on the page it
// emptied as it closed, or on a page loaded anew where the page cannot empty itself; warm: a stock
// switch in the open window, also timed from the candles' arrival to the drawn frame. Each with a
// year of day candles (250) and with five years (1,250). Prints p50 and p99 over the stocks, and the
// goals.
//   ChartShowBench [stocks]      (QT_QPA_PLATFORM=offscreen; QTWEBENGINE_DISABLE_SANDBOX=1 as root)
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PageBenchKit.h"
#include "charts/ChartCore.h"
#include "charts/ChartForm.h"
#include "datastore/StockItems.h"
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

using varnok::TJson;

// [T (Unix seconds), O, H, L, C, V, M] of the weekdays up to today, oldest first: a walk of its own
// for each stock.
TJson Candles(int ASeed, int ACount) {
    varnok::pagebench::TDayWalk walk;
    walk.FirstClose = 20000 + ASeed * 1000;
    walk.Step = 400;
    walk.Spread = 200;
    walk.VolumeMin = 100000;
    walk.VolumeRange = 900000;
    walk.Seed = 12345u + static_cast<uint32_t>(ASeed);
    walk.TimePerSecond = 1;
    return varnok::pagebench::DayCandles(ACount, walk);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace varnok;
    if (!pagebench::Prepare()) return 2;
    const int stocks = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    int rc = 0;
    {
        QApplication app(argc, argv);
        testkit::TempBaseDir base;
        if (const std::string missing = testkit::WebLibrariesMissing(); !missing.empty()) {
            std::fprintf(stderr, "%s\n", missing.c_str());
            return 1;
        }
        testkit::LocalServer server;
        if (!pagebench::StartContentServer(server)) return 1;
        // No company page: its load is not what is measured.
        MySettings().SetShowStockInfo(false);
        testkit::FakeScreenSession& session = testkit::UseFakeScreenSession();
        std::vector<std::string> codes;
        for (int i = 0; i < stocks; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "%06d", 100010 + i * 10);
            codes.push_back(code);
            auto item = StockItems().StockItem(code, true);
            TStockData data;
            data.S = code;
            data.N = "종목" + std::to_string(i);
            data.MT = TMarketType::mtKOSPI;
            data.SP = 20000;
            item->SetStockData(data);
        }

        TChartCore core(false);
        auto form = std::make_unique<TChartForm>(nullptr, 0, &core);
        core.AddForm(form.get());
        IPageHost* host = form->PageHost();
        if (!host) {
            std::fprintf(stderr, "no browser\n");
            return 1;
        }
        // The page reports its drawn frames once told to, on every load before the chart arrives.
        int drawn232 = 0;
        pagebench::CountDrawn(host, 232, drawn232);

        // One stock: ShowForm, the day-candle answer once the batch asked, then the drawn report; the
        // whole time and the time from the answer on.
        std::vector<TJson> candles;
        auto show = [&](int AIndex, double& AMs, double& AFromAnswerMs) {
            const std::string& code = codes[static_cast<size_t>(AIndex)];
            session.Requests.clear();
            drawn232 = 0;
            QElapsedTimer t;
            t.start();
            core.ShowForm(code);
            const std::string asked = "DayCandles|" + code;
            if (!pagebench::WaitAsked(session.Requests, asked)) return false;
            const qint64 answered = t.nsecsElapsed();
            TMessageManager::DefaultManager().SendMessage(
                nullptr, TMsgDayCandles(code, "종목", candles[static_cast<size_t>(AIndex)]));
            if (!testkit::ProcessEventsUntil([&] { return drawn232 > 0; }, 60000)) return false;
            AMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
            AFromAnswerMs = static_cast<double>(t.nsecsElapsed() - answered) / 1e6;
            return true;
        };

        double first = 0, ms = 0, fromAnswer = 0;
        for (const int count : {250, 1250}) {
            candles.clear();
            for (int i = 0; i < stocks; ++i) candles.push_back(Candles(i, count));
            if (count == 250 && !show(0, first, fromAnswer))
                rc = 1;  // the engine's start, the page's first load
            std::vector<double> cold, warm, warmFromAnswer;
            for (int i = 1; i < stocks && rc == 0; ++i) {
                // Cold: the window was closed (hidden, its stock forgotten) and shows itself again.
                form->close();
                testkit::ProcessEventsUntil([&] { return !form->isVisible(); }, 5000);
                if (!show(i, ms, fromAnswer)) rc = 1;
                cold.push_back(ms);
                // Warm: the next stock in the open window.
                if (rc == 0 && !show((i + stocks / 2) % stocks, ms, fromAnswer)) rc = 1;
                warm.push_back(ms);
                warmFromAnswer.push_back(fromAnswer);
            }
            if (rc != 0) break;
            std::printf("ShowForm to drawn candles (%d day candles), %d stocks\n", count, stocks);
            if (count == 250) std::printf("  first window of the run (engine start): %.1f ms\n", first);
            pagebench::PrintTimes("cold (closed window shows again)", cold);
            pagebench::PrintTimes("warm (stock switch in the open window)", warm);
            pagebench::PrintTimes("warm, from the candles' arrival to the drawn frame", warmFromAnswer);
            pagebench::PrintGoal("warm ShowForm to drawn", warm, 300);
            if (count == 1250)
                pagebench::PrintGoal("1,250 candles drawn after their arrival", warmFromAnswer, 100);
        }
        if (rc != 0) std::fprintf(stderr, "the page did not report a drawn chart\n");
        form.reset();
        EndProcessContext();
    }
    ShutdownLog();
    return rc;
}
