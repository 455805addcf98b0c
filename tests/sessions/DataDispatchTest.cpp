// The data-id table of the generic data commands 192 (whole list), 196 (one change) and 198 (one item),
// and the newest-value merge 195.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DispatchTestKit.h"
#include "foundation/LogDetail.h"
#include "foundation/ProtocolMessages.h"

using namespace varnok;
using namespace varnok::dispatchtest;

namespace {

using Strings = std::vector<std::string>;

// The announcements of one data id ("add:<key>", "upd:<key>", "del:<key>", "loaded") and the received
// messages of the per-stock series ("recv:<code>"), in order of arrival.
class Announcements {
  public:
    // A message for another data id is recorded as "other#<id>" instead of being filtered out, so
    // a command that reaches the wrong store breaks the comparison with the expected list.
    explicit Announcements(int ADataId) {
        FRec.Watch<TMsgCustomItemChange>([ADataId](const TMsgCustomItemChange& M) {
                return M.DataId == ADataId ? std::string(listtest::TypeText(M.ChangeType)) + ":" + M.ItemId
                                           : "other#" + std::to_string(M.DataId);
            })
            .Watch<TMsgCustomItemsLoaded>([ADataId](const TMsgCustomItemsLoaded& M) {
                return M.Value() == ADataId ? std::string("loaded") : "other#" + std::to_string(M.Value());
            })
            .Watch<TMsgStockDailySPReceived>([](const auto& M) { return "recv:" + M.Value(); })
            .Watch<TMsgCorpPerfYrItemReceived>([](const auto& M) { return "recv:" + M.Value(); })
            .Watch<TMsgCorpPerfQtItemReceived>([](const auto& M) { return "recv:" + M.Value(); })
            .Watch<TMsgSPDetailReceived>([](const auto& M) { return "recv:" + M.Value().StockCode; })
            .Watch<TMsgExtChartItemReceived>([](const auto& M) { return "recv:" + M.Value().StockCode; });
    }
    // The texts so far, and whether every received message came from AExpectedSender.
    Strings Take(const void* AExpectedSender = nullptr) {
        // Texts() and Entries() run in parallel, so index i finds the sender of text i. That is
        // why FRec.Clear() has to come after the loop.
        Strings t = FRec.Texts();
        // Senders are compared for "recv:" texts alone; "add:", "upd:", "del:" and "loaded" pass
        // whatever their sender. With the default null argument, a "recv:" text from a real sender
        // gets the suffix and fails a plain comparison.
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i].rfind("recv:", 0) == 0 && FRec.Entries()[i].Sender != AExpectedSender)
                t[i] += "(other sender)";
        FRec.Clear();
        return t;
    }

  private:
    testkit::MessageRecorder FRec;
};

// Replace expects one "add:" for the sample and then "loaded"; Ignored expects no announcement at
// all, not even "loaded".
enum class Whole { Replace, Ignored };
enum class Change { Applied, Ignored };
// What a repeated, identical 198 leaves behind tells these apart: Forced gives "add" then "upd",
// Received gives "add" and a "recv" for each of the two commands, Ignored gives nothing.
enum class Single { Forced, Received, Ignored };

// One row holds the input and the expected effect of all three commands for one data id. A new
// data id needs its own row here to be covered by the table test.
struct Row {
    int DataId;
    const char* Sample;  // one item array of the store
    // The key may be derived instead of copied: day number 45358 becomes "2024-03-07", and
    // 01:02:03Z in row 136 becomes 10:02:03, nine hours later. In rows that ignore a command it
    // still goes out as the item id.
    const char* Key;     // the key the store makes of it
    Whole OnWhole;
    Change OnChange;
    Single OnItem;
};

