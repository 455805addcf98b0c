/*
 * Checks the captions of the filter, exit, exclude and white-list sets, the five-integer verdict
 * that carries those sets, the two records that pair a verdict with a stock code, and the two
 * signal lists built on the records. A verdict reading marks whether it changed anything, and the
 * lists turn such differences into messages. The list tests feed an array, drain the recorder with
 * Take and compare messages with the stored JSON, so each step depends on the state the previous
 * one left.
 */
#include <gtest/gtest.h>

#include "DataSetTestKit.h"
#include "datastore/LogicItems.h"
#include "kit/Kit.h"

using namespace varnok;
using namespace varnok::datasettest;

namespace {

using testkit::J;

using VPMessages = OwnMessages<TMsgVPLogicItemChange, TMsgVPLogicItemsLoaded, TMsgVPLogicItemsBeginUpdate,
                               TMsgVPLogicItemsEndUpdate>;
using SPMessages = OwnMessages<TMsgSPLogicItemChange, TMsgSPLogicItemsLoaded, TMsgSPLogicItemsBeginUpdate,
                               TMsgSPLogicItemsEndUpdate>;

// A supply/demand entry of a stock with a foreign net buying figure and a verdict mask.
std::string SPEntry(const std::string& ACode, int AForeign, int AFilterMask) {
    // The code goes in twice, once as the key and once inside the supply/demand array, and it is
    // not escaped. SPEntry("005930", 10, 5) gives
    // ["005930",["005930",45356,0,10,20,30,40],[5,0,0,0,1]], so the mask is the first verdict
    // integer and the entry is visible.
    return R"([")" + ACode + R"(",[")" + ACode + R"(",45356,0,)" + std::to_string(AForeign) +
           R"(,20,30,40],[)" + std::to_string(AFilterMask) + ",0,0,0,1]]";
}

}  // namespace

// --- captions ---

