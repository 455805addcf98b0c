#pragma once
// The two wire forms of the account server's records, generated from one field list per record:
//
//  - the JSON-object form carried as text in a frame's "t": one key per field with the field's exact
//    name, in declaration order; enumerations by value name; Booleans as true/false (and only those when
//    read); nested records as nested objects; missing keys (or null) read as zero values; extra keys
//    are ignored. A record declares its fields with VARNOK_JSON_RECORD and an enumeration is declared
//    with VARNOK_JSON_ENUM.
//  - the positional-array form of the point records carried under "+" of a frame's "d": elements in
//    declaration order; enumerations by ordinal; date-times as ISO 8601 text; nested records as nested
//    arrays. Declared with VARNOK_JA_RECORD.
//
// Both forms read into a fresh record and assign it only when the whole read succeeded, so a failed
// read leaves the record as it was.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/JsonRW.h"

// ---- preprocessor iteration ---------------------------------------------------------------------

#define VARNOK_PP_PARENS ()
#define VARNOK_PP_EXPAND(...) \
    VARNOK_PP_EXPAND3(VARNOK_PP_EXPAND3(VARNOK_PP_EXPAND3(VARNOK_PP_EXPAND3(__VA_ARGS__))))
#define VARNOK_PP_EXPAND3(...) \
    VARNOK_PP_EXPAND2(VARNOK_PP_EXPAND2(VARNOK_PP_EXPAND2(VARNOK_PP_EXPAND2(__VA_ARGS__))))
#define VARNOK_PP_EXPAND2(...) \
    VARNOK_PP_EXPAND1(VARNOK_PP_EXPAND1(VARNOK_PP_EXPAND1(VARNOK_PP_EXPAND1(__VA_ARGS__))))
#define VARNOK_PP_EXPAND1(...) __VA_ARGS__
// VARNOK_FOR_EACH(M, a, b, c) gives M(a) M(b) M(c) (up to 64 arguments).
#define VARNOK_FOR_EACH(macro, ...) __VA_OPT__(VARNOK_PP_EXPAND(VARNOK_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define VARNOK_FOR_EACH_STEP(macro, a1, ...) \
    macro(a1) __VA_OPT__(VARNOK_FOR_EACH_AGAIN VARNOK_PP_PARENS(macro, __VA_ARGS__))
#define VARNOK_FOR_EACH_AGAIN() VARNOK_FOR_EACH_STEP

