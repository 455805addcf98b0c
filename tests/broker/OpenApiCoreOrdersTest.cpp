// The trading core's requests and orders, its refresh timers and its amounts, through the scripted
// broker.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <limits>

#include "kit/FakeOpenApiCore.h"
#include "kit/Kit.h"
#include "kit/OpenApiEventRecorder.h"

namespace varnok {
namespace {

using openapi::TOrderType;
using testkit::FakeAnswer;

// Gives the event number and its flag, as in "10=1", so that a whole sequence of events can be
// compared as plain strings.
std::string SimpleKey(const openapi::TSimpleEventData& AData) {
    return std::to_string(AData.EventID) + "=" + (AData.Value ? "1" : "0");
}

class CoreOrdersTest : public ::testing::Test {
  protected:
    testkit::FakeClock clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
    std::shared_ptr<testkit::FakeBroker> broker = std::make_shared<testkit::FakeBroker>();
    TOpenApiCoreRef<testkit::FakeOpenApiCore> core;
    // OpenApiCoreIntervals returns a reference to settings shared by the whole process. The copy
    // is taken before a test body runs, so it holds the values from before any shortening done in
    // that test.
    TOpenApiCoreIntervals saved = OpenApiCoreIntervals();

    // The destructor runs even when a failed ASSERT leaves the test early, so shortened intervals
    // never reach the next test.
    ~CoreOrdersTest() override { OpenApiCoreIntervals() = saved; }

    // A session logged in: what it is asked reaches its broker.
    void Make(TOpenApiType AType = TOpenApiType::oatVuzizu) {
        // The core is made with whatever broker the member holds now. A test that wants a fresh
        // script and an empty call list replaces the broker first and then calls Make.
        core = testkit::NewFakeCore(broker, AType);
        core->SetLoggedIn(true);
        // The account's password is not verified yet. Until Unlock is called, account queries and
        // orders are turned away before they reach the broker.
        testkit::AddAccount(*core, "1111-01");
    }
    void Unlock() { testkit::UnlockAccount(*core, "1111-01", "1234"); }
};

// A query of an account whose password has not passed goes nowhere; its caller hears back once, at
// once, without an answer (a null sender), as after a query that got none.
TEST_F(CoreOrdersTest, GuardedRequestsAnswerOnceWithNothingWithoutAVerifiedPassword) {
    Make();
    int callbacks = 0;
    std::vector<const void*> senders;
    // One callback serves all seven queries; it counts the answers and keeps the senders, so a
    // missing answer and a wrong sender show up separately.
    const auto done = [&](const void* ASender) {
        ++callbacks;
        senders.push_back(ASender);
    };
    core->RequestMiche("1111-01", done);
    core->RequestJango("1111-01", done);
    core->RequestTodaySummary(done);
    core->RequestDepositInfo("1111-01", done);
    core->RequestUserPLRate(TUserPLRateReq::Create("hong@vuzizu", 45000, 45010), done);
    core->RequestItemBuyAvailAmt("005930", 1, 0, done);
    core->RequestTodayOrderItems("1111-01", done);
    // Checked before any Deliver: the refusals must have come inside the calls themselves, not
    // through the broker's queue.
    EXPECT_EQ(callbacks, 7);
    EXPECT_EQ(senders, std::vector<const void*>(7, nullptr));
    // An order is answered at once: not sent, and why.
    std::vector<TRequestOrderRespParams> answers;
    core->RequestOrderBuy("005930", 10, 50000, TOrderContractType::ctLimit, TMoneyType::mCash,
                          [&](const void*, const TRequestOrderRespParams& A) { answers.push_back(A); });
    // These two take no callback, so their refusal shows in what does not happen: no timer runs
    // and the broker gets no call.
    core->RequestAccountTrs("1111-01");
    core->ScheduleAccountRefresh("1111-01");
    EXPECT_FALSE(core->JangoMicheTimer().isActive());
    // Both calls come from creating the core. The list is compared as a whole, so one query
    // slipping past the password check would fail here.
    EXPECT_EQ(broker->Calls, (std::vector<std::string>{"InitSupports", "LoadLib"}));
    // Deliver returns how many waiting answers it handed over. Zero proves that nothing was
    // queued, and the unchanged counter below that nobody was answered a second time.
    EXPECT_EQ(broker->Deliver(), 0);
    EXPECT_EQ(callbacks, 7);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].Outcome, TOrderOutcome::ooNotSent);
    EXPECT_NE(answers[0].FinalMsg().find("계좌 비밀번호"), std::string::npos) << answers[0].FinalMsg();
    // The refused purchase was worth 10 x 50,000 = 500,000, and none of it may be counted as money
    // being spent.
    EXPECT_EQ(core->BuyingAmt(), 0);
    EXPECT_FALSE(core->JangoMicheTimerLong().isActive());

    // the unguarded ones reach the broker all the same
    callbacks = 0;
    core->LoadAccounts(done);
    core->LoadTradeItems(done);
    core->RequestSise("005930", done);
    // Chart data comes back through a callback of its own shape, so it raises the shared counter
    // in a separate lambda. With the three calls above that makes the four deliveries expected
    // next.
    core->RequestChartData(
        "005930", TChartDataType::cdtDay, 1, 100,
        [&](const std::string&, TChartDataType, int, int, const TChartList&) { ++callbacks; });
    EXPECT_EQ(broker->Deliver(), 4);
    EXPECT_EQ(callbacks, 4);
}

