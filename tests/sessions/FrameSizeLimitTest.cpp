// The largest frame each WebSocket link takes: a frame of exactly the limit is handled; one byte more
// is refused by the socket, which closes the connection (1009); the link logs it once under
// "Exception", naming itself, and comes back by itself. The later ends of its connections and attempts
// (a connection the server drops, an attempt it refuses) are not told as that frame again, nor with its
// close code.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MyDebug.h"
#include "kit/Kit.h"
#include "sessions/DataWebSocketClient.h"
#include "sessions/JOWebSocketClient.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

// A server of this test that sends what it is told to its newest connection.
class FrameServer {
  public:
    FrameServer() : FServer("frames", QWebSocketServer::NonSecureMode) {
        QObject::connect(&FServer, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket* socket = FServer.nextPendingConnection()) FSockets.emplace_back(socket);
        });
        EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost, 0));
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(FServer.serverPort()); }
    size_t Connections() const { return FSockets.size(); }
    void Send(const std::string& AText) { FSockets.back()->sendTextMessage(QString::fromStdString(AText)); }
    // Drops the newest connection without a close.
    void AbortNewest() { FSockets.back()->abort(); }
    void StopListening() { FServer.close(); }

  private:
    QWebSocketServer FServer;
    std::vector<std::unique_ptr<QWebSocket>> FSockets;
};

// AHead + "x"... + ATail, ASize bytes in all.
std::string Padded(const std::string& AHead, const std::string& ATail, size_t ASize) {
    return AHead + std::string(ASize - AHead.size() - ATail.size(), 'x') + ATail;
}

// After a link's frame over the limit: the server drops the link's next two connections without a close,
// and refuses its attempts after them. AConnects counts the link's connections; the link is connected on
// its second.
void DropAndRefuse(FrameServer& AServer, const int& AConnects, const std::function<bool()>& AConnected,
                   testkit::LogCapture& ALog) {
    AServer.AbortNewest();
    ASSERT_TRUE(ProcessEventsUntil([&] { return AConnects == 3 && AConnected(); }, 20000));
    AServer.StopListening();
    AServer.AbortNewest();
    ASSERT_TRUE(ProcessEventsUntil([&] { return ALog.Count("Error=Connection refused") >= 2; }, 20000));
}

}  // namespace

TEST(FrameSizeLimit, DataServerLink) {
    testkit::LogCapture log;
    FrameServer server;
    TDataWebSocketClient client;
    client.Timings.ReconnectIntervalMs = 100;
    // Only the frame limit may drop this link: on a loaded machine a 16 MB frame can take longer than
    // a heartbeat's answer, and a link dropped for that would lose the oversized frame unlogged.
    client.Timings.HeartBeatIntervalMs = 600000;
    client.Timings.HeartBeatTimeoutMs = 600000;
    client.Timings.ConnectTimeoutMs = testkit::ScaledMs(2000);
    client.SetServerAddress(server.Address());
    std::vector<size_t> handled;  // sizes of the frames that reached the handler
    client.OnCmd = [&](const std::string& AText, const TJson&, int32_t, const TJson&) {
        handled.push_back(AText.size());
    };
    int connects = 0;
    client.OnConnect = [&] { ++connects; };
    client.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.IsConnnected() && server.Connections() == 1; }));

    server.Send(Padded("[230,[\"", "\",0]]", kMaxFrameSize));
    ASSERT_TRUE(ProcessEventsUntil([&] { return handled.size() == 1; }, 20000));
    EXPECT_EQ(handled[0], kMaxFrameSize);

    server.Send(Padded("[230,[\"", "\",0]]", kMaxFrameSize + 1));
    // Connected again (on the newest of the server's connections: an attempt that ran out of time on a
    // loaded machine leaves one behind).
    ASSERT_TRUE(ProcessEventsUntil([&] { return connects == 2 && client.IsConnnected(); }, 20000));
    server.Send("[230,[\"after\",0]]");
    ASSERT_TRUE(ProcessEventsUntil([&] { return handled.size() == 2; }));
    EXPECT_EQ(handled, (std::vector<size_t>{kMaxFrameSize, 17}));

    const std::string place = "DataServer|" + server.Address();
    DropAndRefuse(
        server, connects, [&] { return client.IsConnnected(); }, log);
    EXPECT_EQ(log.CountPrefix("Exception>TMyWebSocketClient.ProcessRecvText|" + place + "|Frame over"), 1);
    EXPECT_EQ(log.Count("Frame over"), 2);  // the line, and the same under "Exception"
    EXPECT_EQ(log.CountPrefix(">=======> 소켓 연결 해제|" + place + "|Code=1009|"), 1);
    EXPECT_EQ(log.CountPrefix(">=======> 소켓 연결 해제|" + place + "|Code=1006|"), 2);
    client.SetActive(false);
}

TEST(FrameSizeLimit, AccountServerLink) {
    testkit::LogCapture log;
    FrameServer server;
    jo::TJOWebSocketClient client(
        {.ConnectTimeoutMs = testkit::ScaledMs(2000), .PingIntervalMs = 600000, .ReconnectIntervalMs = 100});
    client.SetServerAddress(server.Address());
    std::vector<size_t> handled;  // sizes of the texts of the frames that reached the handler
    client.OnCmd = [&](TJson&, const jo::TMyWebSocketProtocol& AProtocol) {
        handled.push_back(AProtocol.CmdParamText.size());
    };
    int connects = 0;
    client.OnConnect = [&] { ++connects; };
    client.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.IsConnnected() && server.Connections() == 1; }));

    const std::string head = R"({"c":77,"t":")";
    server.Send(Padded(head, "\"}", kMaxFrameSize));
    ASSERT_TRUE(ProcessEventsUntil([&] { return handled.size() == 1; }, 20000));
    EXPECT_EQ(handled[0], kMaxFrameSize - head.size() - 2);

    server.Send(Padded(head, "\"}", kMaxFrameSize + 1));
    ASSERT_TRUE(ProcessEventsUntil([&] { return connects == 2 && client.IsConnnected(); }, 20000));
    server.Send(R"({"c":77,"t":"after"})");
    ASSERT_TRUE(ProcessEventsUntil([&] { return handled.size() == 2; }));
    EXPECT_EQ(handled.back(), 5u);

    const std::string place = "AccountServer|" + server.Address();
    DropAndRefuse(
        server, connects, [&] { return client.IsConnnected(); }, log);
    EXPECT_EQ(log.CountPrefix("Exception>TMyWebSocketClient.DoMessage|" + place + "|Exception=Frame over"),
              1);
    EXPECT_EQ(log.Count("Frame over"), 2);  // the line, and the same under "Exception"
    EXPECT_EQ(log.CountPrefix(">=======> 소켓 연결 해제|" + place + "|Code=1009|"), 1);
    EXPECT_EQ(log.CountPrefix(">=======> 소켓 연결 해제|" + place + "|Code=1006|"), 2);
    client.SetActive(false);
}
