// The trading core's requests: guarded queries, orders and their builders, the refresh timers and the
// amounts the order screen reads.

#include <algorithm>
#include <limits>

#include "broker/OpenApiCore.h"
#include "foundation/JsonRW.h"

namespace varnok {

namespace {

// Every broker takes prices and quantities as 32-bit numbers.
constexpr int64_t kMaxOrderValue = std::numeric_limits<int32_t>::max();

// The order and the answer as JSON text for the order log; there is no password in either.
std::string OrderJson(const TOrderParams& A) {
    const TJson j = {{"ItemCode", A.ItemCode},
                     {"ItemName", A.ItemName},
                     {"OrderType", TOrderTypeHelper::ToString(A.OrderType)},
                     {"OrderContractType", TOrderContractTypeHelper::ToString(A.OrderContractType)},
                     {"OrderPrice", A.OrderPrice},
                     {"OrderQty", A.OrderQty},
                     {"OrgOrderType", TOrderTypeHelper::ToString(A.OrgOrderType)},
                     {"ModCancelOrderNo", A.ModCancelOrderNo},
                     {"ModCancelIsPartQty", A.ModCancelIsPartQty},
                     {"MoneyType", TMoneyTypeHelper::ToString(A.MoneyType)},
                     {"LoanDate", A.LoanDateText()},
                     {"ExtraJsonText", A.ExtraJsonText},
                     {"AcctNo", A.AcctNo}};
    return JsonToText(j);
}

// A change of an unfilled order goes out on the account the order was placed on.
TOrderParams WithAccount(TOrderParams AParams, const std::string& AAcctNo) {
    AParams.AcctNo = AAcctNo;
    return AParams;
}

// A modification's or cancellation's answer says which of the two it was: some brokers answer every
// order with the same words, and "주문이 접수되었습니다" after a cancel reads as a new order.
void NameChangeOrder(const TOrderParams& AOrder, TRequestOrderRespParams& AAnswer) {
    using openapi::TOrderType;
    if (AOrder.OrderType != TOrderType::otModify && AOrder.OrderType != TOrderType::otCancel) return;
    const std::string kind = TOrderTypeHelper::ToString(AOrder.OrderType);
    if (AAnswer.FinalMsg().find(kind) != std::string::npos) return;
    if (AAnswer.IsSuccess) {
        AAnswer.Msg = kind + " 주문이 접수되었습니다.";
        if (AAnswer.OrderNo > 0) AAnswer.Msg += " 주문번호: " + std::to_string(AAnswer.OrderNo);
    } else {
        AAnswer.Msg = TrimText("[" + kind + "] " + AAnswer.Msg);
    }
}

std::string AnswerJson(const TRequestOrderRespParams& A) {
    const TJson j = {{"IsSuccess", A.IsSuccess},
                     {"OrderNo", A.OrderNo},
                     {"Msg", A.Msg},
                     {"ErrorCode", A.ErrorCode},
                     {"ErrorCodeText", A.ErrorCodeText},
                     {"ErrorMsg", A.ErrorMsg},
                     {"ErrorMsg2", A.ErrorMsg2},
                     {"Outcome", static_cast<int>(A.Outcome)}};
    return JsonToText(j);
}

bool IsChangeOrder(openapi::TOrderType AType) {
    return AType == openapi::TOrderType::otModify || AType == openapi::TOrderType::otCancel;
}

}  // namespace

// ---- guarded queries ----

TOpenApiSimpleEvent TOpenApiCore::PassOn(const char* AOperation, TOpenApiSimpleEvent ADoneEvent) {
    return Completion<const void*>(AOperation, [done = std::move(ADoneEvent)](const void* ASender) {
        if (done) done(ASender);
    });
}

void TOpenApiCore::LoadAccounts(TOpenApiSimpleEvent ADoneEvent) {
    InternalLoadAccounts(
        Completion<const void*>("LoadAccounts", [this, done = std::move(ADoneEvent)](const void* ASender) {
            PostSimpleEvent(2, true);
            if (done) done(ASender);
        }));
}

void TOpenApiCore::LoadTradeItems(TOpenApiSimpleEvent ADoneEvent) {
    InternalLoadTradeItems(
        Completion<const void*>("LoadTradeItems", [this, done = std::move(ADoneEvent)](const void* ASender) {
            PostSimpleEvent(3, true);
            if (done) done(ASender);
        }));
}

void TOpenApiCore::RequestSise(const std::string& AItemCode, TOpenApiSimpleEvent ADoneEvent) {
    if (!FIsHTSLoginSuccess) {
        FQuotesAtLogin.emplace_back(AItemCode, std::move(ADoneEvent));
        return;
    }
    // Two screens on one stock, and the registration of its ticks, each ask its quote at once: the
    // broker is asked once. A quote that has been on its way for long is not waited for any more (some
    // brokers never answer a lost one): the next ask goes out, and whoever waited hears its answer.
    constexpr double kJoinDays = 5000.0 / kMsPerDay;
    TQuoteAsk& pending = FQuotesOnTheirWay[AItemCode];
    pending.Waiting.push_back(std::move(ADoneEvent));
    if (pending.Ask != 0 && Now() - pending.Asked < kJoinDays) return;
    const uint64_t ask = ++FQuoteAsks;
    pending.Ask = ask;
    pending.Asked = Now();
    InternalRequestSise(AItemCode,
                        Completion<const void*>("RequestSise", [this, AItemCode, ask](const void* ASender) {
                            QuoteAnswered(AItemCode, ask, ASender);
                        }));
}

void TOpenApiCore::QuoteAnswered(const std::string& AItemCode, uint64_t AAsk, const void* ASender) {
    const auto it = FQuotesOnTheirWay.find(AItemCode);
    if (it == FQuotesOnTheirWay.end() || it->second.Ask != AAsk) return;
    const std::vector<TOpenApiSimpleEvent> waiting = std::move(it->second.Waiting);
    FQuotesOnTheirWay.erase(it);
    for (const TOpenApiSimpleEvent& done : waiting)
        if (done) RunLogged("TOpenApiCore.RequestSise", [&] { done(ASender); });
}

bool TOpenApiCore::MayAskAccount(const char* AOperation, const std::string& AAcctNo,
                                 const TOpenApiSimpleEvent& ADoneEvent) {
    if (FAccounts->IsAcctPwdVerified(AAcctNo)) return true;
    MyDebug().DebugOutput("계좌|비밀번호 미확인|%s|%s", {AOperation, AAcctNo}, false, true, "계좌");
    // Whoever waits for the answer (a round of the account's queries, a screen) hears that none comes.
    if (ADoneEvent) RunLogged(std::string("TOpenApiCore.") + AOperation, [&] { ADoneEvent(nullptr); });
    return false;
}

void TOpenApiCore::RequestMiche(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                TAskPriority APriority) {
    if (!MayAskAccount("RequestMiche", AAcctNo, ADoneEvent)) return;
    FBuyingAmtClearTimer.stop();
    InternalRequestMiche(
        AAcctNo,
        Completion<const void*>("RequestMiche",
                                [this, AAcctNo, done = std::move(ADoneEvent)](const void* ASender) {
                                    ListAnswered(TAccountList::alMiche, AAcctNo);
                                    FBuyingAmtClearTimer.start();
                                    const TMicheItems& items = MicheItems(AAcctNo);
                                    // The ticks of every order's stock, as its addition registers them when
                                    // the list speaks.
                                    for (const auto& item : items.List())
                                        RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol,
                                                             item->ItemCode, true);
                                    PostSimpleEvent(11, true);
                                    MyDebug().DebugOutput("미체결|%s", {items.ToJson()}, false, true, "계좌");
                                    if (done) done(ASender);
                                }),
        APriority);
}

