#pragma once
// The Kyobo Securities CommAgent control stand-in: the control's operations and its four events over
// one simulated exchange. Every event reaches the main loop after the call that caused it has
// returned. TR replies and realtime records are CP949 byte records; other texts are UTF-8. Main
// thread only, apart from its windows (a thread-safe in-memory desktop).
//
// Configuration: the exchange's configuration document (users, accounts, stocks), with "clock"
// "system" to let the exchange follow the wall clock, else it moves only when a test advances it, and
// "login_window" true to log in through the broker program's login window (else the first user logs in
// at once).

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

namespace varnok::platform::kyobo {

// Rows of columns, the FID reply's two-dimensional array.
using TFidRows = std::vector<std::vector<std::string>>;

// Realtime types of the control.
constexpr int kRealTick = 20, kRealBook = 21, kRealMarket = 151, kRealAccepted = 160, kRealExecuted = 162,
              kRealConfirmed = 163;

// Window captions and classes of the broker's own program.
inline constexpr char kDialogClass[] = "#32770";
inline constexpr char kLoginCaption[] = "ProvestK";
inline constexpr char kNoticeCaption[] = "공지사항";
inline constexpr char kUpdateCaption[] = "알림";
inline constexpr char kUpdateText[] =
    "현재 열려있는 사용자 프로그램을 종료하신 후\n확인버튼을 누르셔서 이후 버전처리를\n진행하여 주시기 "
    "바랍니다.\n";

// The broker's answer to an order it has no room for: the error code of the reply and its message.
inline constexpr char kOverloadCode[] = "00310";
inline constexpr char kOverloadReason[] = "주문 요청이 많아 처리하지 못했습니다. 잠시 후 다시 주문하십시오.";

class TKyoboCommAgent;

// What only tests call: the clock, the login, faults of the next sends and replies, the connection,
// the broker's windows, and what went in.
class TKyoboTestControl {
  public:
    explicit TKyoboTestControl(TKyoboCommAgent& AOwner) : FOwner(AOwner) {}

    exchange::TExchange* Exchange();
    // Moves the exchange's clock; what it causes is delivered as usual.
    void Advance(int64_t AMs);
    // The login flag the next ConnectLogin answers with (1 by default); the user it logs in.
    void SetLoginFlag(int AFlag);
    void SetLoginUser(const std::string& AUserId);
    // The login waits for the broker's login window to be filled and confirmed instead.
    void SetLoginByWindow(bool AOn);
    // The next ACount sends (TR, FID, order) return ACode (≤ 0) and send nothing.
    void RefuseSends(int ACount, int ACode = -1);
    // Replies wait until released; the next ACount replies are lost; the next ACount replies carry no
    // data (a TR reply of length 0 with the error code "99999", an FID reply without rows).
    void HoldReplies(bool AHold);
    void ReleaseHeld();
    void DropReplies(int ACount);
    void EmptyReplies(int ACount);
    // The next ACount replies arrive twice, one after the other.
    void DoubleReplies(int ACount);
    // The next ACount TR replies lose the second half of their bytes.
    void TruncateReplies(int ACount);
    // The reply of the next accepted order carries ABytes as its data (a truncated or garbled record);
    // the order itself is placed as usual.
    void GarbleNextOrderReply(const std::string& ABytes);
    // The next ACount orders are answered with the broker's overload refusal and never reach the
    // exchange.
    void RefuseForOverload(int ACount);
    // The connection to the broker's servers: lost replies of what was outstanding, state 0.
    void DropConnection();
    void RestoreConnection();
    // Rows per page of the holdings and order lists.
    void SetPageRows(int ARows);
    // The broker program's windows on the control's desktop.
    platform::TWindowHandle ShowNotice();
    platform::TWindowHandle ShowUpdatePrompt(const std::string& AText = kUpdateText);
    // The bytes of the last TR input of ATrCode; requests sent so far; realtime registrations.
    std::string LastInput(const std::string& ATrCode) const;
    int SentCount() const;
    std::set<std::pair<std::string, int>> Registrations() const;
    // An arbitrary realtime record, delivered as the control delivers one.
    void PushReal(const std::string& ACode, int ARealType, const std::string& ABytes);

