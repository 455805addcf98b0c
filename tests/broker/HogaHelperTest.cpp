/*
 * Checks the price-step arithmetic of THogaHelper: finding the tick of a price, rounding a price
 * to a tick, and walking a number of ticks up or down. The first three tests use bare prices. The
 * last two add a stock, given as an item or looked up by code in the current core, whose upper and
 * lower limits then clamp the result. Cases sit in tables, so a new edge is usually one more row.
 */
#include <gtest/gtest.h>

#include "BrokerTestKit.h"
#include "broker/HogaHelper.h"

using namespace varnok;
using namespace varnok::brokertest;

TEST(HogaHelper, TickOfEachBandAtItsEdges) {
    // Most pairs straddle a band edge: 4999 still has tick 5 and 5000 already has 10. Price 0 has
    // tick 1, while a negative price has tick 0.
    const std::pair<int64_t, int64_t> cases[] = {
        {-1, 0},       {0, 1},        {1999, 1},     {2000, 5},      {4999, 5},
        {5000, 10},    {19999, 10},   {20000, 50},   {49999, 50},    {50000, 100},
        {199999, 100}, {200000, 500}, {499999, 500}, {500000, 1000}, {3000000, 1000},
    };
    for (auto [price, tick] : cases) {
        EXPECT_EQ(THogaHelper::HogaUnit(price), tick) << price;
        EXPECT_EQ(THogaHelper::HogaUnit(price, false), tick) << price;
    }
}

TEST(HogaHelper, RoundingUpAndDown) {
    struct Case {
        int64_t Price, Down, Up;
    };
    // 499999 lies in the band of tick 500, so it goes down to 499500 and up to 500000, the first
    // price of the next band. A price already on a tick stays put both ways.
    const Case cases[] = {
        {19995, 19990, 20000}, {20020, 20000, 20050},    {20000, 20000, 20000},    {1999, 1999, 1999},
        {2003, 2000, 2005},    {499999, 499500, 500000}, {500001, 500000, 501000}, {0, 0, 0},
        {-7, -7, -7},  // no tick below 0: unchanged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(THogaHelper::GetNormalizedPrice(c.Price), c.Down) << c.Price;
        EXPECT_EQ(THogaHelper::GetNormalizedPrice(c.Price, false), c.Down) << c.Price;
        EXPECT_EQ(THogaHelper::GetNormalizedPriceUp(c.Price), c.Up) << c.Price;
        EXPECT_EQ(THogaHelper::GetNormalizedPriceUp(c.Price, true), c.Up) << c.Price;
        EXPECT_EQ(THogaHelper::GetNormalizedPrice(c.Price, true), c.Up) << c.Price;
    }
}

TEST(HogaHelper, OffsetWalksTakeTheTickOfThePriceBeforeEachStep) {
    struct Case {
        int64_t Price;
        int Offset;
        int64_t Expected;
    };
    // From 19990 two steps up are 10 and then 50, giving 20050. From 20000 two steps down are 50
    // and then 10, giving 19940. Multiplying one tick by the offset would miss both.
    const Case cases[] = {
        {20000, -1, 19950},  // the first step down from a band's edge uses the higher band's tick
        {20000, -2, 19940}, {19990, 1, 20000}, {19990, 2, 20050}, {20000, 0, 20000},
        {5000, -1, 4990},   {4995, 2, 5010},   {70000, 3, 70300}, {500000, -1, 499000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(THogaHelper::GetPriceByHogaOffset(c.Price, c.Offset), c.Expected)
            << c.Price << " " << c.Offset;
        EXPECT_EQ(THogaHelper::GetPriceByHogaOffset(c.Price, true, c.Offset), c.Expected);
    }
}

TEST(HogaHelper, ClampsToRealLimitsOnlyAndNotWithoutAStock) {
    const auto limited = Stock("005930", 70000, 91000, 49000);
    const auto noQuote = Stock("000001", 0, 0, 0);  // limits 0: no quote yet
    const auto onlyUpper = Stock("000002", 0, 3000, 0);
    struct Case {
        const TTradeItem* Item;
        int64_t Price;
        int Offset;
        int64_t Expected;
    };
    // A limit of 0 counts as no limit, each side on its own: onlyUpper cuts 3010 to 3000 but lets
    // 100 fall to 99.
    const Case cases[] = {
        {limited.get(), 90900, 3, 91000},  // three ticks up from one tick below the upper limit
        {limited.get(), 49100, -5, 49000}, {limited.get(), 70000, 2, 70200},
        {noQuote.get(), 70000, 2, 70200},  // keeps its price instead of becoming 0
        {noQuote.get(), 100, -1, 99},      {onlyUpper.get(), 2995, 3, 3000},
        {onlyUpper.get(), 100, -1, 99},    {nullptr, 90900, 3, 91200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(THogaHelper::GetPriceByHogaOffset(c.Item, c.Price, c.Offset), c.Expected)
            << (c.Item ? c.Item->Code : "-") << " " << c.Price << " " << c.Offset;

    // Rounding alone gives 95100 and 40000; the limits then pull these to 91000 and 49000.
    EXPECT_EQ(THogaHelper::GetNormalizedPrice(limited.get(), 95020, true), 91000);
    EXPECT_EQ(THogaHelper::GetNormalizedPrice(limited.get(), 40010, false), 49000);
    EXPECT_EQ(THogaHelper::GetNormalizedPrice(noQuote.get(), 40010, false), 40000);
    EXPECT_EQ(THogaHelper::GetNormalizedPrice(noQuote.get(), 40010, true), 40050);
}

TEST(HogaHelper, StockCodesReadTheCurrentCoresMaster) {
    // no current core: like a stock outside the master
    EXPECT_EQ(THogaHelper::GetNormalizedPrice("005930", 95020, true), 95100);
    EXPECT_EQ(THogaHelper::GetPriceByHogaOffset("005930", 90900, 3), 91200);

    // From here codes resolve through this scope's master, so the same calls as above now clamp.
    CurrentCoreScope scope;
    scope.Items().Add(Stock("005930", 70000, 91000, 49000));
    EXPECT_EQ(THogaHelper::GetNormalizedPrice("005930", 95020, true), 91000);
    EXPECT_EQ(THogaHelper::GetPriceByHogaOffset("005930", 90900, 3), 91000);
    EXPECT_EQ(THogaHelper::GetPriceByHogaOffset("005930", 49100, -3), 49000);
    EXPECT_EQ(THogaHelper::GetPriceByHogaOffset("", 90900, 3), 91200);
    // A code missing from the master is still rounded, but not clamped.
    EXPECT_EQ(THogaHelper::GetNormalizedPrice("123456", 95020, false), 95000);
    EXPECT_EQ(&HogaHelper(), &HogaHelper());
}
