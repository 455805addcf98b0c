// The Vuzizu session trading on the library stand-in: orders and their answers, quotes, daily candles,
// closing prices, real-time registrations, ticks, own-order notices, account notices, and what only
// Vuzizu has beside the broker contract suite.

#include <set>

#include "broker/OpenApiCommon.h"
#include "broker/vuzizu/RequestsDSO.h"
#include "broker/vuzizu/VuzizuSessionKit.h"

namespace varnok {
namespace {

using namespace vuzizu::testkit;
using openapi::TOrderType;
using vuzizu::Requests;
using vuzizu::VuzizuApi;
using vuzizu::VuzizuLib;

// Flattens an order notice into one text so that tests compare whole events at once. The quantity
// and price filled stand last, joined by "@": a cash limit buy of one share filled at 60000 ends
// in "|005930|1@60000". The account number is not part of the key, so fills of two accounts can
// give equal keys.
std::string OrderKey(const TRTOrderData& A) {
    return std::to_string(A.OrderNo) + "|" + TOrderTypeHelper::ToString(A.OrderType) + "|" +
           TOrderContractTypeHelper::ToString(A.OrderContractType) + "|" +
           TMoneyTypeHelper::ToString(A.MoneyType) + "|" + A.ItemCode + "|" + std::to_string(A.CheQty) + "@" +
           std::to_string(A.ChePrice);
}

// Success prints as 1 or 0, so a refusal with code 201 starts with "0|201|" and the message
// follows.
std::string AnswerKey(const TRequestOrderRespParams& A) {
    return std::to_string(A.IsSuccess) + "|" + std::to_string(A.ErrorCode) + "|" + A.ErrorMsg;
}

// Extends the default exchange by AStocks stocks priced at 10000. The default one has four stocks,
// so ExchangeWith(36) gives a master of 40.
json ExchangeWith(int AStocks) {
    json x = DefaultExchange();
    for (int i = 0; i < AStocks; ++i) {
        // The format pads the index to five digits: 0 gives "100000" and 35 gives "100035". Codes
        // stay six characters long, as real stock codes are, as long as the index is below 100000.
        char code[16];
        std::snprintf(code, sizeof code, "1%05d", i);
        x["stocks"].push_back(
            {{"code", code}, {"name", std::string("종목") + code}, {"market", 1}, {"price", 10000}});
    }
    return x;
}

// Logged in on the stand-in at 10:00 of a trading day, the first account's password verified.
struct TradingFixture {
    varnok::testkit::FakeClock Clock{EncodeDateTime(2026, 3, 5, 10, 0, 0)};
    VuzizuStandIn StandIn;
    Session S;
    // Borrowed from S.Core, which keeps the ownership. Tests use it to call the Vuzizu real-time
    // handlers directly, without going through the library.
    TOpenApiVuzizu* V = nullptr;
    varnok::testkit::OpenApiEventRecorder Rec;

