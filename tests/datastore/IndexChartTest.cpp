/*
 * Checks the daily index candles from arrival to chart output. Candle arrays enter a set through a
 * full refresh or a single change, are keyed by calendar day and leave as chart arrays in index
 * points. The later tests cover the sector core, which maps sector codes and markets to data ids,
 * creates sets on request and loads them for the known sectors. Dates are offsets from one fixed
 * day, and the fake clock stands at ten in the morning of that day.
 */
#include <gtest/gtest.h>

#include <map>

#include "datastore/DataItems.h"
#include "datastore/IndexChartItems.h"
#include "foundation/JsonUtil.h"
#include "foundation/LogDetail.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

// Midnight of the test day. Date values count in days, so kToday - 1 is the day before and kToday
// + 0.6 is 14:24 on the same day.
const TDateTime kToday = EncodeDateTime(2024, 3, 8);

// The item array of a day candle: [[T, O, H, L, C, V, M]].
TJson CandleJA(TDateTime AT, int AO, int AC, uint64_t AV = 1000) {
    // High and low are set 100 beyond the open and close, which keeps the candle consistent: an
    // open of 85000 and a close of 85012 give a high of 85112 and a low of 84900.
    return TJson::array({TJson::array({AT, AO, std::max(AO, AC) + 100, std::min(AO, AC) - 100, AC, AV, 5})});
}

std::vector<std::string> Keys(const TCompositeIndexChartItems& AItems) {
    std::vector<std::string> keys;
    for (const auto& item : AItems.ToArray()) keys.push_back(AItems.ItemKey(item));
    return keys;
}

class IndexChart : public ::testing::Test {
  protected:
    testkit::TempBaseDir Base;
    testkit::FakeClock Clock{kToday + 10.0 / 24};
    testkit::LogCapture Log;
};

}  // namespace

TEST_F(IndexChart, RefreshKeepsValidCandlesUpToTodayKeyedByDay) {
    TCompositeIndexChartItems items(80, "KOSPI 지수 일봉", 400, "0001", "KOSPI", TMarketType::mtKOSPI);
    testkit::MessageRecorder rec;
    rec.Watch<TMsgCustomItemChange>(
        [](const TMsgCustomItemChange& M) { return std::to_string(Ord(M.ChangeType)) + ":" + M.ItemId; });
    items.FromJA(TJson::array({
        CandleJA(kToday - 2, 265000, 265321), CandleJA(kToday - 1, 265321, 266000, 0),  // no volume
        CandleJA(kToday + 1, 266000, 267000),                                           // tomorrow
        CandleJA(kToday - 2 + 0.5, 265000, 265500),  // the same day again: replaces the first
        CandleJA(kToday + 0.6, 266000, 266100),      // today, during the session
    }));
    // The cut is made by day and not by time: the candle at 14:24 stays although the clock shows
    // 10:00, while the one for tomorrow goes.
    EXPECT_EQ(Keys(items), (std::vector<std::string>{"2024-03-06", "2024-03-08"}));
    EXPECT_EQ(items.Item(std::string("2024-03-06"))->Data().Candle.C, 265500);
    // The messages show two passes. Every candle is first added or updated in the order given, and
    // only then are the day without volume and the future day removed again.
    EXPECT_EQ(rec.Texts(),
              (std::vector<std::string>{"0:2024-03-06", "0:2024-03-07", "0:2024-03-09", "1:2024-03-06",
                                        "0:2024-03-08", "2:2024-03-07", "2:2024-03-09"}));

    // A single pushed candle is not refined.
    items.ProcessItemChange(icAdd, CandleJA(kToday + 3, 1, 2, 0), "");
    // The two kept candles plus the pushed one, which stays although it lies three days ahead and
    // has no volume.
    EXPECT_EQ(items.Count(), 3);
}

