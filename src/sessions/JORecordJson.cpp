/*
 * Holds the non-template half of the record conversions: the overloads for plain values and the
 * enumeration lookups that the record macros and templates end up calling. WriteValue and
 * ReadValue serve the object form, AppendElement and ReadElement the positional one. Wrong input
 * is reported by throwing, and the generated readers rely on that to leave their target record
 * unchanged.
 */
#include "sessions/JORecordJson.h"

namespace varnok {

namespace jrec {

// The negative test comes before the cast, since -1 as size_t would be a huge index.
std::string EnumName(const TJsonEnumNames& ANames, int AOrdinal) {
    if (AOrdinal < 0 || static_cast<size_t>(AOrdinal) >= ANames.Names.size())
        throw EJsonConversion(std::string("Invalid value ") + std::to_string(AOrdinal) + " of " +
                              ANames.TypeName);
    return std::string(ANames.Names[static_cast<size_t>(AOrdinal)]);
}

// Compares names exactly, case included, and returns the position found. A number is refused even
// when it would be a valid ordinal.
int EnumOrdinal(const TJsonEnumNames& ANames, const TJson& AValue) {
    if (AValue.is_string()) {
        const auto& text = AValue.get_ref<const std::string&>();
        for (size_t i = 0; i < ANames.Names.size(); ++i)
            if (ANames.Names[i] == text) return static_cast<int>(i);
        throw EJsonConversion("Invalid enumeration value \"" + text + "\" of " + ANames.TypeName);
    }
    throw EJsonConversion(std::string("Invalid JSON value. Enumeration name of ") + ANames.TypeName +
                          " expected");
}

// Takes 64 bits so that the range is tested before narrowing: 4294967297 is refused here, whereas
// cut to 32 bits it would pass as 1.
int CheckOrdinal(const TJsonEnumNames& ANames, int64_t AOrdinal) {
    if (AOrdinal < 0 || static_cast<uint64_t>(AOrdinal) >= ANames.Names.size())
        throw EJsonConversion(std::string("Invalid value ") + std::to_string(AOrdinal) + " of " +
                              ANames.TypeName);
    return static_cast<int>(AOrdinal);
}

void RequireObject(const TJson& AJson, const char* ATypeName) {
    if (!AJson.is_object())
        throw EJsonConversion(std::string("Invalid JSON value. Object expected for ") + ATypeName + ", got " +
                              AJson.type_name());
}

void WriteValue(TJson& AOut, const std::string& AValue) {
    AOut = AValue;
}
void WriteValue(TJson& AOut, int32_t AValue) {
    AOut = AValue;
}
void WriteValue(TJson& AOut, int64_t AValue) {
    AOut = AValue;
}
void WriteValue(TJson& AOut, bool AValue) {
    AOut = AValue;
}
void WriteValue(TJson& AOut, const std::vector<std::string>& AValue) {
    // Starting from an array makes an empty list come out as [] and not as null.
    AOut = TJson::array();
    for (const auto& s : AValue) AOut.push_back(s);
}

void ReadValue(const TJson& AIn, std::string& AValue) {
    AValue = JsonToString(AIn);
}
void ReadValue(const TJson& AIn, int32_t& AValue) {
    AValue = JsonToInt(AIn);
}
void ReadValue(const TJson& AIn, int64_t& AValue) {
    AValue = JsonToInt64(AIn);
}

void ReadValue(const TJson& AIn, bool& AValue) {
    if (!AIn.is_boolean()) throw EJsonConversion("Invalid JSON value. Boolean expected");
    AValue = AIn.get<bool>();
}

void ReadValue(const TJson& AIn, std::vector<std::string>& AValue) {
    if (!AIn.is_array())
        throw EJsonConversion(std::string("Invalid JSON value. Array expected, got ") + AIn.type_name());
    // An element that fails to convert leaves AValue partly filled; the generated ReadJson passes
    // a field of its fresh record, so the caller's record is not touched.
    AValue.clear();
    AValue.reserve(AIn.size());
    for (const auto& e : AIn) AValue.push_back(JsonToString(e));
}

void AppendElement(TJson& AJA, const std::string& AValue) {
    AJA.push_back(AValue);
}
void AppendElement(TJson& AJA, int32_t AValue) {
    AJA.push_back(AValue);
}
void AppendElement(TJson& AJA, int64_t AValue) {
    AJA.push_back(AValue);
}
void AppendElement(TJson& AJA, bool AValue) {
    AJA.push_back(AValue);
}
// A date-time is held as a double, so this overload writes text and not a JSON number.
void AppendElement(TJson& AJA, double AValue) {
    AJA.push_back(DateTimeToJson(AValue));
}

void ReadElement(const TJson& AJA, size_t AIndex, std::string& AValue) {
    AValue = JA::S(AJA, AIndex);
}
void ReadElement(const TJson& AJA, size_t AIndex, int32_t& AValue) {
    AValue = JA::I(AJA, AIndex);
}
void ReadElement(const TJson& AJA, size_t AIndex, int64_t& AValue) {
    AValue = JA::I64(AJA, AIndex);
}
void ReadElement(const TJson& AJA, size_t AIndex, bool& AValue) {
    AValue = JA::B(AJA, AIndex);
}
void ReadElement(const TJson& AJA, size_t AIndex, double& AValue) {
    AValue = JA::DT(AJA, AIndex);
}

}  // namespace jrec

TJson ParseRecordJson(const std::string& AText) {
    // A parse failure comes back as a discarded value, which is turned into an exception here so
    // that no reader is handed one.
    TJson json = TryParseJson(AText);
    if (json.is_discarded()) throw EJsonConversion("Error parsing JSON string");
    return json;
}

}  // namespace varnok
