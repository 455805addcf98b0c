/*
 * Converts the simple data sets' records to and from positional JSON arrays and decides when two
 * records count as equal. Each FromJA resets the record before it checks the element count, so a
 * refused array leaves defaults behind and not the previous values. Each ToJA appends the fields
 * in the order in which FromJA reads them, so a change of position has to be made in both. FromJA
 * checks only the length; where a record has an IsValid, that is a separate, stricter test of the
 * content.
 */
#include "datastore/DataItemsRecords.h"

#include "foundation/EnumOrdinal.h"
#include "foundation/RecordUtil.h"

namespace varnok {

using recordutil::CanAppend;

namespace {

// A market type travels as a one-byte ordinal: only the low eight bits count, and an ordinal the type
// does not have reads as mtNone.
TMarketType MarketTypeAt(const TJson& AJA, size_t AIndex) {
    // The mask makes 257 read as ordinal 1 and -1 as 255.
    return EnumFromOrdinal<TMarketType>(JA::I(AJA, AIndex) & 0xFF);
}

}  // namespace

// --- rankings and picks ---

bool TRankStockData::FromJA(const TJson& AJA) {
    *this = TRankStockData();
    // Elements after the first are ignored, so a longer array is accepted too.
    if (JA::Count(AJA) < 1) return false;
    FStockCode = JA::S(AJA, 0);
    return true;
}

void TRankStockData::ToJA(TJson& AJA) const {
    // Tested before the first push, so that either the whole record is appended or nothing.
    if (!CanAppend(AJA)) return;
    AJA.push_back(FStockCode);
}

bool TStockScoreItemData::FromJA(const TJson& AJA) {
    *this = TStockScoreItemData();
    const size_t n = JA::Count(AJA);
    if (n < 1) return false;
    StockCode = JA::S(AJA, 0);
    if (n >= 2) Idx = JA::I(AJA, 1);
    return true;
}

void TStockScoreItemData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(StockCode);
    // Written even when it was not received: an array with the code alone comes back with two
    // elements, the second being 0.
    AJA.push_back(Idx);
}

bool TTopSPData::FromJA(const TJson& AJA) {
    *this = TTopSPData();
    if (JA::Count(AJA) < 1) return false;
    StockCode = JA::S(AJA, 0);
    return true;
}

void TTopSPData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(StockCode);
}

// --- index quotes ---

bool TCompositeIndexData::IsValid() const {
    // CR and CH are left out because an unchanged or falling index has them at zero or below. A
    // record read from nine elements has V at 0 and so fails here, although FromJA accepts it.
    return !Upcode.empty() && C > 0 && T > 0 && O > 0 && H > 0 && L > 0 && V > 0;
}

bool TCompositeIndexData::FromJA(const TJson& AJA) {
    Clear();
    const size_t n = JA::Count(AJA);
    if (n < 9) return false;
    Upcode = JA::S(AJA, 0);
    O = JA::D(AJA, 1);
    H = JA::D(AJA, 2);
    L = JA::D(AJA, 3);
    C = JA::D(AJA, 4);
    T = JA::D(AJA, 5);
    CR = JA::D(AJA, 6);
    CH = JA::D(AJA, 7);
    UpName = JA::S(AJA, 8);
    if (n >= 10) V = JA::D(AJA, 9);
    return true;
}

void TCompositeIndexData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(Upcode);
    AJA.push_back(O);
    AJA.push_back(H);
    AJA.push_back(L);
    AJA.push_back(C);
    AJA.push_back(T);
    AJA.push_back(CR);
    AJA.push_back(CH);
    AJA.push_back(UpName);
    AJA.push_back(V);
}

bool TCompositeIndexData::IsSame(const TCompositeIndexData& AData) const {
    return Upcode == AData.Upcode && O == AData.O && H == AData.H && L == AData.L && C == AData.C &&
           CR == AData.CR && CH == AData.CH;
}

// --- ads ---

bool TPcAdData::FromJA(const TJson& AJA) {
    *this = TPcAdData();
    if (JA::Count(AJA) < 3) return false;
    Id = JA::S(AJA, 0);
    ImageURL = JA::S(AJA, 1);
    Link = JA::S(AJA, 2);
    return true;
}