void TOpenApiCore::RequestJango(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                TAskPriority APriority) {
    if (!MayAskAccount("RequestJango", AAcctNo, ADoneEvent)) return;
    InternalRequestJango(
        AAcctNo,
        Completion<const void*>("RequestJango",
                                [this, AAcctNo, done = std::move(ADoneEvent)](const void* ASender) {
                                    ListAnswered(TAccountList::alJango, AAcctNo);
                                    AfterJango(ASender, AAcctNo, done);
                                }),
        APriority);
}

void TOpenApiCore::AfterJango(const void* ASender, const std::string& AAcctNo,
                              const TOpenApiSimpleEvent& ADoneEvent) {
    TJangoItems& items = JangoItems(AAcctNo);
    MyDebug().DebugOutput("잔고|%s", {items.ToJson()}, false, true, "계좌");
    for (const auto& item : items.List())
        RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, item->ItemCode, true);
    PostSimpleEvent(10, true);
    // The user values are the default account's: the answer of an account the default has left since
    // its query went out is that account's only.
    const bool ofDefault = AAcctNo == FAccounts->DefaultAcctNo();
    // The Kiwoom core learns the D+2 deposit from its own balance query.
    if (ofDefault && FOpenApiType != TOpenApiType::oatKiwoom && FUserValues.DpoD2 != items.Summary.Dpo_D2)
        FUserValues.DpoD2 = items.Summary.Dpo_D2;
    if (!FIsJangoLoaded) {
        FIsJangoLoaded = true;
        PostSimpleEvent(80, true);
    }
    if (ofDefault) {
        FUserValues.FullUserId = FullUserId();
        FUserValues.AcctNo = AAcctNo;
        FUserValues.TotalAssetAmt = items.Summary.TotalAssetAmt;
        PostSimpleEvent(34, false);
    }
    PostSimpleEvent(24, false);
    if (ADoneEvent) ADoneEvent(ASender);
}

void TOpenApiCore::UpdateUserValues() {
    FUserValues.FullUserId = FullUserId();
    FUserValues.AcctNo = FAccounts->DefaultAcctNo();
    FUserValues.TotalAssetAmt = JangoItems(FUserValues.AcctNo).Summary.TotalAssetAmt;
    PostSimpleEvent(34, false);
}

void TOpenApiCore::RequestTodaySummary(TOpenApiSimpleEvent ADoneEvent) {
    const std::string acctNo = FAccounts->DefaultAcctNo();
    if (!MayAskAccount("RequestTodaySummary", acctNo, ADoneEvent)) return;
    InternalRequestTodaySummary(Completion<const void*>(
        "RequestTodaySummary", [this, acctNo, done = std::move(ADoneEvent)](const void* ASender) {
            TTodaySummary& summary = FTodaySummaryItem->TradeSummary;
            summary.FullUserId = FullUserId();
            summary.AcctNo = acctNo;
            summary.OpenApiType = FOpenApiType;
            OpenApiEvents().Post(this, TOpenApiEventType::etUpdate, FTodaySummaryItem);
            if (done) done(ASender);
        }));
}

void TOpenApiCore::RequestDepositInfo(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                      TAskPriority APriority) {
    if (!MayAskAccount("RequestDepositInfo", AAcctNo, ADoneEvent)) return;
    InternalRequestDepositInfo(AAcctNo, PassOn("RequestDepositInfo", std::move(ADoneEvent)), APriority);
}

void TOpenApiCore::RequestItemBuyAvailAmt(const std::string& AItemCode, int64_t ACashNeed,
                                          int64_t ACreditNeed, TOpenApiItemBuyAvailAmtEvent AEvent) {
    if (!MayAskAccount("RequestItemBuyAvailAmt", FAccounts->DefaultAcctNo(), AEvent)) return;
    InternalRequestItemBuyAvailAmt(AItemCode, ACashNeed, ACreditNeed,
                                   PassOn("RequestItemBuyAvailAmt", std::move(AEvent)));
}

