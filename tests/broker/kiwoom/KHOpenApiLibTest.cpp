// The control host on the control's stand-in: connection outcomes, event routing, notice objects,
// numeric reads and the code texts.

#include <gtest/gtest.h>

#include "broker/kiwoom/KHOpenApiLib.h"
#include "kit/BrokerStandIns.h"

using namespace varnok;
using namespace varnok::kiwoom;
using namespace varnok::kiwoom::testkit;

namespace {

// Drives the shared control host through the test handle and checks what its events deliver. A
// test scripts the control through Handle, starts something on Host, then waits with WaitFor for
// logins, notices and TR replies; realtime data is checked straight after the call, since
// DoReceiveRealData routes it at once. The handlers capture locals of the running test, so each
// test sets the ones it relies on. StandIn is declared first, so it exists before Host and Handle
// are bound to the control and is destroyed after everything else in the fixture.
struct HostFixture : ::testing::Test {
    KiwoomStandIn StandIn;
    TKHOpenApiLib& Host = KHOpenApiLib();
    platform::kiwoom::TKHTestHandle& Handle = Host.GetKHOpenApi().Test();
};

}  // namespace

TEST_F(HostFixture, ConnectWithZeroLoadsMasterAndLoginInfoBeforeSuccessThenConnected) {
    Handle.SetAutoLogin(true);
    // The watcher has to be running before the login, or finding it stopped inside OnLoginSuccess
    // would prove nothing.
    ASSERT_TRUE(Host.UpdateWatcherRunning());
    std::vector<std::string> order;
    // The checks sit inside the handler because the state must be ready when the event fires, not
    // merely some time later.
    Host.OnLoginSuccess = [&](TKHOpenApiLib*) {
        order.push_back("success");
        // By now the code master and the login information are in place and the watcher is gone.
        EXPECT_EQ(TCodeItems::Instance().GetCount(), 3);
        EXPECT_EQ(TCodeItems::Instance().ItemName("091990"), "셀트리온헬스");
        EXPECT_EQ(TCodeItems::Instance().Item("091990")->FMarketType, TMarketType::mtKosdaq);
        EXPECT_EQ(Host.LoginInfo().UserId, kUser);
        EXPECT_FALSE(Host.UpdateWatcherRunning());
    };
    Host.OnConnected = [&](TKHOpenApiLib*) { order.push_back("connected"); };
    // A failure event would add a third entry to the order and break the comparison below.
    Host.OnLoginFail = [&](int, const std::string&) { order.push_back("fail"); };
    Host.Login();
    EXPECT_TRUE(order.empty()) << "the outcome arrives after the call returns";
    ASSERT_TRUE(WaitFor([&] { return order.size() >= 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"success", "connected"}));
    EXPECT_TRUE(Host.GetIsConnected());
    EXPECT_EQ(Host.LoginInfo().AccountCnt, 2);
    // The list ends with a separator after the last account. LoadAccounts must not turn the empty
    // tail into a third account, so exactly two rows are expected below.
    EXPECT_EQ(Host.LoginInfo().AccNoList, std::string(kAccount1) + ";" + kAccount2 + ";");
    EXPECT_EQ(Host.LoginInfo().UserName, "홍길동");
    EXPECT_TRUE(Host.IsMockServer());

    std::vector<std::string> accounts;
    // Each account is reported with the login's user name, and the nickname stays empty.
    Host.LoadAccounts([&](const std::string& A, const std::string& AName, const std::string& ANick) {
        accounts.push_back(A + "|" + AName + "|" + ANick);
    });
    EXPECT_EQ(accounts, (std::vector<std::string>{std::string(kAccount1) + "|홍길동|",
                                                  std::string(kAccount2) + "|홍길동|"}));
    std::vector<std::string> stocks;
    Host.LoadStocks([&](const std::string& C, const std::string& N, const std::string& S,
                        const std::string& M) { stocks.push_back(C + "|" + N + "|" + S + "|" + M); });
    EXPECT_EQ(stocks, (std::vector<std::string>{"005930|삼성전자||0", "069500|KODEX 200||0",
                                                "091990|셀트리온헬스||10"}));
    EXPECT_EQ(Host.GetMasterLastPrice("005930"), 71000);
    // LoadStocks reports 069500 with the same last field "0" as the ordinary share 005930, so that
    // field cannot tell an ETF apart; GetMarketType can.
    EXPECT_EQ(Host.GetMarketType("069500"), TMarketType::mtETF);
}

