#pragma once
// The MQTT 5 client under both broker connections: one connection to one broker over plain TCP,
// a registry of subscribed topics replayed after every (re)connection, reference counts for topics
// that several windows share, a watchdog that restarts a lost or refused connection, and the
// hand-over of every received publish to the owner on the main thread.
//
// libmosquitto is driven from the main loop, with no thread of its own: the connection's socket under
// notifiers (read, and write while the library holds bytes back), the library's housekeeping
// (keep-alive) on a timer. The library's events are queued inside its calls and run as soon as the call
// has returned, in order; events of a connection that has since been replaced or stopped are dropped.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Core.h"
#include "foundation/Format.h"
#include "foundation/JsonRW.h"
#include "sessions/LinkUpkeep.h"

class QObject;
class QTimer;

namespace varnok {

// The message broker's defaults: address, and the account every broker connection logs in with.
inline constexpr const char* kMessageBrokerServer = "127.0.0.1:19013";
inline constexpr uint16_t kMessageBrokerPort = 19013;
inline constexpr const char* kMessageBrokerUserName = "varnok";
inline constexpr const char* kMessageBrokerPassword = "#!qelbrd!#";

class TMQTTClientBase {
  public:
    using TNotifyEvent = std::function<void(TMQTTClientBase& ASender)>;
    using TPublishEvent = std::function<void(const std::string& ATopic, const std::string& AText)>;
    using TPublishJAEvent = std::function<void(const std::string& ATopic, const TJson& AJA)>;

    // AServer: "host:port" of the broker. The user name and password start as the broker's account.
    explicit TMQTTClientBase(const std::string& AServer = kMessageBrokerServer);
    virtual ~TMQTTClientBase();
    TMQTTClientBase(const TMQTTClientBase&) = delete;
    TMQTTClientBase& operator=(const TMQTTClientBase&) = delete;

    // --- Settings (the owner sets them before the first Start) ---
    const std::string& Name() const { return FName; }
    void SetName(const std::string& AValue) { FName = AValue; }
    void SetServer(const std::string& AHostPort);
    const std::string& ServerHost() const { return FServerHost; }
    uint16_t ServerPort() const { return FServerPort; }
    void SetServerHost(const std::string& AValue) { FServerHost = AValue; }
    void SetServerPort(uint16_t AValue) { FServerPort = AValue; }
    const std::string& UserName() const { return FUserName; }
    void SetUserName(const std::string& AValue) { FUserName = AValue; }
    void SetPassword(const std::string& AValue) { FPassword = AValue; }
    // Watchdog period (5000 ms), time allowed for a CONNACK (3000 ms), MQTT keep-alive (300 s).
    int WatchDogInterval() const { return FUpkeepTimings.ReconnectIntervalMs; }
    void SetWatchDogInterval(int AMs);
    void SetConnectTimeout(int AMs) { FUpkeepTimings.ConnectTimeoutMs = std::max(1, AMs); }
    void SetKeepAlive(int ASeconds) { FKeepAlive = ASeconds; }
    // The market-data link announces its connection state with TMsgPubSubClientConnected (after an
    // accepted CONNACK only) and TMsgPubSubClientDisconnected (after every disconnection), sent on
    // the default message manager with the client as sender. Off by default.
    void SetSendPubSubMessages(bool AValue) { FSendPubSubMessages = AValue; }

    // --- Connection ---
    bool Active() const { return FActive; }
    void SetActive(bool AValue);
    void Start();
    void Stop();
    // True from an accepted CONNACK until the next disconnection.
    bool IsConnected() const { return FIsConnected; }
    // Stops, then starts again after ADelayMS on the main loop.
    void Reconnect(int ADelayMS);
    void ReconnectDelayed(int ADelayMS) { Reconnect(ADelayMS); }
    // The MQTT client identifier of the current (or last) connection attempt; a new one each attempt.
    const std::string& ClientId() const { return FClientId; }

    // --- Topics (QoS 0). All do nothing while disconnected except where said. ---
    // Registers ATopic and sends a SUBSCRIBE; a registered topic is sent again only with AForce.
    void Subscribe(const std::string& ATopic, bool AForce = false);
    // Unregisters ATopic and sends an UNSUBSCRIBE when it is registered. While disconnected the
    // topic stays registered and comes back at the next connection.
    void UnSubscribe(const std::string& ATopic);
    // One more user of a shared topic: counted also while disconnected; subscribed now when
    // connected, and at every later connection while the count is above zero.
    void AddChannelRefCount(const std::string& AChannelId);
    // One user less: the topic is unsubscribed (or, while disconnected, unregistered) only when its
    // count falls from 1 to 0; a topic that is not counted is left alone.
    void RemoveChannelRefCount(const std::string& AChannelId);
    int ChannelRefCount(const std::string& AChannelId) const;
    bool IsRegistered(const std::string& ATopic) const { return FSubDic.Exists(ATopic); }
    std::vector<std::string> RegisteredTopics() const;

