// One contract for the three broker sessions. Each runs on its own stand-in (the Kiwoom control, the
// Kyobo control, the Vuzizu library) over the one simulated exchange, and is driven only as a screen
// drives it: made by the session manager, then the core's public operations, its lists and the broker
// hub. Where a broker does less than the others by its own rules, or a behaviour is still missing, the
// one table kGaps says so and the case is skipped with its reason.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "broker/CurrentCore.h"
#include "broker/OpenApiCoreFactory.h"
#include "kit/BrokerDrivers.h"
#include "kit/OpenApiEventRecorder.h"

namespace varnok {
namespace {

using namespace brokers;
using nlohmann::json;
using openapi::TOrderType;
using testkit::RunEventsFor;

// ---- the gaps: scenario × broker → why it does less ----

enum class TGapKind { NotOffered, Missing };
struct TGap {
    TOpenApiType Broker;
    const char* Scenario;
    TGapKind Kind;
    const char* Reason;
};
const TGap kGaps[] = {
    {TOpenApiType::oatKyobo, "login.reason", TGapKind::NotOffered,
     "a failed control login reports an empty message"},
    {TOpenApiType::oatKiwoom, "password.count", TGapKind::NotOffered,
     "the broker checks the password in its own account window; ErrCount is always 0"},
    {TOpenApiType::oatVuzizu, "password.count", TGapKind::NotOffered,
     "the library only says valid or not; ErrCount is always 0"},
    {TOpenApiType::oatKyobo, "execution.notice", TGapKind::NotOffered,
     "its notices become request records that only start the refresh; no execution event"},
    {TOpenApiType::oatKiwoom, "overload", TGapKind::NotOffered,
     "the queue keeps an order the control refuses as overloaded and sends it again; no refusal reaches "
     "the user"},
    {TOpenApiType::oatVuzizu, "overload", TGapKind::NotOffered,
     "a send the library refuses for its request count waits for the queue's next pass; no refusal "
     "reaches the user"},
    {TOpenApiType::oatKyobo, "deposit.query", TGapKind::NotOffered,
     "the deposit comes with the holdings; its own query is answered by nobody"},
};

const TGap* FindGap(TOpenApiType ABroker, const std::string& AScenario) {
    for (const TGap& g : kGaps)
        if (g.Broker == ABroker && AScenario == g.Scenario) return &g;
    return nullptr;
}

// ---- the suite ----

// An order's answers; they outlive a case that stops early, when the freed session still answers.
struct TOrderAnswers {
    std::shared_ptr<std::vector<TRequestOrderRespParams>> Store =
        std::make_shared<std::vector<TRequestOrderRespParams>>();
    std::vector<TRequestOrderRespParams>& Answers = *Store;
    TOpenApiRequestOrderEvent Event() {
        return [store = Store](const void*, const TRequestOrderRespParams& A) { store->push_back(A); };
    }
};

// Where the session's own queries stand when the link drops beside an order in flight.
enum class TQueryAtDrop {
    Waiting,      // asked in the same turn of the loop as the drop: not yet gone out
    Outstanding,  // gone out before the drop, its reply held like the order's
};

class BrokerContract : public ::testing::TestWithParam<TOpenApiType> {
  protected:
    void SetUp() override {
        B = MakeBroker(GetParam());
        Core = B->Core;
        ASSERT_NE(Core, nullptr);
        Events
            .Watch<openapi::TLoginResult>(
                "Login",
                [](const openapi::TLoginResult& A) { return std::to_string(A.IsSuccess) + "|" + A.ErrorMsg; })
            .Watch<TAcctPwdOutParams>("Pwd",
                                      [](const TAcctPwdOutParams& A) {
                                          return std::to_string(A.IsVerified) + "|" +
                                                 std::to_string(A.ErrCount);
                                      })
            .Watch<TDisplayLog>("Display",
                                [](const TDisplayLog& A) { return (A.IsError ? "!" : "") + A.FinalMsg(); })
            .Watch<TRTOrderData>("Execution",
                                 [](const TRTOrderData& A) {
                                     return std::to_string(A.OrderNo) + "|" +
                                            TOrderTypeHelper::ToString(A.OrderType) + "|" +
                                            TOrderContractTypeHelper::ToString(A.OrderContractType) + "|" +
                                            TMoneyTypeHelper::ToString(A.MoneyType) + "|" + A.ItemCode + "|" +
                                            std::to_string(A.CheQty) + "@" + std::to_string(A.ChePrice);
                                 })
            .Watch<const TTodayOrderItems*>("Today")
            .Watch<TCheItem>("Tick", [](const TCheItem& A) { return A.ItemCode; })
            .Watch<std::shared_ptr<THogaLines>>("Book", [](const std::shared_ptr<THogaLines>& A) {
                return A ? A->ItemCode() : std::string();
            });
    }
    void TearDown() override {
        if (B) B->Heal();
        Events.Clear();
        Core.reset();
        B.reset();
    }

    // Ready and quiet, then an order that reaches the exchange and whose reply is held.
    void PlaceWithReplyHeld(TOrderAnswers& AAnswers) {
        Ready();
        B->Quiet();
        ASSERT_TRUE(B->Pump([&] { return Core->OrdersInFlightCount() == 0; }));
        B->Pump([&] { return false; }, 300);
        B->HoldReplies(true);
        Core->RequestOrder(Buy(kRestPrice, 1), AAnswers.Event());
        ASSERT_TRUE(B->Pump([&] { return B->OpenOrderNos().size() == 1; }))
            << "the order reached the exchange";
    }
    // An order in flight and the session's queries, then the drop (below the cases it serves).
    void DropBesideQueries(TQueryAtDrop AQueries);
    // The session's account queries on their way, then the drop (below the cases it serves).
    void DropWithQueriesOnTheirWay(TQueryAtDrop AQueries);
    // A stock's ticks, book and quote asked for before or after the login (below the cases it serves).
    void TicksAndBookOfAStockAskedFor(bool ABeforeLogin);

    // The gap of this broker for a scenario; null when it does what the contract says.
    const TGap* Gap(const char* AScenario) const { return FindGap(GetParam(), AScenario); }

    std::vector<std::string> Of(const std::string& AClass) const {
        std::vector<std::string> keys;
        for (const auto& e : Events.Entries())
            if (e.Class == AClass) keys.push_back(e.Key);
        return keys;
    }

    // The lines of the message area shown as errors.
    std::vector<std::string> RedLines() const {
        std::vector<std::string> red;
        for (const std::string& line : Of("Display"))
            if (!line.empty() && line.front() == '!') red.push_back(line);
        return red;
    }