TEST_F(IndexChart, ChartArraysRunOldestFirstInIndexPoints) {
    TCompositeIndexChartItems items(82, "KODAQ 지수 일봉", 400, "1001", "KOSDAQ", TMarketType::mtKOSDAQ);
    items.FromJA(TJson::array({
        CandleJA(kToday, 86000, 86150),            // today 00:00: charted
        CandleJA(kToday - 3, 85000, 85012),        //
        CandleJA(kToday - 1 + 0.5, 85500, 86000),  // a time of day on an earlier day: charted
    }));
    items.AddOrUpdate(TCompositeIndexChartData{TCandle::Create(kToday + 0.6, 1, 3, 1, 2, 9, 9)});
    items.AddOrUpdate(TCompositeIndexChartData{TCandle::Create(kToday + 0.6, 1, 3, 1, 2, 9, 9)});
    // the candle of today carrying a time of day replaced today's 00:00 candle under the same key
    ASSERT_EQ(items.Count(), 3);

    const TJson chart = items.ToChartJA();
    ASSERT_EQ(chart.size(), 2u);  // today with a time of day is left out
    // Prices are held in hundredths of a point and divided by 100 for the chart: 85012 becomes
    // 850.12. The volume is passed on as it is, and the trailing amount is dropped.
    EXPECT_EQ(chart[0], TJson::array({DateToUnix(kToday - 3), 850.0, 851.12, 849.0, 850.12, 1000}));
    // The candle was stamped at noon, but the chart carries the start of its day.
    EXPECT_EQ(chart[1][0], DateToUnix(kToday - 1));
    EXPECT_DOUBLE_EQ(chart[1][4].get<double>(), 860.0);
    // Building the chart leaves the set alone: the candle of today is still held, it is only
    // missing from the chart.
    EXPECT_EQ(Keys(items), (std::vector<std::string>{"2024-03-05", "2024-03-07", "2024-03-08"}));
    // A line a candle at the detailed level only.
    EXPECT_EQ(Log.CountPrefix("지수차트_데이터>"), 0);
    SetVerboseLog(true);
    EXPECT_EQ(items.ToChartJA(), chart);
    SetVerboseLog(false);
    // Three lines for two charted candles, so the candle left out of the chart is logged as well.
    // The logged close is the stored 85012, not the value in points.
    EXPECT_EQ(Log.CountPrefix("지수차트_데이터>"), 3);
    EXPECT_TRUE(Log.Has("지수차트_데이터>2024-03-05|85012"));

    // One candle's array: only with T and O above 0.
    TJson one = TJson::array();
    // Each of the three calls breaks one condition: an open of 0, a time of 0 and an empty item
    // pointer. None may append anything.
    items.ToItemChartItemJA(TCompositeIndexChartData{TCandle::Create(kToday, 0, 3, 1, 2, 9, 9)}, one);
    items.ToItemChartItemJA(TCompositeIndexChartData{TCandle::Create(0, 5, 3, 1, 2, 9, 9)}, one);
    items.ToItemChartItemJA(TCompositeIndexChartItems::TItemPtr(), one);
    EXPECT_TRUE(one.empty());
    // Unlike ToChartJA, the single-item form does chart a candle of today with a time of day, and
    // it cuts the time down to the date.
    items.ToItemChartItemJA(TCompositeIndexChartData{TCandle::Create(kToday + 0.6, 100, 300, 50, 250, 9, 9)},
                            one);
    EXPECT_EQ(one, TJson::array({TJson::array({DateToUnix(kToday), 1.0, 3.0, 0.5, 2.5, 9})}));
}

TEST_F(IndexChart, TheLimitDropsTheOldestDay) {
    // The limit of 3 goes by date and not by arrival. Since the newest candle is handed over
    // first, dropping whatever came in first would lose the wrong days.
    TCompositeIndexChartItems items(10005, "", 3, "05", "", TMarketType::mtKOSPI);
    // newest first, as a refresh may bring them: the three newest stay
    items.FromJA(TJson::array({CandleJA(kToday - 1, 1000, 1100), CandleJA(kToday - 2, 1000, 1100),
                               CandleJA(kToday - 3, 1000, 1100), CandleJA(kToday - 4, 1000, 1100),
                               CandleJA(kToday - 5, 1000, 1100)}));
    EXPECT_EQ(Keys(items), (std::vector<std::string>{"2024-03-05", "2024-03-06", "2024-03-07"}));
    // a new day pushes the oldest out
    items.ProcessItemChange(icAdd, CandleJA(kToday, 1000, 1100), "");
    EXPECT_EQ(Keys(items), (std::vector<std::string>{"2024-03-06", "2024-03-07", "2024-03-08"}));
    // a day older than all held is not kept
    items.ProcessItemChange(icAdd, CandleJA(kToday - 9, 1000, 1100), "");
    EXPECT_EQ(Keys(items), (std::vector<std::string>{"2024-03-06", "2024-03-07", "2024-03-08"}));
}

