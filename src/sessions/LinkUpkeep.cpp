/*
 * Times the stages of a link's connection with four Qt timers, logs how each attempt or connection
 * ended, and keeps the ordered registry of channel ids. The link reports its events and the timers
 * call back through the handlers it has set; nothing here opens or closes a socket. Timer and log
 * state belong to one attempt, so both need their AttemptStarted call before each new one.
 */
#include "sessions/LinkUpkeep.h"

#include <QWebSocket>
#include <cstddef>

#include "foundation/MyDebug.h"

namespace varnok {

// ---- TLinkUpkeep ----

TLinkUpkeep::TLinkUpkeep(const TLinkUpkeepTimings& ATimings, TReconnectMode AMode) : FTimings(ATimings) {
    FConnectTimer.setSingleShot(true);
    FAnswerTimer.setSingleShot(true);
    FReconnectTimer.setSingleShot(AMode == TReconnectMode::rmOnce);
    const auto fire = [](const std::function<void()>& AProc) {
        if (AProc) AProc();
    };
    // The lambda looks the handler up when the timer fires, so a link may assign its handlers
    // after construction; one left empty is skipped.
    QObject::connect(&FConnectTimer, &QTimer::timeout, &FConnectTimer,
                     [this, fire] { fire(OnConnectTimeout); });
    QObject::connect(&FHeartBeatTimer, &QTimer::timeout, &FHeartBeatTimer,
                     [this, fire] { fire(OnHeartBeat); });
    QObject::connect(&FAnswerTimer, &QTimer::timeout, &FAnswerTimer,
                     [this, fire] { fire(OnHeartBeatTimeout); });
    QObject::connect(&FReconnectTimer, &QTimer::timeout, &FReconnectTimer,
                     [this, fire] { fire(OnReconnect); });
}

void TLinkUpkeep::AttemptStarted() {
    FHandshakeGraceGiven = false;
    FConnectTimer.start(FTimings.ConnectTimeoutMs);
}

bool TLinkUpkeep::GraceForHandshake(bool AHandshakeUnderWay) {
    if (FHandshakeGraceGiven || !AHandshakeUnderWay) return false;
    FHandshakeGraceGiven = true;
    // With time-outs of 2000 and 5000 ms, a slow handshake is given up after 7000 ms in all.
    FConnectTimer.start(FTimings.ReconnectIntervalMs);
    return true;
}

void TLinkUpkeep::AttemptAnswered() {
    FConnectTimer.stop();
}

void TLinkUpkeep::Connected() {
    FConnectTimer.stop();
    if (FTimings.HeartBeatIntervalMs > 0) FHeartBeatTimer.start(FTimings.HeartBeatIntervalMs);
}

// The reconnect timer is left running: under rmRepeat it must outlive the failed attempts between
// its ticks.
void TLinkUpkeep::AttemptEnded() {
    FConnectTimer.stop();
    FHeartBeatTimer.stop();
    FAnswerTimer.stop();
}

void TLinkUpkeep::HeartBeatSent() {
    // A running wait is not restarted. With a heartbeat every 10 s and 15 s to answer, restarting
    // would put the time-out off for ever; this way it fires 15 s after the first unanswered one.
    if (FTimings.HeartBeatTimeoutMs > 0 && !FAnswerTimer.isActive())
        FAnswerTimer.start(FTimings.HeartBeatTimeoutMs);
}

void TLinkUpkeep::SignOfLife() {
    FAnswerTimer.stop();
}

void TLinkUpkeep::ScheduleReconnect() {
    if (!FReconnectTimer.isActive()) FReconnectTimer.start(FTimings.ReconnectIntervalMs);
}

void TLinkUpkeep::CancelReconnect() {
    FReconnectTimer.stop();
}

void TLinkUpkeep::ReconnectIntervalChanged() {
    if (FReconnectTimer.isActive()) FReconnectTimer.start(FTimings.ReconnectIntervalMs);
}

void TLinkUpkeep::StopAll() {
    AttemptEnded();
    FReconnectTimer.stop();
}

bool HandshakeUnderWay(const QWebSocket& ASocket) {
    // Qt gives port 0 while the socket has no local end.
    return ASocket.localPort() != 0;
}

std::string AttemptTimeOutCause(bool AHandshakeUnderWay) {
    return AHandshakeUnderWay ? "handshake time-out" : "connect time-out";
}

// ---- TLinkLog ----

void TLinkLog::Write(const std::string& AFormat, std::initializer_list<TVarRec> AArgs, bool AIsError) const {
    if (AIsError && !FErrorTag.empty())
        MyDebug().DebugOutput(AFormat, AArgs, true, true, {std::string(), FErrorTag});
    else
        MyDebug().DebugOutput(AFormat, AArgs, true);
}

void TLinkLog::Connected() {
    FLastError.clear();
    Write("=======> 소켓 연결|%s", {FPlace()}, false);
}

void TLinkLog::AttemptFailed(const std::string& ACause) {
    // One attempt can fail twice, for instance by time-out and then by a socket error; the first
    // cause is the one kept.
    if (FAttemptFailureLogged) return;
    FAttemptFailureLogged = true;
    Write("=======> 소켓 에러|%s|Error=%s", {FPlace(), ACause}, true);
}

void TLinkLog::Lost(int ACloseCode) {
    // FLastError is both the text and the choice of the error tag, so it is cleared only after the
    // write.
    Write("=======> 소켓 연결 해제|%s|Code=%d|Error=%s", {FPlace(), ACloseCode, FLastError},
          !FLastError.empty());
    FLastError.clear();
}

// ---- TClientChannel ----

void TClientChannel::Add(const std::string& AChannelId) {
    if (!FDic.insert(AChannelId).second) return;
    FList.push_back(AChannelId);
    if (OnChange) OnChange(AChannelId, TClientChannelChangeAction::caAdd);
}

void TClientChannel::Remove(const std::string& AChannelId) {
    for (size_t i = 0; i < FList.size(); ++i) {
        if (FList[i] == AChannelId) {
            RemoveAt(i);
            return;
        }
    }
}

void TClientChannel::RemoveAt(size_t AIndex) {
    // Copied because the erase destroys the entry. OnChange comes last, so its handler finds the
    // id gone from both containers.
    const std::string id = FList[AIndex];
    FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(AIndex));
    FDic.erase(id);
    if (OnChange) OnChange(id, TClientChannelChangeAction::caRemove);
}

void TClientChannel::Clear() {
    while (!FList.empty()) RemoveAt(FList.size() - 1);
}

void TClientChannel::Iterate(const TClientChannelIterate& AIter) {
    bool stop = false;
    if (FOnFailure == TIterateFailure::ifRaise) {
        // The walk runs over a copy, so an iterator may change the registry; an id it removes
        // meanwhile is still visited.
        const std::vector<std::string> ids = FList;
        for (auto it = ids.rbegin(); it != ids.rend() && !stop; ++it) AIter(*it, stop);
        return;
    }
    for (size_t i = FList.size(); i-- > 0 && !stop;) {
        if (i >= FList.size()) continue;  // the iterator removed entries
        const std::string id = FList[i];
        try {
            AIter(id, stop);
        } catch (...) {
            // The iterator may have removed entries before raising; without this check another
            // channel, shifted to this index, would be dropped.
            if (i < FList.size() && FList[i] == id) RemoveAt(i);
        }
    }
}

}  // namespace varnok
