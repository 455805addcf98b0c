// What an update announces and what it only stores, and the rejection of short item arrays, on the
// real lists.

#include <gtest/gtest.h>

#include <functional>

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

// Creates a list of its own for each run.
template <class TList>
using Factory = std::function<std::unique_ptr<TList>()>;

// Runs the real item lists through two tables and checks what they publish, log and keep. Each row
// pairs two JSON texts with a runner from Upd or Short; the runner hides the concrete list class
// behind a std::function, so lists of different types fit into one table. A runner builds a new
// list through its factory, adds the first array, feeds it the second and returns a plain record,
// which the TEST body compares with the row. Messages of the preparing add are thrown away or sent
// before the collector exists, so the results show the reaction to the second array alone.
template <class TList, class... A>
Factory<TList> Make(A... AArgs) {
    // The arguments are captured by value because the factory is stored in a static table and
    // called long after Make has returned. Each call constructs another list from the same
    // arguments, so no row can see items left behind by an earlier one.
    return [=] { return std::make_unique<TList>(AArgs...); };
}

// Outcome of one add followed by one update of the same item. Stored and Expected are both written
// by ItemToJA, so they are compared in the list's own output form, and a difference in number or
// time notation between the test's text and that form does not count.
struct UpdateRun {
    std::vector<std::string> Messages;  // of the update only
    TJson Stored;                       // the stored record's array afterwards
    TJson Expected;                     // the new array as the list reads and writes it
};

// Turns a list factory into a runner for kUpdates. The list type is used inside the lambda and
// does not appear in the returned type, which is what lets one array hold runners for all the
// classes.
template <class TList>
std::function<UpdateRun(const TJson&, const TJson&)> Upd(Factory<TList> AMake) {
    return [AMake](const TJson& AOld, const TJson& ANew) {
        auto list = AMake();
        listtest::ListMessages msgs(list->DataId());
        list->ProcessItemChange(icAdd, AOld, "");
        // Empties the collector, so that the add message of the old array does not end up in the
        // result. Without this call a row that expects silence would fail on its own preparation.
        msgs.Take();
        list->ProcessItemChange(icUpdate, ANew, "");
        UpdateRun r;
        r.Messages = msgs.Take();
        // The item is looked up by the key of the new array. If it is not found, Stored stays a
        // null JSON value, which cannot equal the array in Expected, so a lost item fails the test
        // instead of being dereferenced.
        const auto data = list->ItemFromJA(ANew);
        const auto item = list->Item(data);
        r.Stored = item ? list->ItemToJA(item->Data()) : TJson();
        r.Expected = list->ItemToJA(data);
        return r;
    };
}

// One row of the update table. Old and New must have the same key, because the second array is
// meant to reach the item the first one created; a different key would test something other than
// the comparison of values.
struct UpdateCase {
    const char* Name;
    std::function<UpdateRun(const TJson&, const TJson&)> Run;
    const char* Old;
    const char* New;
    const char* Announced;  // the update message, or null when the change is only stored
};

// Starting array of the three 156 rows, and the full array of the TRealtimeVIItems row in kShort.
// Its first two elements make up the key, written 005930|1| in the messages. Changing the third
// element from 5000 to 5001 or the fourth from 1.5 to 1.6 is announced, while new values further
// back, such as 5200 for 5100, are stored silently.
const char* kVI = R"(["005930",1,5000,1.5,5100,100,2.5,5000,"09:05:12","09:07"])";

