// The Kyobo session, made by the session manager over the control's stand-in: its code tables, what
// only Kyobo has beside the broker contract suite (the deposit with the holdings, the refusal's code),
// and the faults it answers instead of dropping.

#include <gtest/gtest.h>

#include "broker/CurrentCore.h"
#include "broker/OpenApiCommon.h"
#include "broker/OpenApiCoreFactory.h"
#include "broker/OpenApiDummy.h"
#include "broker/kyobo/OpenApiKyobo.h"
#include "broker/kyobo/RealDataMan.h"
#include "broker/kyobo/Request.h"
#include "kit/KyoboTestKit.h"
#include "kit/OpenApiEventRecorder.h"
#include "kyobo/Records.h"

namespace varnok {
namespace {

using namespace kyobo::testkit;
using kyobo::CustomCommAgent;
using kyobo::RequestMan;

constexpr int kNoRefreshMs = 24 * 3600 * 1000;

// The session of the manager over a fresh stand-in, with the broker hub's events recorded.
struct Session {
    TOpenApiCoreIntervals SavedIntervals = OpenApiCoreIntervals();
    kyobo::TCustomCommAgent& Host;
    std::shared_ptr<TOpenApiCore> Core;
    TOpenApiKyobo* Kyobo = nullptr;
    testkit::OpenApiEventRecorder Events;