TEST_F(CoreOrdersTest, BuyingAmountCountsBuysUntilTheUnfilledOrdersArrive) {
    // Shortened before the core is made, so that the test need not sit through the normal delay.
    OpenApiCoreIntervals().BuyingAmtClearMs = 100;
    Make();
    Unlock();
    // A limit purchase adds price times quantity, here 50,000 x 10 = 500,000. It counts as soon as
    // the order is requested, before the broker has answered.
    core->RequestOrderBuy("005930", 10, 50000, TOrderContractType::ctLimit, TMoneyType::mCash, nullptr);
    EXPECT_EQ(core->BuyingAmt(), 500000);
    core->RequestOrderSell("005930", 10, 50000, TOrderContractType::ctLimit, TMoneyType::mCash, 0, nullptr);
    EXPECT_EQ(core->BuyingAmt(), 500000) << "a sale adds nothing";
    core->RequestOrderBuy("000660", 3, 0, TOrderContractType::ctMarket, TMoneyType::mCash, nullptr);
    EXPECT_EQ(core->BuyingAmt(), 500000) << "a market order carries no price";
    // The orders are now answered, yet the amount stays: it has to cover the gap until the list of
    // unfilled orders shows them.
    broker->Deliver();

    // while the unfilled orders are on their way the amount stays; after they came it goes
    core->RequestMiche("1111-01", nullptr);
    // The condition is never true, so the event loop runs for the full 250 ms. That is more than
    // twice the clearing delay and proves that the delay has not begun while the query is
    // unanswered.
    testkit::ProcessEventsUntil([] { return false; }, 250);
    EXPECT_EQ(core->BuyingAmt(), 500000);
    QElapsedTimer since;
    // The stopwatch starts before Deliver, which starts the clearing timer. The time measured
    // therefore includes the whole delay, and the lower bound of 100 ms does not depend on how
    // busy the machine is.
    since.start();
    broker->Deliver();
    EXPECT_TRUE(core->BuyingAmtClearTimer().isActive());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return core->BuyingAmt() == 0; }, 10000));
    EXPECT_GE(since.elapsed(), 100);
    EXPECT_FALSE(core->BuyingAmtClearTimer().isActive());
}

TEST_F(CoreOrdersTest, OrdersTheBrokerCannotTakeAreRefusedBeforeIt) {
    Make();
    Unlock();
    // Held as a 64-bit number, so that kMax + 1 is a real value just past the 32-bit range and not
    // an overflow.
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* Name;
        TOrderParams Order;
        std::string Reason;
    };
    // The original order's side follows from its number: without a number it is otNone, which is
    // how a modification or cancellation that refers to nothing is built.
    const auto order = [](TOrderType AType, TOrderContractType AContract, int64_t APrice, int64_t AQty,
                          int AOrgNo = 0) {
        return TOrderParams::Create("005930", "삼성전자", AType, AContract, APrice, AQty,
                                    AOrgNo ? TOrderType::otBuy : TOrderType::otNone, AOrgNo);
    };
    // Each case breaks one rule, so its message names the check that caught it. The oversized
    // quantity comes as a market order with price 0 and still gets the quantity message: a missing
    // price is a fault for orders that carry a limit, not for a market order.
    const Case cases[] = {
        {"no quantity", order(TOrderType::otBuy, TOrderContractType::ctLimit, 70000, 0),
         "주문 수량은 1주 이상이어야 합니다."},
        {"negative quantity", order(TOrderType::otSell, TOrderContractType::ctLimit, 70000, -5),
         "주문 수량은 1주 이상이어야 합니다."},
        {"no price for a limit order", order(TOrderType::otBuy, TOrderContractType::ctLimit, 0, 1),
         "주문 가격은 0원보다 커야 합니다."},
        {"negative price", order(TOrderType::otBuy, TOrderContractType::ctFOK_Limit, -100, 1),
         "주문 가격은 0원보다 커야 합니다."},
        {"quantity above 32 bits", order(TOrderType::otBuy, TOrderContractType::ctMarket, 0, kMax + 1),
         "주문 수량이 허용 범위를 넘었습니다."},
        {"price above 32 bits", order(TOrderType::otBuy, TOrderContractType::ctLimit, kMax + 1, 1),
         "주문 가격이 허용 범위를 넘었습니다."},
        {"modification without order number",
         order(TOrderType::otModify, TOrderContractType::ctLimit, 70000, 1),
         "정정/취소할 원주문번호가 없습니다."},
        {"cancellation without order number",
         order(TOrderType::otCancel, TOrderContractType::ctLimit, 70000, 1),
         "정정/취소할 원주문번호가 없습니다."},
        {"no side", order(TOrderType::otNone, TOrderContractType::ctLimit, 70000, 1),
         "주문 구분이 없어 주문할 수 없습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made anew for each case, so that the single display line expected below belongs to this
        // order.
        testkit::OpenApiEventRecorder events;
        std::vector<TDisplayLog> lines;
        events.Watch<TDisplayLog>("Display", [&](const TDisplayLog& d) {
            lines.push_back(d);
            return "";
        });
        std::vector<TRequestOrderRespParams> answers;
        // A refusal is told twice: as an error line for the display and as the caller's answer.
        // Both must carry the same sentence, and both come during the call, without a Deliver.
        core->RequestOrder(c.Order,
                           [&](const void*, const TRequestOrderRespParams& A) { answers.push_back(A); });
        // The count is never reset between cases, so it also vouches for the cases before this
        // one, and the 1 after the loop belongs to the largest order alone.
        EXPECT_EQ(broker->CallCount("InternalRequestOrder"), 0);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].IsError);
        EXPECT_EQ(lines[0].ErrorText, c.Reason);
        EXPECT_EQ(lines[0].FinalMsg(), "[삼성전자] " + c.Reason) << "one sentence: the stock and why";
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].IsSuccess);
        EXPECT_EQ(answers[0].ErrorMsg, c.Reason);
        EXPECT_EQ(answers[0].FinalMsg(), lines[0].FinalMsg());
        EXPECT_EQ(core->BuyingAmt(), 0);
    }
    // the largest order every broker takes still goes
    core->RequestOrder(order(TOrderType::otBuy, TOrderContractType::ctLimit, kMax, kMax), nullptr);
    EXPECT_EQ(broker->CallCount("InternalRequestOrder"), 1);
    // The product is about 4.6 x 10^18, half of what a signed 64-bit number holds, so the largest
    // permitted order cannot overflow the amount.
    EXPECT_EQ(core->BuyingAmt(), kMax * kMax);
}

TEST_F(CoreOrdersTest, AnOrderAnsweredTwiceCompletesOnce) {
    Make();
    Unlock();
    // The broker will answer the one order twice. The second answer must not call the caller
    // again, show a second line or log a second response.
    broker->Answers["InternalRequestOrder"] = FakeAnswer::Twice;
    // Msg becomes the display line's text and the broker's own explanation its error text, as the
    // checks on lines[0] show.
    broker->OrderAnswer = TRequestOrderRespParams{false, TOrderOutcome::ooRefused, 0, "주문 실패", -308,
                                                  "",    "주문가능금액 부족",      ""};
    testkit::OpenApiEventRecorder events;
    std::vector<TDisplayLog> lines;
    events.Watch<TDisplayLog>("Display", [&](const TDisplayLog& d) {
        lines.push_back(d);
        return "";
    });
    testkit::LogCapture log;
    std::vector<TRequestOrderRespParams> answers;
    core->RequestOrderBuy("005930", 1, 70000, TOrderContractType::ctLimit, TMoneyType::mCash,
                          [&](const void*, const TRequestOrderRespParams& A) { answers.push_back(A); });
    EXPECT_EQ(broker->CallCount("InternalRequestOrder"), 1);
    // Two answers leave the broker, although one is passed on; the other leaves just the log line
    // counted at the end.
    EXPECT_EQ(broker->Deliver(), 2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].IsSuccess);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].IsError);
    EXPECT_EQ(lines[0].Text, "주문 실패");
    EXPECT_EQ(lines[0].ErrorText, "주문가능금액 부족");
    EXPECT_EQ(log.CountPrefix("주문>---->주문응답|요청={"), 1);
    // The dropped answer is logged with its reason. The test after the next deletion scenario
    // expects another reason from the same place, so the wording tells the two causes apart.
    EXPECT_EQ(log.Count("TOpenApiCore.RequestOrder|broker answer dropped|answered twice"), 1);
}

