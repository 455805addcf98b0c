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
// Then an order pressed right after a screen switch: both accounts verified and their figures loaded,
// as two order screens showing them have them, the click into the other account's screen (the step a
// screen's activation takes: its account the default, its figures asked unless the session keeps
// them), 150 ms later the order on that account, timed the same way.
//
// Then an order pressed while the long refresh's round of both accounts is at the broker (the long timer's
// tick, then a turn of the loop, which hands the round's queries over), with the main thread kept busy
// 20 ms of every turn of its loop, as the screens of a loaded machine keep it: timed from the core's call
// until its answer has come, on the session's clock or the wall clock, whichever is longer. The broker
// answers in the order its requests came, each answer a turn of the busy loop.
//
// Usage: BrokerOrdersBench [--orders N] [--presses N] [--switches N] [--rounds N]

#include <QCoreApplication>
#include <QTimer>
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

int64_t HeldOn(TOpenApiCore& ACore, const std::string& AAccount) {
    const auto item = ACore.JangoItems(AAccount).FindCash(kCode);
    return item ? item->TotalQty() : 0;
}

int64_t Held(TOpenApiCore& ACore) {
    return HeldOn(ACore, ACore.Accounts().DefaultAcctNo());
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
    core.RequestJango(ABroker.Account(), [&](const void*) { ++done; });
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

// The core's refresh after a notice at 10 ms, so that the broker's own path, not the refresh timer, is
// what a row measures.
void ShortRefresh() {
    OpenApiCoreIntervals().JangoMicheVuzizuMs = 10;
    OpenApiCoreIntervals().JangoMicheKiwoomKyoboMs = 10;
    OpenApiCoreIntervals().BuyingAmtClearMs = 10;
}

TFigures Run(TOpenApiType AType, long long AOrders) {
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
        ShortRefresh);
    OpenApiCoreIntervals() = TOpenApiCoreIntervals{};
    return figures;
}

// The press's time from the core's call until the exchange has the order: the session's clock where
// the broker's pacing runs on it, else the wall clock.
bool TimePress(TBroker& ABroker, TOpenApiCore& ACore, const std::string& AAccount, TFigures& AFigures,
               bool& AAnswered) {
    ABroker.OtherSells(kPrice, 1);
    const size_t before = ABroker.ReceivedOn(AAccount).size();
    TOrderParams buy = TOrderParams::Create(kCode, kName, openapi::TOrderType::otBuy,
                                            TOrderContractType::ctLimit, kPrice, 1);
    buy.AcctNo = AAccount;
    const TDateTime clockAtPress = Now();
    const auto pressed = std::chrono::steady_clock::now();
    ACore.RequestOrder(buy, [&AAnswered](const void*, const TRequestOrderRespParams&) { AAnswered = true; });
    if (!ABroker.Pump([&] { return ABroker.ReceivedOn(AAccount).size() > before; }, 60000)) return false;
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count();
    AFigures.Latencies.push_back(std::max(wallMs, (Now() - clockAtPress) * kMsPerDay));
    ++AFigures.Orders;
    return true;
}

// The goal of a press with queries waiting: the order reaches the exchange within this.
constexpr double kPressGoalMs = 100;

TFigures RunPresses(TOpenApiType AType, long long APresses) {
    return OnReadyBroker(AType, [APresses](TBroker& ABroker, TFigures& f) {
        TOpenApiCore& core = *ABroker.Core;
        for (long long i = 0; i < APresses; ++i) {
            int answered = 0;
            const auto count = [&answered](const void*) { ++answered; };
            const std::string account = ABroker.Account();
            core.RequestJango(account, count);
            core.RequestMiche(account, count);
            core.RequestTodayOrderItems(account, count);
            core.RequestTodaySummary(count);
            core.RequestUserPLRate(TUserPLRateReq::Create(core.FullUserId(), Today() - 7, Today()), count);
            core.RequestSise(kCode, count);
            bool orderAnswered = false;
            if (!TimePress(ABroker, core, account, f, orderAnswered)) {
                f.Failure = "press " + std::to_string(i + 1) + " never reached the exchange";
                break;
            }
            // The queries and the order done before the next press, so that each press meets six.
            if (!ABroker.Pump([&] { return orderAnswered && answered >= 6; }, 60000)) {
                f.Failure = "the queries of press " + std::to_string(i + 1) + " never all answered";
                break;
            }
        }
    });
}

