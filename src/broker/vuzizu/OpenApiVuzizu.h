#pragma once
// The trading session over the Vuzizu Securities library. It keeps no broker protocol of its own: the
// library layer (TVuzizuLib, the request queue) loads the library at login, talks to it and reports
// back through its events, which the session binds while it lives. Freeing the session lets go of
// every one of them, logs out and unloads the library, and drops the queued requests, before the
// session's own part goes. Main thread only.

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "broker/OpenApiCore.h"

namespace varnok {

namespace vuzizu {
class TRequest;
enum class TMarketStatus : uint8_t;
}  // namespace vuzizu

// What the Vuzizu session reads out of the library's texts.
struct TVuzizuConvert {
    // Holding ("m_gubun"): cash when empty or "현금…", else credit.
    static TMoneyType HoldingMoneyType(const std::string& AText);
    // Order ("credit_gubun"): cash when empty or "보통…", else credit.
    static TMoneyType OrderMoneyType(const std::string& AText);
    // "YYYYMMDD" other than "00000000" that is a real date; else 0.
    static TDateTime LoanDate(const std::string& AText);
    // "order_gubun" of an unfilled order.
    static openapi::TOrderType MicheOrderType(const std::string& AText);
    // "order_gubun" with "mod_can_gubun" of a today's order: the order type and the type it changes.
    static std::pair<openapi::TOrderType, openapi::TOrderType> TodayOrderTypes(
        const std::string& AOrderGubun, const std::string& AModCanGubun);
    // "meme_gubun" as a contract type (unknown texts are limit orders).
    static TOrderContractType ContractType(const std::string& AText);
    // The integer after the first "}}"; 0 without one or without a number.
    static int32_t PrefixedCount(const std::string& AText);
    // The library's trading-method code of a contract type.
    static std::string MemeGubun(TOrderContractType AType);
    // The order type, the type it changes and the notice kind of a "gubun48" character.
    struct TNoticeKind {
        openapi::TOrderType OrderType = openapi::TOrderType::otNone;
        openapi::TOrderType OrgOrderType = openapi::TOrderType::otNone;
        TMyCheItemType Kind = TMyCheItemType::mcNone;
    };
    static TNoticeKind NoticeKind(int AGubun48);
    // "S" a buyer's tick, "B" a seller's.
    static TCheType CheType(const std::string& ASign);
    static TMarketStatusEx MarketStatus(vuzizu::TMarketStatus AStatus);
};

class TOpenApiVuzizu final : public TOpenApiCore {
  public:
    // The company code the library gets before each login.
    static constexpr int kLibCompCode = 221;

    explicit TOpenApiVuzizu(TOpenApiServerType AOpenApiServerType);
    ~TOpenApiVuzizu() override;

    std::string ClassName() const override { return "TOpenApiVuzizu"; }

    void ProcessLoginSuccess(const THTSLoginInfo& AInfo) override;
    void ProcessLoginFail(int AErrorCode, const std::string& AErrorText) override;
    void RegisterRealTimeItemSimple(TRealTimeItemDataType AType, const std::string& AItemCode,
                                    bool ARegWithOverTime) override;
    // "1234-5678-9012" for an account number of 12 characters or more; a shorter one as it is.
    std::string GetAcctNoForDisp(const std::string& AAcctNo) const override;
    bool IsETF(const std::string& AItemCode) const override;
    void InitForVuzizu(int ACompCode) override;

    // The market of the library's market text: "1" KOSPI, "11" KOSDAQ, "16" KONEX, else none.
    static openapi::TMarketType MarketTypeOf(const std::string& AMarketText);
    // What the library's login answer means for the session: a refusal keeps the library's text and a
    // time-out is code 1; an accepted login fails when the library cannot name its user (certificate
    // login) or names another user than the one typed (id login).
    static openapi::TLoginResult LoginOutcome(bool AIsSuccess, bool AIsTimedOut, const std::string& AMsg,
                                              bool ACertLogin, const std::string& ATypedUserId,
                                              const std::string& ALibUserId);

    // Closing prices come 18 stocks to a request.
    static constexpr int kCloseCheItemsBatch = 18;

    // Today's orders of one order of a stock on one of the user's accounts; ADoneEvent gets the answer.
    using TAnswerEvent = std::function<void(const void* ASender, const TJson& AResp)>;
    void Request210016(const std::string& AAcctNo, int AOrderNo, const std::string& AItemCode,
                       TAnswerEvent ADoneEvent);

