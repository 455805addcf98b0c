#pragma once
// The upkeep every server link shares, whatever its protocol: how long a connection attempt may take,
// the heartbeat that proves a connection alive, the next attempt after a loss, and the registry of
// channels a link subscribes again at every connect. The links (the data server's and the account
// server's WebSocket clients, the broker connections) tell the upkeep when an attempt starts, is
// answered, connects and ends; it runs the timers and calls back what each link does about them.
//
// Main thread only. The timers are the thread's QTimers, read from the timings at each start, so a
// test drives a link's upkeep with short intervals on the main loop.

#include <QTimer>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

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
    // The attempt under way has AMs more from now to be answered.
    void ExtendAttempt(int AMs);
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
    QTimer FConnectTimer;
    QTimer FHeartBeatTimer;
    QTimer FAnswerTimer;
    QTimer FReconnectTimer;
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