    // Logs in, verifies the password unless AVerify is false, and starts the recorder last, so Rec
    // holds what happens after the setup. Tests pass false when they need no account, or when they
    // want the unverified state itself.
    explicit TradingFixture(const json& AExchange = DefaultExchange(), bool AVerify = true)
        : StandIn(AExchange) {
        V = dynamic_cast<TOpenApiVuzizu*>(S.Core.get());
        // EXPECT is used because GoogleTest's fatal assertions return from the enclosing function
        // and cannot stand in a constructor. A failed login is therefore reported, but the test
        // body still runs.
        EXPECT_EQ(S.LogIn(Login(kUser, kPassword)), "1|0|");
        if (AVerify) S.Core->VerifyAcctPwd(TAcctPwdInParams{kAccount1, "0000", false, false});
        Rec.Watch<TRTOrderData>("Exec", OrderKey)
            .Watch<TCloseCheItem>("Close", [](const TCloseCheItem& A) { return A.ItemCode; })
            .Watch<TCheItem>("Tick", [](const TCheItem& A) {
                return A.ItemCode + "|" + std::to_string(A.CurrPrice) + "|" + std::to_string(A.StdPrice);
            });
    }
    // Sends an order and waits for its one answer.
    TRequestOrderRespParams Order(const TOrderParams& AParams) {
        int answers = 0;
        TRequestOrderRespParams answer;
        S.Core->RequestOrder(AParams, [&](const void*, const TRequestOrderRespParams& A) {
            ++answers;
            answer = A;
        });
        // The wait ends at the first answer. The short run after it gives a second answer the
        // chance to arrive, and the count then proves there was exactly one.
        EXPECT_TRUE(ProcessEventsUntil([&] { return answers > 0; }, 20000));
        RunEventsFor(20);
        EXPECT_EQ(answers, 1);
        return answer;
    }
    // The last arguments of Create before the money type are the type and number of an original
    // order. A new buy has none, hence otNone and 0; modifications and cancellations fill them in.
    TRequestOrderRespParams Buy(int64_t APrice, int64_t AQty,
                                TOrderContractType AType = TOrderContractType::ctLimit,
                                TMoneyType AMoney = TMoneyType::mCash) {
        return Order(TOrderParams::Create("005930", "삼성전자", TOrderType::otBuy, AType, APrice, AQty,
                                          TOrderType::otNone, 0, AMoney));
    }
    json Inputs(const std::string& ADso) {
        return StandIn.Control({{"cmd", "inputs"}, {"dso", ADso}})["InBlock1"][0];
    }
    // Keys have the form feed, bar, stock code, such as "11|005930". A feed that belongs to no
    // stock has nothing after the bar, as in "78|". The whole key must match.
    bool LibraryHas(const std::string& AKey) {
        const json autos = StandIn.Control({{"cmd", "autos"}});
        for (const json& k : autos["keys"])
            if (k == AKey) return true;
        return false;
    }
    // Counts both lists, because a request that has left the waiting list may still be active.
    // Zero means neither list holds anything.
    size_t Queued() const { return Requests().WaitingList().Count() + Requests().ActiveList().Count(); }
    // Keeps the order in which the events were recorded, so tests can compare sequences as well as
    // contents.
    std::vector<std::string> Of(const std::string& AClass) const {
        std::vector<std::string> keys;
        for (const auto& e : Rec.Entries())
            if (e.Class == AClass) keys.push_back(e.Key);
        return keys;
    }
};

// Follows one order through its life: placed, modified, cancelled, each step naming the order
// number returned by the step before. Between these it checks the codes per contract type, and at
// the end a refusal by the exchange.
TEST(OpenApiVuzizuTrading, OrdersGoOutWithTheirCodesAndComeBackOnceEach) {
    TradingFixture f;
    // Without a verified password orders are not sent, so the rest of the test would mean nothing.
    ASSERT_TRUE(f.S.Core->IsDefaultAcctPwdVerified());
    const auto placed = f.Buy(60000, 1);
    EXPECT_TRUE(placed.IsSuccess) << placed.ErrorMsg;
    EXPECT_GT(placed.OrderNo, 0);
    EXPECT_EQ(placed.Msg, "주문이 접수되었습니다. 주문번호: " + std::to_string(placed.OrderNo));

    // The trading-method code and the condition the library derives from it.
    const struct {
        TOrderContractType Type;
        // A plain limit, an IOC limit and a FOK limit share the trading method "01" and differ in
        // the condition alone: "00", "01" and "02". Comparing just one of the two fields would
        // miss a mix-up.
        const char *Meme, *Cond;
    } codes[] = {{TOrderContractType::ctLimit, "01", "00"},
                 {TOrderContractType::ctLimit_Cond, "06", "00"},
                 {TOrderContractType::ctLimit_BestOrder, "13", "00"},
                 {TOrderContractType::ctIOC_Limit, "01", "01"},
                 {TOrderContractType::ctFOK_Limit, "01", "02"},
                 {TOrderContractType::ctFOK_Limit_Market, "05", "02"},
                 {TOrderContractType::ctBeforeOpened, "71", "00"},
                 {TOrderContractType::ctAfterClosed1, "71", "00"},
                 {TOrderContractType::ctAfterClosed2, "81", "00"}};
    for (const auto& c : codes) {
        f.Buy(60000, 1, c.Type);
        const json in = f.Inputs("100001");
        EXPECT_EQ(in["meme_gubun"], c.Meme) << TOrderContractTypeHelper::ToString(c.Type);
        EXPECT_EQ(in["jumun_condition"], c.Cond) << TOrderContractTypeHelper::ToString(c.Type);
        // The price goes out for each of these types, even for ctFOK_Limit_Market, whose trading
        // method is "05".
        EXPECT_EQ(in["order_price"], 60000);
    }
    const struct {
        TOrderContractType Type;
        const char* Code;
    } table[] = {{TOrderContractType::ctMarket, "05"},       {TOrderContractType::ctLimit_Market, "12"},
                 {TOrderContractType::ctIOC_Market, "I2"},   {TOrderContractType::ctIOC_Limit_Market, "I3"},
                 {TOrderContractType::ctFOK_Market, "F2"},   {TOrderContractType::ctFOK_Limit_Market, "F2"},
                 {TOrderContractType::ctAfterClosed1, "71"}, {TOrderContractType::ctBeforeOpened, "71"}};
    // This is the converter's own code, before the library splits it. For ctFOK_Limit_Market the
    // converter gives "F2", while the request above carried "05" with condition "02".
    for (const auto& t : table) EXPECT_EQ(TVuzizuConvert::MemeGubun(t.Type), t.Code);

    // A modification carries the new price; a cancellation only the order and the stock.
    const auto modified =
        f.Order(TOrderParams::Create("005930", "삼성전자", TOrderType::otModify, TOrderContractType::ctLimit,
                                     61000, 1, TOrderType::otBuy, placed.OrderNo));
    EXPECT_TRUE(modified.IsSuccess) << modified.ErrorMsg;
    // The original order is sent as text, so the number is converted before the comparison, while
    // the price below is compared as a number.
    EXPECT_EQ(f.Inputs("100003")["org_order_no"], std::to_string(placed.OrderNo));
    EXPECT_EQ(f.Inputs("100003")["order_price"], 61000);
    // The price 12345 and the quantity 7 are given here but must not reach the request; the check
    // on the absent fields below depends on their being passed. The original is the modification's
    // own number, not that of the first buy.
    const auto cancelled =
        f.Order(TOrderParams::Create("005930", "삼성전자", TOrderType::otCancel, TOrderContractType::ctMarket,
                                     12345, 7, TOrderType::otBuy, modified.OrderNo));
    EXPECT_TRUE(cancelled.IsSuccess) << cancelled.ErrorMsg;
    // The library's answer to the cancellation is said as any other's.
    EXPECT_NE(cancelled.Msg.find("주문이 접수되었습니다"), std::string::npos) << cancelled.Msg;
    EXPECT_GT(cancelled.OrderNo, 0);
    const json in = f.Inputs("100004");
    EXPECT_EQ(in["org_order_no"], std::to_string(modified.OrderNo));
    EXPECT_FALSE(in.contains("order_price") || in.contains("order_cnt") || in.contains("meme_gubun"));

    // The exchange refuses: the answer and the red line carry its words; the order is not sent again.
    f.S.Events.Clear();
    int sent = 0;
    // Attached after the earlier orders, so it counts the refused one alone. It counts entries
    // into the waiting list, which is where a repeated order would show up.
    Requests().WaitingList().OnMyNotify = [&](vuzizu::TRequestList&, vuzizu::TRequest& R,
                                              vuzizu::TRequestListAction A) {
        if (A == vuzizu::TRequestListAction::Added && R.IsOrder()) ++sent;
    };
    // 999000 lies outside the price band of the stock, which makes the exchange side refuse with
    // code 201.
    const auto refused = f.Buy(999000, 1);
    EXPECT_EQ(AnswerKey(refused), "0|201|가격제한폭을 벗어난 주문가격입니다.");
    EXPECT_EQ(refused.ErrorCodeText, "201");
    EXPECT_EQ(f.S.Of("Display"), (std::vector<std::string>{"!가격제한폭을 벗어난 주문가격입니다."}));
    // A repeat would be queued some time after the refusal, so the count is read after events have
    // run on for a while.
    RunEventsFor(600);
    EXPECT_EQ(sent, 1);
}

// An order that left but got no answer may or may not have reached the exchange. Sending it again
// could buy twice, so the caller must get one failure that says the outcome is unknown, and the
// order must enter the queue once.
TEST(OpenApiVuzizuTrading, ADroppedConnectionAnswersAPendingOrderOnceAndSendsNothingAgain) {
    TradingFixture f;
    // No refresh may take the fault meant for the order.
    f.S.Core->JangoMicheTimerLong().stop();
    // Waits until the refresh timer is idle and both request lists are empty. Then the order is
    // the next request to go out, and the fault set below falls on it.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !f.S.Core->JangoMicheTimer().isActive() && f.Queued() == 0; },
                                   20000));
    int sent = 0, answers = 0;
    TRequestOrderRespParams answer;
    Requests().WaitingList().OnMyNotify = [&](vuzizu::TRequestList&, vuzizu::TRequest& R,
                                              vuzizu::TRequestListAction A) {
        if (A == vuzizu::TRequestListAction::Added && R.IsOrder()) ++sent;
    };
    // The library takes the order and never answers; then the connection drops.
    f.StandIn.Control({{"cmd", "fault"}, {"kind", "drop"}});
    f.S.Core->RequestOrderBuy("005930", 1, 60000, TOrderContractType::ctLimit, TMoneyType::mCash,
                              [&](const void*, const TRequestOrderRespParams& A) {
                                  ++answers;
                                  answer = A;
                              });
    RunEventsFor(50);
    // While the connection still stands, silence alone gives no answer. This shows that the answer
    // checked below comes from the disconnection.
    EXPECT_EQ(answers, 0);
    // Code 34 is the library's notice that its socket closed; code 35 reports it back.
    f.StandIn.Control({{"cmd", "system"}, {"code", 34}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return answers > 0; }, 20000));
    // Leaves time for a second answer or a repeated order, either of which would raise the counts
    // checked below.
    RunEventsFor(600);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(answer.IsSuccess);
    EXPECT_EQ(answer.ErrorCode, vuzizu::kReqErrUnanswered);
    EXPECT_EQ(answer.ErrorMsg, vuzizu::TRequests::kOrderOutcomeUnknown);
    EXPECT_EQ(sent, 1);
}

