// The request queue against the broker library stand-in: requests wait for the login and leave orders
// first, each kind oldest first; the same query asked again while one waits rides on it while orders never
// do; the library's request-count refusal is retried and other refusals drop the request; answers, errors
// and stale requests free it; no request leaves without its one callback.

#include "kit/BrokerStandIns.h"

namespace varnok::vuzizu {
namespace {

using namespace testkit;

// A request that sets its inputs as texts in "InBlock1" and keeps what it was answered.
class TTestRequest final : public TRequest {
  public:
    TTestRequest(const std::string& ADSOId, TReqType AReqType, const json& AInputs,
                 std::vector<std::string>& ALog, std::string AName)
        : FLog(ALog), FName(std::move(AName)) {
        FDSOId = ADSOId;
        FReqType = AReqType;
        for (auto it = AInputs.begin(); it != AInputs.end(); ++it) FReqJO[it.key()] = *it;
        FOnRequestResponse = [this](TRequest& R) {
            FLog.push_back(R.IsError()
                               ? FName + ":error:" + std::to_string(R.ErrorCode()) + ":" + R.ErrorMsg()
                               : FName + ":" + R.RespJO().dump());
        };
    }
    void PrepareRequest() override {
        for (auto it = FReqJO.begin(); it != FReqJO.end(); ++it) {
            if (it->is_string())
                VuzizuApi().SetTRFieldString(FDSOId, "InBlock1", it.key(), it->get<std::string>(), 0);
            else
                VuzizuApi().SetTRFieldLong(FDSOId, "InBlock1", it.key(), it->get<int32_t>(), 0);
        }
    }
    void ProcessResponse() override {
        if (FDSOId == "215001")
            UpdateJODouble(&FRespJO, FDSOId, "OutBlock1", "max_amt", 0);
        else
            FRespJO["on"] =
                GetOrderNoFromRespMsg(VuzizuLib().GetTRFieldStringEx2(FDSOId, "OutBlock1", "msg", 0));
        FIsReqDone = true;
        FNextReqId = -1;
        DoRequestResponse();
    }

  private:
    std::vector<std::string>& FLog;
    std::string FName;
};

struct QueueFixture : ::testing::Test {
    VuzizuStandIn StandIn;
    std::vector<std::string> Log;