    bool LogIn(bool ARefused = false) {
        int done = 0;
        Core->RequestLogin(B->Login(ARefused), [&](const void*) { ++done; });
        if (!B->Pump([&] { return done > 0; })) return false;
        RunEventsFor(20);
        EXPECT_EQ(done, 1) << "a login completes once";
        return ARefused ||
               B->Pump([&] { return Core->TradeItems()->Count() > 0 && Core->Accounts().Count() > 0; });
    }
    // The password check of the first account; its answer.
    std::string Verify(bool ARight) {
        const size_t before = Of("Pwd").size();
        const std::string password = B->Password(ARight);
        B->BeforeVerify(password);
        Core->VerifyAcctPwd(TAcctPwdInParams{B->Account(), password, false, false});
        if (!B->Pump([&] { return Of("Pwd").size() > before; })) return "no answer";
        return Of("Pwd").back();
    }
    // Logged in, the first account's password verified, the holdings and the deposit loaded.
    void Ready() {
        ASSERT_TRUE(LogIn());
        Core->SetActive(true);
        ASSERT_EQ(Verify(true).substr(0, 1), "1");
        ASSERT_TRUE(Core->IsDefaultAcctPwdVerified());
        ASSERT_TRUE(Refresh());
        ASSERT_TRUE(B->Pump([&] { return Held() == kHeld && Cash() > 0; }));
    }
    // The holdings and the unfilled orders asked for again, as a screen does; true once both have
    // answered. (The deposit comes with them or on its own: not every broker answers its query.)
    bool Refresh() {
        int done = 0;
        Core->RequestJango(B->Account(), [&](const void*) { ++done; });
        Core->RequestMiche(B->Account(), [&](const void*) { ++done; });
        return B->Pump([&] { return done >= 2; });
    }
    // The first account's cash for orders, as the session files it.
    int64_t Cash() const { return Core->AccountDeposit(B->Account()).CashAmt; }
    int64_t Held() const {
        const auto item = Core->JangoItems(B->Account()).FindCash(kCode);
        return item ? item->TotalQty() : 0;
    }
    std::shared_ptr<TMicheItem> Unfilled(int32_t AOrderNo) const {
        return Core->MicheItems(B->Account()).Find(std::to_string(AOrderNo));
    }
    static TOrderParams Buy(int64_t APrice, int64_t AQty) {
        return TOrderParams::Create(kCode, kName, TOrderType::otBuy, TOrderContractType::ctLimit, APrice,
                                    AQty);
    }
    // Sends an order and waits for its one answer.
    TRequestOrderRespParams Order(const TOrderParams& AParams) {
        TOrderAnswers a;
        Core->RequestOrder(AParams, a.Event());
        EXPECT_TRUE(B->Pump([&] { return !a.Answers.empty(); }));
        RunEventsFor(20);
        EXPECT_EQ(a.Answers.size(), 1u) << "an order is answered once";
        return a.Answers.empty() ? TRequestOrderRespParams{} : a.Answers.front();
    }