void TOpenApiCore::RequestChartData(const std::string& AItemCode, TChartDataType AChartDataType,
                                    int AChartDuration, int AReqCount, TOpenApiChartDataEvent ADoneEvent) {
    InternalRequestChartData(AItemCode, AChartDataType, AChartDuration, AReqCount,
                             Completion<const std::string&, TChartDataType, int, int, const TChartList&>(
                                 "RequestChartData", [done = std::move(ADoneEvent)](
                                                         const std::string& ACode, TChartDataType AType,
                                                         int ADuration, int ACount, const TChartList& AList) {
                                     if (done) done(ACode, AType, ADuration, ACount, AList);
                                 }));
}

void TOpenApiCore::RequestTick(const std::string&, int) {}

void TOpenApiCore::RequestUserPLRate(const TUserPLRateReq& AUserPLRateReq, TOpenApiSimpleEvent ADoneEvent) {
    if (!MayAskAccount("RequestUserPLRate", FAccounts->DefaultAcctNo(), ADoneEvent)) return;
    InternalRequestUserPLRate(AUserPLRateReq, PassOn("RequestUserPLRate", std::move(ADoneEvent)));
}

void TOpenApiCore::RequestTodayOrderItems(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                          TAskPriority APriority) {
    if (!MayAskAccount("RequestTodayOrderItems", AAcctNo, ADoneEvent)) return;
    InternalRequestTodayOrderItems(
        AAcctNo,
        Completion<const void*>("RequestTodayOrderItems",
                                [this, AAcctNo, done = std::move(ADoneEvent)](const void* ASender) {
                                    // A query that got no answer completes without a sender.
                                    if (ASender) ListAnswered(TAccountList::alTodayOrders, AAcctNo);
                                    if (done) done(ASender);
                                }),
        APriority);
}

// ---- each account's figures ----

const TOpenApiCore::TAccountFigures* TOpenApiCore::FindFigures(const std::string& AAcctNo) const {
    const auto it = FFigures.find(AAcctNo);
    return it == FFigures.end() ? nullptr : &it->second;
}

void TOpenApiCore::ListAnswered(TAccountList AList, const std::string& AAcctNo) {
    TAccountFigures& figures = Figures(AAcctNo);
    figures.Answered.insert(AList);
    if (!figures.Round.Quiet) PostAccountFiguresChanged(AAcctNo);
}

void TOpenApiCore::PostListLoaded(const std::string& AAcctNo, TAccountList AList) {
    const TAccountFigures& figures = Figures(AAcctNo);
    if (figures.Round.Quiet) return;
    if (AList == TAccountList::alJango)
        OpenApiEvents().Post(this, TOpenApiEventType::etNone,
                             static_cast<const TJangoItems*>(figures.Jango.get()));
    else if (AList == TAccountList::alMiche)
        OpenApiEvents().Post(this, TOpenApiEventType::etNone,
                             static_cast<const TMicheItems*>(figures.Miche.get()));
}

void TOpenApiCore::DropAccountFigures(const std::string& AAcctNo) {
    TAccountFigures& figures = Figures(AAcctNo);
    figures.Deposit.reset();
    figures.Round.Deposit.reset();
    figures.Answered.clear();
    // What waited for the account's cash goes with it: its lists are read again once it is asked again.
    figures.NoticeWait = {};
    PostAccountFiguresChanged(AAcctNo);
}

void TOpenApiCore::PostAccountFiguresChanged(const std::string& AAcctNo) {
    OpenApiEvents().Post(this, TOpenApiEventType::etUpdate, TAccountFiguresChanged{AAcctNo});
}

std::vector<std::shared_ptr<TJangoItem>> TOpenApiCore::AccountJango(const std::string& AAcctNo) const {
    const TAccountFigures* figures = FindFigures(AAcctNo);
    if (!figures || !FAccounts->IsAcctPwdVerified(AAcctNo)) return {};
    return figures->Jango->List();
}

std::vector<std::shared_ptr<TMicheItem>> TOpenApiCore::AccountMiche(const std::string& AAcctNo) const {
    const TAccountFigures* figures = FindFigures(AAcctNo);
    if (!figures || !FAccounts->IsAcctPwdVerified(AAcctNo)) return {};
    return figures->Miche->List();
}

std::vector<std::shared_ptr<TTodayOrderItem>> TOpenApiCore::AccountTodayOrders(
    const std::string& AAcctNo) const {
    const TAccountFigures* figures = FindFigures(AAcctNo);
    if (!figures || !FAccounts->IsAcctPwdVerified(AAcctNo)) return {};
    return figures->TodayOrders->List();
}

TDepositInfo TOpenApiCore::AccountDeposit(const std::string& AAcctNo) const {
    const TAccountFigures* figures = FindFigures(AAcctNo);
    if (!figures || !figures->Deposit || !FAccounts->IsAcctPwdVerified(AAcctNo)) return {};
    return *figures->Deposit;
}

int64_t TOpenApiCore::AccountJangoAvailQty(const std::string& AAcctNo, const std::string& AItemCode) const {
    for (const auto& item : AccountJango(AAcctNo))
        if (item && item->ItemCode == AItemCode && item->MoneyType == TMoneyType::mCash)
            return item->MedoQty();
    return 0;
}

void TOpenApiCore::SetAccountDeposit(const std::string& AAcctNo, const TDepositInfo& ADeposit) {
    TDepositInfo deposit = ADeposit;
    deposit.TimeStamp = Now();
    // Stamped even on a clock at 0: the record holds an answer.
    if (deposit.TimeStamp <= 0) deposit.TimeStamp = 1;
    if (AAcctNo == FAccounts->DefaultAcctNo()) LibData().SetDepositInfo(ADeposit);
    TAccountFigures& figures = Figures(AAcctNo);
    const TAccountFigures::TNoticeWait& wait = figures.NoticeWait;
    // Way 4 beside TAccountFigures: a notice's changes wait for the answer asked after them, and whatever
    // cash comes meanwhile shows with them, never ahead of them.
    if (wait.CashAsk != 0 && !wait.ChangesAsked.empty()) {
        figures.NoticeWait.AskedDeposit = deposit;
        return;
    }
    // Way 2: a round holds its cash for its end; but the cash asked for notices whose changes showed
    // alone, their answer late, shows as it comes, unless the round brings a change of the lists (way 5).
    const bool noticesLateCash = wait.CashAsk != 0 && !CashLeftToRound(AAcctNo);
    if (figures.Round.Quiet && !noticesLateCash) {
        figures.Round.Deposit = deposit;
        return;
    }
    SetShownCash(figures, deposit);
    PostAccountFiguresChanged(AAcctNo);
}

