// The simulated exchange: matching, conditions, cancels and modifications, refusals, auctions, the
// accounts' money and shares, and that one seed gives one sequence of events.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "exchange/Exchange.h"
#include "exchange/Ticks.h"

namespace varnok::exchange {
namespace {

// Drives a TExchange through its public calls and compares the events, balances, order numbers and
// refusals it produces with figures worked out by hand. QuietConfig describes a small market with
// the simulated participants switched off, so the book holds just what a test puts there and order
// numbers can be written into the expected texts. A Fixture builds one exchange from it and
// listens: trades go to Trades, and the short texts of the other events go to Events, which Joined
// makes into one line. Tests about the phases either start a new exchange at the wanted time or
// step one through the day with AdvanceTo, in time order. Where participants are needed, the test
// switches them on in its own copy of the configuration.
TConfig QuietConfig(int64_t AStart = TimeOfDay(10, 0)) {
    TConfig c;
    c.Seed = 7;
    c.StartTime = AStart;
    c.Participants = false;
    c.Stocks = {{"005930", "삼성", 1, 10000}, {"091990", "셀트", 2, 64800}};
    TAccount a{"A", "가", "", "pa", 100'000'000};
    a.Holdings["005930"].Qty = 1000;
    TAccount b{"B", "나", "", "pb", 100'000'000};
    b.Holdings["005930"].Qty = 1000;
    c.Accounts = {a, b};
    c.Users = {{"user1", "pw1", "cert", {"A", "B"}}};
    return c;
}

// Gives an event the notation the expected strings use: "fill#5 100@10000 r150" says that order 5
// filled 100 at 10000 and has 150 left. An empty result means the event is not part of the
// compared sequence, and the fixture's listener drops it.
std::string Describe(const TEvent& E) {
    switch (E.Kind) {
        case TEventKind::Accepted:
            return "acc#" + std::to_string(E.OrderNo);
        case TEventKind::Filled:
            return "fill#" + std::to_string(E.OrderNo) + " " + std::to_string(E.Qty) + "@" +
                   std::to_string(E.Price) + " r" + std::to_string(E.Remaining);
        case TEventKind::Cancelled:
            return "cxl#" + std::to_string(E.OrderNo) + " " + std::to_string(E.Qty);
        // The old number stands before the new one, so order 1 modified into order 4 reads
        // "mod#1>#4".
        case TEventKind::Modified:
            return "mod#" + std::to_string(E.OrigNo) + ">#" + std::to_string(E.OrderNo);
        // A match already shows as two fills, one for each side, so its Trade event would only
        // repeat them here. The fixture keeps Trade events whole in Trades for tests that need
        // price, quantity or time.
        case TEventKind::Trade:
            return "";
        case TEventKind::Book:
            return "";
        case TEventKind::Phase:
            return std::string("phase ") + PhaseName(E.Phase);
    }
    // Reached only by a kind outside the cases above; the empty text keeps it out of Events.
    return "";
}

// The listener set in the constructor holds the address of this object, so a Fixture must stay
// where it was built: a copied or moved one would leave the listener writing to the old object.
struct Fixture {
    TExchange X;
    std::vector<std::string> Events;
    std::vector<TEvent> Trades;
    explicit Fixture(TConfig C = QuietConfig()) : X(std::move(C)) {
        // Set in the constructor's body, when Events and Trades exist. Whatever the exchange might
        // report while it is being built is therefore not recorded.
        X.SetListener([this](const TEvent& e) {
            if (e.Kind == TEventKind::Trade) Trades.push_back(e);
            if (std::string d = Describe(e); !d.empty()) Events.push_back(d);
        });
    }
    // Picks the password from the account name: "pa" for A and "pb" for any other name, so it fits
    // just the two accounts of QuietConfig. Tests of a wrong password or an unknown account call
    // X.Place themselves. Kinds that carry no price are sent with 0.
    TOrderResult Order(const std::string& AAcc, TSide ASide, int64_t APrice, int64_t AQty,
                       TOrderKind AKind = TOrderKind::Limit, TOrderCond ACond = TOrderCond::None,
                       const std::string& ACode = "005930") {
        // The values fill the request by position. Price and quantity are both integers, so
        // swapping them would still compile.
        return X.Place({AAcc, AAcc == "A" ? "pa" : "pb", ACode, ASide, AKind, ACond, APrice, AQty});
    }
    // Puts the separator before each text but the first; with no events the result is empty.
    std::string Joined() const {
        std::string s;
        for (const auto& e : Events) s += (s.empty() ? "" : ", ") + e;
        return s;
    }
};

// The exchange's wall clock reads Korea's date and time of day at any moment, without the machine's
// zone: the date changes at 15:00 UTC.
TEST(ExchangeClock, KoreasDateAndTimeOfDay) {
    // The expected time of day is counted in milliseconds from Korean midnight, which is why the
    // last millisecond of a day is written TimeOfDay(23, 59, 59) + 999.
    struct Case {
        int64_t unixMs;
        int year, month, day;
        int64_t timeOfDay;
    };
    // Korea is nine hours ahead of UTC, so moment 0 reads 09:00. The third and fourth rows are one
    // millisecond apart, on either side of midnight, and show that date and time turn over
    // together. The last two rows cover a leap day and the turn of a year.
    const Case cases[] = {
        {0, 1970, 1, 1, TimeOfDay(9, 0)},
        {1709596800000, 2024, 3, 5, TimeOfDay(9, 0)},              // 2024-03-05T00:00:00Z
        {1709650799999, 2024, 3, 5, TimeOfDay(23, 59, 59) + 999},  // 14:59:59.999Z
        {1709650800000, 2024, 3, 6, 0},                            // 15:00:00Z
        {1709217000000, 2024, 2, 29, TimeOfDay(23, 30)},           // 2024-02-29T14:30:00Z
        {1798729200000, 2027, 1, 1, 0},                            // 2026-12-31T15:00:00Z
    };
    for (const auto& c : cases) {
        const TKoreaWallClock k = KoreaWallClockAt(c.unixMs);
        EXPECT_EQ(k.Year, c.year) << c.unixMs;
        EXPECT_EQ(k.Month, c.month) << c.unixMs;
        EXPECT_EQ(k.Day, c.day) << c.unixMs;
        EXPECT_EQ(k.TimeOfDay, c.timeOfDay) << c.unixMs;
    }
}

TEST(ExchangeTicks, BandsAndMoves) {
    // A price on a band's edge belongs to the upper band: 1999 steps by 1 and 2000 by 5, 499999 by
    // 500 and 500000 by 1000. The price need not lie on a tick itself, as 19995 shows. A negative
    // price has tick 0, while 0 has tick 1.
    const struct {
        int64_t Price, Tick;
    } bands[] = {{-1, 0},     {0, 1},      {1999, 1},     {2000, 5},
                 {19995, 10}, {20000, 50}, {499999, 500}, {500000, 1000}};
    for (const auto& b : bands) EXPECT_EQ(TickSize(b.Price), b.Tick) << b.Price;
    // 19995 is no multiple of its band's 10, so it goes up to 20000, already the next band's first
    // price. 20020 lies in the band of 50 and goes down to 20000.
    EXPECT_EQ(AlignUp(19995), 20000);
    EXPECT_EQ(AlignDown(20020), 20000);
    EXPECT_EQ(MoveTicks(20000, -1), 19990);  // the step below a band edge is the lower band's
    // The tick is looked up again at each step: 19990 + 10 = 20000, then 20000 + 50 = 20050. Two
    // steps of the starting band would end at 20010, which is not a valid price there.
    EXPECT_EQ(MoveTicks(19990, 2), 20050);
    int64_t up = 0, down = 0;
    // The limits lie 30 % to either side of the base price: 10000 + 3000 and 10000 - 3000.
    DailyLimits(10000, up, down);
    EXPECT_EQ(up, 13000);
    EXPECT_EQ(down, 7000);
}

// Each case rests the sells first (A), then sends one buy (B) and checks the events of the buy.
TEST(ExchangeMatching, PriceTimePartialFillsAndConditions) {
    // The sells offer 200 at 10000, 100 more at 10050 and 50 more at 10100. A buy of 250 is thus
    // 50 short at 10000 but covered at 10050, which separates the two FOK cases, and a market buy
    // of 400 exceeds the whole 350 by the 50 it cancels. In Expected, each match lists the
    // incoming order's fill before the resting order's.
    struct Case {
        const char* Name;
        TOrderKind Kind;
        TOrderCond Cond;
        int64_t Price, Qty;
        const char* Expected;
    };
    // Resting sells: #1 100@10050, #2 100@10000, #3 100@10000 (after #2), #4 50@10100.
    const Case cases[] = {
        {"limit takes the better price first, then time", TOrderKind::Limit, TOrderCond::None, 10050, 250,
         "acc#5, fill#5 100@10000 r150, fill#2 100@10000 r0, fill#5 100@10000 r50, fill#3 100@10000 r0, "
         "fill#5 50@10050 r0, fill#1 50@10050 r50"},
        {"a partly filled limit rests", TOrderKind::Limit, TOrderCond::None, 10000, 250,
         "acc#5, fill#5 100@10000 r150, fill#2 100@10000 r0, fill#5 100@10000 r50, fill#3 100@10000 r0"},
        {"market sweeps and drops its rest", TOrderKind::Market, TOrderCond::None, 0, 400,
         "acc#5, fill#5 100@10000 r300, fill#2 100@10000 r0, fill#5 100@10000 r200, fill#3 100@10000 r0, "
         "fill#5 100@10050 r100, fill#1 100@10050 r0, fill#5 50@10100 r50, fill#4 50@10100 r0, cxl#5 50"},
        {"IOC fills what crosses", TOrderKind::Limit, TOrderCond::IOC, 10000, 250,
         "acc#5, fill#5 100@10000 r150, fill#2 100@10000 r0, fill#5 100@10000 r50, fill#3 100@10000 r0, "
         "cxl#5 50"},
        {"FOK short of volume trades nothing", TOrderKind::Limit, TOrderCond::FOK, 10000, 250,
         "acc#5, cxl#5 250"},
        {"FOK with the volume fills whole", TOrderKind::Limit, TOrderCond::FOK, 10050, 250,
         "acc#5, fill#5 100@10000 r150, fill#2 100@10000 r0, fill#5 100@10000 r50, fill#3 100@10000 r0, "
         "fill#5 50@10050 r0, fill#1 50@10050 r50"},
        {"best price takes the best ask only", TOrderKind::BestPrice, TOrderCond::None, 0, 250,
         "acc#5, fill#5 100@10000 r150, fill#2 100@10000 r0, fill#5 100@10000 r50, fill#3 100@10000 r0"},
    };
    for (const Case& c : cases) {
        // A new exchange for each case restarts the numbers, so the sells are 1 to 4 and the buy
        // is 5 in all the expected texts.
        Fixture f;
        f.Order("A", TSide::Sell, 10050, 100);
        f.Order("A", TSide::Sell, 10000, 100);
        f.Order("A", TSide::Sell, 10000, 100);
        f.Order("A", TSide::Sell, 10100, 50);
        // Drops the events of the four sells; from here on only the buy's are recorded.
        f.Events.clear();
        // Accepted in all cases, even the FOK that trades nothing: lack of volume leads to a
        // cancel after the acceptance, not to a refusal.
        ASSERT_TRUE(f.Order("B", TSide::Buy, c.Price, c.Qty, c.Kind, c.Cond).Ok()) << c.Name;
        EXPECT_EQ(f.Joined(), c.Expected) << c.Name;
    }
}

TEST(ExchangeMatching, MoneyAndSharesFollowTheTrades) {
    Fixture f;
    f.Order("A", TSide::Sell, 10000, 100);
    EXPECT_EQ(f.X.OrderableQty("A", "005930"), 900);  // held by the open sell
    f.Order("B", TSide::Buy, 10050, 60);              // trades at the resting price
    // 60 shares at 10000 make 600,000. The same amount leaves B and reaches A, with no fee or tax
    // taken from either.
    EXPECT_EQ(f.X.FindAccount("B")->Cash, 100'000'000 - 600'000);
    // The order filled whole, so nothing stays reserved, not even the 3,000 by which its limit of
    // 10050 exceeded the trade price over 60 shares.
    EXPECT_EQ(f.X.FindAccount("B")->ReservedCash, 0);
    EXPECT_EQ(f.X.FindAccount("B")->Holdings.at("005930").Qty, 1060);
    EXPECT_EQ(f.X.FindAccount("A")->Cash, 100'000'000 + 600'000);
    EXPECT_EQ(f.X.FindAccount("A")->Holdings.at("005930").Qty, 940);
    // One tick below the remaining ask, so it rests. While it does, its full value of 100 × 9990 =
    // 999,000 is missing from what B can order for.
    f.Order("B", TSide::Buy, 9990, 100);
    EXPECT_EQ(f.X.OrderableCash("B"), 100'000'000 - 600'000 - 999'000);
    const auto bids = f.X.Levels("005930", TSide::Buy);
    const auto asks = f.X.Levels("005930", TSide::Sell);
    ASSERT_EQ(bids.size(), 1u);
    EXPECT_EQ(bids[0].Price, 9990);
    ASSERT_EQ(asks.size(), 1u);
    // A level shows what is still open, here 100 - 60, not the quantity first ordered.
    EXPECT_EQ(asks[0].Qty, 40);
    // Last follows trades only; the bid resting at 9990 does not move it.
    EXPECT_EQ(f.X.FindStock("005930")->Last, 10000);
}

// Cancels and modifications draw numbers from the same sequence as new orders. Here the sells are
// 1 and 2, the partial cancel takes 3, the modification 4 and the buy 5, which is how the expected
// fills are numbered.
TEST(ExchangeOrders, CancelAndModify) {
    Fixture f;
    const int64_t first = f.Order("A", TSide::Sell, 10000, 100).OrderNo;
    const int64_t second = f.Order("A", TSide::Sell, 10000, 100).OrderNo;
    // A partial cancel keeps the rest in its place; modifying the first to the same price puts it
    // behind the second, with a new number.
    EXPECT_TRUE(f.X.Cancel("A", "pa", second, 30).Ok());
    EXPECT_EQ(f.X.FindOrder(second)->Remaining, 70);
    // Quantity 0 asks for the whole remainder to move, so all 100 go to the new order and the old
    // number is no longer found.
    const TOrderResult mod = f.X.Modify("A", "pa", first, 10000, 0);
    ASSERT_TRUE(mod.Ok());
    EXPECT_NE(mod.OrderNo, first);
    EXPECT_EQ(f.X.FindOrder(first), nullptr);
    EXPECT_EQ(f.X.FindOrder(mod.OrderNo)->OrigNo, first);
    f.Events.clear();
    // 80 shares take the 70 left in order 2, which now stands first, and then 10 of order 4,
    // leaving it 90.
    f.Order("B", TSide::Buy, 10000, 80);
    EXPECT_EQ(f.Joined(),
              "acc#5, fill#5 70@10000 r10, fill#2 70@10000 r0, fill#5 10@10000 r0, fill#4 10@10000 r90");
    // A part of an order moves: the rest stays under the old number.
    const TOrderResult part = f.X.Modify("A", "pa", mod.OrderNo, 10100, 40);
    ASSERT_TRUE(part.Ok());
    // 90 were open and 40 moved away to 10100, so 50 stay at 10000.
    EXPECT_EQ(f.X.FindOrder(mod.OrderNo)->Remaining, 50);
    EXPECT_EQ(f.X.FindOrder(part.OrderNo)->Price, 10100);
    // The whole rest is cancelled; the shares are free again.
    EXPECT_TRUE(f.X.Cancel("A", "pa", mod.OrderNo).Ok());
    // Without a quantity the cancel covers everything still open.
    EXPECT_TRUE(f.X.Cancel("A", "pa", part.OrderNo).Ok());
    // Only the 80 shares sold are gone. Anything less than 920 would mean that a cancelled order
    // still held shares.
    EXPECT_EQ(f.X.OrderableQty("A", "005930"), 1000 - 80);
    EXPECT_TRUE(f.X.OpenOrders("A").empty());
}

// The exchange's record of what reached it: each request once, in arrival order, refused ones too, the
// order that filled at once as well as the one that rests; the participants' own orders stay out.
TEST(ExchangeOrders, TheRecordOfReceivedRequestsHasEachOnceWithItsOutcome) {
    TConfig c = QuietConfig();
    c.Participants = true;
    Fixture f(c);
    // Lets the participants fill the book first, so that the market sell below finds bids. Their
    // orders use up numbers too, so the expected texts are put together from the numbers the calls
    // return.
    f.X.ParticipantsAct(30);
    // Below the participants' bids: it rests.
    const int64_t resting = f.Order("A", TSide::Buy, 9000, 3).OrderNo;
    const TOrderResult filled = f.Order("A", TSide::Sell, 0, 2, TOrderKind::Market);
    ASSERT_TRUE(filled.Ok());
    // A price between two ticks is refused and gets no order number; the record shows it as #0.
    EXPECT_EQ(f.Order("A", TSide::Buy, 9001, 1).Refusal, TRefusal::Tick);
    const TOrderResult moved = f.X.Modify("A", "pa", resting, 9100, 0);
    ASSERT_TRUE(moved.Ok());
    EXPECT_EQ(f.X.Cancel("A", "pa", resting).Refusal, TRefusal::UnknownOrder) << "moved away";
    ASSERT_TRUE(f.X.Cancel("A", "pa", moved.OrderNo).Ok());
    // A request from the other account, which must show up in B's record and not in A's.
    f.Order("B", TSide::Buy, 9000, 1);

    // The kinds are picked by the numeric value of R.Kind, so their order must follow that
    // enumeration. Unlike in Describe, the figure after "r" is the refusal's number, so reordering
    // TRefusal changes the expected texts. The "<#" part appears only for requests that name an
    // earlier order.
    auto describe = [](const TReceived& R) {
        static const char* const kinds[] = {"place", "modify", "cancel"};
        return std::string(kinds[static_cast<int>(R.Kind)]) + (R.Side == TSide::Sell ? " sell " : " buy ") +
               std::to_string(R.Qty) + "@" + std::to_string(R.Price) + " #" + std::to_string(R.OrderNo) +
               (R.OrigNo ? "<#" + std::to_string(R.OrigNo) : "") + " r" +
               std::to_string(static_cast<int>(R.Refusal));
    };
    std::vector<std::string> got;
    for (const TReceived& r : f.X.Received("A")) {
        // (An order the exchange does not know has no stock to name.)
        if (r.Refusal != TRefusal::UnknownOrder) {
            EXPECT_EQ(r.Code, "005930");
        }
        got.push_back(describe(r));
    }
    const std::string r = std::to_string(resting), m = std::to_string(moved.OrderNo);
    // Records keep the quantity as it was asked for: the modification of the whole rest stays 0,
    // not 3. A cancel that finds its order shows that order's price, 9100, while the one that
    // finds none shows 0. The failed cancel used no number, so the good one gets the number right
    // after the modification's.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "place buy 3@9000 #" + r + " r0",
                       "place sell 2@0 #" + std::to_string(filled.OrderNo) + " r0",
                       "place buy 1@9001 #0 r1",
                       "modify buy 0@9100 #" + m + "<#" + r + " r0",
                       "cancel buy 0@0 #0<#" + r + " r10",
                       "cancel buy 0@9100 #" + std::to_string(moved.OrderNo + 1) + "<#" + m + " r0",
                   }));
    EXPECT_EQ(f.X.Received("B").size(), 1u);
    EXPECT_TRUE(f.X.Received("__market__").empty()) << "the participants' orders are not kept";
}

// All cases run against one exchange, so each relies on the refusals before it having left nothing
// behind: a buy accepted by mistake would, for example, give the best-price sell its bid.
TEST(ExchangeOrders, RefusalsCarryCodeAndReason) {
    Fixture f;
    // Halts the second stock only, so the cases on 005930 are not refused for that reason.
    f.X.HaltStock("091990", true);
    // Gives the last two cases an order to aim at. Being a sell, it also leaves the book without
    // any bid, as the best-price case needs.
    const int64_t resting = f.Order("A", TSide::Sell, 10000, 10).OrderNo;
    struct Case {
        const char* Name;
        // Holds the call instead of its result, so nothing is sent until the loop reaches the
        // case.
        std::function<TOrderResult()> Call;
        TRefusal Expected;
    };
    // The request is copied into the returned function, because the parameter is gone by the time
    // the loop runs it. The fixture outlives the cases and is held by reference.
    auto place = [&f](TOrderRequest R) { return [&f, R] { return f.X.Place(R); }; };
    // Where a limit exists, the figures are chosen against it: 13010 is a valid tick just over the
    // daily limit of 13000, and 1001 shares are one more than B holds. 100,000 shares at 10000
    // cost ten times B's cash. An order that belongs to someone else is answered like one that
    // does not exist.
    const Case cases[] = {
        {"off tick", place({"B", "pb", "005930", TSide::Buy, TOrderKind::Limit, TOrderCond::None, 10005, 1}),
         TRefusal::Tick},
        {"above the limit",
         place({"B", "pb", "005930", TSide::Buy, TOrderKind::Limit, TOrderCond::None, 13010, 1}),
         TRefusal::Limit},
        {"no quantity",
         place({"B", "pb", "005930", TSide::Buy, TOrderKind::Limit, TOrderCond::None, 10000, 0}),
         TRefusal::Quantity},
        {"halted", place({"B", "pb", "091990", TSide::Buy, TOrderKind::Limit, TOrderCond::None, 64800, 1}),
         TRefusal::Halt},
        {"password", place({"B", "xx", "005930", TSide::Buy, TOrderKind::Limit, TOrderCond::None, 10000, 1}),
         TRefusal::Password},
        {"cash",
         place({"B", "pb", "005930", TSide::Buy, TOrderKind::Limit, TOrderCond::None, 10000, 100'000}),
         TRefusal::Cash},
        {"shares",
         place({"B", "pb", "005930", TSide::Sell, TOrderKind::Limit, TOrderCond::None, 10000, 1001}),
         TRefusal::Shares},
        {"no bid for a best-price sell",
         place({"B", "pb", "005930", TSide::Sell, TOrderKind::BestPrice, TOrderCond::None, 0, 1}),
         TRefusal::NoCounterQuote},
        {"unknown stock",
         place({"B", "pb", "000000", TSide::Buy, TOrderKind::Limit, TOrderCond::None, 10000, 1}),
         TRefusal::UnknownStock},
        {"unknown account",
         place({"Z", "pb", "005930", TSide::Buy, TOrderKind::Limit, TOrderCond::None, 10000, 1}),
         TRefusal::UnknownAccount},
        {"cancel of another's order", [&] { return f.X.Cancel("B", "pb", resting); }, TRefusal::UnknownOrder},
        {"modify off tick", [&] { return f.X.Modify("A", "pa", resting, 10001, 0); }, TRefusal::Tick},
    };
    for (const Case& c : cases) {
        const TOrderResult r = c.Call();
        EXPECT_EQ(r.Refusal, c.Expected) << c.Name;
        EXPECT_FALSE(r.Reason().empty()) << c.Name;
    }
    // Fixes one text word for word; the loop only asks that a reason be present.
    EXPECT_EQ(RefusalReason(TRefusal::Password), std::string("계좌 비밀번호가 일치하지 않습니다."));

    // Phase and kind: nothing before 08:30; the auctions take no IOC and no best price.
    Fixture closed(QuietConfig(TimeOfDay(8, 0)));
    EXPECT_EQ(closed.Order("B", TSide::Buy, 10000, 1).Refusal, TRefusal::Phase);
    closed.X.AdvanceTo(TimeOfDay(8, 40));
    EXPECT_EQ(closed.Order("B", TSide::Buy, 10000, 1, TOrderKind::Limit, TOrderCond::IOC).Refusal,
              TRefusal::Kind);
    // The same order without IOC is taken, so the refusal before it came from the condition and
    // not from the phase, price or account.
    EXPECT_TRUE(closed.Order("B", TSide::Buy, 10000, 1).Ok());
}

TEST(ExchangeAuctions, PhasesAndSinglePrices) {
    // Starts before the opening auction, so that a single exchange passes through the phases of
    // the day in their order.
    Fixture f(QuietConfig(TimeOfDay(8, 0)));
    f.X.AdvanceTo(TimeOfDay(8, 30));
    EXPECT_EQ(f.X.Phase(), TPhase::BeforeOpen);
    // Gathered: nothing trades before 09:00 even when prices cross.
    f.Order("B", TSide::Buy, 10100, 100);
    f.Order("B", TSide::Buy, 10000, 100);
    f.Order("A", TSide::Sell, 9900, 150);
    f.Order("A", TSide::Sell, 10100, 100);
    EXPECT_TRUE(f.Trades.empty());
    f.X.AdvanceTo(TimeOfDay(9, 0));
    // 150 trade at one price: at 10000 buys 200 / sells 150, at 9900 buys 200 / sells 150, at 10100
    // buys 100; the smaller surplus ties, the nearer to the base price (10000) wins.
    ASSERT_EQ(f.Trades.size(), 2u);
    // There are two trades because the sell of 150 meets two buys, 100 from the one at 10100 and
    // 50 from the one at 10000. Both pay 10000, though the first had offered more.
    EXPECT_EQ(f.Trades[0].Price, 10000);
    // Only the sum is checked, so the test does not depend on which of the two buys is served
    // first.
    EXPECT_EQ(f.Trades[0].Qty + f.Trades[1].Qty, 150);
    EXPECT_EQ(f.Trades[1].Price, 10000);
    EXPECT_EQ(f.X.Phase(), TPhase::Continuous);

    // Closing auction at 15:30, then every open order expires.
    f.Trades.clear();
    f.X.AdvanceTo(TimeOfDay(15, 25));
    EXPECT_EQ(f.X.Phase(), TPhase::ClosingAuction);
    // From the morning there remain A's 100 at 10100 and B's 50 at 10000. The market buy can meet
    // only that sell, which gives one trade at 10100 when the auction ends.
    f.Order("B", TSide::Buy, 10200, 30, TOrderKind::Market);
    EXPECT_TRUE(f.Trades.empty());
    f.X.AdvanceTo(TimeOfDay(15, 30));
    ASSERT_EQ(f.Trades.size(), 1u);
    EXPECT_EQ(f.Trades[0].Price, 10100);
    EXPECT_EQ(f.X.Phase(), TPhase::Closed);
    // Both accounts still had something open, 70 shares of A's sell and 50 of B's buy, so empty
    // lists show that the close removed them.
    EXPECT_TRUE(f.X.OpenOrders("A").empty());
    EXPECT_TRUE(f.X.OpenOrders("B").empty());

    // After-hours at the close: closing-price orders trade at 10100.
    f.X.AdvanceTo(TimeOfDay(15, 45));
    EXPECT_EQ(f.X.Phase(), TPhase::AfterClose);
    f.Order("A", TSide::Sell, 0, 10, TOrderKind::AfterClose);
    f.Order("B", TSide::Buy, 0, 10, TOrderKind::AfterClose);
    // This trade happens as soon as the second order arrives, with no step of the clock between.
    // Trades[0] is still the closing auction's.
    ASSERT_EQ(f.Trades.size(), 2u);
    EXPECT_EQ(f.Trades[1].Price, 10100);

    // After-hours single price: within 10 % of the close, matched every ten minutes.
    f.X.AdvanceTo(TimeOfDay(16, 5));
    // 10 % over the close of 10100 is 11110. The price of 11200 would have been well inside the
    // day's limit of 13000, so it is the narrower range that refuses it.
    EXPECT_EQ(f.Order("B", TSide::Buy, 11200, 10).Refusal, TRefusal::Limit);
    f.Order("B", TSide::Buy, 10200, 10);
    f.Order("A", TSide::Sell, 10150, 10);
    // The two orders cross, yet they wait for the next matching time, 16:10.
    EXPECT_EQ(f.Trades.size(), 2u);
    f.X.AdvanceTo(TimeOfDay(16, 10));
    ASSERT_EQ(f.Trades.size(), 3u);
    f.X.AdvanceTo(TimeOfDay(18, 30));
    EXPECT_EQ(f.X.Phase(), TPhase::Closed);
    // The next day's limits follow the close.
    f.X.AdvanceTo(TimeOfDay(24 + 8, 0));
    // Hours beyond 24 stand for the next day. The price compared is that of the last trade,
    // matched at 16:10 between a bid of 10200 and an ask of 10150, and not the 10100 of the
    // closing auction.
    EXPECT_EQ(f.X.FindStock("005930")->Base, f.Trades.back().Price);
}

// Each phase takes the order kinds it trades and refuses the others for that reason, never for the
// price the kind does not carry; an accepted buy rests at its limit or, without one, at the price its
// kind names (the daily upper limit for a market order in an auction, the close after hours). The close
// is 10000; the limit buy is a step below it.
TEST(ExchangeAuctions, EachPhaseTakesItsOrderKindsAndRefusesTheOthersForItsOwnReason) {
    constexpr int64_t kLimit = 9990;
    // What one order kind should meet in one phase: the refusal, and the price at which the
    // accepted order is then found open.
    struct Kinds {
        TRefusal Refusal;
        int64_t RestsAt;  // 0: nothing of it rests
    };
    // A 0 beside no refusal occurs once, for the market buy in continuous trading: it is accepted,
    // finds no ask and drops its rest. The 13000 in the auctions is the base of 10000 plus 30 %.
    const struct {
        const char* Name;
        int64_t At;
        Kinds Limit, Market, BestPrice, AfterClose;
    } phases[] = {
        {"opening auction",
         TimeOfDay(8, 45),
         {TRefusal::None, kLimit},
         {TRefusal::None, 13000},
         {TRefusal::Kind, 0},
         {TRefusal::Phase, 0}},
        {"continuous",
         TimeOfDay(10, 12),
         {TRefusal::None, kLimit},
         {TRefusal::None, 0},
         {TRefusal::NoCounterQuote, 0},
         {TRefusal::Phase, 0}},
        {"closing auction",
         TimeOfDay(15, 25),
         {TRefusal::None, kLimit},
         {TRefusal::None, 13000},
         {TRefusal::Kind, 0},
         {TRefusal::Phase, 0}},
        {"between the sessions",
         TimeOfDay(15, 35),
         {TRefusal::Phase, 0},
         {TRefusal::Phase, 0},
         {TRefusal::Phase, 0},
         {TRefusal::Phase, 0}},
        {"after hours at the close",
         TimeOfDay(15, 46),
         {TRefusal::Kind, 0},
         {TRefusal::Kind, 0},
         {TRefusal::Kind, 0},
         {TRefusal::None, 10000}},
        {"after-hours single price",
         TimeOfDay(16, 5),
         {TRefusal::None, kLimit},
         {TRefusal::Kind, 0},
         {TRefusal::Kind, 0},
         {TRefusal::Phase, 0}},
        {"evening",
         TimeOfDay(19, 0),
         {TRefusal::Phase, 0},
         {TRefusal::Phase, 0},
         {TRefusal::Phase, 0},
         {TRefusal::Phase, 0}},
    };
    for (const auto& p : phases) {
        const std::pair<TOrderKind, Kinds> kinds[] = {{TOrderKind::Limit, p.Limit},
                                                      {TOrderKind::Market, p.Market},
                                                      {TOrderKind::BestPrice, p.BestPrice},
                                                      {TOrderKind::AfterClose, p.AfterClose}};
        for (const auto& [kind, expected] : kinds) {
            SCOPED_TRACE(std::string(p.Name) + ", kind " + std::to_string(static_cast<int>(kind)));
            // Starts the exchange directly in the phase, without AdvanceTo. Nothing has traded
            // before, so the configured price of 10000 serves as the close.
            Fixture f(QuietConfig(p.At));
            const int64_t price = kind == TOrderKind::Limit ? kLimit : 0;
            // B's buy is alone in the market. That is why the best-price order lacks a counter
            // quote in continuous trading and why no case may produce a trade.
            const TOrderResult r = f.Order("B", TSide::Buy, price, 1, kind);
            EXPECT_EQ(r.Refusal, expected.Refusal) << r.Reason();
            const std::vector<TOrder> open = f.X.OpenOrders("B");
            if (expected.RestsAt == 0) {
                EXPECT_TRUE(open.empty());
            } else {
                ASSERT_EQ(open.size(), 1u);
                EXPECT_EQ(open[0].Price, expected.RestsAt);
            }
            EXPECT_TRUE(f.Trades.empty());
        }
    }
}

TEST(ExchangeParticipants, QuoteTenLevelsAndOneSeedGivesOneStory) {
    // Plays a stretch of the market on an exchange of its own and returns the recorded story with
    // the number of sell levels left. Runs share nothing, so two can differ only through the seed.
    auto run = [](uint64_t ASeed) {
        // Starts in the opening auction, so the stretch up to 09:05 includes both the single-price
        // opening and continuous trading.
        TConfig c = QuietConfig(TimeOfDay(8, 50));
        c.Seed = ASeed;
        c.Participants = true;
        c.ParticipantIntervalMs = 1000;
        Fixture f(c);
        f.X.AdvanceTo(TimeOfDay(9, 5));
        f.Order("B", TSide::Buy, 0, 30, TOrderKind::Market);
        f.X.ParticipantsAct(20);
        // The texts in Events carry no time. Adding each trade's time and price makes the
        // comparison notice a run with the same fills at other moments.
        std::vector<std::string> story = f.Events;
        for (const TEvent& t : f.Trades)
            story.push_back(std::to_string(t.Time) + ":" + std::to_string(t.Price));
        return std::make_pair(story, f.X.Levels("005930", TSide::Sell).size());
    };
    const auto a = run(3), b = run(3), c = run(4);
    EXPECT_EQ(a.first, b.first);
    // Without a differing run the equality above would prove little, since it would also hold if
    // the seed were ignored.
    EXPECT_NE(a.first, c.first);
    EXPECT_GT(a.first.size(), 100u);  // they trade
    EXPECT_EQ(a.second, 10u);         // and keep ten levels
}

TEST(ExchangeConfig, ReadsObjectsAndStackArraysAndNamesFaults) {
    TConfig c;
    std::string error;
    // Stocks may be written as an object or as a plain array, and both forms may stand in one
    // list. Accounts are nested under their user in the text but are read back from the
    // configuration's own Accounts list.
    ASSERT_TRUE(ParseConfig(R"({"seed":5,"start":"08:45:00","participants":{"enabled":false},
        "stocks":[{"code":"005930","name":"삼성","price":71000,"etf":false},
                  ["069500","코덱스",[0,0,0,0,0,0,0],1,30000,30000,39000,21000,0,0,0,1,0]],
        "users":[{"id":"u","password":"p","accounts":[{"number":"1","password":"0000","cash":5,
                  "holdings":{"005930":3}}]}]})",
                            c, error))
        << error;
    EXPECT_EQ(c.Seed, 5u);
    EXPECT_EQ(c.StartTime, TimeOfDay(8, 45));
    ASSERT_EQ(c.Stocks.size(), 2u);
    // The object gives only a price, so the limit is worked out: 71000 plus 30 % is 92300. The
    // array brings its own limits along.
    EXPECT_EQ(c.Stocks[0].Upper, 92300);
    EXPECT_TRUE(c.Stocks[1].Etf);
    EXPECT_EQ(c.Stocks[1].Lower, 21000);
    EXPECT_EQ(c.Accounts[0].Holdings["005930"].Qty, 3);

    // Names is the path the message must contain, with list positions counted from 0. For a code
    // used twice, the path points at the second entry, not the first.
    const struct {
        const char* Text;
        const char* Names;
    } faults[] = {
        {"[1,2]", "document"},
        {"{\"stocks\":{}}", "document.stocks"},
        {R"({"stocks":[{"code":"1","name":"x","price":-5}]})", "stocks[0].price"},
        {R"({"stocks":[{"code":"1","name":"x","price":5},{"code":"1","name":"y","price":5}]})",
         "stocks[1].code"},
        {R"({"stocks":[],"users":[{"id":"u","accounts":[{"number":"1","cash":"lots"}]}]})",
         "users[0].accounts[0].cash"},
        {R"({"stocks":[],"start":"25:00:00"})", "document.start"},
    };
    for (const auto& f : faults) {
        // Each text is read into a new configuration, so nothing left from the previous fault can
        // affect the result.
        TConfig bad;
        EXPECT_FALSE(ParseConfig(f.Text, bad, error)) << f.Text;
        // Looks for the path anywhere in the message, so the wording around it may change freely.
        EXPECT_NE(error.find(f.Names), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace varnok::exchange
