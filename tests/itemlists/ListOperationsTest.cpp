// The operations the lists add to the item store: look-ups, chart arrays, sorting, the hits'
// index and register, and the awkward feeds a server may send.

#include <gtest/gtest.h>

#include "itemlists/ExpertLists.h"
#include "itemlists/IndexChartLists.h"
#include "itemlists/KWFilterLists.h"
#include "itemlists/LazarusLists.h"
#include "itemlists/MarketFactLists.h"
#include "itemlists/PickLists.h"
#include "kit/ListTestKit.h"

using namespace varnok;
using listtest::J;
using Strings = std::vector<std::string>;

namespace {
// Calls the lists' own operations directly and checks keys, messages, look-ups and written JSON.
// Lists are filled by FromJA, by single changes or by a hand-made batch. Where messages matter, a
// ListMessages collector is opened for the list's number, and its Take returns what has come in
// and empties it, so each check covers the steps since the previous one. The order of messages is
// part of what is tested. The hits list is also checked for agreement between its items, its index
// by expert and its register of pending removals, which have to change together.
class ListOps : public testing::Test {
  protected:
    // Belongs to the fixture, so each test gets a new clock and a time advanced in one test does
    // not carry over to the next.
    testkit::FakeClock Clock;
};
}  // namespace

// Adds 101 searches one second apart, from 09:00:00 to 09:01:40. The list keeps 100, so the last
// add pushes out the first search.
TEST_F(ListOps, KeywordHistoryKeepsTheLastHundredSearches) {
    TSearchKeywordHistoryItems list;
    listtest::ListMessages msgs(136);
    for (int i = 0; i < 101; ++i) {
        TSearchKeywordHistoryData d;
        // TDateTime counts in days, so i / 86400.0 adds i seconds. The key holds the time to the
        // second, which gives each search a key of its own.
        d.TimeStamp = EncodeDateTime(2024, 3, 5, 9, 0, 0) + i / 86400.0;
        d.Keyword = "k";
        d.UserId = "u";
        list.ProcessItemChange(icAdd, d.ToJA(), "");
    }
    EXPECT_EQ(list.Count(), 100);
    EXPECT_FALSE(list.Exists("2024-03-05 09:00:00|k|u"));
    EXPECT_TRUE(list.Exists("2024-03-05 09:01:40|k|u"));
    const Strings m = msgs.Take();
    // 101 adds and one removal. ASSERT is needed because the next lines index up to 101 and would
    // read past the end of a shorter vector. The add is announced before the removal it causes.
    ASSERT_EQ(m.size(), 102u);
    EXPECT_EQ(m[100], "add:2024-03-05 09:01:40|k|u");
    EXPECT_EQ(m[101], "del:2024-03-05 09:00:00|k|u");

    // The same keyword and user within one second is one search.
    list.ProcessItemChange(icAdd, J(R"(["2024-03-05T00:01:40.400Z","k",3,"u",[]])"), "");
    // 00:01:40.400Z is 09:01:40 local time, nine hours ahead, and the key drops the fraction, so
    // this array meets the item of the last search.
    EXPECT_EQ(list.Count(), 100);
}

