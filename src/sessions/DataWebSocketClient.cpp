/*
 * Keeps one WebSocket link alive around two flags: FActive is what the owner wants, FIsConnected
 * what the socket last reported. Socket signals and the timers of FUpkeep lead to SocketConnected,
 * SocketClosed or AbortSocket, and SocketClosed is where a loss is reported and the next attempt
 * asked for. Received text is queued to a later loop turn, parsed as a JSON array, classified and
 * handed to the command or channel handlers. Sending ends in SendText, which refuses text while
 * the link is not connected. FClientChannel outlives a connection, so DoConnect can subscribe its
 * channels again.
 */
#include "sessions/DataWebSocketClient.h"

#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <exception>
#include <utility>

#include "foundation/HostPort.h"
#include "foundation/MyDebug.h"
#include "sessions/FrameText.h"
#include "sessions/Protocols.h"

namespace varnok {

// ---- TDataWebSocketClient ----

TDataWebSocketClient::TDataWebSocketClient(QObject* AParent) : QObject(AParent) {
    FClient = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A frame over the limit makes the socket close the connection with 1009; the watchdog reconnects.
    FClient->setMaxAllowedIncomingMessageSize(kMaxFrameSize);
    // A message may be split over several frames, so the frame limit alone would not bound the
    // assembled message; both are set to the same size.
    FClient->setMaxAllowedIncomingFrameSize(kMaxFrameSize);
    connect(FClient, &QWebSocket::connected, this, [this] { SocketConnected(); });
    connect(FClient, &QWebSocket::disconnected, this, [this] { SocketClosed(); });
    connect(FClient, &QWebSocket::textMessageReceived, this, [this](const QString& AText) {
        FUpkeep.SignOfLife();
        DoMessage(ReceivedText(AText));
    });
    // Data counts as a sign of life just as a pong does, so a busy link is not dropped while its
    // pong waits behind large frames.
    connect(FClient, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& AData) {
        FUpkeep.SignOfLife();
        DoBinary(AData);
    });
    connect(FClient, &QWebSocket::pong, this, [this](quint64, const QByteArray&) { FUpkeep.SignOfLife(); });
    // In QWebSocket "error" names both a getter and a signal, so the overload has to be picked by
    // its argument.
    connect(FClient, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                DoError(FClient->errorString().toStdString());
                // A failed attempt may end without a disconnected signal, so the end is handled
                // here. If that signal comes as well, the second SocketClosed finds FIsConnected
                // false and reports no second loss.
                if (FClient->state() == QAbstractSocket::UnconnectedState) SocketClosed();
            });

    FUpkeep.OnConnectTimeout = [this] { ConnectTimedOut(); };
    FUpkeep.OnReconnect = [this] {
        // Without this test a late timer would kill an attempt already running, because OpenSocket
        // aborts a socket that is not unconnected.
        if (FClient->state() == QAbstractSocket::UnconnectedState) OpenSocket();
    };
    FUpkeep.OnHeartBeat = [this] { HeartBeat(); };
    FUpkeep.OnHeartBeatTimeout = [this] { HeartBeatTimedOut(); };
}

TDataWebSocketClient::~TDataWebSocketClient() {
    // Cleared first, so that nothing running during the teardown can schedule a new attempt.
    FActive = false;
    FUpkeep.StopAll();
    try {
        // Must come before abort(), which can emit signals at once: their lambdas would call into
        // an object being destroyed. The owner therefore gets no OnDisconnect from destruction.
        disconnect(FClient, nullptr, this, nullptr);
        FClient->abort();
        delete FClient;
    } catch (...) {
    }
    FClient = nullptr;
}

void TDataWebSocketClient::SetActive(bool AValue) {
    if (AValue == FActive) return;
    if (AValue)
        Start();
    else
        Stop();
}