// From the click into a screen to the press of its button.
constexpr int kClickToPressMs = 150;

// Whether both accounts' figures are kept; asks those of an account that lacks them, as its screen does.
bool BothLoaded(TBroker& ABroker) {
    TOpenApiCore& core = *ABroker.Core;
    for (const std::string& account : {ABroker.Account(), ABroker.Account2()}) {
        core.RequestAccountTrs(account);
        if (!core.AccountFiguresKept(account)) return false;
    }
    return true;
}

// Both accounts verified and their figures loaded, as two order screens on their unfilled orders showing
// them have them; false with the failure in AFigures otherwise.
bool BothAccountsShown(TBroker& ABroker, TFigures& AFigures) {
    TOpenApiCore& core = *ABroker.Core;
    const std::string second = ABroker.Account2();
    ABroker.BeforeVerifyOf(second, ABroker.Password2(true));
    core.VerifyAcctPwd(TAcctPwdInParams{second, ABroker.Password2(true), false, false});
    if (!ABroker.Pump([&] { return core.Accounts().IsAcctPwdVerified(second); })) {
        AFigures.Failure = "the second account's password did not pass";
        return false;
    }
    core.SetIsTrMicheEnabled(true);
    if (!ABroker.Pump([&] { return BothLoaded(ABroker); }, 60000)) {
        AFigures.Failure = "the accounts' figures did not load";
        return false;
    }
    return true;
}

TFigures RunSwitchPresses(TOpenApiType AType, long long APresses) {
    return OnReadyBroker(AType, [APresses](TBroker& ABroker, TFigures& f) {
        TOpenApiCore& core = *ABroker.Core;
        const std::string accounts[] = {ABroker.Account(), ABroker.Account2()};
        if (!BothAccountsShown(ABroker, f)) return;
        const auto loaded = [&] { return BothLoaded(ABroker); };
        for (long long i = 0; i < APresses; ++i) {
            const std::string& account = accounts[(i + 1) % 2];
            // The click into the other screen, then the press on it.
            core.Accounts().SetDefaultAcctNo(account);
            core.RequestAccountTrs(account);
            // The user's hand moves from the click to the button: what the switch asked goes out (the
            // Kiwoom and Vuzizu sessions' clocks are the kit's, Kyobo's the wall clock).
            if (ABroker.Type() != TOpenApiType::oatKyobo) ABroker.PassTime(kClickToPressMs);
            RunEventsFor(kClickToPressMs);
            bool answered = false;
            const int64_t held = HeldOn(core, account);
            if (!TimePress(ABroker, core, account, f, answered)) {
                f.Failure = "press " + std::to_string(i + 1) + " never reached the exchange";
                return;
            }
            // The order answered, its fill in its account's holdings and the round of queries its notices
            // ask over before the next switch, so that a press meets what the switch asks and nothing else.
            if (!ABroker.Pump([&] { return answered; }, 60000)) {
                f.Failure = "press " + std::to_string(i + 1) + " was never answered";
                return;
            }
            if (!ABroker.Pump(
                    [&] { return HeldOn(core, account) > held && !core.AccountRefreshesDue() && loaded(); },
                    60000)) {
                f.Failure = "the figures after press " + std::to_string(i + 1) + " never came";
                return;
            }
        }
    });
}

// How much of every turn of the main loop goes elsewhere while an order waits for its answer.
constexpr int kBusyTurnMs = 20;

// Keeps the main thread busy while it lives: every turn of its loop spends AMs in a timer of its own.
class TBusyLoop {
  public:
    explicit TBusyLoop(int AMs) {
        FTimer.setInterval(0);
        QObject::connect(&FTimer, &QTimer::timeout, [AMs] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
            while (std::chrono::steady_clock::now() < end) {
            }
        });
        FTimer.start();
    }

  private:
    QTimer FTimer;
};

