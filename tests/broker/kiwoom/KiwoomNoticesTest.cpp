// What the Kiwoom broker pushes, through the session on the control's stand-in: order and balance
// notices, the balance realtime, ticks, market status, realtime registration, and a connection that
// drops while orders wait, are sent and unanswered, or were refused as overloaded.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>

#include "KiwoomSessionKit.h"

using namespace varnok;
using namespace varnok::kiwoom;
using namespace varnok::kiwoom::testkit;
using openapi::TOrderType;

namespace {

struct KiwoomNotices : LoggedInKiwoom {
    std::map<int, std::string> Balance(const char* AQty, const char* ACredit, const char* ALoan) const {
        return {{9201, kAccount1}, {9001, "A005930"}, {917, ACredit}, {916, ALoan},   {930, AQty},
                {931, "70000"},    {932, "700000"},   {933, AQty},    {10, "-71000"}, {8019, "1.43"}};
    }
    // The acceptance notice of a resting sell of two shares on the first account.
    static std::map<int, std::string> SellAccepted(const std::string& AOrderNo) {
        return {{9201, kAccount1}, {9203, AOrderNo}, {9001, "A005930"}, {913, "접수"}, {907, "1"},
                {905, "-매도"},    {900, "2"},       {901, "72000"},    {902, "2"}};
    }
};

}  // namespace

TEST(KiwoomNoticeRecord, StatusSideAndChangeGiveTheOrderRecord) {
    const struct {
        const char* Status;
        const char* Side;
        const char* Kind;
        TRTOrderStatus WantStatus;
        TOrderType Type, Org;
    } cases[] = {
        {"체결", "2", "+매수", TRTOrderStatus::rosChekeyol, TOrderType::otBuy, TOrderType::otBuy},
        {"체결", "1", "-매도", TRTOrderStatus::rosChekeyol, TOrderType::otSell, TOrderType::otSell},
        {"접수", "2", "매수정정", TRTOrderStatus::rosRequest, TOrderType::otModify, TOrderType::otBuy},
        {"접수", "1", "매도취소", TRTOrderStatus::rosRequest, TOrderType::otCancel, TOrderType::otSell},
        {"확인", "1", "매도정정", TRTOrderStatus::rosConfirm, TOrderType::otModify, TOrderType::otSell},
        {"??", "9", "", TRTOrderStatus::rosRequest, TOrderType::otNone, TOrderType::otNone},
    };
    for (const auto& c : cases) {
        const TJson jo = {{"9201", kAccount1}, {"9203", "0000123"}, {"9001", "A005930"}, {"913", c.Status},
                          {"907", c.Side},     {"905", c.Kind},     {"904", "0000077"},  {"906", "시장가"},
                          {"900", 10},         {"901", 71000},      {"908", "093015"},   {"909", "55"},
                          {"914", 71100},      {"915", 4},          {"922", "03"},       {"923", "20240115"}};
        const TRTOrderData d = TOpenApiKiwoom::OrderNoticeOf(jo, kAccount1);
        SCOPED_TRACE(std::string(c.Status) + c.Side + c.Kind);
        EXPECT_EQ(d.OrderStatus, c.WantStatus);
        EXPECT_EQ(d.OrderType, c.Type);
        EXPECT_EQ(d.OrgOrderType, c.Org);
        EXPECT_EQ(d.ItemCode, "005930");
        EXPECT_EQ(d.OrderNo, 123);
        EXPECT_EQ(d.OrgOrderNo, 77);
        EXPECT_EQ(d.OrderContractType, TOrderContractType::ctMarket);
        EXPECT_EQ(d.OrderQty, 10);
        EXPECT_EQ(d.OrderPrice, 71000);
        EXPECT_EQ(d.CheNo, 55);
        EXPECT_EQ(d.ChePrice, 71100);
        EXPECT_EQ(d.CheQty, 4);
        EXPECT_EQ(d.MoneyType, TMoneyType::mCredit);
        EXPECT_EQ(d.LoanDate, EncodeDateTime(2024, 1, 15));
    }
}

TEST_F(KiwoomNotices, ExecutionsOfTheUsersAccountsReachTheHubAndEveryNoticeSchedulesARefresh) {
    Events.Watch<TRTOrderData>("order", [](const TRTOrderData& D) { return std::to_string(D.OrderNo); });
    const std::map<int, std::string> base = {{9201, kAccount1}, {9203, "0000301"}, {9001, "A005930"},
                                             {907, "2"},        {905, "+매수"},    {900, "3"},
                                             {901, "71000"},    {914, "71000"},    {915, "3"}};
    auto with = [&](const char* AStatus, const char* AAcct) {
        auto f = base;
        f[913] = AStatus;
        f[9201] = AAcct;
        return f;
    };
    Handle.Chejan("0", with("확인", kAccount1));
    ASSERT_TRUE(Pump([&] { return Handle.Pending() == 0; }));
    EXPECT_TRUE(Session->JangoMicheTimer().isActive()) << "a confirmation still schedules the refresh";
    Session->JangoMicheTimer().stop();
    Handle.Chejan("0", with("체결", "99999999999"));  // a stranger's account
    Handle.Chejan("0", with("접수", kAccount1));
    Handle.Chejan("0", with("체결", kAccount1));
    ASSERT_TRUE(Pump([&] { return Handle.Pending() == 0; }));
    EXPECT_EQ(Events.Texts(), (std::vector<std::string>{"order|etNone|301"}));
    // The user's other account: its execution reaches the hub too (an order screen may show it), and
    // the session's lists, the default account's, stay as they are.
    Session->JangoMicheTimer().stop();
    Handle.Chejan("0", with("체결", kAccount2));
    ASSERT_TRUE(Pump([&] { return Handle.Pending() == 0; }));
    EXPECT_EQ(Events.Texts(), (std::vector<std::string>{"order|etNone|301", "order|etNone|301"}));
    EXPECT_FALSE(Session->JangoMicheTimer().isActive());
}

TEST_F(KiwoomNotices, BalanceNoticesKeepCashAndCreditLotsApart) {
    Handle.Chejan("1", Balance("12", "00", "00000000"));
    Handle.Chejan("1", Balance("5", "03", "20240115"));
    Handle.Chejan("1", Balance("9", "03", "99991231"));  // no lot to name: ignored
    ASSERT_TRUE(NoticesShown());
    EXPECT_EQ(Holdings(), (std::vector<std::string>{"005930|0|0.00=12", "005930|1|45306.00=5"}));
    const auto credit =
        Session->JangoItems(kAccount1).FindEx("005930", TMoneyType::mCredit, EncodeDateTime(2024, 1, 15));
    ASSERT_NE(credit, nullptr);
    EXPECT_EQ(credit->CurrPrice, 71000);
    EXPECT_EQ(credit->EvalAmt, 71000 * 5);
    EXPECT_EQ(credit->MesuAmt, 700000);
    EXPECT_TRUE(Session->DelayedD2DepositTimer().isActive()) << "a new holding brings a deposit refresh";

    Handle.Chejan("1", Balance("0", "03", "20240115"));
    ASSERT_TRUE(NoticesShown());
    EXPECT_EQ(Holdings(), (std::vector<std::string>{"005930|0|0.00=12"}));
}

