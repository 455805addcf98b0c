/*
 * Plays a broker's API core without a broker. The core's overrides write what they were asked as
 * text into a shared FakeBroker, and those that can answer hand it a closure that reports back.
 * FakeBroker::Call decides by operation name whether that closure runs at once, waits for Deliver,
 * runs twice or is dropped. The broker is held by shared pointer, so its records and queued
 * answers can outlast the core. The free functions at the end fill a core's accounts, trade items,
 * holdings and open orders directly, with no request involved.
 */
#include "kit/FakeOpenApiCore.h"

#include <utility>

namespace varnok::testkit {

namespace {
// The key for Answers, Before and the counts: "InternalRequestSise|005930" gives
// "InternalRequestSise". Without a bar, find returns npos and substr keeps the whole text.
std::string OperationOf(const std::string& ACall) {
    return ACall.substr(0, ACall.find('|'));
}
}  // namespace

// Compares the whole operation name, not a prefix, and counts requests made, whether or not they
// were answered.
int FakeBroker::CallCount(const std::string& AOperation) const {
    int count = 0;
    for (const auto& call : Calls)
        if (OperationOf(call) == AOperation) ++count;
    return count;
}

std::vector<std::string> FakeBroker::CallsOf(const std::string& AOperation) const {
    std::vector<std::string> calls;
    for (const auto& call : Calls)
        if (OperationOf(call) == AOperation) calls.push_back(call);
    return calls;
}

// Runs until the queue is empty, so requests queued by an answer's own callback are delivered in
// the same call and counted too. An answer queued by FakeAnswer::Twice counts as two.
int FakeBroker::Deliver() {
    int ran = 0;
    while (!FQueue.empty()) {
        auto answer = std::move(FQueue.front());
        // The answer leaves the queue before it runs, because its callback may push new ones.
        FQueue.pop_front();
        answer();
        ++ran;
    }
    return ran;
}

// Records the call first, so even one set to Never shows up in Calls. The mode is looked up now,
// with Queued for an operation not in Answers; changing Answers later does not affect answers
// already queued.
void FakeBroker::Call(const std::string& ACall, std::function<void()> AFire) {
    Calls.push_back(ACall);
    const std::string op = OperationOf(ACall);
    const auto mode = Answers.count(op) ? Answers.at(op) : FakeAnswer::Queued;
    auto answer = [this, op, fire = std::move(AFire)] {
        // Checked when the answer runs, not when it was asked for: with the core gone the Before
        // hook is skipped, but the callback still fires. The hook comes first so that the callback
        // finds the data the hook put into the core.
        if (FCore) {
            if (const auto it = Before.find(op); it != Before.end() && it->second) it->second(*FCore);
        }
        if (fire) fire();
    };
    switch (mode) {
        case FakeAnswer::Never:
            break;
        case FakeAnswer::AtOnce:
            // The callback runs inside the request itself, before the caller gets control back.
            answer();
            break;
        case FakeAnswer::Queued:
            FQueue.push_back(std::move(answer));
            break;
        case FakeAnswer::Twice:
            // This push copies and the next one moves; moving here would leave the second answer
            // without its callback.
            FQueue.push_back(answer);
            FQueue.push_back(std::move(answer));
            break;
    }
}

// ABroker is moved from in the initialiser list, so the body has to use FBroker. The latest core
// built on a broker becomes the one its hooks receive.
FakeOpenApiCore::FakeOpenApiCore(std::shared_ptr<FakeBroker> ABroker, TOpenApiType AOpenApiType,
                                 TOpenApiServerType AServerType)
    : TOpenApiCore(AOpenApiType, AServerType), FBroker(std::move(ABroker)) {
    FBroker->FCore = this;
}

FakeOpenApiCore::~FakeOpenApiCore() {
    // A newer core may already have taken over the same broker; clearing unconditionally would cut
    // that one off from its hooks.
    if (FBroker->FCore == this) FBroker->FCore = nullptr;
}

void FakeOpenApiCore::Simple(const std::string& ACall, TOpenApiSimpleEvent ADoneEvent) {
    // The answer may come after the core is gone: it keeps only the core's address as the sender.
    FBroker->Call(ACall, [sender = static_cast<const void*>(this), done = std::move(ADoneEvent)] {
        if (done) done(sender);
    });
}

void FakeOpenApiCore::RegisterRealTimeItemSimple(TRealTimeItemDataType AType, const std::string& AItemCode,
                                                 bool ARegWithOverTime) {
    FBroker->Calls.push_back("RegisterRealTimeItemSimple|" + std::to_string(Ord(AType)) + "|" + AItemCode +
                             "|" + (ARegWithOverTime ? "1" : "0"));
}

void FakeOpenApiCore::LoadLib() {
    FBroker->Calls.push_back("LoadLib");
    // Set before the hook, so OnLoadLib sees the library as loaded and has the last word on the
    // core's state.
    SetIsLibLoaded(true);
    if (FBroker->OnLoadLib) FBroker->OnLoadLib(*this);
}

void FakeOpenApiCore::UnloadLib() {
    FBroker->Calls.push_back("UnloadLib");
    if (FBroker->OnUnloadLib) FBroker->OnUnloadLib(*this);
}

bool FakeOpenApiCore::CanStart() {
    return FBroker->CanStart;
}

bool FakeOpenApiCore::CanStop() {
    return FBroker->CanStop;
}

void FakeOpenApiCore::InitSupports() {
    FBroker->Calls.push_back("InitSupports");
}

void FakeOpenApiCore::InternalRequestLogin(const TLoginInfo& ALoginInfo) {
    // The broker reports through the callback stored when the login was asked for.
    FBroker->Call(
        "InternalRequestLogin|" + ALoginInfo.UserId,
        [sender = static_cast<const void*>(this), broker = FBroker.get(), report = LoginResultEvent()] {
            if (report) report(sender, broker->LoginResult, broker->HTSLoginInfo);
        });
}

void FakeOpenApiCore::InternalLoadAccounts(TOpenApiSimpleEvent ADoneEvent) {
    Simple("InternalLoadAccounts", std::move(ADoneEvent));
}

void FakeOpenApiCore::InternalVerifyAcctPwd(const TAcctPwdInParams& AParamsIn,
                                            TOpenApiAcctPwdEvent ADoneEvent) {
    // The parameters are copied into the closure, since the caller's reference may be gone by
    // delivery. PwdVerified is read at delivery: true gives an ErrCount of 0, false gives 1,
    // however many attempts came before.
    FBroker->Call("InternalVerifyAcctPwd|" + AParamsIn.AcctNo,
                  [sender = static_cast<const void*>(this), broker = FBroker.get(), AParamsIn,
                   done = std::move(ADoneEvent)] {
                      TAcctPwdOutParams out;
                      out.InParams = AParamsIn;
                      out.IsVerified = broker->PwdVerified;
                      out.ErrCount = broker->PwdVerified ? 0 : 1;
                      if (done) done(sender, out);
                  });
}

void FakeOpenApiCore::InternalLoadTradeItems(TOpenApiSimpleEvent ADoneEvent) {
    Simple("InternalLoadTradeItems", std::move(ADoneEvent));
}

void FakeOpenApiCore::InternalRequestSise(const std::string& AItemCode, TOpenApiSimpleEvent ADoneEvent) {
    Simple("InternalRequestSise|" + AItemCode, std::move(ADoneEvent));
}

void FakeOpenApiCore::InternalRequestMiche(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                           TAskPriority APriority) {
    // The account number goes here and not into Calls, where the entry is the bare operation name.
    // AskedFor gets its priority in step, so the same index in both lists describes one query.
    // Both are filled before Simple, because an AtOnce answer may make further queries from inside
    // it. The other account queries below work the same way.
    FBroker->AccountQueries.push_back("InternalRequestMiche|" + AAcctNo);
    FBroker->AskedFor.push_back(APriority);
    Simple("InternalRequestMiche", std::move(ADoneEvent));
}

void FakeOpenApiCore::InternalRequestJango(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                           TAskPriority APriority) {
    FBroker->AccountQueries.push_back("InternalRequestJango|" + AAcctNo);
    FBroker->AskedFor.push_back(APriority);
    Simple("InternalRequestJango", std::move(ADoneEvent));
}

void FakeOpenApiCore::InternalRequestTodaySummary(TOpenApiSimpleEvent ADoneEvent) {
    Simple("InternalRequestTodaySummary", std::move(ADoneEvent));
}

void FakeOpenApiCore::InternalRequestOrder(const TOrderParams& AOrderParams,
                                           TOpenApiRequestOrderEvent ADoneEvent) {
    // Kept whole for tests that need more than the text in Calls, which holds only type, code,
    // price and quantity: three 005930 at 70,000 end in "|005930|70000|3". OrderAnswer is read at
    // delivery, so it can be set after the order is placed.
    FBroker->Orders.push_back(AOrderParams);
    FBroker->Call(
        "InternalRequestOrder|" + std::to_string(Ord(AOrderParams.OrderType)) + "|" + AOrderParams.ItemCode +
            "|" + std::to_string(AOrderParams.OrderPrice) + "|" + std::to_string(AOrderParams.OrderQty),
        [sender = static_cast<const void*>(this), broker = FBroker.get(), done = std::move(ADoneEvent)] {
            if (done) done(sender, broker->OrderAnswer);
        });
}

void FakeOpenApiCore::InternalRegisterRealTimeData(TRealTimeDataType AType) {
    FBroker->Calls.push_back("InternalRegisterRealTimeData|" + std::to_string(Ord(AType)));
    // Registration takes effect at once, without passing through Call, so Answers cannot delay or
    // suppress it.
    SetRealTimeDataRegistered(AType, true);
}

void FakeOpenApiCore::InternalUnregisterRealTimeData(TRealTimeDataType AType) {
    FBroker->Calls.push_back("InternalUnregisterRealTimeData|" + std::to_string(Ord(AType)));
}

void FakeOpenApiCore::InternalRegisterRealTimeItem(TRealTimeItemDataType AType, const std::string& AItemCode,
                                                   bool ARegWithOverTime) {
    FBroker->Calls.push_back("InternalRegisterRealTimeItem|" + std::to_string(Ord(AType)) + "|" + AItemCode +
                             "|" + (ARegWithOverTime ? "1" : "0"));
}

void FakeOpenApiCore::InternalUnregisterRealTimeItem(TRealTimeItemDataType AType,
                                                     const std::string& AItemCode) {
    FBroker->Calls.push_back("InternalUnregisterRealTimeItem|" + std::to_string(Ord(AType)) + "|" +
                             AItemCode);
}

void FakeOpenApiCore::InternalRequestUserPLRate(const TUserPLRateReq&, TOpenApiSimpleEvent ADoneEvent) {
    Simple("InternalRequestUserPLRate", std::move(ADoneEvent));
}

void FakeOpenApiCore::InternalClearRequests() {
    FBroker->Calls.push_back("InternalClearRequests");
}

void FakeOpenApiCore::InternalRequestDepositInfo(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                                 TAskPriority APriority) {
    FBroker->AccountQueries.push_back("InternalRequestDepositInfo|" + AAcctNo);
    FBroker->AskedFor.push_back(APriority);
    Simple("InternalRequestDepositInfo", std::move(ADoneEvent));
}

void FakeOpenApiCore::InternalRequestChartData(const std::string& AItemCode, TChartDataType AChartDataType,
                                               int AChartDuration, int AReqCount,
                                               TOpenApiChartDataEvent ADoneEvent) {
    // The answer repeats the request's own values and captures nothing of the core or the broker.
    // The chart list is made when the answer runs, by a separate Create call for each delivery.
    FBroker->Call("InternalRequestChartData|" + AItemCode,
                  [AItemCode, AChartDataType, AChartDuration, AReqCount, done = std::move(ADoneEvent)] {
                      if (done)
                          done(AItemCode, AChartDataType, AChartDuration, AReqCount,
                               TChartList::Create(AChartDataType, AChartDuration, 0));
                  });
}

void FakeOpenApiCore::InternalRequestCloseCheItem(int AIndex) {
    FBroker->Calls.push_back("InternalRequestCloseCheItem|" + std::to_string(AIndex));
}

// The callback is not used: this request is only recorded and gets no answer, whatever Answers
// says. The two amounts are not recorded either.
void FakeOpenApiCore::InternalRequestItemBuyAvailAmt(const std::string& AItemCode, int64_t, int64_t,
                                                     TOpenApiItemBuyAvailAmtEvent) {
    FBroker->Calls.push_back("InternalRequestItemBuyAvailAmt|" + AItemCode);
}

void FakeOpenApiCore::InternalRequestTodayOrderItems(const std::string& AAcctNo,
                                                     TOpenApiSimpleEvent ADoneEvent, TAskPriority APriority) {
    FBroker->AccountQueries.push_back("InternalRequestTodayOrderItems|" + AAcctNo);
    FBroker->AskedFor.push_back(APriority);
    Simple("InternalRequestTodayOrderItems", std::move(ADoneEvent));
}

void FakeOpenApiCore::SetStaleRequestsInterval(int AMs) {
    FBroker->Calls.push_back("SetStaleRequestsInterval|" + std::to_string(AMs));
}

TOpenApiCoreRef<FakeOpenApiCore> NewFakeCore(std::shared_ptr<FakeBroker> ABroker, TOpenApiType AOpenApiType,
                                             TOpenApiServerType AServerType) {
    return NewOpenApiCore<FakeOpenApiCore>(std::move(ABroker), AOpenApiType, AServerType);
}

void AddAccount(TOpenApiCore& ACore, const std::string& AAcctNo) {
    auto account = std::make_shared<TAccount>();
    account->AcctNo = AAcctNo;
    account->AcctNoForDisp = AAcctNo;
    ACore.Accounts().Add(account);
}

// Also makes the account the default, which AddJango and AddMiche read to choose the list they add
// to; call this before them.
void UnlockAccount(TOpenApiCore& ACore, const std::string& AAcctNo, const std::string& APwd) {
    ACore.Accounts().SetDefaultAcctNo(AAcctNo);
    ACore.Accounts().UpdateAcctPwd(AAcctNo, APwd, true);
}

std::shared_ptr<TTradeItem> AddTradeItem(TOpenApiCore& ACore, const std::string& ACode,
                                         const std::string& AName, int64_t APrice) {
    auto item = std::make_shared<TTradeItem>();
    item->Code = ACode;
    item->Name = AName;
    item->CurrPrice = APrice;
    item->StdPrice = APrice;
    item->PrevClosePrice = APrice;
    // Limits 30 percent above and below APrice: 70,000 gives 91,000 and 49,000. Multiplying before
    // dividing matters in integers, as 13 / 10 alone would be 1. Fractions are cut off and no
    // price step is applied: 1,001 gives 1,301 and 700.
    item->ULPrice = APrice * 13 / 10;
    item->DLPrice = APrice * 7 / 10;
    ACore.TradeItems()->Add(item);
    return item;
}

std::shared_ptr<TJangoItem> AddJango(TOpenApiCore& ACore, const std::string& ACode, int64_t AQty,
                                     int64_t AMesuAmt) {
    auto item = std::make_shared<TJangoItem>();
    item->ItemCode = ACode;
    // Looked up in the core's trade items, so AddTradeItem for this code belongs before this call
    // when the name matters.
    item->ItemName = ACore.TradeItemName(ACode);
    item->AcctNo = ACore.Accounts().DefaultAcctNo();
    item->SetTotalQty(AQty);
    item->SetMedoQty(AQty);
    item->MesuAmt = AMesuAmt;
    // The average price per share, cut to a whole number: 710,000 for 10 gives 71,000, and 100 for
    // 3 gives 33. A quantity of zero gives 0 instead of a division by zero.
    item->MesuPrice = AQty > 0 ? AMesuAmt / AQty : 0;
    ACore.JangoItems(item->AcctNo).Add(item);
    return item;
}

std::shared_ptr<TMicheItem> AddMiche(TOpenApiCore& ACore, int AOrderNo, const std::string& ACode,
                                     openapi::TOrderType ASide, int64_t APrice, int64_t AOrderQty,
                                     int64_t AMicheQty) {
    auto item = std::make_shared<TMicheItem>();
    item->OrderNo = AOrderNo;
    item->ItemCode = ACode;
    item->ItemName = ACore.TradeItemName(ACode);
    item->OrderType = ASide;
    item->OrderContractType = TOrderContractType::ctLimit;
    item->OrderPrice = APrice;
    item->OrderQty = AOrderQty;
    item->MicheQty = AMicheQty;
    // Derived so that the two parts add up to the order: 10 ordered with an AMicheQty of 4 gives
    // 6. AMicheQty is not checked, so it has to lie between 0 and AOrderQty.
    item->CheQty = AOrderQty - AMicheQty;
    item->AcctNo = ACore.Accounts().DefaultAcctNo();
    ACore.MicheItems(item->AcctNo).Add(item);
    return item;
}

}  // namespace varnok::testkit