TEST_F(ListOps, WholeListsAndRemovals) {
    TTopDeclineStockItems list;
    list.FromJA(J(R"([["A"],["B"]])"));
    listtest::ListMessages msgs(140);
    list.FromJA(J(R"([])"));
    // An empty array is a valid whole list: the items it lacks are removed inside the batch, and
    // the load is still announced.
    EXPECT_EQ(msgs.Take(), (Strings{"begin#140", "del:A", "del:B", "loaded#140", "end#140"}));
    EXPECT_TRUE(list.IsLoaded());

    // A removal whose item id matches no key changes nothing.
    TLazarusHistoryItems history;
    history.ProcessItemChange(icAdd, J(R"(["A",0,45356.5,100,99])"), "");
    history.ProcessItemChange(icAdd, J(R"(["A",1,45356.6,101,99])"), "");
    history.ProcessItemChange(icAdd, J(R"(["A",0,45357.5,102,99])"),
                              "");  // a new given signal replaces the old
    // The time is not part of the key A|0|, so the third add replaced the first. 45357.5 is noon
    // on 6 March local time and is written as 03:00 UTC.
    EXPECT_EQ(listtest::Rows(history), (Strings{R"(["A",0,"2024-03-06T03:00:00.000Z",102,99])",
                                                R"(["A",1,"2024-03-05T05:24:00.000Z",101,99])"}));
    listtest::ListMessages hmsgs(230);
    history.ProcessItemChange(icRemove, J(R"(["A",0,45357.5,102,99])"), "A|0");  // no closing bar
    EXPECT_EQ(history.Count(), 2);
    EXPECT_EQ(hmsgs.Take(), Strings{});
    history.ProcessItemChange(icRemove, J(R"(["A",0,45357.5,102,99])"), "A|0|");
    EXPECT_EQ(hmsgs.Take(), Strings{"del:A|0|"});

    // A forced single item is announced even when unchanged; a change of the same item is not.
    TLazarusItems lazarus;
    lazarus.ProcessItem(J(R"(["A",45356.5,100,99,0])"), true);
    listtest::ListMessages lmsgs(228);
    lazarus.ProcessItemChange(icUpdate, J(R"(["A",45356.5,100,99,0])"), "");
    EXPECT_EQ(lmsgs.Take(), Strings{});
    lazarus.ProcessItem(J(R"(["A",45356.5,100,99,0])"), true);
    EXPECT_EQ(lmsgs.Take(), Strings{"upd:A"});

    // 236: a removal by the type's ordinal.
    TIndexSPSimpleItems simple;
    simple.FromJA(J(R"([[1,1,0,0,0,0,0,0,0,0],[3,1,0,0,0,0,0,0,0,0]])"));
    // GetKey turns the enumerator into the key text, here 3, so the second item goes and the one
    // under 1 stays.
    simple.ProcessItemChange(icRemove, J(R"([3,1,0,0,0,0,0,0,0,0])"),
                             TIndexSPSimpleItems::GetKey(issKospiFuture));
    EXPECT_EQ(simple.Count(), 1);
    EXPECT_TRUE(simple.Exists("1"));
}

TEST_F(ListOps, LazarusSignalRate) {
    TLazarusItems list;
    list.ProcessItemChange(icAdd, J(R"(["A",45356.5,10000,9900,0])"), "");
    list.ProcessItemChange(icAdd, J(R"(["Z",45356.5,0,9900,0])"), "");
    // (11000 - 10000) / 10000 * 100 gives 10 percent. The next two lines cover a signal price of
    // 0, which must not be divided by, and an unknown code; both give 0, so a caller cannot tell
    // them from an unchanged price.
    EXPECT_DOUBLE_EQ(list.GetSignalCR("A", 11000), 10.0);
    EXPECT_EQ(list.GetSignalCR("Z", 11000), 0.0);
    EXPECT_EQ(list.GetSignalCR("B", 11000), 0.0);
    TLazarusData d;
    d.UnSignalTime = 45356.7;
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so this value has to stay
    // unsigned on its way through Create.
    d.Create("B", 45356.5, 4000000000u, 1);  // keeps the withdrawal time
    EXPECT_EQ(d.UnSignalTime, 45356.7);
    EXPECT_TRUE(d.IsValid());
}