TEST(OpenApiVuzizuTrading, NothingGoesOutWithoutAVerifiedPassword) {
    TradingFixture f(DefaultExchange(), false);
    RunEventsFor(50);
    // The queue has to be empty beforehand, otherwise the zero checked after the calls would say
    // nothing about them.
    ASSERT_EQ(f.Queued(), 0u);
    // Whoever asked hears back once, at once, with no answer.
    std::vector<const void*> heard;
    // Stores the sender instead of just counting, because a null sender is how a caller learns
    // that no answer came.
    const TOpenApiSimpleEvent count = [&](const void* ASender) { heard.push_back(ASender); };
    f.S.Core->RequestJango(kAccount1, count);
    f.S.Core->RequestMiche(kAccount1, count);
    f.S.Core->RequestDepositInfo(kAccount1, count);
    f.S.Core->RequestTodayOrderItems(kAccount1, count);
    // Checked before any event runs, so the four callbacks must have been called inside the
    // requests themselves.
    EXPECT_EQ(heard, std::vector<const void*>(4, nullptr));
    std::vector<TOrderOutcome> orders;
    f.S.Core->RequestOrderBuy(
        "005930", 1, 60000, TOrderContractType::ctLimit, TMoneyType::mCash,
        [&](const void*, const TRequestOrderRespParams& A) { orders.push_back(A.Outcome); });
    EXPECT_EQ(f.Queued(), 0u);
    // A late second callback would raise the count above four. The order's outcome is read after
    // this run as well, so the test does not require it to arrive during the call.
    RunEventsFor(100);
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_EQ(orders, std::vector<TOrderOutcome>{TOrderOutcome::ooNotSent})
        << "the order is told it never left";
}

