/*
 * Holds the market records (candles, stocks, highs and lows, market status and hours) and moves
 * them to and from positional JSON arrays. An element's meaning depends on its index alone, so
 * each reader and its writer have to change together, and longer arrays carry the later fields.
 * Most readers check the element count first; some clear the record before reading, others leave
 * it as it was when the array is too short. The setters compare new values with the old ones
 * before overwriting them, which feeds the change flags and change stamps.
 */
#include "foundation/DataTypes.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/RecordUtil.h"

namespace varnok {

using recordutil::CanAppend;

namespace {

// The text tables are handed to EnumText with an enum value, so their entries have to stay in the
// order of the enum.
const char* const kCandleValueSymbols[] = {"", "▼", "▣", "▲"};
const char* const kMarketKorNames[] = {"", "코스피", "코스닥"};
const char* const kMarketEngNames[] = {"", "KOSPI", "KOSDAQ"};
const char* const kStockStateTexts[] = {"", "정리종목", "과열종목", "경고/위험종목", "투자유의"};
const char* const kMarketTimeTexts[] = {"",     "개장 10분 전",    "개장 5분 전", "장시작 동시호가",
                                        "장중", "장마감 동시호가", "장마감"};

// Booleans travel in the arrays as the numbers 1 and 0, not as JSON true and false.
TJson Flag(bool AValue) {
    return TJson(int32_t{AValue ? 1 : 0});
}

// Whole milliseconds between now and a change stamp lie within [AIntervalMS, AIntervalMS + AMaxIntervalMS].
bool ChangedWithin(TDateTime AStamp, uint32_t AMaxIntervalMS, uint32_t AIntervalMS) {
    // A stamp of 0 means no change was noted; written this way the test turns away NaN as well.
    if (!(AStamp > 0)) return false;
    // The distance is absolute, so a stamp slightly ahead of the clock counts too. With
    // AIntervalMS 500 and AMaxIntervalMS 1000 the answer is true from 500 to 1500 ms; a distance
    // of 0 ms is not reported even when AIntervalMS is 0.
    const int64_t d = std::llabs(DateTimeToMs(Now()) - DateTimeToMs(AStamp));
    return d > 0 && d >= static_cast<int64_t>(AIntervalMS) &&
           d <= static_cast<int64_t>(AIntervalMS) + static_cast<int64_t>(AMaxIntervalMS);
}

// Unix seconds of the date part of a date-time; 0 for a day before 1970 or beyond what 32 bits hold.
uint32_t DateToUnix(TDateTime AValue) {
    const double secs = std::round(recordutil::UnixSeconds(recordutil::SafeDateOf(AValue)));
    // The range is tested while the value is still a double, because converting NaN or an
    // out-of-range double to uint32_t is undefined.
    if (!std::isfinite(secs) || secs < 0 || secs > std::numeric_limits<uint32_t>::max()) return 0;
    return static_cast<uint32_t>(secs);
}

// Drops the seconds since midnight UTC: 100000 % 86400 is 13600, so 100000 becomes 86400.
uint32_t DayStart(uint32_t AUnix) {
    return AUnix - AUnix % 86400;
}

// The divisor is a double, so a time of day survives as a fraction: 129600 gives the epoch serial
// plus 1.5.
TDateTime UnixToDate(uint32_t AUnix) {
    return AUnix / 86400.0 + kUnixEpochSerial;
}

// A time of day (a TTime, date part 0) lies on 1899-12-30, where the zone database gives the zone's
// local mean time of that era (Seoul +08:27:52) instead of the offset the servers use. Such values
// therefore take the offset in force on ADay and keep their 1899-12-30 date in the text.
TJson MarketTimeToJson(TDateTime AValue, TDate ADay) {
    // Values with a date part, negative ones and NaN take the ordinary conversion.
    if (!(AValue >= 0 && AValue < 1)) return DateTimeToJson(AValue);
    // ADay is added only to pick the offset and is taken off again afterwards. At an offset of
    // +09:00, 09:00 becomes 1899-12-30T00:00:00.000Z.
    const TDateTimeParts p = DecodeDateTime(LocalToUtc(ADay + AValue) - ADay);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second, p.MilliSecond);
    return buf;
}

TDateTime MarketTimeFromJson(const TJson& AValue, TDate ADay) {
    if (AValue.is_string()) {
        const auto& s = AValue.get_ref<const std::string&>();
        TDateTime utc = 0;
        // The limit of 2.0 lets only stamps around 1899-12-30 through; full dates fall to
        // JsonToDateTime below. The Z is cut off so that the parsed value is the plain UTC time,
        // which is then shifted by the offset of ADay. Going through whole milliseconds removes
        // the rounding noise left by adding and subtracting the day.
        if (s.size() > 1 && (s.back() == 'Z' || s.back() == 'z') &&
            TryISO8601ToDateTime(s.substr(0, s.size() - 1), utc) && utc < 2.0)
            return MsToDateTime(DateTimeToMs(UtcToLocal(ADay + utc) - ADay));
    }
    return JsonToDateTime(AValue);
}

// A value below 1 has no usable date part, so today's offset is used instead.
TDate ZoneDay(TDate ADate) {
    return ADate >= 1 ? recordutil::SafeDateOf(ADate) : Today();
}

}  // namespace

