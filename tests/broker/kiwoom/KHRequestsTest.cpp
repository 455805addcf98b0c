// The request queue on the control's stand-in, its pacing on the kit's fake clock: orders first, queries
// by priority and then in arrival order, one send per kind in any 400 ms, overloads kept first, dropped
// requests never answered, refused sends and a dropped connection answered once; and the replies read
// into rows.

#include <gtest/gtest.h>

#include "broker/LibTypes.h"
#include "broker/kiwoom/KHRequests.h"
#include "kit/BrokerStandIns.h"

using namespace varnok;
using namespace varnok::kiwoom;
using namespace varnok::kiwoom::testkit;

namespace {

struct KiwoomQueue : ::testing::Test {
    KiwoomStandIn StandIn;
    FakeClock Clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
    TKHOpenApiLib& Host = KHOpenApiLib();
    platform::kiwoom::TKHTestHandle& Handle = Host.GetKHOpenApi().Test();
    TRequests& Queue = Requests();
    // Fake milliseconds since the fixture was built; At takes its times on this same scale.
    int64_t ElapsedMs = 0;
    // How many of the control's calls are already in Timeline, so that each call is stamped once.
    size_t Seen = 0;
    std::vector<std::string> Timeline;  // "ms TR result" of every send call
    std::vector<std::string> Answers;   // "TR error" of every callback

    void SetUp() override {
        Handle.SetAutoLogin(true);
        Host.Login();
        // Waits for the code master as well as the connection, since the quote's callback depends
        // on its code being there.
        ASSERT_TRUE(WaitFor([&] { return Host.GetIsConnected() && TCodeItems::Instance().GetCount() == 3; }));
        Collect();
    }

    // The callback captures the fixture and logs one line per answer, so a request answered twice
    // shows up as two lines.
    TRequestEvent Answer() {
        return [this](TRequest& R) { Answers.push_back(R.TRName() + " " + R.RespErrorCode()); };
    }

    void Collect() {
        const auto& calls = Handle.Calls();
        for (; Seen < calls.size(); ++Seen) {
            const auto& c = calls[Seen];
            // Orders carry no TR code, so the method name stands in for it, giving entries such as
            // "0 SendOrder 0".
            Timeline.push_back(std::to_string(ElapsedMs) + " " + (c.TrCode.empty() ? c.Method : c.TrCode) +
                               " " + std::to_string(c.Result));
        }
    }

    // Moves the fake clock and lets the queue look at its head, as its timer does.
    void At(int64_t AMs) {
        // The argument is a point in time, not a step: At(400) after At(399) moves the clock by 1
        // ms. Times within a test must therefore rise.
        Clock.AdvanceMs(AMs - ElapsedMs);
        ElapsedMs = AMs;
        Queue.ProcessRequests();
        Collect();
    }
};

}  // namespace

TEST_F(KiwoomQueue, PacingKeepsArrivalOrderAndOneSendPerKindIn400Ms) {
    Queue.RequestOPT10001("A005930", nullptr);
    Queue.RequestOPT10001("A091990", nullptr);
    // The account kind is free at 0, yet this query waits behind the second quote because equal
    // priorities keep their arrival order. Both go out at 400, when the quote kind is free again.
    Queue.RequestOPW00018(kAccount1, "2", nullptr);
    Collect();
    At(399);
    At(400);
    At(500);
    Queue.RequestOPW00018(kAccount1, "2", nullptr);  // the account kind was sent at 400
    Collect();
    // The account kind last went out at 400, so its next send is due at 400 + 400 = 800, and 799
    // must still be silent.
    At(799);
    At(800);
    EXPECT_EQ(Timeline, (std::vector<std::string>{"0 OPT10001 0", "400 OPT10001 0", "400 OPW00018 0",
                                                  "800 OPW00018 0"}));
    EXPECT_EQ(Queue.WaitCount(), 0u);
}

