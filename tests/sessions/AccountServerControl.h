#pragma once
// The local account server (localstack/accountserver.py) for one test suite, with its control channel:
// push frames to the connected clients, drop their connections, read what they sent.

#include <QWebSocket>
#include <deque>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"
#include "kit/LocalServer.h"

namespace varnok::testkit {

class AccountServerControl {
  public:
    ~AccountServerControl();

    // Starts the server on a free port and opens the control channel.
    bool Start();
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

}  // namespace varnok::testkit
