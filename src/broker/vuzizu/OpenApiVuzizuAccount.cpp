// The Vuzizu session's account side: holdings, unfilled orders, orderable cash and today's orders of the
// account each query names, realised profit of the default account, and the texts of the library's
// answers they are read from.

#include <QDate>
#include <QString>
#include <tuple>
#include <unordered_set>

#include "broker/vuzizu/OpenApiVuzizu.h"
#include "broker/vuzizu/OpenApiVuzizuFields.h"
#include "broker/vuzizu/Requests.h"
#include "broker/vuzizu/RequestsDSO.h"
#include "broker/vuzizu/VuzizuLib.h"

namespace varnok {

namespace {

using namespace vuzizu::fields;

bool StartsWith(const std::string& AText, const char* APrefix) {
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return AText.rfind(APrefix, 0) == 0;
}

bool Contains(const std::string& AText, const char* AWord) {
    return AText.find(AWord) != std::string::npos;
}

// The realised profit of a period: today's summary and a period's summary read the same fields.
template <class T>
void ReadProfit(const TJson& AResp, T& AOut) {
    // Works for any type with these five members. The combined fee and tax is read from its own
    // field and not added up from the two before it.
    AOut.PLChange = Int64Of(AResp, "totprofit");
    AOut.PLRate = DoubleOf(AResp, "totpf_rate");
    AOut.FeeAmt = Int64Of(AResp, "totsusu");
    AOut.TaxAmt = Int64Of(AResp, "tottax");
    AOut.TotalFeeTaxAmt = Int64Of(AResp, "totsusu_tax");
}

}  // namespace

// ---- the texts of the answers ----

TMoneyType TVuzizuConvert::HoldingMoneyType(const std::string& AText) {
    // "현금" at the start or no text at all means cash; any other text counts as credit, including
    // one not known here.
    return AText.empty() || StartsWith(AText, "현금") ? TMoneyType::mCash : TMoneyType::mCredit;
}

TMoneyType TVuzizuConvert::OrderMoneyType(const std::string& AText) {
    // The word for cash differs from the one used for holdings, so the two readers cannot stand in
    // for each other: "현금" read here would come out as credit.
    return AText.empty() || StartsWith(AText, "보통") ? TMoneyType::mCash : TMoneyType::mCredit;
}

TDateTime TVuzizuConvert::LoanDate(const std::string& AText) {
    // The all-zero text is answered here and does not reach the date reader.
    return AText == "00000000" ? 0 : DateText8(AText);
}

openapi::TOrderType TVuzizuConvert::MicheOrderType(const std::string& AText) {
    using openapi::TOrderType;
    // Modify and cancel are tested before the sides because one text can hold both words. "매도취소"
    // must become a cancel; with the side tested first it would become a sell.
    if (Contains(AText, "정정")) return TOrderType::otModify;
    if (Contains(AText, "취소")) return TOrderType::otCancel;
    if (Contains(AText, "매도")) return TOrderType::otSell;
    if (Contains(AText, "매수")) return TOrderType::otBuy;
    return TOrderType::otNone;
}

std::pair<openapi::TOrderType, openapi::TOrderType> TVuzizuConvert::TodayOrderTypes(
    const std::string& AOrderGubun, const std::string& AModCanGubun) {
    using openapi::TOrderType;
    // The side comes from the first text and the change from the second. "매수" with "정정" gives
    // modify and buy; "매도" with an empty second text gives sell and none.
    for (const auto& [word, side] :
         {std::pair{"매수", TOrderType::otBuy}, std::pair{"매도", TOrderType::otSell}}) {
        if (!Contains(AOrderGubun, word)) continue;
        if (Contains(AModCanGubun, "취소")) return {TOrderType::otCancel, side};
        if (Contains(AModCanGubun, "정정")) return {TOrderType::otModify, side};
        return {side, TOrderType::otNone};
    }
    // Without a side in the first text both types are none, even when the second text speaks of a
    // cancel or a change.
    return {TOrderType::otNone, TOrderType::otNone};
}

TOrderContractType TVuzizuConvert::ContractType(const std::string& AText) {
    // The whole text has to match, apart from letter case. A text with an extra space, such as
    // "시장가 ", matches nothing and ends as a limit order.
    const std::string t = QString::fromStdString(AText).toLower().toStdString();
    if (t == "보통") return TOrderContractType::ctLimit;
    if (t == "시장가") return TOrderContractType::ctMarket;
    if (t == "조건부지정가") return TOrderContractType::ctLimit_Cond;
    if (t == "최유리지정가" || t == "최우선지정가") return TOrderContractType::ctLimit_Market;
    if (t == "장개시전종가") return TOrderContractType::ctBeforeOpened;
    if (t == "시간외종가") return TOrderContractType::ctAfterClosed1;
    if (t == "시간외단일가") return TOrderContractType::ctAfterClosed2;
    return TOrderContractType::ctLimit;
}

int32_t TVuzizuConvert::PrefixedCount(const std::string& AText) {
    // For "ab}}15" the mark is found at 2, and the number is read from position 4, giving 15. A
    // text that ends with the mark leaves an empty rest, which is still a valid cut.
    const size_t at = AText.find("}}");
    return at == std::string::npos ? 0 : IntText(AText.substr(at + 2));
}

// ---- queries ----

void TOpenApiVuzizu::InternalRequestJango(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                          TAskPriority) {
    TAccounts& accounts = Accounts();
    // The completion keeps its own copy of the account number, so the answer is filed under the
    // account that was asked, even if another one is chosen while the request is under way.
    const std::string acctNo = AAcctNo;
    vuzizu::Requests().Request202021(
        acctNo, accounts.GetAcctPwd(acctNo), Options().IncludeFee,
        Completion<vuzizu::TRequest&>("RequestJango",
                                      [this, acctNo, done = std::move(ADoneEvent)](vuzizu::TRequest& R) {
                                          ProcessJangoAnswer(R.IsError(), R.RespJO(), acctNo, done);
                                      }));
}

void TOpenApiVuzizu::InternalRequestMiche(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                          TAskPriority) {
    TAccounts& accounts = Accounts();
    // Copied into the completion for the same reason as in InternalRequestJango.
    const std::string acctNo = AAcctNo;
    vuzizu::Requests().Request210006(
        acctNo, accounts.GetAcctPwd(acctNo),
        Completion<vuzizu::TRequest&>("RequestMiche",
                                      [this, acctNo, done = std::move(ADoneEvent)](vuzizu::TRequest& R) {
                                          ProcessMicheAnswer(R.IsError(), R.RespJO(), acctNo, done);
                                      }));
}

void TOpenApiVuzizu::InternalRequestTodaySummary(TOpenApiSimpleEvent ADoneEvent) {
    TAccounts& accounts = Accounts();
    // One value serves as the first and the last day of the query and is kept for the answer, so a
    // reply that arrives after midnight is still filed under the day it was asked for.
    const TDateTime today = Today();
    vuzizu::Requests().Request205020(
        accounts.DefaultAcctNo(), accounts.DefaultAcctPwd(), today, today,
        Completion<vuzizu::TRequest&>("RequestTodaySummary",
                                      [this, today, done = std::move(ADoneEvent)](vuzizu::TRequest& R) {
                                          // A failed answer leaves the summary shown so far as it
                                          // was, yet the done event below is still raised.
                                          if (!R.IsError()) {
                                              const TJson& resp = R.RespJO();
                                              TTodaySummaryItem& item = *TodaySummaryItem();
                                              item.TradeDate = today;
                                              ReadProfit(resp, item.TradeSummary);
                                          }
                                          if (done) done(this);
                                      }));
}

void TOpenApiVuzizu::InternalRequestUserPLRate(const TUserPLRateReq& AReq, TOpenApiSimpleEvent ADoneEvent) {
    TAccounts& accounts = Accounts();
    // The account is read once and used for both the query and the filing. The request is copied
    // with it, because the completion needs its period to pick the right summary.
    const std::string acctNo = accounts.DefaultAcctNo();
    vuzizu::Requests().Request205020(
        acctNo, accounts.DefaultAcctPwd(), AReq.BeginDate, AReq.EndDate,
        Completion<vuzizu::TRequest&>(
            "RequestUserPLRate", [this, AReq, acctNo, done = std::move(ADoneEvent)](vuzizu::TRequest& R) {
                if (!R.IsError()) {
                    const TJson& resp = R.RespJO();
                    ReadProfit(resp, PLRateSummaryOf(AReq, acctNo));
                }
                if (done) done(this);
            }));
}

void TOpenApiVuzizu::InternalRequestDepositInfo(const std::string& AAcctNo, TOpenApiSimpleEvent ADoneEvent,
                                                TAskPriority) {
    TAccounts& accounts = Accounts();
    const std::string acctNo = AAcctNo;
    vuzizu::Requests().Request215001(
        acctNo, accounts.GetAcctPwd(acctNo), false, "000100",
        Completion<vuzizu::TRequest&>(
            "RequestDepositInfo", [this, acctNo, done = std::move(ADoneEvent)](vuzizu::TRequest& R) {
                // A failed query keeps the deposit known before. The done event follows in both
                // cases and does not tell them apart.
                if (!R.IsError())
                    SetAccountDeposit(acctNo, TDepositInfo::Create(Int64Of(R.RespJO(), "margin_amt"),
                                                                   Int64Of(R.RespJO(), "max_amt")));
                if (done) done(this);
            }));
}

void TOpenApiVuzizu::InternalRequestItemBuyAvailAmt(const std::string&, int64_t, int64_t,
                                                    TOpenApiItemBuyAvailAmtEvent) {
    // The library has no such query: the order screen takes the orderable cash instead.
}

void TOpenApiVuzizu::InternalRequestTodayOrderItems(const std::string& AAcctNo,
                                                    TOpenApiSimpleEvent ADoneEvent, TAskPriority) {
    TAccounts& accounts = Accounts();
    vuzizu::Requests().Request210016(
        AAcctNo, accounts.GetAcctPwd(AAcctNo), 0, 0, "", Today(), 0, nullptr,
        Completion<vuzizu::TRequest&>(
            "RequestTodayOrderItems", [this, AAcctNo, done = std::move(ADoneEvent)](vuzizu::TRequest& R) {
                const bool answered = ProcessTodayOrdersAnswer(R.IsError(), R.RespJO(), AAcctNo);
                // A null sender tells the listener that the answer was refused; otherwise the
                // session is the sender.
                if (done) done(answered ? this : nullptr);
            }));
}

// ---- answers ----

void TOpenApiVuzizu::ProcessJangoAnswer(bool AIsError, const TJson& AResp, const std::string& AAcctNo,
                                        const TOpenApiSimpleEvent& ADoneEvent) {
    TJangoItems& items = JangoItems(AAcctNo);
    // One stamp is taken for the whole answer, so its rows do not differ by the time spent on
    // them.
    const TDateTime stamp = Now();
    // A failed answer changes neither the summary nor the holdings. Both notices at the end of the
    // method are still sent.
    if (!AIsError) {
        TJangoItemSummary& sum = items.Summary;
        // Reset as a whole first, so that no value of the previous answer survives in a field not
        // set below.
        sum = TJangoItemSummary{};
        sum.AcctNo = AAcctNo;
        sum.Dpo = Int64Of(AResp, "dpo");
        sum.Dpo_D2 = Int64Of(AResp, "d2_dpo");
        sum.TotalEvalAmt = Int64Of(AResp, "tot_eval_amt");
        sum.TotalMesuAmt = Int64Of(AResp, "tot_book_amt");
        sum.TotalCreditAmt = Int64Of(AResp, "tot_cdt_amt");
        // Cash due in two days plus the value of the holdings, less the credit. With 1,000,000 and
        // 5,000,000 and a credit of 2,000,000 the assets are 4,000,000. The share of each holding
        // below is taken from this sum, so it has to be set before the rows are read.
        sum.TotalAssetAmt = sum.Dpo_D2 + sum.TotalEvalAmt - sum.TotalCreditAmt;
        sum.PLChange = Int64Of(AResp, "tot_sb_pl");
        sum.PLRate = DoubleOf(AResp, "tot_sb_rt");
        MyDebug().DebugOutput("잔고|요약|%s", {JsonToText(sum.ToJson())}, false, true, "잔고_요약");

        // A holding is kept by the rows that name it, not by the clock: two answers within one tick
        // of the clock still tell apart what the last one left out.
        std::unordered_set<std::string> seen;
        const auto rows = RowsOf(AResp, "+");
        for (size_t i = 0; i < rows.size(); ++i) {
            const TJson& row = *rows[i];
            const std::string code = TextOf(row, "#");
            // A row without a stock code names no holding, so it neither adds one nor keeps one.
            if (code.empty()) continue;
            const TMoneyType money = TVuzizuConvert::HoldingMoneyType(TextOf(row, "m_gubun"));
            const TDateTime loanDate = TVuzizuConvert::LoanDate(TextOf(row, "loan_date"));
            // A holding is told by code, money type and loan date together: the same stock held in
            // cash and on credit, or on loans of two dates, gives separate entries.
            auto item = items.FindEx(code, money, loanDate);
            const bool isNew = !item;
            if (isNew) item = std::make_shared<TJangoItem>();
            // Copied before the fields are overwritten, because the comparison further down needs
            // the holding as it was.
            const TJangoItem before = *item;
            TJangoItem& j = *item;
            j.FullUserId = FullUserId();
            j.AcctNo = AAcctNo;
            j.ItemCode = code;
            j.ItemName = TradeItemName(code);
            j.StdPrice = TradeItemStdPrice(code);
            j.MesuPrice = Int64Of(row, "jangbu_price");
            j.CurrPrice = Int64Of(row, "curju_price");
            j.Change = Int64Of(row, "debi");
            j.ChangeRate = DoubleOf(row, "debirate");
            j.SetTotalQty(Int64Of(row, "cur_qty_cnt"));
            j.SetMedoQty(Int64Of(row, "medo_cnt"));
            j.MesuAmt = Int64Of(row, "cur_book_amt");
            j.EvalAmt = Int64Of(row, "curprice_amt");
            j.PLChange = Int64Of(row, "evalprofit_amt");
            j.PLRate = DoubleOf(row, "profit_rate");
            // The share of the assets in percent: 1,000,000 out of 4,000,000 gives 25. The casts
            // keep the fraction, and assets of zero give 0 instead of a division by zero.
            j.WTRate = sum.TotalAssetAmt != 0
                           ? static_cast<double>(j.EvalAmt) / static_cast<double>(sum.TotalAssetAmt) * 100
                           : 0;
            j.FeeAmt = Int64Of(row, "fee_amt");
            j.TaxAmt = Int64Of(row, "tax_amt");
            j.FeeRate = DoubleOf(row, "fee_rate");
            j.TaxAndFeeAmt = j.FeeAmt + j.TaxAmt;
            j.MoneyType = money;
            j.LoanDate = loanDate;
            j.LocalTimeStamp = stamp;
            // The row's place in the answer, counted with the skipped rows, so the numbers can
            // have gaps but keep the answer's order.
            j.SeqNo = static_cast<int32_t>(i);
            // A row with nothing left takes its holding off the list, or is never added. It is
            // left before the key is noted.
            if (j.TotalQty() == 0) {
                if (!isNew) items.Remove(item);
                continue;
            }
            // Noted after the fields are filled in, so that the key is the one the closing pass
            // asks the list's holdings for.
            seen.insert(j.Key());
            if (isNew) {
                items.Add(item);
            } else {
                // A known holding was already changed in place, so what remains is to compare it
                // with its earlier copy, refresh the item tied to it and announce the update. New
                // holdings need only the Add.
                KeepShownUntilTheRoundShows(AAcctNo, items, item, before, item->SameHolding(before));
                UpdateCheItemOfJangoItem(item);
                items.Updated(item);
            }
        }
        for (const auto& item : items.List())
            if (!seen.count(item->Key())) items.Remove(item);
    }
    // The done event comes before the list notice, and both are sent for a failed answer too.
    if (ADoneEvent) ADoneEvent(this);
    PostListLoaded(AAcctNo, TAccountList::alJango);
}

void TOpenApiVuzizu::ProcessMicheAnswer(bool AIsError, const TJson& AResp, const std::string& AAcctNo,
                                        const TOpenApiSimpleEvent& ADoneEvent) {
    TMicheItems& items = MicheItems(AAcctNo);
    const TDateTime stamp = Now();
    // As with the holdings, a failed answer leaves the list alone, and the closing pass that
    // removes orders no longer named runs only for a good one.
    if (!AIsError) {
        std::unordered_set<std::string> seen;
        const auto rows = RowsOf(AResp, "+");
        for (size_t i = 0; i < rows.size(); ++i) {
            const TJson& row = *rows[i];
            const int32_t orderNo = IntText(TextOf(row, "order_no"));
            // An order is found by its number, so a row without a positive one cannot be matched.
            // It is logged and passed over.
            if (orderNo <= 0) {
                MyDebug().DebugOutput("미체결|주문번호 없음|%s", {JsonExcerpt(row)}, false, true, "Error");
                continue;
            }
            // Looked up by the parsed number written out again, not by the raw text of the row.
            auto item = items.Find(std::to_string(orderNo));
            const bool isNew = !item;
            if (isNew) item = std::make_shared<TMicheItem>();
            // The state before this answer, kept for the comparison after the fields have been
            // overwritten.
            const TMicheItem before = *item;
            TMicheItem& m = *item;
            const std::string code = TextOf(row, "#");
            m.SeqNo = static_cast<int32_t>(i);
            m.LocalTimeStamp = stamp;
            m.FullUserId = FullUserId();
            m.AcctNo = AAcctNo;
            m.ItemCode = code;
            m.ItemName = TradeItemName(code);
            m.OrderNo = orderNo;
            m.OrderType = TVuzizuConvert::MicheOrderType(TextOf(row, "order_gubun"));
            m.OrderPrice = Int64Of(row, "order_price");
            m.OrderQty = Int64Of(row, "order_cnt");
            const int64_t micheQty = Int64Of(row, "non_contract_cnt");
            // Compared before the new quantity is stored: a fall from 10 to 4 sets the flag, and a
            // repeated 4 clears it. The other way round the two would be equal each time.
            m.IsMicheQtyChanged = micheQty != m.MicheQty;
            m.MicheQty = micheQty;
            m.OrderContractType = TVuzizuConvert::ContractType(TextOf(row, "meme_gubun"));
            m.MoneyType = TVuzizuConvert::OrderMoneyType(TextOf(row, "credit_gubun"));
            // Noted once the order number is in place, so the closing pass can match it with the
            // order's own key.
            seen.insert(m.Key());
            if (isNew) {
                items.Add(item);
            } else {
                KeepShownUntilTheRoundShows(AAcctNo, items, item, before, item->SameOrder(before));
                items.Updated(item);
            }
        }
        for (const auto& item : items.List())
            if (!seen.count(item->Key())) items.Remove(item);
    }
    if (ADoneEvent) ADoneEvent(this);
    PostListLoaded(AAcctNo, TAccountList::alMiche);
}

bool TOpenApiVuzizu::ProcessTodayOrdersAnswer(bool AIsError, const TJson& AResp, const std::string& AAcctNo) {
    // Left before the stamps are cleared, so a refused answer does not touch the list.
    if (AIsError) return false;
    TTodayOrderItems& items = TodayOrderItems(AAcctNo);
    // An answer is the account's whole day: whatever it lacks (an order of the account asked before)
    // is not this account's.
    items.ClearTimeStamps();
    // Kept at 1 or above, so a stamp set here cannot be mistaken for an empty one.
    const TDateTime stamp = std::max<TDateTime>(Now(), 1);
    const auto rows = RowsOf(AResp, "+");
    // Goes from the last row to the first. The test comes before the decrement, so three rows give
    // 2, 1, 0 and an empty answer never enters the loop.
    for (size_t n = rows.size(); n-- > 0;) {
        const TJson& row = *rows[n];
        const std::string orderNoText = TextOf(row, "order_no");
        const int32_t orderNo = IntText(orderNoText);
        if (orderNo <= 0) continue;
        auto item = items.Find(std::to_string(orderNo));
        const bool isNew = !item;
        const int32_t nonContract = IntOf(row, "non_contract_cnt");
        // Known orders are stamped before the shortcut below; otherwise an unchanged order would
        // look like one the answer had left out.
        if (!isNew) item->TimeStamp = stamp;
        // An order whose unfilled count is the same is taken as unchanged: its other fields are
        // not read again and no update is announced.
        if (!isNew && item->non_contract_cnt == nonContract) continue;
        if (isNew) item = std::make_shared<TTodayOrderItem>();
        TTodayOrderItem& t = *item;
        t.TimeStamp = stamp;
        const std::string code = TextOf(row, "#");
        t.ItemCode = code;
        t.ItemName = TradeItemName(code);
        t.org_order_no = IntText(TextOf(row, "org_order_no"));
        t.order_no = orderNo;
        t.jong_code = TextOf(row, "jong_code");
        t.meme_gubun = TextOf(row, "meme_gubun");
        t.order_gubun = TextOf(row, "order_gubun");
        t.order_cnt = IntOf(row, "order_cnt");
        t.order_price = IntOf(row, "order_price");
        // The filled counts carry a prefix that ends in "}}", so a plain number reader will not do
        // here. Without that mark the count is 0.
        t.contract_cnt = TVuzizuConvert::PrefixedCount(TextOf(row, "contract_cnt"));
        t.contract_price = IntOf(row, "contract_price");
        t.sum_contract_cnt = TVuzizuConvert::PrefixedCount(TextOf(row, "sum_contract_cnt"));
        t.mod_can_gubun = TextOf(row, "mod_can_gubun");
        t.order_proc_gubun = TextOf(row, "order_proc_gubun");
        t.non_contract_cnt = nonContract;
        // A count the library colours like the fills, or a plain one.
        const std::string modCan = TextOf(row, "mod_can_cnt");
        // Both forms are accepted: "ab}}3" and "3" each give 3. Reading the plain one with
        // PrefixedCount would give 0.
        t.mod_can_cnt =
            modCan.find("}}") != std::string::npos ? TVuzizuConvert::PrefixedCount(modCan) : IntText(modCan);
        t.credit_gubun = TextOf(row, "credit_gubun");
        t.jong_code_hide = TextOf(row, "jong_code_hide");
        t.contract_cnt_hide = IntOf(row, "contract_cnt_hide");
        t.trade_gubun = TextOf(row, "trade_gubun");
        // Works from the two texts stored above, so it has to follow them. The pair fills the
        // order's type and the type it changes in one step.
        std::tie(t.OrderType, t.OrgOrderType) =
            TVuzizuConvert::TodayOrderTypes(t.order_gubun, t.mod_can_gubun);
        t.OrderContractType = TVuzizuConvert::ContractType(t.meme_gubun);
        t.MoneyType = TVuzizuConvert::OrderMoneyType(t.credit_gubun);
        if (isNew)
            items.Add(item);
        else
            items.Updated(item);
    }
    // Comes after the last row, when the orders this answer named carry the new stamp and the
    // others still have a cleared one.
    EndTodayOrdersReplacement(items);
    return true;
}

}  // namespace varnok
