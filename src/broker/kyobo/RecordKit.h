#pragma once
// How the Kyobo control's fixed-width records are read. A record arrives as CP949 bytes; each field
// is the bytes at its offset and width (missing bytes of a short record read as nothing), trimmed of
// blanks and control characters and then read by its kind. Every record type describes its fields
// once, in a table of (name, offset, width, kind, member); reading, the JSON form and the layout
// checks all walk that table.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "foundation/JsonRW.h"

namespace varnok::kyobo {

enum class TFieldKind : uint8_t {
    fkText,             // the trimmed text
    fkShortCode,        // a stock code in any of its forms, shortened to six characters
    fkIntegerText,      // a decimal integer rewritten without leading zeros, else empty
    fkInteger,          // signed 64-bit integer, 0 when empty or not a number
    fkNumber,           // decimal number with "." as separator, 0 when empty or not a number
    fkIntegerAsNumber,  // read as an integer, kept as a number
};

template <class R>
struct TFieldDef {
    using TMember = std::variant<std::string R::*, int64_t R::*, double R::*>;
    const char* Name;
    uint32_t Offset;
    uint32_t Width;
    TFieldKind Kind;
    TMember Member;
};

// The helpers below build a table entry whose member type matches its kind.
template <class R>
constexpr TFieldDef<R> FieldOf(const char* AName, uint32_t AOffset, uint32_t AWidth, TFieldKind AKind,
                               std::string R::*AMember) {
    return {AName, AOffset, AWidth, AKind, AMember};
}
template <class R>
constexpr TFieldDef<R> FieldOf(const char* AName, uint32_t AOffset, uint32_t AWidth, TFieldKind AKind,
                               int64_t R::*AMember) {
    return {AName, AOffset, AWidth, AKind, AMember};
}
template <class R>
constexpr TFieldDef<R> FieldOf(const char* AName, uint32_t AOffset, uint32_t AWidth, TFieldKind AKind,
                               double R::*AMember) {
    return {AName, AOffset, AWidth, AKind, AMember};
}

// The bytes of a field: at most AWidth bytes from APos, fewer (or none) past the end of AData.
std::string_view FieldBytes(std::string_view AData, size_t APos, size_t AWidth);
// Without leading and trailing bytes up to the blank (blanks, zero bytes, control characters).
std::string_view TrimBytes(std::string_view ABytes);
// The trimmed field as UTF-8 text.
std::string FieldText(std::string_view AData, size_t APos, size_t AWidth);

// The reading rules of the kinds, on trimmed bytes.
bool TryReadInteger(std::string_view ATrimmed, int64_t& AValue);
int64_t ReadInteger(std::string_view ATrimmed);
double ReadNumber(std::string_view ATrimmed);
std::string ReadIntegerText(std::string_view ATrimmed);
// KR7005930003 and A005930 give 005930; a code of fewer than seven characters stays as it is.
std::string ShortCode(std::string_view ACode);
// A text kind (text, short code, integer text) read from trimmed bytes.
std::string ReadTextOf(TFieldKind AKind, std::string_view ATrimmed);

template <class R>
void ReadFields(std::string_view AData, size_t APos, std::span<const TFieldDef<R>> AFields, R& ARecord) {
    for (const TFieldDef<R>& f : AFields) {
        const std::string_view raw = TrimBytes(FieldBytes(AData, APos + f.Offset, f.Width));
        std::visit(
            [&](auto AMember) {
                using T = std::remove_reference_t<decltype(ARecord.*AMember)>;
                T& target = ARecord.*AMember;
                if constexpr (std::is_same_v<T, std::string>) {
                    target = ReadTextOf(f.Kind, raw);
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    target = ReadInteger(raw);
                } else {
                    target = f.Kind == TFieldKind::fkIntegerAsNumber ? static_cast<double>(ReadInteger(raw))
                                                                     : ReadNumber(raw);
                }
            },
            f.Member);
    }
}

// One record of type R read from AData at byte APos. A record with parts of its own (an array of
// levels) reads them in ReadParts.
template <class R>
R ReadRecord(std::string_view AData, size_t APos = 0) {
    R record;
    ReadFields<R>(AData, APos, R::Fields(), record);
    if constexpr (requires { record.ReadParts(AData, APos); }) record.ReadParts(AData, APos);
    return record;
}

// The record as a JSON object of its fields by name, in layout order.
template <class R>
TJson RecordToJson(const R& ARecord) {
    TJson jo = TJson::object();
    for (const TFieldDef<R>& f : R::Fields()) {
        std::visit([&](auto AMember) { jo[f.Name] = ARecord.*AMember; }, f.Member);
    }
    if constexpr (requires { ARecord.PartsToJson(jo); }) ARecord.PartsToJson(jo);
    return jo;
}

}  // namespace varnok::kyobo