namespace varnok {

// The value names of an enumeration declared with VARNOK_JSON_ENUM, found through JsonEnumNames(E).
struct TJsonEnumNames {
    const char* TypeName;
    std::vector<std::string_view> Names;
};

namespace jrec {

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { JsonEnumNames(e) } -> std::same_as<const TJsonEnumNames&>;
};
template <class R>
concept ObjectRecord = requires(const R& r, R& w, TJson& j, const TJson& cj) {
    r.WriteJson(j);
    w.ReadJson(cj);
};
template <class R>
concept ArrayRecord = requires(const R& r, R& w, TJson& j, const TJson& cj) {
    r.ToJA(j);
    w.FromJA(cj);
};

// The name of an enumeration value; raises EJsonConversion for an ordinal outside the type.
std::string EnumName(const TJsonEnumNames& ANames, int AOrdinal);
// The ordinal of a value name; raises EJsonConversion for a name the type does not have.
int EnumOrdinal(const TJsonEnumNames& ANames, const TJson& AValue);
// Checks an ordinal read from an array; raises EJsonConversion when outside the type.
int CheckOrdinal(const TJsonEnumNames& ANames, int64_t AOrdinal);
// Raises EJsonConversion unless AJson is an object.
void RequireObject(const TJson& AJson, const char* ATypeName);

// -- JSON-object form: one value per member --
void WriteValue(TJson& AOut, const std::string& AValue);
void WriteValue(TJson& AOut, int32_t AValue);
void WriteValue(TJson& AOut, int64_t AValue);
void WriteValue(TJson& AOut, bool AValue);
void WriteValue(TJson& AOut, const std::vector<std::string>& AValue);
template <NamedEnum E>
void WriteValue(TJson& AOut, E AValue) {
    AOut = EnumName(JsonEnumNames(AValue), static_cast<int>(AValue));
}
template <ObjectRecord R>
void WriteValue(TJson& AOut, const R& AValue) {
    AValue.WriteJson(AOut);
}

void ReadValue(const TJson& AIn, std::string& AValue);
void ReadValue(const TJson& AIn, int32_t& AValue);
void ReadValue(const TJson& AIn, int64_t& AValue);
// Strict: only JSON true or false.
void ReadValue(const TJson& AIn, bool& AValue);
void ReadValue(const TJson& AIn, std::vector<std::string>& AValue);
template <NamedEnum E>
void ReadValue(const TJson& AIn, E& AValue) {
    AValue = static_cast<E>(EnumOrdinal(JsonEnumNames(E{}), AIn));
}
template <ObjectRecord R>
void ReadValue(const TJson& AIn, R& AValue) {
    AValue.ReadJson(AIn);
}

template <class T>
void WriteMember(TJson& AObject, const char* AKey, const T& AValue) {
    WriteValue(AObject[AKey], AValue);
}
// A missing or null member leaves the zero value the fresh record already holds.
template <class T>
void ReadMember(const TJson& AObject, const char* AKey, T& AValue) {
    if (const TJson* v = JO::Find(AObject, AKey)) ReadValue(*v, AValue);
}

// -- positional-array form: one element per field --
void AppendElement(TJson& AJA, const std::string& AValue);
void AppendElement(TJson& AJA, int32_t AValue);
void AppendElement(TJson& AJA, int64_t AValue);
void AppendElement(TJson& AJA, bool AValue);
// TDateTime: ISO 8601 text in UTC.
void AppendElement(TJson& AJA, double AValue);
template <NamedEnum E>
void AppendElement(TJson& AJA, E AValue) {
    AJA.push_back(static_cast<int>(AValue));
}
template <ArrayRecord R>
void AppendElement(TJson& AJA, const R& AValue) {
    TJson nested = TJson::array();
    AValue.ToJA(nested);
    AJA.push_back(std::move(nested));
}
template <ArrayRecord R>
void AppendElement(TJson& AJA, const std::vector<R>& AValue) {
    TJson nested = TJson::array();
    for (const R& item : AValue) AppendElement(nested, item);
    AJA.push_back(std::move(nested));
}

void ReadElement(const TJson& AJA, size_t AIndex, std::string& AValue);
void ReadElement(const TJson& AJA, size_t AIndex, int32_t& AValue);
void ReadElement(const TJson& AJA, size_t AIndex, int64_t& AValue);
void ReadElement(const TJson& AJA, size_t AIndex, bool& AValue);
void ReadElement(const TJson& AJA, size_t AIndex, double& AValue);
template <NamedEnum E>
void ReadElement(const TJson& AJA, size_t AIndex, E& AValue) {
    AValue = static_cast<E>(CheckOrdinal(JsonEnumNames(E{}), JA::I64(AJA, AIndex)));
}
template <ArrayRecord R>
void ReadElement(const TJson& AJA, size_t AIndex, R& AValue) {
    AValue.FromJA(JA::Arr(AJA, AIndex));
}
template <ArrayRecord R>
void ReadElement(const TJson& AJA, size_t AIndex, std::vector<R>& AValue) {
    const TJson& nested = JA::Arr(AJA, AIndex);
    AValue.clear();
    AValue.reserve(nested.size());
    for (size_t i = 0; i < nested.size(); ++i) {
        R item{};
        ReadElement(nested, i, item);
        AValue.push_back(std::move(item));
    }
}

}  // namespace jrec

// The JSON text of a record in its object form: compact, non-ASCII characters as themselves.
template <jrec::ObjectRecord T>
std::string JORecordToJson(const T& ARecord) {
    TJson json;
    ARecord.WriteJson(json);
    return JsonToText(json);
}

// Parses the text once; raises EJsonConversion("Error parsing JSON string") when it is not JSON.
TJson ParseRecordJson(const std::string& AText);

// A record read from the JSON text of its object form. Raises EJsonConversion with "Error parsing JSON
// string" for text that is not JSON, "Invalid JSON value. Boolean expected" for a Boolean member that
// holds anything but true or false, and a message naming the member's type for other wrong kinds.
template <jrec::ObjectRecord T>
T JORecordFromJson(const std::string& AText) {
    T record{};
    record.ReadJson(ParseRecordJson(AText));
    return record;
}

}  // namespace varnok

// ---- declaration macros -------------------------------------------------------------------------

#define VARNOK_JR_STRING(name) #name,
#define VARNOK_JR_FIELD(field) VARNOK_JR_FIELD_ field
#define VARNOK_JR_FIELD_(type, name) type name{};
#define VARNOK_JR_WRITE(field) VARNOK_JR_WRITE_ field
#define VARNOK_JR_WRITE_(type, name) ::varnok::jrec::WriteMember(AJson, #name, name);
#define VARNOK_JR_READ(field) VARNOK_JR_READ_ field
#define VARNOK_JR_READ_(type, name) ::varnok::jrec::ReadMember(AJson, #name, fresh.name);
#define VARNOK_JA_APPEND(field) VARNOK_JA_APPEND_ field
#define VARNOK_JA_APPEND_(type, name) ::varnok::jrec::AppendElement(AJA, name);
#define VARNOK_JA_READ(field) VARNOK_JA_READ_ field
#define VARNOK_JA_READ_(type, name) ::varnok::jrec::ReadElement(AJA, index++, fresh.name);
#define VARNOK_JA_COUNT(field) +1