void TOpenApiCore::SetShownCash(TAccountFigures& AFigures, const TDepositInfo& ADeposit) {
    AFigures.Deposit = ADeposit;
    // Whatever cash the round held is older than this one.
    AFigures.Round.Deposit.reset();
    LibData().PostDepositInfoEvent(ADeposit);
}

bool TOpenApiCore::IsUsersAccount(const std::string& AAcctNo) const {
    return !AAcctNo.empty() && FAccounts->Find(AAcctNo) != nullptr;
}

// ---- orders ----

std::string TOpenApiCore::OrderRefusal(const TOrderParams& A) {
    using openapi::TOrderType;
    if (A.OrderType == TOrderType::otNone) return "주문 구분이 없어 주문할 수 없습니다.";
    if (A.OrderQty <= 0) return "주문 수량은 1주 이상이어야 합니다.";
    if (A.OrderQty > kMaxOrderValue) return "주문 수량이 허용 범위를 넘었습니다.";
    if (A.OrderPrice > kMaxOrderValue) return "주문 가격이 허용 범위를 넘었습니다.";
    if (A.OrderType != TOrderType::otCancel && TOrderContractTypeHelper::HasPrice(A.OrderContractType) &&
        A.OrderPrice <= 0)
        return "주문 가격은 0원보다 커야 합니다.";
    if (IsChangeOrder(A.OrderType) && A.ModCancelOrderNo <= 0) return "정정/취소할 원주문번호가 없습니다.";
    return {};
}

void TOpenApiCore::AddBuyingAmt(const TOrderParams& AOrderParams) {
    if (AOrderParams.OrderType != openapi::TOrderType::otBuy) return;
    // Both factors are at most 2^31 - 1, so the product fits; the sum saturates instead of wrapping.
    const int64_t amount = AOrderParams.OrderPrice * AOrderParams.OrderQty;
    if (amount > 0 && FBuyingAmt > std::numeric_limits<int64_t>::max() - amount)
        FBuyingAmt = std::numeric_limits<int64_t>::max();
    else
        FBuyingAmt += amount;
    if (FBuyingAmt < 0) FBuyingAmt = 0;
}

void TOpenApiCore::RequestOrder(const TOrderParams& AOrderParams, TOpenApiRequestOrderEvent ADoneEvent) {
    if (FShutDown) {
        // A screen still holding a freed core: the order cannot leave, and the screen must hear so.
        TRequestOrderRespParams answer;
        answer.Outcome = TOrderOutcome::ooNotSent;
        answer.Msg = kOrderNotSentMsg;
        if (ADoneEvent) RunLogged("TOpenApiCore.RequestOrder", [&] { ADoneEvent(this, answer); });
        return;
    }
    // The order leaves on the account it names, never on whichever account another screen made the
    // default since; and only once that account's own password has passed the broker's check.
    TOrderParams params = AOrderParams;
    if (params.AcctNo.empty()) params.AcctNo = FAccounts->DefaultAcctNo();
    if (!FAccounts->IsAcctPwdVerified(params.AcctNo)) {
        MyDebug().DebugOutput("---->주문보류|요청=%s|사유=%s", {OrderJson(params), kOrderAcctNotVerifiedMsg},
                              false, true, "주문");
        TRequestOrderRespParams answer;
        answer.Outcome = TOrderOutcome::ooNotSent;
        answer.Msg = kOrderAcctNotVerifiedMsg;
        PostDisplayMainLog(answer.Msg, true, "", params.AcctNo);
        if (ADoneEvent) RunLogged("TOpenApiCore.RequestOrder", [&] { ADoneEvent(this, answer); });
        return;
    }
    if (const std::string refusal = OrderRefusal(params); !refusal.empty()) {
        MyDebug().DebugOutput("---->주문거부|요청=%s|사유=%s", {OrderJson(params), refusal}, false, true,
                              "주문");
        TRequestOrderRespParams answer;
        answer.IsSuccess = false;
        // One sentence, the stock and the reason, as a broker's refusal reads: the reason already says
        // the order cannot go.
        answer.Msg = params.ItemName.empty() ? "" : "[" + params.ItemName + "]";
        answer.ErrorMsg = refusal;
        PostDisplayMainLog(answer.Msg, true, answer.ErrorMsg, params.AcctNo);
        if (ADoneEvent) RunLogged("TOpenApiCore.RequestOrder", [&] { ADoneEvent(this, answer); });
        return;
    }
    AddBuyingAmt(params);
    // Kept until answered, so that a core freed meanwhile still answers it (AnswerOrdersInFlight).
    const uint64_t seq = ++FOrderSeq;
    auto inFlight = std::make_shared<TOrderInFlight>();
    inFlight->Seq = seq;
    inFlight->Params = params;
    inFlight->Done = Completion<const void*, const TRequestOrderRespParams&>(
        "RequestOrder", [this, seq, order = params, done = std::move(ADoneEvent)](
                            const void* ASender, const TRequestOrderRespParams& AAnswer) {
            FOrdersInFlight.erase(seq);
            // The outcome kept in step with IsSuccess, whatever the broker filled in: a screen reads
            // either.
            TRequestOrderRespParams answer = AAnswer;
            if (answer.IsSuccess)
                answer.Outcome = TOrderOutcome::ooAccepted;
            else if (answer.Outcome == TOrderOutcome::ooAccepted)
                answer.Outcome = TOrderOutcome::ooRefused;
            NameChangeOrder(order, answer);
            // An accepted order is said in its answer's words alone, as FinalMsg reads it: some brokers
            // put their own "done" text beside it, which would run on after the program's sentence.
            PostDisplayMainLog(answer.Msg, !answer.IsSuccess, answer.IsSuccess ? "" : answer.ErrorMsg,
                               order.AcctNo);
            MyDebug().DebugOutput("---->주문응답|요청=%s|응답=%s", {OrderJson(order), AnswerJson(answer)},
                                  false, true, "주문");
            if (done) done(ASender, answer);
            // The order may be live at the exchange: its account's list shows what became of it, on the
            // screen of that account whichever screen is in use (not while the core lets go of its
            // orders, nor on a link known to be down: that query's failure would only push the order's
            // outcome off the user's message line).
            if (answer.Outcome == TOrderOutcome::ooUnknown && !FLettingGo && !FIsLinkKnownDown)
                RequestMiche(order.AcctNo, nullptr);
        });
    FOrdersInFlight[seq] = inFlight;
    // The broker's answer and the core's own last word share the one completion: whichever comes
    // first is the answer.
    InternalRequestOrder(params, [inFlight](const void* ASender, const TRequestOrderRespParams& AAnswer) {
        inFlight->Done(ASender, AAnswer);
    });
}

