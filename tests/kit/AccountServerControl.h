#pragma once
// The local account server (localstack/accountserver.py) for one test suite, with its control channel:
// push frames to the connected clients, drop their connections, read what they sent.

#include <gtest/gtest.h>

#include <QWebSocket>
#include <deque>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"

namespace varnok::testkit {

class AccountServerControl {
  public:
    ~AccountServerControl();

    // Starts the server on a free port (with the server's further options AExtraArgs) and opens the
    // control channel.
    bool Start(const QStringList& AExtraArgs = {});
    void Stop();
    bool Running() const { return FServer.Running(); }

    int Port() const { return FServer.Port(); }
    // "127.0.0.1:<port>".
    std::string Address() const;

    // Sends one control request and waits for its reply (a discarded value when none came).
    TJson Call(const TJson& ARequest, int ATimeoutMs = 5000);
    // Sends a frame object / a raw text to every client; gives how many got it.
    int Push(const TJson& AFrame);
    int PushText(const std::string& AText);
    // Sends the text of the file at APath as it is, without sending it through the control channel first.
    int PushFile(const std::string& APath);
    // Closes every client connection (abruptly: no close handshake).
    int Drop(bool AAbrupt = true);
    // Every text the clients sent, with the connection number and the handshake path.
    struct Received {
        int Conn = 0;
        std::string Path;
        std::string Text;
    };
    std::vector<Received> ReceivedFrames();
    std::vector<std::string> ReceivedTexts();
    void ClearReceived();
    // Waits until some received text satisfies APredicate.
    bool WaitReceived(const std::function<bool(const Received&)>& APredicate, int ATimeoutMs = 5000);
    // Connected clients as the server lists them.
    TJson Clients();

  private:
    LocalServer FServer;
    QWebSocket FControl;
    std::deque<std::string> FReplies;
};

// A test suite sharing one account server: started once for the suite; before every test,
// ResetServer leaves it with no client connected and nothing received.
class AccountServerSuite : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        FServer = new AccountServerControl();
        ASSERT_TRUE(FServer->Start()) << FServer->Port();
    }
    static void TearDownTestSuite() {
        delete FServer;
        FServer = nullptr;
    }
    // Call as ASSERT_NO_FATAL_FAILURE(ResetServer()): without a running server the test cannot go on.
    static void ResetServer() {
        ASSERT_TRUE(FServer && FServer->Running());
        FServer->Drop();
        ProcessEventsUntil([] { return FServer->Clients().empty(); }, 2000);
        FServer->ClearReceived();
    }

    inline static AccountServerControl* FServer = nullptr;
};

}  // namespace varnok::testkit
