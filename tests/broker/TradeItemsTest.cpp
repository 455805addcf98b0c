/*
 * Follows a tick from its parsed time to the stock it updates, and checks the lookups on the stock
 * list. Ticks reach the list through the event hub; the list finds the stock by code, copies the
 * prices and volumes over and announces an update. The stock's name, limits and master data stay
 * as they were, while the tick is kept beside it as received. The last test covers access to the
 * current core, which is available just as long as its owner keeps it alive.
 */
#include <gtest/gtest.h>

#include "BrokerTestKit.h"
#include "broker/CheItems.h"
#include "broker/TradeItems.h"
#include "kit/Kit.h"
#include "kit/OpenApiEventRecorder.h"

using namespace varnok;
using namespace varnok::brokertest;
using Texts = std::vector<std::string>;

TEST(CheItem, StrToCheTimeReadsItsFixedFormsAsTodayAndKeepsThePreviousTimeOtherwise) {
    // Fixes the day that parsed times are placed on, so the expected values are constants.
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 11, 12));
    const TDateTime today = EncodeDateTime(2024, 3, 5);
    struct Case {
        const char* Text;
        TDateTime Expected;
    };
    const TDateTime nineOhFive = EncodeDateTime(2024, 3, 5, 9, 5, 7);
    const TDateTime now = EncodeDateTime(2024, 3, 5, 10, 11, 12);
    // Five digits are read as one digit for the hour: 90507 is 9, 05, 07. Seven characters fit no
    // form, so 0905071 is refused even though its first six digits are a valid time. Hour 24 and
    // minute 61 are refused instead of rolling over.
    const Case cases[] = {
        {"90507", nineOhFive},                              // before 10 o'clock, no leading zero
        {"090507", nineOhFive},                             // six digits
        {"09:05:07", nineOhFive},                           // eight characters
        {"153000", EncodeDateTime(2024, 3, 5, 15, 30, 0)},  //
        {"000000", today},                                  //
        {"235959", EncodeDateTime(2024, 3, 5, 23, 59, 59)},
        {"9:05", EncodeDateTime(2024, 3, 5, 9, 5, 0)},  // a shorter time of day
        {"", now},                                      // no time: the current time of day
        {"장마감", now},
        {"246000", now},  // no hour 24
        {"096100", now},
        {"09-05-07", now},
        {"1234567", now},
        {"0905071", now},
    };
    // An unreadable text keeps the time the record had: here the current time of day.
    for (const Case& c : cases) EXPECT_NEAR(TCheItem::StrToCheTime(c.Text, now), c.Expected, 1e-8) << c.Text;

    TCheItem t;
    // The previous time is 0 here, so 09:05:07 can come just from reading the text.
    t.CheTime = TCheItem::StrToCheTime("90507", 0);
    EXPECT_EQ(t.CheTimeText(), "09:05:07");
}

TEST(CheItem, DayCloseFollowsThePriceUntilAfterHoursSinglePrice) {
    // The day close follows the price from before the opening up to msClose1 and is frozen from
    // msClose2 on. With no known status, msNone, it stays untouched too.
    const std::pair<TMarketStatusEx, bool> cases[] = {
        {TMarketStatusEx::msNone, false},   {TMarketStatusEx::msBeforeOpen, true},
        {TMarketStatusEx::msOpen, true},    {TMarketStatusEx::msDongsiHoga, true},
        {TMarketStatusEx::msClose, true},   {TMarketStatusEx::msClose1, true},
        {TMarketStatusEx::msClose2, false}, {TMarketStatusEx::msCloseDay, false},
    };
    for (auto [status, copies] : cases) {
        TCheItem t = Tick("005930", 71000);
        // Set apart from the price of 71000, so that the result tells whether a copy took place.
        // The status must be set before the check, which decides by it.
        t.SetDayClosePrice(70000);
        t.SetMarketStatus(status);
        t.CheckUpdateDayClosePrice();
        EXPECT_EQ(t.DayClosePrice, copies ? 71000 : 70000) << TMarketStatusExHelper::ToString(status);
    }
}

