/*
 * Turns each broker query and order into a list of input fields to send and reads the library's
 * answer back. A request class supplies InputFields, which PrepareRequest writes into the library
 * and Inputs offers for comparing waiting requests. When the answer comes, ProcessResponse runs
 * the class's BuildResponse, which as a rule fills FRespJO through ReadFields and ReadRows, and
 * then calls back; TRequest300002 fills the shared order book and posts ticks instead. The
 * TRequests operations at the end pick the class and hand the new object to Request, which owns it
 * from then on; only a credit modification is failed without being queued.
 */
#include "broker/vuzizu/RequestsDSO.h"

#include <QObject>
#include <QString>
#include <algorithm>
#include <cctype>
#include <optional>

#include "broker/CheItems.h"
#include "broker/LibTypes.h"
#include "broker/OpenApiCore.h"
#include "foundation/MyDebug.h"
#include "foundation/OpenApiEvents.h"

namespace varnok::vuzizu {

namespace {

using F = TFieldKind;

// Works on its own copy, so the caller's text keeps its case.
std::string Upper(std::string A) {
    // The unsigned char parameter matters: std::toupper is undefined for a negative value, which a
    // plain char above 127 can be.
    std::transform(A.begin(), A.end(), A.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return A;
}

// Accepts a whole decimal number with blanks around it, and gives ADefault for anything else, the
// empty text included: " 0000123 " gives 123, "12a" gives ADefault. Leading zeros do not make it
// octal, since the base is fixed at 10.
int TextToInt(const std::string& AText, int ADefault) {
    bool ok = false;
    const int v = QString::fromStdString(AText).trimmed().toInt(&ok, 10);
    return ok ? v : ADefault;
}

// Text, Long and Byte build entries for InBlock1 and set the kind by which PrepareRequest picks
// the library's setter. Entries for NextBlock1 are written out in full where they are needed.
TInputField Text(const char* AField, const std::string& AValue) {
    return {"InBlock1", AField, F::fkText, AValue};
}
TInputField Long(const char* AField, int32_t AValue) {
    return {"InBlock1", AField, F::fkLong, AValue};
}
// Takes an int for convenience, but PrepareRequest narrows it to uint8_t, so the value must lie in
// 0 to 255.
TInputField Byte(const char* AField, int AValue) {
    return {"InBlock1", AField, F::fkByte, AValue};
}

// The market code of a quote request: default 1, and 16 is asked for as 11.
int QuoteJang(const std::string& AStockCode) {
    // A market text of "16" becomes 11, "5" stays 5, and a text that is no number gives 1.
    // TRequest300001, its subclass and TRequest300008 use this; the other requests send what
    // JangCodeOf gives, so 16 stays 16 there.
    const int jang = JangCodeOf(AStockCode, 1);
    return jang == 16 ? 11 : jang;
}

// Both tables are indexed by the value of TOrderReqType, so their order must follow that enum. The
// third entry is the same id in both, and it is also the one TRequestModifyOrder names directly.
const char* const kCashDSO[] = {"100001", "100002", "100003"};
const char* const kCreditDSO[] = {"101001", "101002", "100003"};

const char* CashDSO(TOrderReqType A) {
    // The remainder keeps the index inside the three entries: a value of 3 would wrap to the first
    // entry instead of reading past the table.
    return kCashDSO[static_cast<size_t>(A) % 3];
}
const char* CreditDSO(TOrderReqType A) {
    return kCreditDSO[static_cast<size_t>(A) % 3];
}

}  // namespace

std::string MapMemeGubun(const std::string& AMemeGubun) {
    const std::string u = Upper(AMemeGubun);
    if (u == "01" || u == "I1" || u == "F1") return "01";
    if (u == "05" || u == "I2" || u == "F2") return "05";
    if (u == "12" || u == "I3" || u == "F3") return "12";
    return AMemeGubun;
}

// Reads the prefix of the unmapped code: "I1" gives "01", "f2" gives "02" and "05" gives "00".
// Pass it the caller's text and not the result of MapMemeGubun, which has no prefix left.
std::string JumunConditionOf(const std::string& AMemeGubun) {
    // A prefix counts only with something after it, so an empty text and a lone "I" both give
    // "00". The check also keeps the read of the first character within the text.
    if (AMemeGubun.size() > 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(AMemeGubun[0])));
        if (c == 'I') return "01";
        if (c == 'F') return "02";
    }
    return "00";
}

// The market comes from the library as text, so the default stands in for an empty or unreadable
// one. Callers choose the default their request needs, 0 or 1; it is not a value the library
// reported.
int JangCodeOf(const std::string& AStockCode, int ADefault) {
    return TextToInt(VuzizuLib().GetJang(AStockCode), ADefault);
}

// Gives year, month and day with leading zeros and no separators, so 5 March 2024 becomes
// "20240305". The time of day is dropped. The text takes 8 characters and the buffer holds 16.
std::string DateText(TDateTime ADate) {
    const TDateTimeParts p = DecodeDateTime(ADate);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", p.Year, p.Month, p.Day);
    return buf;
}

// ---- TDSORequest ----

TDSORequest::TDSORequest(const char* AClassName, const char* ADSOId, TReqType AReqType,
                         std::string AStockCode, TRequestResponseEvent AResponseEvent)
    : FClassName(AClassName) {
    // These fields belong to TRequest, so they are assigned here in the body; a constructor can
    // initialise only its own members and its direct base in the list. A subclass may still
    // replace the id afterwards, as TRequest210016 does.
    FDSOId = ADSOId;
    FReqType = AReqType;
    FStockCode = std::move(AStockCode);
    FOnRequestResponse = std::move(AResponseEvent);
}

// Writes the fields in the order InputFields lists them, all to row 0 of their block. The list is
// built anew on this call, so it reflects the request as it is when sent and not when it was
// queued.
void TDSORequest::PrepareRequest() {
    TVuzizuApi& api = VuzizuApi();
    for (const TInputField& in : InputFields()) {
        // A value of the wrong JSON type is sent as 0, or as an empty text in the fkText case,
        // instead of throwing from get. A double holds every 32-bit integer exactly, so the detour
        // loses nothing for the byte, word and long kinds.
        const auto number = [&] { return in.Value.is_number() ? in.Value.get<double>() : 0.0; };
        switch (in.Kind) {
            case F::fkText:
                api.SetTRFieldString(FDSOId, in.Block, in.Field,
                                     in.Value.is_string() ? in.Value.get<std::string>() : "", 0);
                break;
            case F::fkByte:
            case F::fkAttr:
                // Attributes share the byte setter, so fkAttr falls through to here on purpose.
                api.SetTRFieldByte(FDSOId, in.Block, in.Field, static_cast<uint8_t>(number()), 0);
                break;
            case F::fkWord:
                api.SetTRFieldWord(FDSOId, in.Block, in.Field, static_cast<uint16_t>(number()), 0);
                break;
            case F::fkLong:
                api.SetTRFieldLong(FDSOId, in.Block, in.Field, static_cast<int32_t>(number()), 0);
                break;
            case F::fkDouble:
                api.SetTRFieldDouble(FDSOId, in.Block, in.Field, number(), 0);
                break;
            case F::fkFloat:
                api.SetTRFieldFloat(FDSOId, in.Block, in.Field, static_cast<float>(number()), 0);
                break;
        }
    }
}

// Replaces the base version, which returns FReqJO: many classes here keep their inputs in members
// and leave FReqJO empty, so two different queries would look alike. Each entry is block, field,
// kind and value in sending order. An input missing from InputFields is therefore also missing
// from the comparison that lets one query ride on another.
TJson TDSORequest::Inputs() const {
    TJson inputs = TJson::array();
    for (const TInputField& in : InputFields())
        inputs.push_back({in.Block, in.Field, static_cast<int>(in.Kind), in.Value});
    return inputs;
}

// The order matters: the done flag and the next id are set and the answer is read before the
// callback runs, so the callback sees a complete request. The callback is the last step because
// the request may be freed once it has returned. A BuildResponse that returns early still leads to
// the callback.
void TDSORequest::ProcessResponse() {
    FIsReqDone = true;
    FNextReqId = DoneNextReqId();
    BuildResponse();
    if (CallsBack()) DoRequestResponse();
}

// The kind decides both the library reader and the JSON type that results: a string for fkText, a
// number for the others. A caller that later uses get<std::string>() on a field must have listed
// it as fkText, or get throws.
TJson TDSORequest::ReadField(const TFieldDesc& AField, int ARow) const {
    TVuzizuLib& lib = VuzizuLib();
    switch (AField.Kind) {
        case F::fkText:
            return lib.GetTRFieldStringEx2(FDSOId, AField.Block, AField.Field, ARow);
        case F::fkByte:
            return lib.GetTRFieldByteEx(FDSOId, AField.Block, AField.Field, ARow);
        case F::fkWord:
            return lib.GetTRFieldWordEx(FDSOId, AField.Block, AField.Field, ARow);
        case F::fkLong:
            return lib.GetTRFieldLongEx(FDSOId, AField.Block, AField.Field, ARow);
        case F::fkDouble:
            return lib.GetTRFieldDoubleEx(FDSOId, AField.Block, AField.Field, ARow);
        case F::fkFloat:
            // Widened to double because that is how JSON keeps a fraction. The float's rounding
            // comes along, so 0.1f is stored as about 0.100000001 and should not be compared with
            // 0.1 for equality.
            return static_cast<double>(lib.GetTRFieldFloatEx(FDSOId, AField.Block, AField.Field, ARow));
        case F::fkAttr:
            return lib.GetTRFieldAttrEx(FDSOId, AField.Block, AField.Field, ARow);
    }
    // Reached only for a kind outside the enumerators above; the field is then stored as JSON
    // null.
    return nullptr;
}

// An empty Key stores the value under the field's own name. Key must not be a null pointer here
// because it is dereferenced; TRequest300008 marks its attributes with null keys and so walks its
// list itself. Two entries with the same name would leave only the later value.
void TDSORequest::ReadFields(TJson& AJO, const TFieldList& AFields, int ARow) const {
    for (const TFieldDesc& f : AFields) AJO[*f.Key ? f.Key : f.Field] = ReadField(f, ARow);
}