TEST_F(CoreOrdersTest, AFreedCoreAnswersEveryOrderInFlightOnceAsNotSentOrOfUnknownOutcome) {
    const struct {
        const char* Name;
        size_t Waiting;  // of the three orders, the last ones still waited in the broker's queue
        std::vector<TOrderOutcome> Outcomes;
    } cases[] = {
        {"all sent", 0, {TOrderOutcome::ooUnknown, TOrderOutcome::ooUnknown, TOrderOutcome::ooUnknown}},
        {"one queued", 1, {TOrderOutcome::ooUnknown, TOrderOutcome::ooUnknown, TOrderOutcome::ooNotSent}},
        {"none sent", 3, {TOrderOutcome::ooNotSent, TOrderOutcome::ooNotSent, TOrderOutcome::ooNotSent}},
        // A broker that claims more than there are: still one answer each.
        {"too many", 7, {TOrderOutcome::ooNotSent, TOrderOutcome::ooNotSent, TOrderOutcome::ooNotSent}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new broker for each case, so that the claimed queue length and the pending answers of
        // the last case do not leak in.
        broker = std::make_shared<testkit::FakeBroker>();
        Make();
        Unlock();
        // One list of answers per slot. Slots 0 to 2 are used for two orders and slot 3 for one,
        // so the expected sizes at the end are 2, 2, 2 and 1.
        std::vector<std::vector<TRequestOrderRespParams>> answers(4);
        // One answered before the core goes: it is not answered again.
        for (size_t i = 0; i < 4; ++i)
            core->RequestOrderBuy(
                "005930", 1, 70000 + static_cast<int64_t>(i) * 100, TOrderContractType::ctLimit,
                TMoneyType::mCash,
                [&answers, i](const void*, const TRequestOrderRespParams& A) { answers[i].push_back(A); });
        ASSERT_EQ(broker->Pending(), 4u);
        ASSERT_EQ(core->OrdersInFlightCount(), 4u);
        ASSERT_EQ(broker->Deliver(), 4);
        // An answered order leaves the in-flight list. This is what keeps the core from answering
        // these four again when it goes.
        ASSERT_EQ(core->OrdersInFlightCount(), 0u);
        for (size_t i = 0; i < 3; ++i)
            core->RequestOrderBuy(
                "005930", 1, 60000, TOrderContractType::ctLimit, TMoneyType::mCash,
                [&answers, i](const void*, const TRequestOrderRespParams& A) { answers[i].push_back(A); });
        ASSERT_EQ(core->OrdersInFlightCount(), 3u);
        // Set before the reset, because the core needs the number while it is being destroyed.
        // Counted from the end of the three orders, those still waiting were surely not sent, and
        // the earlier ones may have been: with 1, the outcomes are unknown, unknown, not sent. A
        // claim of 7 is limited to the three there are.
        broker->WaitingOrders = c.Waiting;
        testkit::LogCapture log;
        // The destructor calls the callbacks, so the answer lists they write to must still be
        // alive here.
        core.reset();
        // The broker's own answers come too late: dropped with a line each.
        EXPECT_EQ(broker->Deliver(), 3);
        // The callers already have their final word, so the late answers must neither reach them
        // nor touch the deleted core.
        EXPECT_EQ(log.Count("TOpenApiCore.RequestOrder|broker answer dropped|the core is gone"), 3);
        for (size_t i = 0; i < 3; ++i) {
            ASSERT_EQ(answers[i].size(), 2u) << i;
            // Index 0 is the normal answer of the first round; index 1 is the one given while the
            // core was going.
            const TRequestOrderRespParams& last = answers[i][1];
            EXPECT_FALSE(last.IsSuccess) << i;
            EXPECT_EQ(last.Outcome, c.Outcomes[i]) << i;
            EXPECT_EQ(last.Msg,
                      c.Outcomes[i] == TOrderOutcome::ooNotSent ? kOrderNotSentMsg : kOrderOutcomeUnknownMsg)
                << i;
        }
        // Its only order was answered before the core went, and it stays at that one answer.
        EXPECT_EQ(answers[3].size(), 1u);
    }
}

TEST_F(CoreOrdersTest, CancelAndModifyBuildTheirOrdersFromTheUnfilledOrder) {
    Make();
    Unlock();
    testkit::AddTradeItem(*core, "005930", "삼성전자", 70000);
    // Ordered 10 with 4 still unfilled: the two numbers differ, so the cancellation's quantity of
    // 4 shows which of them it was built from.
    const auto buy = testkit::AddMiche(*core, 101, "005930", TOrderType::otBuy, 69000, 10, 4);
    const auto sell = testkit::AddMiche(*core, 102, "005930", TOrderType::otSell, 72000, 5, 5);
    testkit::AddMiche(*core, 103, "005930", TOrderType::otBuy, 68000, 2, 2);
    // An order for another stock, which must not turn up in any of the cancellations by stock
    // below.
    testkit::AddMiche(*core, 201, "000660", TOrderType::otBuy, 150000, 1, 1);

    core->RequestCancelOrder(buy, nullptr);
    core->RequestModifyOrder(sell, 71500, TOrderContractType::ctLimit_BestOrder, nullptr);
    core->RequestOrderBuy("005930", 2, 70000, TOrderContractType::ctLimit, TMoneyType::mCash, nullptr);
    ASSERT_EQ(broker->Orders.size(), 3u);
    // A reference into the broker's own list. It is good until the next order is added or the
    // calls are cleared, so the checks on it come before the loop.
    const TOrderParams& cancel = broker->Orders[0];
    EXPECT_EQ(cancel.OrderType, TOrderType::otCancel);
    EXPECT_EQ(cancel.OrderQty, 4) << "a cancellation takes what is still unfilled";
    EXPECT_EQ(cancel.OrderPrice, 69000);
    EXPECT_EQ(cancel.OrgOrderType, TOrderType::otBuy);
    EXPECT_EQ(cancel.ModCancelOrderNo, 101);
    EXPECT_FALSE(cancel.ModCancelIsPartQty);
    const TOrderParams& modify = broker->Orders[1];
    EXPECT_EQ(modify.OrderType, TOrderType::otModify);
    EXPECT_EQ(modify.OrderQty, 5) << "a modification takes the quantity first ordered";
    EXPECT_EQ(modify.OrderPrice, 71500);
    EXPECT_EQ(modify.OrderContractType, TOrderContractType::ctLimit_BestOrder);
    EXPECT_EQ(modify.OrgOrderType, TOrderType::otSell);
    EXPECT_EQ(modify.ModCancelOrderNo, 102);
    EXPECT_EQ(broker->Orders[2].ItemName, "삼성전자");
    EXPECT_TRUE(broker->Orders[2].ExtraJsonText.empty());

    struct Case {
        std::string Code;
        bool BySide;
        TOrderType Side;
        std::vector<int> OrderNos;
    };
    // Four selections: by stock, by stock and each side, and a stock without orders. Order 101
    // appears again although it was cancelled above, since that cancellation has not been answered
    // and the order is still listed as unfilled.
    for (const Case& c :
         {Case{"005930", false, TOrderType::otNone, {101, 102, 103}},
          Case{"005930", true, TOrderType::otBuy, {101, 103}},
          Case{"005930", true, TOrderType::otSell, {102}}, Case{"035720", false, TOrderType::otNone, {}}}) {
        // This empties the recorded orders as well, so each case sees just the cancellations it
        // sent itself.
        broker->ClearCalls();
        // Starts as null, so a completion that never came would differ from the core's address.
        // Nothing is delivered in the loop: the completion follows the sending, not the answers,
        // and it comes even when there was nothing to cancel.
        const void* doneWith = nullptr;
        if (c.BySide)
            core->RequestCancelOrders("1111-01", c.Code, c.Side, nullptr,
                                      [&](const void* s) { doneWith = s; });
        else
            core->RequestCancelOrders("1111-01", c.Code, nullptr, [&](const void* s) { doneWith = s; });
        std::vector<int> sent;
        for (const auto& o : broker->Orders) sent.push_back(o.ModCancelOrderNo);
        EXPECT_EQ(sent, c.OrderNos) << c.Code;
        EXPECT_EQ(doneWith, core.get());
    }
}

TEST_F(CoreOrdersTest, HoldingsCompletionRunsItsStepsInOrder) {
    for (const TOpenApiType type : {TOpenApiType::oatVuzizu, TOpenApiType::oatKiwoom}) {
        SCOPED_TRACE(TOpenApiTypeHelper::IdText(type));
        broker = std::make_shared<testkit::FakeBroker>();
        Make(type);
        Unlock();
        // The hook plays the broker's part and puts the figures in place before the query
        // completes. The count check keeps the later queries in this test from adding the same two
        // holdings again.
        broker->Before["InternalRequestJango"] = [](TOpenApiCore& ACore) {
            if (ACore.JangoItems("1111-01").Count() == 0) {
                testkit::AddJango(ACore, "005930", 10, 700000);
                testkit::AddJango(ACore, "000660", 2, 300000);
            }
            ACore.JangoItems("1111-01").Summary.Dpo_D2 = 1234567;
            ACore.JangoItems("1111-01").Summary.TotalAssetAmt = 9000000;
        };
        std::vector<std::string> seq;
        testkit::OpenApiEventRecorder events;
        events.Watch<openapi::TSimpleEventData>("Simple", SimpleKey);
        // Events and the caller's callback write to the same list, so it shows their order
        // relative to each other and not just among the events.
        events.SetOnEvent([&](const testkit::OpenApiEventRecorder::Entry& e) { seq.push_back(e.Text()); });
        testkit::LogCapture log;
        broker->ClearCalls();
        core->RequestJango("1111-01", [&](const void*) { seq.push_back("done"); });
        broker->Deliver();
        // The caller comes last, so when it is called the four announcements have been made and
        // the user's values are filled in.
        const std::vector<std::string> first = {"Simple|etNone|10=1", "Simple|etNone|80=1",
                                                "Simple|etNone|34=0", "Simple|etNone|24=0", "done"};
        EXPECT_EQ(seq, first);
        EXPECT_TRUE(log.Has("계좌>잔고|["));
        EXPECT_EQ(broker->CallsOf("InternalRegisterRealTimeItem"),
                  (std::vector<std::string>{"InternalRegisterRealTimeItem|0|005930|1",
                                            "InternalRegisterRealTimeItem|0|000660|1"}));
        // The summary holds 1,234,567 for both brokers, but the Kiwoom core does not carry it into
        // the user's values; the total assets are carried over for both.
        EXPECT_EQ(core->UserValues().DpoD2, type == TOpenApiType::oatKiwoom ? 0 : 1234567);
        EXPECT_EQ(core->UserValues().TotalAssetAmt, 9000000);
        EXPECT_EQ(core->UserValues().AcctNo, "1111-01");
        EXPECT_TRUE(core->IsJangoLoaded());

        // the first holdings of a start are announced once; a new start announces them again
        seq.clear();
        // Asked without a callback, so "done" is missing from the list, and event 80 is missing
        // because these are no longer the first holdings.
        core->RequestJango("1111-01", nullptr);
        broker->Deliver();
        EXPECT_EQ(seq, (std::vector<std::string>{"Simple|etNone|10=1", "Simple|etNone|34=0",
                                                 "Simple|etNone|24=0"}));
        // Activating the core counts as a new start, which brings event 80 back with the next
        // answer.
        core->SetActive(true);
        seq.clear();
        core->RequestJango("1111-01", nullptr);
        broker->Deliver();
        EXPECT_EQ(seq, (std::vector<std::string>{"Simple|etNone|10=1", "Simple|etNone|80=1",
                                                 "Simple|etNone|34=0", "Simple|etNone|24=0"}));
        core.reset();
    }
}

TEST_F(CoreOrdersTest, ABurstOfNoticesGivesOneRefreshAfterTheShortInterval) {
    Make(TOpenApiType::oatVuzizu);
    Unlock();
    broker->ClearCalls();
    QElapsedTimer since;
    since.start();
    core->ScheduleAccountRefresh("1111-01");
    // The time of the last check is set when the refresh is scheduled, not when it runs, and it is
    // read from the fake clock.
    EXPECT_EQ(core->LastJangoMicheCheckTime(), clock.Now());
    // The further notices come about 40 ms apart, at roughly 40, 80, 120 and 160 ms. Each falls
    // within the gathering that the first one opened.
    for (int i = 0; i < 4; ++i) {
        testkit::ProcessEventsUntil([] { return false; }, 40);
        if (since.elapsed() >= 200) break;  // a loaded machine: the burst is over
        ASSERT_EQ(broker->CallCount("InternalRequestJango"), 0) << "no refresh before the interval is over";
        core->ScheduleAccountRefresh("1111-01");
    }
    ASSERT_TRUE(
        testkit::ProcessEventsUntil([&] { return broker->CallCount("InternalRequestJango") > 0; }, 10000));
    // Measured from before the first notice, so it is a lower bound that holds on a slow machine
    // too.
    EXPECT_GE(since.elapsed(), 250);
    // A quiet stretch longer than the interval: a second refresh left over from the later notices
    // would have fired by now.
    testkit::ProcessEventsUntil([] { return false; }, 400);
    EXPECT_EQ(broker->CallCount("InternalRequestJango"), 1);
    EXPECT_EQ(broker->CallCount("InternalRequestDepositInfo"), 1);
    EXPECT_FALSE(core->JangoMicheTimer().isActive());
}

// Notices of an account whose figures are being asked, the default account or another one: its queries
// are not asked again on top of the unanswered ones, but once more after them, however many notices came.
TEST_F(CoreOrdersTest, NoticesWhileAnAccountsQueriesAreUnderWayAskOnceMoreAfterThem) {
    for (const std::string account : {"1111-01", "1111-02"}) {
        SCOPED_TRACE(account);
        broker = std::make_shared<testkit::FakeBroker>();
        Make();
        testkit::AddAccount(*core, "1111-02");
        // Both accounts need a verified password, or a notice for the second one would be ignored
        // and the test would wait in vain.
        core->Accounts().UpdateAcctPwd("1111-02", "5678", true);
        Unlock();
        broker->ClearCalls();
        const auto asked = [&] { return broker->CallCount("InternalRequestJango"); };
        core->ScheduleAccountRefresh(account);
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return asked() == 1; }, 5000));
        for (int i = 0; i < 3; ++i) {
            core->ScheduleAccountRefresh(account);
            // Each wait outlasts the 250 ms gathering, so each of the three notices has its moment
            // while the first queries are still unanswered.
            testkit::ProcessEventsUntil([] { return false; }, 300);
        }
        EXPECT_EQ(asked(), 1) << "asked again before the answers";
        // The answers end the round, and the three notices held back during it turn into one
        // further round.
        broker->Deliver();
        EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return asked() == 2; }, 5000));
        broker->Deliver();
        testkit::ProcessEventsUntil([] { return false; }, 300);
        // After the second round is answered nothing is left to ask. A third query would mean that
        // the notices had been counted one by one.
        EXPECT_EQ(asked(), 2);
        EXPECT_EQ(broker->CallCount("InternalRequestDepositInfo"), 2);
        core.reset();
    }
}

