// The Vuzizu session's orders, quotes, daily candles and closing prices.

#include <QDate>
#include <algorithm>

#include "broker/BrokerValues.h"
#include "broker/vuzizu/OpenApiVuzizu.h"
#include "broker/vuzizu/OpenApiVuzizuFields.h"
#include "broker/vuzizu/Requests.h"
#include "broker/vuzizu/RequestsDSO.h"
#include "broker/vuzizu/VuzizuLib.h"

namespace varnok {

namespace {

using namespace vuzizu::fields;

// The library's reply to an order: its text and the order number in it. A credit order answers in
// the reply's first row.
void ReadOrderReply(const TJson& AResp, TRequestOrderRespParams& AOut) {
    AOut.Msg = TextOf(AResp, "msg");
    AOut.OrderNo = static_cast<int>(Int64Of(AResp, "on"));
    if (!AOut.Msg.empty() || !AResp.is_object()) return;
    const TJson* rows = JO::Find(AResp, "OutBlock1");
    if (!rows || !rows->is_array() || rows->empty() || !(*rows)[0].is_object()) return;
    AOut.Msg = TextOf((*rows)[0], "msg");
    if (AOut.OrderNo == 0) AOut.OrderNo = vuzizu::TRequest::GetOrderNoFromRespMsg(AOut.Msg);
}

}  // namespace

std::string TVuzizuConvert::MemeGubun(TOrderContractType AType) {
    switch (AType) {
        case TOrderContractType::ctLimit:
            return "01";
        case TOrderContractType::ctMarket:
            return "05";
        case TOrderContractType::ctLimit_Cond:
            return "06";
        case TOrderContractType::ctLimit_Market:
            return "12";
        case TOrderContractType::ctLimit_BestOrder:
            return "13";
        case TOrderContractType::ctIOC_Limit:
            return "I1";
        case TOrderContractType::ctIOC_Market:
            return "I2";
        case TOrderContractType::ctIOC_Limit_Market:
            return "I3";
        case TOrderContractType::ctFOK_Limit:
            return "F1";
        case TOrderContractType::ctFOK_Market:
        case TOrderContractType::ctFOK_Limit_Market:
            return "F2";
        case TOrderContractType::ctBeforeOpened:
        case TOrderContractType::ctAfterClosed1:
            return "71";
        case TOrderContractType::ctAfterClosed2:
            return "81";
    }
    return "01";
}

// ---- orders ----

void TOpenApiVuzizu::InternalRequestOrder(const TOrderParams& AOrderParams,
                                          TOpenApiRequestOrderEvent ADoneEvent) {
    using openapi::TOrderType;
    const TAccounts& accounts = Accounts();
    const std::string& acct = AOrderParams.AcctNo;
    // The core sends an order only on an account whose password has passed.
    const std::string pwd = accounts.GetAcctPwd(acct);
    const TOrderType type = AOrderParams.OrderType;
    if (type != TOrderType::otNone && !vuzizu::VuzizuLib().IsHtsConnected()) {
        // The library said its socket closed: nothing goes out until it says the connection is back.
        TRequestOrderRespParams resp;
        SetOrderNotSent(resp);
        resp.ErrorCode = vuzizu::kReqErrUnanswered;
        resp.ErrorCodeText = std::to_string(resp.ErrorCode);
        if (ADoneEvent) ADoneEvent(this, resp);
        return;
    }
    // The one answer of the library (or of the queue, when the order left it unanswered) becomes the
    // order's one completion; nothing is sent again.
    auto reply = [this, type, done = std::move(ADoneEvent)](vuzizu::TRequest& R) {
        TRequestOrderRespParams resp;
        // A cancellation's reply is said as any other's: the user reads that it was taken.
        ReadOrderReply(R.RespJO(), resp);
        resp.ErrorCode = R.ErrorCode();
        resp.ErrorCodeText = std::to_string(R.ErrorCode());
        resp.ErrorMsg = R.ErrorMsg();
        const int32_t orderNo = resp.OrderNo;
        resp.OrderNo = 0;
        if (R.IsError()) {
            if (R.FailOutcome() == TOrderOutcome::ooUnknown) SetOrderOutcomeUnknown(resp);
            if (R.FailOutcome() == TOrderOutcome::ooNotSent) SetOrderNotSent(resp);
        } else if (orderNo > 0) {
            SetOrderAccepted(resp, orderNo);
        } else {
            // Taken by the library, but under a number nobody can read: the order may be live.
            SetOrderOutcomeUnknown(resp);
        }
        if (done) done(this, resp);
    };
    // Prices and quantities above 32 bits never get here: the core refuses them.
    const int price = static_cast<int>(AOrderParams.OrderPrice),
              qty = static_cast<int>(AOrderParams.OrderQty);
    const std::string& code = AOrderParams.ItemCode;
    switch (type) {
        case TOrderType::otSell:
        case TOrderType::otBuy:
            vuzizu::Requests().RequestOrder(
                acct, pwd, code, TVuzizuConvert::MemeGubun(AOrderParams.OrderContractType),
                type == TOrderType::otSell ? vuzizu::TOrderReqType::ortMedo : vuzizu::TOrderReqType::ortMesu,
                price, qty, AOrderParams.MoneyType, AOrderParams.LoanDateText(),
                Completion<vuzizu::TRequest&>("RequestOrder", std::move(reply)));
            break;
        case TOrderType::otModify:
            vuzizu::Requests().RequestModifyOrder(
                acct, pwd, code, TVuzizuConvert::MemeGubun(AOrderParams.OrderContractType),
                AOrderParams.ModCancelOrderNo, price, qty,
                Completion<vuzizu::TRequest&>("RequestModifyOrder", std::move(reply)));
            break;
        case TOrderType::otCancel:
            // Always the whole remaining quantity: price, quantity and kind are not the library's concern.
            vuzizu::Requests().RequestCancelOrder(
                acct, pwd, code, AOrderParams.ModCancelOrderNo,
                Completion<vuzizu::TRequest&>("RequestCancelOrder", std::move(reply)));
            break;
        case TOrderType::otNone:
            break;
    }
}

// ---- quote and daily candles ----

void TOpenApiVuzizu::InternalRequestSise(const std::string& AItemCode, TOpenApiSimpleEvent ADoneEvent) {
    if (TradeItemName(AItemCode).empty()) return;
    auto request = std::make_unique<vuzizu::TRequest300008>(
        AItemCode, true,
        Completion<vuzizu::TRequest&>(
            "RequestSise", [this, AItemCode, done = std::move(ADoneEvent)](vuzizu::TRequest& R) {
                const auto item = TradeItems()->Find(AItemCode);
                if (!R.IsError() && item) {
                    const TJson& r = R.RespJO();
                    TTradeItem& t = *item;
                    t.StdPrice = Int64Of(r, "standardjuka");
                    t.PrevClosePrice = Int64Of(r, "prevlastjuka");
                    t.CurrPrice = Int64Of(r, "curjuka");
                    t.ChRate = DoubleOf(r, "chegyulrate");
                    t.MedoHoga = Int64Of(r, "medohoka");
                    t.MesuHoga = Int64Of(r, "mesuhoka");
                    t.ULPrice = Int64Of(r, "upjuka");
                    t.DLPrice = Int64Of(r, "downjuka");
                    t.OpenPrice = Int64Of(r, "startjuka");
                    t.HighPrice = Int64Of(r, "highjuka");
                    t.LowPrice = Int64Of(r, "lowjuka");
                    t.ChangeRate = DoubleOf(r, "debirate");
                    t.Change = Int64Of(r, "debi");
                    t.TradeVol = Int64Of(r, "volume");
                    t.TradeAmt = Int64Of(r, "money");
                    t.CheTime = TCheItem::StrToCheTime(TextOf(r, "time"), t.CheTime);
                    t.IsCheFromTR = true;
                    t.UpdateCheItem();
                    TradeItems()->Updated(item);
                }
                if (done) done(this);
            }));
    // Each quote answers its own caller: a later quote of the same stock must not replace it.
    request->UpdateReqJO("seq", ++FNextUniqueSeq);
    vuzizu::Requests().Request(std::move(request));
}

void TOpenApiVuzizu::InternalRequestChartData(const std::string& AItemCode, TChartDataType AChartDataType,
                                              int AChartDuration, int AReqCount,
                                              TOpenApiChartDataEvent ADoneEvent) {
    vuzizu::Requests().Request401001(
        AItemCode, Now(), AReqCount,
        Completion<vuzizu::TRequest&>(
            "RequestChartData", [AItemCode, AChartDataType, AChartDuration, AReqCount,
                                 done = std::move(ADoneEvent)](vuzizu::TRequest& R) {
                const TJson& resp = R.RespJO();
                const TJson* rows = resp.is_object() ? JO::Find(resp, "+") : nullptr;
                const size_t count = rows && rows->is_array() ? rows->size() : 0;
                TChartList list = TChartList::Create(AChartDataType, AChartDuration, static_cast<int>(count));
                // The library sends the newest day first; the chart wants the oldest first.
                for (size_t i = 0; i < count; ++i) {
                    const TJson& row = (*rows)[i];
                    if (!row.is_object()) continue;
                    TChartItem& c = list.ChartArray[count - 1 - i];
                    c.T = DateText8(TextOf(row, "basedate"));
                    c.O = Int64Of(row, "startjuka");
                    c.H = Int64Of(row, "highjuka");
                    c.L = Int64Of(row, "lowjuka");
                    c.C = Int64Of(row, "lastjuka");
                    c.V = Int64Of(row, "volume");
                }
                if (done) done(AItemCode, AChartDataType, AChartDuration, AReqCount, list);
            }));
}

// ---- closing prices ----

void TOpenApiVuzizu::InternalRequestCloseCheItem(int AIndex) {
    const std::vector<std::shared_ptr<TTradeItem>> stocks = TradeItems()->List();
    const int count = static_cast<int>(stocks.size());
    if (AIndex == 0) {
        // A new run: answers of an earlier one no longer end anything.
        ++FCloseRun;
        FCloseRunEnded = false;
        FCloseDoneCount = 0;
        FCloseRunTimer.stop();
        if (count == 0) {
            EndCloseCheItems(FCloseRun, "종목 없음");
            return;
        }
    }
    // Past the last stock, or after the run has ended, there is nothing left to ask for.
    const int64_t first = static_cast<int64_t>(AIndex) * kCloseCheItemsBatch;
    if (AIndex < 0 || FCloseRunEnded || first >= count) return;
    const int last = static_cast<int>(std::min<int64_t>(first + kCloseCheItemsBatch - 1, count - 1));
    const bool isLast = first + kCloseCheItemsBatch >= count;
    std::string list;
    for (int i = static_cast<int>(first); i <= last; ++i) list += stocks[static_cast<size_t>(i)]->Code + ";";
    MyDebug().DebugOutput("종가조회|요청|시작=%d|끝=%d|%s", {static_cast<int>(first), last, list}, false,
                          true, "종가조회");
    const int run = FCloseRun;
    vuzizu::Requests().Request309002(
        list, Completion<vuzizu::TRequest&>("RequestCloseCheItem", [this, run, isLast](vuzizu::TRequest& R) {
            ProcessCloseCheItems(run, isLast, R.RespJO());
        }));
    if (isLast) {
        // The queue drops a query that stays unanswered: the run then ends on its own.
        FCloseRunTimer.setSingleShot(true);
        FCloseRunTimer.setInterval(std::max(1, StaleRequestsInterval()));
        FCloseRunTimer.start();
    }
}

void TOpenApiVuzizu::ProcessCloseCheItems(int ARun, bool AIsLast, const TJson& AResp) {
    const TJson* rows = AResp.is_object() ? JO::Find(AResp, "OutBlock1") : nullptr;
    int received = 0;
    if (rows && rows->is_array()) {
        for (const TJson& row : *rows) {
            if (!row.is_object()) continue;
            ++received;
            const std::string code = TextOf(row, "jongcode");
            const auto item = TradeItems()->Find(code);
            if (!item) continue;
            item->CloseCheItem = TCloseCheItem::Create(code, Int64Of(row, "curjuka"), Int64Of(row, "debi"),
                                                       DoubleOf(row, "debirate"));
            OpenApiEvents().Post(this, TOpenApiEventType::etUpdate, item->CloseCheItem);
        }
    }
    if (ARun == FCloseRun) FCloseDoneCount += received;
    MyDebug().DebugOutput("종가조회|응답|카운트=%d|누적=%d", {received, FCloseDoneCount}, false, true,
                          "종가조회");
    if (AIsLast) EndCloseCheItems(ARun, "응답");
}

void TOpenApiVuzizu::EndCloseCheItems(int ARun, const char* AWhy) {
    if (ARun != FCloseRun || FCloseRunEnded) return;
    FCloseRunEnded = true;
    FCloseRunTimer.stop();
    MyDebug().DebugOutput("종가조회|끝|%s|누적=%d", {AWhy, FCloseDoneCount}, false, true, "종가조회");
    PostSimpleEvent(74, true);
}

}  // namespace varnok
