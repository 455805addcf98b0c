/*
 * Pins how a family of market and company-result records reads and writes positional JSON arrays.
 * The tests feed short, full and damaged arrays to the readers and then look at the fields,
 * because the element count decides which groups of fields are taken, and what was read before an
 * error can stay behind. Written arrays are checked by value, by element kind and by reading them
 * back. Company results take a longer path: entries are read, sorted newest first and then given
 * their rates of change. Some of their properties depend on the current year, so a fake clock is
 * set before those records are filled.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "foundation/DataTypesSP.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/RecordTestUtil.h"
#include "kit/Kit.h"

using namespace varnok;
using recordtest::J;
using recordtest::Kinds;

namespace {

// A whole day number without a time part. The JSON literals below spell it out as 45292, so
// changing this date means changing them too.
const TDateTime kDay = EncodeDateTime(2024, 1, 1);  // 45292

// Builds one period by hand, without going through a reader. Net profit is half the operating
// profit, and the default sales of 1000 make the margin a tenth of the profit: a profit of 100 is
// 10 percent. Margins and rates are not worked out here; a caller that needs them runs ExecCalc on
// the record that holds the entry.
TFinanceDataDetail Entry(const std::string& ADateText, double ABizProfit, double ASales = 1000) {
    TFinanceDataDetail d;
    d.DateText = ADateText;
    d.SalesAmt = ASales;
    d.BizProfit = ABizProfit;
    d.NetProfit = ABizProfit / 2;
    return d;
}

}  // namespace

TEST(SPEnums, DataIdsAndOrdinals) {
    EXPECT_EQ(TopSPTypeToDataId(TTopSPType::tsFK), 30);
    EXPECT_EQ(TopSPTypeToDataId(TTopSPType::tsF), 32);
    EXPECT_EQ(TopSPTypeToDataId(TTopSPType::tsK), 34);
    // Ordinal 7 is outside the type and gets the same id as tsFK, so a forced value still ends in
    // a usable id.
    EXPECT_EQ(TopSPTypeToDataId(static_cast<TTopSPType>(7)), 30);
    // The JSON forms carry these numbers, such as the leading 1 of a company-result array for
    // ftYear, so reordering the members would change what existing arrays mean.
    EXPECT_EQ(EnumFromOrdinal<TFinanceDataPeriodType>(1), TFinanceDataPeriodType::ftYear);
    EXPECT_EQ(EnumFromOrdinal<TFinanceDataPeriodType>(2), TFinanceDataPeriodType::fdQurter);
    EXPECT_EQ(EnumFromOrdinal<TStockScoreType>(3), TStockScoreType::ssTotalChange);
    EXPECT_EQ(EnumFromOrdinal<TStockScoreType>(4), TStockScoreType::ssChart);
}

// ---- TSPData -------------------------------------------------------------------------------------

TEST(SPData, FullFormRoundTripDropsFractionsAndKeepsTheRest) {
    TSPData d;
    d.Clear("005930");
    // The time of day is there to be lost. The writer reduces T to the day, 45292.0, but keeps the
    // fractions of the figures; it is the reader that cuts those.
    d.T = kDay + 0.75;
    d.F = 10.5;
    d.K = -20.25;
    d.M = 3;
    d.R = 4.9;
    const TJson a = d.ToJA();
    // Kinds gives one letter per element: s for text, f for floating point, i for integer, u for
    // unsigned and a for a nested array. It catches a figure that changes its number type while
    // its value still compares equal.
    EXPECT_EQ(Kinds(a), "sffffff");
    // Element 2 is a derived sum, F + K = 10.5 - 20.25 = -9.75. It is the value FK() returns, not
    // a stored field.
    EXPECT_EQ(d.ToJson(), "[\"005930\",45292.0,-9.75,10.5,-20.25,3.0,4.9]");

    // These three fields are not part of the seven-element form. They are filled beforehand to
    // prove that FromJA leaves them as they were instead of clearing the record.
    TSPData back;
    back.FI = 7;
    back.C = 9;
    back.CR = 1.5;
    back.FromJA(a);
    EXPECT_EQ(back.S, "005930");
    EXPECT_EQ(back.T, kDay);
    // Figures are cut toward zero: 10.5 becomes 10, -20.25 becomes -20 and 4.9 becomes 4. Rounding
    // down would give -21 for K.
    EXPECT_EQ(back.F, 10);
    EXPECT_EQ(back.K, -20);
    EXPECT_EQ(back.M, 3);
    EXPECT_EQ(back.R, 4);
    EXPECT_EQ(back.FI, 7);
    EXPECT_EQ(back.C, 9);
    EXPECT_EQ(back.CR, 1.5);
    EXPECT_DOUBLE_EQ(d.FK(), -9.75);
    EXPECT_DOUBLE_EQ(d.A(), -9.75);
}

// The reader takes nothing below six elements, everything but R at six, and R as well from seven
// on. It assigns in order while it reads, so an error leaves the fields before the bad element
// already changed.
TEST(SPData, ReaderCountsAndErrors) {
    struct Case {
        const char* name;
        std::string json;
        bool raises;
        std::string s;
        double f, r;
    };
    // The columns s, f and r are the values expected after the read. "OLD" and 8 are the starting
    // values, so finding them again means that the field was not touched.
    const Case cases[] = {
        {"five: nothing", "[\"A\",45292,0,1,2]", false, "OLD", 8, 8},
        {"six: R kept", "[\"A\",45292,0,1,2,3]", false, "A", 1, 8},
        {"position 2 is never read", "[\"A\",45292,{\"x\":1},1,2,3,4]", false, "A", 1, 4},
        {"amounts beyond 32 bits", "[\"A\",45292,0,6000000000.7,2,3,-7000000000]", false, "A", 6000000000.0,
         -7000000000.0},
        {"numeric texts", "[\"A\",\"45292\",0,\"12\",2,3,\"4.5\"]", false, "A", 12, 4},
        {"bad F raises after S and T", "[\"A\",45292,0,\"x\",2,3]", true, "A", 8, 8},
    };
    for (const auto& c : cases) {
        TSPData d;
        d.Clear("OLD");
        d.F = d.R = 8;
        if (c.raises)
            EXPECT_THROW(d.FromJA(J(c.json)), EJsonConversion) << c.name;
        else
            EXPECT_NO_THROW(d.FromJA(J(c.json))) << c.name;
        EXPECT_EQ(d.S, c.s) << c.name;
        EXPECT_EQ(d.F, c.f) << c.name;
        EXPECT_EQ(d.R, c.r) << c.name;
    }
}

// The simple form has no sum at position 2, so F follows T directly. Sixteen elements bring the
// further figures, C, CH and CR; fifteen are read like six. Five still give S, T, F, K and M, and
// four give nothing.
TEST(SPData, SimpleAndLongForms) {
    TSPData d;
    d.Clear("000660");
    d.T = kDay + 0.5;
    d.F = 1;
    d.K = 2;
    d.M = 3;
    d.R = 4;
    EXPECT_EQ(d.ToSimpleJson(), "[\"000660\",45292.0,1.0,2.0,3.0,4.0]");

    // Sixteen elements, with the date as UTC text: 15:00 on 31 December is midnight of 1 January
    // nine hours ahead, which is kDay. C at 6000000000 does not fit in 32 bits.
    const std::string longForm =
        "[\"000660\",\"2023-12-31T15:00:00.000Z\",1,2,3,4,5,6,7,8,9,10,11,6000000000,-150,-1.25]";
    TSPData l;
    l.FromSimpleJA(J(longForm));
    EXPECT_EQ(l.T, kDay);  // a date-time element, UTC text read into local time
    EXPECT_EQ(l.R, 4);
    EXPECT_EQ(l.FI, 5);
    EXPECT_EQ(l.PR, 11);
    EXPECT_EQ(l.C, 6000000000);
    EXPECT_EQ(l.CH, -150);
    EXPECT_EQ(l.CR, -1.25);

    TSPData shortOne;
    shortOne.FromSimpleJA(J("[\"000660\",45292,1,2,3,4,5,6,7,8,9,10,11,12,13]"));  // 15: first six only
    EXPECT_EQ(shortOne.R, 4);
    EXPECT_EQ(shortOne.FI, 0);
    EXPECT_EQ(shortOne.C, 0);
    shortOne.FromSimpleJA(J("[\"X\",45292,1,2]"));
    EXPECT_EQ(shortOne.S, "000660");
    // Five elements replace S and the first three figures, but R still holds the 4 from the
    // fifteen-element read above.
    shortOne.FromSimpleJA(J("[\"X\",45292,9,9,9]"));
    EXPECT_EQ(shortOne.S, "X");
    EXPECT_EQ(shortOne.R, 4);
}

// IsSame looks at the code and the figures and ignores T, C, CH and CR. The figures are compared
// with a tolerance, so noise from floating-point work does not count as a change.
TEST(SPData, SamenessAndToday) {
    TSPData base;
    base.Clear("A");
    // A large value gives the relative cases a meaning: one part in 10^13 moves it by about
    // 0.0000001 and passes, one part in 10^9 by about 0.001 and counts as a change.
    base.F = 1234567.0;
    base.K = 3;
    base.FI = 4;
    struct Case {
        const char* name;
        std::function<void(TSPData&)> change;
        bool same;
    };
    const Case cases[] = {
        {"close only", [](TSPData& d) { d.C = 5; }, true},
        {"time, change, rate", [](TSPData& d) { d.T = 9, d.CH = 1, d.CR = 2; }, true},
        {"one part in 10^13", [](TSPData& d) { d.F *= 1 + 1e-13; }, true},
        {"one part in 10^9", [](TSPData& d) { d.F *= 1 + 1e-9; }, false},
        {"code", [](TSPData& d) { d.S = "B"; }, false},
        {"further group", [](TSPData& d) { d.PR = 1; }, false},
        {"tiny absolute difference at zero", [](TSPData& d) { d.M = 1e-13; }, true},
    };
    for (const auto& c : cases) {
        TSPData other = base;
        c.change(other);
        EXPECT_EQ(base.IsSame(other), c.same) << c.name;
        // Both methods are asked each time, so they have to stay exact opposites.
        EXPECT_EQ(base.IsChanged(other), !c.same) << c.name;
    }

    testkit::FakeClock clock(EncodeDateTime(2024, 1, 1, 15, 0));
    TSPData t;
    t.Clear("A");
    t.T = EncodeDateTime(2024, 1, 1, 9, 30);
    EXPECT_TRUE(t.IsTodayValid());
    // Only 15 hours and one minute before the clock's time, yet not today: the calendar day
    // decides, not the age of the data.
    t.T = EncodeDateTime(2023, 12, 31, 23, 59);
    EXPECT_FALSE(t.IsTodayValid());
    t.T = kDay;
    // With the right day but no code the record is still refused.
    t.S.clear();
    EXPECT_FALSE(t.IsTodayValid());
}

// ---- TSPSimple, TSPDetail, TJisuSPData -----------------------------------------------------------

TEST(SPSimple, OrderOfTheGroups) {
    TSPSimple s;
    s.FromJA(J("[45292,10,20,30,40]"));
    EXPECT_EQ(s.T, kDay);
    EXPECT_EQ(s.F, 10);
    EXPECT_EQ(s.K, 20);
    EXPECT_EQ(s.M, 30);
    EXPECT_EQ(s.R, 40);
    // The smallest form this reader takes is four elements. T moves on to the next day, which is
    // what the check after the three-element array relies on.
    s.FromJA(J("[45293,1.9,2,3]"));  // four: R kept, fraction dropped
    EXPECT_EQ(s.F, 1);
    EXPECT_EQ(s.R, 40);
    s.FromJA(J("[1,2,3]"));
    EXPECT_EQ(s.T, kDay + 1);

    TSPData d;
    d.Clear("A");
    d.T = kDay + 0.25;
    // M and K are set in another order than they are written. The JSON order is F, K, M, R, so the
    // text below reads 1, 3, 2, 4, and swapping the two in the copy or in the writer would show.
    d.F = 1, d.M = 2, d.K = 3, d.R = 4, d.FI = 5;
    TSPSimple f;
    f.FromSPData(d);
    EXPECT_EQ(f.T, kDay + 0.25);  // the full value
    EXPECT_EQ(f.ToJson(), "[45292.0,1.0,3.0,2.0,4.0]");
    EXPECT_EQ(Kinds(f.ToJA()), "fffff");
    TSPSimple g = f;
    EXPECT_TRUE(f.IsSame(g));
    // The same tiny step passes as equal in TSPData. Here any difference in the stored bits of a
    // figure counts.
    g.R += 1e-13;
    EXPECT_TRUE(f.IsChanged(g));  // exact comparison
    EXPECT_TRUE(f.IsValid());
    f.Clear();
    EXPECT_FALSE(f.IsValid());
}

// Unlike TSPData, this reader clears the record first, so a short or broken array leaves zeros
// instead of old values. Four elements give T, F, K and M, five add R, twenty add the rest up to
// CR and twenty-one add V.
TEST(SPDetail, ClearsAndReadsInGroups) {
    TSPDetail d;
    d.FromJA(J("[45292,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,6000000000,-50,1.5,7000000000]"));
    EXPECT_EQ(d.T, kDay);
    EXPECT_EQ(d.F, 1);
    EXPECT_EQ(d.K, 2);
    EXPECT_EQ(d.M, 3);
    EXPECT_EQ(d.R, 4);
    EXPECT_EQ(d.FI, 5);
    EXPECT_EQ(d.PF, 8);
    EXPECT_EQ(d.EF, 10);
    EXPECT_EQ(d.GV, 14);
    EXPECT_EQ(d.FN, 16);
    EXPECT_EQ(d.C, 6000000000);
    EXPECT_EQ(d.CH, -50);
    EXPECT_EQ(d.CR, 1.5);
    EXPECT_EQ(d.V, 7000000000);
    const TJson a = d.ToJA();
    EXPECT_EQ(Kinds(a), "fffffffffffffffffiifi");
    EXPECT_EQ(a, J("[45292,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,6000000000,-50,1.5,7000000000]"));
    EXPECT_DOUBLE_EQ(d.A(), 3);

    struct Case {
        const char* name;
        std::string json;
        double t, r, fi;
        int64_t c, v;
    };
    // With nineteen elements the further figures stay at zero although most of their values are
    // present; the group comes in as a whole at twenty. In the twenty-element row C is 17 because
    // it sits at index 17.
    const Case cases[] = {
        {"three: cleared", "[45292,1,2]", 0, 0, 0, 0, 0},
        {"four", "[45292,1,2,3]", kDay, 0, 0, 0, 0},
        {"five: only T, F, K, M, R", "[45292,1,2,3,4]", kDay, 4, 0, 0, 0},
        {"nineteen", "[45292,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18]", kDay, 4, 0, 0, 0},
        {"twenty: no volume", "[45292,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19]", kDay, 4, 5, 17, 0},
    };
    for (const auto& c : cases) {
        // Starts from the full record, so a zero in the table proves that the field was cleared
        // and was not just a default.
        TSPDetail k = d;
        k.FromJA(J(c.json));
        EXPECT_EQ(k.T, c.t) << c.name;
        EXPECT_EQ(k.R, c.r) << c.name;
        EXPECT_EQ(k.FI, c.fi) << c.name;
        EXPECT_EQ(k.C, c.c) << c.name;
        EXPECT_EQ(k.V, c.v) << c.name;
    }

    // The closing fields C, CH, CR and V do not take part in IsSame, while a change in FR does.
    TSPDetail other = d;
    other.C = 1, other.CH = 2, other.CR = 3, other.V = 4;
    EXPECT_TRUE(d.IsSame(other));
    other.FR += 1;
    EXPECT_TRUE(d.IsChanged(other));
    EXPECT_THROW(other.FromJA(J("[45292,1,\"x\",3]")), EJsonConversion);
    EXPECT_EQ(other.F, 1);
    EXPECT_EQ(other.FN, 0);  // cleared before reading
}

// The form has eighteen elements: four leading figures, nine integer group figures at indexes 4 to
// 12, and five index figures in floating point. This reader does not clear first, so a shorter
// array updates the leading four and leaves older values in the others.
TEST(JisuSPData, GroupFiguresSurviveAWriteAndARead) {
    TJisuSPData j;
    j.T = kDay;
    j.F = 100, j.K = -200, j.R = 300;
    j.secsun = 5, j.bosun = -6, j.tusun = 7, j.samosun = 8, j.banksun = 9, j.jongsun = 10, j.gisun = 11,
    j.govsun = 12, j.etcsun = 13;
    j.jisujuka = 2650.55, j.debi = -12.5, j.rate = -0.47, j.volume = 450000000, j.money = 9.5e12;
    const TJson a = j.ToJA();
    EXPECT_EQ(Kinds(a), "ffffiiiiiiiiifffff");
    EXPECT_EQ(a[4], 5);
    EXPECT_EQ(a[12], 13);
    TJisuSPData back;
    back.FromJA(a);
    EXPECT_TRUE(back.IsSame(j));
    EXPECT_EQ(back.secsun, 5);
    EXPECT_EQ(back.money, 9.5e12);

    TJisuSPData partial = j;
    partial.FromJA(J("[45293,1.5,2,3,1,1,1,1,1,1,1,1,1,1,1,1,1]"));  // 17: only T, F, K, R
    EXPECT_EQ(partial.T, kDay + 1);
    EXPECT_EQ(partial.F, 1);
    EXPECT_EQ(partial.secsun, 5);
    EXPECT_EQ(partial.money, 9.5e12);
    // Three elements are below the minimum of four, so T keeps the day taken from the array
    // before.
    partial.FromJA(J("[1,2,3]"));
    EXPECT_EQ(partial.T, kDay + 1);
    EXPECT_FALSE(partial.IsSame(j));
    TJisuSPData other = j;
    other.etcsun = 0;
    EXPECT_TRUE(j.IsChanged(other));
    EXPECT_TRUE(j.IsValid());
    other.Clear();
    EXPECT_FALSE(other.IsValid());
}

// A group figure or a date the writer could not write back in a form the reader takes is refused when
// read; every figure and date that is read comes back the same after a write and a read.
TEST(SPData, EdgeFiguresAndDatesAreRefusedOrComeBack) {
    struct Case {
        const char* Element;
        bool Read;
    };
    // Doubles just below 2^63 lie 1024 apart. 2^63 - 1 and 2^63 - 512 both round up to 2^63, which
    // a signed 64-bit integer cannot hold, so they are refused. 2^63 - 513 rounds down to 2^63 -
    // 1024 and passes. On the negative side -2^63 itself still fits.
    const Case cases[] = {
        {R"(["005930",45356,0,9223372036854775807,1,2,3])", false},
        {R"(["005930",45356,0,1,9223372036854775296,2,3])", false},  // 2^63 - 512
        {R"(["005930",45356,0,1,2,3,18446744073709551615])", true},  // an unsigned figure wraps to -1
        {R"(["005930",45356,0,9223372036854775295,1,2,3])", true},   // 2^63 - 513
        {R"(["005930",45356,0,-9223372036854775807,1,2,3])", true},
        {R"(["005930",45356,0,9.2e18,1,2,3])", true},
        // the day of this form is a plain number, kept and written exactly
        {R"(["005930",1e308,0,1,2,3,4])", true},
        {R"(["005930",-1e308,0,1,2,3,4])", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Element);
        TSPData d;
        if (!c.Read) {
            EXPECT_THROW(d.FromJA(J(c.Element)), EJsonConversion);
            continue;
        }
        ASSERT_NO_THROW(d.FromJA(J(c.Element)));
        // Goes through real text, not just the tree in memory, because number formatting is where
        // a large value could change.
        const TJson written = ParseJson(JsonToText(d.ToJA()));
        TSPData back;
        ASSERT_NO_THROW(back.FromJA(written)) << JsonToText(written);
        // Compares the second writing with the first instead of the fields, so a figure altered by
        // reading, such as the wrapped one, still has to be stable from then on.
        EXPECT_EQ(JsonToText(back.ToJA()), JsonToText(written));
    }
}

TEST(JsonDates, OutsideTheCalendarIsRefusedAndNeverWrittenAsAnotherDate) {
    // The readable range ends inside the calendar: day -693593 is 1 January of year 1 and 2958465
    // is 31 December 9999, and both are refused. The first accepted day is -693592, and 2958464.75
    // is still accepted at the upper end.
    for (const double serial : {1e308, -1e308, 2958465.0, 3e6, -693593.0, -1e6}) {
        SCOPED_TRACE(serial);
        EXPECT_THROW(JsonToDateTime(TJson(serial)), EJsonConversion);
        // Whatever the writer produces for such a value, the reader must refuse it too. Otherwise
        // a bad date would come back as a different, plausible one.
        const TJson written = ParseJson(JsonToText(DateTimeToJson(serial)));
        EXPECT_THROW(JsonToDateTime(written), EJsonConversion) << JsonToText(written);
    }
    // Texts are measured by the local day. Nine hours ahead of UTC, the first is midnight on 1
    // January of year 1 and the last is 21:00 on 31 December 9999, so both fall on the refused
    // days.
    for (const char* text :
         {"0000-12-31T15:00:00.000Z", "0001-01-01T00:00:00.000Z", "9999-12-31T12:00:00.000Z"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(JsonToDateTime(TJson(text)), EJsonConversion);
    }
    for (const double serial : {-693592.0, 0.0, 45356.5, 2958464.75}) {
        SCOPED_TRACE(serial);
        EXPECT_DOUBLE_EQ(JsonToDateTime(TJson(serial)), serial);
        // The text form holds milliseconds, so a date may move by up to one of them, 1/86400000 of
        // a day. A plain number has no such loss.
        EXPECT_NEAR(JsonToDateTime(DateTimeToJson(serial)), serial, 1.0 / 86400000);
    }
}

// ---- scores and ratios ---------------------------------------------------------------------------

TEST(StockScoreData, TotalsAreCutNotRounded) {
    struct Case {
        double chart, sp, std;
        double total, change;
    };
    const Case cases[] = {
        {71.38, 60.01, 0, 65.6, 0},                                  // 65.695 cut; no reference score
        {70, 61, 60, 65.5, 5.5},    {71.38, 60.01, 70, 65.6, -4.4},  // toward zero
        {0, 0, 50, 0, 0},                                            // no total
        {-3, 1, 50, -1, 0},
    };
    for (const auto& c : cases) {
        TStockScoreData s;
        s.ChartScore = c.chart;
        s.SPScore = c.sp;
        s.StdScore = c.std;
        EXPECT_DOUBLE_EQ(s.TotalScore(), c.total) << c.chart << "/" << c.sp;
        EXPECT_DOUBLE_EQ(s.ScoreChangeCalc(), c.change) << c.chart << "/" << c.sp << "/" << c.std;
    }

    TStockScoreData s;
    s.FromJA(J("[71.38,60.01,45292,62.5,45291,3.1]"));
    EXPECT_EQ(s.ToJA(), J("[71.38,60.01,45292,62.5,45291,3.1]"));
    EXPECT_EQ(Kinds(s.ToJA()), "ffffff");
    struct Step {
        const char* json;
        double spScore, stdScore, change;
    };
    // StdScore sits at index 3 but is taken only together with its date, from five elements on.
    // That is why four elements leave it at 62.5. ScoreChange needs the sixth.
    const Step steps[] = {
        {"[1]", 60.01, 62.5, 3.1},
        {"[1,2,3,4]", 2, 62.5, 3.1},
        {"[1,2,3,4,5]", 2, 4, 3.1},
        {"[1,2,3,4,5,6]", 2, 4, 6},
    };
    for (const auto& st : steps) {
        TStockScoreData k = s;
        k.FromJA(J(st.json));
        EXPECT_EQ(k.SPScore, st.spScore) << st.json;
        EXPECT_EQ(k.StdScore, st.stdScore) << st.json;
        EXPECT_EQ(k.ScoreChange, st.change) << st.json;
    }
    TStockScoreData other = s;
    EXPECT_TRUE(s.IsSame(other));
    other.StdScoreDate += 1;
    EXPECT_TRUE(s.IsChanged(other));
    EXPECT_THROW(other.FromJA(J("[1,[2]]")), EJsonConversion);
    // The score before the bad element has already been replaced, although the read raised.
    EXPECT_EQ(other.ChartScore, 1);
}

// The full form needs eleven elements and the simple form six; one fewer leaves the record
// unchanged. The two forms order PBR and ROE differently, so neither array can be passed to the
// other reader.
TEST(StockFinanceData, FormsAndSaleAddCut) {
    TStockFinanceData f;
    f.FromJA(J("[1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,1200,12.349]"));
    EXPECT_EQ(f.SPLS, 1.5);
    EXPECT_EQ(f.PBR, 4.5);
    EXPECT_EQ(f.ROE, 5.5);
    EXPECT_EQ(f.SPS, 9.5);
    EXPECT_EQ(f.LoanVol, 1200);
    EXPECT_DOUBLE_EQ(f.SaleAdd, 12.34);
    // SaleAdd is cut to two decimals on both paths: the reader turned 12.349 into 12.34, and the
    // writer turns this directly assigned -7.777 into -7.77.
    f.SaleAdd = -7.777;
    const TJson a = f.ToJA();
    EXPECT_EQ(Kinds(a), "fffffffffif");
    EXPECT_DOUBLE_EQ(a[10].get<double>(), -7.77);
    EXPECT_EQ(f.ToSimpleJson(), "[1.5,2.5,3.5,5.5,4.5,7.5]");  // ROE before PBR

    TStockFinanceData s;
    s.FromSimpleJA(J("[1,2,3,4,5,6]"));
    EXPECT_EQ(s.ROE, 4);
    EXPECT_EQ(s.PBR, 5);
    EXPECT_EQ(s.EPS, 6);
    s.FromSimpleJA(J("[9,9,9,9,9]"));
    EXPECT_EQ(s.SPLS, 1);
    s.FromJA(J("[9,9,9,9,9,9,9,9,9,9]"));  // ten: nothing
    EXPECT_EQ(s.SPLS, 1);

    TStockFinanceData other = f;
    // EPS is compared with a tolerance, but a step of one in LoanVol counts as a change.
    other.EPS *= 1 + 1e-13;
    EXPECT_TRUE(f.IsSame(other));
    other.LoanVol += 1;
    EXPECT_TRUE(f.IsChanged(other));
}

// ---- company results -----------------------------------------------------------------------------

TEST(FinanceDataDetail, ReadingWorksOutTheComputedFields) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0));
    TFinanceDataDetail d;
    d.FromJA(J("[3,\"2023/12\",1000,150,-50,99,12.5,1]"));
    EXPECT_EQ(d.Idx, 3);
    EXPECT_EQ(d.BizProfitPercnt, 15);  // recomputed, not the 99 read
    EXPECT_EQ(d.NetProfitPercnt, -5);
    EXPECT_EQ(d.BizProfitCR, 12.5);
    EXPECT_TRUE(d.IsForecast);
    EXPECT_EQ(d.DateTextFull, "2023/12(E)");
    EXPECT_EQ(d.YearTextFull, "2023(E)");
    EXPECT_TRUE(d.IsLastYear);
    EXPECT_EQ(d.QtIdx, 3);
    EXPECT_EQ(d.ToJson(), "[3,\"2023/12\",1000.0,150.0,-50.0,15.0,12.5,1]");
    EXPECT_EQ(Kinds(d.ToJA()), "isfffffi");

    TFinanceDataDetail m;
    // Five elements are enough. The margins are cut to two decimals: 1000 of 3000 is 33.33 and 1
    // of 3000 is 0.03.
    m.FromJA(J("[0,\"2024/03\",3000,1000,1]"));
    EXPECT_DOUBLE_EQ(m.BizProfitPercnt, 33.33);
    EXPECT_DOUBLE_EQ(m.NetProfitPercnt, 0.03);
    EXPECT_FALSE(m.IsForecast);
    EXPECT_EQ(m.DateTextFull, "2024/03");
    m.FromJA(J("[0,\"x\",1,1]"));  // four: nothing
    EXPECT_EQ(m.DateText, "2024/03");
    m.FromJA(J("[0,\"2024/03\",0,1000,1]"));  // no sales: no margins
    EXPECT_EQ(m.BizProfitPercnt, 0);
    m.FromJA(J("[0,\"2024/03\",1,1,1,1,1,256]"));  // the low byte of 256 is 0
    EXPECT_FALSE(m.IsForecast);
}

// The date text is split at the slash: the left part gives the year, the right part the quarter.
// Months 03, 06, 09 and 12 give QtIdx 0 to 3 and anything else -1. BetweenYears is a distance
// without a sign, so 2030 seen from 2024 is 6, and an empty text gives -1.
TEST(FinanceDataDetail, PeriodPropertiesAgainstAnInjectedToday) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0));
    struct Case {
        std::string text;
        bool thisYear, lastYear;
        int qtIdx;
        bool qt1, qt2, qt3, qt4;
        bool hasDate;
        int between;
    };
    const Case cases[] = {
        {"2023/06", false, true, 1, false, true, false, false, true, 1},
        {"2024/12", true, false, 3, false, false, false, true, true, 0},
        {"2024/03", true, false, 0, true, false, false, false, true, 0},
        {"2022/09", false, false, 2, false, false, true, false, true, 2},
        {"2023", false, true, -1, false, false, false, false, true, 1},
        {"2020/05", false, false, -1, false, false, false, false, true, 4},
        {"2030/12E", false, false, -1, false, false, false, false, true, 6},  // the month text is "12E"
        {"", false, false, -1, false, false, false, false, false, -1},
    };
    for (const auto& c : cases) {
        TFinanceDataDetail d;
        d.DateText = c.text;
        d.UpdateProps();
        EXPECT_EQ(d.IsThisYear, c.thisYear) << c.text;
        EXPECT_EQ(d.IsLastYear, c.lastYear) << c.text;
        EXPECT_EQ(d.QtIdx, c.qtIdx) << c.text;
        EXPECT_EQ(d.IsQt1, c.qt1) << c.text;
        EXPECT_EQ(d.IsQt2, c.qt2) << c.text;
        EXPECT_EQ(d.IsQt3, c.qt3) << c.text;
        EXPECT_EQ(d.IsQt4, c.qt4) << c.text;
        EXPECT_EQ(d.DataDate, 0) << c.text;  // a bare year is no date
        EXPECT_EQ(d.BetweenYears(), c.between) << c.text;
        std::string y, q;
        bool estimated = false;
        EXPECT_EQ(d.GetDateText(y, q, estimated), c.hasDate) << c.text;
        EXPECT_EQ(estimated, c.text.find('E') != std::string::npos) << c.text;
    }
    // the year moves with the clock
    clock.Set(EncodeDateTime(2025, 1, 2));
    TFinanceDataDetail d;
    d.DateText = "2024/06";
    d.UpdateProps();
    EXPECT_TRUE(d.IsLastYear);
    EXPECT_FALSE(d.IsThisYear);

    TFinanceDataDetail dated;
    // DataDate is filled when the part before the slash is a complete date.
    dated.DateText = "2023-12-31/12";
    dated.UpdateProps();
    EXPECT_EQ(dated.DataDate, EncodeDateTime(2023, 12, 31));
    dated.DateText = "abcd/12";
    // BetweenYears parses the text at the time of the call, so it raises here without UpdateProps
    // having run on the new text.
    EXPECT_THROW(dated.BetweenYears(), EConvertError);

    // A valid entry needs a date text and at least one figure other than zero. A loss counts as a
    // figure, so -1 with no sales is valid.
    const std::pair<TFinanceDataDetail, bool> validity[] = {{Entry("2023/12", 0, 0), false},
                                                            {Entry("", 5), false},
                                                            {Entry("2023/12", 0, 1), true},
                                                            {Entry("2023/12", -1, 0), true}};
    for (const auto& [e, valid] : validity) EXPECT_EQ(e.IsValid(), valid) << e.DateText << e.SalesAmt;
    TFinanceDataDetail a = Entry("2023/12", 5), b = a;
    b.BizProfitCR = 9;  // not compared
    EXPECT_TRUE(a.IsSame(b));
    b.Idx = 1;
    EXPECT_TRUE(a.IsChanged(b));
}

namespace {
// An entries array, newest first as given, with the operating profits given.
std::string EntriesJson(const std::vector<double>& AProfits, int AFirstYear = 2024) {
    std::string s = "[1,[";
    for (size_t i = 0; i < AProfits.size(); ++i) {
        if (i) s += ",";
        s += Format("[%d,\"%d/12\",1000,%g,1]",
                    {static_cast<int>(i), AFirstYear - static_cast<int>(i), AProfits[i]});
    }
    return s + "]]";
}
}  // namespace

TEST(FinanceData, ReadsTenEntriesSortedNewestFirst) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0));
    TFinanceData f;
    // The array runs from 2013 down to 2002, but the record has ten slots. Reading stops at 2004,
    // and the last two entries are dropped before any sorting.
    f.FromJA(J(EntriesJson({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2013)));  // newest first, twelve
    EXPECT_EQ(f.PeriodType, TFinanceDataPeriodType::ftYear);
    EXPECT_EQ(f.GetDataCount(), 10);
    EXPECT_EQ(f.Values[0].DateText, "2013/12");  // the ten read were 2013 down to 2004
    EXPECT_EQ(f.Values[9].DateText, "2004/12");
    EXPECT_EQ(f.Values[0].Idx, 0);  // not renumbered by the sort
    EXPECT_TRUE(f.IsValid());

    TFinanceData g;
    g.FromJA(J("[1,[[0,\"2022/12\",1,1,1],[1,\"2024/12\",1,1,1],[2,\"2023/12\",1,1,1]]]"));
    EXPECT_EQ(g.Values[0].DateText, "2024/12");
    EXPECT_EQ(g.Values[1].DateText, "2023/12");
    EXPECT_EQ(g.Values[2].DateText, "2022/12");
    EXPECT_EQ(g.Values[3].DateText, "");
    EXPECT_EQ(g.GetDataCount(), 3);

    const TJson a = g.ToJA();
    EXPECT_EQ(Kinds(a), "ia");
    // The writer fills all ten slots, so three entries become ten elements, with blank entries at
    // the end. The reader has to take those blanks without counting them.
    ASSERT_EQ(a[1].size(), 10u);
    EXPECT_EQ(a[1][9], J("[0,\"\",0.0,0.0,0.0,0.0,0.0,0]"));
    TFinanceData back;
    back.FromJA(a);
    EXPECT_TRUE(back.IsSame(g));
    EXPECT_EQ(back.ToJA(), a);

    TFinanceData odd;
    odd.FromJA(J("[5,[]]"));  // a period type outside the type
    EXPECT_EQ(odd.PeriodType, TFinanceDataPeriodType::fdQurter);
    EXPECT_FALSE(odd.IsValid());
    odd.PeriodType = TFinanceDataPeriodType::ftYear;
    odd.FromJA(J("[1]"));  // short: unchanged
    EXPECT_EQ(odd.PeriodType, TFinanceDataPeriodType::ftYear);
}

TEST(FinanceData, BadEntriesAreLoggedAndABadListRaises) {
    testkit::TempBaseDir base;
    std::vector<std::string> lines;
    // The hook collects each message with its type in front. It holds a reference to the local
    // vector, so it must be taken off before that vector goes out of scope.
    MyDebug().OnLog = [&](const void*, int, const std::string& m, const std::string& t) {
        lines.push_back(t + ">" + m);
    };
    TFinanceData f;
    // The element 7 is not an entry. Reading ends there, so the good entry behind it is lost as
    // well, but the error is logged and does not reach the caller.
    f.FromJA(J("[0,[[0,\"2023/12\",1000,-5,1],[1,\"2024/03\",1000,10,1],7,[3,\"2024/06\",1,1,1]]]"));
    MyDebug().OnLog = nullptr;
    MyLogEx().Flush();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Exception>TFinanceData.FromJA|Exception=", 0), 0u) << lines[0];
    EXPECT_EQ(f.GetDataCount(), 2);  // the two entries before the bad one, sorted and computed
    EXPECT_EQ(f.Values[0].DateText, "2024/03");
    // After sorting, the loss of -5 in 2023/12 is followed by a profit of 10, and the rate carries
    // the marker for a turn from loss to profit.
    EXPECT_EQ(f.Values[0].BizProfitCR, 999999);

    TFinanceData g;
    g.FromJA(J(EntriesJson({1, 2})));
    // A list that is no array is treated more strictly than a bad entry in it: the error is raised
    // and the old entries are already gone.
    EXPECT_THROW(g.FromJA(J("[1,{\"a\":1}]")), EJsonConversion);
    EXPECT_EQ(g.GetDataCount(), 0);  // cleared before element 1 was looked at
    EXPECT_THROW(g.FromJA(J("[\"x\",[]]")), EJsonConversion);
}

TEST(FinanceData, ConsecutiveLossOnTheEntriesAsReceived) {
    struct Case {
        std::vector<double> profits;
        bool loss;
    };
    // At least four valid entries are needed. A profit in first or third place breaks the run, a
    // result of 0 does not, and a profit in fifth place no longer matters.
    const Case cases[] = {
        {{-5, -3, 0, -1, 7}, true}, {{-5, -3, 2, -1}, false},
        {{-5, -3, -1}, false},  // three valid entries never do
        {{-5, -3, -1, -2}, true},   {{1, -3, -1, -2}, false},
    };
    for (const auto& c : cases) {
        TFinanceData f;
        f.FromJA(J(EntriesJson(c.profits)));
        EXPECT_EQ(f.IsIsConsecutiveLoss(), c.loss) << testing::PrintToString(c.profits);
        f.Clear();
        EXPECT_FALSE(f.IsIsConsecutiveLoss());
        EXPECT_EQ(f.PeriodType, TFinanceDataPeriodType::ftYear);  // kept by Clear
    }
    // received oldest first: the check sees them in that order, before the sort
    TFinanceData f;
    f.FromJA(
        J("[0,[[0,\"2021/12\",1,-1,1],[1,\"2022/12\",1,-1,1],[2,\"2023/12\",1,-1,1],[3,\"2024/12\",1,-1,1],"
          "[4,\"2020/12\",1,5,1]]]"));
    EXPECT_TRUE(f.IsIsConsecutiveLoss());
    // The profitable 2020/12 came fifth and is also the oldest, so it lies outside the run and
    // ends in slot 4 after the sort.
    EXPECT_EQ(f.Values[4].BizProfit, 5);
}

// The rate is the difference divided by the size of the older profit, cut to two decimals: from
// -200 to -100 is 100 / 200 = 50, and from 300 to 100 is -66.66. A change of sign gives a marker
// instead, 999999 from loss to profit and 999998 from profit to loss. An older profit of 0 gives
// 0.
TEST(FinanceData, ChangeOfOperatingProfit) {
    struct Case {
        double prev, cur;
        double rate;
    };
    const Case cases[] = {{-100, 50, 999999}, {100, -50, 999998},    {100, 150, 50},     {-200, -100, 50},
                          {0, 70, 0},         {100, 33.333, -66.66}, {300, 100, -66.66}, {-50, -75, -50}};
    for (const auto& c : cases) {
        TFinanceData f;
        f.UpdateArrays({Entry("2024/12", c.cur), Entry("2023/12", c.prev)});
        f.ExecCalc();
        EXPECT_DOUBLE_EQ(f.Values[0].BizProfitCR, c.rate) << c.prev << "->" << c.cur;
        EXPECT_EQ(f.Values[1].BizProfitCR, 0) << "no older period";
    }
    // an invalid older period (no figures) gives 0; the tenth entry is left alone
    std::vector<TFinanceDataDetail> ten;
    // The profits run 100, 90, 80 down to 10 from 2024 to 2015, each with sales of 1000.
    for (int i = 0; i < 10; ++i) ten.push_back(Entry(Format("%d/12", {2024 - i}), 10.0 * (10 - i)));
    ten[9].BizProfitCR = 77;
    ten[5] = Entry("2019/12", 0, 0);
    TFinanceData f;
    f.UpdateArrays(ten);
    f.ExecCalc();
    EXPECT_EQ(f.Values[4].BizProfitCR, 0);
    // The blank period itself also gets 0, although 2018 before it has a profit of 40 and a plain
    // calculation would give -100.
    EXPECT_EQ(f.Values[5].BizProfitCR, 0);
    EXPECT_DOUBLE_EQ(f.Values[0].BizProfitCR, 11.11);  // 90 -> 100
    EXPECT_EQ(f.Values[9].BizProfitCR, 77);
    EXPECT_DOUBLE_EQ(f.Values[0].BizProfitPercnt, 10);

    TFinanceData empty;  // not valid: nothing is computed
    // Slot 1 is filled while slot 0 stays blank, which is enough to make the whole record invalid.
    empty.Values[1] = Entry("2023/12", 5);
    empty.Values[1].BizProfitCR = 3;
    empty.ExecCalc();
    EXPECT_EQ(empty.Values[1].BizProfitCR, 3);
}

TEST(FinanceData, InsertUpdateSameAndLatest) {
    TFinanceData f;
    // Given oldest first. UpdateArrays numbers the entries by their place in the list and sorts
    // afterwards, so the newest ends up in slot 0 with Idx 1.
    f.UpdateArrays({Entry("2023/12", 1), Entry("2024/12", 2)});
    EXPECT_EQ(f.Values[0].DateText, "2024/12");
    EXPECT_EQ(f.Values[0].Idx, 1);
    EXPECT_EQ(f.Values[2].Idx, 2);
    EXPECT_EQ(f.GetDataCount(), 2);

    // InsertArrays numbers anew: the new entry gets 0 and the ones behind it move up by one, so
    // the earlier numbers are not kept.
    f.InsertArrays(Entry("2025/12", 3));
    EXPECT_EQ(f.GetDataCount(), 3);
    EXPECT_EQ(f.Values[0].DateText, "2025/12");
    EXPECT_EQ(f.Values[0].Idx, 0);
    EXPECT_EQ(f.Values[1].Idx, 1);
    EXPECT_EQ(f.Values[2].Idx, 2);
    for (int i = 0; i < 10; ++i) f.InsertArrays(Entry(Format("%d/12", {2030 + i}), 1));
    EXPECT_EQ(f.GetDataCount(), 10);
    EXPECT_EQ(f.Values[9].DateText, "2030/12");  // the oldest dropped

    TFinanceData a, b;
    // For two records to be the same they must be valid and agree in period type, count and
    // entries, the older entries included. The steps below break one of these at a time.
    a.UpdateArrays({Entry("2024/12", 1), Entry("2023/12", 2)});
    b.UpdateArrays({Entry("2024/12", 1), Entry("2023/12", 2)});
    EXPECT_TRUE(a.IsSame(b));
    b.UpdateArrays({Entry("2024/12", 1), Entry("2023/12", 2), Entry("2022/12", 2)});
    EXPECT_FALSE(a.IsSame(b));  // same newest entry, another count
    b.UpdateArrays({Entry("2024/12", 1), Entry("2023/12", 3)});
    EXPECT_TRUE(a.IsChanged(b));
    b.UpdateArrays({Entry("2024/12", 1), Entry("2023/12", 2)});
    b.PeriodType = TFinanceDataPeriodType::ftYear;
    EXPECT_FALSE(a.IsSame(b));
    EXPECT_FALSE(TFinanceData().IsSame(TFinanceData()));  // invalid records are never the same

    TFinanceDataDetail forecast = Entry("2025/12", 9);
    // A forecast can be the latest value but not the latest issued one, which skips back to
    // 2024/12.
    forecast.IsForecast = true;
    a.InsertArrays(forecast);
    EXPECT_EQ(a.GetLastestValue().DateText, "2025/12");
    EXPECT_EQ(a.GetLastestIssuedValue().DateText, "2024/12");
    EXPECT_EQ(TFinanceData().GetLastestValue().DateText, "");

    TFinanceData marked;
    // The text "0000/00" marks a slot that is not counted, although it has figures. Alone in the
    // record it leaves it empty and invalid.
    marked.UpdateArrays({Entry("0000/00", 1), Entry("2023/12", 2)});
    EXPECT_EQ(marked.GetDataCount(), 1);  // "2023/12" sorts above "0000/00"
    marked.UpdateArrays({Entry("0000/00", 1)});
    EXPECT_EQ(marked.GetDataCount(), 0);
    EXPECT_FALSE(marked.IsValid());
    marked.Debug("005930", "삼성전자");
}