// Neither quotes nor candles need an account, so the fixture leaves the password unverified.
TEST(OpenApiVuzizuTrading, QuotesAndDailyCandles) {
    TradingFixture f(DefaultExchange(), false);
    int done = 0;
    f.S.Core->RequestSise("005930", [&](const void*) { ++done; });
    // An answer for the unknown stock adds 100, so it cannot be mistaken for the expected one: the
    // total must be 1, while 101 would show that both were answered.
    f.S.Core->RequestSise("999999", [&](const void*) { done += 100; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return done > 0; }, 20000));
    RunEventsFor(100);
    EXPECT_EQ(done, 1) << "no quote of a stock the master does not know";
    const auto item = f.S.Core->TradeItems()->Find("005930");
    EXPECT_EQ(item->StdPrice, 71000);
    EXPECT_EQ(item->CurrPrice, 71000);
    EXPECT_GT(item->ULPrice, 71000);
    EXPECT_LT(item->DLPrice, 71000);
    EXPECT_TRUE(item->IsCheFromTR);
    // The quote must fill the stock's tick record as well as the stock itself, since both carry a
    // base price.
    EXPECT_EQ(item->CheItem().StdPrice, 71000);

    TChartList chart;
    int charts = 0;
    f.S.Core->RequestChartData(
        "005930", TChartDataType::cdtDay, 1, 20,
        [&](const std::string& ACode, TChartDataType, int ADuration, int ACount, const TChartList& L) {
            ++charts;
            EXPECT_EQ(ACode, "005930");
            EXPECT_EQ(ADuration, 1);
            EXPECT_EQ(ACount, 20);
            chart = L;
        });
    ASSERT_TRUE(ProcessEventsUntil([&] { return charts > 0; }, 20000));
    ASSERT_EQ(chart.ChartArray.size(), 20u);
    for (size_t i = 1; i < chart.ChartArray.size(); ++i)
        EXPECT_LT(chart.ChartArray[i - 1].T, chart.ChartArray[i].T) << "oldest first";
    // The library's newest day closes at the day's base price.
    EXPECT_EQ(chart.ChartArray.back().C, 71000);
    // Dates that failed to convert could still be in rising order, so the oldest one is also
    // checked to be a plausible date.
    EXPECT_GT(chart.ChartArray.front().T, EncodeDateTime(2000, 1, 1));
}

// Forty stocks in batches of 18 make three requests of 18, 18 and 4 codes. The end is announced
// once, after the last batch, and the timer that drives the run must then be stopped.
TEST(OpenApiVuzizuTrading, ClosingPricesComeInBatchesOf18AndEndWithEvent74) {
    TradingFixture f(ExchangeWith(36), false);
    ASSERT_EQ(f.S.Core->TradeItems()->Count(), 40);
    std::vector<std::string> lists;
    // Records the code list of each closing-price request as it is queued, which gives both the
    // number of batches and their contents.
    Requests().WaitingList().OnMyNotify = [&](vuzizu::TRequestList&, vuzizu::TRequest& R,
                                              vuzizu::TRequestListAction A) {
        if (A == vuzizu::TRequestListAction::Added && R.DSOId() == "309002")
            lists.push_back(R.JO()["jongcodelist"]);
    };
    f.S.Events.Clear();
    f.S.Core->RequestCloseCheItems();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !f.S.Of("Simple").empty(); }, 20000));
    EXPECT_EQ(f.S.Of("Simple"), (std::vector<std::string>{"74=1"}));
    std::vector<std::string> expected(3);
    const auto stocks = f.S.Core->TradeItems()->List();
    // Dividing by 18 picks the batch: indices 0 to 17 go to the first, 18 to 35 to the second, 36
    // to 39 to the third. Each code is followed by a semicolon, the last one of a batch too.
    for (size_t i = 0; i < stocks.size(); ++i) expected[i / 18] += stocks[i]->Code + ";";
    EXPECT_EQ(lists, expected);
    const auto closes = f.Of("Close");
    EXPECT_EQ(closes.size(), 40u);
    // Forty events with forty different codes mean that no stock was left out and none came twice.
    EXPECT_EQ(std::set<std::string>(closes.begin(), closes.end()).size(), 40u);
    EXPECT_EQ(f.S.Core->TradeItems()->Find("100035")->CloseCheItem.CurrPrice, 10000);
    // The run is over: no further batch, empty or not.
    RunEventsFor(1200);
    EXPECT_EQ(lists.size(), 3u);
    EXPECT_FALSE(f.S.Core->CloseCheItemsTimer().isActive());
    EXPECT_EQ(f.S.Of("Simple"), (std::vector<std::string>{"74=1"}));
}

// The four default stocks fit in one batch, so dropping a single answer leaves the run without
// any. It must end all the same, or whoever waits for event 74 would wait forever.
TEST(OpenApiVuzizuTrading, AClosingPriceRunWhoseLastAnswerIsLostStillEnds) {
    TradingFixture f(DefaultExchange(), false);
    // Shortens the time after which an unanswered request counts as stale, since here nothing but
    // that ends the wait for the dropped answer.
    f.S.Core->SetStaleRequestsIntervalValue(ScaledMs(300));
    f.StandIn.Control({{"cmd", "fault"}, {"kind", "drop"}});
    f.S.Events.Clear();
    f.S.Core->RequestCloseCheItems();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !f.S.Of("Simple").empty(); }, 20000));
    EXPECT_EQ(f.S.Of("Simple"), (std::vector<std::string>{"74=1"}));
    // The end is posted although no price arrived, so event 74 does not promise that the stocks
    // have closing prices.
    EXPECT_TRUE(f.Of("Close").empty());
    RunEventsFor(800);
    EXPECT_EQ(f.S.Of("Simple").size(), 1u);
}

