// The windows' one connection face: the data-server link's state, its text, and the announcement.
#include <gtest/gtest.h>

#include "foundation/MessageManager.h"
#include "foundation/ProtocolMessages.h"
#include "sessions/ConnectionStatus.h"
#include "sessions/ProtoClient.h"

using namespace varnok;

TEST(ConnectionStatus, FollowsTheDataLinkAndAnnouncesItsState) {
    // No link made: the data-server client is not connected.
    EXPECT_FALSE(ProtoClient().IsConnected());
    EXPECT_FALSE(ConnectionStatus().IsConnected());
    EXPECT_EQ(ConnectionStatus().StatusText(), "서버 접속 끊김");

    bool connected = true;
    ConnectionStatus().SetProbe([&] { return connected; });
    EXPECT_EQ(ConnectionStatus().StatusText(), "서버 접속 정상");
    std::vector<bool> told;
    auto sub = Subscribe<TMsgWebSocketConnected>(
        [&](const void*, const TMsgWebSocketConnected& AMsg) { told.push_back(AMsg.Value()); });
    ConnectionStatus().Announce(this);
    connected = false;
    ConnectionStatus().Announce(this);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    ConnectionStatus().SetProbe(nullptr);
    EXPECT_FALSE(ConnectionStatus().IsConnected()) << "the client again";
}