TEST_F(ListOps, ExpertLookups) {
    TExpertItems experts(60, "전문가", 10);
    for (int i = 0; i < 12; ++i)
        experts.ProcessItemChange(icAdd, J(R"([")" + std::to_string(i) + R"(","n","x","[]"])"), "");
    EXPECT_EQ(experts.Count(), 12);  // the kept maximum is not applied
    EXPECT_EQ(experts.ExpName("3"), "n");
    EXPECT_EQ(experts.ExpName("x"), "");
    TExpertItems defaults(60, "전문가", 10);
    defaults.PrepareDefaults();
    EXPECT_EQ(listtest::Rows(defaults).size(), 3u);
    EXPECT_TRUE(defaults.Exists("1") && defaults.Exists("2") && defaults.Exists("3"));
    // The default is the text of an empty JSON array and not an empty text, so it can be parsed
    // like any other value.
    EXPECT_EQ(defaults.Item("2")->Data().FTopPicksJson, "[]");

    TCPExpertItems cp;
    cp.FromJA(J(R"([["7","12","Kim","Corp","a"],["8","13","Kim","Other","b"],["9","","Lee","Third","c"]])"));
    // Compares pointers: ItemEx returns the stored item itself, found by the key built from both
    // ids with a closing bar.
    EXPECT_EQ(cp.ItemEx("7", "12"), cp.Item("7|12|"));
    EXPECT_EQ(cp.ItemEx("7", "13"), nullptr);
    EXPECT_EQ(cp.GetCPExpertData("8", "13").CpName, "Other");
    // Unlike ItemEx, which gives null, this look-up returns an empty record when nothing matches,
    // so callers have to check the contents.
    EXPECT_EQ(cp.GetCPExpertData("8", "99").ToJA(), J(R"(["","","","",""])"));
    EXPECT_EQ(cp.DataByName("Kim").CpId, "7");  // the first in list order
    EXPECT_EQ(cp.IdByName("Kim"), "12");
    EXPECT_EQ(cp.IdByName("Lee"), "");  // valid (company set) but without an expert id
    EXPECT_EQ(cp.IdByName("Park"), "");

    TCompanyItems companies;
    companies.FromJA(J(R"([["7","Corp","a"],["8","Corp","b"]])"));
    EXPECT_EQ(companies.NameById("8"), "Corp");
    EXPECT_EQ(companies.NameById("9"), "");
    // Names need not be unique. The search by name takes the first match, 7, although 8 has the
    // same name.
    EXPECT_EQ(companies.IdByName("Corp"), "7");
    EXPECT_EQ(companies.IdByName("None"), "");

    // The messenger's answers replace the list as one batch.
    TExpertExItems ex;
    listtest::ListMessages msgs(172);
    for (const auto& answer : {Strings{"e1", "e2"}, Strings{"e2"}}) {
        // Items not added again between this call and EndUpdate are removed at the end. The second
        // answer lacks e1, so its removal comes after the loaded message, and the unchanged e2
        // gives no message.
        ex.BeginUpadate();
        for (const auto& id : answer) ex.AddOrUpdate(TExpertExData::Create(id, id + "님", "i", "7", "Corp"));
        ex.SetIsLoaded(true);
        ex.SendMsgItemsLoaded();
        ex.EndUpdate();
    }
    EXPECT_EQ(msgs.Take(), (Strings{"begin#172", "add:e1", "add:e2", "loaded#172", "end#172", "begin#172",
                                    "loaded#172", "del:e1", "end#172"}));
    EXPECT_EQ(ex.ExpName("e2"), "e2님");
    EXPECT_EQ(ex.ExpName("e1"), "");
}

