// The windows' session face: the live face reads the sessions' own state, a test's fake takes its place
// for the context, and the connection text every window shows follows whichever face is there.
#include <gtest/gtest.h>

#include "foundation/Events.h"
#include "foundation/LoginTypes.h"
#include "foundation/MessageManager.h"
#include "foundation/ProtocolMessages.h"
#include "kit/FakeScreenSession.h"
#include "sessions/ClientCore.h"
#include "sessions/ConnectionStatus.h"
#include "sessions/JOClientCore.h"
#include "sessions/JOProtocols.h"
#include "sessions/ProtoClient.h"
#include "sessions/ScreenSession.h"

using namespace varnok;

TEST(ScreenSession, TheLiveFaceShowsTheSessionsState) {
    // No link made: neither server is connected and nobody is logged in.
    EXPECT_FALSE(ScreenSession().IsDataServerConnected());
    EXPECT_FALSE(ScreenSession().IsAccountServerConnected());
    EXPECT_EQ(ScreenSession().UserId(), "");
    EXPECT_EQ(ScreenSession().MyCpId(), "");
    EXPECT_EQ(ScreenSession().PushList(), nullptr);

    // The data server's login answer names the user; the account server's names the company.
    TLoginRespWS resp;
    resp.LoginId = "kim01";
    resp.LoginResultType = TLoginResultWSType::lrSuccess;
    ClientCore().ProcessLoginResp(resp.ToJA());
    JOClientCore();  // keeps the company of the login answer
    TLoginResp account;
    account.LoginResult = TLoginResult::lrSuccess;
    account.CpId = "c7";
    EventBusEx().Post(nullptr, account);
    EXPECT_EQ(ScreenSession().UserId(), "kim01");
    EXPECT_EQ(ScreenSession().MyCpId(), "c7");
}

TEST(ScreenSession, AFakeStandsInForTheContextAndTheLiveFaceComesBack) {
    testkit::FakeScreenSession& fake = testkit::UseFakeScreenSession();
    fake.User = "lee02";
    EXPECT_EQ(&ScreenSession(), &fake);
    EXPECT_EQ(ScreenSession().UserId(), "lee02");
    ScreenSession().RequestDataItems(156, 0);
    ScreenSession().RequestKWFilterStockItems({"e1", "e2"});
    ScreenSession().RequestWatchGroupMove(5101, 2, 0);
    EXPECT_EQ(fake.Requests, (std::vector<std::string>{"DataItems|156|0", "KWFilterStockItems|e1|e2",
                                                       "WatchGroupMove|5101|2|0"}));

    UseScreenSession(nullptr);
    EXPECT_EQ(dynamic_cast<testkit::FakeScreenSession*>(&ScreenSession()), nullptr) << "the live face again";
    EXPECT_EQ(ScreenSession().UserId(), "");
}

TEST(ScreenSession, TheConnectionTextFollowsTheFaceAndIsAnnounced) {
    EXPECT_FALSE(ProtoClient().IsConnected());
    EXPECT_FALSE(ConnectionStatus().IsConnected());
    EXPECT_EQ(ConnectionStatus().StatusText(), "서버 접속 끊김");

    testkit::FakeScreenSession& fake = testkit::UseFakeScreenSession();
    fake.DataServerConnected = true;
    fake.AccountServerConnected = false;  // the account link never counts
    EXPECT_EQ(ConnectionStatus().StatusText(), "서버 접속 정상");
    std::vector<bool> told;
    auto sub = Subscribe<TMsgWebSocketConnected>(
        [&](const void*, const TMsgWebSocketConnected& AMsg) { told.push_back(AMsg.Value()); });
    ConnectionStatus().Announce(this);
    fake.DataServerConnected = false;
    ConnectionStatus().Announce(this);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}
