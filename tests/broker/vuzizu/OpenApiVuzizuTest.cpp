// The Vuzizu session over the broker library stand-in, made by the session manager: construction,
// the login answers and the two user checks, accounts and their display, the stock master, the
// password check, the library's notices, and a switch to another session that lets go of the library.

#include "broker/OpenApiCommon.h"
#include "broker/vuzizu/VuzizuSessionKit.h"

namespace varnok {
namespace {

using namespace vuzizu::testkit;
using vuzizu::Requests;
using vuzizu::VuzizuApi;
using vuzizu::VuzizuLib;

// The outcome is decided by a static function, so every combination can be checked without a
// library. A result reads as success, error code and text, with "1|0|" for a login that stands.
TEST(OpenApiVuzizu, TheLoginOutcomeTable) {
    // Two different failures of the user check: a certificate login where the library reports no
    // user id, and an id login where it reports another one.
    const char* const unknown = "로그인 사용자의 아이디를 확인할 수 없습니다.";
    const char* const mismatch = "로그인 사용자의 아이디가 일치하지 않습니다.";
    const struct {
        bool Success, TimedOut;
        const char* Msg;
        bool Cert;
        const char* Typed;
        const char* Lib;
        const char* Result;
    } cases[] = {
        {true, false, "", false, "hong", "hong", "1|0|"},
        {true, false, "", false, "hong", "", "1|0|"},  // a library without a user id fails no id login
        {true, false, "", false, "hong", "kim", "0|0|"},
        {true, false, "", true, "", "", "0|0|"},
        {true, false, "", true, "", "kim", "1|0|"},
        {false, true, "응답 시간이 초과되었습니다.", false, "hong", "", "0|1|응답 시간이 초과되었습니다."},
        // A refusal keeps the library's words, whatever user it knew before.
        {false, false, "비밀번호 오류", false, "hong", "kim", "0|0|비밀번호 오류"},
        {false, false, "비밀번호 오류", true, "", "", "0|0|비밀번호 오류"},
    };
    for (const auto& c : cases) {
        const auto r = TOpenApiVuzizu::LoginOutcome(c.Success, c.TimedOut, c.Msg, c.Cert, c.Typed, c.Lib);
        std::string expected = c.Result;
        // The table leaves the text out for logins the library accepted but the user check
        // rejected; it is filled in here by login kind. Refusals by the library are not touched,
        // because their Success is false.
        if (expected == "0|0|" && c.Success) expected += c.Cert ? unknown : mismatch;
        EXPECT_EQ(LoginKey(r), expected) << c.Typed << "/" << c.Lib << "/" << c.Cert;
    }

    // The whole text decides: "11" and "16" also begin with "1" but belong to other markets.
    // Unknown and empty texts give mtNone.
    const struct {
        const char* Text;
        openapi::TMarketType Market;
    } markets[] = {{"1", openapi::TMarketType::mtKospi},
                   {"11", openapi::TMarketType::mtKosdaq},
                   {"16", openapi::TMarketType::mtKonex},
                   {"2", openapi::TMarketType::mtNone},
                   {"", openapi::TMarketType::mtNone}};
    for (const auto& m : markets) EXPECT_EQ(TOpenApiVuzizu::MarketTypeOf(m.Text), m.Market) << m.Text;
}

TEST(OpenApiVuzizu, LogsInLoadsAccountsAndStocksAndChecksThePassword) {
    testkit::FakeClock clock(EncodeDateTime(2026, 3, 5, 10, 0, 0));
    VuzizuStandIn standIn;
    Session s;
    ASSERT_NE(dynamic_cast<TOpenApiVuzizu*>(s.Core.get()), nullptr);
    EXPECT_EQ(s.Core->VuzizuLibCompCode(), 221);
    EXPECT_EQ(VuzizuLib().LibCompCode(), 221);
    // The request queue is shared, not owned by the session. It has 20000 once the session exists,
    // and a value set through the session shows up in the queue itself.
    EXPECT_EQ(Requests().StaleIntervalSec(), 20000);
    EXPECT_TRUE(TOpenApiCoreSupports::Instance().VerifyAcctPwdSupported());
    EXPECT_TRUE(TOpenApiCoreSupports::Instance().DepositCashQuerySupported());
    s.Core->SetStaleRequestsIntervalValue(30000);
    EXPECT_EQ(Requests().StaleIntervalSec(), 30000);

    EXPECT_EQ(s.LogIn(Login(kUser, kPassword)), "1|0|");
    EXPECT_EQ(standIn.Control({{"cmd", "state"}})["config"]["510"], 221);
    EXPECT_EQ(standIn.Control({{"cmd", "state"}})["host"], vuzizu::kVuzizuMockHost);
    EXPECT_EQ(s.Core->HTSLoginInfo().UserId, kUser);
    EXPECT_TRUE(s.Core->IsHTSConnected());
    EXPECT_EQ(s.Of("Conn"), (std::vector<std::string>{"연결"}));
    // Accounts (2) and the stock master (3) come with the login; the connection (82) too.
    const auto simple = s.Of("Simple");
    // Searched one by one instead of comparing the whole list, so the order of these events and
    // any others around them do not matter.
    for (const char* e : {"2=1", "3=1", "82=0"})
        EXPECT_NE(std::find(simple.begin(), simple.end(), e), simple.end()) << e;

    std::vector<std::string> accounts;
    for (int i = 0; i < s.Core->Accounts().Count(); ++i) {
        const auto A = s.Core->Accounts().GetItems(i);
        accounts.push_back(A->AcctNo + "/" + A->AcctName + "/" + A->AcctNickName + "/" + A->AcctNoForDisp);
    }
    EXPECT_EQ(accounts, (std::vector<std::string>{std::string(kAccount1) + "/홍길동/주식/" + kAccount1,
                                                  std::string(kAccount2) + "/홍길동/연금/" + kAccount2}));
    // Loading again keeps one account per number and completes each time.
    int loaded = 0;
    // A second load must update the known accounts instead of appending them: the count stays 2
    // although the load completes twice.
    s.Core->LoadAccounts([&](const void*) { ++loaded; });
    s.Core->LoadAccounts([&](const void*) { ++loaded; });
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(s.Core->Accounts().Count(), 2);

    const struct {
        const char* Code;
        openapi::TMarketType Market;
        bool Etf;
    } stocks[] = {{"005930", openapi::TMarketType::mtKospi, false},
                  {"091990", openapi::TMarketType::mtKosdaq, false},
                  {"069500", openapi::TMarketType::mtKospi, true},
                  {"900110", openapi::TMarketType::mtKonex, false}};
    EXPECT_EQ(s.Core->TradeItems()->Count(), 4) << "the warrant is not in the master";
    // Being an ETF is separate from the market: 069500 is a mtKospi stock and an ETF. The standard
    // code is compared by its first three characters.
    for (const auto& st : stocks) {
        const auto item = s.Core->TradeItems()->Find(st.Code);
        ASSERT_NE(item, nullptr) << st.Code;
        EXPECT_EQ(item->MarketType, st.Market) << st.Code;
        EXPECT_EQ(item->CodeStd.substr(0, 3), "KR7") << st.Code;
        EXPECT_EQ(s.Core->IsETF(st.Code), st.Etf) << st.Code;
    }
    EXPECT_EQ(s.Core->TradeItemName("005930"), "삼성전자");

    // From twelve digits on, the first twelve are shown in groups of four, so the last two of a
    // fourteen-digit number are dropped. Eleven digits are returned unchanged.
    for (const char* acct : {"123456789012", "12345678901", "12345678901234"})
        EXPECT_EQ(s.Core->GetAcctNoForDisp(acct),
                  std::string(acct).size() < 12 ? std::string(acct) : std::string("1234-5678-9012"))
            << acct;

    // The password check answers inside the call.
    testkit::OpenApiEventRecorder pwd;
    // The key joins account and verdict, so a failed check is recorded as an event of its own, not
    // as silence.
    pwd.Watch<TAcctPwdOutParams>("Pwd", [](const TAcctPwdOutParams& A) {
        return A.InParams.AcctNo + "=" + (A.IsVerified ? "1" : "0");
    });
    // The wrong password goes first, to show that a failed check leaves the default account
    // unverified. The correct one then verifies it, and kAccount1 is the default account
    // afterwards.
    s.Core->VerifyAcctPwd(TAcctPwdInParams{kAccount1, "1111", false, false});
    EXPECT_FALSE(s.Core->IsDefaultAcctPwdVerified());
    s.Core->VerifyAcctPwd(TAcctPwdInParams{kAccount1, "0000", false, false});
    EXPECT_TRUE(s.Core->IsDefaultAcctPwdVerified());
    EXPECT_EQ(s.Core->Accounts().DefaultAcctNo(), kAccount1);
    EXPECT_EQ(pwd.Texts(), (std::vector<std::string>{std::string("Pwd|etNone|") + kAccount1 + "=0",
                                                     std::string("Pwd|etNone|") + kAccount1 + "=1"}));
}

// The requested server type is not the last word. A production request without a certificate
// password ends on the mock host, and a certificate login goes to the real host even when mock was
// requested.
TEST(OpenApiVuzizu, TheServerTypeAndTheCertificateChooseTheServer) {
    const struct {
        TOpenApiServerType Server;
        const char* CertPwd;
        bool CertLogin;
        const char* Host;
    } cases[] = {
        {TOpenApiServerType::stMock, "cert", false, vuzizu::kVuzizuMockHost},
        {TOpenApiServerType::stProd, "cert", false, vuzizu::kVuzizuRealHost},
        {TOpenApiServerType::stProd, "", false, vuzizu::kVuzizuMockHost},  // no certificate: mock only
        {TOpenApiServerType::stMock, "", true, vuzizu::kVuzizuRealHost}};
    for (const auto& c : cases) {
        VuzizuStandIn standIn;
        Session s(c.Server);
        const std::string user = c.CertLogin ? "" : kUser;
        EXPECT_EQ(
            s.LogIn(TLoginInfo::Create(user, kPassword, c.CertPwd, c.Server, false, c.CertLogin, false)),
            "1|0|")
            << c.Host;
        EXPECT_EQ(standIn.Control({{"cmd", "state"}})["host"], c.Host);
        // In the certificate case the user passed in is empty, so finding kUser here shows that
        // the id was taken over from the library.
        EXPECT_EQ(s.Core->GetFullUserIdEx(s.Core->HTSLoginInfo().UserId), std::string(kUser) + "@vuzizu");
    }
}

TEST(OpenApiVuzizu, FailedLoginsSayWhyInTheLibrarysOrTheSessionsWords) {
    // The first user is left without accounts. With this exchange a certificate login is accepted
    // by the library but yields no user id, which the session turns into a failure.
    json noAccounts = DefaultExchange();
    noAccounts["users"][0]["accounts"] = json::array();
    // A null Fault means that nothing is injected. The last case leaves Result empty because its
    // text is checked by its beginning.
    const struct {
        const char* Name;
        json Exchange;
        std::string Variant;
        json Fault;
        TLoginInfo Info;
        std::string Result;
    } cases[] = {
        {"wrong password", DefaultExchange(), "", nullptr, Login(kUser, "wrong"),
         "0|0|아이디 또는 비밀번호가 맞지 않습니다."},
        {"time-out",
         DefaultExchange(),
         "",
         {{"cmd", "fault"}, {"kind", "login"}, {"code", 104}},
         Login(kUser, kPassword),
         "0|1|응답 시간이 초과되었습니다."},
        {"certificate without a user id", noAccounts, "", nullptr, Login("", "", true),
         "0|0|로그인 사용자의 아이디를 확인할 수 없습니다."},
        // Refused inside the call: no login event comes, the login ends at once.
        {"refused call", DefaultExchange(), "", nullptr, Login("", kPassword),
         "0|109|인자가 올바르지 않습니다."},
        {"no library", DefaultExchange(), "none", nullptr, Login(kUser, kPassword), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        VuzizuStandIn standIn(c.Exchange, c.Variant);
        if (!c.Fault.is_null()) {
            // The library takes commands once it is loaded; the login keeps it loaded.
            VuzizuLib().Init(vuzizu::kVuzizuMockHost, standIn.Dir);
            standIn.Control(c.Fault);
        }
        Session s;
        // Watching starts before the login, because a call refused at once reports its result
        // inside LogIn.
        testkit::OpenApiEventRecorder hts;
        hts.Watch<TLoginRespHTS>("HTS", [](const TLoginRespHTS& A) {
            return std::to_string(A.IsSuccess) + "|" + std::to_string(A.ErrorCode) + "|" + A.FailText;
        });
        const std::string result = s.LogIn(c.Info);
        // The completion runs exactly once on every path, including the refused call and the
        // library that cannot be loaded.
        EXPECT_EQ(s.Done, 1);
        // Finding the text at position 0 is a starts-with check; whatever follows the fixed
        // sentence is left open.
        if (c.Variant == "none")
            EXPECT_EQ(result.rfind("0|13|부지주증권 API 라이브러리를 불러오지 못했습니다.", 0), 0u) << result;
        else
            EXPECT_EQ(result, c.Result);
        // The event and the completion must tell the same story: one login event, with the same
        // code and text.
        ASSERT_EQ(hts.Count(), 1u);
        EXPECT_EQ(hts.Entries()[0].Key, result);
        const auto simple = s.Of("Simple");
        EXPECT_EQ(std::count(simple.begin(), simple.end(), "2=1"), 0) << "no accounts after a failed login";
        EXPECT_EQ(s.Core->Accounts().Count(), 0);
        // The stored login data keeps the empty id of a certificate login; the failure does not
        // fill it in.
        if (c.Info.CertLoginEnabled) {
            EXPECT_EQ(s.Core->LoginInfo().UserId, "");
        }
    }
}

TEST(OpenApiVuzizu, TheLibrarysNoticesReachTheHub) {
    testkit::FakeClock clock(EncodeDateTime(2026, 3, 5, 10, 0, 0));
    VuzizuStandIn standIn;
    Session s;
    ASSERT_EQ(s.LogIn(Login(kUser, kPassword)), "1|0|");
    // Drops what the login itself posted, so the exact lists below hold nothing but the notices.
    s.Events.Clear();
    testkit::OpenApiEventRecorder stale;
    stale.Watch<TConnStaleRequestStatus>(
        "Stale", [](const TConnStaleRequestStatus& A) { return std::to_string(static_cast<int>(A)); });

    standIn.Control({{"cmd", "system"}, {"code", 34}});
    // The notice does not arrive inside Control, so events are processed until the connection
    // event shows up. The second wait asks for a size of 2 because the first event is still in the
    // list.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !s.Of("Conn").empty(); }, 20000));
    EXPECT_FALSE(s.Core->IsHTSConnected());
    standIn.Control({{"cmd", "system"}, {"code", 35}});
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return s.Of("Conn").size() == 2; }, 20000));
    EXPECT_TRUE(s.Core->IsHTSConnected());
    // A little more time for late or doubled events; without it, the exact comparisons could pass
    // before a surplus event arrived.
    testkit::RunEventsFor(50);
    EXPECT_EQ(s.Of("Conn"), (std::vector<std::string>{"끊김", "연결"}));
    // Each change shows two lines: the session's own sentence about the connection, then the text
    // of the system notice.
    EXPECT_EQ(s.Of("Display"),
              (std::vector<std::string>{"HTS 연결이 끊어졌습니다.", "소켓 종료 감지, 재연결 시도중입니다.",
                                        "HTS 연결이 되었습니다.", "재연결되었습니다."}));
    EXPECT_EQ(s.Of("Simple"), (std::vector<std::string>{"84=0", "82=0"}));