const UpdateCase kUpdates[] = {
    {"136 result only", Upd<TSearchKeywordHistoryItems>(Make<TSearchKeywordHistoryItems>()),
     R"(["2024-03-05T01:02:03Z","k",1,"u",["A"]])", R"(["2024-03-05T01:02:03Z","k",2,"u",["A","B"]])",
     nullptr},
    {"140", Upd<TTopDeclineStockItems>(Make<TTopDeclineStockItems>()), R"(["A"])", R"(["A"])", nullptr},
    {"150 logic number", Upd<TPerfGoldLogicItems>(Make<TPerfGoldLogicItems>()), R"(["A",1,3])",
     R"(["A",1,4])", nullptr},
    {"154 margin only", Upd<TTopBizProfitsItems>(Make<TTopBizProfitsItems>()),
     R"(["A",[1,"2023/4",100,10,5,0,0,0]])", R"(["A",[1,"2023/4",100,10,5,0,0,1]])", nullptr},
    {"154 profit", Upd<TTopBizProfitsItems>(Make<TTopBizProfitsItems>()),
     R"(["A",[1,"2023/4",100,10,5,0,0,0]])", R"(["A",[1,"2023/4",100,11,5,0,0,0]])", "upd:A"},
    {"156 price only", Upd<TRealtimeVIItems>(Make<TRealtimeVIItems>()), kVI,
     R"(["005930",1,5000,1.5,5200,200,4.5,5000,"09:06:00","09:08"])", nullptr},
    {"156 disparity", Upd<TRealtimeVIItems>(Make<TRealtimeVIItems>()), kVI,
     R"(["005930",1,5000,1.6,5100,100,2.5,5000,"09:05:12","09:07"])", "upd:005930|1|"},
    {"156 trigger price", Upd<TRealtimeVIItems>(Make<TRealtimeVIItems>()), kVI,
     R"(["005930",1,5001,1.5,5100,100,2.5,5000,"09:05:12","09:07"])", "upd:005930|1|"},
    {"160 rank only", Upd<TTopMarketCapItems>(Make<TTopMarketCapItems>(tmcAll)), R"(["A",5000000000000,1])",
     R"(["A",5000000000000,2])", nullptr},
    {"160 cap", Upd<TTopMarketCapItems>(Make<TTopMarketCapItems>(tmcAll)), R"(["A",5000000000000,1])",
     R"(["A",5000000000001,1])", "upd:A"},
    {"200 within tolerance", Upd<TTodayCompIndexItems>(Make<TTodayCompIndexItems>()),
     R"(["001","코스피",2650.5,0,0,1000,0,0,0,0,0,0,0,0,0])",
     R"(["001","코스피",2650.5000000000005,0,0,1000,0,0,0,0,0,0,0,0,0])", nullptr},
    {"200 value", Upd<TTodayCompIndexItems>(Make<TTodayCompIndexItems>()),
     R"(["001","코스피",2650.5,0,0,1000,0,0,0,0,0,0,0,0,0])",
     R"(["001","코스피",2650.51,0,0,1000,0,0,0,0,0,0,0,0,0])", "upd:001"},
    {"200 count", Upd<TTodayCompIndexItems>(Make<TTodayCompIndexItems>()),
     R"(["001","코스피",2650.5,0,0,1000,0,0,0,0,0,0,0,0,0])",
     R"(["001","코스피",2650.5,0,0,1000,0,0,0,0,0,0,0,0,1])", "upd:001"},
    // 142: the first 63 characters of a career are not compared.
    {"142 career early", Upd<TExecutivesItems>(Make<TExecutivesItems>()),
     R"(["A","202312",[["CEO","Kim",1,"0123456789012345678901234567890123456789012345678901234567890123456789xyz"]]])",
     R"(["A","202312",[["CEO","Kim",1,"012345678X012345678901234567890123456789012345678901234567890123456789xyz"]]])",
     nullptr},
    {"142 career late", Upd<TExecutivesItems>(Make<TExecutivesItems>()),
     R"(["A","202312",[["CEO","Kim",1,"0123456789012345678901234567890123456789012345678901234567890123456789xyz"]]])",
     R"(["A","202312",[["CEO","Kim",1,"0123456789012345678901234567890123456789012345678901234567890123456789Xyz"]]])",
     "upd:A"},
    {"142 rows reordered", Upd<TExecutivesItems>(Make<TExecutivesItems>()),
     R"(["A","202312",[["CEO","Kim",1,""],["CFO","Lee",2,""]]])",
     R"(["A","202312",[["CFO","Lee",2,""],["CEO","Kim",1,""]]])", "upd:A"},
    {"142 month", Upd<TExecutivesItems>(Make<TExecutivesItems>()), R"(["A","202312",[]])",
     R"(["A","202403",[]])", "upd:A"},
    {"144 ratio below a hundredth", Upd<TMajorStockHolderItems>(Make<TMajorStockHolderItems>()),
     R"(["A","202312",[["Lee","self","person",10,5.001,0,0]]])",
     R"(["A","202312",[["Lee","self","person",10,5.004,0,0]]])", nullptr},
    {"144 ratio", Upd<TMajorStockHolderItems>(Make<TMajorStockHolderItems>()),
     R"(["A","202312",[["Lee","self","person",10,5.00,0,0]]])",
     R"(["A","202312",[["Lee","self","person",10,5.01,0,0]]])", "upd:A"},
    {"60 name case", Upd<TExpertItems>(Make<TExpertItems>(60, "전문가", 10)), R"(["7","kim","x","[]",1])",
     R"(["7","KIM","x","[]",1])", nullptr},
    {"60 order number", Upd<TExpertItems>(Make<TExpertItems>(60, "전문가", 10)), R"(["7","kim","x","[]",1])",
     R"(["7","kim","x","[]",2])", "upd:7"},
    {"60 Hangul name", Upd<TExpertItems>(Make<TExpertItems>(60, "전문가", 10)), R"(["7","김","x","[]",1])",
     R"(["7","이","x","[]",1])", "upd:7"},
    {"166 company fields", Upd<TCPExpertItems>(Make<TCPExpertItems>()), R"(["7","12","Kim","Corp","a"])",
     R"(["7","12","Kim","Corp2","b"])", nullptr},
    {"166 name", Upd<TCPExpertItems>(Make<TCPExpertItems>()), R"(["7","12","Kim","Corp","a"])",
     R"(["7","12","Lee","Corp","a"])", "upd:7|12|"},
    {"168 icon", Upd<TCompanyItems>(Make<TCompanyItems>()), R"(["7","Corp","a"])", R"(["7","Corp","b"])",
     nullptr},
    {"168 name", Upd<TCompanyItems>(Make<TCompanyItems>()), R"(["7","Corp","a"])", R"(["7","corp","a"])",
     "upd:7"},
    {"172 company", Upd<TExpertExItems>(Make<TExpertExItems>()), R"(["e1","Kim","a","7","Corp"])",
     R"(["e1","Kim","a","8","Other"])", nullptr},
    {"172 icon", Upd<TExpertExItems>(Make<TExpertExItems>()), R"(["e1","Kim","a","7","Corp"])",
     R"(["e1","Kim","b","7","Corp"])", "upd:e1"},
    {"226 order number", Upd<TTotalPickUpItems>(Make<TTotalPickUpItems>()), R"(["A",1,1,0,0])",
     R"(["A",2,1,0,0])", nullptr},
    {"226 flag", Upd<TTotalPickUpItems>(Make<TTotalPickUpItems>()), R"(["A",1,1,0,0])", R"(["A",1,1,0,1])",
     "upd:A"},
    {"66 case", Upd<TStockCompItems>(Make<TStockCompItems>(66, "전문가", 10)), R"(["e1","Kim","[]",1])",
     R"(["e1","KIM","[]",1])", nullptr},
    {"220 name", Upd<TStockCompExItems>(Make<TStockCompExItems>()), R"(["e1",45356,"A","a",1])",
     R"(["e1",45356,"A","b",2])", nullptr},
    {"222 stop loss", Upd<TTopPicksExItems>(Make<TTopPicksExItems>()), R"(["e1","A","a",100,1])",
     R"(["e1","A","a",101,1])", "upd:e1|A"},
    {"222 order number", Upd<TTopPicksExItems>(Make<TTopPicksExItems>()), R"(["e1","A","a",100,1])",
     R"(["e1","A","b",100,2])", nullptr},
    {"224 body", Upd<TPushExItems>(Make<TPushExItems>()), R"([45356.5,"g","G","t","b",7])",
     R"([45356.5,"g","G","t","B",7])", "upd:7"},
    // 228: times compared to the millisecond.
    {"228 below a millisecond", Upd<TLazarusItems>(Make<TLazarusItems>()), R"(["A",45356.5,100,99,0])",
     R"(["A",45356.500000001,100,99,0])", nullptr},
    {"228 withdrawn", Upd<TLazarusItems>(Make<TLazarusItems>()), R"(["A",45356.5,100,99,0])",
     R"(["A",45356.5,100,99,45356.6])", "upd:A"},
    {"230 price", Upd<TLazarusHistoryItems>(Make<TLazarusHistoryItems>()), R"(["A",0,45356.5,100,99])",
     R"(["A",0,45356.5,101,99])", "upd:A|0|"},
    {"510 within 1e-11", Upd<TMChartDataItems>(Make<TMChartDataItems>(510, "x")), R"(["0931",2650.5])",
     R"(["0931",2650.500000000001])", nullptr},
    {"510 value", Upd<TMChartDataItems>(Make<TMChartDataItems>(510, "x")), R"(["0931",2650.5])",
     R"(["0931",2650.6])", "upd:0931"},
    {"232 amount", Upd<TIndexSPMChartItems>(Make<TIndexSPMChartItems>(232, "x", imKOSPI)),
     R"(["0931",1,2,3])", R"(["0931",1,2,4])", "upd:0931"},
    {"236 any field", Upd<TIndexSPSimpleItems>(Make<TIndexSPSimpleItems>()), R"([1,2650,0,0,0,0,0,0,0,0])",
     R"([1,2650,0,0,0,0,0,0,0,2650.000000000001])", "upd:1"},
    {"240 api user", Upd<TKWFilterItems>(Make<TKWFilterItems>()), R"(["7",12,"f"])", R"(["7",12,"f","api"])",
     "upd:7|12|"},
    {"242 time", Upd<TKWFilterStockItems>(Make<TKWFilterStockItems>()), R"(["7",12,"A",45356.5,100])",
     R"(["7",12,"A",45356.6,100])", "upd:7|12|A|"},
    {"5100 blank text", Upd<TWatchStockItems>(Make<TWatchStockItems>(5100)), R"([0,"",0,"",0,1,"old"])",
     R"([0,"",0,"",0,1,"new"])", nullptr},
    {"5100 memo", Upd<TWatchStockItems>(Make<TWatchStockItems>(5100)), R"([0,"A",0,"m",0,0,""])",
     R"([0,"A",0,"n",0,0,""])", "upd:0"},
};

}  // namespace