    std::unique_ptr<TBroker> B;
    std::shared_ptr<TOpenApiCore> Core;
    testkit::OpenApiEventRecorder Events;
};

TEST_P(BrokerContract, LoginAcceptedGivesAccountsAndTheStockMaster) {
    ASSERT_TRUE(LogIn());
    EXPECT_EQ(Of("Login"), (std::vector<std::string>{"1|"}));
    EXPECT_TRUE(Core->IsLibLoaded());
    EXPECT_EQ(Core->HTSLoginInfo().UserId, B->User());
    ASSERT_EQ(Core->Accounts().Count(), 2) << "the user's two accounts, not the other user's";
    ASSERT_NE(Core->Accounts().Find(B->Account()), nullptr);
    EXPECT_EQ(Core->Accounts().Find(B->Account())->AcctNoForDisp, B->DisplayedAccount());
    EXPECT_EQ(Core->Accounts().Find(kOtherSeller), nullptr);
    EXPECT_EQ(Core->TradeItems()->GetItemName(kCode), kName);
    EXPECT_EQ(Core->TradeItems()->GetMarketType(kCode), openapi::TMarketType::mtKospi);
    EXPECT_EQ(Core->TradeItems()->GetMarketType("091990"), openapi::TMarketType::mtKosdaq);
}

TEST_P(BrokerContract, LoginRefusedSaysSoWithTheBrokersReason) {
    ASSERT_TRUE(LogIn(true));
    ASSERT_EQ(Of("Login").size(), 1u);
    EXPECT_EQ(Of("Login")[0].substr(0, 2), "0|");
    EXPECT_FALSE(Core->IsHTSLoginSuccess());
    EXPECT_EQ(Core->Accounts().Count(), 0);
    if (Gap("login.reason")) GTEST_SKIP() << Gap("login.reason")->Reason;
    EXPECT_GT(Of("Login")[0].size(), 2u) << "the broker's reason";
}

TEST_P(BrokerContract, ThePasswordCheckPassesTheRightOneAndCountsTheWrongOne) {
    ASSERT_TRUE(LogIn());
    const std::string wrong = Verify(false);
    ASSERT_NE(wrong, "no answer");
    EXPECT_EQ(wrong.substr(0, 2), "0|");
    EXPECT_FALSE(Core->IsDefaultAcctPwdVerified());
    if (!Gap("password.count")) {
        EXPECT_EQ(wrong, "0|1") << "the broker's count of wrong attempts";
    }
    EXPECT_EQ(Verify(true), "1|0");
    EXPECT_TRUE(Core->IsDefaultAcctPwdVerified());
    EXPECT_EQ(Core->Accounts().DefaultAcctNo(), B->Account());
}

TEST_P(BrokerContract, AQuoteFillsTheStockAndItsBookComes) {
    ASSERT_TRUE(LogIn());
    int done = 0;
    Core->RequestSise(kCode, [&](const void*) { ++done; });
    ASSERT_TRUE(B->Pump([&] { return done > 0; }));
    const auto item = Core->TradeItems()->Find(kCode);
    ASSERT_NE(item, nullptr);
    EXPECT_GT(item->CheItem().CurrPrice, 0);
    EXPECT_EQ(item->StdPrice, kPrice);
    // The book of a registered stock: every broker hands it on once it changes.
    Core->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, kCode, true);
    B->Pump([&] { return false; }, 200);
    B->OtherSells(kPrice + 500, 3);
    EXPECT_TRUE(B->Pump([&] {
        const auto books = Of("Book");
        return std::count(books.begin(), books.end(), kCode) > 0;
    }));
}

TEST_P(BrokerContract, ALimitBuyRestsIsModifiedAndCancelled) {
    Ready();
    const auto placed = Order(Buy(kRestPrice, 2));
    ASSERT_TRUE(placed.IsSuccess) << placed.FinalMsg();
    EXPECT_EQ(placed.Outcome, TOrderOutcome::ooAccepted);
    ASSERT_GT(placed.OrderNo, 0);
    EXPECT_EQ(B->OpenOrderNos(), (std::vector<int64_t>{placed.OrderNo}));
    ASSERT_TRUE(B->Pump([&] {
        Core->RequestMiche(B->Account(), nullptr);
        return Unfilled(placed.OrderNo) != nullptr;
    }));
    const auto resting = Unfilled(placed.OrderNo);
    EXPECT_EQ(resting->OrderPrice, kRestPrice);
    EXPECT_EQ(resting->MicheQty, 2);

    // Modified to a higher price: a new order number, the unfilled list follows.
    TOrderAnswers modify;
    Core->RequestModifyOrder(resting, kRestPrice + 1000, TOrderContractType::ctLimit, modify.Event());
    ASSERT_TRUE(B->Pump([&] { return !modify.Answers.empty(); }));
    ASSERT_TRUE(modify.Answers[0].IsSuccess) << modify.Answers[0].FinalMsg();
    ASSERT_TRUE(B->Pump([&] {
        Core->RequestMiche(B->Account(), nullptr);
        for (const auto& m : Core->MicheItems(B->Account()).List())
            if (m->OrderPrice == kRestPrice + 1000 && m->MicheQty == 2) return true;
        return false;
    })) << "the modified order is listed at its new price";
    const auto open = B->OpenOrderNos();
    ASSERT_EQ(open.size(), 1u);

    std::shared_ptr<TMicheItem> modified;
    for (const auto& m : Core->MicheItems(B->Account()).List())
        if (m->OrderPrice == kRestPrice + 1000) modified = m;
    ASSERT_NE(modified, nullptr);
    TOrderAnswers cancel;
    Core->RequestCancelOrder(modified, cancel.Event());
    ASSERT_TRUE(B->Pump([&] { return !cancel.Answers.empty(); }));
    EXPECT_TRUE(cancel.Answers[0].IsSuccess) << cancel.Answers[0].FinalMsg();
    EXPECT_TRUE(B->Pump([&] {
        Core->RequestMiche(B->Account(), nullptr);
        return Core->MicheItems(B->Account()).Count() == 0 && B->OpenOrderNos().empty();
    })) << "nothing rests any more";
    EXPECT_EQ(modify.Answers.size(), 1u);
    EXPECT_EQ(cancel.Answers.size(), 1u);
}

// Today's orders read as the user gave them: a market order as a market order at no price of its own,
// whatever the exchange worked it at, and a cancel as the cancel of a buy.
TEST_P(BrokerContract, TodaysOrdersReadAMarketOrderAsOneAndACancelAsItsSidesCancel) {
    Ready();
    B->OtherSells(kPrice, 1);
    const auto market =
        Order(TOrderParams::Create(kCode, kName, TOrderType::otBuy, TOrderContractType::ctMarket, 0, 1));
    ASSERT_TRUE(market.IsSuccess) << market.FinalMsg();
    const auto placed = Order(Buy(kRestPrice, 1));
    ASSERT_TRUE(placed.IsSuccess) << placed.FinalMsg();
    ASSERT_TRUE(B->Pump([&] {
        Core->RequestMiche(B->Account(), nullptr);
        return Unfilled(placed.OrderNo) != nullptr;
    }));
    TOrderAnswers cancel;
    Core->RequestCancelOrder(Unfilled(placed.OrderNo), cancel.Event());
    ASSERT_TRUE(B->Pump([&] { return !cancel.Answers.empty(); }));
    ASSERT_TRUE(cancel.Answers[0].IsSuccess) << cancel.Answers[0].FinalMsg();
    std::shared_ptr<TTodayOrderItem> marketRow, cancelRow;
    ASSERT_TRUE(B->Pump([&] {
        Core->RequestTodayOrderItems(B->Account(), nullptr);
        marketRow = Core->TodayOrderItems(B->Account()).Find(std::to_string(market.OrderNo));
        cancelRow = nullptr;
        for (const auto& row : Core->TodayOrderItems(B->Account()).List())
            if (row->org_order_no == placed.OrderNo && row->order_no != placed.OrderNo) cancelRow = row;
        return marketRow && cancelRow;
    })) << "today's orders list the market order and the cancel";
    EXPECT_EQ(marketRow->OrderType, TOrderType::otBuy);
    EXPECT_EQ(TOrderContractTypeHelper::ToString(marketRow->OrderContractType),
              TOrderContractTypeHelper::ToString(TOrderContractType::ctMarket));
    EXPECT_EQ(marketRow->order_price, 0) << "the price the order named, not the one it was worked at";
    EXPECT_EQ(cancelRow->OrderType, TOrderType::otCancel);
    EXPECT_EQ(cancelRow->OrgOrderType, TOrderType::otBuy) << "a cancel of a buy";
}

TEST_P(BrokerContract, AMarketableBuyFillsIntoHoldingsTodaysOrdersAndTheDeposit) {
    Ready();
    const int64_t cashBefore = Cash();
    EXPECT_EQ(cashBefore, B->StartingCash()) << "the deposit as the broker has it";
    B->OtherSells(kPrice, 5);
    const auto bought = Order(Buy(kPrice, 3));
    ASSERT_TRUE(bought.IsSuccess) << bought.FinalMsg();
    ASSERT_GT(bought.OrderNo, 0);
    // The notices start the refresh: nothing unfilled, the shares held, the cash spent.
    ASSERT_TRUE(B->Pump([&] { return Held() == kHeld + 3; })) << "the execution refreshes the holdings";
    EXPECT_EQ(Unfilled(bought.OrderNo), nullptr);
    EXPECT_TRUE(B->OpenOrderNos().empty());
    if (!Gap("execution.notice")) {
        const std::string fill =
            std::to_string(bought.OrderNo) + "|" + TOrderTypeHelper::ToString(TOrderType::otBuy) + "|" +
            TOrderContractTypeHelper::ToString(TOrderContractType::ctLimit) + "|" +
            TMoneyTypeHelper::ToString(TMoneyType::mCash) + "|" + kCode + "|3@" + std::to_string(kPrice);
        EXPECT_TRUE(B->Pump([&] {
            const auto e = Of("Execution");
            return std::find(e.begin(), e.end(), fill) != e.end();
        })) << "the execution notice of this order";
    } else {
        EXPECT_TRUE(Of("Execution").empty()) << Gap("execution.notice")->Reason;
    }
    // Today's orders list it, and the query completes with its answer.
    int answered = 0;
    Core->RequestTodayOrderItems(B->Account(), [&](const void* ASender) { answered += ASender ? 1 : 100; });
    ASSERT_TRUE(B->Pump([&] { return answered > 0; })) << "today's orders never completed";
    EXPECT_EQ(answered, 1);
    EXPECT_NE(Core->TodayOrderItems(B->Account()).Find(std::to_string(bought.OrderNo)), nullptr);
    // They land in this session's set, posted with the session as sender.
    for (const auto& e : Events.Entries()) {
        if (e.Class == "Today") {
            EXPECT_EQ(e.Sender, Core.get());
        }
    }
    EXPECT_TRUE(B->Pump([&] {
        if (Cash() >= cashBefore) Core->RequestDepositInfo(B->Account(), nullptr);
        return Cash() > 0 && Cash() <= cashBefore - 3 * kPrice;
    })) << "the deposit after the buy";
}

// A buy that waits in the book holds back its amount at the broker: the cash available for orders falls
// by it without a fill, from the order's own notices, and comes back when the order is cancelled. An
// amount the session does not lower would size orders the broker refuses.
TEST_P(BrokerContract, AWaitingBuyHoldsBackItsAmountFromTheCashForOrders) {
    Ready();
    const int64_t cashBefore = Cash();
    ASSERT_EQ(cashBefore, B->StartingCash());
    const auto placed = Order(Buy(kRestPrice, 2));
    ASSERT_TRUE(placed.IsSuccess) << placed.FinalMsg();
    EXPECT_TRUE(B->Pump([&] { return Cash() == cashBefore - 2 * kRestPrice; }))
        << "the cash for orders is " << Cash() << ", before the buy " << cashBefore;
    EXPECT_EQ(Held(), kHeld) << "nothing filled";

    ASSERT_TRUE(Refresh());
    const auto waiting = Unfilled(placed.OrderNo);
    ASSERT_NE(waiting, nullptr);
    TOrderAnswers cancel;
    Core->RequestCancelOrder(waiting, cancel.Event());
    ASSERT_TRUE(B->Pump([&] { return !cancel.Answers.empty(); }));
    ASSERT_TRUE(cancel.Answers[0].IsSuccess) << cancel.Answers[0].FinalMsg();
    EXPECT_TRUE(B->Pump([&] { return Cash() == cashBefore; }))
        << "after the cancellation the cash for orders is " << Cash();
}

// The user's two accounts, both verified: the session's queries go to the one checked last, and the
// figures of the other stay its own; an execution on either is announced.
TEST_P(BrokerContract, EachAccountsFiguresStayItsOwnAndExecutionsOnEitherAreAnnounced) {
    Ready();
    const std::string a1 = B->Account(), a2 = B->Account2();
    ASSERT_TRUE(B->Pump([&] { return Core->AccountDeposit(a1).WasUpdated(); })) << "the first account's cash";
    const int64_t cash1 = Core->AccountDeposit(a1).CashAmt;
    const size_t before = Of("Pwd").size();
    B->BeforeVerifyOf(a2, B->Password2(true));
    Core->VerifyAcctPwd(TAcctPwdInParams{a2, B->Password2(true), false, false});
    ASSERT_TRUE(B->Pump([&] { return Of("Pwd").size() > before; }));
    ASSERT_EQ(Core->Accounts().DefaultAcctNo(), a2);
    ASSERT_TRUE(Refresh());
    Core->RequestDepositInfo(B->Account(), nullptr);
    ASSERT_TRUE(B->Pump([&] { return Core->AccountDeposit(a2).WasUpdated(); }))
        << "the second account's cash";
    ASSERT_TRUE(B->Pump([&] { return Core->AccountFiguresKept(a2); }));

    // The second account holds nothing and little cash; the first still what it had.
    EXPECT_TRUE(Core->AccountJango(a2).empty());
    EXPECT_LT(Core->AccountDeposit(a2).CashAmt, cash1);
    EXPECT_EQ(Core->AccountDeposit(a1).CashAmt, cash1);
    EXPECT_EQ(Core->AccountJangoAvailQty(a1, kCode), kHeld);
    EXPECT_EQ(Core->AccountJangoAvailQty(a2, kCode), 0);

    // A fill on the first account while the session's queries go to the second.
    TOrderParams buy = Buy(kRestPrice, 2);
    buy.AcctNo = a1;
    const auto placed = Order(buy);
    ASSERT_TRUE(placed.IsSuccess) << placed.FinalMsg();
    const size_t executions = Of("Execution").size();
    B->OtherSells(kRestPrice, 2);
    if (Gap("execution.notice")) GTEST_SKIP() << Gap("execution.notice")->Reason;
    EXPECT_TRUE(B->Pump([&] {
        for (const std::string& e : Of("Execution"))
            if (e.rfind(std::to_string(placed.OrderNo) + "|", 0) == 0) return true;
        return false;
    })) << "no execution notice of the first account's order; before: "
        << executions;
}

// The default account changes while queries of the first account are on their way (a click on the
// other account's screen): each answer is still the first account's, in the lists its caller reads and
// their summary, and the user values, which are the default account's, do not take it as the second's.
TEST_P(BrokerContract, AnAnswerIsOfTheAccountItsQueryNamedWhateverTheDefaultIsWhenItComes) {
    Ready();
    const std::string a1 = B->Account(), a2 = B->Account2();
    const auto resting = Order(Buy(kRestPrice, 1));
    ASSERT_TRUE(resting.IsSuccess) << resting.FinalMsg();
    const size_t checks = Of("Pwd").size();
    B->BeforeVerifyOf(a2, B->Password2(true));
    Core->VerifyAcctPwd(TAcctPwdInParams{a2, B->Password2(true), false, false});
    ASSERT_TRUE(B->Pump([&] { return Of("Pwd").size() > checks; }));
    ASSERT_TRUE(Core->Accounts().IsAcctPwdVerified(a2));
    // The first account in use again, as a click on its screen makes it; the session's timers quiet.
    Core->Accounts().SetDefaultAcctNo(a1);
    B->Quiet();
    ASSERT_TRUE(Refresh());

    std::vector<std::string> labels;
    int64_t firstTotal = -1;
    int done = 0;
    Core->RequestJango(B->Account(), [&](const void*) {
        labels.push_back("holdings summary " + Core->JangoItems(B->Account()).Summary.AcctNo);
        for (const auto& j : Core->JangoItems(B->Account()).List()) labels.push_back("holding " + j->AcctNo);
        firstTotal = Core->JangoItems(B->Account()).Summary.TotalAssetAmt;
        ++done;
    });
    Core->RequestMiche(B->Account(), [&](const void*) {
        for (const auto& m : Core->MicheItems(B->Account()).List()) labels.push_back("unfilled " + m->AcctNo);
        ++done;
    });
    Core->RequestTodaySummary([&](const void*) {
        labels.push_back("today's profit " + Core->TodaySummaryItem()->TradeSummary.AcctNo);
        ++done;
    });
    Core->Accounts().SetDefaultAcctNo(a2);
    ASSERT_TRUE(B->Pump([&] { return done >= 3; })) << done << " of 3 answered";
    EXPECT_GE(labels.size(), 3u) << "the first account's holding and resting order";
    for (const std::string& label : labels) {
        EXPECT_EQ(label.substr(label.rfind(' ') + 1), a1) << label;
    }
    EXPECT_FALSE(Core->UserValues().AcctNo == a2 && Core->UserValues().TotalAssetAmt == firstTotal)
        << "the first account's total asset as the second's";
    EXPECT_EQ(Core->AccountJangoAvailQty(a2, kCode), 0);
    EXPECT_EQ(Core->AccountJangoAvailQty(a1, kCode), kHeld);
}

// A query of an account whose password has not passed the check goes nowhere: whoever asked hears back
// once, with no answer (as after a query that got none), so that nothing waits for it.
TEST_P(BrokerContract, AQueryOfAnAccountWhosePasswordHasNotPassedAnswersOnceWithNothing) {
    Ready();
    B->Quiet();
    B->Pump([&] { return false; }, 300);
    const std::string other = B->Account2();
    ASSERT_FALSE(Core->Accounts().IsAcctPwdVerified(other));
    // Kept by the completions too: a case that stops early may still be answered while it ends.
    const auto store = std::make_shared<std::map<std::string, std::vector<bool>>>();
    const auto heard = [store](const char* AQuery) {
        return [store, AQuery](const void* ASender) { (*store)[AQuery].push_back(ASender != nullptr); };
    };
    const char* const kAsked[] = {"holdings", "unfilled", "deposit", "today's orders"};
    Core->RequestJango(other, heard(kAsked[0]));
    Core->RequestMiche(other, heard(kAsked[1]));
    Core->RequestDepositInfo(other, heard(kAsked[2]));
    Core->RequestTodayOrderItems(other, heard(kAsked[3]));
    B->Pump([&] { return false; }, 1000);
    for (const char* query : kAsked) {
        EXPECT_EQ((*store)[query], std::vector<bool>{false}) << query << ": heard once, with no answer";
    }
}

TEST_P(BrokerContract, ARefusedOrderSaysWhyAndChangesNothing) {
    Ready();
    B->Quiet();
    const auto open = B->OpenOrderNos();
    const int64_t cashBefore = Cash();
    const size_t shownBefore = RedLines().size();
    const auto refused = Order(Buy(kPrice, 10'000'000));
    EXPECT_FALSE(refused.IsSuccess);
    EXPECT_EQ(refused.Outcome, TOrderOutcome::ooRefused);
    EXPECT_FALSE(refused.FinalMsg().empty()) << "the broker's or the exchange's reason";
    EXPECT_NE(refused.FinalMsg().find(exchange::RefusalReason(exchange::TRefusal::Cash)), std::string::npos)
        << "the exchange's words reach the user";
    const auto shown = RedLines();
    ASSERT_EQ(shown.size(), shownBefore + 1) << "one red line on the message area";
    // A broker that repeats its message as the error text is heard once.
    const std::string words = TrimText(refused.Msg) == TrimText(refused.ErrorMsg)
                                  ? TrimText(refused.Msg)
                                  : TrimText(refused.Msg + " " + refused.ErrorMsg);
    EXPECT_EQ(shown.back(), "!" + words) << "red, in the broker's words";
    EXPECT_EQ(B->OpenOrderNos(), open);
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(Held(), kHeld);
    EXPECT_EQ(Cash(), cashBefore);
}

// The session's own account queries asked together, as after a fill or a screen's switch, then the
// user's order: it reaches the exchange at the queue's next pass, while the clock the broker's pacing
// runs on stands still, and the queries still go out after it, each heard back once.
TEST_P(BrokerContract, AnOrderGoesOutAheadOfTheSessionsOwnQueriesWaitingToGoOut) {
    Ready();
    B->Quiet();
    ASSERT_TRUE(B->Pump([&] { return Core->OrdersInFlightCount() == 0; }));
    B->Pump([&] { return false; }, 500);
    const size_t before = B->Received().size();
    const auto store = std::make_shared<std::map<std::string, int>>();
    auto count = [store](const char* AQuery) { return [store, AQuery](const void*) { ++(*store)[AQuery]; }; };
    std::vector<const char*> asked = {"holdings", "unfilled", "today's orders", "deposit"};
    Core->RequestJango(B->Account(), count(asked[0]));
    Core->RequestMiche(B->Account(), count(asked[1]));
    Core->RequestTodayOrderItems(B->Account(), count(asked[2]));
    Core->RequestDepositInfo(B->Account(), count(asked[3]));
    if (Gap("deposit.query")) asked.pop_back();
    TOrderAnswers order;
    Core->RequestOrder(Buy(kRestPrice, 1), order.Event());
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return B->Received().size() > before; }, 2000))
        << "the order waited behind the queries";
    ASSERT_TRUE(B->Pump([&] {
        return !order.Answers.empty() && std::all_of(asked.begin(), asked.end(), [&](const char* AQuery) {
            return store->count(AQuery) > 0;
        });
    })) << testing::PrintToString(*store);
    B->Pump([&] { return false; }, 300);
    EXPECT_EQ(order.Answers.size(), 1u);
    EXPECT_TRUE(order.Answers.front().IsSuccess);
    for (const char* query : asked) EXPECT_EQ((*store)[query], 1) << query;
    const auto received = B->Received(before);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front().Price, kRestPrice);
}

