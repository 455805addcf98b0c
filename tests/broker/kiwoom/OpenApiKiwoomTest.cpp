// The Kiwoom session on the control's stand-in: login and its failures, the password check decided per
// request, the order call table, the replies of holdings, unfilled and today's orders, and the
// broker's codes and texts.

#include <gtest/gtest.h>

#include <filesystem>

#include "KiwoomSessionKit.h"
#include "broker/OpenApiCoreTypes.h"

using namespace varnok;
using namespace varnok::kiwoom;
using namespace varnok::kiwoom::testkit;
using openapi::TOrderType;

namespace {

// Unlike LoggedInKiwoom, this fixture does nothing in SetUp. Each test calls LogIn and Verify
// itself, so that it can add watches, set a failure code or queue requests before either step.
struct KiwoomSession : ::testing::Test, SessionKit {
    varnok::testkit::OpenApiEventRecorder Events;
};

// Writes each lot as "key=quantity", where the key holds the code, a credit flag and the loan date
// as a day number. Ten cash shares read "005930|0|0.00=10", and a credit lot lent on 2024-01-15
// reads "005930|1|45306.00=5". Sorting keeps the comparisons independent of the order of the list.
std::vector<std::string> Keys(TJangoItems& AItems) {
    std::vector<std::string> keys;
    for (const auto& item : AItems.List())
        keys.push_back(item->Key() + "=" + std::to_string(item->TotalQty()));
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

TEST_F(KiwoomSession, LogsInWithAccountsStockMasterAndServer) {
    std::vector<std::string> results;
    // The watch has to stand before LogIn, because the login event is raised while LogIn pumps the
    // loop. A recorded text is made of the watch's name, the event's action and what the lambda
    // returns.
    Events.Watch<openapi::TLoginResult>(
        "login", [](const openapi::TLoginResult& R) { return std::string(R.IsSuccess ? "ok" : "fail"); });
    LogIn();
    EXPECT_EQ(Events.Texts(), (std::vector<std::string>{"login|etNone|ok"}));
    ASSERT_EQ(Session->Accounts().Count(), 2);
    const auto first = Session->Accounts().Find(kAccount1);
    ASSERT_NE(first, nullptr);
    // Ten digits are shown in groups of 4-4-2. Further down, a nine-digit number comes back
    // unchanged and an eleven-digit one is split 4-4-3.
    EXPECT_EQ(first->AcctNoForDisp, "8012-3456-11");
    EXPECT_EQ(first->AcctName, "홍길동");
    EXPECT_EQ(Session->TradeItems()->Count(), 3);
    EXPECT_EQ(Session->TradeItems()->GetMarketType("091990"), openapi::TMarketType::mtKosdaq);
    EXPECT_EQ(Session->TradeItems()->GetItemName("005930"), "삼성전자");
    EXPECT_EQ(Session->OpenApiServerType(), TOpenApiServerType::stMock);
    EXPECT_EQ(Session->HTSLoginInfo().UserId, kUser);
    EXPECT_EQ(Session->GetAcctNoForDisp("123456789"), "123456789");
    // Longer numbers keep every digit, so that two accounts never read alike.
    EXPECT_EQ(Session->GetAcctNoForDisp("55501234501"), "5550-1234-501");
    EXPECT_NE(Session->GetAcctNoForDisp("55501234501"), Session->GetAcctNoForDisp("55501234502"));
}

TEST_F(KiwoomSession, AFailedConnectionCompletesTheLoginAsFailedWithTheCodeAndItsText) {
    Events.Watch<openapi::TLoginResult>("login", [](const openapi::TLoginResult& R) {
        return std::to_string(R.IsSuccess) + "|" + std::to_string(R.ErrorCode) + "|" + R.ErrorMsg;
    });
    Handle.SetLoginCode(-101);
    // A counter rather than a flag, so that a completion called twice is noticed.
    int done = 0;
    Session->RequestLogin(
        TLoginInfo::Create(kUser, kPassword, kCert, TOpenApiServerType::stMock, false, false, false),
        [&](const void*) { ++done; });
    ASSERT_TRUE(Pump([&] { return done > 0; }));
    // Pump stops at the first completion. These extra 30 ms on the loop give a second one the
    // chance to arrive before the count is checked.
    RunEventsFor(30);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Events.Texts(), (std::vector<std::string>{"login|etNone|0|-101|서버접속실패"}));
    EXPECT_EQ(Session->Accounts().Count(), 0);
}

TEST_F(KiwoomSession, TheLoginWindowIsFilledUnlessTheBrokersAutomaticLoginIsOn) {
    const std::string file = StandIn.Base.Path() + "Autologin.dat";
    // The path is set on the class, not on the session. It points into the kit's temporary base
    // folder, so the test does not depend on a login file of the machine it runs on.
    TOpenApiKiwoom::SetAutoLoginFilePath(file);
    const struct {
        const char* Content;  // nullptr: no file
        bool Filled;
    } cases[] = {{nullptr, true}, {"[Login]\nAutoGB=1\n", false}, {"[Login]\nAutoGB=0\n", true}};
    for (const auto& c : cases) {
        // Removed before every case, so that the "no file" case really has none and no case reads
        // the content of the one before.
        std::filesystem::remove(file);
        if (c.Content) WriteFile(file, c.Content);
        EXPECT_EQ(Session->KiwoomIsAutoLoginEnabled(), !c.Filled) << (c.Content ? c.Content : "no file");
    }
    // Set before the login is requested, so that the helper threads sleep on the fake clock from
    // the start and their long waits pass at once.
    Host.SetThreadClock(std::make_shared<FakeThreadClock>());
    std::filesystem::remove(file);
    Session->RequestLogin(
        TLoginInfo::Create(kUser, kPassword, kCert, TOpenApiServerType::stMock, true, false, false), nullptr);
    EXPECT_TRUE(Host.AutoFillRunning());
}

// Both order screens open on one stock before the login: each asks its quote, and the registration of
// its ticks asks it too. Once logged in, the broker is asked the quote once; every asker hears back.
TEST_F(KiwoomSession, AQuoteAskedSeveralTimesBeforeTheLoginGoesOutOnce) {
    int quoted = 0;
    Session->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "005930", true);
    Session->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "005930", true);
    Session->RequestSise("005930", [&](const void*) { ++quoted; });
    Session->RequestSise("005930", [&](const void*) { ++quoted; });
    LogIn();
    // Both callers must be called back, although only one query is sent for them.
    ASSERT_TRUE(Pump([&] { return quoted == 2; })) << quoted;
    // The second callback may come while a repeated query still waits in the queue. Settling first
    // drains the queue, so the count below also covers late sends.
    ASSERT_TRUE(Settle());
    int asked = 0;
    for (const auto& call : Handle.Calls())
        if (call.TrCode == "OPT10001") ++asked;
    EXPECT_EQ(asked, 1) << "the same quote asked again";
    EXPECT_EQ(quoted, 2);
}

