#pragma once
// The one host of the Kiwoom Securities OpenAPI control in the program. It owns the control (made on
// first use), routes the control's nine events to typed events of its own, packs every order and
// balance notice into a JSON object keyed by FID, keeps the login information, gives the Korean texts
// of the control's return codes, fills the broker's login window from a helper thread and watches for
// the broker's version-update dialog. The request queue, the realtime registration and the Kiwoom
// session reach the control only through this host. Main thread only, except the two helper threads.

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "broker/kiwoom/KHCodes.h"
#include "broker/kiwoom/KHWindowThreads.h"
#include "foundation/JsonRW.h"
#include "kiwoom/KHOpenAPI.h"

namespace varnok::kiwoom {

using TKHOpenAPI = platform::kiwoom::TKHOpenAPI;

struct TKHLoginInfo {
    int32_t AccountCnt = 0;
    std::string AccNoList, UserId, UserName;
    int32_t KeyBSecGB = 0, FireWSecGB = 0;
    TJson ToJson() const;
};

class TKHOpenApiLib;
using TKHNotifyEvent = std::function<void(TKHOpenApiLib* ASender)>;
using TKHOpenApiLibReceiveTrData = std::function<void(
    TKHOpenApiLib* ASender, const std::string& sScrNo, const std::string& sRQName, const std::string& sTrCode,
    const std::string& sRecordName, const std::string& sPrevNext, int nDataLength,
    const std::string& sErrorCode, const std::string& sMessage, const std::string& sSplmMsg)>;
using TKHOpenApiLibReceiveRealData =
    std::function<void(TKHOpenApiLib* ASender, const std::string& sRealKey, const std::string& sRealType,
                       const std::string& sRealData)>;
using TKHOpenApiLibReceiveMsg =
    std::function<void(TKHOpenApiLib* ASender, const std::string& sScrNo, const std::string& sRQName,
                       const std::string& sTrCode, const std::string& sMsg)>;
// AJO lives only during the call: a handler copies what it keeps.
using TKHOpenApiLibReceiveChejanData =
    std::function<void(TKHOpenApiLib* ASender, const std::string& sGubun, int nItemCnt,
                       const std::string& sFIdList, const TJson& AJO)>;
using TKHOpenApiLibReceiveInvestRealData =
    std::function<void(TKHOpenApiLib* ASender, const std::string& sRealKey)>;
using TKHOpenApiLibReceiveRealCondition =
    std::function<void(TKHOpenApiLib* ASender, const std::string& sTrCode, const std::string& strType,
                       const std::string& strConditionName, const std::string& strConditionIndex)>;
using TKHOpenApiLibReceiveTrCondition =
    std::function<void(TKHOpenApiLib* ASender, const std::string& sScrNo, const std::string& strCodeList,
                       const std::string& strConditionName, int nIndex, int nNext)>;
using TKHOpenApiLibReceiveConditionVer =
    std::function<void(TKHOpenApiLib* ASender, int lRet, const std::string& sMsg)>;
using TKHOpenApiLibLoginSuccess = std::function<void(TKHOpenApiLib* ASender)>;
using TKHOpenApiLibLoginFail = std::function<void(int AErrCode, const std::string& AErrText)>;
using TKHOpenApiLibRealtimeEvent = std::function<void(const std::string& AItemCode)>;
using TKHOpenApiLibMarketStatusTextEvent =
    std::function<void(const std::string& ARealKey, const std::string& ARealData)>;
using TKHOpenApiLibIncorrectPasswordEvent = std::function<void(const std::string& AMsg)>;
using TKHOpenApiLibAccounts = std::function<void(const std::string& AAcctNo, const std::string& AAcctName,
                                                 const std::string& ANickName)>;
using TKHOpenApiLibStocks = std::function<void(const std::string& ACode, const std::string& AName,
                                               const std::string& AStdCode, const std::string& AMarket)>;
// What the request queue installs to see every TR reply first, and to be freed with the host.
using TKHRequestQueueResponse = std::function<void(
    const std::string& sScrNo, const std::string& sRQName, const std::string& sTrCode,
    const std::string& sRecordName, const std::string& sPrevNext, int nDataLength,
    const std::string& sErrorCode, const std::string& sMessage, const std::string& sSplmMsg)>;

class TKHOpenApiLib {
  public:
    // The process-wide host, made on first use; making it starts the update watcher.
    static TKHOpenApiLib& Instance();
    // Out of reach (ContextExisting gives null) from the moment its context starts ending it, so that
    // a thread asking for it meanwhile never gets a half-destroyed object.
    static constexpr bool kHiddenWhileEnding = true;

