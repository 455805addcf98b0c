#pragma once
// Value records of supply and demand, scores and company results, with their positional JSON array
// forms (the conventions of DataTypes.h). Unless a reader says otherwise it does not clear the record
// first, a field whose position is absent keeps its value, and conversion errors reach the caller with
// the fields read before the error kept.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DataTypes.h"

namespace varnok {

enum class TTopSPType : uint8_t { tsFK, tsF, tsK };
enum class TStockScoreType : uint8_t { ssChart, ssSP, ssTotal, ssTotalChange };
enum class TFinanceDataPeriodType : uint8_t { fdQurter, ftYear };

// These types have no "none" value: an ordinal outside them reads as their first value.
template <>
struct TEnumRange<TTopSPType> {
    static constexpr TTopSPType None = TTopSPType::tsFK, Last = TTopSPType::tsK;
};
template <>
struct TEnumRange<TStockScoreType> {
    static constexpr TStockScoreType None = TStockScoreType::ssChart, Last = TStockScoreType::ssTotalChange;
};
template <>
struct TEnumRange<TFinanceDataPeriodType> {
    static constexpr TFinanceDataPeriodType None = TFinanceDataPeriodType::fdQurter,
                                            Last = TFinanceDataPeriodType::ftYear;
};

// The data id of a pick list: tsF 32, tsK 34, anything else 30.
int32_t TopSPTypeToDataId(TTopSPType AType);

// One stock's supply/demand figures of one day, per investor group (F foreigners, K institutions).
struct TSPData : public TJAForm<TSPData> {
    TDateTime T = 0;
    std::string S;
    double F = 0, M = 0, K = 0, R = 0;
    double FI = 0, IR = 0, IT = 0, BK = 0, FD = 0, ET = 0, PR = 0;
    int64_t C = 0;   // close
    int32_t CH = 0;  // change
    double CR = 0;   // change rate

    void Clear(const std::string& AStockCode);
    double FK() const { return F + K; }
    double A() const { return F + K; }
    // S and the eleven group figures, equal within the resolution.
    bool IsSame(const TSPData& ASPData) const;
    bool IsChanged(const TSPData& ASPData) const { return !IsSame(ASPData); }
    bool IsTodayValid() const;

    // [S, date, F+K (not read), F, K, M, R]; at least 6 elements; groups read as whole numbers.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TSPData>::ToJA;
    // [S, date, F, K, M, R] or the long form of 16 that goes on with FI, IR, IT, BK, FD, ET, PR, C, CH,
    // CR; at least 5 elements.
    void FromSimpleJA(const TJson& AJA);
    void ToSimpleJA(TJson& AJA) const;
    TJson ToSimpleJA() const { return NewJA(*this, &TSPData::ToSimpleJA); }
    std::string ToSimpleJson() const { return JsonToText(ToSimpleJA()); }
};

// The daily summary of a stock's supply/demand.
struct TSPSimple : public TJAForm<TSPSimple> {
    TDate T = 0;
    double F = 0, M = 0, K = 0, R = 0;

    void Clear() { *this = TSPSimple(); }
    void FromSPData(const TSPData& ASPData);
    bool IsValid() const { return T > 0; }
    bool IsSame(const TSPSimple& ASPData) const;  // exactly equal
    bool IsChanged(const TSPSimple& ASPData) const { return !IsSame(ASPData); }

    // [date, F, K, M, R]; at least 4 elements; groups read as whole numbers.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TSPSimple>::ToJA;
};

// The detailed supply/demand of a stock for one day.
struct TSPDetail : public TJAForm<TSPDetail> {
    TDateTime T = 0;
    double F = 0, M = 0, K = 0, R = 0, FI = 0, IR = 0, IT = 0, PF = 0, BK = 0, EF = 0, FD = 0, ET = 0, PR = 0,
           GV = 0, FR = 0, FN = 0;
    int64_t C = 0;
    int32_t CH = 0;
    double CR = 0;
    int64_t V = 0;

    void Clear() { *this = TSPDetail(); }
    double A() const { return F + K; }
    bool IsValid() const { return T > 0; }
    bool IsSame(const TSPDetail& ASPDetail) const;  // T and the sixteen groups, exactly equal
    bool IsChanged(const TSPDetail& ASPDetail) const { return !IsSame(ASPDetail); }

    // 21 elements; clears first; at least 4, then groups from 5, 20 and 21 elements.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TSPDetail>::ToJA;
};

// One day of an index's (or sector's) trading trend.
struct TJisuSPData : public TJAForm<TJisuSPData> {
    TDateTime T = 0;
    double F = 0, K = 0, R = 0;
    int32_t secsun = 0, bosun = 0, tusun = 0, samosun = 0, banksun = 0, jongsun = 0, gisun = 0, govsun = 0,
            etcsun = 0;
    double jisujuka = 0, debi = 0, rate = 0, volume = 0, money = 0;

    void Clear() { *this = TJisuSPData(); }
    bool IsValid() const { return T > 0; }
    bool IsSame(const TJisuSPData& AJisuData) const;  // every field exactly equal
    bool IsChanged(const TJisuSPData& AJisuData) const { return !IsSame(AJisuData); }

