#include "sessions/MQTTClientBase.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <sys/socket.h>

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "foundation/Format.h"
#include "foundation/HostPort.h"
#include "foundation/MessageManager.h"
#include "foundation/MqttMessages.h"
#include "foundation/MyDebug.h"

namespace varnok {

namespace {

void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string ErrorText(int ARc) {
    if (ARc == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mosquitto_strerror(ARc);
}

// 23 hexadecimal digits of a new GUID: unique per connection and within MQTT's classic id length.
std::string NewClientId() {
    return QUuid::createUuid().toString(QUuid::Id128).toUpper().left(23).toStdString();
}

// The text is taken as a frame when, trimmed, it starts with "[" or "{" and ends with "]" or "}",
// and the text itself starts with "[".
bool IsArrayShaped(const std::string& AText) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    const auto first = std::find_if_not(AText.begin(), AText.end(), blank);
    if (first == AText.end()) return false;
    const auto last = std::find_if_not(AText.rbegin(), AText.rend(), blank);
    const char a = *first, z = *last;
    return (a == '[' || a == '{') && (z == ']' || z == '}') && AText[0] == '[';
}

// Library handles are released on a short-lived thread: stopping a network loop waits for it, and a
// connect to an unreachable host can keep it busy far longer than the main loop may block.
std::mutex gReleaseMutex;
std::condition_variable gReleaseDone;
int gReleasing = 0;

}  // namespace

// Where the network-loop threads post their events: a queue that the main thread works off in
// arrival order. Only the event that finds the queue idle posts a call to the main loop; the events
// that follow before that call has emptied the queue join it, so a burst of publishes costs one queued
// call and one wake-up of the main loop instead of one of each per publish. A received publish is
// queued as its topic and text (no closure); the client clears Relay and Owner before it goes, so a
// late event of a released handle never reaches a destroyed client.
struct TMQTTClientBase::TSink : std::enable_shared_from_this<TSink> {
    using TProc = std::function<void(TMQTTClientBase&)>;

    // A received publish (Proc empty), or any other library event (Proc).
    struct TEvent {
        TProc Proc;
        uint64_t Generation = 0;
        std::string Topic;
        std::string Text;
    };

    std::mutex Mutex;
    QObject* Relay = nullptr;
    // Set and cleared on the main thread, which alone runs the events: read there without the mutex.
    std::atomic<TMQTTClientBase*> Owner{nullptr};
    std::vector<TEvent> Pending;
    // A call to Drain is on its way to the main loop, or Drain is running and looks again before it
    // returns: either way a new event needs no wake-up of its own. Written under Mutex.
    std::atomic<bool> DrainQueued{false};
    std::chrono::steady_clock::time_point FirstWaiting;  // of the first event waiting for a wake-up
    int Depth = 0;                                       // handlers of Drain running (main thread only)

    void Post(TProc AProc) {
        std::lock_guard<std::mutex> g(Mutex);
        if (!Relay) return;
        Pending.emplace_back().Proc = std::move(AProc);
        if (!DrainQueued) QueueDrain();
    }

    // APublishFollows: another publish is known to wait in the socket; the wake-up is then left to it,
    // so that a burst read from the socket wakes the main loop once instead of once per publish. A long
    // burst still wakes it every kBurstEvents events or kBurstWait after its first one.
    void PostMessage(uint64_t AGeneration, const char* ATopic, const void* APayload, size_t ALength,
                     bool APublishFollows) {
        static constexpr size_t kBurstEvents = 256;
        static constexpr auto kBurstWait = std::chrono::microseconds(500);
        std::lock_guard<std::mutex> g(Mutex);
        if (!Relay) return;
        TEvent& e = Pending.emplace_back();
        e.Generation = AGeneration;
        e.Topic.assign(ATopic ? ATopic : "");
        if (APayload && ALength > 0) e.Text.assign(static_cast<const char*>(APayload), ALength);
        if (DrainQueued) return;
        if (APublishFollows && Pending.size() < kBurstEvents) {
            const auto now = std::chrono::steady_clock::now();
            if (Pending.size() == 1) FirstWaiting = now;
            if (now - FirstWaiting < kBurstWait) return;
        }
        QueueDrain();
    }

