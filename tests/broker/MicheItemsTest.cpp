/*
 * Checks the list of open orders, TMicheItems: open quantity per stock and price, amounts per
 * side, the tick each order carries, and the age of an order. Quantities per price come from a
 * statistics pass, so they trail the list until that pass has run. Market orders have no price of
 * their own and take the stock's from the current core's master. A fake clock drives the age
 * tests, because an order notes the time at which it is created.
 */
#include <gtest/gtest.h>

#include "BrokerTestKit.h"
#include "broker/MicheItems.h"
#include "kit/Kit.h"
#include "kit/OpenApiEventRecorder.h"

using namespace varnok;
using namespace varnok::brokertest;
using openapi::TOrderType;
using Texts = std::vector<std::string>;

namespace {

// The list finds an order by its number as text, so order 1 is looked up as "1". Market orders are
// made here with price 0.
std::shared_ptr<TMicheItem> Order(int32_t ANo, const std::string& ACode, TOrderType ASide, int64_t APrice,
                                  int64_t AMicheQty, TOrderContractType AType = TOrderContractType::ctLimit) {
    auto o = std::make_shared<TMicheItem>();
    o->OrderNo = ANo;
    o->ItemCode = ACode;
    o->OrderType = ASide;
    o->OrderPrice = APrice;
    o->MicheQty = AMicheQty;
    o->OrderContractType = AType;
    return o;
}

}  // namespace

TEST(MicheItems, PerPriceQuantitiesAfterAStatisticsPass) {
    TMicheItems orders(true);
    orders.Add(Order(1, "005930", TOrderType::otBuy, 70000, 3));
    orders.Add(Order(2, "005930", TOrderType::otBuy, 70000, 4));
    orders.Add(Order(3, "005930", TOrderType::otSell, 71000, 5));
    orders.Add(Order(4, "000660", TOrderType::otBuy, 70000, 9));
    EXPECT_EQ(orders.HogaPriceMicheCount("005930", 70000), 0);  // no pass yet

    // The pass runs from the event loop, so events are processed until the first sum appears.
    ASSERT_TRUE(
        testkit::ProcessEventsUntil([&] { return orders.HogaPriceMicheCount("005930", 70000) > 0; }, 20000));
    // Both buys at 70000 add up to 3 + 4. The other stock's order at the same price is kept apart,
    // and a price without orders gives 0.
    EXPECT_EQ(orders.HogaPriceMicheCount("005930", 70000), 7);
    EXPECT_EQ(orders.HogaPriceMicheCount("005930", 71000), 5);
    EXPECT_EQ(orders.HogaPriceMicheCount("005930", 70500), 0);
    EXPECT_EQ(orders.HogaPriceMicheCount("000660", 70000), 9);
    EXPECT_EQ(orders.ItemCodeCount("005930"), 3);
    EXPECT_EQ(orders.ItemCodeCount("999999"), 0);

    orders.Remove("2");
    // Running the pass directly brings the sums up to date without waiting for the event loop.
    orders.CalcHogaStats();
    EXPECT_EQ(orders.HogaPriceMicheCount("005930", 70000), 3);
}

TEST(MicheItems, TotalsPriceAMarketOrderAtTheCurrentPrice) {
    CurrentCoreScope core;
    core.Items().Add(Stock("005930", 5000));
    TMicheItems orders(false);
    orders.Add(Order(1, "005930", TOrderType::otBuy, 0, 10, TOrderContractType::ctMarket));
    orders.Add(Order(2, "005930", TOrderType::otBuy, 4900, 2));
    orders.Add(Order(3, "005930", TOrderType::otSell, 0, 3, TOrderContractType::ctMarket));
    orders.Add(Order(4, "000660", TOrderType::otSell, 0, 3, TOrderContractType::ctMarket));  // not in master
    // 300000 * 100000 is 30000000000, beyond 32 bits, so the amount has to be computed in 64 bits.
    orders.Add(Order(5, "005930", TOrderType::otSell, 300000, 100000));
    // The market buy counts 10 * 5000 and the limit buy 2 * 4900. On the sell side the market
    // order adds 3 * 5000, and the one whose stock is not in the master adds nothing.
    EXPECT_EQ(orders.TotalBuyMicheAmtCalc(), 50000 + 9800);
    EXPECT_EQ(orders.TotalSellMicheAmtCalc(), 15000 + 30000000000);
    EXPECT_EQ(orders.TotalMicheAmtCalc(), 50000 + 9800 + 15000 + 30000000000);
}

TEST(MicheItems, WithoutACurrentCoreAMarketOrderCountsNothingAndANewOrderGetsAClearedTick) {
    TMicheItems orders(true);
    orders.Add(Order(1, "005930", TOrderType::otBuy, 0, 10, TOrderContractType::ctMarket));
    orders.Add(Order(2, "005930", TOrderType::otBuy, 4900, 2));
    EXPECT_EQ(orders.TotalBuyMicheAmtCalc(), 9800);
    EXPECT_EQ(orders.Find("1")->CheItem.ItemCode, "");
}

