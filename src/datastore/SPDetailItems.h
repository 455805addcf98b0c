#pragma once
// Per-stock series that the stock screens request one stock at a time, newest day first: the detailed
// supply/demand by investor type (data id 100) and the extra chart values (data id 102, at most 600 per
// stock). The server's answer stores a whole series; pushed days are merged with UpdateNewestValue.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CustomItems.h"
#include "foundation/DataTypesSP.h"
#include "foundation/JAForm.h"

namespace varnok {

// One stock's detailed supply/demand series (data id 100).
struct TSPDetails : public TJAForm<TSPDetails> {
    std::string StockCode;
    std::vector<TSPDetail> Arrays;  // newest first

    void Clear() { *this = TSPDetails(); }
    // [StockCode, [[detail], ...]]; nothing with fewer than two positions. A day that is no array, or
    // a value that does not convert, raises.
    void FromJA(const TJson& AJA);
    // Appends StockCode and the array of days (an empty array for an empty series).
    void ToJA(TJson& AJA) const;
    using TJAForm<TSPDetails>::ToJA;
    // Same length, and the same newest and oldest day; the codes are not compared.
    bool IsSame(const TSPDetails& ASPDetails) const;
    bool IsChanged(const TSPDetails& ASPDetails) const { return !IsSame(ASPDetails); }
    // Entry 0, or the cleared day for an empty series.
    TSPDetail LastestData() const;
    // Replaces the series and announces the newest day when it changed.
    void UpdateArrays(std::vector<TSPDetail> AArrays);
    // The merge of one pushed day (series::MergeNewestDay by calendar day).
    void UpdateNewestValue(const TJson& AValueJA, bool& AChanged);
};

// One extra chart value.
struct TExtChartValue : public TJAForm<TExtChartValue> {
    uint32_t T = 0;  // the server's time stamp, compared as a whole number
    int64_t SPK = 0;
    int64_t SPKAcc = 0;
    int64_t FHoldings = 0;

    void Clear() { *this = TExtChartValue(); }
    // [T, SPK, SPKAcc, FHoldings]; a shorter array leaves the record as it was.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TExtChartValue>::ToJA;
    bool IsSame(const TExtChartValue& ADataValue) const;
    bool IsChanged(const TExtChartValue& ADataValue) const { return !IsSame(ADataValue); }
    bool IsValid() const { return T != 0; }
};

// One stock's extra chart series (data id 102).
struct TExtChartValues : public TJAForm<TExtChartValues> {
    // The longest series the data set keeps.
    static constexpr int kMaxValues = 600;

    std::string StockCode;
    std::vector<TExtChartValue> Arrays;  // newest first

    void Clear() { *this = TExtChartValues(); }
    // [StockCode, [[value], ...]], keeping the AMaxCount newest values (the first ones, as the series
    // runs newest first); nothing with fewer than two positions.
    void FromJA(const TJson& AJA, int AMaxCount);
    void ToJA(TJson& AJA) const;
    using TJAForm<TExtChartValues>::ToJA;
    bool IsSame(const TExtChartValues& AValues) const;
    bool IsChanged(const TExtChartValues& AValues) const { return !IsSame(AValues); }
    TExtChartValue LastestData() const;
    void UpdateArrays(std::vector<TExtChartValue> AArrays);
    // The merge of one pushed value (series::MergeNewestDay, T compared as a whole number).
    void UpdateNewestValue(const TJson& AValueJA, bool& AChanged);
};

class TSPDetailItems : public TCustomItemsWithMsg<TSPDetails> {
  public:
    TSPDetailItems();
    ~TSPDetailItems() override { this->ClearOnDestroy(); }
    std::string ClassName() const override { return "TSPDetailItems"; }
    void AddOrUpdateEx(const std::string& AStockCode, const std::vector<TSPDetail>& AArrays);
};

class TExtChartItems : public TCustomItemsWithMsg<TExtChartValues> {
  public:
    TExtChartItems();
    ~TExtChartItems() override { this->ClearOnDestroy(); }
    std::string ClassName() const override { return "TExtChartItems"; }
    void AddOrUpdateEx(const std::string& AStockCode, const std::vector<TExtChartValue>& AArrays);
};

TSPDetailItems& SPDetailItems();
TExtChartItems& ExtChartItems();

}  // namespace varnok