// The queries a round of the long refresh asks of both accounts (holdings, cash, unfilled orders) are handed
// to the broker (the loop turns once), then the user's order. The broker answers in the order its requests
// came; still the order's answer comes after at most the one answer that was already on its way when it
// was pressed, never behind the whole round.
TEST_P(BrokerContract, AnOrderPressedWhileARoundsQueriesAreAtTheBrokerIsAnsweredAheadOfThem) {
    Ready();
    const std::string a1 = B->Account(), a2 = B->Account2();
    const size_t checks = Of("Pwd").size();
    B->BeforeVerifyOf(a2, B->Password2(true));
    Core->VerifyAcctPwd(TAcctPwdInParams{a2, B->Password2(true), false, false});
    ASSERT_TRUE(B->Pump([&] { return Of("Pwd").size() > checks; }));
    ASSERT_TRUE(Core->Accounts().IsAcctPwdVerified(a2));
    B->Quiet();
    B->Pump([&] { return false; }, 500);

    std::vector<std::string> heard;
    const auto hear = [&heard](std::string AWhat) {
        return [&heard, what = std::move(AWhat)](const void*) { heard.push_back(what); };
    };
    size_t asked = 0;
    for (const std::string& account : {a1, a2}) {
        Core->RequestJango(account, hear("holdings " + account));
        Core->RequestMiche(account, hear("unfilled " + account));
        asked += 2;
        if (!Gap("deposit.query")) {
            Core->RequestDepositInfo(account, hear("cash " + account));
            ++asked;
        }
    }
    QCoreApplication::processEvents();
    const size_t heardAtPress = heard.size();
    TOrderParams buy = Buy(kRestPrice, 1);
    buy.AcctNo = a1;
    Core->RequestOrder(buy, [&](const void*, const TRequestOrderRespParams& AAnswer) {
        EXPECT_TRUE(AAnswer.IsSuccess) << AAnswer.FinalMsg();
        heard.push_back("order");
    });
    ASSERT_TRUE(B->Pump([&] { return heard.size() == asked + 1; })) << testing::PrintToString(heard);
    const size_t order = static_cast<size_t>(std::find(heard.begin(), heard.end(), "order") - heard.begin());
    EXPECT_LE(order - heardAtPress, 1u)
        << testing::PrintToString(heard) << ", " << heardAtPress << " before the press";
}

