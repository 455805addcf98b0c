#pragma once
// The one owner of the Kyobo CommAgent control: it makes the control, relays the control's four events
// to the request manager and the realtime receiver first and then to the session's hooks, polls the
// connection, and runs the small workers that deal with the broker program's own windows (the login
// dialog filler, the notice-window closer, the update-prompt watcher). Main thread only, apart from
// those workers, which touch nothing but the broker's windows and queue their one result to the main
// loop.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kyobo/KyoboControl.h"
#include "windows/WindowSet.h"

namespace varnok::kyobo {

using platform::kyobo::TFidRows;
using platform::kyobo::TKyoboCommAgent;

// Realtime types of the control.
constexpr int kRealS00 = 20, kRealS01 = 21, kRealS31 = 151, kRealS40 = 160, kRealS42 = 162, kRealS43 = 163,
              kRealLoginDefault = 44;

// The realtime manager: it sees every realtime record before the session's hook does.
class IKyoboRealDataReceiver {
  public:
    virtual ~IKyoboRealDataReceiver() = default;
    virtual void ProcessResponse(const std::string& AStockCode, int ARealType,
                                 const std::string& ARealData) = 0;
};

class TCustomCommAgent {
  public:
    using TReceiveLogInYNEvent = std::function<void(const void* ASender, int nLogInYN)>;
    using TReceiveTrDataEvent = std::function<void(const void* ASender, int nRqID, const std::string& sTrCode,
                                                   const std::string& sData, int nDataLength,
                                                   const std::string& sPreNext, const std::string& sErrorCode,
                                                   const std::string& sMessage, const std::string& sSplmMsg)>;
    using TReceiveFidDataEvent = std::function<void(
        const void* ASender, int nRqID, const std::string& sTrCode, const TFidRows& pVarData,
        const std::string& sPreNext, const std::string& sPreNextString, const std::string& sErrorCode,
        const std::string& sMsg)>;
    using TReceiveRealDataEvent = std::function<void(const void* ASender, const std::string& sJongmokCode,
                                                     int nRealType, const std::string& sRealData)>;
    using TNotifyEvent = std::function<void(const void* ASender)>;
    // The workers' pauses; tests put shorter ones in. The workers look at their stop flag after each.
    using TSleep = std::function<void(int AMs)>;

    // How long the login filler looks for the dialog and for its edit box before it gives up.
    static constexpr int kLoginFillerLooks = 120;  // every 500 ms: one minute
    static constexpr int kNoticeCloserSeconds = 180;

    TCustomCommAgent();
    ~TCustomCommAgent();
    TCustomCommAgent(const TCustomCommAgent&) = delete;
    TCustomCommAgent& operator=(const TCustomCommAgent&) = delete;

    // The control, made on the first call from the configuration "Kyobo/exchange.json" of the base
    // folder (or the text given with SetConfigText); the connection poll runs from then on.
    TKyoboCommAgent& CommAgent();
    bool HasCommAgent() const { return FCommAgent != nullptr; }
    // The configuration the control is made from, instead of the file (before the first CommAgent).
    void SetConfigText(std::string AText) { FConfigText = std::move(AText); }

    void Login();
    void AutoLoginByUI(const std::string& AUserId, const std::string& AUserPwd, const std::string& ACertPwd);
    void CloseOpenApiNoticeWindow();
    void CreateCheckOpenApiUpdateThread();
    void FreeCheckOpenApiUpdateThread();
    bool CheckOpenApiUpdate();

    int GetAccountList(std::vector<std::string>* AAccountList);
    std::string GetAccInfo(const std::string& AAcctNo, int AInfoType);
    std::string GetAcctName(const std::string& AAcctNo) { return GetAccInfo(AAcctNo, 2); }
    std::string GetLoginInfo(const std::string& AKey);
    std::string GetLoginUserId() { return GetLoginInfo("USER_ID"); }
    std::string GetLoginAccName() { return GetLoginInfo("USER_NAME"); }
    std::string GetMarketGB(const std::string& AStockCode);
    static std::string GetShortCode(const std::string& AFullCode);

    std::string FidQueryKeyPart(const std::string& AFidNum, const std::string& AValue);
    int FidSimpleQueryMake(std::string& AQuery, const std::string& AKey,
                           const std::vector<std::string>& AFidList);
    int FidArrayQueryMake(std::string& AQuery, const std::string& AKey,
                          const std::vector<std::string>& AFidList, const std::string& APreNextString,
                          int APreNext, int ARequestCount);
    int CommRqData(const std::string& sTrCode, const std::string& sInputData, int nLength, int bEncrypt,
                   int bPublic, int nPrevNext, const std::string& sDestination, const std::string& sScreenNo);
    int CommFidData(const std::string& sInputData, int nLength, const std::string& sScreenNo);
    int RequestFID(std::string& AQuery, const std::string& AKey, const std::vector<std::string>& AFidList);

