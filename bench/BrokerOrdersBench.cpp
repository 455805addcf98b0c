// Figures of the three broker sessions side by side, each on its own stand-in over the simulated
// exchange: an order is timed from the core's order call until its answer has come and the holdings
// show the fill (send → exchange → notice → refresh). Another user's sell waits for each buy, so that
// every order fills at once. The core's short refresh runs at 10 ms so that the broker's own path, not
// the refresh timer, is what is measured.
//
// Then the press of an order while the session's own queries wait: six queries asked together (the
// holdings, the unfilled orders, today's orders, today's summary, a period's profit, a quote), as a
// screen's switch or a fill asks them, then the order, timed from the core's call until the exchange
// has it. The time counts what the broker's pacing holds it on the session's clock (the Kiwoom
// stand-in's clock moves only as the queue is pumped), or the wall clock when that is longer.
//
// Usage: BrokerOrdersBench [--orders N] [--presses N]

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "kit/BrokerDrivers.h"

using namespace varnok;
using namespace varnok::brokers;
using namespace varnok::bench;

namespace {

struct TFigures {
    const char* Broker = "";
    long long Orders = 0;
    double Seconds = 0;
    std::vector<double> Latencies;  // milliseconds per order
    std::string Failure;
};

int64_t Held(TOpenApiCore& ACore) {
    const auto item = ACore.JangoItems().FindCash(kCode);
    return item ? item->TotalQty() : 0;
}

bool Ready(TBroker& ABroker) {
    TOpenApiCore& core = *ABroker.Core;
    bool loggedIn = false;
    core.RequestLogin(ABroker.Login(false), [&](const void*) { loggedIn = true; });
    if (!ABroker.Pump(
            [&] { return loggedIn && core.Accounts().Count() > 0 && core.TradeItems()->Count() > 0; }))
        return false;
    core.SetActive(true);
    const std::string password = ABroker.Password(true);
    ABroker.BeforeVerify(password);
    core.VerifyAcctPwd(TAcctPwdInParams{ABroker.Account(), password, false, false});
    if (!ABroker.Pump([&] { return core.IsDefaultAcctPwdVerified(); })) return false;
    int done = 0;
    core.RequestJango([&](const void*) { ++done; });
    return ABroker.Pump([&] { return done > 0 && Held(core) == kHeld; });
}

// A broker on its stand-in, logged in with its account loaded, for ABody; the figures it fills, with
// the seconds it took. ASetUp runs first in the broker's fresh context. Buys may cost more than a test
// account holds: every account gets a floor.
TFigures OnReadyBroker(TOpenApiType AType, const std::function<void(TBroker&, TFigures&)>& ABody,
                       const std::function<void()>& ASetUp = nullptr) {
    TFigures f;
    f.Broker = BrokerName(AType);
    TContextScope context;
    if (ASetUp) ASetUp();
    CashFloor() = 1'000'000'000'000;
    {
        std::unique_ptr<TBroker> broker = MakeBroker(AType);
        if (Ready(*broker)) {
            const auto start = std::chrono::steady_clock::now();
            ABody(*broker, f);
            f.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } else {
            f.Failure = "did not log in and load the account";
        }
    }
    CashFloor() = 0;
    return f;
}

TFigures Run(TOpenApiType AType, long long AOrders) {
    const auto shortRefresh = [] {
        OpenApiCoreIntervals().JangoMicheVuzizuMs = 10;
        OpenApiCoreIntervals().JangoMicheKiwoomKyoboMs = 10;
        OpenApiCoreIntervals().BuyingAmtClearMs = 10;
    };
    TFigures figures = OnReadyBroker(
        AType,
        [AOrders](TBroker& ABroker, TFigures& f) {
            TOpenApiCore& core = *ABroker.Core;
            for (long long i = 0; i < AOrders; ++i) {
                ABroker.OtherSells(kPrice, 1);
                const int64_t before = Held(core);
                int answers = 0;
                bool accepted = false;
                const auto sent = std::chrono::steady_clock::now();
                core.RequestOrderBuy(kCode, 1, kPrice, TOrderContractType::ctLimit, TMoneyType::mCash,
                                     [&](const void*, const TRequestOrderRespParams& A) {
                                         ++answers;
                                         accepted = A.IsSuccess;
                                     });
                if (!ABroker.Pump([&] { return answers > 0 && Held(core) == before + 1; }, 60000) ||
                    !accepted) {
                    f.Failure = "order " + std::to_string(i + 1) + " did not fill into the holdings";
                    break;
                }
                f.Latencies.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
                        .count());
                ++f.Orders;
            }
        },
        shortRefresh);
    OpenApiCoreIntervals() = TOpenApiCoreIntervals{};
    return figures;
}

