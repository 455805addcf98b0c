#include "sessions/MQTTClientBase.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>

#include "foundation/Format.h"
#include "foundation/HostPort.h"
#include "foundation/MessageManager.h"
#include "foundation/MqttMessages.h"
#include "foundation/MyDebug.h"
#include "sessions/SocketReadAhead.h"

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

// The largest topic, text or frame text whose memory is kept for the next publish (bytes).
constexpr size_t kSpareSize = 64 * 1024;
// How often the library's housekeeping runs (keep-alive pings, the check for a missing ping answer).
constexpr int kMiscIntervalMs = 1000;
// How long one readiness of the socket may read and handle publishes before the main loop's other work
// gets its turn; the socket stays readable, so the rest follows at the loop's next turn.
constexpr auto kReadBudget = std::chrono::milliseconds(2);
// While publishes keep coming, the socket is read again this long after it was found empty, rather than
// at once for each publish: the main loop wakes a few hundred times a second under any stream, and a
// publish waits this much longer at most.
constexpr int kReadPauseMs = 2;
// The pauses in a row that find nothing before a stream is taken as over (some 10 ms).
constexpr int kQuietPauses = 5;

}  // namespace

// The events of the library, in the order it raised them, and their run on the main loop. The library
// runs on the main loop too (its socket under notifiers, its housekeeping on a timer) and raises its
// events inside its own calls, where nothing may call into it again: an event is only queued there, and
// the queue is run as soon as the library call has returned. A received publish is queued as its topic
// and text (no closure).
//
// Shared with the handlers that run the queue, so that a client destroyed by one of its own handlers
// leaves them something valid to return to: the client clears Owner as it goes.
struct TMQTTClientBase::TSink : std::enable_shared_from_this<TSink> {
    using TProc = std::function<void(TMQTTClientBase&)>;

    // A received publish (Proc empty), or any other library event (Proc).
    struct TEvent {
        TProc Proc;
        uint64_t Generation = 0;
        std::string Topic;
        std::string Text;
    };

    TMQTTClientBase* Owner = nullptr;
    std::vector<TEvent> Pending;
    // The memory of the last publish handled, which the next one is copied and read into: a stream of
    // publishes allocates nothing per publish for its topic, its text and the tree of its JSON. None of
    // them is kept past kSpareSize, so that one rare large frame does not stay held.
    std::string SpareTopic, SpareText;
    TJson SpareFrame;
    size_t Head = 0;           // the next event to run
    int Busy = 0;              // handlers of the socket, the timer or the queue running (nested ones too)
    bool DrainPosted = false;  // a run of the queue is on its way to the main loop
    bool ReadPosted = false;   // a read of the bytes read ahead is on its way to the main loop

    void Post(TProc AProc) { Pending.emplace_back().Proc = std::move(AProc); }

    void PostMessage(uint64_t AGeneration, const char* ATopic, const void* APayload, size_t ALength) {
        TEvent& e = Pending.emplace_back();
        e.Generation = AGeneration;
        e.Topic.swap(SpareTopic);
        e.Text.swap(SpareText);
        e.Topic.assign(ATopic ? ATopic : "");
        if (APayload && ALength > 0)
            e.Text.assign(static_cast<const char*>(APayload), ALength);
        else
            e.Text.clear();
    }

    // A handled publish's strings, for the next one.
    void Recycle(TEvent& AEvent) {
        if (AEvent.Topic.capacity() <= kSpareSize) SpareTopic = std::move(AEvent.Topic);
        if (AEvent.Text.capacity() <= kSpareSize) SpareText = std::move(AEvent.Text);
    }