TEST_F(ListOps, PushAddressing) {
    TPushIdType type = ptCpId;
    // Starts with a leftover value to show that GetPushInfo overwrites both outputs, even when it
    // returns false.
    std::string id = "stale";
    // With both ids present the expert id wins; the company id is used when there is no expert id,
    // and with neither the result is false with ptNone and an empty id.
    EXPECT_TRUE(TPushExItems::GetPushInfo(TCPExpertData::Create("7", "12", "", "", ""), type, id));
    EXPECT_EQ(type, ptExpId);
    EXPECT_EQ(id, "12");
    EXPECT_TRUE(TPushExItems::GetPushInfo(TCPExpertData::Create("7", "", "", "", ""), type, id));
    EXPECT_EQ(type, ptCpId);
    EXPECT_EQ(id, "7");
    EXPECT_FALSE(TPushExItems::GetPushInfo(TCPExpertData(), type, id));
    EXPECT_EQ(type, ptNone);
    EXPECT_EQ(id, "");

    // A removal built from a six-value array whose only meaningful value is the number.
    TPushExItems pushes;
    pushes.FromJA(J(R"([[45356.5,"g","G","t","b",7],[45356.5,"g","G","t","b",8]])"));
    TPushExData removal;
    ASSERT_TRUE(removal.FromJA(J(R"([0,"","","","",7])")));
    // The key of a push is its number alone, so the zero time and the empty texts do not keep the
    // record from matching item 7.
    pushes.Remove(removal);
    EXPECT_EQ(pushes.Count(), 1);
    EXPECT_TRUE(pushes.Exists("8"));

    // A whole reply of 220 with an empty array empties the list and still announces the load.
    TStockCompExItems comp;
    comp.FromJA(J(R"([["e1",45356,"A","a",1],["e1",45357,"A","a",2]])"));
    // The date is part of the key: 45356 is 2024-03-05 and 45357 is 2024-03-06, so the same expert
    // and stock make two items.
    EXPECT_EQ(comp.Count(), 2);  // two dates, two items
    listtest::ListMessages msgs(220);
    comp.FromJA(J("[]"));
    EXPECT_EQ(msgs.Take(),
              (Strings{"begin#220", "del:e1|2024-03-05|A", "del:e1|2024-03-06|A", "loaded#220", "end#220"}));
}

TEST_F(ListOps, MinuteChartPoints) {
    TMChartDataItems list(510, "코스피 1분봉");
    EXPECT_EQ(JsonToText(list.ToChartJA()), "[]");
    EXPECT_EQ(list.LastestData().ToJA(), J(R"(["",0.0])"));
    EXPECT_EQ(list.LastestTimeText(), "");

    list.FromJA(J(R"([["1000",2651.0],["0930",2650.5],["9:30",2649.0]])"));
    // Before sorting, the latest point is the last one received, not the one with the greatest
    // time.
    EXPECT_EQ(list.LastestTimeText(), "9:30");
    listtest::ListMessages msgs(510);
    list.SortEx();  // by text: "9:30" sorts after "1000"
    EXPECT_EQ(msgs.Take(), Strings{});
    EXPECT_TRUE(list.IsLoaded());
    EXPECT_EQ(JsonToText(list.ToChartJA()), R"([["0930",2650.5],["1000",2651.0],["9:30",2649.0]])");
    TJson appended = J(R"(["x"])");
    list.ToChartJA(appended);
    // The array form appends to what is already there: one old element and three points. A null
    // value is left null and is not turned into an array.
    EXPECT_EQ(appended.size(), 4u);
    TJson none;
    list.ToChartJA(none);
    EXPECT_TRUE(none.is_null());

    list.ProcessItemChange(icAdd, J(R"(["9:31",0])"), "");  // stored but not valid
    EXPECT_EQ(list.Count(), 4);
    // The last point now has the value 0 and is not valid, so the time text is empty, while
    // LastestData still hands out that point.
    EXPECT_EQ(list.LastestTimeText(), "");
    EXPECT_EQ(list.LastestData().T, "9:31");
    list.SetLastDayTextForLocal("20240305");
    EXPECT_EQ(list.LastDayTextForLocal(), "20240305");
}

TEST_F(ListOps, InvestorChartSeries) {
    TIndexSPMChartItems list(232, "국내수급차트(324020)-코스피", imKOSPI);
    list.FromJA(J(R"([["09:32",4,5,6],["09:31",1,-2,3]])"));
    list.SortEx();
    // Each series pairs the time, without its colon, with one of the values: isFore takes the
    // first, isAnt the second, isGigwan the third. The remaining two still give a point for each
    // time, with the value 0.
    EXPECT_EQ(JsonToText(list.ToChartJA(isFore)), R"([["0931",1],["0932",4]])");
    EXPECT_EQ(JsonToText(list.ToChartJA(isAnt)), R"([["0931",-2],["0932",5]])");
    EXPECT_EQ(JsonToText(list.ToChartJA(isGigwan)), R"([["0931",3],["0932",6]])");
    EXPECT_EQ(JsonToText(list.ToChartJA(isSec)), R"([["0931",0],["0932",0]])");
    EXPECT_EQ(JsonToText(list.ToChartJA(isBi)), R"([["0931",0],["0932",0]])");
}

