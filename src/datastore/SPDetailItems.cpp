/*
 * Reads and writes the extra chart values and sets up the two per-stock series sets. The reader
 * given to each set unwraps the outer item array and passes element 0 to the record's own FromJA.
 */
#include "datastore/SPDetailItems.h"

#include "foundation/ProcessContext.h"

namespace varnok {

void TExtChartValue::FromJA(const TJson& AJA) {
    // The length is checked before the first assignment, so a short array cannot leave a half-read
    // record.
    if (JA::Count(AJA) < 4) return;
    T = JA::U32(AJA, 0);
    SPK = JA::I64(AJA, 1);
    SPKAcc = JA::I64(AJA, 2);
    FHoldings = JA::I64(AJA, 3);
}

void TExtChartValue::ToJA(TJson& AJA) const {
    if (!series::Appendable(AJA)) return;
    AJA.push_back(T);
    AJA.push_back(SPK);
    AJA.push_back(SPKAcc);
    AJA.push_back(FHoldings);
}

bool TExtChartValue::IsSame(const TExtChartValue& ADataValue) const {
    return T == ADataValue.T && SPK == ADataValue.SPK && SPKAcc == ADataValue.SPKAcc &&
           FHoldings == ADataValue.FHoldings;
}

TSPDetailItems::TSPDetailItems()
    : TStockSeriesItems<TSPDetails>(100, "수급상세", "TSPDetailItems", [](const TJson& AJA) {
          TSPDetails data;
          // An empty item array yields a record without stock code or days.
          if (JA::Count(AJA) >= 1) data.FromJA(JA::Arr(AJA, 0));
          return data;
      }) {}

TExtChartItems::TExtChartItems()
    : TStockSeriesItems<TExtChartValues>(102, "기타차트데이터", "TExtChartItems", [](const TJson& AJA) {
          TExtChartValues data;
          // Of a longer series the first 600 days are kept, which are the newest ones.
          if (JA::Count(AJA) >= 1) data.FromJA(JA::Arr(AJA, 0), TExtChartValues::kMaxValues);
          return data;
      }) {}

TSPDetailItems& SPDetailItems() {
    return ContextOwned<TSPDetailItems>();
}

TExtChartItems& ExtChartItems() {
    return ContextOwned<TExtChartItems>();
}

}  // namespace varnok