// The goal of a press with queries waiting: the order reaches the exchange within this.
constexpr double kPressGoalMs = 100;

TFigures RunPresses(TOpenApiType AType, long long APresses) {
    return OnReadyBroker(AType, [APresses](TBroker& ABroker, TFigures& f) {
        TOpenApiCore& core = *ABroker.Core;
        for (long long i = 0; i < APresses; ++i) {
            int answered = 0;
            const auto count = [&answered](const void*) { ++answered; };
            core.RequestJango(count);
            core.RequestMiche(count);
            core.RequestTodayOrderItems(count);
            core.RequestTodaySummary(count);
            core.RequestUserPLRate(TUserPLRateReq::Create(core.FullUserId(), Today() - 7, Today()), count);
            core.RequestSise(kCode, count);
            ABroker.OtherSells(kPrice, 1);
            const size_t before = ABroker.Received().size();
            bool orderAnswered = false;
            const TDateTime clockAtPress = Now();
            const auto pressed = std::chrono::steady_clock::now();
            core.RequestOrderBuy(kCode, 1, kPrice, TOrderContractType::ctLimit, TMoneyType::mCash,
                                 [&](const void*, const TRequestOrderRespParams&) { orderAnswered = true; });
            if (!ABroker.Pump([&] { return ABroker.Received().size() > before; }, 60000)) {
                f.Failure = "press " + std::to_string(i + 1) + " never reached the exchange";
                break;
            }
            const double wallMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count();
            f.Latencies.push_back(std::max(wallMs, (Now() - clockAtPress) * kMsPerDay));
            ++f.Orders;
            // The queries and the order done before the next press, so that each press meets six.
            if (!ABroker.Pump([&] { return orderAnswered && answered >= 6; }, 60000)) {
                f.Failure = "the queries of press " + std::to_string(i + 1) + " never all answered";
                break;
            }
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    int rc = 0;
    {
        QCoreApplication app(argc, argv);
        const long long orders = ArgValue(argc, argv, "--orders", 1000);
        std::printf(
            "BrokerOrdersBench: %lld filled buys per broker, order call -> answer + holdings refreshed\n",
            orders);
        std::printf("  %-8s %8s %12s %10s %10s\n", "broker", "orders", "orders/s", "p50 ms", "p99 ms");
        std::fflush(stdout);
        rc = PrintBrokerRows<TFigures>(
            [orders](TOpenApiType AType) { return Run(AType, orders); },
            [](const TFigures& f) {
                std::printf("  %-8s %8lld %12.1f %10.2f %10.2f", f.Broker, f.Orders,
                            f.Seconds > 0 ? static_cast<double>(f.Orders) / f.Seconds : 0.0,
                            Percentile(f.Latencies, 0.50), Percentile(f.Latencies, 0.99));
            });
        const long long presses = ArgValue(argc, argv, "--presses", 50);
        std::printf(
            "BrokerOrdersBench: %lld presses per broker with six queries waiting, press -> exchange "
            "(goal: p99 at most %.0f ms)\n",
            presses, kPressGoalMs);
        std::printf("  %-8s %8s %10s %10s %10s  %s\n", "broker", "presses", "p50 ms", "p99 ms", "max ms",
                    "goal");
        std::fflush(stdout);
        const int pressRc = PrintBrokerRows<TFigures>(
            [presses](TOpenApiType AType) { return RunPresses(AType, presses); },
            [](const TFigures& f) {
                const double p99 = Percentile(f.Latencies, 0.99);
                std::printf("  %-8s %8lld %10.2f %10.2f %10.2f  %s", f.Broker, f.Orders,
                            Percentile(f.Latencies, 0.50), p99, Percentile(f.Latencies, 1.0),
                            !f.Latencies.empty() && p99 <= kPressGoalMs ? "met" : "NOT met");
            });
        rc = std::max(rc, pressRc);
    }
    EndProcessContext();
    ShutdownLog();
    return rc;
}