TEST_F(KiwoomQueue, ARequestOfAFreeKindGoesOutAtOnce) {
    Queue.RequestOPT10001("A005930", nullptr);
    Collect();
    // At 100 the quote kind is still blocked until 400, but nothing is waiting, so the account
    // query has no one to queue behind.
    At(100);
    Queue.RequestOPW00018(kAccount1, "2", nullptr);
    Collect();
    EXPECT_EQ(Timeline, (std::vector<std::string>{"0 OPT10001 0", "100 OPW00018 0"}));
}

// The program's own account queries waiting, then orders: the first order goes at once, the next ones
// in the order pressed as their kinds' pacing allows, each ahead of the queries still waiting.
TEST_F(KiwoomQueue, AnOrderGoesAheadOfWaitingQueriesAndOrdersKeepTheirOrder) {
    // Both TRs count as the same account kind, so only the first of the six can leave at 0.
    for (int i = 0; i < 3; ++i) {
        Queue.RequestOPW00018(kAccount1, "2", nullptr);
        Queue.RequestOPW00004(kAccount1, nullptr);
    }
    Collect();
    ASSERT_EQ(Queue.WaitCount(), 5u) << "one query went out; five wait their turn";
    const auto order = [&](int APrice) {
        Queue.RequestOrder(kAccount1, 1, "005930", 1, APrice, "00", "", nullptr);
        Collect();
    };
    order(60000);
    order(60100);  // the cash kind was sent just now
    // The credit kind is free, but the order stays behind the second cash order so that orders
    // leave in the sequence they were placed.
    Queue.RequestOrderCredit(kAccount1, 1, "005930", 1, 60200, "00", "03", "", "", nullptr);
    Collect();
    At(399);
    At(400);
    // By now the last two sends are explained: at 400 both waiting orders go, followed by OPW00004
    // because the account kind is free again, and at 800 the next OPW00018.
    At(800);
    std::vector<std::string> sent;
    for (const auto& c : Handle.Calls())
        sent.push_back(c.Method == "CommRqData" ? c.TrCode : c.Method + " " + std::to_string(c.Price));
    EXPECT_EQ(Timeline.size(), sent.size());
    ASSERT_EQ(sent.size(), 6u) << testing::PrintToString(Timeline);
    EXPECT_EQ(sent, (std::vector<std::string>{"OPW00018", "SendOrder 60000", "SendOrder 60100",
                                              "SendOrderCredit 60200", "OPW00004", "OPW00018"}));
    EXPECT_EQ(Timeline[1].substr(0, 2), "0 ") << "the first order went at once";
    EXPECT_EQ(Timeline[2].substr(0, 4), "400 ") << "the second waited for its kind's pacing";
    EXPECT_EQ(Queue.WaitingOrderCount(), 0u);
}

// One account's round of the program's own waiting, then the refresh of an account a notice named, a query
// the user asked and an order: the order at once, then the user's query, the noticed account's round and
// last the program's own, each in its arrival order, one account query in any 400 ms.
TEST_F(KiwoomQueue, QueriesGoByPriorityThenByArrivalAndAnOrderAheadOfThemAll) {
    Queue.RequestOPW00018(kAccount2, "2", nullptr, TRequestPriority::rpRoutine);
    Queue.RequestOPW00001(kAccount2, nullptr, TRequestPriority::rpRoutine);
    Queue.RequestOPT10075_Miche(kAccount2, nullptr, TRequestPriority::rpRoutine);
    Collect();
    At(100);
    Queue.RequestOPW00018(kAccount1, "2", nullptr, TRequestPriority::rpNoticed);
    Queue.RequestOPW00001(kAccount1, nullptr, TRequestPriority::rpNoticed);
    // Without a priority argument the query ranks as the user's own, ahead of the noticed ones
    // that were queued before it.
    Queue.RequestOPW00004(kAccount2, nullptr);
    Queue.RequestOrder(kAccount1, 1, "005930", 1, 60000, "00", "", nullptr);
    Collect();
    // Each step of 400 ms frees the account kind for one more query. The last one leaves at 2000,
    // so the step to 2400 shows that nothing follows.
    for (int64_t ms = 400; ms <= 2400; ms += 400) At(ms);
    // "ms TR account" of every send.
    std::vector<std::string> sent;
    const auto& calls = Handle.Calls();
    ASSERT_EQ(calls.size(), Timeline.size());
    // Cuts the result off at the last blank and puts the account in its place, since both rounds
    // use the same TR codes and only the account tells them apart.
    for (size_t i = 0; i < calls.size(); ++i)
        sent.push_back(Timeline[i].substr(0, Timeline[i].rfind(' ')) + " " + calls[i].AccNo);
    const std::string a1 = kAccount1, a2 = kAccount2;
    EXPECT_EQ(sent, (std::vector<std::string>{"0 OPW00018 " + a2, "100 SendOrder " + a1, "400 OPW00004 " + a2,
                                              "800 OPW00018 " + a1, "1200 OPW00001 " + a1,
                                              "1600 OPW00001 " + a2, "2000 OPT10075 " + a2}));
    EXPECT_EQ(Queue.WaitCount(), 0u);
}

