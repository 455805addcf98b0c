/*
 * Checks four record types that hold a list of days, newest first, and the stores that keep such
 * records by code. One table of merge cases runs against the four types through the Series
 * template, whose specializations hide the different field names, entry counts and day stamps. The
 * other tests follow the data further: messages about a changed newest day, order and length
 * limits on loading, malformed and keyless elements, reloading from a file, and today's figures
 * merged into a stored series. The fixture gives each test a temporary directory, a fixed clock
 * and a captured log.
 */
#include <gtest/gtest.h>

#include "datastore/DailySPItems.h"
#include "datastore/SPDetailItems.h"
#include "datastore/SPItems.h"
#include "foundation/ProtocolMessages.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

const TDateTime kD0 = EncodeDateTime(2024, 3, 1);  // a day serial; later days follow

// Gives "dataId:code:[day]", so a single comparison covers the three values of the message.
std::string NewestDayText(const TNewestDayMessage& AMsg) {
    return std::to_string(AMsg.Value<0>()) + ":" + AMsg.Value<1>() + ":" + JsonToText(AMsg.Value<2>());
}

// How each of the four series records is built and read in the merge table. Days are numbered: day n
// is kD0 + n for the calendar-day series and the whole number 1000 + n for the extra chart values.
template <class R>
struct Series;

// The figure is the second entry of a day and comes back as F. The remaining entries are constant,
// so two days with equal number and figure are equal as a whole. This type takes five entries per
// day, the other three take four.
template <>
struct Series<TDailySPData> {
    static auto& Days(TDailySPData& R) { return R.FSPArray; }
    static TJson Day(int ADay, double AFigure) { return TJson::array({kD0 + ADay, AFigure, 2, 3, 4}); }
    static double Figure(const TSPSimple& D) { return D.F; }
    static double Number(const TSPSimple& D) { return D.T - kD0; }
};

template <>
struct Series<TDailyJisuSPData> {
    static auto& Days(TDailyJisuSPData& R) { return R.FDataArray; }
    static TJson Day(int ADay, double AFigure) { return TJson::array({kD0 + ADay, AFigure, 2, 3}); }
    static double Figure(const TJisuSPData& D) { return D.F; }
    static double Number(const TJisuSPData& D) { return D.T - kD0; }
};

template <>
struct Series<TSPDetails> {
    static auto& Days(TSPDetails& R) { return R.Arrays; }
    static TJson Day(int ADay, double AFigure) { return TJson::array({kD0 + ADay, AFigure, 2, 3}); }
    static double Figure(const TSPDetail& D) { return D.F; }
    static double Number(const TSPDetail& D) { return D.T - kD0; }
};

template <>
struct Series<TExtChartValues> {
    static auto& Days(TExtChartValues& R) { return R.Arrays; }
    static TJson Day(int ADay, double AFigure) { return TJson::array({1000 + ADay, AFigure, 2, 3}); }
    static double Figure(const TExtChartValue& D) { return static_cast<double>(D.SPK); }
    static double Number(const TExtChartValue& D) { return D.T - 1000.0; }
};

// A record whose series holds the days ADays (newest first), figure 10 + position.
template <class R>
R Make(const std::vector<int>& ADays) {
    R record{};
    auto& days = Series<R>::Days(record);
    // Make<R>({5, 4, 3}) gives day 5 figure 10, day 4 figure 11 and day 3 figure 12. The list is
    // filled directly, so the caller must pass the days newest first; nothing sorts or cuts them
    // here.
    for (size_t i = 0; i < ADays.size(); ++i) {
        days.emplace_back();
        days.back().FromJA(Series<R>::Day(ADays[i], 10.0 + static_cast<double>(i)));
    }
    return record;
}

