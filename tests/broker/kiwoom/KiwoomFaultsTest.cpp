// The Kiwoom session when the broker's answers go wrong, through the session on the control's
// stand-in as a screen uses it: an order reply that never comes while the link stays up, an accepted
// order whose number cannot be read, a balance notice whose quantity cannot be read, and ticks and
// books with broken fields.

#include <gtest/gtest.h>

#include <string>

#include "KiwoomSessionKit.h"
#include "broker/CurrentCore.h"
#include "broker/OpenApiCoreTypes.h"

using namespace varnok;
using namespace varnok::kiwoom;
using namespace varnok::kiwoom::testkit;

namespace {

struct KiwoomFaults : LoggedInKiwoom {
    std::vector<TRequestOrderRespParams> Answers;

    TOpenApiRequestOrderEvent Answer() {
        return [this](const void*, const TRequestOrderRespParams& R) { Answers.push_back(R); };
    }
    int64_t Base() const { return Handle.Exchange()->FindStock("005930")->Base; }
    // The sends of a kind since call AFrom: orders, or queries of a TR.
    int Sends(size_t AFrom, const std::string& ATrCode = "") const {
        int n = 0;
        for (size_t i = AFrom; i < Handle.Calls().size(); ++i) {
            const auto& c = Handle.Calls()[i];
            n += ATrCode.empty() ? c.Method != "CommRqData" : c.TrCode == ATrCode;
        }
        return n;
    }
};

}  // namespace

