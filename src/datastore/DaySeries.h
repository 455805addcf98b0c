#pragma once
// What the day-series records share: the merge of one pushed day into a series kept newest first,
// the comparison of days, and the announcement of a new newest day.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Core.h"
#include "foundation/Format.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"

namespace varnok {

// The announcement of a series' new newest day: the data id (16, 100, 102 or 120), the stock or
// sector code and the day's item array, sent on the default manager with the manager as sender.
using TNewestDayMessage = TMessage<int, std::string, TJson>;

}  // namespace varnok

namespace varnok::series {

// Below, equal to or above 0 when the calendar day of A (its whole-day part) is before, the same as or
// after that of B.
inline int CompareCalendarDays(TDateTime A, TDateTime B) {
    const double a = std::trunc(A), b = std::trunc(B);
    return a < b ? -1 : (a > b ? 1 : 0);
}

using ::varnok::SameTextAscii;

// Sends TNewestDayMessage(ADataId, ACode, ADayJA).
void SendNewestDay(int ADataId, const std::string& ACode, const TJson& ADayJA);

// Merges the day read from AValueJA (E::FromJA from the empty element) into ASeries, newest first:
//  - an empty series takes no day;
//  - the day of entry 0 (ACompareDays(new, entry 0) == 0): entry 0 becomes the new day when it differs;
//  - a later day enters at position 0 and the oldest entry leaves, so the length stays;
//  - an earlier day changes nothing.
// Gives whether the series changed. Nothing is sorted, trimmed or announced.
template <class E, class TCompareDays>
bool MergeNewestDay(std::vector<E>& ASeries, const TJson& AValueJA, TCompareDays ACompareDays) {
    if (ASeries.empty()) return false;
    E day{};
    day.FromJA(AValueJA);
    const int order = ACompareDays(day, ASeries.front());
    if (order == 0) {
        if (!day.IsChanged(ASeries.front())) return false;
        ASeries.front() = std::move(day);
        return true;
    }
    if (order < 0) return false;
    ASeries.pop_back();
    ASeries.insert(ASeries.begin(), std::move(day));
    return true;
}

// The calendar-day comparison of two elements by their T.
struct TByCalendarDay {
    template <class E>
    int operator()(const E& A, const E& B) const {
        return CompareCalendarDays(A.T, B.T);
    }
};

// Raises EJsonConversion unless AValue is an array: a day of a series is always an array.
void RequireArray(const TJson& AValue);

// Prepares AJA to be appended to: null becomes an empty array; false for any other value that is no
// array.
bool Appendable(TJson& AJA);

// Appends ACode, then an array of each day's own array in series order. An empty series appends
// nothing unless AWhenEmpty.
template <class E>
void AppendSeries(const std::string& ACode, const std::vector<E>& ADays, TJson& AJA, bool AWhenEmpty) {
    if ((ADays.empty() && !AWhenEmpty) || !Appendable(AJA)) return;
    AJA.push_back(ACode);
    TJson days = TJson::array();
    for (const E& day : ADays) days.push_back(day.ToJA());
    AJA.push_back(std::move(days));
}

}  // namespace varnok::series