// ---- texts ---------------------------------------------------------------------------------------

std::string CandleValueTypeToSymbol(TCandleValueType AValue) {
    return EnumText(AValue, kCandleValueSymbols);
}
std::string MarketTypeToKorName(TMarketType AValue) {
    return EnumText(AValue, kMarketKorNames);
}
std::string MarketTypeToStr(TMarketType AValue) {
    return EnumText(AValue, kMarketKorNames);
}
std::string MarketTypeToEngName(TMarketType AValue) {
    return EnumText(AValue, kMarketEngNames);
}
std::string StockStateToStr(TStockState AValue) {
    return EnumText(AValue, kStockStateTexts);
}
bool HasStockState(TStockState AState) {
    return AState != TStockState::ssNone;
}
std::string MarketTimeTypeToStr(TMarketTimeType AValue) {
    return EnumText(AValue, kMarketTimeTexts);
}

// ---- TCandle -------------------------------------------------------------------------------------

TCandle TCandle::Create(TDateTime ADate, int32_t AO, int32_t AH, int32_t AL, int32_t AC, uint64_t AV,
                        uint64_t AM) {
    TCandle c;
    c.T = ADate;
    c.O = AO;
    c.H = AH;
    c.L = AL;
    c.C = AC;
    c.V = AV;
    c.M = AM;
    return c;
}

// Gives a flat candle at AStdPrice without volume. T becomes 0, so IsValid stays false until a
// real candle arrives.
void TCandle::Clear(int32_t AStdPrice) {
    T = 0;
    O = H = L = C = AStdPrice;
    V = M = 0;
}

void TCandle::FromJA(const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    // Too short an array leaves the candle as it was. Otherwise everything is reset first, so with
    // six elements M has its default value and not that of the former candle, and old change
    // stamps are dropped.
    if (n < 6) return;
    *this = TCandle();
    T = JA::DT(AJA, 0);
    O = JA::I(AJA, 1);
    H = JA::I(AJA, 2);
    L = JA::I(AJA, 3);
    C = JA::I(AJA, 4);
    V = JA::U64(AJA, 5);
    if (n >= 7) M = JA::U64(AJA, 6);
}

void TCandle::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(T);
    AJA.push_back(O);
    AJA.push_back(H);
    AJA.push_back(L);
    AJA.push_back(C);
    AJA.push_back(V);
    AJA.push_back(M);
}

int64_t TCandle::UT() const {
    const double secs = std::nearbyint(recordutil::UnixSeconds(T));  // the default mode rounds halves to even
    // The limit lies just under the int64_t maximum of about 9.22e18, which keeps the cast
    // defined; NaN and infinities give 0 too.
    if (!std::isfinite(secs) || std::fabs(secs) >= 9.2e18) return 0;
    return static_cast<int64_t>(secs);
}

// Volume plays no part here; IsValid adds V > 0 and IsValidWithM adds M > 0 on top.
bool TCandle::IsValidForCompositeIndex() const {
    return O > 0 && H > 0 && L > 0 && C > 0 && T > 0 && H >= C && H >= O && O >= L && H >= L;
}

bool TCandle::IsValid() const {
    return IsValidForCompositeIndex() && V > 0;
}

bool TCandle::IsValidWithM() const {
    return IsValid() && M > 0;
}