    // Runs the queued events in order, and those queued meanwhile. A handler that runs an event loop of
    // its own (a modal box) does not hold the queue up: the socket's handler runs in that loop too, reads
    // on and runs the events that follow from here.
    void Drain() {
        while (Head < Pending.size()) {
            TEvent event = std::move(Pending[Head++]);
            TMQTTClientBase* owner = Owner;
            if (!owner) break;  // the client went while an earlier event was handled
            // The handlers log their own failures; whatever else escapes is logged, and the queue goes on.
            try {
                if (event.Proc) {
                    event.Proc(*owner);
                } else {
                    owner->HandleMessage(event.Generation, event.Topic, event.Text);
                    Recycle(event);
                }
            } catch (...) {
                LogCaughtException("TMQTTClientBase.Drain");
            }
        }
        if (Head >= Pending.size()) {
            Pending.clear();
            Head = 0;
        }
    }

    // The client is going: nothing queued reaches it any more.
    void Detach() {
        Owner = nullptr;
        Pending.clear();
        Head = 0;
    }

    // Counts a handler's run while it lasts.
    struct TBusy {
        explicit TBusy(TSink& ASink) : Sink(ASink) { ++Sink.Busy; }
        ~TBusy() { --Sink.Busy; }
        TBusy(const TBusy&) = delete;
        TBusy& operator=(const TBusy&) = delete;
        TSink& Sink;
    };

    // The socket has bytes to read (AReady), or bytes read ahead wait in the connection's buffer: reads
    // packet by packet, running the events of each at once, until the socket is empty or the time for
    // one turn is used up.
    void Readable(bool AReady);
    // The socket takes bytes again: writes what the library holds back.
    void Writable();
};

// One connection attempt's library handle, with the notifiers of its socket. Its events carry its
// generation, so that the client can tell them from those of the handles it has replaced.
struct TMQTTClientBase::THandle {
    mosquitto* Mosq = nullptr;
    uint64_t Generation = 0;
    std::shared_ptr<TSink> Sink;
    int Socket = -1;  // the socket the notifiers watch
    // The socket read in large pieces while the library reads it: a publish costs no system call of its
    // own, a burst one read.
    TSocketReadAhead ReadAhead;
    // While a stream of publishes comes in, the socket is read on this timer's beat, with the reader off.
    QTimer* Pacer = nullptr;
    int QuietPauses = 0;  // the beats in a row whose read found nothing
    QSocketNotifier* Reader = nullptr;
    QSocketNotifier* Writer = nullptr;

    ~THandle() {
        DropNotifiers();
        if (!Mosq) return;
        // A handle being released tells nobody anything any more.
        mosquitto_connect_v5_callback_set(Mosq, nullptr);
        mosquitto_disconnect_v5_callback_set(Mosq, nullptr);
        mosquitto_message_v5_callback_set(Mosq, nullptr);
        mosquitto_disconnect(Mosq);  // a DISCONNECT when the socket takes it at once; never waits
        mosquitto_destroy(Mosq);
    }

    // Before the socket is closed or replaced: a notifier never watches a number the system may give
    // to another file, and the read beat stops with them. One whose handler is running is freed once the
    // loop has left it.
    void DropNotifiers() {
        for (QSocketNotifier** n : {&Reader, &Writer}) {
            if (!*n) continue;
            if (Sink && Sink->Busy > 0) {
                (*n)->setEnabled(false);
                QObject::disconnect(*n, nullptr, nullptr, nullptr);
                (*n)->deleteLater();
            } else {
                delete *n;
            }
            *n = nullptr;
        }
        if (Pacer) {
            Pacer->stop();
            if (Sink && Sink->Busy > 0) {
                QObject::disconnect(Pacer, nullptr, nullptr, nullptr);
                Pacer->deleteLater();
            } else {
                delete Pacer;
            }
            Pacer = nullptr;
        }
        Socket = -1;
    }
};

