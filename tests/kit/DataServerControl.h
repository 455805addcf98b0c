#pragma once
// Drives the control channel of localstack/dataserver.py from a test: push frames to the connected
// clients, drop their connections, freeze the server, and read what it received.

#include <QWebSocket>
#include <memory>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"

namespace varnok::testkit {

class DataServerControl {
  public:
    DataServerControl() = default;
    ~DataServerControl();

    // Connects to the control resource of the server on APort.
    bool Open(int APort, int ATimeoutMs = 5000);
    // Sends one request and waits for its answer; a null value when none comes.
    TJson Request(const TJson& ARequest, int ATimeoutMs = 5000);

    // Sends a frame (or a raw text) to the data connections; gives how many got it.
    int Push(const TJson& AFrame, const std::string& AUser = {});
    int PushText(const std::string& AText);
    // Sends the text of the file at APath as it is, without sending it through the control channel first.
    int PushFile(const std::string& APath);
    // Closes every data connection and refuses new ones for ARefuseMs.
    int Drop(int ARefuseMs = 0, bool AAbort = false);
    void Freeze(bool AOn);
    void Clear();
    // {"clients": [{"id", "user", "channels"}], "received": [{"client", "text"}]}
    TJson State();
    // The texts the server received since the last Clear, in arrival order.
    std::vector<std::string> Received();
    // The channels of the data connection that connected last ([] when none).
    std::vector<std::string> NewestClientChannels();
    int ClientCount();

  private:
    std::unique_ptr<QWebSocket> FSocket;
    std::vector<std::string> FAnswers;
};

}  // namespace varnok::testkit
