#pragma once
// The trading session over the Kyobo Securities CommAgent control. It keeps no broker protocol of its
// own: the control's host, the request manager and the realtime manager do the talking; the session
// binds their events while it lives, queues their requests, each for the account it names, and turns
// what they deliver into the broker-neutral data sets and events. Freeing the session lets go of the
// host's and the realtime manager's events and drops the queued requests; the control itself stays,
// since the process has only one. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "broker/BrokerValues.h"
#include "broker/OpenApiCore.h"
#include "broker/kyobo/KyoboHelper.h"
#include "foundation/JsonRW.h"

namespace varnok {

namespace kyobo {
class TChekyeol;
class TCustomRequest;
}  // namespace kyobo

class TOpenApiKyobo final : public TOpenApiCore {
  public:
    using TOrderElements = kyobo::TOrderElements;

    explicit TOpenApiKyobo(TOpenApiServerType AOpenApiServerType);
    ~TOpenApiKyobo() override;

    std::string ClassName() const override { return "TOpenApiKyobo"; }

    void RegisterRealTimeItemSimple(TRealTimeItemDataType AType, const std::string& AItemCode,
                                    bool ARegWithOverTime) override;
    // "1234-56789-01" for an account number of 11 characters or more; a shorter one as it is.
    std::string GetAcctNoForDisp(const std::string& AAcctNo) const override;

    // --- the broker's codes, as the session reads and writes them ---
    static TOrderElements OrderElements(TOrderContractType AType);
    // The contract type of an unfilled order's three order inputs; ctLimit for an unknown key.
    static TOrderContractType ContractTypeOf(int AJangTimeGb, const std::string& ABidPriceCode,
                                             int ACondType);
    // The contract type of an order notice's board id, price code and condition code.
    static TOrderContractType NoticeContractType(const std::string& ABid, const std::string& AAtc,
                                                 const std::string& AOcd);
    // "s", "b", "c", "m" in any case; anything else none.
    static openapi::TOrderType OrderTypeOfLetter(const std::string& ALetter);
    static TMoneyType MicheMoneyType(const std::string& AText);
    static TMoneyType JangoMoneyType(const std::string& AText);
    // "YYYYMMDD" as that date; any other text no date (0).
    static TDateTime LoanDateOf(const std::string& AText);
    // HHMMSS (HMMSS gets a leading zero) today; the current time of day when it cannot be read.
    static TDateTime BrokerTime(const std::string& AText);
    // A stock as the FID answer of its master row or quote describes it (keys are FID numbers).
    static void FillTradeItem(TTradeItem& AItem, const TJson& AFids);
    // The prices and the day's figures of a stock's FID answer.
    static void FillPrices(TTradeItem& AItem, const TJson& AFids);
    static openapi::TMarketType MarketTypeOf(const TJson& AFids);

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
    void InternalUnregisterRealTimeData(TRealTimeDataType) override {}
    void InternalRegisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode,
                                      bool ARegWithOverTime) override;
    void InternalUnregisterRealTimeItem(TRealTimeItemDataType, const std::string&) override {}
    void InternalRequestUserPLRate(const TUserPLRateReq& AReq, TOpenApiSimpleEvent ADoneEvent) override;
    void InternalClearRequests() override;
    void InternalRequestDepositInfo(const std::string&, TOpenApiSimpleEvent, TAskPriority) override {}
    void InternalRequestChartData(const std::string&, TChartDataType, int, int,
                                  TOpenApiChartDataEvent) override {}
    void InternalRequestCloseCheItem(int AIndex) override;
    void InternalRequestItemBuyAvailAmt(const std::string&, int64_t, int64_t,
                                        TOpenApiItemBuyAvailAmtEvent) override {}
    void InternalRequestTodayOrderItems(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                        TAskPriority) override;
    THTSLoginInfo GetHTSLoginInfo() override;
    void SetStaleRequestsInterval(int) override {}
    size_t InternalWaitingOrderCount() const override;

  private:
    // Lets go of the host's and the realtime manager's events and of the queued requests; once.
    void Detach();
    void DoLogin(int ALogInYN);
    void DoConnected();
    void DoDisconnected();
    void DoRealData(int AEventId, const TJson& AData);
    // The user's account a notice names; empty when it names none, nothing when the account it names is
    // not the user's.
    std::optional<std::string> NoticeAccount(const TJson& AData);
    // The user's account the broker's account text ends with; empty when none.
    std::string UsersAccountOf(const std::string& AAcctText);
    void DoRealDataChekyeol(const std::string& AItemCode, const kyobo::TChekyeol& AChekyeol);
    void DoRealDataOrderRequest(const std::string& AAcctText, const std::string& AItemCode,
                                const TJson& AData);

    void ApplyTradeItems(const TJson& AMaster);
    void ApplyQuote(const std::string& AItemCode, const TJson& AFids);
    // Each of the account its query named, whatever the default account is when the answer comes.
    void ApplyJangos(const std::string& AAcctNo);
    void AnswerJango(const std::string& AAcctNo, const TOpenApiSimpleEvent& ADoneEvent);
    void ApplyMiches(const std::string& AAcctNo);
    // A request that failed: logged and shown on the message line of the screens of the account it
    // asked about (every screen for a request of no account: empty); true when it failed.
    bool ReportFailure(const char* AOperation, const kyobo::TCustomRequest& ARequest,
                       const std::string& AAcctNo);

    // The stamps of the holdings' and unfilled orders' refresh passes.
    TRefreshPasses FPasses;
};

}  // namespace varnok