// The socket has bytes to read (AReady), or bytes read ahead wait in the connection's buffer: reads
// packet by packet, running the events of each at once, until the socket is empty or the time for one
// turn is used up.
void TMQTTClientBase::TSink::Readable(bool AReady) {
    const auto keep = shared_from_this();
    TBusy busy(*this);
    const auto deadline = std::chrono::steady_clock::now() + kReadBudget;
    if (AReady && Owner && Owner->FHandle) Owner->FHandle->ReadAhead.Armed();
    int packets = 0;
    bool empty = false;
    for (int round = 1;; ++round) {
        TMQTTClientBase* owner = Owner;
        if (!owner || !owner->FHandle) return;
        mosquitto* mosq = owner->FHandle->Mosq;
        // The library reads one packet a call and tells an empty socket only by errno.
        errno = 0;
        int rc;
        {
            TSocketReadAhead::TScope scope(owner->FHandle->ReadAhead);
            rc = mosquitto_loop_read(mosq, 1);
        }
        empty = errno == EAGAIN || errno == EWOULDBLOCK;
        owner->WatchSocket(false);  // a lost connection has closed it
        Drain();
        if (rc != MOSQ_ERR_SUCCESS || empty) break;
        ++packets;
        if (round % 16 == 0 && std::chrono::steady_clock::now() >= deadline) break;
    }
    TMQTTClientBase* owner = Owner;
    if (!owner) return;
    owner->WatchSocket(false);
    THandle* handle = owner->FHandle.get();
    if (!handle) return;
    // Publishes are coming: the next ones are read together after a short pause. While they keep coming
    // the socket is read on a beat of that pause, not by the notifier, which stays off for the whole
    // stream: each switch of it on or off wakes the main loop once more through the event dispatcher,
    // some three system calls. The stream is taken as over once the beat has found nothing a few times
    // in a row, so that the short gaps of a live market keep it off too; then, and after a turn that ran
    // out of time, the notifier is on again: a backlog is read at full speed, and the first publish after
    // a quiet spell at once. The beat goes on in an event loop that a handler runs of its own.
    if (handle->Reader && handle->Pacer) {
        const bool paced = handle->Pacer->isActive();
        bool stream = paced;
        if (!empty) {
            stream = false;
        } else if (AReady) {
            if (packets > 0) {
                handle->QuietPauses = 0;
                stream = true;
            } else if (paced) {
                stream = ++handle->QuietPauses < kQuietPauses;
            }
        }
        if (stream && !paced) {
            handle->QuietPauses = 0;
            handle->Reader->setEnabled(false);
            handle->Pacer->start();
        } else if (!stream && paced) {
            handle->Pacer->stop();
            handle->Reader->setEnabled(true);
        }
    }
    // Bytes already taken from the socket wake no notifier: their turn comes from the main loop.
    if (handle->ReadAhead.Buffered() > 0 && !ReadPosted) {
        ReadPosted = true;
        QMetaObject::invokeMethod(
            owner->FRelay.get(),
            [sink = shared_from_this()] {
                sink->ReadPosted = false;
                sink->Readable(false);
            },
            Qt::QueuedConnection);
    }
}

// The socket takes bytes again: writes what the library holds back.
void TMQTTClientBase::TSink::Writable() {
    const auto keep = shared_from_this();
    TBusy busy(*this);
    TMQTTClientBase* owner = Owner;
    if (!owner || !owner->FHandle) return;
    mosquitto_loop_write(owner->FHandle->Mosq, 1);
    owner->WatchSocket();
    Drain();
}

// The library's callbacks, inside its own calls on the main loop: copy what they need and queue it,
// nothing more.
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

    static void OnDisconnect(mosquitto*, void* AObj, int ARc, const mosquitto_property*) {
        try {
            auto* h = static_cast<THandle*>(AObj);
            const uint64_t gen = h->Generation;
            std::string name = ErrorText(ARc);
            h->Sink->Post([gen, ARc, name](TMQTTClientBase& c) { c.HandleDisconnect(gen, ARc, name); });
        } catch (...) {
        }
    }

    static void OnMessage(mosquitto*, void* AObj, const mosquitto_message* AMsg, const mosquitto_property*) {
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
            h->Sink->PostMessage(h->Generation, AMsg->topic, AMsg->payload,
                                 AMsg->payloadlen > 0 ? static_cast<size_t>(AMsg->payloadlen) : 0);
        } catch (...) {
        }
    }
};

