#pragma once
// Format with the rules of the log lines and captions: "%s", "%d", "%u", "%x", "%f", "%n", "%e", "%g",
// "%%", with flags "-", width and ".precision" (also "*" taken from the arguments). "%n" groups
// thousands with ",". A directive whose argument is missing or of the wrong kind raises EConvertError.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace varnok {

class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One argument of an "array of const".
class TVarRec {
  public:
    using TValue = std::variant<int64_t, uint64_t, double, std::string>;

    template <class T>
    TVarRec(const T& AValue) : FValue(Convert(AValue)) {}  // NOLINT(google-explicit-constructor)
    TVarRec(const char* AValue) : FValue(std::string(AValue ? AValue : "")) {}  // NOLINT

    const TValue& Value() const { return FValue; }

  private:
    template <class T>
    static TValue Convert(const T& v) {
        if constexpr (std::is_same_v<T, bool>) {
            return static_cast<int64_t>(v ? 1 : 0);
        } else if constexpr (std::is_enum_v<T>) {
            return static_cast<int64_t>(v);
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            return static_cast<int64_t>(v);
        } else if constexpr (std::is_integral_v<T>) {
            return static_cast<uint64_t>(v);
        } else if constexpr (std::is_floating_point_v<T>) {
            return static_cast<double>(v);
        } else {
            return std::string(std::string_view(v));
        }
    }

    TValue FValue;
};

std::string Format(std::string_view AFormat, std::initializer_list<TVarRec> AArgs);

// Thousands-grouped decimal text of a whole number ("1,234"); the "%.0n" of a count.
std::string FormatThousands(int64_t AValue);

// Equal apart from the case of ASCII letters (the brokers' and servers' keywords and type names).
bool SameTextAscii(std::string_view A, std::string_view B);

}  // namespace varnok
