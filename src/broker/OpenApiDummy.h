#pragma once
// The session of no broker: every broker operation does nothing and never answers, the login succeeds
// at once, the session never becomes active, and a closing-tick run ends at its first step.

#include "broker/OpenApiCore.h"

namespace varnok {

class TOpenApiDummy final : public TOpenApiCore {
  public:
    explicit TOpenApiDummy(TOpenApiServerType AOpenApiServerType);

    std::string ClassName() const override { return "TOpenApiDummy"; }
    void ProcessLoginFail(int AErrorCode, const std::string& AErrorText) override;
    void RegisterRealTimeItemSimple(TRealTimeItemDataType AType, const std::string& AItemCode,
                                    bool ARegWithOverTime) override;
    std::string GetAcctNoForDisp(const std::string& AAcctNo) const override { return AAcctNo; }

  protected:
    void LoadLib() override {}
    void UnloadLib() override {}
    bool CanStart() override { return false; }
    bool CanStop() override { return true; }
    void InitSupports() override {}
    void InternalRequestLogin(const TLoginInfo& ALoginInfo) override;
    void InternalLoadAccounts(TOpenApiSimpleEvent) override {}
    void InternalVerifyAcctPwd(const TAcctPwdInParams&, TOpenApiAcctPwdEvent) override {}
    void InternalLoadTradeItems(TOpenApiSimpleEvent) override {}
    void InternalRequestSise(const std::string&, TOpenApiSimpleEvent) override {}
    void InternalRequestMiche(const std::string&, TOpenApiSimpleEvent, TAskPriority) override {}
    void InternalRequestJango(const std::string&, TOpenApiSimpleEvent, TAskPriority) override {}
    void InternalRequestTodaySummary(TOpenApiSimpleEvent) override {}
    void InternalRequestOrder(const TOrderParams&, TOpenApiRequestOrderEvent) override {}
    void InternalRegisterRealTimeData(TRealTimeDataType) override {}
    void InternalUnregisterRealTimeData(TRealTimeDataType) override {}
    void InternalRegisterRealTimeItem(TRealTimeItemDataType, const std::string&, bool) override {}
    void InternalUnregisterRealTimeItem(TRealTimeItemDataType, const std::string&) override {}
    void InternalRequestUserPLRate(const TUserPLRateReq&, TOpenApiSimpleEvent) override {}
    void InternalClearRequests() override {}
    void InternalRequestDepositInfo(const std::string&, TOpenApiSimpleEvent, TAskPriority) override {}
    void InternalRequestChartData(const std::string&, TChartDataType, int, int,
                                  TOpenApiChartDataEvent) override {}
    void InternalRequestCloseCheItem(int AIndex) override;
    void InternalRequestItemBuyAvailAmt(const std::string&, int64_t, int64_t,
                                        TOpenApiItemBuyAvailAmtEvent) override {}
    void InternalRequestTodayOrderItems(const std::string&, TOpenApiSimpleEvent, TAskPriority) override {}
    THTSLoginInfo GetHTSLoginInfo() override { return THTSLoginInfo{FLoginInfo.UserId, ""}; }
    void SetStaleRequestsInterval(int) override {}
};

}  // namespace varnok
