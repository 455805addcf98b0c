#pragma once
// The upkeep every server link shares, whatever its protocol: how long a connection attempt may take
// (and the grace of a handshake under way), the heartbeat that proves a connection alive, the next
// attempt after a loss, the registry of channels a link subscribes again at every connect, and the log
// lines of a connection. The links (the data server's and the account server's WebSocket clients, the
// broker connections) tell the upkeep when an attempt starts, is answered, connects and ends; it runs
// the timers and calls back what each link does about them.
//
// Main thread only. The timers are the thread's QTimers, read from the timings at each start, so a
// test drives a link's upkeep with short intervals on the main loop.

#include <QTimer>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/Format.h"

class QWebSocket;

namespace varnok {

// 0 for the heartbeat leaves it out (a link whose library keeps the connection alive by itself); 0
// for its answer awaits none. The defaults are the data-server link's.
struct TLinkUpkeepTimings {
    int ConnectTimeoutMs = 5000;
    int HeartBeatIntervalMs = 30000;
    int HeartBeatTimeoutMs = 15000;
    int ReconnectIntervalMs = 3000;
};

// How the next attempt after a loss is timed: once after the interval (the link schedules again after
// a failed attempt), or every interval until the link cancels it (a watchdog).
enum class TReconnectMode { rmOnce, rmRepeat };

class TLinkUpkeep {
  public:
    // ATimings belongs to the link and is read at every start of a timer.
    TLinkUpkeep(const TLinkUpkeepTimings& ATimings, TReconnectMode AMode);
    TLinkUpkeep(const TLinkUpkeep&) = delete;
    TLinkUpkeep& operator=(const TLinkUpkeep&) = delete;

    std::function<void()> OnConnectTimeout;    // the attempt was not answered in time
    std::function<void()> OnHeartBeat;         // every heartbeat interval while connected
    std::function<void()> OnHeartBeatTimeout;  // no sign of life within the answer time of a heartbeat
    std::function<void()> OnReconnect;         // time for the next attempt

    // An attempt has started: it has ConnectTimeoutMs to be answered.
    void AttemptStarted();
    // The attempt's time ran out. One whose handshake is under way (the server took the connection; on
    // a busy machine its handshake may take longer than the time-out) gets ReconnectIntervalMs more,
    // once: abandoning it would only start that wait for the next attempt. True when the attempt goes
    // on; false when the link abandons it (an attempt that got nowhere, or a handshake the server does
    // not answer in its grace).
    bool GraceForHandshake(bool AHandshakeUnderWay);
    // The attempt was answered (accepted or refused): its time-out is off.
    void AttemptAnswered();
    // The connection is up: the time-out is off and the heartbeat runs.
    void Connected();
    // The connection or attempt is over: time-out, heartbeat and awaited answer are off.
    void AttemptEnded();
    // A heartbeat went out: a sign of life is awaited within HeartBeatTimeoutMs, unless one already is.
    void HeartBeatSent();
    // Anything arrived on the connection: no answer is awaited any more.
    void SignOfLife();
    // The next attempt is scheduled, unless it already is.
    void ScheduleReconnect();
    void CancelReconnect();
    bool ReconnectScheduled() const { return FReconnectTimer.isActive(); }
    // ReconnectIntervalMs changed: a scheduled attempt starts its wait again with the new interval.
    void ReconnectIntervalChanged();
    // Every timer off.
    void StopAll();

  private:
    const TLinkUpkeepTimings& FTimings;
    bool FHandshakeGraceGiven = false;  // to the attempt under way
    QTimer FConnectTimer;
    QTimer FHeartBeatTimer;
    QTimer FAnswerTimer;
    QTimer FReconnectTimer;
};

// A WebSocket link's attempt whose TCP connection is up: the socket has a local port, and the handshake is
// under way.
bool HandshakeUnderWay(const QWebSocket& ASocket);

// What ended an attempt that ran out of time: its connection never came up ("connect time-out"), or the
// server took it and did not complete the handshake ("handshake time-out").
std::string AttemptTimeOutCause(bool AHandshakeUnderWay);

// The log lines of a link's connection, each naming the link (its server's name in the settings,
// "DataServer") and the server's address, as APlace gives them ("DataServer|127.0.0.1:19011"): one line
// for each connection, for each failed attempt (the first cause it met) and for each loss (the close
// code and the error that caused it). A link whose errors the log keeps apart as well (AErrorTag) writes
// the same line of a failed attempt, and of a loss that an error caused, under that tag too.
class TLinkLog {
  public:
    explicit TLinkLog(std::function<std::string()> APlace, std::string AErrorTag = {})
        : FPlace(std::move(APlace)), FErrorTag(std::move(AErrorTag)) {}

    // A new attempt: its failure has not been told yet.
    void AttemptStarted() { FAttemptFailureLogged = false; }
    void Connected();
    // The attempt failed for ACause; a second cause of the same attempt writes nothing.
    void AttemptFailed(const std::string& ACause);
    // An error of the live connection: the cause told with the loss it brings.
    void ConnectionError(const std::string& AError) { FLastError = AError; }
    void Lost(int ACloseCode);

  private:
    // A line of the general log, and of the error tag when AIsError.
    void Write(const std::string& AFormat, std::initializer_list<TVarRec> AArgs, bool AIsError) const;

    std::function<std::string()> FPlace;
    std::string FErrorTag;
    bool FAttemptFailureLogged = false;
    std::string FLastError;
};

enum class TClientChannelChangeAction { caAdd, caRemove };

// What a walk of the registry does when its iterator raises for an id: takes that id out and goes on
// with the one before it, or ends and lets the exception reach the caller.
enum class TIterateFailure { ifDropId, ifRaise };

// The channels a link has subscribed, in the order they were added; the link subscribes them again at
// every connect.
class TClientChannel {
  public:
    using TClientChannelChange =
        std::function<void(const std::string& AChannelId, TClientChannelChangeAction)>;
    using TClientChannelIterate = std::function<void(const std::string& AChannelId, bool& AStop)>;

    explicit TClientChannel(TIterateFailure AOnFailure = TIterateFailure::ifDropId)
        : FOnFailure(AOnFailure) {}

    void Add(const std::string& AChannelId);     // nothing when present
    void Remove(const std::string& AChannelId);  // nothing when absent
    bool Exists(const std::string& AChannelId) const { return FDic.count(AChannelId) > 0; }
    // Removes every id, each removal announced.
    void Clear();
    // From the newest id to the oldest, until the iterator sets its stop flag; an iterator that raises
    // is handled as the registry was made to (TIterateFailure).
    void Iterate(const TClientChannelIterate& AIter);
    const std::vector<std::string>& List() const { return FList; }
    size_t Count() const { return FList.size(); }

    TClientChannelChange OnChange;

  private:
    void RemoveAt(size_t AIndex);

    TIterateFailure FOnFailure;
    std::vector<std::string> FList;
    std::unordered_set<std::string> FDic;
};

}  // namespace varnok