void TPcAdData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(Id);
    AJA.push_back(ImageURL);
    AJA.push_back(Link);
}

bool TPcAdData::IsSame(const TPcAdData& AData) const {
    return Id == AData.Id && ImageURL == AData.ImageURL && Link == AData.Link;
}

// --- sectors ---

bool TUpjongData::IsValid() const {
    // FromJA accepts a sector whose ordinal is unknown and stores mtNone; this test is what tells
    // such a record from a usable one.
    return MarketType != TMarketType::mtNone && !Code.empty() && !Name.empty();
}

bool TUpjongData::FromJA(const TJson& AJA) {
    Clear();
    if (JA::Count(AJA) < 3) return false;
    MarketType = MarketTypeAt(AJA, 0);
    Code = JA::S(AJA, 1);
    Name = JA::S(AJA, 2);
    return true;
}

void TUpjongData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(Ord(MarketType));
    AJA.push_back(Code);
    AJA.push_back(Name);
}

bool TUpjongData::IsSame(const TUpjongData& AData) const {
    return Code == AData.Code && Name == AData.Name && MarketType == AData.MarketType;
}

// --- market indicators ---

std::string TStockIndexData::Key() const {
    // The ordinal keeps two markets apart on the same day: ordinals 1 and 2 with DateText D give
    // "1|D" and "2|D". The key is never empty, even without a date, so an empty-key test does not
    // catch a missing DateText; IsValid does.
    return std::to_string(Ord(MarketType)) + "|" + DateText;
}

bool TStockIndexData::IsValid() const {
    // An Inmoney1 of zero counts as a day without figures, whatever the other fields hold.
    return (MarketType == TMarketType::mtKOSPI || MarketType == TMarketType::mtKOSDAQ) && !DateText.empty() &&
           Inmoney1 != 0;
}

bool TStockIndexData::FromJA(const TJson& AJA) {
    *this = TStockIndexData();
    // Seven leading fields and eight Inmoney values make the fifteen.
    if (JA::Count(AJA) < 15) return false;
    MarketType = MarketTypeAt(AJA, 0);
    DateText = JA::S(AJA, 1);
    Jisu = JA::D(AJA, 2);
    Debi = JA::D(AJA, 3);
    DebiRate = JA::D(AJA, 4);
    Volume = JA::U32(AJA, 5);
    Money = JA::D(AJA, 6);
    // The pointers let one loop fill the eight separate fields from positions 7 to 14; their order
    // here must match the list in ToJA.
    uint32_t* const inmoney[] = {&Inmoney1, &Inmoney2, &Inmoney3, &Inmoney4,
                                 &Inmoney5, &Inmoney6, &Inmoney7, &Inmoney8};
    for (size_t i = 0; i < 8; ++i) *inmoney[i] = JA::U32(AJA, 7 + i);
    return true;
}

void TStockIndexData::ToJA(TJson& AJA) const {
    if (!CanAppend(AJA)) return;
    AJA.push_back(Ord(MarketType));
    AJA.push_back(DateText);
    AJA.push_back(Jisu);
    AJA.push_back(Debi);
    AJA.push_back(DebiRate);
    // Widened to 64 bits so that values above 2147483647 stay positive in a signed number.
    AJA.push_back(static_cast<int64_t>(Volume));
    AJA.push_back(Money);
    for (const uint32_t v : {Inmoney1, Inmoney2, Inmoney3, Inmoney4, Inmoney5, Inmoney6, Inmoney7, Inmoney8})
        AJA.push_back(static_cast<int64_t>(v));
}

bool TStockIndexData::IsSame(const TStockIndexData& AData) const {
    return MarketType == AData.MarketType && DateText == AData.DateText && Jisu == AData.Jisu &&
           Debi == AData.Debi && DebiRate == AData.DebiRate && Volume == AData.Volume && Money == AData.Money &&
           Inmoney1 == AData.Inmoney1 && Inmoney2 == AData.Inmoney2 && Inmoney3 == AData.Inmoney3 &&
           Inmoney4 == AData.Inmoney4 && Inmoney5 == AData.Inmoney5 && Inmoney6 == AData.Inmoney6 &&
           Inmoney7 == AData.Inmoney7 && Inmoney8 == AData.Inmoney8;
}

}  // namespace varnok
