/*
 * Turns the pick records into JSON arrays and back by element position, not by name. In each
 * record FromJA checks the element count and then reads in the order in which ToJA(AJA) appends,
 * so the two must be changed together. The ToJA overloads without an argument wrap that append
 * through NewItemArray. Records differ on a short array: some are cleared before the check, others
 * keep their old values. List 66 also carries its entries as a text inside the array, and list 220
 * has a second, keyed object form.
 */
#include "itemlists/PickRecords.h"

#include <cstdio>

#include "itemlists/ItemArrays.h"

namespace varnok {

using namespace itemarrays;

// ---- 226 ----------------------------------------------------------------------------------------

TTotalPickUpData TTotalPickUpData::Create(const std::string& AStockCode, bool AIsSP, bool AIsChart,
                                          bool AIsPerf) {
    TTotalPickUpData d;
    d.StockCode = AStockCode;
    d.IsSP = AIsSP;
    d.IsChart = AIsChart;
    d.IsPerf = AIsPerf;
    return d;
}

bool TTotalPickUpData::FromJA(const TJson& AJA) {
    if (JA::Count(AJA) < MinCount) return false;
    StockCode = JA::S(AJA, 0);
    Idx = JA::I(AJA, 1);
    // Only the number 1 sets a flag; 2 or -1 reads as false.
    IsSP = JA::I(AJA, 2) == 1;
    IsChart = JA::I(AJA, 3) == 1;
    IsPerf = JA::I(AJA, 4) == 1;
    return true;
}

void TTotalPickUpData::ToJA(TJson& AJA) const {
    AJA.push_back(StockCode);
    AJA.push_back(Idx);
    // The order inside the braces fixes elements 2 to 4, so it must match the reads in FromJA.
    for (bool f : {IsSP, IsChart, IsPerf}) AJA.push_back(f ? 1 : 0);
}

TJson TTotalPickUpData::ToJA() const {
    return NewItemArray(*this);
}

// ---- 66 -----------------------------------------------------------------------------------------

bool TExpertStockCompData::FromJA(const TJson& AJA) {
    *this = TExpertStockCompData();
    // The entry is already reset here, so a short array leaves it empty instead of holding its
    // earlier values.
    if (JA::Count(AJA) < MinCount) return false;
    Title = JA::S(AJA, 0);
    StockCode = JA::S(AJA, 1);
    Date = JA::S(AJA, 2);
    return true;
}

void TExpertStockCompData::ToJA(TJson& AJA) const {
    AJA.push_back(Title);
    AJA.push_back(StockCode);
    AJA.push_back(Date);
}

TStockCompData TStockCompData::Create(const std::string& AId, const std::string& AName,
                                      const std::string& AStockCompJson) {
    TStockCompData d;
    d.FId = AId;
    d.FName = AName;
    d.SetStockCompJson(AStockCompJson);
    return d;
}

// Text and parsed entries are handed over together. Assigning FStockCompJson directly would leave
// FStockComp with the entries of the previous text.
void TStockCompData::SetStockCompJson(const std::string& AText) {
    SetEntriesText(AText, FStockCompJson, FStockComp);
}

bool TStockCompData::FromJA(const TJson& AJA) {
    // Clearing comes before the count check, so a failed read leaves an empty record. It also
    // drops FExpertCode, which the array does not carry.
    Clear();
    const size_t n = JA::Count(AJA);
    if (n < MinCount) return false;
    FId = JA::S(AJA, 0);
    FName = JA::S(AJA, 1);
    SetStockCompJson(JA::S(AJA, 2));
    // The order number is optional: an array of three elements passes the check and FIdx keeps the
    // 0 from Clear.
    if (n > 3) FIdx = JA::I(AJA, 3);
    return true;
}

void TStockCompData::ToJA(TJson& AJA) const {
    AJA.push_back(FId);
    AJA.push_back(FName);
    // Written as one string element, not as a nested array, because FromJA reads it back with
    // JA::S.
    AJA.push_back(FStockCompJson);
    AJA.push_back(FIdx);
}

TJson TStockCompData::ToJA() const {
    return NewItemArray(*this);
}

// The raw text is compared, not the parsed entries, so a change in spacing alone counts as a
// difference. FExpertCode is left out.
bool TStockCompData::IsSame(const TStockCompData& AOther) const {
    return SameTextAscii(FId, AOther.FId) && SameTextAscii(FName, AOther.FName) &&
           SameTextAscii(FStockCompJson, AOther.FStockCompJson) && FIdx == AOther.FIdx;
}

// ---- 220 ----------------------------------------------------------------------------------------

TStockCompExData TStockCompExData::Create(const std::string& AExpId, TDateTime ARegDate,
                                          const std::string& AStockCode, const std::string& AStockName,
                                          int64_t AIdx) {
    // Aggregate initialisation follows the field order of the struct. Swapping two string fields
    // there would still compile and silently mix up the values.
    return TStockCompExData{AExpId, ARegDate, AStockCode, AStockName, AIdx};
}

TStockCompExData TStockCompExData::Create(const std::string& AExpId, const std::string& ARegDateText,
                                          const std::string& AStockCode, const std::string& AStockName,
                                          int64_t AIdx) {
    TDateTime date = 0;
    // The date is set to 0 again on failure, so the result does not depend on what the parser left
    // in the variable.
    if (!TryDateFromText(ARegDateText, date)) date = 0;
    return Create(AExpId, date, AStockCode, AStockName, AIdx);
}

bool TStockCompExData::FromJA(const TJson& AJA) {
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    ExpId = JA::S(AJA, 0);
    RegDate = JA::D(AJA, 1);
    StockCode = JA::S(AJA, 2);
    StockName = JA::S(AJA, 3);
    Idx = JA::I64(AJA, 4);
    return true;
}

void TStockCompExData::ToJA(TJson& AJA) const {
    AJA.push_back(ExpId);
    AJA.push_back(RegDate);
    AJA.push_back(StockCode);
    AJA.push_back(StockName);
    AJA.push_back(Idx);
}

TJson TStockCompExData::ToJA() const {
    return NewItemArray(*this);
}

// There is no success result: anything but an object leaves a cleared record, and an unreadable
// date becomes 0 while the other fields are still read.
void TStockCompExData::FromJO(const TJson& AJO) {
    Clear();
    if (!AJO.is_object()) return;
    ExpId = JO::S(AJO, "ti");
    if (!TryDateFromText(JO::S(AJO, "md"), RegDate)) RegDate = 0;
    StockCode = JO::S(AJO, "sc");
    StockName = JO::S(AJO, "sn");
    Idx = JO::I(AJO, "ix");
}

void TStockCompExData::ToJO(TJson& AJO) const {
    // A null value turns into an object at the first keyed assignment, so a fresh TJson can be
    // passed. An array, text or number is left untouched.
    if (!AJO.is_object() && !AJO.is_null()) return;
    AJO["ti"] = ExpId;
    // Only the day is written, so a time of day in RegDate is lost in this form, while the array
    // form carries the whole serial.
    AJO["md"] = RegDateText();
    AJO["sc"] = StockCode;
    AJO["sn"] = StockName;
    AJO["ix"] = static_cast<int32_t>(Idx);
}

std::string TStockCompExData::RegDateText() const {
    return DateText(RegDate);
}

std::string TStockCompExData::Title() const {
    const TDateTimeParts p = DecodeDateTime(RegDate);
    char buf[32];
    // Month and day are padded to two digits: 5 March gives "03월05일 ", to which the weekday name
    // is added.
    std::snprintf(buf, sizeof buf, "%02d월%02d일 ", p.Month, p.Day);
    return buf + KoreanLongDayName(RegDate);
}

// ---- 222 ----------------------------------------------------------------------------------------

TTopPicksExData TTopPicksExData::Create(const std::string& AExpId, const std::string& AStockCode,
                                        const std::string& AStockName, int32_t AStopLossPrice, int64_t AIdx) {
    return TTopPicksExData{AExpId, AStockCode, AStockName, AStopLossPrice, AIdx};
}

bool TTopPicksExData::FromJA(const TJson& AJA) {
    if (JA::Count(AJA) < MinCount) return false;
    ExpId = JA::S(AJA, 0);
    StockCode = JA::S(AJA, 1);
    StockName = JA::S(AJA, 2);
    StopLossPrice = JA::I(AJA, 3);
    Idx = JA::I64(AJA, 4);
    return true;
}

void TTopPicksExData::ToJA(TJson& AJA) const {
    AJA.push_back(ExpId);
    AJA.push_back(StockCode);
    AJA.push_back(StockName);
    AJA.push_back(StopLossPrice);
    AJA.push_back(Idx);
}

TJson TTopPicksExData::ToJA() const {
    return NewItemArray(*this);
}

// ---- 224 ----------------------------------------------------------------------------------------

TPushExData TPushExData::Create(TDateTime APushTime, const std::string& AGroupId,
                                const std::string& AGroupName, const std::string& ATitle,
                                const std::string& ABodyText, int32_t AIdx) {
    // The arguments must stay in the struct's field order, since the braces fill the fields by
    // position.
    return TPushExData{APushTime, AGroupId, AGroupName, ATitle, ABodyText, AIdx};
}

bool TPushExData::FromJA(const TJson& AJA) {
    if (JA::Count(AJA) < MinCount) return false;
    PushTime = JA::D(AJA, 0);
    GroupId = JA::S(AJA, 1);
    GroupName = JA::S(AJA, 2);
    Title = JA::S(AJA, 3);
    BodyText = JA::S(AJA, 4);
    // Idx comes last but alone forms the key: two notices with the same Idx share a key even when
    // their texts differ, while IsSame ignores it.
    Idx = JA::I(AJA, 5);
    return true;
}

void TPushExData::ToJA(TJson& AJA) const {
    AJA.push_back(PushTime);
    AJA.push_back(GroupId);
    AJA.push_back(GroupName);
    AJA.push_back(Title);
    AJA.push_back(BodyText);
    AJA.push_back(Idx);
}

TJson TPushExData::ToJA() const {
    return NewItemArray(*this);
}

}  // namespace varnok