TEST(LogicTypesTest, SetCaptionsInOrdinalOrder) {
    using F = TFilterType;
    using C = TCondExitType;
    using E = TExcludeType;
    using W = TWhiteListType;
    // Text is computed while the table is being built, before the loop sets its trace, so the
    // trace covers the comparison and not the conversion.
    struct Case {
        const char* Name;
        std::string Text;
        const char* Expected;
    };
    // A mask bit stands for the member with that ordinal: mask 3 sets bits 0 and 1, ltNone without
    // a caption and ltLogic0, which leaves 급소0. Reserved white-list members have an empty caption,
    // and the bar is added once the text is no longer empty. They therefore vanish at the start
    // but leave one bar each after a real caption.
    const Case cases[] = {
        {"filter: none has no caption", FilterTypesToText({F::ltNone, F::ltLogic1, F::ltLogic5_26}),
         "급소1|급소5_26"},
        {"filter: from mask 3", FilterTypesToText(TFilterTypes::FromMask(3)), "급소0"},
        {"filter: all", FilterTypesToText(TFilterTypes::FromMask(0x1FF)),
         "급소0|급소1|급소2|급소3|급소4|급소5_26|급소5_52|급소6"},
        {"filter: bits without member", FilterTypesToText(TFilterTypes::FromMask(0xFE00)), ""},
        {"filter: empty", FilterTypesToText({}), ""},
        {"exits", CondExitTypesToText({C::ceLogic8, C::ceLogic1, C::ceLogic5_52}), "급소1|급소5_52|급소8"},
        {"exclude", ExcludeTypesToText({E::etFKAmt, E::etMinChangeRatePercnt}), "외기수급|등락률>0"},
        {"exclude: none after a caption",
         ExcludeTypesToText({E::etWarn, E::etMaxChangeRatePercnt, E::etNone}), "상태|등락률<10"},
        {"exclude: every caption", ExcludeTypesToText(TExcludeTypes::FromMask(0x7FE)),
         "상태|검색|양봉|순매수|시총|연속적자|블랙리스트|외기수급|등락률<10|등락률>0"},
        {"white list: lone bar", WhiteListTypesToText({W::wlIgnoreConsecutiveLoss, W::wlReserved1}),
         "연속적자|"},
        {"white list: reserved only", WhiteListTypesToText({W::wlReserved1, W::wlReserved8}), ""},
        {"white list: reserved after caption twice",
         WhiteListTypesToText({W::wlIgnoreConsecutiveLoss, W::wlReserved2, W::wlReserved8}), "연속적자||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Text, c.Expected);
    }
}

// --- the verdict ---

TEST(LogicTypesTest, VerdictReadingMarksChanges) {
    TLogicResult r;
    // The positions are filter, exclude, exit and white-list masks, then the visible flag. 1026 is
    // 1024 + 2, so bits 10 and 1 are set in the exclude mask, and 256 is bit 8 of the exit mask.
    r.FromJA(J("[3,1026,256,1,1]"));
    EXPECT_TRUE(r.FIsChanged);
    EXPECT_TRUE(r.FFilterTypes.Contains(TFilterType::ltLogic0));
    EXPECT_TRUE(r.FExcludeTypes.Contains(TExcludeType::etMinChangeRatePercnt));
    EXPECT_TRUE(r.FCondExitTypes.Contains(TCondExitType::ceLogic8));
    EXPECT_EQ(r.FWhiteListTypes, TWhiteListTypes{TWhiteListType::wlIgnoreConsecutiveLoss});
    EXPECT_TRUE(r.FIsVisible);
    EXPECT_EQ(r.ToJson(), "[3,1026,256,1,1]");

    // The mark describes the latest reading alone: an equal array sets it back to false and does
    // not keep the earlier true.
    r.FromJA(J("[3,1026,256,1,1]"));
    EXPECT_FALSE(r.FIsChanged);  // the same array again
    r.FromJA(J("[3,1026,256,1,0]"));
    EXPECT_TRUE(r.FIsChanged);  // only the visible flag
    // The reading before left the mark true. Clearing it by hand lets the check below show that a
    // short array does not set it.
    r.FIsChanged = false;
    r.FromJA(J("[7,0,0,0]"));
    EXPECT_EQ(r.ToJson(), "[3,1026,256,1,0]");  // four integers leave it as it was
    EXPECT_FALSE(r.FIsChanged);

    // masks keep 16 bits, the visible flag 8
    r.FromJA(J("[65539,0,0,0,256]"));
    // 65539 is 65536 + 3, so 3 remains in 16 bits, and 256 in 8 bits becomes 0, which hides the
    // entry.
    EXPECT_EQ(r.ToJson(), "[3,0,0,0,0]");

    TLogicResult a, b;
    a.FromJA(J("[3,0,0,0,1]"));
    b = a;
    // The two marks are made to differ on purpose: IsSame compares the content of the verdicts and
    // must ignore how they were read.
    b.FIsChanged = !a.FIsChanged;
    EXPECT_TRUE(a.IsSame(b));
    b.FWhiteListTypes.Include(TWhiteListType::wlReserved3);
    EXPECT_FALSE(a.IsSame(b));
}

TEST(LogicItemsRecordsTest, EntriesReadFromTheResetRecord) {
    TVPLogicData vp;
    ASSERT_TRUE(vp.FromJA(J(R"(["005930",[3,0,0,0,1]])")));
    EXPECT_EQ(vp.FStockCode, "005930");
    EXPECT_EQ(vp.FLogicResult.FFilterTypes, (TFilterTypes{TFilterType::ltNone, TFilterType::ltLogic0}));
    EXPECT_TRUE(vp.FLogicResult.FIsVisible);
    EXPECT_TRUE(vp.FLogicResult.FExcludeTypes.Empty());
    EXPECT_EQ(FilterTypesToText(vp.FLogicResult.FFilterTypes), "급소0");
    EXPECT_EQ(vp.ToJson(), R"(["005930",[3,0,0,0,1]])");

    // a verdict of four integers gives the empty verdict of the fresh record, not the one before
    vp.FDeleteTimeStamp = 45000;
    ASSERT_TRUE(vp.FromJA(J(R"(["000660",[1,2,3,4]])")));
    EXPECT_EQ(vp.ToJson(), R"(["000660",[0,0,0,0,0]])");
    // The stamp set by hand before the reading is gone too, so the reset covers the whole record
    // and not just the verdict.
    EXPECT_EQ(vp.FDeleteTimeStamp, 0);
    // An entry without its second element is reported by the return value, while an element of the
    // wrong kind raises, as checked further down.
    EXPECT_FALSE(vp.FromJA(J(R"(["000660"])")));

    TSPLogicData sp;
    ASSERT_TRUE(sp.FromJA(J(SPEntry("005930", 10, 5))));
    EXPECT_EQ(sp.FSPData.S, "005930");
    EXPECT_EQ(sp.FSPData.F, 10);
    EXPECT_EQ(sp.FSPData.K, 20);
    // The third value was 0 in the input and is written as 30, the sum of the foreign figure 10
    // and K 20. It is derived, not copied.
    EXPECT_EQ(sp.ToJson(), R"(["005930",["005930",45356.0,30.0,10.0,20.0,30.0,40.0],[5,0,0,0,1]])");
    // null positions read as empty parts; other kinds raise
    ASSERT_TRUE(sp.FromJA(J(R"(["005930",null,null])")));
    EXPECT_EQ(sp.FSPData.S, "");
    EXPECT_TRUE(sp.FLogicResult.IsSame(TLogicResult()));
    EXPECT_THROW(sp.FromJA(J(R"(["005930",7,[0,0,0,0,1]])")), EJsonConversion);
    EXPECT_THROW(vp.FromJA(J(R"(["005930","x"])")), EJsonConversion);
    // This record needs three elements, code, supply/demand and verdict, so two are refused
    // without an exception.
    EXPECT_FALSE(sp.FromJA(J(R"(["005930",[]])")));

    TSPLogicData other;
    other.FromJA(J(SPEntry("005930", 10, 5)));
    sp.FromJA(J(SPEntry("005930", 10, 5)));
    other.FLogicResult.FIsChanged = !sp.FLogicResult.FIsChanged;
    EXPECT_TRUE(sp.IsSame(other));
    // With the verdicts equal, a difference in one supply/demand figure is enough to make the
    // records differ.
    other.FSPData.M += 1;
    EXPECT_FALSE(sp.IsSame(other));
}

// --- the lists and their own messages ---

TEST(LogicItemsTest, ChartSignalsAnnounceWithTheirOwnMessages) {
    TVPLogicItems list;
    VPMessages msgs;
    DataIdMessages idMsgs;
    // After is the stored JSON expected once the step has run. It also serves as the trace label.
    struct Step {
        std::function<void()> Do;
        Strings Messages;
        const char* After;
    };
    // The steps build on each other and must keep their order. Messages for adds and updates
    // follow the incoming array, while the stored JSON is ordered by code: the second step
    // receives A, C, B and announces C before B, yet stores A, B, C. Single changes and
    // Clear(false) send no begin, loaded or end.
    const Step steps[] = {
        {[&] { list.FromJA(J(R"([["A",[3,0,0,0,1]],["B",[5,0,0,0,1]]])")); },
         {"begin", "add:A", "add:B", "loaded", "end"},
         R"([["A",[3,0,0,0,1]],["B",[5,0,0,0,1]]])"},
        // an unchanged entry is quiet, a changed verdict updates, a missing one goes
        {[&] { list.FromJA(J(R"([["A",[3,0,0,0,1]],["C",[9,0,0,0,0]],["B",[5,0,0,0,0]]])")); },
         {"begin", "add:C", "upd:B", "loaded", "end"},
         R"([["A",[3,0,0,0,1]],["B",[5,0,0,0,0]],["C",[9,0,0,0,0]]])"},
        {[&] { list.FromJA(J(R"([["C",[9,0,0,0,0]],["B",[5,0,0,0,0]]])")); },
         {"begin", "del:A", "loaded", "end"},
         R"([["B",[5,0,0,0,0]],["C",[9,0,0,0,0]]])"},
        // a pushed change and a removal by stock code, whatever the removal's entry holds
        {[&] { list.AddOrUpdate(list.ItemFromJA(J(R"(["B",[5,0,0,1,0]])"))); },
         {"upd:B"},
         R"([["B",[5,0,0,1,0]],["C",[9,0,0,0,0]]])"},
        {[&] { list.ProcessItemChange(icRemove, J("[]"), "C"); }, {"del:C"}, R"([["B",[5,0,0,1,0]]])"},
        {[&] { list.Clear(false); }, {"del:B"}, "[]"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.After);
        step.Do();
        EXPECT_EQ(msgs.Take(), step.Messages);
        EXPECT_EQ(list.ToJson(true), step.After);
    }
    // The lists speak through their own message types, so nothing may have reached the data-id
    // recorder during the steps.
    EXPECT_EQ(idMsgs.Take(), Strings{});
}

TEST(LogicItemsTest, SupplyDemandSignalsCompareTheirSupplyDemandRecord) {
    TSPLogicItems list;
    list.FromJA(J("[" + SPEntry("A", 10, 3) + "," + SPEntry("B", 10, 3) + "]"));
    // Created after the first load, so the adds of A and B are not recorded.
    SPMessages msgs;
    std::shared_ptr<TCustomItem<TSPLogicData>> removed;
    auto keep = Subscribe<TMsgSPLogicItemChange>([&](const void* ASender, const TMsgSPLogicItemChange& m) {
        // The sender arrives as a plain address, so it is compared with the address of the base
        // part that sends, reached through the cast.
        EXPECT_EQ(ASender, static_cast<const TCustomItems<TSPLogicData>*>(&list));
        if (m.ChangeType == icRemove) removed = m.Item;
    });
    // Equal to the stored entry, so no message comes of it. The next line changes the foreign
    // figure from 10 to 11 and gives the one upd:A.
    list.AddOrUpdate(list.ItemFromJA(J(SPEntry("A", 10, 3))));
    list.AddOrUpdate(list.ItemFromJA(J(SPEntry("A", 11, 3))));  // only the supply/demand figure differs
    list.FromJA(J("[" + SPEntry("A", 11, 3) + "]"));
    EXPECT_EQ(msgs.Take(), (Strings{"upd:A", "begin", "del:B", "loaded", "end"}));
    // The subscriber kept the item, and its data must still be readable after the list has dropped
    // it.
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->Data().FStockCode, "B");
    EXPECT_EQ(removed->Data().FSPData.S, "B");

    // entries the list cannot take are skipped, the others applied
    list.FromJA(J("[" + SPEntry("A", 11, 3) + R"(,["C",null],["",["",45356,0,1,1,1,1],[1,0,0,0,1]],)" +
                  SPEntry("D", 1, 1) + "]"));
    // C has two elements instead of three and the other entry has an empty code, so neither is
    // stored. A is unchanged and stays quiet, which leaves add:D.
    EXPECT_EQ(msgs.Take(), (Strings{"begin", "add:D", "loaded", "end"}));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.Exists(std::string()));
    // The same kind of short entry raises when it is converted singly, whereas a whole list skips
    // it.
    EXPECT_THROW(list.ItemFromJA(J(R"(["C",[]])")), EItemArrayRejected);
}
