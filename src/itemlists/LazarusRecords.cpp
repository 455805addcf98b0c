/*
 * Converts the current signal of a stock and its signal history entries to and from positional
 * JSON arrays, and compares records by content. Reading clears the record first, then takes the
 * elements by index, so the reading and writing methods must keep the same order. The text form is
 * made from the array form, which leaves one place per record where the layout is written. Keys
 * are coarser than the comparison: two records can share a key and still differ in time or price.
 */
#include "itemlists/LazarusRecords.h"

#include "itemlists/ItemArrays.h"

namespace varnok {

using namespace itemarrays;

void TLazarusData::Create(const std::string& AStockCode, TDateTime ASignalTime, uint32_t ASignalPrice,
                          uint32_t ASignalStdPrice) {
    StockCode = AStockCode;
    SignalTime = ASignalTime;
    // Prices arrive unsigned but are stored signed, so they keep their value only up to
    // 2147483647.
    SignalPrice = static_cast<int32_t>(ASignalPrice);
    SignalStdPrice = static_cast<int32_t>(ASignalStdPrice);
}

bool TLazarusData::FromJA(const TJson& AJA) {
    // Clearing before the length check means a short array leaves a default record, not the
    // previous signal.
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    StockCode = JA::S(AJA, 0);
    // An unreadable time becomes 0 and the method still returns true; IsValid is what then rejects
    // the record.
    SignalTime = ReadDateTimeOrZero(AJA, 1);
    SignalPrice = JA::I(AJA, 2);
    SignalStdPrice = JA::I(AJA, 3);
    UnSignalTime = ReadDateTimeOrZero(AJA, 4);
    return true;
}

void TLazarusData::ToJA(TJson& AJA) const {
    AJA.push_back(StockCode);
    AJA.push_back(DateTimeToJson(SignalTime));
    AJA.push_back(SignalPrice);
    AJA.push_back(SignalStdPrice);
    AJA.push_back(DateTimeToJson(UnSignalTime));
}

TJson TLazarusData::ToJA() const {
    return NewItemArray(*this);
}
std::string TLazarusData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

bool TLazarusData::IsSame(const TLazarusData& AOther) const {
    // A withdrawal that sets only UnSignalTime keeps the key but makes the record differ here.
    return StockCode == AOther.StockCode && SameMilliSecond(SignalTime, AOther.SignalTime) &&
           SameMilliSecond(UnSignalTime, AOther.UnSignalTime) && SignalPrice == AOther.SignalPrice &&
           SignalStdPrice == AOther.SignalStdPrice;
}

TLazarusHistroyData TLazarusHistroyData::Create(TTeskarSignalType ASignalType, const std::string& AStockCode,
                                                TDateTime ASignalTime, int32_t ASignalPrice,
                                                int32_t ASignalStdPrice) {
    // The braces fill the fields in declaration order, where the code precedes the type, unlike
    // the parameters. Reordering the two int32_t price fields would swap the values without a
    // compile error.
    return TLazarusHistroyData{AStockCode, ASignalType, ASignalTime, ASignalPrice, ASignalStdPrice};
}

bool TLazarusHistroyData::FromJA(const TJson& AJA) {
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    StockCode = JA::S(AJA, 0);
    SignalType = ReadEnum<TTeskarSignalType>(AJA, 1, tkUnsignaled);
    SignalTime = ReadDateTimeOrZero(AJA, 2);
    SignalPrice = JA::I(AJA, 3);
    SignalStdPrice = JA::I(AJA, 4);
    return true;
}

void TLazarusHistroyData::ToJA(TJson& AJA) const {
    AJA.push_back(StockCode);
    AJA.push_back(static_cast<int>(SignalType));
    AJA.push_back(DateTimeToJson(SignalTime));
    AJA.push_back(SignalPrice);
    AJA.push_back(SignalStdPrice);
}

TJson TLazarusHistroyData::ToJA() const {
    return NewItemArray(*this);
}
std::string TLazarusHistroyData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

bool TLazarusHistroyData::IsSame(const TLazarusHistroyData& AOther) const {
    return SignalType == AOther.SignalType && StockCode == AOther.StockCode &&
           SameMilliSecond(SignalTime, AOther.SignalTime) && SignalPrice == AOther.SignalPrice &&
           SignalStdPrice == AOther.SignalStdPrice;
}

}  // namespace varnok