// A candle whose open equals its close is not up. The body tests below then take O as the top and
// C as the bottom, which are the same price.
bool TCandle::IsUp() const {
    return C > 0 && O < C;
}

// The result tells where the candle lies as seen from the value. With L 100 and H 110, 95 gives
// cvGreat, 115 gives cvLess, and both 100 and 110 give cvInCandle.
TCandleValueType TCandle::GetCandleValueType(double AValue) const {
    if (AValue <= 0) return TCandleValueType::cvNone;
    if (AValue < L) return TCandleValueType::cvGreat;
    if (AValue > H) return TCandleValueType::cvLess;
    return TCandleValueType::cvInCandle;
}

bool TCandle::IsInCandleBody(double AValue) const {
    return IsUp() ? O <= AValue && AValue <= C : C <= AValue && AValue <= O;
}

// Only the body counts, not the high: with O 100, C 105 and H 110, a value of 107 is above the
// body though still inside the candle.
bool TCandle::IsBoyTopGreat(double AValue) const {
    return AValue > (IsUp() ? C : O);
}

// T and the change stamps are left out, so a candle of another time with equal numbers counts as
// unchanged.
bool TCandle::IsChanged(const TCandle& AValue) const {
    return O != AValue.O || H != AValue.H || L != AValue.L || C != AValue.C || V != AValue.V || M != AValue.M;
}

// ---- TDayCandle ----------------------------------------------------------------------------------

void TDayCandle::SetT(uint32_t AValue) {
    // The methods below set FT through here, so it holds the start of a UTC day and IsSame can
    // compare days by plain equality.
    if (AValue != FT) FT = DayStart(AValue);
}

TDate TDayCandle::DT() const {
    return UnixToDate(FT);
}

void TDayCandle::Update(TDate ADate, int32_t AO, int32_t AH, int32_t AL, int32_t AC, uint64_t AV,
                        uint64_t AM) {
    // Both flags have to be worked out before the fields are overwritten. They describe the last
    // Update only: a second call with the same prices clears them, and a change of volume alone
    // sets neither.
    FIsPriceChanged = AO != O || AH != H || AL != L || AC != C;
    FIsCloseChanged = AC != C;
    SetT(DateToUnix(ADate));
    O = AO;
    H = AH;
    L = AL;
    C = AC;
    V = AV;
    M = AM;
}

void TDayCandle::Update(const TCandle& ACandle) {
    Update(ACandle.T, ACandle.O, ACandle.H, ACandle.L, ACandle.C, ACandle.V, ACandle.M);
}

// Goes through Update, so the change flags tell how the copied candle differs from the former one.
// A null pointer leaves everything as it was.
void TDayCandle::Assign(const TDayCandle* ADayCandle) {
    if (!ADayCandle) return;
    const TDayCandle& d = *ADayCandle;
    Update(d.DT(), d.O, d.H, d.L, d.C, d.V, d.M);
}

void TDayCandle::FromChartJA(const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    if (n < 6) return;
    // The first element is in Unix seconds here, while TCandle::FromJA reads a date-time. The
    // change flags are not touched, and with six elements M keeps its former value.
    SetT(JA::U32(AJA, 0));
    O = JA::I(AJA, 1);
    H = JA::I(AJA, 2);
    L = JA::I(AJA, 3);
    C = JA::I(AJA, 4);
    V = JA::U64(AJA, 5);
    if (n >= 7) M = JA::U64(AJA, 6);
    FTimeStamp = Now();
}

void TDayCandle::ToChartJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(int64_t{DayStart(FT)});
    AJA.push_back(O);
    AJA.push_back(H);
    AJA.push_back(L);
    AJA.push_back(C);
    AJA.push_back(V);
    AJA.push_back(M);
}

// Volume and amount are not compared, so a candle that only gained volume is still the same. A
// null pointer is never the same.
bool TDayCandle::IsSame(const TDayCandle* ADayCandle) const {
    return ADayCandle && ADayCandle->O == O && ADayCandle->H == H && ADayCandle->L == L &&
           ADayCandle->C == C && ADayCandle->FT == FT;
}