TEST(CheItem, DerivedTexts) {
    TCheItem t = Tick("005930", 9500);
    EXPECT_EQ(t.GetPercntRelativeHighPrice(), 0);  // no high yet
    t.HighPrice = 10000;
    // The distance below the high as a percentage of the high: (10000 - 9500) / 10000 * 100 = 5.
    // Without a high the result above is 0, not a division by zero.
    EXPECT_DOUBLE_EQ(t.GetPercntRelativeHighPrice(), 5);
    EXPECT_EQ(t.CheTypeName(), "");
    t.CheType = TCheType::ctSell;
    EXPECT_EQ(t.CheTypeName(), "매도");
    t.CheType = TCheType::ctBuy;
    EXPECT_EQ(t.CheTypeName(), "매수");
}

TEST(TradeItems, AHubTickUpdatesItsStockAndPostsUpdate) {
    testkit::OpenApiEventRecorder rec;
    rec.WatchItems<TTradeItem>("TTradeItem", [](const TTradeItem& i) { return i.Code; });
    TTradeItems items(true);
    auto stock = Stock("005930", 70000, 91000, 49000);
    stock->MarketType = openapi::TMarketType::mtKospi;
    stock->IsPreferredStock = true;
    stock->CodeStd = "KR7005930003";
    items.Add(stock);
    items.Add(Stock("000660"));
    // Drops what the two additions recorded, so that the later comparison sees the tick's events
    // alone.
    rec.Clear();

    TCheItem t = Tick("005930", 71000);
    // Differs from the stock's own name to show which of the two survives: the stock keeps its
    // name, the stored tick keeps this one.
    t.ItemName = "다른이름";
    t.StdPrice = 70500;
    t.Change = 500;
    t.ChangeRate = 0.71;
    t.OpenPrice = 70600;
    t.HighPrice = 71200;
    t.LowPrice = 70400;
    t.ULPrice = 1;  // a tick's limits do not replace the stock's
    t.DLPrice = 1;
    t.Volume = 1234567;
    // Too large for 32 bits, so a narrower field anywhere on the way to the stock would show.
    t.TradeAmt = 87654321000;
    t.CheTime = EncodeDateTime(2024, 3, 5, 10, 1, 2);
    // The tick is not handed to the list directly; the list has to receive it from the hub.
    OpenApiEvents().Post(nullptr, t);
    // A tick for an unknown code neither creates a stock, the count stays 2, nor posts an update.
    OpenApiEvents().Post(nullptr, Tick("999999", 1));  // not in the master

    EXPECT_EQ(rec.Texts(), (Texts{"TTradeItem|etUpdate|005930"}));
    EXPECT_EQ(stock->CurrPrice, 71000);
    EXPECT_EQ(stock->StdPrice, 70500);
    EXPECT_EQ(stock->Change, 500);
    EXPECT_EQ(stock->OpenPrice, 70600);
    EXPECT_EQ(stock->HighPrice, 71200);
    EXPECT_EQ(stock->LowPrice, 70400);
    EXPECT_EQ(stock->TradeVol, 1234567);
    EXPECT_EQ(stock->TradeAmt, 87654321000);
    EXPECT_EQ(stock->CheTime, t.CheTime);
    EXPECT_EQ(stock->ULPrice, 91000);
    EXPECT_EQ(stock->DLPrice, 49000);
    EXPECT_EQ(stock->Name, "종목005930");
    EXPECT_TRUE(stock->IsPreferredStock);
    EXPECT_EQ(stock->CodeStd, "KR7005930003");
    EXPECT_EQ(items.GetCheItem("005930").ItemName, "다른이름");
    EXPECT_EQ(items.Count(), 2);

    // a quote query filled the item: its own tick follows it, other tick fields stay
    stock->CurrPrice = 72000;
    // Here the data flows the other way, from stock to tick: the limits of 1 that came with the
    // tick become the stock's 91000, and the different name gives way to the stock's.
    stock->UpdateCheItem();
    EXPECT_EQ(stock->CheItem().CurrPrice, 72000);
    EXPECT_EQ(stock->CheItem().ULPrice, 91000);
    EXPECT_EQ(stock->CheItem().ItemName, "종목005930");
    EXPECT_EQ(stock->CheItem().Volume, 1234567);
}

