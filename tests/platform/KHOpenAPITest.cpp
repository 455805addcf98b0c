// The Kiwoom control's stand-in as a client sees it: events after the call, the TRs the session sends
// answered in the control's number texts, realtime data for registered codes only (kept through TRs
// and reconnects), phases for every client, and the test handle's faults.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "kit/Kit.h"
#include "kiwoom/KHOpenAPI.h"

using namespace varnok::platform;
using namespace varnok::platform::kiwoom;
using namespace varnok::testkit;

namespace {

// Runs a TKHOpenAPI against the small exchange described here and checks what a program using the
// control would receive. A Client writes this JSON to a temporary directory, creates the control,
// and has its callbacks note what arrives in Events, Read and Ticks. Calls return at once and
// answers come later, so a test calls, lets ProcessEventsUntil or RunEventsFor run the events, and
// only then looks at the records. Tests of data and orders call Connect first, and the control's
// Test() handle types passwords, injects faults, makes trades and moves the manual clock.
const char* kExchange = R"({
  "seed": 5, "clock": "manual", "start": "10:00:00", "participants": {"enabled": true},
  "stocks": [{"code": "005930", "name": "삼성전자", "market": 1, "price": 71000},
             {"code": "091990", "name": "셀트리온헬스", "market": 2, "price": 64800}],
  "users": [{"id": "u", "password": "p", "accounts": [
    {"number": "8000000011", "name": "홍길동", "password": "0000", "cash": 10000000, "holdings": {"005930": 3}}]}]
})";

// The callbacks hold the address of this object, so it has to stay where it was built. Base is
// declared before C and so is destroyed after it, which keeps the directory in place as long as
// the control exists.
struct Client {
    TempBaseDir Base;
    std::unique_ptr<TKHOpenAPI> C;
    std::vector<std::string> Events;
    std::map<std::string, std::map<std::string, std::string>> Read;  // TR → item → text
    // One "code price" text for each trade event, so a test can tell which stock a tick belongs
    // to.
    std::vector<std::string> Ticks;

    // The file is written before the control is created, because a test may ask for ConfigError
    // right after construction.
    explicit Client(const std::string& AExchange = kExchange) {
        std::filesystem::create_directories(Base.Path() + "Kiwoom");
        WriteFile(Base.Path() + "Kiwoom/exchange.json", AExchange);
        C = std::make_unique<TKHOpenAPI>(std::make_shared<TWindowSet>());
        C->OnEventConnect = [this](int N) { Events.push_back("connect " + std::to_string(N)); };
        C->OnReceiveMsg = [this](const std::string&, const std::string&, const std::string&,
                                 const std::string& M) { Events.push_back("msg " + M); };
        C->OnReceiveTrData = [this](const std::string&, const std::string& RQ, const std::string& Tr,
                                    const std::string& Rec, const std::string&, int, const std::string& Err,
                                    const std::string&, const std::string&) {
            // The error text comes last, so a reply without an error ends in a blank. The
            // session's test relies on that.
            Events.push_back("tr " + RQ + " " + Err);
            // Asks for the same items whatever the TR is, including ones it may not have; a test
            // looks only at those that belong to its TR.
            for (const char* item :
                 {"현재가", "기준가", "등락율", "매도최우선호가", "매도6우선잔량", "매수6우선호가",
                  "매수2차선잔량", "총매입금액", "추정예탁자산", "예수금", "총매수금액"})
                Read[Tr][item] = C->GetCommData(Tr, Rec, 0, item);
            // The "#" keeps this entry apart from the item names stored in the same map.
            Read[Tr]["#rows"] = std::to_string(C->GetRepeatCnt(Tr, Rec));
            if (C->GetRepeatCnt(Tr, Rec) > 0) Read[Tr]["보유수량0"] = C->GetCommData(Tr, Rec, 0, "보유수량");
        };
        // Leaves "real type code" for whatever arrives. Trades also go to Ticks with field 10, and
        // the market's phase adds a second event with field 215, which the phase test waits for.
        C->OnReceiveRealData = [this](const std::string& K, const std::string& T, const std::string&) {
            Events.push_back("real " + T + " " + K);
            if (T == "주식체결") Ticks.push_back(K + " " + C->GetCommRealData(K, 10));
            if (T == "장시작시간") Events.push_back("215 " + C->GetCommRealData(K, 215));
        };
        // Logging in needs no window by default; the two login window tests switch this off before
        // they connect.
        C->Test().SetAutoLogin(true);
    }
    // Waits for both the state and the event, then runs a little longer so that what follows a
    // login, such as the phase, is also in before the list is cleared. Tests can then count from
    // an empty list.
    void Connect() {
        C->CommConnect();
        ASSERT_TRUE(ProcessEventsUntil([&] { return C->GetConnectState() == 1 && !Events.empty(); }));
        RunEventsFor(10);
        Events.clear();
    }
    // Inputs have to be set before the request that uses them. The request's name is "rq" plus the
    // TR, and the default screen differs from screen 1, where the realtime test registers its
    // codes.
    int Rq(const std::string& ATr, const std::map<std::string, std::string>& AInputs,
           const std::string& AScreen = "9000") {
        for (const auto& [k, v] : AInputs) C->SetInputValue(k, v);
        return C->CommRqData("rq" + ATr, ATr, 0, AScreen);
    }
    // Counts replies only, since messages and realtime events land in the same list.
    size_t TrCount() const {
        return static_cast<size_t>(std::count_if(
            Events.begin(), Events.end(), [](const std::string& E) { return E.rfind("tr ", 0) == 0; }));
    }
};

}  // namespace

