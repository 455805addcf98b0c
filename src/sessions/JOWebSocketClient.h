#pragma once
// The client of the account server's WebSocket protocol: every text frame is one JSON object with the
// short keys "c", "s", "w", "l", "t", "d", "u", "g". The data server's client has frame builders of the
// same names for its own array protocol; these live in namespace jo. Its log lines keep the name
// "TMyWebSocketClient" that both links have always logged under.
//
// Everything runs on the thread that created the client (the main thread): the socket's signals, the
// connect time-out, the application ping and the reconnect timer. The client queues nothing while the
// link is down (a send says whether it went out; what waits for the link is its owner's choice); only
// the channel registry is remembered and subscribed again on every connect. A connect, each failed
// attempt (with its cause) and each drop write one line to the general log, named by the link's name.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"
#include "sessions/LinkUpkeep.h"

class QWebSocket;

namespace varnok::jo {

// Commands of the client itself.
inline constexpr int kCmdPing = 3;
inline constexpr int kCmdChannelSubscribe = 12;
inline constexpr int kCmdChannelUnsubscribe = 14;
inline constexpr int kCmdChannelPublish = 16;

// What the account-server session sets on its client.
inline constexpr const char* kAccountServerDefaultAddress = "127.0.0.1:80";
inline constexpr const char* kAccountServerURLParameterText = "_VarnokAdmin_";

// One frame read into its eight fields.
struct TMyWebSocketProtocol {
    int32_t MainCmd = 0;
    int32_t SubCmd = 0;
    int32_t CmdWParam = 0;
    int32_t CmdLParam = 0;
    std::string CmdParamText;
    // The frame's "d" itself, shared with the frame it was read from: a frame may hold megabytes, and its
    // data is read where it is, never copied. Whoever keeps the record (or this pointer) keeps the data.
    // Null before FromJO.
    std::shared_ptr<const TJson> DataJO;
    std::string SenderUserId;
    std::string SenderGuid;

    void Clear() { *this = TMyWebSocketProtocol{}; }
    // Reads the frame; a missing "d" is added to the frame as an empty object, so DataJO points at an
    // object afterwards. Raises EJsonConversion for a frame that is no object or a "d" that is none.
    void FromJO(const std::shared_ptr<TJson>& AJO);
    // *DataJO; null before FromJO.
    const TJson& Data() const;
    // Writes "c", "s", "w", "l", "t", then "d" when DataJO is an object, then "u" and "g".
    void ToJO(TJson& AJO) const;
    // The compact text of DataJO; empty when there is none.
    std::string DataJsonText() const;
};

// Frame builders.
class TMyProtocols {
  public:
    // "c", "s", "w", "l", "t" in this order and, when ADataJO is given, "d" holding a copy of it.
    static TJson NewCmdJO(int AMainCmd, int ASubCmd, int ACmdWParam, int ACmdLParam,
                          const std::string& ACmdParamText, const TJson* ADataJO);
    static TJson NewCmdJO(int AMainCmd, int ASubCmd, const TJson* ADataJO);
    // A channel publish (16) with the channel id as "t".
    static TJson NewCmdChannelJO(const std::string& AChannelId, int ASubCmd, int ACmdWParam, int ACmdLParam,
                                 const TJson* ADataJO);
    // The object under "d", created empty when missing (raises when "d" is no object).
    static TJson& DataJO(TJson& AProtocolJO);
};

// Small helpers over frame objects.
class TJsonUtil {
  public:
    // The array under AName, put there empty when missing or null; nullptr for a null parent.
    // Raises EJsonConversion when the member is of another kind.
    static TJson* GetJA(TJson* AParentJO, const std::string& AName);
    // The object under AName, put there empty when missing or null; nullptr for a null parent.
    static TJson* GetJO(TJson* AParentJO, const std::string& AName);
    // Follows a "."-separated path of object keys; nullptr where it ends; AJO itself for "".
    static const TJson* GetJsonObject(const TJson* AJO, const std::string& AMultiPath);
    // The trimmed text is not empty, begins with "[" or "{" and ends with "]" or "}".
    static bool IsJson(const std::string& AJsonText);
    // GetJO, then the members of AValueJO copied into that child; returns the child.
    static TJson* SetJO(TJson* AParentJO, const std::string& AKey, const TJson& AValueJO);
};

// The account server's registry of subscribed channel ids: an exception of a walk's iterator ends the
// walk and reaches the caller.
class TClientChannel : public varnok::TClientChannel {
  public:
    TClientChannel() : varnok::TClientChannel(TIterateFailure::ifRaise) {}
};

// The intervals of the link; tests shorten them.
struct TJOWebSocketClientTimings {
    int ConnectTimeoutMs = 2000;
    int PingIntervalMs = 30000;
    int ReconnectIntervalMs = 5000;
};

class TJOWebSocketClient {
  public:
    // A frame for one command; AJO is the whole received frame. A handler may change what its "d" holds,
    // never the frame's own members: the record's DataJO, and whoever keeps it, point at that "d".
    using TCmdProc = std::function<void(TJson& AJO, const TMyWebSocketProtocol& AProtocol)>;
    // A frame for one command with its array "+" of "d" (created empty in the frame when missing).
    using TCmdJAProc =
        std::function<void(TJson& AJO, TJson& AJA, int ACmd, const TMyWebSocketProtocol& AProtocol)>;
    using TJOWebSocketClientCmd = TCmdProc;
    using TJOWebSocketClientCmdChannel =
        std::function<void(TJson& AJO, const TMyWebSocketProtocol& AProtocol, const std::string& AChannelId)>;

    explicit TJOWebSocketClient(TJOWebSocketClientTimings ATimings = {});
    virtual ~TJOWebSocketClient();
    TJOWebSocketClient(const TJOWebSocketClient&) = delete;
    TJOWebSocketClient& operator=(const TJOWebSocketClient&) = delete;