// Checks two independent promises for each row: the message depends on the list's equality rule,
// but the stored data does not. A list that skipped the write when it found the records equal
// would pass the first check and fail the second.
TEST(ListChanges, UpdatesAnnounceOnlyWhatTheEqualityRuleSees) {
    for (const auto& c : kUpdates) {
        // All rows fail at the same source lines, so the row's name has to be attached to the
        // failure output.
        SCOPED_TRACE(c.Name);
        const UpdateRun r = c.Run(J(c.Old), J(c.New));
        // The whole vector is compared. A null Announced therefore demands complete silence, and a
        // text demands exactly that one message, so a repeated update or an extra begin or end
        // message fails as well.
        EXPECT_EQ(r.Messages,
                  c.Announced ? std::vector<std::string>{c.Announced} : std::vector<std::string>{});
        // The stored record takes the new values either way.
        EXPECT_EQ(r.Stored, r.Expected) << JsonToText(r.Stored);
    }
}

// ---- short arrays ---------------------------------------------------------------------------------

namespace {

// What five attempts to feed a bad array left behind. RowsBefore and RowsAfter are the list's
// contents written out in full, so an overwritten value is noticed as well as a changed number of
// items.
struct ShortRun {
    std::vector<std::string> LogLines;
    std::vector<std::string> Messages;
    std::vector<std::string> RowsBefore, RowsAfter;
    int Throws = 0;
};

// A list holding one item from AFull meets AShort as an add, an update, a removal of the item's
// key, a forced single item and the tail of a whole list.
template <class TList>
std::function<ShortRun(const TJson&, const TJson&)> Short(Factory<TList> AMake) {
    return [AMake](const TJson& AFull, const TJson& AShort) {
        auto list = AMake();
        list->ProcessItemChange(icAdd, AFull, "");
        // The key is taken from the full array while nothing is being recorded yet. It names the
        // item that really is in the list, so in the removal step below the bad array is the only
        // reason for the item to stay.
        const std::string key = list->ItemKey(list->ItemFromJA(AFull));
        ShortRun r;
        r.RowsBefore = listtest::Rows(*list);
        // Both collectors start after the add, so whatever they hold comes from the five steps.
        listtest::ListMessages msgs(list->DataId());
        listtest::ExceptionLog log;
        // Each step is a separate callable so that an exception ends that step only and the
        // following ones still run. The lambdas refer to locals of this call, which is fine
        // because the vector does not outlive it.
        const std::vector<std::function<void()>> steps = {
            [&] { list->ProcessItemChange(icAdd, AShort, ""); },
            [&] { list->ProcessItemChange(icUpdate, AShort, ""); },
            [&] { list->ProcessItemChange(icRemove, AShort, key); },
            [&] { list->ProcessItem(AShort, true); },
            [&] {
                // The good array stands first, so reading fails in the middle of the batch, after
                // one item was already accepted. That is the harder case, since the batch has been
                // opened and must be closed without the list being taken for complete.
                list->FromJA(TJson::array({AFull, AShort}));
            },
        };
        for (const auto& step : steps) {
            try {
                step();
            } catch (const EShortItemArray&) {
                // Just the expected exception type is counted. Another type passes through the
                // runner and fails the test with its own text, so it cannot be mistaken for a
                // proper rejection.
                ++r.Throws;
            }
        }
        r.LogLines = log.Lines;
        r.Messages = msgs.Take();
        r.RowsAfter = listtest::Rows(*list);
        return r;
    };
}

// One row of the rejection table. Full must be accepted by the list and Short refused by it;
// Logged holds both element counts, for example 14 found and 15 needed for TTodayCompIndexItems.
struct ShortCase {
    // Must match the name the list writes into its log line, because the test builds the expected
    // line from it.
    const char* ClassName;
    std::function<ShortRun(const TJson&, const TJson&)> Run;
    const char* Full;
    const char* Short;
    const char* Logged;  // the text after "Exception=" of each of the five lines
};

// Many Short arrays lack just the last element, which catches a length check that is off by one.
// Some full items have the number 0 as their key, as in TPushExItems and TWatchStockItems, so a
// list that filed a rejected array under 0 would overwrite or remove that item and the comparison
// of rows would show it. When a list starts to read another required element, both its arrays and
// the counts in Logged change.
const ShortCase kShort[] = {
    {"TSearchKeywordHistoryItems", Short<TSearchKeywordHistoryItems>(Make<TSearchKeywordHistoryItems>()),
     R"(["2024-03-05T01:02:03Z","k",1,"u",["A"]])", R"(["2024-03-05T01:02:03Z","k",1,"u"])",
     "item array of 4 elements, 5 needed"},
    {"TTopDeclineStockItems", Short<TTopDeclineStockItems>(Make<TTopDeclineStockItems>()), R"(["A"])",
     R"([])", "item array of 0 elements, 1 needed"},
    {"TExecutivesItems", Short<TExecutivesItems>(Make<TExecutivesItems>()), R"(["A","202312",[]])",
     R"(["A","202312"])", "item array of 2 elements, 3 needed"},
    {"TMajorStockHolderItems", Short<TMajorStockHolderItems>(Make<TMajorStockHolderItems>()),
     R"(["A","202312",[]])", R"(["A"])", "item array of 1 elements, 3 needed"},
    {"TPerfGoldLogicItems", Short<TPerfGoldLogicItems>(Make<TPerfGoldLogicItems>()), R"(["",0,0])",
     R"(["A",1])", "item array of 2 elements, 3 needed"},
    {"TPFTurnAroundLogicItems", Short<TPFTurnAroundLogicItems>(Make<TPFTurnAroundLogicItems>()),
     R"(["A",1,0])", R"(["A",1])", "item array of 2 elements, 3 needed"},
    {"TTopBizProfitsItems", Short<TTopBizProfitsItems>(Make<TTopBizProfitsItems>()),
     R"(["A",[1,"2023/4",100,10,5,0,0,0]])", R"(["A"])", "item array of 1 elements, 2 needed"},
    {"TRealtimeVIItems", Short<TRealtimeVIItems>(Make<TRealtimeVIItems>()), kVI, R"(["005930",1])",
     "item array of 2 elements, 10 needed"},
    {"TTopMarketCapItems", Short<TTopMarketCapItems>(Make<TTopMarketCapItems>(tmcKospi)), R"(["A",1,1])",
     R"(["A",1])", "item array of 2 elements, 3 needed"},
    {"TTodayCompIndexItems", Short<TTodayCompIndexItems>(Make<TTodayCompIndexItems>()),
     R"(["001","코스피",1,0,0,1,0,0,0,0,0,0,0,0,0])", R"(["001","코스피",1,0,0,1,0,0,0,0,0,0,0,0])",
     "item array of 14 elements, 15 needed"},
    {"TExpertItems", Short<TExpertItems>(Make<TExpertItems>(60, "전문가", 10)), R"(["7","Kim","x","[]"])",
     R"(["7","Kim","x"])", "item array of 3 elements, 4 needed"},
    {"TCPExpertItems", Short<TCPExpertItems>(Make<TCPExpertItems>()), R"(["7","12","K","C","i"])",
     R"(["7","12","K","C"])", "item array of 4 elements, 5 needed"},
    {"TCompanyItems", Short<TCompanyItems>(Make<TCompanyItems>()), R"(["7","C","i"])", R"(["7","C"])",
     "item array of 2 elements, 3 needed"},
    {"TExpertExItems", Short<TExpertExItems>(Make<TExpertExItems>()), R"(["e1","K","i"])", R"(["e1","K"])",
     "item array of 2 elements, 3 needed"},
    {"TStockCompItems", Short<TStockCompItems>(Make<TStockCompItems>(66, "전문가", 10)), R"(["e1","K","[]"])",
     R"(["e1","K"])", "item array of 2 elements, 3 needed"},
    {"TStockCompExItems", Short<TStockCompExItems>(Make<TStockCompExItems>()), R"(["e1",45356,"A","a",1])",
     R"(["e1",45356,"A","a"])", "item array of 4 elements, 5 needed"},
    {"TTopPicksExItems", Short<TTopPicksExItems>(Make<TTopPicksExItems>()), R"(["e1","A","a",1,1])",
     R"(["e1","A","a",1])", "item array of 4 elements, 5 needed"},
    // 224 is keyed by a number: a short array would have been filed under "0".
    {"TPushExItems", Short<TPushExItems>(Make<TPushExItems>()), R"([45356.5,"g","G","t","b",0])",
     R"([45356.5,"g","G","t","b"])", "item array of 5 elements, 6 needed"},
    {"TTotalPickUpItems", Short<TTotalPickUpItems>(Make<TTotalPickUpItems>()), R"(["A",1,1,0,0])",
     R"(["A",1,1,0])", "item array of 4 elements, 5 needed"},
    {"TLazarusItems", Short<TLazarusItems>(Make<TLazarusItems>()), R"(["A",45356.5,100,99,0])",
     R"(["A",45356.5])", "item array of 2 elements, 5 needed"},
    {"TLazarusHistoryItems", Short<TLazarusHistoryItems>(Make<TLazarusHistoryItems>()), R"(["",0,0,0,0])",
     R"(["A",1,45356.5,100])", "item array of 4 elements, 5 needed"},
    {"TIndexSPMChartItems", Short<TIndexSPMChartItems>(Make<TIndexSPMChartItems>(232, "x", imKOSPI)),
     R"(["0931",1,2,3])", R"(["0931",1,2])", "item array of 3 elements, 4 needed"},
    {"TIndexSPSimpleItems", Short<TIndexSPSimpleItems>(Make<TIndexSPSimpleItems>()),
     R"([0,1,0,0,0,0,0,0,0,0])", R"([1,2,0,0,0,0,0,0,0])", "item array of 9 elements, 10 needed"},
    {"TKWFilterItems", Short<TKWFilterItems>(Make<TKWFilterItems>()), R"(["7",12,"f"])", R"(["7",12])",
     "item array of 2 elements, 3 needed"},
    {"TKWFilterStockItems", Short<TKWFilterStockItems>(Make<TKWFilterStockItems>()),
     R"(["7",12,"A",45356.5,100])", R"(["7",12,"A",45356.5])", "item array of 4 elements, 5 needed"},
    // 510 and 512 read exactly two elements: a longer array is refused as well.
    {"TMChartDataItems", Short<TMChartDataItems>(Make<TMChartDataItems>(510, "x")), R"(["",1])",
     R"(["0931",1,2])", "item array of 3 elements, 2 needed"},
    {"TWatchStockItems", Short<TWatchStockItems>(Make<TWatchStockItems>(5100)), R"([0,"A",0,"m",0,0,""])",
     R"([0,"B",0,"n",0,0])", "item array of 6 elements, 7 needed"},
};

}  // namespace

