/*
 * Keeps a WebSocket link to the account server open and turns its JSON text frames into handler
 * calls. Socket signals and the FUpkeep timers drive it: Open starts an attempt, DoConnect
 * subscribes the registered channels, and a drop, error or time-out leads back to Open through the
 * reconnect timer while FActive holds. Received text goes through DoMessageText and
 * ProcessProtocol to either the channel path or the command tables. FActive is the owner's wish
 * and FIsConnected the link as last reported by the signals; most steps test one of them, so the
 * order in which they change matters.
 */
#include "sessions/JOWebSocketClient.h"

#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <cctype>

#include "foundation/HostPort.h"
#include "foundation/MyDebug.h"
#include "sessions/FrameText.h"

namespace varnok::jo {

namespace {

// Strips white space at both ends. For blank text the forward search ends at end() and the
// backward one at begin(), so first < last fails and the result is empty.
std::string Trimmed(const std::string& AText) {
    // The unsigned parameter matters: isspace is undefined for negative values, which UTF-8 bytes
    // above 127 would give as plain char.
    const auto notSpace = [](unsigned char ch) { return !std::isspace(ch); };
    const auto first = std::find_if(AText.begin(), AText.end(), notSpace);
    const auto last = std::find_if(AText.rbegin(), AText.rend(), notSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

// A received text cut short for a log line.
std::string Excerpt(const std::string& AText) {
    // Counted in bytes: a text of 200 is logged whole, one of 201 becomes 200 plus the dots.
    constexpr size_t kMax = 200;
    return AText.size() <= kMax ? AText : AText.substr(0, kMax) + "...";
}

}  // namespace

// ---- TMyWebSocketProtocol ----

void TMyWebSocketProtocol::FromJO(const std::shared_ptr<TJson>& AJO) {
    const TJson& frame = *AJO;
    if (!frame.is_object())
        throw EJsonConversion(std::string("JSON: a frame must be an object, not ") + frame.type_name());
    // Everything is read into a fresh object and moved over at the end, so a throw on the way
    // leaves this one as it was.
    TMyWebSocketProtocol fresh;
    fresh.MainCmd = JO::I(frame, "c");
    fresh.SubCmd = JO::I(frame, "s");
    fresh.CmdWParam = JO::I(frame, "w");
    fresh.CmdLParam = JO::I(frame, "l");
    fresh.CmdParamText = JO::S(frame, "t");
    // Shares the frame's ownership and points at its "d".
    fresh.DataJO = std::shared_ptr<const TJson>(AJO, &TMyProtocols::DataJO(*AJO));
    fresh.SenderUserId = JO::S(frame, "u");
    fresh.SenderGuid = JO::S(frame, "g");
    *this = std::move(fresh);
}

const TJson& TMyWebSocketProtocol::Data() const {
    // Stands in when there is no data, so callers get a null value to test with is_object instead
    // of a null pointer.
    static const TJson none;
    return DataJO ? *DataJO : none;
}

void TMyWebSocketProtocol::ToJO(TJson& AJO) const {
    if (!AJO.is_object()) AJO = TJson::object();
    AJO["c"] = MainCmd;
    AJO["s"] = SubCmd;
    AJO["w"] = CmdWParam;
    AJO["l"] = CmdLParam;
    AJO["t"] = CmdParamText;
    if (Data().is_object()) AJO["d"] = Data();
    AJO["u"] = SenderUserId;
    AJO["g"] = SenderGuid;
}

// Gives the text of "d" alone, or an empty string when the data is not an object.
std::string TMyWebSocketProtocol::DataJsonText() const {
    return Data().is_object() ? JsonToText(Data()) : std::string();
}

// ---- TMyProtocols ----

TJson TMyProtocols::NewCmdJO(int AMainCmd, int ASubCmd, int ACmdWParam, int ACmdLParam,
                             const std::string& ACmdParamText, const TJson* ADataJO) {
    // "u" and "g" are left out here; SendCmd fills them in just before sending.
    TJson jo = TJson::object();
    jo["c"] = AMainCmd;
    jo["s"] = ASubCmd;
    jo["w"] = ACmdWParam;
    jo["l"] = ACmdLParam;
    jo["t"] = ACmdParamText;
    // The data is copied into the frame, so the caller's object stays independent of it. A null
    // pointer leaves the key out altogether.
    if (ADataJO) jo["d"] = *ADataJO;
    return jo;
}

TJson TMyProtocols::NewCmdJO(int AMainCmd, int ASubCmd, const TJson* ADataJO) {
    return NewCmdJO(AMainCmd, ASubCmd, 0, 0, "", ADataJO);
}

TJson TMyProtocols::NewCmdChannelJO(const std::string& AChannelId, int ASubCmd, int ACmdWParam,
                                    int ACmdLParam, const TJson* ADataJO) {
    // The channel id travels in "t", the same place from which ProcessProtocol takes it on
    // receipt.
    return NewCmdJO(kCmdChannelPublish, ASubCmd, ACmdWParam, ACmdLParam, AChannelId, ADataJO);
}

TJson& TMyProtocols::DataJO(TJson& AProtocolJO) {
    // Adds an empty "d" to the frame when it is missing or null, so the pointer is never null
    // here. A "d" of another kind throws.
    return *TJsonUtil::GetJO(&AProtocolJO, "d");
}

// ---- TJsonUtil ----

namespace {

// Finds or creates a container under AName and returns a pointer into the parent, which keeps
// ownership. A null parent pointer gives null; a parent that is not an object, or a child of the
// wrong kind, throws.
TJson* GetChild(TJson* AParentJO, const std::string& AName, bool AArray) {
    if (!AParentJO) return nullptr;
    if (!AParentJO->is_object())
        throw EJsonConversion(std::string("JSON: an object expected, not ") + AParentJO->type_name());
    // Indexing inserts a null for a missing key, so a missing key and an explicit null are both
    // replaced by an empty container below.
    TJson& child = (*AParentJO)[AName];
    if (child.is_null()) child = AArray ? TJson::array() : TJson::object();
    if (AArray ? !child.is_array() : !child.is_object())
        throw EJsonConversion("JSON: \"" + AName + "\" holds " + child.type_name() + ", not " +
                              (AArray ? "an array" : "an object"));
    return &child;
}

}  // namespace

TJson* TJsonUtil::GetJA(TJson* AParentJO, const std::string& AName) {
    return GetChild(AParentJO, AName, true);
}

TJson* TJsonUtil::GetJO(TJson* AParentJO, const std::string& AName) {
    return GetChild(AParentJO, AName, false);
}

// Walks a dotted path without creating anything. For "a.b" it finds "a", moves start to 2, then
// finds "b" and stops. A step that is missing or not an object gives null, and an empty path gives
// AJO itself.
const TJson* TJsonUtil::GetJsonObject(const TJson* AJO, const std::string& AMultiPath) {
    const TJson* node = AJO;
    size_t start = 0;
    while (node && start < AMultiPath.size()) {
        const size_t dot = AMultiPath.find('.', start);
        const std::string key =
            AMultiPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const TJson* next = JO::Find(*node, key);
        node = next && next->is_object() ? next : nullptr;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return node;
}

// A cheap look at the outer characters only: "{]" passes and a bare 5 does not. Whether the text
// parses is settled later by the parser.
bool TJsonUtil::IsJson(const std::string& AJsonText) {
    const std::string text = Trimmed(AJsonText);
    return !text.empty() && (text.front() == '[' || text.front() == '{') &&
           (text.back() == ']' || text.back() == '}');
}

TJson* TJsonUtil::SetJO(TJson* AParentJO, const std::string& AKey, const TJson& AValueJO) {
    // Merges at the top level: keys in AValueJO replace those of the child, its other keys stay. A
    // value that is not an object still leaves the child created.
    TJson* child = GetJO(AParentJO, AKey);
    if (child && AValueJO.is_object())
        for (const auto& [key, value] : AValueJO.items()) (*child)[key] = value;
    return child;
}

// ---- TJOWebSocketClient ----

TJOWebSocketClient::TJOWebSocketClient(TJOWebSocketClientTimings ATimings)
    : FTimings(ATimings), FClient(std::make_unique<QWebSocket>()) {
    FUpkeep.OnReconnect = [this] { RunLogged("TMyWebSocketClient.Reconnect", [this] { Reconnect(); }); };
    FUpkeep.OnHeartBeat = [this] { RunLogged("TMyWebSocketClient.Ping", [this] { PingTick(); }); };
    FUpkeep.OnConnectTimeout = [this] {
        RunLogged("TMyWebSocketClient.ConnectTimeout", [this] { ConnectTimedOut(); });
    };

    // Registry changes come from the server's 12 and 14 and are answered at once.
    FClientChannel.OnChange = [this](const std::string& AChannelId, TClientChannelChangeAction AAction) {
        if (AAction == TClientChannelChangeAction::caAdd)
            SendChannelSubscribe(AChannelId);
        else
            SendChannelUnsubscribe(AChannelId);
    };

    QWebSocket* ws = FClient.get();
    // Qt closes the link with CloseCodeTooMuchData when a limit is exceeded, the code DoDisconnect
    // looks for.
    ws->setMaxAllowedIncomingMessageSize(kMaxFrameSize);
    ws->setMaxAllowedIncomingFrameSize(kMaxFrameSize);
    QObject::connect(ws, &QWebSocket::connected, ws,
                     [this] { RunLogged("TMyWebSocketClient.DoConnect", [this] { DoConnect(); }); });
    // Remembered until the next Open, because DoDisconnect passes it on when working out the close
    // code.
    QObject::connect(ws, &QWebSocket::aboutToClose, ws, [this] { FClosed = true; });
    QObject::connect(ws, &QWebSocket::disconnected, ws,
                     [this] { RunLogged("TMyWebSocketClient.DoDisconnect", [this] { DoDisconnect(); }); });
    QObject::connect(ws, &QWebSocket::textMessageReceived, ws, [this](const QString& AText) {
        const std::string text = ReceivedText(AText);
        RunLogged("TMyWebSocketClient.DoMessage", [this, &text] { DoMessage(text); });
    });
    QObject::connect(ws, &QWebSocket::binaryMessageReceived, ws, [this](const QByteArray& AData) {
        RunLogged("TMyWebSocketClient.DoBinary", [this, &AData] { DoBinary(AData); });
    });
    QObject::connect(ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), ws,
                     [this](QAbstractSocket::SocketError) {
                         const std::string error = FClient->errorString().toStdString();
                         RunLogged("TMyWebSocketClient.DoError", [this, &error] { DoError(error); });
                     });
}

TJOWebSocketClient::~TJOWebSocketClient() {
    // The teardown order matters: callbacks and timers are silenced and the signals disconnected
    // before abort, which could otherwise emit disconnected into an object being destroyed.
    FClientChannel.OnChange = nullptr;
    FActive = false;
    FUpkeep.StopAll();
    QObject::disconnect(FClient.get(), nullptr, nullptr, nullptr);
    FClient->abort();
}

void TJOWebSocketClient::SetServerAddress(const std::string& AHostPort) {
    // Only stores the endpoint. A link already open is left alone, and the next Open uses the new
    // values.
    const TServerEndpoint endpoint = ServerEndpointOrDefault("AccountServer", AHostPort);
    FServerHost = endpoint.Host;
    FServerPort = endpoint.Port;
}

std::string TJOWebSocketClient::Url() const {
    std::string path = FURLParameterText;
    // The path needs a leading slash: "a=1" becomes "/a=1" and an empty text becomes "/".
    if (path.empty() || path.front() != '/') path.insert(0, "/");
    return "ws://" + TServerEndpoint{FServerHost, FServerPort}.Text() + path;
}

void TJOWebSocketClient::SetActive(bool AValue) {
    if (AValue == FActive) return;
    if (AValue)
        Start();
    else
        Stop();
}

bool TJOWebSocketClient::IsConnnected() const {
    // Asks the socket itself, not FIsConnected, which stays true until DoDisconnect has run the
    // owner's handler.
    return FActive && FClient && FClient->state() == QAbstractSocket::ConnectedState;
}

bool TJOWebSocketClient::Reconnecting() const {
    return FUpkeep.ReconnectScheduled();
}

void TJOWebSocketClient::Start() {
    if (FActive) return;
    // Set before Open, because an error reported during the opening is logged and retried only
    // while FActive is true.
    FActive = true;
    Open();
}

void TJOWebSocketClient::Stop() {
    if (!FActive) return;
    // Cleared before the abort below, so that the disconnection it may report cannot schedule a
    // reconnect.
    FActive = false;
    // A reconnect timer left running would open the link again after the owner closed it.
    FUpkeep.StopAll();
    FClient->abort();
}

void TJOWebSocketClient::Open() {
    FLog.AttemptStarted();
    // The flag belongs to the previous connection and would distort the close code of this one.
    FClosed = false;
    FClient->open(QUrl(QString::fromStdString(Url())));
    FUpkeep.AttemptStarted();
}

std::string TJOWebSocketClient::LogPlace() const {
    return FLinkName + "|" + TServerEndpoint{FServerHost, FServerPort}.Text();
}

void TJOWebSocketClient::StartReconnectTimer() {
    // Every route to a retry passes here, so a stopped client, or one with reconnecting switched
    // off, stays down.
    if (FAutoReconnectEnabled && FActive) FUpkeep.ScheduleReconnect();
}

void TJOWebSocketClient::ConnectTimedOut() {
    // The timer may fire just as the link comes up; a connected socket needs nothing.
    if (FClient->state() == QAbstractSocket::ConnectedState) return;
    // A handshake already under way may be granted more time instead of being cut off.
    if (FUpkeep.GraceForHandshake(HandshakeUnderWay(*FClient))) return;
    // The cause is read from the socket's state, so it must be worked out before the abort changes
    // that state.
    FLog.AttemptFailed(AttemptTimeOutCause(HandshakeUnderWay(*FClient)));
    FClient->abort();
    StartReconnectTimer();
}

void TJOWebSocketClient::DoConnect() {
    FIsConnected = true;
    FLog.Connected();
    // A retry still scheduled has no purpose once the link is up.
    FUpkeep.CancelReconnect();
    FUpkeep.Connected();
    // The owner's handler runs in its own RunLogged, ahead of the channel subscriptions, so what
    // it sends goes out first.
    RunLogged("TMyWebSocketClient.OnConnect", [this] {
        if (OnConnect) OnConnect();
    });
    CheckSubscribeChannels();
}

void TJOWebSocketClient::DoDisconnect() {
    FUpkeep.AttemptEnded();
    // Taken before the owner's handler runs, since that handler may stop or reopen the client and
    // alter the socket.
    const int code = ConnectionCloseCode(*FClient, FClosed);
    if (FIsConnected && code == QWebSocketProtocol::CloseCodeTooMuchData)
        LogException("TMyWebSocketClient.DoMessage|" + LogPlace(),
                     "Frame over " + std::to_string(kMaxFrameSize) + " bytes dropped; the link reconnects");
    if (FIsConnected) FLog.Lost(code);
    // Called for a failed attempt too, not just for the loss of a live link; FIsConnected still
    // tells the two apart at this point.
    RunLogged("TMyWebSocketClient.OnDisconnect", [this, code] {
        if (OnDisconnect) OnDisconnect(code);
    });
    FIsConnected = false;
    // Comes after the handler, so an owner that stops the client there gets no reconnect.
    StartReconnectTimer();
}

void TJOWebSocketClient::DoError(const std::string& AError) {
    // An error of a live connection is the cause of the drop that follows; one of an attempt ends it
    // (an attempt that fails reports an error, or runs into its time-out).
    if (FIsConnected)
        FLog.ConnectionError(AError);
    else if (FActive)
        FLog.AttemptFailed(AError);
    RunLogged("TMyWebSocketClient.OnError", [this, &AError] {
        if (OnError) OnError(AError);
    });
    // A connection attempt that failed outright may end without a disconnection.
    if (FClient->state() == QAbstractSocket::UnconnectedState) StartReconnectTimer();
}

void TJOWebSocketClient::DoBinary(const QByteArray& AData) {
    if (FActive && OnBinary) OnBinary(AData);
}

void TJOWebSocketClient::Reconnect() {
    // The timer is no longer needed when the link is up or the owner has stopped the client.
    if (FIsConnected || !FActive) {
        FUpkeep.CancelReconnect();
        return;
    }
    // An attempt still under way has had a whole interval.
    if (FClient->state() != QAbstractSocket::UnconnectedState) {
        FLog.AttemptFailed(AttemptTimeOutCause(HandshakeUnderWay(*FClient)));
        FClient->abort();
    }
    // The abort may have reported a disconnection whose owner stopped the client meanwhile.
    if (FActive) Open();
}

void TJOWebSocketClient::PingTick() {
    if (IsConnnected()) SendPing();
}

void TJOWebSocketClient::CheckSubscribeChannels() {
    // Sends a subscribe for each id in the registry, so channels carry over from one connection to
    // the next.
    FClientChannel.Iterate(
        [this](const std::string& AChannelId, bool&) { SendChannelSubscribe(AChannelId); });
}

void TJOWebSocketClient::DoMessage(const std::string& AText) {
    // Frames that still arrive after Stop are ignored.
    if (FActive) DoMessageText(AText);
}

void TJOWebSocketClient::ProcessFrameText(const std::string& AText) {
    // Takes the same path as a received frame but does not ask FActive, so it also works on a
    // client that is not running.
    RunLogged("TMyWebSocketClient.DoMessage", [this, &AText] { DoMessageText(AText); });
}

void TJOWebSocketClient::DoMessageText(const std::string& AText) {
    // A frame dropped is told with the link it came on: the program reads the account server on two.
    const auto dropped = [&](const std::string& AWhy) {
        LogException("TMyWebSocketClient.DoMessage|" + LogPlace(), AWhy + "|" + Excerpt(AText));
    };
    // The checks go from cheap to costly. "[1]" passes this one and the parser, then is dropped
    // for not being an object; "{a}" passes this one and fails in the parser.
    if (!TJsonUtil::IsJson(AText)) {
        dropped("Frame is not JSON");
        return;
    }
    // The handlers and whatever keeps the frame's data share this one document.
    const auto frame = std::make_shared<TJson>();
    try {
        ParseJsonInto(AText, *frame);
    } catch (const std::exception& e) {
        dropped(e.what());
        return;
    }
    if (!frame->is_object()) {
        dropped("Frame is not a JSON object");
        return;
    }
    // Catches what reading the frame or a channel handler throws, for instance a "d" that holds a
    // number. Errors of command handlers do not get this far, as ProcessCmd catches them itself.
    try {
        ProcessProtocol(frame);
    } catch (...) {
        dropped(CaughtExceptionText());
    }
}

void TJOWebSocketClient::ProcessProtocol(const std::shared_ptr<TJson>& AJO) {
    TMyWebSocketProtocol protocol;
    protocol.FromJO(AJO);
    // The three channel commands use "t" as the channel id; any other command goes to the tables.
    switch (protocol.MainCmd) {
        case kCmdChannelSubscribe:
        case kCmdChannelUnsubscribe:
        case kCmdChannelPublish:
            ProcessCmdChannel(*AJO, protocol.CmdParamText, protocol);
            break;
        default:
            ProcessCmd(*AJO, protocol);
    }
}

void TJOWebSocketClient::ProcessCmdChannel(TJson& AJO, const std::string& AChannelId,
                                           const TMyWebSocketProtocol& AProtocol) {
    // The registry changes before the handler is called, so OnCmdChannel sees the new state. A
    // publish leaves the registry alone.
    if (AProtocol.MainCmd == kCmdChannelSubscribe)
        FClientChannel.Add(AChannelId);
    else if (AProtocol.MainCmd == kCmdChannelUnsubscribe)
        FClientChannel.Remove(AChannelId);
    DoCmdChannel(AJO, AProtocol, AChannelId);
}

void TJOWebSocketClient::ProcessCmd(TJson& AJO, const TMyWebSocketProtocol& AProtocol) {
    try {
        // The first match wins: a plain handler hides an array handler for the same command, and
        // OnCmd gets only commands found in neither table.
        if (const auto proc = FCmdProcDic.find(AProtocol.MainCmd); proc != FCmdProcDic.end()) {
            proc->second(AJO, AProtocol);
        } else if (const auto jaProc = FCmdJAProcDic.find(AProtocol.MainCmd); jaProc != FCmdJAProcDic.end()) {
            // Creates "d" and "+" when missing, so the handler gets an array even if an empty one.
            // A "+" of another kind throws and ends in the catch below.
            TJson* ja = TJsonUtil::GetJA(&TMyProtocols::DataJO(AJO), "+");
            jaProc->second(AJO, *ja, AProtocol.MainCmd, AProtocol);
        } else {
            DoCmd(AJO, AProtocol);
        }
    } catch (const std::exception& e) {
        MyDebug().DebugOutput("%s", {e.what()}, false, true, "Exception");
    } catch (...) {
        MyDebug().DebugOutput("%s", {"unknown exception"}, false, true, "Exception");
    }
}

void TJOWebSocketClient::DoCmd(TJson& AJO, const TMyWebSocketProtocol& AProtocol) {
    if (OnCmd) OnCmd(AJO, AProtocol);
}

void TJOWebSocketClient::DoCmdChannel(TJson& AJO, const TMyWebSocketProtocol& AProtocol,
                                      const std::string& AChannelId) {
    if (OnCmdChannel) OnCmdChannel(AJO, AProtocol, AChannelId);
}

// ---- sending ----

bool TJOWebSocketClient::SendCmd(TJson& AJO) {
    if (!IsConnnected() || !AJO.is_object()) return false;
    // Writes the sender into the caller's object, overwriting any "u" and "g" it had.
    AJO["u"] = FUserId;
    AJO["g"] = "";
    return SendText(JsonToText(AJO));
}

bool TJOWebSocketClient::SendCmd(int AMainCmd, int ASubCmd, const TJson* ADataJO) {
    // Tested here as well, so that no frame is built and no data copied while the link is down.
    if (!IsConnnected()) return false;
    TJson jo = TMyProtocols::NewCmdJO(AMainCmd, ASubCmd, ADataJO);
    return SendCmd(jo);
}

bool TJOWebSocketClient::SendCmd(int AMainCmd, int ASubCmd, int ACmdWParam, int ACmdLParam,
                                 const std::string& ACmdParamText, const TJson* ADataJO) {
    if (!IsConnnected()) return false;
    TJson jo = TMyProtocols::NewCmdJO(AMainCmd, ASubCmd, ACmdWParam, ACmdLParam, ACmdParamText, ADataJO);
    return SendCmd(jo);
}

void TJOWebSocketClient::SendChannelSubscribe(const std::string& AChannelId) {
    // The result is dropped on purpose of the flow: while the link is down nothing is sent, and
    // DoConnect later subscribes whatever the registry holds.
    SendCmd(kCmdChannelSubscribe, 0, 0, 0, AChannelId, nullptr);
}

void TJOWebSocketClient::SendChannelUnsubscribe(const std::string& AChannelId) {
    SendCmd(kCmdChannelUnsubscribe, 0, 0, 0, AChannelId, nullptr);
}

void TJOWebSocketClient::SendChannelPublish(const std::string& AChannelId, int ASubCmd, int ACmdWParam,
                                            int ACmdLParam, const TJson* ADataJO) {
    SendCmd(kCmdChannelPublish, ASubCmd, ACmdWParam, ACmdLParam, AChannelId, ADataJO);
}

void TJOWebSocketClient::SendPing() {
    SendCmd(kCmdPing, 0, 0, 0, "", nullptr);
}

bool TJOWebSocketClient::SendText(const std::string& AText) {
    if (!IsConnnected()) return false;
    // Qt takes the text over for sending, so true means handed to the socket, not received by the
    // server.
    FClient->sendTextMessage(QString::fromStdString(AText));
    return true;
}

}  // namespace varnok::jo
