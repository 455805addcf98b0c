#pragma once
// A scripted broker under the trading core. FakeOpenApiCore implements every broker operation of
// TOpenApiCore by recording the call in a FakeBroker and answering as the broker's script says: at
// once (inside the call), queued until the test calls Deliver() (after the call has returned), twice,
// or never. The FakeBroker outlives the core it serves, so a test can free the core and then deliver
// an answer that was still on its way.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "broker/OpenApiCore.h"

namespace varnok::testkit {

enum class FakeAnswer { Queued, AtOnce, Twice, Never };

class FakeBroker {
  public:
    // Every call in order: the operation's name, then its arguments after "|"
    // ("InternalRegisterRealTimeItem|0|005930|1"). Passwords are never recorded.
    std::vector<std::string> Calls;
    // The orders sent to the broker.
    std::vector<TOrderParams> Orders;
    // The account queries with the account each named ("InternalRequestJango|1111-02").
    std::vector<std::string> AccountQueries;
    // Whom each of them was asked for, in the same order.
    std::vector<TAskPriority> AskedFor;
    // How many calls of the operation (the name before the first "|").
    int CallCount(const std::string& AOperation) const;
    // The calls of the operation with their arguments.
    std::vector<std::string> CallsOf(const std::string& AOperation) const;
    void ClearCalls() {
        Calls.clear();
        Orders.clear();
        AccountQueries.clear();
        AskedFor.clear();
    }

    // The script: how each operation answers (Queued unless set).
    std::map<std::string, FakeAnswer> Answers;
    // Work done just before each answer of an operation, while the core lives (filling data sets).
    std::map<std::string, std::function<void(TOpenApiCore&)>> Before;
    // The values answered.
    openapi::TLoginResult LoginResult{true, 0, ""};
    THTSLoginInfo HTSLoginInfo{"hong", "홍길동"};
    bool PwdVerified = true;
    TRequestOrderRespParams OrderAnswer{
        true, TOrderOutcome::ooAccepted, 5001, "주문이 접수되었습니다.", 0, "", "", ""};
    bool CanStart = true;
    bool CanStop = true;
    // How many of the orders not yet answered still wait in the broker's queue, never sent.
    size_t WaitingOrders = 0;
    // What the broker does when it binds the core to its process-wide components and when it lets go
    // of them.
    std::function<void(TOpenApiCore&)> OnLoadLib;
    std::function<void(TOpenApiCore&)> OnUnloadLib;

    // Runs the queued answers in call order, with those they queue meanwhile; gives how many ran.
    int Deliver();
    size_t Pending() const { return FQueue.size(); }

    // The core being served (nullptr once it is gone).
    TOpenApiCore* Core() const { return FCore; }

  private:
    friend class FakeOpenApiCore;
    // Records the call and schedules its answer; AFire calls the completion the core handed over.
    void Call(const std::string& ACall, std::function<void()> AFire);

    TOpenApiCore* FCore = nullptr;
    std::deque<std::function<void()>> FQueue;
};

class FakeOpenApiCore final : public TOpenApiCore {
  public:
    FakeOpenApiCore(std::shared_ptr<FakeBroker> ABroker, TOpenApiType AOpenApiType,
                    TOpenApiServerType AServerType = TOpenApiServerType::stMock);
    ~FakeOpenApiCore() override;

    FakeBroker& Broker() { return *FBroker; }
    std::string ClassName() const override { return "TFakeOpenApiCore"; }

    void RegisterRealTimeItemSimple(TRealTimeItemDataType AType, const std::string& AItemCode,
                                    bool ARegWithOverTime) override;
    std::string GetAcctNoForDisp(const std::string& AAcctNo) const override { return AAcctNo; }

    // The broker reports the end of its login (as a real broker does through the stored callback).
    using TOpenApiCore::LoginResultEvent;
    // Whether the broker login has succeeded, without running one.
    void SetLoggedIn(bool AValue) { SetIsHTSLoginSuccess(AValue); }

  protected:
    void LoadLib() override;
    void UnloadLib() override;
    bool CanStart() override;
    bool CanStop() override;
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
    THTSLoginInfo GetHTSLoginInfo() override { return FBroker->HTSLoginInfo; }
    void SetStaleRequestsInterval(int AMs) override;
    size_t InternalWaitingOrderCount() const override { return FBroker->WaitingOrders; }

  private:
    void Simple(const std::string& ACall, TOpenApiSimpleEvent ADoneEvent);

    std::shared_ptr<FakeBroker> FBroker;
};

// A fake core of that broker with its construction run to the end.
TOpenApiCoreRef<FakeOpenApiCore> NewFakeCore(std::shared_ptr<FakeBroker> ABroker,
                                             TOpenApiType AOpenApiType = TOpenApiType::oatVuzizu,
                                             TOpenApiServerType AServerType = TOpenApiServerType::stMock);

// --- filling a core's data sets as a broker would ---

// Adds an account (the core's list announces nothing).
void AddAccount(TOpenApiCore& ACore, const std::string& AAcctNo);
// Makes the account the default with a verified password, as if the broker had accepted it.
void UnlockAccount(TOpenApiCore& ACore, const std::string& AAcctNo, const std::string& APwd);
// Adds a stock to the stock master at a price (limits 30 % around it).
std::shared_ptr<TTradeItem> AddTradeItem(TOpenApiCore& ACore, const std::string& ACode,
                                         const std::string& AName, int64_t APrice);
// Adds a cash holding of AQty shares bought for AMesuAmt, on the default account.
std::shared_ptr<TJangoItem> AddJango(TOpenApiCore& ACore, const std::string& ACode, int64_t AQty,
                                     int64_t AMesuAmt);
// Adds an unfilled limit order on the default account.
std::shared_ptr<TMicheItem> AddMiche(TOpenApiCore& ACore, int AOrderNo, const std::string& ACode,
                                     openapi::TOrderType ASide, int64_t APrice, int64_t AOrderQty,
                                     int64_t AMicheQty);

}  // namespace varnok::testkit