TEST_F(KiwoomSession, ThePasswordCheckPassesWithTheBrokersPasswordAndLoadsTheAccount) {
    LogIn();
    Events.Watch<TAcctPwdOutParams>("pwd",
                                    [](const TAcctPwdOutParams& O) { return std::to_string(O.IsVerified); });
    Verify();
    EXPECT_EQ(Events.Texts(), (std::vector<std::string>{"pwd|etNone|1"}));
    EXPECT_TRUE(Session->IsDefaultAcctPwdVerified());
    // The ten shares come from the default exchange of the kit, which gives this account 005930
    // with a quantity of 10. Verify settles before it returns, so the holdings are loaded by now.
    EXPECT_EQ(Keys(Session->JangoItems(kAccount1)), (std::vector<std::string>{"005930|0|0.00=10"}));
    EXPECT_GT(Session->DepositInfo().CashAmt, 0);
    EXPECT_EQ(Handle.LastInputs("OPW00018").at("조회구분"), "2");
    EXPECT_EQ(Handle.LastInputs("OPW00018").at("비밀번호"), "") << "the password never travels";
}

TEST_F(KiwoomSession, AWrongPasswordFailsItsCheckStopsTheSessionAndSaysWhy) {
    LogIn();
    // The session is made active first, so that the inactive state expected at the end can only
    // come from the failed check.
    Session->SetActive(true);
    Events.Watch<TAcctPwdOutParams>("pwd",
                                    [](const TAcctPwdOutParams& O) { return std::to_string(O.IsVerified); });
    Events.Watch<openapi::TSimpleEventData>(
        "simple", [](const openapi::TSimpleEventData& E) { return std::to_string(E.EventID); });
    std::string msg70;
    // Keeps the text of event 70 for the checks below. Events with other ids are recorded too, by
    // their number, and would show up in the filtered list.
    Events.Watch<TSimpleJOEvent>("jo", [&](const TSimpleJOEvent& E) {
        if (E.EventID == 70 && E.JO) msg70 = E.JO->value("msg", "");
        return std::to_string(E.EventID);
    });
    // The same steps as in the kit's Verify, but with 9999 both in the account window and in the
    // request, while the exchange holds 0000 for this account.
    Handle.SetAccountWindowPassword(kAccount1, "9999");
    Session->KiwoomShowAccountWindow();
    Session->VerifyAcctPwd(TAcctPwdInParams{kAccount1, "9999", false, false});
    // The text of event 70 alone is not enough to go on: the password result and a simple event
    // must have been recorded as well, which makes three.
    ASSERT_TRUE(Pump([&] { return !msg70.empty() && Events.Count() >= 3; }));
    ASSERT_TRUE(Settle());
    std::vector<std::string> pwd;
    // Drops the simple events and keeps the others in the order they came. The list is not sorted,
    // because the order is part of the rule: the explanation, event 70, comes before the negative
    // result.
    for (const auto& t : Events.Texts())
        if (t.rfind("pwd", 0) == 0 || t.rfind("jo", 0) == 0) pwd.push_back(t);
    EXPECT_EQ(pwd, (std::vector<std::string>{"jo|etNone|70", "pwd|etNone|0"}));
    EXPECT_NE(msg70.find("비밀번호 오류"), std::string::npos);
    EXPECT_FALSE(Session->Active());
    EXPECT_FALSE(Session->IsDefaultAcctPwdVerified());
    EXPECT_TRUE(Session->JangoItems(kAccount1).List().empty());
}