TEST_F(HostFixture, RefusedConnectionsReportTheControlTextAndChangeNothing) {
    struct Case {
        int Code;
        const char* Text;
        // Says whether OnDisconnected must fire once in addition to OnLoginFail.
        bool Disconnect;
    };
    // Codes -101 and -106 also count as a lost connection, while -100 and -102 only report the
    // failed login. The four cases run on one host, so a refused login must also leave it fit for
    // the next attempt.
    for (const Case& c : {Case{-101, "서버접속실패", true}, Case{-106, "통신연결종료", true},
                          Case{-100, "사용자정보교환실패", false}, Case{-102, "버전처리실패", false}}) {
        SCOPED_TRACE(c.Code);
        Handle.SetLoginCode(c.Code);
        int fails = 0, disconnects = 0, successes = 0;
        std::string text;
        // The handlers are replaced in each round because they capture that round's counters and
        // case by reference.
        Host.OnLoginFail = [&](int ACode, const std::string& AText) {
            ++fails;
            EXPECT_EQ(ACode, c.Code);
            text = AText;
        };
        Host.OnDisconnected = [&](TKHOpenApiLib*) { ++disconnects; };
        Host.OnLoginSuccess = [&](TKHOpenApiLib*) { ++successes; };
        Host.Login();
        ASSERT_TRUE(WaitFor([&] { return fails == 1; }));
        // Keeps events running a little longer, so that a repeated failure, a late disconnect or a
        // stray success would still be counted before the checks.
        RunEventsFor(20);
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(disconnects, c.Disconnect ? 1 : 0);
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(TCodeItems::Instance().GetCount(), 0);
        EXPECT_TRUE(Host.LoginInfo().UserId.empty());
        EXPECT_FALSE(Host.GetIsConnected());
        // A refused login leaves the update watcher on, whereas a successful one stops it before
        // OnLoginSuccess.
        EXPECT_TRUE(Host.UpdateWatcherRunning());
    }
}

TEST_F(HostFixture, RealtimeTypesReachTheirOwnEvents) {
    std::vector<std::string> seen;
    Host.OnRealtimeChekyeol = [&](const std::string& C) { seen.push_back("tick " + C); };
    Host.OnRealtimeHoga = [&](const std::string& C) { seen.push_back("book " + C); };
    // Of the three special events only this one passes the data on, which is why "d" appears in
    // its expected text alone.
    Host.OnRealtimeMarketStatusText = [&](const std::string& K, const std::string& D) {
        seen.push_back("status " + K + " " + D);
    };
    // This is the fallback for types without an event of their own. A type that has one must not
    // arrive here as well.
    Host.OnReceiveRealData = [&](TKHOpenApiLib*, const std::string& K, const std::string& T,
                                 const std::string&) { seen.push_back("other " + K + " " + T); };
    const std::vector<std::pair<std::string, std::string>> cases = {{"주식체결", "tick 005930"},
                                                                    {"주식호가잔량", "book 005930"},
                                                                    {"장시작시간", "status 005930 d"},
                                                                    {"잔고", "other 005930 잔고"},
                                                                    {"주식시세", "other 005930 주식시세"}};
    for (const auto& [type, expected] : cases) {
        seen.clear();
        Host.DoReceiveRealData("005930", type, "d");
        // Comparing with a list of exactly one entry catches a type that is delivered twice as
        // well as one that is lost.
        EXPECT_EQ(seen, std::vector<std::string>{expected}) << type;
    }
}

