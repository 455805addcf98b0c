// Through the control host on the control's stand-in: log in, accounts and code master, a marketable
// buy filled with its notices, the balance notice with the new quantity, account queries that need the
// password kept in the broker's account window, and a refused order.

#include <gtest/gtest.h>

#include "broker/CurrentCore.h"
#include "broker/OpenApiCoreFactory.h"
#include "broker/OpenApiDummy.h"
#include "broker/kiwoom/KHOpenApiLib.h"
#include "kit/BrokerStandIns.h"

using namespace varnok;
using namespace varnok::kiwoom;
using namespace varnok::kiwoom::testkit;

namespace {

// One TR reply as copied inside the receive handler, so the tests can check it after the event
// loop has moved on.
struct Reply {
    std::string RQName, TrCode, ErrorCode, OrderNo;
    std::vector<std::pair<std::string, int64_t>> Rows;  // 종목번호, 보유수량 of OPW00018
};

// Every handler captures this fixture and writes into its members, so the tests only wait and then
// compare. StandIn is declared first because members are built in declaration order: it exists
// before Host and Handle are fetched.
struct EndToEnd : ::testing::Test {
    KiwoomStandIn StandIn;
    TKHOpenApiLib& Host = KHOpenApiLib();
    platform::kiwoom::TKHTestHandle& Handle = Host.GetKHOpenApi().Test();
    std::vector<std::string> Events;  // in arrival order
    std::vector<Reply> Replies;
    std::vector<TJson> Notices;
    std::vector<std::string> Messages;
    // -1 means no balance realtime has come yet. A real quantity, zero included, is at least 0 and
    // ends the wait.
    int64_t RealBalanceQty = -1;

    EndToEnd() {
        Host.OnReceiveTrData = [this](TKHOpenApiLib*, const std::string&, const std::string& RQ,
                                      const std::string& Tr, const std::string& Rec, const std::string&, int,
                                      const std::string& Err, const std::string&, const std::string&) {
            // The order number is read for every TR, and a refused order leaves it empty.
            Reply r{RQ, Tr, Err, Host.GetCommData(Tr, Rec, 0, "주문번호"), {}};
            for (int i = 0; i < Host.GetRepeatCnt(Tr, Rec); ++i)
                r.Rows.push_back(
                    {Host.GetCommData(Tr, Rec, i, "종목번호"), Host.GetCommDataL(Tr, Rec, i, "보유수량")});
            Replies.push_back(r);
            Events.push_back("tr " + Tr);
        };
        Host.OnReceiveMsg = [this](TKHOpenApiLib*, const std::string&, const std::string&, const std::string&,
                                   const std::string& M) {
            Messages.push_back(M);
            Events.push_back("msg");
        };
        Host.OnReceiveChejanData = [this](TKHOpenApiLib*, const std::string& G, int, const std::string&,
                                          const TJson& J) {
            Notices.push_back(J);
            // Order notices (0) carry their status from field 913, so acceptance and fill read
            // differently in Events; a balance notice is plain "chejan 1".
            Events.push_back("chejan " + G + (G == "0" ? " " + J.value("913", std::string()) : ""));
        };
        Host.OnReceiveRealData = [this](TKHOpenApiLib*, const std::string&, const std::string& T,
                                        const std::string&) {
            if (T == "잔고") RealBalanceQty = Host.GetChejanDataI(930);
        };
    }

    void LogIn() {
        Handle.SetAutoLogin(true);
        Host.Login();
        // The connection alone is not enough: names are looked up right after login, so the code
        // master must be loaded too.
        ASSERT_TRUE(WaitFor([&] { return Host.GetIsConnected() && TCodeItems::Instance().GetCount() == 3; }));
    }
};

}  // namespace