    // The client is going: nothing queued reaches it any more.
    void Detach() {
        std::vector<TEvent> dropped;
        std::lock_guard<std::mutex> g(Mutex);
        Relay = nullptr;
        Owner = nullptr;
        dropped.swap(Pending);
    }

  private:
    // Under Mutex, with Relay set.
    void QueueDrain() {
        DrainQueued = true;
        QMetaObject::invokeMethod(
            Relay, [self = shared_from_this()] { self->Drain(); }, Qt::QueuedConnection);
    }

  public:
    // Runs the queued events one by one, and those that arrive meanwhile, for up to a few milliseconds;
    // what is still queued then waits for the next call, so that a steady stream of publishes never
    // keeps the main loop from its other work. A handler that runs an event loop of its own (a modal
    // box) does not hold the queue up: that loop calls Drain as it goes round (see the client's
    // constructor), since new events post no wake-up while the outer call runs.
    void Drain() {
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + std::chrono::milliseconds(2);
        std::vector<TEvent> batch;
        for (;;) {
            {
                std::lock_guard<std::mutex> g(Mutex);
                if (Pending.empty() || !Relay) {
                    DrainQueued = false;
                    break;
                }
                if (clock::now() >= deadline) {
                    QueueDrain();
                    break;
                }
                // The storage of the batch just run takes the next events (no allocation per batch).
                batch.clear();
                batch.swap(Pending);
            }
            for (auto& event : batch) {
                TMQTTClientBase* owner = Owner.load(std::memory_order_relaxed);
                if (!owner) return;  // the client went while an earlier event was handled
                // The handlers log their own failures; whatever else escapes is logged, and the batch
                // goes on.
                static const std::string kOperation = "TMQTTClientBase.Drain";
                ++Depth;
                RunLogged(kOperation, [&] {
                    if (event.Proc)
                        event.Proc(*owner);
                    else
                        owner->HandleMessage(event.Generation, event.Topic, event.Text);
                });
                --Depth;
            }
        }
    }
};

// One connection attempt's library handle. Its events carry its generation, so that the client can
// tell them from those of the handles it has replaced.
struct TMQTTClientBase::THandle {
    mosquitto* Mosq = nullptr;
    uint64_t Generation = 0;
    // Publishes known to wait in the socket behind the one being handled (network thread only).
    int PublishesAhead = 0;
    bool LoopStarted = false;
    std::shared_ptr<TSink> Sink;

    ~THandle() {
        if (!Mosq) return;
        mosquitto_disconnect(Mosq);  // also ends the loop instead of letting it reconnect
        if (LoopStarted) mosquitto_loop_stop(Mosq, false);
        mosquitto_destroy(Mosq);
    }
};

// The library's callbacks, on its network thread: copy what they need and queue it, nothing more.
struct TMQTTCallbacks {
    using THandle = TMQTTClientBase::THandle;

    static void OnConnect(mosquitto*, void* AObj, int ARc, int, const mosquitto_property*) {
        try {
            auto* h = static_cast<THandle*>(AObj);
            const uint64_t gen = h->Generation;
            std::string name = mosquitto_reason_string(ARc);
            h->Sink->Post([gen, ARc, name](TMQTTClientBase& c) { c.HandleConnect(gen, ARc, name); });
        } catch (...) {
        }
    }

    static void OnDisconnect(mosquitto* AMosq, void* AObj, int ARc, const mosquitto_property*) {
        try {
            // Reconnecting is the watchdog's job: stop the library's own attempts on this handle.
            if (ARc != 0) mosquitto_disconnect(AMosq);
            auto* h = static_cast<THandle*>(AObj);
            const uint64_t gen = h->Generation;
            std::string name = ErrorText(ARc);
            h->Sink->Post([gen, ARc, name](TMQTTClientBase& c) { c.HandleDisconnect(gen, ARc, name); });
        } catch (...) {
        }
    }

