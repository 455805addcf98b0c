// The trading core's lifecycle, login and account password check, driven through the scripted broker.

#include <gtest/gtest.h>

#include "kit/FakeOpenApiCore.h"
#include "kit/Kit.h"
#include "kit/OpenApiEventRecorder.h"

namespace varnok {
namespace {

using testkit::FakeAnswer;

// Gives "id=1" for a true value and "id=0" for a false one. With the recorder's name and type in
// front, EventID 1 with a true value reads "Simple|etNone|1=1", the form the tests compare.
std::string SimpleKey(const openapi::TSimpleEventData& AData) {
    return std::to_string(AData.EventID) + "=" + (AData.Value ? "1" : "0");
}

// Members are destroyed in reverse order, so the fixture lets go of the core first, while its
// broker and clock still exist. Keep the core declared last.
class OpenApiCoreTest : public ::testing::Test {
  protected:
    // The start line in the log is matched with this exact time in it, so changing the time means
    // changing that text too.
    testkit::FakeClock clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
    std::shared_ptr<testkit::FakeBroker> broker = std::make_shared<testkit::FakeBroker>();
    TOpenApiCoreRef<testkit::FakeOpenApiCore> core;

    // The core gets whichever broker the fixture holds at this moment, so a test that wants a
    // fresh broker must replace it before calling this. The new core is built before the old
    // reference is dropped, which is why the loops reset the core at the end of each round.
    void Make(TOpenApiType AType = TOpenApiType::oatVuzizu) { core = testkit::NewFakeCore(broker, AType); }
};

TEST_F(OpenApiCoreTest, ConstructionCallsTheBrokerAndSetsTheDefaults) {
    struct Case {
        TOpenApiType Type;
        int ShortMs;
    };
    // Only oatVuzizu expects the short 250 ms interval. The other types, oatNone included, expect
    // 1000 ms.
    for (const Case c : {Case{TOpenApiType::oatVuzizu, 250}, Case{TOpenApiType::oatKiwoom, 1000},
                         Case{TOpenApiType::oatKyobo, 1000}, Case{TOpenApiType::oatNone, 1000}}) {
        // One broker serves all four rounds, and the call list is compared whole. Without this,
        // the second round would still hold the first round's two calls.
        broker->ClearCalls();
        Make(c.Type);
        SCOPED_TRACE(TOpenApiTypeHelper::IdText(c.Type));
        EXPECT_EQ(broker->Calls, (std::vector<std::string>{"InitSupports", "LoadLib"}));
        EXPECT_TRUE(core->IsLibLoaded());
        EXPECT_FALSE(core->Active());
        EXPECT_EQ(core->StaleRequestsInterval(), 20000);
        EXPECT_EQ(core->StartTime(), clock.Now());
        EXPECT_TRUE(core->Options().IncludeFee);
        EXPECT_FALSE(core->Options().BlockDealHogaEnabled);
        EXPECT_TRUE(core->ReqTRTypes().Contains(TReqTRType::trJango));
        EXPECT_TRUE(core->ReqTRTypes().Contains(TReqTRType::trHistory));
        EXPECT_EQ(core->JangoMicheTimer().interval(), c.ShortMs);
        EXPECT_EQ(core->JangoMicheTimerLong().interval(), 10000);
        EXPECT_EQ(core->BuyingAmtClearTimer().interval(), 500);
        EXPECT_EQ(core->CloseCheItemsTimer().interval(), 500);
        // Construction sets the intervals but starts neither timer. The long one is expected to
        // run only once an account password has been verified.
        EXPECT_FALSE(core->JangoMicheTimer().isActive() || core->JangoMicheTimerLong().isActive());
        EXPECT_EQ(core->MarketStatus(), TMarketStatusEx::msOpen);
        EXPECT_EQ(core->LocalMarketStatusSchedules().Count(), 5u);
        core.reset();
    }
}

TEST_F(OpenApiCoreTest, ActiveStartsOnceAndStopsOnce) {
    Make();
    testkit::OpenApiEventRecorder events;
    events.Watch<openapi::TSimpleEventData>("Simple", SimpleKey);
    testkit::LogCapture log;
    core->SetActive(true);
    // Repeating the current state must do nothing: the start line is still logged once and no
    // second event is posted. The same holds for the repeated stop below.
    core->SetActive(true);
    EXPECT_TRUE(core->Active());
    EXPECT_EQ(log.Count("자동매매|시작|UID=@vuzizu|시간=2024-03-05 10:00:00|"), 1);
    core->SetActive(false);
    core->SetActive(false);
    // The event with id 1 carries the new state as its value, 1 after the start and 0 after the
    // stop.
    EXPECT_EQ(events.Texts(), (std::vector<std::string>{"Simple|etNone|1=1", "Simple|etNone|1=0"}));
    EXPECT_EQ(log.Count("자동매매|중지|"), 1);

    // a broker that refuses to start or stop keeps the core as it is
    broker->CanStart = false;
    core->SetActive(true);
    EXPECT_FALSE(core->Active());
    broker->CanStart = true;
    core->SetActive(true);
    broker->CanStop = false;
    core->SetActive(false);
    EXPECT_TRUE(core->Active());
    // Two events came from the first start and stop, and the accepted start added the third. The
    // refused start and the refused stop posted nothing.
    EXPECT_EQ(events.Count(), 3u);
}

TEST_F(OpenApiCoreTest, FullUserIds) {
    struct Case {
        std::string Id;
        TOpenApiType Type;
        std::string Full;
    };
    // The suffix comes from the type, with "@system" for oatNone. An id that already has an "@"
    // part keeps it, so "abc@else" does not become "abc@else@kiwoom".
    for (const Case& c :
         {Case{"abc", TOpenApiType::oatKiwoom, "abc@kiwoom"},
          Case{"abc", TOpenApiType::oatVuzizu, "abc@vuzizu"},
          Case{"abc", TOpenApiType::oatKyobo, "abc@kyobo"}, Case{"abc", TOpenApiType::oatNone, "abc@system"},
          Case{"abc@else", TOpenApiType::oatKiwoom, "abc@else"}})
        EXPECT_EQ(TOpenApiCore::GetFullUserIdEx(c.Id, c.Type), c.Full);
    EXPECT_TRUE(TOpenApiCore::IsSuperAdminId("root@system"));
    // Text after "@system" must make the check fail, so matching only the beginning of the id
    // would be too loose.
    EXPECT_FALSE(TOpenApiCore::IsSuperAdminId("root@system.x"));
    Make(TOpenApiType::oatKiwoom);
    EXPECT_EQ(core->FormatTradeDate(EncodeDateTime(2025, 1, 2)), "20250102");
}

TEST_F(OpenApiCoreTest, SuccessfulLoginPostsInOrderAndLogsNoPassword) {
    Make();
    // With both loads answered inside their own calls, only the login answer waits in the broker.
    // One Deliver() therefore returns 1 and runs the whole chain through to the callback.
    broker->Answers["InternalLoadAccounts"] = FakeAnswer::AtOnce;
    broker->Answers["InternalLoadTradeItems"] = FakeAnswer::AtOnce;
    // Events and the final callback go into the same list, because their order relative to each
    // other is what gets compared.
    std::vector<std::string> seq;
    testkit::OpenApiEventRecorder events;
    events
        .Watch<TLoginRespHTS>("Resp",
                              [](const TLoginRespHTS& r) {
                                  // The response event does carry the login request with both
                                  // passwords. The rule tested here is that they stay out of the
                                  // log, not out of the event.
                                  return std::string(r.IsSuccess ? "ok|" : "fail|") + r.LoginReq.UserId +
                                         "|" + r.LoginReq.UserPwd + "|" + r.LoginReq.CertPwd;
                              })
        .Watch<openapi::TSimpleEventData>("Simple", SimpleKey)
        .Watch<openapi::TLoginResult>(
            "Result", [](const openapi::TLoginResult& r) { return r.IsSuccess ? "ok" : "fail"; });
    events.SetOnEvent([&](const testkit::OpenApiEventRecorder::Entry& e) { seq.push_back(e.Text()); });
    testkit::LogCapture log;

    core->RequestLogin(TLoginInfo::Create("hong", "pw-SECRET", "cert-SECRET", TOpenApiServerType::stMock,
                                          false, false, false),
                       [&](const void* ASender) { seq.push_back(ASender == core.get() ? "done" : "done?"); });
    EXPECT_TRUE(seq.empty()) << "the broker answers after the call";
    EXPECT_EQ(broker->Deliver(), 1);
    // The login response comes first, then the simple events 2 and 3, then the result, and the
    // caller's callback last, with the core itself as sender.
    EXPECT_EQ(seq, (std::vector<std::string>{"Resp|etNone|ok|hong|pw-SECRET|cert-SECRET", "Simple|etNone|2=1",
                                             "Simple|etNone|3=1", "Result|etNone|ok", "done"}));
    EXPECT_EQ(core->HTSLoginInfo().UserName, "홍길동");
    EXPECT_EQ(core->FullUserId(), "hong@vuzizu");
    EXPECT_EQ(broker->Calls.back(), "InternalLoadTradeItems");
    // Both passwords contain the word SECRET, so one search per line covers the two of them.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

// A login can fail in two ways: the broker reports an error, or it reports success for a
// certificate login but leaves the user id empty. In the second case the core turns success into
// failure, keeps the reported code 7 and supplies its own text.
TEST_F(OpenApiCoreTest, FailedAndUnidentifiedCertificateLogins) {
    struct Case {
        const char* Name;
        bool CertLogin;
        openapi::TLoginResult Reported;
        std::string HtsUser;
        int Code;
        std::string Text;
    };
    const Case cases[] = {
        {"broker failure", false, {false, -101, "비밀번호 오류"}, "hong", -101, "비밀번호 오류"},
        {"certificate user unknown",
         true,
         {true, 7, ""},
         "",
         7,
         "인증서 로그인 사용자의 정보를 확인할 수 없습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new broker for each round keeps the login result, the user id and the call counts of
        // one case out of the next.
        broker = std::make_shared<testkit::FakeBroker>();
        Make();
        broker->LoginResult = c.Reported;
        broker->HTSLoginInfo.UserId = c.HtsUser;
        testkit::OpenApiEventRecorder events;
        std::vector<TLoginRespHTS> resps;
        std::vector<openapi::TLoginResult> results;
        events.Watch<TLoginRespHTS>("Resp", [&](const TLoginRespHTS& r) {
            resps.push_back(r);
            return "";
        });
        events.Watch<openapi::TLoginResult>("Result", [&](const openapi::TLoginResult& r) {
            results.push_back(r);
            return "";
        });
        int done = 0;
        core->RequestLogin(
            TLoginInfo::Create("hong", "pw", "", TOpenApiServerType::stMock, false, c.CertLogin, false),
            [&](const void*) { ++done; });
        broker->Deliver();
        // This has to stop the test on a mismatch, since the lines below read element 0.
        ASSERT_EQ(resps.size(), 1u);
        EXPECT_FALSE(resps[0].IsSuccess);
        EXPECT_EQ(resps[0].ErrorCode, c.Code);
        EXPECT_EQ(resps[0].FailText, c.Text);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results[0].IsSuccess);
        EXPECT_EQ(results[0].ErrorMsg, c.Text);
        // The callback runs once on failure too, so a caller waiting for it is not left hanging.
        EXPECT_EQ(done, 1);
        EXPECT_EQ(broker->CallCount("InternalLoadAccounts"), 0) << "nothing is loaded after a failed login";
        core.reset();
    }
}

TEST_F(OpenApiCoreTest, VerifiedPasswordStartsTheAccountQueries) {
    for (const TOpenApiType type : {TOpenApiType::oatVuzizu, TOpenApiType::oatKiwoom}) {
        SCOPED_TRACE(TOpenApiTypeHelper::IdText(type));
        broker = std::make_shared<testkit::FakeBroker>();
        Make(type);
        core->RequestLogin(
            TLoginInfo::Create("hong", "pw", "", TOpenApiServerType::stMock, false, false, false), nullptr);
        broker->Deliver();
        testkit::AddAccount(*core, "1111-01");
        testkit::AddAccount(*core, "2222-02");
        // Drops the calls made by the login, so the list compared below begins with the password
        // check.
        broker->ClearCalls();
        testkit::OpenApiEventRecorder events;
        events.Watch<TAcctPwdOutParams>("Pwd", [](const TAcctPwdOutParams& o) {
            return o.InParams.AcctNo + (o.IsVerified ? "|ok" : "|no");
        });
        testkit::LogCapture log;

        core->VerifyAcctPwd(TAcctPwdInParams{"2222-02", "acct-SECRET", false, true});
        EXPECT_FALSE(core->IsDefaultAcctPwdVerified()) << "nothing changes before the broker answers";
        broker->Deliver();
        EXPECT_EQ(core->Accounts().DefaultAcctNo(), "2222-02");
        EXPECT_TRUE(core->IsDefaultAcctPwdVerified());
        EXPECT_EQ(core->Accounts().DefaultAcctPwd(), "acct-SECRET");
        // The full id is built from the login's user id and the core's type, so it is
        // "hong@vuzizu" in the first round and "hong@kiwoom" in the second.
        EXPECT_EQ(core->UserValues().FullUserId, TOpenApiCore::GetFullUserIdEx("hong", type));
        EXPECT_EQ(core->UserValues().AcctNo, "2222-02");
        EXPECT_TRUE(core->JangoMicheTimerLong().isActive());
        // The account's figures in one round of its queries, at once.
        EXPECT_FALSE(core->JangoMicheTimer().isActive());
        // The whole list is compared, so a query that is sent twice or out of order fails the test
        // as well as a missing one.
        EXPECT_EQ(broker->Calls,
                  (std::vector<std::string>{"InternalVerifyAcctPwd|2222-02", "InternalRequestTodaySummary",
                                            "InternalRequestJango", "InternalRequestDepositInfo"}));
        // Both queries must name the account just verified. The core therefore has to switch the
        // default account before it sends them.
        EXPECT_EQ(broker->AccountQueries, (std::vector<std::string>{"InternalRequestJango|2222-02",
                                                                    "InternalRequestDepositInfo|2222-02"}));
        EXPECT_EQ(events.Texts(), (std::vector<std::string>{"Pwd|etNone|2222-02|ok"}));
        EXPECT_TRUE(
            log.Has(">계좌확인|아이디=" + TOpenApiCore::GetFullUserIdEx("hong", type) + "|계좌번호=2222-02"));
        for (const auto& line : log.Lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        core.reset();
    }
}

TEST_F(OpenApiCoreTest, RejectedPasswordStillChangesTheDefaultAccount) {
    Make();
    testkit::AddAccount(*core, "1111-01");
    testkit::AddAccount(*core, "2222-02");
    // The first account added is the default until a password check names another one.
    EXPECT_EQ(core->Accounts().DefaultAcctNo(), "1111-01");
    broker->PwdVerified = false;
    core->VerifyAcctPwd(TAcctPwdInParams{"2222-02", "wrong", false, true});
    broker->Deliver();
    EXPECT_EQ(core->Accounts().DefaultAcctNo(), "2222-02");
    // The rejected password is stored as well. A non-empty password is thus no sign of a usable
    // account; IsDefaultAcctPwdVerified() is what tells the two apart.
    EXPECT_EQ(core->Accounts().DefaultAcctPwd(), "wrong");
    EXPECT_FALSE(core->IsDefaultAcctPwdVerified());
    EXPECT_FALSE(core->JangoMicheTimerLong().isActive());
    EXPECT_EQ(broker->Calls.back(), "InternalVerifyAcctPwd|2222-02") << "no account query follows";
    // The user values take their account number only from a successful check, unlike the default
    // account, which has already moved.
    EXPECT_TRUE(core->UserValues().AcctNo.empty());
}

TEST_F(OpenApiCoreTest, IncorrectPasswordForgetsItStopsAndTellsTheScreens) {
    Make();
    testkit::AddAccount(*core, "1111-01");
    // The account has to be unlocked and the core started first, otherwise the checks for a
    // cleared password and a stopped core would pass without anything having happened.
    testkit::UnlockAccount(*core, "1111-01", "1234");
    core->SetActive(true);
    std::vector<std::string> messages;
    // An empty object whose address serves as the subscriber's key, used both to register and to
    // unregister.
    struct Sink {
    } sink;
    OpenApiEvents().RegisterSubscriber<TOpenApiEvent<TSimpleJOEvent>>(
        &sink, [&](const TOpenApiEvent<TSimpleJOEvent>& AEvent) {
            messages.push_back(std::to_string(AEvent.Data().EventID) + "|" + JsonToText(*AEvent.Data().JO));
        });
    core->ProcessIncorrectPassword("비밀번호가 일치하지 않습니다");
    // The handler refers to local variables of this test, so it must be removed before they go out
    // of scope.
    OpenApiEvents().Unregister(&sink);
    EXPECT_FALSE(core->IsDefaultAcctPwdVerified());
    EXPECT_TRUE(core->Accounts().DefaultAcctPwd().empty());
    // Only the password and its verified state are cleared. The choice of account stays.
    EXPECT_EQ(core->Accounts().DefaultAcctNo(), "1111-01");
    EXPECT_FALSE(core->Active());
    EXPECT_EQ(messages, (std::vector<std::string>{"70|{\"msg\":\"비밀번호가 일치하지 않습니다\"}"}));
}

TEST_F(OpenApiCoreTest, AnswersAfterTheCoreIsFreedAreDropped) {
    Make();
    testkit::AddAccount(*core, "1111-01");
    testkit::UnlockAccount(*core, "1111-01", "1234");
    // Shared by the login, balance and order callbacks. The password check takes no callback, so
    // four requests can raise this to three at most.
    int calls = 0;
    core->RequestLogin(TLoginInfo::Create("hong", "pw", "", TOpenApiServerType::stMock, false, false, false),
                       [&](const void*) { ++calls; });
    core->RequestJango(core->Accounts().DefaultAcctNo(), [&](const void*) { ++calls; });
    core->RequestOrderBuy("005930", 1, 70000, TOrderContractType::ctLimit, TMoneyType::mCash,
                          [&](const void*, const TRequestOrderRespParams&) { ++calls; });
    core->VerifyAcctPwd(TAcctPwdInParams{"1111-01", "1234", false, false});
    ASSERT_EQ(broker->Pending(), 4u);
    // Watching starts after the requests are made, so the count covers only what is posted from
    // the core's release onwards.
    testkit::OpenApiEventRecorder events;
    events.Watch<openapi::TSimpleEventData>("Simple").Watch<TDisplayLog>("Display");
    testkit::LogCapture log;
    core.reset();
    // The fixture still holds the broker, which outlives the core here and must no longer point to
    // it.
    EXPECT_EQ(broker->Core(), nullptr);
    // The order alone was answered as the core let go (its outcome unknown, on the message line).
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(events.Count(), 1u);
    // The broker still delivers all four answers, and the core's side drops them. Neither the
    // callback count nor the event count may move after this.
    EXPECT_EQ(broker->Deliver(), 4);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(events.Count(), 1u);
    // Each dropped answer leaves an error line, including the order's, although its callback has
    // already run.
    EXPECT_EQ(log.Count("Error>TOpenApiCore."), 4);
    EXPECT_EQ(log.Count("|broker answer dropped|the core is gone"), 4);
}

TEST_F(OpenApiCoreTest, TheCurrentCoreIsTheTradingCoreUntilItIsFreed) {
    Make();
    // Building a core does not make it the current one; that takes the explicit call below.
    EXPECT_EQ(CurrentCore(), nullptr);
    SetCurrentOpenApiCore(core);
    EXPECT_EQ(CurrentCore(), core);
    testkit::AddTradeItem(*core, "005930", "삼성전자", 70000);
    EXPECT_EQ(CurrentTradeItems()->GetItemName("005930"), "삼성전자");
    // the tick-size rules read the current core's limits (70,000 ± 30 %)
    EXPECT_EQ(core->GetPriceByHogaOffset("005930", 90900, 3), 91000);
    // The lower limit is 70,000 × 0.7 = 49,000, so 40,000 is raised to it.
    EXPECT_EQ(core->GetNormalizedPrice("005930", 40000, false), 49000);
    // This is expected to free the core, so the current-core setting must not keep it alive with a
    // reference of its own.
    core.reset();
    EXPECT_EQ(CurrentCore(), nullptr) << "a freed core is no longer current";
    EXPECT_EQ(CurrentTradeItems(), nullptr);
}

TEST_F(OpenApiCoreTest, AThrowingCallbackIsLoggedAndGoesNoFurther) {
    Make();
    // Answering at once makes the callback run inside LoadAccounts, so an escaping exception would
    // surface in the call checked below. With a queued answer it would not run until Deliver().
    broker->Answers["InternalLoadAccounts"] = FakeAnswer::AtOnce;
    testkit::LogCapture log;
    EXPECT_NO_THROW(core->LoadAccounts([](const void*) { throw std::runtime_error("화면 오류"); }));
    // The log line names the core method that ran the callback and carries the exception's own
    // text.
    EXPECT_TRUE(log.Has("Exception>TOpenApiCore.LoadAccounts|Exception=화면 오류"));
}

}  // namespace
}  // namespace varnok
