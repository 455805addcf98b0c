#pragma once
// The transport of the data-server link: one WebSocket client that connects to the configured
// host, port and resource, sends frames as text messages, turns every received text into a frame
// and hands it to its owner by kind (plain command, channel command, channel publish), and keeps a
// registry of subscribed channels that it subscribes again after every connect. Its lines about its
// connection name the link and its server as the other links' do ("DataServer|127.0.0.1:19011"); its
// lines about frames keep the name "TMyWebSocketClient" that the link has always logged under.
//
// Everything runs on the main thread. The socket itself has no connect time-out, keep-alive or
// reconnection; the links' shared upkeep (LinkUpkeep.h) times them with the intervals in Timings:
//  - a connect attempt that has not connected after ConnectTimeoutMs is aborted, unless its handshake
//    is under way, which gets its grace (TLinkUpkeep::GraceForHandshake);
//  - while connected a ping goes out every HeartBeatIntervalMs; when neither a pong nor any frame
//    arrives within HeartBeatTimeoutMs after it, the link is taken as dead and dropped;
//  - while active and WatchDogEnabled, every failed attempt and every lost connection is followed
//    by a new attempt after ReconnectIntervalMs.

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"
#include "sessions/LinkUpkeep.h"

class QWebSocket;

namespace varnok {

// The data-server link's connect time-out, keep-alive and reconnection (the shared upkeep's defaults).
using TWebSocketTimings = TLinkUpkeepTimings;

class TDataWebSocketClient : public QObject {
  public:
    // The arrays handed to the handlers belong to the client and live only during the call.
    using TDataWebSocketClientCmd = std::function<void(const std::string& AText, const TJson& AProtocolJA,
                                                       int32_t ACmd, const TJson& ADataJA)>;
    using TDataWebSocketClientCmdChannel =
        std::function<void(const std::string& AText, const TJson& AProtocolJA, int32_t AChannelCmd,
                           const std::string& AChannelId, int32_t ADataCmd, const TJson& ADataJA)>;
    using TDataWebSocketClientCmdChannelPublish =
        std::function<void(const std::string& AText, const TJson& AProtocolJA, const std::string& AChannelId,
                           int32_t ADataCmd, const TJson& ADataJA)>;

    explicit TDataWebSocketClient(QObject* AParent = nullptr);
    ~TDataWebSocketClient() override;

    // The owner wants the link up. Setting the value it already has does nothing.
    bool Active() const { return FActive; }
    void SetActive(bool AValue);
    // Active and the socket reported its connection.
    bool IsConnnected() const { return FActive && FIsConnected; }
    // The socket's own connected flag, also between Stop and its disconnection.
    bool IsSocketConnected() const { return FIsConnected; }
    // Reconnect by itself while active.
    bool WatchDogEnabled() const { return FWatchDogEnabled; }
    void SetWatchDogEnabled(bool AValue);

    // "host:port" (the port may be left out).
    void SetServerAddress(const std::string& AHostPort);
    // The link's name in its log lines (the settings' name of its server).
    const std::string& LinkName() const { return FLinkName; }
    void SetLinkName(const std::string& AValue) { FLinkName = AValue; }
    // ws://host:port/resource
    std::string URL() const;

    // Nothing is sent, and nothing queued, unless IsConnnected. SendText gives whether the text went out.
    bool SendText(const std::string& AText);
    void SendCmd(const TJson& AProtocolJA);
    void SendCmd(int32_t ACmd, const TJson& ADataJA);
    // Sends any channel command; the registry is not touched.
    void SendChannelCmd(int32_t AMainCmd, const std::string& AChannelId, int32_t ADataCmd,
                        const TJson& ADataJA);
    // Registers the channel (also while disconnected), then sends [1, id, dataCmd, data] when connected.
    void SendChannelSubscribe(const std::string& AChannelId, int32_t ADataCmd = 0,
                              const TJson& ADataJA = nullptr);
    // Takes the channel out of the registry, then sends [2, id, dataCmd, data] when connected.
    void SendChannelUnsubscribe(const std::string& AChannelId, int32_t ADataCmd = 0,
                                const TJson& ADataJA = nullptr);
    void SendChannelPublish(const std::string& AChannelId, int32_t ADataCmd, const TJson& ADataJA);