void TOpenApiCore::RequestOrderBuy(const std::string& AItemCode, int64_t AOrderQty, int64_t AOrderPrice,
                                   TOrderContractType AOrderContractType, TMoneyType AMoneyType,
                                   TOpenApiRequestOrderEvent ADoneEvent) {
    RequestOrder(TOrderParams::Create(AItemCode, TradeItemName(AItemCode), openapi::TOrderType::otBuy,
                                      AOrderContractType, AOrderPrice, AOrderQty, openapi::TOrderType::otNone,
                                      0, AMoneyType, 0, "", false),
                 std::move(ADoneEvent));
}

void TOpenApiCore::RequestOrderSell(const std::string& AItemCode, int64_t AOrderQty, int64_t AOrderPrice,
                                    TOrderContractType AOrderContractType, TMoneyType AMoneyType,
                                    TDateTime ALoanDate, TOpenApiRequestOrderEvent ADoneEvent) {
    RequestOrder(TOrderParams::Create(AItemCode, TradeItemName(AItemCode), openapi::TOrderType::otSell,
                                      AOrderContractType, AOrderPrice, AOrderQty, openapi::TOrderType::otNone,
                                      0, AMoneyType, ALoanDate, "", false),
                 std::move(ADoneEvent));
}

void TOpenApiCore::RequestCancelOrder(const std::shared_ptr<TMicheItem>& AMicheItem,
                                      TOpenApiRequestOrderEvent ADoneEvent) {
    if (!AMicheItem) return;
    const TMicheItem& m = *AMicheItem;
    RequestOrder(WithAccount(TOrderParams::Create(m.ItemCode, m.ItemName, openapi::TOrderType::otCancel,
                                                  m.OrderContractType, m.OrderPrice, m.MicheQty, m.OrderType,
                                                  m.OrderNo, m.MoneyType, 0, "", false),
                             m.AcctNo),
                 std::move(ADoneEvent));
}

void TOpenApiCore::RequestModifyOrder(const std::shared_ptr<TMicheItem>& AMicheItem, int64_t AModPrice,
                                      TOrderContractType AModOrderContractType,
                                      TOpenApiRequestOrderEvent ADoneEvent) {
    if (!AMicheItem) return;
    const TMicheItem& m = *AMicheItem;
    RequestOrder(WithAccount(TOrderParams::Create(m.ItemCode, m.ItemName, openapi::TOrderType::otModify,
                                                  AModOrderContractType, AModPrice, m.OrderQty, m.OrderType,
                                                  m.OrderNo, m.MoneyType, 0, "", false),
                             m.AcctNo),
                 std::move(ADoneEvent));
}

void TOpenApiCore::RequestCancelOrders(const std::string& AAcctNo, const std::string& AItemCode,
                                       TOpenApiRequestOrderEvent AOrderEvent,
                                       TOpenApiSimpleEvent ADoneEvent) {
    for (const auto& order : AccountMiche(AAcctNo))
        if (order->ItemCode == AItemCode) RequestCancelOrder(order, AOrderEvent);
    if (ADoneEvent) ADoneEvent(this);
}

void TOpenApiCore::RequestCancelOrders(const std::string& AAcctNo, const std::string& AItemCode,
                                       openapi::TOrderType AOrderType, TOpenApiRequestOrderEvent AOrderEvent,
                                       TOpenApiSimpleEvent ADoneEvent) {
    for (const auto& order : AccountMiche(AAcctNo))
        if (order->ItemCode == AItemCode && order->OrderType == AOrderType)
            RequestCancelOrder(order, AOrderEvent);
    if (ADoneEvent) ADoneEvent(this);
}

// ---- refresh ----

std::vector<std::string> TOpenApiCore::VerifiedAccounts() const {
    std::vector<std::string> accounts;
    for (const auto& account : FAccounts->List())
        if (account && FAccounts->IsAcctPwdVerified(account->AcctNo)) accounts.push_back(account->AcctNo);
    return accounts;
}

bool TOpenApiCore::AccountFiguresKept(const std::string& AAcctNo) const {
    const TAccountFigures* figures = FindFigures(AAcctNo);
    if (!figures || !FAccounts->IsAcctPwdVerified(AAcctNo) || !figures->Deposit) return false;
    const auto answered = [&](TAccountList AList) { return figures->Answered.count(AList) > 0; };
    return answered(TAccountList::alJango) && (!FIsTrMicheEnabled || answered(TAccountList::alMiche)) &&
           (!FIsTrTradeHistoryEnabled || answered(TAccountList::alTodayOrders));
}

bool TOpenApiCore::AccountRefreshesDue() const {
    if (FJangoMicheTimer.isActive()) return true;
    return std::any_of(FFigures.begin(), FFigures.end(),
                       [](const auto& AFigures) { return AFigures.second.Round.Waiting > 0; });
}

