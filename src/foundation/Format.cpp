/*
 * Builds text from a format string and a list of typed arguments, and groups or compares short
 * texts. Format walks the string once: plain characters are copied, and a "%" starts a directive
 * read in the order "-", width, precision, letter. Width, precision and value draw on one shared
 * argument counter, so the arguments must stand in the order the directive names them. Each
 * directive gives a text that is padded last and appended. Arguments left over at the end are
 * ignored, while a missing one raises.
 */
#include "foundation/Format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace varnok {

namespace {

// Works on finished decimal text, so the number is rounded before it is grouped. "-1234567.50" is
// split into "-", "1234567" and ".50"; a comma follows a digit when the count of integer digits
// still to come is a positive multiple of 3, which gives "-1,234,567.50".
std::string GroupThousands(const std::string& ADigits) {
    // ADigits: optional "-", integer digits, optional ".fraction"
    const bool negative = !ADigits.empty() && ADigits[0] == '-';
    const std::string sign = negative ? "-" : "";
    std::string intPart = negative ? ADigits.substr(1) : ADigits;
    std::string frac;
    if (const auto dot = intPart.find('.'); dot != std::string::npos) {
        frac = intPart.substr(dot);
        intPart.resize(dot);
    }
    std::string grouped;
    const size_t n = intPart.size();
    for (size_t i = 0; i < n; ++i) {
        grouped += intPart[i];
        const size_t left = n - i - 1;
        if (left > 0 && left % 3 == 0) grouped += ',';
    }
    return sign + grouped + frac;
}

// A width of 0 or less pads nothing, which covers both the -1 of a directive without a width and a
// negative "*" argument. A longer text is never cut. The width counts bytes, not characters.
std::string Pad(std::string AText, int AWidth, bool ALeft) {
    if (AWidth > 0 && static_cast<int>(AText.size()) < AWidth) {
        const std::string fill(static_cast<size_t>(AWidth) - AText.size(), ' ');
        AText = ALeft ? AText + fill : fill + AText;
    }
    return AText;
}

double AsFloat(const TVarRec::TValue& v) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    // counts are passed as integers to "%.0n"
    if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* u = std::get_if<uint64_t>(&v)) return static_cast<double>(*u);
    throw EConvertError("Format: argument is not a floating-point value");
}

}  // namespace

