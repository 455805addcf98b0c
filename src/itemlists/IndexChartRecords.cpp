/*
 * Moves index chart values, investor amounts and index summary rows between JSON item arrays and
 * plain structs. The position of an element is its only label, so FromJA and the ToJA overload
 * that appends must keep the same field order. The ToJA overload without a parameter goes through
 * NewItemArray, which makes an empty array and calls the appending overload on it; ToJson turns
 * that array into text. IsSame and Key give a store what it needs to compare and find the records.
 */
#include "itemlists/IndexChartRecords.h"

#include <cmath>

#include "itemlists/ItemArrays.h"

namespace varnok {

using namespace itemarrays;

std::string IndexSPSimpleTypeText(TIndexSPSimpleType AType) {
    switch (AType) {
        case issKospi:
            return "코스피지수";
        case issKosdaq:
            return "코스닥지수";
        case issKospiFuture:
            return "코스피선물";
        case issEminiNasdaq:
            return "E-Mini나스닥100";
        case issSSEC:
            return "상해종합지수";
        case issUSD_KRW:
            return "원/달러 환율";
        default:
            return {};
    }
}

// ---- 510, 512 -----------------------------------------------------------------------------------

bool TMChartData::FromJA(const TJson& AJA) {
    if (!AJA.is_array() || AJA.size() != 2) return false;
    T = JA::S(AJA, 0);
    C = JA::D(AJA, 1);
    return true;
}

void TMChartData::FromJO(const TJson& AJO) {
    // The check stands before Clear, so a value that is no object leaves the record as it was.
    if (!AJO.is_object()) return;
    Clear();
    const std::string t = JO::S(AJO, "t");
    // Five characters mean an hour without its leading zero, so one is put in front before
    // cutting; six-digit texts are only cut, "153000" giving "1530". Texts of four characters or
    // fewer, other than five-digit ones, pass unchanged.
    T = t.size() == 5 ? "0" + t.substr(0, 3) : t.substr(0, 4);
    C = JO::D(AJO, "c");
}

void TMChartData::ToJA(TJson& AJA) const {
    AJA.push_back(T);
    AJA.push_back(C);
}

TJson TMChartData::ToJA() const {
    return NewItemArray(*this);
}
std::string TMChartData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

bool TMChartData::IsSame(const TMChartData& AOther) const {
    // The value gets a small absolute tolerance, the time must match exactly. A NaN on either side
    // makes the comparison false.
    return T == AOther.T && std::fabs(C - AOther.C) <= 1e-11;
}

// ---- 232, 234 -----------------------------------------------------------------------------------

bool TIndexSPMChartData::FromJA(const TJson& AJA) {
    if (AJA.is_null()) return false;
    // Clearing comes before the length check, so a short array empties the record and answers
    // false, while null leaves it untouched.
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    Time = JA::S(AJA, 0);
    fore = JA::I(AJA, 1);
    ant = JA::I(AJA, 2);
    gigwan = JA::I(AJA, 3);
    return true;
}

void TIndexSPMChartData::ToJA(TJson& AJA) const {
    AJA.push_back(Time);
    AJA.push_back(fore);
    AJA.push_back(ant);
    AJA.push_back(gigwan);
}

TJson TIndexSPMChartData::ToJA() const {
    return NewItemArray(*this);
}

bool TIndexSPMChartData::IsSame(const TIndexSPMChartData& AOther) const {
    return SameTextAscii(Time, AOther.Time) && fore == AOther.fore && ant == AOther.ant &&
           gigwan == AOther.gigwan;
}

// ---- 236 ----------------------------------------------------------------------------------------

bool TIndexSPSimpleData::FromJA(const TJson& AJA) {
    if (JA::Count(AJA) < MinCount) return false;
    // Filled in a local record and assigned at the end: ReadEnum can raise on a bad ordinal, and
    // this record then keeps its old values.
    TIndexSPSimpleData d;
    // issUSD_KRW is the upper bound, so 0 to 6 pass and 7 raises EJsonConversion. An enumerator
    // added after it must become the bound here.
    d.DataType = ReadEnum<TIndexSPSimpleType>(AJA, 0, issUSD_KRW);
    d.jisu = JA::D(AJA, 1);
    d.debi = JA::D(AJA, 2);
    d.rate = JA::D(AJA, 3);
    d.fore = JA::I(AJA, 4);
    d.gigwan = JA::I(AJA, 5);
    d.start = JA::D(AJA, 6);
    d.high = JA::D(AJA, 7);
    d.low = JA::D(AJA, 8);
    d.stand = JA::D(AJA, 9);
    *this = d;
    return true;
}

void TIndexSPSimpleData::ToJA(TJson& AJA) const {
    AJA.push_back(static_cast<int>(DataType));
    AJA.push_back(jisu);
    AJA.push_back(debi);
    AJA.push_back(rate);
    AJA.push_back(fore);
    AJA.push_back(gigwan);
    AJA.push_back(start);
    AJA.push_back(high);
    AJA.push_back(low);
    AJA.push_back(stand);
}

TJson TIndexSPSimpleData::ToJA() const {
    return NewItemArray(*this);
}
std::string TIndexSPSimpleData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

bool TIndexSPSimpleData::IsSame(const TIndexSPSimpleData& AOther) const {
    // The doubles are compared exactly, without the tolerance TMChartData uses, so the smallest
    // difference counts as a change.
    return DataType == AOther.DataType && jisu == AOther.jisu && debi == AOther.debi && rate == AOther.rate &&
           fore == AOther.fore && gigwan == AOther.gigwan && start == AOther.start && high == AOther.high &&
           low == AOther.low && stand == AOther.stand;
}

// The key is the type's ordinal alone, "3" for issKospiFuture, so two rows of the same type share
// one key.
std::string TIndexSPSimpleData::Key() const {
    return std::to_string(static_cast<int>(DataType));
}

}  // namespace varnok