TEST_F(KiwoomQueue, AnOverloadKeepsTheRequestFirstAndUntimedWhileTheQueueWaitsOnItsTimer) {
    // The first two sends are turned away with -200, so the quote needs a third attempt to get
    // through.
    Handle.FailNextSends(-200, 2);
    Queue.RequestOPT10001("A005930", Answer());
    Queue.RequestOPW00018(kAccount1, "2", Answer());  // its kind is free, yet it waits behind the head
    Collect();
    EXPECT_TRUE(Queue.TimerActive()) << "the retry waits on the timer";
    EXPECT_EQ(Queue.WaitCount(), 2u);
    // Only 100 ms have passed, yet the quote may be tried again: a send refused for overload does
    // not start the 400 ms wait of its kind.
    At(100);
    At(200);
    // The retry timer may have tried once more on its own; what counts is the order of the attempts.
    std::vector<std::string> attempts;
    for (const auto& c : Handle.Calls()) attempts.push_back(c.TrCode + " " + std::to_string(c.Result));
    EXPECT_EQ(attempts,
              (std::vector<std::string>{"OPT10001 -200", "OPT10001 -200", "OPT10001 0", "OPW00018 0"}));
    EXPECT_TRUE(Answers.empty()) << "an overload is no answer";
    ASSERT_TRUE(WaitFor([&] { return Answers.size() == 2; }));
}

TEST_F(KiwoomQueue, ClearedRequestsAreNeverAnsweredAndTheirKindWaits) {
    // Holding the replies keeps the first quote active while the second waits, so the clearing has
    // to drop one request of each sort.
    Handle.HoldReplies(true);
    Queue.RequestOPT10001("A005930", Answer());
    Queue.RequestOPT10001("A091990", Answer());
    Collect();
    At(50);
    Queue.ClearRequests();
    EXPECT_EQ(Queue.WaitCount() + Queue.ActiveCount(), 0u);
    // The reply to the dropped quote arrives only now and must find no request to answer.
    Handle.ReleaseHeld();
    RunEventsFor(50);
    EXPECT_TRUE(Answers.empty());
    Queue.RequestOPT10001("A069500", Answer());
    Collect();
    // Clearing at 50 starts the kind's wait anew: the next quote is due at 50 + 400 = 450, not at
    // 400 as counted from the send at 0.
    At(449);
    At(450);
    EXPECT_EQ(Timeline, (std::vector<std::string>{"0 OPT10001 0", "450 OPT10001 0"}));
}

TEST_F(KiwoomQueue, ScreenNumbersRunFromOneTo199ThenZero) {
    std::vector<std::string> screens;
    // Entry i holds (i + 1) % 200: entry 198 gives 199, entry 199 gives 0 and entry 200 starts
    // over with 1.
    for (int i = 0; i < 201; ++i) screens.push_back(Queue.NewScrNo());
    EXPECT_EQ(screens[0], "1");
    EXPECT_EQ(screens[1], "2");
    EXPECT_EQ(screens[198], "199");
    EXPECT_EQ(screens[199], "0");
    EXPECT_EQ(screens[200], "1");
    EXPECT_NE(TRequests::NewRQName(), TRequests::NewRQName());
}

