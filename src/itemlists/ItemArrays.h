#pragma once
// What the records of the server-fed lists share: the rejection of short item arrays, enum
// ordinals read with a range check, the fixed date and time texts of the wire, and the
// comparisons the equality functions use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Format.h"
#include "foundation/JsonRW.h"
#include "foundation/JsonUtil.h"

namespace varnok {

// An item array that holds fewer elements than its record needs. The change it came with is
// dropped as a whole: nothing is stored and nothing is removed. It has been logged already where
// it was raised.
class EShortItemArray : public EJsonConversion {
  public:
    using EJsonConversion::EJsonConversion;
};

namespace itemarrays {

// Logs "<AListName>.ItemFromJA|Exception=..." and raises EShortItemArray.
[[noreturn]] void RejectShortArray(const std::string& AListName, const TJson& AJA, size_t ANeeded);

// A list's from-array function: the record read from AJA, or EShortItemArray when the record's
// reader does not take the array (its FromJA answers false).
template <class T>
T ReadItem(const std::string& AListName, const TJson& AJA) {
    T data{};
    if (!data.FromJA(AJA)) RejectShortArray(AListName, AJA, T::MinCount);
    return data;
}

// A new array holding the record's item array.
template <class T>
TJson NewItemArray(const T& AData) {
    TJson a = TJson::array();
    AData.ToJA(a);
    return a;
}
// The text of an item array, compact or indented.
inline std::string ArrayText(const TJson& AJA, bool ACompact) {
    return ACompact ? JsonToText(AJA) : JsonToPrettyText(AJA);
}

// A text field that holds a JSON array of entry arrays, and its parsed form: a text that looks like
// a JSON array and differs from AStored is stored and parsed into one entry per element (null or
// too short: an empty entry; any other kind raises EJsonConversion). Other texts change nothing.
template <class TEntry>
void SetEntriesText(const std::string& AText, std::string& AStored, std::vector<TEntry>& AEntries) {
    if (!TJsonUtil::IsJsonArray(AText) || AText == AStored) return;
    AStored = AText;
    AEntries.clear();
    const TJson parsed = TryParseJson(AText);
    if (!parsed.is_array()) return;
    AEntries.resize(parsed.size());
    for (size_t i = 0; i < parsed.size(); ++i) {
        const TJson& e = parsed[i];
        if (e.is_null()) continue;
        if (!e.is_array())
            throw EJsonConversion(std::string("JSON: an entry is ") + e.type_name() + ", not an array");
        AEntries[i].FromJA(e);
    }
}

// An enumeration from its ordinal at a position; an ordinal outside 0..AMax raises EJsonConversion.
int64_t ReadOrdinal(const TJson& AJA, size_t AIndex, int64_t AMax);
template <class E>
E ReadEnum(const TJson& AJA, size_t AIndex, E ALast) {
    return static_cast<E>(ReadOrdinal(AJA, AIndex, static_cast<int64_t>(ALast)));
}

// A date-time element: an ISO 8601 text into local time (a time with "Z" or without a zone is UTC,
// an offset applies, a date alone is that local date), a number as the serial, null as 0. A text
// that is no ISO 8601 date gives 0 instead of an error; an array or object still raises.
TDateTime ReadDateTimeOrZero(const TJson& AJA, size_t AIndex);

using ::varnok::SameTextAscii;
// Text order with the ASCII letters A-Z compared without case: <0, 0 or >0.
int CompareTextAscii(const std::string& A, const std::string& B);
// Equal to the millisecond.
bool SameMilliSecond(TDateTime A, TDateTime B);

// Reads exactly "yyyy-MM-dd"; false for anything else.
bool TryDateFromText(const std::string& AText, TDateTime& AResult);
// Reads exactly "HH:mm:ss" or "HH:mm" as a time of day (day 0); false for anything else.
bool TryTimeFromText(const std::string& AText, TDateTime& AResult);
// The Korean long name of the weekday of a date ("월요일").
std::string KoreanLongDayName(TDateTime AValue);

// The text from the character at AIndex (counted from 0 in characters, not bytes) to its end;
// empty when the text has no character there.
std::string Utf8CopyFrom(const std::string& AText, size_t AIndex);
// The text without leading and trailing control characters and blanks.
std::string TrimBlanks(const std::string& AText);

}  // namespace itemarrays

// Change, ratio and percentage of a price against a signal price; shared by the signal records.
struct TSignalPriceCalc {
    static int64_t Change(int32_t ASignalPrice, int32_t APrice) {
        return static_cast<int64_t>(APrice) - ASignalPrice;
    }
    // 0 when the signal price is 0 or negative.
    static double Ratio(int32_t ASignalPrice, int32_t APrice) {
        if (ASignalPrice <= 0) return 0;
        return static_cast<double>(Change(ASignalPrice, APrice)) / ASignalPrice;
    }
    static double Percnt(int32_t ASignalPrice, int32_t APrice) { return Ratio(ASignalPrice, APrice) * 100; }
};

}  // namespace varnok
