/*
 * Checks the data sets end to end: records are read from JSON item arrays, stored in a set,
 * written back and announced as messages. Arrays go in through FromJA for a whole refresh, or
 * through AddOrUpdate, ProcessItemChange and ProcessItem for single changes; the results are
 * compared as JSON text. A message recorder must be made before the change it is to see, and each
 * Take hands over what has gathered since the previous one. Most tests build sets of their own,
 * while the catalogue tests also look at the shared ones behind the accessor functions. The last
 * test copies records on a second thread during changes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "DataSetTestKit.h"
#include "datastore/DataItems.h"
#include "datastore/LogicItems.h"
#include "foundation/RecordUtil.h"
#include "kit/Kit.h"

using namespace varnok;
using namespace varnok::datasettest;

namespace {

using testkit::J;

// What a catalogue row shows of a data set.
struct SetInfo {
    // True when two calls of the accessor gave the same address, so the set is one shared object
    // and not built anew for each caller.
    bool SameObject = false;
    int DataId = 0;
    std::string DataName;
    int MaxItemCount = 0;
    std::string FileName;
};

// Hides the set's type S behind one function type, so sets of different classes fit into one
// table. The accessor is not called here but when the returned function runs, so building the
// table touches no set.
template <class S>
std::function<SetInfo()> Describe(S& (*AAccessor)()) {
    // The pointer is captured by value because the closure outlives this call.
    return [AAccessor] {
        S& first = AAccessor();
        S& second = AAccessor();
        return SetInfo{&first == &second, first.DataId(), first.DataName(), first.MaxItemCount(),
                       first.FileName()};
    };
}

// The length test must come first: for a text of 3 and a suffix of 5 the unsigned difference 3 - 5
// would wrap to a huge position, and compare would throw std::out_of_range.
bool EndsWith(const std::string& AText, const std::string& ASuffix) {
    return AText.size() >= ASuffix.size() &&
           AText.compare(AText.size() - ASuffix.size(), ASuffix.size(), ASuffix) == 0;
}

}  // namespace

// --- the catalogue ---

TEST(DataSetCatalogueTest, EverySetOnceWithItsIdTitleLimitAndFile) {
    // One expected catalogue line; Get is run only inside the loop, under that row's trace.
    struct Row {
        std::function<SetInfo()> Get;
        int DataId;
        const char* DataName;
        const char* File;
    };
    const Row rows[] = {
        {Describe(SPLogicItems), 10, "수급주문", "data/splogic.json"},
        {Describe(VPLogicItems), 12, "차트급소", "data/VPLogic.json"},
        {Describe(CRRankLogicItems), 14, "상승률 상위 100종목", "data/CRRankLogic.json"},
        {Describe(VolRankLogicItems), 15, "거랭 상위 100종목", "data/VOLRankLogic.json"},
        {Describe(StockScoreTotalItems), 22, "종합점수", "data/StockScoreTotal.json"},
        {Describe(StockScoreChartItems), 24, "차트점수", "data/StockScoreChart.json"},
        {Describe(StockScoreSPItems), 26, "수급점수", "data/StockScoreSP.json"},
        {Describe(StockScoreChangeItems), 28, "급상승", "data/StockScoreChange.json"},
        {Describe(TopSPItemsFK), 30, "양매수", "data/30.json"},
        {Describe(TopSPItemsF), 32, "외국인 매집", "data/32.json"},
        {Describe(TopSPItemsK), 34, "기관 매집", "data/34.json"},
        {Describe(CompositeIndexItems), 90, "업종지수", "data/90.json"},
        {Describe(PcAdItems), 106, "광고", "data/광고.json"},
        {Describe(UpjongItems), 108, "업종", "data/업종.json"},
        {Describe(StockIndexDataItemsKospi), 202, "증시지표-KOSPI", "data/202.json"},
        {Describe(StockIndexDataItemsKosdaq), 204, "증시지표-KOSDAQ", "data/204.json"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.DataId);
        const SetInfo info = row.Get();
        EXPECT_TRUE(info.SameObject);
        EXPECT_EQ(info.DataId, row.DataId);
        EXPECT_EQ(info.DataName, row.DataName);
        // -1 is expected even of the lists whose MaxCount is 50: the nominal size is held
        // separately from this limit.
        EXPECT_EQ(info.MaxItemCount, -1);
        // Only the end of the path is compared, as the folder before it depends on where the test
        // runs. The added slash makes the match start at a whole folder name, so "olddata/30.json"
        // would not pass for "data/30.json".
        EXPECT_TRUE(EndsWith(info.FileName, std::string("/") + row.File)) << info.FileName;
    }
    // the nominal sizes of the score and pick lists are kept, not applied
    EXPECT_EQ(StockScoreSPItems().MaxCount(), 50);
    EXPECT_EQ(TopSPItemsK().MaxCount(), 50);
    // Lists of the same kind must not share an object, or refreshing one would replace the records
    // of the other.
    EXPECT_NE(&TopSPItemsF(), &TopSPItemsK());
    // Casting to void* compares the bare addresses, whatever set types the two accessors return.
    EXPECT_NE(static_cast<void*>(&StockIndexDataItemsKospi()),
              static_cast<void*>(&StockIndexDataItemsKosdaq()));
}

// Loads 120 records into lists of nominal size 50 and expects all of them to stay, so a refresh
// neither cuts the list nor refuses the surplus.
TEST(DataSetCatalogueTest, ScoreAndPickListsTakeMoreThanTheirNominalSize) {
    TStockScoreChangeItems scores;
    TTopSPItems picks(32, "외국인 매집", 50);
    TJson list = TJson::array();
    // The codes S0 to S119 are all different; repeated keys would fall together and spoil the
    // count. Both lists read the same arrays, the pick records merely passing over the second
    // position.
    for (int i = 0; i < 120; ++i) list.push_back(TJson::array({"S" + std::to_string(i), i}));
    scores.FromJA(list);
    picks.FromJA(list);
    EXPECT_EQ(scores.Count(), 120);
    EXPECT_EQ(picks.Count(), 120);
}

// --- records ---

TEST(DataItemsRecordsTest, ItemArraysReadAndWrittenBack) {
    // Each case turns one array into a line of text, so records of different types can share the
    // table. "short" stands for a FromJA that returned false.
    struct Case {
        const char* Name;
        std::function<std::string(const TJson&)> Read;  // fields as text, then the written array
        const char* Array;
        const char* Expected;
    };
    // FromJA reports an array with too few positions by returning false, not by throwing. A
    // missing index is no such failure: ["005930"] is read with Idx 0 and written back with the 0
    // filled in.
    const auto score = [](const TJson& a) {
        TStockScoreTotalData d;
        if (!d.FromJA(a)) return std::string("short");
        return d.StockCode + "/" + std::to_string(d.Idx) + " " + d.ToJson();
    };
    // Nine positions are the least a quote needs. The tenth, the volume, may be absent and is then
    // 0, which makes the record readable but not valid. The cast to int prints 900 rather than
    // 900.000000.
    const auto index = [](const TJson& a) {
        TCompositeIndexData d;
        if (!d.FromJA(a)) return std::string("short");
        return d.Upcode + " V=" + std::to_string(static_cast<int>(d.V)) +
               (d.IsValid() ? " valid " : " invalid ") + d.ToJson();
    };
    // The market type is taken from the low byte of the number: 257 is 256 + 1 and gives 1. A
    // value outside the type, such as 3, becomes 0, and the record then counts as invalid though
    // it was read.
    const auto sector = [](const TJson& a) {
        TUpjongData d;
        if (!d.FromJA(a)) return std::string("short");
        return std::to_string(Ord(d.MarketType)) + "/" + d.Code + "/" + d.Name +
               (d.IsValid() ? " valid " : " invalid ") + d.ToJson();
    };
    // All fifteen positions are needed; fourteen are "short". Volume and the money figures must
    // hold values beyond the signed 32-bit limit of 2147483647: 4294967295 would come out as -1 if
    // it were narrowed to such a type. A first money figure of 0 makes the record invalid, but it
    // is still read and written back.
    const auto indicator = [](const TJson& a) {
        TStockIndexData d;
        if (!d.FromJA(a)) return std::string("short");
        return d.Key() + " V=" + std::to_string(d.Volume) + " I1=" + std::to_string(d.Inmoney1) +
               " I8=" + std::to_string(d.Inmoney8) + (d.IsValid() ? " valid " : " invalid ") + d.ToJson();
    };
    // Only the fields are shown here, without the written array; all three positions are required.
    const auto ad = [](const TJson& a) {
        TPcAdData d;
        if (!d.FromJA(a)) return std::string("short");
        return d.Id + "|" + d.ImageURL + "|" + d.Link;
    };
    const auto rank = [](const TJson& a) {
        TCRRankLogicData d;
        if (!d.FromJA(a)) return std::string("short");
        return d.FStockCode + " " + d.ToJson();
    };
    const Case cases[] = {
        {"score with index", score, R"(["005930",7])", R"(005930/7 ["005930",7])"},
        {"score without index", score, R"(["005930"])", R"(005930/0 ["005930",0])"},
        {"score empty", score, "[]", "short"},
        {"ranking ignores extra positions", rank, R"(["000660",1,2])", R"(000660 ["000660"])"},
        {"index quote of ten", index, R"(["0001",1,2,0.5,1.5,45000.5,1.25,0.75,"KOSPI",900])",
         R"(0001 V=900 valid ["0001",1.0,2.0,0.5,1.5,45000.5,1.25,0.75,"KOSPI",900.0])"},
        {"index quote of nine has no volume", index, R"(["0001",1,2,0.5,1.5,45000.5,1.25,0.75,"KOSPI"])",
         R"(0001 V=0 invalid ["0001",1.0,2.0,0.5,1.5,45000.5,1.25,0.75,"KOSPI",0.0])"},
        {"index quote of eight", index, R"(["0001",1,2,0.5,1.5,45000.5,1.25,0.75])", "short"},
        {"sector", sector, R"([2,"1001","코스닥"])", R"(2/1001/코스닥 valid [2,"1001","코스닥"])"},
        {"sector market type from its low byte", sector, R"([257,"001","종합"])",
         R"(1/001/종합 valid [1,"001","종합"])"},
        {"sector market type outside the type", sector, R"([3,"001","종합"])",
         R"(0/001/종합 invalid [0,"001","종합"])"},
        {"sector of two", sector, R"([1,"001"])", "short"},
        {"ad", ad, R"(["7","http://i/7.png","http://l/7"])", "7|http://i/7.png|http://l/7"},
        {"ad of two", ad, R"(["7","http://i/7.png"])", "short"},
        {"indicator above the signed range", indicator,
         R"([1,"2024-03-05",2650.5,-3.5,-0.13,4000000000,1.5e13,3000000000,2,3,4,5,6,7,4294967295])",
         R"(1|2024-03-05 V=4000000000 I1=3000000000 I8=4294967295 valid )"
         R"([1,"2024-03-05",2650.5,-3.5,-0.13,4000000000,15000000000000.0,3000000000,2,3,4,5,6,7,4294967295])"},
        {"indicator without first money figure", indicator,
         R"([1,"2024-03-05",2650.5,-3.5,-0.13,1,2,0,2,3,4,5,6,7,8])",
         R"(1|2024-03-05 V=1 I1=0 I8=8 invalid [1,"2024-03-05",2650.5,-3.5,-0.13,1,2.0,0,2,3,4,5,6,7,8])"},
        {"indicator of fourteen", indicator, R"([2,"2024-03-05",1,1,1,1,1,1,1,1,1,1,1,1])", "short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Read(J(c.Array)), c.Expected);
    }
}

// A value of the wrong kind throws, unlike a short array, for which FromJA returns false. The
// three arrays put a text where a number belongs, an array in the place of the volume, and an
// object in the place of a code.
TEST(DataItemsRecordsTest, WrongKindsRaiseConversionErrors) {
    TCompositeIndexData quote;
    EXPECT_THROW(quote.FromJA(J(R"(["0001","x",2,0.5,1.5,45000.5,1.25,0.75,"KOSPI"])")), EJsonConversion);
    TStockIndexData indicator;
    EXPECT_THROW(indicator.FromJA(J(R"([1,"d",1,1,1,[1],1,1,1,1,1,1,1,1,1])")), EJsonConversion);
    TTopSPData pick;
    EXPECT_THROW(pick.FromJA(J(R"([{"a":1}])")), EJsonConversion);
}

// --- equality: which updates announce ---

TEST(DataItemsEqualityTest, UpdatesAnnounceOnlyWhenTheComparedFieldsChange) {
    using TArrays = std::vector<TJson>;
    // Applies the arrays in order to a fresh set as pushed changes and gives back what the set holds.
    const auto run = [](auto&& ASet, const TArrays& AArrays) {
        // The first update meets an empty set and stores the record without an "upd" message, so
        // no separate add is needed before the second one is compared with it.
        for (const auto& a : AArrays) ASet.ProcessItemChange(icUpdate, a, "");
        return ASet.ToJA();
    };
    using TRun = std::function<TJson(const TArrays&)>;
    // Each call builds a new set, so no record is carried from one run to the next.
    const TRun score = [&](const TArrays& a) { return run(TStockScoreTotalItems(), a); };
    const TRun pick = [&](const TArrays& a) { return run(TTopSPItems(30, "양매수", 50), a); };
    const TRun volRank = [&](const TArrays& a) { return run(TVolRankLogicItems(), a); };
    const TRun index = [&](const TArrays& a) { return run(TCompositeIndexItems(90, "업종지수"), a); };
    const TRun ad = [&](const TArrays& a) { return run(TPcAdItems(106, "광고"), a); };
    const TRun sector = [&](const TArrays& a) { return run(TUpjongItems(108, "업종"), a); };
    const TRun indicator = [&](const TArrays& a) {
        return run(TStockIndexDataItems(202, "증시지표-KOSPI"), a);
    };
    // Announced tells whether going from Before to After must send an update message.
    struct Case {
        const char* Name;
        TRun Run;
        const char* Before;
        const char* After;
        bool Announced;
    };
    // The pairs differ in as little as possible, to show which fields count. For an index quote
    // the close (1.5 to 1.6) and the rate (1.25 to 1.26) do, while time, name and volume may all
    // change together without a message. For a score the index does not count, so 7 to 3 is
    // silent.
    const Case cases[] = {
        {"score index alone", score, R"(["A",7])", R"(["A",3])", false},
        {"pick", pick, R"(["A"])", R"(["A"])", false},
        {"volume ranking", volRank, R"(["A"])", R"(["A"])", false},
        {"index time, volume and name", index, R"(["0001",1,2,0.5,1.5,45000.5,1.25,0.75,"KOSPI",900])",
         R"(["0001",1,2,0.5,1.5,45000.6,1.25,0.75,"코스피",901])", false},
        {"index close", index, R"(["0001",1,2,0.5,1.5,45000.5,1.25,0.75,"KOSPI",900])",
         R"(["0001",1,2,0.5,1.6,45000.5,1.25,0.75,"KOSPI",900])", true},
        {"index change rate", index, R"(["0001",1,2,0.5,1.5,45000.5,1.25,0.75,"KOSPI",900])",
         R"(["0001",1,2,0.5,1.5,45000.5,1.26,0.75,"KOSPI",900])", true},
        {"ad link", ad, R"(["7","i","l"])", R"(["7","i","l2"])", true},
        {"ad unchanged", ad, R"(["7","i","l"])", R"(["7","i","l"])", false},
        {"sector name", sector, R"([1,"005","음식료"])", R"([1,"005","음식료품"])", true},
        {"sector market", sector, R"([1,"005","음식료"])", R"([2,"005","음식료"])", true},
        {"indicator last money figure", indicator, R"([1,"2024-03-05",1,2,3,4,5,6,7,8,9,10,11,12,13])",
         R"([1,"2024-03-05",1,2,3,4,5,6,7,8,9,10,11,12,14])", true},
        {"indicator unchanged", indicator, R"([1,"2024-03-05",1,2,3,4,5,6,7,8,9,10,11,12,13])",
         R"([1,"2024-03-05",1,2,3,4,5,6,7,8,9,10,11,12,13])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made anew for each case and before the run, so it holds this case's messages alone.
        DataIdMessages msgs;
        const TJson held = c.Run({J(c.Before), J(c.After)});
        size_t updates = 0;
        // rfind with position 0 can match only at the very start, which makes it a prefix test;
        // the add message of the first array is not counted.
        for (const auto& m : msgs.Take()) updates += m.rfind("upd", 0) == 0 ? 1 : 0;
        EXPECT_EQ(updates, c.Announced ? 1u : 0u);
        // announced or not, the set holds the newer record
        EXPECT_EQ(held, c.Run({J(c.After)}));
    }
}

// The same silence as above, now through AddOrUpdate: Idx goes from 7 to 3 in the stored item
// while no message is sent.
TEST(DataItemsEqualityTest, ScoreIndexUpdateIsStoredSilently) {
    TStockScoreChartItems scores;
    scores.FromJA(J(R"([["A",7],["B",1]])"));
    // Created after the first load, so that load's messages do not mix with those of the update.
    DataIdMessages msgs;
    scores.AddOrUpdate(scores.ItemFromJA(J(R"(["A",3])")));
    EXPECT_EQ(msgs.Take(), Strings{});
    EXPECT_EQ(scores.Item(std::string("A"))->Data().Idx, 3);
    // the same stocks in another order keep their places
    scores.FromJA(J(R"([["B",1],["A",3]])"));
    EXPECT_EQ(scores.ToJson(true), R"([["A",3],["B",1]])");
    // A refresh that changes no record still sends its begin, loaded and end messages.
    EXPECT_EQ(msgs.Take(), (Strings{"begin#24", "loaded#24", "end#24"}));
}

// --- rejected item arrays ---

TEST(DataItemsRejectTest, ShortArraysAndEmptyKeysAreSkippedNotStored) {
    // Of the five arrays below two are stored. Two are too short, [1,"002"] and [], and one has an
    // empty code; a refused array does not stop the refresh, which goes on to 1001 and still ends
    // as loaded.
    TUpjongItems sectors(108, "업종");
    DataIdMessages msgs;
    testkit::LogCapture log;
    sectors.FromJA(J(R"([[1,"001","종합"],[1,"002"],[],[2,"","이름없음"],[2,"1001","코스닥"]])"));
    // each refused array once, under the exception tag and the empty one
    EXPECT_EQ(log.CountPrefix("Exception>TUpjongItems.ItemFromJA|Exception=item array too short: "), 2);
    EXPECT_EQ(log.CountPrefix(
                  R"(Exception>TUpjongItems.ItemFromJA|Exception=record without key: [2,"","이름없음"])"),
              1);
    // Three is the two short arrays plus the one without a key.
    EXPECT_EQ(log.CountPrefix(">TUpjongItems.ItemFromJA|"), 3);
    EXPECT_EQ(sectors.ToJson(true), R"([[1,"001","종합"],[2,"1001","코스닥"]])");
    EXPECT_FALSE(sectors.Exists(std::string()));
    EXPECT_TRUE(sectors.IsLoaded());
    EXPECT_EQ(msgs.Take(), (Strings{"begin#108", R"(add#108:001:[1,"001","종합"])",
                                    R"(add#108:1001:[2,"1001","코스닥"])", "loaded#108", "end#108"}));

    // single changes: the short one is refused, the removal goes by id whatever its array
    EXPECT_THROW(sectors.ProcessItemChange(icAdd, J(R"([1,"003"])"), "003"), EItemArrayRejected);
    // Outside a refresh the same refusal reaches the caller as an exception instead of being
    // skipped.
    EXPECT_THROW(sectors.ItemFromJA(J("[]")), EItemArrayRejected);
    EXPECT_THROW(sectors.ProcessItem(J(R"([1])"), true), EItemArrayRejected);
    // The log has been gathering since the refresh: three refusals there and three from the single
    // changes make six.
    EXPECT_EQ(log.CountPrefix("Exception>TUpjongItems.ItemFromJA|"), 6);
    sectors.ProcessItemChange(icRemove, J("[]"), "001");
    EXPECT_EQ(sectors.ToJson(true), R"([[2,"1001","코스닥"]])");
    // The deletion message carries the record as it was stored, not the empty array passed in. The
    // three refused changes before it sent nothing.
    EXPECT_EQ(msgs.Take(), Strings{R"(del#108:001:[1,"001","종합"])"});
}

// C is stored, [] is skipped, and 7, which is no array, throws before D is reached. Removals come
// only after the whole list has been read, so A and B survive although the new list lacks them.
// The end message is still sent, but loaded is not.
TEST(DataItemsRejectTest, AWrongKindStillEndsTheRefreshWithTheRecordsBefore) {
    TTopSPItems picks(34, "기관 매집", 50);
    picks.FromJA(J(R"([["A"],["B"]])"));
    DataIdMessages msgs;
    EXPECT_THROW(picks.FromJA(J(R"([["C"],[],7,["D"]])")), EJsonConversion);
    EXPECT_EQ(picks.ToJson(true), R"([["A"],["B"],["C"]])");
    EXPECT_EQ(msgs.Take(), (Strings{"begin#34", R"(add#34:C:["C"])", "end#34"}));
}

// --- the change-rate ranking's own messages ---

using RankMessages = OwnMessages<TMsgCRRankLogicItemChange, TMsgCRRankLogicItemsLoaded,
                                 TMsgCRRankLogicItemsBeginUpdate, TMsgCRRankLogicItemsEndUpdate>;

// Each step is a full refresh of the same list, so it starts from what the step before left.
// Records that stay keep their place and new ones follow: A, B refreshed with C, B, D becomes B,
// C, D. In the fourth step the empty code and the empty array are skipped, while C and D are
// removed as missing.
TEST(CRRankLogicItemsTest, RefreshesAnnounceAddsThenRemovesBetweenBeginLoadedEnd) {
    struct Step {
        const char* List;
        Strings Messages;
        const char* After;
    };
    const Step steps[] = {
        {R"([["A"],["B"]])", {"begin", "add:A", "add:B", "loaded", "end"}, R"([["A"],["B"]])"},
        {R"([["C"],["B"],["D"]])",
         {"begin", "add:C", "add:D", "del:A", "loaded", "end"},
         R"([["B"],["C"],["D"]])"},
        {R"([["B"],["C"],["D"]])", {"begin", "loaded", "end"}, R"([["B"],["C"],["D"]])"},
        {R"([["B"],[""],[],["E"]])",
         {"begin", "add:E", "del:C", "del:D", "loaded", "end"},
         R"([["B"],["E"]])"},
        {"[]", {"begin", "del:B", "del:E", "loaded", "end"}, "[]"},
    };
    TCRRankLogicItems ranking;
    RankMessages msgs;
    // Listens beside the ranking's own messages, to show at the end that this set does not use the
    // general ones.
    DataIdMessages idMsgs;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.List);
        ranking.FromJA(J(step.List));
        EXPECT_EQ(msgs.Take(), step.Messages);
        EXPECT_EQ(ranking.ToJson(true), step.After);
    }
    EXPECT_EQ(idMsgs.Take(), Strings{});  // none of the data-id messages
}

// The string "C" is not an item array and throws. B was already added and announced by then, and A
// is not removed, as the refresh broke off before its removals.
TEST(CRRankLogicItemsTest, AFailedRefreshEndsWithoutLoaded) {
    TCRRankLogicItems ranking;
    ranking.FromJA(J(R"([["A"]])"));
    RankMessages msgs;
    EXPECT_THROW(ranking.FromJA(J(R"([["B"],"C"])")), EJsonConversion);
    EXPECT_EQ(msgs.Take(), (Strings{"begin", "add:B", "end"}));
    EXPECT_EQ(ranking.ToJson(true), R"([["A"],["B"]])");
}

// Outside a refresh there is no begin, loaded or end around a change. The second AddOrUpdate of A
// is an update and the second Remove finds nothing, so neither adds a message.
TEST(CRRankLogicItemsTest, SingleChangesAnnounceAddAndRemoveOnly) {
    TCRRankLogicItems ranking;
    RankMessages msgs;
    // Shares ownership of the item, so it can be examined after the ranking has let go of it.
    std::shared_ptr<TCustomItem<TCRRankLogicData>> removed;
    auto keep =
        Subscribe<TMsgCRRankLogicItemChange>([&](const void* ASender, const TMsgCRRankLogicItemChange& m) {
            // The sender arrives as an untyped address, so it is compared with the address of the
            // base part; for a derived object the two need not be the same.
            EXPECT_EQ(ASender, static_cast<const TCustomItems<TCRRankLogicData>*>(&ranking));
            if (m.ChangeType == icRemove) removed = m.Item;
        });
    ranking.AddOrUpdate(ranking.ItemFromJA(J(R"(["A"])")));
    ranking.AddOrUpdate(ranking.ItemFromJA(J(R"(["A"])")));
    ranking.Updated(ranking.Item(std::string("A")));  // an update is never announced
    ranking.Remove(std::string("A"));
    ranking.Remove(std::string("A"));
    EXPECT_EQ(msgs.Take(), (Strings{"add:A", "del:A"}));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->Data().FStockCode, "A");  // still readable after its removal
    EXPECT_TRUE(removed->IsRemoved());
}

// --- further operations ---

TEST(DataItemsOperationsTest, IndexQuotesByMarketAndLastDate) {
    // An empty set answers with 0 as its date and a null item, not with an exception.
    TCompositeIndexItems quotes(90, "업종지수");
    EXPECT_EQ(quotes.LastDate(), 0);
    EXPECT_EQ(quotes.GetItemByMarketType(TMarketType::mtKOSDAQ), nullptr);
    quotes.FromJA(
        J(R"([["0001",1,2,0.5,1.5,45000.25,1,1,"KOSPI",9],["0005",1,2,0.5,1.5,45001.5,1,1,"음식료",9]])"));
    EXPECT_EQ(quotes.GetItemByMarketType(TMarketType::mtKOSPI)->Data().UpName, "KOSPI");
    // A market without its quote gives null: KOSPI is answered by 0001, but KOSDAQ has nothing
    // until 1001 is added below. mtNone has no quote at all.
    EXPECT_EQ(quotes.GetItemByMarketType(TMarketType::mtKOSDAQ), nullptr);
    EXPECT_EQ(quotes.GetItemByMarketType(TMarketType::mtNone), nullptr);
    EXPECT_EQ(quotes.LastDate(), 45001.5);
    quotes.ProcessItemChange(icAdd, J(R"(["1001",1,2,0.5,1.5,45000.75,1,1,"KOSDAQ",9])"), "1001");
    EXPECT_EQ(quotes.GetItemByMarketType(TMarketType::mtKOSDAQ)->Data().UpName, "KOSDAQ");
    // The date follows the quote that came last, not the greatest one: 45000.75 replaces 45001.5
    // although it is earlier.
    EXPECT_EQ(quotes.LastDate(), 45000.75);
}

TEST(DataItemsOperationsTest, SectorNamesByCode) {
    TUpjongItems sectors(108, "업종");
    sectors.FromJA(J(R"([[1,"005","음식료품"],[2,"1012","IT 하드웨어"]])"));
    EXPECT_EQ(sectors.UpjongName("1012"), "IT 하드웨어");
    // An unknown code, like an empty one, gives an empty name, so callers need no check of their
    // own.
    EXPECT_EQ(sectors.UpjongName("999"), "");
    EXPECT_EQ(sectors.UpjongName(""), "");
}

// The ad manager copies the ads from a thread of its own while the main thread keeps changing them:
// every copy is a whole record as some change left it, never a mix of two.
TEST(PcAdItemsTest, BackgroundCopiesAreWholeRecordsWhileTheListChanges) {
    TPcAdItems ads(106, "광고");
    const std::string pad(64, 'x');  // long texts live on the heap
    // Writes id and generation into both texts, so a mixed record gives itself away: for id 3 and
    // generation 7 they begin "img/3/7" and "link/3/7", and a link of another generation would not
    // match.
    const auto adArray = [&](int AId, int AGeneration) {
        const std::string id = std::to_string(AId), gen = std::to_string(AGeneration);
        return TJson::array({id, "img/" + id + "/" + gen + pad, "link/" + id + "/" + gen + pad});
    };
    // Atomic because both threads use them: the main thread sets done and reads the counts while
    // the walker is running.
    std::atomic<bool> done{false};
    std::atomic<int> copies{0}, torn{0};
    std::thread walker([&] {
        while (!done) {
            for (const TPcAdData& ad : ads.Records()) {
                // Everything after the last slash, the generation with its padding, is taken from
                // the image text and must then turn up unchanged in the link.
                const auto gen = ad.ImageURL.substr(ad.ImageURL.rfind('/') + 1);
                if (ad.ImageURL != "img/" + ad.Id + "/" + gen || ad.Link != "link/" + ad.Id + "/" + gen)
                    ++torn;
            }
            TPcAdData one;
            // Not finding ad 3 is no error, since the walker may look before the first list is
            // loaded; only a found record with another id counts as torn.
            if (ads.TryGetRecord("3", one) && one.Id != "3") ++torn;
            ++copies;
        }
    });
    for (int gen = 0; gen < 300; ++gen) {
        TJson list = TJson::array();
        // The lists start at 0, 1 and 2 in turn, so ads 0 and 1 keep being removed and added
        // again, while 2 to 11 are in every list.
        for (int id = gen % 3; id < 12; ++id) list.push_back(adArray(id, gen));
        ads.FromJA(list);
        // The added 1000, 2000 and 3000 give these ads texts that differ from the ones just
        // loaded, so each call really rewrites a record under the walker. Ad 7 is removed here and
        // comes back with the next list.
        ads.AddOrUpdate(ads.ItemFromJA(adArray(3, gen + 1000)));
        ads.ProcessItemChange(icUpdate, adArray(5, gen + 2000), "5");
        ads.ProcessItem(adArray(6, gen + 3000), true);
        ads.Remove(std::string("7"));
    }
    // The 300 rounds may finish before the walker has done much, so it gets up to two seconds to
    // pass ten copies.
    testkit::ProcessEventsUntil([&] { return copies > 10; }, 2000);
    // Must be set before the join, or the walker would never leave its loop and the join would
    // wait forever.
    done = true;
    walker.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(copies, 0);
}