TEST_F(KiwoomNotices, TheBalanceRealtimeUpdatesTheLotItNamesNeverTheCashHolding) {
    Handle.Real("005930", "잔고", Balance("5", "03", "20240115"));
    ASSERT_TRUE(NoticesShown());
    EXPECT_EQ(Holdings(), (std::vector<std::string>{"005930|0|0.00=10", "005930|1|45306.00=5"}));
    Handle.Real("005930", "잔고", Balance("7", "00", "00000000"));
    Handle.Real("005930", "잔고", Balance("0", "03", "20240115"));
    ASSERT_TRUE(NoticesShown());
    EXPECT_EQ(Holdings(), (std::vector<std::string>{"005930|0|0.00=7"}));
}

// A holding of the default account that comes or goes changes its D+2 deposit, a user value: the balance
// realtime's change asks it again, as the balance notice's does; a lot it only updates does not.
TEST_F(KiwoomNotices, AHoldingTheBalanceRealtimeBringsOrTakesAwayAsksTheD2DepositAgain) {
    ASSERT_EQ(Session->Accounts().DefaultAcctNo(), kAccount1);
    const struct {
        const char* Name;
        std::map<int, std::string> Balance;
        bool Asks;
    } cases[] = {
        {"a lot that comes", Balance("5", "03", "20240115"), true},
        {"a lot updated", Balance("7", "00", "00000000"), false},
        {"a lot that goes", Balance("0", "03", "20240115"), true},
    };
    for (const auto& c : cases) {
        StopRefreshTimers();
        Handle.Real("005930", "잔고", c.Balance);
        ASSERT_TRUE(NoticesShown()) << c.Name;
        EXPECT_EQ(Session->DelayedD2DepositTimer().isActive(), c.Asks) << c.Name;
    }
    StopRefreshTimers();
}

TEST_F(KiwoomNotices, TheBalanceRealtimeOfAnotherAccountOrOfNoneLeavesTheHoldingsAsTheyAre) {
    for (const char* acctNo : {kAccount2, ""}) {
        auto balance = Balance("3", "00", "00000000");
        balance[9201] = acctNo;
        Handle.Real("005930", "잔고", balance);
        balance[930] = "0";
        Handle.Real("005930", "잔고", balance);
    }
    ASSERT_TRUE(Pump([&] { return Handle.Pending() == 0; }));
    EXPECT_EQ(Holdings(), (std::vector<std::string>{"005930|0|0.00=10"}));
}

// A fill of another account, before any query of it is answered again: the order leaves (or keeps what is
// left unfilled) with the balance notice of its stock, in one announcement of that account; the fill of
// another stock waits for its own stock's notice.
TEST_F(KiwoomNotices, AnotherAccountsFillsChangeItsListsWithTheBalanceNoticeOfTheirStock) {
    // The second account checked, then the first again: the default.
    Verify(kAccount2, "1111");
    Verify();
    ASSERT_EQ(Session->Accounts().DefaultAcctNo(), kAccount1);
    ASSERT_TRUE(Session->Accounts().IsAcctPwdVerified(kAccount2));
    for (const auto& [no, code] :
         {std::pair{401, "005930"}, std::pair{402, "005930"}, std::pair{403, "091990"}}) {
        auto order = std::make_shared<TMicheItem>();
        order->AcctNo = kAccount2;
        order->ItemCode = code;
        order->OrderNo = no;
        order->OrderType = TOrderType::otBuy;
        order->OrderPrice = 70000;
        order->OrderQty = order->MicheQty = 5;
        Session->MicheItems(kAccount2).Add(order);
    }
    const auto orders = [&] {
        std::vector<std::string> left;
        for (const auto& order : Session->MicheItems(kAccount2).List())
            left.push_back(std::to_string(order->OrderNo) + "=" + std::to_string(order->MicheQty));
        std::sort(left.begin(), left.end());
        return left;
    };
    const auto holdings = [&] {
        std::vector<std::string> held;
        for (const auto& item : Session->JangoItems(kAccount2).List())
            held.push_back(item->Key() + "=" + std::to_string(item->TotalQty()) + "/" +
                           std::to_string(item->MedoQty()));
        return held;
    };
    const std::vector<std::string> resting = orders();
    const auto fill = [&](const char* AOrderNo, const char* ACode, const char* ALeft) {
        Handle.Chejan("0", {{9201, kAccount2},
                            {9203, AOrderNo},
                            {9001, ACode},
                            {913, "체결"},
                            {907, "2"},
                            {905, "+매수"},
                            {900, "5"},
                            {901, "70000"},
                            {902, ALeft},
                            {914, "70000"},
                            {915, "1"}});
    };
    Events.Watch<TAccountFiguresChanged>("figures", [](const TAccountFiguresChanged& F) { return F.AcctNo; });
    Events.Watch<std::shared_ptr<TMicheItem>>("order");
    Events.Watch<std::shared_ptr<TJangoItem>>("holding");
    fill("0000401", "A005930", "0");
    fill("0000402", "A005930", "3");
    fill("0000403", "A091990", "0");
    ASSERT_TRUE(Pump([&] { return Handle.Pending() == 0; }));
    EXPECT_EQ(orders(), resting) << "the orders left before their shares came";
    EXPECT_TRUE(Events.Texts().empty()) << testing::PrintToString(Events.Texts());

    auto balance = Balance("7", "00", "00000000");
    balance[9201] = kAccount2;
    balance[933] = "7";
    Handle.Chejan("1", balance);
    ASSERT_TRUE(NoticesShown());
    EXPECT_EQ(orders(), (std::vector<std::string>{"402=3", "403=5"}));
    EXPECT_EQ(holdings(), (std::vector<std::string>{"005930|0|0.00=7/7"}));
    EXPECT_EQ(Events.Texts(), (std::vector<std::string>{"figures|etUpdate|" + std::string(kAccount2)}));
    EXPECT_EQ(Holdings(), (std::vector<std::string>{"005930|0|0.00=10"})) << "the default account's";
    Session->JangoMicheTimer().stop();
}