TEST_F(IndexChart, SectorIdsAndCodes) {
    // The id is the numeric code plus 10000 for KOSPI or 11000 for KOSDAQ, so "011" on KOSDAQ
    // gives 11011. Text that is not a number, zero, negative numbers, numbers too large for an int
    // and a missing market all give -1.
    struct IdCase {
        const char* Code;
        TMarketType Market;
        int DataId;
    } ids[] = {{"05", TMarketType::mtKOSPI, 10005}, {"011", TMarketType::mtKOSDAQ, 11011},
               {"ABC", TMarketType::mtKOSPI, -1},   {"0", TMarketType::mtKOSPI, -1},
               {"-5", TMarketType::mtKOSPI, -1},    {"5", TMarketType::mtNone, -1},
               {"", TMarketType::mtKOSDAQ, -1},     {"99999999999", TMarketType::mtKOSPI, -1}};
    for (const auto& c : ids) EXPECT_EQ(TUpjongChartCore::GetDataId(c.Code, c.Market), c.DataId) << c.Code;

    // The way back subtracts the base and pads with zeros, to two digits for KOSPI and three for
    // KOSDAQ: 10005 gives "05" and 11011 gives "011". Ids below 10000 or from 20000 on belong to
    // no market and have no code.
    struct CodeCase {
        int DataId;
        const char* Code;
        TMarketType Market;
    } codes[] = {{10005, "05", TMarketType::mtKOSPI},   {11011, "011", TMarketType::mtKOSDAQ},
                 {10000, "00", TMarketType::mtKOSPI},   {20000, "", TMarketType::mtNone},
                 {11000, "000", TMarketType::mtKOSDAQ}, {9999, "", TMarketType::mtNone},
                 {10123, "123", TMarketType::mtKOSPI},  {19999, "8999", TMarketType::mtKOSDAQ}};
    for (const auto& c : codes) {
        EXPECT_EQ(TUpjongChartCore::GetUpCode(c.DataId), c.Code) << c.DataId;
        EXPECT_EQ(TUpjongChartCore::GetUpMarketType(c.DataId), c.Market) << c.DataId;
    }
}

TEST_F(IndexChart, SectorSetsAreCreatedOnDemand) {
    TUpjongChartCore core;
    core.ProcessItemChange(10007, icAdd, CandleJA(kToday, 10, 11), "");
    EXPECT_FALSE(core.ChartItems(10007));  // no set made by a change

    const auto set = core.AddOrUpdate(10005);
    ASSERT_TRUE(set);
    // A second request must return the existing set, since a new one would lose the candles
    // already held.
    EXPECT_EQ(core.AddOrUpdate(10005), set);
    EXPECT_EQ(core.ChartItems("05"), set);
    EXPECT_EQ(core.ChartItems(10005), set);
    EXPECT_EQ(set->DataId(), 10005);
    EXPECT_EQ(set->MaxItemCount(), 400);
    EXPECT_EQ(set->FileName(), Base.File("data/10005.json"));
    // 9000 lies outside the sector id range, so no set is created.
    EXPECT_FALSE(core.AddOrUpdate(9000));

    const auto named =
        core.AddOrUpdate("011", "반도체", "반도체 지수", TMarketType::mtKOSDAQ,
                         TCompositeIndexChartData{TCandle::Create(kToday, 100, 120, 90, 110, 5, 5)});
    EXPECT_EQ(named->DataId(), 11011);
    EXPECT_EQ(named->UpName(), "반도체");
    EXPECT_EQ(named->DataName(), "반도체 지수");
    EXPECT_EQ(named->Count(), 1);

    // The key of a candle is its date text, so a removal can name the day without sending the
    // candle.
    core.ProcessItemChange(11011, icRemove, TJson::array(), "2024-03-08");
    EXPECT_EQ(named->Count(), 0);

    EXPECT_EQ(CompositeIndexChartItemsKosdaq().DataName(), "KODAQ 지수 일봉");
    EXPECT_EQ(CompositeIndexChartItemsKospi().Upcode(), "0001");
}

TEST_F(IndexChart, LoadReadsTheSetsOfTheSectorList) {
    // Each row is market number, code and name. The market decides the id base, which is why the
    // three rows lead to the files 10001, 10005 and 11011.
    UpjongItems().FromJA(TJson::array({TJson::array({1, "01", "종합"}), TJson::array({1, "05", "음식료"}),
                                       TJson::array({2, "011", "반도체"})}));
    for (int id : {10001, 10005, 11011})
        testkit::WriteFile(Base.File("data/" + std::to_string(id) + ".json"),
                           JsonToText(TJson::array({CandleJA(kToday - 1, 1000, 1100)})));
    // Declared before the subscription whose callback writes to it, so it outlives that callback.
    std::map<int, int> loads;
    auto sub = Subscribe<TMsgCustomItemsLoaded>(
        [&](const void*, const TMsgCustomItemsLoaded& AMsg) { ++loads[AMsg.Value()]; });

    TUpjongChartCore core;
    core.Load();
    // the first sector's set is read three times, the second's twice, the last one's once (each read
    // announces its load as the store does)
    ASSERT_GT(loads[11011], 0);
    EXPECT_EQ(loads[10001], 3 * loads[11011]);
    EXPECT_EQ(loads[10005], 2 * loads[11011]);
    // Indexing the map above creates missing entries, so a size of 3 shows that no other id
    // announced a load.
    EXPECT_EQ(loads.size(), 3u);
    const auto semis = core.ChartItems("011");
    ASSERT_TRUE(semis);
    EXPECT_EQ(semis->DataId(), 11011);
    EXPECT_EQ(semis->UpName(), "반도체");
    EXPECT_EQ(semis->DataName(), "반도체");
    EXPECT_EQ(semis->Count(), 1);
    // The sector list is shared beyond this test and has to be emptied, or later tests would find
    // these sectors in it.
    UpjongItems().Clear(true);
}
