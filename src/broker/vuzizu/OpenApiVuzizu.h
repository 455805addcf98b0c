#pragma once
// The trading session over the Vuzizu Securities library. It keeps no broker protocol of its own: the
// library layer (TVuzizuLib, the request queue) loads the library at login, talks to it and reports
// back through its events, which the session binds while it lives. Freeing the session lets go of
// every one of them, logs out and unloads the library, and drops the queued requests, before the
// session's own part goes. Main thread only.

#include <string>

#include "broker/OpenApiCore.h"

namespace varnok {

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
    void InternalRequestMiche(TOpenApiSimpleEvent ADoneEvent) override;
    void InternalRequestJango(TOpenApiSimpleEvent ADoneEvent) override;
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
    void InternalRequestDepositInfo(TOpenApiSimpleEvent ADoneEvent) override;
    void InternalRequestChartData(const std::string& AItemCode, TChartDataType AChartDataType,
                                  int AChartDuration, int AReqCount,
                                  TOpenApiChartDataEvent ADoneEvent) override;
    void InternalRequestCloseCheItem(int AIndex) override;
    void InternalRequestItemBuyAvailAmt(const std::string& AItemCode, int64_t ACashNeed, int64_t ACreditNeed,
                                        TOpenApiItemBuyAvailAmtEvent AEvent) override;
    void InternalRequestTodayOrderItems(TOpenApiSimpleEvent ADoneEvent) override;
    THTSLoginInfo GetHTSLoginInfo() override;
    void SetStaleRequestsInterval(int AMs) override;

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
    // Logs an operation this session does not serve yet.
    void NotServed(const char* AOperation) const;

    bool FBound = false;
    // The library's last error while a login call runs: why it refused the call.
    bool FInLoginCall = false;
    int FLoginCallErrorCode = 0;
    std::string FLoginCallErrorText;
};

}  // namespace varnok