// A fill's notices (the order's, the balance's, the balance realtime) say nothing of the cash the fill left:
// their change of the account's lists waits for the account's cash, asked once after them all, and shows
// with its answer, in one step; when no answer comes, it shows alone.
TEST_F(KiwoomNotices, AFillsNoticesShowWithTheCashAskedAfterThemOrAloneWhenNoAnswerComes) {
    Verify(kAccount2, "1111");
    Verify();
    StopRefreshTimers();
    for (const int no : {501, 502}) {
        auto order = std::make_shared<TMicheItem>();
        order->AcctNo = kAccount2;
        order->ItemCode = "005930";
        order->OrderNo = no;
        order->OrderType = TOrderType::otBuy;
        order->OrderPrice = 70000;
        order->OrderQty = order->MicheQty = 5;
        Session->MicheItems(kAccount2).Add(order);
    }
    // The unfilled orders, the holdings and the cash of the second account.
    const auto shown = [&] {
        std::string text;
        for (const auto& order : Session->MicheItems(kAccount2).List())
            text += std::to_string(order->OrderNo) + " ";
        for (const auto& item : Session->JangoItems(kAccount2).List())
            text += item->ItemCode + "=" + std::to_string(item->TotalQty()) + " ";
        return text + "cash " + std::to_string(Session->AccountDeposit(kAccount2).CashAmt);
    };
    const auto fill = [&](const char* AOrderNo, const char* AHeld) {
        Handle.Chejan("0", {{9201, kAccount2},
                            {9203, AOrderNo},
                            {9001, "A005930"},
                            {913, "체결"},
                            {907, "2"},
                            {905, "+매수"},
                            {900, "5"},
                            {901, "70000"},
                            {902, "0"},
                            {914, "70000"},
                            {915, "5"}});
        auto balance = Balance(AHeld, "00", "00000000");
        balance[9201] = kAccount2;
        balance[933] = AHeld;
        Handle.Chejan("1", balance);
        Handle.Real("005930", "잔고", balance);
    };
    const auto cashAsks = [&](size_t AFrom) {
        int asks = 0;
        for (size_t i = AFrom; i < Handle.Calls().size(); ++i)
            asks += Handle.Calls()[i].TrCode == "OPW00001" && Handle.Calls()[i].AccNo == kAccount2;
        return asks;
    };
    const std::string resting = shown();
    Events.Watch<TAccountFiguresChanged>(
        "figures", [&](const TAccountFiguresChanged& F) { return F.AcctNo + " " + shown(); });

    // Its cash held at the broker: nothing of the fill shows.
    Handle.HoldReplies(true);
    const size_t calls = Handle.Calls().size();
    fill("0000501", "5");
    ASSERT_TRUE(Pump([&] { return cashAsks(calls) > 0; }));
    Pump([] { return false; }, 20);
    EXPECT_EQ(shown(), resting) << "the fill showed before its cash";
    EXPECT_EQ(cashAsks(calls), 1) << "the fill's notices asked the cash once";
    EXPECT_TRUE(Events.Texts().empty()) << testing::PrintToString(Events.Texts());
    // Its answer: the fill shows with it, in every announcement of the account.
    Handle.HoldReplies(false);
    Handle.ReleaseHeld();
    ASSERT_TRUE(NoticesShown());
    const std::string filled = shown();
    EXPECT_EQ(filled.substr(0, filled.find("cash")), "502 005930=5 ");
    ASSERT_FALSE(Events.Texts().empty());
    for (const std::string& text : Events.Texts())
        EXPECT_EQ(text, "figures|etUpdate|" + std::string(kAccount2) + " " + filled);

    // Its answer lost: the fill shows alone all the same.
    Handle.LoseNextReplies(1);
    fill("0000502", "10");
    ASSERT_TRUE(Pump([&] { return Session->MicheItems(kAccount2).Count() == 0; }, 2000))
        << "the fill waits for an answer that never comes: " << shown();
    EXPECT_EQ(shown().substr(0, shown().find("cash")), "005930=10 ");
    Handle.LoseNextReplies(0);
    StopRefreshTimers();
}

// An order the broker accepted is in its account's unfilled list from the acceptance notice, with the cash
// it holds back, in one step of the screen showing that account: the notice says nothing of the cash, which
// is asked at once, before any query of the account's lists; whichever account is the default.
TEST_F(KiwoomNotices, AnAcceptedOrderIsInItsAccountsUnfilledListFromItsNoticeWithItsCashBeforeAnyQuery) {
    Verify(kAccount2, "1111");
    ASSERT_EQ(Session->Accounts().DefaultAcctNo(), kAccount2);
    const int64_t price = Handle.Exchange()->FindStock("005930")->Base - 1000;
    bool asked = false;
    Session->RequestDepositInfo(kAccount1, [&](const void*) { asked = true; });
    ASSERT_TRUE(Pump([&] { return asked; }));
    const int64_t cash = Session->AccountDeposit(kAccount1).CashAmt;
    StopRefreshTimers();
    Events.Watch<TAccountFiguresChanged>("figures", [&](const TAccountFiguresChanged& F) {
        return F.AcctNo + " " + std::to_string(Session->MicheItems(kAccount1).Count()) + " " +
               std::to_string(Session->AccountDeposit(kAccount1).CashAmt);
    });
    const size_t calls = Handle.Calls().size();
    TOrderParams buy =
        TOrderParams::Create("005930", "삼성전자", TOrderType::otBuy, TOrderContractType::ctLimit, price, 3);
    buy.AcctNo = kAccount1;
    int32_t orderNo = 0;
    Session->RequestOrder(buy, [&](const void*, const TRequestOrderRespParams& A) { orderNo = A.OrderNo; });
    ASSERT_TRUE(Pump([&] {
        return orderNo > 0 && Session->MicheItems(kAccount1).Find(std::to_string(orderNo)) != nullptr;
    }));
    ASSERT_EQ(Handle.Calls().size(), calls + 2) << "the order, then its account's cash alone went out";
    EXPECT_EQ(Handle.Calls()[calls].Method, "SendOrder");
    EXPECT_EQ(Handle.Calls()[calls + 1].TrCode, "OPW00001");
    EXPECT_EQ(Handle.Calls()[calls + 1].AccNo, kAccount1);
    EXPECT_EQ(Session->AccountDeposit(kAccount1).CashAmt, cash - price * 3) << "from " << cash;
    const auto row = Session->MicheItems(kAccount1).Find(std::to_string(orderNo));
    EXPECT_EQ(row->AcctNo, kAccount1);
    EXPECT_EQ(row->ItemCode, "005930");
    EXPECT_EQ(row->ItemName, "삼성전자");
    EXPECT_EQ(row->OrderType, TOrderType::otBuy);
    EXPECT_EQ(row->OrderContractType, TOrderContractType::ctLimit);
    EXPECT_EQ(row->OrderPrice, price);
    EXPECT_EQ(row->OrderQty, 3);
    EXPECT_EQ(row->MicheQty, 3);
    EXPECT_EQ(row->MoneyType, TMoneyType::mCash);
    EXPECT_EQ(Events.Texts(), (std::vector<std::string>{"figures|etUpdate|" + std::string(kAccount1) + " 1 " +
                                                        std::to_string(cash - price * 3)}))
        << "the row and its cash in one step";
    EXPECT_EQ(Session->MicheItems(kAccount2).Count(), 0);
    Session->JangoMicheTimer().stop();

    // Notices that make no row: a modification, a cancellation, a stranger's account, nothing left unfilled.
    const auto notice = [&](const char* AOrderNo, const char* AAcct, const char* AKind, const char* ALeft) {
        Handle.Chejan("0", {{9201, AAcct},
                            {9203, AOrderNo},
                            {9001, "A005930"},
                            {913, "접수"},
                            {907, "2"},
                            {905, AKind},
                            {900, "3"},
                            {901, "70000"},
                            {902, ALeft},
                            {904, "0000077"}});
    };
    notice("0000801", kAccount1, "매수정정", "3");
    notice("0000802", kAccount1, "매수취소", "3");
    notice("0000803", "99999999999", "+매수", "3");
    notice("0000804", kAccount1, "+매수", "0");
    ASSERT_TRUE(Pump([&] { return Handle.Pending() == 0; }));
    for (const char* no : {"801", "802", "803", "804"})
        EXPECT_EQ(Session->MicheItems(kAccount1).Find(no), nullptr) << no;
    Session->JangoMicheTimer().stop();
}

