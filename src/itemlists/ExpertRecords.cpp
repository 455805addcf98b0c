/*
 * Reads and writes the expert and company records as positional JSON arrays. Each FromJA resets
 * its record, checks the element count against MinCount and then reads by position; a short array
 * gives false and leaves the record empty. ToJA appends in the same order that FromJA reads, so a
 * changed position must be changed in both. The list 60 record also holds its top picks twice, as
 * text and as parsed entries, and SetTopPicksJson is the one place here that changes them.
 */
#include "itemlists/ExpertRecords.h"

#include "itemlists/ItemArrays.h"

namespace varnok {

using namespace itemarrays;

bool TExpertTopPickData::FromJA(const TJson& AJA) {
    *this = TExpertTopPickData();
    if (JA::Count(AJA) < MinCount) return false;
    StockCode = JA::S(AJA, 0);
    LossCutPrice = JA::I(AJA, 1);
    return true;
}

void TExpertTopPickData::ToJA(TJson& AJA) const {
    AJA.push_back(StockCode);
    AJA.push_back(LossCutPrice);
}

// ---- 60 -----------------------------------------------------------------------------------------

TExpertData TExpertData::Create(const std::string& AId, const std::string& AName, const std::string& ALink,
                                const std::string& ATopPicksJson) {
    TExpertData d;
    d.FId = AId;
    d.FName = AName;
    d.FLink = ALink;
    // Goes through the setter instead of assigning the text, so that FTopPicks is filled as well.
    d.SetTopPicksJson(ATopPicksJson);
    return d;
}

void TExpertData::SetTopPicksJson(const std::string& AJsonText) {
    // Text and parsed entries are handed over together; assigning FTopPicksJson directly would
    // leave FTopPicks with the old picks.
    SetEntriesText(AJsonText, FTopPicksJson, FTopPicks);
}

bool TExpertData::FromJA(const TJson& AJA) {
    // This also empties FExpertCode, which the array does not carry, so a code set earlier is lost
    // with each read. The old picks go too and cannot remain if the new text is not taken.
    Clear();
    const size_t n = JA::Count(AJA);
    if (n < MinCount) return false;
    FId = JA::S(AJA, 0);
    FName = JA::S(AJA, 1);
    FLink = JA::S(AJA, 2);
    SetTopPicksJson(JA::S(AJA, 3));
    // The order number is optional on reading: four elements leave it at 0. ToJA writes it
    // regardless, so a record read from four elements is written back with five.
    if (n > 4) FIdx = JA::I(AJA, 4);
    return true;
}

void TExpertData::ToJA(TJson& AJA) const {
    AJA.push_back(FId);
    AJA.push_back(FName);
    AJA.push_back(FLink);
    AJA.push_back(FTopPicksJson);
    AJA.push_back(FIdx);
}

TJson TExpertData::ToJA() const {
    return NewItemArray(*this);
}

bool TExpertData::IsSame(const TExpertData& AOther) const {
    // The picks are compared as text, not as parsed entries, so "[]" and "[ ]" count as different.
    // FExpertCode takes no part.
    return SameTextAscii(FId, AOther.FId) && SameTextAscii(FName, AOther.FName) &&
           SameTextAscii(FLink, AOther.FLink) && SameTextAscii(FTopPicksJson, AOther.FTopPicksJson) &&
           FIdx == AOther.FIdx;
}

// ---- 166 ----------------------------------------------------------------------------------------

TCPExpertData TCPExpertData::Create(const std::string& ACpId, const std::string& AExpId,
                                    const std::string& AExpName, const std::string& ACpName,
                                    const std::string& AIconLink) {
    // The values fill the fields in the order of their declaration. All five are strings, so
    // reordering the fields would still compile and put values in the wrong places.
    return TCPExpertData{ACpId, AExpId, AExpName, ACpName, AIconLink};
}

bool TCPExpertData::FromJA(const TJson& AJA) {
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    CpId = JA::S(AJA, 0);
    ExpId = JA::S(AJA, 1);
    ExpName = JA::S(AJA, 2);
    CpName = JA::S(AJA, 3);
    IconLink = JA::S(AJA, 4);
    return true;
}

void TCPExpertData::ToJA(TJson& AJA) const {
    // The pointers spare copies of the strings in the list; its order has to match the indexes in
    // FromJA.
    for (const std::string* s : {&CpId, &ExpId, &ExpName, &CpName, &IconLink}) AJA.push_back(*s);
}

TJson TCPExpertData::ToJA() const {
    return NewItemArray(*this);
}
std::string TCPExpertData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

// ---- 168 ----------------------------------------------------------------------------------------

TCompanyData TCompanyData::Create(const std::string& AId, const std::string& AName,
                                  const std::string& AIconLink) {
    return TCompanyData{AId, AName, AIconLink};
}

bool TCompanyData::FromJA(const TJson& AJA) {
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    Id = JA::S(AJA, 0);
    Name = JA::S(AJA, 1);
    IconLink = JA::S(AJA, 2);
    return true;
}

void TCompanyData::ToJA(TJson& AJA) const {
    for (const std::string* s : {&Id, &Name, &IconLink}) AJA.push_back(*s);
}

TJson TCompanyData::ToJA() const {
    return NewItemArray(*this);
}
std::string TCompanyData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

// ---- 172 ----------------------------------------------------------------------------------------

TExpertExData TExpertExData::Create(const std::string& AExpId, const std::string& AExpName,
                                    const std::string& AIconLink, const std::string& ACpId,
                                    const std::string& ACpName) {
    // Here the icon link comes before the company, unlike in TCPExpertData, so argument lists of
    // the two cannot be exchanged.
    return TExpertExData{AExpId, AExpName, AIconLink, ACpId, ACpName};
}

bool TExpertExData::FromJA(const TJson& AJA) {
    Clear();
    const size_t n = JA::Count(AJA);
    if (n < MinCount) return false;
    ExpId = JA::S(AJA, 0);
    ExpName = JA::S(AJA, 1);
    IconLink = JA::S(AJA, 2);
    // Company id and name are taken as a pair: with four elements the fourth is ignored and both
    // stay empty. ToJA writes five elements in either case, with empty texts for a missing
    // company.
    if (n >= 5) {
        CpId = JA::S(AJA, 3);
        CpName = JA::S(AJA, 4);
    }
    return true;
}

void TExpertExData::ToJA(TJson& AJA) const {
    for (const std::string* s : {&ExpId, &ExpName, &IconLink, &CpId, &CpName}) AJA.push_back(*s);
}

TJson TExpertExData::ToJA() const {
    return NewItemArray(*this);
}
std::string TExpertExData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

}  // namespace varnok