TEST_F(ListOps, KeywordFilterNamesAndChannels) {
    TKWFilterItems filters;
    filters.FromJA(J(R"([["7",12,"골든크로스"]])"));
    EXPECT_EQ(filters.FilterName("7", 12), "골든크로스");
    EXPECT_EQ(filters.FilterName("7", 13), "");
    EXPECT_EQ(filters.FilterName("8", 12), "");

    EXPECT_EQ(TKWFilterStockItems::ChannelName("7", 12), "ruri/7/12");
    // A slash at the end of the id is not doubled. An empty id keeps its place, which gives two
    // slashes in a row on the next line.
    EXPECT_EQ(TKWFilterStockItems::ChannelName("7/", 12), "ruri/7/12");
    EXPECT_EQ(TKWFilterStockItems::ChannelName("", 3), "ruri//3");
    // A bool as second argument selects a different overload from a number, so the argument's type
    // decides the form of the name.
    EXPECT_EQ(TKWFilterStockItems::ChannelName("7", true), "ruri/7/#");
    EXPECT_EQ(TKWFilterStockItems::ChannelName("7", false), "ruri/7");
    EXPECT_EQ(TKWFilterStockItems::ChannelName(J(R"(["9",4,"A",0,0])")), "ruri/9/4");
    // Here a short array does not throw; it gives the same name as an empty id with filter 0.
    EXPECT_EQ(TKWFilterStockItems::ChannelName(J(R"(["9",4])")), "ruri//0");
    EXPECT_EQ(TKWFilterStockItems::ItemKey("7", 12, "005930"), "7|12|005930|");
}

TEST_F(ListOps, HitsIndexAndDelayedRemovals) {
    TKWFilterStockItems list;
    list.FromJA(J(R"([["7",12,"A",45356.5,100],["7",12,"B",45356.5,200],["8",1,"A",45356.5,300]])"));
    EXPECT_TRUE(list.ExistsEx("7", 12, "B"));
    // Reads the stock codes through IterExp, that is from the index and not from the list, so the
    // checks below notice when the two disagree.
    auto codes = [&list](const std::string& AExpId) {
        Strings out;
        list.IterExp(AExpId, [&out](const TKWFilterStockItems::TItemList& AList) {
            for (const auto& item : AList) out.push_back(item->Data().StockCode);
        });
        return out;
    };
    EXPECT_EQ(codes("7"), (Strings{"A", "B"}));
    EXPECT_EQ(codes("8"), Strings{"A"});
    EXPECT_EQ(codes("9"), Strings{});

    // A change message of an added hit comes before the hit enters the index.
    Strings seenInIndex;
    // The handler looks into the index while the add is being announced, which records what a
    // subscriber would find at that moment. It is reset before the later changes so that it does
    // not run for them.
    auto sub = Subscribe<TMsgCustomItemChange>([&](const void*, const TMsgCustomItemChange& m) {
        if (m.ChangeType == icAdd) seenInIndex = codes("7");
    });
    list.ProcessItemChange(icAdd, J(R"(["7",13,"C",45356.5,100])"), "");
    EXPECT_EQ(seenInIndex, (Strings{"A", "B"}));
    EXPECT_EQ(codes("7"), (Strings{"A", "B", "C"}));
    sub.Reset();

    list.ProcessItemChange(icRemove, J(R"(["7",12,"A",45356.5,100])"), "7|12|A|");
    EXPECT_EQ(codes("7"), (Strings{"B", "C"}));
    EXPECT_EQ(JsonToText(TKWFilterStockItems::ListToJA({list.Item("7|12|B|")})),
              R"([["7",12,"B",45356.5,200]])");

    // The register of pending removals.
    TKWFilterStockData b = list.Item("7|12|B|")->Data();
    list.AddDelayRemove(b);
    // AddDelayRemove also writes the current time into the record passed to it, not just into its
    // register.
    EXPECT_EQ(b.LocalTimeForDelete, Clock.Now());
    Clock.AdvanceMs(5000);
    list.AddDelayRemove(b);
    TKWFilterStockData other = b;
    other.StockCode = "Q";
    // The record is a copy of b and carries its stamp. The call clears that stamp in the caller's
    // record even though the register has no such entry.
    list.RemoveDelayRemove(other);  // not registered: nothing changes in the register
    EXPECT_EQ(other.LocalTimeForDelete, 0.0);
    std::vector<TDateTime> stamps;
    list.IterateDelayRemove([&](const TKWFilterStockData& d) { stamps.push_back(d.LocalTimeForDelete); });
    // Registering the same hit again replaced the first entry: there is one stamp, and it is the
    // time after the 5000 ms step.
    EXPECT_EQ(stamps, std::vector<TDateTime>{Clock.Now()});
    // Removing the hit also drops its pending entry.
    list.ProcessItemChange(icRemove, J(R"(["7",12,"B",0,0])"), "7|12|B|");
    stamps.clear();
    list.IterateDelayRemove([&](const TKWFilterStockData& d) { stamps.push_back(d.LocalTimeForDelete); });
    EXPECT_TRUE(stamps.empty());
    EXPECT_EQ(codes("7"), Strings{"C"});

    // An update that differs only in the pending stamp is the same hit state.
    listtest::ListMessages msgs(242);
    TKWFilterStockData c = list.Item("7|13|C|")->Data();
    c.SetLocalTimeForDelete(123);
    list.AddOrUpdate(c);
    EXPECT_EQ(msgs.Take(), Strings{});
}