// The account's unfilled orders asked, their reply held; then an order's acceptance notice: the reply of
// the query sent before the notice does not take its row away, the next query's reply (sent after it)
// does when the broker no longer lists it.
TEST_F(KiwoomNotices, AnUnfilledReplyOfAQuerySentBeforeAnOrdersNoticeKeepsItsRow) {
    const auto orderNos = [&] {
        std::vector<int32_t> nos;
        for (const auto& m : Session->MicheItems(kAccount1).List()) nos.push_back(m->OrderNo);
        return nos;
    };
    Handle.HoldReplies(true);
    int answered = 0;
    Session->RequestMiche(kAccount1, [&](const void*) { ++answered; });
    ASSERT_TRUE(Pump([&] { return Requests().WaitCount() == 0; }));
    Handle.Chejan("0", SellAccepted("0000901"));
    // The cash its row shows with is answered; the unfilled orders' reply is still held.
    Handle.HoldReplies(false);
    ASSERT_TRUE(Pump([&] { return !orderNos().empty(); }));
    Handle.ReleaseHeld();
    ASSERT_TRUE(Pump([&] { return answered == 1; }));
    EXPECT_EQ(orderNos(), (std::vector<int32_t>{901})) << "the reply was of a query sent before the notice";
    Session->RequestMiche(kAccount1, [&](const void*) { ++answered; });
    ASSERT_TRUE(Pump([&] { return answered == 2; }));
    EXPECT_TRUE(orderNos().empty()) << "the broker lists no such order";
    Session->JangoMicheTimer().stop();
}

// A resting sell's acceptance notice: its row and its holding's sellable quantity, lowered by what the
// sell leaves unfilled, show in one step of the screen showing the account, long before the broker's
// holdings say as much. A holdings answer that already counted the sell (or an earlier one) is not lowered
// again; a credit sell leaves the cash holding alone.
TEST_F(KiwoomNotices, AnAcceptedSellsRowShowsWithItsHoldingsSellableLoweredOnce) {
    StopRefreshTimers();
    const struct {
        const char* Name;
        const char* Sellable;  // in the holdings' answer, of 10 held
        int64_t Resting;       // an earlier resting sell's unfilled quantity
        const char* Credit;
        int64_t Want;
    } cases[] = {
        {"the holdings know nothing of the sell", "10", 0, "00", 8},
        {"the holdings' answer already counted the sell", "8", 0, "00", 8},
        {"the earlier sell counted, the new one not", "7", 3, "00", 5},
        {"both sells counted", "5", 3, "00", 5},
        {"a credit sell", "10", 0, "03", 10},
    };
    // What a screen reads of the account at each announcement.
    Events.Watch<TAccountFiguresChanged>("figures", [&](const TAccountFiguresChanged&) {
        return std::to_string(Session->MicheItems(kAccount1).Count()) + " rows, sellable " +
               std::to_string(Session->AccountJangoAvailQty(kAccount1, "005930"));
    });
    int32_t orderNo = 950;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMicheItems& rows = Session->MicheItems(kAccount1);
        for (const auto& row : rows.List()) rows.Remove(row->Key());
        if (c.Resting > 0) {
            auto earlier = std::make_shared<TMicheItem>();
            earlier->AcctNo = kAccount1;
            earlier->ItemCode = "005930";
            earlier->OrderNo = ++orderNo;
            earlier->OrderType = TOrderType::otSell;
            earlier->OrderPrice = 72000;
            earlier->OrderQty = earlier->MicheQty = c.Resting;
            rows.Add(earlier);
        }
        Handle.ScriptReply("OPW00018", {},
                           {{{"종목번호", "A005930"},
                             {"종목명", "삼성전자"},
                             {"보유수량", "10"},
                             {"매매가능수량", c.Sellable},
                             {"신용구분", "00"},
                             {"대출일", ""},
                             {"매입가", "70000"},
                             {"현재가", "71000"},
                             {"매입금액", "700000"}}});
        bool answered = false;
        Session->RequestJango(kAccount1, [&](const void*) { answered = true; });
        ASSERT_TRUE(Pump([&] { return answered; }));
        const auto held = Session->JangoItems(kAccount1).FindCash("005930");
        ASSERT_NE(held, nullptr);
        const int before = rows.Count();
        Events.Clear();
        auto notice = SellAccepted(std::to_string(++orderNo));
        notice[922] = c.Credit;
        notice[923] = "00000000";
        Handle.Chejan("0", notice);
        ASSERT_TRUE(NoticesShown());
        EXPECT_EQ(Events.Texts(), (std::vector<std::string>{"figures|etUpdate|" + std::to_string(before + 1) +
                                                            " rows, sellable " + std::to_string(c.Want)}));
        EXPECT_EQ(held->TotalQty(), 10);
        Session->JangoMicheTimer().stop();
    }
}