TMQTTClientBase::TMQTTClientBase(const std::string& AServer)
    : FRelay(std::make_unique<QObject>()), FSink(std::make_shared<TSink>()) {
    InitLibrary();
    SetServer(AServer);
    FSink->Owner = this;
    FUpkeep.OnReconnect = [this] { DoWatchdogTimer(); };
    FUpkeep.OnConnectTimeout = [this] { DoConnectTimeout(); };
    FMiscTimer = new QTimer(FRelay.get());
    FMiscTimer->setInterval(kMiscIntervalMs);
    QObject::connect(FMiscTimer, &QTimer::timeout, FRelay.get(), [this] { DoMiscTimer(); });
}

TMQTTClientBase::~TMQTTClientBase() {
    FIsDestroying = true;
    FUpkeep.StopAll();
    FMiscTimer->stop();
    FSink->Detach();
    FHandle.reset();
    FRelay.reset();  // drops the calls still queued for this client
}

// After every call into the library: the socket it may have opened, closed or replaced goes under
// notifiers (or out), the write notifier is on exactly while the library holds bytes back, and the
// events it raised outside a handler of ours are run from the main loop. A call other than a read
// (AMayHaveWritten) may have sent something, after which the kernel delays its acknowledgements again.
void TMQTTClientBase::WatchSocket(bool AMayHaveWritten) {
    if (FHandle) {
        THandle& h = *FHandle;
        const int socket = mosquitto_socket(h.Mosq);
        if (socket != h.Socket) {
            h.DropNotifiers();
            h.ReadAhead.Reset(socket);
            if (socket >= 0) {
                h.Socket = socket;
                TSink* sink = FSink.get();
                h.Reader = new QSocketNotifier(socket, QSocketNotifier::Read);
                QObject::connect(h.Reader, &QSocketNotifier::activated, [sink] { sink->Readable(true); });
                h.Pacer = new QTimer;
                h.Pacer->setTimerType(Qt::PreciseTimer);
                h.Pacer->setInterval(kReadPauseMs);
                // Started anew before each read: a timer is not run again while its own handler runs,
                // and a handler that runs an event loop of its own must have the next beat in it.
                QObject::connect(h.Pacer, &QTimer::timeout, [sink, pacer = h.Pacer] {
                    pacer->start();
                    sink->Readable(true);
                });
                h.Writer = new QSocketNotifier(socket, QSocketNotifier::Write);
                h.Writer->setEnabled(false);
                QObject::connect(h.Writer, &QSocketNotifier::activated, [sink] { sink->Writable(); });
            }
        }
        if (h.Writer) h.Writer->setEnabled(mosquitto_want_write(h.Mosq));
        if (AMayHaveWritten) h.ReadAhead.Wrote();
    }
    if (FSink->Busy == 0 && FSink->Head < FSink->Pending.size() && !FSink->DrainPosted) {
        FSink->DrainPosted = true;
        QMetaObject::invokeMethod(
            FRelay.get(),
            [sink = FSink] {
                sink->DrainPosted = false;
                TSink::TBusy busy(*sink);
                sink->Drain();
            },
            Qt::QueuedConnection);
    }
}

void TMQTTClientBase::DoMiscTimer() {
    if (!FHandle) return;
    const auto sink = FSink;
    TSink::TBusy busy(*sink);
    mosquitto_loop_misc(FHandle->Mosq);
    WatchSocket();
    sink->Drain();
}

void TMQTTClientBase::SetServer(const std::string& AHostPort) {
    const TServerEndpoint endpoint = ServerEndpointOrDefault("MessageBroker", AHostPort);
    FServerHost = endpoint.Host;
    FServerPort = endpoint.Port;
}

