// Figures of the trading core on a busy market: ticks handed through ProcessCheItem to the stock
// master, the holdings, the unfilled orders and a screen on the synchronous broker hub; order books
// filled through HogaMan and handed on; the per-price statistics pass over the unfilled orders.
//
// Usage: BrokerCoreBench [--ticks N] [--books N] [--passes N]

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "broker/OpenApiCore.h"
#include "foundation/MyDebug.h"
#include "kit/FakeOpenApiCore.h"

using namespace varnok;
using namespace varnok::bench;

namespace {

constexpr int kStocks = 2700;
constexpr int kHoldings = 50;
constexpr int kUnfilled = 100;
constexpr int kStatsOrders = 1000;

std::string Code(int AIndex) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", 100 + AIndex * 3);
    return text;
}

double Seconds(std::chrono::steady_clock::time_point AFrom) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AFrom).count();
}

void Report(const char* AName, long long ACount, double ASeconds) {
    std::printf("  %-52s %10.0f /s  %8.2f us each  (%lld in %.3f s)\n", AName, ACount / ASeconds,
                ASeconds * 1e6 / static_cast<double>(ACount), ACount, ASeconds);
}

// A screen following the ticks, as an order window's grid would.
struct TTickScreen {
    long long Ticks = 0;
    int64_t Last = 0;
    TTickScreen() {
        OpenApiEvents().RegisterSubscriber<TOpenApiEvent<TCheItem>>(
            this, [this](const TOpenApiEvent<TCheItem>& AEvent) {
                ++Ticks;
                Last = AEvent.Data().CurrPrice;
            });
    }
    ~TTickScreen() { OpenApiEvents().Unregister(this); }
};

TCheItem Tick(const std::string& ACode, int64_t APrice, long long ASeq) {
    TCheItem tick;
    tick.ItemCode = ACode;
    tick.CurrPrice = APrice + (ASeq % 7) * 10;
    tick.StdPrice = APrice;
    tick.Change = tick.CurrPrice - APrice;
    tick.ChangeRate = static_cast<double>(tick.Change) * 100.0 / static_cast<double>(APrice);
    tick.CVolume = 10;
    tick.Volume = 1000 + ASeq;
    tick.TradeAmt = tick.Volume * tick.CurrPrice;
    return tick;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long long ticks = ArgValue(argc, argv, "--ticks", 300000);
    const long long books = ArgValue(argc, argv, "--books", 50000);
    const long long passes = ArgValue(argc, argv, "--passes", 2000);

    auto broker = std::make_shared<testkit::FakeBroker>();
    {
        // the core's own share: empty data sets, the screen alone on the hub
        auto bare = testkit::NewFakeCore(broker, TOpenApiType::oatVuzizu);
        TTickScreen screen;
        const auto start = std::chrono::steady_clock::now();
        for (long long n = 0; n < ticks; ++n)
            bare->ProcessCheItem(Tick(Code(static_cast<int>(n % kStocks)), 10000, n));
        std::printf("BrokerCoreBench: a core with empty data sets and one hub subscriber\n");
        Report("ProcessCheItem", ticks, Seconds(start));
    }
    auto core = testkit::NewFakeCore(broker, TOpenApiType::oatVuzizu);
    SetCurrentOpenApiCore(core);
    testkit::AddAccount(*core, "1111-01");
    testkit::UnlockAccount(*core, "1111-01", "0000");
    for (int i = 0; i < kStocks; ++i)
        testkit::AddTradeItem(*core, Code(i), "종목" + std::to_string(i), 10000 + i * 10);
    for (int i = 0; i < kHoldings; ++i) testkit::AddJango(*core, Code(i), 10, (10000 + i * 10) * 10);
    core->JangoItems("1111-01").Summary.TotalAssetAmt = 100000000;
    for (int i = 0; i < kUnfilled; ++i)
        testkit::AddMiche(*core, 1000 + i, Code(i * 2),
                          i % 2 ? openapi::TOrderType::otSell : openapi::TOrderType::otBuy, 10000 + i * 20, 5,
                          3);
    TTickScreen screen;

    std::printf("BrokerCoreBench: %d stocks, %d holdings, %d unfilled orders, one hub subscriber\n", kStocks,
                kHoldings, kUnfilled);

    // ticks spread over the whole market
    auto start = std::chrono::steady_clock::now();
    for (long long n = 0; n < ticks; ++n) {
        const int i = static_cast<int>(n % kStocks);
        core->ProcessCheItem(Tick(Code(i), 10000 + i * 10, n));
    }
    Report("ProcessCheItem, any of the 2,700 stocks", ticks, Seconds(start));

    // ticks of held stocks that also have unfilled orders: every list revalues
    start = std::chrono::steady_clock::now();
    for (long long n = 0; n < ticks; ++n) {
        const int i = static_cast<int>(n % 25) * 2;
        core->ProcessCheItem(Tick(Code(i), 10000 + i * 10, n));
    }
    Report("ProcessCheItem, a held stock with unfilled orders", ticks, Seconds(start));

    // order books: 20 lines through the store, then handed on
    start = std::chrono::steady_clock::now();
    for (long long n = 0; n < books; ++n) {
        const std::string code = Code(static_cast<int>(n % 200));
        const int64_t base = 10000 + (n % 200) * 30;
        for (int level = 0; level < 10; ++level) {
            HogaMan().Update(code, THogaLineType::htSell, level, base + (level + 1) * 10, 0, 100 + n % 13, 0);
            HogaMan().Update(code, THogaLineType::htBuy, level, base - level * 10, 0, 120 + n % 11, 0);
        }
        core->ProcessHogaLines(HogaMan().HogaLines(code));
    }
    Report("order book: 20 lines through HogaMan + ProcessHogaLines", books, Seconds(start));

    // the per-price statistics over 1,000 unfilled orders
    TMicheItems orders(false);
    for (int i = 0; i < kStatsOrders; ++i) {
        auto item = std::make_shared<TMicheItem>();
        item->OrderNo = 50000 + i;
        item->ItemCode = Code(i % 300);
        item->OrderType = i % 2 ? openapi::TOrderType::otSell : openapi::TOrderType::otBuy;
        item->OrderPrice = 10000 + (i % 40) * 10;
        item->OrderQty = 10;
        item->MicheQty = 1 + i % 9;
        orders.Add(item);
    }
    start = std::chrono::steady_clock::now();
    for (long long n = 0; n < passes; ++n) orders.CalcHogaStats();
    Report("statistics pass over 1,000 unfilled orders", passes, Seconds(start));

    std::printf("  (screen saw %lld ticks)\n", screen.Ticks);
    core.reset();
    ShutdownLog();
    return 0;
}