// The D+2 deposit is a user value of the default account: a holding of another account leaves it alone,
// and while an account's refresh after its notice is due, neither it nor the default account's cash asked by
// the deposit timer goes ahead of that account's round, which the broker's pacing would push back a slot
// each.
TEST_F(KiwoomNotices, TheDefaultAccountsD2DepositNeverGoesAheadOfANoticedAccountsRound) {
    Verify(kAccount2, "1111");
    ASSERT_EQ(Session->Accounts().DefaultAcctNo(), kAccount2);
    Session->SetIsTrMicheEnabled(true);
    ASSERT_TRUE(Settle());
    StopRefreshTimers();
    auto balance = Balance("12", "00", "00000000");
    balance[9001] = "A091990";
    Handle.Chejan("1", balance);
    ASSERT_TRUE(NoticesShown());
    ASSERT_EQ(Session->JangoItems(kAccount1).Count(), 2);
    EXPECT_FALSE(Session->DelayedD2DepositTimer().isActive()) << "not the default account's holding";
    StopRefreshTimers();

    // An order on the other account: its notice makes its round due.
    TOrderParams buy =
        TOrderParams::Create("005930", "삼성전자", TOrderType::otBuy, TOrderContractType::ctLimit,
                             Handle.Exchange()->FindStock("005930")->Base - 1000, 1);
    buy.AcctNo = kAccount1;
    Session->RequestOrder(buy, nullptr);
    ASSERT_TRUE(Pump([&] { return Session->JangoMicheTimer().isActive(); }));
    // Meanwhile the default account's cash asked, and the deposit timer's turn.
    const size_t calls = Handle.Calls().size();
    Session->RequestDepositInfo(kAccount2, nullptr);
    ASSERT_TRUE(
        QMetaObject::invokeMethod(&Session->DelayedD2DepositTimer(), "timeout", Qt::DirectConnection));
    const auto sent = [&](const std::string& ATr, const std::string& AAcct) {
        for (size_t i = calls; i < Handle.Calls().size(); ++i)
            if (Handle.Calls()[i].TrCode == ATr && Handle.Calls()[i].AccNo == AAcct) return i;
        return size_t{0};
    };
    ASSERT_TRUE(Pump([&] { return sent("OPW00004", kAccount2) > 0; }, 3000))
        << "the D+2 deposit went at last";
    const size_t d2 = sent("OPW00004", kAccount2);
    for (const char* tr : {"OPW00018", "OPW00001", "OPT10075"}) {
        EXPECT_GT(sent(tr, kAccount1), 0u) << tr;
        EXPECT_LT(sent(tr, kAccount1), d2) << tr << " of the noticed account after the D+2 deposit";
    }
    int defaultCash = 0;
    for (size_t i = calls; i < Handle.Calls().size(); ++i)
        defaultCash += Handle.Calls()[i].TrCode == "OPW00001" && Handle.Calls()[i].AccNo == kAccount2;
    EXPECT_EQ(defaultCash, 1) << "the default account's cash asked once, by the caller";
    StopRefreshTimers();
}

// The long refresh's round of both accounts under way, the second account's queries still waiting their
// turn at the broker's pacing, when an order's notice makes the first account's refresh due: the cash its
// row shows with, then that round, its cash among it, go ahead of the waiting queries, whose slots would
// push the cash on its screen back by 400 ms each; an order pressed meanwhile goes ahead of them all.
TEST_F(KiwoomNotices, ANoticedAccountsRoundGoesAheadOfTheLongRoundsWaitingQueries) {
    Verify(kAccount2, "1111");
    Session->SetIsTrMicheEnabled(true);
    ASSERT_TRUE(Settle());
    StopRefreshTimers();
    const size_t calls = Handle.Calls().size();
    // The place among the sends since, from 1; 0 when not sent.
    const auto sent = [&](const std::string& AWhat, const std::string& AAcct) {
        for (size_t i = calls; i < Handle.Calls().size(); ++i) {
            const auto& c = Handle.Calls()[i];
            if ((c.TrCode == AWhat || c.Method == AWhat) && c.AccNo == AAcct) return i + 1 - calls;
        }
        return size_t{0};
    };
    // The stand-in's replies and notices delivered while the fake clock stands, so that nothing paced goes.
    const auto deliver = [&](const std::function<bool()>& AUntil) {
        for (int i = 0; i < 1000 && !AUntil(); ++i) RunEventsFor(2);
        return AUntil();
    };

    ASSERT_TRUE(QMetaObject::invokeMethod(&Session->JangoMicheTimerLong(), "timeout", Qt::DirectConnection));
    ASSERT_TRUE(Pump([&] { return sent("OPW00018", kAccount2) > 0; }));
    ASSERT_EQ(sent("OPT10075", kAccount1), 3u) << "the first account's round went first";
    ASSERT_TRUE(deliver([&] { return Handle.Pending() == 0; }));
    ASSERT_EQ(Requests().WaitCount(), 2u) << "the second account's cash and unfilled orders wait";

    TOrderParams buy =
        TOrderParams::Create("005930", "삼성전자", TOrderType::otBuy, TOrderContractType::ctLimit,
                             Handle.Exchange()->FindStock("005930")->Base - 1000, 1);
    buy.AcctNo = kAccount1;
    Session->RequestOrder(buy, nullptr);
    ASSERT_EQ(sent("SendOrder", kAccount1), 5u) << "the order went at once";
    // Its notice, the loop run one pass at a time and the notices' refresh asked in the pass that brought
    // it: as on a loaded machine, where a pass may end right after the notice, before what the notice left
    // to the loop (the ask of the cash its row waits for).
    QElapsedTimer waited;
    waited.start();
    while (!Session->JangoMicheTimer().isActive() && waited.elapsed() < varnok::testkit::ScaledMs(2000))
        QCoreApplication::processEvents();
    ASSERT_TRUE(Session->JangoMicheTimer().isActive()) << "its notice";
    // The notices' refresh when its interval is over, and an order pressed on the other account.
    ASSERT_TRUE(QMetaObject::invokeMethod(&Session->JangoMicheTimer(), "timeout", Qt::DirectConnection));
    buy.AcctNo = kAccount2;
    Session->RequestOrder(buy, nullptr);
    ASSERT_TRUE(Pump([&] { return Requests().WaitCount() == 0; }));
    StopRefreshTimers();

    std::vector<std::string> after;  // what went after the first order
    for (size_t i = calls + 5; i < Handle.Calls().size(); ++i) {
        const auto& c = Handle.Calls()[i];
        after.push_back((c.TrCode.empty() ? c.Method : c.TrCode) + " " + c.AccNo);
    }
    const std::string a1 = kAccount1, a2 = kAccount2;
    ASSERT_GE(after.size(), 7u) << testing::PrintToString(after);
    EXPECT_EQ(
        std::vector<std::string>(after.begin(), after.begin() + 7),
        (std::vector<std::string>{"SendOrder " + a2, "OPW00001 " + a1, "OPW00018 " + a1, "OPW00001 " + a1,
                                  "OPT10075 " + a1, "OPW00001 " + a2, "OPT10075 " + a2}))
        << testing::PrintToString(after);
}