TEST_F(CoreOrdersTest, RefreshesObeyTheVerifiedStateAndTheTabFlags) {
    OpenApiCoreIntervals().JangoMicheVuzizuMs = 10;
    OpenApiCoreIntervals().JangoMicheLongMs = 30;
    struct Case {
        bool Verified, Miche, History;
        std::vector<std::string> Calls;
    };
    // Holdings and deposit are the core of a round. Unfilled orders and today's orders join it, at
    // the end, only while their tab flag is set, and without a verified password the round is
    // empty.
    const Case cases[] = {
        {false, true, true, {}},
        {true, false, false, {"InternalRequestJango", "InternalRequestDepositInfo"}},
        {true, true, false, {"InternalRequestJango", "InternalRequestDepositInfo", "InternalRequestMiche"}},
        {true,
         false,
         true,
         {"InternalRequestJango", "InternalRequestDepositInfo", "InternalRequestTodayOrderItems"}},
    };
    for (const Case& c : cases) {
        broker = std::make_shared<testkit::FakeBroker>();
        Make();
        testkit::UnlockAccount(*core, "1111-01", "1234");
        core->SetIsTrMicheEnabled(c.Miche);
        core->SetIsTrTradeHistoryEnabled(c.History);
        // Taken back after unlocking and after setting the flags, so that the missing verification
        // alone decides the first case.
        if (!c.Verified) core->Accounts().SetIsDefaultAcctPwdVerified(false);
        broker->Answers["InternalRequestJango"] = FakeAnswer::Never;
        // Changing a tab flag sends a query of its own. Clearing here keeps it out of the round
        // being compared.
        broker->ClearCalls();
        core->ScheduleAccountRefresh("1111-01");
        // An inactive timer means the gathering is over. In the unverified case it was never
        // started, so this returns at once.
        testkit::ProcessEventsUntil([&] { return !core->JangoMicheTimer().isActive(); }, 5000);
        std::vector<std::string> calls = broker->Calls;
        EXPECT_EQ(calls, c.Calls) << c.Verified << c.Miche << c.History;

        // the long timer makes the same requests, again and again
        broker->ClearCalls();
        core->JangoMicheTimerLong().start();
        if (c.Calls.empty()) {
            // Five periods of the 30 ms long timer: enough for it to fire several times and still
            // ask nothing.
            testkit::ProcessEventsUntil([] { return false; }, 150);
            EXPECT_TRUE(broker->Calls.empty());
        } else {
            EXPECT_TRUE(testkit::ProcessEventsUntil(
                [&] { return broker->Calls.size() >= 2 * c.Calls.size(); }, 5000));
        }
        core.reset();
    }
}

