#pragma once
// Value records of prices and market state, with their positional JSON array forms. The array forms
// are wire and file formats shared with the servers and the cache files: positions and element kinds
// are fixed. Readers check the element count first; a short array never raises.
//
// ToJA(AJA) appends to AJA (a null value becomes an array; anything else that is no array is left
// alone); ToJA() gives a new array; ToJson() gives its compact text.

#include <cstdint>
#include <string>

#include "foundation/Core.h"
#include "foundation/EnumOrdinal.h"
#include "foundation/JAForm.h"
#include "foundation/JsonRW.h"

namespace varnok {

using TDate = TDateTime;
using TTime = TDateTime;

enum class TMarketStatus : uint8_t {
    msNone,
    msBeforeOpen,
    msOpen,
    msDongsiHoga,
    msClose,
    msClose1,
    msClose2,
    msCloseDay
};

enum class TMarketType : uint8_t { mtNone, mtKOSPI, mtKOSDAQ };

enum class TCandleValueType : uint8_t { cvNone, cvLess, cvInCandle, cvGreat };

enum class TStockState : uint8_t { ssNone, ssCleanUp, ssOverHeat, ssWarning, ssAttention };

enum class TMarketTimeType : uint8_t {
    mtUndefined,
    mtPreOpen10,
    mtPreOpen05,
    mtPreDH,
    mtOpen,
    mtAfterDH,
    mtClose,
    mtEtc1,
    mtEtc2,
    mtEtc3,
    mtEtc4
};

template <>
struct TEnumRange<TMarketStatus> {
    static constexpr TMarketStatus None = TMarketStatus::msNone, Last = TMarketStatus::msCloseDay;
};
template <>
struct TEnumRange<TMarketType> {
    static constexpr TMarketType None = TMarketType::mtNone, Last = TMarketType::mtKOSDAQ;
};
template <>
struct TEnumRange<TCandleValueType> {
    static constexpr TCandleValueType None = TCandleValueType::cvNone, Last = TCandleValueType::cvGreat;
};
template <>
struct TEnumRange<TStockState> {
    static constexpr TStockState None = TStockState::ssNone, Last = TStockState::ssAttention;
};
template <>
struct TEnumRange<TMarketTimeType> {
    static constexpr TMarketTimeType None = TMarketTimeType::mtUndefined, Last = TMarketTimeType::mtEtc4;
};

std::string CandleValueTypeToSymbol(TCandleValueType AValue);
std::string MarketTypeToKorName(TMarketType AValue);
std::string MarketTypeToStr(TMarketType AValue);
std::string MarketTypeToEngName(TMarketType AValue);
std::string StockStateToStr(TStockState AValue);
bool HasStockState(TStockState AState);
std::string MarketTimeTypeToStr(TMarketTimeType AValue);

// One candle of a price series, or a tick's running day values.
struct TCandle : public TJAForm<TCandle> {
    TDateTime T = 0;
    int32_t O = 0, H = 0, L = 0, C = 0;
    uint64_t V = 0;
    uint64_t M = 0;
    TDateTime VChangeTimeStamp = 0;  // local time of the last SetCandle that changed V; 0 when unchanged
    TDateTime CChangeTimeStamp = 0;  // the same for C

    static TCandle Create(TDateTime ADate, int32_t AO, int32_t AH, int32_t AL, int32_t AC, uint64_t AV,
                          uint64_t AM);
    void Clear(int32_t AStdPrice);

    // [T serial, O, H, L, C, V, M]; at least 6 elements. Conversion errors reach the caller.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TCandle>::ToJA;

    int64_t UT() const;  // Unix seconds of T, halves to even
    bool IsValid() const;
    bool IsValidWithM() const;
    bool IsValidForCompositeIndex() const;
    bool IsUp() const;
    TCandleValueType GetCandleValueType(double AValue) const;
    bool IsInCandleBody(double AValue) const;
    bool IsBoyTopGreat(double AValue) const;
    bool IsChanged(const TCandle& AValue) const;
};

// One day of a stock's day-candle series.
class TDayCandle {
  public:
    int32_t O = 0, H = 0, L = 0, C = 0;
    uint64_t V = 0;
    int32_t P = 0;
    uint64_t M = 0;

    uint32_t T() const { return FT; }
    // Stores the start of the value's day (a multiple of 86400) when the value differs from T.
    void SetT(uint32_t AValue);
    int32_t StdPrice() const { return FStdPrice; }
    void SetStdPrice(int32_t AValue) { FStdPrice = AValue; }
    TDate DT() const;
    bool IsPriceChanged() const { return FIsPriceChanged; }
    bool IsCloseChanged() const { return FIsCloseChanged; }
    bool IsValid() const { return O > 0 && H > 0 && L > 0 && C > 0 && FT != 0; }
    TDateTime TimeStamp() const { return FTimeStamp; }
    void SetTimeStamp(TDateTime AValue) { FTimeStamp = AValue; }