int64_t TDayCandle::AvgAmt() const {
    // The first cast makes the whole sum a double, so four large prices cannot overflow int32_t.
    // Prices 100, 120, 90 and 110 average 105; a volume of 2000000 then gives 210, in millions.
    const double avg = (static_cast<double>(O) + H + L + C) / 4.0;
    const double amt = avg * (static_cast<double>(V) / 1000000.0);
    if (!std::isfinite(amt)) return 0;
    // Results beyond the int64_t range are held at its limits, since the cast would be undefined
    // there.
    if (std::fabs(amt) >= 9.2233720368547758e18)
        return amt > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(amt);
}

// Percent change from open to close with two decimals: O 300 and C 310 give 3.33. An open of 0 or
// less gives 0, which also avoids dividing by zero.
double TDayCandle::OpenCR() const {
    if (O <= 0) return 0;
    return recordutil::TruncToDigits(static_cast<double>(C - O) / O * 100.0, 2);
}

// ---- TNetCheData ---------------------------------------------------------------------------------

TNetCheData TNetCheData::Create(const std::string& AStockCode, TDateTime ACheTime, int32_t AO, int32_t AH,
                                int32_t AL, int32_t AC, uint64_t AV, uint64_t AM) {
    TNetCheData d;
    d.SC = AStockCode;
    d.Candle = TCandle::Create(ACheTime, AO, AH, AL, AC, AV, AM);
    return d;
}

void TNetCheData::FromJA(const TJson& AJA) {
    // A null leaves the record untouched, whereas any other value clears it, even one that is too
    // short to be read.
    if (AJA.is_null()) return;
    Clear();
    if (JA::Count(AJA) < 2) return;
    try {
        SC = JA::S(AJA, 0);
        Candle.FromJA(JA::Arr(AJA, 1));
    } catch (...) {
        // Clearing again keeps a stock code from staying behind with a candle that could not be
        // read.
        Clear();
    }
}

void TNetCheData::FromJson(const std::string& AJsonText) {
    // Cleared up front, so text that does not hold an array leaves an empty record and not the
    // former one.
    Clear();
    const TJson j = TryParseJson(AJsonText);
    if (j.is_array()) FromJA(j);
}

void TNetCheData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(SC);
    AJA.push_back(Candle.ToJA());
}

// ---- TStockData ----------------------------------------------------------------------------------

void TStockData::Clear() {
    *this = TStockData();
}

void TStockData::SetCandle(const TCandle& ACandle) {
    const TDateTime now = Now();
    // The comparisons need the old candle, so they come before the assignment. An unchanged value
    // gets stamp 0, so setting the same candle again removes the mark that IsVolChanged and
    // IsCloseChanged look for.
    const TDateTime v = ACandle.V != FCandle.V ? now : 0;
    const TDateTime c = ACandle.C != FCandle.C ? now : 0;
    FCandle = ACandle;
    // Written after the copy, which would otherwise leave the stamps that came with ACandle.
    FCandle.VChangeTimeStamp = v;
    FCandle.CChangeTimeStamp = c;
    // A close without a full set of other prices becomes a flat candle without volume: C 5000 with
    // O 0 gives 5000 for all four prices.
    if (FCandle.C > 0 && (FCandle.O <= 0 || FCandle.H <= 0 || FCandle.L <= 0)) {
        FCandle.O = FCandle.H = FCandle.L = FCandle.C;
        FCandle.V = FCandle.M = 0;
    }
    // Tests the candle as it came in, so a filled-up one does not move the date. The date only
    // goes forward; an older candle leaves it alone.
    if (ACandle.IsValid() && FLastValidCandleDate < ACandle.T) FLastValidCandleDate = ACandle.T;
}

// Starts from the base price SP with a flat candle. Its time is 0, so it is not valid and
// FLastValidCandleDate stays.
void TStockData::InitPrices() {
    PC = SP;
    SetCandle(TCandle::Create(0, SP, SP, SP, SP, 0, 0));
}

// Without a close or a base price the change is 0, not the full price. With SP 10000 and a close
// of 10250 it is 250, and ChangeRate gives 2.5.
int32_t TStockData::Change() const {
    return FCandle.C > 0 && SP > 0 ? FCandle.C - SP : 0;
}

double TStockData::ChangeRate() const {
    return SP > 0 ? static_cast<double>(Change()) / SP * 100.0 : 0.0;
}

bool TStockData::IsVolChanged(uint32_t AMaxIntervalMS, uint32_t AIntervalMS) const {
    return ChangedWithin(FCandle.VChangeTimeStamp, AMaxIntervalMS, AIntervalMS);
}

