/*
 * Builds the queries and orders for the Kyobo control and turns their answers into JSON or into
 * the program's lists. A constructor lays out the fixed-width input or the FID list;
 * ProcessResponse later reads the answer, stores the result and reports it through DoResponse. A
 * paged query does not loop: it queues a follow-up object that takes over the rows and the
 * response event, so the caller hears of the result after the last page. The Add methods create
 * the requests and pass their ownership to the idle list.
 */
#include "broker/kyobo/Request.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "broker/TodayOrderItems.h"
#include "broker/kyobo/CommAgent.h"
#include "broker/kyobo/Jangos.h"
#include "broker/kyobo/KyoboHelper.h"
#include "broker/kyobo/KyoboUtils.h"
#include "broker/kyobo/Miches.h"
#include "foundation/JsonUtil.h"
#include "foundation/MyDebug.h"
#include "foundation/OpenApiEvents.h"
#include "foundation/ProcessContext.h"

namespace varnok::kyobo {

TRequestMan& RequestMan() {
    return ContextOwned<TRequestMan>();
}

namespace {

const char* const kUnreadable = "응답의 건수를 읽을 수 없습니다.";

// A decimal text as an integer, 0 when it is not one (a page marker, a count).
int IntOf(const std::string& AText) {
    // The range is checked before the cast, so a number too large for int gives 0 and not some
    // other number. Leading zeros vanish, "0000123" gives 123, which lets order numbers be
    // compared whatever their padding.
    int64_t value = 0;
    if (!TryReadInteger(TrimBytes(AText), value) || value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<int>(value);
}

std::string Trim(const std::string& AText) {
    // A copy is returned because TrimBytes only gives a view into its argument, and callers also
    // pass temporaries, such as the joined message of an order answer.
    return std::string(TrimBytes(AText));
}

std::vector<std::string> Fids(std::initializer_list<int> ANumbers) {
    std::vector<std::string> out;
    out.reserve(ANumbers.size());
    for (int n : ANumbers) out.push_back(std::to_string(n));
    return out;
}

std::vector<std::string> QuoteFids() {
    std::vector<std::string> fids =
        Fids({1,  2,  4,  5,  6,  7,   8,   12,  13,  14,  15,  16,   17,  18,  19,  24,  26,  27, 28,
              30, 39, 65, 66, 67, 118, 133, 165, 960, 170, 266, 6164, 194, 197, 198, 224, 225, 226});
    // Both ends are included, so the loop adds forty FIDs between the two fixed lists.
    for (int n = 500; n <= 539; ++n) fids.push_back(std::to_string(n));
    for (const std::string& f : Fids({560, 561, 562, 563, 266, 804, 806, 6776, 7498, 7499, 7525}))
        fids.push_back(f);
    return fids;
}

std::vector<std::string> MasterFids() {
    return Fids({1,   2,    3,    8,    4,   5,   6,    7,   11,  133, 39,  28,  30,  12,  67,
                 66,  65,   17,   18,   19,  14,  15,   24,  13,  26,  27,  266, 804, 806, 6776,
                 960, 7498, 7499, 7525, 162, 167, 6164, 194, 197, 198, 224, 225, 226});
}

std::string DateText(TDateTime ADate) {
    return DateToText(ADate, false);
}

}  // namespace

// ---- the account password check ----

TRequestTRSAAA000Q7::TRequestTRSAAA000Q7(TCustomRequestMan* AOwner, std::string AAcctNo, std::string AAcctPwd,
                                         bool AShowCorrectDialog, bool AShowIncorrectDiallog,
                                         TCustomRequestResponseEvent AResponseEvent)
    : TCustomTRRequest(AOwner, "SAAA000Q7", "1", "", std::move(AResponseEvent)),
      AcctNo(std::move(AAcctNo)),
      AcctPwd(std::move(AAcctPwd)),
      ShowCorrectDialog(AShowCorrectDialog),
      ShowIncorrectDiallog(AShowIncorrectDiallog) {
    NewInput(52);
    SetInputText(0, 1, "1");
    // From here on the members are read, not the parameters: those were moved from in the
    // initializer list and may be empty. The account takes bytes 1 to 11, so the password starts
    // at byte 12.
    SetInputText(1, 11, AcctNo);
    SetInputPassword(12, AcctPwd);
    SetIsValid(!AcctNo.empty() && !AcctPwd.empty());
}

void TRequestTRSAAA000Q7::ProcessResponse(int, const std::string&, const std::string& sData, int nDataLength,
                                          const std::string&, const std::string&, const std::string&,
                                          const std::string&) {
    // An answer without data ends here and does not reach DoResponse, so this method raises no
    // event for it. The other queries below follow the same rule; orders do not, since a refused
    // order has to be reported.
    if (nDataLength <= 0) return;
    const TSAAA000Q7Reply reply = ReadSAAA000Q7(sData);
    IsPwdVerified = reply.IsPwdVerified;
    ErrorText = reply.ErrorText;
    ErrorCount = reply.ErrorCount;
    DoResponse();
}

// ---- holdings ----

TRequestTRSACA609Q1::TRequestTRSACA609Q1(TCustomRequestMan* AOwner, std::string AAcctNo, std::string AAcctPwd,
                                         const std::string& APrevNext, const std::string& AJangoGB,
                                         const std::string& ATrCode, const std::string& ACreditGB,
                                         const std::string& ABuyDate, const std::string& ASeriNo,
                                         TCustomRequestResponseEvent AResponseEvent)
    : TCustomTRRequest(AOwner, "SACA609Q1", "1", "", std::move(AResponseEvent)),
      AcctNo(std::move(AAcctNo)),
      AcctPwd(std::move(AAcctPwd)) {
    // A text that is not a number gives 0 and so a first page; the follow-up made in
    // ProcessResponse passes "2" and gets its key written. The five parts of the key follow one
    // another without a gap from byte 11 and end at 44, the length of the input.
    PrevNext = IntOf(APrevNext);
    NewInput(44);
    SetInputText(0, 11, AcctNo);
    // The continuation key of the previous page; a first page leaves it zero.
    if (PrevNext != 0) {
        SetInputText(11, 1, AJangoGB);
        SetInputText(12, 12, ATrCode);
        SetInputText(24, 2, ACreditGB);
        SetInputText(26, 8, ABuyDate);
        SetInputText(34, 10, ASeriNo);
    }
    // The account number alone decides here. The password goes into no field of this input; it is
    // kept so that it can be handed to the follow-up page.
    SetIsValid(!AcctNo.empty());
}

void TRequestTRSACA609Q1::ProcessResponse(int, const std::string&, const std::string& sData, int nDataLength,
                                          const std::string&, const std::string&, const std::string&,
                                          const std::string&) {
    if (nDataLength <= 0) return;
    const std::optional<TSACA609Q1Reply> reply = ReadSACA609Q1(sData);
    if (!reply) {
        // The lists stay as they were; the caller hears of it.
        ProcessFailure(kErrNoData, kUnreadable);
        return;
    }
    // Rows already holds the pages before this one, moved in by the previous request, so appending
    // keeps the broker's order.
    Rows.insert(Rows.end(), reply->OutRec2s.begin(), reply->OutRec2s.end());
    const TMyTRSACA609Q1OutRec3& next = reply->OutRec3;
    // Both parts must be filled for a further page to be asked; if either is empty, this was the
    // last page and the list is built below.
    if (!next.crdt_dtcd.empty() && !next.byng_date.empty()) {
        // The bound ends the chain even if the answers keep naming a next page. At the bound the
        // case is logged and the rows collected so far are still published.
        if (PageNo < TRequestMan::kMaxPages) {
            auto follow = std::make_unique<TRequestTRSACA609Q1>(
                FOwner, AcctNo, AcctPwd, "2", next.crbl_dtcd, next.itms_code, next.crdt_dtcd, next.byng_date,
                next.crbl_srno, TakeResponseEvent());
            // Page number and rows are set before the request is queued, because the idle list
            // owns it afterwards. This object has given away its event and its rows, so it must
            // return without building the list or calling DoResponse.
            follow->PageNo = PageNo + 1;
            follow->Rows = std::move(Rows);
            FOwner->AddIdleList(std::move(follow));
            return;
        }
        MyDebug().DebugOutput("%s|ProcessResponse|too many pages|%d", {ClassName(), PageNo}, true);
    }
    // The new list is built aside, and Jangos() is not touched until the Assign after the loop.
    // The work set is emptied before and after use, so rows of an earlier answer cannot slip into
    // this one.
    TJangos& work = NewJangos();
    work.Clear();
    for (const TMyTRSACA609Q1OutRec2& row : Rows) {
        // Rows without a quantity or a code are left out. The quantity test also protects the
        // division further down, which uses the same number as its divisor.
        if (row.cncd_base_crbl_qnty <= 0 || row.itms_code.empty()) continue;
        auto jango = work.New();
        jango->StockCode = row.itms_code;
        jango->StockName = row.itms_name;
        jango->PLChange = row.unrl_prls;
        jango->PLRate = row.unrl_bnrt;
        jango->TotalQty = row.cncd_base_crbl_qnty;
        jango->AvailQty = row.slng_able_qnty;
        jango->BuyUPrice = row.buyn_unpr;
        jango->TotalBuyPriceByChekyeol = row.cncd_base_byng_amt;
        jango->EvalAmt = row.vltn_amt;
        // The fee is made an integer before it is stored, and the sum below is taken from the two
        // stored fields, so the total agrees with the parts next to it.
        jango->FeeAmt = TValueEx::TruncToInt64(row.slby_fee);
        jango->TaxAmt = row.txch_amt;
        jango->TaxtAndFeeAmt = jango->FeeAmt + jango->TaxAmt;
        // The price is derived from the holding's value and not read from the row: a value of
        // 700000 for a quantity of 10 gives 70000.
        jango->CurrPrice = jango->EvalAmt / jango->TotalQty;
        jango->MoneyTypeText = row.crdt_dtcd;
        jango->LoanDateText = row.byng_date;
        work.Add(std::move(jango));
    }
    Jangos().Assign(&work);
    work.Clear();
    DoResponse();
}

// ---- orders of the day ----

TRequestTRSACA073Q2::TRequestTRSACA073Q2(TCustomRequestMan* AOwner, std::string AAcctNo, std::string AAcctPwd,
                                         const std::string& APreNext, std::string Acncd_dtcd,
                                         std::string Aslby_dtcd, std::string Aoder_no,
                                         TCustomRequestResponseEvent AResponseEvent)
    : TCustomTRRequest(AOwner, "SACA073Q2", "1", "", std::move(AResponseEvent)),
      AcctNo(std::move(AAcctNo)),
      AcctPwd(std::move(AAcctPwd)),
      cncd_dtcd(std::move(Acncd_dtcd)),
      slby_dtcd(std::move(Aslby_dtcd)),
      oder_no(std::move(Aoder_no)) {
    PrevNext = IntOf(APreNext);
    NewInput(80);
    SetInputText(0, 11, AcctNo);
    // This byte follows from the order number: "%" without one, "7" with one, and the number
    // itself then goes into bytes 38 to 47. A follow-up page passes the number at which the last
    // answer stopped, so it goes out with "7".
    SetInputText(11, 1, oder_no.empty() ? "%" : "7");
    // This code and slby_dtcd are what set the derived queries apart: the one for unfilled orders
    // sends "2" and "0", the one for the day's trades "0" and "0".
    SetInputText(12, 1, cncd_dtcd);
    SetInputText(23, 1, slby_dtcd);
    SetInputText(36, 1, "1");
    SetInputText(37, 1, "2");
    SetInputText(38, 10, oder_no);
    SetIsValid(!AcctNo.empty());
}

// The next page must be of the same class as this one, or the last page would end in the wrong
// Complete; the derived classes therefore bring their own version. The event is null here because
// ProcessResponse moves it over together with the rows and the page number.
std::unique_ptr<TRequestTRSACA073Q2> TRequestTRSACA073Q2::NewFollowUp(
    const std::string& AAfterOrderNo) const {
    return std::make_unique<TRequestTRSACA073Q2>(FOwner, AcctNo, AcctPwd, "2", cncd_dtcd, slby_dtcd,
                                                 AAfterOrderNo, nullptr);
}

void TRequestTRSACA073Q2::ProcessResponse(int, const std::string&, const std::string& sData, int nDataLength,
                                          const std::string&, const std::string&, const std::string&,
                                          const std::string&) {
    if (nDataLength <= 0) return;
    std::optional<TMyTRSACA073Q2OutRecInfo> page = ReadSACA073Q2(sData);
    if (!page) {
        // The failure is reported from this page, and rows gathered on earlier pages are not
        // handed to Complete, so a half-read day is not taken for a full one.
        ProcessFailure(kErrNoData, kUnreadable);
        return;
    }
    // The rows add up over the pages, while OutRec2 is replaced each time, because only the newest
    // one says where to go on.
    Info.OutRec1s.insert(Info.OutRec1s.end(), page->OutRec1s.begin(), page->OutRec1s.end());
    Info.OutRec2 = page->OutRec2;
    int64_t after = 0;
    // An empty, unreadable or zero order number means there is no further page. The number is
    // written anew for the follow-up, so "0000000123" is sent as "123".
    if (TryReadInteger(Info.OutRec2.oder_no, after) && after > 0) {
        if (PageNo < TRequestMan::kMaxPages) {
            std::unique_ptr<TRequestTRSACA073Q2> follow = NewFollowUp(std::to_string(after));
            follow->PageNo = PageNo + 1;
            // After these moves the rows and the event belong to the follow-up. Complete must not
            // run on this object any more, hence the return right after queueing.
            follow->Info = std::move(Info);
            follow->FResponseEvent = TakeResponseEvent();
            FOwner->AddIdleList(std::move(follow));
            return;
        }
        MyDebug().DebugOutput("%s|ProcessResponse|too many pages|%d", {ClassName(), PageNo}, true);
    }
    // Reached on the last page, or at the page limit with the rows so far. Info then holds the
    // rows of all the pages read, so Complete needs no knowledge of paging.
    Complete();
}

TRequestTRSACA073Q2Miche::TRequestTRSACA073Q2Miche(TCustomRequestMan* AOwner, std::string AAcctNo,
                                                   std::string AAcctPwd, const std::string& APreNext,
                                                   std::string Aoder_no,
                                                   TCustomRequestResponseEvent AResponseEvent)
    : TRequestTRSACA073Q2(AOwner, std::move(AAcctNo), std::move(AAcctPwd), APreNext, "2", "0",
                          std::move(Aoder_no), std::move(AResponseEvent)) {}

std::unique_ptr<TRequestTRSACA073Q2> TRequestTRSACA073Q2Miche::NewFollowUp(
    const std::string& AAfterOrderNo) const {
    // Both fixed codes are supplied again by the constructor, so only the account data and the
    // order number to go on from are passed.
    return std::make_unique<TRequestTRSACA073Q2Miche>(FOwner, AcctNo, AcctPwd, "2", AAfterOrderNo, nullptr);
}

// Turns the rows of all pages into unfilled orders and ends the request. They are collected in a
// work set first, and Miches() is not touched until the Update after the loop, so a row being
// filled is not seen there.
void TRequestTRSACA073Q2Miche::Complete() {
    TMiches& work = NewMiches();
    work.Clear();
    for (const TMyTRSACA073Q2OutRec1& row : Info.OutRec1s) {
        auto miche = work.New();
        miche->StockCode = row.itms_code;
        miche->StockName = row.intg_itms_krn_abwr_name;
        miche->OrderNo = row.oder_no;
        miche->OrderType = TUtils::GetOrderType(row.slby_dtcd);
        miche->OrdQty = row.oder_qnty;
        miche->OrdUPrice = row.oder_unpr;
        miche->CheQty = row.cncd_qnty;
        miche->CheUPrice = row.cncd_unpr;
        miche->MicheQty = row.ncnt_qnty;
        miche->OrgOrderNo = row.oror_no;
        miche->OrdStatusName = row.oder_trtm_sts_dstn_name;
        miche->OrdTimeText = row.oder_detm;
        // The broker's time text is kept as it came in OrdTimeText; the form for display is stored
        // beside it, so sorting or comparing need not undo the formatting.
        miche->OrdTimeTextDisp = TUtils::GetDisplayTimeText(row.oder_detm);
        miche->AccNo = row.acno;
        // JangTimeGB, BidPriceCode and CondType are the same three inputs from which
        // FillTodayOrders derives its price kind. They must be read alike in both places, or one
        // order would show two kinds.
        miche->JangTimeGB = IntOf(row.frml_ovtm_dtcd);
        miche->BidPriceCode = row.aspr_ptcd;
        miche->CondType = 0;
        miche->AsprPtrnName = row.aspr_ptrn_name;
        miche->AsprPtCd = row.aspr_ptcd;
        miche->MoneyTypeText = row.crdt_trns_dtcd;
        work.Add(std::move(miche));
    }
    Miches().Update(&work);
    work.Clear();
    DoResponse();
}

TRequestTRSACA073Q2TodayTrade::TRequestTRSACA073Q2TodayTrade(TCustomRequestMan* AOwner, std::string AAcctNo,
                                                             std::string AAcctPwd,
                                                             const std::string& APreNext,
                                                             std::string Aoder_no,
                                                             TCustomRequestResponseEvent AResponseEvent)
    : TRequestTRSACA073Q2(AOwner, std::move(AAcctNo), std::move(AAcctPwd), APreNext, "0", "0",
                          std::move(Aoder_no), std::move(AResponseEvent)) {}

std::unique_ptr<TRequestTRSACA073Q2> TRequestTRSACA073Q2TodayTrade::NewFollowUp(
    const std::string& AAfterOrderNo) const {
    // The follow-up has to be of this class as well, so that the object which ends the paging, and
    // holds all the rows, is one that offers FillTodayOrders.
    return std::make_unique<TRequestTRSACA073Q2TodayTrade>(FOwner, AcctNo, AcctPwd, "2", AAfterOrderNo,
                                                           nullptr);
}

namespace {

bool IsSide(openapi::TOrderType AType) {
    return AType == openapi::TOrderType::otBuy || AType == openapi::TOrderType::otSell;
}

// What a row of the day is: a buy or a sell, or a modification or cancellation of one. The broker
// names a row's change apart from its side; a row that names no side takes it from the order it
// changed, as the answer or the day's list before it knows that order.
struct TTodayRowKinds {
    // References and not copies: an object of this type serves one row inside the loop of
    // FillTodayOrders and must not outlive the rows, the map or the set.
    const TMyTRSACA073Q2OutRec1& Row;
    const std::map<int, const TMyTRSACA073Q2OutRec1*>& ByNo;
    const TTodayOrderItems& Known;