void TDataWebSocketClient::SetWatchDogEnabled(bool AValue) {
    FWatchDogEnabled = AValue;
    // Only a waiting reconnect is cancelled; a live connection or running attempt goes on.
    // Switching the watchdog on schedules nothing by itself, as the flag is next read when an
    // attempt or connection ends.
    if (!AValue) FUpkeep.CancelReconnect();
}

// Takes effect with the next OpenSocket, which builds the URL anew; a live connection keeps its
// old server.
void TDataWebSocketClient::SetServerAddress(const std::string& AHostPort) {
    const TServerEndpoint endpoint = ServerEndpointOrDefault("DataServer", AHostPort);
    FServerHost = endpoint.Host;
    FServerPort = endpoint.Port;
}

std::string TDataWebSocketClient::LogPlace() const {
    return FLinkName + "|" + TServerEndpoint{FServerHost, FServerPort}.Text();
}

std::string TDataWebSocketClient::URL() const {
    std::string resource = FURLParameterText;
    // "WS" becomes "/WS", "/WS" stays as it is and an empty text becomes "/". The empty() test has
    // to come first, since front() on an empty string is undefined.
    if (resource.empty() || resource.front() != '/') resource.insert(resource.begin(), '/');
    return "ws://" + TServerEndpoint{FServerHost, FServerPort}.Text() + resource;
}

void TDataWebSocketClient::Start() {
    if (FActive) return;
    // Set before OpenSocket, which returns at once for an inactive link.
    FActive = true;
    OpenSocket();
}

void TDataWebSocketClient::Stop() {
    if (!FActive) return;
    // Cleared before the socket is touched, so the closing that follows schedules no reconnect and
    // frames still queued are dropped.
    FActive = false;
    FUpkeep.StopAll();
    if (FClient->state() == QAbstractSocket::ConnectedState) {
        // A clean close; the disconnection is reported when the socket has closed. A peer that never
        // answers the close does not keep the socket open.
        FClient->close();
        // FActive is tested again because the owner may have started the link anew during the
        // wait; that new connection must not be aborted.
        QTimer::singleShot(Timings.ConnectTimeoutMs, this, [this] {
            if (!FActive && FClient->state() != QAbstractSocket::UnconnectedState) AbortSocket();
        });
    } else {
        AbortSocket();
    }
}

void TDataWebSocketClient::OpenSocket() {
    if (!FActive) return;
    FUpkeep.CancelReconnect();
    // open() needs an unconnected socket. After a quick Stop and Start the old one may still be
    // closing; aborting it here also reports its loss before the new attempt begins.
    if (FClient->state() != QAbstractSocket::UnconnectedState) AbortSocket();
    FLog.AttemptStarted();
    FClient->open(QUrl(QString::fromStdString(URL())));
    FUpkeep.AttemptStarted();
}

// Ends the connection or attempt at once and reports it; schedules no new attempt (the callers that
// want one ask for it).
void TDataWebSocketClient::AbortSocket() {
    // Covers both the disconnected signal that abort() may emit and the direct call below, so
    // neither schedules a reconnect. When both happen, the second finds FIsConnected already false
    // and reports nothing.
    FAborting = true;
    FClient->abort();
    SocketClosed();  // the socket does not report every abort
    FAborting = false;
}

void TDataWebSocketClient::ScheduleReconnect() {
    if (FActive && FWatchDogEnabled && !FAborting) FUpkeep.ScheduleReconnect();
}

void TDataWebSocketClient::SocketConnected() {
    FUpkeep.AttemptAnswered();
    // A connection that completes after Stop is dropped. FIsConnected is still false here, so the
    // owner hears of neither a connect nor a disconnect.
    if (!FActive) {
        AbortSocket();
        return;
    }
    FUpkeep.Connected();
    DoConnect();
}

