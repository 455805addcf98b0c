/*
 * Tests, re-encodes and edits JSON text and values, and does the calendar arithmetic that ties
 * TDateTime serials to Unix seconds. The text tests look only at the ends of the trimmed text, and
 * DecodeJsonText uses them as a cheap gate before it really parses. The child and member setters
 * work in place on the caller's tree through pointers and do nothing without an object. The date
 * functions turn Unix seconds into a serial, cut the time of day off in SafeDateOf, and go back to
 * seconds through SecondsOrZero. No state is kept between calls.
 */
#include "foundation/JsonUtil.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace varnok {

namespace {

// Blanks and control characters, as a trim of the text takes them off.
bool IsTrimmed(char c) {
    // The cast matters where char is signed: the bytes of a non-ASCII character would be negative
    // there and be trimmed as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

// The view points into AText, so it must not outlive that string. A text of blanks alone gives an
// empty view.
std::string_view Trimmed(const std::string& AText) {
    size_t first = 0;
    size_t last = AText.size();
    while (first < last && IsTrimmed(AText[first])) ++first;
    while (last > first && IsTrimmed(AText[last - 1])) --last;
    return std::string_view(AText).substr(first, last - first);
}

// The member under the key made into an empty value of the wanted kind when absent or null.
TJson* ChildOfKind(TJson* AParentJO, const std::string& AKey, TJson::value_t AKind) {
    if (!AParentJO || !AParentJO->is_object()) return nullptr;
    // operator[] adds a null member when the key is absent, so absent and null take the same path
    // on the next line. A member of another kind is left unchanged and reported as nullptr.
    TJson& child = (*AParentJO)[AKey];
    if (child.is_null()) child = AKind == TJson::value_t::object ? TJson::object() : TJson::array();
    return child.type() == AKind ? &child : nullptr;
}

template <class V>
void SetMember(TJson* AJO, const std::string& AKey, V AValue) {
    if (AJO && AJO->is_object()) (*AJO)[AKey] = AValue;
}

// The library's tree builder refusing a value nested deeper than the program's readers take: writing
// such a value out recurses once per level.
class TDepthLimitedSax : public nlohmann::detail::json_sax_dom_parser<TJson> {
  public:
    using json_sax_dom_parser::json_sax_dom_parser;
    // Hides the base method; sax_parse is a template on the handler's type, so it calls this one.
    // The 64th open level still passes; the 65th returns false, which stops the parse. Arrays and
    // objects share the one counter.
    bool start_object(std::size_t ALength) {
        return ++FDepth <= kMaxJsonDepth && json_sax_dom_parser::start_object(ALength);
    }
    bool end_object() {
        --FDepth;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t ALength) {
        return ++FDepth <= kMaxJsonDepth && json_sax_dom_parser::start_array(ALength);
    }
    bool end_array() {
        --FDepth;
        return json_sax_dom_parser::end_array();
    }

  private:
    // Levels open now. It is not reset after a refusal, so each parse needs its own handler.
    size_t FDepth = 0;
};

constexpr double kMinDateSerial = -693593.0;  // 0001-01-01
// Exclusive bound: 2958465, the last day of 9999, is still valid.
constexpr double kMaxDateSerial = 2958466.0;  // 10000-01-01

int32_t SecondsOrZero(double ASeconds) {
    const double rounded = std::round(ASeconds);
    // Tested before the cast, since converting a double that does not fit int32_t is undefined
    // behaviour. NaN and the infinities also end as 0.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<int32_t>::min() ||
        rounded > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(rounded);
}

}  // namespace

bool TJsonUtil::IsJson(const std::string& AJsonText) {
    const std::string_view t = Trimmed(AJsonText);
    return !t.empty() && (t.front() == '[' || t.front() == '{') && (t.back() == ']' || t.back() == '}');
}

bool TJsonUtil::IsJsonObject(const std::string& AJsonText) {
    // IsJson comes first because it rules out an empty view, on which front() would be undefined.
    return IsJson(AJsonText) && Trimmed(AJsonText).front() == '{';
}

bool TJsonUtil::IsJsonArray(const std::string& AJsonText) {
    return IsJson(AJsonText) && Trimmed(AJsonText).front() == '[';
}

std::string TJsonUtil::DecodeJsonText(const std::string& AJsonText) {
    if (!IsJson(AJsonText)) return std::string();
    // Not strict: the first value is taken and whatever follows it is left alone.
    TJson value;
    TDepthLimitedSax sax(value, false);
    // The last two arguments turn strict off and skip comments. For example, {"a":1} x} passes
    // IsJson by its ends and gives {"a":1}. A refusal for depth shows in the result of sax_parse
    // and not as a parse error, so ok has to be tested too.
    const bool ok = TJson::sax_parse(AJsonText, &sax, nlohmann::detail::input_format_t::json, false, true);
    if (!ok || value.is_discarded()) return std::string();
    return JsonToText(value);
}

TJson* TJsonUtil::GetJO(TJson* AParentJO, const std::string& AKey) {
    return ChildOfKind(AParentJO, AKey, TJson::value_t::object);
}

TJson* TJsonUtil::GetJA(TJson* AParentJO, const std::string& AKey) {
    return ChildOfKind(AParentJO, AKey, TJson::value_t::array);
}

TJson* TJsonUtil::SetJO(TJson* AParentJO, const std::string& AKey, const TJson* AValueJO) {
    if (!AParentJO || !AParentJO->is_object()) return nullptr;
    TJson& child = (*AParentJO)[AKey];
    // Unlike GetJO, this replaces whatever the key held, of any kind.
    child = AValueJO && AValueJO->is_object() ? *AValueJO : TJson::object();
    return &child;
}

void TJsonUtil::SetJO(TJson* AJO, const std::string& AKey, const std::string& AValue) {
    SetMember(AJO, AKey, AValue);
}
void TJsonUtil::SetJO(TJson* AJO, int AKey, const std::string& AValue) {
    SetMember(AJO, std::to_string(AKey), AValue);
}
void TJsonUtil::SetJO(TJson* AJO, const std::string& AKey, int32_t AValue) {
    SetMember(AJO, AKey, AValue);
}
void TJsonUtil::SetJO(TJson* AJO, int AKey, int32_t AValue) {
    SetMember(AJO, std::to_string(AKey), AValue);
}
void TJsonUtil::SetJO(TJson* AJO, const std::string& AKey, int64_t AValue) {
    SetMember(AJO, AKey, AValue);
}
void TJsonUtil::SetJO(TJson* AJO, int AKey, int64_t AValue) {
    SetMember(AJO, std::to_string(AKey), AValue);
}
void TJsonUtil::SetJO(TJson* AJO, const std::string& AKey, double AValue) {
    SetMember(AJO, AKey, AValue);
}
void TJsonUtil::SetJO(TJson* AJO, int AKey, double AValue) {
    SetMember(AJO, std::to_string(AKey), AValue);
}

bool IsJsonText(const std::string& AText) {
    return TJsonUtil::IsJson(AText);
}

bool IsJsonArrayText(const std::string& AText) {
    // The first character of the untrimmed text is tested, so " [1]" passes IsJsonText and fails
    // here.
    return IsJsonText(AText) && !AText.empty() && AText.front() == '[';
}

namespace json_util {
void RequireObject(const TJson& AJson) {
    // nlohmann's find gives end() on a value that is not an object, so without this check
    // ReadPresent would skip each member and a wrong kind of value would pass unnoticed.
    if (!AJson.is_object())
        throw EJsonConversion(std::string("JSON: cannot read ") + AJson.type_name() + " as an object");
}
}  // namespace json_util

TDateTime UnixToDateTimeEx(int64_t AUnix) {
    // The division is in floating point to keep the time of day: 129600 gives 1.5 + 25569 =
    // 25570.5, noon on 1970-01-02.
    return static_cast<double>(AUnix) / 86400.0 + kUnixEpochSerial;
}

TDateTime SafeDateOf(TDateTime AValue) {
    // The range is tested before decoding and the year again after it, so EncodeDateTime gets only
    // years 1 to 9999.
    if (!std::isfinite(AValue) || AValue < kMinDateSerial || AValue >= kMaxDateSerial) return AValue;
    const TDateTimeParts p = DecodeDateTime(AValue);
    if (p.Year < 1 || p.Year > 9999) return AValue;
    return EncodeDateTime(p.Year, p.Month, p.Day);
}

int32_t DateToUnix(TDateTime AValue) {
    // The last day that fits is 2038-01-19 (24855 * 86400 = 2147472000); the day after exceeds
    // int32_t and gives 0.
    return SecondsOrZero((SafeDateOf(AValue) - kUnixEpochSerial) * 86400.0);
}

int32_t DateOnlyUnix(uint32_t AUnix) {
    // For 100000 the serial is about 25570.157, its date 25570, and the result 86400. The argument
    // is unsigned, so its upper half can pass the int32_t range and then gives 0.
    return SecondsOrZero(
        (SafeDateOf(static_cast<double>(AUnix) / 86400.0 + kUnixEpochSerial) - kUnixEpochSerial) * 86400.0);
}

bool IsOnOrBeforeToday(TDateTime AValue) {
    // The time of day is dropped first, so a moment later today still counts. NaN compares false.
    return SafeDateOf(AValue) <= Today();
}

std::string DateToText(TDateTime AValue, bool ADashed) {
    // A value outside years 1 to 9999 gives the empty text. Serial 45292 gives "2024-01-01" or
    // "20240101".
    if (!std::isfinite(AValue) || AValue < kMinDateSerial || AValue >= kMaxDateSerial) return std::string();
    const TDateTimeParts p = DecodeDateTime(AValue);
    char buf[32];
    if (ADashed)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
    else
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", p.Year, p.Month, p.Day);
    return buf;
}

}  // namespace varnok