    static void OnMessage(mosquitto* AMosq, void* AObj, const mosquitto_message* AMsg,
                          const mosquitto_property*) {
        try {
            if (!AMsg) return;
            auto* h = static_cast<THandle*>(AObj);
            // The library of this version takes packets of any size and has no option to refuse them:
            // an oversized publish is dropped here, before it is copied, and the connection stays.
            if (AMsg->payloadlen > 0 && static_cast<size_t>(AMsg->payloadlen) > kMaxFrameSize) {
                const uint64_t gen = h->Generation;
                std::string topic = AMsg->topic ? AMsg->topic : "";
                const int size = AMsg->payloadlen;
                h->Sink->Post([gen, topic = std::move(topic), size](TMQTTClientBase& c) {
                    if (!c.IsCurrent(gen)) return;
                    c.Log("%s.ProcessPublish|Topic=%s|Publish of %d bytes over the limit of %d dropped",
                          {c.ClassName(), topic, size, static_cast<int64_t>(kMaxFrameSize)}, {"Exception"});
                });
                return;
            }
            // Looked up only when it matters (the main loop is not already due to drain the queue) and
            // the last look is used up: one look serves a burst of publishes.
            if (h->PublishesAhead > 0) --h->PublishesAhead;
            if (h->PublishesAhead == 0 && !h->Sink->DrainQueued.load(std::memory_order_relaxed))
                h->PublishesAhead = PublishesWaiting(mosquitto_socket(AMosq));
            h->Sink->PostMessage(h->Generation, AMsg->topic, AMsg->payload,
                                 AMsg->payloadlen > 0 ? static_cast<size_t>(AMsg->payloadlen) : 0,
                                 h->PublishesAhead > 0);
        } catch (...) {
        }
    }

    // The PUBLISH packets that begin in the first bytes waiting in the socket. The library reads a
    // packet's bytes exactly (no read-ahead on a plain connection), so the socket's next byte opens the
    // next packet; each such publish reaches OnMessage once it is complete. Anything else (a TLS record,
    // a packet the walk cannot read) ends the count.
    static int PublishesWaiting(int ASocket) {
        if (ASocket < 0) return 0;
        unsigned char buf[2048];
        const ssize_t n = recv(ASocket, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
        int count = 0;
        for (ssize_t pos = 0; pos < n;) {
            if ((buf[pos] >> 4) != 3) break;  // not a PUBLISH
            ++count;
            // The remaining length: one to four bytes of seven bits, least significant first.
            size_t length = 0;
            ssize_t at = pos + 1;
            for (int shift = 0;; shift += 7, ++at) {
                if (at >= n || shift > 21) return count;
                length |= static_cast<size_t>(buf[at] & 0x7F) << shift;
                if (!(buf[at] & 0x80)) break;
            }
            pos = at + 1 + static_cast<ssize_t>(length);
        }
        return count;
    }

    static void Release(std::unique_ptr<THandle> AHandle) {
        if (!AHandle) return;
        {
            std::lock_guard<std::mutex> g(gReleaseMutex);
            ++gReleasing;
        }
        auto done = [] {
            {
                std::lock_guard<std::mutex> g(gReleaseMutex);
                --gReleasing;
            }
            gReleaseDone.notify_all();
        };
        THandle* raw = AHandle.release();
        try {
            std::thread([raw, done] {
                delete raw;
                done();
            }).detach();
        } catch (...) {
            delete raw;
            done();
        }
    }

    // Waits (bounded) until the handles released so far are gone.
    static void WaitForReleases(int AMaxMs) {
        std::unique_lock<std::mutex> g(gReleaseMutex);
        gReleaseDone.wait_for(g, std::chrono::milliseconds(AMaxMs), [] { return gReleasing == 0; });
    }
};

TMQTTClientBase::TMQTTClientBase(const std::string& AServer)
    : FRelay(std::make_unique<QObject>()), FSink(std::make_shared<TSink>()) {
    InitLibrary();
    SetServer(AServer);
    FSink->Relay = FRelay.get();
    FSink->Owner = this;
    // A loop run inside a publish handler tells it by going round: before it waits, or as it looks
    // for events without waiting.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        const auto drainNested = [sink = FSink.get()] {
            if (sink->Depth > 0) sink->Drain();
        };
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, FRelay.get(), drainNested);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, FRelay.get(), drainNested);
    }
    FWatchDogTimer = new QTimer(FRelay.get());
    FWatchDogTimer->setInterval(FWatchDogInterval);
    QObject::connect(FWatchDogTimer, &QTimer::timeout, FRelay.get(), [this] { DoWatchdogTimer(); });
    FConnectTimer = new QTimer(FRelay.get());
    FConnectTimer->setSingleShot(true);
    QObject::connect(FConnectTimer, &QTimer::timeout, FRelay.get(), [this] { DoConnectTimeout(); });
}

