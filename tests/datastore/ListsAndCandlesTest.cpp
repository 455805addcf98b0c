/*
 * Checks three small collections: a block list and a code list that are replaced as a whole from
 * JSON, and a set of day candles that holds one entry per date. For the two lists, the tests
 * separate input that replaces the content, including an empty array, from input of the wrong
 * kind, which leaves it alone.
 */
#include <gtest/gtest.h>

#include "datastore/BlackList.h"
#include "datastore/StockDayCandles.h"
#include "datastore/WhiteCL.h"
#include "foundation/MyDebug.h"
#include "kit/Kit.h"

using namespace varnok;

TEST(BlackList, LoadsReplacesAndLooksUpExactly) {
    TBlackList list;
    TBlackListData old;
    old.StockCode = "999999";
    // Adding an entry by hand does not count as loading; only an accepted array sets the loaded
    // flag.
    list.Add(old);
    EXPECT_FALSE(list.IsLoaded());
    list.FromJA(TJson());  // null: nothing
    EXPECT_TRUE(list.IsBlackListed("999999"));
    EXPECT_FALSE(list.IsLoaded());

    auto log = std::make_unique<testkit::LogCapture>();
    // Six elements leave two codes: A00001, given twice, and A00004, whose missing name is
    // allowed. A bad element is skipped without stopping the ones after it.
    list.FromJA(ParseJson(R"([["A00001","first",45000.5,"가"],["A00002","x"],["A00001","second",45001],
                              7,["A00003","bad",[1]],["A00004","no name",45002]])"));
    EXPECT_TRUE(list.IsLoaded());
    EXPECT_FALSE(list.IsBlackListed("999999"));  // replaced
    EXPECT_EQ(list.Count(), 2u);
    TBlackListData d;
    ASSERT_TRUE(list.Find("A00001", d));
    EXPECT_EQ(d.Desc, "second");  // the later entry of a code wins
    EXPECT_EQ(d.StockName, "");   // and takes nothing of the earlier one
    ASSERT_TRUE(list.Find("A00004", d));
    EXPECT_EQ(d.StockName, "");                  // no name carried over from the element before
    EXPECT_FALSE(list.IsBlackListed("a00001"));  // case-sensitive
    EXPECT_FALSE(list.IsBlackListed("A00002"));  // a short entry adds nothing
    EXPECT_EQ(log->CountPrefix("Exception>TBlackList.FromJA|Exception="), 2);
    log.reset();

    list.FromJA(TJson::object());  // wrong kind: logged, the list stays
    EXPECT_EQ(list.Count(), 2u);
    // An empty array is a valid list with nothing in it, so it clears the content, unlike null or
    // an object.
    list.FromJA(TJson::array());
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(list.IsLoaded());
}

TEST(WhiteCL, LoadsCodesWithTheArrivalTime) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 9, 1, 2));
    TWhiteCL list;
    // Five elements give three codes: the repeat of 000001 adds nothing, the number 123456 is
    // taken as text and the nested array is skipped.
    list.FromJA(ParseJson(R"(["000001","000002","000001",123456,[1]])"));
    EXPECT_TRUE(list.IsLoaded());
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.TimeOf("000001"), clock.Now());
    EXPECT_TRUE(list.Contains("123456"));
    // Moving the clock on a minute makes the next load's time differ, so the check on 000002 shows
    // that a code held before gets the new arrival time.
    clock.AdvanceMs(60000);
    list.FromJA(TJson::object());  // wrong kind keeps the list
    EXPECT_EQ(list.Count(), 3u);
    list.FromJA(TJson::array({"000002"}));
    EXPECT_FALSE(list.Contains("000001"));
    EXPECT_EQ(list.TimeOf("000002"), clock.Now());
    list.FromJA(TJson::array());
    EXPECT_EQ(list.Count(), 0u);
}

TEST(StockDayCandles, OneCandlePerDateInDateOrder) {
    TStockDayCandles candles;
    TDayCandle day;
    const TDateTime today = EncodeDateTime(2024, 3, 5, 10, 0, 0);
    day.Update(TCandle::Create(today, 100, 110, 90, 105, 10, 1000));
    candles.AddOrUpdate(day);
    // 0.01 of a day is about 14 minutes, so this is the same date and must replace the first
    // candle.
    day.Update(TCandle::Create(today + 0.01, 100, 120, 90, 115, 20, 2000));
    candles.AddOrUpdate(day);
    ASSERT_EQ(candles.Count(), 1u);
    const auto stored = candles.Find(day.T());
    ASSERT_TRUE(stored);
    EXPECT_NE(stored.get(), &day);  // the collection keeps its own copy
    EXPECT_EQ(stored->C, 115);
    EXPECT_EQ(stored->V, 20u);
    // The close went from 105 to 115 in the caller's candle, and the stored copy must carry that
    // change mark along.
    EXPECT_TRUE(stored->IsCloseChanged());

    // The earlier day is added after the later one, so the order checked below comes from the
    // dates and not from the order of the calls.
    TDayCandle earlier;
    earlier.Update(TCandle::Create(today - 3, 50, 60, 40, 55, 1, 1));
    candles.AddOrUpdate(earlier);
    TDayCandle later;
    later.Update(TCandle::Create(today + 1, 70, 80, 60, 75, 1, 1));
    candles.AddOrUpdate(later);
    const auto all = candles.ToArray();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->C, 55);
    EXPECT_EQ(all[1]->C, 115);
    EXPECT_EQ(all[2]->C, 75);
    EXPECT_FALSE(candles.Find(day.T() + 1));
    // Add refuses a date that is already held, where AddOrUpdate would replace its candle.
    EXPECT_FALSE(candles.Add(std::make_shared<TDayCandle>(later)));
}