TEST_F(KiwoomFaults, ALostOrderReplyEndsAsOutcomeUnknownAtTheTimeLimitAndTheQueueGoesOn) {
    const size_t before = Handle.Calls().size();
    Handle.LoseNextReplies(1);
    const TDateTime sent = Now();
    Session->RequestOrderBuy("005930", 1, Base() - 1000, TOrderContractType::ctLimit, TMoneyType::mCash,
                             Answer());
    ASSERT_TRUE(Pump([&] { return !Answers.empty(); }));
    EXPECT_GE(std::llround((Now() - sent) * kMsPerDay), TRequests::kAnswerTimeLimitMs)
        << "not before the limit";
    ASSERT_EQ(Answers.size(), 1u);
    EXPECT_FALSE(Answers[0].IsSuccess);
    EXPECT_EQ(Answers[0].Outcome, TOrderOutcome::ooUnknown);
    EXPECT_EQ(Answers[0].ErrorMsg, kOrderOutcomeUnknownMsg);
    // The order is live at the exchange: the unfilled orders are asked for at once, and it is not sent
    // again.
    ASSERT_TRUE(Pump([&] { return Sends(before, "OPT10075") > 0; }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Session->MicheItems(kAccount1).Count(), 1);
    EXPECT_EQ(Sends(before), 1);

    // The next order goes out and is answered as usual.
    Session->RequestOrderBuy("005930", 1, Base() - 1000, TOrderContractType::ctLimit, TMoneyType::mCash,
                             Answer());
    ASSERT_TRUE(Pump([&] { return Answers.size() == 2; }));
    EXPECT_TRUE(Answers[1].IsSuccess);
    EXPECT_EQ(Answers[1].Outcome, TOrderOutcome::ooAccepted);
    EXPECT_GT(Answers[1].OrderNo, 0);
    RunEventsFor(5);
    EXPECT_EQ(Answers.size(), 2u);
}

TEST_F(KiwoomFaults, WithTheLinkDownAnOrderIsNotSentAndSaysSo) {
    Handle.Drop();
    ASSERT_TRUE(Pump([&] { return Handle.Pending() == 0; }));
    const size_t before = Handle.Calls().size();
    Session->RequestOrderBuy("005930", 1, Base() - 1000, TOrderContractType::ctLimit, TMoneyType::mCash,
                             Answer());
    ASSERT_TRUE(Pump([&] { return !Answers.empty(); }));
    EXPECT_FALSE(Answers[0].IsSuccess);
    EXPECT_EQ(Answers[0].Outcome, TOrderOutcome::ooNotSent);
    EXPECT_EQ(Answers[0].ErrorMsg, kOrderNotSentMsg);
    EXPECT_EQ(Answers[0].ErrorCodeText, "-106");
    EXPECT_TRUE(Handle.Exchange()->OpenOrders(kAccount1).empty());
    EXPECT_EQ(Sends(before), 1) << "the one refused call, none again";
    Handle.Restore();
}

// The session freed while a screen still holds it (the user switched brokers): it sends nothing more,
// and every request handed to it is answered once, at once, as the requests of a dropped link are; the
// freed core drops each answer with one line (an order never reaches it: the core says "not sent").
TEST_F(KiwoomFaults, AFreedSessionSendsNothingAndAnswersEachRequestOnce) {
    SetCurrentOpenApiCore(Session);
    SetCurrentOpenApiCore(OpenApiCoreMan().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stNone));
    FreeOtherOpenApiCoresAtStartup();
    ASSERT_TRUE(Session->IsShutDown());
    ASSERT_TRUE(Session->Accounts().IsAcctPwdVerified(kAccount1));
    varnok::testkit::LogCapture log;
    const size_t calls = Handle.Calls().size();
    Session->RequestSise("091990", nullptr);
    Session->RequestJango(kAccount1, nullptr);
    Session->RequestMiche(kAccount1, nullptr);
    Session->RequestDepositInfo(kAccount1, nullptr);
    Session->RequestTodayOrderItems(kAccount1, nullptr);
    Session->RequestTodaySummary(nullptr);
    Session->RequestUserPLRate(TUserPLRateReq::Create(Session->FullUserId(), Today(), Today()), nullptr);
    Session->VerifyAcctPwd(TAcctPwdInParams{kAccount2, "1111", false, false});
    Session->RequestLogin(
        TLoginInfo::Create(kUser, kPassword, kCert, TOpenApiServerType::stMock, false, false, false),
        nullptr);
    Pump([] { return false; }, 50);
    for (const char* operation :
         {"RequestSise", "RequestJango", "RequestMiche", "RequestDepositInfo", "RequestTodayOrderItems",
          "RequestTodaySummary", "RequestUserPLRate", "VerifyAcctPwd", "RequestLogin"})
        EXPECT_EQ(
            log.Count("TOpenApiCore." + std::string(operation) + "|broker answer dropped|the core is gone"),
            1)
            << operation;
    EXPECT_EQ(Handle.Calls().size(), calls) << "nothing was sent";
}

TEST_F(KiwoomFaults, AnAcceptedOrderWhoseNumberCannotBeReadIsOfUnknownOutcome) {
    for (const char* garbled : {"", "00x1234", "0000000", "99999999999"}) {
        SCOPED_TRACE(garbled);
        Answers.clear();
        const size_t before = Handle.Calls().size();
        Handle.GarbleNextOrderNo(garbled);
        Session->RequestOrderBuy("005930", 1, Base() - 1000, TOrderContractType::ctLimit, TMoneyType::mCash,
                                 Answer());
        ASSERT_TRUE(Pump([&] { return !Answers.empty(); }));
        EXPECT_FALSE(Answers[0].IsSuccess);
        EXPECT_EQ(Answers[0].Outcome, TOrderOutcome::ooUnknown);
        EXPECT_EQ(Answers[0].OrderNo, 0);
        EXPECT_EQ(Answers[0].ErrorMsg, kOrderOutcomeUnknownMsg);
        ASSERT_TRUE(Pump([&] { return Sends(before, "OPT10075") > 0; }))
            << "the unfilled orders are asked for";
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Sends(before), 1);
    }
}