TEST(OpenApiVuzizuTrading, RegistrationsOfStocks) {
    TradingFixture f(DefaultExchange(), false);
    int quotes = 0;
    Requests().WaitingList().OnMyNotify = [&](vuzizu::TRequestList&, vuzizu::TRequest& R,
                                              vuzizu::TRequestListAction A) {
        // Counts the quote requests, to show that registering the same stock twice asks for one
        // quote.
        if (A == vuzizu::TRequestListAction::Added && R.DSOId() == "300008") ++quotes;
    };
    // Ticks: a quote first, then "11" and the over-time "31"; a second registration reaches nothing.
    f.S.Core->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "005930", true);
    f.S.Core->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "005930", true);
    // No event has run yet, so the quote cannot have been answered.
    EXPECT_FALSE(f.LibraryHas("11|005930")) << "not before the quote";
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.LibraryHas("11|005930"); }, 20000));
    EXPECT_TRUE(f.LibraryHas("31|005930"));
    EXPECT_EQ(quotes, 1);
    f.S.Core->UnregisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "005930");
    EXPECT_FALSE(f.LibraryHas("11|005930"));
    EXPECT_TRUE(f.LibraryHas("31|005930")) << "the over-time ticks stay";

    // Cancelled before its quote came back: no feed.
    f.S.Core->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "091990", false);
    // The quote is still on its way here. Its late answer must notice that the registration is
    // gone, or it would open a feed nobody wants.
    f.S.Core->UnregisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "091990");
    RunEventsFor(300);
    EXPECT_FALSE(f.LibraryHas("11|091990"));

    // Books: not for KONEX unless registered the simple way.
    f.S.Core->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "900110", true);
    EXPECT_FALSE(f.LibraryHas("12|900110") || f.LibraryHas("32|900110"));
    f.S.Core->RegisterRealTimeItemSimple(TRealTimeItemDataType::rtiHoga, "900110", true);
    EXPECT_TRUE(f.LibraryHas("12|900110") && f.LibraryHas("32|900110"));
    f.S.Core->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "005930", true);
    EXPECT_TRUE(f.LibraryHas("12|005930") && f.LibraryHas("32|005930"));
    // Unregistering a book drops both of its feeds, "12" and "32", unlike ticks, where "31" stays.
    f.S.Core->UnregisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "005930");
    EXPECT_FALSE(f.LibraryHas("12|005930") || f.LibraryHas("32|005930"));
    f.S.Core->RegisterRealTimeItemSimple(TRealTimeItemDataType::rtiChekyeol, "069500", false);
    // The simple way registers at once: the feed is there before any event has run, so no quote
    // comes first.
    EXPECT_TRUE(f.LibraryHas("11|069500"));
    EXPECT_FALSE(f.LibraryHas("31|069500"));
}

TEST(OpenApiVuzizuTrading, TicksFromTheFeed) {
    TradingFixture f(DefaultExchange(), false);
    f.S.Core->TradeItems()->Find("091990")->StdPrice = 0;
    // The base price differs on purpose from what the tick implies: 71100 less 600 would be 70500.
    // Seeing 70000 in the tick proves that the stock's own base price is used when it has one.
    f.S.Core->TradeItems()->Find("005930")->StdPrice = 70000;
    // An earlier close of 69000 lets the check on DayClosePrice tell the current price from a
    // stored close.
    f.S.Core->TradeItems()->Find("005930")->CloseCheItem.CurrPrice = 69000;
    TCheItem seen;
    varnok::testkit::OpenApiEventRecorder ticks;
    // Keeps a copy of the latest tick, so its fields can be checked one by one after the event.
    ticks.Watch<TCheItem>("Tick", [&](const TCheItem& A) {
        seen = A;
        return A.ItemCode;
    });
    const TJson tick = {{"curjuka", 71100},     {"debi", 600},        {"debirate", 0.85},
                        {"startjuka", 70500},   {"highjuka", 71200},  {"lowjuka", 70400},
                        {"upjuka", 91600},      {"downjuka", 49400},  {"nowvol", 15},
                        {"nowmoney", 1066500},  {"volume", 12345},    {"money", 877},
                        {"chegyulrate", 120.5}, {"nowvol_sign", "S"}, {"time", "093015"}};
    f.V->DoRealtimeChekyeol("005930", tick);
    ASSERT_EQ(ticks.Count(), 1u);
    EXPECT_EQ(seen.ItemName, "삼성전자");
    EXPECT_EQ(seen.StdPrice, 70000);
    EXPECT_EQ(seen.CurrPrice, 71100);
    EXPECT_EQ(seen.CVolAmt, 1066500);
    // The signs read crosswise: "S" makes the tick a buy and "B" a sell.
    EXPECT_EQ(seen.CheType, TCheType::ctBuy);
    EXPECT_DOUBLE_EQ(seen.CPRate, 120.5);
    EXPECT_EQ(seen.DayClosePrice, 71100) << "while the market is open the price is the day's close";
    EXPECT_EQ(seen.MarketStatus, Ord(TMarketStatusEx::msOpen));
    // The feed sends just the time, "093015"; the day comes from the session's clock. Times are
    // floating-point values, hence the small tolerance.
    EXPECT_NEAR(seen.CheTime, EncodeDateTime(2026, 3, 5, 9, 30, 15), 1e-8);
    // Without a base price: the price less the change; a stock the master does not know: nothing.
    f.V->DoRealtimeChekyeol("091990", {{"curjuka", 64900}, {"debi", 100}, {"nowvol_sign", "B"}});
    // The stock's base price was set to 0 above, so it is worked out from the tick: 64900 less 100
    // gives 64800.
    EXPECT_EQ(seen.StdPrice, 64800);
    EXPECT_EQ(seen.CheType, TCheType::ctSell);
    f.V->DoRealtimeChekyeol("999999", tick);
    EXPECT_EQ(ticks.Count(), 2u);
    const struct {
        const char* Sign;
        TCheType Type;
    } signs[] = {
        {"S", TCheType::ctBuy}, {"B", TCheType::ctSell}, {"", TCheType::ctNone}, {"s", TCheType::ctNone}};
    // The match is exact: a small "s" or an empty sign gives no side, not a guess.
    for (const auto& s : signs) EXPECT_EQ(TVuzizuConvert::CheType(s.Sign), s.Type) << s.Sign;

    // The library's feed reaches the session through its binding.
    f.StandIn.Control(
        {{"cmd", "push"},
         {"feed", "11"},
         {"data", {{"OutBlock1", {{{"jongcode", "005930"}, {"curjuka", 71300}, {"time2", "100001"}}}}}}});
    // The count was 2 after the direct calls, so the third tick can only be the pushed one.
    ASSERT_TRUE(ProcessEventsUntil([&] { return ticks.Count() == 3; }, 20000));
    EXPECT_EQ(seen.CurrPrice, 71300);
}

