// How long a stock takes from the chart manager's ShowForm(code) to the chart window's page having
// drawn its candles: the manager's batch, the day-candle answer (handed over at once, as a data server
// on the same host would), the window's payload and the real page on the local content server, which
// reports its drawn frame. Cold: a hidden window that shows itself and loads its page; warm: a stock
// switch in the open window. Prints p50 and p99 over the stocks.
//   ChartShowBench [stocks]      (QT_QPA_PLATFORM=offscreen; QTWEBENGINE_DISABLE_SANDBOX=1 as root)
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

// The engine's own allocations as in the page host's tests (the bench is built with the sanitizers too).
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n";
}

namespace {

using varnok::TJson;

constexpr int kCandles = 250;

// [T (Unix seconds), O, H, L, C, V, M] of the weekdays up to today, oldest first.
TJson Candles(int ASeed) {
    std::vector<QDate> days;
    for (QDate d = QDate::currentDate(); static_cast<int>(days.size()) < kCandles; d = d.addDays(-1))
        if (d.dayOfWeek() <= 5) days.push_back(d);
    std::reverse(days.begin(), days.end());
    TJson rows = TJson::array();
    int64_t close = 20000 + ASeed * 1000;
    uint32_t seed = 12345u + static_cast<uint32_t>(ASeed);
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (const QDate& d : days) {
        const int64_t open = close;
        close = std::max<int64_t>(1000, open + static_cast<int64_t>(next() % 801) - 400);
        const int64_t high = std::max(open, close) + static_cast<int64_t>(next() % 200);
        const int64_t low = std::min(open, close) - static_cast<int64_t>(next() % 200);
        const int64_t volume = 100000 + static_cast<int64_t>(next() % 900000);
        const int64_t t = QDateTime(d, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
        rows.push_back(TJson::array({t, open, high, low, close, volume, close * volume / 1000000}));
    }
    return rows;
}

double Percentile(std::vector<double> AValues, double AP) {
    std::sort(AValues.begin(), AValues.end());
    const size_t i = std::min(AValues.size() - 1, static_cast<size_t>(AP * (AValues.size() - 1) + 0.5));
    return AValues[i];
}

}  // namespace

int main(int argc, char** argv) {
    using namespace varnok;
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
        if (!server.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"})) {
            std::fprintf(stderr, "the content server did not start\n");
            return 1;
        }
        MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:" + std::to_string(server.Port());
        // No company page: its load is not what is measured.
        MySettings().SetShowStockInfo(false);
        testkit::FakeScreenSession& session = testkit::UseFakeScreenSession();
        std::vector<std::string> codes;
        std::vector<TJson> candles;
        for (int i = 0; i < stocks; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "%06d", 100010 + i * 10);
            codes.push_back(code);
            candles.push_back(Candles(i));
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
        auto message = host->OnWebMessage;
        host->OnWebMessage = [&, message](const std::string& AJson, bool AAsString) {
            const TJson m = TryParseJson(AJson);
            if (!AAsString && m.is_object() && m.value("drawn", 0) == 232) ++drawn232;
            if (message) message(AJson, AAsString);
        };
        auto loaded = host->OnLoaded;
        host->OnLoaded = [&, loaded](bool AOk) {
            host->RunScript("window.__test.reportDraw = true;");
            if (loaded) loaded(AOk);
        };

        // One stock: ShowForm, the day-candle answer once the batch asked, then the drawn report.
        auto show = [&](int AIndex, double& AMs) {
            const std::string& code = codes[static_cast<size_t>(AIndex)];
            session.Requests.clear();
            drawn232 = 0;
            QElapsedTimer t;
            t.start();
            core.ShowForm(code);
            const std::string asked = "DayCandles|" + code;
            if (!testkit::ProcessEventsUntil(
                    [&] {
                        return std::find(session.Requests.begin(), session.Requests.end(), asked) !=
                               session.Requests.end();
                    },
                    30000))
                return false;
            TMessageManager::DefaultManager().SendMessage(
                nullptr, TMsgDayCandles(code, "종목", candles[static_cast<size_t>(AIndex)]));
            if (!testkit::ProcessEventsUntil([&] { return drawn232 > 0; }, 60000)) return false;
            AMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
            return true;
        };

        double first = 0, ms = 0;
        std::vector<double> cold, warm;
        if (!show(0, first)) rc = 1;  // the engine's start and the page's first load
        for (int i = 1; i < stocks && rc == 0; ++i) {
            // Cold: the window was closed (hidden, its stock forgotten) and shows itself again.
            form->close();
            testkit::ProcessEventsUntil([&] { return !form->isVisible(); }, 5000);
            if (!show(i, ms)) rc = 1;
            cold.push_back(ms);
            // Warm: the next stock in the open window.
            if (rc == 0 && !show((i + stocks / 2) % stocks, ms)) rc = 1;
            warm.push_back(ms);
        }
        if (rc != 0) {
            std::fprintf(stderr, "the page did not report a drawn chart\n");
        } else {
            std::printf("ShowForm to drawn candles (%d day candles), %d stocks\n", kCandles, stocks);
            std::printf("  first window of the run (engine start): %.1f ms\n", first);
            std::printf("  cold (hidden window shows, page loads): p50 %.1f ms  p99 %.1f ms\n",
                        Percentile(cold, 0.5), Percentile(cold, 0.99));
            std::printf("  warm (stock switch in the open window): p50 %.1f ms  p99 %.1f ms\n",
                        Percentile(warm, 0.5), Percentile(warm, 0.99));
        }
        form.reset();
        EndProcessContext();
    }
    ShutdownLog();
    return rc;
}