// A stock registered for its ticks and book, and its quote asked, after the login or before it (the
// windows of a saved set open while the broker logs in): nothing goes to the broker before its login,
// and after it the quote is answered once and the tick and the book come.
void BrokerContract::TicksAndBookOfAStockAskedFor(bool ABeforeLogin) {
    testkit::LogCapture log;
    int quoted = 0;
    const auto ask = [&] {
        Core->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, kCode, true);
        Core->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, kCode, true);
        Core->RequestSise(kCode, [&](const void*) { ++quoted; });
    };
    if (ABeforeLogin) {
        ask();
        B->Pump([&] { return false; }, 300);
        EXPECT_EQ(quoted, 0) << "nothing is asked before the login";
    }
    ASSERT_TRUE(LogIn());
    if (!ABeforeLogin) ask();
    EXPECT_TRUE(Core->IsRegisteredRealTimeItemData(TRealTimeItemDataType::rtiChekyeol, kCode));
    // Some brokers register after a quote: let that happen first.
    ASSERT_TRUE(B->Pump([&] { return quoted > 0; })) << "the quote is answered";
    B->Pump([&] { return false; }, 300);
    B->OthersTrade(kPrice, 2);
    ASSERT_TRUE(B->Pump([&] {
        const auto ticks = Of("Tick");
        const auto books = Of("Book");
        return std::count(ticks.begin(), ticks.end(), kCode) > 0 &&
               std::count(books.begin(), books.end(), kCode) > 0;
    })) << "a tick and a book of the stock";
    const auto item = Core->TradeItems()->Find(kCode);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->CheItem().CurrPrice, kPrice);
    EXPECT_EQ(quoted, 1);
    EXPECT_TRUE(RedLines().empty()) << testing::PrintToString(RedLines());
    EXPECT_EQ(log.Count("통신연결종료"), 0) << "no request met a broker not logged in";
}