// Runs UpdateNewestValue of one record type through the shared cases. It replaces the newest day
// when the pushed day is the same, puts a later day in front, and ignores an earlier or unreadable
// one. An empty series stays empty.
template <class R>
void RunMergeTable() {
    testkit::MessageRecorder rec;
    rec.Watch<TNewestDayMessage>(NewestDayText);
    // Changed is the flag expected back. For the later day, 7 goes in front of 5, 4, 3 and day 3
    // drops off the end, which leaves 7, 5, 4; the gap at day 6 is not filled.
    struct Case {
        const char* Name;
        std::vector<int> Held;
        TJson Pushed;
        bool Changed;
        std::vector<int> Days;  // the days afterwards, newest first
        double NewestFigure;
    } cases[] = {
        {"same day, other figures", {5, 4, 3}, Series<R>::Day(5, 99), true, {5, 4, 3}, 99},
        {"same day, same figures", {5, 4, 3}, Series<R>::Day(5, 10), false, {5, 4, 3}, 10},
        {"later day shifts and keeps the length", {5, 4, 3}, Series<R>::Day(7, 1), true, {7, 5, 4}, 1},
        {"earlier day", {5, 4, 3}, Series<R>::Day(4, 1), false, {5, 4, 3}, 10},
        {"day older than the series", {5, 4, 3}, Series<R>::Day(1, 1), false, {5, 4, 3}, 10},
        {"empty series takes no day", {}, Series<R>::Day(5, 1), false, {}, 0},
        {"a day too short to read", {5, 4, 3}, TJson::array({1, 2}), false, {5, 4, 3}, 10},
        {"no day at all", {5, 4, 3}, TJson(), false, {5, 4, 3}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        R record = Make<R>(c.Held);
        // Starts as the opposite of the expected result, so a merge that returns without setting
        // the flag fails the case.
        bool changed = !c.Changed;
        record.UpdateNewestValue(c.Pushed, changed);
        EXPECT_EQ(changed, c.Changed);
        const auto& days = Series<R>::Days(record);
        std::vector<int> numbers;
        for (const auto& d : days) numbers.push_back(static_cast<int>(Series<R>::Number(d)));
        EXPECT_EQ(numbers, c.Days);
        if (!days.empty()) {
            EXPECT_EQ(Series<R>::Figure(days.front()), c.NewestFigure);
        }
    }
    EXPECT_EQ(rec.Count(), 0u) << "the merge itself announces nothing";
}

class DaySeries : public ::testing::Test {
  protected:
    testkit::TempBaseDir Base;
    // This is kD0 + 7 at ten in the morning.
    testkit::FakeClock Clock{EncodeDateTime(2024, 3, 8, 10, 0, 0)};
    testkit::LogCapture Log;
};

}  // namespace

