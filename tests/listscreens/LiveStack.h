#pragma once
// The local stack of the live screen tests: the data and account servers, Mosquitto, the settings that
// point the session at them, a headless session logged in as demo, and the market's publisher.

#include <QProcess>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/Mosquitto.h"
#include "sessions/HeadlessSession.h"
#include "sessions/MQTTClient.h"

namespace varnok::testkit {

class LiveStack {
  public:
    // Starts the servers and the session; true once the session runs with its stocks and its broker
    // connection and AReady holds (AError tells what did not come).
    bool Start(const std::function<bool()>& AReady, std::string& AError) {
        if (!FData.StartPython("dataserver.py", {"--port", "0", "--user", "demo:demo1234"})) {
            AError = FData.Output();
            return false;
        }
        if (!FAccount.StartPython("accountserver.py", {"--port", "0"})) {
            AError = FAccount.Output();
            return false;
        }
        if (!FBroker.Start()) {
            AError = FBroker.Output();
            return false;
        }
        TJson& servers = MySettings().JO()["Servers"];
        servers["DataServer"] = "127.0.0.1:" + std::to_string(FData.Port());
        servers["AccountServer"] = "127.0.0.1:" + std::to_string(FAccount.Port());
        servers["MessageBroker"] = FBroker.HostPort();
        servers["ContentServer"] = "127.0.0.1:" + std::to_string(FreeTcpPort());
        MySettings().SetVuzizuUserId("demo");
        MySettings().SetVuzizuUserPwd("demo1234");
        THeadlessOptions options;
        options.LoginTimeoutMs = 50000;
        options.Out = &FOut;
        options.Err = &FErr;
        FSession = std::make_unique<THeadlessSession>(options);
        FSession->Start();
        const bool ready = ProcessEventsUntil(
            [&] {
                return FSession->State() == THeadlessState::hsRunning && FSession->StockCount() > 0 &&
                       MQTTClient().IsConnected() && AReady();
            },
            60000);
        if (!ready) AError = FErr.str();
        return ready;
    }
    // The market's publisher, ARate events a second.
    std::unique_ptr<QProcess> StartPublisher(const char* AClientId, int ARate) {
        return StartProcess("/usr/bin/python3",
                            {QString::fromStdString(SourceDir() + "/localstack/publisher.py"), "--host",
                             "127.0.0.1", "--port", QString::number(FBroker.Port()), "--rate",
                             QString::number(ARate), "--client-id", AClientId},
                            15000);
    }
    void End() {
        if (!FSession) return;
        FSession->End(kExitCodeOk, "end of the test");
        ProcessEventsUntil([&] { return FSession->State() == THeadlessState::hsEnded; }, 5000);
    }

  private:
    TempBaseDir FBase;
    LocalServer FData, FAccount;
    Mosquitto FBroker;
    std::ostringstream FOut, FErr;
    std::unique_ptr<THeadlessSession> FSession;
};

}  // namespace varnok::testkit
