// The order screen's grids on a busy stock: a Vuzizu session on its stand-in with 2,700 stocks in the
// master, 50 holdings and 100 unfilled orders, the five grids open on one stock, and the library pushing
// that stock's order books and ticks at a set rate (half each). Gives the process's CPU over the run
// (per 100 updates a second) and the time from an order book's push to the next paint of the ladder's
// rows (median, p99, max).
//
// Run (figures from a Release build):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=OFF -DVARNOK_BENCH=ON
//   cmake --build build-rel --target TradingGridsBench Vuzizu
//   QT_QPA_PLATFORM=offscreen build-rel/bench/TradingGridsBench [--rate 200] [--seconds 10]
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "VuzizuRecords.h"
#include "broker/CurrentCore.h"
#include "broker/OpenApiCoreFactory.h"
#include "kit/BrokerStandIns.h"
#include "trading/TradingGridsForm.h"

using namespace varnok;
namespace vz = varnok::vuzizu::testkit;
using nlohmann::json;
using namespace varnok::bench;

namespace {

constexpr int kStocks = 2700;
constexpr int kHoldings = 50;
constexpr int kUnfilled = 100;
constexpr char kCode[] = "005930";

std::string Code(int AIndex) {
    char text[16];
    std::snprintf(text, sizeof text, "1%05d", AIndex);
    return text;
}

json Exchange() {
    json x = vz::DefaultExchange();
    json& holdings = x["users"][0]["accounts"][0]["holdings"];
    for (int i = 0; i < kStocks; ++i) {
        x["stocks"].push_back(
            {{"code", Code(i)}, {"name", "종목" + Code(i)}, {"market", 1}, {"price", 10000}});
        if (i < kHoldings - 1) holdings[Code(i)] = 10;
    }
    x["users"][0]["accounts"][0]["cash"] = 10000000000LL;
    return x;
}

// Runs the main loop for AMs, blocked while there is nothing to do (the kit's helpers poll, which would
// count as the program's CPU).
void RunLoopFor(int AMs) {
    QEventLoop loop;
    QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const long long rate = ArgValue(argc, argv, "--rate", 200);
    const long long seconds = ArgValue(argc, argv, "--seconds", 10);
    int rc = 0;
    {
        vz::FakeClock clock{EncodeDateTime(2026, 3, 5, 10, 0, 0)};
        vz::VuzizuStandIn standIn(Exchange());
        std::shared_ptr<TOpenApiCore> core =
            OpenApiCoreMan().OpenApiCore(TOpenApiType::oatVuzizu, TOpenApiServerType::stMock);
        SetCurrentOpenApiCore(core);
        int done = 0;
        core->RequestLogin(
            TLoginInfo::Create(vz::kUser, vz::kPassword, "", TOpenApiServerType::stMock, false, false, false),
            [&](const void*) { ++done; });
        vz::ProcessEventsUntil([&] { return done > 0 && core->TradeItems()->Count() >= kStocks; }, 60000);
        core->SetActive(true);
        core->VerifyAcctPwd(TAcctPwdInParams{vz::kAccount1, "0000", false, false});
        vz::ProcessEventsUntil([&] { return core->IsDefaultAcctPwdVerified(); }, 20000);
        for (int i = 0; i < kUnfilled; ++i)
            standIn.Control({{"cmd", "place"},
                             {"account", vz::kAccount1},
                             {"password", "0000"},
                             {"code", i % 2 ? kCode : Code(i)},
                             {"sell", false},
                             {"price", i % 2 ? 60000 + (i % 10) * 100 : 8000},
                             {"qty", 1}});
        core->RequestJango(vz::kAccount1, nullptr);
        core->RequestMiche(vz::kAccount1, nullptr);
        vz::ProcessEventsUntil(
            [&] {
                return core->JangoItems(vz::kAccount1).Count() >= kHoldings &&
                       core->MicheItems(vz::kAccount1).Count() >= kUnfilled;
            },
            60000);
        std::printf(
            "TradingGridsBench: %d stocks, %d holdings, %d unfilled orders; %lld updates/s for %lld s\n",
            core->TradeItems()->Count(), core->JangoItems(vz::kAccount1).Count(),
            core->MicheItems(vz::kAccount1).Count(), rate, seconds);

        TTradingGridsForm form;
        form.SetItemCode(kCode);
        form.show();
        RunLoopFor(500);

        // Book pushes waiting for the ladder's next paint, and the waits measured.
        std::deque<qint64> pending;
        std::vector<double> waitsMs;
        QElapsedTimer clockMs;
        clockMs.start();
        form.Hoga().OnNodePainted = [&](PVirtualNode) {
            const qint64 now = clockMs.nsecsElapsed();
            while (!pending.empty()) {
                waitsMs.push_back(static_cast<double>(now - pending.front()) / 1e6);
                pending.pop_front();
            }
        };
        long long seq = 0;
        QTimer pusher;
        pusher.setTimerType(Qt::PreciseTimer);
        const int intervalMs = std::max<int>(1, static_cast<int>(1000 / std::max<long long>(1, rate)));
        QObject::connect(&pusher, &QTimer::timeout, [&] {
            const bool book = seq % 2 == 0;
            if (book) pending.push_back(clockMs.nsecsElapsed());
            standIn.Control({{"cmd", "push"},
                             {"feed", book ? "12" : "11"},
                             {"data", book ? BookRecord(kCode, seq) : TickRecord(kCode, seq)},
                             {"count", 1}});
            ++seq;
        });
        const double cpuBefore = CpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        pusher.start(intervalMs);
        RunLoopFor(static_cast<int>(seconds * 1000));
        pusher.stop();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double cpu = CpuSeconds() - cpuBefore;
        const double updatesPerSec = static_cast<double>(seq) / wall;
        const double cpuPct = cpu / wall * 100.0;
        std::printf("  updates pushed                %10lld  (%.0f/s)\n", seq, updatesPerSec);
        std::printf("  process CPU                   %10.1f %%  = %.1f %% per 100 updates/s\n", cpuPct,
                    cpuPct / (updatesPerSec / 100.0));
        std::printf("  book push -> ladder painted   median %.1f ms, p99 %.1f ms, max %.1f ms (%zu books)\n",
                    Percentile(waitsMs, 0.5), Percentile(waitsMs, 0.99), Percentile(waitsMs, 1.0),
                    waitsMs.size());
        if (waitsMs.empty()) rc = 2;
        form.Hoga().OnNodePainted = nullptr;
        form.hide();
        SetCurrentOpenApiCore(nullptr);
        core.reset();
        OpenApiCoreMan().FreeOtherApiCores(TOpenApiType::oatNone);
    }
    return rc;
}
