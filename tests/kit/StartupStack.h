#pragma once
// What the tests of the program's start-up in process share: the local servers it logs in on (data,
// account with the messenger's connection, content with the update service, the message broker) on
// free ports, the settings pointing at them with the saved user, and the user's press of "로그인".

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <string>

#include "foundation/JsonRW.h"
#include "foundation/MySettings.h"
#include "kit/LocalServer.h"
#include "kit/Mosquitto.h"
#include "sessions/JOClientCore.h"
#include "sessions/ProtoClient.h"
#include "shell/LoginFormEx.h"
#include "uikit/FormHolders.h"

namespace varnok::testkit {

class StartupStack {
  public:
    // Starts the servers and writes their places into the settings; false (reported) when one did
    // not start.
    bool Start() {
        const int messengerPort = FreeTcpPort();
        const bool started =
            Data.StartPython("dataserver.py", {"--port", "0", "--user", "demo:demo1234"}) &&
            Account.StartPython("accountserver.py",
                                {"--port", "0", "--messenger-port", QString::number(messengerPort)}) &&
            Content.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}) && Broker.Start();
        EXPECT_TRUE(started) << Data.Output() << Account.Output() << Content.Output() << Broker.Output();
        if (!started) return false;
        TMySettings& settings = MySettings();
        TJson& servers = settings.JO()["Servers"];
        servers["DataServer"] = "127.0.0.1:" + std::to_string(Data.Port());
        servers["AccountServer"] = "127.0.0.1:" + std::to_string(Account.Port());
        servers["MessengerServer"] = "127.0.0.1:" + std::to_string(messengerPort);
        servers["MessageBroker"] = Broker.HostPort();
        servers["ContentServer"] = "127.0.0.1:" + std::to_string(Content.Port());
        servers["UpdateService"] = "127.0.0.1:" + std::to_string(Content.Port());
        settings.SetVuzizuUserId("demo");
        settings.SetVuzizuUserPwd("demo1234");
        settings.SetAutoSaveUserInfo(true);
        return true;
    }

    // Presses "로그인" on the login window once it shows, as a user would: after both links are up.
    // True once pressed (by this call or an earlier one).
    static bool PressLogin(bool& APressed) {
        TLoginFormEx* login = OneFormIfAny<TLoginFormEx>();
        if (!APressed && login && login->isVisible() && JOClientCore().IsConnected() &&
            ProtoClient().IsLinkConnected()) {
            APressed = true;
            EXPECT_EQ(login->IdBox()->text(), QStringLiteral("demo"));
            login->LoginButton()->click();
        }
        return APressed;
    }

    LocalServer Data;
    LocalServer Account;
    LocalServer Content;
    Mosquitto Broker;
};

}  // namespace varnok::testkit
