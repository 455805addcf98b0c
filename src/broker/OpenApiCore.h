#pragma once
// The broker-neutral trading core. The trading screens hold no broker code: they call the current
// core and learn every result from the broker hub. Each broker is a class derived from TOpenApiCore
// that implements the Internal… operations; the core guards the requests, keeps the account's data
// sets, refreshes them on its timers, follows the market clock and hands the broker's ticks, order
// books and order notices on to the hub.
//
// Everything runs on the main thread. A broker answers a request by calling the completion it was
// handed, at any time after the call (or inside it). Every completion runs at most once and never
// after the core is gone: a second or late answer is logged and dropped. No exception leaves a timer,
// a hub handler or a completion; it is logged under "Exception".
//
// A core is shared: its owner (the core manager) holds it, the current-core reference and any screen
// may hold it too. It is made with NewOpenApiCore<T>(…), whose deleter runs the steps of destruction
// that still reach the broker's own operations; those steps, like the ones of construction that call
// them, cannot run in a C++ constructor or destructor of the base.

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "broker/Accounts.h"
#include "broker/CheItems.h"
#include "broker/CurrentCore.h"
#include "broker/CustomTypes.h"
#include "broker/HogaHelper.h"
#include "broker/JangoItems.h"
#include "broker/LibTypes.h"
#include "broker/MicheItems.h"
#include "broker/OpenApiCoreTypes.h"
#include "broker/OpenApiEnums.h"
#include "broker/TodayOrderItems.h"
#include "broker/TradeItems.h"
#include "foundation/MyDebug.h"
#include "foundation/OpenApiEvents.h"
#include "foundation/Schedulers.h"

namespace varnok {

class TOpenApiCore;

// --- callbacks (closures; the sender is the core) ---
using TOpenApiSimpleEvent = std::function<void(const void* ASender)>;
using TOpenApiRequestOrderEvent =
    std::function<void(const void* ASender, const TRequestOrderRespParams& AResp)>;
using TOpenApiChartDataEvent =
    std::function<void(const std::string& AItemCode, TChartDataType AChartDataType, int AChartDuration,
                       int AReqCount, const TChartList& AChartList)>;
// No broker answers it; it carries only the sender.
using TOpenApiItemBuyAvailAmtEvent = std::function<void(const void* ASender)>;
using TOpenApiCoreLoginResultEvent = std::function<void(
    const void* ASender, const openapi::TLoginResult& AResult, const THTSLoginInfo& AInfo)>;
using TOpenApiRealtimeItemDataIterator =
    std::function<void(const std::string& AItemCode, TRealTimeItemDataType AType)>;
using TOpenApiAcctPwdEvent = std::function<void(const void* ASender, const TAcctPwdOutParams& AOut)>;

// The account lists a session keeps for each account.
enum class TAccountList { alJango, alMiche, alTodayOrders };
// Whom an account query is for, lowest first; a broker whose queue paces its queries sends the higher
// ones first: the long timer's round, the refresh after the broker's notices of the account (its screen
// waits for an order's figures), what the user asked (a screen shown, a press).
enum class TAskPriority : uint8_t { apRoutine, apNoticed, apAsked };
// Posted on the broker hub (TOpenApiEvent<TAccountFiguresChanged>) when figures of the account arrived
// or were dropped.
struct TAccountFiguresChanged {
    std::string AcctNo;
};

// The intervals of the core's timers, in milliseconds. A core takes them when it is made; tests may
// shorten them before.
struct TOpenApiCoreIntervals {
    int JangoMicheVuzizuMs = 250;        // short refresh, Vuzizu
    int JangoMicheKiwoomKyoboMs = 1000;  // short refresh, Kiwoom and Kyobo
    int JangoMicheOtherMs = 500;         // short refresh armed on any other core
    int JangoMicheCreateMs = 1000;       // short refresh of any other core before it is first armed
    int JangoMicheLongMs = 10000;        // the long refresh
    int BuyingAmtClearMs = 500;          // clears the buying amount after the unfilled orders came
    int CloseCheItemsMs = 500;           // paces the closing-tick requests
    int NoticeCashWaitMs = 1000;         // the longest a notice's change waits for the cash it moved
};
TOpenApiCoreIntervals& OpenApiCoreIntervals();

// Frees a core: first the steps that still reach the broker's operations (stopping), then the object.
struct TOpenApiCoreDeleter {
    void operator()(TOpenApiCore* ACore) const;
};
template <class T>
using TOpenApiCoreRef = std::shared_ptr<T>;

class TOpenApiCore : public ICurrentOpenApiCore {
  public:
    using TLocalMarketStatusEvent = std::function<void(TMarketStatusEx AStatus)>;

    // The five daily changes of the market status, each a scheduled event of the foundation's
    // scheduler named by the status ordinal and planned "ss mm hh * * * *".
    class TLocalMarketStatusSchedules {
      public:
        TLocalMarketStatusSchedules() = default;
        ~TLocalMarketStatusSchedules();
        TLocalMarketStatusSchedules(const TLocalMarketStatusSchedules&) = delete;
        TLocalMarketStatusSchedules& operator=(const TLocalMarketStatusSchedules&) = delete;

        void Start(const TMarketTimes& AMarketTimes);
        void Stop();
        // Looks at the clock for every event now (the events' timers do it on their own).
        void Tick();
        const TMarketTimes& MarketTimes() const { return FMarketTimes; }
        std::shared_ptr<TScheduledEvent> Event(TMarketStatusEx AStatus) const;
        size_t Count() const { return FEvents.size(); }

        TLocalMarketStatusEvent OnLocalMarketStatus;