bool TOpenApiCore::ChangesWaitForCash() const {
    return std::any_of(FFigures.begin(), FFigures.end(),
                       [](const auto& AFigures) { return !AFigures.second.NoticeWait.Empty(); });
}

void TOpenApiCore::RequestAccountTrs(const std::string& AAcctNo) {
    if (!FAccounts->IsAcctPwdVerified(AAcctNo)) return;
    if (!FJangoMicheTimerLong.isActive()) FJangoMicheTimerLong.start();
    // A screen switched to an account whose figures are kept asks nothing: an order pressed right after
    // the switch goes out with nothing of the switch's ahead of it at the broker.
    if (AccountFiguresKept(AAcctNo) || Figures(AAcctNo).Round.Waiting > 0) return;
    if (AAcctNo == FAccounts->DefaultAcctNo()) RequestTodaySummary(nullptr);
    RefreshAccount(AAcctNo, TAskPriority::apAsked);
}

void TOpenApiCore::ScheduleAccountRefresh(const std::string& AAcctNo, bool AListsShown) {
    if (AAcctNo.empty()) {
        for (const std::string& acctNo : VerifiedAccounts()) ScheduleAccountRefresh(acctNo, AListsShown);
        return;
    }
    if (!IsUsersAccount(AAcctNo) || !FAccounts->IsAcctPwdVerified(AAcctNo)) return;
    FStaleAccounts.insert(AAcctNo);
    if (!AListsShown) Figures(AAcctNo).Round.ListsLeftToNext = true;
    if (FJangoMicheTimer.isActive()) return;
    FLastJangoMicheCheckTime = Now();
    if (FOpenApiType == TOpenApiType::oatVuzizu)
        FJangoMicheTimer.setInterval(FIntervals.JangoMicheVuzizuMs);
    else if (FOpenApiType == TOpenApiType::oatKiwoom || FOpenApiType == TOpenApiType::oatKyobo)
        FJangoMicheTimer.setInterval(FIntervals.JangoMicheKiwoomKyoboMs);
    else
        FJangoMicheTimer.setInterval(FIntervals.JangoMicheOtherMs);
    FJangoMicheTimer.start();
}

void TOpenApiCore::RefreshAccount(const std::string& AAcctNo, TAskPriority APriority) {
    RefreshAccounts({AAcctNo}, APriority);
}

void TOpenApiCore::RefreshAccounts(const std::vector<std::string>& AAcctNos, TAskPriority APriority) {
    const bool afterNotices = APriority == TAskPriority::apNoticed;
    std::vector<std::pair<std::string, uint64_t>> started;
    for (const std::string& acctNo : AAcctNos) {
        TAccountFigures& figures = Figures(acctNo);
        if (figures.Round.Waiting > 0) {
            // An answer that never came does not hold the account's figures back for good.
            if (afterNotices && Now() - figures.Round.Started < FIntervals.JangoMicheLongMs / kMsPerDay) {
                figures.Round.Again = true;
                continue;
            }
            figures.Round.Again = false;
            EndRefresh(acctNo);
        }
        MyDebug().DebugOutput("계좌 갱신|%s", {acctNo}, false, true, "계좌");
        figures.Round.Again = false;
        figures.Round.Started = Now();
        figures.Round.ListsLeft = afterNotices && std::exchange(figures.Round.ListsLeftToNext, false);
        started.emplace_back(acctNo, ++figures.Round.Number);
        figures.Round.Quiet = true;
        figures.Jango->SetEventEnabled(false);
        figures.Miche->SetEventEnabled(false);
        // One count for the issuing itself, so that an answer given at once cannot end the refresh early.
        figures.Round.Waiting = 1;
    }
    for (const auto& [acctNo, round] : started) {
        TAccountFigures& figures = Figures(acctNo);
        const TOpenApiSimpleEvent answered = [this, acct = acctNo, id = round](const void*) {
            RefreshAnswered(acct, id);
        };
        ++figures.Round.Waiting;
        RequestJango(acctNo, answered, APriority);
        // Kyobo's cash comes with its holdings: its deposit query is answered by nobody.
        if (FOpenApiType == TOpenApiType::oatKyobo) {
            RequestDepositInfo(acctNo, nullptr, APriority);
        } else {
            ++figures.Round.Waiting;
            RequestDepositInfo(acctNo, answered, APriority);
        }
        if (FIsTrTradeHistoryEnabled) {
            ++figures.Round.Waiting;
            RequestTodayOrderItems(acctNo, answered, APriority);
        }
        if (FIsTrMicheEnabled) {
            ++figures.Round.Waiting;
            RequestMiche(acctNo, answered, APriority);
        }
    }
    for (const auto& [acctNo, round] : started) RefreshAnswered(acctNo, round);
}

void TOpenApiCore::RefreshAnswered(const std::string& AAcctNo, uint64_t ARound) {
    TAccountFigures& figures = Figures(AAcctNo);
    if (ARound != figures.Round.Number || figures.Round.Waiting <= 0) return;
    if (--figures.Round.Waiting == 0) EndRefresh(AAcctNo);
}

void TOpenApiCore::EndRefresh(const std::string& AAcctNo) {
    TAccountFigures& figures = Figures(AAcctNo);
    figures.Round.Waiting = 0;
    // Answers of this refresh that come later change nothing more.
    ++figures.Round.Number;
    if (figures.Round.Quiet) {
        // What the refresh brought of the account shows in one step: its cash, and its lists to whoever
        // follows them whole.
        figures.Round.Quiet = false;
        figures.Jango->SetEventEnabled(true);
        figures.Miche->SetEventEnabled(true);
        if (const std::optional<TDepositInfo> deposit = figures.Round.Deposit)
            SetShownCash(figures, *deposit);
        PostListLoaded(AAcctNo, TAccountList::alJango);
        PostListLoaded(AAcctNo, TAccountList::alMiche);
        PostAccountFiguresChanged(AAcctNo);
    }
    if (std::exchange(figures.Round.Again, false) && !FShutDown && !FIsLinkKnownDown &&
        FAccounts->IsAcctPwdVerified(AAcctNo))
        RefreshAccount(AAcctNo, TAskPriority::apNoticed);
}