TEST_F(DaySeries, NewestDayMergeOfTheFourSeries) {
    {
        // The table is a template shared by four types, so the trace is what tells which type a
        // failure belongs to.
        SCOPED_TRACE("TDailySPData");
        RunMergeTable<TDailySPData>();
    }
    {
        SCOPED_TRACE("TDailyJisuSPData");
        RunMergeTable<TDailyJisuSPData>();
    }
    {
        SCOPED_TRACE("TSPDetails");
        RunMergeTable<TSPDetails>();
    }
    {
        SCOPED_TRACE("TExtChartValues");
        RunMergeTable<TExtChartValues>();
    }

    // The calendar-day series take a later time of the newest day as that day; the extra chart values
    // compare their stamps as whole numbers.
    auto sp = Make<TDailySPData>({5, 4});
    bool changed = false;
    // kD0 + 5.75 is 18:00 on day 5. It counts as day 5 and replaces it, so the series still has
    // two days.
    sp.UpdateNewestValue(TJson::array({kD0 + 5.75, 50, 2, 3, 4}), changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(sp.FSPArray.size(), 2u);
    EXPECT_EQ(sp.FSPArray[0].F, 50);
    EXPECT_EQ(sp.FSPArray[1].T, kD0 + 4);
}

TEST_F(DaySeries, NewestDayMessagesCarryTheirDataIds) {
    testkit::MessageRecorder rec;
    rec.Watch<TNewestDayMessage>(NewestDayText);
    std::vector<const void*> senders;
    // The recorded texts leave out the sender, so the senders are collected separately and
    // compared at the end.
    auto sub = Subscribe<TNewestDayMessage>(
        [&](const void* ASender, const TNewestDayMessage&) { senders.push_back(ASender); });

    // 16: today's figures replace the newest day of that calendar day.
    auto sp = Make<TDailySPData>({5, 4});
    // Make leaves the code empty, and the message carries the code of the record.
    sp.FStockCode = "005930";
    TSPSimple today;
    // Noon of day 5, with figures that differ from those Make gave that day, so the first call
    // updates and the second finds nothing new.
    today.FromJA(TJson::array({kD0 + 5.5, 7, 8, 9, 10}));
    bool updated = false;
    sp.AddOrUpdate(today, updated);
    EXPECT_TRUE(updated);
    sp.AddOrUpdate(today, updated);  // the same again
    EXPECT_FALSE(updated);
    TSPSimple tomorrow = today;
    tomorrow.T += 1;
    sp.AddOrUpdate(tomorrow, updated);  // another day is never added here
    EXPECT_FALSE(updated);
    EXPECT_EQ(sp.FSPArray.size(), 2u);

    // 120: the series that an item array brings.
    TDailyJisuSPItems jisu;
    // Only "01" brings a day and so a message; "001" has an empty series and stays silent.
    jisu.FromJA(TJson::array({TJson::array({"01", TJson::array({Series<TDailyJisuSPData>::Day(2, 5)})}),
                              TJson::array({"001", TJson::array()})}));

    // 100 and 102: a replaced series whose newest entry changed.
    TSPDetails details;
    details.StockCode = "000660";
    TSPDetail d;
    d.FromJA(Series<TSPDetails>::Day(3, 1));
    // Going from an empty series to one day counts as a changed newest entry.
    details.UpdateArrays({d});
    details.UpdateArrays({d});  // newest unchanged: no message
    TExtChartValues ext;
    ext.StockCode = "000660";
    TExtChartValue v;
    v.FromJA(Series<TExtChartValues>::Day(3, 1));
    // Two entries still give one message, which carries the first entry alone.
    ext.UpdateArrays({v, v});

    // One message from each of the four sources. The repeated calls, the other day and the empty
    // series must have added none.
    ASSERT_EQ(rec.Count(), 4u);
    EXPECT_EQ(rec.Texts()[0], "16:005930:" + today.ToJson());
    EXPECT_EQ(rec.Texts()[1], "120:01:" + jisu.Item(std::string("01"))->Data().FDataArray[0].ToJson());
    EXPECT_EQ(rec.Texts()[2], "100:000660:" + d.ToJson());
    EXPECT_EQ(rec.Texts()[3], "102:000660:[1003,1,2,3]");
    // The messages go out in the name of the default manager, not of the record or store that
    // changed, so a receiver must tell them apart by data id and code.
    for (const void* s : senders) EXPECT_EQ(s, &TMessageManager::DefaultManager());
}

TEST_F(DaySeries, StockSeriesLoadsNewestFirstAndKeepsTheNewestTwentyDays) {
    struct Case {
        const char* Name;
        int Days;
        bool OldestFirst;
        size_t Kept;
    } cases[] = {
        {"ten days, oldest first", 10, true, 10},
        {"twenty-one days", 21, false, 20},
        {"twenty-five days, oldest first", 25, true, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDailySPItems items;
        TJson days = TJson::array();
        for (int i = 0; i < c.Days; ++i) {
            // With 21 days this runs from day 20 down to day 0, or upwards from day 0 when the
            // oldest comes first. Both orders must end up newest first.
            const int day = c.OldestFirst ? i : c.Days - 1 - i;
            days.push_back(Series<TDailySPData>::Day(day, day));
        }
        items.FromJA(TJson::array({TJson::array({"005930", days})}));
        const auto item = items.Item(std::string("005930"));
        ASSERT_TRUE(item);
        const auto& series = item->Data().FSPArray;
        ASSERT_EQ(series.size(), c.Kept);
        // For 25 days the series starts at day 24 and ends at day 5, so the cut removes the oldest
        // days even when they came first in the input.
        for (size_t i = 0; i < series.size(); ++i)
            EXPECT_EQ(series[i].T, kD0 + c.Days - 1 - static_cast<int>(i)) << i;
    }
}

TEST_F(DaySeries, StockSeriesItemArrays) {
    TDailySPItems items;
    // An element without days writes its code and an empty series, which read back as the element.
    items.FromJA(TJson::array({TJson::array({"000001", TJson::array()})}));
    const auto empty = items.Item(std::string("000001"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Data().FSPArray.empty());
    EXPECT_EQ(items.ItemToJA(empty->Data()), TJson::array({"000001", TJson::array()}));
    EXPECT_EQ(items.ItemFromJA(items.ItemToJA(empty->Data())).FStockCode, "000001");
    // An item array too short for a code reads as a keyless record, which the stores refuse.
    EXPECT_EQ(items.ItemFromJA(TJson::array()).FStockCode, "");

    // A malformed day empties the series, keeps the element and is logged.
    const TJson days = TJson::array({Series<TDailySPData>::Day(2, 1), "x", Series<TDailySPData>::Day(1, 1)});
    items.FromJA(TJson::array({TJson::array({"000002", days})}));
    const auto spoiled = items.Item(std::string("000002"));
    ASSERT_TRUE(spoiled);
    EXPECT_TRUE(spoiled->Data().FSPArray.empty());
    EXPECT_TRUE(Log.Has("Exception>TDailySPItems.DoItemFromJAFunc|Exception="));

    // ItemToJAEx appends code and days as two entries of the result.
    items.FromJA(TJson::array({TJson::array({"000003", TJson::array({Series<TDailySPData>::Day(1, 4)})})}));
    // The leading entry shows that the call appends to the array and does not replace it.
    TJson result = TJson::array({"head"});
    items.ItemToJAEx("000003", result, 1);
    // An unknown code appends nothing, so the size stays at three.
    items.ItemToJAEx("999999", result, 1);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[1], "000003");
    EXPECT_EQ(result[2].size(), 1u);
}

// Both series caches: an element without days survives a save and a reading under its code, and a
// keyless element in the file is refused with one line while the others load.
TEST_F(DaySeries, SeriesCachesKeepElementsWithoutDaysAndRefuseKeylessOnes) {
    // Takes either store, the operation name its log lines carry, and a day in the format of that
    // store. A failed ASSERT leaves this lambda only, so the second store is still checked.
    const auto check = [this](auto& AItems, const std::string& AOperation, const TJson& ADay) {
        using TItems = std::remove_reference_t<decltype(AItems)>;
        AItems.FromJA(
            TJson::array({TJson::array({"01", TJson::array({ADay})}), TJson::array({"02", TJson::array()})}));
        AItems.Save(true);
        TItems reloaded;
        // The reloading stores are pointed at the file just written, so the comparison covers what
        // went through the disk.
        reloaded.SetFileName(AItems.FileName());
        reloaded.Load();
        EXPECT_EQ(reloaded.Count(), 2);
        ASSERT_TRUE(reloaded.Item(std::string("01")));
        ASSERT_TRUE(reloaded.Item(std::string("02")));
        EXPECT_FALSE(reloaded.Item(std::string("")));
        EXPECT_EQ(reloaded.ToJA(), AItems.ToJA());

        // the file as the caches once wrote such an element, with a broken element beside it
        testkit::WriteFile(AItems.FileName(), R"([["01",[]],[],[[1,2]],["02",[]]])");
        // Drops the earlier lines so that the counts below cover this load alone.
        Log.Clear();
        TItems keyless;
        keyless.SetFileName(AItems.FileName());
        keyless.Load();
        EXPECT_EQ(keyless.Count(), 2);
        EXPECT_FALSE(keyless.Item(std::string("")));
        // Two of the four elements are bad: [] has no code at all, and [[1,2]] has an array where
        // the code belongs. Each gives one line, and "01" and "02" load around them.
        EXPECT_EQ(Log.CountPrefix("Exception>" + AOperation + "|Exception="), 2);
        EXPECT_EQ(Log.CountPrefix("Exception>" + AOperation + "|Exception=element without code: []"), 1);
    };
    {
        SCOPED_TRACE("stocks");
        TDailySPItems items;
        check(items, "TDailySPItems.FromJA", Series<TDailySPData>::Day(1, 4));
    }
    {
        SCOPED_TRACE("indexes");
        TDailyJisuSPItems items;
        check(items, "TDailyJisuSPItems.FromJA", Series<TDailyJisuSPData>::Day(1, 4));
    }
}

TEST_F(DaySeries, TodaysSupplyDemandMergesIntoTheStockSeries) {
    TDailySPItems items;
    // 005930 has day 7 as its newest day; 000660 is known but has no days to merge into.
    items.FromJA(TJson::array({TJson::array({"005930", TJson::array({Series<TDailySPData>::Day(7, 1),
                                                                     Series<TDailySPData>::Day(6, 1)})}),
                               TJson::array({"000660", TJson::array()})}));
    testkit::MessageRecorder rec;
    rec.Watch<TNewestDayMessage>(NewestDayText);
    rec.Watch<TMsgCustomItemChange>([](const TMsgCustomItemChange& M) {
        return "change:" + std::to_string(M.DataId) + ":" + M.ItemId + ":" +
               std::to_string(Ord(M.ChangeType));
    });

    TSPData sp;
    sp.S = "005930";
    // 0.4 of a day is 9:36, so the stamp still belongs to day 7 and its figures replace that day.
    sp.T = kD0 + 7 + 0.4;  // the newest day, during the session
    sp.F = 30;
    EXPECT_EQ(items.AddOrUpdateFromSPData(sp), items.Item(std::string("005930")));
    EXPECT_EQ(items.Item(std::string("005930"))->Data().FSPArray[0].F, 30);
    // The merge sends the newest-day message first and the change message of the store after it,
    // where the final 1 stands for an update.
    EXPECT_EQ(rec.Texts().size(), 2u);
    EXPECT_EQ(rec.Texts().back(), "change:16:005930:1");

    rec.Clear();
    // Unlike UpdateNewestValue, this path does not put a later day in front.
    sp.T = kD0 + 8;  // another day than the newest: nothing
    items.AddOrUpdateFromSPData(sp);
    sp.S = "000660";  // an empty series: nothing
    // The element is returned even though nothing was merged, so a result that is not null does
    // not mean that the series changed. Null means an unknown code or a null item.
    EXPECT_TRUE(items.AddOrUpdateFromSPData(sp));
    sp.S = "123456";
    EXPECT_FALSE(items.AddOrUpdateFromSPData(sp));
    EXPECT_FALSE(items.AddOrUpdateFromSPData(std::shared_ptr<TSPItem>()));
    EXPECT_EQ(rec.Count(), 0u);

    // The record of a supply/demand item.
    auto spItem = std::make_shared<TSPItem>();
    sp.S = "005930";
    sp.T = kD0 + 7;
    // Differs from the 30 merged above, so the check below proves that this overload merged as
    // well.
    sp.F = 31;
    spItem->SetData(sp);
    EXPECT_EQ(items.AddOrUpdateFromSPData(spItem), items.Item(std::string("005930")));
    EXPECT_EQ(items.Item(std::string("005930"))->Data().FSPArray[0].F, 31);
}

TEST_F(DaySeries, IndexSeriesEqualityAndLookups) {
    TDailyJisuSPItems items;
    testkit::MessageRecorder rec;
    rec.Watch<TMsgCustomItemChange>([](const TMsgCustomItemChange& M) { return M.ItemId; });
    // The arguments are given oldest day first, while the array is built newest first, as the
    // series is held.
    const auto load = [&](double AFigureOfDay1, double AFigureOfDay2) {
        items.FromJA(TJson::array(
            {TJson::array({"01", TJson::array({Series<TDailyJisuSPData>::Day(2, AFigureOfDay2),
                                               Series<TDailyJisuSPData>::Day(1, AFigureOfDay1)})})}));
    };
    load(1, 1);
    rec.Clear();
    // Loading equal data again must send no change message.
    load(1, 1);
    EXPECT_EQ(rec.Count(), 0u);
    load(5, 1);  // a short series is compared day by day: the older day's change is a change
    EXPECT_EQ(rec.Texts(), std::vector<std::string>{"01"});

    // KOSPI is looked up under the code "01" and KOSDAQ under "001", which is not loaded yet, so
    // that lookup gives null.
    const auto kospi = items.GetItemByMarketType(TMarketType::mtKOSPI);
    ASSERT_TRUE(kospi);
    // The time of day is ignored: day 1 plus 0.9 finds day 1 with its figure 5. A day that is not
    // held gives a record whose T is 0.
    EXPECT_EQ(kospi->Data().GetData(kD0 + 1 + 0.9).F, 5);
    EXPECT_EQ(kospi->Data().GetData(kD0 + 9).T, 0);
    EXPECT_FALSE(items.GetItemByMarketType(TMarketType::mtKOSDAQ));
    EXPECT_FALSE(items.GetItemByMarketType(TMarketType::mtNone));

    // A malformed element keeps its code with an empty series and is logged.
    items.FromJA(TJson::array({TJson::array({"001", TJson::array({TJson::array({kD0, 1, 2, 3}), 7})})}));
    const auto kosdaq = items.GetItemByMarketType(TMarketType::mtKOSDAQ);
    ASSERT_TRUE(kosdaq);
    // The good day before the 7 is dropped too.
    EXPECT_TRUE(kosdaq->Data().FDataArray.empty());
    EXPECT_TRUE(Log.Has("Exception>TDailyJisuSPItems.DoItemFromJAFunc|Exception="));
}

TEST_F(DaySeries, ExtraChartValuesKeepTheirNewest600) {
    for (int count : {1000, 10}) {
        SCOPED_TRACE(count);
        TJson values = TJson::array();
        // Stamps fall from 1000 + count to 1001 and the figure equals the position, so the last
        // figure kept shows where the series was cut: 599 for 1000 values, 9 for ten.
        for (int i = 0; i < count; ++i) values.push_back(Series<TExtChartValues>::Day(count - i, i));
        TExtChartItems items;
        // These elements carry one more array around [code, values] than those of the day series
        // stores.
        items.FromJA(TJson::array({TJson::array({TJson::array({"005930", values})})}));
        const auto item = items.Item(std::string("005930"));
        ASSERT_TRUE(item);
        const auto& arrays = item->Data().Arrays;
        ASSERT_EQ(arrays.size(), static_cast<size_t>(std::min(count, 600)));
        EXPECT_EQ(arrays.front().T, static_cast<uint32_t>(1000 + count));  // the newest value leads
        EXPECT_EQ(arrays.back().SPK, static_cast<int64_t>(arrays.size()) - 1);
        // written as [[code, [...]]]
        const TJson written = items.ItemToJA(item->Data());
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0][0], "005930");
    }
    TExtChartValue none;
    EXPECT_FALSE(none.IsValid());
    // A nonzero stamp is enough to make a value valid; the figures stay unset.
    none.T = 1;
    EXPECT_TRUE(none.IsValid());
}

TEST_F(DaySeries, DetailSeriesCompareLengthAndEndsOnly) {
    auto a = Make<TSPDetails>({5, 4, 3});
    auto b = Make<TSPDetails>({5, 4, 3});
    // The codes differ on purpose, and IsSame still returns true: it compares the days, not the
    // stock.
    a.StockCode = "000001";
    b.StockCode = "000002";
    b.Arrays[1].F = 77;  // a middle day is not compared
    EXPECT_TRUE(a.IsSame(b));
    // The oldest day is an end of the series, so 77 against 12 makes the records differ.
    b.Arrays[2].F = 77;
    EXPECT_FALSE(a.IsSame(b));
    EXPECT_FALSE(a.IsSame(Make<TSPDetails>({5, 4})));

    TSPDetails empty;
    // An empty series gives a zero day instead of failing, so callers can test T for 0.
    EXPECT_EQ(empty.LastestData().T, 0);
    EXPECT_EQ(empty.ToJA(), TJson::array({"", TJson::array()}));
    TSPDetails bad;
    // A day that is a plain number makes the record itself throw, so code that reads a record
    // directly has to handle the exception.
    EXPECT_THROW(bad.FromJA(TJson::array({"000001", TJson::array({1})})), EJsonConversion);
}
