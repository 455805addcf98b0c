// The catalogue of the server-fed lists: every list once behind its accessor, with its data id,
// title, key function, limit and change messages.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "itemlists/CompanyInfoLists.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/IndexChartLists.h"
#include "itemlists/KWFilterLists.h"
#include "itemlists/LazarusLists.h"
#include "itemlists/MarketFactLists.h"
#include "itemlists/PickLists.h"
#include "itemlists/WatchStockLists.h"
#include "kit/ListTestKit.h"

using namespace varnok;
using listtest::J;

namespace {

// What the catalogue says of one list, read from the object an accessor gives.
struct ListFacts {
    // The object's address. It is compared between two reads of one row and across the rows, so it
    // proves identity where equal data ids or names could not.
    const void* Self = nullptr;
    int DataId = 0;
    std::string DataName;
    std::string ClassName;
    int MaxItemCount = 0;
    std::string SampleKey;            // the key the list's key function makes of the sample
    std::vector<std::string> Add;     // messages of adding the sample
    std::vector<std::string> Remove;  // messages of removing it again by its key
    // Starts at -1, a value the test never expects, so a count that was not read cannot pass for
    // the expected 0.
    int CountAfter = -1;
};

// Wraps a typed accessor in a closure without the type, so lists of unrelated classes fit in one
// table. TList has to be named at each call, since it cannot be deduced from a plain function or a
// lambda passed as a std::function.
template <class TList>
std::function<ListFacts()> Facts(std::function<TList&()> AAccessor, const char* ASample) {
    // Nothing touches the list until the closure is called. ASample is captured as a bare pointer,
    // so the text must outlive the closure; the string literals of the table do.
    return [AAccessor, ASample] {
        // Taking the address relies on the accessor returning a reference to a lasting object. A
        // list returned by value would not bind to TList&.
        TList* list = &AAccessor();
        ListFacts f;
        f.Self = list;
        f.DataId = list->DataId();
        f.DataName = list->DataName();
        f.ClassName = list->ClassName();
        f.MaxItemCount = list->MaxItemCount();
        const TJson sample = J(ASample);
        // The key comes from a parsed item and not from the stored one, so it is known before the
        // list changes and can serve for the removal below.
        f.SampleKey = list->ItemKey(list->ItemFromJA(sample));
        // The listener has to exist before the add, or the first message would be missed. It
        // listens on the list's own id, so a list reporting under another id would leave Add and
        // Remove empty.
        listtest::ListMessages msgs(list->DataId());
        // The key argument is empty, yet the expected message carries the full key, so the list
        // must work it out from the sample.
        list->ProcessItemChange(icAdd, sample, "");
        f.Add = msgs.Take();
        // The removal names the item by its key. It also undoes the add, which lets the same
        // shared list be read again with the same result.
        list->ProcessItemChange(icRemove, sample, f.SampleKey);
        f.Remove = msgs.Take();
        f.CountAfter = list->Count();
        return f;
    };
}

// Gives null for an id with no group, as 5103 shows below. The table's lambdas dereference the
// result at once, so they may pass only 5100, 5101 or 5102.
TWatchStockItems* WatchGroup(int ADataId) {
    return WatchStockItemsCore().Items(ADataId);
}

// One expected entry beside the closure that reads the real one. Rows are filled by position, so a
// change in the field order has to be made in every row too.
struct CatalogueRow {
    std::function<ListFacts()> Read;
    int DataId;
    const char* DataName;
    const char* ClassName;
    int MaxItemCount;
    const char* SampleKey;
};

const std::vector<CatalogueRow>& Catalogue() {
    // Built on the first call and kept for the rest of the run. The sample keys also pin
    // conversions: "2024-03-05T01:02:03Z" becomes "2024-03-05 10:02:03", nine hours on, and day
    // number 45356 becomes 2024-03-05. Some keys end in a bar, as "005930|1|" does, and that bar
    // is part of the key.
    static const std::vector<CatalogueRow> rows = {
        {Facts<TExpertItems>(ExpertItems, R"(["7","Kim","http://x","[]",1])"), 60, "전문가", "TExpertItems",
         -1, "7"},
        {Facts<TStockCompItems>(StockCompItems, R"(["e1","Kim","[]",1])"), 66, "전문가", "TStockCompItems",
         -1, "e1"},
        {Facts<TSearchKeywordHistoryItems>(SearchKeywordHistoryItems,
                                           R"(["2024-03-05T01:02:03Z","삼성",1,"kim",["005930"]])"),
         136, "종목 키워드 검색 내역", "TSearchKeywordHistoryItems", 100, "2024-03-05 10:02:03|삼성|kim"},
        {Facts<TTopDeclineStockItems>(TopDeclineStockItems, R"(["005930"])"), 140, "하락률 상위 100 종목",
         "TTopDeclineStockItems", -1, "005930"},
        {Facts<TExecutivesItems>(ExecutivesItems, R"(["005930","202312",[]])"), 142, "재무종합 경영진",
         "TExecutivesItems", -1, "005930"},
        {Facts<TMajorStockHolderItems>(MajorStockHolderItems, R"(["005930","202312",[]])"), 144,
         "재무종합 대주주현황", "TMajorStockHolderItems", -1, "005930"},
        {Facts<TPerfGoldLogicItems>(PerfGoldLogicItems, R"(["005930",1,0])"), 150, "실적포착",
         "TPerfGoldLogicItems", -1, "005930|1|"},
        {Facts<TPFTurnAroundLogicItems>(PFTurnAroundLogicItems, R"(["005930",0,0])"), 152,
         "실적포착-턴어라운드", "TPFTurnAroundLogicItems", -1, "005930|0|"},
        {Facts<TTopBizProfitsItems>(TopBizProfitsItems, R"(["005930",[1,"2023/4",100,10,5,0,0,0]])"), 154,
         "TOP100-영업이익", "TTopBizProfitsItems", -1, "005930"},
        {Facts<TRealtimeVIItems>(RealtimeVIItems,
                                 R"(["005930",1,5000,1.5,5100,100,2.5,5000,"09:05:12","09:07"])"),
         156, "실시간 VI", "TRealtimeVIItems", -1, "005930|1|"},
        {Facts<TTopMarketCapItems>(TopMarketCapItemsAll, R"(["005930",1,1])"), 160,
         "종합 시가총액 상위 100종목", "TTopMarketCapItems", -1, "005930"},
        {Facts<TTopMarketCapItems>(TopMarketCapItemsKospi, R"(["005930",1,1])"), 162,
         "코스피 시가총액 상위 100종목", "TTopMarketCapItems", -1, "005930"},
        {Facts<TTopMarketCapItems>(TopMarketCapItemsKosdaq, R"(["035720",1,1])"), 164,
         "코스닥 시가총액 상위 100종목", "TTopMarketCapItems", -1, "035720"},
        {Facts<TCPExpertItems>(CPExpertItems, R"(["7","12","Kim","Corp","http://i"])"), 166,
         "회사 소속 전문가 목록", "TCPExpertItems", -1, "7|12|"},
        {Facts<TCompanyItems>(CompanyItems, R"(["7","Corp","http://i"])"), 168, "회사 목록", "TCompanyItems",
         -1, "7"},
        {Facts<TExpertExItems>(ExpertExItems, R"(["e1","Kim","http://i","7","Corp"])"), 172, "전문가 목록",
         "TExpertExItems", -1, "e1"},
        {Facts<TTodayCompIndexItems>(TodayCompIndexItems, R"(["001","코스피",1,0,0,1,0,0,0,0,0,0,0,0,0])"),
         200, "당일 지수 정보", "TTodayCompIndexItems", -1, "001"},
        {Facts<TStockCompExItems>(StockCompExItems, R"(["e1",45356,"005930","삼성전자",1])"), 220,
         "종목압축NEW", "TStockCompExItems", -1, "e1|2024-03-05|005930"},
        {Facts<TTopPicksExItems>(TopPicksExItems, R"(["e1","005930","삼성전자",65000,1])"), 222,
         "TOP공략주NEW", "TTopPicksExItems", -1, "e1|005930"},
        {Facts<TPushExItems>(PushExItems, R"([45356.5,"g","G","t","b",7])"), 224, "푸시NEW", "TPushExItems",
         -1, "7"},
        {Facts<TTotalPickUpItems>(TotalPickUpItems, R"(["005930",1,1,0,0])"), 226, "종합포착",
         "TTotalPickUpItems", -1, "005930"},
        {Facts<TLazarusItems>(LazarusItems, R"(["005930",45356.5,10000,9900,0])"), 228, "나사로",
         "TLazarusItems", -1, "005930"},
        {Facts<TLazarusHistoryItems>(LazarusHistoryItems, R"(["005930",1,45356.5,10000,9900])"), 230,
         "나사로 내역", "TLazarusHistoryItems", -1, "005930|1|"},
        {Facts<TIndexSPMChartItems>(IndexSPMChartItemsKospi, R"(["0931",1,2,3])"), 232,
         "국내수급차트(324020)-코스피", "TIndexSPMChartItems", -1, "0931"},
        {Facts<TIndexSPMChartItems>(IndexSPMChartItemsKosdaq, R"(["0931",1,2,3])"), 234,
         "국내수급차트(324020)-코스닥", "TIndexSPMChartItems", -1, "0931"},
        {Facts<TIndexSPSimpleItems>(IndexSPSimpleItems, R"([6,1350.5,0,0,0,0,0,0,0,0])"), 236,
         "국내수급차트_지수(324021)", "TIndexSPSimpleItems", -1, "6"},
        {Facts<TKWFilterItems>(KWFilterItems, R"(["7",12,"골든크로스"])"), 240, "조건검색", "TKWFilterItems",
         -1, "7|12|"},
        {Facts<TKWFilterStockItems>(KWFilterStockItems, R"(["7",12,"005930",45356.5,70000])"), 242,
         "조건검색 결과", "TKWFilterStockItems", -1, "7|12|005930|"},
        {Facts<TMChartDataItems>(MChartDataItemsKospi, R"(["0931",2650.5])"), 510, "코스피 1분봉",
         "TMChartDataItems", -1, "0931"},
        {Facts<TMChartDataItems>(MChartDataItemsKosdaq, R"(["0931",850.5])"), 512, "코스닥 1분봉",
         "TMChartDataItems", -1, "0931"},
        {Facts<TWatchStockItems>([]() -> TWatchStockItems& { return *WatchGroup(5100); },
                                 R"([0,"005930",0,"삼성전자",0,0,""])"),
         5100, "TWatchStockItems", "TWatchStockItems", 100, "0"},
        {Facts<TWatchStockItems>([]() -> TWatchStockItems& { return *WatchGroup(5101); },
                                 R"([0,"005930",0,"삼성전자",0,0,""])"),
         5101, "TWatchStockItems", "TWatchStockItems", 100, "0"},
        {Facts<TWatchStockItems>([]() -> TWatchStockItems& { return *WatchGroup(5102); },
                                 R"([0,"005930",0,"삼성전자",0,0,""])"),
         5102, "TWatchStockItems", "TWatchStockItems", 100, "0"},
    };
    return rows;
}

}  // namespace

TEST(Catalogue, EveryListOnceBehindItsAccessor) {
    // Both sets gather over the whole loop, so a clash between two distant rows is found as well.
    std::set<const void*> seen;
    std::set<int> ids;
    for (const auto& row : Catalogue()) {
        // Adds the data id to each failure message in this pass, as the checks below look alike
        // for every row.
        SCOPED_TRACE(row.DataId);
        const ListFacts f = row.Read();
        EXPECT_EQ(f.DataId, row.DataId);
        EXPECT_EQ(f.DataName, row.DataName);
        EXPECT_EQ(f.ClassName, row.ClassName);
        EXPECT_EQ(f.MaxItemCount, row.MaxItemCount);
        EXPECT_EQ(f.SampleKey, row.SampleKey);
        // The change messages carry the list's data id and the key as the item id.
        EXPECT_EQ(f.Add, std::vector<std::string>{std::string("add:") + row.SampleKey});
        // Whole vectors are compared, so a doubled or extra message fails as surely as a missing
        // one.
        EXPECT_EQ(f.Remove, std::vector<std::string>{std::string("del:") + row.SampleKey});
        EXPECT_EQ(f.CountAfter, 0);
        // A second call of the accessor gives the same object.
        EXPECT_EQ(row.Read().Self, f.Self);
        // insert gives false for an address already in the set. This matters for lists of one
        // class: 160, 162 and 164 are all TTopMarketCapItems but must be three objects.
        EXPECT_TRUE(seen.insert(f.Self).second) << "two data ids share one object";
        EXPECT_TRUE(ids.insert(f.DataId).second);
    }
    // Fails when a row is added or dropped without this number being changed with it.
    EXPECT_EQ(ids.size(), 33u);
}

TEST(Catalogue, LookupsByTypeAndDataId) {
    EXPECT_EQ(TopMarketCapItems(tmcAll), &TopMarketCapItemsAll());
    EXPECT_EQ(TopMarketCapItems(tmcKospi), &TopMarketCapItemsKospi());
    EXPECT_EQ(TopMarketCapItems(tmcKosdaq), &TopMarketCapItemsKosdaq());
    // The value just past the three types: the lookup must answer null and not fall back to some
    // list.
    EXPECT_EQ(TopMarketCapItems(static_cast<TTopMarketCapType>(3)), nullptr);
    // The same name with a plain int looks up by data id instead of by type.
    EXPECT_EQ(TopMarketCapItems(162), &TopMarketCapItemsKospi());
    EXPECT_EQ(TopMarketCapItems(164), &TopMarketCapItemsKosdaq());
    EXPECT_EQ(TopMarketCapItems(160), &TopMarketCapItemsAll());
    // 163 lies between two valid ids, so the match has to be exact and not by range.
    EXPECT_EQ(TopMarketCapItems(163), nullptr);
    EXPECT_EQ(TopMarketCapItemsKospi().TopMarketCapType(), tmcKospi);

    EXPECT_EQ(TMChartDataItems::GetMChartDataItems(510), &MChartDataItemsKospi());
    EXPECT_EQ(TMChartDataItems::GetMChartDataItems(512), &MChartDataItemsKosdaq());
    EXPECT_EQ(TMChartDataItems::GetMChartDataItems(511), nullptr);
    EXPECT_EQ(TIndexSPMChartItems::GetItems(imKOSPI), &IndexSPMChartItemsKospi());
    EXPECT_EQ(TIndexSPMChartItems::GetItems(imKOSDAQ), &IndexSPMChartItemsKosdaq());
    // The chart lists follow the same rule: a market value other than the two gives null.
    EXPECT_EQ(TIndexSPMChartItems::GetItems(static_cast<TIndexChartMarketType>(2)), nullptr);
    EXPECT_EQ(IndexSPMChartItemsKosdaq().MarketType(), imKOSDAQ);

    // MaxCount is separate from MaxItemCount, which the catalogue expects to be -1 for these same
    // two lists.
    EXPECT_EQ(ExpertItems().MaxCount(), 10);
    EXPECT_EQ(StockCompItems().MaxCount(), 10);

    TWatchStockItemsCore& core = WatchStockItemsCore();
    EXPECT_EQ(&core, &WatchStockItemsCore());
    // The braces make an index type, which picks the group by position: index 1 is the group with
    // data id 5101. A bare int is taken as a data id.
    EXPECT_EQ(core.Items(TWatchStockItemsCore::TMaxWatchStockItemsCount{1}), core.Items(5101));
    EXPECT_EQ(core.Items(5103), nullptr);
    // The id is the first group's id plus the index: 5100 + 2 = 5102.
    EXPECT_EQ(TWatchStockItemsCore::GetDataId(2), 5102);
}

// The lists start empty and unloaded, and keep no cache file: the generic name is kept, never used.
TEST(Catalogue, ListsStartEmptyWithTheGenericCacheName) {
    // Declared before the list, so it is in place when the list is built and goes away after it.
    testkit::TempBaseDir base;
    // A fresh list and not the shared LazarusItems(), which the catalogue test may already have
    // loaded with changes in the same run.
    TLazarusItems list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_TRUE(list.IsFirstTime());
    // The name is made from the data id, 228. Nothing is put between the two parts, so the base
    // path must end with its own separator.
    EXPECT_EQ(list.FileName(), base.Path() + "data/228.json");
}