TEST_F(KiwoomSession, AWrongPasswordMessageAboutAnotherRequestDoesNotFailTheCheck) {
    LogIn();
    // A message that names no request comes first; the check's own reply is clean.
    Handle.ServerMessage("[800033] 모의투자 증권계좌 비밀번호 오류입니다.");
    // Waits until the session has taken in the stray message and set its wrong-password mark. The
    // check below therefore starts with the mark already set and must still pass on the strength
    // of its own reply.
    ASSERT_TRUE(Pump([&] { return Session->IsIncorrectPwd(); }));
    Verify();
    EXPECT_TRUE(Session->IsDefaultAcctPwdVerified());
}

TEST_F(KiwoomSession, ARefusedCheckIsNotVerifiedAndAnsweredOnce) {
    LogIn();
    int answers = 0;
    // Starts as true, so that the false expected below has to come from an answer.
    bool verified = true;
    Events.Watch<TAcctPwdOutParams>("pwd", [&](const TAcctPwdOutParams& O) {
        ++answers;
        verified = O.IsVerified;
        return std::string();
    });
    // The control refuses exactly one send, the check's own query, with code -202. No reply will
    // ever come for it, so the answer has to come from the refusal.
    Handle.FailNextSends(-202, 1);
    Session->VerifyAcctPwd(TAcctPwdInParams{kAccount1, "0000", false, false});
    // Waits for the queue to run dry instead of for the first answer, so that a second answer
    // would be counted too.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(verified);
}

