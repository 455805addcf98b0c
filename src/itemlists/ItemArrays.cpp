/*
 * Gives the list records their common checks and conversions: rejecting short arrays,
 * range-checking ordinals, reading dates and times, and comparing or cutting text. The functions
 * keep no state between calls. Bad input is answered in two ways: the array and ordinal checks
 * raise, while the Try functions return false and leave their result parameter unwritten.
 */
#include "itemlists/ItemArrays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/Format.h"
#include "foundation/MyDebug.h"

namespace varnok::itemarrays {

void RejectShortArray(const std::string& AListName, const TJson& AJA, size_t ANeeded) {
    const std::string msg = AJA.is_array()
                                ? Format("item array of %d elements, %d needed", {AJA.size(), ANeeded})
                                : Format("item array expected, got %s", {std::string(AJA.type_name())});
    LogException(AListName + ".ItemFromJA", msg);
    throw EShortItemArray(msg);
}

int64_t ReadOrdinal(const TJson& AJA, size_t AIndex, int64_t AMax) {
    const int64_t v = JA::I64(AJA, AIndex);
    // Checked before ReadEnum casts the number: in an enumeration stored in uint8_t, 256 would
    // otherwise wrap to 0 and pass as a valid value.
    if (v < 0 || v > AMax)
        throw EJsonConversion(Format("JSON: ordinal %d at position %d is outside 0..%d", {v, AIndex, AMax}));
    return v;
}

TDateTime ReadDateTimeOrZero(const TJson& AJA, size_t AIndex) {
    const TJson& v = JA::At(AJA, AIndex);
    if (v.is_string()) {
        std::string text = v.get_ref<const std::string&>();
        // A time without a zone is UTC on this wire, like one with "Z"; a date alone stays local.
        const size_t t = text.find_first_of("Tt");
        // The zone is searched from the "T" onwards, because the hyphens of the date would
        // otherwise pass for an offset sign. "2024-01-02T09:00:00" gets a "Z",
        // "2024-01-02T09:00:00+09:00" stays as it is.
        if (t != std::string::npos && text.find_first_of("Zz+-", t) == std::string::npos) text += "Z";
        TDateTime dt = 0;
        return TryISO8601ToDateTime(text, dt) ? dt : 0.0;
    }
    return JsonToDateTime(v);
}

namespace {
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int64_t ToMs(TDateTime v) {
    return static_cast<int64_t>(std::llround(v * kMsPerDay));
}

// Takes digits only, no sign or blank, and writes out only when all of them were read.
bool ReadDigits(const std::string& s, size_t pos, size_t count, int& out) {
    if (pos + count > s.size()) return false;
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

// The month must be 1 to 12, since it indexes the table; TryDateFromText tests it earlier in the
// same condition. 2000 is a leap year, 1900 is not.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}
}  // namespace

int CompareTextAscii(const std::string& A, const std::string& B) {
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so UTF-8 bytes from 0x80 up sort after ASCII even where char
        // is signed.
        const auto a = static_cast<unsigned char>(LowerAscii(A[i]));
        const auto b = static_cast<unsigned char>(LowerAscii(B[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    // With an equal common part the shorter text comes first: "AB" before "abc".
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

bool SameMilliSecond(TDateTime A, TDateTime B) {
    // Both sides are rounded to whole milliseconds, which hides floating-point noise in the
    // serials. Values at 0.4 ms and 0.6 ms still differ, as they round to 0 and 1.
    return ToMs(A) == ToMs(B);
}

bool TryDateFromText(const std::string& AText, TDateTime& AResult) {
    int y = 0, m = 0, d = 0;
    if (AText.size() != 10 || AText[4] != '-' || AText[7] != '-') return false;
    if (!ReadDigits(AText, 0, 4, y) || !ReadDigits(AText, 5, 2, m) || !ReadDigits(AText, 8, 2, d))
        return false;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    AResult = EncodeDateTime(y, m, d);
    return true;
}

bool TryTimeFromText(const std::string& AText, TDateTime& AResult) {
    int h = 0, n = 0, s = 0;
    // The length test comes first because the fixed positions below rely on it.
    if (AText.size() != 5 && AText.size() != 8) return false;
    if (AText[2] != ':' || !ReadDigits(AText, 0, 2, h) || !ReadDigits(AText, 3, 2, n)) return false;
    if (AText.size() == 8 && (AText[5] != ':' || !ReadDigits(AText, 6, 2, s))) return false;
    if (h > 23 || n > 59 || s > 59) return false;
    // A fraction of a day: "09:30" is 34200 seconds, about 0.3958.
    AResult = (h * 3600.0 + n * 60.0 + s) / 86400.0;
    return true;
}

std::string KoreanLongDayName(TDateTime AValue) {
    static const char* const names[] = {"일요일", "월요일", "화요일", "수요일", "목요일", "금요일", "토요일"};
    // Day 0 (1899-12-30) was a Saturday.
    const int64_t day = static_cast<int64_t>(std::floor(AValue));
    // Day 0 gives index 6, Saturday, and day 1 gives 0, Sunday. The second "+ 7" keeps the index
    // from going negative for days before 1899-12-24.
    const int64_t idx = ((day + 6) % 7 + 7) % 7;
    return names[idx];
}

std::string Utf8CopyFrom(const std::string& AText, size_t AIndex) {
    size_t chars = 0;
    // Only bytes that start a character are counted. In "가나", with three bytes each, character 1
    // starts at byte 3.
    for (size_t i = 0; i < AText.size(); ++i) {
        const auto c = static_cast<unsigned char>(AText[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        if (chars == AIndex) return AText.substr(i);
        ++chars;
    }
    return {};
}

std::string TrimBlanks(const std::string& AText) {
    size_t b = 0, e = AText.size();
    while (b < e && static_cast<unsigned char>(AText[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(AText[e - 1]) <= ' ') --e;
    // A text of nothing but blanks ends with b equal to e and gives an empty text.
    return AText.substr(b, e - b);
}

}  // namespace varnok::itemarrays
