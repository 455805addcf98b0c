#pragma once
// The program's one session with the Vuzizu Securities library: initialises it, logs in to the
// real-trading or mock-trading server, receives the library's messages through its sink, hands request
// answers and errors to the queue, keeps the market status and loads accounts and stocks.
//
// The library calls the sink on its own thread; the sink runs the message on the main thread and makes
// the library's thread wait for it. Unloading closes the sink first, so a waiting thread returns and
// later messages are dropped: unloading never waits on a message that waits on the main thread.

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "broker/LibTypes.h"
#include "broker/vuzizu/Requests.h"
#include "broker/vuzizu/VuzizuApi.h"
#include "foundation/JsonRW.h"

namespace varnok::vuzizu {

// The session's market status (not the foundation's type of the same name).
enum class TMarketStatus : uint8_t { msNone, msOpened, msSHogaTime, msClosed };
enum class TStockMarketType : uint8_t { smKospi, smKosdaq };
enum class TOrderReqType : uint8_t { ortMesu, ortMedo, ortModify };

// The broker's two servers.
inline constexpr const char* kVuzizuRealHost = "openapi.vuzizu.com";
inline constexpr const char* kVuzizuMockHost = "mockapi.vuzizu.com";
// Messages of the library, numbered from the start id 2024.
constexpr int kVuzizuStartMsgId = 2024;
constexpr uint32_t WMU_RECEIVE_SYSTEM_MESSAGE = 2026;
constexpr uint32_t WMU_LOGIN = 2027;
constexpr uint32_t WMU_LOGOUT = 2028;
constexpr uint32_t WMU_REQUEST_ERROR = 2029;
constexpr uint32_t WMU_REQUEST_DATA = 2030;
constexpr uint32_t WMU_REALTIME_DATA = 2031;

struct TUserInfo {
    std::string UserId, UserPwd, CertPwd;
    bool IsSimul = false;
    bool IsCertLogin = false;
};

struct TInitInfo {
    std::string HtsServerUrl;
    std::string DllPath;  // ends with "/"
};

struct TLoginResult {
    bool LoginSuccess = false;
    bool LoginFailTimeOut = false;
    std::string LoginFailMsg;
    void Clear() { *this = {}; }
    void Update(bool ALoginSuccess, bool ALoginFailTimeOut, const std::string& ALoginFailMsg) {
        LoginSuccess = ALoginSuccess;
        LoginFailTimeOut = ALoginFailTimeOut;
        LoginFailMsg = ALoginFailMsg;
    }
};

struct TAutoRegInfo {
    std::string AutoID, StockCode;
};

using TVuzizuLoginEvent =
    std::function<void(bool AIsLoginSuccess, bool AIsLoginFailTimeOut, const std::string& ALoginFailMsg)>;
using TMarketStatusChagnedEvent =
    std::function<void(TMarketStatus ANewMarketStatus, TMarketStatus AOldMarketStatus)>;
using TVuzizuLibSystemMessage = std::function<void(const std::string& AMessageText)>;
using TVuzizuLibErrorMessage = std::function<void(int AErrCode, const std::string& AErrText)>;
using TNotifyEvent = std::function<void()>;
using TVuzizuLibIterateAccounts =
    std::function<void(const std::string& AAccount, const std::string& AName, const std::string& ANickname)>;
using TVuzizuLibIterateStocks = std::function<void(const std::string& ACode, const std::string& AName,
                                                   const std::string& AJang, const std::string& AStdCode)>;
using TNewsEvent = std::function<void(const std::string& AStockCode, const TJson& ANewsJO)>;
using TVuzizuLibRealtimeAcctChanged =
    std::function<void(const std::string& AAcctId, const std::string& AGubun)>;
using TVuzizuLibRealtimeAcctCheChanged =
    std::function<void(int AOrderNo, int AOrderGubun, const std::string& AOrderText, const TJson& AJO)>;
using TVuzizuLibRealtimeChekyeolEvent = std::function<void(const std::string& AItemCode, const TJson& AJO)>;
using TVuzizuLibRealtimeMyChekyeolEvent = std::function<void(const std::string& AItemCode, const TJson& AJO)>;
using THogaLinesChangeEvent = std::function<void(const std::shared_ptr<THogaLines>& AHogaLines)>;
using TVuzizuLibIterateFutures = std::function<void(const std::string& A1, const std::string& A2,
                                                    const std::string& A3, const std::string& A4)>;

struct TSinkState;

class TVuzizuLib {
  public:
    TVuzizuLib();
    ~TVuzizuLib();
    TVuzizuLib(const TVuzizuLib&) = delete;
    TVuzizuLib& operator=(const TVuzizuLib&) = delete;

    // ---- library ----
    void Init(const std::string& AHtsServerUrl, const std::string& ADllPath);
    void Init();
    bool CheckInit(bool AForce);
    void UnloadLib();
    void InitLibCompCode(int ALibCompCode) { FLibCompCode = ALibCompCode; }
    void Restart() { VuzizuApi().Restart(); }