TEST_P(BrokerContract, TheTickAndBookOfAStockRegisteredAfterTheLoginComeFromTheExchange) {
    TicksAndBookOfAStockAskedFor(false);
}

TEST_P(BrokerContract, TheTickAndBookOfAStockRegisteredBeforeTheLoginComeOnceItSucceeded) {
    TicksAndBookOfAStockAskedFor(true);
}

TEST_P(BrokerContract, ADroppedConnectionAnswersEachOrderInFlightOnceAndSendsNothingAgain) {
    TOrderAnswers a;
    ASSERT_NO_FATAL_FAILURE(PlaceWithReplyHeld(a));
    RunEventsFor(20);
    ASSERT_TRUE(a.Answers.empty()) << "its reply is held";
    B->DropConnection();
    ASSERT_TRUE(B->Pump([&] { return !a.Answers.empty(); })) << "the drop answers it";
    B->Pump([&] { return false; }, 500);
    ASSERT_EQ(a.Answers.size(), 1u);
    EXPECT_FALSE(a.Answers[0].IsSuccess);
    EXPECT_NE(a.Answers[0].Outcome, TOrderOutcome::ooAccepted);
    EXPECT_EQ(B->OpenOrderNos().size(), 1u) << "the exchange has it once: nothing is sent again";
    EXPECT_EQ(B->Received().size(), 1u) << "the exchange's own record has it once";
    // The order's outcome is the last line the user reads: the drop's own notices come before it, and
    // the session sends nothing more on the dead link whose failure would push it off the message line.
    ASSERT_FALSE(RedLines().empty());
    EXPECT_NE(RedLines().back().find(kOrderOutcomeUnknownMsg), std::string::npos)
        << testing::PrintToString(RedLines());
    EXPECT_NE(Of("Display").back().find(kOrderOutcomeUnknownMsg), std::string::npos)
        << testing::PrintToString(Of("Display"));
    EXPECT_EQ(Core->OrdersInFlightCount(), 0u);
    if (Gap("drop.outcome")) GTEST_SKIP() << Gap("drop.outcome")->Reason;
    EXPECT_EQ(a.Answers[0].Outcome, TOrderOutcome::ooUnknown) << "it may be live: the user must look";
}

// The queries that the drop ends, waiting or outstanding, end before the order: its outcome stays the
// last line the user reads, and nothing waiting goes out on the dead link to fail after it.
void BrokerContract::DropBesideQueries(TQueryAtDrop AQueries) {
    TOrderAnswers a;
    ASSERT_NO_FATAL_FAILURE(PlaceWithReplyHeld(a));
    Core->RequestJango(B->Account(), nullptr);
    Core->RequestDepositInfo(B->Account(), nullptr);
    if (AQueries == TQueryAtDrop::Outstanding) B->Pump([&] { return false; }, 300);
    ASSERT_TRUE(a.Answers.empty()) << "its reply is held";
    B->DropConnection();
    ASSERT_TRUE(B->Pump([&] { return !a.Answers.empty(); })) << "the drop answers it";
    B->Pump([&] { return false; }, 500);
    ASSERT_EQ(a.Answers.size(), 1u);
    EXPECT_EQ(a.Answers[0].Outcome, TOrderOutcome::ooUnknown);
    EXPECT_EQ(B->Received().size(), 1u) << "the exchange has the order once";
    EXPECT_EQ(Core->OrdersInFlightCount(), 0u);
    ASSERT_FALSE(RedLines().empty());
    EXPECT_NE(RedLines().back().find(kOrderOutcomeUnknownMsg), std::string::npos)
        << testing::PrintToString(RedLines());
    EXPECT_NE(Of("Display").back().find(kOrderOutcomeUnknownMsg), std::string::npos)
        << testing::PrintToString(Of("Display"));
}

TEST_P(BrokerContract, ADropKeepsTheOrdersOutcomeLastWhenQueriesWaitToGoOut) {
    DropBesideQueries(TQueryAtDrop::Waiting);
}

TEST_P(BrokerContract, ADropKeepsTheOrdersOutcomeLastWhenQueriesAwaitTheirReplies) {
    DropBesideQueries(TQueryAtDrop::Outstanding);
}

