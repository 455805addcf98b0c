#pragma once
// What the page benchmarks share: the browser engine set up as the program sets it up, a stop within a
// moment (naming scripts/install-web.sh) when the content pages' libraries are not installed, the
// engine's own allocations left to it under the sanitizers, the page's drawn reports and percentiles.
// Each benchmark is one file that includes this once.
#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"
#include "foundation/MySettings.h"
#include "kit/LocalServer.h"
#include "webview/BrowserEngine.h"
#include "webview/PageHost.h"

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

// Starts the local content server with its real pages and points the settings at it; false (after
// saying so) when it does not start.
inline bool StartContentServer(testkit::LocalServer& AServer) {
    if (!AServer.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"})) {
        std::fprintf(stderr, "the content server did not start\n");
        return false;
    }
    MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:" + std::to_string(AServer.Port());
    return true;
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

inline double Percentile(std::vector<double> AValues, double AP) {
    std::sort(AValues.begin(), AValues.end());
    const size_t i = std::min(AValues.size() - 1, static_cast<size_t>(AP * (AValues.size() - 1) + 0.5));
    return AValues[i];
}

// "  AWhat: p50 … ms  p99 … ms"
inline void PrintTimes(const char* AWhat, const std::vector<double>& AMs) {
    std::printf("  %s: p50 %.1f ms  p99 %.1f ms\n", AWhat, Percentile(AMs, 0.5), Percentile(AMs, 0.99));
}

// "  goal: AWhat p99 at most AGoalMs ms: met (… ms)"
inline void PrintGoal(const char* AWhat, const std::vector<double>& AMs, double AGoalMs) {
    const double p99 = Percentile(AMs, 0.99);
    std::printf("  goal: %s p99 at most %.0f ms: %s (%.1f ms)\n", AWhat, AGoalMs,
                p99 <= AGoalMs ? "met" : "NOT met", p99);
}

}  // namespace varnok::pagebench
