#include "foundation/JsonRW.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace varnok {

namespace {

[[noreturn]] void Fail(const char* AWanted, const TJson& AValue) {
    throw EJsonConversion(std::string("JSON: cannot read ") + AValue.type_name() + " as " + AWanted);
}

bool TextToInt64(const std::string& s, int64_t& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size()) return false;
    out = v;
    return true;
}

bool TextToDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

int64_t TruncToInt64(double d, const TJson& v) {
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
        Fail("a 64-bit integer", v);
    return static_cast<int64_t>(d);
}

// The whole-number value of any scalar, in 64 bits (unsigned values above INT64_MAX wrap, as the
// document model's signed reader does).
int64_t ToInt64Impl(const TJson& v) {
    switch (v.type()) {
        case TJson::value_t::null:
            return 0;
        case TJson::value_t::boolean:
            return v.get<bool>() ? 1 : 0;
        case TJson::value_t::number_integer:
            return v.get<int64_t>();
        case TJson::value_t::number_unsigned:
            return static_cast<int64_t>(v.get<uint64_t>());
        case TJson::value_t::number_float:
            return TruncToInt64(v.get<double>(), v);
        case TJson::value_t::string: {
            const auto& s = v.get_ref<const std::string&>();
            int64_t i;
            if (TextToInt64(s, i)) return i;
            double d;
            if (TextToDouble(s, d)) return TruncToInt64(d, v);
            throw EJsonConversion("JSON: the text \"" + s + "\" is not a number");
        }
        default:
            Fail("a number", v);
    }
}

}  // namespace

int32_t JsonToInt(const TJson& AValue) {
    return static_cast<int32_t>(ToInt64Impl(AValue));
}

int64_t JsonToInt64(const TJson& AValue) {
    return ToInt64Impl(AValue);
}

uint32_t JsonToUInt(const TJson& AValue) {
    return static_cast<uint32_t>(ToInt64Impl(AValue));
}

uint64_t JsonToUInt64(const TJson& AValue) {
    if (AValue.is_number_unsigned()) return AValue.get<uint64_t>();
    if (AValue.is_number_float()) {
        const double d = AValue.get<double>();
        if (d >= 0 && d < 1.8446744073709552e19) return static_cast<uint64_t>(d);
    }
    if (AValue.is_string()) {
        const auto& s = AValue.get_ref<const std::string&>();
        if (!s.empty() && s[0] != '-') {
            errno = 0;
            char* end = nullptr;
            const unsigned long long u = std::strtoull(s.c_str(), &end, 10);
            if (errno == 0 && end == s.c_str() + s.size()) return u;
        }
    }
    return static_cast<uint64_t>(ToInt64Impl(AValue));
}

double JsonToFloat(const TJson& AValue) {
    switch (AValue.type()) {
        case TJson::value_t::null:
            return 0.0;
        case TJson::value_t::boolean:
            return AValue.get<bool>() ? 1.0 : 0.0;
        case TJson::value_t::number_integer:
            return static_cast<double>(AValue.get<int64_t>());
        case TJson::value_t::number_unsigned:
            return static_cast<double>(AValue.get<uint64_t>());
        case TJson::value_t::number_float:
            return AValue.get<double>();
        case TJson::value_t::string: {
            double d;
            if (TextToDouble(AValue.get_ref<const std::string&>(), d)) return d;
            throw EJsonConversion("JSON: the text \"" + AValue.get<std::string>() + "\" is not a number");
        }
        default:
            Fail("a number", AValue);
    }
}

bool JsonToBool(const TJson& AValue) {
    switch (AValue.type()) {
        case TJson::value_t::null:
            return false;
        case TJson::value_t::boolean:
            return AValue.get<bool>();
        case TJson::value_t::number_integer:
            return AValue.get<int64_t>() != 0;
        case TJson::value_t::number_unsigned:
            return AValue.get<uint64_t>() != 0;
        case TJson::value_t::number_float:
            return AValue.get<double>() != 0.0;
        case TJson::value_t::string:
            return AValue.get_ref<const std::string&>() == "true";
        default:
            Fail("a Boolean", AValue);
    }
}

std::string JsonToString(const TJson& AValue) {
    switch (AValue.type()) {
        case TJson::value_t::null:
            return {};
        case TJson::value_t::string:
            return AValue.get<std::string>();
        case TJson::value_t::boolean:
            return AValue.get<bool>() ? "true" : "false";
        case TJson::value_t::number_integer:
        case TJson::value_t::number_unsigned:
        case TJson::value_t::number_float:
            return AValue.dump();
        default:
            Fail("a text", AValue);
    }
}