      private:
        void DoScheduleEvent(TScheduledEvent& ASender);

        TMarketTimes FMarketTimes;
        std::map<TMarketStatusEx, std::shared_ptr<TScheduledEvent>> FEvents;
    };

    TOpenApiCore(TOpenApiType AOpenApiType, TOpenApiServerType AOpenApiServerType);
    ~TOpenApiCore() override;
    TOpenApiCore(const TOpenApiCore&) = delete;
    TOpenApiCore& operator=(const TOpenApiCore&) = delete;

    // The class name a log line gives for the core ("TOpenApiVuzizu").
    virtual std::string ClassName() const { return "TOpenApiCore"; }

    // --- the market clock (static so that it can be read without a core) ---
    static TMarketTimes DefaultMarketTimes();
    // The status that holds at a time of day; every boundary belongs to the later status.
    static TMarketStatusEx LocalMarketStatus(const TMarketTimes& ATimes, TDateTime ATime);

    // --- properties ---
    TOpenApiType OpenApiType() const override { return FOpenApiType; }
    TOpenApiServerType OpenApiServerType() const { return FOpenApiServerType; }
    void SetOpenApiServerType(TOpenApiServerType AValue) { FOpenApiServerType = AValue; }
    bool Active() const { return FActive; }
    void SetActive(bool AValue);
    std::string FullUserId() const { return GetFullUserIdEx(FLoginInfo.UserId); }
    bool IsDefaultAcctPwdVerified() const { return FAccounts->IsDefaultAcctPwdVerified(); }
    const TMarketTimes& MarketTimes() const { return FMarketTimes; }
    void SetMarketTimes(const TMarketTimes& AValue) { FMarketTimes = AValue; }
    TMarketStatusEx MarketStatus() const { return FMarketStatus; }
    void SetMarketStatus(TMarketStatusEx AValue);
    const TLoginInfo& LoginInfo() const { return FLoginInfo; }
    const THTSLoginInfo& HTSLoginInfo() const { return FHTSLoginInfo; }
    TExtraLevel ExtraLevel() const { return FExtraLevel; }
    void SetExtraLevel(TExtraLevel AValue) { FExtraLevel = AValue; }
    int64_t BuyingAmt() const { return FBuyingAmt; }
    bool UserDisabled() const { return FUserDisabled; }
    void SetUserDisabled(bool AValue) { FUserDisabled = AValue; }
    bool IsHTSLoginSuccess() const { return FIsHTSLoginSuccess; }
    bool IsProductServer() const { return FOpenApiServerType == TOpenApiServerType::stProd; }
    TDateTime StartTime() const { return FStartTime; }
    TLocalMarketStatusSchedules& LocalMarketStatusSchedules() { return *FLocalMarketStatusSchedules; }
    TOpenApiOptions& Options() { return FOptions; }
    bool IsJangoLoaded() const { return FIsJangoLoaded; }
    bool IsHTSConnected() const { return FIsHtsConnected; }
    bool IsHTSTRHang() const { return FIsHTSTRAHang; }
    bool IsCreditOrderEnabled() const { return FIsCreditOrderEnabled; }
    void SetIsCreditOrderEnabled(bool AValue) { FIsCreditOrderEnabled = AValue; }
    int StaleRequestsInterval() const { return FStaleRequestsInterval; }
    void SetStaleRequestsIntervalValue(int AValue);
    bool IsSuperAdmin() const { return FIsSuperAdmin; }
    void SetIsSuperAdmin(bool AValue) { FIsSuperAdmin = AValue; }
    int VuzizuLibCompCode() const { return FVuzizuLibCompCode; }
    TConnOpenApiStatus ConnStatus() const { return FConnStatus; }
    bool IsLibLoaded() const { return FIsLibLoaded; }
    TReqTRTypes ReqTRTypes() const { return FReqTRTypes; }
    void SetReqTRTypes(TReqTRTypes AValue) { FReqTRTypes = AValue; }
    bool IsTrMicheEnabled() const { return FIsTrMicheEnabled; }
    void SetIsTrMicheEnabled(bool AValue);
    bool IsTrTradeHistoryEnabled() const { return FIsTrTradeHistoryEnabled; }
    void SetIsTrTradeHistoryEnabled(bool AValue);

    TAccounts& Accounts() { return *FAccounts; }
    TTradeItems* TradeItems() const override { return FTradeItems.get(); }
    // The lists of one account, as its own queries and notices filled them. Every caller names the
    // account it means: no list is "the account being answered" or "the one in use".
    TJangoItems& JangoItems(const std::string& AAcctNo) { return *Figures(AAcctNo).Jango; }
    TMicheItems& MicheItems(const std::string& AAcctNo) { return *Figures(AAcctNo).Miche; }
    TTodayOrderItems& TodayOrderItems(const std::string& AAcctNo) { return *Figures(AAcctNo).TodayOrders; }
    const std::shared_ptr<TTodaySummaryItem>& TodaySummaryItem() const { return FTodaySummaryItem; }
    const TUserValues& UserValues() const { return FUserValues; }
    const std::shared_ptr<TPLRateSummaryItem>& PLRateSummaryItem() const { return FPLRateSummaryItem; }
    // The profit summary an answer fills: labelled with the request and the account its query named.
    TPLRateSummaryItem& PLRateSummaryOf(const TUserPLRateReq& AReq, const std::string& AAcctNo) {
        TPLRateSummaryItem& summary = *FPLRateSummaryItem;
        summary.ReqParams = AReq;
        summary.FullUserId = FullUserId();
        summary.AcctNo = AAcctNo;
        return summary;
    }
    TPLRateDayItems& PLRateDayItems() { return *FPLRateDayItems; }
    TDepositInfo DepositInfo() const;
    TOpenApiLibData& LibData() const;