TEST_F(CoreOrdersTest, TabFlagsRefreshOnceWhenTheyChange) {
    Make();
    Unlock();
    broker->ClearCalls();
    core->SetIsTrMicheEnabled(true);
    core->SetIsTrMicheEnabled(true);
    // Turning the history flag on and then off are two changes, and each asks once. The repeated
    // true for the unfilled orders changed nothing, so it asks nothing.
    core->SetIsTrTradeHistoryEnabled(true);
    core->SetIsTrTradeHistoryEnabled(false);
    EXPECT_EQ(broker->Calls,
              (std::vector<std::string>{"InternalRequestMiche", "InternalRequestTodayOrderItems",
                                        "InternalRequestTodayOrderItems"}));
    EXPECT_TRUE(core->IsTrMicheEnabled());
    EXPECT_FALSE(core->IsTrTradeHistoryEnabled());
}

// Two verified accounts, each on a screen. A notice schedules the refresh of the account it names, and
// that account is the one asked when the gathering ends, whichever account a screen in use made the
// default meanwhile; notices of both accounts in one gathering give one round of each. The long refresh
// asks every verified account.
TEST_F(CoreOrdersTest, ANoticeRefreshesItsOwnAccountWhateverTheDefaultIsWhenItsTimeComes) {
    OpenApiCoreIntervals().JangoMicheVuzizuMs = 20;
    Make();
    testkit::AddAccount(*core, "1111-02");
    testkit::AddAccount(*core, "1111-03");
    // The first two accounts get a verified password and 1111-03 does not, which makes it the
    // account that must stay unasked throughout.
    core->Accounts().UpdateAcctPwd("1111-01", "1234", true);
    testkit::UnlockAccount(*core, "1111-02", "5678");
    broker->ClearCalls();
    const auto holdingsAsked = [&] { return broker->CallsOf("InternalRequestJango").size(); };

    core->ScheduleAccountRefresh("1111-02");
    // The default changes while the notice is still waiting. Had the refresh looked up the default
    // when its time came, it would ask 1111-01.
    core->Accounts().SetDefaultAcctNo("1111-01");
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return holdingsAsked() > 0; }, 5000));
    broker->Deliver();
    // Leaves time for a wrong extra round to appear before the exact comparison.
    testkit::ProcessEventsUntil([] { return false; }, 100);
    EXPECT_EQ(broker->AccountQueries, (std::vector<std::string>{"InternalRequestJango|1111-02",
                                                                "InternalRequestDepositInfo|1111-02"}));

    broker->ClearCalls();
    // One gathering with a repeated account, one without a verified password and one the user does
    // not have. The first two give one round each, in the order they were first named; the other
    // two give nothing.
    for (const char* account : {"1111-01", "1111-02", "1111-01", "1111-03", "9999-99"})
        core->ScheduleAccountRefresh(account);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return holdingsAsked() >= 2; }, 5000));
    broker->Deliver();
    testkit::ProcessEventsUntil([] { return false; }, 100);
    EXPECT_EQ(
        broker->AccountQueries,
        (std::vector<std::string>{"InternalRequestJango|1111-01", "InternalRequestDepositInfo|1111-01",
                                  "InternalRequestJango|1111-02", "InternalRequestDepositInfo|1111-02"}))
        << "one round of each verified account of the user's, nothing of another";

    // A notice that names no account is of every verified one.
    broker->ClearCalls();
    core->ScheduleAccountRefresh("");
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return holdingsAsked() >= 2; }, 5000));
    broker->Deliver();

    broker->ClearCalls();
    core->JangoMicheTimerLong().setInterval(20);
    core->JangoMicheTimerLong().start();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return holdingsAsked() >= 2; }, 5000));
    core->JangoMicheTimerLong().stop();
    const auto asked = broker->CallsOf("InternalRequestJango");
    // The timer may have fired again before it was stopped, so just the start of the list is
    // compared.
    EXPECT_EQ(
        std::vector<std::string>(broker->AccountQueries.begin(), broker->AccountQueries.begin() + 2),
        (std::vector<std::string>{"InternalRequestJango|1111-01", "InternalRequestDepositInfo|1111-01"}));
    EXPECT_EQ(std::count(broker->AccountQueries.begin(), broker->AccountQueries.end(),
                         "InternalRequestJango|1111-03"),
              0);
}

