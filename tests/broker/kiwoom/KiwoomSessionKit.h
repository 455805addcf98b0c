#pragma once
// The Kiwoom session from the session manager, on the control's stand-in, with the queue's pacing run
// on the kit's fake clock: each pump step lets the loop deliver the stand-in's events and moves the
// clock on, so that paced requests go out without waiting in real time.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "broker/OpenApiCoreFactory.h"
#include "broker/kiwoom/KHRequests.h"
#include "broker/kiwoom/OpenApiKiwoom.h"
#include "kit/BrokerStandIns.h"
#include "kit/OpenApiEventRecorder.h"

namespace varnok::kiwoom::testkit {

struct SessionKit {
    KiwoomStandIn StandIn;
    varnok::testkit::FakeClock Clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
    std::shared_ptr<TOpenApiKiwoom> Session;
    TKHOpenApiLib& Host = KHOpenApiLib();
    platform::kiwoom::TKHTestHandle& Handle = Host.GetKHOpenApi().Test();

    SessionKit() {
        Session = std::dynamic_pointer_cast<TOpenApiKiwoom>(
            OpenApiCoreMan().OpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stMock));
    }

    // Runs the loop and the queue until APredicate holds.
    bool Pump(const std::function<bool()>& APredicate, int ASteps = 400) {
        for (int i = 0; i < ASteps; ++i) {
            if (APredicate()) return true;
            RunEventsFor(2);
            Clock.AdvanceMs(100);
            Requests().ProcessRequests();
        }
        return APredicate();
    }
    // Until the queue has nothing waiting or unanswered and the stand-in nothing to deliver.
    bool Settle() {
        return Pump([&] {
            return Requests().WaitCount() == 0 && Requests().ActiveCount() == 0 && Handle.Pending() == 0;
        });
    }
    // Until the stand-in has delivered everything and the changes of fills' notices have shown with
    // their cash.
    bool NoticesShown() {
        return Pump([&] { return Handle.Pending() == 0 && !Session->ChangesWaitForCash(); });
    }
    // The core's refresh timers run in real time; a test that scripts replies stops them.
    void StopRefreshTimers() {
        Session->JangoMicheTimer().stop();
        Session->JangoMicheTimerLong().stop();
        Session->DelayedD2DepositTimer().stop();
    }

    void LogIn() {
        Handle.SetAutoLogin(true);
        bool done = false;
        Session->RequestLogin(
            TLoginInfo::Create(kUser, kPassword, kCert, TOpenApiServerType::stMock, false, false, false),
            [&](const void*) { done = true; });
        ASSERT_TRUE(Pump([&] { return done; }));
        ASSERT_TRUE(Session->IsHTSLoginSuccess() || Session->Accounts().Count() > 0);
    }

    // The account password typed into the broker's account window, then checked through the session.
    void Verify(const std::string& AAcctNo = kAccount1, const std::string& APassword = "0000") {
        Handle.SetAccountWindowPassword(AAcctNo, APassword);
        Session->KiwoomShowAccountWindow();
        bool answered = false;
        OpenApiEvents().RegisterSubscriber<TOpenApiEvent<TAcctPwdOutParams>>(
            this, [&](const TOpenApiEvent<TAcctPwdOutParams>&) { answered = true; });
        Session->VerifyAcctPwd(TAcctPwdInParams{AAcctNo, APassword, false, false});
        ASSERT_TRUE(Pump([&] { return answered; }));
        OpenApiEvents().Unregister(this);
        ASSERT_TRUE(Settle());
        StopRefreshTimers();
    }
};

// The fixture of the session's notice and fault cases: logged in, the first account's password checked,
// the refresh timers stopped, the broker hub's events recorded.
struct LoggedInKiwoom : ::testing::Test, SessionKit {
    varnok::testkit::OpenApiEventRecorder Events;

    void SetUp() override {
        LogIn();
        Verify();
    }
    // The holdings as "key=quantity", sorted.
    std::vector<std::string> Holdings() {
        std::vector<std::string> keys;
        for (const auto& item : Session->JangoItems(kAccount1).List())
            keys.push_back(item->Key() + "=" + std::to_string(item->TotalQty()));
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

}  // namespace varnok::kiwoom::testkit
