/*
 * Exercises the six new-high price lists and the stored company results. Rows go in as JSON arrays
 * or finance records, and the tests read them back through lookups, membership questions and
 * sliding windows. A message recorder turns change messages into short texts, so the tests can
 * also check which changes are announced and in what order. Each fixture supplies a temporary base
 * directory, which the expected file names are built on, and a fake clock.
 */
#include <gtest/gtest.h>

#include "datastore/CorpPerfItems.h"
#include "datastore/HPriceItems.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

// Gives "data id:change ordinal:item key". The expected texts below rest on the ordinals 0 for an
// add, 1 for an update and 2 for a removal, so "116:2:000003" says that 000003 left list 116.
std::string ChangeText(const TMsgCustomItemChange& M) {
    return std::to_string(M.DataId) + ":" + std::to_string(Ord(M.ChangeType)) + ":" + M.ItemId;
}

class NewHighs : public ::testing::Test {
  protected:
    testkit::TempBaseDir Base;
    testkit::FakeClock Clock;
};

class CompanyResults : public ::testing::Test {
  protected:
    testkit::TempBaseDir Base;
    testkit::FakeClock Clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
};

// Ten periods, the first ANamed of them with data, in the order given.
TFinanceData Results(const std::vector<std::string>& ADates, double ASales, double ABizProfit) {
    TFinanceData data;
    data.PeriodType = TFinanceDataPeriodType::ftYear;
    for (size_t i = 0; i < ADates.size(); ++i) {
        // The date's position picks the slot, so a caller may pass ten dates at most. Slots past
        // the last date keep their defaults.
        TFinanceDataDetail& d = data.Values[i];
        d.Idx = static_cast<int32_t>(i);
        d.DateText = ADates[i];
        d.SalesAmt = ASales;
        d.BizProfit = ABizProfit;
        // Half the business profit gives the two margins different expected values: with sales of
        // 200 and a profit of 30 they are 15 and 7.5 percent.
        d.NetProfit = ABizProfit / 2;
        // A trailing E in the date text, as in "2023/09E", is what marks a period as a forecast
        // here.
        d.IsForecast = ADates[i].find('E') != std::string::npos;
    }
    return data;
}

}  // namespace

TEST_F(NewHighs, TheSixListsByPeriodTypeAndDataId) {
    using P = THPricePeriodType;
    using T = THPriceType;
    // The last two rows cast numbers outside the named periods and types. Such a pair must give
    // the id -1, an empty name and no list.
    struct Case {
        P Period;
        T Type;
        int DataId;
        const char* Name;
    } cases[] = {
        {P::hpW26, T::htHighest, 110, "26주 신고가"},
        {P::hpW26, T::htHighestNear, 111, "26주 신고가 임박"},
        {P::hpW52, T::htHighest, 114, "52주 신고가"},
        {P::hpW52, T::htHighestNear, 115, "52주 신고가 임박"},
        {P::hpW260, T::htHighest, 116, "260주 신고가"},
        {P::hpW260, T::htHighestNear, 117, "260주 신고가 임박"},
        {static_cast<P>(3), T::htHighest, -1, ""},
        {P::hpW52, static_cast<T>(2), -1, ""},
    };
    THPriceItemsCore core;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.DataId);
        EXPECT_EQ(THPriceItemsCore::GetDataId(c.Period, c.Type), c.DataId);
        EXPECT_EQ(THPriceItemsCore::GetDataName(c.Period, c.Type), c.Name);
        const auto byKind = core.Items(c.Period, c.Type);
        // Both lookups must lead to the same list object, not to two equal ones. For the id -1
        // both must come back empty.
        EXPECT_EQ(byKind, core.Items(c.DataId));
        if (c.DataId < 0) {
            EXPECT_FALSE(byKind);
            continue;
        }
        ASSERT_TRUE(byKind);
        EXPECT_EQ(byKind->DataId(), c.DataId);
        EXPECT_EQ(byKind->DataName(), c.Name);
        EXPECT_EQ(byKind->HPricePeriodType(), c.Period);
        EXPECT_EQ(byKind->HPriceType(), c.Type);
        EXPECT_EQ(byKind->FileName(), Base.File("data/" + std::to_string(c.DataId) + ".json"));
    }
    // 112 and 113 fall in the gap between the 26-week ids (110, 111) and the 52-week ids (114,
    // 115), so a lookup by number must not treat 110 to 117 as one unbroken range.
    EXPECT_FALSE(core.Items(112));
    EXPECT_FALSE(core.Items(113));
    std::vector<int> order;
    // The walk runs in ascending data id, which here also means shorter periods first and the
    // highs before the near highs of each period.
    core.Iterate([&](const THPriceItemsCore::TItemsPtr& AItems) { order.push_back(AItems->DataId()); });
    EXPECT_EQ(order, (std::vector<int>{110, 111, 114, 115, 116, 117}));
    EXPECT_EQ(HPriceTypeText(T::htHighest), "신고가");
    EXPECT_EQ(HPriceTypeText(T::htHighestNear), "임박");
}