// The long refresh comes while a notice's account waits for its round, then while that round is under
// way: the noticed account is asked first, and its round is not asked again (its answers would be dropped
// and the order shown a round later, behind every other account's queries on a paced broker).
TEST_F(CoreOrdersTest, TheLongRefreshAsksANoticedAccountFirstAndLeavesItsRoundUnderWayAlone) {
    // A minute is far longer than the test runs, so the notice's own timer never fires and every
    // query seen here comes from the long timer.
    OpenApiCoreIntervals().JangoMicheVuzizuMs = 60000;
    Make();
    testkit::AddAccount(*core, "1111-02");
    core->Accounts().UpdateAcctPwd("1111-01", "1234", true);
    testkit::UnlockAccount(*core, "1111-02", "5678");
    core->Accounts().SetDefaultAcctNo("1111-01");
    // Ends whatever the unlocking may have asked, so no query from the preparation counts as a
    // round under way.
    broker->Deliver();
    broker->ClearCalls();
    const auto holdingsAsked = [&] { return broker->CallsOf("InternalRequestJango").size(); };
    // Runs the long timer until the wanted number of holdings queries has gone out, then stops it
    // so that no later firing adds to the list. The result tells whether they came within the time
    // limit.
    const auto runLongTimer = [&](size_t AAsked) {
        core->JangoMicheTimerLong().setInterval(20);
        core->JangoMicheTimerLong().start();
        const bool asked = testkit::ProcessEventsUntil([&] { return holdingsAsked() >= AAsked; }, 5000);
        core->JangoMicheTimerLong().stop();
        return asked;
    };

    core->ScheduleAccountRefresh("1111-02");
    ASSERT_TRUE(runLongTimer(2));
    // The default account is 1111-01, and yet 1111-02 comes first, because a notice is waiting for
    // it. The long round also takes the place of that waiting round.
    EXPECT_EQ(
        broker->AccountQueries,
        (std::vector<std::string>{"InternalRequestJango|1111-02", "InternalRequestDepositInfo|1111-02",
                                  "InternalRequestJango|1111-01", "InternalRequestDepositInfo|1111-01"}));

    // Both rounds still wait for their answers when the long timer comes again: nothing is asked again.
    broker->ClearCalls();
    // One shot gives exactly one firing within the 200 ms, enough to show that it passes over both
    // accounts.
    core->JangoMicheTimerLong().setSingleShot(true);
    core->JangoMicheTimerLong().start(20);
    testkit::RunEventsFor(200);
    // The timer is put back to repeating, the way the core uses it and the helper expects it.
    core->JangoMicheTimerLong().setSingleShot(false);
    EXPECT_TRUE(broker->AccountQueries.empty()) << testing::PrintToString(broker->AccountQueries);

    // Their answers end both rounds: the next long refresh asks each account once more.
    broker->Deliver();
    broker->ClearCalls();
    ASSERT_TRUE(runLongTimer(2));
    EXPECT_EQ(std::count(broker->AccountQueries.begin(), broker->AccountQueries.end(),
                         "InternalRequestJango|1111-02"),
              1);
}