TEST_F(KiwoomSession, EachOrderGoesToTheControlsCallWithItsArguments) {
    LogIn();
    Verify();
    const TDateTime loan = EncodeDateTime(2024, 1, 15);
    // Each row pairs an order with the control call it must become. The order types are 1 buy, 2
    // sell, 3 cancel a buy, 4 cancel a sell, 5 modify a buy and 6 modify a sell. Only new credit
    // orders use SendOrderCredit, with credit code 03 for a buy and 99 for a sell. Changing or
    // cancelling a credit order goes through SendOrder with empty credit fields. A credit sale
    // without a loan date sends 99991231.
    const struct {
        TOrderType Type, Org;
        TMoneyType Money;
        TOrderContractType Contract;
        TDateTime Loan;
        const char* Method;
        int OrderType;
        const char* Hoga;
        const char* CreditGb;
        const char* LoanDate;
        const char* OrgNo;
    } cases[] = {
        {TOrderType::otBuy, TOrderType::otNone, TMoneyType::mCash, TOrderContractType::ctLimit, 0,
         "SendOrder", 1, "00", "", "", "0"},
        {TOrderType::otSell, TOrderType::otNone, TMoneyType::mCash, TOrderContractType::ctMarket, 0,
         "SendOrder", 2, "03", "", "", "0"},
        {TOrderType::otModify, TOrderType::otBuy, TMoneyType::mCash, TOrderContractType::ctLimit, 0,
         "SendOrder", 5, "00", "", "", "77"},
        {TOrderType::otCancel, TOrderType::otSell, TMoneyType::mCash, TOrderContractType::ctLimit, 0,
         "SendOrder", 4, "00", "", "", "77"},
        {TOrderType::otBuy, TOrderType::otNone, TMoneyType::mCredit, TOrderContractType::ctIOC_Limit, 0,
         "SendOrderCredit", 1, "10", "03", "", "0"},
        {TOrderType::otSell, TOrderType::otNone, TMoneyType::mCredit, TOrderContractType::ctLimit, 0,
         "SendOrderCredit", 2, "00", "99", "99991231", "0"},
        {TOrderType::otSell, TOrderType::otNone, TMoneyType::mCredit, TOrderContractType::ctAfterClosed2,
         loan, "SendOrderCredit", 2, "62", "99", "20240115", "0"},
        {TOrderType::otCancel, TOrderType::otBuy, TMoneyType::mCredit, TOrderContractType::ctLimit, 0,
         "SendOrder", 3, "00", "", "", "77"},
        {TOrderType::otModify, TOrderType::otSell, TMoneyType::mCredit, TOrderContractType::ctLimit_BestOrder,
         0, "SendOrder", 6, "07", "", "", "77"},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(row++);
        // New orders have otNone as their original type and carry original number 0; changes and
        // cancels refer to order 77.
        const auto params = TOrderParams::Create("005930", "삼성전자", c.Type, c.Contract, 70000, 3, c.Org,
                                                 c.Org == TOrderType::otNone ? 0 : 77, c.Money, c.Loan);
        int answers = 0;
        // The control's call list grows through the whole test, so each row looks only at the
        // calls added after this point.
        const size_t before = Handle.Calls().size();
        Session->RequestOrder(params, [&](const void*, const TRequestOrderRespParams&) { ++answers; });
        ASSERT_TRUE(Pump([&] { return answers > 0; }));
        // Refreshes after the notices of earlier rows may query in between: only the order calls count.
        std::vector<platform::kiwoom::TKHSendCall> orders;
        for (size_t i = before; i < Handle.Calls().size(); ++i)
            if (Handle.Calls()[i].Method != "CommRqData") orders.push_back(Handle.Calls()[i]);
        ASSERT_EQ(orders.size(), 1u);
        const auto& call = orders.front();
        EXPECT_EQ(call.Method, c.Method);
        EXPECT_EQ(call.AccNo, kAccount1);
        EXPECT_EQ(call.OrderType, c.OrderType);
        EXPECT_EQ(call.Code, "005930");
        EXPECT_EQ(call.Qty, 3);
        // The price is handed on as given for every contract type, also in the market order row.
        EXPECT_EQ(call.Price, 70000);
        EXPECT_EQ(call.HogaGb, c.Hoga);
        EXPECT_EQ(call.CreditGb, c.CreditGb);
        EXPECT_EQ(call.LoanDate, c.LoanDate);
        EXPECT_EQ(call.OrgOrderNo, c.OrgNo);
        // Lets the order's notices arrive, which must not call the answer callback a second time.
        RunEventsFor(5);
        EXPECT_EQ(answers, 1);
    }
}

TEST_F(KiwoomSession, ARefusedOrderSendEndsWithTheControlsTextAndChangesNothing) {
    LogIn();
    Verify();
    std::vector<std::string> logs;
    Events.Watch<TDisplayLog>("log",
                              [](const TDisplayLog& L) { return L.Text + "|" + std::to_string(L.IsError); });
    // Set only after Verify has settled, so that the one refusal hits the order and not a refresh
    // still in the queue.
    Handle.FailNextSends(-307, 1);
    std::vector<TRequestOrderRespParams> answers;
    Session->RequestOrderBuy("005930", 1, 71000, TOrderContractType::ctLimit, TMoneyType::mCash,
                             [&](const void*, const TRequestOrderRespParams& R) { answers.push_back(R); });
    // There is no pump between the request and this check: the callback has to run inside
    // RequestOrderBuy itself.
    ASSERT_EQ(answers.size(), 1u) << "the refusal is answered at once";
    EXPECT_FALSE(answers[0].IsSuccess);
    EXPECT_EQ(answers[0].ErrorCodeText, "-307");
    EXPECT_EQ(answers[0].Msg, "주문전송실패");
    EXPECT_EQ(Events.Texts(), (std::vector<std::string>{"log|etNone|주문전송실패|1"}));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(Keys(Session->JangoItems(kAccount1)), (std::vector<std::string>{"005930|0|0.00=10"}));
}