// With the market open and credit off, a notice holds enough to post the fill at once. Otherwise
// the session first asks for today's orders and takes from them what the notice lacks. Both paths
// must post fills alone and stay silent on acceptances, cancellations and unknown kinds.
TEST(OpenApiVuzizuTrading, OwnOrderNoticesByKindHoursAndCredit) {
    TradingFixture f;
    // Both orders are really placed, so that today's orders contain them when the session looks up
    // their numbers.
    const int cash = f.Buy(60000, 1).OrderNo;
    const int credit = f.Buy(60000, 1, TOrderContractType::ctLimit, TMoneyType::mCredit).OrderNo;
    ASSERT_GT(cash, 0);
    ASSERT_GT(credit, 0);
    auto notice = [](int AOrderNo, char AKind, int64_t APrice) {
        // The kind travels as a character code, so '4' is sent as the number 52. The order's price
        // (jumunuv) and the fill's price (cheuv) are separate fields, and the posted event carries
        // the latter: a market order with price 0 is still posted at 60000.
        return TJson{{"gubun48", static_cast<int>(AKind)},
                     {"ordno", AOrderNo},
                     {"origno", 0},
                     {"custseq", kAccount1},
                     {"stkcode", "005930/삼성전자"},
                     {"jumunuv", APrice},
                     {"jumunqty", 1},
                     {"trtime2", "100001"},
                     {"cheno", 1},
                     {"cheuv", 60000},
                     {"cheqty", 1}};
    };
    const std::string n = std::to_string(cash), c = std::to_string(credit);
    const struct {
        const char* Name;
        TMarketStatusEx Status;
        // The notice has no field for cash or credit. With credit orders enabled, the money type
        // has to come from today's orders, which is why the two credit fills below differ in that
        // word alone.
        bool Credit;
        int OrderNo;
        // The kind gives the side of the fill: '4' a buy and '8' a sell. The sell case reuses the
        // number of a buy order and is still posted as a sell.
        char Kind;
        int64_t Price;
        std::string Posted;  // "" when nothing is posted
    } cases[] = {
        {"open, a buy's fill", TMarketStatusEx::msOpen, false, cash, '4', 60000,
         n + "|매수|지정가|현금|005930|1@60000"},
        {"open, a sell's fill at market", TMarketStatusEx::msOpen, false, cash, '8', 0,
         n + "|매도|시장가|현금|005930|1@60000"},
        {"open, an order accepted", TMarketStatusEx::msOpen, false, cash, '1', 60000, ""},
        {"open, a cancellation", TMarketStatusEx::msOpen, false, cash, 'C', 0, ""},
        {"open, unknown kind", TMarketStatusEx::msOpen, false, cash, 'x', 60000, ""},
        // After hours the kind of price comes from today's orders.
        {"closed, a fill", TMarketStatusEx::msClose, false, cash, '4', 0,
         n + "|매수|지정가|현금|005930|1@60000"},
        {"closed, an order not in today's orders", TMarketStatusEx::msClose, false, 99999, '4', 0, ""},
        {"credit, a credit order's fill", TMarketStatusEx::msOpen, true, credit, '4', 60000,
         c + "|매수|지정가|신용|005930|1@60000"},
        {"credit, a cash order's fill", TMarketStatusEx::msOpen, true, cash, '4', 60000,
         n + "|매수|지정가|현금|005930|1@60000"},
        {"credit, an order accepted", TMarketStatusEx::msOpen, true, credit, '2', 60000, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        f.S.Core->SetMarketStatus(k.Status);
        f.S.Core->SetIsCreditOrderEnabled(k.Credit);
        // Cleared for each case, so that a fill of the case before cannot satisfy this one.
        f.Rec.Clear();
        f.V->DoRealtimeMyChekyeol("005930", notice(k.OrderNo, k.Kind, k.Price));
        const bool atOnce = k.Status == TMarketStatusEx::msOpen && !k.Credit;
        if (!atOnce) {
            EXPECT_TRUE(f.Of("Exec").empty()) << "not before today's orders answered";
        }
        // Cases that post nothing would never meet the first condition, so an empty queue ends the
        // wait too. The result is not checked; the comparison below decides.
        ProcessEventsUntil([&] { return !f.Of("Exec").empty() || f.Queued() == 0; }, 20000);
        RunEventsFor(30);
        EXPECT_EQ(f.Of("Exec"),
                  k.Posted.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.Posted});
    }
    // Nothing without a stock or a notice.
    f.S.Core->SetIsCreditOrderEnabled(false);
    // Back to the path that posts at once, so the emptiness checks that follow are not merely too
    // early.
    f.S.Core->SetMarketStatus(TMarketStatusEx::msOpen);
    f.Rec.Clear();
    f.V->DoRealtimeMyChekyeol("", notice(cash, '4', 1));
    f.V->DoRealtimeMyChekyeol("005930", TJson::array());
    EXPECT_TRUE(f.Of("Exec").empty());
    // Nor a fill of a stranger's account: the feed carries them too.
    for (const char* account : {"99999999999", ""}) {
        // An empty account number must be treated like a foreign one, not as the default account.
        TJson other = notice(cash, '4', 60000);
        other["custseq"] = account;
        f.V->DoRealtimeMyChekyeol("005930", other);
    }
    RunEventsFor(30);
    EXPECT_TRUE(f.Of("Exec").empty());
    // The same notice with the user's own account is posted, which shows that the account alone
    // silenced the two before it.
    f.V->DoRealtimeMyChekyeol("005930", notice(cash, '4', 60000));
    EXPECT_EQ(f.Of("Exec"), (std::vector<std::string>{n + "|매수|지정가|현금|005930|1@60000"}));
    // A fill of the user's other account reaches the hub as well: an order screen may show it.
    TJson mine = notice(cash, '4', 60000);
    mine["custseq"] = kAccount2;
    f.V->DoRealtimeMyChekyeol("005930", mine);
    RunEventsFor(30);
    EXPECT_EQ(f.Of("Exec"), (std::vector<std::string>{n + "|매수|지정가|현금|005930|1@60000",
                                                      n + "|매수|지정가|현금|005930|1@60000"}));
}