// An enumeration of one byte whose values travel by name in the object form and by ordinal in the
// array form. Declared at namespace scope.
#define VARNOK_JSON_ENUM(Type, ...)                                                                    \
    enum class Type : uint8_t { __VA_ARGS__ };                                                         \
    inline const ::varnok::TJsonEnumNames& JsonEnumNames(Type) {                                       \
        static const ::varnok::TJsonEnumNames names{#Type,                                             \
                                                    {VARNOK_FOR_EACH(VARNOK_JR_STRING, __VA_ARGS__)}}; \
        return names;                                                                                  \
    }                                                                                                  \
    inline void to_json(::varnok::TJson& AJson, Type AValue) {                                         \
        ::varnok::jrec::WriteValue(AJson, AValue);                                                     \
    }                                                                                                  \
    inline void from_json(const ::varnok::TJson& AJson, Type& AValue) {                                \
        ::varnok::jrec::ReadValue(AJson, AValue);                                                      \
    }

// Inside a struct: declares the fields, each written (type, name), and their object form. The ADL
// functions to_json/from_json make the record usable with nlohmann's conversions as well.
#define VARNOK_JSON_RECORD(Type, ...)                                    \
    VARNOK_FOR_EACH(VARNOK_JR_FIELD, __VA_ARGS__)                        \
    void WriteJson(::varnok::TJson& AJson) const {                       \
        AJson = ::varnok::TJson::object();                               \
        VARNOK_FOR_EACH(VARNOK_JR_WRITE, __VA_ARGS__)                    \
    }                                                                    \
    void ReadJson(const ::varnok::TJson& AJson) {                        \
        ::varnok::jrec::RequireObject(AJson, #Type);                     \
        Type fresh{};                                                    \
        VARNOK_FOR_EACH(VARNOK_JR_READ, __VA_ARGS__)                     \
        *this = std::move(fresh);                                        \
    }                                                                    \
    friend void to_json(::varnok::TJson& AJson, const Type& ARecord) {   \
        ARecord.WriteJson(AJson);                                        \
    }                                                                    \
    friend void from_json(const ::varnok::TJson& AJson, Type& ARecord) { \
        ARecord.ReadJson(AJson);                                         \
    }                                                                    \
    friend bool operator==(const Type&, const Type&) = default;

// Inside a struct: declares the fields, each written (type, name), and their positional-array form.
// FromJA reads nothing from a missing or too short array; with AClearFirst the record is emptied
// first, otherwise it keeps what it held.
#define VARNOK_JA_RECORD(Type, AClearFirst, ...)                                             \
    VARNOK_FOR_EACH(VARNOK_JR_FIELD, __VA_ARGS__)                                            \
    static constexpr size_t kElementCount = 0 VARNOK_FOR_EACH(VARNOK_JA_COUNT, __VA_ARGS__); \
    void ToJA(::varnok::TJson& AJA) const {                                                  \
        if (!AJA.is_array()) AJA = ::varnok::TJson::array();                                 \
        VARNOK_FOR_EACH(VARNOK_JA_APPEND, __VA_ARGS__)                                       \
    }                                                                                        \
    ::varnok::TJson ToJA() const {                                                           \
        ::varnok::TJson result = ::varnok::TJson::array();                                   \
        ToJA(result);                                                                        \
        return result;                                                                       \
    }                                                                                        \
    std::string ToJson(bool ACompact = true) const {                                         \
        return ACompact ? ::varnok::JsonToText(ToJA()) : ::varnok::JsonToPrettyText(ToJA()); \
    }                                                                                        \
    void FromJA(const ::varnok::TJson& AJA) {                                                \
        if (AClearFirst) *this = Type{};                                                     \
        if (::varnok::JA::Count(AJA) < kElementCount) return;                                \
        Type fresh{};                                                                        \
        size_t index = 0;                                                                    \
        VARNOK_FOR_EACH(VARNOK_JA_READ, __VA_ARGS__)                                         \
        *this = std::move(fresh);                                                            \
    }                                                                                        \
    friend bool operator==(const Type&, const Type&) = default;

// Inside an array record: FromJO reads the array under "+" of an object (nothing when it is missing).
#define VARNOK_JA_FROM_JO                                           \
    void FromJO(const ::varnok::TJson& AJO) {                       \
        const ::varnok::TJson* plus = ::varnok::JO::Find(AJO, "+"); \
        FromJA(plus ? *plus : ::varnok::TJson());                   \
    }