TEST_F(KiwoomSession, HoldingsRepliesAddUpdateAndRemoveByTheFullKey) {
    LogIn();
    Verify();
    // Builds one holdings row. Both quantity fields take AQty; the prices and amounts are the same
    // in every row.
    auto row = [](const char* ACode, const char* AQty, const char* ACredit, const char* ALoan) {
        return std::map<std::string, std::string>{
            {"종목번호", ACode},   {"종목명", "x"},      {"보유수량", AQty},     {"매매가능수량", AQty},
            {"매입가", "70000"},   {"현재가", "-71000"}, {"매입금액", "700000"}, {"평가금액", "710000"},
            {"신용구분", ACredit}, {"대출일", ALoan},    {"수익률(%)", "143"},   {"수수료합", "10"},
            {"세금", "5"}};
    };
    Handle.ScriptReply(
        "OPW00018", {{"추정예탁자산", "000000050710000"}, {"총평가금액", "1420000"}},
        {row("A005930", "10", "00", ""), row("A005930", "5", "03", "20240115"), row("A999999", "7", "00", ""),
         row("A069500", "4", "03", "99991231"), row("A091990", "2", "00", "")});
    int done = 0;
    Session->RequestJango(kAccount1, [&](const void*) { ++done; });
    ASSERT_TRUE(Pump([&] { return done == 1; }));
    // Five rows give three lots. The leading A is cut from the code, and the two 005930 rows stay
    // apart because credit and loan date belong to the key. 999999, which is not among the
    // exchange's stocks, is left out, and so is the 069500 credit row dated 99991231.
    EXPECT_EQ(Keys(Session->JangoItems(kAccount1)),
              (std::vector<std::string>{"005930|0|0.00=10", "005930|1|45306.00=5", "091990|0|0.00=2"}));
    EXPECT_EQ(Session->JangoItems(kAccount1).Summary.TotalAssetAmt, 50710000);
    const auto cash = Session->JangoItems(kAccount1).FindCash("005930");
    ASSERT_NE(cash, nullptr);
    // The reply says "-71000"; the sign is not part of the price and is dropped.
    EXPECT_EQ(cash->CurrPrice, 71000);
    EXPECT_EQ(cash->ItemName, "x");
    // Fee 10 plus tax 5.
    EXPECT_EQ(cash->TaxAndFeeAmt, 15);
    // The rate is worked out from price, quantity and cost: (710000 - 700000) / 700000 * 100,
    // about 1.4286. The reply's own rate field, "143", would be too coarse to pass this
    // comparison.
    EXPECT_DOUBLE_EQ(cash->PLRate, (71000.0 * 10 - 700000) / 700000 * 100);

    // The credit lot vanished and the KOSDAQ holding went to 0: both go; the cash holding stays.
    Handle.ScriptReply("OPW00018", {}, {row("A005930", "10", "00", ""), row("A091990", "0", "00", "")});
    Session->RequestJango(kAccount1, [&](const void*) { ++done; });
    ASSERT_TRUE(Pump([&] { return done == 2; }));
    EXPECT_EQ(Keys(Session->JangoItems(kAccount1)), (std::vector<std::string>{"005930|0|0.00=10"}));

    // An error reply keeps the holdings, yet completes.
    Handle.ScriptReply("OPW00018", {}, {}, "800100", "조회 실패");
    Session->RequestJango(kAccount1, [&](const void*) { ++done; });
    ASSERT_TRUE(Pump([&] { return done == 3; }));
    EXPECT_EQ(Keys(Session->JangoItems(kAccount1)), (std::vector<std::string>{"005930|0|0.00=10"}));

    // So does a send the control refuses: the refresh is finished, nothing is lost or tried again.
    ASSERT_TRUE(Settle());
    // The Settle before this makes sure that the refused send is this request's and that the call
    // count taken next is stable.
    Handle.FailNextSends(-202, 1);
    const size_t calls = Handle.Calls().size();
    Session->RequestJango(kAccount1, [&](const void*) { ++done; });
    ASSERT_TRUE(Pump([&] { return done == 4; }));
    EXPECT_EQ(Keys(Session->JangoItems(kAccount1)), (std::vector<std::string>{"005930|0|0.00=10"}));
    RunEventsFor(20);
    EXPECT_EQ(done, 4);
    // The refused send is itself recorded as a call, so one more call means that nothing was sent
    // again.
    EXPECT_EQ(Handle.Calls().size(), calls + 1);
}

