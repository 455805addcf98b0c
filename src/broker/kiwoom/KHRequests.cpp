/*
 * Sends queries and orders to the Kiwoom control one at a time and hands each reply back to the
 * request that asked for it. A request keeps its inputs in FReqJO and its decoded reply in
 * FRespJO; TRequests holds it in FWaitList until its kind may go, then in FActiveList and
 * FActiveDic until a reply, a failure or the time limit ends it. ProcessRequests calls
 * SetInputValues and then ExecuteRequestData, and ProcessResponse finds the request by name, lets
 * ReadResponse decode the fields and runs the callback. Requests of one type share a pacing stamp,
 * and orders overtake queries.
 */
#include "broker/kiwoom/KHRequests.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "broker/BrokerValues.h"
#include "broker/LibTypes.h"
#include "broker/OpenApiCoreTypes.h"
#include "broker/kiwoom/KHCodes.h"
#include "broker/kiwoom/KHOpenApiLib.h"
#include "foundation/JsonUtil.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"

namespace varnok::kiwoom {

namespace {

// Key in FRespJO that holds the array of repeated rows, beside the single fields of the same
// reply.
const char* const kRows = "+";

// Codes that mean "try again later" rather than "refused". ExecuteRequestData turns them into a
// false return, which leaves the request in the waiting list; other nonzero codes end it in
// ProcessRequests.
bool IsOverload(int ACode) {
    return ACode == -200 || ACode == -308;
}

std::string DateText(TDateTime ADate) {
    return DateToText(ADate, false);
}

// The rows of a reply into AJO[AKey]: ACount rows read from ARecord by AReadRow.
void ReadRows(TJson& AJO, const char* AKey, int ACount, const std::function<bool(TJson&, int)>& AReadRow) {
    // The array is built aside and stored even when no row was read, so after a reply with ACount
    // 0 the key exists and holds an empty array. A reader returning false drops its row, so
    // positions in the array can differ from the record's row indexes.
    TJson rows = TJson::array();
    for (int i = 0; i < ACount; ++i) {
        TJson row = TJson::object();
        if (AReadRow(row, i)) rows.push_back(std::move(row));
    }
    AJO[AKey] = std::move(rows);
}

}  // namespace

// ---- the request ----

TRequest::TRequest(TRequestType AReqType, std::string AScrNo, TRequestEvent AResponseEvent)
    : FReqType(AReqType),
      FCreateTime(Now()),
      FResponseEvent(std::move(AResponseEvent)),
      FRQName(TRequests::NewRQName()),
      FScrNo(std::move(AScrNo)) {
    // The screen number is kept in the JSON too, because the send methods take it from there
    // through Str("sn") and the logged request text then shows it.
    FReqJO["sn"] = FScrNo;
}

// Only requests that already store "rn", as orders do, get the copy updated; the others keep their
// JSON without it. Call this before the request is queued: the name is the key under which
// ProcessRequests files it for its reply, so a later change would leave the old key behind.
void TRequest::SetRQName(std::string AValue) {
    FRQName = std::move(AValue);
    if (FReqJO.contains("rn")) FReqJO["rn"] = FRQName;
}

// The same trimmed form must serve for filing and for removing, since FActiveDic is keyed by it.
std::string TRequest::ReqKey() const {
    return TrimText(FRQName);
}

// Gives text or whole numbers as text, so an enum stored as the int 1 comes out as "1". A missing
// key or another JSON type, a floating number included, yields an empty string; that is why the
// dates of OPT10074 are read with value() instead.
std::string TRequest::Str(const char* AKey) const {
    const auto it = FReqJO.find(AKey);
    if (it == FReqJO.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    return {};
}

// The control gathers these values for the CommRqData call that follows, so the inputs of one
// request must not be mixed with those of another. ProcessRequests keeps the two steps together.
void TRequest::Input(const std::string& AID, const std::string& AValue) {
    KHOpenApiLib().SetInputValue(AID, AValue);
}

// Contract for the overrides: the return value says whether the control took the request, and
// AResult carries its code. False means "keep it queued and retry"; true with a nonzero AResult
// means it was refused for good. This base version sends nothing and reports success.
bool TRequest::ExecuteRequestData(int& AResult) {
    AResult = 0;
    return true;
}

// The request name goes out with the query and comes back with the reply, which is how
// ProcessResponse finds this object again. The 0 asks for a fresh query rather than the
// continuation of an earlier one.
bool TTrRequest::ExecuteRequestData(int& AResult) {
    AResult = KHOpenApiLib().CommRqData(FRQName, FTRName, 0, Str("sn"));
    MyDebug().DebugOutput("요청|%s|결과=%d|요청=%s|응답=%s",
                          {FTRName, AResult, JsonToText(FReqJO), JsonToText(FRespJO)}, true);
    return !IsOverload(AResult);
}

// Status fields are filled before ReadResponse, so both the decoder and the callback can look at
// them. Requests whose KeepsReplyStatus is false leave those fields as they were, and those whose
// CallsBack is false end here without running the event.
void TRequest::ProcessResponse(const TTrReply& AReply) {
    if (KeepsReplyStatus()) {
        FRespErrorCode = AReply.ErrorCode;
        FRespMessage = AReply.Message;
        FRespSplmMsg = AReply.SplmMsg;
    }
    ReadResponse(AReply);
    if (CallsBack()) CallBack();
}

// Ends a request that will get no reply. The failure flag, the way it ended and the texts are set
// before the callback runs, because the callback reads them from the request. CallsBack is not
// asked here, so a failure is reported even by a request that stays silent on a normal reply.
void TRequest::Fail(int ACode, const std::string& AText, TRequestEnd AEnd) {
    FFailed = true;
    FEnd = AEnd;
    FRespErrorCode = std::to_string(ACode);
    FRespMessage = AText;
    FRespSplmMsg.clear();
    CallBack();
}

// Runs the event at most once per request. The flag is set before the call, so a callback that
// leads back here, or a second Fail from a nested time limit check, does not run it again.
void TRequest::CallBack() {
    if (FCalledBack || !FResponseEvent) return;
    FCalledBack = true;
    RunLogged("TRequest.ResponseEvent|" + FTRName, [this] { FResponseEvent(*this); });
}

// ---- reading replies ----

std::string TRequest::SetCommDataEx(TJson* AJO, const std::string& ATRCode, const std::string& ARecordName,
                                    int AIndex, const std::string& AItemName,
                                    const std::string& ANewItemName) {
    // Record name and row index select the value; the single fields of a reply are read with index
    // 0.
    const std::string v = KHOpenApiLib().GetCommData(ATRCode, ARecordName, AIndex, AItemName);
    // Stored under the new name when one is given, else under the control's field name: "시가" with
    // the new name "o" lands in "o". With a null AJO the value is read and returned but not
    // stored, as the order reply needs.
    if (AJO) (*AJO)[ANewItemName.empty() ? AItemName : ANewItemName] = v;
    return v;
}

int32_t TRequest::SetCommDataExI(TJson* AJO, const std::string& ATRCode, const std::string& ARecordName,
                                 int AIndex, const std::string& AItemName, const std::string& ANewItemName) {
    const int32_t v = KHOpenApiLib().GetCommDataI(ATRCode, ARecordName, AIndex, AItemName);
    if (AJO) (*AJO)[ANewItemName.empty() ? AItemName : ANewItemName] = v;
    return v;
}

int64_t TRequest::SetCommDataExL(TJson* AJO, const std::string& ATRCode, const std::string& ARecordName,
                                 int AIndex, const std::string& AItemName, const std::string& ANewItemName) {
    const int64_t v = KHOpenApiLib().GetCommDataL(ATRCode, ARecordName, AIndex, AItemName);
    if (AJO) (*AJO)[ANewItemName.empty() ? AItemName : ANewItemName] = v;
    return v;
}

double TRequest::SetCommDataExF(TJson* AJO, const std::string& ATRCode, const std::string& ARecordName,
                                int AIndex, const std::string& AItemName, const std::string& ANewItemName) {
    const double v = KHOpenApiLib().GetCommDataF(ATRCode, ARecordName, AIndex, AItemName);
    if (AJO) (*AJO)[ANewItemName.empty() ? AItemName : ANewItemName] = v;
    return v;
}

// Accepts two spellings of a percentage. Text with a point is taken as it stands, so "12.34" gives
// 12.34; text without one counts hundredths, so "1234" also gives 12.34 and "-50" gives -0.5. Both
// parsers must consume the whole trimmed text, otherwise the result is 0: "12a" gives 0, as does
// blank text.
double TRequest::PercentOf(const std::string& AText) {
    const std::string t = TrimText(AText);
    if (t.empty()) return 0;
    char* end = nullptr;
    if (t.find('.') != std::string::npos) {
        const double v = std::strtod(t.c_str(), &end);
        return end == t.c_str() + t.size() ? v : 0;
    }
    const long long v = std::strtoll(t.c_str(), &end, 10);
    return end == t.c_str() + t.size() ? static_cast<double>(v) / 100 : 0;
}

double TRequest::SetCommDataExP(TJson* AJO, const std::string& ATRCode, const std::string& ARecordName,
                                int AIndex, const std::string& AItemName, const std::string& ANewItemName) {
    // Differs from its siblings: without a JSON object to fill, nothing is read and 0 comes back.
    if (!AJO) return 0;
    const double v = PercentOf(KHOpenApiLib().GetCommData(ATRCode, ARecordName, AIndex, AItemName));
    (*AJO)[ANewItemName.empty() ? AItemName : ANewItemName] = v;
    return v;
}

// Reads a run of fields of one type, each stored under its own name. AKind is 'S' for text, 'I'
// for 32-bit, 'L' for 64-bit, 'F' for floating point; any other letter, 'P' by convention here,
// goes through PercentOf. Pick 'L' for amounts that can pass about 2.1 billion, the limit of 'I'.
void TRequest::ReadFields(TJson& AJO, const std::string& ATRCode, const std::string& ARecordName, int AIndex,
                          char AKind, std::initializer_list<const char*> ANames) {
    // The switch is the whole loop body, so each break leaves the switch and the loop goes on to
    // the next name.
    for (const char* name : ANames) switch (AKind) {
            case 'S':
                SetCommDataEx(&AJO, ATRCode, ARecordName, AIndex, name);
                break;
            case 'I':
                SetCommDataExI(&AJO, ATRCode, ARecordName, AIndex, name);
                break;
            case 'L':
                SetCommDataExL(&AJO, ATRCode, ARecordName, AIndex, name);
                break;
            case 'F':
                SetCommDataExF(&AJO, ATRCode, ARecordName, AIndex, name);
                break;
            default:
                SetCommDataExP(&AJO, ATRCode, ARecordName, AIndex, name);
                break;
        }
}

// ---- OPT10001: quote ----

TRequestOPT10001::TRequestOPT10001(std::string AScrNo, const std::string& AItemCode, TRequestEvent AEvent)
    : TTrRequest(TRequestType::Sise, std::move(AScrNo), std::move(AEvent)) {
    // The constructors only record the inputs under short keys. They reach the control in
    // SetInputValues, which runs again at each retry after an overload and therefore must leave
    // the request unchanged.
    FTRName = "OPT10001";
    FReqJO["ic"] = AItemCode;
}

void TRequestOPT10001::SetInputValues() {
    Input("종목코드", Str("ic"));
}

// Fills two places from one reply: FRespJO for the caller and the shared code item for the rest of
// the program.
void TRequestOPT10001::ReadResponse(const TTrReply& R) {
    const std::string& tr = R.TrCode;
    const std::string& rec = R.RecordName;
    const std::string code = SetCommDataEx(&FRespJO, tr, rec, 0, "종목코드", "#");
    // The lookup uses the simple form of the replied code. For a code that is not in the list,
    // FKnownCode becomes false and FRespJO holds just "#"; the callback still runs, so it should
    // test that flag before it reads prices.
    const auto item = TCodeItems::Instance().Item(TKHOpenApiLib::GetSimpleItemCode(code));
    FKnownCode = item != nullptr;
    if (!item) return;
    SetCommDataEx(&FRespJO, tr, rec, 0, "종목명", "@");
    const int32_t o = SetCommDataExI(&FRespJO, tr, rec, 0, "시가", "o");
    const int32_t h = SetCommDataExI(&FRespJO, tr, rec, 0, "고가", "h");
    const int32_t l = SetCommDataExI(&FRespJO, tr, rec, 0, "저가", "l");
    const int32_t ul = SetCommDataExI(&FRespJO, tr, rec, 0, "상한가", "ul");
    const int32_t ll = SetCommDataExI(&FRespJO, tr, rec, 0, "하한가", "ll");
    const int32_t st = SetCommDataExI(&FRespJO, tr, rec, 0, "기준가", "st");
    const int32_t p = SetCommDataExI(&FRespJO, tr, rec, 0, "현재가", "p");
    SetCommDataEx(&FRespJO, tr, rec, 0, "대비기호");
    const int32_t ch = SetCommDataExI(&FRespJO, tr, rec, 0, "전일대비", "ch");
    const double cr = SetCommDataExF(&FRespJO, tr, rec, 0, "등락율", "cr");
    const int32_t tv = SetCommDataExI(&FRespJO, tr, rec, 0, "거래량", "tv");
    // The control may sign a price to show its direction against the base price, so the item takes
    // magnitudes: a "현재가" of -70000 stays -70000 under "p" but becomes 70000 in FPR. The change
    // and its rate below keep their sign, as there it is part of the value.
    item->FOP = std::abs(o);
    item->FHP = std::abs(h);
    item->FLP = std::abs(l);
    item->FUL = std::abs(ul);
    item->FLL = std::abs(ll);
    item->FSP = std::abs(st);
    item->FPR = std::abs(p);
    item->FTV = std::abs(tv);
    item->FCH = ch;
    item->FCR = cr;
    // Copied last, so that the item's JSON holds the complete set of fields read above.
    item->FMasterJO = FRespJO;
}

// ---- OPT10004: order book ----

TRequestOPT10004::TRequestOPT10004(std::string AScrNo, const std::string& AItemCode, TRequestEvent AEvent)
    : TTrRequest(TRequestType::Sise, std::move(AScrNo), std::move(AEvent)) {
    FTRName = "OPT10004";
    FReqJO["ic"] = AItemCode;
}

void TRequestOPT10004::SetInputValues() {
    Input("종목코드", Str("ic"));
}

// Builds the control's field name for one price level; it must match the control's spelling
// exactly or the lookup finds no field. With 10 levels the special one is 10 / 2 + 1 = 6: the buy
// side gives "매수6우선호가" while the sell side keeps the regular form, "매도6차선호가". Level 1 is "매도최우선호가"
// and level 2 "매도2차선호가".
std::string TRequestOPT10004::LevelPriceName(bool ASell, int ALevel, int ALevelCount) {
    const std::string side = ASell ? "매도" : "매수";
    const std::string n = std::to_string(ALevel);
    if (ALevel == 1) return side + "최우선호가";
    if (ALevel == ALevelCount / 2 + 1) return side + n + (ASell ? "차선호가" : "우선호가");
    return side + n + "차선호가";
}

// Like LevelPriceName, except that the middle level is irregular on both sides: of 10 levels,
// level 6 gives "매도6우선잔량" and "매수6우선잔량", while level 7 gives "매도7차선잔량".
std::string TRequestOPT10004::LevelVolumeName(bool ASell, int ALevel, int ALevelCount) {
    const std::string side = ASell ? "매도" : "매수";
    const std::string n = std::to_string(ALevel);
    if (ALevel == 1) return side + "최우선잔량";
    if (ALevel == ALevelCount / 2 + 1) return side + n + "우선잔량";
    return side + n + "차선잔량";
}

// Writes straight into the shared order book as well as into FRespJO. The code comes from the
// request, not from the reply. Without a book for it nothing is decoded, and the callback finds
// FRespJO without these fields.
void TRequestOPT10004::ReadResponse(const TTrReply& R) {
    const std::string code = TKHOpenApiLib::GetSimpleItemCode(Str("ic"));
    const auto book = HogaMan().HogaLines(code);
    if (!book) return;
    const std::string& tr = R.TrCode;
    const std::string& rec = R.RecordName;
    book->Data.ItemCode = code;
    book->Data.TimeStamp = Now();
    book->Data.TotalVolSell = SetCommDataExL(&FRespJO, tr, rec, 0, "총매도잔량");
    book->Data.TotalVolChangeSell = SetCommDataExL(&FRespJO, tr, rec, 0, "총매도잔량직전대비");
    book->Data.TotalVolBuy = SetCommDataExL(&FRespJO, tr, rec, 0, "총매수잔량");
    book->Data.TotalVolChangeBuy = SetCommDataExL(&FRespJO, tr, rec, 0, "총매수잔량직전대비");
    book->Data.OvertimeTotalVolSell = SetCommDataExL(&FRespJO, tr, rec, 0, "시간외매도잔량");
    book->Data.OvertimeTotalVolBuy = SetCommDataExL(&FRespJO, tr, rec, 0, "시간외매수잔량");
    // The book's present time is handed in as the fallback for a reply whose time text cannot be
    // used.
    book->Data.Time = BrokerTimeOr(SetCommDataEx(&FRespJO, tr, rec, 0, "호가잔량기준시간"), book->Data.Time,
                                   "키움|호가시간");
    const int count = book->MaxHogaLines();
    // Levels count from 1 in the field names but from 0 in the book, hence n - 1 in the update.
    // The level count comes from the book and also decides which level gets the irregular name.
    for (int n = 1; n <= count; ++n)
        for (const bool sell : {true, false}) {
            const int32_t price = SetCommDataExI(&FRespJO, tr, rec, 0, LevelPriceName(sell, n, count));
            const int32_t vol = SetCommDataExI(&FRespJO, tr, rec, 0, LevelVolumeName(sell, n, count));
            // A price beyond any market's is a broken field: the line shows no price.
            book->Update(sell ? THogaLineType::htSell : THogaLineType::htBuy, n - 1,
                         BrokerPrice(price).value_or(0), 0, vol, 0);
        }
    book->SetIsFromTR(true);
}

// ---- OPT10074: realised profit of a period ----

TRequestOPT10074::TRequestOPT10074(std::string AScrNo, const std::string& AAcctNo, TDateTime ABeginDate,
                                   TDateTime AEndDate, TRequestEvent AEvent)
    : TTrRequest(TRequestType::Account, std::move(AScrNo), std::move(AEvent)) {
    FTRName = "OPT10074";
    FReqJO["an"] = AAcctNo;
    // Dates are stored as numbers and turned into text when the inputs are sent.
    FReqJO["bd"] = ABeginDate;
    FReqJO["ed"] = AEndDate;
}

void TRequestOPT10074::SetInputValues() {
    Input("계좌번호", Str("an"));
    Input("시작일자", DateText(FReqJO.value("bd", 0.0)));
    Input("종료일자", DateText(FReqJO.value("ed", 0.0)));
}

void TRequestOPT10074::ReadResponse(const TTrReply& R) {
    ReadFields(FRespJO, R.TrCode, R.RecordName, 0, 'L',
               {"총매수금액", "총매도금액", "실현손익", "매매수수료", "매매세금"});
    const int64_t bought = FRespJO.value("총매수금액", int64_t{0});
    // Return on the amount bought, in percent: a profit of 50,000 on 2,000,000 gives 2.5. Without
    // purchases in the period the division has no meaning and the key is left out, so readers must
    // allow for its absence.
    if (bought > 0)
        FRespJO["수익률_계산"] =
            static_cast<double>(FRespJO.value("실현손익", int64_t{0})) / static_cast<double>(bought) * 100;
}

// ---- OPT10075: orders of the day, unfilled ones ----

TRequestOPT10075::TRequestOPT10075(std::string AScrNo, const std::string& AAcctNo, TRequestItemType AItemType,
                                   TRequestOrderType AOrderType, const std::string& AItemCode,
                                   TRequestCheType ACheType, TRequestEvent AEvent)
    : TTrRequest(TRequestType::Account, std::move(AScrNo), std::move(AEvent)) {
    FTRName = "OPT10075";
    FReqJO["an"] = AAcctNo;
    // The enums are stored as integers, so Str can hand them to the control as decimal text. Their
    // numeric values are therefore part of what is sent and must stay those the control expects.
    FReqJO["it"] = static_cast<int>(AItemType);
    FReqJO["ot"] = static_cast<int>(AOrderType);
    FReqJO["#"] = AItemCode;
    FReqJO["ct"] = static_cast<int>(ACheType);
}

void TRequestOPT10075::SetInputValues() {
    Input("계좌번호", Str("an"));
    Input("전체종목구분", Str("it"));
    Input("매매구분", Str("ot"));
    Input("종목코드", Str("#"));
    Input("체결구분", Str("ct"));
}

// The record is addressed by the request name, both for the row count and for the fields. The
// reader accepts each row, so the array has one entry per row counted.
void TRequestOPT10075::ReadResponse(const TTrReply& R) {
    const std::string& tr = R.TrCode;
    const std::string& rq = R.RQName;
    ReadRows(FRespJO, kRows, KHOpenApiLib().GetRepeatCnt(tr, rq), [&](TJson& row, int i) {
        ReadFields(row, tr, rq, i, 'S',
                   {"계좌번호", "관리사번", "주문번호", "종목코드", "업무구분", "주문상태", "종목명"});
        ReadFields(row, tr, rq, i, 'L', {"주문수량", "주문가격", "미체결수량", "체결누계금액"});
        ReadFields(row, tr, rq, i, 'S', {"원주문번호", "주문구분", "매매구분", "시간", "체결번호"});
        ReadFields(row, tr, rq, i, 'L',
                   {"체결가", "체결량", "현재가", "매도호가", "매수호가", "단위체결가", "단위체결량",
                    "당일매매수수료", "당일매매세금"});
        ReadFields(row, tr, rq, i, 'S', {"개인투자자"});
        return true;
    });
}

// ---- the deposit and balance queries ----

TRequestOPW00001::TRequestOPW00001(std::string AScrNo, const std::string& AAcctNo, TRequestEvent AEvent)
    : TTrRequest(TRequestType::Account, std::move(AScrNo), std::move(AEvent)) {
    FTRName = "OPW00001";
    FReqJO["an"] = AAcctNo;
    FReqJO["ap"] = "";
}

void TRequestOPW00001::SetInputValues() {
    Input("계좌번호", Str("an"));
    Input("비밀번호입력매체구분", "00");
}

// Reads a single record of amounts, addressed by the request name. The names are the control's own
// and must not be tidied: "d+2추정예수금" and "D+2추정예수금" differ only in case, are two separate lookups
// and end up under two separate keys.
void TRequestOPW00001::ReadResponse(const TTrReply& R) {
    const std::string& tr = R.TrCode;
    const std::string& rq = R.RQName;
    ReadFields(FRespJO, tr, rq, 0, 'L',
               {"예수금",
                "주식증거금현금",
                "수익증권증거금현금",
                "익일수익증권매도정산대금",
                "해외주식원화대용설정금",
                "신용보증금현금",
                "신용담보금현금",
                "추가담보금현금",
                "기타증거금",
                "미수확보금",
                "공매도대금",
                "신용설정평가금",
                "수표입금액",
                "기타수표입금액",
                "신용담보재사용",
                "코넥스기본예탁금",
                "ELW예탁평가금",
                "신용대주권리예정금액",
                "생계형가입금액",
                "생계형입금가능금액",
                "대용금평가금액(합계)",
                "잔고대용평가금액",
                "위탁대용잔고평가금액",
                "수익증권대용평가금액",
                "위탁증거금대용",
                "신용보증금대용",
                "신용담보금대용",
                "추가담보금대용",
                "권리대용금",
                "출금가능금액",
                "랩출금가능금액",
                "주문가능금액",
                "수익증권매수가능금액",
                "20%종목주문가능금액",
                "30%종목주문가능금액",
                "40%종목주문가능금액",
                "100%종목주문가능금액",
                "현금미수금",
                "현금미수연체료",
                "현금미수금합계",
                "신용이자미납",
                "신용이자미납연체료",
                "신용이자미납합계",
                "기타대여금",
                "기타대여금연체료",
                "기타대여금합계",
                "미상환융자금",
                "융자금합계",
                "대주금합계"});
    ReadFields(FRespJO, tr, rq, 0, 'F', {"신용담보비율"});
    ReadFields(FRespJO, tr, rq, 0, 'L',
               {"중도이용료", "최소주문가능금액", "대출총평가금액", "예탁담보대출잔고", "매도담보대출잔고",
                "d+1추정예수금", "d+1매도매수정산금", "d+1매수정산금", "d+1미수변제소요금", "d+1매도정산금",
                "d+1출금가능금액", "d+2추정예수금", "D+2추정예수금", "d+2매도매수정산금", "d+2매수정산금",
                "d+2미수변제소요금", "d+2매도정산금", "d+2출금가능금액"});
    ReadFields(FRespJO, tr, rq, 0, 'I', {"출력건수"});
}

TRequestOPW00003::TRequestOPW00003(std::string AScrNo, const std::string& AAcctNo, TRequestEvent AEvent)
    : TTrRequest(TRequestType::Account, std::move(AScrNo), std::move(AEvent)) {
    FTRName = "OPW00003";
    FReqJO["an"] = AAcctNo;
    FReqJO["ap"] = "";
}

void TRequestOPW00003::SetInputValues() {
    Input("계좌번호", Str("an"));
    Input("비밀번호", Str("ap"));
    Input("상장폐지조회구분", "0");
}

// The one figure read is also put in the shared TMyData total. OPW00004 writes the same field, so
// it shows whichever of the two replies came last.
void TRequestOPW00003::ReadResponse(const TTrReply& R) {
    TMyData::Instance().FTotalAssetAmt = SetCommDataExL(&FRespJO, R.TrCode, R.RecordName, 0, "추정예탁자산");
}

TRequestOPW00004::TRequestOPW00004(std::string AScrNo, const std::string& AAcctNo, TRequestEvent AEvent)
    : TTrRequest(TRequestType::Account, std::move(AScrNo), std::move(AEvent)) {
    FTRName = "OPW00004";
    FReqJO["an"] = AAcctNo;
    FReqJO["ap"] = "";
}

void TRequestOPW00004::SetInputValues() {
    Input("계좌번호", Str("an"));
    Input("상장폐지조회구분", "0");
    Input("비밀번호입력매체구분", "00");
}

// Mixes two record names: the summary is read under the request name, the estimated total under
// the reply's record name.
void TRequestOPW00004::ReadResponse(const TTrReply& R) {
    const std::string& tr = R.TrCode;
    const std::string& rq = R.RQName;
    const std::string& rec = R.RecordName;
    ReadFields(FRespJO, tr, rq, 0, 'S', {"계좌명", "지점명"});
    ReadFields(
        FRespJO, tr, rq, 0, 'L',
        {"예수금", "D+2추정예수금", "유가잔고평가액", "예탁자산평가액", "총매입금액", "매도담보대출금",
         "당일투자원금", "당월투자원금", "누적투자원금", "당일투자손익", "당월투자손익", "누적투자손익"});
    ReadFields(FRespJO, tr, rq, 0, 'F', {"당일손익율", "당월손익율", "누적손익율"});
    ReadFields(FRespJO, tr, rq, 0, 'I', {"출력건수"});
    TMyData::Instance().FTotalAssetAmt = SetCommDataExL(&FRespJO, tr, rec, 0, "추정예탁자산");
    // Two lists come out of one reply: "+" from the record named after the request and "+2" from
    // the record the reply names. Callers have to look at the key they mean, as either array may
    // be empty.
    const std::pair<const char*, const std::string*> lists[] = {{"+", &rq}, {"+2", &rec}};
    // Not a structured binding: the row reader captures the record, which clang 14 refuses for a binding.
    for (const auto& list : lists) {
        const std::string* record = list.second;
        ReadRows(FRespJO, list.first, KHOpenApiLib().GetRepeatCnt(tr, *record), [&](TJson& row, int i) {
            ReadFields(row, tr, *record, i, 'S', {"종목코드", "종목명"});
            ReadFields(row, tr, *record, i, 'L', {"보유수량", "평균단가", "현재가", "평가금액", "손익금액"});
            ReadFields(row, tr, *record, i, 'S', {"손익율", "대출일"});
            ReadFields(
                row, tr, *record, i, 'L',
                {"매입금액", "결제잔고", "전일매수수량", "전일매도수량", "금일매수수량", "금일매도수량"});
            return true;
        });
    }
}

TRequestOPW00005::TRequestOPW00005(std::string AScrNo, const std::string& AAcctNo, TRequestEvent AEvent)
    : TTrRequest(TRequestType::Account, std::move(AScrNo), std::move(AEvent)) {
    FTRName = "OPW00005";
    FReqJO["an"] = AAcctNo;
    FReqJO["ap"] = "";
}

void TRequestOPW00005::SetInputValues() {
    Input("계좌번호", Str("an"));
    Input("비밀번호입력매체구분", "00");
}

// Everything here is a single value from row 0 of the record named after the request; the grouping
// into calls only follows the change of type.
void TRequestOPW00005::ReadResponse(const TTrReply& R) {
    const std::string& tr = R.TrCode;
    const std::string& rq = R.RQName;
    ReadFields(FRespJO, tr, rq, 0, 'L',
               {"예수금", "예수금D+1", "예수금D+2", "출금가능금액", "미수확보금", "대용금", "권리대용금",
                "주문가능현금", "현금미수금", "신용이자미납금", "기타대여금", "미상환융자금", "증거금현금",
                "증거금대용", "주식매수총액", "평가금액합계", "총손익합계"});
    ReadFields(FRespJO, tr, rq, 0, 'F', {"총손익률"});
    ReadFields(FRespJO, tr, rq, 0, 'L',
               {"총재매수가능금액", "20주문가능금액", "30주문가능금액", "40주문가능금액", "50주문가능금액",
                "60주문가능금액", "100주문가능금액", "신용융자합계", "신용융자대주합계"});
    ReadFields(FRespJO, tr, rq, 0, 'F', {"신용담보비율"});
    ReadFields(FRespJO, tr, rq, 0, 'L', {"예탁담보대출금액", "매도담보대출금액"});
    ReadFields(FRespJO, tr, rq, 0, 'I', {"조회건수"});
}

TRequestOPW00007::TRequestOPW00007(std::string AScrNo, const std::string& AAcctNo, TRequestEvent AEvent)
    : TTrRequest(TRequestType::Account, std::move(AScrNo), std::move(AEvent)) {
    FTRName = "OPW00007";
    FReqJO["an"] = AAcctNo;
}

// Apart from the account, the inputs are fixed, so two of these requests for one account ask for
// the same list. Each input is set explicitly, even the blank ones.
void TRequestOPW00007::SetInputValues() {
    Input("주문일자", "");
    Input("계좌번호", Str("an"));
    Input("비밀번호", "");
    Input("비밀번호입력매체구분", "");
    Input("조회구분", "2");
    Input("주식채권구분", "0");
    Input("매도수구분", "0");
    Input("종목코드", "");
    Input("시작주문번호", "");
}

// The rows are counted by the request name but read by the reply's record name.
void TRequestOPW00007::ReadResponse(const TTrReply& R) {
    const std::string& tr = R.TrCode;
    const std::string& rec = R.RecordName;
    ReadRows(FRespJO, kRows, KHOpenApiLib().GetRepeatCnt(tr, R.RQName), [&](TJson& row, int i) {
        ReadFields(row, tr, rec, i, 'S', {"주문번호", "종목번호", "매매구분", "신용구분"});
        ReadFields(row, tr, rec, i, 'I', {"주문수량", "주문단가", "확인수량"});
        ReadFields(row, tr, rec, i, 'S',
                   {"접수구분", "반대여부", "주문시간", "원주문", "종목명", "주문구분", "대출일"});
        ReadFields(row, tr, rec, i, 'I', {"체결수량", "체결단가", "주문잔량"});
        ReadFields(row, tr, rec, i, 'S', {"통신구분", "정정취소", "확인시간"});
        // Replaces the code as read with its simple form under the same key, so rows can be
        // matched with codes used elsewhere. The raw text is not kept, unlike in OPW00018.
        row["종목번호"] = TKHOpenApiLib::GetSimpleItemCode(row.value("종목번호", std::string()));
        return true;
    });
}

TRequestOPW00017::TRequestOPW00017(std::string AScrNo, const std::string& AAcctNo, TRequestEvent AEvent)
    : TTrRequest(TRequestType::Account, std::move(AScrNo), std::move(AEvent)) {
    FTRName = "OPW00017";
    FReqJO["an"] = AAcctNo;
}

void TRequestOPW00017::SetInputValues() {
    Input("계좌번호", Str("an"));
    Input("비밀번호", "");
    Input("비밀번호입력매체구분", "00");
}

void TRequestOPW00017::ReadResponse(const TTrReply& R) {
    ReadFields(FRespJO, R.TrCode, R.RecordName, 0, 'L',
               {"D+2추정예수금",
                "신용이자미납금",
                "기타대여금",
                "일반주식평가금액D+2",
                "예탁담보대출금D+2",
                "예탁담보주식평가금액D+2",
                "신용융자금D+2",
                "신용융자평가금D+2",
                "신용대주담보금D+2",
                "신용대주평가금D+2",
                "입금금액",
                "출금금액",
                "입고금액",
                "출고금액",
                "매도금액",
                "매수금액",
                "수수료",
                "세금",
                "주식매입자금대출금",
                "RP평가금액",
                "채권평가금액",
                "ELS평가금액",
                "신용이자금액",
                "매도대금담보대출이자금액",
                "배당금액"});
}

TRequestOPW00018::TRequestOPW00018(std::string AScrNo, const std::string& AAcctNo,
                                   const std::string& AQueryGubun, TRequestEvent AEvent)
    : TTrRequest(TRequestType::Account, std::move(AScrNo), std::move(AEvent)) {
    FTRName = "OPW00018";
    FReqJO["an"] = AAcctNo;
    FReqJO["qg"] = AQueryGubun;
}

void TRequestOPW00018::SetInputValues() {
    Input("계좌번호", Str("an"));
    Input("비밀번호", "");
    Input("비밀번호입력매체구분", "");
    Input("조회구분", Str("qg"));
}

// The totals come first, from row 0, then the holdings as rows. Percentages use kind 'P', so a
// rate sent as "1234" is stored as 12.34.
void TRequestOPW00018::ReadResponse(const TTrReply& R) {
    const std::string& tr = R.TrCode;
    const std::string& rec = R.RecordName;
    ReadFields(FRespJO, tr, rec, 0, 'L', {"총매입금액", "총평가금액", "총평가손익금액"});
    ReadFields(FRespJO, tr, rec, 0, 'P', {"총수익률(%)"});
    ReadFields(FRespJO, tr, rec, 0, 'L', {"추정예탁자산", "총대출금", "총융자금액", "총대주금액"});
    ReadFields(FRespJO, tr, rec, 0, 'I', {"조회건수"});
    ReadRows(FRespJO, kRows, KHOpenApiLib().GetRepeatCnt(tr, R.RQName), [&](TJson& row, int i) {
        // The code is read ahead of the other fields because it decides whether the row counts: a
        // row without one is dropped from the array. Kept rows carry both forms, the raw text in
        // "종목번호" and the simple code in "종목코드".
        const std::string code = SetCommDataEx(&row, tr, rec, i, "종목번호");
        if (code.empty()) return false;
        row["종목코드"] = TKHOpenApiLib::GetSimpleItemCode(code);
        ReadFields(row, tr, rec, i, 'S', {"종목명"});
        ReadFields(row, tr, rec, i, 'L', {"평가손익"});
        ReadFields(row, tr, rec, i, 'P', {"수익률(%)"});
        ReadFields(row, tr, rec, i, 'L',
                   {"매입가", "전일종가", "보유수량", "매매가능수량", "현재가", "전일매수수량",
                    "전일매도수량", "금일매수수량", "금일매도수량", "매입금액", "매입수수료", "평가금액",
                    "평가수수료", "세금", "수수료합"});
        ReadFields(row, tr, rec, i, 'P', {"보유비중(%)"});
        ReadFields(row, tr, rec, i, 'S', {"신용구분", "신용구분명", "대출일"});
        return true;
    });
}

// ---- orders ----

TRequestOrder::TRequestOrder(std::string AScrNo, const std::string& sAccNo, int nOrderType,
                             const std::string& sCode, int nQty, int nPrice, const std::string& sHogaGB,
                             const std::string& sOrgOrderNo, TRequestEvent AEvent, TRequestType AType)
    : TRequest(AType, std::move(AScrNo), std::move(AEvent)) {
    // Having "rn" in the JSON is what makes SetRQName keep the logged copy of the name in step
    // with the one used for the send.
    FReqJO["rn"] = FRQName;
    FReqJO["an"] = sAccNo;
    FReqJO["ot"] = nOrderType;
    FReqJO["ic"] = sCode;
    FReqJO["oq"] = nQty;
    FReqJO["op"] = nPrice;
    FReqJO["hg"] = sHogaGB;
    FReqJO["oon"] = sOrgOrderNo;
}

// An order passes its values directly in the call and needs no prior inputs. The result follows
// the same rule as for queries: on an overload code the order stays in the queue and is offered
// again, on another nonzero code ProcessRequests fails it.
bool TRequestOrder::ExecuteRequestData(int& AResult) {
    AResult = KHOpenApiLib().SendOrder(FRQName, Str("sn"), Str("an"), FReqJO.value("ot", 0), Str("ic"),
                                       FReqJO.value("oq", 0), FReqJO.value("op", 0), Str("hg"), Str("oon"));
    MyDebug().DebugOutput("주문요청|현금|%s|결과=%d|요청=%s|응답=%s",
                          {FTRName, AResult, JsonToText(FReqJO), JsonToText(FRespJO)}, false, true, "주문");
    return !IsOverload(AResult);
}

void TRequestOrder::ReadResponse(const TTrReply& R) {
    // Read as text: a number that is not one must not pass as order 0 of an accepted order.
    FOrderNo = ReadOrderNo(SetCommDataEx(nullptr, R.TrCode, R.RecordName, 0, "주문번호")).value_or(0);
    FRespJO["on"] = FOrderNo;
}

TRequestOrderCredit::TRequestOrderCredit(std::string AScrNo, const std::string& sAccNo, int nOrderType,
                                         const std::string& sCode, int nQty, int nPrice,
                                         const std::string& sHogaGB, const std::string& sCreditGB,
                                         const std::string& sLoanDate, const std::string& sOrgOrderNo,
                                         TRequestEvent AEvent)
    : TRequestOrder(std::move(AScrNo), sAccNo, nOrderType, sCode, nQty, nPrice, sHogaGB, sOrgOrderNo,
                    std::move(AEvent), TRequestType::OrderCredit) {
    // Added on top of the fields the cash order has stored. The base gets the type OrderCredit, so
    // credit orders have a pacing stamp of their own while IsOrder still ranks them with the cash
    // orders.
    FReqJO["cg"] = sCreditGB;
    FReqJO["ld"] = sLoanDate;
}

bool TRequestOrderCredit::ExecuteRequestData(int& AResult) {
    AResult = KHOpenApiLib().SendOrderCredit(FRQName, Str("sn"), Str("an"), FReqJO.value("ot", 0), Str("ic"),
                                             FReqJO.value("oq", 0), FReqJO.value("op", 0), Str("hg"),
                                             Str("cg"), Str("ld"), Str("oon"));
    MyDebug().DebugOutput("주문요청|신용|%s|결과=%d|요청=%s|응답=%s",
                          {FTRName, AResult, JsonToText(FReqJO), JsonToText(FRespJO)}, false, true, "주문");
    return !IsOverload(AResult);
}

// ---- the queue ----

TRequests& TRequests::Instance() {
    return ContextOwned<TRequests>();
}

TRequests::TRequests() {
    // Single shot, because each pass works out its own next wait and starts the timer again if
    // something is left to send.
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout,
                     [this] { RunLogged("TRequests.ProcessRequests", [this] { ProcessRequests(); }); });
    // Repeats while requests await a reply: started after a send, stopped once FActiveList is
    // empty. A late request is thus noticed at the next tick or the next pass, not at the exact
    // moment its limit runs out.
    FAnswerTimer.setInterval(kAnswerCheckMs);
    QObject::connect(&FAnswerTimer, &QTimer::timeout, [this] {
        RunLogged("TRequests.CheckAnswerTimeLimit", [this] { CheckAnswerTimeLimit(); });
    });
    // The host is made first, so that it outlives the queue: the queue detaches itself when it goes.
    TKHOpenApiLib& host = KHOpenApiLib();
    // Both handlers capture this, so the destructor has to take them out of the host. The braces
    // fill TTrReply by position; since most of its members are strings, a swapped pair would still
    // compile.
    host.RequestQueueResponse =
        [this](const std::string& sScrNo, const std::string& sRQName, const std::string& sTrCode,
               const std::string& sRecordName, const std::string& sPrevNext, int nDataLength,
               const std::string& sErrorCode, const std::string& sMessage, const std::string& sSplmMsg) {
            ProcessResponse(TTrReply{sScrNo, sRQName, sTrCode, sRecordName, sPrevNext, nDataLength,
                                     sErrorCode, sMessage, sSplmMsg});
        };
    host.FreeRequestQueue = [this] { ClearRequests(); };
}

// The flag goes up first, so that a call arriving during teardown neither queues nor sends. The
// host is looked up without being created and may already be gone. The remaining requests are
// dropped without a callback.
TRequests::~TRequests() {
    FIsDestroying = true;
    FTimer.stop();
    FAnswerTimer.stop();
    if (TKHOpenApiLib* host = ContextExisting<TKHOpenApiLib>()) {
        host->RequestQueueResponse = nullptr;
        host->FreeRequestQueue = nullptr;
    }
    FWaitList.clear();
    FActiveDic.clear();
    FActiveList.clear();
}

// Numbers count up from "1" for the whole process and do not repeat, which FActiveDic relies on:
// two active requests with one name would replace each other there. The atomic counter allows
// calls from more than one thread.
std::string TRequests::NewRQName() {
    static std::atomic<int64_t> counter{0};
    return std::to_string(++counter);
}

// Cycles through 0 to 199: after "199" comes "0". A number can therefore come round again while an
// older request is still open, so it identifies a request less strictly than the name does.
std::string TRequests::NewScrNo() {
    ++FScrNoSeq;
    if (FScrNoSeq >= 200) FScrNoSeq = 0;
    return std::to_string(FScrNoSeq);
}

// The priority must be set before queuing, since AddRequest may send at once. For the same reason
// the request returned may already be over: if the control refuses the send, its callback has run
// before the caller gets the pointer.
TRequestPtr TRequests::Add(TRequestPtr ARequest, TRequestPriority APriority) {
    ARequest->SetPriority(APriority);
    AddRequest(ARequest);
    return ARequest;
}

TRequestPtr TRequests::RequestOPT10001(const std::string& AItemCode, TRequestEvent AResponseCallback) {
    return Add(std::make_shared<TRequestOPT10001>(NewScrNo(), AItemCode, std::move(AResponseCallback)));
}

TRequestPtr TRequests::RequestOPT10004(const std::string& AItemCode, TRequestEvent AResponseCallback) {
    return Add(std::make_shared<TRequestOPT10004>(NewScrNo(), AItemCode, std::move(AResponseCallback)));
}

TRequestPtr TRequests::RequesttOPT10074(const std::string& AAcctNo, TDateTime ABeginDate, TDateTime AEndDate,
                                        TRequestEvent AResponseCallback) {
    return Add(std::make_shared<TRequestOPT10074>(NewScrNo(), AAcctNo, ABeginDate, AEndDate,
                                                  std::move(AResponseCallback)));
}

// The fixed arguments narrow the general OPT10075 query to the unfilled orders, over every item
// and both order sides.
TRequestPtr TRequests::RequestOPT10075_Miche(const std::string& AAcctNo, TRequestEvent AResponseCallback,
                                             TRequestPriority APriority) {
    return Add(std::make_shared<TRequestOPT10075>(NewScrNo(), AAcctNo, TRequestItemType::ritAll,
                                                  TRequestOrderType::rotAll, "", TRequestCheType::rctMiche,
                                                  std::move(AResponseCallback)),
               APriority);
}

TRequestPtr TRequests::RequestOPW00001(const std::string& AAcctNo, TRequestEvent AResponseCallback,
                                       TRequestPriority APriority) {
    return Add(std::make_shared<TRequestOPW00001>(NewScrNo(), AAcctNo, std::move(AResponseCallback)),
               APriority);
}

TRequestPtr TRequests::RequestOPW00003(const std::string& AAcctNo, TRequestEvent AResponseCallback) {
    return Add(std::make_shared<TRequestOPW00003>(NewScrNo(), AAcctNo, std::move(AResponseCallback)));
}

TRequestPtr TRequests::RequestOPW00004(const std::string& AAcctNo, TRequestEvent AResponseCallback,
                                       TRequestPriority APriority) {
    return Add(std::make_shared<TRequestOPW00004>(NewScrNo(), AAcctNo, std::move(AResponseCallback)),
               APriority);
}

TRequestPtr TRequests::RequestOPW00005(const std::string& AAcctNo, TRequestEvent AResponseCallback) {
    return Add(std::make_shared<TRequestOPW00005>(NewScrNo(), AAcctNo, std::move(AResponseCallback)));
}

TRequestPtr TRequests::RequestOPW00007(const std::string& AAcctNo, TRequestEvent AResponseCallback,
                                       TRequestPriority APriority) {
    return Add(std::make_shared<TRequestOPW00007>(NewScrNo(), AAcctNo, std::move(AResponseCallback)),
               APriority);
}

TRequestPtr TRequests::RequestOPW00017(const std::string& AAcctNo, TRequestEvent AResponseCallback) {
    return Add(std::make_shared<TRequestOPW00017>(NewScrNo(), AAcctNo, std::move(AResponseCallback)));
}

TRequestPtr TRequests::RequestOPW00018(const std::string& AAcctNo, const std::string& AQueryGubun,
                                       TRequestEvent AResponseCallback, TRequestPriority APriority) {
    return Add(
        std::make_shared<TRequestOPW00018>(NewScrNo(), AAcctNo, AQueryGubun, std::move(AResponseCallback)),
        APriority);
}

TRequestPtr TRequests::RequestOrder(const std::string& sAccNo, int nOrderType, const std::string& sCode,
                                    int nQty, int nPrice, const std::string& sHogaGB,
                                    const std::string& sOrgOrderNo, TRequestEvent AResponseCallback) {
    auto request = std::make_shared<TRequestOrder>(NewScrNo(), sAccNo, nOrderType, sCode, nQty, nPrice,
                                                   sHogaGB, sOrgOrderNo, std::move(AResponseCallback));
    // The name has to be final before Add, which may send the order and file it under that name.
    // SetRQName also refreshes the "rn" stored by the constructor.
    request->SetRQName(NewRQName());
    return Add(request);
}

TRequestPtr TRequests::RequestOrderCredit(const std::string& sAccNo, int nOrderType, const std::string& sCode,
                                          int nQty, int nPrice, const std::string& sHogaGB,
                                          const std::string& sCreditGB, const std::string& sLoanDate,
                                          const std::string& sOrgOrderNo, TRequestEvent AResponseCallback) {
    auto request = std::make_shared<TRequestOrderCredit>(NewScrNo(), sAccNo, nOrderType, sCode, nQty, nPrice,
                                                         sHogaGB, sCreditGB, sLoanDate, sOrgOrderNo,
                                                         std::move(AResponseCallback));
    request->SetRQName(NewRQName());
    return Add(request);
}

// Tries to send right away instead of waiting for the timer. Called from a callback inside a
// running pass, it only appends; that pass then takes the request.
void TRequests::AddRequest(const TRequestPtr& ARequest) {
    if (!ARequest || FIsDestroying) return;
    FWaitList.push_back(ARequest);
    ProcessRequests();
}

// Milliseconds until this request's type may be sent again, 0 for now. A type without a stamp may
// go at once. Times are in days, hence the factor; after kPacingMs - 1 ms the wait is 1, and from
// kPacingMs on it is 0.
int64_t TRequests::WaitMs(const TRequest& ARequest) const {
    const auto it = FLastTimeStampDic.find(ARequest.ReqType());
    if (it == FLastTimeStampDic.end()) return 0;
    const int64_t elapsed = std::llround((Now() - it->second) * kMsPerDay);
    return elapsed > kPacingMs - 1 ? 0 : kPacingMs - elapsed;
}

// Stamps the type, not the request: it starts the pause that WaitMs measures. The request's own
// send time, used for the answer limit, is set by MarkSentAt.
void TRequests::MarkSent(TRequestType AType) {
    FLastTimeStampDic[AType] = Now();
}

bool TRequests::IsOrder(const TRequest& ARequest) {
    return ARequest.ReqType() == TRequestType::Order || ARequest.ReqType() == TRequestType::OrderCredit;
}

TRequestPtr TRequests::NextToSend(int& AWaitMs) const {
    // An order the user pressed goes before every query; orders keep their arrival order among
    // themselves. Of the queries, the first of the highest priority is the head of their line: a noticed
    // account's refresh, whose screen waits for its order's figures, does not wait for the slots of a
    // round the program started by itself, and what the user asked waits for neither. The head waits for
    // its kind's pacing; nothing behind it goes meanwhile.
    TRequestPtr firstOrder, firstQuery;
    // The strict comparison keeps arrival order among equals: of queries with priorities 1, 2, 2
    // the second one becomes the head, not the third.
    for (const auto& request : FWaitList) {
        if (IsOrder(*request)) {
            if (!firstOrder) firstOrder = request;
        } else if (!firstQuery || request->Priority() > firstQuery->Priority()) {
            firstQuery = request;
        }
    }
    AWaitMs = -1;
    // The order line is tried first, but an order that must still wait does not block a query that
    // may go now. If both must wait, the shorter wait is reported: 120 ms for the order and 40 ms
    // for the query give 40. With nothing queued it stays -1. The value matters only when null is
    // returned.
    for (const TRequestPtr& candidate : {firstOrder, firstQuery}) {
        if (!candidate) continue;
        const int wait = static_cast<int>(WaitMs(*candidate));
        if (wait == 0) return candidate;
        AWaitMs = AWaitMs < 0 ? wait : std::min(AWaitMs, wait);
    }
    return nullptr;
}

// The one place that sends. A pass goes on until the queue is empty, the heads of both lines must
// wait or the control is overloaded, then sets the timer for the rest. Since pacing is by type,
// one pass can send several requests of different types in a row.
void TRequests::ProcessRequests() {
    if (FIsDestroying) return;
    // A callback run inside a pass (a refused send) may add a request: the running pass takes it.
    if (FProcessing) {
        FAgain = true;
        return;
    }
    // Done before FProcessing is set: a callback of an expired request that adds a new one then
    // starts a complete pass of its own.
    CheckAnswerTimeLimit();
    FProcessing = true;
    int retryMs = -1;
    do {
        FAgain = false;
        while (!FWaitList.empty()) {
            const TRequestPtr next = NextToSend(retryMs);
            if (!next) break;
            int result = 0;
            bool taken = true;
            // An exception must not escape, or FProcessing would stay set and no later pass would
            // run. The request is then treated as sent: it leaves the waiting list and ends by a
            // reply or by the answer limit. Offering it again could place an order twice, as the
            // call may have gone out before the throw.
            try {
                next->SetInputValues();
                taken = next->ExecuteRequestData(result);
            } catch (...) {
                LogCaughtException("ExecuteRequestData|" + next->TRName(), TCaughtForm::Plain);
                result = 0;
                taken = true;
            }
            if (!taken) {
                // Overloaded: the control did not take it. It stays first of its line and untimed.
                retryMs = kOverloadRetryMs;
                break;
            }
            // Searched for, because the chosen request need not be at the front. It is removed
            // before Fail can run a callback, so work started from there does not find it still
            // waiting. The stamp below is set for a refused send as well, so refusals use up a
            // slot of their type too.
            FWaitList.erase(std::find(FWaitList.begin(), FWaitList.end(), next));
            MarkSent(next->ReqType());
            if (result != 0) {
                // The control refused the send: no reply will come, so the request ends here.
                MyDebug().DebugOutput("결과=%d|%s|%s",
                                      {result, next->TRName(), TKHOpenApiLib::GetErrorText(result)}, true);
                // With the link down (-101, -106) it never left the program; any other code is the
                // control's refusal of this request.
                next->Fail(
                    result, TKHOpenApiLib::GetErrorText(result),
                    result == -101 || result == -106 ? TRequestEnd::reNotSent : TRequestEnd::reSendRefused);
                continue;
            }
            // The time feeds the answer limit. Appending keeps FActiveList in order of sending,
            // and the dictionary entry after it is what lets the reply find the request.
            next->MarkSentAt(Now(), ++FSendCount);
            FActiveList.push_back(next);
            FActiveDic[next->ReqKey()] = next;
            if (!FAnswerTimer.isActive()) FAnswerTimer.start();
        }
    } while (FAgain);
    FProcessing = false;
    // The timer is set only if something is left, for the wait found by the last NextToSend or for
    // the overload pause, and never for less than 1 ms. Starting a running timer replaces its old
    // deadline.
    if (retryMs >= 0 && !FWaitList.empty())
        FTimer.start(std::max(retryMs, 1));
    else if (FWaitList.empty())
        FTimer.stop();
}

// Keeps the dictionary and the list holding the same requests. Pass a pointer held outside both
// containers: a reference to one of their own elements would be destroyed by the erase while still
// in use. Removing a request that is already gone does nothing.
void TRequests::RemoveActive(const TRequestPtr& ARequest) {
    FActiveDic.erase(ARequest->ReqKey());
    std::erase(FActiveList, ARequest);
}

// A name that is not active is ignored, which covers a reply arriving after its request hit the
// time limit. The pointer is copied because RemoveActive erases the entry, and the request is
// removed before it runs, so its callback sees a queue without it.
void TRequests::ProcessResponse(const TTrReply& AReply) {
    const auto it = FActiveDic.find(AReply.RQName);
    if (it == FActiveDic.end()) return;
    const TRequestPtr request = it->second;
    RemoveActive(request);
    RunLogged("TRequests.ProcessResponse|" + request->TRName(), [&] { request->ProcessResponse(AReply); });
}

// The name decides if it matches; otherwise the screen number is tried, even when a name was
// given. As screen numbers come round again, the earliest sent of the active requests with that
// number is returned. Null means neither matched.
TRequestPtr TRequests::FindActive(const std::string& ARQName, const std::string& AScrNo) const {
    if (!ARQName.empty())
        if (const auto it = FActiveDic.find(TrimText(ARQName)); it != FActiveDic.end()) return it->second;
    if (!AScrNo.empty())
        for (const auto& request : FActiveList)
            if (request->ScrNo() == AScrNo) return request;
    return nullptr;
}

// Drops everything silently: no request is failed and no callback runs. Use FailRequests when the
// callers have to hear about it.
void TRequests::ClearRequests() {
    FActiveDic.clear();
    // Has to come before the loop below, which writes fresh stamps. Types with nothing waiting are
    // left without one and may send at once.
    FLastTimeStampDic.clear();
    // A dropped request counts as a send of its kind: the next one of that kind waits.
    for (const auto& request : FWaitList) MarkSent(request->ReqType());
    FWaitList.clear();
    FActiveList.clear();
    FTimer.stop();
    FAnswerTimer.stop();
}

// Ends everything sent or waiting with the same code. The lists are copied and emptied before the
// first callback, because a callback may queue new requests: those go into the fresh lists, may
// start the timers again and are not failed here. The pacing stamps stay, so new sends still keep
// their distance.
void TRequests::FailRequests(int ACode) {
    const std::vector<TRequestPtr> sent(FActiveList.begin(), FActiveList.end());
    const std::vector<TRequestPtr> waiting(FWaitList.begin(), FWaitList.end());
    FActiveDic.clear();
    FActiveList.clear();
    FWaitList.clear();
    FTimer.stop();
    FAnswerTimer.stop();
    const std::string text = TKHOpenApiLib::GetErrorText(ACode);
    // The broker may have acted on what it got; what never left the queue it has not seen.
    for (const auto& request : sent) request->Fail(ACode, text, TRequestEnd::reUnanswered);
    for (const auto& request : waiting) request->Fail(ACode, text, TRequestEnd::reNotSent);
}

void TRequests::CheckAnswerTimeLimit() {
    if (FIsDestroying) return;
    const TDateTime now = Now();
    // Collected first, since Fail runs callbacks that can change FActiveList during the loop. Such
    // a callback may even start a nested check that ends the remaining late requests; the outer
    // loop then reaches them again, and FCalledBack prevents a second callback.
    std::vector<TRequestPtr> late;
    for (const auto& request : FActiveList)
        if (std::llround((now - request->SentTime()) * kMsPerDay) >= kAnswerTimeLimitMs)
            late.push_back(request);
    for (const auto& request : late) {
        RemoveActive(request);
        MyDebug().DebugOutput("응답없음|%s|%s|요청=%s",
                              {request->TRName(), request->RQName(), JsonToText(request->ReqJO())}, false,
                              true, "주문");
        request->Fail(kUnansweredCode, "응답 시간이 지났습니다.", TRequestEnd::reUnanswered);
    }
    // Tested after the callbacks, which may have sent something new that still needs the timer.
    if (FActiveList.empty()) FAnswerTimer.stop();
}

// Counts cash and credit orders still in the queue; orders already sent and awaiting their reply
// are not included.
size_t TRequests::WaitingOrderCount() const {
    size_t n = 0;
    for (const auto& r : FWaitList)
        if (IsOrder(*r)) ++n;
    return n;
}

}  // namespace varnok::kiwoom
