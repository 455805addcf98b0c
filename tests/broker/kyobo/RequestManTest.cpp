// The Kyobo request manager: pacing at 20 outstanding and the program's own queries one at a time, orders
// ahead of queries and each in arrival order, replies matched by id, the request kinds' input bytes and FID
// key parts, and every way a request ends with a failure instead of vanishing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "broker/kyobo/Request.h"
#include "kit/KyoboTestKit.h"
#include "kyobo/Records.h"

namespace varnok::kyobo {
namespace {

using namespace varnok::kyobo::testkit;

// What went out without the control: the requests' tags in the order sent, their ids from a counter.
struct TSentLog {
    std::vector<int> Order;  // the tags of the requests, as they went out
    int NextId = 100;
};

// A request of the kind TBase that goes out that way.
template <class TBase>
class TLoggedSend : public TBase {
  public:
    template <class... A>
    TLoggedSend(TSentLog& ALog, int ATag, A&&... AArgs)
        : TBase(std::forward<A>(AArgs)...), FLog(ALog), FTag(ATag) {}
    bool ProcessRequest() override {
        FLog.Order.push_back(FTag);
        this->FReqId = FLog.NextId++;
        return true;
    }

  protected:
    TSentLog& FLog;
    int FTag;
};

// A TR request; its end is logged as its tag.
class TFakeTR : public TLoggedSend<TCustomTRRequest> {
  public:
    TFakeTR(TSentLog& ALog, int ATag, std::vector<int>& ADone)
        : TLoggedSend(ALog, ATag, &RequestMan(), "FAKE", "1", "",
                      [this, &ADone](TCustomRequest&) { ADone.push_back(FTag); }) {}
};

// An order that goes out the same way; its end is logged as the words of its outcome.
class TFakeOrder : public TLoggedSend<TCustomOrderRequest> {
  public:
    TFakeOrder(TSentLog& ALog, int ATag, std::vector<int>& ADone, std::vector<std::string>& AEnds)
        : TLoggedSend(ALog, ATag, &RequestMan(), "20012345601", "", "005930", 1, 1, "00", 0, 1, 70000, "",
                      TOrderTriggerType{}, false, "", 0, "", [this, &ADone, &AEnds](TCustomRequest&) {
                          ADone.push_back(FTag);
                          AEnds.push_back(OutcomeUnknown() ? "unknown" : NotSent() ? "not sent" : "?");
                      }) {}
};

void ReplyTr(int AId) {
    RequestMan().ProcessTRResponse(nullptr, AId, "FAKE", "DATA", 4, "0", "", "ok", "");
}

// The program's own queries go to the control one at a time, in arrival order, each reply releasing the
// next: the control answers in the order its requests came, and an order pressed meanwhile waits for one
// reply at most. A query whose reply is late no longer holds the next back.
TEST(KyoboRequestMan, QueriesGoOneAtATimeInArrivalOrderAndEachReplyReleasesTheNext) {
    varnok::testkit::FakeClock clock;
    TSentLog log;
    std::vector<int> done;
    for (int tag = 0; tag < 5; ++tag) RequestMan().AddIdleList(std::make_unique<TFakeTR>(log, tag, done));
    EXPECT_TRUE(log.Order.empty()) << "requests go out from the main loop, not inside the adding call";
    RunEventsFor(20);
    EXPECT_EQ(log.Order, (std::vector<int>{0}));
    EXPECT_EQ(RequestMan().ActiveCount(), 1);
    EXPECT_EQ(RequestMan().Count(), 4);

    // A reply for an id nobody waits for changes nothing.
    ReplyTr(9999);
    RunEventsFor(10);
    EXPECT_EQ(log.Order.size(), 1u);
    EXPECT_TRUE(done.empty());
    ReplyTr(100);
    RunEventsFor(10);
    EXPECT_EQ(log.Order, (std::vector<int>{0, 1}));
    EXPECT_EQ(done, (std::vector<int>{0}));

    // Query 1's reply is late: the next goes beside it, and it still waits for its reply.
    clock.AdvanceMs(TQueryLine::kHoldsLineMs - 1);
    RequestMan().CheckAnswerTimeLimit();
    RunEventsFor(10);
    EXPECT_EQ(log.Order.size(), 2u) << "not late yet";
    clock.AdvanceMs(1);
    RequestMan().CheckAnswerTimeLimit();
    RunEventsFor(10);
    EXPECT_EQ(log.Order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(RequestMan().ActiveCount(), 2);
    for (int id = 101; id < 105; ++id) {
        ReplyTr(id);
        RunEventsFor(10);
    }
    EXPECT_EQ(log.Order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(RequestMan().Count() + RequestMan().ActiveCount(), 0);
    ReplyTr(101);  // answered already: unknown now
    EXPECT_EQ(done.size(), 5u);
}

// The program's own queries waiting behind one at the control, then orders: each goes at once, in the
// order pressed, while fewer than twenty requests are outstanding; the queries go on one at a time after.
TEST(KyoboRequestMan, AnOrderGoesAtOnceAheadOfWaitingQueriesWhileFewerThanTwentyAreOutstanding) {
    RequestMan().Clear();
    TSentLog log;
    std::vector<int> done;
    std::vector<std::string> ends;
    for (int tag = 0; tag < 3; ++tag) RequestMan().AddIdleList(std::make_unique<TFakeTR>(log, tag, done));
    RunEventsFor(20);
    ASSERT_EQ(RequestMan().Count(), 2) << "two queries wait";
    for (int tag = 100; tag < 122; ++tag)
        RequestMan().AddIdleList(std::make_unique<TFakeOrder>(log, tag, done, ends));
    RunEventsFor(10);
    ASSERT_EQ(RequestMan().ActiveCount(), RequestMan().MaxConcurrentRequestCount());
    std::vector<int> want = {0};
    for (int tag = 100; tag < 119; ++tag) want.push_back(tag);
    EXPECT_EQ(log.Order, want);
    EXPECT_EQ(RequestMan().WaitingOrderCount(), 3);
    // Each freed slot: the orders first, then the queries.
    for (int id = 100; id < 104; ++id) {
        ReplyTr(id);
        RunEventsFor(10);
    }
    EXPECT_EQ(std::vector<int>(log.Order.begin() + 20, log.Order.end()),
              (std::vector<int>{119, 120, 121, 1}));
    EXPECT_EQ(RequestMan().WaitingOrderCount(), 0);
    RequestMan().Clear();
}

TEST(KyoboRequestMan, ClearDropsWaitingAndSentRequestsAndLaterRepliesAreIgnored) {
    TSentLog log;
    std::vector<int> done;
    std::vector<std::string> ends;
    for (int tag = 0; tag < 3; ++tag)
        RequestMan().AddIdleList(std::make_unique<TFakeOrder>(log, tag, done, ends));
    for (int tag = 3; tag < 6; ++tag) RequestMan().AddIdleList(std::make_unique<TFakeTR>(log, tag, done));
    RunEventsFor(20);
    ASSERT_EQ(RequestMan().ActiveCount(), 4);
    EXPECT_NE(RequestMan().GetItemsByReqId(103), nullptr);
    EXPECT_NE(RequestMan().GetItems(1), nullptr);
    EXPECT_EQ(RequestMan().GetItems(2), nullptr);
    RequestMan().Clear();
    EXPECT_EQ(RequestMan().ActiveCount(), 0);
    EXPECT_EQ(RequestMan().Count(), 0);
    for (int id = 100; id < 110; ++id) ReplyTr(id);
    RunEventsFor(10);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(log.Order.size(), 4u);
}

TEST(KyoboRequestMan, ADropEndsOrdersLastAndNothingGoesOutUntilTheLinkIsBack) {
    TSentLog log;
    std::vector<int> done;
    std::vector<std::string> orderEnds;
    auto query = [&](int ATag) { RequestMan().AddIdleList(std::make_unique<TFakeTR>(log, ATag, done)); };
    auto order = [&](int ATag) {
        RequestMan().AddIdleList(std::make_unique<TFakeOrder>(log, ATag, done, orderEnds));
    };
    query(0);
    order(1);
    query(2);
    ASSERT_TRUE(ProcessEventsUntil([&] { return log.Order.size() == 3; }));
    EXPECT_EQ(log.Order, (std::vector<int>{1, 0, 2})) << "the order went ahead of the queries";
    // Queued in the same turn of the loop as the drop: their sends are still to run.
    order(3);
    query(4);
    RequestMan().FailOutstanding("drop");
    EXPECT_EQ(done, (std::vector<int>{0, 2, 4, 1, 3})) << "queries first, then orders as they came";
    EXPECT_EQ(orderEnds, (std::vector<std::string>{"unknown", "not sent"}));
    EXPECT_EQ(RequestMan().Count() + RequestMan().ActiveCount(), 0);
    // Asked while the link is known down: ended in its turn, never handed to the control.
    query(5);
    ASSERT_TRUE(ProcessEventsUntil([&] { return done.size() == 6; }));
    EXPECT_EQ(done.back(), 5);
    EXPECT_EQ(log.Order.size(), 3u);
    RequestMan().LinkRestored();
    query(6);
    ASSERT_TRUE(ProcessEventsUntil([&] { return log.Order.size() == 4; }));
    EXPECT_EQ(log.Order.back(), 6);
    EXPECT_EQ(done.size(), 6u) << "it waits for its reply";
}

TEST(KyoboRequestMan, AnExceptionInAReplyStillFreesTheRequestAndCompletesItAsFailed) {
    struct TThrowing : TCustomTRRequest {
        explicit TThrowing(bool& AFailed)
            : TCustomTRRequest(&RequestMan(), "FAKE", "1", "",
                               [&AFailed](TCustomRequest& r) { AFailed = r.IsFailed(); }) {}
        bool ProcessRequest() override {
            FReqId = 7;
            return true;
        }
        void ProcessResponse(int, const std::string&, const std::string&, int, const std::string&,
                             const std::string&, const std::string&, const std::string&) override {
            throw std::runtime_error("broken reply");
        }
    };
    bool failed = false;
    RequestMan().AddIdleList(std::make_unique<TThrowing>(failed));
    RunEventsFor(10);
    ReplyTr(7);
    EXPECT_TRUE(failed);
    EXPECT_EQ(RequestMan().ActiveCount(), 0);
}

// ---- through the host on the stand-in ----

class TDeposit : public TCustomTRRequest {
  public:
    TDeposit(const std::string& AAccNo, const std::string& APwd, TCustomRequestResponseEvent AEvent)
        : TCustomTRRequest(&RequestMan(), "SACA314Q1", "1", "", std::move(AEvent)) {
        NewInput(43);
        SetInputText(0, 11, AAccNo);
        SetInputPassword(11, APwd);
    }
    void ProcessResponse(int, const std::string&, const std::string& sData, int nDataLength,
                         const std::string&, const std::string&, const std::string&,
                         const std::string&) override {
        if (nDataLength <= 0) return;
        RespJO()["dprv"] = std::stoll(sData.substr(196, 18));
        DoResponse();
    }
};

class TQuote : public TCustomFIDRequest {
  public:
    TQuote(const std::string& ACode, TCustomRequestResponseEvent AEvent)
        : TCustomFIDRequest(&RequestMan(), std::move(AEvent)) {
        GID = "1000";
        FIDListArray = {"1", "2", "4", "1"};
        AddQueryPart("9030", ACode);
        AddQueryPart("9100", CustomCommAgent().GetMarketGB(ACode));
    }
    void ProcessResponse(const std::string&, const platform::kyobo::TFidRows& ARows, const std::string&,
                         const std::string&, const std::string&, const std::string&) override {
        if (ARows.empty()) return;
        RespJO() = RowToJson(ARows.back());
        DoResponse();
    }
};

struct TOutcome {
    int Calls = 0;
    bool Failed = false;
    std::string Code, Message;
    TJson JO;
};

TCustomRequestResponseEvent Record(TOutcome& AOut) {
    return [&AOut](TCustomRequest& r) {
        ++AOut.Calls;
        AOut.Failed = r.IsFailed();
        AOut.Code = r.RespErrorCode();
        AOut.Message = r.RespMessage();
        AOut.JO = r.RespJO();
    };
}

std::unique_ptr<TCustomOrderRequest> Order(TCustomRequestResponseEvent AEvent, int AQty = 1) {
    return std::make_unique<TCustomOrderRequest>(&RequestMan(), kAccount, kPassword, "005930", 2, 1, "2", 0,
                                                 AQty, 70000, "", TOrderTriggerType::ottManual, false, "", 0,
                                                 "", std::move(AEvent));
}

TEST(KyoboRequests, TrInputIsZeroFilledWithTheEncryptedPasswordAndFidKeysKeepTheirOrder) {
    TCustomCommAgent& host = FreshHost();
    ASSERT_TRUE(LogIn(host));
    TDeposit deposit("2001234560199999", "1234", nullptr);  // an over-long number is cut at its width
    ASSERT_EQ(deposit.InputData.size(), 43u);
    EXPECT_EQ(deposit.InputData.substr(0, 11), "20012345601");
    const std::string password = deposit.InputData.substr(11, 32);
    const std::string encrypted = host.CommAgent().Encrypt(1, "1234");
    EXPECT_NE(encrypted, "1234");
    EXPECT_LE(encrypted.size(), 32u);
    for (char c : encrypted) EXPECT_TRUE(c > 0x20 && c < 0x7F);
    EXPECT_EQ(password.substr(0, encrypted.size()), encrypted);
    EXPECT_EQ(password.substr(encrypted.size()), std::string(32 - encrypted.size(), '\0'))
        << "the rest of the field stays zero, not blank";
    EXPECT_LE(host.CommAgent().Encrypt(1, std::string(40, 'x')).size(), 32u);

    TCustomTRRequest text(&RequestMan(), "X", "1", "", nullptr);
    text.NewInput(6);
    text.SetInputText(1, 4, "가나");  // six UTF-8 bytes into four
    EXPECT_EQ(text.InputData, std::string("\0\xEA\xB0\x80\xEB\0", 6));
    text.SetInputText(5, 3, "");
    EXPECT_EQ(text.InputData.size(), 6u);

    TQuote quote("005930", nullptr);
    quote.AddQueryPart("9999", "a");
    quote.AddQueryPart("9030", "091990");  // replaced in place
    quote.AddQueryPart("9999", "");        // removed
    ASSERT_EQ(quote.KeyPartList().size(), 2u);
    EXPECT_EQ(quote.KeyPartList()[0], (std::pair<std::string, std::string>{"9030", "091990"}));
    EXPECT_EQ(quote.KeyString(), host.FidQueryKeyPart("9030", "091990") + host.FidQueryKeyPart("9100", "J"));
    EXPECT_EQ(quote.RowToJson({"005930", "삼성전자", "71000", "X"}),
              TJson::parse(R"({"1":"X","2":"삼성전자","4":"71000"})"));
}

TEST(KyoboRequests, TrAndFidRepliesReachTheirRequestsThroughTheHost) {
    TCustomCommAgent& host = FreshHost();
    ASSERT_TRUE(LogIn(host));
    TOutcome deposit, quote;
    RequestMan().AddIdleList(std::make_unique<TDeposit>(kAccount, kPassword, Record(deposit)));
    RequestMan().AddIdleList(std::make_unique<TQuote>("005930", Record(quote)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return deposit.Calls && quote.Calls; }));
    EXPECT_FALSE(deposit.Failed);
    EXPECT_EQ(deposit.JO["dprv"], 10000000);
    EXPECT_EQ(quote.JO["2"], "삼성전자");
    EXPECT_EQ(quote.JO["1"], "005930");
    EXPECT_EQ(RequestMan().ActiveCount(), 0);
}

// Each fault: the caller hears back once, with a failure, and no slot stays taken.
TEST(KyoboRequests, FaultsCompleteWithAFailureInsteadOfVanishing) {
    TCustomCommAgent& host = FreshHost();
    ASSERT_TRUE(LogIn(host));
    auto& test = host.CommAgent().Test();

    // A send the control refuses (id 0 or below).
    TOutcome refused;
    test.RefuseSends(1, -3);
    RequestMan().AddIdleList(std::make_unique<TDeposit>(kAccount, kPassword, Record(refused)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return refused.Calls > 0; }));
    EXPECT_TRUE(refused.Failed);
    EXPECT_EQ(refused.Code, "-3");
    EXPECT_EQ(RequestMan().ActiveCount(), 0);

    // An invalid order: nothing goes out, the caller is told.
    TOutcome invalid;
    auto order = Order(Record(invalid));
    order->SetIsValid(false);
    const int sentBefore = test.SentCount();
    RequestMan().AddIdleList(std::move(order));
    ASSERT_TRUE(ProcessEventsUntil([&] { return invalid.Calls > 0; }));
    EXPECT_TRUE(invalid.Failed);
    EXPECT_EQ(invalid.Code, kErrInvalid);
    EXPECT_EQ(test.SentCount(), sentBefore);
    // A query that can never be valid (as the order TRs without an input layout) is told as well.
    TOutcome never;
    auto query = std::make_unique<TDeposit>(kAccount, kPassword, Record(never));
    query->SetIsValid(false);
    RequestMan().AddIdleList(std::move(query));
    ASSERT_TRUE(ProcessEventsUntil([&] { return never.Calls > 0; }));
    EXPECT_EQ(never.Code, kErrInvalid);
    EXPECT_EQ(test.SentCount(), sentBefore);

    // A reply without data (TR and FID) still completes, as failed, with the broker's code.
    TOutcome emptyTr, emptyFid;
    test.EmptyReplies(2);
    RequestMan().AddIdleList(std::make_unique<TDeposit>(kAccount, kPassword, Record(emptyTr)));
    RequestMan().AddIdleList(std::make_unique<TQuote>("005930", Record(emptyFid)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return emptyTr.Calls && emptyFid.Calls; }));
    EXPECT_TRUE(emptyTr.Failed);
    EXPECT_EQ(emptyTr.Code, "99999");
    EXPECT_TRUE(emptyFid.Failed);
    // An unknown stock is answered without rows: completed, not lost.
    TOutcome unknown;
    RequestMan().AddIdleList(std::make_unique<TQuote>("999999", Record(unknown)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return unknown.Calls > 0; }));
    EXPECT_TRUE(unknown.Failed);