TFigures RunRoundPresses(TOpenApiType AType, long long APresses) {
    // The refresh after an order's notice comes soon, so that each press meets the long refresh's round
    // and nothing else.
    TFigures figures = OnReadyBroker(
        AType,
        [APresses](TBroker& ABroker, TFigures& f) {
            TOpenApiCore& core = *ABroker.Core;
            if (!BothAccountsShown(ABroker, f)) return;
            for (long long i = 0; i < APresses; ++i) {
                // The long timer's tick asks both accounts' rounds; a turn of the loop hands them over.
                QMetaObject::invokeMethod(&core.JangoMicheTimerLong(), "timeout", Qt::DirectConnection);
                QCoreApplication::processEvents();
                TOrderParams buy = TOrderParams::Create(kCode, kName, openapi::TOrderType::otBuy,
                                                        TOrderContractType::ctLimit, kRestPrice, 1);
                buy.AcctNo = ABroker.Account();
                double wallMs = -1, clockMs = -1;
                {
                    TBusyLoop busy(kBusyTurnMs);
                    const TDateTime clockAtPress = Now();
                    const auto pressed = std::chrono::steady_clock::now();
                    core.RequestOrder(buy, [&](const void*, const TRequestOrderRespParams&) {
                        wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                           pressed)
                                     .count();
                        clockMs = (Now() - clockAtPress) * kMsPerDay;
                    });
                    if (!ABroker.Pump([&] { return wallMs >= 0; }, 60000)) {
                        f.Failure = "press " + std::to_string(i + 1) + " was never answered";
                        return;
                    }
                }
                f.Latencies.push_back(std::max(wallMs, clockMs));
                ++f.Orders;
                // The rounds and the order's own refresh over before the next press.
                if (!ABroker.Pump([&] { return !core.AccountRefreshesDue() && BothLoaded(ABroker); },
                                  60000)) {
                    f.Failure = "the rounds after press " + std::to_string(i + 1) + " never ended";
                    return;
                }
            }
        },
        ShortRefresh);
    OpenApiCoreIntervals() = TOpenApiCoreIntervals{};
    return figures;
}

// A table of presses per broker, press -> exchange (or AMeasure), each row with the goal met or not.
int PrintPressRows(const char* AWhat, long long APresses, TFigures (*ARun)(TOpenApiType, long long),
                   const char* AMeasure = "press -> exchange") {
    std::printf("BrokerOrdersBench: %lld %s, %s (goal: p99 at most %.0f ms)\n", APresses, AWhat, AMeasure,
                kPressGoalMs);
    std::printf("  %-8s %8s %10s %10s %10s  %s\n", "broker", "presses", "p50 ms", "p99 ms", "max ms", "goal");
    std::fflush(stdout);
    return PrintBrokerRows<TFigures>([&](TOpenApiType AType) { return ARun(AType, APresses); },
                                     [](const TFigures& f) {
                                         const double p99 = Percentile(f.Latencies, 0.99);
                                         std::printf(
                                             "  %-8s %8lld %10.2f %10.2f %10.2f  %s", f.Broker, f.Orders,
                                             Percentile(f.Latencies, 0.50), p99, Percentile(f.Latencies, 1.0),
                                             !f.Latencies.empty() && p99 <= kPressGoalMs ? "met" : "NOT met");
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
        rc = std::max(rc, PrintPressRows("presses per broker with six queries waiting", presses, RunPresses));
        const long long switches = ArgValue(argc, argv, "--switches", 20);
        rc = std::max(rc,
                      PrintPressRows("orders per broker pressed right after a switch to the other account's "
                                     "screen",
                                     switches, RunSwitchPresses));
        const long long rounds = ArgValue(argc, argv, "--rounds", 20);
        rc = std::max(rc, PrintPressRows("orders per broker pressed while the long refresh's round of both "
                                         "accounts is at the broker, the main thread busy 20 ms a turn",
                                         rounds, RunRoundPresses, "press -> answer"));
    }
    EndProcessContext();
    ShutdownLog();
    return rc;
}
