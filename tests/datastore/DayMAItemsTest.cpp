/*
 * Checks the moving-average item of a single stock and the store that holds such items by code:
 * reading and writing JSON, lookups, crossing detection, change messages and files. ItemData
 * builds the [dates, closes, [[period, values], ...]] array that FromJA reads, with one date per
 * close from kD0 on, so an expected date is kD0 plus an index times kDay. Values run oldest first.
 * Recorders and subscriptions are set up before the calls they must observe, and the order of the
 * recorded texts is part of what is expected.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "datastore/DayMAItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

// Dates are Unix seconds, so adding this moves a date by one calendar day in UTC.
constexpr uint32_t kDay = 86400;
constexpr uint32_t kD0 = 1709251200;  // 2024-03-01

TJson Numbers(const std::vector<double>& AValues) {
    TJson ja = TJson::array();
    for (double v : AValues) ja.push_back(v);
    return ja;
}

// Item data with the dates d0.. and the given closes and series.
TJson ItemData(const std::vector<double>& ACloses,
               const std::vector<std::pair<int, std::vector<double>>>& ASeries) {
    // Dates follow the number of closes, while a series may have any length. A test that needs
    // dates and closes to disagree must replace one of them afterwards.
    TJson dates = TJson::array();
    for (size_t i = 0; i < ACloses.size(); ++i) dates.push_back(kD0 + kDay * static_cast<uint32_t>(i));
    TJson series = TJson::array();
    for (const auto& [period, values] : ASeries) series.push_back(TJson::array({period, Numbers(values)}));
    return TJson::array({dates, Numbers(ACloses), series});
}

}  // namespace

TEST(DayMAItem, FromJAKeepsTheLastFiveDaysAndTheNewest1300Values) {
    TDayMAItem item("005930", nullptr);
    std::vector<double> long1500;
    // Values equal their index, so the first value kept shows how many were cut: 1500 - 1300 =
    // 200.
    for (int i = 0; i < 1500; ++i) long1500.push_back(i);
    // Of seven closes the indexes 2 to 6 stay, hence the first date kD0 + 2 days. The three values
    // of period 5 are fewer than the dates and are kept all the same.
    item.FromJA(ItemData({1, 2, 3, 4, 5, 6, 7}, {{5, {1, 2, 3}}, {120, long1500}}));
    EXPECT_EQ(item.TALen(), 5);
    EXPECT_EQ(item.CALen(), 5);
    EXPECT_EQ(item.TA().front(), kD0 + 2 * kDay);
    EXPECT_EQ(item.CA(), (std::vector<double>{3, 4, 5, 6, 7}));
    const auto s120 = item.Find(120);
    ASSERT_TRUE(s120);
    EXPECT_EQ(s120->Count(), 1300);
    EXPECT_EQ(s120->RA().front(), 200);
    EXPECT_EQ(s120->RA().back(), 1499);

    // Dates and closes of different lengths: no dates, and the series stay as they were.
    TJson bad = ItemData({1, 2, 3}, {{5, {9, 9, 9}}});
    bad[1] = Numbers({1, 2});
    item.FromJA(bad);
    EXPECT_FALSE(item.IsValid());
    EXPECT_EQ(item.TALen(), 0);
    EXPECT_EQ(item.Find(5)->RA(), (std::vector<double>{1, 2, 3}));

    // Too short or null: nothing changes.
    item.FromJA(ItemData({1, 2, 3, 4, 5}, {{5, {1, 2, 3, 4, 5}}}));
    item.FromJA(TJson());
    // Two entries lack the series part. Had they been read, the empty dates would have brought
    // TALen down to 0.
    item.FromJA(TJson::array({TJson::array(), TJson::array()}));
    EXPECT_EQ(item.TALen(), 5);
}

TEST(DayMAItem, Readings) {
    TDayMAItem item("005930", nullptr);
    item.FromJA(
        ItemData({100, 200, 300, 400, 500}, {{5, {1, 2, 3, 4, 5}}, {10, {7, 8}}, {20, {1, 2, 3, 4}}}));
    EXPECT_EQ(item.GetLastMA(5), 5);
    EXPECT_EQ(item.GetPrevMA(5), 4);
    EXPECT_EQ(item.GetPrePrevMA(5), 3);
    EXPECT_EQ(item.GetPrePrevMA(10), 0);  // two values only
    EXPECT_EQ(item.GetLastMA(60), 0);     // no such period

    // Index counts back from the newest day: for period 5, index 0 is day 4 with value 5 and index
    // 4 is day 0 with value 1. An index outside 0 to 4, an unknown period, or a series whose
    // length differs from the dates gives the zero pair.
    struct Case {
        int Period, Index;
        uint32_t T;
        double Value;
    } cases[] = {
        {5, 0, kD0 + 4 * kDay, 5},
        {5, 4, kD0, 1},
        {5, 5, 0, 0},
        {5, -1, 0, 0},
        {20, 0, 0, 0},  // four values against five dates
        {60, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const TMAValue v = item.GetLastMA(c.Period, c.Index);
        EXPECT_EQ(v.T, c.T) << c.Period << "/" << c.Index;
        EXPECT_EQ(v.Value, c.Value) << c.Period << "/" << c.Index;
    }
}

TEST(DayMAItem, ToJAWritesAtMostFiveDaysAndCutsSeriesOnlyWithALimit) {
    TDayMAItem item("005930", nullptr);
    // Eight values on five days keep the two limits apart: days are capped at five, values only by
    // the argument, where 0 and -1 both mean no cut.
    item.FromJA(ItemData({1, 2, 3, 4, 5}, {{5, {1, 2, 3, 4, 5, 6, 7, 8}}}));
    for (int limit : {0, -1}) {
        const TJson ja = item.ToJA(limit);
        ASSERT_EQ(ja.size(), 1u);
        EXPECT_EQ(ja[0][0], "005930");
        EXPECT_EQ(ja[0][1][0].size(), 5u);
        EXPECT_EQ(ja[0][1][2][0][1].size(), 8u);
    }
    const TJson cut = item.ToJA(3);
    EXPECT_EQ(JsonToText(cut[0][1][2]), "[[5,[6.0,7.0,8.0]]]");
    EXPECT_TRUE(cut[0][1][0][0].is_number_integer());
    // what was written reads back the same
    TDayMAItem copy("005930", nullptr);
    // ToJA wraps the data as [[code, data]], while FromJA of an item takes the data alone, hence
    // [0][1]. Limit 0 keeps the eight values, so the copy can match.
    copy.FromJA(item.ToJA(0)[0][1]);
    EXPECT_EQ(copy.ToJson(), item.ToJson());
}

TEST(DayMAItem, RAAssignmentMarksAChangeOfLengthOrOfTheNewestValue) {
    struct Case {
        std::vector<double> Old, New;
        bool Changed;
    } cases[] = {
        {{1, 2, 3}, {1, 2, 3}, false}, {{1, 2, 3}, {9, 9, 3}, false},  // only the newest value counts
        {{1, 2, 3}, {1, 2, 4}, true},  {{1, 2, 3}, {1, 2}, true},     {{}, {}, false},
    };
    for (const auto& c : cases) {
        TMAItem ma(5);
        ma.FromJA(TJson::array({5, Numbers(c.Old)}));  // reading leaves the flag alone
        EXPECT_FALSE(ma.IsChanged());
        ma.SetRA(c.New);
        EXPECT_EQ(ma.IsChanged(), c.Changed);
        // The new values are stored even when the flag stays down, as with {9, 9, 3} over {1, 2,
        // 3}.
        EXPECT_EQ(ma.RA(), c.New);
    }
    // The item takes the flag of a changed series.
    TDayMAItem item("000001", nullptr);
    item.FromJA(ItemData({1}, {{5, {1, 2, 3}}}));
    item.AddOrUpdate(5, std::vector<double>{1, 2, 3});
    EXPECT_FALSE(item.IsChanged());
    item.AddOrUpdate(5, std::vector<double>{1, 2, 4});
    EXPECT_TRUE(item.IsChanged());
}

TEST(DayMAItem, CrossDetection) {
    // A golden crossing needs the 5-day value strictly below the 20-day value on one day and
    // strictly above it on the next; a dead crossing is the reverse. In "golden on d3" 12 < 12.5
    // on d2 and 13 > 12.5 on d3, and the close 4712.9 is cut to 4712. With 20-day values of 12, d2
    // is equal, so neither d1 to d2 nor d2 to d3 counts. In "two crossings" gold falls on d1 and
    // d3, and d3 is reported.
    struct Case {
        const char* Name;
        std::vector<double> S5, S20, Closes;
        uint32_t GoldenDay;  // index of the day, or -1 for none
        int32_t GoldenC;
        int DeadDay;
    } cases[] = {
        {"equality on d2 is no crossing",
         {10, 11, 12, 13, 14},
         {12, 12, 12, 12, 12},
         {1, 2, 3, 4, 5},
         99,
         0,
         -1},
        {"golden on d3",
         {10, 11, 12, 13, 14},
         {12.5, 12.5, 12.5, 12.5, 12.5},
         {1, 2, 3, 4712.9, 5},
         3,
         4712,
         -1},
        {"two crossings: the newer", {10, 13, 10, 13, 13}, {12, 12, 12, 12, 12}, {1, 2, 3, 4, 5}, 3, 4, 2},
        {"dead on d1", {13, 11, 11, 11, 11}, {12, 12, 12, 12, 12}, {1, 2, 3, 4, 5}, 99, 0, 1},
        {"series shorter than the dates", {10, 13, 13, 13}, {12, 12, 12, 12}, {1, 2, 3, 4, 5}, 99, 0, -1},
        {"one day", {13}, {12}, {1}, 99, 0, -1},
    };
    for (const auto& c : cases) {
        TDayMAItem item("005930", nullptr);
        TJson data = ItemData(c.Closes, {{5, c.S5}, {20, c.S20}});
        item.FromJA(data);
        item.CalcGoldenCrossData();
        item.CalcDeadCrossData();
        const auto g = item.GoldenCrossData();
        // A golden day of 99 marks a case without a crossing, where date and close must both be
        // zero.
        if (c.GoldenDay == 99) {
            EXPECT_EQ(g.MA5x20DateU, 0u) << c.Name;
            EXPECT_EQ(g.MA5x20C, 0) << c.Name;
        } else {
            EXPECT_EQ(g.MA5x20DateU, kD0 + c.GoldenDay * kDay) << c.Name;
            EXPECT_EQ(g.MA5x20C, c.GoldenC) << c.Name;
        }
        const auto d = item.DeadCrossData();
        EXPECT_EQ(d.MA5x20DateU, c.DeadDay < 0 ? 0u : kD0 + static_cast<uint32_t>(c.DeadDay) * kDay)
            << c.Name;
    }
}

TEST(DayMAItem, CrossMessagesOnlyWhenTheCrossChanges) {
    testkit::MessageRecorder rec;
    rec.Watch<TMsgGoldenCrossDataUpdate>([](const TMsgGoldenCrossDataUpdate& m) {
        return m.StockCode + ":" + std::to_string(m.GoldenCrossData.MA5x20DateU) + ":" +
               std::to_string(m.GoldenCrossData.MA5x20C);
    });
    // Watched so that an unwanted dead-cross message would show up in the texts and counts below.
    rec.Watch<TMsgDeadCrossDataUpdate>();
    TDayMAItem item("005930", nullptr);
    // The 5-day value passes 12.5 between d2 (12) and d3 (13), so the message carries the date of
    // d3 and its close, 4.
    const std::vector<double> s5{10, 11, 12, 13, 14}, s20(5, 12.5);
    item.FromJA(ItemData({1, 2, 3, 4, 5}, {{5, s5}, {20, s20}}));
    item.CalcGoldenCrossData();
    item.CalcDeadCrossData();  // stays (0, 0): no message
    ASSERT_EQ(rec.Texts(), (std::vector<std::string>{"005930:" + std::to_string(kD0 + 3 * kDay) + ":4"}));
    EXPECT_EQ(rec.Entries()[0].Sender, &item);

    item.CalcGoldenCrossData();
    EXPECT_EQ(rec.Count(), 1u);  // unchanged data, no message

    item.FromJA(ItemData({1, 2, 3, 40, 5}, {{5, s5}, {20, s20}}));  // only the close of the crossing day
    item.CalcGoldenCrossData();
    ASSERT_EQ(rec.Count(), 2u);
    EXPECT_EQ(rec.Texts()[1], "005930:" + std::to_string(kD0 + 3 * kDay) + ":40");
}

TEST(DayMAItems, WholeSetLoadAnnouncesAndStopsAtABadElement) {
    testkit::MessageRecorder rec;
    rec.Watch<TMsgDayMAItemChange>([](const TMsgDayMAItemChange& m) {
        return std::to_string(static_cast<int>(m.ChangeType)) + ":" + m.Item->StockCode();
    });
    rec.Watch<TMsgDayMAItemsLoaded>([](const TMsgDayMAItemsLoaded&) { return std::string("loaded"); });
    testkit::LogCapture log;
    TDayMAItems store;
    const TJson valid = ItemData({1, 2}, {{5, {1, 2}}});

    // One of four elements is usable. The null and the element without data add nothing, and
    // 000003 with its empty dates is turned away with a warning; the load still ends with
    // "loaded".
    TJson set = TJson::array(
        {TJson::array({"000001", valid}), TJson(), TJson::array({"000002"}),
         TJson::array({"000003", TJson::array({TJson::array(), TJson::array(), TJson::array()})})});
    store.FromJA(set);
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"0:000001", "loaded"}));
    EXPECT_TRUE(store.IsLoaded());
    EXPECT_EQ(store.Count(), 1);
    EXPECT_TRUE(log.Has(">[TDayMAItems] 이평데이터|이상|FromJA|Item=[[\"000003\""));
    EXPECT_TRUE(log.Has("Warning>[TDayMAItems] 이평데이터|이상"));

    // An existing item is updated and announced even when the element leaves it invalid.
    rec.Clear();
    // The same empty arrays that kept 000003 out are applied here because the code is already
    // held. Finding an item therefore does not prove that it is valid.
    store.FromJA(TJson::array(
        {TJson::array({"000001", TJson::array({TJson::array(), TJson::array(), TJson::array()})})}));
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"1:000001", "loaded"}));
    EXPECT_FALSE(store.Find("000001")->IsValid());

    // The third element is a number: the first two stay applied, the load is not complete.
    TDayMAItems fresh;
    rec.Clear();
    fresh.FromJA(TJson::array({TJson::array({"000011", valid}), TJson::array({"000012", valid}), 7,
                               TJson::array({"000013", valid})}));
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"0:000011", "0:000012"}));
    EXPECT_EQ(fresh.Count(), 2);
    EXPECT_FALSE(fresh.IsLoaded());
    EXPECT_TRUE(log.Has("Exception>TDayMAItems.FromJA|"));
}

TEST(DayMAItems, OneStockChangesAndRemoval) {
    TDayMAItems store;
    std::vector<std::string> seen;
    std::shared_ptr<TDayMAItem> removed;
    auto sub = Subscribe<TMsgDayMAItemChange>([&](const void* s, const TMsgDayMAItemChange& m) {
        EXPECT_EQ(s, &store);
        // The day count shows the state of the item at the time of the message: an update is
        // announced after the new data is in, and a removed item still has its two days.
        seen.push_back(std::to_string(static_cast<int>(m.ChangeType)) + ":" + m.Item->StockCode() + ":" +
                       std::to_string(m.Item->TALen()));
        if (m.ChangeType == icRemove) removed = m.Item;
    });
    store.FromJA("000001", ItemData({1, 2, 3}, {}));
    store.FromJA("000001", ItemData({1, 2}, {}));
    store.FromJA("000002", TJson::array());  // no validity test for one stock
    // An unknown code and a null pointer are both accepted and send no message.
    store.Remove("000009");
    store.Remove(std::shared_ptr<TDayMAItem>());
    store.Remove("000001");
    EXPECT_EQ(seen, (std::vector<std::string>{"0:000001:3", "1:000001:2", "0:000002:0", "2:000001:2"}));
    EXPECT_EQ(store.Count(), 1);
    EXPECT_FALSE(store.Find("000001"));
    ASSERT_TRUE(removed);  // a receiver may keep what it was given
    EXPECT_EQ(removed->TALen(), 2);

    // Item creates the element once; its updates are announced by the store.
    const auto a = store.Item("000003");
    EXPECT_EQ(store.Item("000003"), a);
    EXPECT_FALSE(store.Add(std::make_shared<TDayMAItem>("000003", &store)));
    seen.clear();
    a->AddOrUpdate(5, TJson::array({5, TJson::array({1.0})}));
    a->CheckItemUpdateEvent();  // a new series leaves the item unchanged
    // The series holds 1 and gets 2, so the newest value differs and the item is marked. The next
    // check sends one update and clears the mark. The text ends in 0 because this item never
    // received dates.
    a->AddOrUpdate(5, std::vector<double>{2});
    a->CheckItemUpdateEvent();
    a->CheckItemUpdateEvent();  // cleared: once only
    EXPECT_EQ(seen, (std::vector<std::string>{"1:000003:0"}));
}

TEST(DayMAItems, WalksSurviveThrowingCallbacks) {
    TDayMAItems store;
    for (const char* code : {"000001", "000002", "000003"}) store.Item(code);
    std::vector<std::string> order;
    // The code is noted before the throw, so a count of three means that the walk went on past the
    // failing first callback.
    store.Iterate([&](const std::shared_ptr<TDayMAItem>& AItem) {
        order.push_back(AItem->StockCode());
        if (AItem->StockCode() == "000001") throw std::runtime_error("x");
    });
    EXPECT_EQ(order.size(), 3u);
    // the whole set is written last added first
    const TJson ja = store.ToJA(5);
    EXPECT_EQ(ja[0][0], "000003");
    EXPECT_EQ(ja[2][0], "000001");
}

TEST(DayMAItems, SaveAndLoadFiles) {
    // Declared before the stores because their file names resolve into this directory; it is also
    // destroyed after them.
    testkit::TempBaseDir base;
    TDayMAItems store;
    EXPECT_EQ(store.FileName(), base.File("data/dayma.json"));
    store.FromJA("005930", ItemData({1, 2, 3, 4, 5}, {{5, {1, 2, 3, 4, 5, 6, 7}}}));
    store.CheckSave(false);  // nothing changed
    EXPECT_FALSE(std::filesystem::exists(store.FileName()));
    store.CheckSave(true);
    const TJson saved = ParseJson(testkit::ReadFile(store.FileName()));
    // The store's file keeps five values per series: of 1 to 7 the values 3 to 7 remain, so the
    // newest one, 7, survives the reload.
    EXPECT_EQ(saved[0][1][2][0][1].size(), 5u);

    TDayMAItems loaded;
    loaded.Load();
    EXPECT_TRUE(loaded.IsLoaded());
    EXPECT_EQ(loaded.Find("005930")->GetLastMA(5), 7);
    EXPECT_TRUE(std::filesystem::exists(base.File("data/dayma.loaded")));

    const auto item = loaded.Find("005930");
    // A single item goes to its own file, in the same [[code, data]] shape as the file of a store
    // that holds just this item.
    item->Save();
    EXPECT_EQ(ParseJson(testkit::ReadFile(base.File("_dayma/005930.json"))), saved);
}
