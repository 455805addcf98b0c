/*
 * Keeps company results per stock in two sets of one class, yearly and quarterly, and lets callers
 * walk a stock's periods in sliding windows. A JSON element [code, results] becomes a record in
 * CorpPerfFromJA, and CorpPerfToJA writes the same two entries back. Results passed in directly go
 * through TryAddOrUpdate, which works out the derived values before the record is filed. The
 * Iterate overloads differ only in window width and share Slide.
 */
#include "datastore/CorpPerfItems.h"

#include <array>
#include <utility>

#include "datastore/DataSetKit.h"
#include "datastore/DaySeries.h"
#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

constexpr int kCount = static_cast<int>(TFinanceData::kCount);

// Calls ACall(details, index, stop) for each window of AWindow consecutive entries.
template <size_t AWindow, class TCall>
void Slide(const TFinanceData& AData, TCall ACall) {
    bool stop = false;
    // With ten periods a window of 4 starts at 0 to 6, so seven calls. Adding to i avoids
    // subtracting AWindow, which would wrap in unsigned arithmetic if it were larger than the
    // count.
    for (size_t i = 0; i + AWindow <= TFinanceData::kCount; ++i) {
        std::array<TFinanceDataDetail, AWindow> window;
        for (size_t k = 0; k < AWindow; ++k) window[k] = AData.Values[i + k];
        ACall(window, static_cast<int>(i), stop);
        if (stop) return;
    }
}

TCorpPerfData CorpPerfFromJA(const TJson& AJA) {
    TCorpPerfData data;
    // Fewer than two entries give a record with an empty code and default results, not an
    // exception.
    if (JA::Count(AJA) < 2) return data;
    data.FStockCode = JA::S(AJA, 0);
    data.FFinanceData.FromJA(JA::Arr(AJA, 1));
    return data;
}

void CorpPerfToJA(const TCorpPerfData& AData, TJson& AJA) {
    // A null target becomes an array first; any other non-array is left untouched. The push order
    // matches positions 0 and 1, which CorpPerfFromJA reads.
    if (AJA.is_null()) AJA = TJson::array();
    if (!AJA.is_array()) return;
    AJA.push_back(AData.FStockCode);
    AJA.push_back(AData.FFinanceData.ToJA());
}

}  // namespace

void TCorpPerfData::Iterate(const TIter& AIter) const {
    if (!AIter) return;
    Slide<1>(FFinanceData,
             [&](const auto& w, int i, bool& stop) { AIter(FFinanceData, w[0], i, kCount, stop); });
}

void TCorpPerfData::Iterate(const TIterEx2& AIter) const {
    if (!AIter) return;
    Slide<2>(FFinanceData,
             [&](const auto& w, int i, bool& stop) { AIter(FFinanceData, w[0], w[1], i, kCount, stop); });
}

void TCorpPerfData::Iterate(const TIterEx3& AIter) const {
    if (!AIter) return;
    Slide<3>(FFinanceData, [&](const auto& w, int i, bool& stop) {
        AIter(FFinanceData, w[0], w[1], w[2], i, kCount, stop);
    });
}

void TCorpPerfData::Iterate(const TIterEx4& AIter) const {
    if (!AIter) return;
    Slide<4>(FFinanceData, [&](const auto& w, int i, bool& stop) {
        AIter(FFinanceData, w[0], w[1], w[2], w[3], i, kCount, stop);
    });
}

TCorpPerfItems::TCorpPerfItems(TCorpPerfDataType ADataType)
    : TCustomItemsWithMsg<TCorpPerfData>(
          ADataType == TCorpPerfDataType::cfYear ? 39 : 40,
          ADataType == TCorpPerfDataType::cfYear ? "기업실적(연간)" : "기업실적(분기)",
          [](const TCorpPerfData& AData) { return AData.FStockCode; }, CorpPerfToJA, CorpPerfFromJA,
          [](TItemChangeType, const TItemPtr&) {},
          [](const TCorpPerfData& A, const TCorpPerfData& B) {
              return series::SameTextAscii(A.FStockCode, B.FStockCode) &&
                     A.FFinanceData.IsSame(B.FFinanceData);
          },
          dataset::kNoLimit),
      FDataType(ADataType) {}

void TCorpPerfItems::TryAddOrUpdate(const std::string& AStockCode, const TFinanceData& AFinanceData,
                                    bool& AIsChanged) {
    TCorpPerfData data;
    data.FStockCode = AStockCode;
    data.FFinanceData = AFinanceData;
    // Works on the local copy, so the caller's AFinanceData stays as it was, and runs before
    // AddOrUpdate, so the record handed to the store already carries its derived values.
    data.FFinanceData.ExecCalc();
    AddOrUpdate(data, AIsChanged);
}

TFinanceDataDetail TCorpPerfItems::GetLastestDetail(const std::string& AStockCode) const {
    const TItemPtr item = Item(AStockCode);
    return item ? item->Data().FFinanceData.GetLastestValue() : TFinanceDataDetail();
}

TFinanceDataDetail TCorpPerfItems::GetLastestIssuedDetail(const std::string& AStockCode) const {
    const TItemPtr item = Item(AStockCode);
    return item ? item->Data().FFinanceData.GetLastestIssuedValue() : TFinanceDataDetail();
}

// Both accessors create the same class; the accessor's address as template argument keeps the
// yearly and quarterly sets apart.
TCorpPerfItems& CorpPerfItemsYear() {
    return ContextOwned<TCorpPerfItems, &CorpPerfItemsYear>(TCorpPerfDataType::cfYear);
}

TCorpPerfItems& CorpPerfItemsQuarter() {
    return ContextOwned<TCorpPerfItems, &CorpPerfItemsQuarter>(TCorpPerfDataType::cfQuarter);
}

}  // namespace varnok
