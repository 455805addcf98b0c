#pragma once
// The market-data session: the data-server link (ProtoClient's TWSClient) and the broker link
// "MainMQ" (MQTTClient), the data-server login (290 answered by 292), the session start after a
// successful login, the request sequence after every stock list, the session's timers and daily
// schedules, the connection state for the screens, and the terms on which the program ends (the
// server's kick-out, a lasting loss of the data server, midnight, a change of date).
//
// Both links hand every data frame straight to the data command dispatch (DataDispatch(), connected at
// creation); the dispatch calls back into the core for what the core does itself (the login answer,
// the kick-out, the request sequence, the server's end of the program).
//
// The data server knows a connection's user by the login made on it, and a new connection carries none.
// So at every connect, before what waited for the link goes: a login that went on the lost connection
// unanswered goes again; failing one, a session that has logged in logs in again with the user's
// login, without forcing out another session of the user. Its answer is told as any login's (the boxes
// of a refusal) but asks for nothing that follows the user's first login.
//
// Everything runs on the main thread. Message boxes go through MyMessageDlg() and the end of the
// program through AppExit(), which the shell installs and tests replace. All intervals come from
// TClientCoreTimings.

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Core.h"
#include "foundation/JsonRW.h"
#include "foundation/LoginTypes.h"
#include "foundation/MessageManager.h"
#include "sessions/DataWebSocketClient.h"

namespace varnok {

class TMQTTClientBase;
class TScheduledEvent;
class TStockThemesCalcTimer;

struct TClientCoreTimings {
    // The program ends after the data server has been unreachable this long.
    int TerminateMs = 300000;
    // The spacing of the five steps of the request sequence.
    int ReqSequenceMs = 250;
    // The morning reload of the stock list waits R units after 08:30, R drawn once from 0 to
    // LoadStockItemsMaxR.
    int LoadStockItemsUnitMs = 1000;
    int LoadStockItemsMaxR = 599;
    // The advertisement file: first load after creation, then every LoadPcAdMs.
    int LoadPcAdFirstMs = 10000;
    int LoadPcAdMs = 3600000;
    // The self-closing boxes.
    uint32_t DateChangedBoxMs = 5000;
    // The data-server link's own connect time-out, keep-alive and reconnection.
    TWebSocketTimings WebSocket;
    // MainMQ's watchdog (restart of a lost or refused connection).
    int MQTTWatchDogMs = 5000;
};

class TClientCore {
  public:
    static constexpr const char* kClientVer = "1.14.6.0";
    static constexpr int32_t kDeviceTypePC = 1;

    explicit TClientCore(const TClientCoreTimings& ATimings = {});
    ~TClientCore();
    TClientCore(const TClientCore&) = delete;
    TClientCore& operator=(const TClientCore&) = delete;

    bool Active() const { return FActive; }
    void SetActive(bool AValue);
    // Activates the data-server link (MainMQ waits for the session start).
    void Start();
    // Deactivates both links and detaches the core from MainMQ.
    void Stop();

    bool IsStockItemsReceived() const { return FIsStockItemsReceived; }
    const TLoginReqWS& LoginReq() const { return FLoginReq; }
    const TLoginRespWS& LoginResp() const { return FLoginResp; }
    const std::string& ClientGuid() const { return FClientGuid; }
    bool WasLoggedIn() const { return FWasLoggedIn; }
    bool WasConnected() const { return FWasConnected; }
    // A login of the user's (not the session's own login again) whose answer is still to come: it waits
    // for the link, or went and is unanswered.
    bool LoginAnswerAwaited() const;
    // The logged-in user's id; empty before a successful login.
    const std::string& UserId() const { return FLoginResp.LoginId; }
    const TClientCoreTimings& Timings() const { return FTimings; }
    // The delay of the morning reload after 08:30, drawn at creation.
    int LoadStockItemsDelayMs() const { return FLoadStockItemsTimer.interval(); }