// The rounds after notices run one query at a time: the queue's slot freed, then the replies delivered
// while the fake clock stands, so that nothing else paced goes meanwhile.
struct KiwoomNoticedRounds : KiwoomNotices {
    void SetUp() override {
        KiwoomNotices::SetUp();
        if (HasFatalFailure()) return;
        Verify(kAccount2, "1111");
        Session->SetIsTrMicheEnabled(true);
        ASSERT_TRUE(Settle());
        StopRefreshTimers();
    }
    bool Deliver(const std::function<bool()>& AUntil) {
        for (int i = 0; i < 1000 && !AUntil(); ++i) RunEventsFor(2);
        return AUntil();
    }
    // The next query sent and answered: "TR account".
    std::string NextAnswer() {
        const size_t calls = Handle.Calls().size();
        Clock.AdvanceMs(TRequests::kPacingMs);
        Requests().ProcessRequests();
        const bool answered = Deliver([&] {
            return Handle.Calls().size() > calls && Requests().ActiveCount() == 0 && Handle.Pending() == 0;
        });
        if (!answered || Handle.Calls().size() != calls + 1) return "?";
        return Handle.Calls().back().TrCode + " " + Handle.Calls().back().AccNo;
    }
    TOrderParams Buy(const char* AAcctNo) const {
        TOrderParams buy =
            TOrderParams::Create("005930", "삼성전자", TOrderType::otBuy, TOrderContractType::ctLimit,
                                 Handle.Exchange()->FindStock("005930")->Base - 1000, 2);
        buy.AcctNo = AAcctNo;
        return buy;
    }
    // The notices' refresh when its interval is over.
    void RefreshNoticed() {
        ASSERT_TRUE(Deliver([&] { return Handle.Pending() == 0 && Requests().ActiveCount() == 0; }));
        ASSERT_TRUE(Session->JangoMicheTimer().isActive()) << "no notice made a refresh due";
        Session->JangoMicheTimer().stop();
        ASSERT_TRUE(QMetaObject::invokeMethod(&Session->JangoMicheTimer(), "timeout", Qt::DirectConnection));
    }
};

// A resting buy reaches its screen in two steps: its acceptance notice's row with the cash it holds back,
// asked at once, then its account's round after the notice, which asks the holdings, the cash and the
// unfilled orders in their turns and shows once, at its end. When the cash answers later than the notice's
// wait, the row shows alone; that cash, answering while the round runs, shows as it comes, not at the
// round's end.
TEST_F(KiwoomNoticedRounds, ANoticesLateCashDuringItsRoundShowsAsItComes) {
    const std::string a1 = kAccount1;
    Events.Watch<TAccountFiguresChanged>("figures", [](const TAccountFiguresChanged& F) { return F.AcctNo; });
    const auto steps = [&] {
        const auto texts = Events.Texts();
        return std::count(texts.begin(), texts.end(), "figures|etUpdate|" + a1);
    };
    const auto round = [&] {
        std::vector<std::string> answers;
        for (int i = 0; i < 3; ++i) answers.push_back(NextAnswer());
        return answers;
    };
    const std::vector<std::string> itsRound{"OPW00018 " + a1, "OPW00001 " + a1, "OPT10075 " + a1};
    const int rows = Session->MicheItems(kAccount1).Count();

    // The cash in time.
    const int64_t cash = Session->AccountDeposit(kAccount1).CashAmt;
    Session->RequestOrder(Buy(kAccount1), nullptr);
    ASSERT_TRUE(Pump([&] { return Session->MicheItems(kAccount1).Count() == rows + 1; }));
    EXPECT_LT(Session->AccountDeposit(kAccount1).CashAmt, cash) << "the row showed without its cash";
    EXPECT_EQ(steps(), 1);
    RefreshNoticed();
    if (HasFatalFailure()) return;
    EXPECT_EQ(round(), itsRound);
    EXPECT_FALSE(Session->AccountRefreshesDue());
    EXPECT_EQ(steps(), 2) << "the order's cash was shown again: " << testing::PrintToString(Events.Texts());

    // The cash late: its answer held past the notice's wait, the notices' round started after it.
    const int64_t cash2 = Session->AccountDeposit(kAccount1).CashAmt;
    const size_t calls = Handle.Calls().size();
    Handle.HoldReplies(true);
    Session->RequestOrder(Buy(kAccount1), nullptr);
    ASSERT_TRUE(Pump([&] {
        for (size_t i = calls; i < Handle.Calls().size(); ++i)
            if (Handle.Calls()[i].TrCode == "OPW00001" && Handle.Calls()[i].AccNo == a1) return true;
        return false;
    })) << "the row's cash was asked";
    Session->JangoMicheTimer().stop();
    ASSERT_TRUE(varnok::testkit::ProcessEventsUntil(
        [&] { return Session->MicheItems(kAccount1).Count() == rows + 2; }, 3000))
        << "the row waited for an answer that did not come";
    EXPECT_EQ(Session->AccountDeposit(kAccount1).CashAmt, cash2);
    ASSERT_TRUE(QMetaObject::invokeMethod(&Session->JangoMicheTimer(), "timeout", Qt::DirectConnection));
    ASSERT_TRUE(Session->AccountRefreshesDue());
    const auto shown = steps();
    Handle.HoldReplies(false);
    Handle.ReleaseHeld();
    EXPECT_TRUE(Deliver([&] { return Session->AccountDeposit(kAccount1).CashAmt < cash2; }))
        << "the late cash waited for its round's end";
    EXPECT_TRUE(Session->AccountRefreshesDue()) << "the round's queries are still to come";
    EXPECT_EQ(steps(), shown + 1);
    const int64_t lowered = Session->AccountDeposit(kAccount1).CashAmt;
    EXPECT_EQ(round(), itsRound);
    EXPECT_FALSE(Session->AccountRefreshesDue());
    EXPECT_EQ(Session->AccountDeposit(kAccount1).CashAmt, lowered);
    EXPECT_EQ(Session->MicheItems(kAccount1).Count(), rows + 2);
    StopRefreshTimers();
}

