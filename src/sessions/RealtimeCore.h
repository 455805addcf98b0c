#pragma once
// The paced queue of per-stock realtime subscriptions on MainMQ. Every code is handled twice (once
// more at the end of the queue after its first handling), at most 50 codes per 2 ms tick and only
// while MainMQ is connected. With the aggregated realtime topics (SimpleRealtime, always the case)
// a handled code subscribes nothing, and the session core queues nothing.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/Core.h"

class QTimer;

namespace varnok {

class TMQTTClient;

class TRealtimeCore {
  public:
    // AClient: the connection to subscribe on; nullptr for the process-wide MainMQ.
    explicit TRealtimeCore(TMQTTClient* AClient = nullptr);
    ~TRealtimeCore();
    TRealtimeCore(const TRealtimeCore&) = delete;
    TRealtimeCore& operator=(const TRealtimeCore&) = delete;

    // Whether the stock master holds a code; the session core binds the stock master's Exists.
    // Without it every code counts as known.
    std::function<bool(const std::string& AStockCode)> OnStockExists;

    // Queues a code new since the last Clear; a known code only gets its time refreshed.
    void CheckAdd(const std::string& AStockCode);
    // Empties the queue and both dictionaries; unsubscribes nothing.
    void Clear();

    // One tick of the queue's timer (every 2 ms while the queue is not empty).
    void DoReqStockItemTimer();

    size_t PendingCount() const { return FReqList.size(); }
    size_t RegCount() const { return FDic.size(); }
    size_t FirstCount() const { return FFirstDic.size(); }
    bool TimerActive() const;

  private:
    TMQTTClient& Client() const;
    void SubscribeStockRealtime(const std::string& AStockCode);
    void UpdateTimer();

    TMQTTClient* FClient;
    std::map<std::string, TDateTime> FDic;       // every queued code -> time of its last CheckAdd
    std::map<std::string, TDateTime> FFirstDic;  // codes handled once -> time of that handling
    std::deque<std::string> FReqList;
    std::unique_ptr<QTimer> FReqStockItemTimer;
};

// The process-wide queue, created on the first call.
TRealtimeCore& RealtimeCore();

}  // namespace varnok
