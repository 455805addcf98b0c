// The session over the broker library stand-in: the server a login goes to, re-login, login answers,
// system messages, the restart, the user id, accounts and the stock filter, the market status, a
// library that cannot be loaded or initialised, and unloading in the middle of a burst of messages.

#include "kit/BrokerStandIns.h"
#include "kit/FakeServices.h"

namespace varnok::vuzizu {
namespace {

using namespace testkit;

// Turns the session's callbacks into text lines in one list, so a test can compare their order
// across kinds of events. The lambdas hold this, so the object must not be copied or moved, and it
// must outlive their use. Creating one replaces the handlers set before.
struct Events {
    std::vector<std::string> Lines;
    explicit Events(TVuzizuLib& L) {
        L.OnLogin = [this](bool s, bool t, const std::string& m) {
            // The two flags print as digits, success and then time-out: "00" is a plain refusal,
            // "01" a time-out.
            Lines.push_back("login:" + std::to_string(s) + std::to_string(t) + ":" + m);
        };
        L.OnSystemMessage = [this](const std::string& m) { Lines.push_back("system:" + m); };
        L.OnErrorMessage = [this](int c, const std::string& m) {
            Lines.push_back("error:" + std::to_string(c) + ":" + m);
        };
        L.OnConnnected = [this] { Lines.push_back("connected"); };
        L.OnDisconnected = [this] { Lines.push_back("disconnected"); };
        // The handler receives the new status first, but the line shows old before new:
        // "status:3>1" is a change from 3 to 1.
        L.OnMarketStatusChanged = [this](TMarketStatus n, TMarketStatus o) {
            Lines.push_back("status:" + std::to_string(static_cast<int>(o)) + ">" +
                            std::to_string(static_cast<int>(n)));
        };
    }
    // Looks through the whole list for a line that starts with APrefix. Lines from earlier steps
    // count too, so clear the list before waiting for a repeated event.
    bool WaitFor(const std::string& APrefix) {
        return ProcessEventsUntil(
            [&] {
                for (const auto& l : Lines)
                    if (l.rfind(APrefix, 0) == 0) return true;
                return false;
            },
            20000);
    }
};

TEST(VuzizuLib, TheServerFollowsTheCertificateChoice) {
    const struct {
        bool CertLogin;
        const char* CertPwd;
        bool IsSimul;
        const char* Host;
        const char* UserId;
    } cases[] = {
        {true, "", true, kVuzizuRealHost, "YOA_CERT_LOGIN"},  // a certificate login is always real
        {false, "", false, kVuzizuMockHost, kUser},           // no certificate at all: always mock
        {false, "cert", false, kVuzizuRealHost, kUser},       // otherwise as asked
        {false, "cert", true, kVuzizuMockHost, kUser},
    };
    for (const auto& c : cases) {
        VuzizuStandIn standIn;
        Events events(VuzizuLib());
        ASSERT_TRUE(VuzizuLib().Login(kUser, kPassword, c.CertPwd, c.IsSimul, c.CertLogin)) << c.Host;
        EXPECT_EQ(VuzizuLib().InitInfo().HtsServerUrl, c.Host);
        // A certificate login replaces the given user id with a fixed one, although kUser was
        // passed in.
        EXPECT_EQ(VuzizuLib().UserInfo().UserId, c.UserId);
        EXPECT_EQ(VuzizuLib().IsHtsRealServer(), std::string(c.Host) == kVuzizuRealHost);
        // Asks the library itself, so the choice is checked where it takes effect and not just in
        // the session's own record.
        EXPECT_EQ(standIn.Control({{"cmd", "state"}})["host"], c.Host);
        ASSERT_TRUE(events.WaitFor("login:"));
        // Needs no further wait: the connection is reported directly after the login line.
        EXPECT_EQ(events.Lines.back(), "connected");
    }
}

TEST(VuzizuLib, LoginAnswersUserIdAndRelogin) {
    VuzizuStandIn standIn;
    Events events(VuzizuLib());
    TVuzizuLib& lib = VuzizuLib();
    // A wrong password: the call is taken, the answer says no.
    ASSERT_TRUE(lib.Login(kUser, "wrong", "", true, false));
    ASSERT_TRUE(events.WaitFor("login:"));
    // Compares the full list, so the order counts, and "connected" must not appear after a refused
    // login.
    EXPECT_EQ(events.Lines,
              (std::vector<std::string>{"system:로그인을 시작합니다.", "system:사용자 정보를 요청합니다.",
                                        "system:사용자 정보를 수신했습니다.",
                                        "login:00:아이디 또는 비밀번호가 맞지 않습니다."}));
    EXPECT_FALSE(lib.IsLoggedin());
    // A time-out answer.
    events.Lines.clear();
    // Makes the library answer the next login with code 104, which the session reports with the
    // time-out flag set.
    standIn.Control({{"cmd", "fault"}, {"kind", "login"}, {"code", 104}});
    ASSERT_TRUE(lib.Login(kUser, kPassword, "", true, false));
    ASSERT_TRUE(events.WaitFor("login:"));
    EXPECT_EQ(events.Lines.back(), "login:01:응답 시간이 초과되었습니다.");
    // The same server while initialised and logged out: no new initialisation.
    const int inits = standIn.Control({{"cmd", "state"}})["inits"];
    events.Lines.clear();
    ASSERT_TRUE(lib.Login(kUser, kPassword, "", true, false));
    ASSERT_TRUE(events.WaitFor("login:"));
    EXPECT_EQ(standIn.Control({{"cmd", "state"}})["inits"], inits);
    EXPECT_EQ(events.Lines.back(), "connected");
    EXPECT_TRUE(lib.IsLoggedin());
    EXPECT_TRUE(lib.LoginResult().LoginSuccess);
    EXPECT_EQ(lib.UserIdByHTS(), kUser);
    EXPECT_TRUE(lib.IsConnected());
    // Logged in: a new login unloads first and initialises again.
    events.Lines.clear();
    ASSERT_TRUE(lib.Login(kUser, kPassword, "", true, false));
    // Already false when Login returns: the unload happens inside the call, while the new answer
    // is still to come through the event loop.
    EXPECT_FALSE(lib.IsLoggedin());
    EXPECT_EQ(events.Lines.front(), "disconnected");  // the unload ends the connection first
    // Waits for the success flag and not just for any login line.
    ASSERT_TRUE(events.WaitFor("login:1"));
    // Read after the second initialisation, so it shows that the option and the time-out are in
    // place in a reloaded library as well.
    EXPECT_EQ(standIn.Control({{"cmd", "state"}})["config"]["510"], 0);
    EXPECT_EQ(standIn.Control({{"cmd", "state"}})["timeout"], 20000);
}

TEST(VuzizuLib, SystemMessagesAndTheRestart) {
    VuzizuStandIn standIn;
    // Without this the restart would end the test process itself.
    FakeAppExit appExit;
    ASSERT_TRUE(standIn.LogIn());
    // Created after the login, so the list starts empty and the comparison below holds just the
    // system messages' effects.
    Events events(VuzizuLib());
    LogCapture capture;
    // Code 26 is sent last, so its text, the request for a restart, shows that the codes before it
    // have been handled.
    for (int code : {32, 33, 34, 35, 26}) standIn.Control({{"cmd", "system"}, {"code", code}});
    ASSERT_TRUE(events.WaitFor("system:모듈"));
    EXPECT_EQ(events.Lines, (std::vector<std::string>{
                                "disconnected", "system:소켓 종료 감지, 재연결 시도중입니다.", "connected",
                                "system:재연결되었습니다.", "system:모듈 변경에 따른 재시작 필요"}));
    EXPECT_TRUE(capture.Has("부지주>[ProcessApiMsgSystemMessage] 재연결되었습니다."));
    // Set as soon as the message is handled, well before the program is told to end.
    EXPECT_TRUE(VuzizuLib().IsRestarting());
    // About a second later the companion program starts and the program ends.
    ASSERT_TRUE(ProcessEventsUntil([&] { return appExit.Count == 1; }, 20000));
    EXPECT_TRUE(VuzizuApi().IsRestartReserved());
    // The companion is a separate process and writes its file in its own time, so the exit count
    // does not prove that it has run.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !ReadFile(standIn.Dir + "YOASync.args").empty(); }, 20000));
}

TEST(VuzizuLib, AccountsStocksAndPasswords) {
    VuzizuStandIn standIn;
    ASSERT_TRUE(standIn.LogIn());
    TVuzizuLib& lib = VuzizuLib();
    std::vector<std::string> accounts, stocks;
    lib.LoadAccounts([&](const std::string& a, const std::string& n, const std::string& k) {
        accounts.push_back(a + "/" + n + "/" + k);
    });
    EXPECT_EQ(accounts, (std::vector<std::string>{std::string(kAccount1) + "/홍길동/주식",
                                                  std::string(kAccount2) + "/홍길동/연금"}));
    // The callback gets code, name, market text and a longer code, of which the first three
    // letters are enough here.
    lib.LoadStocks(
        [&](const std::string& c, const std::string& n, const std::string& j, const std::string& s) {
            stocks.push_back(c + "/" + n + "/" + j + "/" + s.substr(0, 3));
        });
    // The warrant (market text "3") is not a stock of the master.
    EXPECT_EQ(stocks, (std::vector<std::string>{"005930/삼성전자/1/KR7", "091990/셀트리온헬스/11/KR7",
                                                "069500/KODEX 200/1/KR7", "900110/코넥스종목/16/KR7"}));
    // The market text and the market code are different numbers: "11" maps to 2 and "16" to 11.
    // For a code outside the list the market code falls back to 1, the same as for a listed "1",
    // so only the empty text or name tells that the stock is unknown.
    const struct {
        const char* Code;
        const char* Jang;
        int JangCode;
        const char* Name;
    } lookups[] = {{"005930", "1", 1, "삼성전자"},
                   {"091990", "11", 2, "셀트리온헬스"},
                   {"900110", "16", 11, "코넥스종목"},
                   {"530001", "", 1, ""},
                   {"999999", "", 1, ""}};
    for (const auto& l : lookups) {
        EXPECT_EQ(lib.GetJang(l.Code), l.Jang) << l.Code;
        EXPECT_EQ(lib.GetJangCode(l.Code), l.JangCode) << l.Code;
        EXPECT_EQ(lib.GetStockName(l.Code), l.Name) << l.Code;
    }
    EXPECT_TRUE(lib.IsETF("069500"));
    EXPECT_FALSE(lib.IsETF("005930"));
    // Account and password have to match together; a wrong password and an unknown account both
    // give false.
    EXPECT_TRUE(lib.IsValidAccount(kAccount1, "0000"));
    EXPECT_FALSE(lib.IsValidAccount(kAccount1, "1111"));
    EXPECT_FALSE(lib.IsValidAccount("123", "0000"));
    EXPECT_EQ(lib.GetStockCode("005930/삼성전자"), "005930");
    // 3 stands for both kinds, and a number outside the known ones gives vtNone.
    EXPECT_EQ(TVuzizuLib::GetVIType(3), TVIType::vtBoth);
    EXPECT_EQ(TVuzizuLib::GetVIType(9), TVIType::vtNone);
    EXPECT_EQ(TVuzizuLib::GetDongsiType(2), TDongsiType::dtDongsiExt);
}

TEST(VuzizuLib, MarketStatusAndTradeDisabled) {
    FakeClock clock;
    // The times sit on the borders: the second before still has the old status, and the border
    // itself has the new one, as with 15:19:59 and 15:20:00.
    const struct {
        int H, M, S;
        TMarketStatus Status;
    } times[] = {{8, 59, 59, TMarketStatus::msNone},
                 {9, 0, 0, TMarketStatus::msOpened},
                 {15, 19, 59, TMarketStatus::msOpened},
                 {15, 20, 0, TMarketStatus::msSHogaTime},
                 {15, 30, 0, TMarketStatus::msClosed}};
    TVuzizuLib& lib = VuzizuLib();
    for (const auto& t : times) {
        clock.Set(EncodeDateTime(2026, 3, 5, t.H, t.M, t.S));
        EXPECT_EQ(lib.GetMarketStatusByLocalTime(), t.Status) << t.H << ":" << t.M << ":" << t.S;
    }
    Events events(lib);
    // Opening clears the trade block and closing sets it; the other two leave it as it was. That
    // is why msSHogaTime keeps false after msOpened but true after msClosed.
    const struct {
        TMarketStatus Set;
        bool Before, After;
    } steps[] = {{TMarketStatus::msOpened, true, false}, {TMarketStatus::msSHogaTime, false, false},
                 {TMarketStatus::msClosed, false, true}, {TMarketStatus::msSHogaTime, true, true},
                 {TMarketStatus::msNone, true, true},    {TMarketStatus::msOpened, true, false}};
    lib.SetMarketStatus(TMarketStatus::msClosed);
    // Set by hand after the status, so the first step starts from a known true.
    lib.SetTradeDisabled(true);
    // Drops the lines that setting up the starting point may have written.
    events.Lines.clear();
    for (const auto& s : steps) {
        EXPECT_EQ(lib.TradeDisabled(), s.Before);
        lib.SetMarketStatus(s.Set);
        EXPECT_EQ(lib.TradeDisabled(), s.After) << static_cast<int>(s.Set);
    }
    lib.SetMarketStatus(TMarketStatus::msOpened);  // the same again: nothing
    // Six lines for the six steps; the seventh call repeats the status and adds none. The numbers
    // are the enum's values: 0 none, 1 opened, 2 closing auction, 3 closed.
    EXPECT_EQ(events.Lines, (std::vector<std::string>{"status:3>1", "status:1>2", "status:2>3", "status:3>2",
                                                      "status:2>0", "status:0>1"}));
    // The fake clock still stands at 15:30:00, so this follows the status that was set and not the
    // time of day.
    EXPECT_TRUE(lib.IsTradeTime());
}

TEST(VuzizuLib, ALibraryThatCannotBeLoadedOrInitialisedIsReported) {
    {
        VuzizuStandIn standIn(DefaultExchange(), "none");
        LogCapture capture;
        Events events(VuzizuLib());
        // The failure is known before Login returns, so no events have to be processed before the
        // checks.
        EXPECT_FALSE(VuzizuLib().Login(kUser, kPassword, "", true, false));
        EXPECT_TRUE(capture.Has("Error>TVuzizuApi.LoadLib|" + standIn.Dir + kVuzizuLibFile + "|"));
        // The error is the one event: there is no login line and no system message.
        ASSERT_EQ(events.Lines.size(), 1u);
        // Compares the start of the line, because the loader's reason after the path depends on
        // the system.
        EXPECT_EQ(events.Lines[0].rfind(
                      "error:13:부지주증권 API 라이브러리를 불러오지 못했습니다.\n" + standIn.Dir, 0),
                  0u);
        // Unloading must also work when nothing was ever loaded.
        VuzizuLib().UnloadLib();
        EXPECT_FALSE(VuzizuApi().IsLibLoaded());
        EXPECT_EQ(capture.Count("TVuzizuApi.LoadLib|"), 1);  // unloading never tries to load it
    }
    {
        // Here the library loads, but "stocks" is a text it cannot use, so initialising is what
        // fails.
        VuzizuStandIn standIn(json{{"stocks", "none"}});
        LogCapture capture;
        Events events(VuzizuLib());
        EXPECT_FALSE(VuzizuLib().Login(kUser, kPassword, "", true, false));
        ASSERT_EQ(events.Lines.size(), 1u);
        // The message joins the session's sentence with the library's own reason, which names the
        // settings file and the field.
        EXPECT_NE(
            events.Lines[0].find("부지주증권 API를 초기화하지 못했습니다.\n설정 파일을 읽을 수 없습니다: " +
                                 standIn.Dir + "exchange.json: document.stocks"),
            std::string::npos)
            << events.Lines[0];
        EXPECT_TRUE(capture.Has("Error>TVuzizuLib.Init|" + standIn.Dir + kVuzizuLibFile + "|"));
        EXPECT_FALSE(VuzizuLib().IsInitialized());
    }
}

TEST(VuzizuLib, UnloadingInTheMiddleOfABurstNeverHangs) {
    VuzizuStandIn standIn;
    ASSERT_TRUE(standIn.LogIn());
    // A minimal request that counts its outcome. It keeps references to the counters, so they have
    // to outlive the requests still waiting.
    struct TQuery final : TRequest {
        TQuery(int& ACount, int& AFailed) {
            FDSOId = "215001";
            FReqType = TReqType::rtAccount;
            FReqJO["n"] = Seq();  // all different: none replaces another
            FOnRequestResponse = [&ACount, &AFailed](TRequest& R) {
                // Failures are counted apart from answers and do not move the answer count towards
                // the unload.
                if (R.IsError())
                    ++AFailed;
                else if (++ACount == 10)
                    VuzizuLib().UnloadLib();  // from inside a message
            };
        }
        void PrepareRequest() override {
            // Fills the library's input block directly; the account and password belong to the
            // request and have to be written before it is sent.
            VuzizuApi().SetTRFieldString("215001", "InBlock1", "acnt_aid", kAccount1, 0);
            VuzizuApi().SetTRFieldString("215001", "InBlock1", "passwd", "0000", 0);
        }
        // Reads nothing from the answer and goes straight to the callback, which is what the test
        // is about.
        void ProcessResponse() override { DoRequestResponse(); }
    };
    int answered = 0, failed = 0;
    for (int i = 0; i < 200; ++i) Requests().Request(std::make_unique<TQuery>(answered, failed));
    ASSERT_TRUE(ProcessEventsUntil([&] { return answered >= 10 && !VuzizuApi().IsLibLoaded(); }, 20000));
    // The condition is never true, so this just runs the loop for 300 ms and lets late messages
    // show up in the counters.
    ProcessEventsUntil([] { return false; }, 300);
    // Later messages were dropped; each request the library left behind heard back once, as failed.
    EXPECT_EQ(answered, 10);
    // 10 answers and 190 failures make 200, so no request was lost or reported twice.
    EXPECT_EQ(failed, 190);
    EXPECT_FALSE(VuzizuLib().IsLoggedin());
    // And from the main thread while the library's thread waits in the sink.
    ASSERT_TRUE(standIn.LogIn());
    for (int i = 0; i < 50; ++i) Requests().Request(std::make_unique<TQuery>(answered, failed));
    // Called before the loop gets to run again. If the unload waited for the library's thread
    // while that thread waited for this one, the test would stop here.
    VuzizuLib().UnloadLib();
    EXPECT_FALSE(VuzizuApi().IsLibLoaded());
    ProcessEventsUntil([] { return false; }, 300);
    // How the 50 new requests split between answers and failures depends on timing, so only the
    // sum is fixed: 200 + 50 = 250.
    EXPECT_EQ(answered + failed, 250);
}

}  // namespace
}  // namespace varnok::vuzizu