void TOpenApiCore::ChangeAccountAtOnce(const std::string& AAcctNo, const std::function<void()>& AChange) {
    TAccountFigures& figures = Figures(AAcctNo);
    // During the account's refresh its lists are silent until its last answer, which the broker's pacing
    // may hold back for seconds: the change shows now all the same, with what the refresh brought so far.
    const bool quiet = figures.Round.Quiet;
    if (!quiet) {
        figures.Jango->SetEventEnabled(false);
        figures.Miche->SetEventEnabled(false);
    }
    // Whatever a broken notice left undone, the lists speak again and the screen reads them.
    RunLogged("TOpenApiCore.ChangeAccountAtOnce", AChange);
    if (!quiet) {
        figures.Jango->SetEventEnabled(true);
        figures.Miche->SetEventEnabled(true);
    }
    PostAccountFiguresChanged(AAcctNo);
}

void TOpenApiCore::ChangeAccountWithItsCash(const std::string& AAcctNo, std::function<void()> AChange) {
    TAccountFigures::TNoticeWait& wait = Figures(AAcctNo).NoticeWait;
    const bool noneWaits = wait.Empty();
    wait.ChangesWaiting.push_back(std::move(AChange));
    // A round left a change of the lists shows the cash at its end: an earlier cash would show what a
    // cancelled order freed beside its row. The changes that wait go first, in the order their notices
    // came.
    if (FShutDown || CashLeftToRound(AAcctNo)) {
        ShowChangesWithCash(AAcctNo, true);
        return;
    }
    if (noneWaits) wait.ChangesSince = std::chrono::steady_clock::now();
    // Started once for the changes that wait, never again by each that joins them.
    if (!FNoticeCashTimer.isActive()) FNoticeCashTimer.start(FIntervals.NoticeCashWaitMs);
    // The broker sends a fill's notices together (the order's, the balance's, the balance realtime): one
    // ask, after the loop has handed over all of them, answers for them all.
    if (wait.CashAsk == 0 && !FCashAskTimer.isActive()) FCashAskTimer.start();
}

void TOpenApiCore::DoCashAskTimer() {
    if (FShutDown) return;
    for (auto& [acctNo, figures] : FFigures)
        if (figures.NoticeWait.CashAsk == 0 && !figures.NoticeWait.ChangesWaiting.empty())
            AskCashForChanges(acctNo);
}

bool TOpenApiCore::CashLeftToRound(const std::string& AAcctNo) {
    const TAccountFigures& figures = Figures(AAcctNo);
    return figures.Round.ListsLeftToNext || (figures.Round.Quiet && figures.Round.ListsLeft);
}

void TOpenApiCore::AskCashForChanges(const std::string& AAcctNo) {
    TAccountFigures::TNoticeWait& wait = Figures(AAcctNo).NoticeWait;
    for (auto& change : wait.ChangesWaiting) wait.ChangesAsked.push_back(std::move(change));
    wait.ChangesWaiting.clear();
    const uint64_t ask = ++FCashAsks;
    wait.CashAsk = ask;
    // Ahead of the account's round, whose queries may wait at a paced broker: its lists answered after
    // the notice would show the change in part (a filled order gone, its shares not yet come) before it
    // shows with this cash.
    RequestDepositInfo(
        AAcctNo, [this, AAcctNo, ask](const void*) { CashForChangesAnswered(AAcctNo, ask); },
        TAskPriority::apAsked);
}

void TOpenApiCore::CashForChangesAnswered(const std::string& AAcctNo, uint64_t AAsk) {
    TAccountFigures::TNoticeWait& wait = Figures(AAcctNo).NoticeWait;
    if (wait.CashAsk != AAsk) return;
    wait.CashAsk = 0;
    // A failed query shows the changes with the cash as it was.
    ShowChangesWithCash(AAcctNo, false);
    if (wait.ChangesWaiting.empty() || FShutDown) return;
    wait.ChangesSince = std::chrono::steady_clock::now();
    AskCashForChanges(AAcctNo);
}

void TOpenApiCore::ShowChangesWithCash(const std::string& AAcctNo, bool AAll) {
    TAccountFigures& figures = Figures(AAcctNo);
    TAccountFigures::TNoticeWait& wait = figures.NoticeWait;
    std::vector<std::function<void()>> changes = std::exchange(wait.ChangesAsked, {});
    if (AAll) {
        for (auto& change : wait.ChangesWaiting) changes.push_back(std::move(change));
        wait.ChangesWaiting.clear();
    }
    std::optional<TDepositInfo> deposit = std::exchange(wait.AskedDeposit, std::nullopt);
    if (changes.empty() && !deposit) return;
    if (deposit && CashLeftToRound(AAcctNo)) {
        // The round brings the cash with the lists it was left (way 5).
        if (figures.Round.Quiet) figures.Round.Deposit = deposit;
        deposit.reset();
    }
    if (deposit) SetShownCash(figures, *deposit);
    ChangeAccountAtOnce(AAcctNo, [&] {
        for (const auto& change : changes) RunLogged("TOpenApiCore.ShowChangesWithCash", change);
    });
}

void TOpenApiCore::DoNoticeCashTimer() {
    const auto now = std::chrono::steady_clock::now();
    const auto wait = std::chrono::milliseconds(FIntervals.NoticeCashWaitMs);
    std::optional<std::chrono::steady_clock::duration> next;
    for (auto& [acctNo, figures] : FFigures) {
        if (figures.NoticeWait.Empty()) continue;
        if (now - figures.NoticeWait.ChangesSince >= wait) {
            MyDebug().DebugOutput("계좌|체결 예수금 응답 없음|%s", {acctNo}, false, true, "계좌");
            ShowChangesWithCash(acctNo, true);
            continue;
        }
        const auto left = figures.NoticeWait.ChangesSince + wait - now;
        if (!next || left < *next) next = left;
    }
    if (next && !FShutDown)
        FNoticeCashTimer.start(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*next).count()));
}