TEST_F(NewHighs, MembershipAnswers) {
    THPriceItemsCore core;
    // Wraps each code in an array of its own, since a list element is itself an array: two codes
    // become [["000001"],["000002"]]. The looked-up list is used without a check, so the id must
    // be one of the six.
    const auto fill = [&](int ADataId, std::vector<std::string> ACodes) {
        TJson ja = TJson::array();
        for (const auto& code : ACodes) ja.push_back(TJson::array({code}));
        core.Items(ADataId)->FromJA(ja);
    };
    fill(110, {"000001", "000002", "000003"});
    fill(114, {"000001", "000002", "000003"});
    fill(116, {"000001", "000003"});
    fill(117, {"000004"});
    struct Case {
        const char* Code;
        bool AllHighest, AllNear, W260Highest, W260Near, W260;
    } cases[] = {
        {"000001", true, false, true, false, true},     // in every period at a new high
        {"000002", false, false, false, false, false},  // 26 and 52 weeks, not 260
        {"000004", false, false, false, true, true},    // only near a 260-week high
        {"000005", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        // AllExists asks for the code in the lists of all three periods for one type. 000002 is in
        // 110 and 114 but not in 116, so the answer is false.
        EXPECT_EQ(core.AllExists(c.Code, THPriceType::htHighest), c.AllHighest);
        EXPECT_EQ(core.AllExists(c.Code, THPriceType::htHighestNear), c.AllNear);
        EXPECT_EQ(core.ExistsW260(c.Code, THPriceType::htHighest), c.W260Highest);
        EXPECT_EQ(core.ExistsW260(c.Code, THPriceType::htHighestNear), c.W260Near);
        // Without a type, either 260-week list is enough: 000004 is in 117 only and still counts.
        EXPECT_EQ(core.ExistsW260(c.Code), c.W260);
    }

    // Keys are exact: codes that differ only in case are two elements.
    fill(111, {"a00001", "A00001"});
    EXPECT_EQ(core.Items(111)->Count(), 2);

    // Recording starts after the lists are filled, so the additions made by fill do not show up in
    // the expected texts.
    testkit::MessageRecorder rec;
    rec.Watch<TMsgCustomItemChange>(ChangeText);
    core.ProcessItemChange(115, icAdd, TJson::array({"000009"}), "000009");
    core.ProcessItemChange(112, icAdd, TJson::array({"000009"}), "000009");  // no list: nothing
    // A removal needs only the key in the last argument; the item array may be empty.
    core.ProcessItemChange(116, icRemove, TJson::array(), "000003");
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"115:0:000009", "116:2:000003"}));

    rec.Clear();
    core.Clear();
    // The eleven are 3 in list 110, 2 in 111, 3 in 114, 1 in 115, 1 in 116 (000003 was removed
    // above) and 1 in 117.
    EXPECT_EQ(rec.Count(), 11u);  // every element's removal is reported
    core.Iterate([](const THPriceItemsCore::TItemsPtr& AItems) { EXPECT_EQ(AItems->Count(), 0); });
}