    // ARefreshMs: the session's short refresh; kNoRefreshMs keeps its own refreshes (the long one too)
    // away from a test that counts or faults what goes to the control.
    explicit Session(int ARefreshMs = 50) : Host(FreshHost(TwoHoldersExchange())) {
        OpenApiCoreIntervals().JangoMicheKiwoomKyoboMs = ARefreshMs;
        if (ARefreshMs == kNoRefreshMs) OpenApiCoreIntervals().JangoMicheLongMs = kNoRefreshMs;
        Core = OpenApiCoreMan().OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stMock);
        Kyobo = dynamic_cast<TOpenApiKyobo*>(Core.get());
        Events
            .Watch<openapi::TLoginResult>(
                "Login", [](const openapi::TLoginResult& A) { return A.IsSuccess ? "ok" : "fail"; })
            .Watch<TAcctPwdOutParams>("Pwd",
                                      [](const TAcctPwdOutParams& A) {
                                          return std::to_string(A.IsVerified) + "|" +
                                                 std::to_string(A.ErrCount);
                                      })
            .Watch<TDisplayLog>("Display",
                                [](const TDisplayLog& A) { return (A.IsError ? "!" : "") + A.FinalMsg(); })
            .Watch<TRTOrderData>("Execution")
            .Watch<const TJangoItems*>("Jangos")
            .Watch<const TTodayOrderItems*>("Today");
    }
    ~Session() {
        Core.reset();
        OpenApiCoreMan().FreeOtherApiCores(TOpenApiType::oatNone);
        OpenApiCoreIntervals() = SavedIntervals;
    }
    std::vector<std::string> Of(const std::string& AClass) const {
        std::vector<std::string> keys;
        for (const auto& e : Events.Entries())
            if (e.Class == AClass) keys.push_back(e.Key);
        return keys;
    }
    bool LogIn() {
        bool done = false;
        Core->RequestLogin(
            TLoginInfo::Create(kUser, "kbpw", "kbcert", TOpenApiServerType::stMock, false, false, false),
            [&](const void*) { done = true; });
        return ProcessEventsUntil([&] { return done && Core->TradeItems()->Count() == 3; });
    }
    // Nothing waiting or in flight at the control: what the login and the activation asked is answered.
    bool Settled() {
        return ProcessEventsUntil([] { return RequestMan().Count() + RequestMan().ActiveCount() == 0; });
    }
    bool Verify(const std::string& APassword) {
        const size_t before = Of("Pwd").size();
        Core->VerifyAcctPwd(TAcctPwdInParams{kAccount, APassword, false, false});
        return ProcessEventsUntil([&] { return Of("Pwd").size() > before; });
    }
    int64_t Held(const std::string& ACode) {
        const auto item = Core->JangoItems(kAccount).FindCash(ACode);
        return item ? item->TotalQty() : 0;
    }
    bool RefreshHoldings() {
        bool done = false;
        Core->RequestJango(kAccount, [&](const void*) { done = true; });
        return ProcessEventsUntil([&] { return done; });
    }
    TRequestOrderRespParams Order(TOrderParams AParams) {
        TRequestOrderRespParams answer;
        bool done = false;
        Core->RequestOrder(AParams, [&](const void*, const TRequestOrderRespParams& A) {
            answer = A;
            done = true;
        });
        EXPECT_TRUE(ProcessEventsUntil([&] { return done; }));
        return answer;
    }
    static TOrderParams Buy(int64_t AQty, int64_t APrice) {
        return TOrderParams::Create("005930", "삼성전자", openapi::TOrderType::otBuy,
                                    TOrderContractType::ctLimit, APrice, AQty);
    }
};

TEST(OpenApiKyobo, CodeTables) {
    Session s;
    ASSERT_NE(s.Kyobo, nullptr);
    // Order elements, one row per contract type, and the way back from an unfilled order's inputs.
    for (int i = 0; i <= static_cast<int>(TOrderContractType::ctAfterClosed2); ++i) {
        const auto type = static_cast<TOrderContractType>(i);
        const auto e = TOpenApiKyobo::OrderElements(type);
        EXPECT_EQ(s.Kyobo->ContractTypeOf(e.JangTimeGb, e.BidPriceCode, e.CondType), type) << i;
    }
    EXPECT_EQ(TOpenApiKyobo::OrderElements(TOrderContractType::ctAfterClosed1).JangTimeGb, 3);
    EXPECT_EQ(s.Kyobo->ContractTypeOf(1, "X", 2), TOrderContractType::ctFOK_Limit_Market);
    EXPECT_EQ(s.Kyobo->ContractTypeOf(9, "Q", 0), TOrderContractType::ctLimit);

    const struct {
        const char *Bid, *Atc, *Ocd;
        TOrderContractType Type;
    } notices[] = {{"G1", "1", "0", TOrderContractType::ctMarket},
                   {"G1", "1", "4", TOrderContractType::ctFOK_Market},
                   {"g1", "2", "3", TOrderContractType::ctIOC_Limit},
                   {"G1", "x", "3", TOrderContractType::ctIOC_Limit_Market},
                   {"G1", "I", "0", TOrderContractType::ctLimit_Cond},
                   {"G1", "Y", "0", TOrderContractType::ctLimit_BestOrder},
                   {"G3", "", "", TOrderContractType::ctAfterClosed1},
                   {"G4", "2", "9", TOrderContractType::ctAfterClosed2},
                   {"G2", "1", "0", TOrderContractType::ctLimit}};
    for (const auto& n : notices)
        EXPECT_EQ(TOpenApiKyobo::NoticeContractType(n.Bid, n.Atc, n.Ocd), n.Type) << n.Bid << n.Atc << n.Ocd;
    for (const auto& [letter, type] :
         std::vector<std::pair<std::string, openapi::TOrderType>>{{"s", openapi::TOrderType::otSell},
                                                                  {"B", openapi::TOrderType::otBuy},
                                                                  {"c", openapi::TOrderType::otCancel},
                                                                  {"M", openapi::TOrderType::otModify},
                                                                  {"x", openapi::TOrderType::otNone},
                                                                  {"", openapi::TOrderType::otNone}})
        EXPECT_EQ(TOpenApiKyobo::OrderTypeOfLetter(letter), type) << letter;

    EXPECT_EQ(s.Core->GetAcctNoForDisp("20012345601"), "2001-23456-01");
    EXPECT_EQ(s.Core->GetAcctNoForDisp("2001234560"), "2001234560");

    // Stock flags from FID answers.
    const struct {
        TJson Fids;
        openapi::TMarketType Market;
        bool Preferred, Admin, Suspended;
    } stocks[] = {
        {{{"6776", "코스닥"}, {"7499", "1"}}, openapi::TMarketType::mtKosdaq, false, false, false},
        {{{"6776", "거래소"}, {"806", "Y"}, {"804", "Y"}}, openapi::TMarketType::mtKospi, false, true, true},
        {{{"7499", "1"}, {"7498", "2"}, {"806", "N"}, {"804", "0"}},
         openapi::TMarketType::mtETF,
         true,
         false,
         false},
        {{{"7499", "3"}, {"806", "1"}, {"804", "N"}}, openapi::TMarketType::mtNone, false, false, false}};
    for (const auto& st : stocks) {
        TTradeItem item;
        TOpenApiKyobo::FillTradeItem(item, st.Fids);
        EXPECT_EQ(item.MarketType, st.Market) << st.Fids.dump();
        EXPECT_EQ(item.IsPreferredStock, st.Preferred) << st.Fids.dump();
        EXPECT_EQ(item.IsIssuesForAdminstration, st.Admin) << st.Fids.dump();
        EXPECT_EQ(item.IsSuspended, st.Suspended) << st.Fids.dump();
    }

    EXPECT_NEAR(TOpenApiKyobo::BrokerTime("93015"), Today() + (9 * 3600 + 30 * 60 + 15) / 86400.0, 1e-9);
    EXPECT_EQ(TOpenApiKyobo::MicheMoneyType("33"), TMoneyType::mCredit);
    EXPECT_EQ(TOpenApiKyobo::MicheMoneyType("22"), TMoneyType::mCash);
    EXPECT_EQ(TOpenApiKyobo::JangoMoneyType("22"), TMoneyType::mCredit);
    EXPECT_EQ(TOpenApiKyobo::LoanDateOf("20260305"), EncodeDateTime(2026, 3, 5));
    EXPECT_EQ(TOpenApiKyobo::LoanDateOf("2026035"), 0);
}

// What only Kyobo has beside the broker contract suite: the orderable cash twice the deposit, the
// deposit in the holdings' summary, the refusal's code text, and the control's realtime records reaching
// nothing once the session is freed.
TEST(OpenApiKyobo, TheHoldingsBringTheDepositAndTheFreedSessionHearsNothing) {
    Session s;
    ASSERT_NE(s.Kyobo, nullptr);
    ASSERT_TRUE(s.LogIn());
    EXPECT_EQ(s.Core->TradeItems()->GetItemName("091990"), "셀트리온헬스케어");
    s.Core->SetActive(true);
    ASSERT_TRUE(s.Verify(kPassword));
    ASSERT_TRUE(s.RefreshHoldings());
    const TDepositInfo deposit = s.Core->AccountDeposit(kAccount);
    EXPECT_EQ(deposit.CashAmt, 10'000'000);
    EXPECT_EQ(deposit.MaxCashAmt, 2 * deposit.CashAmt);
    EXPECT_EQ(s.Core->JangoItems(kAccount).Summary.Dpo, 10'000'000);
    EXPECT_FALSE(s.Of("Jangos").empty());

    const TRequestOrderRespParams refused = s.Order(Session::Buy(1'000'000, 71000));
    EXPECT_FALSE(refused.IsSuccess);
    EXPECT_FALSE(refused.ErrorCodeText.empty()) << "the broker's code of the refusal";

    SetCurrentOpenApiCore(s.Core);
    const std::weak_ptr<TOpenApiCore> freed = s.Core;
    s.Core.reset();
    SetCurrentOpenApiCore(OpenApiCoreMan().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stNone));
    FreeOtherOpenApiCoresAtStartup();
    EXPECT_TRUE(freed.expired());
    const size_t events = s.Events.Count();
    s.Host.CommAgent().Test().PushReal("3", kyobo::kRealS31,
                                       kyobo::testkit::S31Record("A00", "장시작 되었습니다."));
    RunEventsFor(20);
    EXPECT_EQ(s.Events.Count(), events);
}

