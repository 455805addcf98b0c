#pragma once
// Per-stock series that the stock screens request one stock at a time, newest day first: the detailed
// supply/demand by investor type (data id 100) and the extra chart values (data id 102, at most 600 per
// stock). The server's answer stores a whole series; pushed days are merged with UpdateNewestValue.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datastore/DataSetKit.h"
#include "datastore/DaySeries.h"
#include "foundation/CustomItems.h"
#include "foundation/DataTypesSP.h"
#include "foundation/JAForm.h"

namespace varnok {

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

namespace series {
// The stamps of extra chart values as whole numbers.
struct TByWholeNumber {
    int operator()(const TExtChartValue& A, const TExtChartValue& B) const {
        return A.T < B.T ? -1 : (A.T > B.T ? 1 : 0);
    }
};
}  // namespace series

// What the two per-stock series records share: R the record, E its day, ADataId the data id of its
// announcements, TCompareDays the comparison of the merge.
template <class R, class E, int ADataId, class TCompareDays>
struct TStockDaySeries : public TJAForm<R> {
    std::string StockCode;
    std::vector<E> Arrays;  // newest first

    void Clear() {
        StockCode.clear();
        Arrays.clear();
    }
    // Appends StockCode and the array of days (an empty array for an empty series).
    void ToJA(TJson& AJA) const { series::AppendSeries(StockCode, Arrays, AJA, true); }
    using TJAForm<R>::ToJA;
    // Same length, and the same newest and oldest day; the codes are not compared.
    bool IsSame(const R& AOther) const {
        if (Arrays.size() != AOther.Arrays.size()) return false;
        if (Arrays.empty()) return true;
        return Arrays.front().IsSame(AOther.Arrays.front()) && Arrays.back().IsSame(AOther.Arrays.back());
    }
    bool IsChanged(const R& AOther) const { return !IsSame(AOther); }
    // Entry 0, or the cleared day for an empty series.
    E LastestData() const { return Arrays.empty() ? E() : Arrays.front(); }
    // Replaces the series and announces the newest day when it changed.
    void UpdateArrays(std::vector<E> AArrays) {
        const E oldNewest = LastestData();
        Arrays = std::move(AArrays);
        const E newNewest = LastestData();
        if (newNewest.IsChanged(oldNewest)) series::SendNewestDay(ADataId, StockCode, newNewest.ToJA());
    }
    // The merge of one pushed day (series::MergeNewestDay).
    void UpdateNewestValue(const TJson& AValueJA, bool& AChanged) {
        AChanged = series::MergeNewestDay(Arrays, AValueJA, TCompareDays());
    }

  protected:
    // [StockCode, [[day], ...]] keeping the first AMaxCount days; nothing with fewer than two
    // positions. A day that is no array, or a value that does not convert, raises.
    void ReadSeries(const TJson& AJA, size_t AMaxCount) {
        if (JA::Count(AJA) < 2) return;
        StockCode = JA::S(AJA, 0);
        const TJson& days = JA::Arr(AJA, 1);
        Arrays.assign(std::min(days.size(), AMaxCount), E());
        for (size_t i = 0; i < Arrays.size(); ++i) {
            series::RequireArray(days[i]);
            Arrays[i].FromJA(days[i]);
        }
    }
};

// One stock's detailed supply/demand series (data id 100).
struct TSPDetails : public TStockDaySeries<TSPDetails, TSPDetail, 100, series::TByCalendarDay> {
    void FromJA(const TJson& AJA) { ReadSeries(AJA, SIZE_MAX); }
};

// One stock's extra chart series (data id 102).
struct TExtChartValues
    : public TStockDaySeries<TExtChartValues, TExtChartValue, 102, series::TByWholeNumber> {
    // The longest series the data set keeps.
    static constexpr int kMaxValues = 600;

    // Keeps the AMaxCount newest values: the first ones, as the series runs newest first.
    void FromJA(const TJson& AJA, int AMaxCount) {
        ReadSeries(AJA, static_cast<size_t>(std::max(AMaxCount, 0)));
    }
};

// A per-stock series set: its item array nests the record's array, [[StockCode, [...]]].
template <class R>
class TStockSeriesItems : public TCustomItemsWithMsg<R> {
  public:
    using typename TCustomItemsWithMsg<R>::TItemPtr;

    TStockSeriesItems(int ADataId, const std::string& ADataName, std::string AClassName,
                      TCustomItemFromJA<R> ARead)
        : TCustomItemsWithMsg<R>(
              ADataId, ADataName, [](const R& AData) { return AData.StockCode; },
              [](const R& AData, TJson& AJA) {
                  if (series::Appendable(AJA)) AJA.push_back(AData.ToJA());
              },
              std::move(ARead), [](TItemChangeType, const TItemPtr&) {},
              [](const R& A, const R& B) { return A.IsSame(B); }, dataset::kNoLimit),
          FClassName(std::move(AClassName)) {}
    ~TStockSeriesItems() override { this->ClearOnDestroy(); }
    std::string ClassName() const override { return FClassName; }

    // Stores the series of a stock.
    template <class E>
    void AddOrUpdateEx(const std::string& AStockCode, const std::vector<E>& AArrays) {
        R data;
        data.StockCode = AStockCode;
        data.Arrays = AArrays;
        this->AddOrUpdate(data);
    }

  private:
    std::string FClassName;
};

class TSPDetailItems : public TStockSeriesItems<TSPDetails> {
  public:
    TSPDetailItems();
};

class TExtChartItems : public TStockSeriesItems<TExtChartValues> {
  public:
    TExtChartItems();
};

TSPDetailItems& SPDetailItems();
TExtChartItems& ExtChartItems();

}  // namespace varnok
