/*
 * Decodes the real-time records the comm agent host delivers and hands the results to whichever
 * event slots are assigned. The constructor registers the manager as the host's receiver; from
 * then on ProcessResponse picks a handler by the record's real type. Ticks go out as a fresh value
 * per record, order book records are written into the book held by the hoga manager, and market
 * status records raise an event only when the status changes. The three order records become JSON
 * notices, and each of them also asks the request manager for refresh requests before its event is
 * raised.
 */
#include "broker/kyobo/RealDataMan.h"

#include <utility>
#include <vector>

#include "broker/kyobo/KyoboHelper.h"
#include "broker/kyobo/KyoboTypes.h"
#include "broker/kyobo/KyoboUtils.h"
#include "broker/kyobo/Request.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"

namespace varnok::kyobo {

TRealDataMan& RealDataMan() {
    return ContextOwned<TRealDataMan>();
}

namespace {

// The layout read by ProcessMarketStatus: one leading byte, a 3-byte code at offset 1 and a
// 128-byte title at offset 4, so 1 + 3 + 128 = 132. The offsets there and this size have to change
// together.
constexpr size_t kS31Size = 132;
constexpr char kCrLf[] = "\r\n";

int64_t IntOf(const std::string& AText) {
    return ReadInteger(TrimBytes(AText));
}

// The lines joined by single blanks, trimmed: the form the log takes.
std::string LogLine(const std::vector<std::string>& ALines) {
    // Only the ends are trimmed, so the four blanks that open a detail line survive between two
    // lines but go when that line comes first, as when an accepted order has an unknown TR_CODE.
    std::string text;
    for (const std::string& line : ALines) text += (text.empty() ? "" : " ") + line;
    return std::string(TrimBytes(text));
}

// Each line ended by CR LF: the form the notice carries.
std::string NoticeLines(const std::vector<std::string>& ALines) {
    std::string text;
    for (const std::string& line : ALines) text += line + kCrLf;
    return text;
}

// The event id travels inside the notice as well as in the handler's argument, so a notice passed
// on alone still tells its kind. The readable text, where there is one, goes under "ms"; "msg"
// stays empty.
TJson NewNotice(int AEventId) {
    return TJson{{"_E", AEventId}, {"msg", ""}};
}

}  // namespace

TRealDataMan::TRealDataMan() {
    CustomCommAgent().SetRealDataReceiver(this);
}

TRealDataMan::~TRealDataMan() {
    // Set before anything else is taken down, so that a record arriving during the teardown is
    // dropped at the top of ProcessResponse.
    FIsDestroying = true;
    ClearHandlers();
    // Looks up a host that already exists rather than calling CustomCommAgent(), and does nothing
    // when there is none. Without the reset the host would keep a pointer to a destroyed receiver.
    if (TCustomCommAgent* host = ContextExisting<TCustomCommAgent>()) host->SetRealDataReceiver(nullptr);
}

// Each slot is tested before it is called, so after this the records are still decoded, logged and
// followed by refresh requests, just without an event.
void TRealDataMan::ClearHandlers() {
    OnRealDataEvent = nullptr;
    OnRealDataChekyeol = nullptr;
    OnHogaLinesChange = nullptr;
    OnMarketStatusChanged = nullptr;
    OnRealDataOrderRequest = nullptr;
}

void TRealDataMan::StartDefaultRealCodes() {
    CustomCommAgent().StartDefaultRealCodes();
}

void TRealDataMan::ProcessResponse(const std::string& AStockCode, int ARealType,
                                   const std::string& ARealData) {
    if (FIsDestroying || ARealData.empty()) return;
    switch (ARealType) {
        case kRealTypeS00:
            ProcessTick(AStockCode, ARealData);
            break;
        case kRealTypeS01:
            ProcessHoga(AStockCode, ARealData);
            break;
        case kRealTypeS23:
            (void)ReadRecord<TMytag_auto_S23>(ARealData);
            break;
        case kRealTypeS24:
            (void)ReadRecord<TMytag_auto_S24>(ARealData);
            break;
        case kRealTypeS28:
            MyDebug().DebugOutput(
                "%s.ProcessRealS28|%s",
                {"TRealDataMan", JsonToText(RecordToJson(ReadRecord<TMytag_auto_S28>(ARealData)))}, true);
            break;
        case kRealS31:
            ProcessMarketStatus(ARealData);
            break;
        case kRealTypeS40:
            ProcessAccepted(ARealData);
            break;
        case kRealTypeS42:
            ProcessExecuted(ARealData);
            break;
        case kRealTypeS43:
            ProcessConfirmed(ARealData);
            break;
        default:
            break;
    }
}

void TRealDataMan::ProcessTick(const std::string& AStockCode, const std::string& AData) {
    const auto r = ReadRecord<TMyKXS3>(AData);
    TChekyeol tick;
    tick.TimeGb = r.timegb;
    const int64_t jang = IntOf(r.janggb);
    // Anything other than 1 or 2 counts as predicted here, while ChekyeolType below keeps unknown
    // values apart: 0 gives jgbPredict with ctPredictGeneral, 3 gives jgbPredict with ctNone.
    tick.JangGb = jang == 1 ? TJangGb::jgbReal : jang == 2 ? TJangGb::jgbExtra : TJangGb::jgbPredict;
    tick.SetCheTime(r.chetime);
    tick.SetSign(r.sign);
    // Each figure set through Update comes with its own marker field, which supplies the sign; the
    // volumes and the amount further down have no marker and are assigned directly.
    auto sign = [](const std::string& AMarker) { return TUtils::GetSignType(AMarker); };
    tick.Price.Update(sign(r.priceclr), r.price);
    tick.Change.Update(sign(r.changeclr), r.change);
    tick.Drate.Update(sign(r.drateclr), r.drate);
    tick.OfferHo1.Update(sign(r.offerho1clr), r.offerho1);
    tick.BidHo1.Update(sign(r.bidho1clr), r.bidho1);
    tick.Open.Update(sign(r.openclr), r.open);
    tick.High.Update(sign(r.highclr), r.high);
    tick.Low.Update(sign(r.lowclr), r.low);
    tick.CVolume.Update(sign(r.cvolumeclr), r.cvolume);
    tick.WAvrg.Update(sign(r.w_avrgclr), r.w_avrg);
    tick.CPower.Update(sign(r.cpowerclr), r.cpower);
    tick.VolDrate.Update(sign(r.voldrateclr), r.voldrate);
    tick.BidPower.Update(sign(r.bidpowerclr), r.bidpower);
    // The day's volume and amount overflow 32 bits on busy stocks: they stay 64-bit.
    tick.Volume = r.volume;
    tick.Value = r.value;
    tick.OfferVol1 = r.offerrem1;
    tick.BidVol1 = r.bidrem1;
    tick.CGubun = TKyoboHelper::GetChekyeolGB(r.cgubun);
    // The field read as janggb tells which kind of tick it is; an unknown kind is none.
    tick.ChekyeolType = jang == 0   ? TChekyeolType::ctPredictGeneral
                        : jang == 1 ? TChekyeolType::ctReal
                        : jang == 2 ? TChekyeolType::ctExtChekyeol
                                    : TChekyeolType::ctNone;
    tick.IsProcessed = false;
    // The tick is a local of this call, so a handler that needs it later must copy it.
    if (OnRealDataChekyeol) OnRealDataChekyeol(AStockCode, tick);
}

void TRealDataMan::ProcessHoga(const std::string& AStockCode, const std::string& AData) {
    const auto r = ReadRecord<TMyKXH1>(AData);
    const std::shared_ptr<THogaLines> book = HogaMan().HogaLines(AStockCode);
    // Without a book for the stock the record is dropped and no event is raised.
    if (!book) return;
    book->Data.ItemCode = AStockCode;
    book->Data.TimeStamp = Now();
    book->Data.TotalVolSell = r.totofferrem;
    book->Data.TotalVolChangeSell = r.totpreoffercha;
    book->Data.TotalVolBuy = r.totbidrem;
    book->Data.TotalVolChangeBuy = r.totprebidcha;
    book->Data.OvertimeTotalVolSell = r.tmofferrem;
    book->Data.OvertimeTotalVolBuy = r.tmbidrem;
    double time = 0;
    // TimeStamp above is the local clock, this is the time the record states. An unreadable one
    // becomes 0 rather than leaving the previous record's time in the book.
    book->Data.Time = TUtils::TryTimeOfDay(r.time, time) ? time : 0;
    // The smaller count protects both sides: a record of 10 levels with a book of 5 lines fills
    // indexes 0 to 4. Lines beyond the record's levels are not touched.
    const int levels = std::min<int>(static_cast<int>(r.hogainfo.size()), book->MaxHogaLines());
    for (int i = 0; i < levels; ++i) {
        const TMyHogaInfo& level = r.hogainfo[static_cast<size_t>(i)];
        book->Update(THogaLineType::htSell, i, level.offerho, 0, level.offerrem, level.preoffercha);
        book->Update(THogaLineType::htBuy, i, level.bidho, 0, level.bidrem, level.prebidcha);
    }
    // Raised once, after the totals and all the levels are written, so the handler does not see a
    // half-updated book.
    if (OnHogaLinesChange) OnHogaLinesChange(book);
}

TMarketStatusEx TRealDataMan::MarketStatusOf(const std::string& ACode, const std::string& ATitle) {
    static const struct {
        const char* Code;
        const char* Title;
        TMarketStatusEx Status;
    } kTable[] = {
        {"A00", "장시작 되었습니다.", TMarketStatusEx::msOpen},
        {"P25", "장마감 10분 전입니다.", TMarketStatusEx::msDongsiHoga},
        {"P00", "장마감 되었습니다.", TMarketStatusEx::msClose},
        {"A51", "시간외단일가매매가 개시되었습니다.", TMarketStatusEx::msClose2},
        {"A52", "시간외단일가매매가 종료되었습니다.", TMarketStatusEx::msCloseDay},
    };
    for (const auto& row : kTable) {
        // Code and title must both match, the title only as a prefix, so whatever follows it in
        // the 128-byte field is ignored. The comparison is byte by byte: A00 with a differently
        // worded title gives msNone.
        if (ACode == row.Code && ATitle.rfind(row.Title, 0) == 0) return row.Status;
    }
    return TMarketStatusEx::msNone;
}

void TRealDataMan::ProcessMarketStatus(const std::string& AData) {
    // Brings the record to exactly 132 bytes so the fixed offsets below stay in range: 100 bytes
    // get 32 NULs appended, and anything past 132 is cut off.
    std::string record(kS31Size, '\0');
    record.replace(0, std::min(kS31Size, AData.size()), AData, 0, std::min(kS31Size, AData.size()));
    const std::string code = FieldText(record, 1, 3);
    const std::string title = FieldText(record, 4, 128);
    const TMarketStatusEx status = MarketStatusOf(code, title);
    MyDebug().DebugOutput("교보|장운영상태|RealData=%s|Status=%s|Title=%s|장상태=%s(%d)",
                          {FieldText(record, 0, kS31Size), code, title,
                           TMarketStatusExHelper::ToString(status), static_cast<int>(status)},
                          false, true, "장상태");
    // The log line above is written for every record, but an unrecognised or repeated status stops
    // here. The new status is stored before the event, so a repeat arriving from within a handler
    // is not announced again.
    if (status == TMarketStatusEx::msNone || status == FMarketStatus) return;
    FMarketStatus = status;
    if (OnMarketStatusChanged) OnMarketStatusChanged(status);
}

void TRealDataMan::ProcessAccepted(const std::string& AData) {
    const auto r = ReadRecord<TMyNoneExecuted>(AData);
    const std::string code(TrimBytes(TCustomCommAgent::GetShortCode(r.itms_code)));
    const std::string orderNo = r.ODER_ID;
    const int64_t price = IntOf(r.ASPR_PRC);
    const int64_t qty = IntOf(r.ASPR_QNTY);

    std::vector<std::string> lines;
    if (r.TR_CODE == "TCHODR10001")
        lines.push_back("[실시간 확인창] -> 신규 주문이 접수되었습니다.");
    else if (r.TR_CODE == "TCHODR10002")
        lines.push_back("[실시간 확인창] -> 정정 주문이 접수되었습니다.");
    else if (r.TR_CODE == "TCHODR10003")
        lines.push_back("[실시간 확인창] -> 취소 주문이 접수되었습니다.");
    lines.push_back(Format("    종목명:[%s] 종목코드 : [%s]   주문번호 : [%s]", {"", code, orderNo}));
    lines.push_back(
        Format("    수량 : [%.0n]   가격 : [%.0n]", {static_cast<double>(qty), static_cast<double>(price)}));
    MyDebug().DebugOutput(LogLine(lines), true);
    RequestMan().AddRefreshTRs();

    const std::string side = r.SLNG_BYNG_DTCD == "1" ? "s" : r.SLNG_BYNG_DTCD == "2" ? "b" : "";
    std::string ot, oot;
    // The first match wins, by either the transaction code or crct_cncl_dtcd. A new order has its
    // side in "ot" and an empty "oot"; a change or cancel has "m" or "c" in "ot" and the side in
    // "oot". TCHODR10002 with side code 2 and crct_cncl_dtcd 2 gives "m" and "b". With no match
    // both stay empty.
    if (r.TR_CODE == "TCHODR10001" || r.crct_cncl_dtcd == "1") {
        ot = side;
    } else if (r.TR_CODE == "TCHODR10002" || r.crct_cncl_dtcd == "2") {
        ot = "m";
        oot = side;
    } else if (r.TR_CODE == "TCHODR10003" || r.crct_cncl_dtcd == "3") {
        ot = "c";
        oot = side;
    }
    TJson jo = NewNotice(kRealEventAccepted);
    jo["an"] = r.acno;
    jo["#"] = code;
    jo["ot"] = ot;
    jo["oot"] = oot;
    jo["on"] = orderNo;
    jo["op"] = price;
    jo["oq"] = qty;
    jo["oon"] = IntOf(r.OROR_ID);
    jo["st"] = r.MBCM_ODER_TIME;
    // Board id, price code and condition code go out as received; these are the inputs from which
    // the session's NoticeContractType works out the contract type.
    jo["bid"] = r.BORD_ID_CODE;
    jo["atc"] = r.aspr_ptcd;
    jo["ocd"] = r.ASPR_CNDT_CODE;
    jo["cd"] = r.crdt_dtcd;
    if (OnRealDataEvent) OnRealDataEvent(kRealEventAccepted, jo);
    // Only accepted orders raise this second event. It follows the general one and carries the
    // same notice, with the account and short code as separate arguments.
    if (OnRealDataOrderRequest) OnRealDataOrderRequest(r.acno, code, jo);
}

void TRealDataMan::ProcessExecuted(const std::string& AData) {
    const auto r = ReadRecord<TMyEXECUTED>(AData);
    const std::string typeName(OrderTypeName(TUtils::GetOrderType(r.SLNG_BYNG_DTCD)));
    const int64_t orderNo = IntOf(r.ODER_ID);
    const int64_t qty = IntOf(r.cncd_qnty);
    const int64_t price = IntOf(r.CNCD_PRC);
    const std::vector<std::string> lines{
        "[실시간 확인창] -> " + typeName + " 주문이 체결 되었습니다.",
        Format("    종목명:[%s] 종목코드 : [%s]   주문번호 : [%s]", {"", r.itms_code, r.ODER_ID}),
        Format("    수량 : [%d]   가격 : [%d]", {qty, price})};
    MyDebug().DebugOutput(LogLine(lines), true);
    RequestMan().AddRefreshTRs();
    TJson jo = NewNotice(kRealEventExecuted);
    jo["an"] = r.acno;
    jo["#"] = r.itms_code;
    jo["@"] = "";
    // A number here, whereas the accepted and confirmed notices carry "on" as text, so code
    // reading notices has to take both forms.
    jo["on"] = orderNo;
    jo["op"] = price;
    // The executed quantity; the accepted notice puts its ordered quantity under "oq" instead.
    jo["oc"] = qty;
    jo["ms"] = NoticeLines(lines);
    if (OnRealDataEvent) OnRealDataEvent(kRealEventExecuted, jo);
}

void TRealDataMan::ProcessConfirmed(const std::string& AData) {
    const auto r = ReadRecord<TMyHogaProc>(AData);
    // This transaction code ends the work before the refresh requests, the log line and the event.
    if (r.TR_CODE == "TTRODP11301") return;
    std::vector<std::string> lines;
    if (r.TR_CODE == "TTRODP11303")
        lines.push_back("[실시간 확인창] -> IOC 주문이 취소되었습니다.");
    else if (r.TR_CODE == "TTRODP11311")
        lines.push_back("[실시간 확인창] -> 실시간가격제한지정가전환.");
    else if (r.TR_CODE == "TTRODP11321")
        lines.push_back("[실시간 확인창] -> 거부확인.");
    // Stays 0 when the kind is neither 2 nor 3, and the notice is still raised with that id, so
    // handlers must expect it. The kind's line is added to the one chosen by TR_CODE: TTRODP11303
    // with kind 3 gives two lines and kRealEventCanceled.
    int eventId = 0;
    const int64_t kind = IntOf(r.crct_cncl_dtcd);
    if (kind == 2) {
        lines.push_back("-> 정정 주문이 확인 되었습니다.");
        eventId = kRealEventModified;
    } else if (kind == 3) {
        lines.push_back("-> 취소 주문이 확인 되었습니다.");
        eventId = kRealEventCanceled;
    }
    RequestMan().AddRefreshTRs();
    MyDebug().DebugOutput(LogLine(lines), true);
    TJson jo = NewNotice(eventId);
    jo["an"] = r.acno;
    jo["#"] = r.itms_code;
    jo["on"] = r.ODER_ID;
    jo["oon"] = r.OROR_ID;
    jo["op"] = IntOf(r.ASPR_PRC);
    jo["oc"] = IntOf(r.ASPR_QNTY);
    jo["ms"] = NoticeLines(lines);
    if (OnRealDataEvent) OnRealDataEvent(eventId, jo);
}

}  // namespace varnok::kyobo