TEST_F(KiwoomSession, UnfilledOrdersReplyKeepsBuysAndSellsOnly) {
    LogIn();
    Verify();
    // Builds one row of the unfilled orders' reply. It has no stock name, so the name checked
    // below must come from the session's stock master.
    auto row = [](const char* ANo, const char* AKind, const char* AHoga, const char* AMiche) {
        return std::map<std::string, std::string>{
            {"주문번호", ANo},      {"종목코드", "005930"}, {"주문구분", AKind},
            {"매매구분", AHoga},    {"주문수량", "10"},     {"주문가격", "70000"},
            {"미체결수량", AMiche}, {"시간", "93015"},      {"체결량", "2"}};
    };
    Handle.ScriptReply("OPT10075", {},
                       {row("0000101", "+매수", "보통", "8"), row("0000102", "정정", "보통", "3"),
                        row("", "+매수", "보통", "1"), row("0000103", "-신용매도", "시장가(IOC)", "4")});
    int done = 0;
    Session->RequestMiche(kAccount1, [&](const void*) { ++done; });
    ASSERT_TRUE(Pump([&] { return done == 1; }));
    TMicheItems& miche = Session->MicheItems(kAccount1);
    // Of four rows two remain. The row whose kind is a bare modification is left out, and so is
    // the row without an order number.
    ASSERT_EQ(miche.Count(), 2);
    // Orders are found by number without the leading zeros: "0000101" is kept as "101".
    const auto buy = miche.Find("101");
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->OrderType, TOrderType::otBuy);
    EXPECT_EQ(buy->MicheQty, 8);
    EXPECT_EQ(buy->ItemName, "삼성전자");
    EXPECT_EQ(buy->MoneyType, TMoneyType::mCash);
    // The time arrives as "93015", with five digits, and has to be read as 09:30:15 and not as 93
    // hours.
    EXPECT_EQ(DecodeDateTime(buy->OrderTime).Hour, 9);
    EXPECT_EQ(DecodeDateTime(buy->OrderTime).Minute, 30);
    const auto sell = miche.Find("103");
    ASSERT_NE(sell, nullptr);
    EXPECT_EQ(sell->OrderType, TOrderType::otSell);
    // This reply has no credit field in its rows; the credit mark comes from the kind text
    // "-신용매도".
    EXPECT_EQ(sell->MoneyType, TMoneyType::mCredit);
    EXPECT_EQ(sell->OrderContractType, TOrderContractType::ctIOC_Market);

    Handle.ScriptReply("OPT10075", {}, {row("0000103", "-신용매도", "시장가(IOC)", "1")});
    Session->RequestMiche(kAccount1, [&](const void*) { ++done; });
    ASSERT_TRUE(Pump([&] { return done == 2; }));
    // Order 101 is missing from the second reply and is removed. Order 103 stays, and its quantity
    // going from 4 to 1 sets its changed mark. The reference taken earlier still shows the current
    // list, since the session updates it in place.
    ASSERT_EQ(miche.Count(), 1);
    EXPECT_TRUE(miche.Find("103")->IsMicheQtyChanged);
}

TEST_F(KiwoomSession, TodaysOrdersReadKindsAndChangeOnlyWhatMoved) {
    LogIn();
    Verify();
    // Builds one row of today's orders. The filled quantity "x" is no number on purpose; it must
    // be read as 0.
    auto row = [](const char* ANo, const char* AModCan, const char* AKind, const char* ACredit,
                  const char* ARest) {
        return std::map<std::string, std::string>{
            {"주문번호", ANo},      {"종목번호", "A005930"}, {"정정취소", AModCan},
            {"주문구분", AKind},    {"신용구분", ACredit},   {"주문잔량", ARest},
            {"매매구분", "시장가"}, {"주문수량", "10"},      {"체결수량", "x"}};
    };
    const std::vector<std::map<std::string, std::string>> rows = {
        row("0000202", "매수취소", "현금매수", "보통매매", "0"),
        row("0000201", "일반", "현금매수", "보통매매", "10"),
        row("0000203", "", "신용매도", "유통융자", "5")};
    Handle.ScriptReply("OPW00007", {}, rows);
    varnok::testkit::OpenApiEventRecorder changes;
    changes.WatchItems<TTodayOrderItem>("order");
    int done = 0;
    Session->RequestTodayOrderItems(kAccount1, [&](const void*) { ++done; });
    ASSERT_TRUE(Pump([&] { return done == 1; }));
    TTodayOrderItems& orders = Session->TodayOrderItems(kAccount1);
    ASSERT_EQ(orders.Count(), 3);
    const auto cancel = orders.Find("202");
    ASSERT_NE(cancel, nullptr);
    // "매수취소" is split in two: the order itself is a cancel, and the order it cancels was a buy.
    // For "일반" or an empty text the side comes from the order kind, and there is no original type.
    EXPECT_EQ(cancel->OrderType, TOrderType::otCancel);
    EXPECT_EQ(cancel->OrgOrderType, TOrderType::otBuy);
    EXPECT_EQ(cancel->ItemCode, "005930");
    EXPECT_EQ(cancel->jong_code, "005930");
    EXPECT_EQ(cancel->contract_cnt, 0);
    EXPECT_EQ(cancel->OrderContractType, TOrderContractType::ctMarket);
    EXPECT_EQ(orders.Find("201")->OrderType, TOrderType::otBuy);
    EXPECT_EQ(orders.Find("201")->OrgOrderType, TOrderType::otNone);
    EXPECT_EQ(orders.Find("203")->OrderType, TOrderType::otSell);
    EXPECT_EQ(orders.Find("203")->MoneyType, TMoneyType::mCredit);
    EXPECT_EQ(orders.Find("201")->MoneyType, TMoneyType::mCash);
    // Item events must be on again once the list has been loaded, or the update checked below
    // would not be seen.
    EXPECT_FALSE(orders.DisableEvent());

    // Drops the events of the first load, so that only those of the second reply are compared.
    changes.Clear();
    // The same three rows, with only the rest of order 201 changed from 10 to 4. One update is
    // expected, and none for the two orders that did not move.
    auto again = rows;
    again[1]["주문잔량"] = "4";
    Handle.ScriptReply("OPW00007", {}, again);
    Session->RequestTodayOrderItems(kAccount1, [&](const void*) { ++done; });
    ASSERT_TRUE(Pump([&] { return done == 2; }));
    EXPECT_EQ(changes.Texts(), (std::vector<std::string>{"order|etUpdate|201"}));
    EXPECT_EQ(orders.Find("201")->non_contract_cnt, 4);
}