    // The connection goes while replies are outstanding: each completes as failed (an order as of
    // unknown outcome), the slots are free, and what waited goes out once the connection is back.
    host.PollConnection();  // the poll has seen the connection up
    test.HoldReplies(true);
    TOutcome lostQuery, lostOrder;
    RequestMan().AddIdleList(std::make_unique<TDeposit>(kAccount, kPassword, Record(lostQuery)));
    RequestMan().AddIdleList(Order(Record(lostOrder)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return RequestMan().ActiveCount() == 2; }));
    test.DropConnection();
    host.PollConnection();
    EXPECT_EQ(lostQuery.Calls, 1);
    EXPECT_TRUE(lostQuery.Failed);
    EXPECT_EQ(lostQuery.Code, kErrLostConnection);
    EXPECT_EQ(lostOrder.Calls, 1);
    EXPECT_TRUE(lostOrder.JO.value("OutcomeUnknown", false));
    EXPECT_EQ(RequestMan().ActiveCount(), 0);
    test.HoldReplies(false);
    RunEventsFor(30);
    EXPECT_EQ(lostQuery.Calls, 1) << "a reply lost with the connection never arrives late";
    test.RestoreConnection();
    TOutcome after;
    RequestMan().AddIdleList(std::make_unique<TDeposit>(kAccount, kPassword, Record(after)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return after.Calls > 0; }));
    EXPECT_FALSE(after.Failed);
}

TEST(KyoboRequests, AnOrderIsAnsweredByItsOrderTrWithTheBrokersCodes) {
    TCustomCommAgent& host = FreshHost();
    ASSERT_TRUE(LogIn(host));
    TOutcome accepted, refused;
    RequestMan().AddIdleList(Order(Record(accepted)));
    RequestMan().AddIdleList(Order(Record(refused), 1'000'000));  // more than the cash allows
    ASSERT_TRUE(ProcessEventsUntil([&] { return accepted.Calls && refused.Calls; }));
    EXPECT_FALSE(accepted.Failed);
    EXPECT_EQ(accepted.Code, "");
    EXPECT_FALSE(refused.Failed) << "a refusal is the broker's answer, not a failure of the layer";
    EXPECT_FALSE(refused.Code.empty());
    EXPECT_FALSE(refused.Message.empty());
}

}  // namespace
}  // namespace varnok::kyobo
