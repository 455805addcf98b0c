/*
 * Reads and writes the formula and hit records as arrays with fixed positions, so FromJA and ToJA
 * must keep the same order. The length is checked before a field is written. Local fields such as
 * LocalTimeForDelete are neither read nor written, and do not survive a trip through an array.
 */
#include "itemlists/KWFilterRecords.h"

namespace varnok {

using namespace itemarrays;

bool TKWFilterData::FromJA(const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    if (n < MinCount) return false;
    ExpId = JA::S(AJA, 0);
    FilterId = JA::I(AJA, 1);
    FilterName = JA::S(AJA, 2);
    // With three elements the field keeps its earlier value, which is empty in the fresh record
    // ReadItem uses.
    if (n > 3) ApiUserId = JA::S(AJA, 3);
    return true;
}

void TKWFilterData::ToJA(TJson& AJA) const {
    AJA.push_back(ExpId);
    AJA.push_back(FilterId);
    AJA.push_back(FilterName);
    AJA.push_back(ApiUserId);
}

TJson TKWFilterData::ToJA() const {
    return NewItemArray(*this);
}
std::string TKWFilterData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

bool TKWFilterStockData::FromJA(const TJson& AJA) {
    if (JA::Count(AJA) < MinCount) return false;
    ExpId = JA::S(AJA, 0);
    FilterId = JA::I(AJA, 1);
    StockCode = JA::S(AJA, 2);
    // Read as a plain number, the same serial ToJA writes.
    SignalTime = JA::D(AJA, 3);
    SignalPrice = JA::I(AJA, 4);
    return true;
}

void TKWFilterStockData::ToJA(TJson& AJA) const {
    AJA.push_back(ExpId);
    AJA.push_back(FilterId);
    AJA.push_back(StockCode);
    AJA.push_back(SignalTime);
    AJA.push_back(SignalPrice);
}

TJson TKWFilterStockData::ToJA() const {
    return NewItemArray(*this);
}
std::string TKWFilterStockData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

}  // namespace varnok