TEST(KHOpenAPITest, EveryTrOfTheSessionIsAnsweredInTheControlsTexts) {
    Client c;
    c.Connect();
    // The account TRs below are sent without a password input, so it is first stored through the
    // account window.
    c.C->Test().SetAccountWindowPassword("8000000011", "0000");
    c.C->KOA_Functions("ShowAccountWindow", "");
    const std::vector<std::string> trs = {"OPT10001", "OPT10004", "OPT10074", "OPT10075",
                                          "OPW00001", "OPW00003", "OPW00004", "OPW00005",
                                          "OPW00007", "OPW00017", "OPW00018"};
    for (const std::string& tr : trs) {
        EXPECT_EQ(c.Rq(tr, {{"종목코드", "A005930"}, {"계좌번호", "8000000011"}}), 0) << tr;
        // The loop runs no events between requests, so the list must stay empty through all of
        // them: a return of 0 says only that the request was sent.
        EXPECT_TRUE(c.Events.empty()) << "no event inside the call";
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return c.TrCount() == trs.size(); }));
    for (const std::string& e : c.Events)
        if (e.rfind("tr ", 0) == 0) {
            EXPECT_EQ(e.back(), ' ') << e << ": no error code";
        }
    // Quotes: signed, padded with blanks; the order book's odd level names.
    EXPECT_EQ(c.Read["OPT10001"]["기준가"], "       71000");
    EXPECT_EQ(c.Read["OPT10001"]["등락율"].find_first_not_of(' ') > 0, true);
    EXPECT_FALSE(c.Read["OPT10004"]["매도최우선호가"].empty());
    // Needs a book at least six levels deep; the configuration has the participants enabled.
    EXPECT_NE(c.Read["OPT10004"]["매도6우선잔량"], "");
    EXPECT_NE(c.Read["OPT10004"]["매수6우선호가"], "");
    EXPECT_NE(c.Read["OPT10004"]["매수2차선잔량"], "");
    // Account figures: zero-padded to fifteen digits; holdings rows.
    EXPECT_EQ(c.Read["OPW00018"]["총매입금액"], "000000000213000");
    EXPECT_EQ(c.Read["OPW00018"]["#rows"], "1");
    EXPECT_EQ(c.Read["OPW00018"]["보유수량0"], "000000000000003");
    EXPECT_EQ(c.Read["OPW00004"]["예수금"], "000000010000000");
    EXPECT_EQ(c.Read["OPW00003"]["추정예탁자산"].size(), 15u);
    // Nothing has been bought yet, and a zero is padded to the full width as well.
    EXPECT_EQ(c.Read["OPT10074"]["총매수금액"], "000000000000000");
    // An unknown TR is refused by the call.
    EXPECT_EQ(c.Rq("OPT99999", {}), OP_ERR_RQ_STRING_FAIL);
}