    // The row's own change code and the type derived from its side code can both name a change.
    // Modification is tested first, so a row for which the two disagree counts as modified. otNone
    // means a plain order.
    openapi::TOrderType Change() const {
        const std::string change = Trim(Row.crct_cncl_dtcd);
        const auto kind = static_cast<openapi::TOrderType>(TUtils::GetOrderType(Row.slby_dtcd));
        if (change == "2" || kind == openapi::TOrderType::otModify) return openapi::TOrderType::otModify;
        if (change == "3" || kind == openapi::TOrderType::otCancel) return openapi::TOrderType::otCancel;
        return openapi::TOrderType::otNone;
    }
    // Example: order 100 is a buy, 120 modifies 100 and 130 cancels 120, the last two naming no
    // side. For 130 the loop visits 120, finds no side, goes on to 100 and returns buy.
    openapi::TOrderType Side() const {
        const auto own = static_cast<openapi::TOrderType>(TUtils::GetOrderType(Row.slby_dtcd));
        if (IsSide(own)) return own;
        // Along the chain of originals, a modification of a modification included; bounded, so that
        // a chain that loops ends.
        int orig = IntOf(Row.oror_no);
        // A chain without a loop visits each order of the answer at most once and may then need
        // one more pass for the known list, so with three orders four passes are enough. An
        // original number of 0 means there is none and ends the search.
        for (size_t step = 0; orig > 0 && step <= ByNo.size(); ++step) {
            if (const auto it = ByNo.find(orig); it != ByNo.end()) {
                const auto side =
                    static_cast<openapi::TOrderType>(TUtils::GetOrderType(it->second->slby_dtcd));
                if (IsSide(side)) return side;
                orig = IntOf(it->second->oror_no);
                continue;
            }
            // The day's list is asked only when the answer does not hold the order. If the item
            // found is itself a change, its OrderType names no side, and OrgOrderType holds the
            // one stored by an earlier fill.
            if (const auto item = Known.Find(std::to_string(orig)))
                return IsSide(item->OrderType) ? item->OrderType : item->OrgOrderType;
            break;
        }
        return openapi::TOrderType::otNone;
    }
};

}  // namespace

// Merges the collected rows into the day's list. Known orders are updated in their existing
// objects, so whoever holds one keeps a current item; new ones are added. The time stamps tell the
// orders of this answer from those left over from before.
void TRequestTRSACA073Q2TodayTrade::FillTodayOrders(TTodayOrderItems& ASet, const void* ASender) const {
    std::map<int, const TMyTRSACA073Q2OutRec1*> byNo;
    // The map points into Info, which does not change during this method. If two rows carry the
    // same number, the later one wins. Rows with an unreadable number share key 0, which Side does
    // not look up.
    for (const TMyTRSACA073Q2OutRec1& row : Info.OutRec1s) byNo[IntOf(row.oder_no)] = &row;
    ASet.ClearTimeStamps();
    // Taken once before the loop, so that all rows of this answer carry the same stamp.
    const TDateTime stamp = Now();
    for (const TMyTRSACA073Q2OutRec1& row : Info.OutRec1s) {
        const int orderNo = IntOf(row.oder_no);
        // The key is made from the number and not from the broker's text, so a padded "0000123"
        // finds the item stored as "123". Side searches the set in the same form.
        std::shared_ptr<TTodayOrderItem> item = ASet.Find(std::to_string(orderNo));
        const bool isNew = !item;
        if (isNew) item = std::make_shared<TTodayOrderItem>();
        item->org_order_no = IntOf(row.oror_no);
        item->order_no = orderNo;
        item->jong_code = row.itms_code;
        item->ItemCode = row.itms_code;
        item->meme_gubun = row.aspr_ptrn_name;
        item->order_gubun = row.oder_trtm_sts_dstn_name;
        item->order_cnt = static_cast<int32_t>(row.oder_qnty);
        item->order_price = static_cast<int32_t>(row.oder_unpr);
        item->contract_cnt = static_cast<int32_t>(row.cncd_qnty);
        item->contract_price = static_cast<int32_t>(row.cncd_unpr);
        item->non_contract_cnt = static_cast<int32_t>(row.ncnt_qnty);
        item->sum_contract_cnt = static_cast<int32_t>(row.cncd_sum_qnty);
        item->ItemName = row.intg_itms_krn_abwr_name;
        const TTodayRowKinds kinds{row, byNo, ASet};
        const openapi::TOrderType change = kinds.Change();
        // A plain order keeps its side in OrderType, with OrgOrderType at otNone. A change keeps
        // its kind in OrderType and the side of the original in OrgOrderType: a modified buy
        // becomes otModify and otBuy. Side relies on this when it meets the item again.
        item->OrderType = change == openapi::TOrderType::otNone ? kinds.Side() : change;
        item->OrgOrderType =
            change == openapi::TOrderType::otNone ? openapi::TOrderType::otNone : kinds.Side();
        // The price kind is the order's inputs as the broker lists them, as for an unfilled order; the
        // answer's price-kind name is only the broker's words for it.
        item->OrderContractType = OrderContractTypeOf(IntOf(row.frml_ovtm_dtcd), Trim(row.aspr_ptcd), 0);
        item->TimeStamp = stamp;
        // The item is filled before either call, so the set is told of an order whose fields are
        // complete.
        if (isNew)
            ASet.Add(item);
        else
            ASet.Updated(item);
    }
    // This has to wait until the loop has ended: Side may still need an older item of the set to
    // find the side of a row whose original is not in this answer.
    ASet.ClearItemsByTimeStamp();
    // Posted after the clean-up, so that listeners find the final list. The event carries the
    // address of the set and not a copy of it.
    OpenApiEvents().Post(ASender, TOpenApiEventType::etNone, static_cast<const TTodayOrderItems*>(&ASet));
    // On a first fill the set's own events may still be off; they are switched on only after the
    // whole list is in place.
    if (!ASet.EventEnabled()) ASet.SetEventEnabled(true);
}

// ---- deposit ----

TRequesTRSACA314Q1AccInfo::TRequesTRSACA314Q1AccInfo(TCustomRequestMan* AOwner, std::string AAccNo,
                                                     std::string AAccPwd,
                                                     TCustomRequestResponseEvent AResponseEvent)
    : TCustomTRRequest(AOwner, "SACA314Q1", "1", "", std::move(AResponseEvent)),
      AccNo(std::move(AAccNo)),
      AccPwd(std::move(AAccPwd)) {
    NewInput(43);
    SetInputText(0, 11, AccNo);
    SetInputPassword(11, AccPwd);
    // Unlike the holdings query, this one sends the password, so both texts must be present for
    // the request to be valid.
    SetIsValid(!AccNo.empty() && !AccPwd.empty());
}

void TRequesTRSACA314Q1AccInfo::ProcessResponse(int, const std::string&, const std::string& sData,
                                                int nDataLength, const std::string&, const std::string&,
                                                const std::string&, const std::string&) {
    if (nDataLength <= 0) return;
    // ReadRecord does not refuse a short answer: the missing bytes read as empty, and a number
    // field there becomes 0. The length check above only catches an answer with no data at all.
    const auto r = ReadRecord<TMyTRSACA314Q1OutRec1>(sData);
    FRespJO["nxdy_dprv"] = r.nxdy_dprv;
    FRespJO["n2dy_dprv"] = r.n2dy_dprv;
    FRespJO["dprv"] = r.dprv;
    FRespJO["fngd_vltn_amt"] = r.fngd_vltn_amt;
    FRespJO["stlm_slng_amt"] = r.stlm_slng_amt;
    FRespJO["wtmn_able_cash_amt"] = r.wtmn_able_cash_amt;
    FRespJO["oder_able_cash_amt"] = r.oder_able_cash_amt;
    FRespJO["crdt_ln_amt"] = r.crdt_ln_amt;
    DoResponse();
}

// ---- realized profit and loss ----

TRequestTRSACZ118Q1::TRequestTRSACZ118Q1(TCustomRequestMan* AOwner, const std::string& AAcctNo,
                                         const std::string& AAcctPwd, TDateTime AStartDate,
                                         TDateTime AEndDate, const std::string& AItemCode,
                                         TCustomRequestResponseEvent AResponseEvent)
    : TCustomTRRequest(AOwner, "SACZ118Q1", "1", "", std::move(AResponseEvent)),
      StartDate(AStartDate),
      EndDate(AEndDate) {
    NewInput(82);
    SetInputText(0, 11, AAcctNo);
    SetInputPassword(11, AAcctPwd);
    // The two dates take eight bytes each, 43 to 50 and 51 to 58, and the fixed "1" follows at 59.
    // The item code and the mark that goes with it are written together or not at all.
    SetInputText(43, 8, DateText(AStartDate));
    SetInputText(51, 8, DateText(AEndDate));
    SetInputText(59, 1, "1");
    if (!AItemCode.empty()) {
        SetInputText(60, 12, AItemCode);
        SetInputText(72, 2, "1");
    }
    SetIsValid(!AAcctNo.empty() && !AAcctPwd.empty());
}

void TRequestTRSACZ118Q1::ProcessResponse(int, const std::string&, const std::string& sData, int nDataLength,
                                          const std::string&, const std::string&, const std::string&,
                                          const std::string&) {
    if (nDataLength <= 0) return;
    const auto r = ReadRecord<TSACZ118Q1Summary>(sData);
    // The amounts are handed on as integers; slby_bnrt alone is passed on just as it was read.
    FRespJO["shcn_cncd_amt"] = TValueEx::TruncToInt64(r.shcn_cncd_amt);
    FRespJO["slng_cncd_amt"] = TValueEx::TruncToInt64(r.slng_cncd_amt);
    FRespJO["rlzt_prls_tamt"] = TValueEx::TruncToInt64(r.rlzt_prls_tamt);
    FRespJO["unrl_prls_tamt"] = TValueEx::TruncToInt64(r.unrl_prls_tamt);
    FRespJO["slby_earn"] = TValueEx::TruncToInt64(r.slby_earn);
    FRespJO["xpen_tamt"] = TValueEx::TruncToInt64(r.xpen_tamt);
    FRespJO["slby_bnrt"] = r.slby_bnrt;
    DoResponse();
}

// ---- orders ----

void TRequestOrder::ProcessResponse(int, const std::string& sTrCode, const std::string& sData,
                                    int nDataLength, const std::string&, const std::string& sErrorCode,
                                    const std::string& sMessage, const std::string& sSplmMsg) {
    // Stored before the first branch, so the handler finds the broker's code and messages on all
    // paths, also for a refused order.
    FRespErrorCode = sErrorCode;
    FRespMessage = sMessage;
    FRespSplMsg = sSplmMsg;
    // Only these two codes carry an order answer. Any other code is reported at once, without
    // "on", "Msg" or "ErrorCode" in the JSON.
    if (sTrCode != "SACA001U1" && sTrCode != "SACA002U1") {
        DoResponse();
        return;
    }
    const std::string typeName(OrderTypeName(TUtils::GetOrderType(OrderType)));
    // Trimmed after joining, because either part may be empty and would leave a blank at one end.
    const std::string message = Trim(sMessage + " " + sSplmMsg);
    // No data means the order was not taken. This is logged and the method goes on to DoResponse,
    // so the caller still gets the message and the error code.
    if (nDataLength <= 0) {
        MyDebug().DebugOutput("주문응답|종목명=%s|종목코드=%s|비정상|구분:%s|메시지:%s|보충메시지:%s",
                              {StockName, StockCode, typeName, sMessage, sSplmMsg}, false, true, "주문");
    } else {
        // A negative number stands for an answer without an order number, also when the text is
        // empty although a length was given. "on" and "OrderMsg" are set only for 0 and above, so
        // their presence tells an accepted order from a refused one.
        const int32_t orderNo = sData.empty() ? -1 : ReadOrderReplyNo(sTrCode, sData);
        if (orderNo >= 0) {
            FRespJO["OrderMsg"] = message + " [" + typeName + "] 번호: " + std::to_string(orderNo);
            FRespJO["on"] = orderNo;
            MyDebug().DebugOutput(
                "주문응답|종목명=%s|종목코드=%s|정상|구분:%s|주문번호:%d|메시지:%s|보충메시지:%s",
                {StockName, StockCode, typeName, orderNo, sMessage, sSplmMsg}, false, true, "주문");
        } else {
            MyDebug().DebugOutput(
                "주문응답|종목명=%s|종목코드=%s|비정상|구분:%s|주문번호:%d|메시지:%s|보충메시지:%s",
                {StockName, StockCode, typeName, orderNo, sMessage, sSplmMsg}, false, true, "주문");
        }
    }
    // Both outcomes meet here, so the message and the code are there whether or not an order
    // number was read.
    FRespJO["Msg"] = message;
    FRespJO["ErrorCode"] = sErrorCode;
    DoResponse();
}

TRequestTRTSTW::TRequestTRTSTW(TCustomRequestMan* AOwner, std::string ATrCode,
                               TCustomRequestResponseEvent AResponseEvent)
    : TRequestOrder(AOwner, "", "", "", 0, 0, "", 0, 0, 0, "", TOrderTriggerType::ottNone, false, "", 0, "",
                    std::move(AResponseEvent)),
      TRCode(std::move(ATrCode)) {
    // The order fields handed to the base are empty or zero, and the request starts out marked as
    // not valid. TRCode is what tells the four TSTW requests apart.
    SetIsValid(false);
}

void TRequestTRTSTW::ProcessResponse(int nRqID, const std::string& sTrCode, const std::string& sData,
                                     int nDataLength, const std::string& sPreNext,
                                     const std::string& sErrorCode, const std::string& sMessage,
                                     const std::string& sSplmMsg) {
    // Read before the base method runs: that one ends in DoResponse, and the handler would
    // otherwise find OrderNo not yet set.
    OrderNo = ReadRecord<TMyTR_TSTW_OutRec1>(sData).OrdNo;
    TRequestOrder::ProcessResponse(nRqID, sTrCode, sData, nDataLength, sPreNext, sErrorCode, sMessage,
                                   sSplmMsg);
}

// ---- FID queries ----

TRequestFID1000::TRequestFID1000(TCustomRequestMan* AOwner, std::string AStockCode,
                                 TCustomRequestResponseEvent AResponseEvent)
    : TCustomFIDRequest(AOwner, std::move(AResponseEvent)), StockCode(std::move(AStockCode)) {
    GID = "1000";
    FIDListArray = QuoteFids();
    AddQueryPart("9030", StockCode);
    // The market code depends on the stock and is asked from the agent for each request, while the
    // market-wide queries below send a fixed "J". The member is used because the parameter was
    // moved from.
    AddQueryPart("9100", CustomCommAgent().GetMarketGB(StockCode));
}

void TRequestFID1000::ProcessResponse(const std::string&, const platform::kyobo::TFidRows& AArrData,
                                      const std::string&, const std::string&, const std::string&,
                                      const std::string&) {
    if (AArrData.empty()) return;
    // Only the last row is kept if several arrive. An answer without rows has already returned
    // above and raises no event.
    FRespJO = RowToJson(AArrData.back());
    DoResponse();
    // Written after the handler has run and still reading FRespJO, so a handler must not destroy
    // this request, and a change it makes to the JSON shows up in the log.
    MyDebug().DebugOutput("%s|ProcessResponse|%s|%s",
                          {ClassName(), FRespJO.value("1", std::string()), JsonToText(FRespJO)}, true);
}

TRequestFID1012Master::TRequestFID1012Master(TCustomRequestMan* AOwner,
                                             TCustomRequestResponseEvent AResponseEvent)
    : TCustomFIDRequest(AOwner, std::move(AResponseEvent)) {
    GID = "1012";
    ScreenNo = "1234";
    FIDListArray = MasterFids();
    MaxRequestCount = 3000;
    AddQueryPart("9100", "J");
    // This part has its own fixed value here; the ranking queries below send their screen number
    // in the same place.
    AddQueryPart("9101", "10121");
}

void TRequestFID1012Master::ProcessResponse(const std::string&, const platform::kyobo::TFidRows& AArrData,
                                            const std::string&, const std::string&, const std::string&,
                                            const std::string&) {
    if (AArrData.empty()) return;
    for (const auto& row : AArrData) {
        TJson jo = RowToJson(row);
        // The code is copied out before the row is moved into the result. Rows without a code are
        // dropped, and a code that comes twice keeps its last row. The event is raised even if no
        // row had a code.
        const std::string code = jo.value("1", std::string());
        if (!code.empty()) FRespJO[code] = std::move(jo);
    }
    DoResponse();
}

TRequestFID1012Ranking::TRequestFID1012Ranking(TCustomRequestMan* AOwner, std::string AScreenNo,
                                               std::vector<std::string> AFids)
    : TCustomFIDRequest(AOwner, nullptr) {
    // Only the common parts are set, and no response event is given. The New methods of
    // TRequestMan add the query parts to the object before it is queued.
    GID = "1012";
    ScreenNo = std::move(AScreenNo);
    FIDListArray = std::move(AFids);
}

std::unique_ptr<TRequestFID1012Ranking> TRequestMan::NewFID1012ByChangeRate(int ARate, bool AIsDescending) {
    auto r = std::make_unique<TRequestFID1012Ranking>(
        &RequestMan(), "10244", Fids({1,  4,  5,  6,    7,  12,   67,  66,  65,   241, 242, 17,  18,
                                      19, 14, 15, 6166, 68, 6030, 960, 396, 6776, 160, 162, 167, 170}));
    r->AddQueryPart("9030", "0000");
    r->AddQueryPart("9031", std::to_string(ARate));
    // The direction is sent as "1" for descending and "4" for ascending. With a rate of 5 and
    // descending order the request carries 9031 as "5" and 9003 as "1".
    r->AddQueryPart("9003", AIsDescending ? "1" : "4");
    // The screen number is sent as a query part too. It is read back from the request, so the two
    // cannot drift apart.
    r->AddQueryPart("9101", r->ScreenNo);
    r->AddQueryPart("9100", "J");
    return r;
}

std::unique_ptr<TRequestFID1012Ranking> TRequestMan::NewFID1012UL(bool ABreak) {
    auto r =
        std::make_unique<TRequestFID1012Ranking>(&RequestMan(), ABreak ? "10230" : "10240",
                                                 Fids({1,  4,  5,  6,  7,  12,   67,  66,  65,  241, 242, 17,
                                                       18, 19, 14, 15, 68, 6030, 960, 160, 162, 167, 170}));
    r->AddQueryPart("9030", "0000");
    r->AddQueryPart("9100", "J");
    // ABreak picks the screen number and this part together: 10230 goes with 9006, 10240 with
    // 9005. A change to one of the pairs has to keep both halves matched.
    r->AddQueryPart(ABreak ? "9006" : "9005", "1");
    r->AddQueryPart("9101", r->ScreenNo);
    return r;
}

std::unique_ptr<TRequestFID1012Ranking> TRequestMan::NewFID1012VI() {
    auto r = std::make_unique<TRequestFID1012Ranking>(
        &RequestMan(), "11116",
        Fids({1, 4, 12, 3223, 3224, 3225, 3228, 3229, 3230, 3231, 3232, 3233, 3234, 3235, 3236}));
    r->AddQueryPart("9100", "J");
    r->AddQueryPart("9101", r->ScreenNo);
    // The same part number as in the limit query for breaks, but with the value "0"; this request
    // takes no argument and is the same each time.
    r->AddQueryPart("9006", "0");
    return r;
}

// ---- the adding operations ----

void TRequestMan::AddTRSAAAA000Q7_VerifyPwd(const std::string& AAccNo, const std::string& AAccPwd,
                                            bool AShowCorrectDialog, bool AShowIncorrectDiallog,
                                            TCustomRequestResponseEvent AResponseEvent) {
    // The request now belongs to the idle list, and the caller keeps no pointer to it. The result
    // comes back through the event alone, after this call has returned.
    AddIdleList(std::make_unique<TRequestTRSAAA000Q7>(this, AAccNo, AAccPwd, AShowCorrectDialog,
                                                      AShowIncorrectDiallog, std::move(AResponseEvent)));
}

void TRequestMan::AddTRSACA609Q1Jango(const std::string& AAcctNo, const std::string& AAcctPwd,
                                      const std::string& APrevNext, const std::string& AJangoGB,
                                      const std::string& ATrCode, const std::string& ACreditGB,
                                      const std::string& ABuyDate, const std::string& ASeriNo,
                                      TCustomRequestResponseEvent AResponseEvent) {
    // The five key texts matter only when APrevNext is a number other than 0; for a first page the
    // constructor leaves them out of the input.
    AddIdleList(std::make_unique<TRequestTRSACA609Q1>(this, AAcctNo, AAcctPwd, APrevNext, AJangoGB, ATrCode,
                                                      ACreditGB, ABuyDate, ASeriNo,
                                                      std::move(AResponseEvent)));
}

void TRequestMan::AddTRSACA073Q2Miche(const std::string& AAcctNo, const std::string& AAcctPwd,
                                      const std::string& APreNext, const std::string& Aoder_no,
                                      TCustomRequestResponseEvent AResponseEvent) {
    // With an empty order number the query starts from the beginning; with one it goes out in the
    // same form as a follow-up page.
    AddIdleList(std::make_unique<TRequestTRSACA073Q2Miche>(this, AAcctNo, AAcctPwd, APreNext, Aoder_no,
                                                           std::move(AResponseEvent)));
}

void TRequestMan::AddTRSACA073Q2TodayTrade(const std::string& AAcctNo, const std::string& AAcctPwd,
                                           const std::string& APreNext, const std::string& Aoder_no,
                                           TCustomRequestResponseEvent AResponseEvent) {
    AddIdleList(std::make_unique<TRequestTRSACA073Q2TodayTrade>(this, AAcctNo, AAcctPwd, APreNext, Aoder_no,
                                                                std::move(AResponseEvent)));
}

void TRequestMan::AddTRSACA073Q2(const std::string& AAcctNo, const std::string& AAcctPwd,
                                 const std::string& Acncd_dtcd, const std::string& Aslby_dtcd,
                                 const std::string& Aoder_no) {
    // Starts on the first page with the caller's own two codes. No event is given, so nobody is
    // called back when the pages are done.
    AddIdleList(std::make_unique<TRequestTRSACA073Q2>(this, AAcctNo, AAcctPwd, "0", Acncd_dtcd, Aslby_dtcd,
                                                      Aoder_no, nullptr));
}

void TRequestMan::AddTRSACA314Q1AccInfo(const std::string& AAccNo, const std::string& AAccPwd,
                                        TCustomRequestResponseEvent AResponseEvent) {
    AddIdleList(
        std::make_unique<TRequesTRSACA314Q1AccInfo>(this, AAccNo, AAccPwd, std::move(AResponseEvent)));
}

void TRequestMan::AddTRSACZ118Q1(const std::string& AAcctNo, const std::string& AAcctPwd,
                                 TDateTime AStartDate, TDateTime AEndDate,
                                 TCustomRequestResponseEvent AResponseEvent) {
    // The empty item code leaves bytes 60 to 73 of the input as NewInput made them, so the query
    // names no single item.
    AddIdleList(std::make_unique<TRequestTRSACZ118Q1>(this, AAcctNo, AAcctPwd, AStartDate, AEndDate, "",
                                                      std::move(AResponseEvent)));
}

void TRequestMan::AddOrder(const std::string& AAcctNo, const std::string& AAcctPwd,
                           const std::string& AStockCode, int AOrderType, int AJangTimeGB,
                           const std::string& ABidPriceCode, int ACondType, int AQty, int APrice,
                           const std::string& AOrgOrderNo, const std::string&, bool AIsCredit,
                           const std::string& ACreditType, int ACreditOrderCode,
                           const std::string& ACreditLoanDateText,
                           TCustomRequestResponseEvent AResponseEvent) {
    auto order = std::make_unique<TRequestOrder>(
        this, AAcctNo, AAcctPwd, AStockCode, AOrderType, AJangTimeGB, ABidPriceCode, ACondType, AQty, APrice,
        AOrgOrderNo, TOrderTriggerType::ottNone, AIsCredit, ACreditType, ACreditOrderCode,
        ACreditLoanDateText, std::move(AResponseEvent));
    // The account, the code, a quantity above zero and one of the order types 1 to 4 are required.
    // The price is not part of the test, so an order with price 0 is valid. An order that fails is
    // still queued, but carries the mark.
    order->SetIsValid(!AAcctNo.empty() && !AStockCode.empty() && AQty > 0 && AOrderType >= 1 &&
                      AOrderType <= 4);
    AddIdleList(std::move(order));
}

void TRequestMan::AddTRTSTW00001(TCustomRequestResponseEvent AResponseEvent) {
    AddIdleList(std::make_unique<TRequestTRTSTW>(this, "TSTW00001", std::move(AResponseEvent)));
}
void TRequestMan::AddTRTSTW00002(TCustomRequestResponseEvent AResponseEvent) {
    AddIdleList(std::make_unique<TRequestTRTSTW>(this, "TSTW00002", std::move(AResponseEvent)));
}
void TRequestMan::AddTRTSTW00003(TCustomRequestResponseEvent AResponseEvent) {
    AddIdleList(std::make_unique<TRequestTRTSTW>(this, "TSTW00003", std::move(AResponseEvent)));
}
void TRequestMan::AddTRTSTW00004(TCustomRequestResponseEvent AResponseEvent) {
    AddIdleList(std::make_unique<TRequestTRTSTW>(this, "TSTW00004", std::move(AResponseEvent)));
}

void TRequestMan::AddFID1000(const std::string& AStockCode, TCustomRequestResponseEvent AResponseEvent) {
    // Nothing is queued for an empty code, and the event is dropped without being called, so a
    // caller must not wait for it.
    if (AStockCode.empty()) return;
    AddIdleList(std::make_unique<TRequestFID1000>(this, AStockCode, std::move(AResponseEvent)));
}

void TRequestMan::AddFID1012(TCustomRequestResponseEvent AResponseEvent) {
    AddIdleList(std::make_unique<TRequestFID1012Master>(this, std::move(AResponseEvent)));
}

void TRequestMan::AddFID1012ChangeRate(int ARate) {
    AddIdleList(NewFID1012ByChangeRate(ARate, true));
}
void TRequestMan::AddFID1012ULNear(int ARate) {
    // For the same rate this is the same request as that of AddFID1012ChangeRate, so a change to
    // the ranking query reaches both.
    AddIdleList(NewFID1012ByChangeRate(ARate, true));
}
void TRequestMan::AddFID1012UL() {
    // False selects screen 10240 with part 9005; the method below passes true and gets 10230 with
    // 9006.
    AddIdleList(NewFID1012UL(false));
}
void TRequestMan::AddFID1012ULBreak() {
    AddIdleList(NewFID1012UL(true));
}
void TRequestMan::AddFID1012VI() {
    // Like the other ranking requests it is queued without a response event, so the caller is not
    // called back through one.
    AddIdleList(NewFID1012VI());
}

}  // namespace varnok::kyobo