// Whoever asked a query that the drop finds on its way hears back once, a screen's busy flag or a
// refresh chained on the answer included: today's orders as unanswered, the holdings, the unfilled
// orders, today's summary, a period's profit, the deposit and a stock's quote (whose ticks are registered
// on its answer) as done. A reply that comes after the drop
// answers nobody again.
void BrokerContract::DropWithQueriesOnTheirWay(TQueryAtDrop AQueries) {
    Ready();
    B->Quiet();
    B->Pump([&] { return false; }, 300);
    // Kept by the completions too: a case that stops early may still be answered while it ends.
    const auto store = std::make_shared<std::map<std::string, int>>();
    std::map<std::string, int>& heard = *store;
    auto count = [store](const char* AQuery) { return [store, AQuery](const void*) { ++(*store)[AQuery]; }; };
    const char* const kAsked[] = {"holdings",        "unfilled", "today's summary",
                                  "period's profit", "quote",    "deposit"};
    std::vector<const char*> answered(std::begin(kAsked), std::end(kAsked));
    if (Gap("deposit.query")) answered.pop_back();
    B->HoldNextReplies(7);
    Core->RequestJango(B->Account(), count(kAsked[0]));
    Core->RequestMiche(B->Account(), count(kAsked[1]));
    Core->RequestTodaySummary(count(kAsked[2]));
    Core->RequestUserPLRate(TUserPLRateReq::Create(Core->FullUserId(), Today() - 7, Today()),
                            count(kAsked[3]));
    Core->RequestSise(kCode, count(kAsked[4]));
    Core->RequestDepositInfo(B->Account(), count(kAsked[5]));
    Core->RequestTodayOrderItems(B->Account(), [store](const void* ASender) {
        ++(*store)[ASender ? "today's orders" : "today's orders unanswered"];
    });
    if (AQueries == TQueryAtDrop::Outstanding) B->Pump([&] { return false; }, 300);
    ASSERT_TRUE(heard.empty()) << "their replies are held";
    B->DropConnection();
    ASSERT_TRUE(B->Pump([&] {
        return heard.count("today's orders unanswered") > 0 &&
               std::all_of(answered.begin(), answered.end(),
                           [&](const char* AQuery) { return heard.count(AQuery) > 0; });
    })) << testing::PrintToString(heard);
    B->ReleaseHeldReplies();
    B->Pump([&] { return false; }, 500);
    EXPECT_EQ(heard["today's orders unanswered"], 1);
    EXPECT_EQ(heard.count("today's orders"), 0u) << "its reply never came: nothing says it did";
    for (const char* query : kAsked) EXPECT_LE(heard[query], 1) << query << " heard twice";
    for (const char* query : answered) EXPECT_EQ(heard[query], 1) << query;
}

TEST_P(BrokerContract, EveryQueryWaitingToGoOutAtADropHearsBackOnce) {
    DropWithQueriesOnTheirWay(TQueryAtDrop::Waiting);
}

TEST_P(BrokerContract, EveryQueryAwaitingItsReplyAtADropHearsBackOnce) {
    DropWithQueriesOnTheirWay(TQueryAtDrop::Outstanding);
}

TEST_P(BrokerContract, AReplyHeldThenLostEndsAsOutcomeUnknown) {
    if (Gap("held-lost")) GTEST_SKIP() << Gap("held-lost")->Reason;
    Ready();
    B->Quiet();
    ASSERT_TRUE(B->Pump([&] { return Core->OrdersInFlightCount() == 0; }));
    Core->SetStaleRequestsIntervalValue(1000);
    TOrderAnswers a;
    if (GetParam() == TOpenApiType::oatVuzizu)
        dynamic_cast<TVuzizuBroker&>(*B).StandIn.Control({{"cmd", "fault"}, {"kind", "drop"}});
    B->HoldReplies(true);
    Core->RequestOrder(Buy(kRestPrice, 1), a.Event());
    B->LoseHeldReplies();
    B->Pump([&] { return false; }, 100);
    EXPECT_TRUE(a.Answers.empty());
    auto* vuzizuClock =
        GetParam() == TOpenApiType::oatVuzizu ? &dynamic_cast<TVuzizuBroker&>(*B).Clock : nullptr;
    ASSERT_TRUE(B->Pump(
        [&] {
            if (vuzizuClock) vuzizuClock->AdvanceMs(500);
            return !a.Answers.empty();
        },
        30000));
    B->Pump([&] { return false; }, 300);
    ASSERT_EQ(a.Answers.size(), 1u);
    EXPECT_FALSE(a.Answers[0].IsSuccess);
    EXPECT_NE(a.Answers[0].Outcome, TOrderOutcome::ooAccepted);
    EXPECT_LE(B->OpenOrderNos().size(), 1u);
    if (Gap("held-lost.outcome")) GTEST_SKIP() << Gap("held-lost.outcome")->Reason;
    EXPECT_EQ(a.Answers[0].Outcome, TOrderOutcome::ooUnknown);
}

TEST_P(BrokerContract, AReplyDeliveredTwiceCompletesOnce) {
    Ready();
    B->Quiet();
    ASSERT_TRUE(B->Pump([&] { return Core->OrdersInFlightCount() == 0; }));
    B->Pump([&] { return false; }, 300);
    B->DoubleNextReply();
    TOrderAnswers a;
    Core->RequestOrder(Buy(kRestPrice, 1), a.Event());
    ASSERT_TRUE(B->Pump([&] { return !a.Answers.empty(); }));
    B->Pump([&] { return false; }, 500);
    ASSERT_EQ(a.Answers.size(), 1u);
    EXPECT_TRUE(a.Answers[0].IsSuccess) << a.Answers[0].FinalMsg();
    EXPECT_EQ(B->OpenOrderNos(), (std::vector<int64_t>{a.Answers[0].OrderNo}));
    // The session still works: the next order gets its own answer.
    const auto next = Order(Buy(kRestPrice, 1));
    EXPECT_TRUE(next.IsSuccess) << next.FinalMsg();
    EXPECT_NE(next.OrderNo, a.Answers[0].OrderNo);
}

