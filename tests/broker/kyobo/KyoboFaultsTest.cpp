// The Kyobo session when replies go missing or come garbled, through the session manager and the core's
// order calls as a screen makes them: a blip between two connection polls, a drop right after the
// login, twenty lost replies, an accepted order whose number cannot be read, and two refreshes within
// one tick of the clock.

#include <gtest/gtest.h>

#include "broker/OpenApiCoreFactory.h"
#include "broker/kyobo/OpenApiKyobo.h"
#include "broker/kyobo/Request.h"
#include "kit/KyoboTestKit.h"

namespace varnok {
namespace {

using namespace kyobo::testkit;
using kyobo::RequestMan;

struct KyoboFaults : ::testing::Test {
    TOpenApiCoreIntervals SavedIntervals = OpenApiCoreIntervals();
    kyobo::TCustomCommAgent& Host = FreshHost();
    std::shared_ptr<TOpenApiCore> Core;
    std::vector<TRequestOrderRespParams> Answers;

    void SetUp() override {
        Core = OpenApiCoreMan().OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stMock);
        bool done = false;
        Core->RequestLogin(
            TLoginInfo::Create(kUser, "kbpw", "kbcert", TOpenApiServerType::stMock, false, false, false),
            [&](const void*) { done = true; });
        ASSERT_TRUE(ProcessEventsUntil([&] { return done && Core->TradeItems()->Count() == 2; }));
        Core->SetActive(true);
        bool verified = false;
        OpenApiEvents().RegisterSubscriber<TOpenApiEvent<TAcctPwdOutParams>>(
            this, [&](const TOpenApiEvent<TAcctPwdOutParams>&) { verified = true; });
        Core->VerifyAcctPwd(TAcctPwdInParams{kAccount, kPassword, false, false});
        ASSERT_TRUE(ProcessEventsUntil([&] { return verified; }));
        OpenApiEvents().Unregister(this);
        ASSERT_TRUE(Core->IsDefaultAcctPwdVerified());
        // The refreshes the session starts on its own come and go; a test counts only its own requests.
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return RequestMan().Count() + RequestMan().ActiveCount() == 0; }));
    }
    void TearDown() override {
        Core.reset();
        OpenApiCoreMan().FreeOtherApiCores(TOpenApiType::oatNone);
        OpenApiCoreIntervals() = SavedIntervals;
    }
    platform::kyobo::TKyoboTestControl& Control() { return Host.CommAgent().Test(); }
    void Buy(int64_t APrice) {
        Core->RequestOrderBuy(
            "005930", 1, APrice, TOrderContractType::ctLimit, TMoneyType::mCash,
            [this](const void*, const TRequestOrderRespParams& A) { Answers.push_back(A); });
    }
    bool Refresh() {
        bool done = false;
        Core->RequestMiche(kAccount, [&](const void*) { done = true; });
        return ProcessEventsUntil([&] { return done; });
    }
    size_t AtTheExchange() { return Control().Exchange()->OpenOrders(kAccount).size(); }
};

}  // namespace

TEST_F(KyoboFaults, ABlipBetweenTwoPollsEndsTheOrderAsOutcomeUnknownAtTheTimeLimit) {
    testkit::FakeClock clock(Now());
    Control().HoldReplies(true);
    const int sent = Control().SentCount();
    Buy(70000);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Control().SentCount() == sent + 1; }));
    // Down and up again before the poll looks: the held reply is gone with the connection.
    Control().DropConnection();
    Control().RestoreConnection();
    Control().HoldReplies(false);
    RunEventsFor(50);
    EXPECT_TRUE(Answers.empty()) << "not before the limit";
    clock.AdvanceMs(kyobo::TCustomRequestMan::kAnswerTimeLimitMs);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Answers.empty(); }));
    EXPECT_FALSE(Answers[0].IsSuccess);
    EXPECT_EQ(Answers[0].Outcome, TOrderOutcome::ooUnknown);
    EXPECT_EQ(Answers[0].ErrorMsg, kOrderOutcomeUnknownMsg);
    EXPECT_EQ(Answers[0].ErrorCodeText, kyobo::kErrUnanswered);
    // The order is live: the unfilled orders show it, and it was not sent again.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Core->MicheItems(kAccount).Count() == 1; }));
    EXPECT_EQ(AtTheExchange(), 1u);
    RunEventsFor(50);
    EXPECT_EQ(Answers.size(), 1u);
}