    int SetBroad(const std::string& AStockCode, int ARealType);
    int RemoveBroad(const std::string& AStockCode, int ARealType);
    void RegisterStockS00_Chekyeol(const std::string& AItemCode) { SetBroad(AItemCode, kRealS00); }
    void UnRegisterStockS00_Chekyeol(const std::string& AItemCode) { RemoveBroad(AItemCode, kRealS00); }
    void RegisterStockS01_Hoga(const std::string& AItemCode) { SetBroad(AItemCode, kRealS01); }
    void UnRegisterStockS01_Hoga(const std::string& AItemCode) { RemoveBroad(AItemCode, kRealS01); }
    void RegisterS31(bool AIsRegister);
    void RegisterS40(bool AIsRegister);
    void RegisterS42(bool AIsRegister);
    void RegisterS43(bool AIsRegister);
    // The registrations every login makes: the user's three order notices, the market status and
    // the login's own feed.
    void StartDefaultRealCodes();

    bool IsCommAgentConnected() const;
    void RemoveCommAgentParent() {}
    void FreeCommAgent();

    // One look at the connection state (the poll timer runs it every second).
    void PollConnection();
    void SetRealDataReceiver(IKyoboRealDataReceiver* AReceiver) { FRealDataReceiver = AReceiver; }
    // The desktop the broker program's windows show on (the control's and the workers').
    platform::TWindowSet& Desktop() { return *FDesktop; }
    void SetSleep(TSleep ASleep);
    // Workers that have not ended yet.
    int RunningWorkers();

    bool IsLoggedIn() const { return FIsLoggedIn; }
    const std::string& UserId() const { return FUserId; }
    const std::string& UserName() const { return FUserName; }
    bool IsConnected() const { return FIsConnected; }

    TReceiveLogInYNEvent OnReceiveLogInYN;
    TReceiveFidDataEvent OnReceiveFidData;
    TReceiveTrDataEvent OnReceiveTrData;
    TReceiveRealDataEvent OnReceiveRealData;
    TNotifyEvent OnConnect;
    TNotifyEvent OnDisconnect;

  private:
    struct TWorker {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Stop = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<std::atomic<bool>> Done = std::make_shared<std::atomic<bool>>(false);
    };

    void DoLogIn(int nLogInYN);
    void DoTrData(int nRqID, const std::string& sTrCode, const std::string& sData, int nDataLength,
                  const std::string& sPreNext, const std::string& sErrorCode, const std::string& sMessage,
                  const std::string& sSplmMsg);
    void DoFidData(int nRqID, const std::string& sTrCode, const TFidRows& pVarData,
                   const std::string& sPreNext, const std::string& sPreNextString,
                   const std::string& sErrorCode, const std::string& sMsg);
    void DoRealData(const std::string& sJongmokCode, int nRealType, const std::string& sRealData);

    // Pauses a worker; false when it must stop.
    bool Pause(const std::atomic<bool>& AStop, int AMs);
    void StartWorker(std::function<void(const std::atomic<bool>&)> ABody, bool AIsUpdateWatcher);
    void StopWorker(TWorker& AWorker);
    void FillLoginDialog(const std::atomic<bool>& AStop, const std::string& AUserId,
                         const std::string& AUserPwd, const std::string& ACertPwd);
    void OnUpdatePromptSeen();

    std::shared_ptr<platform::TWindowSet> FDesktop = std::make_shared<platform::TWindowSet>();
    std::unique_ptr<TKyoboCommAgent> FCommAgent;
    std::string FConfigText;
    bool FIsLoggedIn = false;
    std::string FUserId, FUserName;
    bool FIsConnected = false;
    IKyoboRealDataReceiver* FRealDataReceiver = nullptr;
    QTimer FCheckConnTimer;
    // The main thread's end of the workers' queued calls; gone with the host, so nothing arrives late.
    std::unique_ptr<QObject> FMainContext = std::make_unique<QObject>();

    std::mutex FSleepLock;
    std::condition_variable FSleepWake;
    TSleep FSleep;
    std::mutex FWorkersLock;
    std::vector<TWorker> FWorkers;
    TWorker FCheckOpenApiUpdateThread;
    bool FUpdateWatcherRunning = false;
};

// The process-wide host, made on first use.
TCustomCommAgent& CustomCommAgent();

}  // namespace varnok::kyobo