TMQTTClientBase::~TMQTTClientBase() {
    FIsDestroying = true;
    StopWatchDog();
    FConnectTimer->stop();
    FSink->Detach();
    TMQTTCallbacks::Release(std::move(FHandle));
    TMQTTCallbacks::WaitForReleases(3000);
    FRelay.reset();  // drops the events still queued for this client
}

void TMQTTClientBase::SetServer(const std::string& AHostPort) {
    const TServerEndpoint endpoint = ServerEndpointOrDefault("MessageBroker", AHostPort);
    FServerHost = endpoint.Host;
    FServerPort = endpoint.Port;
}

void TMQTTClientBase::SetWatchDogInterval(int AMs) {
    FWatchDogInterval = std::max(1, AMs);
    FWatchDogTimer->setInterval(FWatchDogInterval);
}

void TMQTTClientBase::Log(const std::string& AFormat, std::initializer_list<TVarRec> AArgs,
                          std::initializer_list<std::string> ATags) {
    MyDebug().DebugOutput(AFormat, AArgs, true, true, ATags);
}

template <class F>
void TMQTTClientBase::SafeCall(const char* AOperation, F&& AProc) {
    try {
        AProc();
    } catch (...) {
        LogCaughtException(ClassName() + "." + AOperation);
    }
}

void TMQTTClientBase::Defer(std::function<void()> AProc) {
    QMetaObject::invokeMethod(FRelay.get(), std::move(AProc), Qt::QueuedConnection);
}

// --- Connection ---

void TMQTTClientBase::SetActive(bool AValue) {
    if (AValue == FActive) return;
    if (AValue)
        Start();
    else
        Stop();
}

void TMQTTClientBase::Start() {
    if (FActive) return;
    FActive = true;
    InternalStart();
}

void TMQTTClientBase::Stop() {
    if (!FActive) return;
    FActive = false;
    InternalStop();
}

void TMQTTClientBase::InternalStart() {
    Deactivate();
    Activate();
}

void TMQTTClientBase::InternalStop() {
    Deactivate();
    StopWatchDog();
}

bool TMQTTClientBase::IsCurrent(uint64_t AGeneration) const {
    return !FIsDestroying && FHandle && FHandle->Generation == AGeneration;
}