// A screen shows an account (a switch, a click on it): the session asks its figures only when it does not
// keep them already, and not again while a round of them is under way.
TEST_F(CoreOrdersTest, AScreenShowingAnAccountWhoseFiguresAreKeptAsksNothing) {
    Make();
    Unlock();
    core->SetIsTrMicheEnabled(true);
    // Setting the tab flag has already asked for the unfilled orders. That query is answered and
    // forgotten here, so that the round below is counted from nothing.
    broker->Deliver();
    broker->ClearCalls();
    core->RequestAccountTrs("1111-01");
    // Showing an account also starts the long timer, so its figures are renewed from then on.
    EXPECT_TRUE(core->JangoMicheTimerLong().isActive());
    EXPECT_EQ(broker->AccountQueries,
              (std::vector<std::string>{"InternalRequestJango|1111-01", "InternalRequestDepositInfo|1111-01",
                                        "InternalRequestMiche|1111-01"}));
    broker->ClearCalls();
    core->RequestAccountTrs("1111-01");
    EXPECT_TRUE(broker->Calls.empty()) << "asked again while its round is under way";
    // Set after the queries went out and before Deliver, so the deposit is stored while the
    // answers are handed over, as real data would be before its query completes.
    broker->Before["InternalRequestDepositInfo"] = [](TOpenApiCore& ACore) {
        ACore.SetAccountDeposit("1111-01", TDepositInfo::Create(1000, 1000));
    };
    broker->Deliver();
    ASSERT_TRUE(core->AccountFiguresKept("1111-01"));
    broker->ClearCalls();
    core->RequestAccountTrs("1111-01");
    EXPECT_TRUE(broker->Calls.empty()) << "a kept account asked again";
    // Today's orders shown now too: they are not kept yet.
    core->SetIsTrTradeHistoryEnabled(true);
    // The flag's own query is dropped from the list but not answered. The account thus counts as
    // incomplete, and showing it asks for today's orders once more.
    broker->ClearCalls();
    EXPECT_FALSE(core->AccountFiguresKept("1111-01"));
    core->RequestAccountTrs("1111-01");
    EXPECT_EQ(broker->CallCount("InternalRequestTodayOrderItems"), 1);
}

// Every account query says whom it is for, which a paced broker's queue goes by: a screen showing the
// account asks for the user, the refresh after a notice for the screen waiting on its order, the long
// refresh for nobody in particular; a query a screen asks by itself is the user's.
TEST_F(CoreOrdersTest, EachRoundsQueriesSayWhomTheyAreFor) {
    OpenApiCoreIntervals().JangoMicheVuzizuMs = 20;
    Make();
    testkit::AddAccount(*core, "1111-02");
    Unlock();
    testkit::UnlockAccount(*core, "1111-02", "5678");
    broker->Deliver();
    const auto holdingsAsked = [&] { return broker->CallsOf("InternalRequestJango").size(); };
    // "query|account" of each account query and whom it was for, since the calls were cleared.
    const auto asked = [&] {
        std::vector<std::pair<std::string, TAskPriority>> queries;
        for (size_t i = 0; i < broker->AccountQueries.size(); ++i)
            queries.emplace_back(broker->AccountQueries[i], broker->AskedFor.at(i));
        broker->Deliver();
        broker->ClearCalls();
        return queries;
    };
    using Asked = std::vector<std::pair<std::string, TAskPriority>>;
    broker->ClearCalls();

    core->RequestAccountTrs("1111-01");
    EXPECT_EQ(asked(), (Asked{{"InternalRequestJango|1111-01", TAskPriority::apAsked},
                              {"InternalRequestDepositInfo|1111-01", TAskPriority::apAsked}}));
    core->ScheduleAccountRefresh("1111-02");
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return holdingsAsked() > 0; }, 5000));
    EXPECT_EQ(asked(), (Asked{{"InternalRequestJango|1111-02", TAskPriority::apNoticed},
                              {"InternalRequestDepositInfo|1111-02", TAskPriority::apNoticed}}));
    core->JangoMicheTimerLong().setInterval(20);
    core->JangoMicheTimerLong().start();
    // Two holdings queries mean that both accounts had their round. Should the timer fire again
    // before it is stopped, both are still unanswered and nothing is added, so the full list can
    // be compared.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return holdingsAsked() >= 2; }, 5000));
    core->JangoMicheTimerLong().stop();
    EXPECT_EQ(asked(), (Asked{{"InternalRequestJango|1111-01", TAskPriority::apRoutine},
                              {"InternalRequestDepositInfo|1111-01", TAskPriority::apRoutine},
                              {"InternalRequestJango|1111-02", TAskPriority::apRoutine},
                              {"InternalRequestDepositInfo|1111-02", TAskPriority::apRoutine}}));
    core->RequestMiche("1111-02", nullptr);
    EXPECT_EQ(asked(), (Asked{{"InternalRequestMiche|1111-02", TAskPriority::apAsked}}));
}

// An order of unknown outcome asks what became of it on its own account, not on the default one.
TEST_F(CoreOrdersTest, AnOrderOfUnknownOutcomeAsksItsOwnAccountsUnfilledOrders) {
    Make();
    testkit::AddAccount(*core, "1111-02");
    // The second account is verified, so its query is not refused; the fixture's 1111-01 stays
    // there as the account that would be asked by mistake.
    core->Accounts().UpdateAcctPwd("1111-02", "5678", true);
    Unlock();
    broker->OrderAnswer =
        TRequestOrderRespParams{false, TOrderOutcome::ooUnknown, 0, kOrderOutcomeUnknownMsg, 0, "", "", ""};
    TOrderParams order =
        TOrderParams::Create("005930", "삼성전자", TOrderType::otBuy, TOrderContractType::ctLimit, 70000, 1);
    // Create takes no account, so it is set on the order by hand.
    order.AcctNo = "1111-02";
    core->RequestOrder(order, nullptr);
    // Cleared between the order and its answer, so that the one query left can only have been
    // caused by the unknown outcome.
    broker->ClearCalls();
    broker->Deliver();
    EXPECT_EQ(broker->AccountQueries, std::vector<std::string>{"InternalRequestMiche|1111-02"});
}