  private:
    TKyoboCommAgent& FOwner;
};

class TKyoboCommAgent : public QObject {
  public:
    using TLogInYNEvent = std::function<void(int nLogInYN)>;
    using TTrDataEvent =
        std::function<void(int nRqID, const std::string& sTrCode, const std::string& sData, int nDataLength,
                           const std::string& sPreNext, const std::string& sErrorCode,
                           const std::string& sMessage, const std::string& sSplmMsg)>;
    using TFidDataEvent = std::function<void(int nRqID, const std::string& sTrCode, const TFidRows& pVarData,
                                             const std::string& sPreNext, const std::string& sPreNextString,
                                             const std::string& sErrorCode, const std::string& sMsg)>;
    using TRealDataEvent =
        std::function<void(const std::string& sJongmokCode, int nRealType, const std::string& sRealData)>;

    // AConfigText: the configuration document; a faulty one leaves the control without an exchange
    // (every login fails). ADesktop: where the broker program's windows show.
    TKyoboCommAgent(const std::string& AConfigText, std::shared_ptr<platform::TWindowSet> ADesktop);
    ~TKyoboCommAgent() override;

    TLogInYNEvent OnReceiveLogInYN;
    TTrDataEvent OnReceiveTrData;
    TFidDataEvent OnReceiveFidData;
    TRealDataEvent OnReceiveRealData;

    int ConnectLogin();
    std::string GetLoginInfo(const std::string& strTag) const;
    int GetAccountCount() const;
    std::string GetAccountNo(int nAccountIndex) const;
    std::string GetAccInfo(const std::string& strAccNo, int nInfoType) const;
    std::string GetMarketGb(const std::string& sCode) const;
    std::string GetShortCode(const std::string& sFullCode) const;
    int CommGetConnectState() const;
    int CommSetBroad(const std::string& sJongmokCode, int nRealType, int64_t hWnd);
    int CommRemoveBroad(const std::string& sJongmokCode, int nRealType, int64_t hWnd);
    std::string FidQueryKeyPartMake(const std::string& sFidNum, const std::string& sValue) const;
    int FidSimpleQueryMake(std::string& varQuery, const std::string& sKeyString,
                           const std::vector<std::string>& varFidList) const;
    int FidArrayQueryMake(std::string& varQuery, const std::string& sKeyString,
                          const std::vector<std::string>& varFidList, const std::string& sPreNextString,
                          int nPreNext, int nRequestCount) const;
    int CommFidData(const std::string& sInputData, int nLength, const std::string& sScreenNo);
    int CommRqData(const std::string& sTrCode, const std::string& sInputData, int nLength, int bEncrypt,
                   int bPublic, int nPrevNext, const std::string& sDestination, const std::string& sScreenNo);
    int SendOrder(const std::string& sScreenNo, const std::string& sAccNo, const std::string& sPw,
                  int nOrderType, const std::string& sCode, int nQty, int nPrice, int nJangTimeGb,
                  const std::string& sHogaGb, int nCondType, const std::string& sOrgOrderNo, int bCredit,
                  const std::string& sCreditType, int nCreditOrderCode, const std::string& sLoanDate);
    // At most 32 ASCII characters; the control's TRs take the password only in this form.
    std::string Encrypt(int bEncrypt, const std::string& sIn) const;

    // The window handle the control would register realtime data with (0 before it has one).
    int64_t WindowHandle() const { return 0; }
    platform::TWindowSet& Desktop() { return *FDesktop; }
    TKyoboTestControl& Test() { return FTest; }

  private:
    friend class TKyoboTestControl;
    struct TOrderLog {
        int64_t No = 0, OrigNo = 0;
        std::string Account, Code, Name;
        int Kind = 2;  // 1 sell, 2 buy, 3 modify, 4 cancel
        bool Sell = false;
        int64_t Qty = 0, Price = 0, Filled = 0, FillAmount = 0;
        std::string Status, Time, HogaGb = "2";
        int JangTimeGb = 1, CondType = 0;
    };
    struct TPosition {
        int64_t AvgPrice = 0;
        int64_t BuyAmount = 0, SellAmount = 0, Realized = 0;
    };
    struct TEvent {
        bool IsReply = false;  // a reply to a request (held, lost, dropped with the connection)
        std::function<void()> Fire;
    };