TEST(KHOpenAPITest, TheAccountWindowKeepsWhatTheUserTypesOrTheAccountsOwnPasswordsWhenTheStandInTypes) {
    // The test's typing wins; with the run's setting the stand-in types each account's own password;
    // without it an account nobody typed for keeps none.
    struct TCase {
        bool StandInTypes;
        const char* Typed;  // null: nothing typed
        const char* Stored;
    } cases[] = {
        {false, nullptr, ""}, {true, nullptr, "0000"}, {true, "9999", "9999"}, {false, "1234", "1234"}};
    // Each case has a control of its own, so a password stored in one cannot show up in the next.
    for (const TCase& t : cases) {
        // Changes a parsed copy of the shared configuration, which leaves the text itself as it is
        // for the other tests.
        nlohmann::json doc = nlohmann::json::parse(kExchange);
        doc["user_types_account_passwords"] = t.StandInTypes;
        Client c(doc.dump());
        c.Connect();
        // Must come before the window is shown, as the typing takes place while it opens.
        if (t.Typed) c.C->Test().SetAccountWindowPassword("8000000011", t.Typed);
        c.C->KOA_Functions("ShowAccountWindow", "");
        // "9999" is kept although the account's own password is "0000": what was typed is stored
        // as it is.
        EXPECT_EQ(c.C->Test().StoredPassword("8000000011"), t.Stored)
            << t.StandInTypes << " " << (t.Typed ? t.Typed : "-");
    }
}

TEST(KHOpenAPITest, SendFaultsHeldAndLostReplies) {
    Client c;
    c.Connect();
    // The count covers sends of either sort, so the TR and the order that follow use up one
    // failure each.
    c.C->Test().FailNextSends(OP_ERR_SISE_OVERFLOW, 2);
    EXPECT_EQ(c.Rq("OPT10001", {{"종목코드", "005930"}}), -200);
    EXPECT_EQ(c.C->SendOrder("o", "1", "8000000011", 1, "005930", 1, 71000, "00", ""), -200);
    // Without a count a single send fails, and the next fault can be set straight after it.
    c.C->Test().FailNextSends(OP_ERR_ORD_OVERFLOW);
    EXPECT_EQ(c.C->SendOrder("o", "1", "8000000011", 1, "005930", 1, 71000, "00", ""), -308);
    c.C->Test().FailNextSends(OP_ERR_NO_ACCPWD);
    EXPECT_EQ(c.C->SendOrder("o", "1", "8000000011", 1, "005930", 1, 71000, "00", ""), -301);
    // Gives a stray event time to arrive; without this the empty list would prove nothing.
    RunEventsFor(30);
    EXPECT_TRUE(c.Events.empty());

    // The send still succeeds with 0 while its reply is kept back, which is how a slow server
    // looks to the client.
    c.C->Test().HoldReplies(true);
    EXPECT_EQ(c.Rq("OPT10001", {{"종목코드", "005930"}}), 0);
    RunEventsFor(30);
    EXPECT_EQ(c.TrCount(), 0u);
    c.C->Test().HoldReplies(false);
    // Hands over the reply kept so far. It still arrives as an event, so the test has to wait for
    // it.
    c.C->Test().ReleaseHeld();
    ASSERT_TRUE(ProcessEventsUntil([&] { return c.TrCount() == 1; }));

    // Two requests are sent and one reply is lost, so the count goes from 1 to 2 and not to 3.
    c.C->Test().LoseNextReplies(1);
    EXPECT_EQ(c.Rq("OPT10001", {{"종목코드", "005930"}}), 0);
    EXPECT_EQ(c.Rq("OPT10001", {{"종목코드", "005930"}}), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return c.TrCount() == 2; }));
    // Leaves time for a reply that should not come before the count is checked again.
    RunEventsFor(30);
    EXPECT_EQ(c.TrCount(), 2u);

    c.C->Test().ServerMessage("[100000] 서버 점검 안내");
    // back() needs a list that is not empty; the earlier replies are already in it.
    ASSERT_TRUE(ProcessEventsUntil([&] { return c.Events.back() == "msg [100000] 서버 점검 안내"; }));
}

