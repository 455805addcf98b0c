/*
 * Holds one stock's records behind a recursive lock: getters hand out copies, setters and the
 * Update methods change the records, and the tests work out their answers from them on each call.
 * Whole records come in as JSON in a full, a simple and a compact form, each reader relying on the
 * element order of its writer, or are copied from another item. Ticks pass through UpdateCheData
 * into the current candle, the last day candle and the day candle collection. Moving averages are
 * not kept here but reached through a weak link into DayMAItems. Methods call one another with the
 * lock held, so it has to stay recursive.
 */
#include "datastore/StockItem.h"

#include <cmath>

#include "datastore/BlackList.h"
#include "foundation/JAForm.h"
#include "foundation/MessageManager.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/RecordUtil.h"

namespace varnok {

namespace {

using TGuard = std::lock_guard<std::recursive_mutex>;

// The element at a position of a record's array form, or null when the array is shorter. An element
// that is neither an array nor null raises the JSON type error.
const TJson& NestedArrayAt(const TJson& AJA, size_t APos) {
    // A static null lets the function return a reference in both cases; any other result points
    // into AJA and lives only as long as AJA does.
    static const TJson kNull;
    if (AJA.size() <= APos) return kNull;
    const TJson& e = AJA[APos];
    if (!e.is_null() && !e.is_array())
        throw EJsonConversion(std::string("JSON: cannot read ") + e.type_name() + " as an array");
    return e;
}

// "005930" gives 5930; an empty code, one with a character other than a digit, or one longer than
// nine characters gives 0. The limit of nine digits keeps the value within int.
int CodeValue(const std::string& ACode) {
    if (ACode.empty() || ACode.size() > 9) return 0;
    int value = 0;
    for (char ch : ACode) {
        if (ch < '0' || ch > '9') return 0;
        value = value * 10 + (ch - '0');
    }
    return value;
}

// Unix seconds of today's midnight, as the Unix-day fields hold them.
uint32_t TodayUnix() {
    // Whole days since the epoch times 86400: day 20000 gives 1728000000.
    return static_cast<uint32_t>(std::trunc((Today() - kUnixEpochSerial) * 86400.0));
}

// Compares byte by byte. The casts are needed because tolower is undefined for negative values
// other than EOF, and the bytes of Korean text are negative where char is signed.
bool SameTextIgnoringCase(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i) {
        const auto a = static_cast<unsigned char>(A[i]);
        const auto b = static_cast<unsigned char>(B[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// Tells where the price stands against the level: for a level of 1000, a price of 1050 gives
// cvGreat, 1000 gives cvInCandle and 950 gives cvLess. Zero or less on either side means there is
// nothing to compare. The test for equality is exact, which works for whole int32 prices because
// double holds them without rounding.
TCandleValueType CompareLevel(double ALevel, double APrice) {
    if (ALevel <= 0 || APrice <= 0) return TCandleValueType::cvNone;
    if (ALevel < APrice) return TCandleValueType::cvGreat;
    if (ALevel == APrice) return TCandleValueType::cvInCandle;
    return TCandleValueType::cvLess;
}

}  // namespace

TStockItem::TStockItem(const std::string& AStockCode, TStockItems* AOwner)
    : FOwner(AOwner), FCreateCode(AStockCode) {
    FStockData.Clear();
    FStockData.S = AStockCode;
    FStockExtra.Clear();
    // An item created without a code gets no link here and none later, as DayMAItem looks up by
    // the creation code too.
    if (!AStockCode.empty()) FDayMAItem = DayMAItems().Item(AStockCode);
    FFinanceDataYear.Clear();
    FFinanceDataQuarter.Clear();
    FTimeStamp = Now();
    FStockCodeValue = CodeValue(AStockCode);
}

// Runs the callback with the lock held, so several reads and writes count as one step for other
// threads. The callback may call the item's own methods, since the lock is recursive.
void TStockItem::IterLock(const TIterLock& AIterLock) {
    if (!AIterLock) return;
    TGuard g(FLock);
    AIterLock(*this);
}

// ------------------------------------------------------------------------------------------ fields

std::string TStockItem::StockCode() const {
    TGuard g(FLock);
    return FStockData.S;
}

std::string TStockItem::StockName() const {
    TGuard g(FLock);
    return FStockData.N;
}

void TStockItem::SetStockName(const std::string& AValue) {
    TGuard g(FLock);
    FStockData.N = AValue;
}

// The copy stays consistent while other threads update the item. Reading, changing and writing
// back with SetStockData is not one step; use IterLock when no update may fall in between.
TStockData TStockItem::StockData() const {
    TGuard g(FLock);
    return FStockData;
}

void TStockItem::SetStockData(const TStockData& AValue) {
    TGuard g(FLock);
    FStockData = AValue;
}

TCandle TStockItem::Candle() const {
    TGuard g(FLock);
    return FStockData.Candle();
}

void TStockItem::SetCandle(const TCandle& AValue) {
    TGuard g(FLock);
    FStockData.SetCandle(AValue);
    // Moves forward only: a valid candle with an older time still replaces the current candle but
    // leaves FLastCheDate as it was.
    if (AValue.IsValid() && AValue.T > FLastCheDate) FLastCheDate = AValue.T;
}

// Each use yields a getter that copies the field out under the lock and a setter that replaces it
// whole. The setters announce nothing: SetStockFinanceData is silent where UpdateStockFinanceData
// may send a message. The second macro does the same for small values, taken by value.
#define VARNOK_STOCK_FIELD(Type, Name, Field)        \
    Type TStockItem::Name() const {                  \
        TGuard g(FLock);                             \
        return Field;                                \
    }                                                \
    void TStockItem::Set##Name(const Type& AValue) { \
        TGuard g(FLock);                             \
        Field = AValue;                              \
    }

VARNOK_STOCK_FIELD(TStockExtra, StockExtra, FStockExtra)
VARNOK_STOCK_FIELD(TNewHighPriceData, NewHighPriceData, FNewHighPriceData)
VARNOK_STOCK_FIELD(TGoldenCrossData, GoldenCrossData, FGoldenCrossData)
VARNOK_STOCK_FIELD(TDeadCrossData, DeadCrossData, FDeadCrossData)
VARNOK_STOCK_FIELD(TSPData, SPData, FSPData)
VARNOK_STOCK_FIELD(TStockScoreData, StockScoreData, FStockScoreData)
VARNOK_STOCK_FIELD(TStockFinanceData, StockFinanceData, FStockFinanceData)
#undef VARNOK_STOCK_FIELD

#define VARNOK_STOCK_VALUE(Type, Name, Field) \
    Type TStockItem::Name() const {           \
        TGuard g(FLock);                      \
        return Field;                         \
    }                                         \
    void TStockItem::Set##Name(Type AValue) { \
        TGuard g(FLock);                      \
        Field = AValue;                       \
    }

VARNOK_STOCK_VALUE(TDateTime, TimeStamp, FTimeStamp)
VARNOK_STOCK_VALUE(TDateTime, TRTimeStamp, FTRTimeStamp)
VARNOK_STOCK_VALUE(double, VolAvg10, FVolAvg10)
VARNOK_STOCK_VALUE(TDate, VolAvg10Date, FVolAvg10Date)
VARNOK_STOCK_VALUE(int, MarketCapTopRankIdx, FMarketCapTopRankIdx)
#undef VARNOK_STOCK_VALUE

TFinanceData TStockItem::FinanceDataYear() const {
    TGuard g(FLock);
    return FFinanceDataYear;
}

TFinanceData TStockItem::FinanceDataQuarter() const {
    TGuard g(FLock);
    return FFinanceDataQuarter;
}

// The link is weak, so this item does not keep the moving averages alive; the returned pointer
// does while the caller holds it. When Find gives null the link stays empty and the next call
// looks again.
std::shared_ptr<TDayMAItem> TStockItem::DayMAItem() const {
    TGuard g(FLock);
    auto item = FDayMAItem.lock();
    if ((!item || item->IsDetached()) && !FCreateCode.empty()) {
        // The store dropped the item (a removal from the server); a later one for the code takes over.
        item = DayMAItems().Find(FCreateCode);
        FDayMAItem = item;
    }
    return item;
}

void TStockItem::SetDayMAItem(const std::shared_ptr<TDayMAItem>& AValue) {
    TGuard g(FLock);
    FDayMAItem = AValue;
}

TDate TStockItem::LastValidCandleDate() const {
    TGuard g(FLock);
    return FStockData.LastValidCandleDate();
}

TDate TStockItem::LastCheDate() const {
    TGuard g(FLock);
    return FLastCheDate;
}

// ---------------------------------------------------------------------------------------- readings

bool TStockItem::IsDataValid() const {
    // A positive SP is the sign of usable data here; FromJA and FromSimpleJA stamp the time by the
    // same test.
    TGuard g(FLock);
    return FStockData.SP > 0;
}

bool TStockItem::IsETF() const {
    TGuard g(FLock);
    return FStockData.IE;
}

void TStockItem::SetIsETF(bool AValue) {
    TGuard g(FLock);
    FStockData.IE = AValue;
}

bool TStockItem::IsManaged() const {
    TGuard g(FLock);
    return FStockData.IM;
}

bool TStockItem::IsSuspended() const {
    TGuard g(FLock);
    return FStockData.IH;
}

bool TStockItem::IsPrior() const {
    TGuard g(FLock);
    return FStockData.IP;
}

bool TStockItem::IsSPAC() const {
    TGuard g(FLock);
    return FStockData.IC;
}

bool TStockItem::IsETP() const {
    TGuard g(FLock);
    return FStockExtra.ETPType != 0;
}

int TStockItem::ETPType() const {
    TGuard g(FLock);
    return FStockExtra.ETPType;
}

TStockState TStockItem::StockState() const {
    TGuard g(FLock);
    return FStockExtra.StockState();
}

// Words are joined by a comma without a space, in fixed order: IH and IM together give
// "거래정지,관리종목". With nothing to report the text is empty.
std::string TStockItem::StockStateText() const {
    TGuard g(FLock);
    std::string text;
    const auto add = [&text](const std::string& AWord) {
        if (!text.empty()) text += ",";
        text += AWord;
    };
    if (FStockData.IH) add("거래정지");
    if (FStockData.IM) add("관리종목");
    if (StockState() != TStockState::ssNone) add(StockStateToStr(StockState()));
    return text;
}

bool TStockItem::IsWarnStockState() const {
    return StockState() != TStockState::ssNone;
}

// The strictest of the three filters: any stock state other than ssNone rules the stock out.
bool TStockItem::IsNormalStock() const {
    TGuard g(FLock);
    const auto& d = FStockData;
    return !d.N.empty() && !IsETP() && !d.IE && !d.IP && !d.IC && !d.IM && !d.IH &&
           StockState() == TStockState::ssNone;
}

// Leaves IM, IH and the stock state out of account, so a managed or suspended stock still passes.
// ToCompactJA writes only stocks that pass this filter.
bool TStockItem::IsNormalStockEx() const {
    TGuard g(FLock);
    const auto& d = FStockData;
    return !d.N.empty() && !d.IE && !IsETP() && !d.IC && !d.IP;
}

// Differs from IsNormalStock in the stock state alone: only ssCleanUp rules the stock out, any
// other state stays in the ranking.
bool TStockItem::IsNormalStockForRanking() const {
    TGuard g(FLock);
    const auto& d = FStockData;
    return !d.N.empty() && !d.IE && !IsETP() && !d.IC && !d.IP && !d.IM && !d.IH &&
           StockState() != TStockState::ssCleanUp;
}

bool TStockItem::IsKospi() const {
    TGuard g(FLock);
    return FStockData.MT == TMarketType::mtKOSPI;
}

bool TStockItem::IsKosdaq() const {
    TGuard g(FLock);
    return FStockData.MT == TMarketType::mtKOSDAQ;
}

uint64_t TStockItem::MarketCapFull() const {
    TGuard g(FLock);
    // SP stands in while the candle has no close yet. With CS 5000 and a price of 20000 the full
    // figure is 5000 * 1000 * 20000 = 100000000000, which MarketCap gives as 1000 and
    // MarketCapMillion as 100000.
    const int64_t price = FStockData.Candle().C != 0 ? FStockData.Candle().C : FStockData.SP;
    // unsigned arithmetic: an absurd figure wraps around instead of failing
    return static_cast<uint64_t>(FStockExtra.CS) * 1000u * static_cast<uint64_t>(price);
}

uint64_t TStockItem::MarketCap() const {
    // Whole-number division drops the remainder, so a figure below 100000000 gives 0.
    return MarketCapFull() / 100000000u;
}

uint64_t TStockItem::MarketCapMillion() const {
    return MarketCapFull() / 1000000u;
}

// -------------------------------------------------------------------------------------- JSON forms

void TStockItem::ToJA(TJson& AJA) const {
    if (!recordutil::CanAppend(AJA)) return;
    TGuard g(FLock);
    // The order is the format: FromJA expects the stock data at positions 0 to 12 and the nested
    // records at 13 to 20. The empty array below holds position 15, so that the records after it
    // keep their places. A new record belongs at the end.
    FStockData.ToJA(AJA);
    AJA.push_back(FNewHighPriceData.ToJA());
    AJA.push_back(FStockExtra.ToJA());
    AJA.push_back(TJson::array());  // the yearly finance data is not written
    AJA.push_back(FSPData.ToJA());
    AJA.push_back(FGoldenCrossData.ToJA());
    AJA.push_back(FStockFinanceData.ToJA());
    AJA.push_back(FDeadCrossData.ToJA());
    AJA.push_back(FStockScoreData.ToJA());
}

TJson TStockItem::ToJA() const {
    return NewJA(*this, &TStockItem::ToJA);
}

std::string TStockItem::ToJson() const {
    return JsonToText(ToJA());
}

void TStockItem::FromJA(const TJson& AJA) {
    // Anything but an array leaves the item untouched.
    if (!AJA.is_array()) return;
    TGuard g(FLock);
    FStockData.Clear();
    // With fewer than 13 elements the stock data stays cleared instead of being read in part.
    if (AJA.size() >= 13) FStockData.FromJA(AJA);
    // A position past the end reaches the record as null, so forms that end early can be read. An
    // element of a wrong type raises the error at its turn, when the records before it have
    // already been replaced.
    FNewHighPriceData.FromJA(NestedArrayAt(AJA, 13));
    FStockExtra.FromJA(NestedArrayAt(AJA, 14));
    FFinanceDataYear.FromJA(NestedArrayAt(AJA, 15));
    FSPData.FromJA(NestedArrayAt(AJA, 16));
    FGoldenCrossData.FromJA(NestedArrayAt(AJA, 17));
    FStockFinanceData.FromJA(NestedArrayAt(AJA, 18));
    FDeadCrossData.FromJA(NestedArrayAt(AJA, 19));
    FStockScoreData.FromJA(NestedArrayAt(AJA, 20));
    CheckLogConsecutiveLoss();
    // Without a positive SP the old time stamp stays, so the stamp tells when usable data last
    // came in.
    if (FStockData.SP > 0) FTimeStamp = Now();
}

void TStockItem::ToSimpleJA(TJson& AJA) const {
    if (!recordutil::CanAppend(AJA)) return;
    TGuard g(FLock);
    // Six nested arrays, read back by position in FromSimpleJA. The last two records go out in
    // their full form, so their reader is FromJA, not FromSimpleJA.
    AJA.push_back(FStockData.ToSimpleJA());
    AJA.push_back(FStockExtra.ToSimpleJA());
    AJA.push_back(FSPData.ToSimpleJA());
    AJA.push_back(FStockFinanceData.ToSimpleJA());
    AJA.push_back(FNewHighPriceData.ToJA());
    AJA.push_back(FStockScoreData.ToJA());
}

TJson TStockItem::ToSimpleJA() const {
    return NewJA(*this, &TStockItem::ToSimpleJA);
}

std::string TStockItem::ToSimpleJson() const {
    return JsonToText(ToSimpleJA());
}

void TStockItem::FromSimpleJA(const TJson& AJA) {
    if (!AJA.is_array()) return;
    TGuard g(FLock);
    // Everything the simple form carries is reset first, so a short array leaves no older values
    // behind. The finance data and both cross records are not part of this form and keep what they
    // hold.
    FStockData.Clear();
    FStockExtra.Clear();
    FSPData = TSPData{};
    FStockFinanceData = TStockFinanceData{};
    FNewHighPriceData = TNewHighPriceData{};
    FStockScoreData = TStockScoreData{};
    if (AJA.size() > 0) FStockData.FromSimpleJA(NestedArrayAt(AJA, 0));
    if (AJA.size() > 1) FStockExtra.FromSimpleJA(NestedArrayAt(AJA, 1));
    FSPData.FromSimpleJA(NestedArrayAt(AJA, 2));
    FStockFinanceData.FromSimpleJA(NestedArrayAt(AJA, 3));
    FNewHighPriceData.FromJA(NestedArrayAt(AJA, 4));
    FStockScoreData.FromJA(NestedArrayAt(AJA, 5));
    if (FStockData.SP > 0) FTimeStamp = Now();
}

void TStockItem::ToCompactJA(TJson& AJA) const {
    if (!recordutil::CanAppend(AJA)) return;
    TGuard g(FLock);
    // A stock that fails the filter adds nothing, so a caller building a list gets no gap for it.
    if (IsNormalStockEx()) AJA.push_back(FStockData.ToCompactJA());
}

TJson TStockItem::ToCompactJA() const {
    return NewJA(*this, &TStockItem::ToCompactJA);
}

std::string TStockItem::ToCompactJson() const {
    return JsonToText(ToCompactJA());
}

void TStockItem::FromCompactJA(const TJson& AJA) {
    if (!AJA.is_array()) return;
    TGuard g(FLock);
    FStockData.Clear();
    // A list element is [code]; the item's own compact form nests it once more: [[code]].
    if (!AJA.empty()) FStockData.FromCompactJA(AJA[0].is_array() ? AJA[0] : AJA);
    // Stamped whatever SP holds, unlike in the other two readers.
    FTimeStamp = Now();
}

// -------------------------------------------------------------------------------- moving averages

double TStockItem::GetMA(int APeriod) const {
    // The local pointer keeps the averages alive during the call even if the store drops them
    // meanwhile. 0 stands for no average, and CompareMADownTo takes it that way.
    const auto ma = DayMAItem();
    return ma ? ma->GetLastMA(APeriod) : 0.0;
}

double TStockItem::GetPrevMA(int APeriod) const {
    const auto ma = DayMAItem();
    return ma ? ma->GetPrevMA(APeriod) : 0.0;
}

TMAValue TStockItem::GetLastMA(int APeriod, int ALastIndex) const {
    const auto ma = DayMAItem();
    return ma ? ma->GetLastMA(APeriod, ALastIndex) : TMAValue{};
}

// --------------------------------------------------------------------------- candle position tests

TCandleValueType TStockItem::CompareMADownTo(int APeriod, int32_t TCandle::*ALow) const {
    // ALow picks the lower edge of the range, whose upper edge is the high. With a high of 1050
    // and a lower edge of 1000, an average of 1100 gives cvLess, 980 gives cvGreat and 1020 gives
    // cvInCandle; an average right on an edge counts as inside. Without a positive SP or an
    // average the answer is cvNone.
    TGuard g(FLock);
    if (FStockData.SP <= 0 || !DayMAItem()) return TCandleValueType::cvNone;
    const double ma = GetMA(APeriod);
    if (ma <= 0) return TCandleValueType::cvNone;
    const TCandle& c = FStockData.Candle();
    if (ma > c.H) return TCandleValueType::cvLess;
    if (ma < c.*ALow) return TCandleValueType::cvGreat;
    return TCandleValueType::cvInCandle;
}

TCandleValueType TStockItem::CompareMA(int APeriod) const {
    return CompareMADownTo(APeriod, &TCandle::L);
}

// With the open as lower edge, an average inside the lower part of the candle counts as passed:
// for low 1000, open 1020, high 1050 and an average of 1010 this gives cvGreat, while CompareMA
// gives cvInCandle.
TCandleValueType TStockItem::CompareOpenPriceMA(int APeriod) const {
    return CompareMADownTo(APeriod, &TCandle::O);
}

TCandleValueType TStockItem::NewHighType(int32_t AHigh, uint32_t AHighDateU) const {
    TGuard g(FLock);
    const TCandle& c = FStockData.Candle();
    if (!c.IsValid()) return TCandleValueType::cvNone;
    // A high dated today may come from today's candle itself, so it is measured against the
    // candle's high; an older one is measured against the close. For a level of 1000, a high of
    // 1000 and a close of 980, the answer is cvInCandle if the level is dated today and cvLess if
    // not.
    const int32_t price = AHighDateU == TodayUnix() ? c.H : c.C;
    return CompareLevel(AHigh, price);
}

TCandleValueType TStockItem::GetW26Type() const {
    // Held across the call so that the level, its date and the candle belong to the same state.
    TGuard g(FLock);
    return NewHighType(FNewHighPriceData.W26, FNewHighPriceData.W26DateU);
}

TCandleValueType TStockItem::GetW52Type() const {
    TGuard g(FLock);
    return NewHighType(FNewHighPriceData.W52, FNewHighPriceData.W52DateU);
}

TCandleValueType TStockItem::GetW260Type() const {
    TGuard g(FLock);
    return NewHighType(FNewHighPriceData.W260, FNewHighPriceData.W260DateU);
}

TCandleValueType TStockItem::ComparePrevHighPrice() const {
    TGuard g(FLock);
    // Without a valid previous day there is no high to compare with.
    if (!FPrevDayCandle.IsValid()) return TCandleValueType::cvNone;
    return FStockData.Candle().GetCandleValueType(FPrevDayCandle.H);
}

// Reaching the level is enough; it need not be exceeded.
bool TStockItem::IsW26NewHighPrice() const {
    const auto t = GetW26Type();
    return t == TCandleValueType::cvInCandle || t == TCandleValueType::cvGreat;
}

bool TStockItem::IsW52NewHighPrice() const {
    const auto t = GetW52Type();
    return t == TCandleValueType::cvInCandle || t == TCandleValueType::cvGreat;
}

// Gives where the close lies between W52Low and the high, as a fraction and not a percentage: low
// 1000, high 2000 and close 1500 give 0.5. If the high is dated today, the candle's own high is
// the top of the range. The result is not limited to 1: a close of 2200 above an older high of
// 2000 gives 1.2. An empty or negative range gives 0.
double TStockItem::GetW52Ratio() const {
    TGuard g(FLock);
    const TCandle& c = FStockData.Candle();
    const auto& h = FNewHighPriceData;
    const double range = h.W52DateU != TodayUnix() ? static_cast<double>(h.W52) - h.W52Low
                                                   : static_cast<double>(c.H) - h.W52Low;
    return range > 0 ? (static_cast<double>(c.C) - h.W52Low) / range : 0.0;
}

// --------------------------------------------------------------------------------- candle geometry

bool TStockItem::IsCandleUp() const {
    TGuard g(FLock);
    return FStockData.Candle().IsUp();
}

int TStockItem::CandleTop() const {
    TGuard g(FLock);
    return FStockData.Candle().H;
}

int TStockItem::CandleHeightWithTail() const {
    TGuard g(FLock);
    return FStockData.Candle().H - FStockData.Candle().L;
}

// The body runs between open and close. For a rising candle with open 1000, high 1080, low 980 and
// close 1050, the top is 1050, the body 50, the lower tail 20 and the upper tail 30.
int TStockItem::CandleBodyTop() const {
    TGuard g(FLock);
    const TCandle& c = FStockData.Candle();
    return c.IsUp() ? c.C : c.O;
}

int TStockItem::CandleBodyHeight() const {
    TGuard g(FLock);
    const TCandle& c = FStockData.Candle();
    // Subtracting the lower end from the upper keeps the height from going negative. If open and
    // close are equal, both branches give 0.
    return c.IsUp() ? c.C - c.O : c.O - c.C;
}

int TStockItem::CandleBottomTail() const {
    TGuard g(FLock);
    const TCandle& c = FStockData.Candle();
    return c.IsUp() ? c.O - c.L : c.C - c.L;
}

int TStockItem::CandleTopTailHeight() const {
    TGuard g(FLock);
    return FStockData.Candle().H - CandleBodyTop();
}

double TStockItem::CandleTopTailPercent() const {
    TGuard g(FLock);
    const int height = CandleHeightWithTail();
    // Share of the upper tail in the whole candle: a tail of 30 in a height of 100 gives 30. A
    // candle whose high equals its low gives 0 instead of a division by zero.
    return height > 0 ? static_cast<double>(CandleTopTailHeight()) / height * 100.0 : 0.0;
}

// Measured from SP, not from the open: an SP of 1000 and a body top of 1050 give 5.
double TStockItem::CandleBodyTopChnagePercnt() const {
    return ChangeRatePercnt(CandleBodyTop());
}

double TStockItem::CandleTopTailChangeRatePercnt() const {
    return ChangeRatePercnt(CandleTop());
}

bool TStockItem::IsInCandleTail(double AValue) const {
    TGuard g(FLock);
    // The body top itself is outside and the high inside, so a candle without an upper tail
    // contains no value at all.
    return AValue > CandleBodyTop() && AValue <= FStockData.Candle().H;
}

// ------------------------------------------------------------------------------------- change rate

double TStockItem::ChangeRatePercnt() const {
    TGuard g(FLock);
    const double rate = FStockData.ChangeRate();
    // A missing SP is logged, but the record's own rate is returned all the same.
    if (FStockData.SP <= 0)
        MyDebug().DebugOutput("기준가오류|%s|%s|SP=%d|ChangeRate=%.2f",
                              {FStockData.N, FStockData.S, FStockData.SP, rate}, false, true, "_기준가오류");
    return rate;
}

double TStockItem::ChangeRatePercnt(int AValue) const {
    TGuard g(FLock);
    const int32_t sp = FStockData.SP;
    // The cast makes the whole expression floating point; in integers (1050 - 1000) / 1000 would
    // be 0 instead of 0.05.
    return sp <= 0 ? 0.0 : (static_cast<double>(AValue) - sp) / sp * 100.0;
}

// -------------------------------------------------------------------------------------- membership

bool TStockItem::IsStockAmtTopRank(int ATopCount) const {
    // The index counts from 0: for a top count of 10, index 9 is in and 10 is out.
    return MarketCapTopRankIdx() < ATopCount;
}

bool TStockItem::IsBlackListed() const {
    // StockCode gives a copy and releases the item's lock before the list is asked.
    return BlackList().IsBlackListed(StockCode());
}

bool TStockItem::IsIgnoreConsecutiveLossStock() const {
    static const char* const kIndustries[] = {"제약", "의약품", "의료정밀", "의료\u00B7정밀기기"};
    TGuard g(FLock);
    for (const char* name : kIndustries)
        if (SameTextIgnoringCase(FStockExtra.UN, name)) return true;
    return false;
}

// ----------------------------------------------------------------------------------------- updates

void TStockItem::UpdateFinanceData(const TJson& AFinanceDataJA) {
    // An array too short to carry a record is ignored and the stored data stays.
    if (JA::Count(AFinanceDataJA) < 2) return;
    TFinanceData data;
    data.FromJA(AFinanceDataJA);
    UpdateFinanceData(data);
}

void TStockItem::UpdateFinanceData(const TFinanceData& AFinanceData) {
    TGuard g(FLock);
    TFinanceData* target = nullptr;
    if (AFinanceData.PeriodType == TFinanceDataPeriodType::fdQurter)
        target = &FFinanceDataQuarter;
    else if (AFinanceData.PeriodType == TFinanceDataPeriodType::ftYear)
        target = &FFinanceDataYear;
    // A period type that is neither quarterly nor yearly has no place here and is dropped.
    if (!target) return;
    *target = AFinanceData;
    // Runs on the stored copy, because the caller's record is const.
    target->CheckConsecutiveLoss();
}

void TStockItem::UpdateStockFinanceData(const TJson& AStockFinanceDataJA) {
    if (JA::Count(AStockFinanceDataJA) < 11) return;
    TStockFinanceData data;
    data.FromJA(AStockFinanceDataJA);
    UpdateStockFinanceData(data);
}

void TStockItem::UpdateStockFinanceData(const TStockFinanceData& AData) {
    TGuard g(FLock);
    // Has to come before the assignment, after which old and new would no longer differ.
    const bool changed = FStockFinanceData.IsChanged(AData);
    FStockFinanceData = AData;
    if (changed)
        TMessageManager::DefaultManager().SendMessage(this, TMsgStockFinanceDataChanged(FStockData.S));
}

void TStockItem::UpdateGoldenCrossData(const TJson& AGoldenCrossDataJA) {
    TGuard g(FLock);
    FGoldenCrossData.FromJA(AGoldenCrossDataJA);
}

void TStockItem::UpdateDeadCrossData(const TJson& ADeadCrossDataJA) {
    TGuard g(FLock);
    FDeadCrossData.FromJA(ADeadCrossDataJA);
}

// Looks at the yearly data only. FromJA calls it after reading that record, with the lock already
// held.
void TStockItem::CheckLogConsecutiveLoss() {
    TGuard g(FLock);
    if (FFinanceDataYear.IsIsConsecutiveLoss())
        MyDebug().DebugOutput("%s|%s|%s", {FStockData.N, FStockData.S, FFinanceDataYear.ToJson()}, false,
                              true, "재무조회_연속적자");
}

void TStockItem::InitPrices() {
    TGuard g(FLock);
    FStockData.InitPrices();
}

void TStockItem::ClearSPData() {
    TGuard g(FLock);
    FSPData.Clear(FStockData.S);
}

void TStockItem::UpdateCheData(const TNetCheData& ACheData) {
    TGuard g(FLock);
    // A tick of another day is logged but still applied.
    if (DateOf(ACheData.Candle.T) != DateOf(Now()))
        MyDebug().DebugOutput("%s|%s|%s", {FStockData.N, FStockData.S, ACheData.ToJson()}, false, true,
                              "체결시간_오류");
    FStockData.SetCandle(ACheData.Candle);
    FLastDayCandle.Update(ACheData.Candle);
    // The collection copies the candle, so this has to follow the update above; in the reverse
    // order the stored candle would lag one tick behind.
    FDayCandles.AddOrUpdate(FLastDayCandle);
}

void TStockItem::AssignServerData(const TStockItem& ASource) {
    if (&ASource == this) return;
    TGuard g(FLock);
    // Both locks are held to the end, so all records come from one state of the source.
    TGuard gs(ASource.FLock);
    // Only the records and their time stamp are taken over. The owner, the creation code, the
    // moving-average link, the day candles, FLastCheDate, the volume average and the rank index
    // stay this item's own.
    FStockData = ASource.FStockData;
    FStockExtra = ASource.FStockExtra;
    FNewHighPriceData = ASource.FNewHighPriceData;
    FSPData = ASource.FSPData;
    FStockFinanceData = ASource.FStockFinanceData;
    FStockScoreData = ASource.FStockScoreData;
    FFinanceDataYear = ASource.FFinanceDataYear;
    FFinanceDataQuarter = ASource.FFinanceDataQuarter;
    FGoldenCrossData = ASource.FGoldenCrossData;
    FDeadCrossData = ASource.FDeadCrossData;
    FTimeStamp = ASource.FTimeStamp;
}

}  // namespace varnok