    void Query(const std::string& AName, const std::string& AAccount, const std::string& APassword = "0000",
               const std::string& ACode = "005930") {
        Requests().Request(std::make_unique<TTestRequest>(
            "215001", TReqType::rtAccount,
            json{{"acnt_aid", AAccount}, {"passwd", APassword}, {"jong_code", ACode}, {"cdt_tp", "00"}}, Log,
            AName));
    }
    void Order(const std::string& AName, int APrice = 71000, const std::string& APassword = "0000") {
        Requests().Request(std::make_unique<TTestRequest>("100001", TReqType::rtOrder,
                                                          json{{"acnt_aid", kAccount1},
                                                               {"passwd", APassword},
                                                               {"meme_gubun", "01"},
                                                               {"jong_code", "005930"},
                                                               {"order_cnt", 1},
                                                               {"order_price", APrice},
                                                               {"jumun_condition", "00"}},
                                                          Log, AName));
    }
    bool WaitFor(size_t ACount) {
        return ProcessEventsUntil([&] { return Log.size() >= ACount; }, 20000);
    }
    // Whether every reply the library still held has come, with a moment after it for what it sets off.
    bool HeldRepliesCame() {
        const auto none = [this] { return StandIn.Control({{"cmd", "state"}})["queued"] == 0; };
        ProcessEventsUntil(none, 20000);
        ProcessEventsUntil([] { return false; }, 300);
        return none();
    }
};

TEST_F(QueueFixture, WaitsForLoginSendsOrdersFirstEachOldestFirstAndAsksTheSameQueryOnce) {
    Query("q1", kAccount1);
    Query("q2", kAccount2, "1111");
    Order("o1");
    Order("o2");             // the same order again: both go out
    Query("q3", kAccount1);  // rides on q1: asked once, at q1's place, and both hear its answer
    EXPECT_EQ(Requests().WaitingList().Count(), 4u);
    ASSERT_TRUE(StandIn.LogIn());
    ASSERT_TRUE(WaitFor(5));
    EXPECT_EQ(Log, (std::vector<std::string>{"o1:{\"on\":1}", "o2:{\"on\":2}", "q1:{\"max_amt\":49858000.0}",
                                             "q3:{\"max_amt\":49858000.0}", "q2:{\"max_amt\":1000.0}"}));
    // Every answer released in the library and every request freed.
    EXPECT_EQ(StandIn.Control({{"cmd", "sizes"}})["answers"], 0);
    EXPECT_EQ(Requests().ActiveList().Count(), 0u);
    EXPECT_EQ(Requests().WaitingList().Count(), 0u);
    EXPECT_EQ(StandIn.Control({{"cmd", "inputs"}, {"dso", "100001"}})["InBlock1"][0]["order_price"], 71000);
}

// The program's own queries waiting, then an order: the order goes out first at the next pass, so that
// no query uses up the library's request count before it.
TEST_F(QueueFixture, AnOrderGoesAheadOfTheQueriesWaitingForTheNextPass) {
    for (const char* code : {"005930", "091990", "069500", "900110", "530001"})
        Query(std::string("q") + code, kAccount1, "0000", code);
    Order("order");
    ASSERT_EQ(Requests().WaitingList().Count(), 6u);
    ASSERT_TRUE(StandIn.LogIn());
    ASSERT_TRUE(WaitFor(6));
    EXPECT_EQ(Log[0], "order:{\"on\":1}") << testing::PrintToString(Log);
    for (size_t i = 1; i < Log.size(); ++i) EXPECT_EQ(Log[i].rfind("q", 0), 0u) << Log[i];
}

TEST_F(QueueFixture, RefusedSendsAreRetriedOnTheCountLimitAndDroppedOtherwise) {
    ASSERT_TRUE(StandIn.LogIn());
    LogCapture capture;
    // The count limit: the request waits and goes out at a later pass.
    StandIn.Control({{"cmd", "fault"}, {"kind", "refuse"}, {"code", 301}});
    Query("limited", kAccount1);
    EXPECT_EQ(Requests().WaitingList().Count(), 1u);
    ASSERT_TRUE(WaitFor(1));
    EXPECT_EQ(Log[0].rfind("limited:{", 0), 0u);

    // Any other refusal drops the request with its one callback and the library's text, its own or the
    // one it gives for an unknown code.
    const struct {
        const char* Name;
        bool IsOrder;
        int Code;
        const char* Text;
        const char* Heard;
    } refusals[] = {
        {"query", false, 303, "", "query:error:303:알 수 없는 오류입니다.(303)"},
        {"order", true, 304, "", "order:error:304:알 수 없는 오류입니다.(304)"},
        {"reasoned", false, 302, "조회 전송 불가", "reasoned:error:302:조회 전송 불가"},
        {"refused", true, 302, "주문 전송 불가", "refused:error:302:주문 전송 불가"},
    };
    std::vector<std::string> heard = {Log[0]};
    for (const auto& r : refusals) {
        StandIn.Control({{"cmd", "fault"}, {"kind", "refuse"}, {"code", r.Code}, {"text", r.Text}});
        if (r.IsOrder)
            Order(r.Name);
        else
            Query(r.Name, kAccount1);
        heard.push_back(r.Heard);
    }
    ASSERT_TRUE(WaitFor(heard.size()));
    ProcessEventsUntil([] { return false; }, 700);  // one more pass: nothing is resent
    EXPECT_EQ(Log, heard);
    EXPECT_EQ(capture.CountPrefix("부지주_DSO_FAIL>전송 실패|ReqType=2|DSOId=215001|"), 2);
    EXPECT_EQ(capture.CountPrefix("부지주_DSO_FAIL>전송 실패|ReqType=0|DSOId=100001|"), 2);
    EXPECT_EQ(Requests().WaitingList().Count() + Requests().ActiveList().Count(), 0u);
}

TEST_F(QueueFixture, ErrorsReachTheCallbackAndTheSessionEndClosesTheMarket) {
    ASSERT_TRUE(StandIn.LogIn());
    LogCapture capture;
    VuzizuLib().SetMarketStatus(TMarketStatus::msOpened);
    StandIn.Control({{"cmd", "fault"}, {"kind", "error"}, {"code", 104}});
    Query("timeout", kAccount1);
    ASSERT_TRUE(WaitFor(1));
    Order("badpassword", 71000, "9999");  // the exchange refuses
    ASSERT_TRUE(WaitFor(2));
    EXPECT_EQ(VuzizuLib().MarketStatus(), TMarketStatus::msOpened);
    StandIn.Control(
        {{"cmd", "fault"}, {"kind", "error"}, {"code", 201}, {"text", "정규매매장이 종료되었습니다."}});
    Order("late");
    ASSERT_TRUE(WaitFor(3));
    EXPECT_EQ(Log, (std::vector<std::string>{"timeout:error:104:응답 시간이 초과되었습니다.",
                                             "badpassword:error:201:계좌 비밀번호가 일치하지 않습니다.",
                                             "late:error:201:정규매매장이 종료되었습니다."}));
    EXPECT_EQ(VuzizuLib().MarketStatus(), TMarketStatus::msClosed);
    EXPECT_TRUE(capture.Has("부지주_DSO_FAIL>=============> 타임아웃|Seq="));
    EXPECT_EQ(
        capture.Count("|DSOId=100001|DSODesc=현금매수|Msg=\"[100001] 현금매수\" 요청이 실패하였습니다.|"), 2);
}

TEST_F(QueueFixture, StaleRequestsHearBackOnceQueriesFirstAndOrdersSayTheOutcomeIsUnknown) {
    FakeClock clock(EncodeDateTime(2026, 3, 5, 10, 0, 0));
    ASSERT_TRUE(StandIn.LogIn());
    LogCapture capture;
    std::vector<bool> reports;
    Requests().OnStaleRequests = [&](bool AIsStaled) { reports.push_back(AIsStaled); };
    Requests().SetStaleIntervalSec(5000);
    Requests().CheckProcessStaleRequests();  // the first check reports at once
    reports.clear();

    StandIn.Control({{"cmd", "fault"}, {"kind", "late"}, {"ms", 1500}});
    Order("order");
    StandIn.Control({{"cmd", "fault"}, {"kind", "late"}, {"ms", 1500}});
    Query("query", kAccount1);
    ASSERT_EQ(Requests().ActiveList().Count(), 2u);
    clock.AdvanceMs(4999);
    Requests().CheckProcessStaleRequests();
    EXPECT_EQ(Requests().ActiveList().Count(), 2u);
    clock.AdvanceMs(1);
    Requests().CheckProcessStaleRequests();
    EXPECT_EQ(Requests().ActiveList().Count(), 0u);
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(capture.CountPrefix("부지주_지연>지연된 요청|StaleCount=2|Total=2|"), 1);
    const std::vector<std::string> ends = {std::string("query:error:-1:") + TRequests::kQueryStale,
                                           std::string("order:error:-1:") + TRequests::kOrderOutcomeUnknown};
    EXPECT_EQ(Log, ends);
    // The late answers come and find nothing to answer.
    ASSERT_TRUE(HeldRepliesCame());
    EXPECT_EQ(Log, ends);

    // Without traffic the subscriber hears "not stale" every 1.5 intervals.
    clock.AdvanceMs(7499);
    Requests().CheckProcessStaleRequests();
    EXPECT_EQ(reports.size(), 1u);
    clock.AdvanceMs(1);
    Requests().CheckProcessStaleRequests();
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

// An answer and an error that come after their requests went stale answer nobody: each says so once with
// what it answered, and the library gets back what it held for it.
TEST_F(QueueFixture, ALateAnswerIsLoggedOnceAndItsDataGivenBack) {
    FakeClock clock(EncodeDateTime(2026, 3, 5, 10, 0, 0));
    ASSERT_TRUE(StandIn.LogIn());
    Requests().SetStaleIntervalSec(5000);
    const json before = StandIn.Control({{"cmd", "sizes"}});
    LogCapture capture;
    StandIn.Control({{"cmd", "fault"}, {"kind", "late"}, {"ms", 1500}});
    Query("answered late", kAccount1);
    ASSERT_EQ(Requests().ActiveList().Count(), 1u);
    clock.AdvanceMs(5000);
    Requests().CheckProcessStaleRequests();
    StandIn.Control({{"cmd", "fault"}, {"kind", "error"}, {"code", 201}, {"ms", 1500}, {"text", "실패"}});
    Query("failed late", kAccount2, "1111");
    ASSERT_TRUE(ProcessEventsUntil([] { return Requests().ActiveList().Count() == 1; }));
    clock.AdvanceMs(5000);
    Requests().CheckProcessStaleRequests();
    ASSERT_EQ(Requests().ActiveList().Count(), 0u);
    const std::vector<std::string> ends = {std::string("answered late:error:-1:") + TRequests::kQueryStale,
                                           std::string("failed late:error:-1:") + TRequests::kQueryStale};
    EXPECT_EQ(Log, ends);

    ASSERT_TRUE(HeldRepliesCame());
    EXPECT_EQ(Log, ends);
    EXPECT_EQ(capture.CountPrefix("부지주_DSO_FAIL>요청 없는 응답 버림|ReqId="), 1);
    EXPECT_EQ(capture.CountPrefix("부지주_DSO_FAIL>요청 없는 오류 버림|ReqId="), 1);
    EXPECT_EQ(capture.Count("|DSOId=215001|"), 2) << "each names its request";
    EXPECT_EQ(capture.Count("|ErrorType=201|Msg=실패"), 1);
    const json after = StandIn.Control({{"cmd", "sizes"}});
    EXPECT_EQ(after["answers"], before["answers"]);
    EXPECT_EQ(after["error_texts"], before["error_texts"]);
}

// Whoever asked hears back once, queries before orders so that an order's outcome is the last word; the
// waiting ones never go out, and the replies the library still gives answer nobody.
TEST_F(QueueFixture, ALostConnectionEndsEveryRequestOnceQueriesFirst) {
    ASSERT_TRUE(StandIn.LogIn());
    StandIn.Control({{"cmd", "fault"}, {"kind", "late"}, {"ms", 60000}});
    Order("sent");
    StandIn.Control({{"cmd", "fault"}, {"kind", "late"}, {"ms", 60000}});
    Query("query", kAccount1);
    ASSERT_EQ(Requests().ActiveList().Count(), 2u);
    VuzizuLib().SetIsLoggedin(false);  // the next ones wait
    Order("waiting", 70000);
    Query("waitingquery", kAccount2, "1111");
    StandIn.Control({{"cmd", "system"}, {"code", 34}});
    ASSERT_TRUE(WaitFor(4));
    VuzizuLib().SetIsLoggedin(true);
    const std::vector<std::string> ends = {std::string("query:error:-1:") + TRequests::kQueryUnanswered,
                                           std::string("waitingquery:error:-1:") + TRequests::kQueryNotSent,
                                           std::string("sent:error:-1:") + TRequests::kOrderOutcomeUnknown,
                                           std::string("waiting:error:-1:") + TRequests::kOrderNotSent};
    EXPECT_EQ(Log, ends);
    EXPECT_EQ(Requests().WaitingList().Count() + Requests().ActiveList().Count(), 0u);
    StandIn.Control({{"cmd", "release"}});  // the held replies come now
    Requests().CheckProcessRequests();
    EXPECT_TRUE(HeldRepliesCame());
    EXPECT_EQ(Log, ends);
    EXPECT_EQ(StandIn.Control({{"cmd", "inputs"}, {"dso", "100001"}})["InBlock1"][0]["order_price"], 71000)
        << "the waiting order never went out";
    EXPECT_EQ(StandIn.Control({{"cmd", "inputs"}, {"dso", "215001"}})["InBlock1"][0]["acnt_aid"], kAccount1)
        << "the waiting query never went out";
}

// The link dropped and the user logs in again before the library says it is back: what was asked
// meanwhile ends with the library it went to, whose request ids the next library gives out again.
TEST_F(QueueFixture, AnUnloadAfterADropEndsWhatWasAskedMeanwhile) {
    ASSERT_TRUE(StandIn.LogIn());
    StandIn.Control({{"cmd", "system"}, {"code", 34}});
    ASSERT_TRUE(ProcessEventsUntil([] { return !VuzizuLib().IsHtsConnected(); }, 20000));
    StandIn.Control({{"cmd", "fault"}, {"kind", "late"}, {"ms", 60000}});
    Query("meanwhile", kAccount1);
    ASSERT_EQ(Requests().ActiveList().Count(), 1u);
    VuzizuLib().UnloadLib();
    ProcessEventsUntil([] { return false; }, 300);
    EXPECT_EQ(Log,
              std::vector<std::string>{std::string("meanwhile:error:-1:") + TRequests::kQueryUnanswered});
    EXPECT_EQ(Requests().WaitingList().Count() + Requests().ActiveList().Count(), 0u);
}

TEST(RequestBasics, OrderNumbersFromReplyTexts) {
    const struct {
        const char* Text;
        int No;
    } cases[] = {{"주문이 접수되었습니다: 12345", 12345},
                 {"접수: 1: 77", 77},
                 {"no number", 0},
                 {"끝:", 0},
                 {"x: 12a", 0}};
    for (const auto& c : cases) EXPECT_EQ(TRequest::GetOrderNoFromRespMsg(c.Text), c.No) << c.Text;
}

}  // namespace
}  // namespace varnok::vuzizu