TEST(KHOpenAPITest, RealtimeForRegisteredCodesKeptThroughTrsAndReconnects) {
    Client c;
    c.Connect();
    EXPECT_EQ(c.C->SetRealReg("1", "005930", "10;11", "1"), 0);
    c.C->Test().TradeAt("005930", 71100, 3);
    c.C->Test().TradeAt("091990", 64900, 3);  // not registered: nothing
    ASSERT_TRUE(ProcessEventsUntil([&] { return !c.Ticks.empty(); }));
    // The first tick ends the wait, so the extra time lets one for the unregistered stock show
    // itself.
    RunEventsFor(20);
    for (const std::string& t : c.Ticks) EXPECT_EQ(t.rfind("005930 ", 0), 0u) << t;

    // A TR on the same screen, a dropped and restored connection: the registration stays.
    EXPECT_EQ(c.Rq("OPT10001", {{"종목코드", "005930"}}, "1"), 0);
    c.C->Test().Drop();
    // The state changes within the call, before any event has run, and sends are refused from that
    // moment.
    EXPECT_EQ(c.C->GetConnectState(), 0);
    EXPECT_EQ(c.Rq("OPT10001", {{"종목코드", "005930"}}), OP_ERR_SOCKET_CLOSED);
    c.C->Test().Restore();
    // Connect cleared the list, so this "connect 0" can only come from the restored connection.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return std::find(c.Events.begin(), c.Events.end(), "connect 0") != c.Events.end(); }));
    EXPECT_NE(std::find(c.Events.begin(), c.Events.end(), "connect -106"), c.Events.end());
    // Removes the earlier ticks, so the next one proves that the registration still works after
    // the reconnect.
    c.Ticks.clear();
    c.C->Test().TradeAt("005930", 70900, 2);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !c.Ticks.empty(); }));
    EXPECT_EQ(c.Ticks.front().rfind("005930 ", 0), 0u);
    EXPECT_EQ(c.C->Test().Registrations()["1"], std::set<std::string>{"005930"});
    // Option "0" replaces the screen's codes.
    c.C->SetRealReg("1", "091990", "10", "0");
    EXPECT_EQ(c.C->Test().Registrations()["1"], std::set<std::string>{"091990"});
}

TEST(KHOpenAPITest, PhasesReachEveryClient) {
    Client c;
    c.Connect();
    // Advance takes a length of time, not a time of day: the clock starts at 10:00, so the
    // difference of 5 hours 21 minutes brings it to 15:21. No code has been registered, yet the
    // phase arrives.
    c.C->Test().Advance(varnok::exchange::TimeOfDay(15, 21) - varnok::exchange::TimeOfDay(10, 0));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return std::find(c.Events.begin(), c.Events.end(), "215 2") != c.Events.end(); }));
    // Ten minutes more lead to 15:31, past the close at 15:30.
    c.C->Test().Advance(varnok::exchange::TimeOfDay(0, 10));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return std::find(c.Events.begin(), c.Events.end(), "215 4") != c.Events.end(); }));
}