TEST_F(HostFixture, NoticesBecomeOneObjectPerKind) {
    struct Case {
        const char* Gubun;
        // The lists are samples, not the full key set: a key named in neither list is not checked.
        std::vector<std::string> Keys;  // some keys that must be there
        std::vector<std::string> Absent;
    };
    const std::vector<Case> cases = {
        {"0", {"gb", "9201", "9203", "900", "903", "913", "938", "923", "305", "306"}, {"930", "8019"}},
        {"1", {"9201", "9001", "930", "931", "932", "8019", "991", "924", "305", "306"}, {"gb", "9203"}},
        {"3", {"305", "306"}, {"gb", "9201", "930"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Gubun);
        // Starts as null and doubles as the arrival flag that WaitFor looks at, so it must be
        // fresh for each kind.
        TJson got;
        Host.OnReceiveChejanData = [&](TKHOpenApiLib*, const std::string& G, int, const std::string&,
                                       const TJson& AJO) {
            EXPECT_EQ(G, c.Gubun);
            got = AJO;
        };
        // All three kinds get the same raw fields, so differences in the resulting keys come from
        // the host's choice by kind and not from the input. For example 9201 is sent with kind 3
        // too, yet must be absent from its object.
        Handle.Chejan(c.Gubun, {{9201, " 8012345611 "},
                                {900, "  000015"},
                                {903, "+000000712000"},
                                {930, " 15 "},
                                {8019, " -1.25 "},
                                {305, "+92300"},
                                {306, "-49700"}});
        ASSERT_TRUE(WaitFor([&] { return !got.is_null(); }));
        for (const std::string& k : c.Keys) EXPECT_TRUE(got.contains(k)) << k;
        for (const std::string& k : c.Absent) EXPECT_FALSE(got.contains(k)) << k;
        // Field 305 stays text and keeps its plus sign, unlike the fields converted to numbers
        // below.
        EXPECT_EQ(got["305"], "+92300");
        if (std::string(c.Gubun) == "0") {
            EXPECT_EQ(got["gb"], "0");
            // The account number loses its blanks but stays a string.
            EXPECT_EQ(got["9201"], "8012345611");
            // Leading zeros do not make the number octal: "  000015" is 15, not 13.
            EXPECT_EQ(got["900"], 15);
            // The plus sign and the zero padding both go: "+000000712000" becomes 712000.
            EXPECT_EQ(got["903"], 712000);
            EXPECT_EQ(got["914"], 0);  // missing reads as 0
        }
        if (std::string(c.Gubun) == "1") {
            EXPECT_EQ(got["930"], 15);
            // This field is read as a floating-point number, so the minus sign and the decimals
            // survive.
            EXPECT_DOUBLE_EQ(got["8019"].get<double>(), -1.25);
        }
    }
}

TEST_F(HostFixture, NumericTrReadsTrimTheControlsPaddedNumbers) {
    Handle.SetAutoLogin(true);
    Host.Login();
    ASSERT_TRUE(WaitFor([&] { return Host.GetIsConnected() && TCodeItems::Instance().GetCount() > 0; }));
    // One item read in five ways: the control's raw text, the host's trimmed text, and the host's
    // 32-bit, 64-bit and floating-point conversions.
    struct Read {
        std::string Raw, Text;
        int32_t I = 0;
        int64_t L = 0;
        double F = 0;
    };
    // The values are copied out during the event because the reply can no longer be read once it
    // has ended, as the last check shows.
    std::map<std::string, Read> reads;
    Host.OnReceiveTrData = [&](TKHOpenApiLib*, const std::string&, const std::string&, const std::string& Tr,
                               const std::string& Rec, const std::string&, int, const std::string&,
                               const std::string&, const std::string&) {
        for (const char* item : {"현재가", "기준가", "등락율", "종목명", "거래량"})
            reads[item] = {Host.GetKHOpenApi().GetCommData(Tr, Rec, 0, item),
                           Host.GetCommData(Tr, Rec, 0, item), Host.GetCommDataI(Tr, Rec, 0, item),
                           Host.GetCommDataL(Tr, Rec, 0, item), Host.GetCommDataF(Tr, Rec, 0, item)};
    };
    Host.SetInputValue("종목코드", "A005930");
    // A result of 0 only says that the request was accepted; the data comes later through
    // OnReceiveTrData.
    ASSERT_EQ(Host.CommRqData("1", "OPT10001", 0, "0101"), 0);
    ASSERT_TRUE(WaitFor([&] { return !reads.empty(); }));
    // The control pads its numbers with blanks; every numeric read trims before converting.
    EXPECT_NE(reads["기준가"].Raw, "71000");
    EXPECT_EQ(reads["기준가"].Text, "71000");
    EXPECT_EQ(reads["기준가"].I, 71000);
    EXPECT_EQ(reads["기준가"].L, 71000);
    // Only the size is checked, because the control may put a sign in front of the current price.
    EXPECT_GT(std::abs(reads["현재가"].I), 0);
    EXPECT_EQ(reads["거래량"].I, 0);
    EXPECT_EQ(reads["종목명"].Text, "삼성전자");
    EXPECT_EQ(reads["종목명"].I, 0);  // not a number
    // Outside its event the reply is gone.
    EXPECT_EQ(Host.GetCommData("OPT10001", "", 0, "기준가"), "");
}

TEST(KHOpenApiLibTexts, ErrorTextsAndSimpleCodes) {
    // The texts are matched to the letter, including the full stop that belongs to -203. Codes
    // without an entry, such as -999 or the positive 1, give an empty text rather than a
    // substitute message.
    const std::vector<std::pair<int, std::string>> texts = {{0, "정상처리"},
                                                            {-101, "서버접속실패"},
                                                            {-106, "통신연결종료"},
                                                            {-200, "시세조회과부하"},
                                                            {-203, "데이터없음."},
                                                            {-301, "계좌비밀번호없음"},
                                                            {-308, "주문전송과부하"},
                                                            {-340, "계좌정보없음"},
                                                            {-500, "종목코드없음"},
                                                            {-999, ""},
                                                            {1, ""}};
    for (const auto& [code, text] : texts) EXPECT_EQ(TKHOpenApiLib::GetErrorText(code), text) << code;
    // At most one leading A is removed, in either case: "AA1234" keeps its second A and becomes
    // "A1234". Any other letter stays, and an empty code stays empty.
    const std::vector<std::pair<std::string, std::string>> codes = {
        {"A005930", "005930"}, {"a005930", "005930"}, {"005930", "005930"}, {"AA1234", "A1234"}, {"", ""},
        {"B005930", "B005930"}};
    for (const auto& [in, out] : codes) EXPECT_EQ(TKHOpenApiLib::GetSimpleItemCode(in), out) << in;
}