    // ---- login and requests ----
    bool Login(const std::string& AUserId, const std::string& AUserPwd, const std::string& ACertiPwd,
               bool AIsSimul, bool ACertLoginEnabled);
    bool SendRequest(TRequest* ARequest, int ANextReqId, TSendErrType& ASendErrorType);

    // ---- field getters of the answer being handled ----
    int32_t GetTRFieldLongEx(const std::string& D, const std::string& B, const std::string& F, int I);
    int64_t GetTRFieldLong64Ex(const std::string& D, const std::string& B, const std::string& F, int I);
    double GetTRFieldDoubleEx(const std::string& D, const std::string& B, const std::string& F, int I);
    float GetTRFieldFloatEx(const std::string& D, const std::string& B, const std::string& F, int I);
    uint16_t GetTRFieldWordEx(const std::string& D, const std::string& B, const std::string& F, int I);
    uint8_t GetTRFieldByteEx(const std::string& D, const std::string& B, const std::string& F, int I);
    uint8_t GetTRFieldAttrEx(const std::string& D, const std::string& B, const std::string& F, int I);
    std::string GetTRFieldStringEx2(const std::string& D, const std::string& B, const std::string& F, int I);
    std::string GetTRFieldStringEx(const std::string& D, const std::string& B, const std::string& F,
                                   int ASize, int I);

    // ---- master data ----
    void LoadAccounts(const TVuzizuLibIterateAccounts& AIter);
    void LoadStocks(const TVuzizuLibIterateStocks& AIter);
    void LoadFutures(const TVuzizuLibIterateFutures& AIter);
    std::string GetStockName(const std::string& AStockCode) const;
    std::string GetStockCode(const std::string& AStkName) const {
        return TVuzizuApi::MyStkNameToStocCode(AStkName);
    }
    std::string GetJang(const std::string& AStockCode) const;
    uint8_t GetJangCode(const std::string& AStockCode) const;
    bool IsETF(const std::string& AItemCode);
    bool IsValidAccount(const std::string& AAccId, const std::string& AAccPwd);
    static TVIType GetVIType(int AValue);
    static TDongsiType GetDongsiType(int AValue);
    // A time of day from the library's "HHMMSS" (or "HH:MM:SS") text; 0 when it is none.
    static TDateTime TimeOfDayText(const std::string& AText);

    // ---- feeds ----
    bool RegisterAuto(const std::string& AAutoId, const std::string& AStockCode);
    bool RegisterAuto70() { return RegisterAuto("70", ""); }
    bool RegisterAuto74() { return RegisterAuto("74", ""); }
    bool RegisterAuto78() { return RegisterAuto("78", ""); }
    bool RegisterAuto1B() { return RegisterAuto("1b", ""); }
    bool RegisterAuto11(const std::string& AStockCode) { return RegisterAuto("11", AStockCode); }
    bool RegisterAuto12(const std::string& AStockCode) { return RegisterAuto("12", AStockCode); }
    bool RegisterAuto31(const std::string& AStockCode) { return RegisterAuto("31", AStockCode); }
    bool RegisterAuto32(const std::string& AStockCode) { return RegisterAuto("32", AStockCode); }
    // Also drops a registration still waiting for its retry.
    void UnRegisterAuto(const std::string& AAutoId, const std::string& AStockCode);
    void UnRegisterAuto11(const std::string& AStockCode) { UnRegisterAuto("11", AStockCode); }
    void UnRegisterAuto12(const std::string& AStockCode) { UnRegisterAuto("12", AStockCode); }
    void UnRegisterAuto78() { UnRegisterAuto("78", ""); }
    // Keys the library accepted, and keys waiting for a retry.
    const std::vector<std::string>& AutoList() const { return FAutoList; }
    std::vector<std::string> PendingAutoKeys() const;
    void ExecHogaLinesChange(const std::shared_ptr<THogaLines>& AHogaLines) {
        if (OnHogaLinesChange) OnHogaLinesChange(AHogaLines);
    }

    // ---- state ----
    TMarketStatus GetMarketStatusByLocalTime() const;
    void SetMarketStatus(TMarketStatus AValue);
    void CheckUpdateMarketStatusByLocalTime();
    // AEndRequests false: the caller ends the requests the link left unanswered itself, later.
    void SetIsHtsConnected(bool AValue, bool AEndRequests = true);

    // The library's messages, run on the main thread.
    intptr_t ApiWndProc(uint32_t AMsg, uintptr_t AWParam, intptr_t ALParam);

