#pragma once
// The trading session over the Kiwoom Securities OpenAPI control. It reaches the control only through
// its host (login, notices, realtime data) and the request queue (every query and order). While it
// lives it is bound to the host's events and the realtime screen manager; freeing it lets go of both
// and drops its queued requests, so that nothing the control raises later reaches it.
//
// Failures end in the caller's completion: a login the control cannot connect, a send it refuses, a
// connection that drops while requests wait or are unanswered (the order's outcome is then unknown, and
// the refresh after reconnecting shows it). Nothing is sent again behind the user's back. Main thread.

#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "broker/BrokerValues.h"
#include "broker/OpenApiCore.h"
#include "foundation/JsonRW.h"

namespace varnok {

namespace kiwoom {
class TRequest;
}

class TOpenApiKiwoom final : public TOpenApiCore {
  public:
    // The realtime FIDs every stock is registered with.
    static constexpr const char* kRealFidList =
        "20;10;11;12;27;28;15;13;14;16;17;18;25;26;29;30;31;32;228;311;290;691;567;568";
    // The deposit refresh after a holding appears or disappears, and after a profit query.
    static constexpr int kDelayedD2DepositMs = 2000;

    explicit TOpenApiKiwoom(TOpenApiServerType AOpenApiServerType);
    ~TOpenApiKiwoom() override;

    std::string ClassName() const override { return "TOpenApiKiwoom"; }

    void ProcessLoginSuccess(const THTSLoginInfo& AInfo) override;
    void ProcessLoginFail(int AErrorCode, const std::string& AErrorText) override;
    void RegisterRealTimeItemSimple(TRealTimeItemDataType AType, const std::string& AItemCode,
                                    bool ARegWithOverTime) override;
    // "1234-5678-90" for an account number longer than 9 characters; a shorter one as it is.
    std::string GetAcctNoForDisp(const std::string& AAcctNo) const override;
    bool KiwoomIsAutoLoginEnabled() const override;
    void KiwoomShowAccountWindow() override;
    std::string KiwoomKOAFunctions(const std::string& AFunctionName, const std::string& AParam) override;
    void KiwoomCheckHiddenForm() override;

    void UpdateServerType();
    bool IsMockServer() const;
    void OnJangoItemEvent(const TOpenApiEvent<std::shared_ptr<TJangoItem>>& AEvent);
    // A holding of the account came or went, whichever answer or notice brought it: the D+2 deposit, a
    // user value of the default account, is asked again after kDelayedD2DepositMs.
    void HoldingCameOrWent(const std::string& AAcctNo);
    QTimer& DelayedD2DepositTimer() { return FDelayedD2DepositTimer; }
    bool IsIncorrectPwd() const { return FIsIncorrectPwd; }
    const std::string& IncorrectPwdMsg() const { return FIncorrectPwdMsg; }

    // The broker's automatic-login file ("[Login] AutoGB=1" means on); a missing file means off. The
    // path is the program's setting; tests point it elsewhere.
    static std::string AutoLoginFilePath();
    static void SetAutoLoginFilePath(const std::string& APath);

    // ---- the broker's codes and texts ----
    static std::string HogaCode(TOrderContractType AType);
    static TOrderContractType ContractTypeOf(const std::string& AText);
    // nOrderType of an order: 1 buy, 2 sell, 5/6 modify, 3/4 cancel (by the original side), else 0.
    static int KiwoomOrderType(openapi::TOrderType AOrderType, openapi::TOrderType AOrgOrderType);
    static openapi::TOrderType OrderKindOf(const std::string& AText);
    static TMoneyType MoneyTypeOf(const std::string& ACode);
    // "YYYYMMDD" as a date; anything else 0.
    static TDateTime LoanDateOf(const std::string& AText);
    // "HHMMSS" (or "HMMSS") of today; a text that is no time gives the current time of day.
    static TDateTime OrderTimeOf(const std::string& AText);
    // The order notice (FID "913" not "확인") as the broker-neutral record; the code without its "A".
    static TRTOrderData OrderNoticeOf(const TJson& AJO, const std::string& AAcctNo);
    static TMarketStatusEx MarketStatusOf(const std::string& ACode);

  protected:
    void LoadLib() override;
    void UnloadLib() override;
    bool CanStart() override { return true; }
    bool CanStop() override { return true; }
    void InitSupports() override;
    void InternalRequestLogin(const TLoginInfo& ALoginInfo) override;
    void InternalLoadAccounts(TOpenApiSimpleEvent ADoneEvent) override;
    void InternalVerifyAcctPwd(const TAcctPwdInParams& AParamsIn, TOpenApiAcctPwdEvent ADoneEvent) override;
    void InternalLoadTradeItems(TOpenApiSimpleEvent ADoneEvent) override;
    void InternalRequestSise(const std::string& AItemCode, TOpenApiSimpleEvent ADoneEvent) override;
    void InternalRequestMiche(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                              TAskPriority APriority) override;
    void InternalRequestJango(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                              TAskPriority APriority) override;
    void InternalRequestTodaySummary(TOpenApiSimpleEvent ADoneEvent) override;
    void InternalRequestOrder(const TOrderParams& AOrderParams,
                              TOpenApiRequestOrderEvent ADoneEvent) override;
    void InternalRegisterRealTimeData(TRealTimeDataType AType) override;
    void InternalUnregisterRealTimeData(TRealTimeDataType) override {}
    void InternalRegisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode,
                                      bool ARegWithOverTime) override;
    void InternalUnregisterRealTimeItem(TRealTimeItemDataType, const std::string&) override {}
    void InternalRequestUserPLRate(const TUserPLRateReq& AReq, TOpenApiSimpleEvent ADoneEvent) override;
    void InternalClearRequests() override;
    void InternalRequestDepositInfo(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                    TAskPriority APriority) override;
    void InternalRequestChartData(const std::string&, TChartDataType, int, int,
                                  TOpenApiChartDataEvent) override {}
    void InternalRequestCloseCheItem(int AIndex) override;
    void InternalRequestItemBuyAvailAmt(const std::string&, int64_t, int64_t,
                                        TOpenApiItemBuyAvailAmtEvent) override {}
    void InternalRequestTodayOrderItems(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                        TAskPriority APriority) override;
    THTSLoginInfo GetHTSLoginInfo() override;
    void SetStaleRequestsInterval(int) override {}
    size_t InternalWaitingOrderCount() const override;