    // --- each account's figures ---
    // Each account's cash, holdings, unfilled orders and today's orders are its own: every query names
    // its account and its answer is filed under it. Nothing of an account whose password has not passed
    // the check.
    std::vector<std::shared_ptr<TJangoItem>> AccountJango(const std::string& AAcctNo) const;
    std::vector<std::shared_ptr<TMicheItem>> AccountMiche(const std::string& AAcctNo) const;
    std::vector<std::shared_ptr<TTodayOrderItem>> AccountTodayOrders(const std::string& AAcctNo) const;
    // The account's cash; not WasUpdated() before its answer arrived.
    TDepositInfo AccountDeposit(const std::string& AAcctNo) const;
    // The sellable quantity of the account's cash holding of the stock; 0 without one.
    int64_t AccountJangoAvailQty(const std::string& AAcctNo, const std::string& AItemCode) const;
    // A broker's answer with the cash of the account it asked about (ways 1, 2 and 4 beside
    // TAccountFigures).
    void SetAccountDeposit(const std::string& AAcctNo, const TDepositInfo& ADeposit);
    // One of the logged-in user's accounts (notices of another user's account are never ours).
    bool IsUsersAccount(const std::string& AAcctNo) const;

    // --- lifecycle, login, password ---
    virtual std::string FormatTradeDate(TDateTime ADate) const;
    virtual void Start();
    virtual void Stop();
    virtual void ProcessLoginSuccess(const THTSLoginInfo& AInfo);
    // Sends what was asked before the login (registrations still wanted, quotes), once it succeeded
    // and the stocks are loaded.
    void AskWhatWaitedForLogin();
    virtual void ProcessLoginFail(int AErrorCode, const std::string& AErrorText);
    virtual void ProcessAcctPwdVerified(const void* ASender, const TAcctPwdOutParams& AOut);
    virtual void RequestLogin(const TLoginInfo& ALoginInfo, TOpenApiSimpleEvent ADoneEvent);
    virtual void LoadAccounts(TOpenApiSimpleEvent ADoneEvent);
    virtual void VerifyAcctPwd(const TAcctPwdInParams& AParamsIn);
    // The broker rejected the stored account password: forget it, stop, tell the screens (event 70).
    virtual void ProcessIncorrectPassword(const std::string& AMsg);
    // The same for the password of the account a request named: only that account's password is
    // forgotten (a wrong password checked for one account leaves another verified).
    void ProcessIncorrectPassword(const std::string& AMsg, const std::string& AAcctNo);

    // --- handing broker data over ---
    virtual void ProcessRTOrderData(const TRTOrderData& AOrderData);
    virtual void ProcessCheItem(const TCheItem& ACheItem);
    virtual void ProcessHogaLines(const std::shared_ptr<THogaLines>& AHogaLines);
    virtual void ProcessServerMarketStatus(TMarketStatusEx AStatus);

    // --- requests ---
    virtual void LoadTradeItems(TOpenApiSimpleEvent ADoneEvent);
    // A quote asked while the same stock's quote is on its way joins it: the broker is asked once and
    // every asker hears its answer.
    virtual void RequestSise(const std::string& AItemCode, TOpenApiSimpleEvent ADoneEvent);
    // The account queries name the account they ask about. One whose password has not passed the check
    // goes nowhere: its caller hears back once, at once, with a null sender (no answer), as after a
    // query that got none.
    void RequestMiche(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                      TAskPriority APriority = TAskPriority::apAsked);
    void RequestJango(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                      TAskPriority APriority = TAskPriority::apAsked);
    void RequestDepositInfo(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                            TAskPriority APriority = TAskPriority::apAsked);
    void RequestTodayOrderItems(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                TAskPriority APriority = TAskPriority::apAsked);
    // Today's summary, a period's profit and the buying power of a stock are the default account's (the
    // user values'), under the same password check.
    virtual void RequestTodaySummary(TOpenApiSimpleEvent ADoneEvent);
    virtual void RequestItemBuyAvailAmt(const std::string& AItemCode, int64_t ACashNeed, int64_t ACreditNeed,
                                        TOpenApiItemBuyAvailAmtEvent AEvent);
    virtual void RequestChartData(const std::string& AItemCode, TChartDataType AChartDataType,
                                  int AChartDuration, int AReqCount, TOpenApiChartDataEvent ADoneEvent);
    virtual void RequestTick(const std::string& AItemCode, int ATickCount);
    virtual void RequestOrder(const TOrderParams& AOrderParams, TOpenApiRequestOrderEvent ADoneEvent);
    virtual void RequestOrderBuy(const std::string& AItemCode, int64_t AOrderQty, int64_t AOrderPrice,
                                 TOrderContractType AOrderContractType, TMoneyType AMoneyType,
                                 TOpenApiRequestOrderEvent ADoneEvent);
    virtual void RequestOrderSell(const std::string& AItemCode, int64_t AOrderQty, int64_t AOrderPrice,
                                  TOrderContractType AOrderContractType, TMoneyType AMoneyType,
                                  TDateTime ALoanDate, TOpenApiRequestOrderEvent ADoneEvent);
    virtual void RequestCancelOrder(const std::shared_ptr<TMicheItem>& AMicheItem,
                                    TOpenApiRequestOrderEvent ADoneEvent);
    // Cancels the account's unfilled orders of the stock (of one side).
    virtual void RequestCancelOrders(const std::string& AAcctNo, const std::string& AItemCode,
                                     TOpenApiRequestOrderEvent AOrderEvent, TOpenApiSimpleEvent ADoneEvent);
    virtual void RequestCancelOrders(const std::string& AAcctNo, const std::string& AItemCode,
                                     openapi::TOrderType AOrderType, TOpenApiRequestOrderEvent AOrderEvent,
                                     TOpenApiSimpleEvent ADoneEvent);
    virtual void RequestModifyOrder(const std::shared_ptr<TMicheItem>& AMicheItem, int64_t AModPrice,
                                    TOrderContractType AModOrderContractType,
                                    TOpenApiRequestOrderEvent ADoneEvent);
    virtual void RequestUserPLRate(const TUserPLRateReq& AUserPLRateReq, TOpenApiSimpleEvent ADoneEvent);