TEST_P(BrokerContract, ASwitchToAnotherBrokerAnswersEveryOrderInFlightOnce) {
    Ready();
    B->Quiet();
    ASSERT_TRUE(B->Pump([&] { return Core->OrdersInFlightCount() == 0; }));
    B->Pump([&] { return false; }, 300);
    B->HoldReplies(true);
    TOrderAnswers sent, queued;
    Core->RequestOrder(Buy(kRestPrice, 1), sent.Event());
    ASSERT_TRUE(B->Pump([&] { return B->OpenOrderNos().size() == 1; })) << "the first order went out";
    Core->RequestOrder(Buy(kRestPrice, 2), queued.Event());
    ASSERT_EQ(Core->OrdersInFlightCount(), 2u);
    const size_t atExchange = B->OpenOrderNos().size();
    const bool secondWentOut = atExchange == 2;

    // The user switches to the no-broker session: the manager frees this one while a screen still
    // holds it.
    SetCurrentOpenApiCore(Core);
    const std::weak_ptr<TOpenApiCore> freed = Core;
    std::shared_ptr<TOpenApiCore> screen = Core;
    B->Core.reset();
    Core.reset();
    SetCurrentOpenApiCore(OpenApiCoreMan().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stNone));
    FreeOtherOpenApiCoresAtStartup();
    EXPECT_EQ(OpenApiCoreMan().Find(GetParam()), nullptr);
    EXPECT_TRUE(screen->IsShutDown());
    // An order through the freed session never leaves, and says so at once.
    TOrderAnswers late;
    screen->RequestOrder(Buy(kRestPrice, 3), late.Event());
    ASSERT_EQ(late.Answers.size(), 1u);
    EXPECT_EQ(late.Answers[0].Outcome, TOrderOutcome::ooNotSent);
    screen.reset();
    EXPECT_TRUE(freed.expired());
    ASSERT_EQ(sent.Answers.size(), 1u);
    EXPECT_FALSE(sent.Answers[0].IsSuccess);
    EXPECT_EQ(sent.Answers[0].Outcome, TOrderOutcome::ooUnknown) << "it may be live at the exchange";
    ASSERT_EQ(queued.Answers.size(), 1u);
    EXPECT_FALSE(queued.Answers[0].IsSuccess);
    EXPECT_EQ(queued.Answers[0].Outcome, secondWentOut ? TOrderOutcome::ooUnknown : TOrderOutcome::ooNotSent);
    B->ExpectLetGo();
    // Whatever the stand-in says later reaches nobody and changes nothing.
    const size_t events = Events.Count();
    B->HoldReplies(false);
    if (GetParam() == TOpenApiType::oatKiwoom) dynamic_cast<TKiwoomBroker&>(*B).Handle.ReleaseHeld();
    if (GetParam() == TOpenApiType::oatKyobo) dynamic_cast<TKyoboBroker&>(*B).Test().ReleaseHeld();
    // The exchange goes on (the Vuzizu library itself is gone with the session).
    if (GetParam() != TOpenApiType::oatVuzizu) B->OthersTrade(kPrice, 1);
    RunEventsFor(300);
    EXPECT_EQ(sent.Answers.size(), 1u);
    EXPECT_EQ(queued.Answers.size(), 1u);
    // (The Vuzizu library itself is gone: nothing can go out through it.)
    if (GetParam() != TOpenApiType::oatVuzizu) {
        EXPECT_EQ(B->OpenOrderNos().size(), atExchange) << "nothing is sent after the switch";
    }
    EXPECT_EQ(Events.Count(), events);
}

TEST_P(BrokerContract, ABlipShorterThanAPollAnswersEachOrderInFlightOnceAndSendsNothingAgain) {
    Ready();
    B->Quiet();
    ASSERT_TRUE(B->Pump([&] { return Core->OrdersInFlightCount() == 0; }));
    B->Pump([&] { return false; }, 300);
    TOrderAnswers first, second;
    B->HoldReplies(true);
    Core->RequestOrder(Buy(kRestPrice, 1), first.Event());
    B->HoldReplies(true);
    Core->RequestOrder(Buy(kRestPrice - 1000, 1), second.Event());
    ASSERT_TRUE(B->Pump([&] { return B->OpenOrderNos().size() == 2; })) << "both orders reached the exchange";
    RunEventsFor(20);
    ASSERT_TRUE(first.Answers.empty() && second.Answers.empty()) << "their replies are held";
    B->Blip();
    // Whatever was held comes now or never; the time limit ends what never comes.
    B->HoldReplies(false);
    ASSERT_TRUE(B->Pump([&] {
        B->PassTime(500);
        return !first.Answers.empty() && !second.Answers.empty();
    })) << "each order is answered";
    B->Pump([&] { return false; }, 500);
    for (const TOrderAnswers* a : {&first, &second}) {
        ASSERT_EQ(a->Answers.size(), 1u) << "answered once";
        EXPECT_FALSE(a->Answers[0].IsSuccess);
        EXPECT_EQ(a->Answers[0].Outcome, TOrderOutcome::ooUnknown) << "it went out: it may be live";
    }
    EXPECT_EQ(B->OpenOrderNos().size(), 2u) << "the exchange has each once: nothing is sent again";
    EXPECT_EQ(Core->OrdersInFlightCount(), 0u);
    // The link is back: the next order goes through.
    const auto next = Order(Buy(kRestPrice - 2000, 1));
    EXPECT_TRUE(next.IsSuccess) << next.FinalMsg();
    EXPECT_EQ(B->OpenOrderNos().size(), 3u);
    EXPECT_EQ(first.Answers.size() + second.Answers.size(), 2u);
}

TEST_P(BrokerContract, AnAcceptedOrderWhoseNumberCannotBeReadIsOfUnknownOutcomeAndTheUnfilledAreAsked) {
    Ready();
    B->Quiet();
    Core->SetIsTrMicheEnabled(true);
    ASSERT_TRUE(B->Pump([&] { return Core->OrdersInFlightCount() == 0; }));
    ASSERT_EQ(Core->MicheItems(B->Account()).Count(), 0);
    B->GarbleNextOrderReply();
    const auto answer = Order(Buy(kRestPrice, 1));
    EXPECT_FALSE(answer.IsSuccess) << "never success with a number nobody can use";
    EXPECT_EQ(answer.Outcome, TOrderOutcome::ooUnknown);
    EXPECT_EQ(answer.OrderNo, 0);
    EXPECT_EQ(answer.ErrorMsg, kOrderOutcomeUnknownMsg) << "check the order list";
    // The order is live at the exchange: the session asks for the unfilled orders at once, unasked.
    ASSERT_EQ(B->OpenOrderNos().size(), 1u);
    EXPECT_TRUE(B->Pump([&] { return Unfilled(B->OpenOrderNos().front()) != nullptr; }))
        << "the unfilled orders show it";
}

TEST_P(BrokerContract, AnOverloadRefusalSaysWhyFreesTheSlotAndLaterOrdersGoThrough) {
    if (Gap("overload")) GTEST_SKIP() << Gap("overload")->Reason;
    Ready();
    B->Quiet();
    ASSERT_TRUE(B->Pump([&] { return Core->OrdersInFlightCount() == 0; }));
    ASSERT_TRUE(B->RefuseNextOrderForOverload());
    const auto refused = Order(Buy(kRestPrice, 1));
    EXPECT_FALSE(refused.IsSuccess);
    EXPECT_EQ(refused.Outcome, TOrderOutcome::ooRefused);
    EXPECT_EQ(refused.ErrorMsg, B->OverloadReason()) << "in the broker's words";
    EXPECT_EQ(Core->OrdersInFlightCount(), 0u) << "its slot is free";
    EXPECT_TRUE(B->OpenOrderNos().empty()) << "it never reached the exchange";
    const auto next = Order(Buy(kRestPrice, 1));
    EXPECT_TRUE(next.IsSuccess) << next.FinalMsg();
    EXPECT_EQ(B->OpenOrderNos(), (std::vector<int64_t>{next.OrderNo}));
}

std::string ParamName(const ::testing::TestParamInfo<TOpenApiType>& AInfo) {
    return BrokerName(AInfo.param);
}

INSTANTIATE_TEST_SUITE_P(ThreeBrokers, BrokerContract,
                         ::testing::Values(TOpenApiType::oatKiwoom, TOpenApiType::oatKyobo,
                                           TOpenApiType::oatVuzizu),
                         ParamName);

}  // namespace
}  // namespace varnok
