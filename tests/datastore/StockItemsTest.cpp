/*
 * Checks the stock master, which keeps one item per stock code and finds it by code, by name, by
 * list position and by market-cap rank. Items come in through whole lists in three forms, single
 * changes and ticks; a tick for an unknown code creates an item without a name, which later data
 * must fill in and not duplicate. Whole lists keep held items, add new ones and then remove named
 * stocks the list left out. The remaining tests cover the messages sent on the way, the averages
 * that reach a stock from their own store, and the files read and written under the base
 * directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "datastore/BlackList.h"
#include "datastore/DayMAItems.h"
#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

// The clock stands at this time, and ticks are placed relative to it. Dates count days, so kNow -
// 1 is the same time yesterday and kNow + 0.001 is about 86 seconds later.
const TDateTime kNow = EncodeDateTime(2024, 3, 5, 10, 0, 0);

// The 13 stock-data values of the full and simple forms.
TJson StockDataJA(const std::string& ACode, const std::string& AName, int ASP, int AC = 0,
                  bool AIsETF = false) {
    // Open, high, low and close are the same value. With the default 0 the candle has no price at
    // all.
    const TJson candle = TJson::array({kNow, AC, AC, AC, AC, 100, 1000});
    // Positions 6 and 7 lie 30 percent above and below the price in integer arithmetic: 1000 gives
    // 1300 and 700, and 1 gives 1 and 0. The ETF flag is at position 11.
    return TJson::array(
        {ACode, AName, candle, 1, ASP, ASP, ASP * 13 / 10, ASP * 7 / 10, 0, 0, 0, AIsETF ? 1 : 0, 0});
}

// A full item array: stock data, then highs, extras (listed shares in thousands), finance, supply/demand,
// golden cross, valuation, dead cross and scores.
TJson FullJA(const std::string& ACode, const std::string& AName, int ASP, int64_t ACS = 1000, int AC = 0) {
    // 13 values, the highs, the extras and six empty parts make the 21 positions that a saved item
    // also has.
    TJson ja = StockDataJA(ACode, AName, ASP, AC);
    ja.push_back(TJson::array());
    ja.push_back(TJson::array({ACS, 100, "", 0, 0.0, 0.0, 0.0, 0, 0}));
    for (int i = 0; i < 6; ++i) ja.push_back(TJson::array());
    return ja;
}

// The simple form nests the stock data as its first part instead of spreading it, and its extras
// hold seven values where the full form has nine.
TJson SimpleJA(const std::string& ACode, const std::string& AName, int ASP, int64_t ACS = 1000) {
    return TJson::array({StockDataJA(ACode, AName, ASP), TJson::array({ACS, 100, 0, 0, 0, 0, 0}),
                         TJson::array(), TJson::array(), TJson::array(), TJson::array()});
}

TNetCheData Tick(const std::string& ACode, TDateTime AT, int AO, int AH, int AL, int AC, uint64_t AV,
                 uint64_t AM) {
    return TNetCheData::Create(ACode, AT, AO, AH, AL, AC, AV, AM);
}

std::string ChangeText(const TMsgStockItemChange& AMsg) {
    // Indexed by the ordinal of the change type, so the order add, update, remove must match the
    // enum.
    static const char* kTypes[] = {"add", "update", "remove"};
    // A stock without a name gives a text ending in a colon, such as "add:000099:".
    return std::string(kTypes[static_cast<int>(AMsg.ChangeType)]) + ":" + AMsg.StockItem->StockCode() + ":" +
           AMsg.StockItem->StockName();
}

// Every index of the master agrees: one item per code, each item found by its code, the named ones by
// their name and by the walks, the list, the array and the count of one size.
void ExpectIndexesInStep(const TStockItems& AMaster) {
    const auto all = AMaster.ToArray();
    // Asserted, since the loop below uses the count to index the array.
    ASSERT_EQ(static_cast<int>(all.size()), AMaster.Count());
    std::set<std::string> codes;
    int named = 0;
    for (int i = 0; i < AMaster.Count(); ++i) EXPECT_EQ(AMaster.GetItems(i), all[static_cast<size_t>(i)]);
    for (const auto& item : all) {
        // Inserting a code that is already in the set fails, which exposes a second item for the
        // same code.
        EXPECT_TRUE(codes.insert(item->StockCode()).second) << "two items of " << item->StockCode();
        EXPECT_TRUE(AMaster.Exists(item->StockCode()));
        if (item->StockName().empty()) {
            // A nameless item exists by code and takes a place in the list, but Find does not
            // return it and the walk by Iterate passes it over.
            EXPECT_FALSE(AMaster.Find(item->StockCode()));
            continue;
        }
        ++named;
        EXPECT_EQ(AMaster.Find(item->StockCode()), item);
        EXPECT_EQ(AMaster.StockCode(item->StockName()), item->StockCode());
    }
    int walked = 0;
    AMaster.Iterate([&](const TStockItems::TStockItemPtr&) { ++walked; });
    // The walk must visit as many items as have a name; more or fewer means its index has drifted
    // from the list.
    EXPECT_EQ(walked, named);
}

// The directory has to be there before a test creates its master, because the master reads its
// white list from it during creation.
class StockMaster : public ::testing::Test {
  protected:
    testkit::TempBaseDir Base;
    testkit::FakeClock Clock{kNow};
};

}  // namespace

// --------------------------------------------------------------------------------- list loads

TEST_F(StockMaster, TheThreeLoadFormsKeepTheIndexesInStep) {
    enum class Form { Full, Simple, Compact };
    for (Form form : {Form::Full, Form::Simple, Form::Compact}) {
        SCOPED_TRACE(static_cast<int>(form));
        // A new master for each form, so that the three runs start from the same four stocks and
        // their results can be compared.
        TStockItems master;
        master.FromJA(TJson::array({FullJA("000001", "Alpha", 1000, 500), FullJA("000002", "Beta", 2000, 500),
                                    FullJA("000005", "Gone", 3000, 10)}));
        master.UpdateCheData(Tick("000003", kNow, 10, 12, 9, 11, 5, 50));  // known only by its code
        // A new item is appended, so the one the tick has just created is the last. It is held
        // here to check later that the load fills this very object.
        const auto nameless = master.ToArray().back();
        const auto alpha = master.Find("000001");
        ExpectIndexesInStep(master);

        // Created after the setup, so the messages of the first load and of the tick stay out of
        // the expectation.
        testkit::MessageRecorder rec;
        rec.Watch<TMsgStockItemChange>(ChangeText);
        rec.Watch<TMsgStockItemsReceived>(
            [](const TMsgStockItemsReceived&) { return std::string("received"); });
        const std::vector<std::tuple<std::string, std::string, int>> list = {{"000001", "Alpha", 1000},
                                                                             {"000002", "Beta", 2000},
                                                                             {"000003", "Gamma", 3000},
                                                                             {"000004", "Delta", 4000}};
        TJson ja = TJson::array();
        for (const auto& [code, name, sp] : list) {
            if (form == Form::Full) ja.push_back(FullJA(code, name, sp));
            if (form == Form::Simple) ja.push_back(SimpleJA(code, name, sp));
            if (form == Form::Compact) ja.push_back(TJson::array({code}));
        }
        ja.push_back(TJson());  // null: skipped
        // not a six-character code: skipped
        if (form == Form::Full) ja.push_back(FullJA("12345", "Short", 1));
        if (form == Form::Simple) ja.push_back(SimpleJA("1234567", "Long", 1));
        if (form == Form::Compact) ja.push_back(TJson::array({"12345"}));
        if (form == Form::Full) master.FromJA(ja);
        if (form == Form::Simple) master.FromSimpleJA(ja);
        if (form == Form::Compact) master.FromCompactA(ja);

        ExpectIndexesInStep(master);
        // Four of the listed codes are valid. 000005 is missing from the list and gets swept, and
        // the null and the wrongly sized code are not counted.
        EXPECT_EQ(master.Count(), 4);
        // the market-cap order holds every item once
        std::set<int> ranks;
        // A rank given twice or left out would make the set differ from 0 to 3.
        for (const auto& item : master.ToArray()) ranks.insert(item->MarketCapTopRankIdx());
        EXPECT_EQ(ranks, (std::set<int>{0, 1, 2, 3}));
        EXPECT_FALSE(master.Exists("000005"));
        EXPECT_EQ(master.Find("000001"), alpha);  // held stocks keep their item
        EXPECT_EQ(master.Find("000001")->StockName(), "Alpha");
        // It was fourth in the array and moved up to index 2 when 000005 was removed.
        EXPECT_TRUE(master.IsLoaded());
        // the code held by a nameless item is the same item, never a second one
        EXPECT_EQ(master.ToArray()[2], nameless);
        // The add comes first because elements are applied before the sweep removes what the list
        // left out.
        std::vector<std::string> expected = {"add:000004:", "remove:000005:Gone"};
        if (form == Form::Compact) {
            EXPECT_FALSE(master.Find("000003"));  // the compact form carries no name
            EXPECT_FALSE(master.Find("000004"));
            // A compact element brings a code and nothing else, so the price read by the earlier
            // full list must survive.
            EXPECT_EQ(master.Find("000002")->StockData().SP, 2000);  // held data kept
            expected.push_back("received");
        } else {
            EXPECT_EQ(master.Find("000003"), nameless);
            // The name was added as "Gamma": the lookup by name ignores case.
            EXPECT_EQ(master.StockCode("gamma"), "000003");
            EXPECT_EQ(nameless->Candle().C, 0);  // the list's candle replaced the tick's
            expected.front() = "add:000004:Delta";
            // The simple and compact loads end with a received message; the full load does not
            // send one.
            if (form == Form::Simple) expected.push_back("received");
        }
        EXPECT_EQ(rec.Texts(), expected);
    }
}

TEST_F(StockMaster, LoadsOrderByMarketCapAndSkipBadElements) {
    TStockItems master;
    master.FromJA(TJson::array({FullJA("000001", "A", 1000, 100), FullJA("000002", "B", 1000, 30000),
                                FullJA("000003", "C", 1000, 2000)}));
    // Rank 0 is the largest market cap: 30000 thousand shares stand before 2000 and 100 at the
    // same price.
    EXPECT_EQ(master.StockAmtTopRankIdx("000002"), 0);
    EXPECT_EQ(master.StockAmtTopRankIdx("000003"), 1);
    EXPECT_EQ(master.StockAmtTopRankIdx("000001"), 2);
    // A code the master does not hold has rank -1, which must not be mistaken for a place in the
    // top.
    EXPECT_EQ(master.StockAmtTopRankIdx("999999"), -1);
    // Ranks start at 0, so rank 1 is within the top 2.
    EXPECT_TRUE(master.IsStockAmtInTop("000003", 2));
    // Price 1000 times shares in thousands, in units of 100 million: 100 gives 1, 30000 gives 300
    // and 2000 gives 20, 321 together.
    EXPECT_EQ(master.MarketCaps(), 1u + 300u + 20u);
    EXPECT_EQ(master.GetStockMarketCap("000002"), 300u);

    // The simple list drops an element without standard price; the sweep then removes that stock.
    master.FromSimpleJA(TJson::array(
        {SimpleJA("000001", "A", 1000), SimpleJA("000002", "B", 0), SimpleJA("000003", "C", 1000)}));
    EXPECT_FALSE(master.Exists("000002"));
    ExpectIndexesInStep(master);

    // A number where an element belongs ends the load: what was applied stays, nothing is swept.
    EXPECT_THROW(master.FromJA(TJson::array({FullJA("000004", "D", 1000), 5})), EJsonConversion);
    EXPECT_TRUE(master.Find("000001"));
    // 000004 stands before the number and was applied. 000001 is missing from that list but stays,
    // as the sweep did not run.
    EXPECT_TRUE(master.Find("000004"));
    ExpectIndexesInStep(master);

    master.FromJA(TJson::array());  // removes every named stock, keeps the nameless
    // The first empty list has already removed the named stocks. This tick adds a nameless one,
    // and the second empty list must leave it alone.
    master.UpdateCheData(Tick("000009", kNow, 1, 1, 1, 1, 1, 1));
    master.FromJA(TJson::array());
    EXPECT_EQ(master.Count(), 1);
    EXPECT_TRUE(master.Exists("000009"));
}

// ----------------------------------------------------------------------------- single-stock changes

TEST_F(StockMaster, SingleStockChangesAndTheirMessages) {
    TStockItems master;
    std::vector<std::string> seen;
    std::vector<TItemChangeType> events;
    master.OnStockItemChange = [&](TItemChangeType t, const TStockItems::TStockItemPtr&) {
        events.push_back(t);
    };
    auto sub = Subscribe<TMsgStockItemChange>([&](const void* s, const TMsgStockItemChange& m) {
        EXPECT_EQ(s, &master);
        seen.push_back(ChangeText(m));
    });

    // full-form change of a new and of a held stock (data command 24)
    auto added = master.StockItem("000001", true, FullJA("000001", "Alpha", 1000));
    const bool existed = master.Exists("000001");
    auto again = master.StockItem("000001", true, FullJA("000001", "Alpha", 1100));
    // StockItem refills a held item in place without a message, so the caller announces the change
    // through Updated. Whether the stock existed has to be asked before the refill call, as
    // afterwards it exists in either case.
    if (existed) master.Updated(again);
    EXPECT_EQ(added, again);
    EXPECT_EQ(again->StockData().SP, 1100);

    // simple-form change of a new stock (data command 28): created by the caller and added
    auto beta = std::make_shared<TStockItem>("000002", &master);
    // The item has to be filled before Add, which announces it under the name it has at that
    // moment.
    beta->FromSimpleJA(SimpleJA("000002", "Beta", 2000));
    EXPECT_EQ(master.Add(beta), beta);
    // adding a second object of a held code takes nothing
    auto dup = std::make_shared<TStockItem>("000002", &master);
    dup->FromSimpleJA(SimpleJA("000002", "Other", 1));
    // The held item comes back, its data untouched and nothing announced, so callers must go on
    // with the returned item and not their own.
    EXPECT_EQ(master.Add(dup), beta);
    EXPECT_EQ(master.Find("000002")->StockName(), "Beta");
    EXPECT_EQ(master.Add(nullptr), nullptr);

    master.Updated(nullptr);
    std::string nameDuringRemoval;
    auto sub2 = Subscribe<TMsgStockItemChange>([&](const void*, const TMsgStockItemChange& m) {
        // Read while the message is being delivered: the item must still carry its data when its
        // removal is announced.
        if (m.ChangeType == icRemove) nameDuringRemoval = m.StockItem->StockName();
    });
    master.Remove("000001");
    // An unknown code is ignored; the list of messages below has no entry for it.
    master.Remove("000009");
    EXPECT_EQ(nameDuringRemoval, "Alpha");
    EXPECT_EQ(added->StockName(), "Alpha");  // a holder keeps a valid item
    // The removed item no longer points to the master, so a holder that outlives the master has no
    // dangling owner.
    EXPECT_EQ(added->Owner(), nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"add:000001:Alpha", "update:000001:Alpha", "add:000002:Beta",
                                              "remove:000001:Alpha"}));
    // The callback receives the same changes in the same order as the messages.
    EXPECT_EQ(events, (std::vector<TItemChangeType>{icAdd, icUpdate, icAdd, icRemove}));
    ExpectIndexesInStep(master);
}

TEST_F(StockMaster, AStockKnownOnlyByItsCodeIsFilledInNotDuplicated) {
    struct Case {
        const char* Name;
        // Each way of filling receives a master that knows 000007 from a tick and must lead to the
        // same end state.
        std::function<void(TStockItems&)> Fill;
    } cases[] = {
        {"full-form change",
         [](TStockItems& m) { m.StockItem("000007", true, FullJA("000007", "Seven", 700)); }},
        {"simple-form change",
         [](TStockItems& m) {
             // StockItem without the create flag does not report a nameless stock, so the code
             // goes on and offers a second object to Add. Add must then move the data into the
             // held item, which the checks on held below confirm.
             if (m.StockItem("000007")) return;
             auto item = std::make_shared<TStockItem>("000007", &m);
             item->FromSimpleJA(SimpleJA("000007", "Seven", 700));
             m.Add(item);
         }},
        {"compact then full list",
         [](TStockItems& m) {
             // The compact list leaves the item nameless but names its code; the full list after
             // it supplies the name.
             m.FromCompactA(TJson::array({TJson::array({"000007"})}));
             m.FromJA(TJson::array({FullJA("000007", "Seven", 700)}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStockItems master;
        master.UpdateCheData(Tick("000007", kNow, 10, 12, 9, 11, 5, 50));
        const auto held = master.ToArray().at(0);
        c.Fill(master);
        EXPECT_EQ(master.Count(), 1);
        // The same object as before the fill, so anyone already holding it sees the new data.
        EXPECT_EQ(master.Find("000007"), held);
        EXPECT_EQ(held->StockName(), "Seven");
        EXPECT_EQ(held->DayCandles().Count(), 1u);  // what the ticks built stays
        EXPECT_EQ(master.StockCode("SEVEN"), "000007");
        ExpectIndexesInStep(master);
    }
}

TEST_F(StockMaster, NameIndexForgetsOnlyWhatStillLeadsToTheRemovedItem) {
    TStockItems master;
    master.FromJA(TJson::array({FullJA("000001", "Samsung", 1000), FullJA("000002", "LG", 1000)}));
    // Changing the name on the item does not tell the master, so the name index keeps the entry
    // made when the item was added.
    master.Find("000002")->SetStockName("LG Renamed");
    EXPECT_EQ(master.StockCode("lg"), "000002");  // still found under the name it was added with
    EXPECT_EQ(master.StockCode("LG Renamed"), "");

    // A second stock of the same name takes the name entry; removing the first leaves it.
    auto twin = std::make_shared<TStockItem>("000003", &master);
    twin->FromJA(FullJA("000003", "Samsung", 1000));
    // The index has one entry per name, and the newcomer takes it over while both items stay
    // reachable by code.
    master.Add(twin);
    EXPECT_EQ(master.StockCode("SAMSUNG"), "000003");
    master.Remove("000001");
    // The removal may delete the name entry only if it still leads to the removed item. Deleting
    // by name alone would make 000003 unreachable here.
    EXPECT_EQ(master.StockCode("samsung"), "000003");
    master.Remove("000003");
    EXPECT_EQ(master.StockCode("samsung"), "");
    master.Clear();
    // Clear must also drop the entry under the old name, which no item carries any more.
    EXPECT_EQ(master.StockCode("lg"), "");
    EXPECT_EQ(master.Count(), 0);
}

// ----------------------------------------------------------------------------------------- ticks

TEST_F(StockMaster, TicksMoveTheLiveCandleAndAnnounceChanges) {
    TStockItems master;
    // The candle starts flat at 1000, so the first tick differs from it and is announced.
    master.FromJA(TJson::array({FullJA("000001", "Alpha", 1000, 1000, 1000)}));
    const auto item = master.Find("000001");
    testkit::MessageRecorder rec;
    rec.Watch<TMsgRTCandleChanged>([](const TMsgRTCandleChanged& m) { return m.Value()->StockCode(); });
    rec.Watch<TMsgStockItemChange>(ChangeText);
    testkit::LogCapture log;

    // The rows run one after another on the same master, each compared with the candle the row
    // before it left. An equal tick sends nothing, while a change of the amount alone is enough. A
    // tick with zero open, high and low becomes a flat candle at its close, so the open turns to
    // 1060 as well. C and O belong to stock 000001 even in the rows for other codes.
    struct Case {
        const char* Name;
        TNetCheData Tick;
        std::vector<std::string> Messages;
        int C, O;
    } cases[] = {
        {"new prices", Tick("000001", kNow, 1000, 1100, 990, 1050, 10, 100), {"000001"}, 1050, 1000},
        {"identical", Tick("000001", kNow + 0.001, 1000, 1100, 990, 1050, 10, 100), {}, 1050, 1000},
        {"amount only", Tick("000001", kNow + 0.002, 1000, 1100, 990, 1050, 10, 101), {"000001"}, 1050, 1000},
        {"close only", Tick("000001", kNow + 0.003, 0, 0, 0, 1060, 11, 102), {"000001"}, 1060, 1060},
        // the stored flat candle has no volume, so the same tick differs again
        {"close only again", Tick("000001", kNow + 0.004, 0, 0, 0, 1060, 11, 102), {"000001"}, 1060, 1060},
        {"empty code", Tick("", kNow + 0.5, 1, 1, 1, 1, 1, 1), {}, 1060, 1060},
        {"unknown code", Tick("000099", kNow + 0.005, 5, 5, 5, 5, 5, 5), {"add:000099:"}, 1060, 1060},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        rec.Clear();
        // Kept for the row with the empty code, which must not move the master's time although its
        // own time is later.
        const TDateTime before = master.LastCheTimeStamp();
        master.UpdateCheData(c.Tick);
        EXPECT_EQ(rec.Texts(), c.Messages);
        EXPECT_EQ(item->Candle().C, c.C);
        EXPECT_EQ(item->Candle().O, c.O);
        // A tick for an unknown code does count, because it creates a stock and is applied to it.
        EXPECT_EQ(master.LastCheTimeStamp(), c.Tick.SC.empty() ? before : c.Tick.Candle.T);
        if (c.Tick.SC == "000001") {
            EXPECT_EQ(item->LastDayCandle().C, c.Tick.Candle.C);
            // The ticks share one date, so they keep updating one day candle and do not add more.
            EXPECT_EQ(item->DayCandles().Count(), 1u);
        }
    }
    // The stock from the last row exists by code but has no name yet, so Find does not give it
    // out.
    EXPECT_TRUE(master.Exists("000099"));
    EXPECT_FALSE(master.Find("000099"));
    EXPECT_EQ(log.CountPrefix("체결시간_오류>"), 0);

    // A tick dated yesterday is logged once and applied all the same; its day gets its own candle.
    master.UpdateCheData(Tick("000001", kNow - 1, 900, 900, 900, 900, 1, 1));
    // The logged line has the stock's name and code in front of the tick's array.
    EXPECT_EQ(log.CountPrefix("체결시간_오류>Alpha|000001|[\"000001\""), 1);
    EXPECT_EQ(item->Candle().C, 900);
    // Asserted because the next line takes the first element; the two candles belong to yesterday
    // and today.
    ASSERT_EQ(item->DayCandles().Count(), 2u);
    EXPECT_EQ(item->DayCandles().ToArray()[0]->C, 900);  // the earlier date sorts first

    // A tick for a stock known only by its code goes to that one item.
    master.UpdateCheData(Tick("000099", kNow + 0.006, 6, 6, 6, 6, 6, 6));
    EXPECT_EQ(master.Count(), 2);
    // The nameless stock is reached through the array, since Find would return nothing for it.
    EXPECT_EQ(master.ToArray()[1]->Candle().C, 6);
}

// --------------------------------------------------------------------------- crosses and averages

TEST_F(StockMaster, CopiesCrossesAndHighsFromTheirMessages) {
    TStockItems master;
    master.FromJA(TJson::array({FullJA("000001", "Alpha", 1000)}));
    const auto item = master.Find("000001");

    const uint32_t d0 = 1709251200;
    // Three parallel lists: dates, closes, and per period its averages. The 5-day average runs 10,
    // 13, 11 against a steady 12 for 20 days, so it crosses above on the second day and back below
    // on the third.
    TJson data = TJson::array({TJson::array({d0, d0 + 86400, d0 + 2 * 86400}), TJson::array({100, 200, 300}),
                               TJson::array({TJson::array({5, TJson::array({10, 13, 11})}),
                                             TJson::array({20, TJson::array({12, 12, 12})})})});
    DayMAItems().FromJA("000001", data);
    const auto ma = DayMAItems().Find("000001");
    // The stock follows the shared averages store by itself; nothing links the two by hand here.
    EXPECT_EQ(item->DayMAItem(), ma);
    // The latest value is the last in the list, the previous one stands before it, and an offset
    // of 2 reaches the first day.
    EXPECT_EQ(item->GetMA(5), 11);
    EXPECT_EQ(item->GetPrevMA(5), 13);
    EXPECT_EQ(item->GetLastMA(5, 2).T, d0);

    ma->CalcGoldenCrossData();
    ma->CalcDeadCrossData();
    // On the second day 13 is above 12 after 10 was below it, so the golden cross takes that day's
    // date and close 200. The dead cross follows on the third day with 11 and close 300.
    EXPECT_EQ(item->GoldenCrossData().MA5x20DateU, d0 + 86400);
    EXPECT_EQ(item->GoldenCrossData().MA5x20C, 200);
    EXPECT_EQ(item->DeadCrossData().MA5x20DateU, d0 + 2 * 86400);
    EXPECT_EQ(item->DeadCrossData().MA5x20C, 300);

    TNewHighPriceData highs;
    highs.W52 = 5000;
    // The message names the stock by its code and has no sender, so the master has to find the
    // item from the code.
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgNewHighPriceData("000001", highs));
    EXPECT_EQ(item->NewHighPriceData().W52, 5000);

    // The server drops the stock's averages and sends them again: the stock follows the new item.
    DayMAItems().Remove("000001");
    // Without averages the value is 0; the stock must not go on answering from the removed item.
    EXPECT_EQ(item->GetMA(5), 0);
    // Replaces the values of the first period, 5 days, so the latest average becomes 7 and differs
    // from the earlier 11.
    data[2][0][1] = TJson::array({1, 2, 7});
    DayMAItems().FromJA("000001", data);
    EXPECT_EQ(item->GetMA(5), 7);
    // The averages store outlives this test, and the next one expects the same code to start
    // without averages.
    DayMAItems().Remove("000001");
}

TEST_F(StockMaster, PlacesTheMovingAverageAgainstTodaysCandle) {
    TStockItems master;
    TJson ja = FullJA("000001", "Alpha", 1000);
    ja[2] = TJson::array({kNow, 100, 120, 80, 110, 100, 1000});  // open 100, high 120, low 80
    master.FromJA(TJson::array({ja}));
    const auto item = master.Find("000001");
    ASSERT_TRUE(item);
    // Without an average there is nothing to compare with, which must not be read as an average of
    // 0 lying under the candle.
    EXPECT_EQ(item->CompareMA(5), TCandleValueType::cvNone);  // no averages yet
    EXPECT_EQ(item->CompareOpenPriceMA(5), TCandleValueType::cvNone);

    // CompareMA measures from the high down to the low, CompareOpenPriceMA down to the open.
    const struct {
        int MA;
        TCandleValueType ToLow, ToOpen;
    } cases[] = {{130, TCandleValueType::cvLess, TCandleValueType::cvLess},
                 {120, TCandleValueType::cvInCandle, TCandleValueType::cvInCandle},
                 {100, TCandleValueType::cvInCandle, TCandleValueType::cvInCandle},
                 {90, TCandleValueType::cvInCandle, TCandleValueType::cvGreat},
                 {80, TCandleValueType::cvInCandle, TCandleValueType::cvGreat},
                 {70, TCandleValueType::cvGreat, TCandleValueType::cvGreat}};
    // The answer tells where the candle lies. 130 is over the high 120, so the candle is below the
    // average. 90 is between low 80 and open 100: inside for CompareMA, but already under the
    // range that ends at the open, so cvGreat there. Both ends count as inside, as 120, 100 and 80
    // show.
    for (const auto& c : cases) {
        DayMAItems().FromJA("000001",
                            TJson::array({TJson::array({1709251200}), TJson::array({100}),
                                          TJson::array({TJson::array({5, TJson::array({c.MA})})})}));
        // Asserted so that a wrong placement below cannot come from averages that did not reach
        // the stock.
        ASSERT_EQ(item->GetMA(5), c.MA);
        EXPECT_EQ(item->CompareMA(5), c.ToLow) << c.MA;
        EXPECT_EQ(item->CompareOpenPriceMA(5), c.ToOpen) << c.MA;
        // Takes the entry out of the shared store again, so the next case starts without averages
        // and nothing is left behind after the last.
        DayMAItems().Remove("000001");
    }
}

// ----------------------------------------------------------------------------------------- files

TEST_F(StockMaster, StocksJsonIsWrittenAfterAFullListAndReadsBack) {
    TStockItems master;
    EXPECT_EQ(master.FileName(), Base.File("data/stocks.json"));
    master.FromJA(TJson::array({FullJA("000001", "Alpha", 1000), FullJA("000002", "Beta", 2000)}));
    master.UpdateCheData(Tick("000003", kNow, 1, 1, 1, 1, 1, 1));  // nameless: not written
    master.CheckSave(false);                                       // the load changed the master
    const TJson written = ParseJson(testkit::ReadFile(master.FileName()));
    // Two of the three stocks are in the file, in list order, and each has the same 21 positions
    // as an array from a full list.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].size(), 21u);
    EXPECT_EQ(testkit::ReadFile(master.FileName()).find('\n'), std::string::npos);  // compact

    // Renaming the item directly does not mark the master as changed, so the save after it has
    // nothing to do. Updated sets the mark, and the next save writes the new name.
    master.Find("000002")->SetStockName("Beta2");
    master.CheckSave(false);  // unchanged since the save: not written again
    EXPECT_EQ(ParseJson(testkit::ReadFile(master.FileName())), written);
    master.Updated(master.Find("000002"));
    master.CheckSave(false);
    // The file of the first save has become the backup, while the new file carries the changed
    // name at position 1 of the second stock.
    EXPECT_EQ(ParseJson(testkit::ReadFile(Base.File("data/stocks.backup"))), written);
    EXPECT_EQ(ParseJson(testkit::ReadFile(master.FileName()))[1][1], "Beta2");

    TStockItems loaded;
    testkit::MessageRecorder rec;
    rec.Watch<TMsgStockItemChange>();
    loaded.Load();
    EXPECT_EQ(rec.Count(), 0u);  // a load from the file announces nothing
    // Events are off during the load and must be on again afterwards, or later changes would not
    // be announced.
    EXPECT_FALSE(loaded.DisableEvent());
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Find("000002")->StockName(), "Beta2");
    // The same array from both masters shows that no position is lost on the way through the file.
    EXPECT_EQ(loaded.Find("000001")->ToJA(), master.Find("000001")->ToJA());
    ExpectIndexesInStep(loaded);

    // The JSON breaks off inside the first element. Load must log this once, keep the exception
    // inside and leave the new master empty.
    testkit::WriteFile(master.FileName(), "[[\"000001\"");
    testkit::LogCapture log;
    TStockItems broken;
    broken.Load();
    EXPECT_EQ(broken.Count(), 0);
    EXPECT_EQ(log.CountPrefix("Exception>TStockItems.Load|"), 1);
}

TEST_F(StockMaster, WhiteListFileIsReadAtCreation) {
    // Listed codes must be exempt after the creation and NotListed codes must not. Logged is the
    // number of read failures expected in the log.
    struct Case {
        const char* Name;
        const char* Content;  // nullptr: no file
        std::vector<std::string> Listed, NotListed;
        int Logged;
    } cases[] = {
        {"no file", nullptr, {}, {"000001"}, 0},
        {"codes", R"(["000001","000002"])", {"000001", "000002"}, {"000003"}, 0},
        {"corrupt", "[\"000001\",", {}, {"000001"}, 1},
        {"bad element ends the reading", R"(["000001",[2],"000002"])", {"000001"}, {"000002"}, 1},
        {"not an array", R"({"a":1})", {}, {"a"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes the file of the case before, which would otherwise be read in a case that
        // expects no file.
        std::filesystem::remove(Base.File("data/wcl.json"));
        if (c.Content) testkit::WriteFile(Base.File("data/wcl.json"), c.Content);
        // Has to exist before the master, since a read failure is logged while the master is being
        // created.
        testkit::LogCapture log;
        TStockItems master;
        for (const auto& code : c.Listed) EXPECT_TRUE(master.IsIgnoreConsecutiveLossStock(code)) << code;
        for (const auto& code : c.NotListed) EXPECT_FALSE(master.IsIgnoreConsecutiveLossStock(code)) << code;
        // A bad file costs one line and no exception, and codes read before the bad element stay
        // listed.
        EXPECT_EQ(log.CountPrefix("Exception>TStockItems.ReadWhiteList|Exception="), c.Logged);
    }
    // the industry exemption of a held stock counts as well
    TStockItems master;
    TJson ja = FullJA("000005", "Pharma", 1000);
    master.FromJA(TJson::array({ja}));
    // The file left by the last case lists no codes, so the exemption checked below can come from
    // the industry alone.
    TStockExtra extra = master.Find("000005")->StockExtra();
    extra.UN = "의약품";
    master.Find("000005")->SetStockExtra(extra);
    EXPECT_TRUE(master.IsIgnoreConsecutiveLossStock("000005"));
}

// ----------------------------------------------------------------------------------- walks and sums

TEST_F(StockMaster, WalksAndValidity) {
    TStockItems master;
    // Two of the four stocks have a price of 0, which the validity count below leaves out.
    master.FromJA(TJson::array({FullJA("000003", "Cc", 1000), FullJA("000001", "Aa", 0),
                                FullJA("000002", "Bb", 0), FullJA("000004", "Dd", 1000)}));
    master.UpdateCheData(Tick("000009", kNow, 1, 1, 1, 1, 1, 1));
    std::vector<std::string> visited;
    // The order is that of the list, not of the codes: 000003 first. The count passed is 5 and
    // includes the nameless stock.
    master.IterateOrder([&](const TStockItems::TStockItemPtr& AItem, int AIndex, int ACount, bool& AStop) {
        EXPECT_EQ(ACount, 5);
        visited.push_back(std::to_string(AIndex) + AItem->StockName());
        if (AIndex == 2) AStop = true;
        // The exception at index 0 does not end the walk, as indexes 1 and 2 are still visited.
        // Setting AStop does, after the item that set it, so Dd is not reached.
        if (AIndex == 0) throw std::runtime_error("swallowed");
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"0Cc", "1Aa", "2Bb"}));
    visited.clear();
    master.IterateOrderByName(
        [&](const TStockItems::TStockItemPtr& AItem) { visited.push_back(AItem->StockName()); });
    // The walk by name leaves out the nameless stock, so four entries come back from five items.
    EXPECT_EQ(visited, (std::vector<std::string>{"Aa", "Bb", "Cc", "Dd"}));

    EXPECT_EQ(master.DataVaildCount(), 2);
    // The nameless stock counts in the total but not as valid: 2 of 5 is 40 percent, which is too
    // little. Removing it makes it 2 of 4, and 50 percent is enough.
    EXPECT_FALSE(master.IsDataValid());  // 2 of 5
    master.Remove("000009");
    EXPECT_TRUE(master.IsDataValid());  // 2 of 4
    EXPECT_EQ(master.GetStockCodeValue("000004"), 4);
    // The name of a code that is not held is an empty text, not an error.
    EXPECT_EQ(master.StockName("000009"), "");
}