TEST(OpenApiVuzizuTrading, AccountNoticesOfTheDefaultAccountRefresh) {
    TradingFixture f;
    // The login leaves the refresh timer running. It must be idle first, or finding it active
    // later would not prove that the notice started it.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !f.S.Core->JangoMicheTimer().isActive(); }, 20000));
    f.S.Events.Clear();
    // A notice for an account other than the default one neither posts an event nor starts a
    // refresh.
    f.V->DoRealtimeAcctChanged(kAccount2, "1");
    EXPECT_TRUE(f.S.Of("Simple").empty());
    EXPECT_FALSE(f.S.Core->JangoMicheTimer().isActive());
    f.V->DoRealtimeAcctChanged(kAccount1, "1");
    EXPECT_EQ(f.S.Of("Simple"), (std::vector<std::string>{"104=0"}));
    EXPECT_TRUE(f.S.Core->JangoMicheTimer().isActive());
}

// What only Vuzizu has beside the broker contract suite: the day's realised profit with the password, a
// period's on request, and the account notice "74" of a fill that refreshes the holdings and the cash to
// the won.
TEST(OpenApiVuzizuTrading, TheDaysProfitComesWithThePasswordAndAFillIsPaidToTheWon) {
    json exchange = DefaultExchange();
    // Gives the second account 20 shares, so that it has something to sell to the first account
    // further down.
    exchange["users"][0]["accounts"][1]["holdings"] = {{"005930", 20}};
    TradingFixture f(exchange, false);
    EXPECT_EQ(f.S.Core->TradeItems()->Count(), 4);
    f.S.Core->VerifyAcctPwd(TAcctPwdInParams{kAccount1, "0000", false, false});
    ASSERT_TRUE(f.S.Core->IsDefaultAcctPwdVerified());
    f.S.Core->SetIsTrMicheEnabled(true);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            // Holdings and cash arrive in separate answers, so the wait asks for both before the
            // cash is noted.
            return f.S.Core->JangoItems(kAccount1).Count() == 1 &&
                   f.S.Core->AccountDeposit(kAccount1).CashAmt > 0;
        },
        20000));
    const int64_t cashBefore = f.S.Core->AccountDeposit(kAccount1).CashAmt;
    EXPECT_EQ(cashBefore, 50000000);
    EXPECT_EQ(f.S.Core->TodaySummaryItem()->TradeDate, Today());
    EXPECT_EQ(f.S.Core->TodaySummaryItem()->TradeSummary.AcctNo, kAccount1);
    int profit = 0;
    TUserPLRateReq period;
    period.BeginDate = EncodeDateTime(2026, 3, 1);
    period.EndDate = EncodeDateTime(2026, 3, 5);
    f.S.Core->RequestUserPLRate(period, [&](const void*) { ++profit; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return profit > 0; }, 20000));
    EXPECT_EQ(f.S.Core->PLRateSummaryItem()->AcctNo, kAccount1);
    EXPECT_EQ(f.S.Core->PLRateSummaryItem()->ReqParams.EndDate, period.EndDate);
    EXPECT_EQ(f.Inputs("205020")["start_date"], "20260301");

    // A seller in the second account, then the first account's buy meets it.
    int sold = 0;
    // Goes straight to the request layer with the second account's number and password, since the
    // fixture's own orders use the default account. An error sets -1, so the wait ends either way
    // and the next check tells the two apart.
    Requests().RequestOrder(kAccount2, "1111", "005930", "01", vuzizu::TOrderReqType::ortMedo, 71000, 5,
                            TMoneyType::mCash, "", [&](vuzizu::TRequest& R) { sold = R.IsError() ? -1 : 1; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return sold != 0; }, 20000));
    ASSERT_EQ(sold, 1);
    // Clears earlier notices, so that a "104=0" found below was posted after this point.
    f.S.Events.Clear();
    const auto buy = f.Buy(71000, 5);
    ASSERT_TRUE(buy.IsSuccess) << buy.ErrorMsg;
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            const auto s = f.S.Of("Simple");
            // Five shares at 71000 cost 355000, so the cash must go from 50000000 to exactly
            // 49645000, with the holding at 15 shares. The three conditions may come true at
            // different moments, so they are waited for together.
            return std::count(s.begin(), s.end(), "104=0") > 0 &&
                   f.S.Core->JangoItems(kAccount1).FindCash("005930")->TotalQty() == 15 &&
                   f.S.Core->AccountDeposit(kAccount1).CashAmt == cashBefore - 5 * 71000;
        },
        20000));
}