TDateTime JsonToDateTime(const TJson& AValue) {
    switch (AValue.type()) {
        case TJson::value_t::null:
            return 0.0;
        case TJson::value_t::number_integer:
        case TJson::value_t::number_unsigned:
        case TJson::value_t::number_float:
            return JsonToFloat(AValue);
        case TJson::value_t::string: {
            const auto& s = AValue.get_ref<const std::string&>();
            if (s.empty()) return 0.0;
            TDateTime dt;
            if (TryISO8601ToDateTime(s, dt)) return dt;
            throw EJsonConversion("JSON: the text \"" + s + "\" is not a date-time");
        }
        default:
            Fail("a date-time", AValue);
    }
}

TJson DateTimeToJson(TDateTime AValue) {
    return DateTimeToISO8601UTC(AValue);
}

namespace {

// The offset at which the text opens its (kMaxJsonDepth + 1)-th nested level, or npos. Brackets
// inside strings do not count; a malformed text is left to the parser.
size_t TooDeepAt(const std::string& AText) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < AText.size(); ++i) {
        const char ch = AText[i];
        if (inString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > kMaxJsonDepth) return i;
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string::npos;
}

std::string TooDeepMessage(size_t AOffset) {
    return "JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at byte " +
           std::to_string(AOffset + 1);
}

// The compact text of a string, of no more than its first ALimit bytes.
std::string QuotedPrefix(const std::string& AText, size_t ALimit) {
    const TJson prefix = AText.size() <= ALimit ? AText : AText.substr(0, ALimit);
    return prefix.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

// Appends AValue's compact text to AOut until AOut holds ALimit characters; false once cut.
bool AppendExcerpt(const TJson& AValue, std::string& AOut, size_t ALimit) {
    if (AOut.size() >= ALimit) return false;
    if (AValue.is_array() || AValue.is_object()) {
        const bool isObject = AValue.is_object();
        AOut += isObject ? '{' : '[';
        bool first = true;
        for (auto it = AValue.begin(); it != AValue.end(); ++it) {
            if (!first) AOut += ',';
            first = false;
            if (isObject) {
                AOut += QuotedPrefix(it.key(), ALimit);
                AOut += ':';
            }
            // Each level writes a bracket before it goes down, so the recursion is bounded by ALimit.
            if (!AppendExcerpt(it.value(), AOut, ALimit)) return false;
        }
        AOut += isObject ? '}' : ']';
    } else if (AValue.is_string()) {
        AOut += QuotedPrefix(AValue.get_ref<const std::string&>(), ALimit);
    } else {
        AOut += AValue.dump(-1, ' ', false, TJson::error_handler_t::replace);
    }
    return AOut.size() <= ALimit;
}

}  // namespace

TJson ParseJson(const std::string& AText) {
    const size_t tooDeep = TooDeepAt(AText);
    if (tooDeep != std::string::npos) throw EJsonConversion(TooDeepMessage(tooDeep));
    try {
        return TJson::parse(AText);
    } catch (const TJson::exception& e) {
        throw EJsonConversion(e.what());
    }
}

TJson TryParseJson(const std::string& AText) {
    if (TooDeepAt(AText) != std::string::npos) return TJson(TJson::value_t::discarded);
    return TJson::parse(AText, nullptr, false);
}

std::string JsonExcerpt(const TJson& AValue, size_t AMaxChars) {
    std::string text;
    if (AppendExcerpt(AValue, text, AMaxChars) && text.size() <= AMaxChars) return text;
    text.resize(std::min(text.size(), AMaxChars));
    return text + "...";
}

std::string JsonToText(const TJson& AValue) {
    return AValue.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

std::string JsonToPrettyText(const TJson& AValue) {
    return AValue.dump(2, ' ', false, TJson::error_handler_t::replace);
}

namespace JA {

const TJson& At(const TJson& AArray, size_t AIndex) {
    if (!AArray.is_array()) Fail("an array", AArray);
    if (AIndex >= AArray.size())
        throw EJsonConversion("JSON: position " + std::to_string(AIndex) + " is beyond the array's " +
                              std::to_string(AArray.size()) + " elements");
    return AArray[AIndex];
}

const TJson& Arr(const TJson& A, size_t AIndex) {
    const TJson& v = At(A, AIndex);
    if (!v.is_array()) Fail("an array", v);
    return v;
}

const TJson& Obj(const TJson& A, size_t AIndex) {
    const TJson& v = At(A, AIndex);
    if (!v.is_object()) Fail("an object", v);
    return v;
}

}  // namespace JA

namespace JO {

const TJson* Find(const TJson& AObject, const std::string& AKey) {
    if (!AObject.is_object()) return nullptr;
    const auto it = AObject.find(AKey);
    if (it == AObject.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace JO

}  // namespace varnok
