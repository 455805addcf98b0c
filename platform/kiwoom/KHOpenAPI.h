#pragma once
// The Kiwoom Securities OpenAPI control as our program sees it: its methods, its nine events and its
// return codes, over one simulated exchange built from "Kiwoom/exchange.json" in the base folder
// (VARNOK_BASE_DIR, else the program's folder). Texts are UTF-8; numbers come back as the control's
// texts (signs, leading zeros, blanks), for the caller to trim and convert.
//
// Main thread only. Every event reaches the main loop after the call that caused it has returned, one
// at a time; while an event runs, the data reads (GetCommData, GetCommRealData, GetChejanData) answer
// for that event. The control shows its login and account windows in the desktop it is given.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "exchange/Exchange.h"
#include "windows/WindowSet.h"

namespace varnok::platform::kiwoom {

// Return codes of the control.
constexpr int OP_ERR_NONE = 0;
constexpr int OP_ERR_FAIL = -10;
constexpr int OP_ERR_LOGIN = -100;
constexpr int OP_ERR_CONNECT = -101;
constexpr int OP_ERR_VERSION = -102;
constexpr int OP_ERR_SOCKET_CLOSED = -106;
constexpr int OP_ERR_SISE_OVERFLOW = -200;
constexpr int OP_ERR_RQ_STRING_FAIL = -202;
constexpr int OP_ERR_NO_DATA = -203;
constexpr int OP_ERR_INPUT = -300;
constexpr int OP_ERR_NO_ACCPWD = -301;
constexpr int OP_ERR_OTHER_ACC_USE = -302;
constexpr int OP_ERR_ORD_WRONG_INPUT = -300;
constexpr int OP_ERR_ORD_OVERFLOW = -308;
constexpr int OP_ERR_NO_ACCINFO = -340;

// Captions and classes of the control's windows.
inline constexpr const char* kLoginCaption = "Open API Login";
inline constexpr const char* kAccountCaption = "계좌비밀번호 입력 (버전: 1.0)";

class TKHOpenAPI;

// One call of CommRqData, SendOrder or SendOrderCredit with its arguments and what it returned (a query's
// account is its input "계좌번호").
struct TKHSendCall {
    std::string Method;  // "CommRqData", "SendOrder", "SendOrderCredit"
    std::string RQName, ScreenNo, TrCode, AccNo;
    int OrderType = 0;
    std::string Code;
    int Qty = 0, Price = 0;
    std::string HogaGb, CreditGb, LoanDate, OrgOrderNo;
    int Result = 0;
};

// What a test drives the control with; the program itself never calls it.
class TKHTestHandle {
  public:
    explicit TKHTestHandle(TKHOpenAPI& AControl) : FControl(AControl) {}

    varnok::exchange::TExchange* Exchange();
    // Moves the exchange's clock forward (its events reach the main loop afterwards).
    void Advance(int64_t AMs);
    // The code the next login reports instead of checking the user (0: check as usual).
    void SetLoginCode(int ACode);
    // Logs in as the first configured user without showing the login window.
    void SetAutoLogin(bool AValue);
    // The accounts the logged-in user has (each must be in the exchange to trade).
    void SetAccounts(std::vector<std::string> AAccounts);
    // The server the next login goes to (the login window's check box starts at it).
    void SetMockServer(bool AValue);
    // What the user types into the account window for an account; ShowAccountWindow stores it.
    void SetAccountWindowPassword(const std::string& AAccount, const std::string& APassword);
    std::string StoredPassword(const std::string& AAccount) const;
    // The next ACount sends (CommRqData, SendOrder, SendOrderCredit) return ACode and do nothing.
    void FailNextSends(int ACode, int ACount = 1);
    // TR replies wait until released (held) or vanish (lost).
    void HoldReplies(bool AValue);
    void ReleaseHeld();
    void LoseNextReplies(int ACount = 1);
    // The next ACount TR replies arrive twice, one after the other.
    void DoubleNextReplies(int ACount = 1);
    // The reply of the next accepted order carries AText as its order number (a garbled reply); the
    // order itself is placed as usual.
    void GarbleNextOrderNo(const std::string& AText);
    // A message of the broker server (OnReceiveMsg without a request).
    void ServerMessage(const std::string& AText);
    // The connection drops (event -106) or comes back (event 0); registrations stay.
    void Drop();
    void Restore();
    // A trade of the market's participants at APrice (a counter-order pair), and a resting order of theirs.
    void TradeAt(const std::string& ACode, int64_t APrice, int64_t AQty);
    void CounterOrder(const std::string& ACode, bool ASell, int64_t APrice, int64_t AQty);
    // A notice of any kind, with its FID texts.
    void Chejan(const std::string& AGubun, const std::map<int, std::string>& AFids);
    // Realtime data of any type with its FID texts; the chejan reads answer from them too (as for "잔고").
    void Real(const std::string& ACode, const std::string& AType, const std::map<int, std::string>& AFids);
    // The inputs of the last request of a TR, the sends so far, the codes registered per screen.
    std::map<std::string, std::string> LastInputs(const std::string& ATrCode) const;
    int SendCount() const;
    // The next reply of a TR is this one instead of the exchange's answer: single values, rows, and
    // for a refusal the error code and the message that goes before the reply.
    void ScriptReply(const std::string& ATrCode, std::map<std::string, std::string> ASingle,
                     std::vector<std::map<std::string, std::string>> ARows,
                     const std::string& AErrorCode = "", const std::string& AMessage = "");
    // Every send call, taken or refused, in order.
    const std::vector<TKHSendCall>& Calls() const;
    std::map<std::string, std::set<std::string>> Registrations() const;
    // Events waiting for the main loop.
    size_t Pending() const;

