#pragma once
// Day-by-day supply/demand series, newest day first: per stock (data id 16, a TSPSimple per day) and per
// index or sector (data id 120, a TJisuSPData per day). Whole series come from the server; single
// pushed days are merged with UpdateNewestValue, which keeps the length. A changed newest day is
// announced with TNewestDayMessage (DaySeries.h).

#include <memory>
#include <string>
#include <vector>

#include "foundation/CustomItems.h"
#include "foundation/DataTypes.h"
#include "foundation/DataTypesSP.h"

namespace varnok {

class TSPItem;

// One stock's series (data id 16).
struct TDailySPData {
    // The longest series kept: the newest days.
    static constexpr int kMaxDays = 20;

    std::string FStockCode;
    std::vector<TSPSimple> FSPArray;  // newest first

    // Today's figures: replaces entry 0 when it is of AData's calendar day and differs, and announces
    // the new newest day. Any other day is neither added nor replaced.
    void AddOrUpdate(const TSPSimple& AData, bool& AUpdated);
    // New positions hold the empty day.
    void SetLengnthArray(int ACount);
    // Newest first; a series longer than kMaxDays keeps its kMaxDays newest days (AChanged set then).
    void Sort(bool& AChanged);
    // The merge of one pushed day (series::MergeNewestDay by calendar day).
    void UpdateNewestValue(const TJson& AValueJA, bool& AChanged);
};

// One index's or sector's series (data id 120).
struct TDailyJisuSPData {
    std::string FUpjongCode;              // "01" the KOSPI composite, "001" the KOSDAQ composite
    std::vector<TJisuSPData> FDataArray;  // newest first

    // The first day, from position 0, on ADate's calendar day; the all-zero day when none is.
    TJisuSPData GetData(TDate ADate) const;
    // Replaces the whole series and announces the newest day when it changed.
    void UpdateDataArray(std::vector<TJisuSPData> AArray);
    void UpdateNewestValue(const TJson& AValueJA, bool& AChanged);
};

class TDailySPItems : public TCustomItemsWithMsg<TDailySPData> {
  public:
    TDailySPItems();
    ~TDailySPItems() override { this->ClearOnDestroy(); }
    std::string ClassName() const override { return "TDailySPItems"; }
    // A keyless element (no code) is left out with a line under "Exception"; the rest load.
    void FromJA(const TJson& AJA) override;

    // Merges today's figures of one stock into its series and reports the element updated when the
    // newest day changed. The element, or null when the stock has none.
    TItemPtr AddOrUpdateFromSPData(const TSPData& ASPData);
    // The same for the record of a supply/demand item; null for a null item.
    TItemPtr AddOrUpdateFromSPData(const std::shared_ptr<TSPItem>& ASPItem);
    // Appends the code and the array of days of the stock's element as two more entries of AResultJA;
    // nothing for a stock without element; an element without days gives its code and []. AMaxCount plays no
    // part.
    void ItemToJAEx(const std::string& AStockCode, TJson& AResultJA, int AMaxCount) const;
};

class TDailyJisuSPItems : public TCustomItemsWithMsg<TDailyJisuSPData> {
  public:
    TDailyJisuSPItems();
    ~TDailyJisuSPItems() override { this->ClearOnDestroy(); }
    std::string ClassName() const override { return "TDailyJisuSPItems"; }
    // A keyless element (no code) is left out with a line under "Exception"; the rest load.
    void FromJA(const TJson& AJA) override;

    // mtKOSPI the element of "01", mtKOSDAQ that of "001"; null otherwise.
    TItemPtr GetItemByMarketType(TMarketType AMarketType) const;
    void ItemToJAEx(const std::string& AUpjongCode, TJson& AResultJA, int AMaxCount) const;
};

TDailySPItems& DailySPItems();
TDailyJisuSPItems& DailyJisuSPItems();

}  // namespace varnok