// Runs for every end of a connection or attempt; reports a disconnection once per connection.
void TDataWebSocketClient::SocketClosed() {
    FUpkeep.AttemptEnded();
    // Has to run before DoDisconnect, which clears FIsConnected.
    if (FIsConnected && FClient->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        MyDebug().DebugOutput(
            "%s|%s",
            {"TMyWebSocketClient.ProcessRecvText",
             "Frame over " + std::to_string(kMaxFrameSize) + " bytes dropped; the link reconnects"},
            false, true, {"", "Exception"});
    if (FIsConnected) DoDisconnect(static_cast<int>(FClient->closeCode()));
    ScheduleReconnect();
}

void TDataWebSocketClient::ConnectTimedOut() {
    if (FIsConnected) return;
    // A true result leaves the attempt running.
    if (FUpkeep.GraceForHandshake(HandshakeUnderWay(*FClient))) return;
    // Told before the abort, while the socket's state still shows how far the attempt came.
    DoError(AttemptTimeOutCause(HandshakeUnderWay(*FClient)));
    AbortSocket();
    // Asked for explicitly, because AbortSocket holds back the reconnect that SocketClosed would
    // schedule.
    ScheduleReconnect();
}

void TDataWebSocketClient::HeartBeat() {
    if (!FIsConnected) return;
    FClient->ping();
    // Starts the wait for an answer, which the SignOfLife calls in the socket's text, binary and
    // pong handlers end.
    FUpkeep.HeartBeatSent();
}

void TDataWebSocketClient::HeartBeatTimedOut() {
    if (!FIsConnected) return;
    // Comes before the abort, while FIsConnected is true, so DoError logs it as an error of the
    // connection and not as a failed attempt.
    DoError("keep-alive time-out");
    AbortSocket();
    ScheduleReconnect();
}

// ---- events ----

void TDataWebSocketClient::Guarded(const std::function<void()>& AStep) {
    try {
        AStep();
    } catch (...) {
        DoException(CaughtExceptionText());
    }
}

void TDataWebSocketClient::DoConnect() {
    // Set before the handlers run: SendText refuses to send without it, and both steps below may
    // send.
    FIsConnected = true;
    FLog.Connected();
    // Guarded separately, so a throwing OnConnect does not cost the link its channel
    // subscriptions.
    Guarded([&] { FireConnect(); });
    Guarded([&] { CheckSubscribeChannels(); });
}

void TDataWebSocketClient::DoDisconnect(int ACode) {
    // Cleared before the handler, so a send from OnDisconnect is refused and a repeated
    // SocketClosed reports nothing. The guard lets SocketClosed go on to schedule the reconnect
    // even when the handler throws.
    FIsConnected = false;
    FLog.Lost(ACode);
    Guarded([&] { FireDisconnect(ACode); });
}

void TDataWebSocketClient::DoBinary(const QByteArray& AData) {
    // Drops data that arrives while a stopped link is closing. Binary data is handled directly in
    // the socket's signal while text is queued, so it can overtake a text that arrived just before
    // it.
    if (!FActive) return;
    Guarded([&] { FireBinary(AData); });
}

void TDataWebSocketClient::DoError(const std::string& AError) {
    // An error of a live connection is told with the loss it brings; one of an attempt ends the attempt.
    if (FIsConnected)
        FLog.ConnectionError(AError);
    else if (FActive)
        FLog.AttemptFailed(AError);
    // Fires whatever the state; an error of a stopped, unconnected link reaches the owner without
    // a log line.
    Guarded([&] { FireError(AError); });
}

void TDataWebSocketClient::DoException(const std::string& AMessage) {
    MyDebug().DebugOutput("=======> 소켓 에러|%s|Exception=%s", {LogPlace(), AMessage}, true, true,
                          {std::string(), "Exception"});
    // Not Guarded: that would call DoException again, and a handler that throws each time would
    // recurse without end.
    try {
        FireException(AMessage);
    } catch (...) {
        LogCaughtException("TMyWebSocketClient.DoException", TCaughtForm::Plain);
    }
}

void TDataWebSocketClient::DoMessage(std::string AText) {
    if (!FActive) return;
    // A frame is handled in a later turn of the loop than the socket event that brought it, in
    // arrival order; one that arrives for a link stopped meanwhile is dropped. The text moves along,
    // never copied: a frame may hold megabytes.
    QMetaObject::invokeMethod(
        this,
        [this, text = std::move(AText)] {
            // Qt discards the queued call if this object is destroyed first, so the captured
            // pointer is valid whenever this runs.
            if (FActive) ProcessRecvText(text);
        },
        Qt::QueuedConnection);
}

void TDataWebSocketClient::FireConnect() {
    // Calling an empty std::function throws std::bad_function_call, so each handler is tested and
    // may be left unset.
    if (OnConnect) OnConnect();
}
void TDataWebSocketClient::FireDisconnect(int ACode) {
    if (OnDisconnect) OnDisconnect(ACode);
}
void TDataWebSocketClient::FireError(const std::string& AError) {
    if (OnError) OnError(AError);
}
void TDataWebSocketClient::FireException(const std::string& AMessage) {
    if (OnException) OnException(AMessage);
}
void TDataWebSocketClient::FireBinary(const QByteArray& AData) {
    if (OnBinary) OnBinary(AData);
}
void TDataWebSocketClient::FireMessage(const std::string& AText) {
    if (OnMessage) OnMessage(AText);
}

void TDataWebSocketClient::DoCmd(const std::string& AText, const TJson& AProtocolJA, int32_t ACmd,
                                 const TJson& ADataJA) {
    // A throw from this handler is logged by ProcessProtocol and does not reach OnException.
    if (OnCmd) OnCmd(AText, AProtocolJA, ACmd, ADataJA);
}

void TDataWebSocketClient::DoCmdChannel(const std::string& AText, const TJson& AProtocolJA,
                                        int32_t AChannelCmd, const std::string& AChannelId, int32_t ADataCmd,
                                        const TJson& ADataJA) {
    if (OnCmdChannel) OnCmdChannel(AText, AProtocolJA, AChannelCmd, AChannelId, ADataCmd, ADataJA);
}

void TDataWebSocketClient::DoCmdChannelPublish(const std::string& AText, const TJson& AProtocolJA,
                                               const std::string& AChannelId, int32_t ADataCmd,
                                               const TJson& ADataJA) {
    if (OnCmdChannelPublish) OnCmdChannelPublish(AText, AProtocolJA, AChannelId, ADataCmd, ADataJA);
}

// ---- receiving ----

void TDataWebSocketClient::ProcessRecvText(const std::string& AText) {
    if (FActive) ProcessFrameText(AText);
}

void TDataWebSocketClient::ProcessFrameText(const std::string& AText) {
    // Other text is dropped without a log line, before the cost of a parse.
    if (!TMyProtocols::IsProtocolText(AText)) return;
    TJson protocolJA;
    try {
        protocolJA = ParseJson(AText);
        // Thrown inside the try, so valid JSON of the wrong shape is logged and dropped like a
        // parse error.
        if (!protocolJA.is_array()) throw EJsonConversion("JSON: the frame is not an array");
    } catch (...) {
        LogCaughtException("TMyWebSocketClient.ProcessRecvText", TCaughtForm::Plain);
        return;
    }
    ProcessProtocol(AText, protocolJA);
}

void TDataWebSocketClient::ProcessProtocol(const std::string& AText, const TJson& AProtocolJA) {
    // Covers the handlers too: one that throws loses the rest of this frame's handling, and the
    // link stays up.
    try {
        const TProtocolFrame f = TMyProtocols::ClassifyProtocol(AProtocolJA);
        switch (f.Kind) {
            case TProtocolFrame::TKind::fkCmd:
                DoCmd(AText, AProtocolJA, f.Cmd, *f.DataJA);
                break;
            case TProtocolFrame::TKind::fkChannel:
                ProcessCmdChannel(AText, AProtocolJA, f.ChannelCmd, f.ChannelId, f.DataCmd, *f.DataJA);
                break;
            case TProtocolFrame::TKind::fkIgnored:
                break;
        }
    } catch (...) {
        LogCaughtException("TMyWebSocketClient.ProcessProtocol", TCaughtForm::Plain);
    }
}

void TDataWebSocketClient::ProcessCmdChannel(const std::string& AText, const TJson& AProtocolJA,
                                             int32_t AChannelCmd, const std::string& AChannelId,
                                             int32_t ADataCmd, const TJson& ADataJA) {
    // The server's confirmations keep the registry in step with what it has subscribed.
    if (AChannelCmd == ProtoCmd::ChannelSubscribe)
        FClientChannel.Add(AChannelId);
    else if (AChannelCmd == ProtoCmd::ChannelUnsubscribe)
        FClientChannel.Remove(AChannelId);
    else if (AChannelCmd == ProtoCmd::ChannelPublish)
        DoCmdChannelPublish(AText, AProtocolJA, AChannelId, ADataCmd, ADataJA);
    // Runs for each channel command, so a publish reaches OnCmdChannelPublish first and then
    // OnCmdChannel; a throw from the first skips the second. The registry is already updated when
    // the handler sees a subscribe or unsubscribe.
    DoCmdChannel(AText, AProtocolJA, AChannelCmd, AChannelId, ADataCmd, ADataJA);
}

void TDataWebSocketClient::CheckSubscribeChannels() {
    // Sends data command 0 and null data, the defaults: a channel first subscribed with other
    // values is subscribed again without them.
    FClientChannel.Iterate(
        [this](const std::string& AChannelId, bool&) { SendChannelSubscribe(AChannelId); });
}

// ---- sending ----

bool TDataWebSocketClient::SendText(const std::string& AText) {
    if (!IsConnnected()) return false;
    try {
        FClient->sendTextMessage(QString::fromStdString(AText));
        // True means the text was handed to the socket, not that the server has received it.
        return true;
    } catch (...) {
        LogCaughtException("TMyWebSocketClient.SendText", TCaughtForm::Plain);
        return false;
    }
}

void TDataWebSocketClient::SendCmd(const TJson& AProtocolJA) {
    if (!IsConnnected() || AProtocolJA.is_null()) return;
    SendText(JsonToText(AProtocolJA));
}

void TDataWebSocketClient::SendCmd(int32_t ACmd, const TJson& ADataJA) {
    // SendText would refuse anyway; testing here saves building and serialising the JSON.
    if (!IsConnnected()) return;
    SendCmd(TMyProtocols::NewCmdJA(ACmd, ADataJA));
}

void TDataWebSocketClient::SendChannelCmd(int32_t AMainCmd, const std::string& AChannelId, int32_t ADataCmd,
                                          const TJson& ADataJA) {
    if (!IsConnnected()) return;
    SendCmd(TMyProtocols::NewCmdChannelJA(AMainCmd, AChannelId, ADataCmd, ADataJA));
}

void TDataWebSocketClient::SendChannelSubscribe(const std::string& AChannelId, int32_t ADataCmd,
                                                const TJson& ADataJA) {
    // Registered even when the send below is refused, so the next DoConnect makes up for it.
    FClientChannel.Add(AChannelId);
    SendChannelCmd(ProtoCmd::ChannelSubscribe, AChannelId, ADataCmd, ADataJA);
}

void TDataWebSocketClient::SendChannelUnsubscribe(const std::string& AChannelId, int32_t ADataCmd,
                                                  const TJson& ADataJA) {
    // Removed even when the link is down, so a reconnect does not subscribe the channel again.
    FClientChannel.Remove(AChannelId);
    SendChannelCmd(ProtoCmd::ChannelUnsubscribe, AChannelId, ADataCmd, ADataJA);
}

void TDataWebSocketClient::SendChannelPublish(const std::string& AChannelId, int32_t ADataCmd,
                                              const TJson& ADataJA) {
    // A publish made while disconnected is lost: unlike a subscription, nothing is kept to repeat
    // it.
    SendChannelCmd(ProtoCmd::ChannelPublish, AChannelId, ADataCmd, ADataJA);
}

}  // namespace varnok