bool TStockData::IsCloseChanged(uint32_t AMaxIntervalMS, uint32_t AIntervalMS) const {
    return ChangedWithin(FCandle.CChangeTimeStamp, AMaxIntervalMS, AIntervalMS);
}

void TStockData::FromJA(const TJson& AJA) {
    Clear();
    // Fewer than 13 elements leave the record cleared; there is no partial form of this array.
    if (JA::Count(AJA) < 13) return;
    try {
        S = JA::S(AJA, 0);
        N = JA::S(AJA, 1);
        // Read straight into FCandle and not through SetCandle, so loading a record neither stamps
        // a change nor sets FLastValidCandleDate.
        FCandle.FromJA(JA::Arr(AJA, 2));
        MT = EnumFromOrdinal<TMarketType>(JA::I64(AJA, 3));
        SP = JA::I(AJA, 4);
        PC = JA::I(AJA, 5);
        UP = JA::I(AJA, 6);
        DP = JA::I(AJA, 7);
        IM = JA::B(AJA, 8);
        IH = JA::B(AJA, 9);
        IP = JA::B(AJA, 10);
        IE = JA::B(AJA, 11);
        IC = JA::B(AJA, 12);
    } catch (...) {
        // a bad element ends the reading; what was read stays
    }
}

void TStockData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(S);
    AJA.push_back(N);
    AJA.push_back(FCandle.ToJA());
    AJA.push_back(int32_t{Ord(MT)});
    AJA.push_back(SP);
    AJA.push_back(PC);
    AJA.push_back(UP);
    AJA.push_back(DP);
    AJA.push_back(Flag(IM));
    AJA.push_back(Flag(IH));
    AJA.push_back(Flag(IP));
    AJA.push_back(Flag(IE));
    AJA.push_back(Flag(IC));
}

// The compact form carries the stock code alone; the other fields end up cleared.
void TStockData::FromCompactJA(const TJson& AJA) {
    Clear();
    try {
        if (JA::Count(AJA) >= 1) S = JA::S(AJA, 0);
    } catch (...) {
        // a stock code that is no text leaves the record cleared
    }
}

void TStockData::ToCompactJA(TJson& AJA) const {
    if (CanAppend(AJA)) AJA.push_back(S);
}

// ---- TStockExtra ---------------------------------------------------------------------------------

void TStockExtra::FromJA(const TJson& AJA) {
    Clear();
    const size_t n = JA::Count(AJA);
    try {
        // Fields are read in groups as the array grows: with four or five elements only CS, FP and
        // UN are taken, because CP, RTS and CDS need six.
        if (n >= 2) {
            CS = JA::I64(AJA, 0);
            FP = JA::I(AJA, 1);
        }
        if (n >= 3) UN = JA::S(AJA, 2);
        if (n >= 6) {
            CP = JA::I64(AJA, 3);
            RTS = JA::D(AJA, 4);
            CDS = JA::D(AJA, 5);
        }
        if (n >= 7) PSP = JA::D(AJA, 6);
        if (n >= 8) SS = JA::I(AJA, 7);
        if (n >= 9) ETPType = JA::I(AJA, 8);
    } catch (...) {
        // a bad element ends the reading; what was read stays
    }
}

// The simple form has no UN and no RTS, so from index 2 on its positions differ from those in
// FromJA. CDS and PSP are read as whole numbers here.
void TStockExtra::FromSimpleJA(const TJson& AJA) {
    Clear();
    const size_t n = JA::Count(AJA);
    try {
        if (n >= 1) CS = JA::I64(AJA, 0);
        if (n >= 2) FP = JA::I(AJA, 1);
        if (n >= 3) CP = JA::I64(AJA, 2);
        if (n >= 4) CDS = static_cast<double>(JA::I64(AJA, 3));
        if (n >= 5) PSP = static_cast<double>(JA::I64(AJA, 4));
        if (n >= 6) SS = JA::I(AJA, 5);
        if (n >= 7) ETPType = JA::I(AJA, 6);
    } catch (...) {
        // a bad element ends the reading; what was read stays
    }
}