// A fill whose notices come while its account's round waits at the broker's pacing, its holdings answered
// before the fill: the cash the fill's change waits for goes ahead of the round's waiting queries, so that
// the round's unfilled orders, answered after the fill, never show the order gone without its shares.
TEST_F(KiwoomNoticedRounds, AFillDuringItsAccountsRoundShowsWithItsCashAheadOfTheRoundsQueries) {
    const std::string a1 = kAccount1;
    auto order = std::make_shared<TMicheItem>();
    order->AcctNo = a1;
    order->ItemCode = "005930";
    order->OrderNo = 701;
    order->OrderType = TOrderType::otBuy;
    order->OrderPrice = 70000;
    order->OrderQty = order->MicheQty = 2;
    Session->MicheItems(kAccount1).Add(order);
    const auto held = [&] {
        const auto item = Session->JangoItems(kAccount1).FindEx("005930", TMoneyType::mCash, 0);
        return item ? item->TotalQty() : 0;
    };
    const int64_t qty = held();
    ASSERT_GT(qty, 0);
    // What each announcement of the account shows: the order's row, and the shares.
    Events.Watch<TAccountFiguresChanged>("figures", [&](const TAccountFiguresChanged& F) {
        return F.AcctNo + (Session->MicheItems(kAccount1).Find("701") ? " row " : " no row ") +
               std::to_string(held());
    });
    Session->ScheduleAccountRefresh(kAccount1, true);
    RefreshNoticed();
    if (HasFatalFailure()) return;
    EXPECT_EQ(NextAnswer(), "OPW00018 " + a1);

    const std::string bought = std::to_string(qty + 2);
    Handle.Chejan("0", {{9201, a1},
                        {9203, "0000701"},
                        {9001, "A005930"},
                        {913, "체결"},
                        {907, "2"},
                        {905, "+매수"},
                        {900, "2"},
                        {901, "70000"},
                        {902, "0"},
                        {914, "70000"},
                        {915, "2"}});
    Handle.Chejan("1", Balance(bought.c_str(), "00", "00000000"));
    // The notices in, and the cash they wait for asked after them (the ask goes once the loop has handed
    // over the whole burst): it waits with the round's cash and unfilled orders.
    ASSERT_TRUE(Deliver([&] {
        return Handle.Pending() == 0 && Session->ChangesWaitForCash() && Requests().WaitCount() == 3;
    }));
    EXPECT_EQ(NextAnswer(), "OPW00001 " + a1);
    EXPECT_FALSE(Session->ChangesWaitForCash()) << "the fill's change waited for the round's queries";
    EXPECT_EQ(NextAnswer(), "OPW00001 " + a1);
    EXPECT_EQ(NextAnswer(), "OPT10075 " + a1);
    EXPECT_EQ(Events.Texts(), (std::vector<std::string>{"figures|etUpdate|" + a1 + " no row " + bought,
                                                        "figures|etUpdate|" + a1 + " no row " + bought}))
        << "the first: the fill with its cash; the second: the round's end";
    StopRefreshTimers();
}

// A notice that leaves the order's row to the account's queries (a cancellation's, whose confirmation
// names the cancelled order), or a round that asks a list no notice shows (today's orders, while a screen
// shows them): the cash the order leaves shows with the lists at the round's end, never ahead of the row.
TEST_F(KiwoomNoticedRounds, TheCashOfARoundWhoseListsTheNoticesLeftShowsWithThemAtItsEnd) {
    Session->RequestOrder(Buy(kAccount1), nullptr);
    ASSERT_TRUE(Pump([&] { return Session->MicheItems(kAccount1).Count() == 1; }));
    ASSERT_TRUE(Settle());
    // The buy's own round, after its acceptance notice.
    if (Session->JangoMicheTimer().isActive()) {
        RefreshNoticed();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Settle());
    }
    StopRefreshTimers();
    const std::string a1 = kAccount1;
    const struct {
        const char* Name;
        std::function<void()> Act;
        std::vector<std::string> Round;
        // The rows of the list the round brings the order's change to.
        std::function<int()> Rows;
    } cases[] = {
        {"a cancellation",
         [&] { Session->RequestCancelOrder(Session->MicheItems(kAccount1).List().front(), nullptr); },
         {"OPW00018 " + a1, "OPW00001 " + a1, "OPT10075 " + a1},
         [&] { return Session->MicheItems(kAccount1).Count(); }},
        {"a buy while today's orders are shown",
         [&] {
             Session->SetIsTrTradeHistoryEnabled(true);
             ASSERT_TRUE(Settle());
             StopRefreshTimers();
             Session->RequestOrder(Buy(kAccount1), nullptr);
         },
         {"OPW00018 " + a1, "OPW00001 " + a1, "OPW00007 " + a1, "OPT10075 " + a1},
         [&] { return Session->TodayOrderItems(kAccount1).Count(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const int64_t cash = Session->AccountDeposit(kAccount1).CashAmt;
        const int rows = c.Rows();
        c.Act();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Pump([&] { return Session->JangoMicheTimer().isActive(); }));
        RefreshNoticed();
        if (HasFatalFailure()) return;
        std::vector<std::string> round;
        for (size_t i = 0; i < c.Round.size(); ++i) {
            round.push_back(NextAnswer());
            if (i + 1 < c.Round.size()) {
                EXPECT_EQ(Session->AccountDeposit(kAccount1).CashAmt, cash)
                    << "the cash shown after " << round.back() << ", ahead of the round's end";
            }
        }
        EXPECT_EQ(round, c.Round);
        EXPECT_FALSE(Session->AccountRefreshesDue());
        EXPECT_NE(Session->AccountDeposit(kAccount1).CashAmt, cash) << "the round brought the cash";
        EXPECT_NE(c.Rows(), rows) << "with the order's row";
        ASSERT_TRUE(Settle());
        StopRefreshTimers();
    }
}

TEST_F(KiwoomNotices, TheSignOfTheTickVolumeGivesTheSide) {
    Events.Watch<TCheItem>("tick", [](const TCheItem& C) {
        return std::to_string(static_cast<int>(C.CheType)) + "|" + std::to_string(C.CVolume) + "|" +
               std::to_string(C.CurrPrice) + "|" + std::to_string(C.CVolAmt);
    });
    for (const char* volume : {"-30", "+30", "0"})
        Handle.Real("005930", "주식체결", {{10, "-70900"}, {15, volume}, {20, "093015"}, {13, "1000"}});
    Handle.Real("999999", "주식체결", {{10, "100"}, {15, "1"}});  // not in the stock master
    ASSERT_TRUE(Pump([&] { return Handle.Pending() == 0; }));
    EXPECT_EQ(Events.Texts(),
              (std::vector<std::string>{"tick|etNone|1|30|70900|2127000", "tick|etNone|2|30|70900|2127000",
                                        "tick|etNone|0|0|70900|0"}));
}

TEST_F(KiwoomNotices, TheMarketStatusIsPostedOnChangeOnly) {
    Events.Watch<TMarketStatusEx>(
        "status", [](const TMarketStatusEx& S) { return std::to_string(static_cast<int>(S)); });
    const TMarketStatusEx before = Session->MarketStatus();
    for (const char* code : {"3", "D", "1", "d", "a"}) Handle.Real("", "장시작시간", {{215, code}});
    ASSERT_TRUE(Pump([&] { return Handle.Pending() == 0; }));
    std::vector<std::string> want;
    if (before != TMarketStatusEx::msOpen) want.push_back("status|etUpdate|2");
    want.push_back("status|etUpdate|7");
    want.push_back("status|etUpdate|5");
    EXPECT_EQ(Events.Texts(), want);
    EXPECT_EQ(Session->MarketStatus(), TMarketStatusEx::msClose1);
}

TEST_F(KiwoomNotices, ACodeIsRegisteredWithTheControlOnceAfterItsQuote) {
    Session->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "091990", true);
    Session->UnregisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "091990");
    Session->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "091990", true);
    EXPECT_FALSE(TRTMan::Instance().Exists("091990")) << "not before the quote came";
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(TRTMan::Instance().Exists("091990"));
    const auto trade = Session->TradeItems()->Find("091990");
    ASSERT_NE(trade, nullptr);
    EXPECT_EQ(trade->StdPrice, 64800);
    EXPECT_TRUE(trade->IsCheFromTR);
    int quotes = 0;
    for (const auto& c : Handle.Calls()) quotes += c.TrCode == "OPT10001" && c.Result == 0;
    const auto regs = Handle.Registrations();
    ASSERT_TRUE(regs.count(TRTMan::Instance().ScreenNo("091990")));
    EXPECT_TRUE(regs.at(TRTMan::Instance().ScreenNo("091990")).count("091990"));
    Session->RegisterRealTimeItemSimple(TRealTimeItemDataType::rtiHoga, "069500", true);
    EXPECT_TRUE(TRTMan::Instance().Exists("069500")) << "the book registers at once";
    EXPECT_GE(quotes, 1);
}