TEST_F(ListOps, HitsClearedWithoutReportsLeaveTheIndex) {
    TKWFilterStockItems list;
    list.FromJA(J(R"([["7",12,"A",45356.5,100]])"));
    list.Clear(true);  // no reports: the index is not told
    // Starts at 1 so that 0 proves the callback ran and received an empty list; a callback that
    // was not called would leave the 1.
    size_t handedOut = 1;
    list.IterExp("7", [&](const TKWFilterStockItems::TItemList& AList) { handedOut = AList.size(); });
    EXPECT_EQ(handedOut, 0u);
}

TEST_F(ListOps, HitsWithoutPriceAskForTheClosePrice) {
    TKWFilterStockItems list;
    listtest::ListMessages msgs(242);
    std::string asked;
    const TJson noPrice = J(R"(["7",12,"005930",45356.5,0])");
    // The callback may fill in the missing price through its reference parameter. When it leaves
    // 0, the hit is dropped without a message, and a null callback has the same effect.
    list.ProcessItemChangeEx(icAdd, noPrice, "", [&](const std::string& ACode, int32_t& APrice) {
        asked = ACode;
        APrice = 0;
    });
    EXPECT_EQ(asked, "005930");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(msgs.Take(), Strings{});
    list.ProcessItemChangeEx(icAdd, noPrice, "", nullptr);
    EXPECT_EQ(list.Count(), 0);

    list.ProcessItemChangeEx(icAdd, noPrice, "", [](const std::string&, int32_t& APrice) { APrice = 10000; });
    // ASSERT stops the test here if nothing was stored, because the next line dereferences the
    // item.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item("7|12|005930|")->Data().SignalPrice, 10000);
    EXPECT_EQ(msgs.Take(), Strings{"add:7|12|005930|"});

    // A price in the array is taken as it is; a removal goes by the item id.
    int calls = 0;
    // Would store the price 1 if it were called, so both the counter and the price of 12000 below
    // show that it was not.
    auto count = [&](const std::string&, int32_t& APrice) {
        ++calls;
        APrice = 1;
    };
    list.ProcessItemChangeEx(icUpdate, J(R"(["7",12,"005930",45356.5,12000])"), "", count);
    EXPECT_EQ(list.Item("7|12|005930|")->Data().SignalPrice, 12000);
    // The price is 0 again, but a removal needs no price, so the callback is not asked and the
    // item id decides what goes.
    list.ProcessItemChangeEx(icRemove, J(R"(["7",12,"005930",45356.5,0])"), "7|12|005930|", count);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(list.Count(), 0);
}