    const TInitInfo& InitInfo() const { return FInitInfo; }
    const TUserInfo& UserInfo() const { return FUserInfo; }
    const TLoginResult& LoginResult() const { return FLoginResult; }
    bool IsInitialized() const { return FIsInitialized; }
    bool IsLoggedin() const { return FIsLoggedin; }
    void SetIsLoggedin(bool A) { FIsLoggedin = A; }
    bool IsConnected() { return VuzizuApi().IsLibLoaded() && VuzizuApi().IsConnected(); }
    bool IsDestroying() const { return FIsDestroying; }
    bool IsRestarting() const { return FIsRestarting; }
    std::string LastErrMsg() {
        return VuzizuApi().IsLibLoaded() ? VuzizuApi().GetErrorMessage() : std::string();
    }
    TMarketStatus MarketStatus() const { return FMarketStatus; }
    bool MarketStatusFromServerReceived() const { return FMarketStatusFromServerReceived; }
    bool IsHtsRealServer() const { return FInitInfo.HtsServerUrl == kVuzizuRealHost; }
    bool IsHtsConnected() const { return FIsHtsConnected; }
    bool IsTradeTime() const {
        return FMarketStatus == TMarketStatus::msOpened || FMarketStatus == TMarketStatus::msSHogaTime;
    }
    bool TradeDisabled() const { return FTradeDisabled; }
    void SetTradeDisabled(bool A) { FTradeDisabled = A; }
    bool IsNewsAllEnabled() const { return FIsNewsAllEnabled; }
    void SetIsNewsAllEnabled(bool A) { FIsNewsAllEnabled = A; }
    const std::string& UserIdByHTS() const { return FUserIdByHTS; }
    int LibCompCode() const { return FLibCompCode; }
    // The window handed to the library (the sink of messages).
    HWND Handle() const;

    TVuzizuLoginEvent OnLogin;
    TMarketStatusChagnedEvent OnMarketStatusChanged;
    TVuzizuLibSystemMessage OnSystemMessage;
    TVuzizuLibErrorMessage OnErrorMessage;
    TNotifyEvent OnConnnected;
    TNotifyEvent OnDisconnected;
    TNewsEvent OnNewsEvent;
    TNewsEvent OnNewsAll;
    TVuzizuLibRealtimeAcctChanged OnRealtimeAcctChanged;
    TVuzizuLibRealtimeAcctCheChanged OnRealtimeAcctCheChanged;
    TVuzizuLibRealtimeChekyeolEvent OnRealtimeChekyeol;
    THogaLinesChangeEvent OnHogaLinesChange;
    TVuzizuLibRealtimeMyChekyeolEvent OnRealtimeMyChekyeol;
    // Assigned by the broker session; the session never raises them.
    TStaleRequestEvent OnStaleRequests;
    TNotifyEvent OnRestart;

  private:
    void OpenSink();
    void CloseSink();
    void ProcessApiMsgSystemMessage(int ACode);
    void ProcessApiMsgLogin(uintptr_t AWParam, intptr_t ALParam);
    void ProcessApiMsgError(int AReqId, int AErrorKind);
    void ProcessLoggedIn();
    void UpdateHtsUserId();
    void RetryAutoRegistrations();
    // The handlers of the pushed records, by feed.
    void ProcessRealtimeData(intptr_t ALParam);
    void ProcessAutoChekyeol(const std::string& AAutoId);
    void ProcessAutoHoga(const std::string& AAutoId);
    void ProcessAuto70();
    void ProcessAuto74();
    void ProcessAuto78();
    // A field the library could not give: one line naming it.
    static void ReportFieldFault(const std::string& D, const std::string& B, const std::string& F, int I,
                                 int ACode);
    // A library that cannot be loaded or initialised: a log line and a message the user can read.
    void ReportLibraryFault(int ACode);

    QObject FWindow;
    std::shared_ptr<TSinkState> FSink;
    std::vector<std::shared_ptr<TSinkState>> FOldSinks;
    TUserInfo FUserInfo;
    bool FIsLoggedin = false;
    TInitInfo FInitInfo;
    bool FIsInitialized = false;
    TLoginResult FLoginResult;
    bool FIsDestroying = false;
    QTimer FExitProgramTimer;
    TMarketStatus FMarketStatus = TMarketStatus::msNone;
    double FMarketStatusOpenTime, FMarketStatusCloseTime, FMarketStatusCHogaTime;
    bool FMarketStatusFromServerReceived = false;
    bool FIsRestarting = false;
    std::vector<std::string> FAutoList;
    std::map<std::string, TAutoRegInfo> FAutoRegDic;
    QTimer FAutoRegTimer;
    bool FIsHtsConnected = false;
    bool FTradeDisabled = false;
    bool FIsNewsAllEnabled = false;
    std::map<std::string, std::string> FStockNameDic;
    std::map<std::string, std::string> FJangGubunDic;
    std::map<std::string, uint8_t> FJangGubunCodeDic;
    std::string FUserIdByHTS;
    int FLibCompCode = 0;
};

// The process-wide session, made on first use and freed before the application object; the library
// loads at the first login.
TVuzizuLib& VuzizuLib();
bool VuzizuLibAssigned();
// Ends the session now (unloading the library); the next VuzizuLib() makes a new one.
void FreeVuzizuLib();

}  // namespace varnok::vuzizu
