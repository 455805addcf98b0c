#include "datastore/SPDetailItems.h"

#include <algorithm>

#include "datastore/DataSetKit.h"
#include "datastore/DaySeries.h"

namespace varnok {

namespace {

constexpr int kSPDetailDataId = 100;
constexpr int kExtChartDataId = 102;

bool Appendable(TJson& AJA) {
    if (AJA.is_null()) AJA = TJson::array();
    return AJA.is_array();
}

template <class E>
void AppendSeries(const std::string& ACode, const std::vector<E>& ADays, TJson& AJA) {
    if (!Appendable(AJA)) return;
    AJA.push_back(ACode);
    TJson days = TJson::array();
    for (const E& day : ADays) days.push_back(day.ToJA());
    AJA.push_back(std::move(days));
}

// Same length, and the same first and last entry.
template <class E>
bool SameEnds(const std::vector<E>& A, const std::vector<E>& B) {
    if (A.size() != B.size()) return false;
    if (A.empty()) return true;
    return A.front().IsSame(B.front()) && A.back().IsSame(B.back());
}

template <class E>
E Newest(const std::vector<E>& ASeries) {
    return ASeries.empty() ? E() : ASeries.front();
}

// Replaces the series and announces its newest entry when that changed.
template <class E>
void ReplaceSeries(int ADataId, const std::string& ACode, std::vector<E>& ASeries, std::vector<E> ANew) {
    const E oldNewest = Newest(ASeries);
    ASeries = std::move(ANew);
    const E newNewest = Newest(ASeries);
    if (newNewest.IsChanged(oldNewest)) series::SendNewestDay(ADataId, ACode, newNewest.ToJA());
}

struct TByWholeNumber {
    int operator()(const TExtChartValue& A, const TExtChartValue& B) const {
        return A.T < B.T ? -1 : (A.T > B.T ? 1 : 0);
    }
};

// The store's item array nests the record's array: [[StockCode, [...]]].
template <class R>
void NestedToJA(const R& AData, TJson& AJA) {
    if (Appendable(AJA)) AJA.push_back(AData.ToJA());
}

}  // namespace

// ---- TSPDetails ----------------------------------------------------------------------------------

void TSPDetails::FromJA(const TJson& AJA) {
    if (JA::Count(AJA) < 2) return;
    StockCode = JA::S(AJA, 0);
    const TJson& days = JA::Arr(AJA, 1);
    Arrays.assign(days.size(), TSPDetail());
    for (size_t i = 0; i < days.size(); ++i) {
        series::RequireArray(days[i]);
        Arrays[i].FromJA(days[i]);
    }
}

void TSPDetails::ToJA(TJson& AJA) const {
    AppendSeries(StockCode, Arrays, AJA);
}

bool TSPDetails::IsSame(const TSPDetails& ASPDetails) const {
    return SameEnds(Arrays, ASPDetails.Arrays);
}

TSPDetail TSPDetails::LastestData() const {
    return Newest(Arrays);
}

void TSPDetails::UpdateArrays(std::vector<TSPDetail> AArrays) {
    ReplaceSeries(kSPDetailDataId, StockCode, Arrays, std::move(AArrays));
}

void TSPDetails::UpdateNewestValue(const TJson& AValueJA, bool& AChanged) {
    AChanged = series::MergeNewestDay(Arrays, AValueJA, series::TByCalendarDay());
}

// ---- TExtChartValue ------------------------------------------------------------------------------

void TExtChartValue::FromJA(const TJson& AJA) {
    if (JA::Count(AJA) < 4) return;
    T = JA::U32(AJA, 0);
    SPK = JA::I64(AJA, 1);
    SPKAcc = JA::I64(AJA, 2);
    FHoldings = JA::I64(AJA, 3);
}

void TExtChartValue::ToJA(TJson& AJA) const {
    if (!Appendable(AJA)) return;
    AJA.push_back(T);
    AJA.push_back(SPK);
    AJA.push_back(SPKAcc);
    AJA.push_back(FHoldings);
}

bool TExtChartValue::IsSame(const TExtChartValue& ADataValue) const {
    return T == ADataValue.T && SPK == ADataValue.SPK && SPKAcc == ADataValue.SPKAcc &&
           FHoldings == ADataValue.FHoldings;
}

// ---- TExtChartValues -----------------------------------------------------------------------------

void TExtChartValues::FromJA(const TJson& AJA, int AMaxCount) {
    if (JA::Count(AJA) < 2) return;
    StockCode = JA::S(AJA, 0);
    const TJson& values = JA::Arr(AJA, 1);
    const size_t kept = std::min(values.size(), static_cast<size_t>(std::max(AMaxCount, 0)));
    Arrays.assign(kept, TExtChartValue());
    for (size_t i = 0; i < kept; ++i) {
        series::RequireArray(values[i]);
        Arrays[i].FromJA(values[i]);
    }
}

void TExtChartValues::ToJA(TJson& AJA) const {
    AppendSeries(StockCode, Arrays, AJA);
}

bool TExtChartValues::IsSame(const TExtChartValues& AValues) const {
    return SameEnds(Arrays, AValues.Arrays);
}

TExtChartValue TExtChartValues::LastestData() const {
    return Newest(Arrays);
}

void TExtChartValues::UpdateArrays(std::vector<TExtChartValue> AArrays) {
    ReplaceSeries(kExtChartDataId, StockCode, Arrays, std::move(AArrays));
}

void TExtChartValues::UpdateNewestValue(const TJson& AValueJA, bool& AChanged) {
    AChanged = series::MergeNewestDay(Arrays, AValueJA, TByWholeNumber());
}

// ---- the sets ------------------------------------------------------------------------------------

TSPDetailItems::TSPDetailItems()
    : TCustomItemsWithMsg<TSPDetails>(
          kSPDetailDataId, "수급상세", [](const TSPDetails& AData) { return AData.StockCode; },
          NestedToJA<TSPDetails>,
          [](const TJson& AJA) {
              TSPDetails data;
              if (JA::Count(AJA) >= 1) data.FromJA(JA::Arr(AJA, 0));
              return data;
          },
          [](TItemChangeType, const TItemPtr&) {},
          [](const TSPDetails& A, const TSPDetails& B) { return A.IsSame(B); }, dataset::kNoLimit) {}

void TSPDetailItems::AddOrUpdateEx(const std::string& AStockCode, const std::vector<TSPDetail>& AArrays) {
    TSPDetails data;
    data.StockCode = AStockCode;
    data.Arrays = AArrays;
    AddOrUpdate(data);
}

TExtChartItems::TExtChartItems()
    : TCustomItemsWithMsg<TExtChartValues>(
          kExtChartDataId, "기타차트데이터", [](const TExtChartValues& AData) { return AData.StockCode; },
          NestedToJA<TExtChartValues>,
          [](const TJson& AJA) {
              TExtChartValues data;
              if (JA::Count(AJA) >= 1) data.FromJA(JA::Arr(AJA, 0), TExtChartValues::kMaxValues);
              return data;
          },
          [](TItemChangeType, const TItemPtr&) {},
          [](const TExtChartValues& A, const TExtChartValues& B) { return A.IsSame(B); }, dataset::kNoLimit) {}

void TExtChartItems::AddOrUpdateEx(const std::string& AStockCode, const std::vector<TExtChartValue>& AArrays) {
    TExtChartValues data;
    data.StockCode = AStockCode;
    data.Arrays = AArrays;
    AddOrUpdate(data);
}

TSPDetailItems& SPDetailItems() {
    static TSPDetailItems items;
    return items;
}

TExtChartItems& ExtChartItems() {
    static TExtChartItems items;
    return items;
}

}  // namespace varnok