TEST(TradeItems, LookupsOfAStockOutsideTheMaster) {
    TTradeItems items(false);
    auto s = Stock("005930", 70000);
    s->MarketType = openapi::TMarketType::mtKosdaq;
    // Differs from the current price, so a getter that reads the wrong one of the two is noticed.
    s->StdPrice = 69000;
    items.Add(s);
    EXPECT_EQ(items.GetCurrPrice("005930"), 70000);
    EXPECT_EQ(items.GetStdPrice("005930"), 69000);
    EXPECT_TRUE(items.IsKosdaq("005930"));
    EXPECT_FALSE(items.IsKospi("005930"));
    // The empty code and an unknown one act alike: numbers are 0, names are empty, the market is
    // mtNone and the tick is a blank record. Callers therefore cannot tell a missing stock from a
    // price of 0 by these values.
    for (const std::string code : {"", "123456"}) {
        EXPECT_EQ(items.GetCurrPrice(code), 0);
        EXPECT_EQ(items.GetStdPrice(code), 0);
        EXPECT_EQ(items.GetItemName(code), "");
        EXPECT_EQ(items.GetMarketType(code), openapi::TMarketType::mtNone);
        EXPECT_FALSE(items.IsKospi(code) || items.IsKosdaq(code) || items.IsKonex(code));
        EXPECT_EQ(items.GetCheItem(code).CurrPrice, 0);
        EXPECT_EQ(items.GetCheItem(code).ItemCode, "");
    }
}

TEST(TradeItems, ExRightsAndCode7) {
    struct Case {
        int64_t Std, PrevClose;
        bool ExRights;
    };
    // Ex-rights means that the base price differs from the previous close, 9500 against 10000. A
    // zero on either side means the price is not known and must not count as a difference.
    const Case cases[] = {{10000, 10000, false}, {9500, 10000, true}, {10000, 0, false}, {0, 10000, false}};
    for (const Case& c : cases) {
        TTradeItem i;
        i.StdPrice = c.Std;
        i.PrevClosePrice = c.PrevClose;
        EXPECT_EQ(i.IsExRights(), c.ExRights) << c.Std << "/" << c.PrevClose;
    }
    // The seven-character form is the code with an A in front.
    EXPECT_EQ(Stock("005930")->ItemCode7(), "A005930");
}

TEST(TradeItems, TheCurrentCoreIsEmptyUntilSetAndNotKeptAlive) {
    // Expects that no earlier test left a core set, so a test that needs one should use the scope
    // object, as below.
    EXPECT_EQ(CurrentOpenApiCore(), nullptr);
    EXPECT_EQ(CurrentTradeItems(), nullptr);
    {
        CurrentCoreScope scope;
        scope.Items().Add(Stock("005930", 70000));
        // Stops here if there is no list, as the next line dereferences it.
        ASSERT_NE(CurrentTradeItems(), nullptr);
        EXPECT_EQ(CurrentTradeItems()->GetCurrPrice("005930"), 70000);
        EXPECT_EQ(CurrentOpenApiCore()->OpenApiType(), TOpenApiType::oatKiwoom);
        // Watches the core without keeping it alive. If the registration of the current core held
        // a share of its own, the reset would not free it and expired would be false.
        std::weak_ptr<FakeCore> weak = scope.Core;
        scope.Core.reset();  // its owner frees it: no longer current
        EXPECT_TRUE(weak.expired());
        // Checked while the scope still exists, so the null comes from the freed core and not from
        // the scope's end.
        EXPECT_EQ(CurrentOpenApiCore(), nullptr);
    }
}