    void Update(TDate ADate, int32_t AO, int32_t AH, int32_t AL, int32_t AC, uint64_t AV, uint64_t AM);
    void Update(const TCandle& ACandle);
    void Assign(const TDayCandle* ADayCandle);

    // [day Unix seconds, O, H, L, C, V, M]; at least 6 elements. Conversion errors reach the caller.
    void FromChartJA(const TJson& AJA);
    void ToChartJA(TJson& AJA) const;
    TJson ToChartJA() const { return NewJA(*this, &TDayCandle::ToChartJA); }

    bool IsUp() const { return C > 0 && O < C; }
    int32_t BodyTop() const { return IsUp() ? C : O; }
    int32_t BodyBottom() const { return IsUp() ? O : C; }
    bool IsBoyTopGreat(double AValue) const { return AValue > BodyTop(); }
    bool IsInBody(double AValue) const { return BodyBottom() <= AValue && AValue <= BodyTop(); }
    bool IsSame(const TDayCandle* ADayCandle) const;
    int64_t AvgAmt() const;
    double OpenCR() const;
    uint64_t Amt() const { return M; }

  private:
    bool FIsPriceChanged = false;
    bool FIsCloseChanged = false;
    uint32_t FT = 0;
    int32_t FStdPrice = 0;
    TDateTime FTimeStamp = 0;
};

// One tick of a stock.
struct TNetCheData : public TJAForm<TNetCheData> {
    std::string SC;
    TCandle Candle;

    static TNetCheData Create(const std::string& AStockCode, TDateTime ACheTime, int32_t AO, int32_t AH,
                              int32_t AL, int32_t AC, uint64_t AV, uint64_t AM);
    bool IsValid() const { return !SC.empty() && Candle.IsValid(); }
    void Clear() { *this = TNetCheData(); }

    // [SC, [candle]]; never raises: a bad array leaves the record cleared.
    void FromJA(const TJson& AJA);
    void FromJson(const std::string& AJsonText);
    void ToJA(TJson& AJA) const;
    using TJAForm<TNetCheData>::ToJA;
};

// The stock master's main record of one listed stock.
class TStockData : public TJAForm<TStockData> {
  public:
    std::string S;  // stock code
    std::string N;  // stock name
    TMarketType MT = TMarketType::mtNone;
    int32_t SP = 0;  // standard price of the day
    int32_t PC = 0;
    int32_t UP = 0;  // upper limit
    int32_t DP = 0;  // lower limit
    bool IM = false, IH = false, IP = false, IE = false, IC = false;

    const TCandle& Candle() const { return FCandle; }
    TDate LastValidCandleDate() const { return FLastValidCandleDate; }

    void Clear();
    void SetCandle(const TCandle& ACandle);
    void InitPrices();
    void UpdateStdPrice(int32_t AStdPrice) { SP = AStdPrice; }
    int32_t Change() const;
    double ChangeRate() const;
    bool IsULPrice() const { return FCandle.C > 0 && FCandle.C == UP; }
    bool IsDLPrice() const { return FCandle.C > 0 && FCandle.C == DP; }
    bool IsVolChanged(uint32_t AMaxIntervalMS, uint32_t AIntervalMS) const;
    bool IsCloseChanged(uint32_t AMaxIntervalMS, uint32_t AIntervalMS) const;
    TCandleValueType GetCandleValueType(double AValue) const { return FCandle.GetCandleValueType(AValue); }
    bool IsNormalStock() const { return !IM && !IH && !IP && !IC; }

    // 13 elements (the simple form is the same); never raises: the fields read before a bad element
    // stay, the rest are cleared.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TStockData>::ToJA;
    void FromSimpleJA(const TJson& AJA) { FromJA(AJA); }
    void ToSimpleJA(TJson& AJA) const { ToJA(AJA); }
    TJson ToSimpleJA() const { return ToJA(); }
    std::string ToSimpleJson() const { return ToJson(); }
    // [S]
    void FromCompactJA(const TJson& AJA);
    void ToCompactJA(TJson& AJA) const;
    TJson ToCompactJA() const { return NewJA(*this, &TStockData::ToCompactJA); }
    std::string ToCompactJson() const { return JsonToText(ToCompactJA()); }

  private:
    TCandle FCandle;
    TDate FLastValidCandleDate = 0;
};

// Further attributes of a stock.
struct TStockExtra : public TJAForm<TStockExtra> {
    int64_t CS = 0;  // listed shares, thousands
    int32_t FP = 0;  // face value
    std::string UN;  // industry name; never written
    int64_t CP = 0;  // capital, 100 million won
    double RTS = 0;
    double CDS = 0;  // credit balance ratio
    double PSP = 0;  // short selling
    int32_t SS = 0;  // TStockState ordinal
    int32_t ETPType = 0;