TEST_F(KiwoomFaults, ABalanceNoticeWithAnUnreadableQuantityIsDroppedNotTakenAsZero) {
    auto balance = [](const char* AQty) -> std::map<int, std::string> {
        return {{9201, kAccount1}, {9001, "A005930"}, {917, "00"}, {916, "00000000"}, {930, AQty},
                {931, "70000"},    {932, "700000"},   {933, "0"},  {10, "-71000"},    {8019, "1.43"}};
    };
    ASSERT_EQ(Holdings(), (std::vector<std::string>{"005930|0|0.00=10"}));
    for (const char* qty : {"", "열", "12x", "+", "99999999999999999999"}) {
        Handle.Chejan("1", balance(qty));
        Handle.Real("005930", "잔고", balance(qty));
    }
    ASSERT_TRUE(NoticesShown());
    EXPECT_EQ(Holdings(), (std::vector<std::string>{"005930|0|0.00=10"}));
    // A readable quantity still counts, a zero one still removes.
    Handle.Chejan("1", balance("+12"));
    ASSERT_TRUE(NoticesShown());
    EXPECT_EQ(Holdings(), (std::vector<std::string>{"005930|0|0.00=12"}));
    Handle.Real("005930", "잔고", balance("0"));
    ASSERT_TRUE(NoticesShown());
    EXPECT_TRUE(Holdings().empty());
}

TEST_F(KiwoomFaults, TicksWithBrokenFieldsAreDroppedAndAnUnreadableTimeKeepsThePreviousOne) {
    std::vector<TCheItem> ticks;
    Events.Watch<TCheItem>("tick", [&](const TCheItem& C) {
        ticks.push_back(C);
        return std::string();
    });
    const std::string min = "-9223372036854775808";
    Handle.Real("005930", "주식체결", {{10, "-70900"}, {15, "+30"}, {20, "093015"}, {13, "1000"}});
    for (const std::map<int, std::string>& broken :
         std::vector<std::map<int, std::string>>{{{10, min}, {15, "+30"}, {20, "093016"}},
                                                 {{10, "-70900"}, {15, min}, {20, "093016"}},
                                                 {{10, "999999999999999"}, {15, "+30"}, {20, "093016"}},
                                                 {{10, "-70900"}, {15, "+30"}, {20, "093016"}, {13, min}}})
        Handle.Real("005930", "주식체결", broken);
    // A time of four parts, and one whose part overflows: the tick stays, with the time it had.
    Handle.Real("005930", "주식체결", {{10, "-71000"}, {15, "+2"}, {20, "09:30:15:7"}});
    Handle.Real("005930", "주식체결", {{10, "-71100"}, {15, "+2"}, {20, "0:30:99999999999"}});
    ASSERT_TRUE(Pump([&] { return Handle.Pending() == 0; }));
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].CVolAmt, 70900 * 30);
    const TDateTime first = ticks[0].CheTime;
    EXPECT_EQ(DecodeDateTime(first).Second, 15);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_GE(ticks[i].CVolAmt, 0) << i;
        EXPECT_EQ(ticks[i].CheTime, first) << i;
    }
}

TEST_F(KiwoomFaults, ABookWithABrokenPriceLeavesTheBookAsItWas) {
    std::vector<int64_t> bestSells;
    Events.Watch<std::shared_ptr<THogaLines>>("book", [&](const std::shared_ptr<THogaLines>& B) {
        bestSells.push_back(B ? B->SellHogaLine(0)->Data().Price : -1);
        return std::string();
    });
    std::map<int, std::string> fids = {{21, "93015"}};
    for (int i = 0; i < 10; ++i) {
        fids[41 + i] = "+" + std::to_string(71100 + 100 * i);
        fids[51 + i] = "-" + std::to_string(70900 - 100 * i);
    }
    Handle.Real("005930", "주식호가잔량", fids);
    auto broken = fids;
    broken[41] = "+71200";
    broken[55] = "-9223372036854775808";
    Handle.Real("005930", "주식호가잔량", broken);
    ASSERT_TRUE(Pump([&] { return Handle.Pending() == 0; }));
    EXPECT_EQ(bestSells, (std::vector<int64_t>{71100}));
}