TEST(OpenApiKyobo, FaultsAnswerInsteadOfVanishing) {
    // Each fault hits the next send: no refresh may take it first.
    Session s(kNoRefreshMs);
    ASSERT_TRUE(s.LogIn());
    s.Core->SetActive(true);
    ASSERT_TRUE(s.Verify(kPassword));
    ASSERT_TRUE(s.Settled());
    auto& test = s.Host.CommAgent().Test();
    // The session's own refreshes must not take the faults meant for the requests below.
    auto quiet = [&] {
        s.Core->JangoMicheTimer().stop();
        s.Core->JangoMicheTimerLong().stop();
        return ProcessEventsUntil([&] {
            return RequestMan().Count() + RequestMan().ActiveCount() == 0 &&
                   !s.Core->JangoMicheTimer().isActive();
        });
    };
    ASSERT_TRUE(quiet());

    // A password check answered without data: not verified, and the user is told.
    test.EmptyReplies(1);
    ASSERT_TRUE(s.Verify(kPassword));
    EXPECT_EQ(s.Of("Pwd").back(), "0|0");
    EXPECT_FALSE(s.Of("Display").empty());
    EXPECT_EQ(s.Of("Display").back().front(), '!');
    ASSERT_TRUE(s.Verify(kPassword));

    // A send the control refuses.
    ASSERT_TRUE(s.Settled());
    ASSERT_TRUE(quiet());
    test.RefuseSends(1, -5);
    const auto refused = s.Order(Session::Buy(1, 70000));
    EXPECT_FALSE(refused.IsSuccess);
    EXPECT_EQ(refused.ErrorCode, -5);

    // The connection goes while an order is outstanding: its outcome is unknown, and it says so.
    s.Host.PollConnection();
    ASSERT_TRUE(quiet());
    test.HoldReplies(true);
    TRequestOrderRespParams lost;
    bool lostDone = false;
    s.Core->RequestOrder(Session::Buy(1, 70000), [&](const void*, const TRequestOrderRespParams& A) {
        lost = A;
        lostDone = true;
    });
    // The session's refreshes may be in flight beside it: wait for the order's own request to go out.
    ASSERT_GT(RequestMan().Count(), 0);
    const auto* order =
        dynamic_cast<const kyobo::TCustomOrderRequest*>(RequestMan().GetItems(RequestMan().Count() - 1));
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return lostDone || (order->ReqId() > 0 && RequestMan().GetItemsByReqId(order->ReqId()) == order);
    }));
    ASSERT_FALSE(lostDone);
    test.DropConnection();
    s.Host.PollConnection();
    ASSERT_TRUE(lostDone);
    EXPECT_FALSE(lost.IsSuccess);
    EXPECT_EQ(lost.ErrorCodeText, kyobo::kErrLostConnection);
    EXPECT_EQ(RequestMan().ActiveCount(), 0);
    test.HoldReplies(false);
    test.RestoreConnection();
    s.Host.PollConnection();
    // The unknown outcome brought an unfilled-order refresh: it settles before the sends are counted.
    ASSERT_TRUE(ProcessEventsUntil([&] { return RequestMan().Count() + RequestMan().ActiveCount() == 0; }));

    // The direct-market-access route: a buy and a cancellation both answer with a failure.
    ASSERT_TRUE(s.Settled());
    TOpenApiCommon::Instance().SetIsDMASupported(true);
    const int sent = test.SentCount();
    EXPECT_FALSE(s.Order(Session::Buy(1, 70000)).IsSuccess);
    TOrderParams cancel = Session::Buy(1, 70000);
    cancel.OrderType = openapi::TOrderType::otCancel;
    cancel.ModCancelOrderNo = 7;
    const auto canceled = s.Order(cancel);
    EXPECT_FALSE(canceled.IsSuccess);
    EXPECT_FALSE(canceled.ErrorMsg.empty());
    EXPECT_EQ(test.SentCount(), sent);
    TOpenApiCommon::Instance().SetIsDMASupported(false);

    // A tick: the execution's amount is its volume times its price; the day's figures stay 64-bit.
    std::vector<TCheItem> ticks;
    OpenApiEvents().RegisterSubscriber<TOpenApiEvent<TCheItem>>(
        &ticks, [&](const TOpenApiEvent<TCheItem>& e) { ticks.push_back(e.Data()); });
    kyobo::RealDataMan().ProcessResponse(
        "005930", kyobo::kRealTypeS00,
        kyobo::testkit::TickRecord(71000, 7, 6'000'000'000, 430'000'000'000'000));
    kyobo::RealDataMan().ProcessResponse("999999", kyobo::kRealTypeS00,
                                         kyobo::testkit::TickRecord(1000, 1, 1, 1000));
    ASSERT_EQ(ticks.size(), 1u) << "a stock missing from the master is dropped";
    EXPECT_EQ(ticks[0].CVolAmt, 7 * 71000);
    EXPECT_EQ(ticks[0].Volume, 6'000'000'000);
    EXPECT_EQ(ticks[0].TradeAmt, 430'000'000'000'000);
    OpenApiEvents().Unregister(&ticks);
}

TEST(OpenApiKyobo, NoticesThatStartTheAccountRefresh) {
    Session s;
    ASSERT_TRUE(s.LogIn());
    s.Core->SetActive(true);
    ASSERT_TRUE(s.Verify(kPassword));
    const struct {
        std::string TrCode, CrctCncl;
        bool Refresh;
    } confirmed[] = {{"TTRODP11321", "1", false}, {"TTRODP11302", "2", true}, {"TTRODP11302", "3", true}};
    for (const auto& c : confirmed) {
        s.Core->JangoMicheTimer().stop();
        kyobo::RealDataMan().ProcessResponse(kUser, kyobo::kRealTypeS43,
                                             kyobo::testkit::BuildRecord<kyobo::TMyHogaProc>(
                                                 {{"TR_CODE", c.TrCode}, {"crct_cncl_dtcd", c.CrctCncl}}));
        EXPECT_EQ(s.Core->JangoMicheTimer().isActive(), c.Refresh) << c.TrCode << "|" << c.CrctCncl;
    }
    s.Core->JangoMicheTimer().stop();
    kyobo::RealDataMan().ProcessResponse(
        kUser, kyobo::kRealTypeS42,
        kyobo::testkit::BuildRecord<kyobo::TMyEXECUTED>({{"SLNG_BYNG_DTCD", "2"}}));
    EXPECT_TRUE(s.Core->JangoMicheTimer().isActive()) << "an execution refreshes";
}

}  // namespace
}  // namespace varnok