TEST(KHOpenAPITest, LoginWindowChecksTheUserAndAMissingExchangeRefuses) {
    Client c;
    c.C->Test().SetAutoLogin(false);
    c.C->CommConnect();
    TWindowSet& d = c.C->Desktop();
    const TWindowHandle w = d.FindTopLevel("", kLoginCaption);
    ASSERT_NE(w, 0u);
    // The first edit field takes the user id and the one after it the password, so the test
    // depends on their order in the window.
    const TWindowHandle id = d.FirstChild(w, "Edit");
    d.SetText(id, "u");
    d.SetText(d.NextSibling(id), "wrong");
    d.Click(d.FirstChild(w, "Button"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !c.Events.empty(); }));
    EXPECT_EQ(c.Events, std::vector<std::string>{"connect -100"});
    // The window closes after a refused login too, and no user id is kept.
    EXPECT_EQ(d.FindTopLevel("", kLoginCaption), 0u);
    EXPECT_EQ(c.C->GetLoginInfo("USER_ID"), "");

    // Text that is not complete JSON: the control can still be created and reports the fault
    // through ConfigError.
    Client broken("{");
    EXPECT_FALSE(broken.C->ConfigError().empty());
    broken.C->CommConnect();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !broken.Events.empty(); }));
    // Connecting is answered by an event with its own code, as a wrong password is, and not by an
    // exception.
    EXPECT_EQ(broken.Events, std::vector<std::string>{"connect -101"});
}

TEST(KHOpenAPITest, TheUserConfirmsTheLoginWindowOnceItsTextsStopChanging) {
    // The run command's exchange: the stand-in plays the user who presses the login button after the
    // program has typed the user id and the password.
    std::string config = kExchange;
    // Inserted right after the opening brace; the comma at the end of the new text keeps the JSON
    // valid.
    config.insert(config.find('{') + 1, R"("user_confirms_login": true, )");
    struct TCase {
        const char* Password;
        bool TypeNothing;
        // An empty list says that no answer may come, and it selects the waiting branch below.
        std::vector<std::string> Events;
    };
    const std::vector<TCase> cases = {
        {"p", false, {"connect 0"}},
        {"wrong", false, {"connect -100"}},
        // Nothing typed: the window waits for the user.
        {"", true, {}},
    };
    for (const TCase& tc : cases) {
        Client c(config);
        c.C->Test().SetAutoLogin(false);
        c.C->CommConnect();
        TWindowSet& d = c.C->Desktop();
        const TWindowHandle w = d.FindTopLevel("", kLoginCaption);
        ASSERT_NE(w, 0u);
        const TWindowHandle id = d.FirstChild(w, "Edit");
        if (!tc.TypeNothing) {
            // Typed one character at a time, as the program's filler does.
            for (const char ch : std::string("u")) d.SendChar(id, static_cast<char32_t>(ch));
            for (const char ch : std::string(tc.Password))
                d.SendChar(d.NextSibling(id), static_cast<char32_t>(ch));
        }
        if (tc.Events.empty()) {
            // Long enough for a confirmation to have shown itself if one were made without any
            // typing.
            RunEventsFor(1500);
            EXPECT_TRUE(c.Events.empty()) << tc.Password;
            EXPECT_NE(d.FindTopLevel("", kLoginCaption), 0u) << "still open";
            continue;
        }
        ASSERT_TRUE(ProcessEventsUntil([&] { return !c.Events.empty(); })) << tc.Password;
        // The connection's answer first (the phase of the day follows a successful one).
        EXPECT_EQ(c.Events.front(), tc.Events.front()) << tc.Password;
        EXPECT_EQ(d.FindTopLevel("", kLoginCaption), 0u);
        // The user id is known only after a successful login; typing it is not enough.
        EXPECT_EQ(c.C->GetLoginInfo("USER_ID"), tc.Events[0] == "connect 0" ? "u" : "");
    }
}
