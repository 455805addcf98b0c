#pragma once
// What the page benchmarks share: the browser engine set up as the program sets it up, a stop within a
// moment (naming scripts/install-web.sh) when the content pages' libraries are not installed, the
// engine's own allocations left to it under the sanitizers, a page in a window of its own, the page's
// drawn reports and their percentiles. Each benchmark is one file that includes this once.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "foundation/JsonRW.h"
#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "webview/BrowserEngine.h"
#include "webview/PageHost.h"
#include "webview/PageHosts.h"

// The engine's own allocations as in the page host's tests (the benchmarks build with the sanitizers too).
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n";
}

namespace varnok::pagebench {

// Before the application object: the engine as the program runs it (without its sandbox, which it
// refuses to root). False, with the reason printed, when the pages could not draw here.
inline bool Prepare() {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    PrepareBrowserEngine();
    const std::string missing = testkit::WebLibrariesMissing();
    if (missing.empty()) return true;
    std::fprintf(stderr, "%s\n", missing.c_str());
    return false;
}

// Starts the local content server with its real pages; false (after saying so) when it does not start.
inline bool StartPages(testkit::LocalServer& AServer) {
    if (AServer.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"})) return true;
    std::fprintf(stderr, "the content server did not start\n");
    return false;
}

// Starts the local content server as StartPages does and points the settings at it.
inline bool StartContentServer(testkit::LocalServer& AServer) {
    if (!StartPages(AServer)) return false;
    MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:" + std::to_string(AServer.Port());
    return true;
}

// One page of the content server in a window of its own, shown, with the drawn reports it sent.
struct TOpenPage {
    QWidget Window;
    std::unique_ptr<IPageHost> Host;
    std::vector<TJson> Drawn;
};

// Opens the content server's page APath ("/Varnok/treemap.html") in a window of AWidth x AHeight and,
// once it has loaded, turns its drawn reports on; null (after saying why) when the browser or the page
// does not come.
inline std::unique_ptr<TOpenPage> OpenPage(const testkit::LocalServer& AServer, const std::string& APath,
                                           int AWidth, int AHeight) {
    auto page = std::make_unique<TOpenPage>();
    page->Window.resize(AWidth, AHeight);
    page->Host = MakeWebEnginePageHost(&page->Window);
    if (!page->Host) {
        std::fprintf(stderr, "no browser\n");
        return nullptr;
    }
    page->Host->Widget()->resize(AWidth, AHeight);
    page->Window.show();
    bool loaded = false;
    page->Host->OnLoaded = [&loaded](bool AOk) { loaded = loaded || AOk; };
    page->Host->OnWebMessage = [drawn = &page->Drawn](const std::string& AJson, bool AAsString) {
        if (AAsString) return;
        TJson m = TryParseJson(AJson);
        if (m.is_object() && m.contains("drawn")) drawn->push_back(std::move(m));
    };
    page->Host->Navigate("http://127.0.0.1:" + std::to_string(AServer.Port()) + APath);
    const bool ok = testkit::ProcessEventsUntil([&] { return loaded; }, 30000);
    page->Host->OnLoaded = nullptr;
    if (!ok) {
        std::fprintf(stderr, "the page did not load\n");
        return nullptr;
    }
    page->Host->RunScript("window.__test.reportDraw = true;");
    return page;
}

// Runs AScript in the page and waits for its next drawn report; null when none came.
inline const TJson* RunUntilDrawn(TOpenPage& APage, const std::string& AScript) {
    APage.Drawn.clear();
    APage.Host->RunScript(AScript);
    if (!testkit::ProcessEventsUntil([&] { return !APage.Drawn.empty(); }, 30000)) return nullptr;
    return &APage.Drawn.front();
}

// Whether the screen session's stand-in was asked AAsked ("DayCandles|005930") within 30 s.
inline bool WaitAsked(const std::vector<std::string>& ARequests, const std::string& AAsked) {
    return testkit::ProcessEventsUntil(
        [&] { return std::find(ARequests.begin(), ARequests.end(), AAsked) != ARequests.end(); }, 30000);
}

// Counts the page's reports of a drawn ACmd (232: a full chart) in ACount, ahead of the host's own
// message handler, and turns the reports on at every load of the page, before the window's push.
inline void CountDrawn(IPageHost* AHost, int ACmd, int& ACount) {
    auto message = AHost->OnWebMessage;
    AHost->OnWebMessage = [message, ACmd, &ACount](const std::string& AJson, bool AAsString) {
        const TJson m = TryParseJson(AJson);
        if (!AAsString && m.is_object() && m.value("drawn", 0) == ACmd) ++ACount;
        if (message) message(AJson, AAsString);
    };
    auto loaded = AHost->OnLoaded;
    AHost->OnLoaded = [AHost, loaded](bool AOk) {
        AHost->RunScript("window.__test.reportDraw = true;");
        if (loaded) loaded(AOk);
    };
}

// A day-candle walk's figures: where it starts, how far a day moves, and its time unit.
struct TDayWalk {
    int64_t FirstClose = 70000;
    int64_t Step = 1000;   // a close moves at most this from the open
    int64_t Spread = 500;  // high and low lie below this beyond open and close
    int64_t VolumeMin = 1000000;
    int64_t VolumeRange = 5000000;
    uint32_t Seed = 12345;
    int64_t TimePerSecond = 1000;  // T in milliseconds (1: in seconds, as the program's data)
};

// [T (Unix time of the day), O, H, L, C, V, M] of the ACount trading days up to today, oldest first: a
// walk (by default around 70,000 won, T in milliseconds), the same on every run.
inline TJson DayCandles(int ACount, const TDayWalk& AWalk = {}) {
    std::vector<QDate> days;
    for (QDate d = QDate::currentDate(); static_cast<int>(days.size()) < ACount; d = d.addDays(-1))
        if (d.dayOfWeek() <= 5) days.push_back(d);
    std::reverse(days.begin(), days.end());
    TJson rows = TJson::array();
    int64_t close = AWalk.FirstClose;
    uint32_t seed = AWalk.Seed;
    auto next = [&] { return static_cast<int64_t>((seed = seed * 1103515245u + 12345u) >> 8); };
    for (const QDate& d : days) {
        const int64_t open = close;
        close = std::max<int64_t>(1000, open + next() % (2 * AWalk.Step + 1) - AWalk.Step);
        const int64_t high = std::max(open, close) + next() % AWalk.Spread;
        const int64_t low = std::min(open, close) - next() % AWalk.Spread;
        const int64_t volume = AWalk.VolumeMin + next() % AWalk.VolumeRange;
        const int64_t t =
            QDateTime(d, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch() * AWalk.TimePerSecond;
        rows.push_back(TJson::array({t, open, high, low, close, volume, close * volume / 1000000}));
    }
    return rows;
}

using bench::Percentile;

// "  AWhat: p50 … ms  p99 … ms"
inline void PrintTimes(const char* AWhat, const std::vector<double>& AMs) {
    std::printf("  %s: p50 %.1f ms  p99 %.1f ms\n", AWhat, Percentile(AMs, 0.5), Percentile(AMs, 0.99));
}

// "  goal: AWhat p99 at most AGoalMs ms: met (… ms)", or of another percentile (0.5: p50).
inline void PrintGoal(const char* AWhat, const std::vector<double>& AMs, double AGoalMs, double AAt = 0.99) {
    const double value = Percentile(AMs, AAt);
    std::printf("  goal: %s p%.0f at most %.0f ms: %s (%.1f ms)\n", AWhat, AAt * 100, AGoalMs,
                value <= AGoalMs ? "met" : "NOT met", value);
}

}  // namespace varnok::pagebench
