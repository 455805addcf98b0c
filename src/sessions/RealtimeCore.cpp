/*
 * Feeds queued stock codes to the MainMQ client in small timed batches. CheckAdd lets a code in
 * once and starts the timer; a tick takes codes from the front, and a first handling puts the code
 * back at the end. FDic guards the entry and FFirstDic the second round, so Clear empties both
 * together with the queue.
 */
#include "sessions/RealtimeCore.h"

#include <QTimer>

#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "sessions/MQTTClient.h"

namespace varnok {

namespace {
constexpr int kTickIntervalMs = 2;
constexpr size_t kCodesPerTick = 50;
}  // namespace

TRealtimeCore::TRealtimeCore(TMQTTClient* AClient)
    : FClient(AClient), FReqStockItemTimer(std::make_unique<QTimer>()) {
    FReqStockItemTimer->setInterval(kTickIntervalMs);
    QObject::connect(FReqStockItemTimer.get(), &QTimer::timeout, [this] {
        // An exception must not leave a Qt slot. A code that fails has already left the front of
        // the queue, so the next tick goes on with the one behind it.
        try {
            DoReqStockItemTimer();
        } catch (const std::exception& e) {
            LogException("TRealtimeCore.DoReqStockItemTimer", e.what());
            UpdateTimer();
        }
    });
}

TRealtimeCore::~TRealtimeCore() = default;

TMQTTClient& TRealtimeCore::Client() const {
    return FClient ? *FClient : MQTTClient();
}

bool TRealtimeCore::TimerActive() const {
    return FReqStockItemTimer->isActive();
}

// Calling start() on a running QTimer restarts its interval, so frequent CheckAdd calls would keep
// putting the tick off.
void TRealtimeCore::UpdateTimer() {
    if (FReqList.empty())
        FReqStockItemTimer->stop();
    else if (!FReqStockItemTimer->isActive())
        FReqStockItemTimer->start();
}

void TRealtimeCore::CheckAdd(const std::string& AStockCode) {
    const bool isNew = FDic.count(AStockCode) == 0;
    FDic[AStockCode] = Now();
    if (!isNew) return;
    FReqList.push_back(AStockCode);
    UpdateTimer();
}

void TRealtimeCore::Clear() {
    FDic.clear();
    FFirstDic.clear();
    FReqList.clear();
    UpdateTimer();
}

void TRealtimeCore::DoReqStockItemTimer() {
    if (Client().IsConnected()) {
        // With 120 known codes there are 240 handlings: four connected ticks of 50 and one of 40.
        for (size_t taken = 0; taken < kCodesPerTick && !FReqList.empty(); ++taken) {
            const std::string code = FReqList.front();
            FReqList.pop_front();
            // An unknown code gets no second round, yet stays in FDic, so CheckAdd does not queue
            // it again before Clear.
            if (!OnStockExists || OnStockExists(code)) SubscribeStockRealtime(code);
            if (FReqList.size() % kCodesPerTick == 1)
                MyDebug().DebugOutput("=====> TRealtimeCore|RemainCount=%d|RegCount=%d|FirstDic=%d",
                                      {static_cast<int>(FReqList.size()), static_cast<int>(FDic.size()),
                                       static_cast<int>(FFirstDic.size())},
                                      true, true, std::string("실시간_디버그"));
        }
    }
    UpdateTimer();
}

void TRealtimeCore::SubscribeStockRealtime(const std::string& AStockCode) {
    if (FFirstDic.count(AStockCode) == 0) {
        FFirstDic[AStockCode] = Now();
        FReqList.push_back(AStockCode);
    }
    if (SimpleRealtime()) return;
    TMQTTClient& client = Client();
    client.SendChannelSubscribeCheData(AStockCode);
    client.SendChannelSubscribeRealtimeStock(AStockCode);
    client.SendChannelSubscribeNewHighPriceData(AStockCode);
}

TRealtimeCore& RealtimeCore() {
    return ContextOwned<TRealtimeCore>();
}

}  // namespace varnok