    // The library's error, the queue's stale state and the restart notice. The queue's own check may
    // have reported its state meanwhile (its first report comes when its timer first ticks).
    s.Events.Clear();
    stale.Clear();
    // The handlers are called directly, as the library would call them, so the results are there
    // without processing events. The error text is recorded with a leading "!", unlike the notices
    // above.
    VuzizuLib().OnErrorMessage(201, "요청이 실패하였습니다.");
    Requests().DoStaleRequests(true);
    Requests().DoStaleRequests(false);
    VuzizuLib().OnRestart();
    EXPECT_EQ(s.Of("Display"), (std::vector<std::string>{"!요청이 실패하였습니다."}));
    // Both directions are reported: true is recorded as 1 and the return to false as 0.
    EXPECT_EQ(stale.Texts(), (std::vector<std::string>{"Stale|etNone|1", "Stale|etNone|0"}));
    EXPECT_EQ(s.Of("Simple"), (std::vector<std::string>{"92=1"}));
}

TEST(OpenApiVuzizu, ASwitchToAnotherSessionLetsGoOfTheLibraryAndANewSessionLogsInAfresh) {
    testkit::FakeClock clock(EncodeDateTime(2026, 3, 5, 10, 0, 0));
    VuzizuStandIn standIn;
    Session s;
    ASSERT_EQ(s.LogIn(Login(kUser, kPassword)), "1|0|");
    SetCurrentOpenApiCore(s.Core);
    // The weak pointer watches the session without keeping it alive. The test's own reference is
    // dropped next, as it would otherwise stop the session from being freed and expired() would
    // stay false.
    const std::weak_ptr<TOpenApiCore> freed = s.Core;
    s.Core.reset();
    // The library is still loaded here, which ties the unloading checked below to the switch and
    // not to the dropped reference.
    ASSERT_TRUE(VuzizuApi().IsLibLoaded());

    // The start-up's choice: the no-broker session becomes current and the others go.
    const auto none = OpenApiCoreMan().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stNone);
    // The order matters: the no-broker session must be current before the others are freed,
    // because the current one is what is kept.
    SetCurrentOpenApiCore(none);
    FreeOtherOpenApiCoresAtStartup();
    EXPECT_TRUE(freed.expired());
    EXPECT_EQ(OpenApiCoreMan().Count(), 1u);
    EXPECT_FALSE(VuzizuApi().IsLibLoaded()) << "logged out and unloaded";
    EXPECT_FALSE(VuzizuLib().IsLoggedin());
    // The library object and the queue outlive the session. A handler left set would call into a
    // freed session, so each one must be empty.
    EXPECT_FALSE(VuzizuLib().OnLogin || VuzizuLib().OnConnnected || VuzizuLib().OnDisconnected ||
                 VuzizuLib().OnSystemMessage || VuzizuLib().OnErrorMessage || VuzizuLib().OnRestart ||
                 VuzizuLib().OnStaleRequests || Requests().OnStaleRequests);
    // Both lists are added up, so neither a waiting nor a running request may survive the switch.
    EXPECT_EQ(Requests().WaitingList().Count() + Requests().ActiveList().Count(), 0u);

    // Whatever the layer raises now reaches nothing.
    testkit::OpenApiEventRecorder events;
    events.Watch<openapi::TSimpleEventData>("Simple", SimpleKey).Watch<TConnOpenApiStatus>("Conn");
    // With the handlers gone, a changed connection flag and a stale report must pass without an
    // event.
    VuzizuLib().SetIsHtsConnected(true);
    Requests().DoStaleRequests(true);
    EXPECT_EQ(events.Count(), 0u);
    // The flag belongs to the shared library object, so it is put back before the next session
    // starts from it.
    VuzizuLib().SetIsHtsConnected(false);

    // Back to Vuzizu: a new session, which logs in afresh.
    Session again;
    EXPECT_EQ(again.LogIn(Login(kUser, kPassword)), "1|0|");
    EXPECT_TRUE(VuzizuApi().IsLibLoaded());
    EXPECT_EQ(again.Core->Accounts().Count(), 2);
    EXPECT_EQ(again.Core->TradeItems()->Count(), 4);
}

}  // namespace
}  // namespace varnok