    TKHOpenApiLib();
    virtual ~TKHOpenApiLib();
    TKHOpenApiLib(const TKHOpenApiLib&) = delete;
    TKHOpenApiLib& operator=(const TKHOpenApiLib&) = delete;

    // ---- the control's events ----
    virtual void DoReceiveTrData(const std::string& sScrNo, const std::string& sRQName,
                                 const std::string& sTrCode, const std::string& sRecordName,
                                 const std::string& sPrevNext, int nDataLength, const std::string& sErrorCode,
                                 const std::string& sMessage, const std::string& sSplmMsg);
    virtual void DoReceiveRealData(const std::string& sRealKey, const std::string& sRealType,
                                   const std::string& sRealData);
    virtual void DoReceiveMsg(const std::string& sScrNo, const std::string& sRQName,
                              const std::string& sTrCode, const std::string& sMsg);
    virtual void DoReceiveChejanData(const std::string& sGubun, int nItemCnt, const std::string& sFIdList);
    virtual void DoEventConnect(int nErrCode);
    virtual void DoReceiveInvestRealData(const std::string& sRealKey);
    virtual void DoReceiveRealCondition(const std::string& sTrCode, const std::string& strType,
                                        const std::string& strConditionName,
                                        const std::string& strConditionIndex);
    virtual void DoReceiveTrCondition(const std::string& sScrNo, const std::string& strCodeList,
                                      const std::string& strConditionName, int nIndex, int nNext);
    virtual void DoReceiveConditionVer(int lRet, const std::string& sMsg);
    virtual void ProcessConnected();
    virtual void ProcessConnectFailed() {}

    // ---- calls to the control ----
    TKHOpenAPI& GetKHOpenApi();
    bool HasControl() const { return FKHOpenApi != nullptr; }
    void Login();
    int CommRqData(const std::string& ARQName, const std::string& ATRCode, int APrevNext,
                   const std::string& AScreenNo);
    void SetInputValue(const std::string& AID, const std::string& AValue);
    std::string GetCommData(const std::string& ATRCode, const std::string& ARecordName, int AIndex,
                            const std::string& AItemName);
    int32_t GetCommDataI(const std::string& ATRCode, const std::string& ARecordName, int AIndex,
                         const std::string& AItemName);
    int64_t GetCommDataL(const std::string& ATRCode, const std::string& ARecordName, int AIndex,
                         const std::string& AItemName);
    double GetCommDataF(const std::string& ATRCode, const std::string& ARecordName, int AIndex,
                        const std::string& AItemName);
    int GetRepeatCnt(const std::string& ATRCode, const std::string& ARecordName);
    std::string GetCommRealData(const std::string& AItemCode, int AFID);
    int64_t GetCommRealDataI(const std::string& AItemCode, int AFID);
    double GetCommRealDataF(const std::string& AItemCode, int AFID);
    std::string GetChejanData(int AFID);
    int32_t GetChejanDataI(int AFID);
    int64_t GetChejanDataL(int AFID);
    double GetChejanDataF(int AFID);
    std::string SetChejanData(TJson& AJO, int AFID);
    int32_t SetChejanDataI(TJson& AJO, int AFID);
    int64_t SetChejanDataL(TJson& AJO, int AFID);
    double SetChejanDataF(TJson& AJO, int AFID);
    // A quantity: stored as a whole number when its text is one, else as the text.
    void SetChejanDataQ(TJson& AJO, int AFID);
    int SendOrder(const std::string& sRQName, const std::string& sScreenNo, const std::string& sAccNo,
                  int nOrderType, const std::string& sCode, int nQty, int nPrice, const std::string& sHogaGB,
                  const std::string& sOrgOrderNo);
    int SendOrderCredit(const std::string& sRQName, const std::string& sScreenNo, const std::string& sAccNo,
                        int nOrderType, const std::string& sCode, int nQty, int nPrice,
                        const std::string& sHogaGB, const std::string& sCreditGB,
                        const std::string& sLoanDate, const std::string& sOrgOrderNo);
    void SetRealRegItemCode(const std::string& AItemCodeListText, const std::string& AScreenNo,
                            const std::string& AFIDListText);
    std::string KOAFunctions(const std::string& AFuncName, const std::string& AParam);
    bool IsMockServer();
    bool GetIsConnected();
    std::string GetItemName(const std::string& AItemCode);
    int32_t GetMasterLastPrice(const std::string& AItemCode);
    TMarketType GetMarketType(const std::string& AItemCode);
    static std::string GetSimpleItemCode(const std::string& AItemCode);
    static std::string GetErrorText(int AErrCode);
    void LoadLoginInfo();
    void LoadAccounts(const TKHOpenApiLibAccounts& AIter);
    void LoadStocks(const TKHOpenApiLibStocks& AIter);
    void LoadFOBasisAssetList();
    void LoadFutures() {}
    void AutoLoginByUI(const std::string& AUserId, const std::string& AUserPwd, const std::string& ACertPwd,
                       bool AAutoLogin, bool AForceRealServer);
    // The control has no window of its own here: nothing to bring forward.
    void CheckHiddenForm() {}
    void ProcessIncorrectPassword(const std::string& AMsg) { RaiseIncorrectPassword(AMsg); }
    void CreateCheckOpenApiUpdateThread();
    bool CheckOpenApiUpdate();
    void FreeCheckOpenApiUpdateThread();