TEST_F(KiwoomQueue, ASendRefusedForAnotherReasonEndsAtOnceWithTheCodeAndItsText) {
    Handle.FailNextSends(-202, 1);
    int calls = 0;
    std::string code, text;
    bool failed = false;
    // The callback runs before RequestOPW00018 returns, so the results are checked without
    // waiting. A caller must be ready for its handler to run inside the request call.
    Queue.RequestOPW00018(kAccount1, "2", [&](TRequest& R) {
        ++calls;
        code = R.RespErrorCode();
        text = R.RespMessage();
        failed = R.Failed();
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(failed);
    EXPECT_EQ(code, "-202");
    EXPECT_EQ(text, "전문작성입력값오류");
    EXPECT_EQ(Queue.WaitCount() + Queue.ActiveCount(), 0u);
    // Gives a second, delayed answer the chance to appear before the count is checked again.
    RunEventsFor(30);
    EXPECT_EQ(calls, 1);
}

TEST_F(KiwoomQueue, ADroppedConnectionAnswersWaitingAndSentRequestsOnceAndIgnoresLateReplies) {
    Handle.HoldReplies(true);
    Queue.RequestOPW00018(kAccount1, "2", Answer());  // sent, unanswered
    Queue.RequestOPW00004(kAccount1, Answer());       // waiting for its turn
    Collect();
    ASSERT_EQ(Queue.ActiveCount(), 1u);
    ASSERT_EQ(Queue.WaitCount(), 1u);
    // Both requests are answered within this call, the sent one before the waiting one, each with
    // the code passed in.
    Queue.FailRequests(-106);
    EXPECT_EQ(Answers, (std::vector<std::string>{"OPW00018 -106", "OPW00004 -106"}));
    Handle.ReleaseHeld();
    RunEventsFor(50);
    // The pacing is long over at 1000, so a request still left in the queue would be sent here.
    At(1000);
    EXPECT_EQ(Answers.size(), 2u);
    EXPECT_EQ(Timeline.size(), 1u) << "nothing is sent again";
}

TEST_F(KiwoomQueue, TheQuoteCallsBackOnlyForACodeOfTheCodeMaster) {
    std::vector<std::string> answered;
    Queue.RequestOPT10001("A005930", [&](TRequest& R) { answered.push_back(R.RespJO().value("#", "")); });
    // Moves past the quote kind's 400 ms so that the second quote can be sent without waiting.
    At(400);
    Queue.RequestOPT10001("A999999", [&](TRequest& R) { answered.push_back(R.RespJO().value("#", "")); });
    // Waits on the active count because the unknown code never calls back; its reply is handled
    // and the request ends without a word to the caller.
    ASSERT_TRUE(WaitFor([&] { return Queue.ActiveCount() == 0; }));
    EXPECT_EQ(answered, (std::vector<std::string>{"005930"}));
    const auto item = TCodeItems::Instance().Item("005930");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->FSP, 71000);
    EXPECT_GT(item->FUL, item->FSP);
    EXPECT_GT(item->FLL, 0) << "limits are kept as absolute values";
    EXPECT_EQ(item->FMasterJO.value("@", ""), "삼성전자");
}

TEST_F(KiwoomQueue, HoldingsRowsWithoutACodeAreLeftOutAndRatesReadWithOrWithoutAPoint) {
    // The first list holds the single fields of the reply, the second its rows; the middle row has
    // an empty code.
    Handle.ScriptReply("OPW00018", {{"총평가금액", "000000000710000"}, {"총수익률(%)", "1.25"}},
                       {{{"종목번호", "A005930"}, {"수익률(%)", "12.5"}, {"보유수량", "000000000000010"}},
                        {{"종목번호", ""}, {"보유수량", "5"}},
                        {{"종목번호", "A091990"}, {"수익률(%)", "1250"}, {"보유수량", "3"}}});
    TJson resp;
    Queue.RequestOPW00018(kAccount1, "2", [&](TRequest& R) { resp = R.RespJO(); });
    ASSERT_TRUE(WaitFor([&] { return !resp.is_null(); }));
    EXPECT_EQ(resp["총평가금액"], 710000);
    EXPECT_DOUBLE_EQ(resp["총수익률(%)"].get<double>(), 1.25);
    // Two of three rows remain, so entry 1 below is the third scripted row, not the one without a
    // code.
    ASSERT_EQ(resp["+"].size(), 2u);
    EXPECT_EQ(resp["+"][0]["종목코드"], "005930");
    EXPECT_EQ(resp["+"][0]["보유수량"], 10);
    EXPECT_DOUBLE_EQ(resp["+"][0]["수익률(%)"].get<double>(), 12.5);
    EXPECT_EQ(resp["+"][1]["종목코드"], "091990");
    // A rate without a decimal point is taken in hundredths, so "1250" becomes 12.5, while "12.5"
    // above is kept as it stands.
    EXPECT_DOUBLE_EQ(resp["+"][1]["수익률(%)"].get<double>(), 12.5);
}

TEST(KiwoomRequestNames, OrderBookLevelNames) {
    // The item names follow no single pattern, so they are spelled out: level 1 has its own word,
    // and at level 6 the sell price still uses 차선 while the other three names use 우선.
    const struct {
        bool Sell;
        int Level;
        const char* Price;
        const char* Volume;
    } cases[] = {
        {true, 1, "매도최우선호가", "매도최우선잔량"}, {false, 1, "매수최우선호가", "매수최우선잔량"},
        {true, 2, "매도2차선호가", "매도2차선잔량"},   {false, 2, "매수2차선호가", "매수2차선잔량"},
        {true, 6, "매도6차선호가", "매도6우선잔량"},   {false, 6, "매수6우선호가", "매수6우선잔량"},
        {true, 10, "매도10차선호가", "매도10차선잔량"}};
    for (const auto& c : cases) {
        EXPECT_EQ(TRequestOPT10004::LevelPriceName(c.Sell, c.Level, 10), c.Price);
        EXPECT_EQ(TRequestOPT10004::LevelVolumeName(c.Sell, c.Level, 10), c.Volume);
    }
    // Blanks are trimmed and a value without a point is divided by 100, so -250 gives -2.5. A text
    // that is no number gives 0.
    EXPECT_DOUBLE_EQ(TRequest::PercentOf("  -250 "), -2.5);
    EXPECT_DOUBLE_EQ(TRequest::PercentOf("x"), 0);
}

TEST_F(KiwoomQueue, TheOrderBookReplyFillsTheStocksBookFromTheTR) {
    bool done = false;
    Queue.RequestOPT10004("005930", [&](TRequest&) { done = true; });
    ASSERT_TRUE(WaitFor([&] { return done; }));
    const auto book = HogaMan().HogaLines("005930");
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->IsFromTR());
    const auto asks = Handle.Exchange()->Levels("005930", exchange::TSide::Sell, 10);
    const auto bids = Handle.Exchange()->Levels("005930", exchange::TSide::Buy, 10);
    // Index 5 is level 6, the one with the irregular names, so both sides need at least six levels
    // for the checks below.
    ASSERT_GE(asks.size(), 6u);
    ASSERT_GE(bids.size(), 6u);
    EXPECT_EQ(book->SellHogaLine(0)->Data().Price, asks[0].Price);
    EXPECT_EQ(book->SellHogaLine(5)->Data().Vol, asks[5].Qty);
    EXPECT_EQ(book->BuyHogaLine(5)->Data().Price, bids[5].Price);
    EXPECT_EQ(book->BuyHogaLine(0)->Data().Vol, bids[0].Qty);
}