TEST(KiwoomCodes, TextsAndCodesReadBothWays) {
    // Walks the contract types by number up to ctAfterClosed2, and each must have a code. A type
    // added after that one would not be covered by this loop.
    for (int i = 0; i <= static_cast<int>(TOrderContractType::ctAfterClosed2); ++i) {
        const auto type = static_cast<TOrderContractType>(i);
        EXPECT_FALSE(TOpenApiKiwoom::HogaCode(type).empty());
    }
    // An unknown text falls back to a plain limit order, and the bracketed suffix is read in
    // either case, as "보통(ioc)" shows.
    const std::pair<const char*, TOrderContractType> texts[] = {
        {"보통", TOrderContractType::ctLimit},
        {"최우선지정가", TOrderContractType::ctLimit_Market},
        {"최유리(FOK)", TOrderContractType::ctFOK_Limit_Market},
        {"시간외단일가", TOrderContractType::ctAfterClosed2},
        {"모름", TOrderContractType::ctLimit},
        {"보통(ioc)", TOrderContractType::ctIOC_Limit}};
    for (const auto& [text, type] : texts) EXPECT_EQ(TOpenApiKiwoom::ContractTypeOf(text), type) << text;
    // A text that names a side yields that side, even with a modification in it; only a bare "정정"
    // or "취소" yields the modify or cancel type.
    EXPECT_EQ(TOpenApiKiwoom::OrderKindOf("매수정정"), TOrderType::otBuy);
    EXPECT_EQ(TOpenApiKiwoom::OrderKindOf("정정"), TOrderType::otModify);
    EXPECT_EQ(TOpenApiKiwoom::OrderKindOf("취소"), TOrderType::otCancel);
    EXPECT_EQ(TOpenApiKiwoom::OrderKindOf(""), TOrderType::otNone);
    EXPECT_EQ(TOpenApiKiwoom::MoneyTypeOf("00"), TMoneyType::mCash);
    EXPECT_EQ(TOpenApiKiwoom::MoneyTypeOf("03"), TMoneyType::mCredit);
    EXPECT_EQ(TOpenApiKiwoom::LoanDateOf("20240115"), EncodeDateTime(2024, 1, 15));
    // Anything but eight digits forming a real date gives 0, the value that also stands for no
    // loan date. 20240231 has the right length, but there is no 31 February.
    for (const char* bad : {"", "2024011", "00000000", "20240231", "2024-1-15"})
        EXPECT_EQ(TOpenApiKiwoom::LoanDateOf(bad), 0) << bad;
    // Order times carry no date, so the day is taken from the clock, which is fixed here to make
    // the results exact.
    varnok::testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0, 0));
    EXPECT_EQ(TOpenApiKiwoom::OrderTimeOf("93015"), EncodeDateTime(2024, 3, 5, 9, 30, 15));
    // Digits after the first six are ignored.
    EXPECT_EQ(TOpenApiKiwoom::OrderTimeOf("09301599"), EncodeDateTime(2024, 3, 5, 9, 30, 15));
    // An unreadable time becomes the current time. The tolerance of 1e-8 days is a little under
    // one millisecond.
    EXPECT_NEAR(TOpenApiKiwoom::OrderTimeOf("xx"), EncodeDateTime(2024, 3, 5, 10, 0, 0), 1e-8);
    // Without the side of the original order there is no matching order type, so the result is 0,
    // which is none of the six types from 1 to 6.
    EXPECT_EQ(TOpenApiKiwoom::KiwoomOrderType(TOrderType::otModify, TOrderType::otNone), 0);
}

