/*
 * Turns texts and JSON members of broker data into integers, doubles and trimmed strings. The JSON
 * readers share one lookup, which yields null for a non-object or an absent key, then branch on
 * the stored type and pass strings on to the text parsers. No error is reported: zero can mean
 * absent, unreadable or truly zero.
 */
#include "broker/kiwoom/KHValues.h"

#include <charconv>
#include <cstdlib>

#include "broker/OpenApiCoreTypes.h"

namespace varnok::kiwoom {

int64_t IntOfText(const std::string& AText) {
    std::string t = TrimText(AText);
    // from_chars accepts a minus but no plus, so one plus is dropped first: "+0070" gives 70.
    // Trailing characters ("12a") or an overflow give 0.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    int64_t v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && p == t.data() + t.size() && !t.empty() ? v : 0;
}

double FloatOfText(const std::string& AText) {
    const std::string t = TrimText(AText);
    if (t.empty()) return 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() ? v : 0;
}

namespace {
const TJson* Member(const TJson& AJO, const std::string& AKey) {
    if (!AJO.is_object()) return nullptr;
    const auto it = AJO.find(AKey);
    return it == AJO.end() ? nullptr : &*it;
}
}  // namespace

int64_t JsonInt(const TJson& AJO, const std::string& AKey) {
    const TJson* v = Member(AJO, AKey);
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<int64_t>();
    // Cuts towards zero: 12.9 gives 12.
    if (v->is_number_float()) return static_cast<int64_t>(v->get<double>());
    return v->is_string() ? IntOfText(v->get<std::string>()) : 0;
}

double JsonFloat(const TJson& AJO, const std::string& AKey) {
    const TJson* v = Member(AJO, AKey);
    if (!v) return 0;
    if (v->is_number()) return v->get<double>();
    return v->is_string() ? FloatOfText(v->get<std::string>()) : 0;
}

std::string JsonText(const TJson& AJO, const std::string& AKey) {
    const TJson* v = Member(AJO, AKey);
    if (!v) return {};
    if (v->is_string()) return TrimText(v->get<std::string>());
    if (v->is_number()) return v->dump();
    return {};
}

}  // namespace varnok::kiwoom