  private:
    TKHOpenAPI& FControl;
};

class TKHOpenAPI {
  public:
    // The control shows its windows in ADesktop (shared with whoever watches them).
    explicit TKHOpenAPI(std::shared_ptr<TWindowSet> ADesktop);
    ~TKHOpenAPI();
    TKHOpenAPI(const TKHOpenAPI&) = delete;
    TKHOpenAPI& operator=(const TKHOpenAPI&) = delete;

    // The file the control reads its exchange from.
    static std::string ConfigPath();

    // ---- methods ----
    int CommConnect();
    void CommTerminate();
    int GetConnectState() const;
    std::string GetLoginInfo(const std::string& ATag) const;
    int CommRqData(const std::string& sRQName, const std::string& sTrCode, int nPrevNext,
                   const std::string& sScreenNo);
    void SetInputValue(const std::string& sID, const std::string& sValue);
    std::string GetCommData(const std::string& strTrCode, const std::string& strRecordName, int nIndex,
                            const std::string& strItemName) const;
    int GetRepeatCnt(const std::string& sTrCode, const std::string& sRecordName) const;
    std::string GetCommRealData(const std::string& sCode, int nFid) const;
    std::string GetChejanData(int nFid) const;
    int SendOrder(const std::string& sRQName, const std::string& sScreenNo, const std::string& sAccNo,
                  int nOrderType, const std::string& sCode, int nQty, int nPrice, const std::string& sHogaGb,
                  const std::string& sOrgOrderNo);
    int SendOrderCredit(const std::string& sRQName, const std::string& sScreenNo, const std::string& sAccNo,
                        int nOrderType, const std::string& sCode, int nQty, int nPrice,
                        const std::string& sHogaGb, const std::string& sCreditGb,
                        const std::string& sLoanDate, const std::string& sOrgOrderNo);
    // AOptType "0" replaces the screen's registrations, "1" adds to them.
    int SetRealReg(const std::string& strScreenNo, const std::string& strCodeList,
                   const std::string& strFidList, const std::string& strOptType);
    void SetRealRemove(const std::string& strScrNo, const std::string& strDelCode);
    void DisconnectRealData(const std::string& sScnNo);
    std::string KOA_Functions(const std::string& sFunctionName, const std::string& sParam);
    std::string GetCodeListByMarket(const std::string& sMarket) const;
    std::string GetMasterCodeName(const std::string& sTrCode) const;
    std::string GetMasterLastPrice(const std::string& sTrCode) const;
    // 0 KOSPI, 10 KOSDAQ, 8 ETF; -1 unknown.
    int GetMarketType(const std::string& sTrCode) const;
    std::string GetSFutureList(const std::string& strBaseAssetCode) const;

    // ---- the nine events, in the control's order ----
    std::function<void(const std::string& sScrNo, const std::string& sRQName, const std::string& sTrCode,
                       const std::string& sRecordName, const std::string& sPrevNext, int nDataLength,
                       const std::string& sErrorCode, const std::string& sMessage,
                       const std::string& sSplmMsg)>
        OnReceiveTrData;
    std::function<void(const std::string& sRealKey, const std::string& sRealType,
                       const std::string& sRealData)>
        OnReceiveRealData;
    std::function<void(const std::string& sScrNo, const std::string& sRQName, const std::string& sTrCode,
                       const std::string& sMsg)>
        OnReceiveMsg;
    std::function<void(const std::string& sGubun, int nItemCnt, const std::string& sFIdList)>
        OnReceiveChejanData;
    std::function<void(int nErrCode)> OnEventConnect;
    std::function<void(const std::string& sRealKey)> OnReceiveInvestRealData;
    std::function<void(const std::string& sTrCode, const std::string& strType,
                       const std::string& strConditionName, const std::string& strConditionIndex)>
        OnReceiveRealCondition;
    std::function<void(const std::string& sScrNo, const std::string& strCodeList,
                       const std::string& strConditionName, int nIndex, int nNext)>
        OnReceiveTrCondition;
    std::function<void(int lRet, const std::string& sMsg)> OnReceiveConditionVer;

    TKHTestHandle& Test() { return FTest; }
    TWindowSet& Desktop() { return *FDesktop; }
    // Why the configuration could not be read; empty when it was.
    const std::string& ConfigError() const { return FConfigError; }