TEST_F(KiwoomSession, ProfitQueriesFillTodaysAndThePeriodsSummaryAndBringADepositRefresh) {
    LogIn();
    Verify();
    const std::map<std::string, std::string> profit = {{"총매수금액", "000000001000000"},
                                                       {"실현손익", "000000000050000"},
                                                       {"매매수수료", "150"},
                                                       {"매매세금", "30"}};
    // Scripted twice, because today's summary and the period's summary each send an OPT10074
    // query.
    Handle.ScriptReply("OPT10074", profit, {});
    Handle.ScriptReply("OPT10074", profit, {});
    varnok::testkit::OpenApiEventRecorder summary;
    summary.Watch<std::shared_ptr<TTodaySummaryItem>>("today");
    int done = 0;
    Session->RequestTodaySummary([&](const void*) { ++done; });
    // Verify stopped this timer, so its running now shows that the request has started it, before
    // any reply came in.
    EXPECT_TRUE(Session->DelayedD2DepositTimer().isActive());
    const TDateTime begin = EncodeDateTime(2024, 3, 1), end = EncodeDateTime(2024, 3, 5);
    Session->RequestUserPLRate(TUserPLRateReq::Create(Session->FullUserId(), begin, end),
                               [&](const void*) { ++done; });
    ASSERT_TRUE(Pump([&] { return done == 2; }));
    const TTodaySummary& today = Session->TodaySummaryItem()->TradeSummary;
    EXPECT_EQ(today.PLChange, 50000);
    // 50000 profit on purchases of 1000000 is 5 percent, and the 180 below is fee 150 plus tax 30.
    EXPECT_DOUBLE_EQ(today.PLRate, 5.0);
    EXPECT_EQ(today.TotalFeeTaxAmt, 180);
    EXPECT_EQ(today.AcctNo, kAccount1);
    // One event for two queries: the period's reply fills its own summary and does not announce
    // today's again.
    EXPECT_EQ(summary.Texts(), (std::vector<std::string>{"today|etUpdate|"}));
    const TPLRateSummaryItem& period = *Session->PLRateSummaryItem();
    EXPECT_EQ(period.PLChange, 50000);
    EXPECT_EQ(period.AcctNo, kAccount1);
    EXPECT_EQ(period.TotalFeeTaxAmt, 180);
    // The inputs are those of the latest OPT10074 call, the period query, with its dates written
    // as year, month and day.
    EXPECT_EQ(Handle.LastInputs("OPT10074").at("시작일자"), "20240301");
    EXPECT_EQ(Handle.LastInputs("OPT10074").at("종료일자"), "20240305");
}

// The deposit query: the D+2 deposit of its reply stays the user values' D+2, while the cash available
// for orders is the broker's orderable figure, which also holds back what waiting buys need. A query
// that fails keeps the cash last known and asks nothing more.
TEST_F(KiwoomSession, TheDepositQueryKeepsD2AndTakesTheOrderableCashFromTheBroker) {
    LogIn();
    Verify();
    // The two queries of one refresh get different figures, 12345678 as D+2 and 9000000 as
    // orderable, so that a mix-up of the two would show.
    Handle.ScriptReply("OPW00004", {{"예수금", "000000012345678"}, {"D+2추정예수금", "000000012345678"}}, {});
    Handle.ScriptReply("OPW00001",
                       {{"D+2추정예수금", "000000012345678"}, {"주문가능금액", "000000009000000"}}, {});
    int done = 0;
    Session->RequestDepositInfo(kAccount1, [&](const void*) { ++done; });
    ASSERT_TRUE(Pump([&] { return done > 0; }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Session->UserValues().DpoD2, 12345678);
    // The session's deposit and the account's own deposit must agree; both take the orderable
    // figure as cash and as maximum.
    for (const TDepositInfo& deposit : {Session->DepositInfo(), Session->AccountDeposit(kAccount1)}) {
        EXPECT_EQ(deposit.CashAmt, 9000000);
        EXPECT_EQ(deposit.MaxCashAmt, 9000000);
    }

    // Refuses the first of the two queries. The completion must still be called, and the second
    // query must not go out.
    Handle.FailNextSends(-202, 1);
    const size_t calls = Handle.Calls().size();
    Session->RequestDepositInfo(kAccount1, [&](const void*) { ++done; });
    ASSERT_TRUE(Pump([&] { return done > 1; }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(done, 2);
    EXPECT_EQ(Handle.Calls().size(), calls + 1) << "a query after the failed one";
    EXPECT_EQ(Session->AccountDeposit(kAccount1).CashAmt, 9000000);
    EXPECT_EQ(Session->UserValues().DpoD2, 12345678);
}
