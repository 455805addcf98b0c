#pragma once
// The local stack for the live screen tests: the data and account servers and Mosquitto on free
// ports, the settings pointing at them, a logged-in session whose stock master is loaded and whose
// MainMQ is connected, and the market's publisher on demand.

#include <gtest/gtest.h>

#include <QProcess>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "datastore/StockItems.h"
#include "foundation/MySettings.h"
#include "gridkit/StockListVST.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/Mosquitto.h"
#include "messenger/MessengerClient.h"
#include "sessions/HeadlessSession.h"
#include "sessions/JOClientCore.h"
#include "sessions/MQTTClient.h"

namespace varnok::testkit {

// The stocks of a list that the stock master knows (ACode gives an element's code): what a grid of the
// list must show.
template <class S, class F>
std::set<std::string> ListedCodes(const S& AStore, const F& ACode) {
    std::set<std::string> codes;
    AStore.Iterate([&](const typename S::TItemPtr& AItem, bool&) {
        if (StockItems().Exists(ACode(AItem->Data()))) codes.insert(ACode(AItem->Data()));
    });
    return codes;
}

// The codes of a grid's root rows.
inline std::set<std::string> GridCodes(const TStockListVST& AGrid) {
    std::set<std::string> codes;
    for (PVirtualNode node : AGrid.Nodes()) codes.insert(TStockListVST::Row(node)->StockCode);
    return codes;
}

class LiveStack {
  public:
    // Starts the servers and the session; false (with the reason in Failure) when something did not come up.
    bool Start(const std::function<bool()>& ALoaded) {
        if (!FData.StartPython("dataserver.py", {"--port", "0", "--user", "demo:demo1234"}))
            return Fail("data server: " + FData.Output());
        const int messengerPort = FreeTcpPort();
        if (!FAccount.StartPython("accountserver.py",
                                  {"--port", "0", "--messenger-port", QString::number(messengerPort)}))
            return Fail("account server: " + FAccount.Output());
        if (!FBroker.Start()) return Fail("broker: " + FBroker.Output());
        TJson& servers = MySettings().JO()["Servers"];
        servers["DataServer"] = "127.0.0.1:" + std::to_string(FData.Port());
        servers["AccountServer"] = "127.0.0.1:" + std::to_string(FAccount.Port());
        servers["MessengerServer"] = "127.0.0.1:" + std::to_string(messengerPort);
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
        const bool up = ProcessEventsUntil(
            [&] {
                return FSession->State() == THeadlessState::hsRunning && FSession->StockCount() > 0 &&
                       MQTTClient().IsConnected() && (!ALoaded || ALoaded());
            },
            60000);
        return up || Fail("session: " + FErr.str());
    }
    // The messenger's connection, started as the main bar starts it: it logs in beside the session
    // and loads the company and partner lists (168, 172), on which the session asks for the
    // keyword-filter hits (242) and subscribes the partners' topics.
    void StartMessenger() {
        TMessengerClient& client = GetMessengerClient();
        WireMessengerLogin(client, [] { return JOClientCore().LoginReq(); });
        client.SetActive(true);
    }
    // The market's publisher at ARate events a second until StopPublisher.
    bool StartPublisher(int ARate, const std::string& AClientId) {
        FPublisher = StartProcess("/usr/bin/python3",
                                  {QString::fromStdString(SourceDir() + "/localstack/publisher.py"), "--host",
                                   "127.0.0.1", "--port", QString::number(FBroker.Port()), "--rate",
                                   QString::number(ARate), "--client-id", QString::fromStdString(AClientId)},
                                  15000);
        return FPublisher != nullptr;
    }
    std::string StopPublisher() {
        std::string output;
        if (FPublisher) StopProcess(FPublisher, output);
        return output;
    }
    void End() {
        GetMessengerClient().SetActive(false);
        if (!FSession) return;
        FSession->End(kExitCodeOk, "end of the test");
        ProcessEventsUntil([&] { return FSession->State() == THeadlessState::hsEnded; }, 5000);
    }
    const std::string& Failure() const { return FFailure; }
    // The data server's port (for its control channel).
    int DataPort() const { return FData.Port(); }
    // The message broker and the data server (a test stops them).
    Mosquitto& Broker() { return FBroker; }
    LocalServer& DataServer() { return FData; }

  private:
    bool Fail(const std::string& AWhy) {
        FFailure = AWhy;
        return false;
    }

    // The program's clock stands at the moment the stack started: a run that crosses midnight would
    // otherwise see the date change and end the session (the stack's market keeps its first day too).
    FakeClock FClock{varnok::Now()};
    TempBaseDir FBase;
    LocalServer FData, FAccount;
    Mosquitto FBroker;
    std::ostringstream FOut, FErr;
    std::unique_ptr<THeadlessSession> FSession;
    std::unique_ptr<QProcess> FPublisher;
    std::string FFailure;
};

}  // namespace varnok::testkit