void TMQTTClientBase::Activate() {
    FHasClient = true;
    auto handle = std::make_unique<THandle>();
    handle->Generation = ++FGeneration;
    handle->Sink = FSink;
    FClientId = NewClientId();
    handle->Mosq = mosquitto_new(FClientId.c_str(), true, handle.get());
    if (!handle->Mosq) {
        DoMQTTError("mosquitto_new|" + ErrorText(MOSQ_ERR_ERRNO));
        return;
    }
    mosquitto_int_option(handle->Mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_username_pw_set(handle->Mosq, FUserName.empty() ? nullptr : FUserName.c_str(),
                              FPassword.empty() ? nullptr : FPassword.c_str());
    mosquitto_connect_v5_callback_set(handle->Mosq, &TMQTTCallbacks::OnConnect);
    mosquitto_disconnect_v5_callback_set(handle->Mosq, &TMQTTCallbacks::OnDisconnect);
    mosquitto_message_v5_callback_set(handle->Mosq, &TMQTTCallbacks::OnMessage);
    FHandle = std::move(handle);

    int rc =
        mosquitto_connect_async(FHandle->Mosq, FServerHost.c_str(), FServerPort, std::max(5, FKeepAlive));
    if (rc != MOSQ_ERR_SUCCESS) {
        DoMQTTError("Connect|" + ErrorText(rc));
        return;
    }
    rc = mosquitto_loop_start(FHandle->Mosq);
    if (rc != MOSQ_ERR_SUCCESS) {
        DoMQTTError("LoopStart|" + ErrorText(rc));
        return;
    }
    FHandle->LoopStarted = true;
    FConnectTimer->start(std::max(1, FConnectTimeout));
}

void TMQTTClientBase::Deactivate() {
    FConnectTimer->stop();
    if (!FHandle) return;
    const bool wasConnected = FIsConnected;
    TMQTTCallbacks::Release(std::move(FHandle));
    if (wasConnected) {
        // The released handle's own events are dropped; this one stands for its disconnection.
        FIsConnected = false;
        Defer([this] { HandleStopped(); });
    }
}

void TMQTTClientBase::HandleStopped() {
    if (FIsDestroying || FIsConnected) return;  // a newer connection is already up
    DoMQTTDisconnect(0, mosquitto_reason_string(MQTT_RC_NORMAL_DISCONNECTION));
}

void TMQTTClientBase::HandleConnect(uint64_t AGeneration, int AReasonCode, const std::string& AReasonName) {
    if (!IsCurrent(AGeneration)) return;
    FConnectTimer->stop();
    SafeCall("DoMQTTConnect", [&] { DoMQTTConnect(AReasonCode, AReasonName); });
}

void TMQTTClientBase::HandleDisconnect(uint64_t AGeneration, int AReasonCode,
                                       const std::string& AReasonName) {
    if (!IsCurrent(AGeneration)) return;
    FConnectTimer->stop();
    SafeCall("DoMQTTDisconnect", [&] { DoMQTTDisconnect(AReasonCode, AReasonName); });
}

void TMQTTClientBase::HandleMessage(uint64_t AGeneration, const std::string& ATopic,
                                    const std::string& AText) {
    if (!IsCurrent(AGeneration)) return;
    SafeCall("DoMQTTPublish", [&] { DoMQTTPublish(ATopic, AText); });
}

void TMQTTClientBase::DoMQTTConnect(int AReasonCode, const std::string& AReasonName) {
    if (FIsDestroying) return;
    const bool accepted = AReasonCode == 0 || SameTextAscii(AReasonName, "Success");
    if (!accepted) {
        Log("[%s][%s] ======>Connect|Refused|ServerHost=%s|ServerPort=%d|ReasonCode=%d|ReasonName=%s",
            {ClassName(), FName, FServerHost, static_cast<int>(FServerPort), AReasonCode, AReasonName});
        StartWatchDog();
        return;
    }
    Log("[%s][%s] ======>Connect|Success|ServerHost=%s|ServerPort=%d|ReasonCode=%d|ReasonName=%s",
        {ClassName(), FName, FServerHost, static_cast<int>(FServerPort), AReasonCode, AReasonName});
    FIsConnected = true;
    SafeCall("DoSubscribeAll", [this] { DoSubscribeAll(); });
    SafeCall("DoConnected", [this] { DoConnected(); });
    if (OnConnect) SafeCall("OnConnect", [this] { OnConnect(*this); });
    if (FSendPubSubMessages && FIsConnected)
        SafeCall("DoMQTTConnect", [this] {
            TMessageManager::DefaultManager().SendMessage(this, TMsgPubSubClientConnected());
        });
}

void TMQTTClientBase::DoMQTTDisconnect(int AReasonCode, const std::string& AReasonName) {
    if (FIsDestroying) return;
    Log("[%s][%s] ======>Disconnect|ServerHost=%s|ServerPort=%d|ReasonCode=%d|ReasonName=%s",
        {ClassName(), FName, FServerHost, static_cast<int>(FServerPort), AReasonCode, AReasonName});
    FIsConnected = false;
    if (OnDisconnect) SafeCall("OnDisconnect", [this] { OnDisconnect(*this); });
    if (FActive) {
        Log("[%s][%s] ======>Disconnect|ServerHost=%s|ServerPort=%d|WatchDogTimer.Enabled",
            {ClassName(), FName, FServerHost, static_cast<int>(FServerPort)});
        EnableWatchDog();
    }
    if (FSendPubSubMessages)
        SafeCall("DoMQTTDisconnect", [this] {
            TMessageManager::DefaultManager().SendMessage(this, TMsgPubSubClientDisconnected());
        });
}

void TMQTTClientBase::DoMQTTError(const std::string& AError) {
    if (FIsDestroying) return;
    Log("[%s][%s]======>Error|ServerHost=%s|ServerPort=%d|Error=%s",
        {ClassName(), FName, FServerHost, static_cast<int>(FServerPort), AError});
    StartWatchDog();
}

void TMQTTClientBase::DoConnectTimeout() {
    if (FIsDestroying || FIsConnected || !FHandle) return;
    DoMQTTError("Connect|time-out");
}

// --- Watchdog ---

void TMQTTClientBase::StartWatchDog() {
    // Deferred, so that it runs after the library event being handled.
    const uint64_t gen = FGeneration;
    Defer([this, gen] {
        if (IsCurrent(gen)) mosquitto_disconnect(FHandle->Mosq);
    });
    EnableWatchDog();
}

void TMQTTClientBase::StopWatchDog() {
    FWatchDogTimer->stop();
}

void TMQTTClientBase::EnableWatchDog() {
    if (!FWatchDogTimer->isActive()) FWatchDogTimer->start();
}

void TMQTTClientBase::DoWatchdogTimer() {
    if (FIsDestroying) return;
    SafeCall("DoWatchdogTimer", [this] {
        if (FHasClient && !FIsConnected) {
            Log("[%s] WatchDogTimer|Active=False|IsConnected=%d", {FName, FIsConnected ? 1 : 0});
            Deactivate();
            Defer([this] {
                SafeCall("DoWatchdogTimer", [this] {
                    if (FIsDestroying || !FActive || FHandle) return;  // stopped or restarted meanwhile
                    Activate();
                    Log("[%s] WatchDogTimer|Active=True|IsConnected=%d", {FName, FIsConnected ? 1 : 0});
                });
            });
        }
    });
    if (FIsConnected)
        StopWatchDog();
    else
        EnableWatchDog();
}

void TMQTTClientBase::Reconnect(int ADelayMS) {
    Log("[%s][%s] Reconnect|ServerHost=%s|ServerPort=%d|중지전",
        {ClassName(), FName, FServerHost, static_cast<int>(FServerPort)});
    Stop();
    QTimer::singleShot(std::max(0, ADelayMS), FRelay.get(), [this] {
        SafeCall("Reconnect", [this] {
            if (FIsDestroying || !FHasClient) return;
            Start();
            Log("[%s][%s] Reconnect|ServerHost=%s|ServerPort=%d|시작후",
                {ClassName(), FName, FServerHost, static_cast<int>(FServerPort)});
        });
    });
}

// --- Topics ---

void TMQTTClientBase::DoSubscribeAll() {
    std::vector<std::string> topics = RegisteredTopics();
    for (const auto& [topic, count] : FChannelIdRefCountDic)
        if (count > 0 && !FSubDic.count(topic)) topics.push_back(topic);
    for (const auto& topic : topics) Subscribe(topic, true);
}

std::vector<std::string> TMQTTClientBase::RegisteredTopics() const {
    std::vector<std::string> topics;
    topics.reserve(FSubDic.size());
    for (const auto& entry : FSubDic) topics.push_back(entry.first);
    return topics;
}

void TMQTTClientBase::Subscribe(const std::string& ATopic, bool AForce) {
    if (FIsDestroying || !FIsConnected || ATopic.empty()) return;
    if (!AForce && FSubDic.count(ATopic)) return;
    if (mosquitto_sub_topic_check(ATopic.c_str()) != MOSQ_ERR_SUCCESS) {
        Log("[%s][%s] Subscribe|ServerHost=%s|ServerPort=%d|Invalid topic=%s",
            {ClassName(), FName, FServerHost, static_cast<int>(FServerPort), ATopic});
        return;
    }
    FSubDic[ATopic] = Now();
    SendSubscribe(ATopic);
}

void TMQTTClientBase::SendSubscribe(const std::string& ATopic) {
    if (!FHandle) return;
    const int rc = mosquitto_subscribe_v5(FHandle->Mosq, nullptr, ATopic.c_str(), 0, 0, nullptr);
    if (rc != MOSQ_ERR_SUCCESS)
        Log("[%s][%s] Subscribe|ServerHost=%s|ServerPort=%d|Topic=%s|Error=%s",
            {ClassName(), FName, FServerHost, static_cast<int>(FServerPort), ATopic, ErrorText(rc)});
}

void TMQTTClientBase::UnSubscribe(const std::string& ATopic) {
    if (FIsDestroying || !FIsConnected) return;
    auto it = FSubDic.find(ATopic);
    if (it == FSubDic.end()) return;
    FSubDic.erase(it);
    if (FHandle) mosquitto_unsubscribe_v5(FHandle->Mosq, nullptr, ATopic.c_str(), nullptr);
}

void TMQTTClientBase::AddChannelRefCount(const std::string& AChannelId) {
    ++FChannelIdRefCountDic[AChannelId];
    if (FIsConnected) Subscribe(AChannelId, false);
}

void TMQTTClientBase::RemoveChannelRefCount(const std::string& AChannelId) {
    auto it = FChannelIdRefCountDic.find(AChannelId);
    if (it == FChannelIdRefCountDic.end()) return;  // not counted: not ours to unsubscribe
    if (--it->second > 0) return;
    FChannelIdRefCountDic.erase(it);
    if (FIsConnected)
        UnSubscribe(AChannelId);
    else
        FSubDic.erase(AChannelId);  // nobody uses it any more: not to be replayed at the next connection
}

int TMQTTClientBase::ChannelRefCount(const std::string& AChannelId) const {
    auto it = FChannelIdRefCountDic.find(AChannelId);
    return it == FChannelIdRefCountDic.end() ? 0 : it->second;
}

void TMQTTClientBase::Publish(const std::string& ATopic, const std::string& AText) {
    if (FIsDestroying || !FIsConnected || ATopic.empty() || !FHandle) return;
    if (AText.size() > static_cast<size_t>(INT_MAX)) return;
    const int rc = mosquitto_publish_v5(FHandle->Mosq, nullptr, ATopic.c_str(),
                                        static_cast<int>(AText.size()), AText.data(), 0, false, nullptr);
    if (rc != MOSQ_ERR_SUCCESS)
        Log("[%s][%s] Publish|ServerHost=%s|ServerPort=%d|Topic=%s|Error=%s",
            {ClassName(), FName, FServerHost, static_cast<int>(FServerPort), ATopic, ErrorText(rc)});
}

// --- Receiving ---

void TMQTTClientBase::DoMQTTPublish(const std::string& ATopic, const std::string& AText) {
    if (FIsDestroying) return;
    if (OnPublish) SafeCall("DoPublish", [&] { OnPublish(ATopic, AText); });
    ProcessPublish(ATopic, AText);
}

void TMQTTClientBase::ProcessPublish(const std::string& ATopic, const std::string& AText) {
    if (!IsArrayShaped(AText)) return;
    TJson ja;
    try {
        ja = ParseJson(AText);
    } catch (const std::exception& e) {
        Log("%s.ProcessPublish|Cmd|%s", {ClassName(), std::string(e.what())}, {"Exception"});
        return;
    }
    try {
        ProcessProtocolJA(ATopic, AText, ja);
    } catch (const std::exception& e) {
        Log("%s.ProcessProtocolJA|%s", {ClassName(), std::string(e.what())}, {"Exception"});
    } catch (...) {
        Log("%s.ProcessProtocolJA|%s", {ClassName(), std::string("unknown")}, {"Exception"});
    }
}

void TMQTTClientBase::ProcessProtocolJA(const std::string& ATopic, const std::string&, const TJson& AJA) {
    if (OnPublishJA) OnPublishJA(ATopic, AJA);
}

}  // namespace varnok