// The reply of an order that ended at the time limit comes after all: it answers nobody, and says so once
// with what it was.
TEST_F(KyoboFaults, AReplyAfterTheTimeLimitIsLoggedOnceAndAnswersNobody) {
    testkit::FakeClock clock(Now());
    testkit::LogCapture log;
    Control().HoldReplies(true);
    const int sent = Control().SentCount();
    Buy(70000);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Control().SentCount() == sent + 1; }));
    clock.AdvanceMs(kyobo::TCustomRequestMan::kAnswerTimeLimitMs);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Answers.empty(); }));
    EXPECT_EQ(Answers[0].Outcome, TOrderOutcome::ooUnknown);
    const std::string dropped = "교보>TCustomRequestMan.ProcessTRResponse|요청 없는 응답 버림|ReqId=";
    EXPECT_EQ(log.CountPrefix(dropped), 0);

    Control().HoldReplies(false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return log.CountPrefix(dropped) > 0; }));
    RunEventsFor(50);
    EXPECT_EQ(log.CountPrefix(dropped), 1);
    EXPECT_EQ(log.Count("|Request=TRequestOrder|"), 1);
    EXPECT_EQ(Answers.size(), 1u);
    EXPECT_EQ(AtTheExchange(), 1u);
}

TEST_F(KyoboFaults, TwentyLostRepliesNoLongerStopEverySend) {
    testkit::FakeClock clock(Now());
    const int limit = RequestMan().MaxConcurrentRequestCount();
    Control().DropReplies(limit);
    for (int i = 0; i < limit + 1; ++i) Buy(70000 - 100 * i);
    ASSERT_TRUE(ProcessEventsUntil([&] { return RequestMan().ActiveCount() == limit; }));
    RunEventsFor(50);
    EXPECT_GE(RequestMan().Count(), 1) << "the last order waits for a slot";
    EXPECT_TRUE(Answers.empty());
    clock.AdvanceMs(kyobo::TCustomRequestMan::kAnswerTimeLimitMs);
    ASSERT_TRUE(ProcessEventsUntil([&] { return static_cast<int>(Answers.size()) == limit + 1; }));
    int unknown = 0, accepted = 0;
    for (const auto& a : Answers) {
        unknown += a.Outcome == TOrderOutcome::ooUnknown;
        accepted += a.Outcome == TOrderOutcome::ooAccepted;
    }
    EXPECT_EQ(unknown, limit);
    EXPECT_EQ(accepted, 1) << "the slots freed, the waiting order went out and was answered";
    EXPECT_TRUE(Answers.back().IsSuccess);
    EXPECT_EQ(AtTheExchange(), static_cast<size_t>(limit + 1)) << "each order reached the exchange once";
}

TEST_F(KyoboFaults, ADropRightAfterTheLoginIsNoticed) {
    // The login itself tells that the connection is up: the first poll need not have run.
    EXPECT_TRUE(Host.IsConnected());
    Control().HoldReplies(true);
    const int sent = Control().SentCount();
    Buy(70000);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Control().SentCount() == sent + 1; }));
    Control().DropConnection();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Answers.empty(); }));
    EXPECT_EQ(Answers[0].Outcome, TOrderOutcome::ooUnknown);
    EXPECT_EQ(Answers[0].ErrorCodeText, kyobo::kErrLostConnection);
    EXPECT_FALSE(Host.IsConnected());
    Control().HoldReplies(false);
    Control().RestoreConnection();
}