// Two screens on one stock and the registration of its ticks each ask its quote: the broker is asked
// once while the quote is on its way, and each asker hears its answer; before the login as after it. A
// quote on its way for long is not waited for.
TEST_F(CoreOrdersTest, AQuoteAskedWhileTheSameIsOnItsWayJoinsIt) {
    Make();
    // Make logs the session in, so this takes it back in order to ask before the login.
    core->SetLoggedIn(false);
    std::vector<std::string> heard;
    // Makes a callback that writes down who was answered, so that the answers can be checked by
    // person and by order.
    const auto hear = [&](const char* AWho) {
        return [&heard, AWho](const void*) { heard.push_back(AWho); };
    };
    core->RequestSise("005930", hear("a"));
    core->RequestSise("005930", hear("b"));
    EXPECT_EQ(broker->CallCount("InternalRequestSise"), 0) << "nothing is asked before the login";
    core->SetLoggedIn(true);
    // Logging in does not send the waiting quotes by itself in this test; this call does. The
    // askers a and b go out as one query, c joins it while it is unanswered, and d asks for
    // another stock.
    core->AskWhatWaitedForLogin();
    core->RequestSise("005930", hear("c"));
    core->RequestSise("000660", hear("d"));
    EXPECT_EQ(broker->CallsOf("InternalRequestSise"),
              (std::vector<std::string>{"InternalRequestSise|005930", "InternalRequestSise|000660"}));
    broker->Deliver();
    // One answer serves the three who shared the query, in the order they asked.
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "c", "d"}));
    // Answered: the next ask goes out again.
    core->RequestSise("005930", hear("e"));
    // The count runs on from the two queries above, so 3 means one new query: an answered quote is
    // not joined any more.
    EXPECT_EQ(broker->CallCount("InternalRequestSise"), 3);
    broker->Deliver();
    // One whose answer never comes is not waited for past a few seconds.
    broker->Answers["InternalRequestSise"] = FakeAnswer::Never;
    core->RequestSise("005930", hear("f"));
    core->RequestSise("005930", hear("g"));
    EXPECT_EQ(broker->CallCount("InternalRequestSise"), 4);
    // The age of a query is measured on the fake clock, so six seconds pass without waiting.
    // Before that g still joined f; after it h sends a query of its own.
    clock.AdvanceMs(6000);
    core->RequestSise("005930", hear("h"));
    EXPECT_EQ(broker->CallCount("InternalRequestSise"), 5);
}

TEST_F(CoreOrdersTest, TheAccountsCashHoldingPricesAndTickSizes) {
    Make();
    Unlock();
    testkit::AddTradeItem(*core, "005930", "삼성전자", 10000);
    EXPECT_EQ(core->TradeItemName("005930"), "삼성전자");
    EXPECT_EQ(core->TradeItemName("999999"), "");

    // a holding loaded after the stock's last tick takes its price from it
    testkit::AddTradeItem(*core, "000660", "SK하이닉스", 10000);
    TCheItem tick;
    tick.ItemCode = "000660";
    tick.CurrPrice = 12000;
    // The tick arrives while there is no holding of this stock, so its price is kept with the
    // stock alone.
    core->ProcessCheItem(tick);
    const auto loaded = testkit::AddJango(*core, "000660", 10, 100000);
    EXPECT_EQ(loaded->CurrPrice, 0);
    // Ten shares bought for 100,000 are worth 10 x 12,000 = 120,000 at the price of that tick, a
    // gain of 20,000. Before this call the holding shows no price at all.
    core->UpdateCheItemOfJangoItem(loaded);
    EXPECT_EQ(loaded->CurrPrice, 12000);
    EXPECT_EQ(loaded->EvalAmt, 120000);
    EXPECT_EQ(loaded->PLChange, 20000);

    EXPECT_EQ(core->AccountDeposit("1111-01").CashAmt, 0) << "no deposit has come yet";
    EXPECT_EQ(core->AccountDeposit("1111-01").MaxCashAmt, 0);
    core->SetAccountDeposit("1111-01", TDepositInfo::Create(3000000, 5000000));
    EXPECT_EQ(core->AccountDeposit("1111-01").CashAmt, 3000000);
    EXPECT_EQ(core->AccountDeposit("1111-01").MaxCashAmt, 5000000);
    // This data is reached without the core and outlives it. It is emptied so that a later test
    // does not begin with a deposit.
    OpenApiLibData().SetDepositInfo(TDepositInfo{});

    EXPECT_EQ(core->HogaUnit(19999), 10);
    // From 20,000 on the step is 50 instead of 10, so 20,020 is rounded up to 20,050.
    EXPECT_EQ(core->GetNormalizedPrice(20020, true), 20050);
    // The step is looked up anew at each move: 19,990 + 10 = 20,000, then + 50 = 20,050. Twice the
    // first step would end at 20,010.
    EXPECT_EQ(core->GetPriceByHogaOffset(19990, 2), 20050);
}

TEST_F(CoreOrdersTest, ClosingTicksArePacedUntilTheBrokerHasNoMore) {
    OpenApiCoreIntervals().CloseCheItemsMs = 5;
    Make(TOpenApiType::oatKiwoom);
    core->RequestCloseCheItems();
    EXPECT_FALSE(core->CloseCheItemsTimer().isActive()) << "only the Vuzizu core fetches closing ticks";
    // A new broker for the second core, so that the calls counted below are its own.
    broker = std::make_shared<testkit::FakeBroker>();
    Make(TOpenApiType::oatVuzizu);
    core->RequestCloseCheItems();
    ASSERT_TRUE(
        testkit::ProcessEventsUntil([&] { return broker->CallCount("InternalRequestCloseCheItem") >= 3; }));
    // Event 74 tells the core that there are no more closing ticks, and it stops the timer at
    // once. Without it the timer would go on asking.
    OpenApiEvents().PostSimpleDataEvent(core.get(), 74, true, 0);
    EXPECT_FALSE(core->CloseCheItemsTimer().isActive());
    const auto calls = broker->CallsOf("InternalRequestCloseCheItem");
    // The argument counts up from 0 with each firing, so the third request carries 2.
    EXPECT_EQ(calls[0], "InternalRequestCloseCheItem|0");
    EXPECT_EQ(calls[2], "InternalRequestCloseCheItem|2");
}

}  // namespace
}  // namespace varnok