    void Clear() { *this = TStockExtra(); }
    TStockState StockState() const { return EnumFromOrdinal<TStockState>(SS); }
    bool IsETP() const { return ETPType != 0; }
    bool IsWarnStock() const { return HasStockState(StockState()); }

    // Both readers clear first and never raise: the fields read before a bad element stay.
    // [CS, FP, "", CP, RTS, CDS, PSP, SS, ETPType]
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TStockExtra>::ToJA;
    // [CS, FP, CP, CDS, PSP, SS, ETPType]; CDS and PSP are read as whole numbers.
    void FromSimpleJA(const TJson& AJA);
    void ToSimpleJA(TJson& AJA) const;
    TJson ToSimpleJA() const { return NewJA(*this, &TStockExtra::ToSimpleJA); }
    std::string ToSimpleJson() const { return JsonToText(ToSimpleJA()); }
};

// Period highs and lows with the day (Unix seconds) each was reached.
struct TNewHighPriceData : public TJAForm<TNewHighPriceData> {
    int32_t W26 = 0;
    uint32_t W26DateU = 0;
    int32_t W52 = 0;
    uint32_t W52DateU = 0;
    int32_t W26Low = 0;
    uint32_t W26LowDateU = 0;
    int32_t W52Low = 0;
    uint32_t W52LowDateU = 0;
    int32_t D22 = 0;
    uint32_t D22DateU = 0;
    int32_t D22Low = 0;
    uint32_t D22LowDateU = 0;
    int32_t D7 = 0;
    uint32_t D7DateU = 0;
    int32_t D7Low = 0;
    uint32_t D7LowDateU = 0;
    int32_t W260 = 0;
    uint32_t W260DateU = 0;

    // 18 elements read in groups (4, 8, 16, 18); fields of missing groups keep their values.
    // Conversion errors reach the caller.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TNewHighPriceData>::ToJA;
    bool IsSame(const TNewHighPriceData& AData) const;  // W260 and its day are not compared
};

// The newest crossing of the 5-day and 20-day moving averages.
struct TMA5x20CrossData : public TJAForm<TMA5x20CrossData> {
    uint32_t MA5x20DateU = 0;  // 0 when none
    int32_t MA5x20C = 0;

    // [day Unix seconds, close]; conversion errors reach the caller.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TMA5x20CrossData>::ToJA;
    TDateTime MA5x20Date() const;
};
struct TGoldenCrossData : TMA5x20CrossData {};
struct TDeadCrossData : TMA5x20CrossData {};

// One black-list entry.
struct TBlackListData : public TJAForm<TBlackListData> {
    std::string StockCode;
    std::string Desc;
    TDateTime TimeStamp = 0;
    std::string StockName;

    // [StockCode, Desc, TimeStamp serial, StockName]; conversion errors reach the caller.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TBlackListData>::ToJA;
};

// The market status as the server reports it.
class TMarketStatusData : public TJAForm<TMarketStatusData> {
  public:
    bool IsChanged() const { return FIsChanged; }
    TMarketStatus MarketStatus() const { return FMarketStatus; }
    bool IsRealtime() const { return FIsRealtime; }
    int32_t Delta() const { return FDelta; }
    TTime BaseTime() const { return FBaseTime; }

    // IsChanged tells whether status, realtime flag or delta changed (the base time does not count).
    void Update(TMarketStatus AMarketStatus, int32_t ADelta, bool AIsRealtime, TTime ABaseTime);
    bool IsSame(const TMarketStatusData& AData) const;

    // [status, realtime 0/1, delta, base time]; at least 2 elements. Conversion errors reach the caller.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TMarketStatusData>::ToJA;

  private:
    bool FIsChanged = false;
    TMarketStatus FMarketStatus = TMarketStatus::msNone;
    bool FIsRealtime = false;
    int32_t FDelta = 0;
    TTime FBaseTime = 0;
};

// One day's regular trading hours.
struct TMarketTimeData : public TJAForm<TMarketTimeData> {
    TDate Date = 0;
    TTime OpenTime = 0;
    TTime CloseTime = 0;

    void Clear() { *this = TMarketTimeData(); }
    void SetDefault();  // today, 09:00, 15:30
    bool IsValid() const;
    TTime GetPreOpen60() const;
    TTime GetPreOpen20() const;
    TTime GetAfterDH() const;

    // Three date-time elements (ISO 8601 in UTC). A time of day (no date part) is converted with the
    // zone's offset on the record's day, not with the offset of 1899-12-30. Conversion errors reach the
    // caller.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TMarketTimeData>::ToJA;
    std::string ToJsonText(bool ACompact) const;
};

}  // namespace varnok