void TStockExtra::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(CS);
    AJA.push_back(FP);
    // Holds the place of UN, whose value is not sent, so that CP and the elements after it keep
    // the indexes FromJA expects.
    AJA.push_back("");
    AJA.push_back(CP);
    AJA.push_back(RTS);
    AJA.push_back(CDS);
    AJA.push_back(PSP);
    AJA.push_back(SS);
    AJA.push_back(ETPType);
}

void TStockExtra::ToSimpleJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(CS);
    AJA.push_back(FP);
    AJA.push_back(CP);
    AJA.push_back(CDS);
    AJA.push_back(PSP);
    AJA.push_back(SS);
    AJA.push_back(ETPType);
}

// ---- TNewHighPriceData ---------------------------------------------------------------------------

namespace {

// Ties a price to its day through member pointers, so that reading, writing and comparing can all
// run over one table.
struct THighLowField {
    int32_t TNewHighPriceData::*Price;
    uint32_t TNewHighPriceData::*Day;
    size_t MinCount;  // the array length from which the pair is read
};

// Row order is the array layout: row k, counted from 0, takes elements 2k and 2k + 1. MinCount
// must be at least 2k + 2 and must not fall from one row to the next, because reading stops at the
// first row that is out of reach. A new row belongs at the end, since IsSame counts on the first
// eight.
const THighLowField kHighLowFields[] = {
    {&TNewHighPriceData::W26, &TNewHighPriceData::W26DateU, 4},
    {&TNewHighPriceData::W52, &TNewHighPriceData::W52DateU, 4},
    {&TNewHighPriceData::W26Low, &TNewHighPriceData::W26LowDateU, 8},
    {&TNewHighPriceData::W52Low, &TNewHighPriceData::W52LowDateU, 8},
    {&TNewHighPriceData::D22, &TNewHighPriceData::D22DateU, 16},
    {&TNewHighPriceData::D22Low, &TNewHighPriceData::D22LowDateU, 16},
    {&TNewHighPriceData::D7, &TNewHighPriceData::D7DateU, 16},
    {&TNewHighPriceData::D7Low, &TNewHighPriceData::D7LowDateU, 16},
    {&TNewHighPriceData::W260, &TNewHighPriceData::W260DateU, 18},
};

}  // namespace

void TNewHighPriceData::FromJA(const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    if (n < 4) return;
    size_t i = 0;
    for (const auto& f : kHighLowFields) {
        // An array of 10 elements fills the first four pairs and stops at D22, which needs 16.
        // Pairs that are not reached keep their former values.
        if (n < f.MinCount) break;
        this->*f.Price = JA::I(AJA, i);
        this->*f.Day = JA::U32(AJA, i + 1);
        i += 2;
    }
}

void TNewHighPriceData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    for (const auto& f : kHighLowFields) {
        AJA.push_back(this->*f.Price);
        AJA.push_back(int64_t{this->*f.Day});
    }
}

bool TNewHighPriceData::IsSame(const TNewHighPriceData& AData) const {
    // Covers the rows up to D7Low; W260 takes no part, so records that differ only there count as
    // the same.
    for (size_t i = 0; i < 8; ++i) {
        const auto& f = kHighLowFields[i];
        if (this->*f.Price != AData.*f.Price || this->*f.Day != AData.*f.Day) return false;
    }
    return true;
}

// ---- TMA5x20CrossData ----------------------------------------------------------------------------

void TMA5x20CrossData::FromJA(const TJson& AJA) {
    // Too short an array leaves the former cross data in place.
    if (JA::Count(AJA) < 2) return;
    MA5x20DateU = JA::U32(AJA, 0);
    MA5x20C = JA::I(AJA, 1);
}

void TMA5x20CrossData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(int64_t{MA5x20DateU});
    AJA.push_back(MA5x20C);
}

TDateTime TMA5x20CrossData::MA5x20Date() const {
    return UnixToDate(MA5x20DateU);
}

// ---- TBlackListData ------------------------------------------------------------------------------

void TBlackListData::FromJA(const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    // With three elements StockName keeps its former value. There is no catch here, unlike in the
    // stock readers, so an exception from a bad element reaches the caller.
    if (n < 3) return;
    StockCode = JA::S(AJA, 0);
    Desc = JA::S(AJA, 1);
    TimeStamp = JA::DT(AJA, 2);
    if (n >= 4) StockName = JA::S(AJA, 3);
}

void TBlackListData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(StockCode);
    AJA.push_back(Desc);
    AJA.push_back(TimeStamp);
    AJA.push_back(StockName);
}