    // 18 elements; at least 4, the rest from 18.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TJisuSPData>::ToJA;
};

// A stock's scores.
struct TStockScoreData : public TJAForm<TStockScoreData> {
    double ChartScore = 0, SPScore = 0;
    TDate ScoreDate = 0;
    double StdScore = 0;
    TDate StdScoreDate = 0;
    double ScoreChange = 0;

    void Clear() { *this = TStockScoreData(); }
    double TotalScore() const;       // (ChartScore + SPScore) / 2 cut to one decimal
    double ScoreChangeCalc() const;  // TotalScore - StdScore cut to one decimal; 0 without both
    bool IsSame(const TStockScoreData& AData) const;  // exactly equal
    bool IsChanged(const TStockScoreData& AData) const { return !IsSame(AData); }

    // Six numbers; at least 2, then groups from 5 and 6 elements.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TStockScoreData>::ToJA;
};

// A stock's financial ratios.
struct TStockFinanceData : public TJAForm<TStockFinanceData> {
    double SPLS = 0, DEBT = 0, PER = 0, PBR = 0, ROE = 0, ROA = 0, EPS = 0, BPS = 0, SPS = 0;
    int32_t LoanVol = 0;
    double SaleAdd = 0;

    bool IsSame(const TStockFinanceData& AData) const;  // within the resolution
    bool IsChanged(const TStockFinanceData& AData) const { return !IsSame(AData); }

    // 11 elements, SaleAdd cut to two decimals.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TStockFinanceData>::ToJA;
    // [SPLS, DEBT, PER, ROE, PBR, EPS]
    void FromSimpleJA(const TJson& AJA);
    void ToSimpleJA(TJson& AJA) const;
    TJson ToSimpleJA() const { return NewJA(*this, &TStockFinanceData::ToSimpleJA); }
    std::string ToSimpleJson() const { return JsonToText(ToSimpleJA()); }
};

// The company results of one period ("2023/12"; "0000/00" marks an entry without data).
struct TFinanceDataDetail : public TJAForm<TFinanceDataDetail> {
    int32_t Idx = 0;
    std::string DateText;
    double SalesAmt = 0, BizProfit = 0, NetProfit = 0;
    double BizProfitPercnt = 0, NetProfitPercnt = 0;
    double BizProfitCR = 0;  // 999999 loss to profit, 999998 profit to loss
    bool IsForecast = false;
    // computed by UpdateProps
    bool IsThisYear = false, IsLastYear = false;
    int32_t QtIdx = 0;
    bool IsQt1 = false, IsQt2 = false, IsQt3 = false, IsQt4 = false;
    TDate DataDate = 0;
    std::string DateTextFull;
    std::string YearTextFull;

    void ExecCalc();     // the two margins from the sales
    void UpdateProps();  // the year, quarter and text fields from DateText and today
    bool GetDateText(std::string& AYrText, std::string& AQtText, bool& AIsEstimated) const;
    // Years between now and the period; -1 without a date text; EConvertError for a year that is no
    // whole number.
    int32_t BetweenYears() const;
    bool IsValid() const;
    bool IsSame(const TFinanceDataDetail& ADetail) const;
    bool IsChanged(const TFinanceDataDetail& ADetail) const { return !IsSame(ADetail); }

    // [Idx, DateText, SalesAmt, BizProfit, NetProfit, BizProfitPercnt, BizProfitCR, IsForecast 0/1];
    // at least 5 elements; the computed fields are worked out again after reading.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TFinanceDataDetail>::ToJA;
};

// A company's results for up to ten periods, newest first.
class TFinanceData : public TJAForm<TFinanceData> {
  public:
    static constexpr size_t kCount = 10;

    TFinanceDataPeriodType PeriodType = TFinanceDataPeriodType::fdQurter;
    std::array<TFinanceDataDetail, kCount> Values;
    std::vector<TFinanceDataDetail> FinalValues;  // not filled by the record itself

    // The four newest periods (in the order received) all show no operating profit.
    bool IsIsConsecutiveLoss() const { return FIsIsConsecutiveLoss; }

    void Clear();
    // [PeriodType, [[entry], ... ten entries]]. An element 1 that is no array raises; errors inside
    // the entries are logged and end the reading of entries.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TFinanceData>::ToJA;
    int32_t GetDataCount() const;
    bool IsValid() const { return GetDataCount() > 0; }
    void CheckConsecutiveLoss();
    void ExecCalc();
    void SortArrays();
    void InsertArrays(const TFinanceDataDetail& ADetail);
    void UpdateArrays(const std::vector<TFinanceDataDetail>& AArrays);
    bool IsSame(const TFinanceData& AData) const;
    bool IsChanged(const TFinanceData& AData) const { return !IsSame(AData); }
    TFinanceDataDetail GetLastestValue() const;
    TFinanceDataDetail GetLastestIssuedValue() const;
    void Debug(const std::string& AStockCode, const std::string& AStockName) const;

  private:
    bool FIsIsConsecutiveLoss = false;
};

}  // namespace varnok