  private:
    friend class TKHTestHandle;
    using TFields = std::map<std::string, std::string>;
    struct TReply {
        TFields Single;
        std::vector<TFields> Rows;
    };
    struct TCost {
        int64_t Amount = 0;  // what the held shares cost
    };
    struct TOrderLog {
        int64_t No = 0, OrigNo = 0;
        std::string Account, Code, Kind, Hoga;
        bool Sell = false;
        int64_t Qty = 0, Price = 0, Filled = 0, FilledAmount = 0, Remaining = 0, Time = 0;
        int64_t LastFillPrice = 0, LastFillQty = 0;
        bool Cancelled = false;
    };
    struct TFill {
        std::string Account;
        bool Sell = false;
        int64_t Amount = 0, Profit = 0;
    };
    struct TLink;

    void Load();
    void Post(std::function<void()> AEvent);
    void Drain();
    void Connected(int ACode);
    void ShowLoginWindow();
    void ConfirmTypedLogin();
    void LoginClicked(const std::string& AUser, const std::string& APassword, const std::string& ACert,
                      bool AMock);
    void ShowAccountWindow();
    int CheckSend();
    bool OwnAccount(const std::string& AAccount) const;
    int Order(const std::string& sRQName, const std::string& sScreenNo, const std::string& sAccNo,
              int nOrderType, const std::string& sCode, int nQty, int nPrice, const std::string& sHogaGb,
              const std::string& sOrgOrderNo, const std::string& ATrName);
    // The step that delivers a TR reply; none when the reply is held or lost.
    std::function<void()> ReplyStep(const std::string& AScrNo, const std::string& ARQName,
                                    const std::string& ATrCode, std::shared_ptr<TReply> AReply,
                                    const std::string& AErrorCode, const std::string& AMessage);
    std::shared_ptr<TReply> Answer(const std::string& ATrCode, const TFields& AInputs, std::string& AError);
    void OnExchange(const varnok::exchange::TEvent& AEvent);
    void PostOrderNotice(const TOrderLog& AOrder, const std::string& AStatus, int64_t AFillPrice,
                         int64_t AFillQty);
    void PostBalanceNotice(const std::string& AAccount, const std::string& ACode);
    void PostReal(const std::string& ACode, const std::string& AType, TFields AFields, bool AEveryone);
    TFields TickFields(const std::string& ACode, int64_t APrice, int64_t AQty, bool ASell) const;
    TFields BookFields(const std::string& ACode) const;
    void TrackFill(const std::string& AAccount, const std::string& ACode, bool ASell, int64_t APrice,
                   int64_t AQty);
    int64_t HoldingCost(const std::string& AAccount, const std::string& ACode) const;
    std::string TimeText() const;
    std::string UserName() const;
    void TickSystemClock();

    std::shared_ptr<TWindowSet> FDesktop;
    std::shared_ptr<TLink> FLink;
    std::unique_ptr<QObject> FContext;
    QTimer FClockTimer;
    TKHTestHandle FTest;
    std::unique_ptr<varnok::exchange::TExchange> FExchange;
    std::string FConfigError;
    bool FSystemClock = false;
    bool FConnected = false;
    bool FAutoLogin = false;
    // The user at the desktop presses the login window's button once its id and password have been
    // typed in and stay as they are for a moment (the program's filler types but never presses it).
    bool FUserConfirmsLogin = false;
    // The account window is typed into by the stand-in with the accounts' own passwords (the run's user).
    bool FUserTypesAccountPasswords = false;
    QTimer FConfirmTimer;
    std::string FLastTyped;
    bool FMock = true;
    bool FLoggingIn = false;
    int FLoginCode = 0;
    std::string FUserId;
    std::vector<std::string> FAccounts;
    std::map<std::string, std::string> FStoredPasswords, FAccountWindowInput;
    TFields FInputs;
    std::map<std::string, TFields> FLastInputs;
    int FSendCount = 0;
    std::vector<TKHSendCall> FCalls;
    struct TScripted {
        std::shared_ptr<TReply> Reply;
        std::string ErrorCode, Message;
    };
    std::map<std::string, std::deque<TScripted>> FScripted;  // by TR code
    int FFailCode = 0, FFailCount = 0;
    bool FHold = false;
    int FLose = 0;
    int FTwice = 0;
    std::optional<std::string> FGarbledOrderNo;
    std::vector<std::function<void()>> FHeld;
    std::map<std::string, std::set<std::string>> FRealReg;  // screen → codes
    std::deque<std::function<void()>> FQueue;
    bool FDrainPosted = false;
    // What the data reads answer during an event.
    std::shared_ptr<TReply> FCurrentReply;
    const TFields* FCurrentReal = nullptr;
    std::string FCurrentRealCode;
    const TFields* FCurrentChejan = nullptr;
    std::map<int64_t, TOrderLog> FOrders;   // by order number
    std::optional<TOrderLog> FPending;      // the order being sent
    std::map<std::string, int64_t> FCosts;  // account|code → cost of the held shares
    std::vector<TFill> FFills;
    int64_t FCheNo = 0;
    std::map<std::string, int64_t> FLastBookTotals;
    std::string FLastPhaseCode;
    TWindowHandle FLoginWindow = 0;
    TWindowHandle FLoginId = 0, FLoginPw = 0, FLoginCert = 0;
};

}  // namespace varnok::platform::kiwoom