void TMQTTClientBase::SetWatchDogInterval(int AMs) {
    FUpkeepTimings.ReconnectIntervalMs = std::max(1, AMs);
    FUpkeep.ReconnectIntervalChanged();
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
    FAttemptFailureTold = false;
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
    FUpkeep.AttemptStarted();

    // The library resolves a name with the system's blocking lookup: a name is looked up beside the
    // main loop first, and the library only ever connects to an address.
    const QString host = QString::fromStdString(FServerHost);
    if (QHostAddress address; address.setAddress(host)) {
        Connect(FServerHost);
        return;
    }
    const uint64_t gen = FGeneration;
    QHostInfo::lookupHost(host, FRelay.get(), [this, gen](const QHostInfo& AInfo) {
        if (!IsCurrent(gen)) return;
        SafeCall("Connect", [&] {
            if (AInfo.error() != QHostInfo::NoError || AInfo.addresses().isEmpty()) {
                DoMQTTError("Connect|" + AInfo.errorString().toStdString());
                return;
            }
            // IPv4 first, as the system's own order of the broker's addresses usually has it.
            QHostAddress chosen = AInfo.addresses().front();
            for (const QHostAddress& a : AInfo.addresses())
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    chosen = a;
                    break;
                }
            Connect(chosen.toString().toStdString());
        });
    });
}

// Starts the current handle's connection to AAddress (numeric) without waiting for it: the socket is
// watched from here on, and the CONNECT goes out once the socket takes it.
void TMQTTClientBase::Connect(const std::string& AAddress) {
    const int rc =
        mosquitto_connect_async(FHandle->Mosq, AAddress.c_str(), FServerPort, std::max(5, FKeepAlive));
    WatchSocket();
    if (rc != MOSQ_ERR_SUCCESS) {
        DoMQTTError("Connect|" + ErrorText(rc));
        return;
    }
    FMiscTimer->start();
}

void TMQTTClientBase::Deactivate() {
    FUpkeep.AttemptEnded();
    FMiscTimer->stop();
    if (!FHandle) return;
    const bool wasConnected = FIsConnected;
    FHandle.reset();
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
    FUpkeep.AttemptAnswered();
    SafeCall("DoMQTTConnect", [&] { DoMQTTConnect(AReasonCode, AReasonName); });
}

void TMQTTClientBase::HandleDisconnect(uint64_t AGeneration, int AReasonCode,
                                       const std::string& AReasonName) {
    if (!IsCurrent(AGeneration)) return;
    if (!FIsConnected) {
        // The attempt ended before its connection was up (a refused login is followed by the end of
        // its socket): a failed attempt, said once with its cause, never a disconnection.
        if (!FAttemptFailureTold) SafeCall("DoMQTTError", [&] { DoMQTTError("Connect|" + AReasonName); });
        return;
    }
    FUpkeep.AttemptEnded();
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
        FAttemptFailureTold = true;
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
    // The loss's line says it; the watchdog's new attempts are told by what becomes of them.
    if (FActive) EnableWatchDog();
    if (FSendPubSubMessages)
        SafeCall("DoMQTTDisconnect", [this] {
            TMessageManager::DefaultManager().SendMessage(this, TMsgPubSubClientDisconnected());
        });
}

void TMQTTClientBase::DoMQTTError(const std::string& AError) {
    if (FIsDestroying) return;
    // The attempt has failed and is told here: its time-out has nothing more to say.
    FUpkeep.AttemptEnded();
    FAttemptFailureTold = true;
    Log("[%s][%s]======>Error|ServerHost=%s|ServerPort=%d|Error=%s",
        {ClassName(), FName, FServerHost, static_cast<int>(FServerPort), AError});
    StartWatchDog();
}

void TMQTTClientBase::DoConnectTimeout() {
    if (FIsDestroying || FIsConnected || !FHandle) return;
    // The broker took the connection and its CONNACK is awaited: the handshake is under way.
    const int socket = mosquitto_socket(FHandle->Mosq);
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    const bool handshake =
        socket >= 0 && ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
    if (FUpkeep.GraceForHandshake(handshake)) return;
    DoMQTTError("Connect|" + AttemptTimeOutCause(handshake));
}