std::string Format(std::string_view AFormat, std::initializer_list<TVarRec> AArgs) {
    // Pointers suffice because the caller's argument list lives until the call returns; they give
    // access by index without copying the texts.
    const std::vector<const TVarRec*> args = [&] {
        std::vector<const TVarRec*> v;
        for (const auto& a : AArgs) v.push_back(&a);
        return v;
    }();
    size_t argIndex = 0;
    // Hands out the next argument and moves the shared counter on, so each argument is used once.
    auto next = [&]() -> const TVarRec::TValue& {
        if (argIndex >= args.size()) throw EConvertError("Format: too few arguments");
        return args[argIndex++]->Value();
    };
    // Serves "*" only. "%*d" with 5 and 42 takes 5 as the width first and then 42 as the value,
    // giving three spaces and "42".
    auto nextInt = [&]() -> int64_t {
        const auto& v = next();
        if (const auto* i = std::get_if<int64_t>(&v)) return *i;
        if (const auto* u = std::get_if<uint64_t>(&v)) return static_cast<int64_t>(*u);
        throw EConvertError("Format: argument is not an integer");
    };

    std::string out;
    out.reserve(AFormat.size() + 16);
    for (size_t i = 0; i < AFormat.size(); ++i) {
        const char c = AFormat[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= AFormat.size()) throw EConvertError("Format: incomplete directive");
        if (AFormat[i] == '%') {
            out += '%';
            continue;
        }
        bool left = false;
        if (AFormat[i] == '-') {
            left = true;
            ++i;
        }
        int width = -1, prec = -1;
        // Leaves the target at -1 when no digit stands at the position, so that "not given"
        // differs from 0. For "12" the value goes from -1 to 1 and then to 12.
        auto readNumber = [&](int& target) {
            if (i < AFormat.size() && AFormat[i] == '*') {
                target = static_cast<int>(nextInt());
                ++i;
                return;
            }
            int value = -1;
            while (i < AFormat.size() && AFormat[i] >= '0' && AFormat[i] <= '9') {
                value = (value < 0 ? 0 : value * 10) + (AFormat[i] - '0');
                ++i;
            }
            target = value;
        };
        readNumber(width);
        if (i < AFormat.size() && AFormat[i] == '.') {
            ++i;
            readNumber(prec);
            // A "." without digits, or a negative "*", means precision 0, not the default: "%.f"
            // prints no decimals where "%f" prints two.
            if (prec < 0) prec = 0;
        }
        if (i >= AFormat.size()) throw EConvertError("Format: incomplete directive");
        // Setting bit 0x20 turns an upper-case letter into its lower-case form, so "%D" and "%d"
        // are the same directive.
        const char kind = static_cast<char>(AFormat[i] | 0x20);
        std::string text;
        char buf[512];
        switch (kind) {
            case 'd': {
                const auto& v = next();
                std::string digits;
                if (const auto* s = std::get_if<int64_t>(&v)) {
                    // Negating as unsigned gives the right magnitude even for the smallest
                    // int64_t, whose positive value the signed type cannot hold. The sign goes in
                    // after the zero filling, so -42 with "%.5d" becomes "-00042".
                    digits = std::to_string(*s < 0 ? -static_cast<uint64_t>(*s) : static_cast<uint64_t>(*s));
                    if (prec > 0 && static_cast<int>(digits.size()) < prec)
                        digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
                    if (*s < 0) digits.insert(0, "-");
                } else if (const auto* u = std::get_if<uint64_t>(&v)) {
                    digits = std::to_string(*u);
                    if (prec > 0 && static_cast<int>(digits.size()) < prec)
                        digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
                } else {
                    throw EConvertError("Format: %d needs an integer");
                }
                text = digits;
                break;
            }
            case 'u': {
                const auto& v = next();
                if (const auto* s = std::get_if<int64_t>(&v)) {
                    // A signed argument is shown as its low 32 bits, so -1 prints as 4294967295;
                    // an unsigned one is printed in its full 64 bits.
                    text = std::to_string(static_cast<uint32_t>(*s));
                } else if (const auto* u = std::get_if<uint64_t>(&v)) {
                    text = std::to_string(*u);
                } else {
                    throw EConvertError("Format: %u needs an integer");
                }
                break;
            }
            case 'x': {
                const auto& v = next();
                uint64_t value;
                if (const auto* s = std::get_if<int64_t>(&v))
                    value = static_cast<uint64_t>(*s);
                else if (const auto* u = std::get_if<uint64_t>(&v))
                    value = *u;
                else
                    throw EConvertError("Format: %x needs an integer");
                // Upper-case digits whatever the case of the directive's letter. A negative number
                // shows its 64-bit pattern, so -1 gives sixteen F.
                std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value));
                text = buf;
                if (prec > 0 && static_cast<int>(text.size()) < prec)
                    text.insert(0, static_cast<size_t>(prec) - text.size(), '0');
                break;
            }
            case 's': {
                const auto& v = next();
                const auto* s = std::get_if<std::string>(&v);
                if (!s) throw EConvertError("Format: %s needs a text");
                // The precision is the largest number of bytes taken from the text; without one
                // the whole text is used.
                text = prec >= 0 && static_cast<size_t>(prec) < s->size()
                           ? s->substr(0, static_cast<size_t>(prec))
                           : *s;
                break;
            }
            case 'f':
            case 'n':
            case 'e':
            case 'g': {
                const double value = AsFloat(next());
                // Two decimals are the default for "f" and "n" only; "e" and "g" use 15 when no
                // precision is given.
                const int p = prec < 0 ? 2 : prec;
                if (kind == 'e') {
                    std::snprintf(buf, sizeof buf, "%.*E", prec < 0 ? 15 : p, value);
                } else if (kind == 'g') {
                    std::snprintf(buf, sizeof buf, "%.*G", prec < 0 ? 15 : p, value);
                } else {
                    std::snprintf(buf, sizeof buf, "%.*f", p, value);
                }
                text = buf;
                if (kind == 'n') text = GroupThousands(text);
                // A small negative value can round to "-0.00"; it loses its sign here and becomes
                // "0.00". "-0.50" keeps its sign because of the 5, and so does an exponent form,
                // whose "E" is not among the characters allowed for zero.
                if (text == "-0" || text.rfind("-0.", 0) == 0) {
                    // keep the sign of a value that rounds to zero out of the text, as the UI expects
                    bool allZero = true;
                    for (char ch : text.substr(1))
                        if (ch != '0' && ch != '.' && ch != ',') allZero = false;
                    if (allZero) text.erase(0, 1);
                }
                break;
            }
            default:
                throw EConvertError(std::string("Format: unknown directive %") + AFormat[i]);
        }
        // Padding comes after grouping and sign removal, so the width applies to the final text.
        out += Pad(text, width, left);
    }
    return out;
}

std::string FormatThousands(int64_t AValue) {
    return GroupThousands(std::to_string(AValue));
}

// The sizes are compared first because std::equal reads as many characters from B as A has. The
// casts matter: std::tolower is undefined for a negative char other than EOF.
bool SameTextAscii(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace varnok