    // --- requests ---
    void SendLoginReq(const std::string& ALoginId, const std::string& ALoginPwd, bool AForceLogin);
    void SendLoginReq(const TLoginReqWS& ALoginReq);
    void SendForceLoginReq();
    void SendReLoginReq();
    void SendReqTime(TDateTime ALocalDT);
    // [AMainCmd, data] as compact text on the data-server link; swallows every failure.
    void SendCmd(int32_t AMainCmd, const TJson& ADataJA);
    // The stock list (26).
    void LoadStockItems();
    void ReconnectMQTTClient(int ADelayMS);

    // After a successful login: the stock list, MainMQ and the account server's primary data.
    void StartSession();
    void StartReqSequence();
    void StopReqSequence();
    bool ReqSequenceRunning() const { return FReqSequenceTimer.isActive(); }
    int ReqSequence() const { return FReqSequence; }

    // --- what the dispatch hands back to the core ---
    // 292: the answer to the login.
    void ProcessLoginResp(const TJson& ADataJA);
    // 294: the same user logged in on another device.
    void ProcessKickout();

    // --- timers and schedules (the loop runs them; tests may call them directly) ---
    void ProcessReqSequence();
    void DoTerminateTimer();
    void DoLoadStockItemsTimer();
    void DoLoadPcAdTimer();
    void DoLoadStockItemsScheduledEvent();
    void DoTerminateAppScheduledEvent();
    void DoCheckDateScheduledEvent();
    void DoCalcSearchKeywordHistoryItemsScheduledEvent();
    void RequestPcAdData();
    void RequestKWFilterStockItems();
    void SubscribeKWFilterStocks();

    bool TerminateTimerActive() const { return FTerminateTimer.isActive(); }
    int TerminateTimerRemainingMs() const { return FTerminateTimer.remainingTime(); }
    bool LoadStockItemsTimerActive() const { return FLoadStockItemsTimer.isActive(); }
    int LoadPcAdInterval() const { return FLoadPcAdTimer.interval(); }

  private:
    void ConfigureDataServerLink();
    void ConfigureMainMQ();
    void ConnectDataDispatch();
    void InstallStores();
    void CreateTimers();
    void AddSchedules();
    void SubscribeMessages();

    void DoClientConnnect();
    void DoClientDisconnect();
    void DoMQTTConnect(TMQTTClientBase& ASender);
    void DoMQTTDisconnect(TMQTTClientBase& ASender);
    void SendConnectionState();
    bool KWFilterListsLoaded() const;
    // The connection is up: the server is told who the user is before anything waiting goes.
    void LogInOnConnect();
    void ShowInformation(const std::string& AMsg);

    TClientCoreTimings FTimings;
    bool FActive = false;
    bool FWasConnected = false;
    bool FIsStockItemsRequeted = false;
    TDateTime FCreateTime = 0;
    bool FIsStockItemsReceived = false;
    TLoginRespWS FLoginResp;
    std::string FClientGuid;
    TLoginReqWS FLoginReq;
    bool FWasLoggedIn = false;
    // The user's login awaiting its answer, and whether it went on the connection (which may lose it)
    // rather than waiting for the link.
    std::optional<TLoginReqWS> FLoginAwaited;
    bool FLoginOnLink = false;
    // The session's login made again on a new connection, until it succeeds or is refused for good.
    bool FLoggingInAgain = false;
    std::unique_ptr<TStockThemesCalcTimer> FCalcStockThemesTimer;
    QTimer FTerminateTimer;
    QTimer FLoadStockItemsTimer;
    QTimer FLoadPcAdTimer;
    int32_t FReqSequence = 0;
    QTimer FReqSequenceTimer;
    bool FMQTTWasConnected = false;
    bool FIsKWFilterStockItemsRequested = false;
    bool FIsKWFilterStockSubscribed = false;

    std::vector<std::shared_ptr<TScheduledEvent>> FSchedules;
    std::vector<TMessageSubscription> FSubscriptions;
    // Settles the first-connect step queued by a connect once the core has gone.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The process-wide session, created (inactive) on the first call and freed before the application
// object goes.
TClientCore& ClientCore();

}  // namespace varnok