TEST_F(KyoboFaults, NothingGoesOutWhileThePollKnowsTheLinkIsDown) {
    Control().HoldReplies(true);
    const int sent = Control().SentCount();
    Buy(70000);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Control().SentCount() == sent + 1; }));
    // Queued in the same turn of the loop as the drop: its send is still to run.
    Buy(69900);
    Control().DropConnection();
    Host.PollConnection();
    ASSERT_EQ(Answers.size(), 2u) << "the drop ends both at once";
    EXPECT_EQ(Answers[0].Outcome, TOrderOutcome::ooUnknown) << "sent: it may be live";
    EXPECT_EQ(Answers[1].Outcome, TOrderOutcome::ooNotSent) << Answers[1].ErrorCodeText;
    EXPECT_EQ(Answers[1].ErrorMsg, kOrderNotSentMsg);
    // Placed while the link is known down: it ends without a send.
    Buy(69800);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Answers.size() == 3; }));
    EXPECT_EQ(Answers[2].Outcome, TOrderOutcome::ooNotSent) << Answers[2].ErrorCodeText;
    EXPECT_EQ(Answers[2].ErrorMsg, kOrderNotSentMsg);
    RunEventsFor(50);
    EXPECT_EQ(Answers.size(), 3u);
    EXPECT_EQ(Control().SentCount(), sent + 1);
    EXPECT_EQ(AtTheExchange(), 1u);
    // The link back: the control says so before the next poll does, and orders go out again.
    Control().HoldReplies(false);
    Control().RestoreConnection();
    Buy(69700);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Answers.size() == 4; }));
    EXPECT_TRUE(Answers[3].IsSuccess) << Answers[3].ErrorMsg;
    EXPECT_EQ(AtTheExchange(), 2u);
    Host.PollConnection();
}

TEST(KyoboConnectionPoll, TheLoginItselfIsWhatThePollComparesWith) {
    kyobo::TCustomCommAgent& host = FreshHost();
    int connects = 0, disconnects = 0;
    host.OnConnect = [&](const void*) { ++connects; };
    host.OnDisconnect = [&](const void*) { ++disconnects; };
    host.Login();
    // Seen at the login, not at the next poll a second later: a drop before that poll is a change.
    ASSERT_TRUE(ProcessEventsUntil([&] { return host.IsLoggedIn(); }));
    EXPECT_TRUE(host.IsConnected());
    EXPECT_EQ(connects, 1);
    host.CommAgent().Test().DropConnection();
    host.PollConnection();
    EXPECT_EQ(disconnects, 1);
    host.OnConnect = nullptr;
    host.OnDisconnect = nullptr;
}

TEST_F(KyoboFaults, AnAcceptedOrderWhoseNumberCannotBeReadIsOfUnknownOutcome) {
    size_t live = 0;
    for (const std::string& bytes : {std::string(), std::string("0000000000"), std::string("0000"),
                                     std::string("ABCDEFGHIJ"), std::string(10, ' ')}) {
        SCOPED_TRACE("[" + bytes + "]");
        Answers.clear();
        Control().GarbleNextOrderReply(bytes);
        Buy(70000);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !Answers.empty(); }));
        EXPECT_FALSE(Answers[0].IsSuccess);
        EXPECT_EQ(Answers[0].Outcome, TOrderOutcome::ooUnknown);
        EXPECT_EQ(Answers[0].OrderNo, 0);
        EXPECT_EQ(Answers[0].ErrorMsg, kOrderOutcomeUnknownMsg);
        ++live;
        // The unfilled orders are asked for at once and show the order.
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return Core->MicheItems(kAccount).Count() == static_cast<int>(live); }));
        EXPECT_EQ(AtTheExchange(), live);
    }
}

TEST_F(KyoboFaults, TwoRefreshesWithinOneTickOfTheClockDropACancelledOrder) {
    testkit::FakeClock clock(Now());
    Buy(70000);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Answers.empty(); }));
    ASSERT_TRUE(Answers[0].IsSuccess);
    ASSERT_TRUE(Refresh());
    ASSERT_EQ(Core->MicheItems(kAccount).Count(), 1);
    ASSERT_TRUE(Control().Exchange()->Cancel(kAccount, kPassword, Answers[0].OrderNo, 1).Ok());
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(Core->MicheItems(kAccount).Count(), 0);
}

}  // namespace varnok
