// Figures of an order sent from the order panels, on each broker's stand-in over the simulated
// exchange: from the click on the buy button until the exchange has the order (its own record), and
// until the unfilled-order grid shows it. Each order is a one-share limit buy that rests, typed into the
// panel as a user types it; the next goes once the panel's send button is back. On Kiwoom the grid shows
// an order from the broker's acceptance notice, with the account's cash asked at once after it; on the
// others after the session's short refresh, which the order's notice arms: the grid figure is mostly that
// interval (the program's 250 ms for Vuzizu; the Kyobo driver of the broker tests shortens its 1 s to
// 50 ms).
//
// Run (figures from a Release build):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=OFF -DVARNOK_BENCH=ON
//   cmake --build build-rel --target OrderEntryBench
//   QT_QPA_PLATFORM=offscreen TZ=Asia/Seoul build-rel/bench/OrderEntryBench [--orders 200]

#include <QApplication>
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
#include "trading/brokers/OrderScreenFixture.h"
#include "uikit/Fonts.h"

using namespace varnok;
using namespace varnok::brokers;
using namespace varnok::orderscreen;
using namespace varnok::bench;

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point AStart) {
    return std::chrono::duration<double, std::milli>(TClock::now() - AStart).count();
}

struct TFigures {
    const char* Broker = "";
    long long Orders = 0;
    std::vector<double> ToExchange, ToGrid;  // milliseconds per order
    std::string Failure;
};

bool Pump(TBroker& ABroker, const std::function<bool()>& APredicate, int AMaxMs = 20000) {
    return ABroker.Pump(
        [&] {
            QApplication::processEvents();
            return APredicate();
        },
        AMaxMs);
}

bool Ready(TBroker& ABroker) {
    TOpenApiCore& core = *ABroker.Core;
    bool loggedIn = false;
    core.RequestLogin(ABroker.Login(false), [&](const void*) { loggedIn = true; });
    if (!Pump(ABroker,
              [&] { return loggedIn && core.Accounts().Count() > 0 && core.TradeItems()->Count() > 0; }))
        return false;
    core.SetActive(true);
    const std::string password = ABroker.Password(true);
    ABroker.BeforeVerify(password);
    core.VerifyAcctPwd(TAcctPwdInParams{ABroker.Account(), password, false, false});
    return Pump(ABroker, [&] { return core.IsDefaultAcctPwdVerified(); });
}

TFigures Run(TOpenApiType AType, long long AOrders) {
    TFigures f;
    f.Broker = BrokerName(AType);
    TContextScope context;
    // Two hundred resting buys hold more cash than a test account has.
    CashFloor() = 1'000'000'000'000;
    {
        std::unique_ptr<TBroker> broker = MakeBroker(AType);
        SetCurrentOpenApiCore(broker->Core);
        if (!Ready(*broker)) {
            f.Failure = "did not log in and verify the account";
            SetCurrentOpenApiCore(nullptr);
            return f;
        }
        auto screen = MakeOrderScreen();
        screen->ShowStock(kCode);
        screen->SelectAccount(broker->Account());
        screen->ShowInfoTab(TInfoTab::Miche);
        QPushButton* send = OrderButton(*screen, TSide::Buy);
        size_t received = broker->Received().size();
        for (long long i = 0; i < AOrders && f.Failure.empty(); ++i) {
            // Below the market, a level per order in turn: every order rests.
            const int64_t price = kRestPrice - 100 * (i % 50);
            if (!send || !FillPanel(*screen, TSide::Buy, TKind::Limit, price, 1)) {
                f.Failure = "the buy panel's widgets are missing";
                break;
            }
            const auto clicked = TClock::now();
            QTest::mouseClick(send, Qt::LeftButton);
            int64_t orderNo = 0;
            if (!Pump(*broker, [&] {
                    const auto arrived = broker->Received(received);
                    if (arrived.empty()) return false;
                    orderNo = arrived.front().OrderNo;
                    return true;
                })) {
                f.Failure = "order " + std::to_string(i + 1) + " did not reach the exchange";
                break;
            }
            f.ToExchange.push_back(MsSince(clicked));
            ++received;
            if (!Pump(*broker,
                      [&] { return screen->Miche().FindNode(std::to_string(orderNo)) != nullptr; })) {
                f.Failure = "order " + std::to_string(i + 1) + " did not show in the unfilled grid";
                break;
            }
            f.ToGrid.push_back(MsSince(clicked));
            if (!Pump(*broker, [&] { return send->isEnabled(); })) {
                f.Failure = "the send button did not come back after order " + std::to_string(i + 1);
                break;
            }
            ++f.Orders;
        }
        screen.reset();
        SetCurrentOpenApiCore(nullptr);
    }
    CashFloor() = 0;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    int rc = 0;
    {
        QApplication app(argc, argv);
        InstallFontSubstitutions();
        const long long orders = ArgValue(argc, argv, "--orders", 200);
        std::printf("OrderEntryBench: %lld resting limit buys per broker from the buy button\n", orders);
        std::printf("  %-8s %8s %14s %14s %14s %14s\n", "broker", "orders", "exchange p50", "exchange p99",
                    "grid p50", "grid p99");
        std::fflush(stdout);
        rc = PrintBrokerRows<TFigures>(
            [orders](TOpenApiType AType) { return Run(AType, orders); },
            [](const TFigures& f) {
                std::printf("  %-8s %8lld %11.2f ms %11.2f ms %11.2f ms %11.2f ms", f.Broker, f.Orders,
                            Percentile(f.ToExchange, 0.50), Percentile(f.ToExchange, 0.99),
                            Percentile(f.ToGrid, 0.50), Percentile(f.ToGrid, 0.99));
            });
    }
    EndProcessContext();
    ShutdownLog();
    return rc;
}