    // What the session makes of the answers of its queries (the request callbacks hand them over), each
    // of the account its query named, whatever the default account is by the time it comes.
    void ProcessJangoAnswer(bool AIsError, const TJson& AResp, const std::string& AAcctNo,
                            const TOpenApiSimpleEvent& ADoneEvent);
    void ProcessMicheAnswer(bool AIsError, const TJson& AResp, const std::string& AAcctNo,
                            const TOpenApiSimpleEvent& ADoneEvent);
    // False when the answer was refused: the list is as it was.
    bool ProcessTodayOrdersAnswer(bool AIsError, const TJson& AResp, const std::string& AAcctNo);
    // The library's feeds.
    void DoRealtimeChekyeol(const std::string& AItemCode, const TJson& AData);
    void DoRealtimeMyChekyeol(const std::string& AItemCode, const TJson& AData);
    void DoRealtimeAcctChanged(const std::string& AAcctNo, const std::string& AText);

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
                              TAskPriority) override;
    void InternalRequestJango(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                              TAskPriority) override;
    void InternalRequestTodaySummary(TOpenApiSimpleEvent ADoneEvent) override;
    void InternalRequestOrder(const TOrderParams& AOrderParams,
                              TOpenApiRequestOrderEvent ADoneEvent) override;
    void InternalRegisterRealTimeData(TRealTimeDataType AType) override;
    void InternalUnregisterRealTimeData(TRealTimeDataType AType) override;
    void InternalRegisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode,
                                      bool ARegWithOverTime) override;
    void InternalUnregisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode) override;
    void InternalRequestUserPLRate(const TUserPLRateReq& AReq, TOpenApiSimpleEvent ADoneEvent) override;
    void InternalClearRequests() override;
    void InternalRequestDepositInfo(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                    TAskPriority) override;
    void InternalRequestChartData(const std::string& AItemCode, TChartDataType AChartDataType,
                                  int AChartDuration, int AReqCount,
                                  TOpenApiChartDataEvent ADoneEvent) override;
    void InternalRequestCloseCheItem(int AIndex) override;
    void InternalRequestItemBuyAvailAmt(const std::string& AItemCode, int64_t ACashNeed, int64_t ACreditNeed,
                                        TOpenApiItemBuyAvailAmtEvent AEvent) override;
    void InternalRequestTodayOrderItems(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                        TAskPriority) override;
    THTSLoginInfo GetHTSLoginInfo() override;
    void SetStaleRequestsInterval(int AMs) override;
    size_t InternalWaitingOrderCount() const override;

  private:
    // Lets go of the library's events and the queue's stale handler; once.
    void Detach();
    void DoLogin(bool AIsSuccess, bool AIsTimedOut, const std::string& AMsg);
    void DoSystemMessage(const std::string& AText);
    void DoErrorMessage(int ACode, const std::string& AText);
    void DoConnected();
    void DoDisconnected();
    void DoStaleRequest(bool AIsStale);
    void DoRestart();
    void PostConnection(const std::string& AText, int AEventId, TConnOpenApiStatus AStatus);
    void DoMarketStatusChanged(vuzizu::TMarketStatus AStatus);
    void DoRealtimeAcctCheChanged(const TJson& ANotice);
    void DoHogaLinesChange(const std::shared_ptr<THogaLines>& AHogaLines);
    void InternalProcessRTOrderData(const TJson& ANotice, openapi::TOrderType AOrderType,
                                    TMoneyType AMoneyType, TMyCheItemType AKind,
                                    openapi::TOrderType AOrgOrderType);
    // Today's orders of one of the user's accounts (optionally one order of a stock), queued so that no
    // other request replaces it while it waits.
    void QueueTodayOrders(const std::string& AAcctNo, const std::string& AItemCode, int AOrderNo,
                          std::function<void(vuzizu::TRequest&)> AProc);
    void ProcessCloseCheItems(int ARun, bool AIsLast, const TJson& AResp);
    void EndCloseCheItems(int ARun, const char* AWhy);

    int FNextUniqueSeq = 0;
    // The closing-price run: its number, whether it has ended, the rows received, and the time-out that
    // ends it when the last batch's answer never comes.
    int FCloseRun = 0;
    bool FCloseRunEnded = true;
    int FCloseDoneCount = 0;
    QTimer FCloseRunTimer;
    // The library's last error while a login call runs: why it refused the call.
    bool FInLoginCall = false;
    int FLoginCallErrorCode = 0;
    std::string FLoginCallErrorText;
};

}  // namespace varnok