// One data id of every row of the table (and two that no row holds).
const Row kRows[] = {
    {15, R"(["000660"])", "000660", Whole::Replace, Change::Ignored, Single::Ignored},
    {16, R"(["005930",[[45359,10,2,3,4]]])", "005930", Whole::Replace, Change::Applied, Single::Received},
    {22, R"(["005930",7])", "005930", Whole::Replace, Change::Applied, Single::Ignored},
    {30, R"(["005930"])", "005930", Whole::Replace, Change::Applied, Single::Ignored},
    {39, R"(["005930",[1,[[0,"2023/12",100,10,5]]]])", "005930", Whole::Replace, Change::Applied,
     Single::Received},
    {60, R"(["7","Kim","http://x","[]",1])", "7", Whole::Replace, Change::Applied, Single::Ignored},
    {66, R"(["e1","Kim","[]",1])", "e1", Whole::Ignored, Change::Applied, Single::Ignored},
    {80, R"([[45358,1000,1100,900,1050,1000,5]])", "2024-03-07", Whole::Replace, Change::Applied,
     Single::Ignored},
    {90, R"(["0001",1,2,0.5,1.5,45000.5,1.25,0.75,"KOSPI",900])", "0001", Whole::Replace, Change::Applied,
     Single::Ignored},
    {100, R"([["005930",[[45359,10,2,3]]]])", "005930", Whole::Ignored, Change::Ignored, Single::Received},
    {102, R"([["005930",[[1001,5,2,3]]]])", "005930", Whole::Ignored, Change::Ignored, Single::Received},
    {106, R"(["7","http://i/7.png","http://l/7"])", "7", Whole::Replace, Change::Applied, Single::Ignored},
    {108, R"([2,"1001","코스닥"])", "1001", Whole::Replace, Change::Applied, Single::Ignored},
    {110, R"(["000009"])", "000009", Whole::Replace, Change::Applied, Single::Ignored},
    {112, R"(["000009"])", "000009", Whole::Ignored, Change::Ignored, Single::Ignored},  // no such list
    {120, R"(["01",[[45359,10,2,3]]])", "01", Whole::Replace, Change::Applied, Single::Ignored},
    {136, R"(["2024-03-05T01:02:03Z","삼성",1,"kim",["005930"]])", "2024-03-05 10:02:03|삼성|kim",
     Whole::Replace, Change::Applied, Single::Ignored},
    {140, R"(["005930"])", "005930", Whole::Replace, Change::Applied, Single::Ignored},
    {142, R"(["005930","202312",[]])", "005930", Whole::Replace, Change::Applied, Single::Forced},
    {150, R"(["005930",1,0])", "005930|1|", Whole::Replace, Change::Applied, Single::Forced},
    {160, R"(["005930",1,1])", "005930", Whole::Replace, Change::Applied, Single::Forced},
    {200, R"(["001","코스피",1,0,0,1,0,0,0,0,0,0,0,0,0])", "001", Whole::Replace, Change::Applied,
     Single::Forced},
    {204, R"([2,"2024-03-05",2650.5,-3.5,-0.13,1,2,0,2,3,4,5,6,7,8])", "2|2024-03-05", Whole::Replace,
     Change::Applied, Single::Forced},
    {226, R"(["005930",1,1,0,0])", "005930", Whole::Replace, Change::Applied, Single::Forced},
    {228, R"(["005930",45356.5,10000,9900,0])", "005930", Whole::Replace, Change::Applied, Single::Forced},
    {234, R"(["0931",1,2,3])", "0931", Whole::Replace, Change::Applied, Single::Forced},
    {236, R"([6,1350.5,0,0,0,0,0,0,0,0])", "6", Whole::Replace, Change::Applied, Single::Forced},
    {242, R"(["7",12,"005930",45356.5,70000])", "7|12|005930|", Whole::Replace, Change::Applied,
     Single::Forced},
    {512, R"(["0931",850.5])", "0931", Whole::Replace, Change::Applied, Single::Forced},
    {15000, R"([[45358,1000,1100,900,1050,1000,5]])", "2024-03-07", Whole::Replace, Change::Applied,
     Single::Ignored},
    {999, R"(["005930"])", "005930", Whole::Ignored, Change::Ignored, Single::Ignored},
    {20001, R"([[45358,1000,1100,900,1050,1000,5]])", "2024-03-07", Whole::Ignored, Change::Ignored,
     Single::Ignored},
};

// Holds for a store that was empty beforehand; with earlier content the announcements could
// differ, so the caller clears the stores first.
Strings Expected192(const Row& R) {
    if (R.OnWhole == Whole::Ignored) return {};
    return {std::string("add:") + R.Key, "loaded"};
}

}  // namespace

// Each row through both entry points: the generic commands are in both tables and the channel makes no
// difference.
TEST_F(DispatchTest, DataIdTableSelectsTheStoreAndWhatEachCommandDoes) {
    // Its address alone matters, as an identity that Take() can compare with the sender of the
    // received messages.
    int sender = 0;
    D.SetSender(&sender);
    for (const bool viaChannel : {false, true}) {
        // Both entry points get the same command and data, so one set of expectations serves both
        // passes.
        const auto send = [&](int ACmd, const TJson& ADataJA) {
            viaChannel ? Channel(ACmd, ADataJA) : Plain(ACmd, ADataJA);
        };
        for (const Row& row : kRows) {
            // A failure inside the loops then names the entry point and the data id, for example
            // "channel 142".
            SCOPED_TRACE(std::string(viaChannel ? "channel " : "plain ") + std::to_string(row.DataId));
            const TJson sample = J(row.Sample);
            const std::string key = row.Key;

            // 192: the whole list replaces the content.
            ClearStores();
            // Created after ClearStores(), so announcements made by the clearing are not recorded.
            // The recorder then lives on through the next two steps, which therefore need a Take()
            // of their own after clearing.
            Announcements a(row.DataId);
            // The list has one item, so row 22 sends [22,[["005930",7]]].
            send(192, TJson::array({row.DataId, TJson::array({sample})}));
            EXPECT_EQ(a.Take(), Expected192(row));

            // 196: add, an unknown change type, remove by the item id.
            ClearStores();
            // Throws away whatever the clearing announced, so that the next Take() starts with the
            // 196 commands.
            a.Take();
            send(196, TJson::array({row.DataId, key, 0, sample}));
            // Sent between the add and the remove, while the item is held: if type 3 were taken
            // for an update or a removal, an extra text would show up or the later "del:" would be
            // missing.
            send(196, TJson::array({row.DataId, key, 3, sample}));
            send(196, TJson::array({row.DataId, key, 2, sample}));
            // For row 22 this is "add:005930", "del:005930": three commands, two announcements.
            EXPECT_EQ(a.Take(),
                      (row.OnChange == Change::Applied ? Strings{"add:" + key, "del:" + key} : Strings{}));

            // 198 twice with the same item.
            ClearStores();
            a.Take();
            // The trailing 7 is the extra value, which the log lines of received series show as
            // ExtraI; it has no influence on the announcements expected here.
            send(198, TJson::array({row.DataId, key, sample, 7}));
            send(198, TJson::array({row.DataId, key, sample, 7}));
            switch (row.OnItem) {
                case Single::Forced:
                    // announced as updated although nothing changed
                    EXPECT_EQ(a.Take(), (Strings{"add:" + key, "upd:" + key}));
                    break;
                case Single::Received:
                    // The second "recv:" comes without an "upd:" before it: the unchanged item is
                    // not announced as a change, but the answer itself still is.
                    EXPECT_EQ(a.Take(&sender), (Strings{"add:" + key, "recv:" + key, "recv:" + key}));
                    break;
                case Single::Ignored:
                    EXPECT_EQ(a.Take(), Strings{});
                    break;
            }
        }
    }
    // Checked once for all rows and both passes: ignored commands and unknown ids must be dropped
    // without raising.
    EXPECT_EQ(Exceptions(), Strings{});
}

TEST_F(DispatchTest, SectorChartListIsCreatedByItsFirstWholeList) {
    // The precondition of the whole test: if a list existed already, the dropped change and the
    // creation below would prove nothing.
    ASSERT_EQ(UpjongChartCore().ChartItems(10005), nullptr);
    // a change for a sector without list is dropped
    Plain(196, TJson::array({10005, "", 0, J(R"([[45358,1000,1100,900,1050,1000,5]])")}));
    EXPECT_EQ(UpjongChartCore().ChartItems(10005), nullptr);

    // Each item wraps its candle in an array of its own, so two wrapped candles give a Count() of
    // 2.
    Plain(192,
          TJson::array(
              {10005, J(R"([[[45357,1000,1100,900,1050,1000,5]],[[45358,1000,1100,900,1050,1000,5]]])")}));
    const auto list = UpjongChartCore().ChartItems(10005);
    // Stops the test here on null, since the checks below dereference the list.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->DataId(), 10005);
    EXPECT_EQ(list->Count(), 2);
    // The message carries no market, so the list must get it from elsewhere than the items.
    EXPECT_EQ(list->MarketType(), TMarketType::mtKOSPI);
}

TEST_F(DispatchTest, RemovalOfAnAddRemoveRowDoesNotReadTheItemArray) {
    // Put into the store directly and before the recorder exists, so its "add:" does not appear in
    // the first Take().
    DailySPItems().AddOrUpdate(DailySPItems().ItemFromJA(J(R"(["005930",[[45359,10,2,3,4]]])")));
    Announcements a(16);
    // The item array is null in both commands. Type 3 must leave the item in place, or the removal
    // that follows would have nothing to announce.
    Plain(196, TJson::array({16, "005930", 3, TJson()}));
    EXPECT_EQ(a.Take(), Strings{});
    // The item id alone identifies what to remove.
    Plain(196, TJson::array({16, "005930", 2, TJson()}));
    EXPECT_EQ(a.Take(), Strings{"del:005930"});
    EXPECT_EQ(DailySPItems().Count(), 0);
    EXPECT_EQ(Exceptions(), Strings{});
}

TEST_F(DispatchTest, ListRowsSortAfterTheirChange) {
    // Sent in descending order, so finding "0931" at index 0 shows that the list was sorted after
    // loading.
    Plain(192, TJson::array({232, J(R"([["0932",1,2,3],["0931",1,2,3]])")}));
    EXPECT_EQ(IndexSPMChartItemsKospi().Items(0)->Data().Key(), "0931");
    // The item id is empty, so the key comes from the array. "0931" is added second and still has
    // to end up first, which covers sorting after a single change as well.
    Plain(196, TJson::array({510, "", 0, J(R"(["0932",2650.5])")}));
    Plain(196, TJson::array({510, "", 0, J(R"(["0931",2650.0])")}));
    EXPECT_EQ(MChartDataItemsKospi().Items(0)->Data().Key(), "0931");
}

TEST_F(DispatchTest, ChangeLogLinesOfIndexQuotesAndResultsCapture) {
    // The results-capture lists log their changes at the detailed level only.
    // So do the sector index quotes, a thousand and more a second at market rate.
    Plain(196, TJson::array({152, "005930|0|", 0, J(R"(["005930",0,0])")}));
    // With the detailed level off, neither this quote nor the results-capture change before it may
    // leave a line.
    Plain(196, TJson::array({90, "0002", 0, J(R"(["0002",1,2,0.5,1.5,45000.5,1.25,0.75,"KOSDAQ",900])")}));
    EXPECT_EQ(LogLines(), Strings{});
    SetVerboseLog(true);
    Plain(196, TJson::array({90, "0001", 0, J(R"(["0001",1,2,0.5,1.5,45000.5,1.25,0.75,"KOSPI",900])")}));
    // The removal of an index quote writes no line even at the detailed level: the expected list
    // has one line for data id 90, that of the add, but two for 152.
    Plain(196, TJson::array({90, "0001", 2, TJson::array()}));
    Plain(196, TJson::array({152, "005930|0|", 0, J(R"(["005930",0,0])")}));
    Plain(196, TJson::array({152, "005930|0|", 2, J(R"(["005930",0,0])")}));
    SetVerboseLog(false);
    // The item id "005930|0|" itself ends in a bar, so together with the field separator the line
    // reads "ItemId=005930|0||ChangeType=0".
    EXPECT_EQ(
        LogLines(),
        (Strings{
            R"(업종지수>업종지수|["0001",1,2,0.5,1.5,45000.5,1.25,0.75,"KOSPI",900])",
            R"(범용데이터>======> 데이터 수신|Item|DataId=152|DataName=|ItemId=005930|0||ChangeType=0|["005930",0,0])",
            R"(범용데이터>======> 데이터 수신|Item|DataId=152|DataName=|ItemId=005930|0||ChangeType=2|["005930",0,0])",
        }));
}

TEST_F(DispatchTest, ReceivedSeriesAreLoggedWithCountAndExtraValue) {
    // Gives 005930 a name for the log. 000660 is not in this list, which is why its name field is
    // empty in the last expected line ("000660||").
    StockItems().FromJA(TJson::array({StockJA("005930", "삼성전자", 70000)}));
    // Drops anything logged while the stock list was filled, so the comparison covers the 198
    // commands alone.
    ClearLog();
    Plain(198, TJson::array({16, "", J(R"(["005930",[[45359,10,2,3,4]]])"), 3}));
    // Count=1 is expected although the series is empty, so Count is not the number of values in
    // the series.
    Plain(198, TJson::array({39, "", J(R"(["005930",[1,[]]])"), 4}));
    Plain(198, TJson::array({40, "", J(R"(["005930",[0,[]]])"), 5}));
    // Two days in the array give DataCount=2, unlike the Count of the lines before.
    Plain(198, TJson::array({100, "", J(R"([["005930",[[45359,10,2,3],[45358,10,2,3]]]])"), 6}));
    Plain(198, TJson::array({102, "", J(R"([["000660",[[1001,5,2,3]]]])"), 8}));
    EXPECT_EQ(LogLines(),
              (Strings{
                  "일별수급_ITEM>======> 일별수급|수신완료|Count=1|ExtraI=3",
                  "기업실적(연간)_ITEM>======> 기업실적(연간)|수신완료|Count=1|ExtraI=4",
                  "기업실적(분기)_ITEM>======> 기업실적(분기)|수신완료|Count=1|ExtraI=5",
                  "기업실적(분기)_ITEM>======> 상세수급|수신|005930|삼성전자|DataCount=2|ExtraI=6",
                  "기타차트>======> 기타차트|수신|000660||DataCount=1|ExtraI=8",
              }));
}

// The server answers an asked-for series of a stock without values with an empty item array: the stock
// then has an empty series (the earlier one is gone), announced as any answer; no item id, nothing.
TEST_F(DispatchTest, AnEmptySeriesAnswerIsTheStocksEmptySeries) {
    int sender = 0;
    D.SetSender(&sender);
    // Returns the length of the series held for 005930, or 99 when no item is held. A missing item
    // therefore fails both the check for 1 and the check for 0 and cannot pass as an empty series.
    const auto count = [](int ADataId) -> size_t {
        switch (ADataId) {
            case 16:
                return DailySPItems().Item("005930") ? DailySPItems().Item("005930")->Data().FSPArray.size()
                                                     : 99;
            case 39:
            case 40: {
                const auto item =
                    (ADataId == 39 ? CorpPerfItemsYear() : CorpPerfItemsQuarter()).Item("005930");
                return item ? static_cast<size_t>(item->Data().FFinanceData.GetDataCount()) : 99;
            }
            case 100:
                return SPDetailItems().Item("005930") ? SPDetailItems().Item("005930")->Data().Arrays.size()
                                                      : 99;
            // Serves data id 102, the one row without a case of its own.
            default:
                return ExtChartItems().Item("005930") ? ExtChartItems().Item("005930")->Data().Arrays.size()
                                                      : 99;
        }
    };
    const struct {
        int DataId;
        const char* Earlier;
    } rows[] = {{16, R"(["005930",[[45359,10,2,3,4]]])"},
                {39, R"(["005930",[1,[[0,"2023/12",100,10,5]]]])"},
                {40, R"(["005930",[0,[[0,"2023/12",100,10,5]]]])"},
                {100, R"([["005930",[[45359,10,2,3]]]])"},
                {102, R"([["005930",[[1001,5,2,3]]]])"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.DataId);
        Announcements a(row.DataId);
        Plain(198, TJson::array({row.DataId, "005930", J(row.Earlier), 0}));
        // Proves that a series was stored, so that the 0 found later means it was emptied and not
        // that it was missing from the start.
        ASSERT_EQ(count(row.DataId), 1u);
        a.Take();
        // The empty array holds no stock code, so the item id is the sole source of the key.
        Plain(198, TJson::array({row.DataId, "005930", TJson::array(), 0}));
        EXPECT_EQ(count(row.DataId), 0u);
        EXPECT_EQ(a.Take(&sender), (Strings{"upd:005930", "recv:005930"}));
        // With neither an item id nor a code in the array there is no stock to assign the answer
        // to.
        Plain(198, TJson::array({row.DataId, "", TJson::array(), 0}));
        EXPECT_EQ(a.Take(), Strings{});
    }
    EXPECT_EQ(Exceptions(), Strings{});
}

TEST_F(DispatchTest, UnknownDataIdsOfWholeListsAndItemsGoToTheSharedHooksQuietly) {
    testkit::MessageRecorder rec;
    // No text functions and no filter by data id: a change or loaded message for whatever id would
    // raise the count.
    rec.Watch<TMsgCustomItemChange>().Watch<TMsgCustomItemsLoaded>();
    Plain(192, TJson::array({777, TJson::array({TJson::array({"x"})})}));
    Plain(198, TJson::array({777, "x", TJson::array({"x"}), 1}));
    Plain(196, TJson::array({777, "x", 0, TJson::array({"x"})}));
    EXPECT_EQ(rec.Count(), 0u);
    EXPECT_EQ(Exceptions(), Strings{});
}

// ---- 195: newest values ----

TEST_F(DispatchTest, NewestValueMergeIsAnnouncedOnlyWhenItChangesTheSeries) {
    int sender = 0;
    D.SetSender(&sender);
    // The four stores are filled before the recorder is created, so these adds are not recorded.
    // The newest day stands first in the series, and the merge is compared with that entry.
    DailySPItems().AddOrUpdate(
        DailySPItems().ItemFromJA(J(R"(["005930",[[45359,10,2,3,4],[45358,9,2,3,4]]])")));
    DailyJisuSPItems().AddOrUpdate(DailyJisuSPItems().ItemFromJA(J(R"(["01",[[45359,10,2,3]]])")));
    SPDetailItems().AddOrUpdate(SPDetailItems().ItemFromJA(J(R"([["005930",[[45359,10,2,3]]]])")));
    ExtChartItems().AddOrUpdate(ExtChartItems().ItemFromJA(J(R"([["005930",[[1001,5,2,3]]]])")));

    testkit::MessageRecorder rec;
    rec.Watch<TMsgCustomItemChange>([](const TMsgCustomItemChange& M) {
           return std::to_string(M.DataId) + ":" + listtest::TypeText(M.ChangeType) + ":" + M.ItemId;
       })
        .Watch<TMsgSPDetailReceived>([](const auto& M) {
            // std::to_string writes a floating-point value with six decimals, hence "12.000000" in
            // the expected text, while SPK appears as a plain "6".
            return "detail:" + M.Value().StockCode + ":" + std::to_string(M.Value().Arrays.front().F);
        })
        .Watch<TMsgExtChartItemReceived>([](const auto& M) {
            return "ext:" + M.Value().StockCode + ":" + std::to_string(M.Value().Arrays.front().SPK);
        });

    // The cases share the stores and build on each other, so their order matters: "detail the
    // same" is silent because the case before it has already stored 12, and day 45300 is earlier
    // than the 45360 merged just before.
    struct Case {
        const char* Name;
        TJson Data;
        // An empty list means that the merge must stay silent. The cases for 100 and 102 list just
        // the received message, so a change message beside it would fail them.
        Strings Announced;
    } cases[] = {
        {"the same newest day", J(R"([16,"005930",[45359,10,2,3,4]])"), {}},
        {"a key not held", J(R"([16,"000660",[45359,11,2,3,4]])"), {}},
        {"newest day changed", J(R"([16,"005930",[45359,11,2,3,4]])"), {"16:upd:005930"}},
        {"a later day", J(R"([120,"01",[45360,1,2,3]])"), {"120:upd:01"}},
        {"an earlier day", J(R"([120,"01",[45300,1,2,3]])"), {}},
        {"detail changed", J(R"([100,"005930",[45359,12,2,3]])"), {"detail:005930:12.000000"}},
        {"detail the same", J(R"([100,"005930",[45359,12,2,3]])"), {}},
        {"extra chart value later", J(R"([102,"005930",[1002,6,2,3]])"), {"ext:005930:6"}},
        {"a data id without newest values", J(R"([22,"005930",[45359,12,2,3]])"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Channel(195, c.Data);
        EXPECT_EQ(rec.Texts(), c.Announced);
        for (const auto& e : rec.Entries())
            if (e.Type != typeid(TMsgCustomItemChange)) {
                // Change messages are left out of this check; the received messages must carry the
                // sender set at the start.
                EXPECT_EQ(e.Sender, &sender);
            }
        // Comes after the loop over Entries() and leaves each case with its own announcements
        // alone.
        rec.Clear();
    }
    // the merged values are stored
    EXPECT_EQ(DailySPItems().Item("005930")->Data().FSPArray.front().F, 11);
    // Day 45360 was merged into a series that held 45359, yet the length is still 1: here the
    // later day takes the place of the old entry instead of being added to it.
    EXPECT_EQ(DailyJisuSPItems().Item("01")->Data().FDataArray.size(), 1u);
    EXPECT_EQ(Exceptions(), Strings{});
}