  private:
    void Detach();
    void ReportLogin(const openapi::TLoginResult& AResult);
    // A freed session sends nothing (Detach): whoever asked hears back once, at once, that no answer
    // comes (a null sender), and the log says what was not sent. False while the session is bound.
    bool AnsweredFreed(const char* AOperation, const TOpenApiSimpleEvent& ADoneEvent);
    void LogFreedSession(const char* AOperation);

    void ProcessInternalRequestJango(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                     std::function<void(kiwoom::TRequest&)> AAfter = nullptr,
                                     TAskPriority APriority = TAskPriority::apAsked);
    // Each answer is of the account its query named, whatever the default account is when it comes.
    void ProcessOPW00018_Jango(const kiwoom::TRequest& ARequest, const std::string& AAcctNo);
    void ProcessOPT10075_Miche(const kiwoom::TRequest& ARequest, const std::string& AAcctNo);
    // The account's orderable cash, then (of the default account) the D+2 deposit.
    void RequestOrderableCash(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                              TAskPriority APriority);
    void RequestOPW00004(const std::string& AAcctNo);
    // The D+2 deposit of the default account, once no account's refresh is due or under way and no
    // query waits to go out.
    void AskUserValues();
    void AskUserValuesWhenFree();
    // False when the query brought no answer: the list is as it was.
    bool ProcessTodayOrders(const kiwoom::TRequest& ARequest, const std::string& AAcctNo);
    // A time stamp later than every earlier pass, for the removal of rows a refresh no longer lists.
    TDateTime PassTime();

    // ---- what the broker pushes ----
    void DoLoginSuccess();
    void DoLoginFail(int AErrCode, const std::string& AErrText);
    void DoReceiveChejanData(const std::string& sGubun, const TJson& AJO);
    void ProcessBalanceNotice(const TJson& AJO, const std::string& AAcctNo);
    // An account's balance notice, with the fills of that account held since: its holdings, unfilled
    // orders and cash change in one step of the screen showing it, once the cash asked now comes (way 4
    // beside TAccountFigures).
    void ShowFillsOf(const std::string& AAcctNo, const TJson& ABalance);
    // AChange of the account's holdings from its notices, shown with the account's cash
    // (ChangeAccountWithItsCash); a holding that comes or goes with it asks the D+2 deposit again.
    void ChangeHoldingsWithItsCash(const std::string& AAcctNo, std::function<void()> AChange);
    // An order the broker accepted: its row in the account's unfilled orders from the notice itself, with
    // the account's cash (way 4 beside TAccountFigures), before any query of its lists is answered. True
    // when the row is in the list or shows with that cash.
    bool ShowAcceptedOrder(const std::string& AAcctNo, const TJson& ANotice, const TRTOrderData& AOrder);
    // An accepted sell's holding (the stock's cash holding, or its one credit lot) shows as sellable at
    // most its quantity less what the account's resting sells of it leave unfilled, in the change that
    // shows the sell's row; the broker's next figure of it stands as it comes.
    void HoldBackRestingSells(const std::string& AAcctNo, const std::string& AItemCode, TMoneyType AMoneyType,
                              TDateTime ALoanDate);
    void DoReceiveRealData(const std::string& sRealKey, const std::string& sRealType);
    void DoReceiveMsg(const std::string& sScrNo, const std::string& sRQName, const std::string& sMsg);
    void DoRealtimeChekyeol(const std::string& AItemCode);
    void DoRealtimeHoga(const std::string& AItemCode);
    void DoRealtimeMarketStatusText(const std::string& ARealKey);
    void DoConnected();
    void DoDisconnected();
    // Fills a holding from a balance notice's values.
    void FillBalance(TJangoItem& AItem, int64_t AMesuPrice, int64_t ACurrPrice, int64_t ATotalQty,
                     int64_t AMedoQty, int64_t AMesuAmt, double APLRate);

    QTimer FDelayedD2DepositTimer;
    // The D+2 deposit asked and not sent yet; the timer looks again whether it may go.
    bool FUserValuesWanted = false;
    QTimer FUserValuesTimer;
    bool FIsIncorrectPwd = false;
    std::string FIncorrectPwdMsg;
    // The accounts of the last orders answered, by request name: the broker's words on an accepted
    // order come after its reply.
    std::vector<std::pair<std::string, std::string>> FAnsweredOrderAccts;
    bool FLoginPending = false;
    // A fill of any of the user's accounts, held until that account's balance notice of the stock: the
    // quantity its order has left unfilled.
    struct THeldFill {
        std::string ItemCode;
        int64_t Left = 0;
    };
    // By account, then by order number.
    std::map<std::string, std::map<int32_t, THeldFill>> FHeldFills;
    // The orders whose acceptance notice made their unfilled row, by account, then by order number: the
    // queue's send count at the notice. An answer of a query sent before it does not take the row away.
    std::map<std::string, std::map<int32_t, uint64_t>> FNoticedOrders;
    TRefreshPasses FPasses;
    TEventSubscription FJangoSubscription;
    TEventSubscription FFiguresSubscription;
};

}  // namespace varnok
