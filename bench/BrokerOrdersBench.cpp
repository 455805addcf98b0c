// Figures of the three broker sessions side by side, each on its own stand-in over the simulated
// exchange: an order is timed from the core's order call until its answer has come and the holdings
// show the fill (send → exchange → notice → refresh). Another user's sell waits for each buy, so that
// every order fills at once. The core's short refresh runs at 10 ms so that the broker's own path, not
// the refresh timer, is what is measured.
//
// Usage: BrokerOrdersBench [--orders N]

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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

TFigures Run(TOpenApiType AType, long long AOrders) {
    TFigures f;
    f.Broker = BrokerName(AType);
    TContextScope context;
    OpenApiCoreIntervals().JangoMicheVuzizuMs = 10;
    OpenApiCoreIntervals().JangoMicheKiwoomKyoboMs = 10;
    OpenApiCoreIntervals().BuyingAmtClearMs = 10;
    // A thousand buys cost more than a test account holds.
    CashFloor() = 1'000'000'000'000;
    {
        std::unique_ptr<TBroker> broker = MakeBroker(AType);
        if (!Ready(*broker)) {
            f.Failure = "did not log in and load the account";
            return f;
        }
        TOpenApiCore& core = *broker->Core;
        const auto start = std::chrono::steady_clock::now();
        for (long long i = 0; i < AOrders; ++i) {
            broker->OtherSells(kPrice, 1);
            const int64_t before = Held(core);
            int answers = 0;
            bool accepted = false;
            const auto sent = std::chrono::steady_clock::now();
            core.RequestOrderBuy(kCode, 1, kPrice, TOrderContractType::ctLimit, TMoneyType::mCash,
                                 [&](const void*, const TRequestOrderRespParams& A) {
                                     ++answers;
                                     accepted = A.IsSuccess;
                                 });
            if (!broker->Pump([&] { return answers > 0 && Held(core) == before + 1; }, 60000) || !accepted) {
                f.Failure = "order " + std::to_string(i + 1) + " did not fill into the holdings";
                break;
            }
            f.Latencies.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
            ++f.Orders;
        }
        f.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    OpenApiCoreIntervals() = TOpenApiCoreIntervals{};
    CashFloor() = 0;
    return f;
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
    }
    EndProcessContext();
    ShutdownLog();
    return rc;
}
