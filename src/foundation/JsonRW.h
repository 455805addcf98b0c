#pragma once
// The one reader/writer helper for JSON values. Every record, frame and file goes through these
// conversions, so their rules live here once:
//  - numbers convert between kinds; a floating-point number read as an integer is truncated toward zero;
//  - a text holding a number converts (tried as an integer first, then as a floating-point number);
//  - a number reads as a Boolean that is true when non-zero, the text "true" as true;
//  - null reads as 0, false, the empty text or the zero date-time;
//  - a date-time element is ISO 8601 text in UTC ("...T..:..:..mmmZ") read into Korea's time, or a
//    number taken as the TDateTime serial;
//  - an array or object where a single value is expected, or a text that is no number where a number
//    is expected, raises EJsonConversion.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "foundation/Core.h"

namespace varnok {

// Object members keep the order in which they were added: frames and files are written in a fixed order.
using TJson = nlohmann::ordered_json;

class EJsonConversion : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

int32_t JsonToInt(const TJson& AValue);
int64_t JsonToInt64(const TJson& AValue);
uint32_t JsonToUInt(const TJson& AValue);
uint64_t JsonToUInt64(const TJson& AValue);
double JsonToFloat(const TJson& AValue);
bool JsonToBool(const TJson& AValue);
std::string JsonToString(const TJson& AValue);
TDateTime JsonToDateTime(const TJson& AValue);

// A date-time element as written on the wire and in files.
TJson DateTimeToJson(TDateTime AValue);

// The deepest nesting of arrays and objects a text may hold. Every frame and file the program reads
// stays far below it; a deeper text is refused before any value is built, since copying, writing or
// comparing such a value recurses once per level and would overflow the stack.
inline constexpr size_t kMaxJsonDepth = 64;
// The largest frame a network link takes (bytes). The full stock list, the largest frame the servers
// send, is about 150 KB for 300 stocks and so under 2 MB for a whole market: 16 MB leaves a wide margin.
inline constexpr size_t kMaxFrameSize = 16 * 1024 * 1024;
// The most values a text may hold: the elements of its arrays and the members of its objects, at every
// depth. The widest frames the servers send are the data server's stock lists, 84 values a stock: some
// 25,000 for the local stack's 300 stocks, some 340,000 for a whole market of 4,000; the broker's
// publishes hold a few hundred (the theme list), the account server's replies a few thousand. A wider
// text is refused before any value is built. Each value costs 16 to some 100 bytes once built (a member
// with a text or a list for its value), so a text of this many takes at most some 50 MB, under four
// times the largest frame; a frame within kMaxFrameSize of the smallest members ("":0, five bytes)
// holds 3,200,000 and would have taken some 200 MB and seconds of the main loop.
inline constexpr size_t kMaxJsonValues = 500000;

// Parses a text; raises EJsonConversion with the parser's message when it is not JSON, or when it
// nests deeper than kMaxJsonDepth or holds more than kMaxJsonValues values.
TJson ParseJson(const std::string& AText);
// As ParseJson, into AValue, whose arrays and strings are refilled in their own memory where the new value
// has them in the same places: a stream of like frames read into one value allocates nothing once the
// first is read. Null after a failure.
void ParseJsonInto(const std::string& AText, TJson& AValue);
// Parses a text; gives a discarded value (is_discarded()) when it is not JSON, nests too deep or holds
// too many values.
TJson TryParseJson(const std::string& AText);
// A log line's view of a received value: at most AMaxChars characters of its compact text, ending
// in "..." when cut. Writes only as much of the value as it shows.
std::string JsonExcerpt(const TJson& AValue, size_t AMaxChars = 300);
// Compact text with non-ASCII characters written as themselves.
std::string JsonToText(const TJson& AValue);
// Indented text (two blanks).
std::string JsonToPrettyText(const TJson& AValue);

// Typed access to the positions of an item array. Position out of range or a non-array raises.
namespace JA {
const TJson& At(const TJson& AArray, size_t AIndex);
inline int32_t I(const TJson& A, size_t AIndex) {
    return JsonToInt(At(A, AIndex));
}
inline int64_t I64(const TJson& A, size_t AIndex) {
    return JsonToInt64(At(A, AIndex));
}
inline uint32_t U32(const TJson& A, size_t AIndex) {
    return JsonToUInt(At(A, AIndex));
}
inline uint64_t U64(const TJson& A, size_t AIndex) {
    return JsonToUInt64(At(A, AIndex));
}
inline double D(const TJson& A, size_t AIndex) {
    return JsonToFloat(At(A, AIndex));
}
inline bool B(const TJson& A, size_t AIndex) {
    return JsonToBool(At(A, AIndex));
}
inline std::string S(const TJson& A, size_t AIndex) {
    return JsonToString(At(A, AIndex));
}
inline TDateTime DT(const TJson& A, size_t AIndex) {
    return JsonToDateTime(At(A, AIndex));
}
// A nested array (raises when the element is not an array).
const TJson& Arr(const TJson& A, size_t AIndex);
// A nested object (raises when the element is not an object).
const TJson& Obj(const TJson& A, size_t AIndex);
// Number of elements; 0 for anything that is not an array.
inline size_t Count(const TJson& A) {
    return A.is_array() ? A.size() : 0;
}
}  // namespace JA

// Typed access to object members. A missing member or null reads as the zero value.
namespace JO {
const TJson* Find(const TJson& AObject, const std::string& AKey);
inline int32_t I(const TJson& O, const std::string& K) {
    const TJson* v = Find(O, K);
    return v ? JsonToInt(*v) : 0;
}
inline int64_t I64(const TJson& O, const std::string& K) {
    const TJson* v = Find(O, K);
    return v ? JsonToInt64(*v) : 0;
}
inline uint64_t U64(const TJson& O, const std::string& K) {
    const TJson* v = Find(O, K);
    return v ? JsonToUInt64(*v) : 0;
}
inline double D(const TJson& O, const std::string& K) {
    const TJson* v = Find(O, K);
    return v ? JsonToFloat(*v) : 0.0;
}
inline bool B(const TJson& O, const std::string& K) {
    const TJson* v = Find(O, K);
    return v ? JsonToBool(*v) : false;
}
inline std::string S(const TJson& O, const std::string& K) {
    const TJson* v = Find(O, K);
    return v ? JsonToString(*v) : std::string();
}
inline TDateTime DT(const TJson& O, const std::string& K) {
    const TJson* v = Find(O, K);
    return v ? JsonToDateTime(*v) : 0.0;
}
}  // namespace JO

}  // namespace varnok