TEST_F(EndToEnd, MarketableBuyIsFilledWithItsNoticesAndTheNewBalance) {
    // The program starts on the no-broker session; the control host works beside it.
    const auto none = OpenApiCoreMan().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stNone);
    ASSERT_NE(dynamic_cast<TOpenApiDummy*>(none.get()), nullptr);
    SetCurrentOpenApiCore(none);
    LogIn();
    std::vector<std::string> accounts;
    Host.LoadAccounts(
        [&](const std::string& A, const std::string&, const std::string&) { accounts.push_back(A); });
    EXPECT_EQ(accounts, (std::vector<std::string>{kAccount1, kAccount2}));
    EXPECT_EQ(TCodeItems::Instance().ItemName("005930"), "삼성전자");

    // The password typed into the broker's own account window is what the broker checks.
    Handle.SetAccountWindowPassword(kAccount1, "0000");
    // The window call comes between typing the password and finding it stored. The other test
    // skips this step for the second account, whose query and order are then refused.
    EXPECT_EQ(Host.KOAFunctions("ShowAccountWindow", ""), "");
    EXPECT_EQ(Handle.StoredPassword(kAccount1), "0000");

    const auto asks = Handle.Exchange()->Levels("005930", exchange::TSide::Sell, 1);
    ASSERT_FALSE(asks.empty());
    // Capped at what the best ask holds, so that one level fills the order with a single execution
    // notice: an ask of 3 gives 3, an ask of 100 gives 5.
    const int64_t qty = std::min<int64_t>(5, asks[0].Qty);
    ASSERT_EQ(Host.SendOrder("주문1", "2000", kAccount1, 1, "005930", static_cast<int>(qty),
                             static_cast<int>(asks[0].Price), "00", ""),
              0);
    // A result of 0 only says the order was taken; its reply and notices arrive once the event
    // loop runs.
    EXPECT_TRUE(Events.empty());
    // The balance realtime serves as the end mark: the reply, the message and all three notices
    // are expected to be in by then.
    ASSERT_TRUE(WaitFor([&] { return RealBalanceQty >= 0; }));
    ASSERT_EQ(Replies.size(), 1u);
    EXPECT_EQ(Replies[0].RQName, "주문1");
    EXPECT_EQ(Replies[0].ErrorCode, "");
    const std::string orderNo = Replies[0].OrderNo;
    EXPECT_FALSE(orderNo.empty());
    EXPECT_EQ(Events, (std::vector<std::string>{"tr KOA_NORMAL_BUY_KP_ORD", "msg", "chejan 0 접수",
                                                "chejan 0 체결", "chejan 1"}));
    ASSERT_EQ(Notices.size(), 3u);
    // Compared as text, so the notice must carry the number exactly as the reply gave it.
    EXPECT_EQ(Notices[0]["9203"], orderNo);
    EXPECT_EQ(Notices[0]["9201"], kAccount1);
    EXPECT_EQ(Notices[1]["913"], "체결");
    EXPECT_EQ(Notices[1]["915"], qty);
    EXPECT_EQ(Notices[1]["914"], asks[0].Price);
    EXPECT_EQ(Notices[1]["907"], "2");
    EXPECT_EQ(Notices[2]["9001"], "A005930");
    EXPECT_EQ(Notices[2]["930"], 10 + qty);
    EXPECT_EQ(RealBalanceQty, 10 + qty);

    // The holdings query sees the new quantity too.
    Host.SetInputValue("계좌번호", kAccount1);
    Host.SetInputValue("조회구분", "2");
    ASSERT_EQ(Host.CommRqData("잔고1", "OPW00018", 0, "2001"), 0);
    // The order's reply is still at index 0, so the query's is the second.
    ASSERT_TRUE(WaitFor([&] { return Replies.size() == 2; }));
    EXPECT_EQ(Replies[1].ErrorCode, "");
    ASSERT_EQ(Replies[1].Rows.size(), 1u);
    EXPECT_EQ(Replies[1].Rows[0], (std::pair<std::string, int64_t>{"A005930", 10 + qty}));
}

TEST_F(EndToEnd, WithoutTheAccountPasswordQueriesAndOrdersAreRefused) {
    LogIn();
    Host.SetInputValue("계좌번호", kAccount2);
    // The refusal does not show in the return value, which is 0; it comes later as a message and
    // an error reply.
    ASSERT_EQ(Host.CommRqData("잔고2", "OPW00018", 0, "2001"), 0);
    ASSERT_TRUE(WaitFor([&] { return !Replies.empty(); }));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("증권계좌 비밀번호"), std::string::npos);
    EXPECT_NE(Messages[0].find("오류"), std::string::npos);
    EXPECT_EQ(Events.front(), "msg") << "the message comes before the reply";
    EXPECT_FALSE(Replies[0].ErrorCode.empty());
    EXPECT_TRUE(Replies[0].Rows.empty());

    // An order refused by the exchange: its reason, an error reply, no notice.
    Messages.clear();
    // Cleared so that the counts below belong to the order alone. Notices is left as it is, so its
    // check covers the whole test.
    Replies.clear();
    ASSERT_EQ(Host.SendOrder("주문2", "2000", kAccount2, 2, "091990", 10, 64800, "00", ""), 0);
    ASSERT_TRUE(WaitFor([&] { return !Replies.empty(); }));
    // Runs the loop a little longer, so that a late notice or a second message would be caught by
    // the checks below.
    RunEventsFor(50);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], exchange::RefusalReason(exchange::TRefusal::Password));
    EXPECT_FALSE(Replies[0].ErrorCode.empty());
    EXPECT_EQ(Replies[0].OrderNo, "");
    EXPECT_TRUE(Notices.empty());
    // Another user's account is refused by the control itself.
    EXPECT_EQ(Host.SendOrder("주문3", "2000", "9999999999", 1, "005930", 1, 71000, "00", ""), -302);
}