    // Written before activation.
    const std::string& ServerHost() const { return FServerHost; }
    void SetServerHost(const std::string& AValue) { FServerHost = AValue; }
    uint16_t ServerPort() const { return FServerPort; }
    void SetServerPort(uint16_t AValue) { FServerPort = AValue; }
    // "host:port"; a missing or unreadable port gives 80, an empty host the loopback address.
    void SetServerAddress(const std::string& AHostPort);
    // The link's name in its log lines (the settings' name of its server, "AccountServer").
    const std::string& LinkName() const { return FLinkName; }
    void SetLinkName(const std::string& AValue) { FLinkName = AValue; }
    const std::string& URLParameterText() const { return FURLParameterText; }
    void SetURLParameterText(const std::string& AValue) { FURLParameterText = AValue; }
    // The handshake URL, "ws://host:port/" followed by the URL parameter text.
    std::string Url() const;

    bool Active() const { return FActive; }
    void SetActive(bool AValue);
    // Active, and the socket holds a live connection.
    bool IsConnnected() const;
    bool AutoReconnectEnabled() const { return FAutoReconnectEnabled; }
    void SetAutoReconnectEnabled(bool AValue) { FAutoReconnectEnabled = AValue; }
    // True while the reconnect timer runs (after a lost or failed connection of an active client).
    bool Reconnecting() const;

    TClientChannel& ClientChannel() { return FClientChannel; }

    // Handlers by command; a TCmdProc wins over a TCmdJAProc of the same command.
    void AddCmdProc(int ACmd, TCmdProc AProc) { FCmdProcDic[ACmd] = std::move(AProc); }
    void AddCmdJAProc(int ACmd, TCmdJAProc AProc) { FCmdJAProcDic[ACmd] = std::move(AProc); }

    // When connected: sets "u" and "g" on AJO itself and sends its compact text. Each gives whether
    // the frame went out (false while the link is down: nothing is kept).
    bool SendCmd(TJson& AJO);
    bool SendCmd(int AMainCmd, int ASubCmd, const TJson* ADataJO);
    bool SendCmd(int AMainCmd, int ASubCmd, int ACmdWParam, int ACmdLParam, const std::string& ACmdParamText,
                 const TJson* ADataJO);
    // None of these touches the registry.
    void SendChannelSubscribe(const std::string& AChannelId);
    void SendChannelUnsubscribe(const std::string& AChannelId);
    void SendChannelPublish(const std::string& AChannelId, int ASubCmd, int ACmdWParam, int ACmdLParam,
                            const TJson* ADataJO);
    void SendPing();
    // Writes one text when connected (and gives true); nothing otherwise.
    virtual bool SendText(const std::string& AText);

    // Handles one received text frame at once, as the socket's delivery does on an active link: the
    // way replay and fuzzing tools feed frames without a socket.
    void ProcessFrameText(const std::string& AText);

    // Events, all raised on the client's thread.
    std::function<void()> OnConnect;
    std::function<void(int ACloseCode)> OnDisconnect;
    std::function<void(const std::string& AError)> OnError;
    std::function<void(const QByteArray& AData)> OnBinary;
    TJOWebSocketClientCmd OnCmd;
    TJOWebSocketClientCmdChannel OnCmdChannel;

  protected:
    virtual void DoBinary(const QByteArray& AData);
    virtual void DoDisconnect();
    virtual void DoError(const std::string& AError);
    virtual void DoMessage(const std::string& AText);
    virtual void DoCmd(TJson& AJO, const TMyWebSocketProtocol& AProtocol);
    virtual void DoCmdChannel(TJson& AJO, const TMyWebSocketProtocol& AProtocol,
                              const std::string& AChannelId);
    virtual void Reconnect();
    virtual void CheckSubscribeChannels();
    virtual void ProcessCmd(TJson& AJO, const TMyWebSocketProtocol& AProtocol);
    virtual void ProcessCmdChannel(TJson& AJO, const std::string& AChannelId,
                                   const TMyWebSocketProtocol& AProtocol);
    virtual void ProcessProtocol(const std::shared_ptr<TJson>& AJO);
    virtual void Start();
    virtual void Stop();

  private:
    void DoMessageText(const std::string& AText);
    void DoConnect();
    void Open();
    void StartReconnectTimer();
    void PingTick();
    void ConnectTimedOut();
    // "AccountServer|host:port": the link and its server, as its log lines name them.
    std::string LogPlace() const;

    TJOWebSocketClientTimings FTimings;
    // The application ping awaits no answer; a lost connection is tried again every interval until
    // one is up.
    TLinkUpkeepTimings FUpkeepTimings{FTimings.ConnectTimeoutMs, FTimings.PingIntervalMs, 0,
                                      FTimings.ReconnectIntervalMs};
    TLinkUpkeep FUpkeep{FUpkeepTimings, TReconnectMode::rmRepeat};
    bool FActive = false;
    std::unique_ptr<QWebSocket> FClient;
    uint16_t FServerPort = 80;
    std::string FServerHost = "127.0.0.1";
    std::string FURLParameterText = "test";
    std::string FUserId;  // sent as "u"; nothing assigns it
    bool FIsConnected = false;
    bool FClosed = false;  // the socket closed in the current connection or attempt (ConnectionCloseCode)
    bool FAutoReconnectEnabled = true;
    std::string FLinkName = "AccountServer";
    TLinkLog FLog{[this] { return LogPlace(); }};
    TClientChannel FClientChannel;
    std::map<int, TCmdProc> FCmdProcDic;
    std::map<int, TCmdJAProc> FCmdJAProcDic;
};

}  // namespace varnok::jo
