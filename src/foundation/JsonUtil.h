#pragma once
// Small JSON helpers over the document model of JsonRW.h: quick tests of a text, re-encoding of escaped
// text, child objects and arrays reached (or created) by key, records to and from JSON text, and the
// date helpers of the chart and candle code.

#include <cstdint>
#include <string>

#include "foundation/Core.h"
#include "foundation/JsonRW.h"

namespace varnok {

class TJsonUtil {
  public:
    TJsonUtil() = delete;

    // The text, trimmed of blanks and control characters, is not empty, starts with "[" or "{" and
    // ends with "]" or "}" (in any pairing). Nothing more is checked.
    static bool IsJson(const std::string& AJsonText);
    static bool IsJsonObject(const std::string& AJsonText);
    static bool IsJsonArray(const std::string& AJsonText);

    // The value of a JSON text written out again compactly with non-ASCII characters as themselves
    // (no \uXXXX escapes); a leading value followed by other text is accepted. Empty when the text
    // does not pass IsJson or cannot be read.
    static std::string DecodeJsonText(const std::string& AJsonText);

    // Children by key. The pointer given back points into the parent and stays valid until the parent
    // gets another member (members are kept in insertion order in one block).
    // The object under the key; an absent or null member becomes a new empty object. Null when the
    // parent is missing or not an object, or the member holds another kind of value.
    static TJson* GetJO(TJson* AParentJO, const std::string& AKey);
    // The array under the key; an absent or null member becomes a new empty array. Null as GetJO.
    static TJson* GetJA(TJson* AParentJO, const std::string& AKey);
    // The member under the key becomes a copy of AValueJO (an empty object without one); gives it.
    static TJson* SetJO(TJson* AParentJO, const std::string& AKey, const TJson* AValueJO);

    // Scalar members; an Integer key names the member by its decimal text. Nothing without an object.
    static void SetJO(TJson* AJO, const std::string& AKey, const std::string& AValue);
    static void SetJO(TJson* AJO, int AKey, const std::string& AValue);
    static void SetJO(TJson* AJO, const std::string& AKey, int32_t AValue);
    static void SetJO(TJson* AJO, int AKey, int32_t AValue);
    static void SetJO(TJson* AJO, const std::string& AKey, int64_t AValue);
    static void SetJO(TJson* AJO, int AKey, int64_t AValue);
    static void SetJO(TJson* AJO, const std::string& AKey, double AValue);
    static void SetJO(TJson* AJO, int AKey, double AValue);
};

// The same test as TJsonUtil::IsJson.
bool IsJsonText(const std::string& AText);
// IsJsonText, and the untrimmed text starts with "[".
bool IsJsonArrayText(const std::string& AText);

// --- records as JSON text ---
// A record takes part by defining to_json(TJson&, const T&) and from_json(const TJson&, T&) beside
// it (VARNOK_JSON_RECORD writes both). from_json sets only the members the JSON holds.

// The record's JSON text. With AJB, AJB receives the value and the text is AJB written out (indented
// when APretty); without, the text is always compact with non-ASCII characters as themselves.
template <class T>
std::string RecordToJson(const T& AValue, TJson* AJB = nullptr, bool APretty = false) {
    TJson value = AValue;
    if (AJB) {
        *AJB = std::move(value);
        return APretty ? JsonToPrettyText(*AJB) : JsonToText(*AJB);
    }
    return TJsonUtil::DecodeJsonText(JsonToText(value));
}

// Raised by JsonToRecord for a text that is not JSON.
class EJsonParseError : public EJsonConversion {
  public:
    EJsonParseError() : EJsonConversion("Error parsing JSON string") {}
};

// AInitial with the members that AJsonText holds read over it.
template <class T>
T JsonToRecord(const T& AInitial, const std::string& AJsonText) {
    const TJson parsed = TryParseJson(AJsonText);
    if (parsed.is_discarded()) throw EJsonParseError();
    T result = AInitial;
    parsed.get_to(result);
    return result;
}

namespace json_util {
// Reads a member only when the object holds it (not null), so absent members keep their values.
template <class M>
void ReadPresent(const TJson& AJson, const char* AName, M& AMember) {
    const auto it = AJson.find(AName);
    if (it != AJson.end() && !it->is_null()) it->get_to(AMember);
}
void RequireObject(const TJson& AJson);
}  // namespace json_util

#define VARNOK_JSON_TO_MEMBER(m) AJson[#m] = AValue.m;
#define VARNOK_JSON_FROM_MEMBER(m) ::varnok::json_util::ReadPresent(AJson, #m, AValue.m);
// Defines to_json/from_json of a record over the members named, by their declared names.
#define VARNOK_JSON_RECORD(Type, ...)                                                   \
    inline void to_json(::varnok::TJson& AJson, const Type& AValue) {                   \
        AJson = ::varnok::TJson::object();                                              \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(VARNOK_JSON_TO_MEMBER, __VA_ARGS__))   \
    }                                                                                   \
    inline void from_json(const ::varnok::TJson& AJson, Type& AValue) {                 \
        ::varnok::json_util::RequireObject(AJson);                                      \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(VARNOK_JSON_FROM_MEMBER, __VA_ARGS__)) \
    }

// --- dates; Unix seconds count from local date-times without a zone shift ---

// AUnix / 86400 + 25569.
TDateTime UnixToDateTimeEx(int64_t AUnix);
// The value's calendar date at 00:00; the value itself when it holds no valid date.
TDateTime SafeDateOf(TDateTime AValue);
// Unix seconds of the value's date at 00:00; 0 when outside the 32-bit range.
int32_t DateToUnix(TDateTime AValue);
// Unix seconds of 00:00 of the day that holds AUnix; 0 when outside the 32-bit range.
int32_t DateOnlyUnix(uint32_t AUnix);
// The value's date is not later than today's.
bool IsOnOrBeforeToday(TDateTime AValue);
// "YYYY-MM-DD" when ADashed, else "YYYYMMDD".
std::string DateToText(TDateTime AValue, bool ADashed);

}  // namespace varnok