    // --- real-time registrations ---
    virtual void RegisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode,
                                      bool ARegWithOverTime);
    virtual void UnregisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode);
    virtual bool IsRegisteredRealTiemData(TRealTimeDataType AType) const;
    virtual bool IsRegisteredRealTimeItemData(TRealTimeItemDataType AType,
                                              const std::string& AItemCode) const;
    virtual void IterateRealtimeItemData(const TOpenApiRealtimeItemDataIterator& AIter) const;
    virtual void SetRealTimeDataRegistered(TRealTimeDataType AType, bool AValue);

    virtual bool IsETF(const std::string& AItemCode) const;
    virtual bool KiwoomIsAutoLoginEnabled() const { return false; }
    virtual void KiwoomShowAccountWindow() {}
    virtual std::string KiwoomKOAFunctions(const std::string& AFunctionName, const std::string& AParam);
    virtual void KiwoomCheckHiddenForm() {}
    virtual void InitForVuzizu(int ACompCode) { FVuzizuLibCompCode = ACompCode; }

    // Operations every broker supplies beyond the Internal… ones.
    virtual void RegisterRealTimeItemSimple(TRealTimeItemDataType AType, const std::string& AItemCode,
                                            bool ARegWithOverTime) = 0;
    virtual std::string GetAcctNoForDisp(const std::string& AAcctNo) const = 0;

    // --- other operations ---
    void PostSimpleEvent(int AEventId, bool AValue);
    // Words of the broker for the screens' lines, of the account a password check is on its way for,
    // else of the default account; or of the account named.
    void PostDisplayMainLog(const std::string& AText, bool AIsError, const std::string& AErrorText);
    void PostDisplayMainLog(const std::string& AText, bool AIsError, const std::string& AErrorText,
                            const std::string& AAcctNo);
    void PostSendUserSettings() { PostSimpleEvent(30, true); }
    void PostEventMarketStatusEx();
    std::string GetFullUserIdEx(const std::string& AUserId) const {
        return GetFullUserIdEx(AUserId, FOpenApiType);
    }
    static std::string GetFullUserIdEx(const std::string& AUserId, TOpenApiType AOpenApiType);
    static bool IsSuperAdminId(const std::string& AUserId);
    void ClearRequests() { InternalClearRequests(); }
    void CheckTryToLoadLibs();
    // The steps of freeing that still reach the broker, run once: answers on their way and hub events
    // no longer reach the core, it stops, and the broker lets go of every process-wide component it
    // was bound to (UnloadLib), while the whole object still exists. The owner runs it when it lets a
    // core go, so that a core somebody else still holds hears nothing more; the deleter runs it if
    // nobody did.
    void Shutdown();
    bool IsShutDown() const { return FShutDown; }
    // Orders handed to the broker that have not been answered yet.
    size_t OrdersInFlightCount() const { return FOrdersInFlight.size(); }

    // A screen shows the account: its figures, unless the session keeps them already (its queries and
    // its notices keep them up to date), or a round of its queries under way brings them. The long
    // refresh runs from the first account shown on.
    void RequestAccountTrs(const std::string& AAcctNo);
    // An order or execution notice of one of the user's accounts (empty: a notice that names none, of
    // every account whose password has passed): the account's round after the short interval that
    // gathers the notices of a burst, whichever account a screen in use shows (way 3 beside
    // TAccountFigures). While the interval runs, further notices only join it, so a burst gives one round
    // of each account's queries. AListsShown: the broker's session shows the notice's change of the lists
    // itself (way 4); without it, the change is left to the round, whose end shows the cash with it (way
    // 5).
    void ScheduleAccountRefresh(const std::string& AAcctNo, bool AListsShown = false);
    // Whether the session keeps the account's figures: its cash and the lists the screens show, each
    // from an answer of the account's own queries.
    bool AccountFiguresKept(const std::string& AAcctNo) const;
    // Whether an account's refresh after its notices is due (its short interval runs) or a round of an
    // account's queries is under way: what the program asks by itself beside them waits.
    bool AccountRefreshesDue() const;
    // Whether changes of notices still wait for their account's cash (ChangeAccountWithItsCash).
    bool ChangesWaitForCash() const;
    void RequestCloseCheItems();
    void UpdateCheItemOfJangoItem(const std::shared_ptr<TJangoItem>& AJangoItem);
    std::string TradeItemName(const std::string& AItemCode) const;
    int64_t TradeItemStdPrice(const std::string& AItemCode) const;

    // Tick sizes, forwarded to THogaHelper.
    int64_t HogaUnit(int64_t APrice) const;
    int64_t GetNormalizedPrice(int64_t APrice, bool AAlignUpper) const;
    int64_t GetNormalizedPrice(const std::string& AItemCode, int64_t APrice, bool AAlignUpper) const;
    int64_t GetNormalizedPrice(const TTradeItem* ATradeItem, int64_t APrice, bool AAlignUpper) const;
    int64_t GetPriceByHogaOffset(int64_t APrice, int AHogaOffset) const;
    int64_t GetPriceByHogaOffset(const std::string& AItemCode, int64_t APrice, int AHogaOffset) const;
    int64_t GetPriceByHogaOffset(const TTradeItem* ATradeItem, int64_t APrice, int AHogaOffset) const;

    // The timers, for tests and the broker cores.
    QTimer& JangoMicheTimer() { return FJangoMicheTimer; }
    QTimer& JangoMicheTimerLong() { return FJangoMicheTimerLong; }
    QTimer& BuyingAmtClearTimer() { return FBuyingAmtClearTimer; }
    QTimer& CloseCheItemsTimer() { return FCloseCheItemsTimer; }
    TDateTime LastJangoMicheCheckTime() const { return FLastJangoMicheCheckTime; }
    int CloseCheItemsIdx() const { return FCloseCheItemsIdx; }

    // The registration key of a stock's feed: "%d|%s" of the feed's ordinal and the code.
    static std::string RealTimeItemKey(TRealTimeItemDataType AType, const std::string& AItemCode);

  protected:
    // The end of an answer that replaced today's orders: the orders it did not name go, and the list is
    // announced once, whole.
    void EndTodayOrdersReplacement(TTodayOrderItems& AItems);
    // A query of the account reloaded its holdings or unfilled orders: the whole set is posted (etNone),
    // unless the account's refresh shows at its end.
    void PostListLoaded(const std::string& AAcctNo, TAccountList AList);
    // AChange changes the account's lists (from a broker's notices) and the screen showing the account
    // sees the whole of it in one step, at once, during the account's round too (whose end shows again).
    void ChangeAccountAtOnce(const std::string& AAcctNo, const std::function<void()>& AChange);
    // AChange changes the account's lists from notices that say nothing of the cash the change moves: it
    // shows with the account's cash, asked now (way 4 beside TAccountFigures), or at once while a notice's
    // change is left to the account's round (way 5). For a broker whose cash query answers (not Kyobo's).
    void ChangeAccountWithItsCash(const std::string& AAcctNo, std::function<void()> AChange);
    // An answer of one of the account's queries changed AItem, a held item of AList, in place (ABefore:
    // as it was; ASame: its account figures as they were). While the account's round shows at its end
    // (way 2 beside TAccountFigures), an item whose figures changed goes into the list as a copy, and the
    // held one, which the screens draw, is put back as it was. AItem becomes the list's item.
    template <class TItem, class TList>
    void KeepShownUntilTheRoundShows(const std::string& AAcctNo, TList& AList, std::shared_ptr<TItem>& AItem,
                                     const TItem& ABefore, bool ASame) {
        const TAccountFigures* figures = FindFigures(AAcctNo);
        if (ASame || !AItem || !figures || !figures->Round.Quiet) return;
        auto answered = std::make_shared<TItem>(*AItem);
        *AItem = ABefore;
        AList.Replace(answered);
        AItem = std::move(answered);
    }
    // --- what each broker implements ---
    // Binds the core to the broker's process-wide components (runs once the core is complete).
    virtual void LoadLib() = 0;
    // Lets go of every component LoadLib bound the core to, so that nothing they raise later reaches
    // it. Shutdown runs it once, before the broker's part goes; a destructor need not run it again.
    virtual void UnloadLib() = 0;
    virtual bool CanStart() = 0;
    virtual bool CanStop() = 0;
    virtual void InitSupports() = 0;
    virtual void InternalRequestLogin(const TLoginInfo& ALoginInfo) = 0;
    virtual void InternalLoadAccounts(TOpenApiSimpleEvent ADoneEvent) = 0;
    virtual void InternalVerifyAcctPwd(const TAcctPwdInParams& AParamsIn,
                                       TOpenApiAcctPwdEvent ADoneEvent) = 0;
    virtual void InternalLoadTradeItems(TOpenApiSimpleEvent ADoneEvent) = 0;
    virtual void InternalRequestSise(const std::string& AItemCode, TOpenApiSimpleEvent ADoneEvent) = 0;
    // The account queries name the account they ask about; each files its answer under that account
    // (JangoItems(AAcctNo), …, SetAccountDeposit), and is asked with the priority of whom it is for.
    virtual void InternalRequestMiche(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                      TAskPriority APriority) = 0;
    virtual void InternalRequestJango(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                      TAskPriority APriority) = 0;
    virtual void InternalRequestTodaySummary(TOpenApiSimpleEvent ADoneEvent) = 0;
    virtual void InternalRequestOrder(const TOrderParams& AOrderParams,
                                      TOpenApiRequestOrderEvent ADoneEvent) = 0;
    virtual void InternalRegisterRealTimeData(TRealTimeDataType AType) = 0;
    virtual void InternalUnregisterRealTimeData(TRealTimeDataType AType) = 0;
    virtual void InternalRegisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode,
                                              bool ARegWithOverTime) = 0;
    virtual void InternalUnregisterRealTimeItem(TRealTimeItemDataType AType,
                                                const std::string& AItemCode) = 0;
    virtual void InternalRequestUserPLRate(const TUserPLRateReq& AReq, TOpenApiSimpleEvent ADoneEvent) = 0;
    virtual void InternalClearRequests() = 0;
    virtual void InternalRequestDepositInfo(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                            TAskPriority APriority) = 0;
    virtual void InternalRequestChartData(const std::string& AItemCode, TChartDataType AChartDataType,
                                          int AChartDuration, int AReqCount,
                                          TOpenApiChartDataEvent ADoneEvent) = 0;
    virtual void InternalRequestCloseCheItem(int AIndex) = 0;
    virtual void InternalRequestItemBuyAvailAmt(const std::string& AItemCode, int64_t ACashNeed,
                                                int64_t ACreditNeed, TOpenApiItemBuyAvailAmtEvent AEvent) = 0;
    // Replaces the account's today's orders with the broker's answer (an order the answer lacks is
    // gone); completes once the answer is in, or with a null sender when the query got none.
    virtual void InternalRequestTodayOrderItems(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                                TAskPriority APriority) = 0;
    virtual THTSLoginInfo GetHTSLoginInfo() = 0;
    virtual void SetStaleRequestsInterval(int AMs) = 0;

    virtual void DoInitSupports() { InitSupports(); }

    // The callback the broker calls when its login has ended (set by RequestLogin).
    const TOpenApiCoreLoginResultEvent& LoginResultEvent() const { return FLoginResultEvent; }
    // The binding to the broker's process-wide components: LoadLib marks it once it is complete,
    // UnloadLib ends it. Ending it drops every answer made under it.
    void SetIsLibLoaded(bool AValue);
    // How many of the orders handed to the broker still wait in its queue, never sent. Asked when the
    // core is freed: the unanswered orders sent last are the waiting ones (every queue sends its
    // orders in the order they came). A broker that cannot tell says 0: all are of unknown outcome.
    virtual size_t InternalWaitingOrderCount() const { return 0; }
    void SetIsHTSLoginSuccess(bool AValue) { FIsHTSLoginSuccess = AValue; }
    // The values a broker learns from its own queries (the Kiwoom session's D+2 deposit).
    TUserValues& MutableUserValues() { return FUserValues; }
    // The user, default account and total asset amount into the user values; posts simple event 34.
    void UpdateUserValues();

    // The one wrapper of every answer handed to the broker (a completion, a queue callback): runs its
    // work at most once, never after the core is freed, and never after the binding it was made under
    // has ended (UnloadLib, or a later LoadLib); such an answer, or a second one, is dropped with one
    // log line under "Error". An exception of the work is logged.
    template <class... A>
    std::function<void(A...)> Completion(std::string AOperation,
                                         std::type_identity_t<std::function<void(A...)>> AProc) {
        std::weak_ptr<const int> alive = FAlive;
        // Made while unbound (the library is missing), it answers as long as the core lives: the
        // broker's refusals of a request it cannot send must still arrive.
        const bool madeBound = FBoundToken != nullptr;
        std::weak_ptr<const int> bound = FBoundToken;
        auto ran = std::make_shared<bool>(false);
        return
            [alive, bound, madeBound, ran, op = std::move(AOperation), proc = std::move(AProc)](A... AArgs) {
                if (alive.expired()) {
                    LogDroppedAnswer(op, "the core is gone");
                    return;
                }
                if (madeBound && bound.expired()) {
                    LogDroppedAnswer(op, "the session is no longer bound to the broker");
                    return;
                }
                if (*ran) {
                    LogDroppedAnswer(op, "answered twice");
                    return;
                }
                *ran = true;
                RunLogged("TOpenApiCore." + op, [&] { proc(AArgs...); });
            };
    }
    static void LogDroppedAnswer(const std::string& AOperation, const std::string& AReason);

    // --- fields kept for the broker implementations ---
    TLoginInfo FLoginInfo;
    openapi::TLoginResult FLoginResult;
    THTSLoginInfo FHTSLoginInfo;

  private:
    template <class T>
    friend TOpenApiCoreRef<T> NewOpenApiCoreOf(std::unique_ptr<T> ACore);
    friend struct TOpenApiCoreDeleter;

    // Construction steps that call the broker's operations, run once the object is complete.
    void AfterConstruction();
    // Destruction steps that call the broker's operations, run before the object goes.
    void BeforeDestruction();
    void DisconnectFromCore();

    void Switch(bool AActive, const char* AWord);
    // A completion that only passes the answer on to the caller's callback.
    TOpenApiSimpleEvent PassOn(const char* AOperation, TOpenApiSimpleEvent ADoneEvent);
    void InitTimers();
    void SubscribeHub();
    void DoJangoMicheTimer();
    void DoJangoMicheTimerLong();
    void DoBuyingAmtClearTimer();
    void DoCloseCheItemsTimer();
    void DoLocalMarketStatus(TMarketStatusEx AStatus);
    void PostAccountFiguresChanged(const std::string& AAcctNo);
    void DropAccountFigures(const std::string& AAcctNo);
    // The accounts whose password has passed the check.
    std::vector<std::string> VerifiedAccounts() const;
    // A round of the account's queries (way 2 beside TAccountFigures): its holdings and cash, and its
    // today's and unfilled orders where a screen shows them. A round after notices waits for one under
    // way and runs once after it, however many notices came meanwhile; the long timer's starts anew.
    // APriority says whose the round is: a screen's (apAsked), the notices' (apNoticed) or the long
    // timer's (apRoutine).
    void RefreshAccount(const std::string& AAcctNo, TAskPriority APriority);
    void RefreshAccounts(const std::vector<std::string>& AAcctNos, TAskPriority APriority);
    void RefreshAnswered(const std::string& AAcctNo, uint64_t ARound);
    void EndRefresh(const std::string& AAcctNo);
    // The cash asked for the changes that wait for it (way 4), its answer, and the changes shown with the
    // cash that came, or alone.
    void AskCashForChanges(const std::string& AAcctNo);
    void CashForChangesAnswered(const std::string& AAcctNo, uint64_t AAsk);
    void ShowChangesWithCash(const std::string& AAcctNo, bool AAll);
    // Whether a notice's change of the account's lists is left to its round (way 5).
    bool CashLeftToRound(const std::string& AAcctNo);
    void DoNoticeCashTimer();
    void DoCashAskTimer();
    // After an answer of the account's list.
    void ListAnswered(TAccountList AList, const std::string& AAcctNo);
    // The one password check of the account queries: false, and the caller answered once with no
    // answer, when the account's password has not passed.
    bool MayAskAccount(const char* AOperation, const std::string& AAcctNo,
                       const TOpenApiSimpleEvent& ADoneEvent);
    void AfterJango(const void* ASender, const std::string& AAcctNo, const TOpenApiSimpleEvent& ADoneEvent);
    void QuoteAnswered(const std::string& AItemCode, uint64_t AAsk, const void* ASender);
    // Why an order cannot go to the broker; empty when it may.
    static std::string OrderRefusal(const TOrderParams& AOrderParams);
    void AddBuyingAmt(const TOrderParams& AOrderParams);
    // Before the core lets go: every order still unanswered completes once, as "not sent" when it
    // still waited in the broker's queue, else as "outcome unknown".
    void AnswerOrdersInFlight();

    int64_t FBuyingAmt = 0;
    TOpenApiType FOpenApiType;
    std::unique_ptr<TAccounts> FAccounts;
    std::unique_ptr<TTradeItems> FTradeItems;
    // ---- how an account's figures reach the screens ----
    // A screen shows an account's holdings, unfilled and today's orders and cash as the core keeps them
    // (AccountJango, AccountMiche, AccountTodayOrders, AccountDeposit) and reads them again, all of them,
    // in one step, when the account's figures are announced (PostAccountFiguresChanged). Its grids draw
    // the kept items as they are, and a paint (a tick's) may come at any time. The rule: no step shows an
    // order or shares without the cash they moved, nor that cash without them. A change and its cash
    // reach the screen one of these ways:
    //  1. An answer of the account's own query outside a round: a list's answer announces the account
    //     (ListAnswered), and a cash shows as it comes (SetAccountDeposit).
    //  2. A round of the account's queries (RefreshAccounts: a screen's, the notices', the long timer's)
    //     shows at its end, its lists and its cash in one step (EndRefresh). Until then its lists
    //     announce nothing, its cash waits (TRound::Deposit), and an answer that changes a held item puts
    //     a copy of it in the list while the screens still draw the item as it was
    //     (KeepShownUntilTheRoundShows).
    //  3. A broker's notice names its account and asks that account's round after the short interval
    //     that gathers a burst of notices (ScheduleAccountRefresh).
    //  4. A change of the lists that a session makes from a notice that says nothing of its cash (Kiwoom's
    //     accepted order, fill, balance) waits for the account's cash, asked at once ahead of the rounds'
    //     queries, and shows with its answer in one step (ChangeAccountWithItsCash, ShowChangesWithCash;
    //     TNoticeWait). A cash another query brings meanwhile waits with it. With no answer within
    //     NoticeCashWaitMs the change shows alone, and its cash, when it comes, shows as it comes, during a
    //     round too (SetAccountDeposit). An accepted sell's change holds back its shares too: its holding's
    //     sellable quantity, which the broker's holdings bring only a round later, is lowered with its row
    //     (TOpenApiKiwoom::HoldBackRestingSells).
    //  5. A notice that leaves its change of the lists to the account's next round (a modification's, a
    //     cancellation's: ScheduleAccountRefresh without AListsShown): that round's end shows the cash with
    //     the lists (CashLeftToRound), and a change of the lists that comes meanwhile shows at once,
    //     without a cash (ChangeAccountAtOnce).
    // The shown cash is written in one place (SetShownCash).
    struct TAccountFigures {
        std::unique_ptr<TJangoItems> Jango = std::make_unique<TJangoItems>(true);
        std::unique_ptr<TMicheItems> Miche = std::make_unique<TMicheItems>(true);
        std::unique_ptr<TTodayOrderItems> TodayOrders = std::make_unique<TTodayOrderItems>(true);
        // The cash the screens show.
        std::optional<TDepositInfo> Deposit;
        // The lists an answer of the account's own query filled.
        std::set<TAccountList> Answered;
        // The round of the account's queries (ways 2, 3 and 5).
        struct TRound {
            // Its number, its queries not answered yet, whether another was asked meanwhile, when it
            // started.
            uint64_t Number = 0;
            int Waiting = 0;
            bool Again = false;
            TDateTime Started = 0;
            // It shows at its end: its lists announce nothing before; the cash it brought meanwhile.
            bool Quiet = false;
            std::optional<TDepositInfo> Deposit;
            // The round the long refresh found under way and left to run: found again, it is taken as
            // lost.
            uint64_t LeftToRun = 0;
            // A notice left a change of the lists to the next round after notices (ListsLeftToNext), or to
            // the round under way (ListsLeft).
            bool ListsLeftToNext = false;
            bool ListsLeft = false;
        } Round;
        // The changes of notices that wait for the account's cash (way 4): those the ask on its way was
        // sent after, and those that came since; the ask, when the first of them came, and a cash answer
        // that came meanwhile.
        struct TNoticeWait {
            std::vector<std::function<void()>> ChangesAsked;
            std::vector<std::function<void()>> ChangesWaiting;
            uint64_t CashAsk = 0;
            std::chrono::steady_clock::time_point ChangesSince;
            std::optional<TDepositInfo> AskedDeposit;
            bool Empty() const { return ChangesAsked.empty() && ChangesWaiting.empty(); }
        } NoticeWait;
    };
    TAccountFigures& Figures(const std::string& AAcctNo) { return FFigures[AAcctNo]; }
    // The one writer of the cash the screens show; the caller announces the account.
    void SetShownCash(TAccountFigures& AFigures, const TDepositInfo& ADeposit);
    const TAccountFigures* FindFigures(const std::string& AAcctNo) const;
    std::map<std::string, TAccountFigures> FFigures;
    // The accounts whose notices came since the short refresh was armed.
    std::set<std::string> FStaleAccounts;
    // The quotes on their way, by stock: the last ask's number and time, and whoever waits for its
    // answer.
    struct TQuoteAsk {
        uint64_t Ask = 0;
        TDateTime Asked = 0;
        std::vector<TOpenApiSimpleEvent> Waiting;
    };
    std::map<std::string, TQuoteAsk> FQuotesOnTheirWay;
    uint64_t FQuoteAsks = 0;
    // The account whose password check is on its way: the broker's words meanwhile are of it.
    std::string FPwdCheckAcctNo;
    std::map<TRealTimeDataType, bool> FRealTimeDic;
    std::unordered_map<std::string, bool> FRealTimeItemDic;
    // What was asked of the broker before its login: nothing reaches a broker before it, so the
    // registrations and quotes wait and go once the login has succeeded.
    struct THeldRegistration {
        TRealTimeItemDataType Type;
        std::string ItemCode;
        bool RegWithOverTime = false;
    };
    std::vector<THeldRegistration> FRegistrationsAtLogin;
    std::vector<std::pair<std::string, TOpenApiSimpleEvent>> FQuotesAtLogin;
    bool FActive = false;
    TOpenApiServerType FOpenApiServerType;
    TOpenApiCoreLoginResultEvent FLoginResultEvent;
    TMarketStatusEx FMarketStatus = TMarketStatusEx::msNone;
    std::shared_ptr<TTodaySummaryItem> FTodaySummaryItem;
    std::shared_ptr<TPLRateSummaryItem> FPLRateSummaryItem;
    std::unique_ptr<TPLRateDayItems> FPLRateDayItems;
    TOpenApiCoreIntervals FIntervals;
    QTimer FJangoMicheTimer;
    QTimer FJangoMicheTimerLong;
    QTimer FBuyingAmtClearTimer;
    TUserValues FUserValues;
    TDateTime FStartTime = 0;
    bool FIsHTSLoginSuccess = false;
    bool FUserDisabled = false;
    TMarketTimes FMarketTimes;
    TDateTime FLastJangoMicheCheckTime = 0;
    std::unique_ptr<TLocalMarketStatusSchedules> FLocalMarketStatusSchedules;
    TOpenApiOptions FOptions;
    QTimer FCloseCheItemsTimer;
    // Ends the wait of the changes that wait for their cash longest.
    QTimer FNoticeCashTimer;
    // Asks the cash for the changes that wait, once the notices that came with theirs have joined them.
    QTimer FCashAskTimer;
    uint64_t FCashAsks = 0;
    int FCloseCheItemsIdx = 0;
    int FCloseCheItemsDoneCount = 0;
    TExtraLevel FExtraLevel = TExtraLevel::elNone;
    bool FIsCreditOrderEnabled = false;
    bool FIsJangoLoaded = false;
    bool FIsHtsConnected = false;
    // The broker said its link went down and has not said it is back (not every broker tells).
    bool FIsLinkKnownDown = false;
    bool FIsHTSTRAHang = false;
    int FStaleRequestsInterval = 20000;
    bool FIsSuperAdmin = false;
    int FVuzizuLibCompCode = 0;
    TConnOpenApiStatus FConnStatus = TConnOpenApiStatus::oasDisconnected;
    bool FIsLibLoaded = false;
    TReqTRTypes FReqTRTypes;
    bool FIsTrTradeHistoryEnabled = false;
    bool FIsTrMicheEnabled = false;

    // Lives as long as the core; completions hold it weakly.
    std::shared_ptr<const int> FAlive = std::make_shared<const int>(0);
    // Lives while the core is bound to the broker (IsLibLoaded); null otherwise.
    std::shared_ptr<const int> FBoundToken;
    // The orders handed to the broker and not answered yet, in the order they were handed over.
    struct TOrderInFlight {
        uint64_t Seq = 0;
        TOrderParams Params;
        TOpenApiRequestOrderEvent Done;
    };
    std::map<uint64_t, std::shared_ptr<TOrderInFlight>> FOrdersInFlight;
    uint64_t FOrderSeq = 0;
    std::vector<TEventSubscription> FHubSubscriptions;
    bool FDisconnected = false;
    // Set while the core answers its orders in flight before it lets go.
    bool FLettingGo = false;
    bool FShutDown = false;
};

template <class T>
TOpenApiCoreRef<T> NewOpenApiCoreOf(std::unique_ptr<T> ACore) {
    static_assert(std::is_base_of_v<TOpenApiCore, T>);
    ACore->AfterConstruction();
    return TOpenApiCoreRef<T>(ACore.release(), TOpenApiCoreDeleter{});
}

// Makes a core of class T and runs its construction to the end.
template <class T, class... A>
TOpenApiCoreRef<T> NewOpenApiCore(A&&... AArgs) {
    return NewOpenApiCoreOf(std::make_unique<T>(std::forward<A>(AArgs)...));
}

// The current core as the trading core the screens call; nullptr while none is current.
std::shared_ptr<TOpenApiCore> CurrentCore();

}  // namespace varnok