    TClientChannel& ClientChannel() { return FClientChannel; }

    // Handles one received text frame at once, as an active link does a turn of the loop after its
    // arrival: the way replay and fuzzing tools feed frames without a socket.
    void ProcessFrameText(const std::string& AText);

    // Written by the owner before activation.
    std::string FServerHost = "127.0.0.1";
    uint16_t FServerPort = 8080;
    std::string FURLParameterText = "/WS";
    TWebSocketTimings Timings;

    std::function<void()> OnConnect;
    std::function<void(int ACode)> OnDisconnect;  // the close code
    std::function<void(const std::string& AError)> OnError;
    std::function<void(const std::string& AMessage)> OnException;
    std::function<void(const QByteArray& AData)> OnBinary;
    std::function<void(const std::string& AText)> OnMessage;
    TDataWebSocketClientCmd OnCmd;
    TDataWebSocketClientCmdChannel OnCmdChannel;
    TDataWebSocketClientCmdChannelPublish OnCmdChannelPublish;

  protected:
    virtual void DoConnect();
    virtual void DoDisconnect(int ACode);
    virtual void DoBinary(const QByteArray& AData);
    virtual void DoError(const std::string& AError);
    virtual void DoException(const std::string& AMessage);
    virtual void DoMessage(std::string AText);
    virtual void FireConnect();
    virtual void FireDisconnect(int ACode);
    virtual void FireError(const std::string& AError);
    virtual void FireException(const std::string& AMessage);
    virtual void FireBinary(const QByteArray& AData);
    virtual void FireMessage(const std::string& AText);
    virtual void DoCmd(const std::string& AText, const TJson& AProtocolJA, int32_t ACmd,
                       const TJson& ADataJA);
    virtual void DoCmdChannel(const std::string& AText, const TJson& AProtocolJA, int32_t AChannelCmd,
                              const std::string& AChannelId, int32_t ADataCmd, const TJson& ADataJA);
    virtual void DoCmdChannelPublish(const std::string& AText, const TJson& AProtocolJA,
                                     const std::string& AChannelId, int32_t ADataCmd, const TJson& ADataJA);
    virtual void CheckSubscribeChannels();
    virtual void ProcessCmdChannel(const std::string& AText, const TJson& AProtocolJA, int32_t AChannelCmd,
                                   const std::string& AChannelId, int32_t ADataCmd, const TJson& ADataJA);
    virtual void ProcessProtocol(const std::string& AText, const TJson& AProtocolJA);
    virtual void Start();
    virtual void Stop();
    void ProcessRecvText(const std::string& AText);

  private:
    // A step whose throw is reported as the link's exception instead of ending the caller.
    void Guarded(const std::function<void()>& AStep);
    void OpenSocket();
    void AbortSocket();
    void ScheduleReconnect();
    void SocketConnected();
    void SocketClosed();
    void ConnectTimedOut();
    void HeartBeat();
    void HeartBeatTimedOut();
    // "DataServer|host:port": the link and its server, as its log lines name them.
    std::string LogPlace() const;

    QWebSocket* FClient = nullptr;
    TLinkUpkeep FUpkeep{Timings, TReconnectMode::rmOnce};
    std::string FLinkName = "DataServer";
    // Its errors are kept apart under "Error" as well.
    TLinkLog FLog{[this] { return LogPlace(); }, "Error"};
    bool FActive = false;
    bool FIsConnected = false;
    bool FWatchDogEnabled = true;
    bool FAborting = false;  // our own abort is running: its disconnection schedules nothing
    TClientChannel FClientChannel;
};

}  // namespace varnok
