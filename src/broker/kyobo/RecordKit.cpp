/*
 * Turns the raw bytes of a single field into text or a number. The bytes are cut out, trimmed and
 * then read by the rule of their kind; ReadFields in the header walks that path for a whole table,
 * FieldText for a lone text field. The number readers expect trimmed input and answer a bad field
 * with zero or an empty text instead of an error, while TryReadInteger reports the failure itself.
 */
#include "broker/kyobo/RecordKit.h"

#include <charconv>
#include <cmath>

#include "foundation/AnsiText.h"

namespace varnok::kyobo {

std::string_view FieldBytes(std::string_view AData, size_t APos, size_t AWidth) {
    // substr throws when it starts past the end, so that case is answered first. A width that
    // reaches too far is simply cut: position 8, width 5 in ten bytes gives two bytes.
    if (APos >= AData.size()) return {};
    return AData.substr(APos, AWidth);
}

std::string_view TrimBytes(std::string_view ABytes) {
    // Without the cast, the high bytes of Korean text could be negative as char and would be
    // trimmed away as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!ABytes.empty() && blank(ABytes.front())) ABytes.remove_prefix(1);
    while (!ABytes.empty() && blank(ABytes.back())) ABytes.remove_suffix(1);
    return ABytes;
}

std::string FieldText(std::string_view AData, size_t APos, size_t AWidth) {
    return ReadTextOf(TFieldKind::fkText, TrimBytes(FieldBytes(AData, APos, AWidth)));
}

namespace {

// A leading "+" is a sign too; after it no second sign may follow.
bool DropPlus(std::string_view& AText) {
    // from_chars takes a minus but no plus, hence this step: "+5" goes on as "5", while "+-5" and
    // a lone "+" are refused.
    if (AText.empty() || AText.front() != '+') return true;
    AText.remove_prefix(1);
    return !AText.empty() && AText.front() != '+' && AText.front() != '-';
}

}  // namespace

bool TryReadInteger(std::string_view ATrimmed, int64_t& AValue) {
    if (!DropPlus(ATrimmed) || ATrimmed.empty()) return false;
    const char* end = ATrimmed.data() + ATrimmed.size();
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(ATrimmed.data(), end, value);
    // The whole text must be used up, so "12a" fails, as does a value beyond 64 bits; AValue is
    // then left untouched.
    if (ec != std::errc() || ptr != end) return false;
    AValue = value;
    return true;
}

int64_t ReadInteger(std::string_view ATrimmed) {
    int64_t value = 0;
    return TryReadInteger(ATrimmed, value) ? value : 0;
}

double ReadNumber(std::string_view ATrimmed) {
    if (!DropPlus(ATrimmed) || ATrimmed.empty()) return 0;
    const char* end = ATrimmed.data() + ATrimmed.size();
    double value = 0;
    const auto [ptr, ec] = std::from_chars(ATrimmed.data(), end, value);
    // Infinities and NaN are not numbers a broker sends; they would poison every sum they enter.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return 0;
    // Negative zero equals 0 and leaves here as plain 0.0, so no "-0" can show up later.
    return value == 0 ? 0.0 : value;
}

std::string ReadIntegerText(std::string_view ATrimmed) {
    int64_t value = 0;
    return TryReadInteger(ATrimmed, value) ? std::to_string(value) : std::string();
}

std::string ShortCode(std::string_view ACode) {
    // This form must be tested first: the next rule would also match KR7005930003 and give R70059.
    if (ACode.size() >= 9 && ACode.starts_with("KR")) return std::string(ACode.substr(3, 6));
    if (ACode.size() >= 7) return std::string(ACode.substr(1, 6));
    return std::string(ACode);
}

namespace {

// Decoded text, trimmed once more: a byte the code page does not know comes out as a control character.
std::string DecodeTrimmed(std::string_view ABytes) {
    const std::string text = AnsiToUtf8(ABytes);
    return std::string(TrimBytes(text));
}

}  // namespace

std::string ReadTextOf(TFieldKind AKind, std::string_view ATrimmed) {
    switch (AKind) {
        case TFieldKind::fkShortCode:
            return DecodeTrimmed(ShortCode(ATrimmed));
        case TFieldKind::fkIntegerText:
            return ReadIntegerText(ATrimmed);
        default:
            return DecodeTrimmed(ATrimmed);
    }
}

}  // namespace varnok::kyobo