TEST_F(KiwoomNotices, ADroppedConnectionAnswersEveryOrderOnceAndSendsNothingAgain) {
    const int64_t base = Handle.Exchange()->FindStock("005930")->Base;
    Handle.HoldReplies(true);
    std::map<std::string, std::vector<TRequestOrderRespParams>> answers;
    auto answer = [&](const char* AName) {
        return
            [&answers, AName](const void*, const TRequestOrderRespParams& R) { answers[AName].push_back(R); };
    };
    const size_t before = Handle.Calls().size();
    // A: taken by the control, its reply never comes.
    Session->RequestOrderBuy("005930", 1, base - 1000, TOrderContractType::ctLimit, TMoneyType::mCash,
                             answer("A"));
    // B: a credit order the control keeps refusing as overloaded, first in line; C: waiting behind it.
    Handle.FailNextSends(-308, 1000);
    Session->RequestOrderBuy("005930", 1, base - 1000, TOrderContractType::ctLimit, TMoneyType::mCredit,
                             answer("B"));
    Session->RequestOrderBuy("005930", 1, base - 1000, TOrderContractType::ctLimit, TMoneyType::mCash,
                             answer("C"));
    EXPECT_TRUE(answers.empty());
    Handle.Drop();
    ASSERT_TRUE(Pump([&] { return answers.size() == 3; }));
    for (const char* name : {"A", "B", "C"}) {
        ASSERT_EQ(answers[name].size(), 1u) << name;
        EXPECT_FALSE(answers[name][0].IsSuccess) << name;
        EXPECT_EQ(answers[name][0].ErrorCodeText, "-106") << name;
        EXPECT_EQ(answers[name][0].Msg, "통신연결종료") << name;
    }
    // What the broker got may be live; what never left the queue may be entered again.
    EXPECT_EQ(answers["A"][0].Outcome, TOrderOutcome::ooUnknown);
    EXPECT_EQ(answers["A"][0].ErrorMsg, kOrderOutcomeUnknownMsg);
    for (const char* name : {"B", "C"}) {
        EXPECT_EQ(answers[name][0].Outcome, TOrderOutcome::ooNotSent) << name;
        EXPECT_EQ(answers[name][0].ErrorMsg, kOrderNotSentMsg) << name;
    }
    Handle.FailNextSends(0, 0);
    Handle.ReleaseHeld();
    Handle.Restore();
    ASSERT_TRUE(Pump([&] { return Handle.Pending() == 0 && Session->IsHTSConnected(); }));
    RunEventsFor(20);
    for (const char* name : {"A", "B", "C"}) EXPECT_EQ(answers[name].size(), 1u) << name;
    int taken = 0;
    for (size_t i = before; i < Handle.Calls().size(); ++i) {
        const auto& c = Handle.Calls()[i];
        if (c.Method != "CommRqData") taken += c.Result == 0;
    }
    EXPECT_EQ(taken, 1) << "only A reached the exchange";
    EXPECT_EQ(Handle.Exchange()->OpenOrders(kAccount1).size(), 1u);
}

TEST_F(KiwoomNotices, TheRealtimeBookFillsEveryLevelOfBothSides) {
    std::shared_ptr<THogaLines> posted;
    Events.Watch<std::shared_ptr<THogaLines>>("book", [&](const std::shared_ptr<THogaLines>& B) {
        posted = B;
        return B ? B->ItemCode() : std::string();
    });
    std::map<int, std::string> fids = {{121, "100"}, {122, "-3"}, {125, "200"}, {126, "4"}, {21, "93015"}};
    for (int i = 0; i < 10; ++i) {
        fids[41 + i] = "+" + std::to_string(71100 + 100 * i);
        fids[61 + i] = std::to_string(5 + i);
        fids[81 + i] = std::to_string(i);
        fids[51 + i] = "-" + std::to_string(70900 - 100 * i);
        fids[71 + i] = std::to_string(7 + i);
        fids[91 + i] = std::to_string(-i);
    }
    Handle.Real("005930", "주식호가잔량", fids);
    ASSERT_TRUE(Pump([&] { return posted != nullptr; }));
    EXPECT_EQ(posted->Data.TotalVolSell, 100);
    EXPECT_EQ(posted->Data.TotalVolChangeSell, -3);
    EXPECT_EQ(posted->Data.TotalVolBuy, 200);
    EXPECT_EQ(posted->Data.TotalVolChangeBuy, 4);
    EXPECT_EQ(DecodeDateTime(posted->Data.Time).Hour, 9);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(posted->SellHogaLine(i)->Data().Price, 71100 + 100 * i);
        EXPECT_EQ(posted->SellHogaLine(i)->Data().Vol, 5 + i);
        EXPECT_EQ(posted->SellHogaLine(i)->Data().VolChange, i);
        EXPECT_EQ(posted->BuyHogaLine(i)->Data().Price, 70900 - 100 * i);
        EXPECT_EQ(posted->BuyHogaLine(i)->Data().Vol, 7 + i);
        EXPECT_EQ(posted->BuyHogaLine(i)->Data().VolChange, -i);
    }
}