void TOpenApiCore::DoJangoMicheTimer() {
    FJangoMicheTimer.stop();
    const std::set<std::string> stale = std::exchange(FStaleAccounts, {});
    // Nothing goes out on a link the broker said is down: the queries would only fail, and their
    // failures would push what the user must read (an order's outcome) off the message line. The long
    // timer asks again once the link is back.
    if (FShutDown || FIsLinkKnownDown) return;
    std::vector<std::string> accounts;
    for (const std::string& acctNo : stale)
        if (FAccounts->IsAcctPwdVerified(acctNo)) accounts.push_back(acctNo);
    if (!accounts.empty()) RefreshAccounts(accounts, TAskPriority::apNoticed);
}

void TOpenApiCore::DoJangoMicheTimerLong() {
    if (FShutDown || FIsLinkKnownDown) return;
    // An account a notice made stale goes first: on a paced broker the other accounts' rounds would
    // otherwise hold the order its screen waits for behind them.
    std::set<std::string> noticed;
    if (FJangoMicheTimer.isActive()) {
        noticed = FStaleAccounts;
        DoJangoMicheTimer();
    }
    for (const std::string& acctNo : VerifiedAccounts()) {
        if (noticed.count(acctNo)) continue;
        // A round under way is as fresh as this one: asking again would drop the answers it has on their
        // way and show the account a round later. One still under way at the next tick lost an answer,
        // and is ended and asked again.
        TAccountFigures& figures = Figures(acctNo);
        if (figures.Round.Waiting > 0 && figures.Round.LeftToRun != figures.Round.Number) {
            figures.Round.LeftToRun = figures.Round.Number;
            continue;
        }
        RefreshAccount(acctNo, TAskPriority::apRoutine);
    }
}

void TOpenApiCore::DoBuyingAmtClearTimer() {
    FBuyingAmtClearTimer.stop();
    FBuyingAmt = 0;
}

void TOpenApiCore::SetIsTrMicheEnabled(bool AValue) {
    if (AValue == FIsTrMicheEnabled) return;
    // Every account a screen may show: the flag is the screens' together.
    for (const std::string& acctNo : VerifiedAccounts()) RequestMiche(acctNo, nullptr);
    FIsTrMicheEnabled = AValue;
}

void TOpenApiCore::SetIsTrTradeHistoryEnabled(bool AValue) {
    if (AValue == FIsTrTradeHistoryEnabled) return;
    for (const std::string& acctNo : VerifiedAccounts()) RequestTodayOrderItems(acctNo, nullptr);
    FIsTrTradeHistoryEnabled = AValue;
}

void TOpenApiCore::RequestCloseCheItems() {
    if (FOpenApiType != TOpenApiType::oatVuzizu) return;
    FCloseCheItemsIdx = 0;
    FCloseCheItemsDoneCount = 0;
    FCloseCheItemsTimer.start();
}

void TOpenApiCore::DoCloseCheItemsTimer() {
    InternalRequestCloseCheItem(FCloseCheItemsIdx);
    ++FCloseCheItemsIdx;
}

// ---- amounts, names, tick sizes ----

void TOpenApiCore::UpdateCheItemOfJangoItem(const std::shared_ptr<TJangoItem>& AJangoItem) {
    if (!AJangoItem) return;
    const TCheItem cheItem = FTradeItems->GetCheItem(AJangoItem->ItemCode);
    if (cheItem.CurrPrice <= 0) return;
    AJangoItem->ApplyCheItem(cheItem);
    AJangoItem->ProcessRealtimeData();
}

std::string TOpenApiCore::TradeItemName(const std::string& AItemCode) const {
    return FTradeItems->GetItemName(AItemCode);
}

int64_t TOpenApiCore::TradeItemStdPrice(const std::string& AItemCode) const {
    return FTradeItems->GetStdPrice(AItemCode);
}

int64_t TOpenApiCore::HogaUnit(int64_t APrice) const {
    return THogaHelper::HogaUnit(APrice);
}

int64_t TOpenApiCore::GetNormalizedPrice(int64_t APrice, bool AAlignUpper) const {
    return THogaHelper::GetNormalizedPrice(APrice, AAlignUpper);
}

int64_t TOpenApiCore::GetNormalizedPrice(const std::string& AItemCode, int64_t APrice,
                                         bool AAlignUpper) const {
    return THogaHelper::GetNormalizedPrice(AItemCode, APrice, AAlignUpper);
}

int64_t TOpenApiCore::GetNormalizedPrice(const TTradeItem* ATradeItem, int64_t APrice,
                                         bool AAlignUpper) const {
    return THogaHelper::GetNormalizedPrice(ATradeItem, APrice, AAlignUpper);
}

int64_t TOpenApiCore::GetPriceByHogaOffset(int64_t APrice, int AHogaOffset) const {
    return THogaHelper::GetPriceByHogaOffset(APrice, AHogaOffset);
}

int64_t TOpenApiCore::GetPriceByHogaOffset(const std::string& AItemCode, int64_t APrice,
                                           int AHogaOffset) const {
    return THogaHelper::GetPriceByHogaOffset(AItemCode, APrice, AHogaOffset);
}

int64_t TOpenApiCore::GetPriceByHogaOffset(const TTradeItem* ATradeItem, int64_t APrice,
                                           int AHogaOffset) const {
    return THogaHelper::GetPriceByHogaOffset(ATradeItem, APrice, AHogaOffset);
}

void TOpenApiCore::EndTodayOrdersReplacement(TTodayOrderItems& AItems) {
    AItems.ClearItemsByTimeStamp();
    OpenApiEvents().Post(this, TOpenApiEventType::etNone, static_cast<const TTodayOrderItems*>(&AItems));
    AItems.SetDisableEvent(false);
}

}  // namespace varnok