// After the library said its socket closed, an order that went out might vanish or reach the exchange
// unanswered: none goes out until the library says the connection is back.
TEST(OpenApiVuzizuTrading, AfterTheSocketClosedNoOrderGoesOutUntilItIsBack) {
    TradingFixture f;
    int sent = 0;
    Requests().WaitingList().OnMyNotify = [&](vuzizu::TRequestList&, vuzizu::TRequest& R,
                                              vuzizu::TRequestListAction A) {
        if (A == vuzizu::TRequestListAction::Added && R.IsOrder()) ++sent;
    };
    f.StandIn.Control({{"cmd", "system"}, {"code", 34}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return !VuzizuLib().IsHtsConnected(); }, 20000));
    for (const auto type : {TOrderType::otBuy, TOrderType::otSell, TOrderType::otCancel}) {
        // A cancellation needs an original order, so it gets the number 7; the others pass 0. All
        // three kinds must be turned down in the same way.
        const auto answer =
            f.Order(TOrderParams::Create("005930", "삼성전자", type, TOrderContractType::ctLimit, 60000, 1,
                                         TOrderType::otBuy, type == TOrderType::otCancel ? 7 : 0));
        EXPECT_FALSE(answer.IsSuccess);
        EXPECT_EQ(answer.Outcome, TOrderOutcome::ooNotSent);
        EXPECT_EQ(answer.ErrorMsg, kOrderNotSentMsg);
    }
    // The refused orders never entered the waiting list. Had they been queued there, they could go
    // out later, when the caller has already been told they were not sent.
    EXPECT_EQ(sent, 0);
    f.StandIn.Control({{"cmd", "system"}, {"code", 35}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return VuzizuLib().IsHtsConnected(); }, 20000));
    const auto placed = f.Buy(60000, 1);
    EXPECT_TRUE(placed.IsSuccess) << placed.ErrorMsg;
    EXPECT_EQ(placed.Outcome, TOrderOutcome::ooAccepted);
    // One order in total: the new buy went out, and none of the three refused ones followed it
    // after the reconnection.
    EXPECT_EQ(sent, 1);
}

// The exchange accepted the order, but without its number the session cannot modify or cancel it.
// Calling it a failure could lead the user to order again, so the outcome is unknown and the
// unfilled orders are fetched to show it.
TEST(OpenApiVuzizuTrading, AnAcceptedOrderWhoseNumberCannotBeReadIsOfUnknownOutcome) {
    TradingFixture f;
    f.S.Core->SetIsTrMicheEnabled(true);
    int live = 0;
    // A negative number, a missing one, a missing label, digits with a letter behind them, and
    // zero: none is a usable order number.
    for (const char* msg : {"주문이 접수되었습니다. 주문번호: -42", "주문이 접수되었습니다. 주문번호: ",
                            "주문이 접수되었습니다.", "주문번호: 12a", "주문번호: 0"}) {
        SCOPED_TRACE(msg);
        // Alters just the message text in the answer. The order itself is still accepted, which is
        // why the unfilled orders grow with each pass.
        f.StandIn.Control({{"cmd", "corrupt"},
                           {"dso", "100001"},
                           {"block", "OutBlock1"},
                           {"field", "msg"},
                           {"value", msg}});
        const auto answer = f.Buy(60000, 1);
        EXPECT_FALSE(answer.IsSuccess);
        EXPECT_EQ(answer.Outcome, TOrderOutcome::ooUnknown);
        // No part of a bad number may leak through: neither -42 nor the 12 out of "12a".
        EXPECT_EQ(answer.OrderNo, 0);
        EXPECT_EQ(answer.ErrorMsg, kOrderOutcomeUnknownMsg);
        // Nothing fills these orders, so after the first pass one is unfilled and after the fifth
        // five are.
        ++live;
        // The order is live at the exchange: the unfilled orders are asked for at once and show it.
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return f.S.Core->MicheItems(kAccount1).Count() == live; }, 20000));
    }
}

// The market status and the news share the feed "78": after the login the session records both as
// registered, the library holds the one feed, and its market notice reaches the session.
TEST(OpenApiVuzizuTrading, TheMarketFeedIsRegisteredOnceAndItsStatusReachesTheSession) {
    TradingFixture f;
    EXPECT_TRUE(f.S.Core->IsRegisteredRealTiemData(TRealTimeDataType::rtMarketStatus));
    EXPECT_TRUE(f.S.Core->IsRegisteredRealTiemData(TRealTimeDataType::rtNews));
    ASSERT_TRUE(ProcessEventsUntil([&] { return f.LibraryHas("78|"); }, 20000));
    // Sets the status to open first, so that the change to closed can be credited to the pushed
    // notice.
    f.S.Core->SetMarketStatus(TMarketStatusEx::msOpen);
    f.StandIn.Control(
        {{"cmd", "push"},
         {"feed", "78"},
         {"data", {{"OutBlock1", {{{"id", 6}, {"type", "100000000000"}, {"msg", "정규장 장종료"}}}}}}});
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return f.S.Core->MarketStatus() == TMarketStatusEx::msClose; }, 20000));
}

}  // namespace
}  // namespace varnok
