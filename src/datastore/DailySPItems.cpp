/*
 * Holds the day-by-day supply/demand series of stocks and of indices or sectors, and keeps their
 * newest day current. Whole lists enter through FromJA, which drops keyless elements before the
 * base class turns the rest into records with the parse functions here. Later changes touch only
 * the newest day, by UpdateNewestValue or, for stocks, by AddOrUpdateFromSPData. Position 0 must
 * be the newest day, since merging, comparing and announcing all rely on it; stock series are
 * sorted to ensure this, while index series keep the order they arrive in.
 */
#include "datastore/DailySPItems.h"

#include <algorithm>
#include <exception>

#include "datastore/DataSetKit.h"
#include "datastore/DaySeries.h"
#include "datastore/SPItems.h"
#include "foundation/MyDebug.h"

namespace varnok {

namespace {

constexpr int kDailySPDataId = 16;
constexpr int kDailyJisuSPDataId = 120;

// Raises when an element array has no code to be filed under: [code, days] is the least it holds.
void RequireCode(const TJson& AJA) {
    // The count is tested first, so position 0 is read only from an array that has it. The throw
    // is caught in WithoutKeyless, which turns it into a log line and a skipped element.
    if (JA::Count(AJA) < 2 || JA::S(AJA, 0).empty())
        throw EJsonConversion("element without code: " + JsonExcerpt(AJA));
}

// AJA without its keyless elements, each logged under "Exception" as AOperation.
TJson WithoutKeyless(const TJson& AJA, const std::string& AOperation) {
    if (!AJA.is_array()) return AJA;
    TJson kept = TJson::array();
    for (const TJson& element : AJA) {
        try {
            // Only arrays are checked for a code; an element of another kind is kept and passed on
            // to the base class.
            if (element.is_array()) RequireCode(element);
            kept.push_back(element);
        } catch (const std::exception& e) {
            LogException(AOperation, e.what());
        }
    }
    return kept;
}

TDailySPData DailySPFromJA(const TJson& AJA) {
    TDailySPData data;
    if (JA::Count(AJA) < 2) return data;
    data.FStockCode = JA::S(AJA, 0);
    const TJson& days = JA::Arr(AJA, 1);
    // Sized up front so that each day can be read into its own position; JSON order is kept until
    // Sort below.
    data.SetLengnthArray(static_cast<int>(days.size()));
    for (size_t i = 0; i < days.size(); ++i) {
        try {
            series::RequireArray(days[i]);
            data.FSPArray[i].FromJA(days[i]);
        } catch (const std::exception& e) {
            // One bad day spoils the series: the element keeps its code and waits for the next one.
            data.SetLengnthArray(0);
            MyDebug().DebugOutput("TDailySPItems.DoItemFromJAFunc|Exception=%s|%s",
                                  {e.what(), JsonExcerpt(days)}, true, true, "Exception");
            // FSPArray is empty now, so going on would index past its end at the next day.
            break;
        }
    }
    bool changed = false;
    // Puts the newest day first and cuts the series: 25 days received leave the 20 newest. The
    // changed flag is dropped because the whole record is new anyway.
    data.Sort(changed);
    return data;
}

// Compares code, length and the two end days only. Days in between play no part, so two series
// that differ just there count as the same.
bool DailySPIsSame(const TDailySPData& A, const TDailySPData& B) {
    if (A.FStockCode != B.FStockCode || A.FSPArray.size() != B.FSPArray.size()) return false;
    if (A.FSPArray.empty()) return true;
    return A.FSPArray.front().IsSame(B.FSPArray.front()) && A.FSPArray.back().IsSame(B.FSPArray.back());
}

TDailyJisuSPData DailyJisuSPFromJA(const TJson& AJA) {
    TDailyJisuSPData data;
    if (JA::Count(AJA) < 2) return data;
    // Days are gathered apart from data, so a bad entry halfway returns the code, if already read,
    // with no days rather than with part of a series.
    std::vector<TJisuSPData> days;
    try {
        data.FUpjongCode = JA::S(AJA, 0);
        const TJson& entries = JA::Arr(AJA, 1);
        days.reserve(entries.size());
        for (const TJson& entry : entries) {
            series::RequireArray(entry);
            TJisuSPData day;
            day.FromJA(entry);
            days.push_back(day);
        }
    } catch (const std::exception& e) {
        MyDebug().DebugOutput("TDailyJisuSPItems.DoItemFromJAFunc|Exception=%s|JA=%s",
                              {e.what(), JsonExcerpt(AJA)}, true, true, "Exception");
        return data;
    }
    // The record is new and has no days, so its first day is compared with an empty TJisuSPData.
    // Parsing a list can therefore announce a newest day, and does so before the record is
    // returned.
    data.UpdateDataArray(std::move(days));
    return data;
}

// Short series are compared day by day, longer ones by their newest and two oldest days.
bool DailyJisuSPIsSame(const TDailyJisuSPData& A, const TDailyJisuSPData& B) {
    if (A.FUpjongCode != B.FUpjongCode || A.FDataArray.size() != B.FDataArray.size()) return false;
    const size_t n = A.FDataArray.size();
    // Below three days the positions 0, n - 1 and n - 2 would overlap or, with n = 1, run below
    // zero. Two empty series are the same.
    if (n < 3) {
        for (size_t i = 0; i < n; ++i)
            if (!A.FDataArray[i].IsSame(B.FDataArray[i])) return false;
        return true;
    }
    // With n = 5 the positions compared are 0, 4 and 3; a difference at 1 or 2 goes unseen.
    return A.FDataArray[0].IsSame(B.FDataArray[0]) && A.FDataArray[n - 1].IsSame(B.FDataArray[n - 1]) &&
           A.FDataArray[n - 2].IsSame(B.FDataArray[n - 2]);
}

}  // namespace

// ---- TDailySPData --------------------------------------------------------------------------------

void TDailySPData::AddOrUpdate(const TSPSimple& AData, bool& AUpdated) {
    AUpdated = false;
    if (FSPArray.empty()) return;
    TSPSimple& newest = FSPArray.front();
    // Only the calendar day has to match, so a later time on the same day still replaces the
    // entry.
    if (series::CompareCalendarDays(newest.T, AData.T) != 0 || !newest.IsChanged(AData)) return;
    newest = AData;
    AUpdated = true;
    series::SendNewestDay(kDailySPDataId, FStockCode, AData.ToJA());
}

void TDailySPData::SetLengnthArray(int ACount) {
    // A negative count is taken as 0; cast directly to size_t it would ask for an enormous array.
    FSPArray.resize(static_cast<size_t>(std::max(ACount, 0)));
}

void TDailySPData::Sort(bool& AChanged) {
    // Sorting has to come before the cut, or the days dropped would not be the oldest. Days with
    // equal T keep their order.
    std::stable_sort(FSPArray.begin(), FSPArray.end(),
                     [](const TSPSimple& A, const TSPSimple& B) { return A.T > B.T; });
    if (FSPArray.size() > static_cast<size_t>(kMaxDays)) {
        FSPArray.resize(kMaxDays);
        // Set only when days are dropped, not for a mere reordering, and never reset to false, so
        // the caller must initialise the flag.
        AChanged = true;
    }
}

void TDailySPData::UpdateNewestValue(const TJson& AValueJA, bool& AChanged) {
    AChanged = series::MergeNewestDay(FSPArray, AValueJA, series::TByCalendarDay());
}

// ---- TDailyJisuSPData ----------------------------------------------------------------------------

TJisuSPData TDailyJisuSPData::GetData(TDate ADate) const {
    for (const TJisuSPData& day : FDataArray)
        if (series::CompareCalendarDays(day.T, ADate) == 0) return day;
    return TJisuSPData();
}

void TDailyJisuSPData::UpdateDataArray(std::vector<TJisuSPData> AArray) {
    // Copied before the move below replaces the series; an empty series stands in as the empty day
    // on either side of the comparison.
    const TJisuSPData oldNewest = FDataArray.empty() ? TJisuSPData() : FDataArray.front();
    FDataArray = std::move(AArray);
    const TJisuSPData newNewest = FDataArray.empty() ? TJisuSPData() : FDataArray.front();
    if (newNewest.IsChanged(oldNewest))
        series::SendNewestDay(kDailyJisuSPDataId, FUpjongCode, newNewest.ToJA());
}

void TDailyJisuSPData::UpdateNewestValue(const TJson& AValueJA, bool& AChanged) {
    AChanged = series::MergeNewestDay(FDataArray, AValueJA, series::TByCalendarDay());
}

// ---- the sets ------------------------------------------------------------------------------------

TDailySPItems::TDailySPItems()
    : TCustomItemsWithMsg<TDailySPData>(
          kDailySPDataId, "일자별 수급", [](const TDailySPData& AData) { return AData.FStockCode; },
          [](const TDailySPData& AData, TJson& AJA) {
              series::AppendSeries(AData.FStockCode, AData.FSPArray, AJA, true);
          },
          DailySPFromJA, [](TItemChangeType, const TItemPtr&) {}, DailySPIsSame, dataset::kNoLimit) {
    SetFileName(BaseDir() + "data/DailySP.json");
}

TDailySPItems::TItemPtr TDailySPItems::AddOrUpdateFromSPData(const TSPData& ASPData) {
    const TItemPtr item = Item(ASPData.S);
    // Today's figures never start a series: a stock without an element or without days stays as it
    // is until a whole series arrives.
    if (!item || item->Data().FSPArray.empty()) return item;
    TSPSimple day;
    day.FromSPData(ASPData);
    if (!day.IsValid()) return item;
    bool updated = false;
    item->Data().AddOrUpdate(day, updated);
    if (updated) {
        // The order matters: the day is replaced, the series put in order again, and only then is
        // the element reported as updated. The returned item does not tell whether anything
        // changed.
        bool trimmed = false;
        item->Data().Sort(trimmed);
        Updated(item);
    }
    return item;
}

TDailySPItems::TItemPtr TDailySPItems::AddOrUpdateFromSPData(const std::shared_ptr<TSPItem>& ASPItem) {
    return ASPItem ? AddOrUpdateFromSPData(ASPItem->Data()) : nullptr;
}

void TDailySPItems::FromJA(const TJson& AJA) {
    TCustomItemsWithMsg<TDailySPData>::FromJA(WithoutKeyless(AJA, "TDailySPItems.FromJA"));
}

void TDailySPItems::ItemToJAEx(const std::string& AStockCode, TJson& AResultJA, int) const {
    ItemToJA(AStockCode, AResultJA);
}

TDailyJisuSPItems::TDailyJisuSPItems()
    : TCustomItemsWithMsg<TDailyJisuSPData>(
          kDailyJisuSPDataId, "일자별 지수 업종별 매매동향",
          [](const TDailyJisuSPData& AData) { return AData.FUpjongCode; },
          [](const TDailyJisuSPData& AData, TJson& AJA) {
              series::AppendSeries(AData.FUpjongCode, AData.FDataArray, AJA, true);
          },
          DailyJisuSPFromJA, {}, DailyJisuSPIsSame, dataset::kNoLimit) {
    SetFileName(BaseDir() + "data/DailyJisuSP.json");
}

TDailyJisuSPItems::TItemPtr TDailyJisuSPItems::GetItemByMarketType(TMarketType AMarketType) const {
    // These codes differ from those of the index quotes in DataItems.cpp: there "0001" is KOSPI
    // and "1001" KOSDAQ, here "01" and "001".
    switch (AMarketType) {
        case TMarketType::mtKOSPI:
            return Item(std::string("01"));
        case TMarketType::mtKOSDAQ:
            return Item(std::string("001"));
        default:
            return nullptr;
    }
}

void TDailyJisuSPItems::FromJA(const TJson& AJA) {
    TCustomItemsWithMsg<TDailyJisuSPData>::FromJA(WithoutKeyless(AJA, "TDailyJisuSPItems.FromJA"));
}

void TDailyJisuSPItems::ItemToJAEx(const std::string& AUpjongCode, TJson& AResultJA, int) const {
    ItemToJA(AUpjongCode, AResultJA);
}

TDailySPItems& DailySPItems() {
    // A function-local static: C++ builds it once, on the first call, even when several threads
    // arrive together.
    static TDailySPItems items;
    return items;
}

TDailyJisuSPItems& DailyJisuSPItems() {
    static TDailyJisuSPItems items;
    return items;
}

}  // namespace varnok