    // ---- state ----
    const TKHLoginInfo& LoginInfo() const { return FLoginInfo; }
    // The desktop the control shows its windows in and the helper threads work on.
    const std::shared_ptr<platform::TWindowSet>& Desktop() const { return FDesktop; }
    bool AutoFillRunning() const { return FAutoFillThread != nullptr; }
    bool UpdateWatcherRunning() const { return FCheckOpenApiUpdateThread != nullptr; }
    // The helper threads' clock (tests put a fake in place before starting them).
    void SetThreadClock(std::shared_ptr<IKHThreadClock> AClock);

    // ---- events ----
    TKHNotifyEvent OnConnected, OnDisconnected;
    TKHOpenApiLibReceiveChejanData OnReceiveChejanData;
    TKHOpenApiLibReceiveInvestRealData OnReceiveInvestRealData;
    TKHOpenApiLibReceiveTrCondition OnReceiveTrCondition;
    TKHOpenApiLibReceiveRealCondition OnReceiveRealCondition;
    TKHOpenApiLibReceiveConditionVer OnReceiveConditionVer;
    TKHOpenApiLibReceiveMsg OnReceiveMsg;
    TKHOpenApiLibReceiveRealData OnReceiveRealData;
    TKHOpenApiLibReceiveTrData OnReceiveTrData;
    TKHOpenApiLibLoginSuccess OnLoginSuccess;
    TKHOpenApiLibLoginFail OnLoginFail;
    TKHOpenApiLibRealtimeEvent OnRealtimeChekyeol, OnRealtimeHoga;
    TKHOpenApiLibMarketStatusTextEvent OnRealtimeMarketStatusText;
    TKHOpenApiLibIncorrectPasswordEvent OnIncorrectPassword;
    // Installed by the request queue.
    TKHRequestQueueResponse RequestQueueResponse;
    std::function<void()> FreeRequestQueue;

  protected:
    virtual void RaiseReceiveTrData(const std::string& sScrNo, const std::string& sRQName,
                                    const std::string& sTrCode, const std::string& sRecordName,
                                    const std::string& sPrevNext, int nDataLength,
                                    const std::string& sErrorCode, const std::string& sMessage,
                                    const std::string& sSplmMsg);
    virtual void RaiseReceiveRealData(const std::string& sRealKey, const std::string& sRealType,
                                      const std::string& sRealData);
    virtual void RaiseReceiveMsg(const std::string& sScrNo, const std::string& sRQName,
                                 const std::string& sTrCode, const std::string& sMsg);
    virtual void RaiseReceiveChejanData(const std::string& sGubun, int nItemCnt, const std::string& sFIdList,
                                        const TJson& AJO);
    virtual void RaiseLoginSuccess();
    virtual void RaiseLoginFail(int AErrCode, const std::string& AErrText);
    virtual void RaiseRealtimeChekyeol(const std::string& AItemCode);
    virtual void RaiseRealtimeHoga(const std::string& AItemCode);
    virtual void RaiseRealtimeMarketStatusText(const std::string& ARealKey, const std::string& ARealData);
    virtual void RaiseIncorrectPassword(const std::string& AMsg);

  private:
    void StopAutoFillThread();
    void LoadCodeMaster();
    std::vector<std::string> MarketCodes(const std::string& AMarket);

    std::unique_ptr<QObject> FContext;  // queued steps of the helper threads die with the host
    std::shared_ptr<platform::TWindowSet> FDesktop;
    std::unique_ptr<TKHOpenAPI> FKHOpenApi;
    std::unique_ptr<TKHAutoFillThread> FAutoFillThread;
    std::vector<std::unique_ptr<TKHAutoFillThread>> FStoppedFillThreads;
    TKHLoginInfo FLoginInfo;
    std::unique_ptr<TKHCheckUpdateThread> FCheckOpenApiUpdateThread;
    std::shared_ptr<IKHThreadClock> FThreadClock;
};

// The host, made on first use.
inline TKHOpenApiLib& KHOpenApiLib() {
    return TKHOpenApiLib::Instance();
}

}  // namespace varnok::kiwoom