TEST_F(CompanyResults, AddOrUpdateWorksOutTheResultsFirst) {
    TCorpPerfItems items(TCorpPerfDataType::cfQuarter);
    EXPECT_EQ(items.DataId(), 40);
    EXPECT_EQ(items.DataName(), "기업실적(분기)");
    EXPECT_EQ(items.FileName(), Base.File("data/40.json"));
    EXPECT_EQ(CorpPerfItemsYear().DataId(), 39);
    EXPECT_EQ(CorpPerfItemsYear().DataName(), "기업실적(연간)");

    testkit::MessageRecorder rec;
    rec.Watch<TMsgCustomItemChange>(ChangeText);
    // handed over oldest first and without margins
    const TFinanceData raw = Results({"2023/03", "2023/06", "2023/09E"}, 200, 30);
    bool changed = false;
    items.TryAddOrUpdate("005930", raw, changed);
    EXPECT_TRUE(changed);
    const auto item = items.Item(std::string("005930"));
    ASSERT_TRUE(item);
    const TFinanceData& stored = item->Data().FFinanceData;
    // Storing turns the order round, so the newest period comes first and 2023/03 ends up in slot
    // 2. The margins are worked out on the way in: 30 / 200 is 15 percent and 15 / 200 is 7.5
    // percent.
    EXPECT_EQ(stored.Values[0].DateText, "2023/09E");
    EXPECT_DOUBLE_EQ(stored.Values[0].BizProfitPercnt, 15);
    EXPECT_DOUBLE_EQ(stored.Values[2].NetProfitPercnt, 7.5);
    EXPECT_EQ(items.GetLastestDetail("005930").DateText, "2023/09E");
    // The issued variant passes over forecasts, so it gives 2023/06 where the plain one gives
    // 2023/09E. For an unknown code both return a blank detail instead of failing.
    EXPECT_EQ(items.GetLastestIssuedDetail("005930").DateText, "2023/06");
    EXPECT_EQ(items.GetLastestDetail("000000").DateText, "");
    EXPECT_EQ(items.GetLastestIssuedDetail("000000").SalesAmt, 0);

    // The flag still holds true from the first call, so this also shows that the call writes false
    // itself. The raw input differs from the stored form in order and margins, yet must count as
    // unchanged.
    items.TryAddOrUpdate("005930", raw, changed);  // the same results again
    EXPECT_FALSE(changed);
    items.TryAddOrUpdate("005930", Results({"2023/03", "2023/06", "2023/09E"}, 300, 30), changed);
    EXPECT_TRUE(changed);
    // Three calls leave two messages, because the repeat with equal results announces nothing.
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"40:0:005930", "40:1:005930"}));

    // The item array [code, finance array] goes both ways.
    const TJson ja = items.ItemToJA(item->Data());
    ASSERT_EQ(ja.size(), 2u);
    EXPECT_EQ(ja[0], "005930");
    const TCorpPerfData back = items.ItemFromJA(ja);
    EXPECT_EQ(back.FStockCode, "005930");
    EXPECT_TRUE(back.FFinanceData.IsSame(item->Data().FFinanceData));
    // An array too short to hold the finance part gives blank data, while a second element of the
    // wrong kind throws.
    EXPECT_EQ(items.ItemFromJA(TJson::array({"005930"})).FStockCode, "");
    EXPECT_THROW(items.ItemFromJA(TJson::array({"005930", 5})), EJsonConversion);
}

// Iterate hands neighbouring periods to the callback, from one to four at a time. A window of w
// periods fits 10 - w + 1 times, so a window of 4 gives 7 calls unless the callback stops it
// earlier.
TEST_F(CompanyResults, WindowsSlideOverTheTenPeriods) {
    TCorpPerfData data;
    data.FStockCode = "005930";
    // Each period carries its own position, so the first and last Idx a callback sees tell exactly
    // which window it was given.
    for (int i = 0; i < 10; ++i) data.FFinanceData.Values[static_cast<size_t>(i)].Idx = i;

    struct Call {
        int Index, Count, First, Last;
        bool operator==(const Call&) const = default;
    };
    struct Case {
        int Window;
        int StopAfter;  // 0: never
        size_t Calls;
    } cases[] = {{1, 0, 10}, {2, 0, 9}, {3, 0, 8}, {4, 0, 7}, {4, 1, 1}, {2, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Window) + "/" + std::to_string(c.StopAfter));
        std::vector<Call> calls;
        const auto note = [&](int AIndex, int ACount, const TFinanceDataDetail& AFirst,
                              const TFinanceDataDetail& ALast, bool& AStop) {
            calls.push_back({AIndex, ACount, AFirst.Idx, ALast.Idx});
            // The stop flag is checked after the call that sets it: with StopAfter 3, the third
            // window is still delivered and a fourth is not.
            AStop = c.StopAfter > 0 && static_cast<int>(calls.size()) == c.StopAfter;
        };
        using D = TFinanceDataDetail;
        const TFinanceData& f = data.FFinanceData;
        switch (c.Window) {
            case 1:
                // Naming the callback type selects the Iterate overload, and with it the window
                // width. The address check shows that the callback gets the caller's own data and
                // not a copy.
                data.Iterate(TCorpPerfData::TIter([&](const TFinanceData& A, D d1, int i, int n, bool& s) {
                    EXPECT_EQ(&A, &f);
                    note(i, n, d1, d1, s);
                }));
                break;
            case 2:
                data.Iterate(TCorpPerfData::TIterEx2(
                    [&](const TFinanceData&, D d1, D d2, int i, int n, bool& s) { note(i, n, d1, d2, s); }));
                break;
            case 3:
                data.Iterate(TCorpPerfData::TIterEx3([&](const TFinanceData&, D d1, D, D d3, int i, int n,
                                                         bool& s) { note(i, n, d1, d3, s); }));
                break;
            case 4:
                data.Iterate(TCorpPerfData::TIterEx4([&](const TFinanceData&, D d1, D, D, D d4, int i, int n,
                                                         bool& s) { note(i, n, d1, d4, s); }));
                break;
        }
        ASSERT_EQ(calls.size(), c.Calls);
        for (size_t k = 0; k < calls.size(); ++k) {
            const int i = static_cast<int>(k);
            // The count passed stays 10 whatever the width. For a window of 3, the last call has
            // index 7 and covers periods 7 to 9.
            EXPECT_EQ(calls[k], (Call{i, 10, i, i + c.Window - 1}));
        }
    }
    data.Iterate(TCorpPerfData::TIter());  // no callback: nothing
}