    void Post(std::function<void()> AFire, bool AIsReply);
    void Drain();
    void PostTr(int AId, const std::string& ATrCode, const std::string& AData, const std::string& AErrorCode,
                const std::string& AMessage, const std::string& APreNext = "0");
    void PostReal(const std::string& ACode, int AType, const std::string& ABytes);
    int TakeRefusal();
    bool LoggedInAndConnected() const { return FLoggedIn && FConnected; }
    void FinishLogin(const std::string& AUserId, int AFlag);
    void ShowLoginWindow();
    std::string Decrypt(const std::string& AText) const;
    bool OwnAccount(const std::string& AAccNo) const;
    bool Registered(const std::string& AKey, int AType) const { return FBroad.count({AKey, AType}) > 0; }

    // Replies.
    void AnswerTr(int AId, const std::string& ATrCode, const std::string& AInput, int APrevNext);
    void AnswerFid(int AId, const std::string& AQuery);
    std::string FidValue(const exchange::TStock& AStock, const std::string& AFid) const;

    // The exchange's events, turned into notices, ticks, books and phases.
    void OnExchange(const exchange::TEvent& AEvent);
    void Notice(const exchange::TEvent& AEvent);
    void NoticeAccepted(const TOrderLog& AOrder, const std::string& ATrCode, char AKind);
    void NoticeConfirmed(const TOrderLog& AOrder, const std::string& ATrCode, char AKind, int64_t AQty);
    void NoticeExecuted(const TOrderLog& AOrder, int64_t APrice, int64_t AQty);
    std::string TickRecord(const exchange::TStock& AStock, int64_t AQty, bool ABuy) const;
    std::string BookRecord(const std::string& ACode) const;
    std::string ClockText() const;  // HHMMSS of the exchange's time
    std::string DateText() const;

    std::shared_ptr<platform::TWindowSet> FDesktop;
    std::unique_ptr<exchange::TExchange> FExchange;
    bool FSystemClock = false;
    QTimer FClockTimer;
    int64_t FDayBase = 0;
    TKyoboTestControl FTest{*this};

    std::deque<TEvent> FQueue;
    std::deque<TEvent> FHeld;
    bool FDrainPosted = false;
    bool FHold = false;
    int FDrop = 0;
    int FEmpty = 0;
    int FTwice = 0;
    int FTruncate = 0;
    std::optional<std::string> FGarbledOrderReply;
    std::deque<int> FRefusals;
    int FOverloaded = 0;
    int FSent = 0;
    int FNextId = 1;
    std::map<std::string, std::string> FLastInputs;

    int FLoginFlag = 1;
    std::string FLoginUser;
    bool FLoginByWindow = false;
    platform::TWindowHandle FLoginWindow = 0;
    bool FLoggedIn = false;
    bool FConnected = false;
    std::string FUserId, FUserName;
    std::vector<std::string> FAccounts;
    uint8_t FKey = 0x5A;
    int FPageRows = 20;
    std::map<std::string, int> FPwdErrors;

    std::set<std::pair<std::string, int>> FBroad;
    // What the user's orders did today, by order number; positions' average prices and realized gains.
    std::map<int64_t, TOrderLog> FOrders;
    std::map<std::string, TPosition> FPositions;  // "account|code"
    // Inside SendOrder: the exchange's events wait for the request's own reply to go first.
    bool FInOrder = false;
    std::vector<exchange::TEvent> FOrderEvents;
    // What the order being sent is, for the notices of its events.
    struct {
        int Kind = 0;  // 1 sell, 2 buy, 3 modify, 4 cancel
        int64_t CancelNo = 0;
        int JangTimeGb = 1;
        std::string HogaGb = "2";
        int CondType = 0;
    } FSending;
    std::string FLastPhaseCode;
    exchange::TPhase FLastPhase = exchange::TPhase::Closed;
};

}  // namespace varnok::platform::kyobo
