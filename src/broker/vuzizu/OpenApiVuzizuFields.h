#pragma once
// Reading the fields of the library's answers and notices: a missing field, or one of a kind that is
// no number, reads as zero or empty, so that nothing the library sends stops a refresh half-way.

#include <QDate>
#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/Core.h"
#include "foundation/JsonRW.h"

namespace varnok::vuzizu::fields {

inline int64_t Int64Of(const TJson& AJO, const char* AKey) {
    try {
        return AJO.is_object() ? JO::I64(AJO, AKey) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

inline int32_t IntOf(const TJson& AJO, const char* AKey) {
    const int64_t v = Int64Of(AJO, AKey);
    return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int32_t>(v);
}

inline double DoubleOf(const TJson& AJO, const char* AKey) {
    try {
        return AJO.is_object() ? JO::D(AJO, AKey) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

inline std::string TextOf(const TJson& AJO, const char* AKey) {
    try {
        return AJO.is_object() ? JO::S(AJO, AKey) : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

// The objects of the array under AKey.
inline std::vector<const TJson*> RowsOf(const TJson& AResp, const char* AKey) {
    std::vector<const TJson*> rows;
    const TJson* list = AResp.is_object() ? JO::Find(AResp, AKey) : nullptr;
    if (!list || !list->is_array()) return rows;
    for (const TJson& r : *list)
        if (r.is_object()) rows.push_back(&r);
    return rows;
}

// A whole number in a text; 0 when there is none.
inline int32_t IntText(const std::string& AText) {
    bool ok = false;
    const int v = QString::fromStdString(AText).trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// "YYYYMMDD" as a date; 0 when it is no day of the calendar.
inline TDateTime DateText8(const std::string& AText) {
    if (AText.size() != 8 ||
        !std::all_of(AText.begin(), AText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int y = std::stoi(AText.substr(0, 4)), m = std::stoi(AText.substr(4, 2)),
              d = std::stoi(AText.substr(6, 2));
    return QDate::isValid(y, m, d) ? EncodeDateTime(y, m, d) : 0;
}

}  // namespace varnok::vuzizu::fields
