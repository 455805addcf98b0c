// The local stack's simulated market writes the three stock-list forms independently of the stock
// master's readers; each form must load the whole market with the fields the lists carry.
#include <gtest/gtest.h>

#include <QProcess>

#include "datastore/StockItems.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"

using namespace varnok;

namespace {

// Runs a snippet of Python with the market module importable (m: the market of seed 3); gives the
// JSON it printed (null on failure).
TJson MarketPython(const std::string& ACode) {
    QProcess process;
    const std::string code =
        "import sys; sys.path.insert(0, sys.argv[1]); import market\n"
        "m = market.Market(seed=3)\n" +
        ACode;
    process.start("/usr/bin/python3", {"-c", QString::fromStdString(code),
                                       QString::fromStdString(testkit::SourceDir() + "/localstack")});
    if (!process.waitForFinished(testkit::ScaledMs(20000)) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return TJson();
    }
    return ParseJson(process.readAllStandardOutput().toStdString());
}

// Per stock, in list order: code, name, market, SP, UP, DP, ETF, preferred, SPAC, managed, halted,
// listed shares, close, volume, ordinary (not ETF/ETP/SPAC/preferred).
const char* kSummary =
    "print(market.compact([[s.code, s.name, s.market, s.sp, s.up, s.dp, s.etf, s.preferred, s.spac, "
    "s.managed,"
    " s.halted, s.shares, s.c, s.v, s.normal_ex] for s in m.stocks]))";

void ExpectStock(const TStockItems& AItems, const TJson& AExpected, bool AWithCandle) {
    const std::string code = JA::S(AExpected, 0);
    const auto item = AItems.Find(code);
    ASSERT_TRUE(item) << code;
    const TStockData data = item->StockData();
    EXPECT_EQ(data.N, JA::S(AExpected, 1)) << code;
    EXPECT_EQ(static_cast<int>(data.MT), JA::I(AExpected, 2)) << code;
    EXPECT_EQ(data.SP, JA::I(AExpected, 3)) << code;
    EXPECT_EQ(data.UP, JA::I(AExpected, 4)) << code;
    EXPECT_EQ(data.DP, JA::I(AExpected, 5)) << code;
    EXPECT_EQ(item->IsETF(), JA::B(AExpected, 6)) << code;
    EXPECT_EQ(item->IsPrior(), JA::B(AExpected, 7)) << code;
    EXPECT_EQ(item->IsSPAC(), JA::B(AExpected, 8)) << code;
    EXPECT_EQ(item->IsManaged(), JA::B(AExpected, 9)) << code;
    EXPECT_EQ(item->IsSuspended(), JA::B(AExpected, 10)) << code;
    EXPECT_EQ(item->StockExtra().CS, JA::I64(AExpected, 11)) << code;
    EXPECT_EQ(item->IsNormalStockEx(), JA::B(AExpected, 14)) << code;
    if (AWithCandle) {
        EXPECT_EQ(item->Candle().C, JA::I(AExpected, 12)) << code;
        EXPECT_EQ(item->Candle().V, JA::U64(AExpected, 13)) << code;
    }
}

}  // namespace

TEST(LocalStackMarket, StockMasterLoadsEveryListForm) {
    testkit::TempBaseDir base;
    const TJson summary = MarketPython(kSummary);
    ASSERT_EQ(summary.size(), 300u);
    size_t ordinary = 0;
    for (const auto& s : summary) ordinary += JA::B(s, 14) ? 1 : 0;

    for (const char* form : {"stock_list_full", "stock_list_simple"}) {
        SCOPED_TRACE(form);
        TStockItems items;
        const TJson list = MarketPython(std::string("print(market.compact(m.") + form + "()))");
        if (std::string(form) == "stock_list_full")
            items.FromJA(list);
        else
            items.FromSimpleJA(list);
        EXPECT_EQ(items.Count(), 300);
        EXPECT_EQ(items.DataVaildCount(), 300);
        for (const auto& s : summary) ExpectStock(items, s, true);
        EXPECT_EQ(items.StockAmtTopRankIdx("005930"), 0) << "the largest listed company";
    }

    TStockItems compact;
    compact.FromCompactA(MarketPython("print(market.compact(m.stock_list_compact()))"));
    EXPECT_EQ(compact.Count(), static_cast<int>(ordinary));
    for (const auto& s : summary) EXPECT_EQ(compact.Exists(JA::S(s, 0)), JA::B(s, 14)) << JA::S(s, 0);
}

TEST(LocalStackMarket, TicksMoveTheLiveCandle) {
    testkit::TempBaseDir base;
    TStockItems items;
    items.FromJA(MarketPython("print(market.compact(m.stock_list_full()))"));
    // The market's first ticks after the list, with their data arrays as they go out.
    const TJson ticks =
        MarketPython("print(market.compact([p.data for _ in range(40) for p in m.step() if p.cmd == 40]))");
    ASSERT_GT(ticks.size(), 10u);
    for (const auto& tick : ticks) {
        TNetCheData che;
        che.FromJA(tick);
        ASSERT_TRUE(che.IsValid()) << JsonToText(tick);
        items.UpdateCheData(che);
        EXPECT_EQ(items.GetC(che.SC), che.Candle.C);
        EXPECT_EQ(items.GetVol(che.SC), che.Candle.V);
    }
}