// ---- TMarketStatusData ---------------------------------------------------------------------------

void TMarketStatusData::Update(TMarketStatus AMarketStatus, int32_t ADelta, bool AIsRealtime,
                               TTime ABaseTime) {
    // Compared before the fields are overwritten. The base time is left out, here and in IsSame,
    // so a new base time alone is no change.
    FIsChanged = AMarketStatus != FMarketStatus || AIsRealtime != FIsRealtime || ADelta != FDelta;
    FMarketStatus = AMarketStatus;
    FIsRealtime = AIsRealtime;
    FDelta = ADelta;
    FBaseTime = ABaseTime;
}

bool TMarketStatusData::IsSame(const TMarketStatusData& AData) const {
    return FMarketStatus == AData.FMarketStatus && FIsRealtime == AData.FIsRealtime && FDelta == AData.FDelta;
}

void TMarketStatusData::FromJA(const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    if (n < 2) return;
    // All elements are read into locals first and then handed to Update in one go. An exception on
    // the way leaves the record as it was, and FIsChanged is measured against the former status.
    const TMarketStatus status = EnumFromOrdinal<TMarketStatus>(JA::I64(AJA, 0));
    // Only the low byte decides: 1 gives true, 256 gives false.
    const bool realtime = (JA::I64(AJA, 1) & 0xFF) != 0;
    const int32_t delta = n >= 3 ? JA::I(AJA, 2) : 0;
    const TTime baseTime = n >= 4 ? JA::D(AJA, 3) : 0.0;
    Update(status, delta, realtime, baseTime);
}

void TMarketStatusData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(int32_t{Ord(FMarketStatus)});
    AJA.push_back(Flag(FIsRealtime));
    AJA.push_back(FDelta);
    AJA.push_back(FBaseTime);
}

// ---- TMarketTimeData -----------------------------------------------------------------------------

void TMarketTimeData::SetDefault() {
    Date = Today();
    // 1899-12-30 is date part 0, so these are pure times of day: 09:00 and 15:30.
    OpenTime = EncodeDateTime(1899, 12, 30, 9, 0, 0);
    CloseTime = EncodeDateTime(1899, 12, 30, 15, 30, 0);
}

bool TMarketTimeData::IsValid() const {
    // Compared in whole milliseconds, because times that went through conversions can differ in
    // their last bits. An opening at 10:00 passes if the close is not earlier; one at 08:59 does
    // not.
    const int64_t open = DateTimeToMs(OpenTime);
    return open >= DateTimeToMs(EncodeDateTime(1899, 12, 30, 9, 0, 0)) && open <= DateTimeToMs(CloseTime);
}

// Times are fractions of a day, so seconds are divided by 86400. An opening at 09:00 gives 08:00
// here and 08:40 in GetPreOpen20.
TTime TMarketTimeData::GetPreOpen60() const {
    return OpenTime - 3600.0 / 86400.0;
}

TTime TMarketTimeData::GetPreOpen20() const {
    return OpenTime - 1200.0 / 86400.0;
}

// Ten minutes before the close: 15:20 for a close at 15:30.
TTime TMarketTimeData::GetAfterDH() const {
    return CloseTime - 600.0 / 86400.0;
}

void TMarketTimeData::FromJA(const TJson& AJA) {
    if (JA::Count(AJA) < 3) return;
    // Date has to be read first, because its day decides the UTC offset for the two times after
    // it.
    Date = MarketTimeFromJson(JA::At(AJA, 0), Today());
    const TDate day = ZoneDay(Date);
    OpenTime = MarketTimeFromJson(JA::At(AJA, 1), day);
    CloseTime = MarketTimeFromJson(JA::At(AJA, 2), day);
}

void TMarketTimeData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    // The same day as in FromJA, so that the times are read back with the offset they were written
    // with.
    const TDate day = ZoneDay(Date);
    AJA.push_back(MarketTimeToJson(Date, Today()));
    AJA.push_back(MarketTimeToJson(OpenTime, day));
    AJA.push_back(MarketTimeToJson(CloseTime, day));
}

std::string TMarketTimeData::ToJsonText(bool ACompact) const {
    return ACompact ? JsonToText(ToJA()) : JsonToPrettyText(ToJA());
}

}  // namespace varnok