TEST(MicheItems, OrdersFollowTheirStocksTicks) {
    // With the clock standing still, the order's time stamp can be compared exactly.
    testkit::FakeClock clock;
    CurrentCoreScope core;
    auto stock = Stock("005930", 70000);
    core.Items().Add(stock);
    // Posted before any order exists: the stock in the master takes this price, and an order added
    // later starts from it, at 70100 and not 70000.
    OpenApiEvents().Post(nullptr, Tick("005930", 70100));

    testkit::OpenApiEventRecorder rec;
    rec.WatchItems<TMicheItem>("TMicheItem");
    TMicheItems orders(true);
    orders.Add(Order(7, "005930", TOrderType::otBuy, 70000, 1));
    orders.Add(Order(8, "123456", TOrderType::otBuy, 1000, 1));  // a stock outside the master
    EXPECT_EQ(rec.Texts(), (Texts{"TMicheItem|etAdd|7", "TMicheItem|etAdd|8"}));
    EXPECT_EQ(orders.Find("7")->CheItem.CurrPrice, 70100);
    EXPECT_EQ(orders.Find("7")->TimeStamp, clock.Now());
    EXPECT_EQ(orders.Find("8")->CheItem.CurrPrice, 0);
    EXPECT_EQ(orders.Find("8")->CheItem.ItemCode, "");

    OpenApiEvents().Post(nullptr, Tick("005930", 70200));
    EXPECT_EQ(orders.Find("7")->CheItem.CurrPrice, 70200);
    EXPECT_EQ(orders.Find("8")->CheItem.CurrPrice, 0);

    // a quote query refreshed the stock: the master announces it, the order takes the stock's tick
    TCheItem queried = Tick("005930", 69900);
    // The stock must hold the new tick before Updated is called, since the order picks it up
    // during that call.
    stock->SetCheItem(queried);
    core.Items().Updated(stock);
    EXPECT_EQ(orders.Find("7")->CheItem.CurrPrice, 69900);
}

TEST(MicheItems, ElapsedTimeTextAndSafeCancelAt300Seconds) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0, 0));
    struct Case {
        int64_t Sec;
        const char* Text;
    };
    // Under a minute only seconds are shown, from 60 minutes and two-digit seconds, from 3600
    // hours as well: 3725 = 3600 + 2 * 60 + 5 reads 1:02:05. An age of 0 gives no text.
    const Case cases[] = {{0, ""},           {1, "1초"},        {59, "59초"},
                          {60, "1분00초"},   {61, "1분01초"},   {3599, "59분59초"},
                          {3600, "1:00:00"}, {3725, "1:02:05"}, {36061, "10:01:01"}};
    const TDateTime start = clock.Now();
    for (const Case& c : cases) {
        clock.Set(start);
        TMicheItem order;  // first seen now
        // The extra 400 ms must be dropped, not rounded or carried: 59.4 seconds still reads as
        // 59.
        clock.AdvanceMs(c.Sec * 1000 + 400);
        EXPECT_EQ(order.ElasedSec(), c.Sec);
        EXPECT_EQ(order.ElasedTimeText(), c.Text) << c.Sec;
    }

    struct Safe {
        TOrderType Side;
        TUserType User;
        int64_t Sec;
        bool SafeForCancel, TraderSafe;
    };
    // The limit is inclusive: 299 seconds is too young, 300 is enough. A sell order does not
    // qualify even after 3000, and the trader variant also requires the user to be a trader.
    const Safe safe[] = {
        {TOrderType::otBuy, TUserType::utTrader, 299, false, false},
        {TOrderType::otBuy, TUserType::utTrader, 300, true, true},
        {TOrderType::otBuy, TUserType::utFollower, 300, true, false},
        {TOrderType::otSell, TUserType::utTrader, 3000, false, false},
    };
    for (const Safe& s : safe) {
        // The clock goes back before the order is made, as the order's age counts from its
        // creation.
        clock.Set(start);
        TMicheItem order;
        order.OrderType = s.Side;
        order.UserType = s.User;
        clock.AdvanceMs(s.Sec * 1000);
        EXPECT_EQ(order.IsSafeForCancel(), s.SafeForCancel) << s.Sec;
        EXPECT_EQ(order.IsTraderSafeForCancel(), s.TraderSafe) << s.Sec;
    }
}

TEST(MicheItems, LogTextHoldsTheOrders) {
    TMicheItems orders(false);
    orders.Add(Order(1, "005930", TOrderType::otBuy, 70000, 3));
    const TJson j = ParseJson(orders.ToJson());
    // Stops here on a wrong size, because the lines below index the first element.
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0]["OrderNo"], 1);
    EXPECT_EQ(j[0]["ItemCode"], "005930");
    // The side is written as its number, so renumbering TOrderType would change the meaning of
    // stored text.
    EXPECT_EQ(j[0]["OrderType"], 2);
    TMicheItems copy(false);
    copy.FromJson(orders.ToJson());
    EXPECT_EQ(copy.Find("1")->MicheQty, 3);
}