    // Sends a PUBLISH (QoS 0, no retain) when connected and ATopic is not empty.
    void Publish(const std::string& ATopic, const std::string& AText);

    // Handles one received publish's text at once, past the connection checks: the way replay and
    // fuzzing tools feed publishes without a broker.
    void ProcessPublishText(const std::string& ATopic, const std::string& AText) {
        TMQTTClientBase::ProcessPublish(ATopic, AText);
    }

    // --- Events (raised on the main thread; exceptions they raise are logged and swallowed) ---
    TNotifyEvent OnConnect;       // after an accepted CONNACK, once the registry is subscribed again
    TNotifyEvent OnDisconnect;    // after every disconnection
    TPublishEvent OnPublish;      // every received publish, as text
    TPublishJAEvent OnPublishJA;  // every received publish that is a JSON array (default ProcessProtocolJA)

  protected:
    // The class name that opens the log lines.
    virtual std::string ClassName() const { return "TMQTTClientBase"; }
    // Library events, on the main thread.
    virtual void DoMQTTConnect(int AReasonCode, const std::string& AReasonName);
    virtual void DoMQTTDisconnect(int AReasonCode, const std::string& AReasonName);
    // After an accepted CONNACK, once the registry has been subscribed again and before OnConnect:
    // the place for a connection's own topics.
    virtual void DoConnected() {}
    // Raises OnPublish, then ProcessPublish.
    virtual void DoMQTTPublish(const std::string& ATopic, const std::string& AText);
    // Parses an array-shaped text and hands it to ProcessProtocolJA. Other texts are ignored; a text
    // that does not parse, and any exception of ProcessProtocolJA, is logged and the publish dropped.
    virtual void ProcessPublish(const std::string& ATopic, const std::string& AText);
    // The owner's processing of one received array; raises OnPublishJA unless overridden.
    virtual void ProcessProtocolJA(const std::string& ATopic, const std::string& AText, const TJson& AJA);
    // A transport failure: logged, then the watchdog restarts the connection.
    void DoMQTTError(const std::string& AError);
    void StartWatchDog();
    void StopWatchDog();
    bool IsDestroying() const { return FIsDestroying; }

  private:
    struct THandle;
    struct TSink;
    friend struct TMQTTCallbacks;

    void InternalStart();
    void InternalStop();
    void Activate();
    void Deactivate();
    void Defer(std::function<void()> AProc);
    void EnableWatchDog();
    void DoWatchdogTimer();
    void DoMiscTimer();
    void Connect(const std::string& AAddress);
    void WatchSocket(bool AMayHaveWritten = true);
    void DoConnectTimeout();
    void DoSubscribeAll();
    void SendSubscribe(const std::string& ATopic);
    bool IsCurrent(uint64_t AGeneration) const;
    void HandleConnect(uint64_t AGeneration, int AReasonCode, const std::string& AReasonName);
    void HandleDisconnect(uint64_t AGeneration, int AReasonCode, const std::string& AReasonName);
    void HandleMessage(uint64_t AGeneration, const std::string& ATopic, const std::string& AText);
    void HandleStopped();
    void Log(const std::string& AFormat, std::initializer_list<TVarRec> AArgs,
             std::initializer_list<std::string> ATags = {"MQ_EX"});
    // Runs AProc, logging what it raises; a template so that a publish's call wraps nothing on the heap.
    template <class F>
    void SafeCall(const char* AOperation, F&& AProc);

    bool FActive = false;
    uint16_t FServerPort = kMessageBrokerPort;
    std::string FServerHost;
    std::string FPassword = kMessageBrokerPassword;
    std::string FUserName = kMessageBrokerUserName;
    bool FIsConnected = false;
    bool FIsDestroying = false;
    bool FHasClient = false;           // the connection has been started at least once
    bool FAttemptFailureTold = false;  // the attempt under way has failed and said so
    bool FSendPubSubMessages = false;
    int FKeepAlive = 300;
    std::string FName;
    std::string FClientId;
    // The topics subscribed, to subscribe again at every connection.
    TClientChannel FSubDic;
    std::map<std::string, int> FChannelIdRefCountDic;

    // The CONNACK's time-out and the watchdog, which tries again every interval until a connection is
    // up; the library keeps a connection alive by itself (FKeepAlive).
    TLinkUpkeepTimings FUpkeepTimings{3000, 0, 0, 5000};
    TLinkUpkeep FUpkeep{FUpkeepTimings, TReconnectMode::rmRepeat};
    std::unique_ptr<QObject> FRelay;  // the context of the client's deferred calls and housekeeping timer
    QTimer* FMiscTimer = nullptr;     // the library's housekeeping while a connection is started
    std::shared_ptr<TSink> FSink;
    std::unique_ptr<THandle> FHandle;  // the current connection's library handle
    uint64_t FGeneration = 0;
};

}  // namespace varnok