// --- Watchdog ---

void TMQTTClientBase::StartWatchDog() {
    // Deferred, so that it runs after the library event being handled.
    const uint64_t gen = FGeneration;
    Defer([this, gen] {
        if (!IsCurrent(gen)) return;
        mosquitto_disconnect(FHandle->Mosq);
        WatchSocket();
    });
    EnableWatchDog();
}

void TMQTTClientBase::StopWatchDog() {
    FUpkeep.CancelReconnect();
}

void TMQTTClientBase::EnableWatchDog() {
    FUpkeep.ScheduleReconnect();
}

void TMQTTClientBase::DoWatchdogTimer() {
    if (FIsDestroying) return;
    SafeCall("DoWatchdogTimer", [this] {
        // A new attempt writes no line of its own: its failure, or its connection, is told.
        if (FHasClient && !FIsConnected) {
            Deactivate();
            Defer([this] {
                SafeCall("DoWatchdogTimer", [this] {
                    if (FIsDestroying || !FActive || FHandle) return;  // stopped or restarted meanwhile
                    Activate();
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
        if (count > 0 && !FSubDic.Exists(topic)) topics.push_back(topic);
    for (const auto& topic : topics) Subscribe(topic, true);
}

std::vector<std::string> TMQTTClientBase::RegisteredTopics() const {
    // In the order of their names, which is also the order they are subscribed again in.
    std::vector<std::string> topics = FSubDic.List();
    std::sort(topics.begin(), topics.end());
    return topics;
}

void TMQTTClientBase::Subscribe(const std::string& ATopic, bool AForce) {
    if (FIsDestroying || !FIsConnected || ATopic.empty()) return;
    if (!AForce && FSubDic.Exists(ATopic)) return;
    if (mosquitto_sub_topic_check(ATopic.c_str()) != MOSQ_ERR_SUCCESS) {
        Log("[%s][%s] Subscribe|ServerHost=%s|ServerPort=%d|Invalid topic=%s",
            {ClassName(), FName, FServerHost, static_cast<int>(FServerPort), ATopic});
        return;
    }
    FSubDic.Add(ATopic);
    SendSubscribe(ATopic);
}

void TMQTTClientBase::SendSubscribe(const std::string& ATopic) {
    if (!FHandle) return;
    const int rc = mosquitto_subscribe_v5(FHandle->Mosq, nullptr, ATopic.c_str(), 0, 0, nullptr);
    WatchSocket();
    if (rc != MOSQ_ERR_SUCCESS)
        Log("[%s][%s] Subscribe|ServerHost=%s|ServerPort=%d|Topic=%s|Error=%s",
            {ClassName(), FName, FServerHost, static_cast<int>(FServerPort), ATopic, ErrorText(rc)});
}

void TMQTTClientBase::UnSubscribe(const std::string& ATopic) {
    if (FIsDestroying || !FIsConnected) return;
    if (!FSubDic.Exists(ATopic)) return;
    FSubDic.Remove(ATopic);
    if (!FHandle) return;
    mosquitto_unsubscribe_v5(FHandle->Mosq, nullptr, ATopic.c_str(), nullptr);
    WatchSocket();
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
        FSubDic.Remove(AChannelId);  // nobody uses it any more: not to be replayed at the next connection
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
    WatchSocket();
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
    // Read into the tree of the frame before, taken from the sink while it is handled: a handler that
    // reads on in an event loop of its own finds none there and builds its own, and one that ends the
    // client leaves the sink, held here, to take it back.
    const std::shared_ptr<TSink> sink = FSink;
    TJson ja = std::move(sink->SpareFrame);
    try {
        ParseJsonInto(AText, ja);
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
    if (AText.size() <= kSpareSize) sink->SpareFrame = std::move(ja);
}

void TMQTTClientBase::ProcessProtocolJA(const std::string& ATopic, const std::string&, const TJson& AJA) {
    if (OnPublishJA) OnPublishJA(ATopic, AJA);
}

}  // namespace varnok