// Holds every list in the table to the same contract: a bad array is logged once, reported to the
// caller by an exception and leaves the contents alone, whichever entry point it came through.
TEST(ListChanges, ShortItemArraysAreDroppedWithALogLine) {
    for (const auto& c : kShort) {
        SCOPED_TRACE(c.ClassName);
        const ShortRun r = c.Run(J(c.Full), J(c.Short));
        // One exception for each step. A lower count means that some entry point accepted the
        // array or swallowed the error.
        EXPECT_EQ(r.Throws, 5);
        const std::string line = std::string(c.ClassName) + ".ItemFromJA|Exception=" + c.Logged;
        // Exactly five equal lines: the valid first element of the whole list must not log
        // anything, and a caller that passes the exception on must not log it a second time.
        EXPECT_EQ(r.LogLines, std::vector<std::string>(5, line));
        // Nothing stored, nothing removed: the one item is as it was.
        EXPECT_EQ(r.RowsAfter, r.RowsBefore);
        // The whole list cut short announces its begin and end but neither a change nor a load.
        for (const auto& m : r.Messages) {
            // The array is fed as an add, as an update and as a forced item, and none of these may
            // create an item. The messages are searched for the prefix because the key after it
            // differs from list to list.
            EXPECT_EQ(m.find("add:"), std::string::npos) << m;
            // The removal step passed the key of an existing item, so a list that went by the key
            // without reading the array first would show up here.
            EXPECT_EQ(m.find("del:"), std::string::npos) << m;
            // A loaded message tells subscribers that the list is complete, which is not true
            // after a batch that broke off.
            EXPECT_EQ(m.find("loaded"), std::string::npos) << m;
        }
    }
}

// Values that are no arrays at all are refused with the same exception type as short ones, so
// callers need one handler. The log names the JSON type found, since there is no element count to
// give.
TEST(ListChanges, ANonArrayItemIsRejectedToo) {
    TTopDeclineStockItems list;
    listtest::ExceptionLog log;
    // The inner quotes belong to the JSON text, so J returns a string value. Its content looks
    // like a usable stock code, yet it is not accepted in place of a one-element array.
    EXPECT_THROW(list.ProcessItemChange(icAdd, J(R"("005930")"), ""), EShortItemArray);
    EXPECT_THROW(list.ProcessItemChange(icAdd, TJson(), ""), EShortItemArray);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{
                             "TTopDeclineStockItems.ItemFromJA|Exception=item array expected, got string",
                             "TTopDeclineStockItems.ItemFromJA|Exception=item array expected, got null"}));
    EXPECT_EQ(list.Count(), 0);
}