// A negative count from the library is taken as no rows, so callers can loop up to the result
// without a check of their own.
int TDSORequest::RowCount(const char* ABlock) const {
    return std::max(0, VuzizuApi().GetRowCount(FDSOId, ABlock));
}

// Each row starts as a new object and holds every listed key, so callers may read those keys
// without testing for them. The count comes from ABlock alone, while AFields may name other
// blocks; those are read at the same row index. No rows gives an empty array, not null.
TJson TDSORequest::ReadRows(const char* ABlock, const TFieldList& AFields) const {
    TJson rows = TJson::array();
    const int count = RowCount(ABlock);
    for (int i = 0; i < count; ++i) {
        TJson row = TJson::object();
        ReadFields(row, AFields, i);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Gives the array under AKey, creating it when the key is missing and replacing a value of another
// type. Rows already there are kept, so repeated calls append to one array. Finish with the
// returned reference before adding further keys to AJO, since growth of the object may move its
// values.
TJson& TDSORequest::ArrayOf(TJson& AJO, const std::string& AKey) {
    TJson& a = AJO[AKey];
    if (!a.is_array()) a = TJson::array();
    return a;
}

// ---- orders ----

TRequestOrder::TRequestOrder(const std::string& AStockCode, const std::string& AAccId,
                             const std::string& AAccPwd, const std::string& AMemeGubun,
                             TOrderReqType AOrderReqType, int APrice, int AQty,
                             TRequestResponseEvent AResponseEvent)
    : TRequestOrder("TRequestOrder", CashDSO(AOrderReqType), AStockCode, AAccId, AAccPwd, AMemeGubun,
                    AOrderReqType, APrice, AQty, std::move(AResponseEvent)) {}

// Shared by the cash, credit, modify and cancel orders, which differ in the id they pass and in
// InputFields. The caller's code is split in two here: "F3" gives FJumunCond "02" and
// FRealMemeGubun "12", and the plain "05" gives "00" and "05". Every member is set from a
// parameter and not from another member, so the order of their declaration does not matter.
TRequestOrder::TRequestOrder(const char* AClassName, const char* ADSOId, const std::string& AStockCode,
                             const std::string& AAccId, const std::string& AAccPwd,
                             const std::string& AMemeGubun, TOrderReqType AOrderReqType, int APrice, int AQty,
                             TRequestResponseEvent AResponseEvent)
    : TDSORequest(AClassName, ADSOId, TReqType::rtOrder, AStockCode, std::move(AResponseEvent)),
      FOrderReqType(AOrderReqType),
      FPrice(APrice),
      FQty(AQty),
      FAccId(AAccId),
      FMemeGubun(AMemeGubun),
      FAccPwd(AAccPwd),
      FJumunCond(JumunConditionOf(AMemeGubun)),
      FRealMemeGubun(MapMemeGubun(AMemeGubun)) {}

// Only the quantity and the price go as long values. The market is the fixed text "0" here, while
// the modify and cancel orders send the looked-up market as a long under the same field name.
TInputList TRequestOrder::InputFields() const {
    return {Text("acnt_aid", FAccId),
            Text("gds_acnt_tp", "A01010001"),
            Text("passwd", FAccPwd),
            Text("meme_gubun", FRealMemeGubun),
            Text("jong_code", FStockCode),
            Text("jang_gubun", "0"),
            Long("order_cnt", FQty),
            Long("order_price", FPrice),
            Text("jumun_condition", FJumunCond)};
}

// Puts the reply text under "msg" and the order number found in it under "on". A reply ending in
// ":12345" gives 12345, and one without a usable number gives 0, so a caller must treat 0 as no
// order number. Both log lines carry the response alone and go to the file under two tags.
void TRequestOrder::ReadOrderReply() {
    const std::string msg = VuzizuLib().GetTRFieldStringEx2(FDSOId, "OutBlock1", "msg", 0);
    FRespJO["msg"] = msg;
    FRespJO["on"] = GetOrderNoFromRespMsg(msg);
    LogJOTag(&FRespJO, false, true, "부지주");
    LogJOTag(&FRespJO, false, true, "주문");
}

void TRequestOrder::BuildResponse() {
    ReadOrderReply();
}

// The class name is given here and the DSO id follows from the order type through CreditDSO.
// TRequest101002 enters through the constructor below to put its own name in the log.
TRequest101001::TRequest101001(const std::string& AStockCode, const std::string& AAccId,
                               const std::string& AAccPwd, const std::string& AMemeGubun,
                               TOrderReqType AOrderReqType, int APrice, int AQty,
                               TRequestResponseEvent AResponseEvent)
    : TRequest101001("TRequest101001", AStockCode, AAccId, AAccPwd, AMemeGubun, AOrderReqType, APrice, AQty,
                     std::move(AResponseEvent)) {}

TRequest101001::TRequest101001(const char* AClassName, const std::string& AStockCode,
                               const std::string& AAccId, const std::string& AAccPwd,
                               const std::string& AMemeGubun, TOrderReqType AOrderReqType, int APrice,
                               int AQty, TRequestResponseEvent AResponseEvent)
    : TRequestOrder(AClassName, CreditDSO(AOrderReqType), AStockCode, AAccId, AAccPwd, AMemeGubun,
                    AOrderReqType, APrice, AQty, std::move(AResponseEvent)) {}

// Differs from the cash list by having credit_gubun and no gds_acnt_tp. TRequest101002 builds on
// this list by position, so jumun_condition has to stay its last entry.
TInputList TRequest101001::InputFields() const {
    return {Text("acnt_aid", FAccId),
            Text("passwd", FAccPwd),
            Text("meme_gubun", FRealMemeGubun),
            Text("credit_gubun", CreditGubun()),
            Text("jong_code", FStockCode),
            Text("jang_gubun", "0"),
            Long("order_cnt", FQty),
            Long("order_price", FPrice),
            Text("jumun_condition", FJumunCond)};
}

void TRequest101001::BuildResponse() {
    // The credit reply carries no order number and is not logged.
    TJson row = TJson::object();
    // The row is filled before it is moved into the array. The text ends up in "msg" of the first
    // element of "OutBlock1", so a callback shared with cash orders finds neither a "msg" nor an
    // "on" at the top level.
    ReadFields(row, {{"OutBlock1", "msg", F::fkText}}, 0);
    ArrayOf(FRespJO, "OutBlock1").push_back(std::move(row));
}

TRequest101002::TRequest101002(const std::string& AStockCode, const std::string& AAccId,
                               const std::string& AAccPwd, const std::string& AMemeGubun,
                               TOrderReqType AOrderReqType, int APrice, int AQty,
                               const std::string& ALoanDateText, TRequestResponseEvent AResponseEvent)
    : TRequest101001("TRequest101002", AStockCode, AAccId, AAccPwd, AMemeGubun, AOrderReqType, APrice, AQty,
                     std::move(AResponseEvent)),
      FLoanDateText(ALoanDateText) {}

TInputList TRequest101002::InputFields() const {
    // The base call gives nine entries with jumun_condition last. Inserting before that last one
    // puts loan_date and onoff_gubun at positions 8 and 9 and moves jumun_condition to 10. An
    // entry added at the end of the base list would shift the loan fields behind jumun_condition.
    TInputList in = TRequest101001::InputFields();
    // The loan fields follow the price.
    in.insert(in.end() - 1, {Text("loan_date", FLoanDateText), Byte("onoff_gubun", 0)});
    return in;
}

// FPrice and FQty hold the new price and quantity, and FOrgOrderNo names the order to change. The
// id is given outright, so the table lookup by order type is not used.
TRequestModifyOrder::TRequestModifyOrder(const std::string& AStockCode, const std::string& AAccId,
                                         const std::string& AAccPwd, const std::string& AMemeGubun,
                                         int AOrgOrderNo, int AOrderPrice, int AOrderQty,
                                         TRequestResponseEvent AResponseEvent)
    : TRequestOrder("TRequestModifyOrder", "100003", AStockCode, AAccId, AAccPwd, AMemeGubun,
                    TOrderReqType::ortModify, AOrderPrice, AOrderQty, std::move(AResponseEvent)),
      FOrgOrderNo(AOrgOrderNo) {}

// The original order number goes as plain decimal text without padding, so 123 is sent as "123".
// The market is looked up each time the list is built and falls back to 0. The value "2" of
// mod_can_gubun is what sets this apart from the cancel request, which sends "4".
TInputList TRequestModifyOrder::InputFields() const {
    return {Text("acnt_aid", FAccId),
            Text("gds_acnt_tp", "A01010001"),
            Text("passwd", FAccPwd),
            Text("meme_gubun", FMemeGubun),
            Text("org_order_no", std::to_string(FOrgOrderNo)),
            Long("order_cnt", FQty),
            Long("order_price", FPrice),
            Text("time_gubun", "1"),
            Text("mod_can_gubun", "2"),
            Text("jong_code", FStockCode),
            Long("jang_gubun", JangCodeOf(FStockCode, 0)),
            Text("jumun_condition", FJumunCond)};
}

// The base constructor wants a code, an order type, a price and a quantity; a cancellation has
// none of its own, so an empty text, ortModify and zeros fill the places. InputFields below sends
// none of them.
TRequestCancelOrder::TRequestCancelOrder(const std::string& AStockCode, const std::string& AAccId,
                                         const std::string& AAccPwd, int AOrgOrderNo,
                                         TRequestResponseEvent AResponseEvent)
    : TRequestOrder("TRequestCancelOrder", "100004", AStockCode, AAccId, AAccPwd, "",
                    TOrderReqType::ortModify, 0, 0, std::move(AResponseEvent)),
      FOrgOrderNo(AOrgOrderNo) {}

// Carries no quantity or price: the original order number and the stock say what is cancelled. Its
// own DSO id and the value "4" of mod_can_gubun go together.
TInputList TRequestCancelOrder::InputFields() const {
    return {Text("acnt_aid", FAccId),      Text("gds_acnt_tp", "A01010001"),
            Text("passwd", FAccPwd),       Text("org_order_no", std::to_string(FOrgOrderNo)),
            Text("time_gubun", "1"),       Text("mod_can_gubun", "4"),
            Text("jong_code", FStockCode), Long("jang_gubun", JangCodeOf(FStockCode, 0))};
}

// Filed under rtOrder, so it takes its place in the queue's sublist of that kind, although it only
// reads two amounts.
TRequest215001::TRequest215001(const std::string& AAcnt_aid, const std::string& APasswd,
                               const std::string& AJong_code, const std::string& ACdt_tp, uint8_t AJang_gubun,
                               uint8_t ASawon_gubun, TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest215001", "215001", TReqType::rtOrder, AJong_code, std::move(AResponseEvent)) {
    // The inputs live in FReqJO and not in members, so a change through UpdateReqJO before sending
    // reaches the library. The braces make an object because each element is a pair that begins
    // with a string.
    FReqJO = {{"acnt_aid", AAcnt_aid}, {"passwd", APasswd},         {"jong_code", AJong_code},
              {"cdt_tp", ACdt_tp},     {"jang_gubun", AJang_gubun}, {"sawon_gubun", ASawon_gubun}};
}

// Builds the request from JSON with the same keys the other constructor writes, so the JO of one
// request can be used to make another. The two byte values keep only their low eight bits: 256
// would become 0.
TRequest215001::TRequest215001(const TJson& AReqJO, TRequestResponseEvent AResponseEvent)
    : TRequest215001(JO::S(AReqJO, "acnt_aid"), JO::S(AReqJO, "passwd"), JO::S(AReqJO, "jong_code"),
                     JO::S(AReqJO, "cdt_tp"), static_cast<uint8_t>(JO::I(AReqJO, "jang_gubun")),
                     static_cast<uint8_t>(JO::I(AReqJO, "sawon_gubun")), std::move(AResponseEvent)) {}

// Reads back the six keys set by the constructor. A key renamed in one place must be renamed in
// both.
TInputList TRequest215001::InputFields() const {
    return {
        Text("acnt_aid", JO::S(FReqJO, "acnt_aid")),     Text("passwd", JO::S(FReqJO, "passwd")),
        Text("jong_code", JO::S(FReqJO, "jong_code")),   Text("cdt_tp", JO::S(FReqJO, "cdt_tp")),
        Byte("jang_gubun", JO::I(FReqJO, "jang_gubun")), Byte("sawon_gubun", JO::I(FReqJO, "sawon_gubun"))};
}

// Both amounts are read as doubles and stored directly in the response, not in a row array.
void TRequest215001::BuildResponse() {
    ReadFields(FRespJO, {{"OutBlock1", "margin_amt", F::fkDouble}, {"OutBlock1", "max_amt", F::fkDouble}}, 0);
}

// ---- account queries ----

TRequest202021::TRequest202021(const std::string& AAccId, const std::string& AAccPwd, bool AIncludeFree,
                               TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest202021", "202021", TReqType::rtAccount, "", std::move(AResponseEvent)),
      FAccId(AAccId),
      FAccPwd(AAccPwd),
      FIncludeFee(AIncludeFree) {}

// entry_fee and eval_fee are always opposites: with the flag on they are 0 and 1, with it off 1
// and 0. The other byte inputs are fixed.
TInputList TRequest202021::InputFields() const {
    TInputList in = {Text("kyejwa", FAccId),
                     Text("acnt_aid", FAccId),
                     Byte("gubun", 0),
                     Byte("sise_tp", 0),
                     Byte("entry_fee", FIncludeFee ? 0 : 1),
                     Byte("eval_fee", FIncludeFee ? 1 : 0),
                     Byte("add_loan", 0),
                     Byte("unlist_tp", 0),
                     Byte("tot_qty_tp", 1)};
    // The first request sends InBlock1 alone. With a request count above zero the NextBlock1
    // fields are added from FReqJO, which must by then hold the position to go on from.
    if (FReqCount > 0) {
        in.push_back({"NextBlock1", "list_cnt", F::fkLong, JO::I(FReqJO, "list_cnt")});
        for (const char* f : {"pk_code", "loan_date", "next_cdt_tp", "next_on_off_tp", "nextval"})
            in.push_back({"NextBlock1", f, F::fkText, JO::S(FReqJO, f)});
        in.push_back({"NextBlock1", "page", F::fkLong, JO::I(FReqJO, "page")});
    }
    return in;
}

// The summary keys go directly into the response and the holdings into the array "+". Each holding
// joins two blocks by row index: code and name from OutBlock4, the figures from OutBlock2, whose
// row count sets the number of rows.
void TRequest202021::BuildResponse() {
    static const TFieldList summary = {
        {"OutBlock1", "d1_dt", F::fkText},          {"OutBlock1", "d2_dt", F::fkText},
        {"OutBlock1", "dpo", F::fkDouble},          {"OutBlock1", "d1_dpo", F::fkDouble},
        {"OutBlock1", "d2_dpo", F::fkDouble},       {"OutBlock1", "dfr_amt", F::fkDouble},
        {"OutBlock1", "tot_book_amt", F::fkDouble}, {"OutBlock1", "tot_eval_amt", F::fkDouble},
        {"OutBlock1", "ops_amt", F::fkDouble},      {"OutBlock1", "tot_eval_sb_pl", F::fkDouble},
        {"OutBlock1", "tot_cdt_amt", F::fkDouble},  {"OutBlock1", "tot_sb_pl", F::fkDouble},
        {"OutBlock1", "tot_sb_rt", F::fkDouble}};
    static const TFieldList row = {{"OutBlock4", "stk_code", F::fkText},
                                   {"OutBlock4", "stk_name", F::fkText},
                                   {"OutBlock2", "jangbu_price", F::fkDouble},
                                   {"OutBlock2", "curju_price", F::fkDouble},
                                   {"OutBlock2", "debi", F::fkLong},
                                   {"OutBlock2", "debirate", F::fkDouble},
                                   {"OutBlock2", "cur_qty_cnt", F::fkDouble},
                                   {"OutBlock2", "medo_cnt", F::fkDouble},
                                   {"OutBlock2", "cur_book_amt", F::fkDouble},
                                   {"OutBlock2", "curprice_amt", F::fkDouble},
                                   {"OutBlock2", "evalprofit_amt", F::fkDouble},
                                   {"OutBlock2", "profit_rate", F::fkDouble},
                                   {"OutBlock2", "m_gubun", F::fkText},
                                   {"OutBlock2", "fee_amt", F::fkDouble},
                                   {"OutBlock2", "tax_amt", F::fkDouble},
                                   {"OutBlock2", "jgo_ratio", F::fkDouble},
                                   {"OutBlock2", "fee_rate", F::fkDouble},
                                   {"OutBlock2", "tax_rate1", F::fkDouble},
                                   {"OutBlock2", "tax_rate2", F::fkDouble},
                                   {"OutBlock2", "loan_date", F::fkText}};
    ReadFields(FRespJO, summary, 0);
    // Taken after the summary has been read, because ReadFields adds keys to FRespJO and the
    // reference must stay good for the whole loop. The loop itself adds only to the array.
    TJson& rows = ArrayOf(FRespJO, "+");
    for (TJson& r : ReadRows("OutBlock2", row)) {
        // The explicit TJson copies the code before the key "#" is added to the same object, so
        // the source cannot shift while it is being read. "#" holds the stock code here, as in the
        // other row lists that have it.
        r["#"] = TJson(r["stk_code"]);
        r["@"] = TVuzizuApi::MyStkNameToStockName(r["stk_name"].get<std::string>());
        // Every holding gets an empty "signal" object, so later code can add to it without first
        // creating it.
        r["signal"] = TJson::object();
        rows.push_back(std::move(r));
    }
}

TRequest201001::TRequest201001(const std::string& AAccId, const std::string& AAccPwd, TDateTime AQDate,
                               uint8_t AOrderGubun, uint8_t ASearchGubun, const std::string& AStockCode,
                               const TJson* AReqJO, int ATargetOrderNo, TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest201001", "201001", TReqType::rtAccount, AStockCode, std::move(AResponseEvent)),
      FAccId(AAccId),
      FAccPwd(AAccPwd),
      FQDate(AQDate),
      FOrderGubun(AOrderGubun),
      FSearchGubun(ASearchGubun),
      FTargetOrderNo(ATargetOrderNo) {
    // The JSON is copied, so the caller's object has to live only through this constructor. A null
    // pointer or a value that is not an object leaves the empty object that TRequest starts with.
    if (AReqJO && AReqJO->is_object()) FReqJO = *AReqJO;
}

// FTargetOrderNo is not sent: it only steers the reading of the answer. Two queries that differ in
// nothing else therefore have equal Inputs, and each still looks for its own order when it reads
// the answer.
TInputList TRequest201001::InputFields() const {
    TInputList in = {Text("acnt_aid", FAccId),         Text("passwd", FAccPwd),
                     Byte("order_gubun", FOrderGubun), Byte("search_gubun", FSearchGubun),
                     Text("jong_code", FStockCode),    Text("date", DateText(FQDate))};
    // Added only to a follow-up request. The kinds matter: the count goes as a long, the two
    // running amounts as doubles, and the rest, contract_price and the order numbers among them,
    // as text.
    if (FReqCount > 0) {
        in.push_back({"NextBlock1", "list_cnt", F::fkLong, JO::I(FReqJO, "list_cnt")});
        for (const char* f : {"mesu_amt", "medo_amt"})
            in.push_back({"NextBlock1", f, F::fkDouble, JO::D(FReqJO, f)});
        for (const char* f :
             {"base_order_no", "org_order_no", "order_no", "contract_price", "ord_time", "nextval"})
            in.push_back({"NextBlock1", f, F::fkText, JO::S(FReqJO, f)});
    }
    return in;
}

// Rows are read one at a time instead of through ReadRows so that reading can stop at the wanted
// order. Most columns, the quantities included, arrive as text and are stored that way; only
// non_deal_qty_cnt is a number.
void TRequest201001::BuildResponse() {
    static const TFieldList row = {
        {"OutBlock2", "ord_no", F::fkText},          {"OutBlock2", "stk_code", F::fkText},
        {"OutBlock2", "trde_tp_gubun", F::fkText},   {"OutBlock2", "ord_qty_cnt", F::fkText},
        {"OutBlock2", "cntr_qty_cnt", F::fkText},    {"OutBlock2", "cntr_qsum_cnt", F::fkText},
        {"OutBlock2", "mdfy_qtyt_cnt", F::fkText},   {"OutBlock2", "mdfy_tp_gubun", F::fkText},
        {"OutBlock2", "proc_yn_gubun", F::fkText},   {"OutBlock2", "mdm_tp", F::fkText},
        {"OutBlock2", "ord_v_no", F::fkText},        {"OutBlock2", "stk_v_code", F::fkText},
        {"OutBlock2", "non_deal_qty_cnt", F::fkLong}};
    ReadFields(FRespJO,
               {{"OutBlock1", "mesu_yakjeong_amt", F::fkDouble},
                {"OutBlock1", "medo_yakjeong_amt", F::fkDouble},
                {"OutBlock1", "buy_qty_cnt", F::fkLong},
                {"OutBlock1", "sell_qty_cnt", F::fkLong}},
               0);
    // Taken once the totals are stored, so that no key is added to FRespJO while the reference is
    // in use.
    TJson& rows = ArrayOf(FRespJO, "+");
    const int count = RowCount("OutBlock2");
    for (int i = 0; i < count; ++i) {
        TJson r = TJson::object();
        ReadFields(r, row, i);
        // Copied and not moved, because the lines below still read the order number and type from
        // r.
        rows.push_back(r);
        // The one order asked about: no row after it is read.
        if (FTargetOrderNo > 0 && TextToInt(r["ord_no"].get<std::string>(), 0) == FTargetOrderNo) {
            // The order counts as credit when its type text contains the word for a loan. The row
            // has already been added, so with the target in the third row the response holds
            // exactly three rows. An order number that cannot be read becomes 0 and never matches,
            // as the target must be above zero.
            FTargetIsCredit = r["mdfy_tp_gubun"].get<std::string>().find("융자") != std::string::npos;
            break;
        }
    }
}

TRequest210016::TRequest210016(const std::string& AAccId, const std::string& AAccPwd, uint8_t AOrderGubun,
                               uint8_t ASearchGubun, const std::string& AStockCode, TDateTime AQDate,
                               int ATargetOrderNo, const TJson* AReqJO, TRequestResponseEvent AResponseEvent)
    : TRequest201001(AAccId, AAccPwd, AQDate, AOrderGubun, ASearchGubun, AStockCode, AReqJO, ATargetOrderNo,
                     std::move(AResponseEvent)) {
    // The base constructor has already set its own name and id, so they are replaced here. The
    // inherited InputFields then goes out under the new id, because PrepareRequest and the field
    // readers look at FDSOId only when they run. Mind that the parameters stand in another order
    // than in the base class.
    FClassName = "TRequest210016";
    FDSOId = "210016";
}

// Shares the inputs of TRequest201001 but reads other columns. It goes through all the rows even
// when an order is asked for, keeps every one in "+" and puts a copy of the wanted row under "<<".
void TRequest210016::BuildResponse() {
    static const TFieldList row = {
        {"OutBlock2", "org_order_no", F::fkText},      {"OutBlock2", "order_no", F::fkText},
        {"OutBlock2", "jong_code", F::fkText},         {"OutBlock2", "meme_gubun", F::fkText},
        {"OutBlock2", "order_gubun", F::fkText},       {"OutBlock2", "order_cnt", F::fkLong},
        {"OutBlock2", "order_price", F::fkLong},       {"OutBlock2", "contract_cnt", F::fkText},
        {"OutBlock2", "contract_price", F::fkLong},    {"OutBlock2", "sum_contract_cnt", F::fkText},
        {"OutBlock2", "mod_can_gubun", F::fkText},     {"OutBlock2", "order_proc_gubun", F::fkText},
        {"OutBlock2", "non_contract_cnt", F::fkLong},  {"OutBlock2", "mod_can_cnt", F::fkText},
        {"OutBlock2", "credit_gubun", F::fkText},      {"OutBlock2", "jong_code_hide", F::fkText},
        {"OutBlock2", "contract_cnt_hide", F::fkLong}, {"OutBlock2", "trade_gubun", F::fkText}};
    ReadFields(
        FRespJO,
        {{"OutBlock1", "mesu_yakjeong_amt", F::fkDouble}, {"OutBlock1", "medo_yakjeong_amt", F::fkDouble}},
        0);
    TJson& rows = ArrayOf(FRespJO, "+");
    // The last row of the order asked about, if it is of the request's stock.
    std::optional<size_t> target;
    // Before the push, rows.size() is the index the current row is about to get. With matches in
    // rows 0 and 2 the target ends as 2. The stock check compares the code worked out from the
    // row's name with the code of the request, so an empty request code does not match a row with
    // a known stock.
    for (TJson& r : ReadRows("OutBlock2", row)) {
        r["#"] = TVuzizuApi::MyStkNameToStocCode(r["jong_code"].get<std::string>());
        if (FTargetOrderNo > 0 && TextToInt(r["order_no"].get<std::string>(), 0) == FTargetOrderNo &&
            r["#"] == FStockCode)
            target = rows.size();
        rows.push_back(std::move(r));
    }
    // Without a match the key "<<" is absent, not null, so a reader has to test for it.
    if (target) {
        TJson copy = rows[*target];  // copied before the response grows
        FRespJO["<<"] = std::move(copy);
    }
}

TRequest210006::TRequest210006(const std::string& AAccId, const std::string& AAccPwd,
                               TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest210006", "210006", TReqType::rtAccount, "", std::move(AResponseEvent)),
      FAccId(AAccId),
      FAccPwd(AAccPwd) {}

// order_gubun is a text with a fixed value here, while TRequest201001 sends a byte of the same
// name that its caller chooses.
TInputList TRequest210006::InputFields() const {
    TInputList in = {Text("acnt_aid", FAccId), Text("passwd", FAccPwd), Text("order_gubun", "1")};
    if (FReqCount > 0) {
        in.push_back({"NextBlock1", "list_cnt", F::fkLong, JO::I(FReqJO, "list_cnt")});
        for (const char* f : {"order_no", "nextval"})
            in.push_back({"NextBlock1", f, F::fkText, JO::S(FReqJO, f)});
    }
    return in;
}

// Here the stock code comes from the library's GetStockCode, fed with the name in jong_code. Each
// output row is a new object that begins with "#" and then takes over all the fields that were
// read.
void TRequest210006::BuildResponse() {
    static const TFieldList row = {
        {"OutBlock2", "order_no", F::fkText},       {"OutBlock2", "jong_code", F::fkText},
        {"OutBlock2", "order_gubun", F::fkText},    {"OutBlock2", "order_price", F::fkLong},
        {"OutBlock2", "order_cnt", F::fkLong},      {"OutBlock2", "non_contract_cnt", F::fkLong},
        {"OutBlock2", "jong_code_hide", F::fkText}, {"OutBlock2", "jang_gubun", F::fkLong},
        {"OutBlock2", "trade_gubun", F::fkText},    {"OutBlock2", "credit_gubun", F::fkText},
        {"OutBlock2", "meme_gubun", F::fkText}};
    TJson& rows = ArrayOf(FRespJO, "+");
    for (const TJson& r : ReadRows("OutBlock2", row)) {
        TJson o = {{"#", VuzizuLib().GetStockCode(r["jong_code"].get<std::string>())}};
        // The rows are const, so their fields are copied one by one. No listed field is called
        // "#", so the code set above is not overwritten.
        for (auto it = r.begin(); it != r.end(); ++it) o[it.key()] = *it;
        rows.push_back(std::move(o));
    }
}

TRequest201007::TRequest201007(const std::string& AAccId, TDateTime ADestDate, const std::string& AQryTp,
                               const std::string& AStockCode, TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest201007", "201007", TReqType::rtAccount, AStockCode, std::move(AResponseEvent)),
      FAccId(AAccId),
      FDestDate(ADestDate),
      FQryTp(AQryTp) {}

// The date goes as eight digits, and qry_tp is passed on as the caller gave it.
TInputList TRequest201007::InputFields() const {
    return {Text("acnt_aid", FAccId), Text("date", DateText(FDestDate)), Text("qry_tp", FQryTp),
            Text("jong_code", FStockCode)};
}

// eja_amt comes from OutBlock3 at the row index of OutBlock2, which alone sets the number of rows.
// The keys "date" and "date1" are separate fields of different types, a number and a text. "#" is
// worked out from the stock name, since the row carries no code.
void TRequest201007::BuildResponse() {
    static const TFieldList row = {
        {"OutBlock2", "stk_name", F::fkText},       {"OutBlock2", "trde_tp_gubun", F::fkText},
        {"OutBlock2", "cntr_qty_cnt", F::fkLong},   {"OutBlock2", "cntr_uv_price", F::fkLong},
        {"OutBlock2", "contract_amt", F::fkDouble}, {"OutBlock2", "deal_fee_amt", F::fkDouble},
        {"OutBlock2", "tax", F::fkDouble},          {"OutBlock2", "settle_amt", F::fkDouble},
        {"OutBlock2", "crd_tp_gubun", F::fkText},   {"OutBlock2", "date", F::fkLong},
        {"OutBlock2", "date1", F::fkText},          {"OutBlock3", "eja_amt", F::fkText}};
    TJson& rows = ArrayOf(FRespJO, "+");
    for (TJson& r : ReadRows("OutBlock2", row)) {
        r["#"] = TVuzizuApi::MyStkNameToStocCode(r["stk_name"].get<std::string>());
        rows.push_back(std::move(r));
    }
}

TRequest205020::TRequest205020(const std::string& AAccId, const std::string& AAccPwd, TDateTime AStartDate,
                               TDateTime AEndDate, TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest205020", "205020", TReqType::rtAccount, "", std::move(AResponseEvent)),
      FAccId(AAccId),
      FAccPwd(AAccPwd),
      FStartDate(AStartDate),
      FEndDate(AEndDate) {}

TInputList TRequest205020::InputFields() const {
    TInputList in = {Text("acnt_aid", FAccId), Text("passwd", FAccPwd),
                     Text("start_date", DateText(FStartDate)), Text("end_date", DateText(FEndDate))};
    // A follow-up request hands five running totals back as doubles, then the count, the position
    // and the page. The values must be in FReqJO before the request is sent.
    if (FReqCount > 0) {
        for (const char* f : {"totdaegeum", "totsusu", "tottax", "totsusu_tax", "totbookamt"})
            in.push_back({"NextBlock1", f, F::fkDouble, JO::D(FReqJO, f)});
        in.push_back({"NextBlock1", "list_cnt", F::fkLong, JO::I(FReqJO, "list_cnt")});
        for (const char* f : {"next_date", "nextval"})
            in.push_back({"NextBlock1", f, F::fkText, JO::S(FReqJO, f)});
        in.push_back({"NextBlock1", "page", F::fkLong, JO::I(FReqJO, "page")});
    }
    return in;
}

// Only the seven totals of OutBlock1 are read; the response has no "+" array. The name pointers in
// the list refer to string literals, which outlive it.
void TRequest205020::BuildResponse() {
    TFieldList fields;
    for (const char* f :
         {"totdaegeum", "totsusu", "tottax", "totsusu_tax", "totprofit", "totbookamt", "totpf_rate"})
        fields.push_back({"OutBlock1", f, F::fkDouble});
    ReadFields(FRespJO, fields, 0);
    LogJOTag(&FRespJO, false, true, "부지주");
}

// ---- quotes ----

TRequest300001::TRequest300001(const std::string& AStockCode, const std::string& AOutFlag,
                               const std::string& ATSFlag, TRequestResponseEvent AResponseEvent)
    : TRequest300001("TRequest300001", "300001", AStockCode, AOutFlag, ATSFlag, std::move(AResponseEvent)) {}

// Lets TRequest300002 reuse the inputs and the two flags under its own name and id.
TRequest300001::TRequest300001(const char* AClassName, const char* ADSOId, const std::string& AStockCode,
                               const std::string& AOutFlag, const std::string& ATSFlag,
                               TRequestResponseEvent AResponseEvent)
    : TDSORequest(AClassName, ADSOId, TReqType::rtSise, AStockCode, std::move(AResponseEvent)),
      FOutFlag(AOutFlag),
      FTSFlag(ATSFlag) {}

TInputList TRequest300001::InputFields() const {
    return {Byte("jang", QuoteJang(FStockCode)), Text("jongcode", FStockCode), Text("outflag", FOutFlag),
            Text("tsflag", FTSFlag)};
}

// The rate is a float in the answer and is stored as a double; the prices are whole numbers. The
// keys sit at the top level because a request covers one stock.
void TRequest300001::BuildResponse() {
    ReadFields(FRespJO,
               {{"OutBlock1", "curjuka", F::fkLong},
                {"OutBlock1", "debi", F::fkLong},
                {"OutBlock1", "medohoka", F::fkLong},
                {"OutBlock1", "mesuhoka", F::fkLong},
                {"OutBlock1", "debirate", F::fkFloat},
                {"OutBlock1", "kwunbae", F::fkText}},
               0);
}

TRequest300002::TRequest300002(const std::string& AStockCode, const std::string& AOutFlag,
                               const std::string& ATSFlag, TRequestResponseEvent AResponseEvent)
    : TRequest300001("TRequest300002", "300002", AStockCode, AOutFlag, ATSFlag, std::move(AResponseEvent)) {}

// Leaves FRespJO empty: the callback only tells that the answer has come, and the data is found in
// the shared book and the posted ticks. The steps run in order: the totals, the price levels, the
// mark that the book was filled by a request, the ticks, and at the end the notice that the book
// changed.
void TRequest300002::BuildResponse() {
    TVuzizuLib& lib = VuzizuLib();
    const std::string timeText = lib.GetTRFieldStringEx(FDSOId, "OutBlock6", "hokatime", 8, 0);
    // No book for an empty code: nothing to fill and no event with a missing book.
    std::shared_ptr<THogaLines> lines = FStockCode.empty() ? nullptr : HogaMan().HogaLines(FStockCode);
    // Leaving here skips the ticks and the change notice as well as the book. ProcessResponse goes
    // on to its callback all the same.
    if (!lines) return;
    {
        auto get = [&](const char* AField) { return lib.GetTRFieldLongEx(FDSOId, "OutBlock6", AField, 0); };
        // A reference into the shared book, so these assignments change at once what every holder
        // of the book sees. The notice at the end is sent only when the levels below have been
        // updated too.
        THogaLinesData& d = lines->Data;
        d.ItemCode = FStockCode;
        d.TimeStamp = Now();
        d.Time = TVuzizuLib::TimeOfDayText(timeText);
        d.TotalVolSell = get("medotot");
        d.TotalVolBuy = get("mesutot");
        d.OvertimeTotalVolSell = get("medototto");
        d.OvertimeTotalVolBuy = get("mesutotto");
        d.DongsiType = TVuzizuLib::GetDongsiType(get("dongsi"));
        d.ExpectPrice = get("expectjuka");
        d.ExpectVol = get("expectvol");
    }
    const int rows = RowCount("OutBlock1");
    for (int i = 0; i < rows; ++i) {
        // One row of OutBlock1 holds the same level for both sides, so each row updates the book
        // twice with the same index.
        for (THogaLineType side : {THogaLineType::htSell, THogaLineType::htBuy}) {
            const bool sell = side == THogaLineType::htSell;
            const char* priceField = sell ? "medohoka" : "mesuhoka";
            const uint8_t attr = lib.GetTRFieldAttrEx(FDSOId, "OutBlock1", priceField, i);
            const int32_t price = lib.GetTRFieldLongEx(FDSOId, "OutBlock1", priceField, i);
            // A price of 0 means an empty level here: its volume is set to 0 without being read,
            // so no volume stands beside a missing price.
            const int32_t vol =
                price != 0 ? lib.GetTRFieldLongEx(FDSOId, "OutBlock1", sell ? "medovol" : "mesuvol", i) : 0;
            lines->Update(side, i, price, attr, vol, 0);
        }
    }
    // Set after the levels have been updated and before the notice goes out, so listeners already
    // see where the data came from.
    lines->SetIsFromTR(true);
    TCheItemsData ticks;
    ticks.StockCode = FStockCode;
    // Fetched once for all ticks. Without a core the name and the standard price keep their
    // defaults, and the ticks are still posted.
    const auto core = CurrentCore();
    const int count = RowCount("OutBlock5");
    // A row whose time cannot be read keeps the time of the row before it.
    TDateTime previousTime = 0;
    // The ticks keep the order of the rows in the answer. LocalTimeStamp is the time of reading,
    // and CheTime the time given in the row.
    for (int i = 0; i < count; ++i) {
        TCheItem t;
        t.ItemCode = FStockCode;
        t.CheTime =
            TCheItem::StrToCheTime(lib.GetTRFieldStringEx2(FDSOId, "OutBlock5", "time", i), previousTime);
        // Feeds the fallback for the next row. If row 1 reads as 10:15:30 and row 2 cannot be
        // read, row 2 also gets 10:15:30; an unreadable first row gets the starting value 0.
        previousTime = t.CheTime;
        t.CurrPrice = lib.GetTRFieldLongEx(FDSOId, "OutBlock5", "curjuka", i);
        t.Change = lib.GetTRFieldLongEx(FDSOId, "OutBlock5", "debi", i);
        t.CVolume = lib.GetTRFieldLongEx(FDSOId, "OutBlock5", "nowvol", i);
        if (core) {
            t.ItemName = core->TradeItemName(FStockCode);
            t.StdPrice = core->TradeItemStdPrice(FStockCode);
        }
        t.CheType = TCheType::ctNone;
        t.LocalTimeStamp = Now();
        t.IsFromTR = true;
        ticks.Arrays.push_back(std::move(t));
    }
    // The ticks are moved away here and must not be used below. They are posted even when the
    // answer had no tick rows, in which case the list is empty.
    OpenApiEvents().Post(this, std::move(ticks));
    // Comes last, when the book is complete, so whoever reacts to the change never reads it half
    // filled.
    lib.ExecHogaLinesChange(lines);
}

TRequest300008::TRequest300008(const std::string& AStockCode, bool AIsFirstCall,
                               TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest300008", "300008", TReqType::rtSise, AStockCode, std::move(AResponseEvent)),
      FIsFirstCall(AIsFirstCall) {}

// Sends the same market byte as the other quote requests, with the out flag fixed to "N".
// FIsFirstCall is not sent.
TInputList TRequest300008::InputFields() const {
    return {Byte("jang", QuoteJang(FStockCode)), Text("jongcode", FStockCode), Text("outflag", "N")};
}

void TRequest300008::BuildResponse() {
    // Built once on first use and shared by all requests of this class. A null fourth member marks
    // an attribute entry; ordinary entries leave the key empty. The lambda allows loops in the
    // initialiser of a static.
    static const TFieldList fields = [] {
        TFieldList l;
        for (const char* f : {"curjuka", "startjuka", "highjuka", "lowjuka"}) {
            l.push_back({"OutBlock1", f, F::fkLong});
            l.push_back({"OutBlock1", f, F::fkAttr, nullptr});
        }
        for (const char* f : {"medohoka", "mesuhoka"}) {
            l.push_back({"OutBlock5", f, F::fkLong});
            l.push_back({"OutBlock5", f, F::fkAttr, nullptr});
        }
        l.push_back({"OutBlock1", "debirate", F::fkFloat});
        l.push_back({"OutBlock4", "time", F::fkText});
        l.push_back({"OutBlock1", "debi", F::fkLong});
        l.push_back({"OutBlock4", "nowvol", F::fkLong});
        l.push_back({"OutBlock6", "chegyulrate", F::fkFloat});
        l.push_back({"OutBlock6", "mesusumvolume", F::fkLong});
        l.push_back({"OutBlock6", "medosumvolume", F::fkLong});
        for (const char* f : {"upjuka", "downjuka"}) {
            l.push_back({"OutBlock1", f, F::fkLong});
            l.push_back({"OutBlock1", f, F::fkAttr, nullptr});
        }
        for (const char* f : {"standardjuka", "volume", "money"}) l.push_back({"OutBlock1", f, F::fkLong});
        l.push_back({"OutBlock1", "monrate", F::fkFloat});
        l.push_back({"OutBlock6", "prevlastjuka", F::fkLong});
        l.push_back({"OutBlock6", "vigubun", F::fkText});
        for (const char* f : {"vihigh", "vilow", "viprice"}) l.push_back({"OutBlock6", f, F::fkLong});
        for (const char* f : {"vitime", "viauto"}) l.push_back({"OutBlock6", f, F::fkText});
        return l;
    }();
    // The loop stands in for ReadFields, which cannot take a null key. Field curjuka is listed
    // twice: the long entry is stored as "curjuka" and the attribute entry as "curjuka_sign".
    // Without the suffix the attribute would overwrite the price.
    for (const TFieldDesc& f : fields) {
        // An attribute is stored under its field's name with "_sign".
        const std::string key =
            f.Key ? std::string(*f.Key ? f.Key : f.Field) : std::string(f.Field) + "_sign";
        FRespJO[key] = ReadField(f, 0);
    }
    FRespJO["#"] = FStockCode;
}

TRequest309002::TRequest309002(const std::string& AJongcodelist, TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest309002", "309002", TReqType::rtOrder, "", std::move(AResponseEvent)) {
    // The list is kept only in FReqJO, from which InputFields reads it again. The request covers
    // several stocks, so its own stock code stays empty.
    FReqJO["jongcodelist"] = AJongcodelist;
}

TRequest309002::TRequest309002(const TJson& AReqJO, TRequestResponseEvent AResponseEvent)
    : TRequest309002(JO::S(AReqJO, "jongcodelist"), std::move(AResponseEvent)) {}

TInputList TRequest309002::InputFields() const {
    return {Text("jongcodelist", JO::S(FReqJO, "jongcodelist"))};
}

void TRequest309002::BuildResponse() {
    static const TFieldList row = [] {
        TFieldList l = {{"OutBlock1", "jongcode", F::fkText},   {"OutBlock1", "jongname", F::fkText},
                        {"OutBlock1", "curjuka", F::fkLong},    {"OutBlock1", "debi", F::fkLong},
                        {"OutBlock1", "debirate", F::fkDouble}, {"OutBlock1", "volume", F::fkLong}};
        // Must be static: the field list keeps only pointers to these texts, and the list lives as
        // long as the program.
        static std::vector<std::string> names;
        for (const char* side : {"medohoka", "mesuhoka", "medovol", "mesuvol"})
            for (int i = 1; i <= 10; ++i) names.push_back(side + std::to_string(i));
        // A loop of its own on purpose: the pointers may be taken only when the vector has stopped
        // growing, because growth moves the strings and leaves earlier c_str() pointers dangling.
        // Four sides of ten levels give 40 names, from medohoka1 to mesuvol10, and with the six
        // fields above 46 entries per row.
        for (const std::string& n : names) l.push_back({"OutBlock1", n.c_str(), F::fkLong});
        return l;
    }();
    TJson& rows = ArrayOf(FRespJO, "OutBlock1");
    for (TJson& r : ReadRows("OutBlock1", row)) rows.push_back(std::move(r));
}

TRequest301004::TRequest301004(const std::string& AStockCode, TDateTime ADestDate, int AReadCount,
                               TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest301004", "301004", TReqType::rtSise, AStockCode, std::move(AResponseEvent)),
      FDestDate(ADestDate),
      FReadCount(AReadCount) {
    // Replaces the base value of -1 while the request is under way. ProcessResponse later
    // overwrites it with the result of DoneNextReqId.
    FNextReqId = 1;
}

// The market falls back to 0 here, not to 1 as in the quote requests, and 16 is not changed to 11.
TInputList TRequest301004::InputFields() const {
    return {Text("jongcode", FStockCode),
            Byte("janggubun", JangCodeOf(FStockCode, 0)),
            Text("searchdate", DateText(FDestDate)),
            Byte("daygubun", 1),
            Byte("querygubun", 0),
            Long("bpquery", 1)};
}

TRequest313001::TRequest313001(const std::string& AStockCode, TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest313001", "313001", TReqType::rtOrder, AStockCode, std::move(AResponseEvent)) {}

TInputList TRequest313001::InputFields() const {
    // Uses the market code as it is, without the change from 16 to 11 that QuoteJang makes.
    return {Byte("jang", JangCodeOf(FStockCode, 1)), Text("jongcode", FStockCode)};
}

// ---- charts, indices, signals, screening ----

TRequest401001::TRequest401001(const std::string& AStockCode, TDateTime AEndDate, int AReadCount,
                               TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest401001", "401001", TReqType::rtChart, AStockCode, std::move(AResponseEvent)),
      FEndDate(AEndDate),
      FReadCount(AReadCount) {}

// The code is sent with six zeros in front: "123456" goes as "000000123456". The start date stays
// 0, so the span is given by the end date and the number of rows to read.
TInputList TRequest401001::InputFields() const {
    return {Long("janggubun", JangCodeOf(FStockCode, 1)),
            Text("jongcode", "000000" + FStockCode),
            Long("linkgb", 0),
            Long("startdate", 0),
            Text("enddate", DateText(FEndDate)),
            Long("readcount", FReadCount)};
}

// The opening, high and low prices are numbers, but lastjuka, volume and money are texts, so a
// reader must convert those before calculating with them.
void TRequest401001::BuildResponse() {
    static const TFieldList row = {
        {"OutBlock1", "basedate", F::fkText},  {"OutBlock1", "startjuka", F::fkFloat},
        {"OutBlock1", "highjuka", F::fkFloat}, {"OutBlock1", "lowjuka", F::fkFloat},
        {"OutBlock1", "lastjuka", F::fkText},  {"OutBlock1", "volume", F::fkText},
        {"OutBlock1", "money", F::fkText},     {"OutBlock1", "mgubun", F::fkText},
        {"OutBlock1", "rateprice", F::fkText}, {"OutBlock1", "ratevol", F::fkText}};
    FRespJO["#"] = FStockCode;
    TJson& rows = ArrayOf(FRespJO, "+");
    for (TJson& r : ReadRows("OutBlock1", row)) rows.push_back(std::move(r));
}

TRequest306107::TRequest306107(TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest306107", "306107", TReqType::rtChart, "", std::move(AResponseEvent)) {}

TInputList TRequest306107::InputFields() const {
    return {Long("readcount", 1), Long("stkcode", 6)};
}

// Uses the key "+" without a "#", since the answer belongs to no single stock.
void TRequest306107::BuildResponse() {
    TJson& rows = ArrayOf(FRespJO, "+");
    for (TJson& r : ReadRows("OutBlock1", {{"OutBlock1", "basedate", F::fkText},
                                           {"OutBlock1", "basetime", F::fkText},
                                           {"OutBlock1", "techvalue", F::fkLong}}))
        rows.push_back(std::move(r));
}

TRequest311003::TRequest311003(TStockMarketType AStockMarketType, TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest311003", "311003", TReqType::rtIndex, "", std::move(AResponseEvent)),
      FStockMarketType(AStockMarketType) {}

TInputList TRequest311003::InputFields() const {
    // The byte is the enum's own number, so the values of TStockMarketType are part of what the
    // library receives and cannot be renumbered freely.
    return {Byte("janggubun", static_cast<int>(FStockMarketType))};
}

void TRequest311003::BuildResponse() {
    // The rows are read and kept by index code; nothing in the program reads them yet.
    TJson& rows = FRespJO["+"];
    // Here "+" holds an object and not an array, unlike in the other requests. A code that comes
    // twice keeps its later row, and an answer without rows leaves an empty object instead of
    // null.
    rows = TJson::object();
    for (TJson& r : ReadRows("OutBlock1", {{"OutBlock1", "upname", F::fkText},
                                           {"OutBlock1", "jisu", F::fkFloat},
                                           {"OutBlock1", "debi", F::fkFloat},
                                           {"OutBlock1", "debipercent", F::fkFloat},
                                           {"OutBlock1", "upcode", F::fkText}})) {
        // The key is read before the row moves into the object: the other order reads a moved-from row.
        const std::string key = r["upcode"].get<std::string>();
        rows[key] = std::move(r);
    }
}

TRequest701001::TRequest701001(TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest701001", "701001", TReqType::rtIndex, "", std::move(AResponseEvent)) {}

TInputList TRequest701001::InputFields() const {
    return {Byte("dummy", 0)};
}

// Same shape as the answer of TRequest311003, but keyed by jisucode and with the rate under
// another field name.
void TRequest701001::BuildResponse() {
    TJson& rows = FRespJO["+"];
    rows = TJson::object();
    for (TJson& r : ReadRows("OutBlock1", {{"OutBlock1", "jisuname", F::fkText},
                                           {"OutBlock1", "jisu", F::fkFloat},
                                           {"OutBlock1", "debi", F::fkFloat},
                                           {"OutBlock1", "debirate", F::fkFloat},
                                           {"OutBlock1", "jisucode", F::fkText}})) {
        // The key is read before the row moves into the object: the other order reads a moved-from row.
        const std::string key = r["jisucode"].get<std::string>();
        rows[key] = std::move(r);
    }
}

TRequest325001::TRequest325001(TStockMarketType AStockMarketType, TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest325001", "325001", TReqType::rtIndex, "", std::move(AResponseEvent)),
      FStockMarketType(AStockMarketType) {}

// Today is worked out whenever the list is built, so a request still waiting at midnight goes out
// with the new date. The account queries differ: their date is fixed when the request is made.
TInputList TRequest325001::InputFields() const {
    return {Long("stkcode", static_cast<int>(FStockMarketType)), Text("stddate", DateText(Today()))};
}

void TRequest325001::BuildResponse() {
    // The answer does not name its market, so the request's own market type is stored under "*" to
    // let a callback used for several markets tell them apart.
    FRespJO["*"] = static_cast<int>(FStockMarketType);
    TFieldList row;
    for (const char* f : {"medosu", "medogum", "mesusu", "mesugum", "sunmesusu", "sunmesugum"})
        row.push_back({"OutBlock1", f, F::fkLong});
    TJson& rows = ArrayOf(FRespJO, "+");
    for (TJson& r : ReadRows("OutBlock1", row)) rows.push_back(std::move(r));
}

TRequest308005::TRequest308005(int ASignalType, const std::string& AStockCode,
                               TRequestResponseEvent AResponseEvent)
    : TDSORequest("TRequest308005", "308005", TReqType::rtTodayPick, AStockCode, std::move(AResponseEvent)),
      FSignalType(ASignalType) {}

// The signal type travels in the field named "dummy", so that value is a real input despite the
// field's name.
TInputList TRequest308005::InputFields() const {
    return {Long("dummy", FSignalType), Text("shtcode", FStockCode)};
}

// Groups the signals by stock code instead of listing them under "+": each code is a key of the
// response with an array of its rows. Three rows of which two belong to one stock give two keys,
// with arrays of two and one.
void TRequest308005::BuildResponse() {
    static const TFieldList row = {
        {"OutBlock2", "jongname", F::fkText},  {"OutBlock2", "basedate", F::fkText},
        {"OutBlock2", "fighttime", F::fkText}, {"OutBlock2", "fightjuka", F::fkLong},
        {"OutBlock2", "curjuka", F::fkLong},   {"OutBlock2", "selldate", F::fkText},
        {"OutBlock2", "selltime", F::fkText},  {"OutBlock2", "selljuka", F::fkLong},
        {"OutBlock2", "timeunit", F::fkText},  {"OutBlock2", "signal", F::fkText},
        {"OutBlock2", "selltype", F::fkText},  {"OutBlock2", "sellrate", F::fkFloat},
        {"OutBlock2", "currate", F::fkFloat},  {"OutBlock2", "rightgb", F::fkText},
        {"OutBlock2", "rightdt", F::fkText}};
    // Const, so the rows are copied and stay complete for the count in the log line below. Reading
    // jongname from a const row relies on ReadRows having set every listed key.
    const TJson rows = ReadRows("OutBlock2", row);
    for (const TJson& r : rows) {
        const std::string code = VuzizuLib().GetStockCode(r["jongname"].get<std::string>());
        TJson o = {{"#", code}};
        for (auto it = r.begin(); it != r.end(); ++it) o[it.key()] = *it;
        // ArrayOf is called anew for every row, as the code may differ and a new key may be added
        // to the response each time. It appends when the stock has been seen before.
        ArrayOf(FRespJO, code).push_back(std::move(o));
    }
    MyDebug().DebugOutput("--------------> 매매시그널 수신|유형=%d|Count=%d",
                          {FSignalType, static_cast<int>(rows.size())}, false, true, "부지주");
}

namespace {

// The 24 inputs that both screening requests send after their own. They are names in InBlock1 and
// at the same time the keys under which FReqJO holds the values.
const std::vector<const char*>& CommonScreeningInputs() {
    static const std::vector<const char*> l = {
        "isfilter", "curjuka_ck", "curjuka",  "curjuka_cb", "volume_ck", "volume",  "volume_cb", "money_ck",
        "money_gb", "money",      "money_cb", "rate_ck",    "rate",      "rate_cb", "choice_ck", "choice",
        "except1",  "except2",    "except3",  "except4",    "except5",   "except6", "trend1",    "trend2"};
    return l;
}

// Builds entries of one block and one kind. Only the pointers are kept, so the names must be
// literals or otherwise outlive the list.
TFieldList Fields(const char* ABlock, TFieldKind AKind, std::initializer_list<const char*> ANames) {
    TFieldList l;
    for (const char* n : ANames) l.push_back({ABlock, n, AKind});
    return l;
}

// Joins the parts in the given order. That allows a block whose columns change kind from one to
// the next to be written in the order of its fields.
TFieldList Join(std::initializer_list<TFieldList> AParts) {
    TFieldList l;
    for (const TFieldList& p : AParts) l.insert(l.end(), p.begin(), p.end());
    return l;
}

}  // namespace

TRequest336200::TRequest336200(int ATradeLogicIndex, int ASignalVolume, const TJson& AReqJO,
                               TRequestResponseEvent AResponseEvent)
    : TRequest336200("TRequest336200", "336200", ATradeLogicIndex, ASignalVolume, AReqJO,
                     std::move(AResponseEvent)) {}

// TRequest336203 comes through here too. FTradeLogicIndex and FSignalVolume stay with the request
// and are not sent, so requests that differ only in them have equal Inputs; each keeps its own
// values for its callback.
TRequest336200::TRequest336200(const char* AClassName, const char* ADSOId, int ATradeLogicIndex,
                               int ASignalVolume, const TJson& AReqJO, TRequestResponseEvent AResponseEvent)
    : TDSORequest(AClassName, ADSOId, TReqType::rtOrder, "", std::move(AResponseEvent)),
      FTradeLogicIndex(ATradeLogicIndex),
      FSignalVolume(ASignalVolume) {
    // Anything but an object leaves FReqJO as the empty object, so the lookups in InputFields
    // always have an object to read from.
    if (AReqJO.is_object()) FReqJO = AReqJO;
}

// The hook by which the two screening requests differ on the input side; Block1Fields and
// Block2Fields do the same for the answer. The list is static, so the returned reference stays
// valid.
const std::vector<const char*>& TRequest336200::OwnInputs() const {
    static const std::vector<const char*> l = {"gubunprofit", "gubunvol", "gubunvol2", "gubunprofit2"};
    return l;
}

const TFieldList& TRequest336200::Block1Fields() const {
    static const TFieldList l = {{"OutBlock1", "next", F::fkLong},
                                 {"OutBlock1", "accymn1", F::fkText},
                                 {"OutBlock1", "accymn2", F::fkText},
                                 {"OutBlock1", "querytime", F::fkText}};
    return l;
}

// Built once, from runs of columns of the same kind. The kind given here decides how the library
// is asked for the value, so a column moved to another run is read as another type.
const TFieldList& TRequest336200::Block2Fields() const {
    static const TFieldList l = Join({
        Fields("OutBlock2", F::fkText, {"jongname"}),
        Fields("OutBlock2", F::fkLong, {"curjuka"}),
        Fields("OutBlock2", F::fkFloat, {"rate", "volume"}),
        Fields("OutBlock2", F::fkLong, {"saleN", "saleY"}),
        Fields("OutBlock2", F::fkFloat, {"saleR"}),
        Fields("OutBlock2", F::fkLong, {"profite3", "profite1"}),
        Fields("OutBlock2", F::fkFloat, {"profitrate", "profitn1", "profitn2"}),
        Fields("OutBlock2", F::fkLong, {"ki", "fore", "tu", "kigem"}),
        Fields("OutBlock2", F::fkFloat,
               {"ki2", "fore2", "tu2", "kigem2", "loanratedec5", "loanratedec20", "shellshortrate"}),
        Fields("OutBlock2", F::fkText, {"trend"}),
        Fields("OutBlock2", F::fkLong, {"techvalue", "start", "high", "low", "std"}),
    });
    return l;
}

// Starts with condnum and conds, then the class's own inputs, then the common ones: 2 + 4 + 24
// gives 30 fields here, and 2 + 1 + 24 gives 27 for TRequest336203. Apart from conds all of them
// go as long values, so FReqJO should hold whole numbers.
TInputList TRequest336200::InputFields() const {
    TInputList in = {Long("condnum", JO::I(FReqJO, "condnum")), Text("conds", JO::S(FReqJO, "conds"))};
    for (const char* f : OwnInputs()) in.push_back(Long(f, JO::I(FReqJO, f)));
    for (const char* f : CommonScreeningInputs()) in.push_back(Long(f, JO::I(FReqJO, f)));
    return in;
}

// Shared with TRequest336203, whose overrides supply other columns. Both blocks are stored as
// arrays of rows under their block names, also when a block has one row or none.
void TRequest336200::BuildResponse() {
    TJson& b1 = ArrayOf(FRespJO, "OutBlock1");
    for (TJson& r : ReadRows("OutBlock1", Block1Fields())) b1.push_back(std::move(r));
    // Fetched only when the first array is finished, because adding this key may move the values
    // already in the response and b1 is not used after it.
    TJson& b2 = ArrayOf(FRespJO, "OutBlock2");
    for (TJson& r : ReadRows("OutBlock2", Block2Fields())) b2.push_back(std::move(r));
}

TRequest336203::TRequest336203(int ATradeLogicIndex, int ASignalVolume, const TJson& AReqJO,
                               TRequestResponseEvent AResponseEvent)
    : TRequest336200("TRequest336203", "336203", ATradeLogicIndex, ASignalVolume, AReqJO,
                     std::move(AResponseEvent)) {}

// Replaces the four inputs of the base class by a single one; the common inputs are added by the
// inherited InputFields.
const std::vector<const char*>& TRequest336203::OwnInputs() const {
    static const std::vector<const char*> l = {"gubunym"};
    return l;
}

const TFieldList& TRequest336203::Block1Fields() const {
    static const TFieldList l = {{"OutBlock1", "next", F::fkLong}, {"OutBlock1", "querytime", F::fkText}};
    return l;
}

// Shares the first and last columns with the base list but reads more figures in between, all as
// floats. The field names must match the block of this DSO, since FDSOId goes along with every
// read.
const TFieldList& TRequest336203::Block2Fields() const {
    static const TFieldList l = Join({
        Fields("OutBlock2", F::fkText, {"jongname"}),
        Fields("OutBlock2", F::fkLong, {"curjuka"}),
        Fields("OutBlock2", F::fkFloat,
               {"rate", "volume", "sichong", "per", "pbr", "salesaddrate", "sprofitaddrate", "epsaddrate",
                "sprofitrate", "roe", "roa", "dividendrate", "currentratio", "debtrate", "sprofitsurplus",
                "pprofitsurplus", "puredeptrate", "interestrate"}),
        Fields("OutBlock2", F::fkLong, {"start", "high", "low", "std"}),
    });
    return l;
}

// ---- the queue's operations ----

void TRequests::RequestOrder(const std::string& AAccId, const std::string& AAccPwd,
                             const std::string& AStockCode, const std::string& AMemeGubun,
                             TOrderReqType AOrderReqType, int APrice, int AQty, TMoneyType AMoneyType,
                             const std::string& ALoanDateText, TRequestResponseEvent AResponseEvent) {
    // The money type is tested first, so a cash order of any type, a modification included,
    // becomes a TRequestOrder. Only credit orders are split further by type. The constructors take
    // the stock code before the account and the password, all plain strings, so a swapped pair
    // would compile.
    if (AMoneyType == TMoneyType::mCash) {
        Request(std::make_unique<TRequestOrder>(AStockCode, AAccId, AAccPwd, AMemeGubun, AOrderReqType,
                                                APrice, AQty, std::move(AResponseEvent)));
    } else if (AOrderReqType == TOrderReqType::ortMesu) {
        Request(std::make_unique<TRequest101001>(AStockCode, AAccId, AAccPwd, AMemeGubun, AOrderReqType,
                                                 APrice, AQty, std::move(AResponseEvent)));
    } else if (AOrderReqType == TOrderReqType::ortMedo) {
        // The only branch that passes on ALoanDateText; in the others it is ignored.
        Request(std::make_unique<TRequest101002>(AStockCode, AAccId, AAccPwd, AMemeGubun, AOrderReqType,
                                                 APrice, AQty, ALoanDateText, std::move(AResponseEvent)));
    } else {
        // A credit modification has no order of its own: the screen hears so instead of waiting.
        auto r = std::make_unique<TRequest101001>(AStockCode, AAccId, AAccPwd, AMemeGubun, AOrderReqType,
                                                  APrice, AQty, std::move(AResponseEvent));
        MyDebug().DebugOutput("주문 불가|신용 정정|StockCode=%s|Price=%d|Qty=%d", {AStockCode, APrice, AQty},
                              true, true, "주문");
        // The failure is delivered after this call has returned, so the caller gets its callback
        // in the same way as for a sent order and not in the middle of its own code.
        FailRequestLater(std::move(r), kReqErrFailed, "신용주문은 이 화면에서 정정할 수 없습니다.",
                         TOrderOutcome::ooRefused);
    }
}

void TRequests::RequestModifyOrder(const std::string& AAccId, const std::string& AAccPwd,
                                   const std::string& AStockCode, const std::string& AMemeGubun,
                                   int AOrgOrderNo, int AOrderPrice, int AOrderQty,
                                   TRequestResponseEvent AResponseEvent) {
    // The stock code moves to the front here, as the order constructors expect it. Price and
    // quantity are both int, so their order deserves the same care.
    Request(std::make_unique<TRequestModifyOrder>(AStockCode, AAccId, AAccPwd, AMemeGubun, AOrgOrderNo,
                                                  AOrderPrice, AOrderQty, std::move(AResponseEvent)));
}

void TRequests::RequestCancelOrder(const std::string& AAccId, const std::string& AAccPwd,
                                   const std::string& AStockCode, int AOrgOrderNo,
                                   TRequestResponseEvent AResponseEvent) {
    // Needs neither price nor quantity, as the class fills those places itself.
    Request(std::make_unique<TRequestCancelOrder>(AStockCode, AAccId, AAccPwd, AOrgOrderNo,
                                                  std::move(AResponseEvent)));
}

void TRequests::Request215001(const std::string& AAcnt_aid, const std::string& APasswd, bool AIsCredit,
                              const std::string& AJong_code, TRequestResponseEvent AResponseEvent) {
    // The credit flag becomes the text "01" or "00", and the last byte is always 0. The market is
    // looked up at this moment and stored in the request, so it does not change while the request
    // waits.
    Request(std::make_unique<TRequest215001>(AAcnt_aid, APasswd, AJong_code, AIsCredit ? "01" : "00",
                                             static_cast<uint8_t>(JangCodeOf(AJong_code, 0)), 0,
                                             std::move(AResponseEvent)));
}

void TRequests::Request202021(const std::string& AAccId, const std::string& AAccPwd, bool AIncludeFree,
                              TRequestResponseEvent AResponseEvent) {
    Request(std::make_unique<TRequest202021>(AAccId, AAccPwd, AIncludeFree, std::move(AResponseEvent)));
}

void TRequests::Request201001(const std::string& AAccId, const std::string& AAccPwd,
                              const std::string& AItemCode, int AOrderNo,
                              TRequestResponseEvent AResponseEvent) {
    // Asks about one order of one stock for the current date. With AOrderNo at 0 no row is singled
    // out and the whole answer is read.
    Request(std::make_unique<TRequest201001>(AAccId, AAccPwd, Today(), 0, 0, AItemCode, nullptr, AOrderNo,
                                             std::move(AResponseEvent)));
}

void TRequests::Request201001(const std::string& AAccId, const std::string& AAccPwd, const TJson* AReqJO,
                              TRequestResponseEvent AResponseEvent) {
    // Names no stock and no order, so every row of the answer is kept. AReqJO may be null; its
    // content is copied into the request.
    Request(std::make_unique<TRequest201001>(AAccId, AAccPwd, Today(), 0, 0, "", AReqJO, 0,
                                             std::move(AResponseEvent)));
}

void TRequests::Request210016(const std::string& AAccId, const std::string& AAccPwd, uint8_t AOrderGubun,
                              uint8_t ASearchGubun, const std::string& AStockCode, TDateTime AQDate,
                              int ATargetOrderNo, const TJson* AReqJO, TRequestResponseEvent AResponseEvent) {
    // The fullest of the three overloads; both others end here, so a change to how the request is
    // built belongs in this one.
    Request(std::make_unique<TRequest210016>(AAccId, AAccPwd, AOrderGubun, ASearchGubun, AStockCode, AQDate,
                                             ATargetOrderNo, AReqJO, std::move(AResponseEvent)));
}

void TRequests::Request210016(const std::string& AAccId, const std::string& AAccPwd, TDateTime AQDate,
                              const TJson* AReqJO, TRequestResponseEvent AResponseEvent) {
    // The stock comes from the key "ic" of the JSON, or is empty without a JSON. No order is
    // singled out, so the response will have no "<<".
    const std::string code = AReqJO ? JO::S(*AReqJO, "ic") : std::string();
    Request210016(AAccId, AAccPwd, 0, 0, code, AQDate, 0, AReqJO, std::move(AResponseEvent));
}

void TRequests::Request210016(const std::string& AAccId, const std::string& AAccPwd, const TJson* AReqJO,
                              TRequestResponseEvent AResponseEvent) {
    Request210016(AAccId, AAccPwd, Today(), AReqJO, std::move(AResponseEvent));
}

void TRequests::Request210006(const std::string& AAccId, const std::string& AAccPwd,
                              TRequestResponseEvent AResponseEvent) {
    Request(std::make_unique<TRequest210006>(AAccId, AAccPwd, std::move(AResponseEvent)));
}

void TRequests::Request201007(const std::string& AAccId, TDateTime ADestDate, const std::string& AQryTp,
                              const std::string& AStockCode, TRequestResponseEvent AResponseEvent) {
    Request(
        std::make_unique<TRequest201007>(AAccId, ADestDate, AQryTp, AStockCode, std::move(AResponseEvent)));
}

void TRequests::Request205020(const std::string& AAccId, const std::string& AAccPwd, TDateTime AStartDate,
                              TDateTime AEndDate, TRequestResponseEvent AResponseEvent) {
    Request(
        std::make_unique<TRequest205020>(AAccId, AAccPwd, AStartDate, AEndDate, std::move(AResponseEvent)));
}

void TRequests::Request300001(const std::string& AStockCode, const std::string& AOutFlag,
                              const std::string& ATSFlag, TRequestResponseEvent AResponseEvent) {
    Request(std::make_unique<TRequest300001>(AStockCode, AOutFlag, ATSFlag, std::move(AResponseEvent)));
}

void TRequests::Request300002(const std::string& AStockCode, const std::string& AOutFlag,
                              const std::string& ATSFlag, TRequestResponseEvent AResponseEvent) {
    Request(std::make_unique<TRequest300002>(AStockCode, AOutFlag, ATSFlag, std::move(AResponseEvent)));
}

void TRequests::Request300008(const std::string& AStockCode, bool AIsFirstCall,
                              TRequestResponseEvent AResponseEvent) {
    Request(std::make_unique<TRequest300008>(AStockCode, AIsFirstCall, std::move(AResponseEvent)));
}

void TRequests::Request309002(const std::string& AJongcodelist, TRequestResponseEvent AResponseEvent) {
    Request(std::make_unique<TRequest309002>(AJongcodelist, std::move(AResponseEvent)));
}

void TRequests::Request301004(const std::string& AStockCode, TDateTime ADate, int AReadCount,
                              TRequestResponseEvent AResponseEvent) {
    Request(std::make_unique<TRequest301004>(AStockCode, ADate, AReadCount, std::move(AResponseEvent)));
}

void TRequests::Request313001(const std::string& AStockCode, TRequestResponseEvent AResponseEvent) {
    Request(std::make_unique<TRequest313001>(AStockCode, std::move(AResponseEvent)));
}

void TRequests::Request401001(const std::string& AStockCode, TDateTime AEndDate, int AReadCount,
                              TRequestResponseEvent AResponseEvent) {
    Request(std::make_unique<TRequest401001>(AStockCode, AEndDate, AReadCount, std::move(AResponseEvent)));
}

void TRequests::Request306107(TRequestResponseEvent AResponseEvent) {
    Request(std::make_unique<TRequest306107>(std::move(AResponseEvent)));
}

void TRequests::Request311003(TRequestResponseEvent AResponseEvent) {
    // One request per market, so the callback runs twice, once for each. The first request must
    // take a copy of the callback; were it moved here, the second would be left without a usable
    // one.
    Request(std::make_unique<TRequest311003>(TStockMarketType::smKospi, AResponseEvent));
    Request(std::make_unique<TRequest311003>(TStockMarketType::smKosdaq, std::move(AResponseEvent)));
}

void TRequests::Request701001() {
    // Passes no callback, so the answer is read into the response and nobody is told.
    Request(std::make_unique<TRequest701001>(nullptr));
}

void TRequests::Request325001(TStockMarketType AStockMarketType, TRequestResponseEvent AResponseEvent) {
    Request(std::make_unique<TRequest325001>(AStockMarketType, std::move(AResponseEvent)));
}

void TRequests::Request308005(int ASignalType, const std::string& AStockCode,
                              TRequestResponseEvent AResponseEvent) {
    Request(std::make_unique<TRequest308005>(ASignalType, AStockCode, std::move(AResponseEvent)));
}

void TRequests::Request336200(int ATradeLogicIndex, int ASignalVolume, const TJson& AReqJO,
                              TRequestResponseEvent AResponseEvent) {
    // The JSON is copied by the constructor, so the caller may change or free its own as soon as
    // this returns.
    Request(
        std::make_unique<TRequest336200>(ATradeLogicIndex, ASignalVolume, AReqJO, std::move(AResponseEvent)));
}

void TRequests::Request336203(int ATradeLogicIndex, int ASignalVolume, const TJson& AReqJO,
                              TRequestResponseEvent AResponseEvent) {
    Request(
        std::make_unique<TRequest336203>(ATradeLogicIndex, ASignalVolume, AReqJO, std::move(AResponseEvent)));
}

}  // namespace varnok::vuzizu
