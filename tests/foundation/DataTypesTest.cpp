/*
 * Pins the stock, candle and market-time records: their enumeration texts, their derived prices
 * and rates, and their positional JSON forms. Most tests run tables of arrays through a reader and
 * compare the fields with starting values, which shows whether a short array clears, keeps or
 * partly fills the record. Readers differ in how they treat errors: some raise and keep what was
 * already read, others absorb the error and leave a cleared or partly filled record. Change stamps
 * depend on the clock, so a fake clock is set first and then moved by milliseconds. Dates in text
 * form are UTC and are read into Korean time, whatever zone the machine has.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "foundation/DataTypes.h"
#include "foundation/RecordTestUtil.h"
#include "kit/Kit.h"
#include "kit/TimeZoneKit.h"

using namespace varnok;
using recordtest::J;
using recordtest::Kinds;

namespace {

// Day zero of the serial dates is 30 December 1899, so the result is a pure fraction of a day:
// Hm(9, 0) is 0.375. It can be compared directly with fields that hold only a time.
TDateTime Hm(int AHour, int AMinute, int ASecond = 0, int AMs = 0) {
    return EncodeDateTime(1899, 12, 30, AHour, AMinute, ASecond, AMs);
}

const TDateTime kDay = EncodeDateTime(2024, 3, 5);

}  // namespace

// ---- enumerations --------------------------------------------------------------------------------

TEST(RecordEnums, TextsByteForByte) {
    EXPECT_EQ(CandleValueTypeToSymbol(TCandleValueType::cvNone), "");
    EXPECT_EQ(CandleValueTypeToSymbol(TCandleValueType::cvLess), "▼");
    EXPECT_EQ(CandleValueTypeToSymbol(TCandleValueType::cvInCandle), "▣");
    EXPECT_EQ(CandleValueTypeToSymbol(TCandleValueType::cvGreat), "▲");
    EXPECT_EQ(MarketTypeToKorName(TMarketType::mtKOSPI), "코스피");
    EXPECT_EQ(MarketTypeToStr(TMarketType::mtKOSDAQ), "코스닥");
    EXPECT_EQ(MarketTypeToEngName(TMarketType::mtKOSDAQ), "KOSDAQ");
    EXPECT_EQ(MarketTypeToEngName(TMarketType::mtNone), "");
    EXPECT_EQ(StockStateToStr(TStockState::ssCleanUp), "정리종목");
    EXPECT_EQ(StockStateToStr(TStockState::ssOverHeat), "과열종목");
    EXPECT_EQ(StockStateToStr(TStockState::ssWarning), "경고/위험종목");
    EXPECT_EQ(StockStateToStr(TStockState::ssAttention), "투자유의");
    EXPECT_FALSE(HasStockState(TStockState::ssNone));
    EXPECT_TRUE(HasStockState(TStockState::ssAttention));
    // Eleven entries for the ordinals 0 to 10. The loop runs to the last member, so a member added
    // at the end needs a text here as well.
    const char* const timeTexts[] = {
        "", "개장 10분 전", "개장 5분 전", "장시작 동시호가", "장중", "장마감 동시호가", "장마감", "", "", "",
        ""};
    for (int i = 0; i <= Ord(TMarketTimeType::mtEtc4); ++i)
        EXPECT_EQ(MarketTimeTypeToStr(static_cast<TMarketTimeType>(i)), timeTexts[i]) << i;
}

// Any ordinal outside an enumeration becomes its first member. 257 is in the table because cutting
// it to one byte would give 1, a real market. The ordinals 3 and 8 are valid for one type and not
// for another, so the limit has to belong to each type.
TEST(RecordEnums, OrdinalOutsideTheTypeIsNone) {
    struct Case {
        int64_t ordinal;
        TMarketType market;
        TMarketStatus status;
        TMarketTimeType time;
    };
    const Case cases[] = {
        {0, TMarketType::mtNone, TMarketStatus::msNone, TMarketTimeType::mtUndefined},
        {2, TMarketType::mtKOSDAQ, TMarketStatus::msOpen, TMarketTimeType::mtPreOpen05},
        {3, TMarketType::mtNone, TMarketStatus::msDongsiHoga, TMarketTimeType::mtPreDH},
        {7, TMarketType::mtNone, TMarketStatus::msCloseDay, TMarketTimeType::mtEtc1},
        {8, TMarketType::mtNone, TMarketStatus::msNone, TMarketTimeType::mtEtc2},
        {11, TMarketType::mtNone, TMarketStatus::msNone, TMarketTimeType::mtUndefined},
        {-1, TMarketType::mtNone, TMarketStatus::msNone, TMarketTimeType::mtUndefined},
        {257, TMarketType::mtNone, TMarketStatus::msNone, TMarketTimeType::mtUndefined},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EnumFromOrdinal<TMarketType>(c.ordinal), c.market) << c.ordinal;
        EXPECT_EQ(EnumFromOrdinal<TMarketStatus>(c.ordinal), c.status) << c.ordinal;
        EXPECT_EQ(EnumFromOrdinal<TMarketTimeType>(c.ordinal), c.time) << c.ordinal;
    }
    // a value forced outside its type reads as the empty text, not past the end of a table
    EXPECT_EQ(StockStateToStr(static_cast<TStockState>(9)), "");
    EXPECT_EQ(MarketTypeToKorName(static_cast<TMarketType>(200)), "");
}

// ---- TCandle -------------------------------------------------------------------------------------

TEST(Candle, FromJAPositionsCountsAndErrors) {
    const TCandle before = TCandle::Create(1.0, 7, 7, 7, 7, 7, 7);
    struct Case {
        const char* name;
        std::string json;
        bool raises;
        TCandle expected;
    };
    const Case cases[] = {
        {"seven", "[45356.5,100,120,90,110,1000,2000]", false,
         TCandle::Create(45356.5, 100, 120, 90, 110, 1000, 2000)},
        {"six: M stays 0", "[45356.5,100,120,90,110,1000]", false,
         TCandle::Create(45356.5, 100, 120, 90, 110, 1000, 0)},
        {"five: unchanged", "[45356.5,100,120,90,110]", false, before},
        {"not an array", "{\"a\":1}", false, before},
        {"unsigned 64-bit volume and amount", "[1,1,1,1,1,18446744073709551615,5000000000]", false,
         TCandle::Create(1, 1, 1, 1, 1, std::numeric_limits<uint64_t>::max(), 5000000000ull)},
        {"fractions truncated, numeric text, null", "[2,100.9,\"120\",null,-5.7,1,1]", false,
         TCandle::Create(2, 100, 120, 0, -5, 1, 1)},
        {"ISO date-time", "[\"2024-03-05T00:07:03.005Z\",1,1,1,1,1,1]", false,
         TCandle::Create(EncodeDateTime(2024, 3, 5, 9, 7, 3, 5), 1, 1, 1, 1, 1, 1)},
        {"array at O: raises after T", "[3,[1],1,1,1,1,1]", true, TCandle::Create(3, 0, 0, 0, 0, 0, 0)},
        {"text at C: raises", "[3,1,1,1,\"x\",1,1]", true, TCandle::Create(3, 1, 1, 1, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        TCandle k = before;
        // Stamps that are not zero make it visible whether the reader cleared them or never began.
        k.VChangeTimeStamp = k.CChangeTimeStamp = 5;
        if (c.raises) {
            EXPECT_THROW(k.FromJA(J(c.json)), EJsonConversion) << c.name;
        } else {
            EXPECT_NO_THROW(k.FromJA(J(c.json))) << c.name;
        }
        EXPECT_NEAR(k.T, c.expected.T, 1e-9) << c.name;
        EXPECT_EQ(k.O, c.expected.O) << c.name;
        EXPECT_EQ(k.H, c.expected.H) << c.name;
        EXPECT_EQ(k.L, c.expected.L) << c.name;
        EXPECT_EQ(k.C, c.expected.C) << c.name;
        EXPECT_EQ(k.V, c.expected.V) << c.name;
        EXPECT_EQ(k.M, c.expected.M) << c.name;
        // Picks the two unchanged rows by their address in the table. Inserting or moving rows
        // above them means adjusting these indexes.
        const bool unchanged = &c == &cases[2] || &c == &cases[3];
        EXPECT_EQ(k.VChangeTimeStamp, unchanged ? 5 : 0) << c.name;
        EXPECT_EQ(k.CChangeTimeStamp, unchanged ? 5 : 0) << c.name;
    }
}

TEST(Candle, ToJAKindsAndText) {
    TCandle k = TCandle::Create(45356.5, 100, 120, 90, 110, 6000000000ull, 2000);
    k.VChangeTimeStamp = 9;  // stamps are not part of the form
    const TJson a = k.ToJA();
    // Prices are signed integers, but volume and amount are written as unsigned, which keeps
    // values above the signed 64-bit range intact.
    EXPECT_EQ(Kinds(a), "fiiiiuu");
    EXPECT_EQ(k.ToJson(), "[45356.5,100,120,90,110,6000000000,2000]");
    // The overload with an argument appends to an array that is already there: one element plus
    // seven gives eight.
    TJson appended = J("[\"x\"]");
    k.ToJA(appended);
    EXPECT_EQ(appended.size(), 8u);
    TJson object = J("{}");
    k.ToJA(object);  // not an array: left alone
    EXPECT_TRUE(object.empty());
    TCandle back;
    back.FromJA(a);
    EXPECT_FALSE(back.IsChanged(k));
    // Checked on its own because IsChanged does not look at T.
    EXPECT_EQ(back.T, k.T);
}

// IsValid asks for a time, positive prices, a volume, an open that is not below the low and a high
// that is not below the close. IsValidWithM also needs an amount, and the check for composite
// indexes needs neither volume nor amount. A close below the low is accepted.
TEST(Candle, ValidityAndPosition) {
    struct Case {
        const char* name;
        TCandle k;
        bool valid, validWithM, validIndex;
    };
    const Case cases[] = {
        {"plain", TCandle::Create(1, 100, 120, 90, 110, 10, 5), true, true, true},
        {"close below low passes", TCandle::Create(1, 100, 120, 90, 80, 10, 5), true, true, true},
        {"no volume: index only", TCandle::Create(1, 100, 120, 90, 110, 0, 0), false, false, true},
        {"no amount", TCandle::Create(1, 100, 120, 90, 110, 10, 0), true, false, true},
        {"high below close", TCandle::Create(1, 100, 105, 90, 110, 10, 5), false, false, false},
        {"open below low", TCandle::Create(1, 80, 120, 90, 110, 10, 5), false, false, false},
        {"no time", TCandle::Create(0, 100, 120, 90, 110, 10, 5), false, false, false},
        {"zero price", TCandle::Create(1, 0, 120, 90, 110, 10, 5), false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.k.IsValid(), c.valid) << c.name;
        EXPECT_EQ(c.k.IsValidWithM(), c.validWithM) << c.name;
        EXPECT_EQ(c.k.IsValidForCompositeIndex(), c.validIndex) << c.name;
    }

    const TCandle k = TCandle::Create(1, 100, 120, 90, 110, 10, 5);
    // The result describes the candle as seen from the value: 89.9 lies under the low of 90, so
    // the candle is the greater one. The low and the high themselves count as inside, and a value
    // of zero or less gives no answer.
    const std::pair<double, TCandleValueType> values[] = {
        {0, TCandleValueType::cvNone},       {-3, TCandleValueType::cvNone},
        {89.9, TCandleValueType::cvGreat},   {90, TCandleValueType::cvInCandle},
        {120, TCandleValueType::cvInCandle}, {120.5, TCandleValueType::cvLess},
    };
    for (const auto& [v, t] : values) EXPECT_EQ(k.GetCandleValueType(v), t) << v;

    // Open and close are swapped against k. The body is 100 to 110 either way, so the body checks
    // must not rely on the open being the lower end.
    const TCandle down = TCandle::Create(1, 110, 120, 90, 100, 10, 5);
    EXPECT_TRUE(k.IsUp());
    EXPECT_FALSE(down.IsUp());
    EXPECT_TRUE(k.IsInCandleBody(100) && k.IsInCandleBody(110) && !k.IsInCandleBody(111));
    EXPECT_TRUE(down.IsInCandleBody(100) && down.IsInCandleBody(110) && !down.IsInCandleBody(99));
    EXPECT_TRUE(k.IsBoyTopGreat(111) && !k.IsBoyTopGreat(110));
    EXPECT_TRUE(down.IsBoyTopGreat(111) && !down.IsBoyTopGreat(110));
    EXPECT_FALSE(k.IsChanged(TCandle::Create(99, 100, 120, 90, 110, 10, 5)));  // T is not compared
    EXPECT_TRUE(k.IsChanged(TCandle::Create(1, 100, 120, 90, 110, 10, 6)));

    TCandle c = k;
    c.VChangeTimeStamp = 3;
    c.Clear(500);
    EXPECT_EQ(c.T, 0);
    // Clear puts the given price into all four price fields, 4 x 500 = 2000, and sets T, V and M
    // to zero. The stamps survive it.
    EXPECT_EQ(c.O + c.H + c.L + c.C, 2000);
    EXPECT_EQ(c.V + c.M, 0u);
    EXPECT_EQ(c.VChangeTimeStamp, 3);
}

// Day 25569 is 1 January 1970. The local clock reading is taken as if it were UTC, so 09:00 stays
// 09:00 in the count. Parts of a second are rounded to the nearest one: 600 ms adds a second, 400
// ms does not.
TEST(Candle, UnixSecondsWithoutZoneShift) {
    EXPECT_EQ(TCandle::Create(25569, 1, 1, 1, 1, 1, 1).UT(), 0);
    EXPECT_EQ(TCandle::Create(EncodeDateTime(2024, 3, 5, 9, 0, 0), 1, 1, 1, 1, 1, 1).UT(), 1709629200);
    EXPECT_EQ(TCandle::Create(EncodeDateTime(2024, 3, 5, 9, 0, 0, 600), 1, 1, 1, 1, 1, 1).UT(), 1709629201);
    EXPECT_EQ(TCandle::Create(EncodeDateTime(2024, 3, 5, 9, 0, 0, 400), 1, 1, 1, 1, 1, 1).UT(), 1709629200);
}

// ---- TDayCandle ----------------------------------------------------------------------------------

TEST(DayCandle, DayStartAndChartForm) {
    TDayCandle d;
    // The stored value is the start of the day: 80123 seconds are cut off, which leaves midnight
    // of 14 November 2023.
    d.SetT(1700000123);
    EXPECT_EQ(d.T(), 1699920000u);
    EXPECT_NEAR(d.DT(), EncodeDateTime(2023, 11, 14), 1e-9);

    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0, 0));
    struct Case {
        const char* name;
        std::string json;
        uint32_t t;
        int32_t c;
        uint64_t v, m;
        bool read;
    };
    // With six elements M keeps its earlier 9, whereas TCandle sets it to 0. The times are
    // unsigned 32-bit seconds, so 3000000000, above the signed limit of 2147483647, is still read
    // and cut to its day.
    const Case cases[] = {
        {"seven", "[1700000123,100,120,90,110,1000,2000]", 1699920000u, 110, 1000, 2000, true},
        {"six: M stays", "[1700000123,100,120,90,111,1000]", 1699920000u, 111, 1000, 9, true},
        {"five: unchanged", "[1700000123,100,120,90,112]", 86400, 1, 9, 9, false},
        {"volume beyond 32 bits", "[1700000123,1,1,1,1,6000000000,7000000000]", 1699920000u, 1, 6000000000ull,
         7000000000ull, true},
        {"day beyond 2038", "[3000000000,1,1,1,1,1,1]", 2999980800u, 1, 1, 1, true},
    };
    for (const auto& c : cases) {
        TDayCandle k;
        k.SetT(86400);
        k.C = 1;
        k.V = k.M = 9;
        k.FromChartJA(J(c.json));
        EXPECT_EQ(k.T(), c.t) << c.name;
        EXPECT_EQ(k.C, c.c) << c.name;
        EXPECT_EQ(k.V, c.v) << c.name;
        EXPECT_EQ(k.M, c.m) << c.name;
        // A read that took place stamps the candle with the current time; an array that is too
        // short leaves the stamp at 0. The fake clock stands still, so the two calls give the same
        // value.
        EXPECT_EQ(k.TimeStamp(), c.read ? Now() : 0.0) << c.name;
        // Reading a chart array is no price change. The flags belong to Update and Assign.
        EXPECT_FALSE(k.IsPriceChanged()) << c.name;
        if (c.read) {
            const TJson back = k.ToChartJA();
            EXPECT_EQ(Kinds(back), "iiiiiuu") << c.name;
            EXPECT_EQ(back[0].get<int64_t>(), int64_t{c.t}) << c.name;
            EXPECT_EQ(back[5].get<uint64_t>(), c.v) << c.name;
        }
    }
    TDayCandle bad;
    EXPECT_THROW(bad.FromChartJA(J("[1700000123,{},1,1,1,1]")), EJsonConversion);
    EXPECT_EQ(bad.T(), 1699920000u);  // what was read before the error stays
}

// Update and Assign compare the new prices with the ones held and set the flags anew on each call,
// so a second call with equal prices lowers them. P and the standard price are not part of an
// update and keep their values.
TEST(DayCandle, UpdateFlagsAndAssign) {
    TDayCandle d;
    d.P = 77;
    d.SetStdPrice(5);
    d.Update(EncodeDateTime(2024, 3, 5, 14, 30), 100, 120, 90, 110, 10, 20);
    EXPECT_EQ(d.T(), 1709596800u);  // 2024-03-05 00:00 as Unix seconds, no zone shift
    EXPECT_TRUE(d.IsPriceChanged());
    EXPECT_TRUE(d.IsCloseChanged());
    EXPECT_EQ(d.P, 77);
    EXPECT_EQ(d.StdPrice(), 5);
    EXPECT_TRUE(d.IsValid());

    struct Case {
        int32_t o, h, l, c;
        bool price, close;
    };
    const Case cases[] = {{100, 120, 90, 110, false, false},
                          {101, 120, 90, 110, true, false},
                          {100, 120, 90, 111, true, true},
                          {100, 121, 90, 110, true, false}};
    for (const auto& c : cases) {
        TDayCandle k;
        k.Update(kDay, 100, 120, 90, 110, 1, 1);
        // The volume and the amount also jump from 1 to 99, yet the first row expects no flag:
        // only prices raise one. A new open or high sets the price flag alone, a new close sets
        // both.
        k.Update(TCandle::Create(kDay, c.o, c.h, c.l, c.c, 99, 99));
        EXPECT_EQ(k.IsPriceChanged(), c.price) << c.o << "/" << c.h << "/" << c.c;
        EXPECT_EQ(k.IsCloseChanged(), c.close) << c.o << "/" << c.h << "/" << c.c;
        EXPECT_EQ(k.V, 99u);
    }

    TDayCandle late;
    late.Update(EncodeDateTime(2040, 1, 1), 1, 1, 1, 1, 1, 1);  // beyond a signed 32-bit count
    EXPECT_EQ(late.T(), 2208988800u);

    TDayCandle copy;
    // A null source is ignored and leaves the record at its initial state.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.T(), 0u);
    copy.Assign(&d);
    EXPECT_TRUE(copy.IsSame(&d));
    // The first copy differs from the empty record and raises the flag; the second brings the same
    // prices and lowers it.
    EXPECT_TRUE(copy.IsPriceChanged());
    copy.Assign(&d);
    EXPECT_FALSE(copy.IsPriceChanged());
    EXPECT_FALSE(copy.IsSame(nullptr));
    copy.V = 1;  // volume is not compared
    EXPECT_TRUE(copy.IsSame(&d));
    copy.SetT(0);
    EXPECT_FALSE(copy.IsSame(&d));
    EXPECT_FALSE(copy.IsValid());
}

// AvgAmt is a mean price times the volume, in millions: 10000 x 1234567 is 12345.67 million and
// becomes 12345. OpenCR is the move from open to close in percent, cut to two decimals toward
// zero, so 37 up or down from 3000 gives 1.23 or -1.23.
TEST(DayCandle, DerivedValues) {
    struct Case {
        int32_t o, c;
        uint64_t v;
        int64_t avgAmt;
        double openCR;
    };
    const Case cases[] = {
        {10000, 10000, 2500000, 25000, 0}, {10000, 10000, 1234567, 12345, 0},  // 12345.67 truncated
        {3000, 3037, 0, 0, 1.23},                                              // 1.2333 cut
        {3000, 2963, 0, 0, -1.23},                                             // toward zero
        {0, 100, 1000000, 50, 0},                                              // no open: no rate
    };
    for (const auto& c : cases) {
        TDayCandle d;
        d.O = c.o;
        d.H = std::max(c.o, c.c);
        d.L = std::min(c.o, c.c);
        d.C = c.c;
        d.V = c.v;
        // A value unrelated to price and volume, so that Amt is seen to return the stored M and
        // not a product.
        d.M = 42;
        EXPECT_EQ(d.AvgAmt(), c.avgAmt) << c.o << "->" << c.c;
        EXPECT_DOUBLE_EQ(d.OpenCR(), c.openCR) << c.o << "->" << c.c;
        EXPECT_EQ(d.Amt(), 42u);
    }
    TDayCandle up;
    up.O = 100, up.H = 120, up.L = 90, up.C = 110;
    EXPECT_EQ(up.BodyTop(), 110);
    EXPECT_EQ(up.BodyBottom(), 100);
    EXPECT_TRUE(up.IsInBody(105) && !up.IsInBody(111));
    EXPECT_TRUE(up.IsBoyTopGreat(111));
}

// ---- TNetCheData ---------------------------------------------------------------------------------

TEST(NetCheData, ReaderAbsorbsEveryError) {
    struct Case {
        const char* name;
        std::string json;
        std::string sc;
        int32_t c;
    };
    const Case cases[] = {
        {"whole", "[\"005930\",[45356.5,100,120,90,110,1000,2000]]", "005930", 110},
        {"candle not an array", "[\"005930\",7]", "", 0},
        {"code not a text", "[[1],[45356.5,100,120,90,110,1000,2000]]", "", 0},
        {"bad candle element", "[\"005930\",[45356.5,100,120,90,\"x\",1000]]", "", 0},
        {"short candle", "[\"005930\",[45356.5,100]]", "005930", 0},
        {"one element", "[\"005930\"]", "", 0},
        {"object", "{\"SC\":\"005930\"}", "", 0},
    };
    for (const auto& c : cases) {
        TNetCheData d = TNetCheData::Create("OLD", 1, 1, 1, 1, 1, 1, 1);
        EXPECT_NO_THROW(d.FromJA(J(c.json))) << c.name;
        EXPECT_EQ(d.SC, c.sc) << c.name;
        EXPECT_EQ(d.Candle.C, c.c) << c.name;
    }
    TNetCheData kept = TNetCheData::Create("OLD", 1, 1, 1, 1, 1, 1, 1);
    // A null value is the one input here that keeps the old content.
    kept.FromJA(TJson());  // nothing to read: unchanged
    EXPECT_EQ(kept.SC, "OLD");

    TNetCheData fromText = TNetCheData::Create("OLD", 1, 1, 1, 1, 1, 1, 1);
    fromText.FromJson(" [\"000660\",[45356.5,100,120,90,110,1000,2000]] ");
    EXPECT_EQ(fromText.SC, "000660");
    EXPECT_TRUE(fromText.IsValid());
    // Broken, wrong, empty and plain text all end in a cleared record. An empty text therefore
    // acts differently from a null value passed to FromJA.
    for (const char* text : {"[\"000660\",", "{\"a\":1}", "", "plain"}) {
        TNetCheData d = TNetCheData::Create("OLD", 1, 1, 1, 1, 1, 1, 1);
        d.FromJson(text);
        EXPECT_EQ(d.SC, "") << text;
    }
}

TEST(NetCheData, WriterNestsTheCandle) {
    const TNetCheData d = TNetCheData::Create("005930", 45356.5, 100, 120, 90, 110, 1000, 2000);
    EXPECT_EQ(d.ToJson(), "[\"005930\",[45356.5,100,120,90,110,1000,2000]]");
    EXPECT_FALSE(TNetCheData::Create("", 45356.5, 100, 120, 90, 110, 1000, 2000).IsValid());
    // The code is present, but a candle without volume is not valid and makes the whole record
    // invalid.
    EXPECT_FALSE(TNetCheData::Create("005930", 45356.5, 100, 120, 90, 110, 0, 2000).IsValid());
}

// ---- TStockData ----------------------------------------------------------------------------------

namespace {
// A complete array of thirteen elements: code, name, nested candle, market, four prices and five
// flags written as 0 or 1. The flags that are set are IH and IE.
const char* const kStockJson =
    "[\"005930\",\"삼성전자\",[45356.5,70000,71000,69000,70500,15000000,1050000000000],1,70000,69900,"
    "91000,49000,0,1,0,1,0]";
}

// Thirteen elements are required; fewer clear the record. Reading goes in order and stops without
// raising at the first bad element, so the fields before it hold new values and those after it are
// empty. A bad market ordinal and a short candle do not stop it.
TEST(StockData, FromJAPositionsAndBadElements) {
    struct Case {
        const char* name;
        std::string json;
        std::string s, n;
        int32_t c;
        TMarketType mt;
        int32_t sp, dp;
        bool ih, ie;
    };
    const Case cases[] = {
        {"whole", kStockJson, "005930", "삼성전자", 70500, TMarketType::mtKOSPI, 70000, 49000, true, true},
        {"twelve elements clear", "[\"005930\",\"삼성전자\",[],1,70000,69900,91000,49000,0,1,0,1]", "", "", 0,
         TMarketType::mtNone, 0, 0, false, false},
        {"element 2 no array keeps S and N",
         "[\"005930\",\"삼성전자\",5,1,70000,69900,91000,49000,0,1,0,1,0]", "005930", "삼성전자", 0,
         TMarketType::mtNone, 0, 0, false, false},
        {"short candle is skipped", "[\"005930\",\"삼성전자\",[1,2],2,70000,69900,91000,49000,0,1,0,1,0]",
         "005930", "삼성전자", 0, TMarketType::mtKOSDAQ, 70000, 49000, true, true},
        {"market ordinal outside the type", "[\"A\",\"B\",[],9,70000,0,0,49000,0,\"true\",0,true,0]", "A",
         "B", 0, TMarketType::mtNone, 70000, 49000, true, true},
        {"bad price stops the reading", "[\"A\",\"B\",[],2,\"x\",0,0,49000,0,1,0,1,0]", "A", "B", 0,
         TMarketType::mtKOSDAQ, 0, 0, false, false},
        {"object", "{}", "", "", 0, TMarketType::mtNone, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        TStockData d;
        d.FromJA(J(kStockJson));
        // Gives the record a valid candle date first, so that the 0 expected at the end shows a
        // real reset.
        d.SetCandle(TCandle::Create(2, 1, 1, 1, 1, 1, 1));
        EXPECT_NO_THROW(d.FromJA(J(c.json))) << c.name;
        EXPECT_EQ(d.S, c.s) << c.name;
        EXPECT_EQ(d.N, c.n) << c.name;
        EXPECT_EQ(d.Candle().C, c.c) << c.name;
        EXPECT_EQ(d.MT, c.mt) << c.name;
        EXPECT_EQ(d.SP, c.sp) << c.name;
        EXPECT_EQ(d.DP, c.dp) << c.name;
        EXPECT_EQ(d.IH, c.ih) << c.name;
        EXPECT_EQ(d.IE, c.ie) << c.name;
        EXPECT_FALSE(d.IM || d.IP || d.IC) << c.name;
        EXPECT_EQ(d.LastValidCandleDate(), 0) << c.name;  // cleared, and never set by the reader
    }
}

TEST(StockData, WriterFormsAndKinds) {
    TStockData d;
    d.FromJA(J(kStockJson));
    const TJson a = d.ToJA();
    // The flags come out as integers and not as booleans, which this string would show at once.
    EXPECT_EQ(Kinds(a), "ssaiiiiiiiiii");
    EXPECT_EQ(a, J(kStockJson));
    EXPECT_EQ(d.ToSimpleJson(), d.ToJson());
    EXPECT_EQ(d.ToCompactJson(), "[\"005930\"]");
    EXPECT_NE(d.ToJson().find("삼성전자"), std::string::npos);  // Hangul written as itself

    TStockData compact;
    compact.FromJA(J(kStockJson));
    // The compact form carries the code alone. Reading it clears everything else, so the old name
    // does not stay with the new code, and a second element is ignored.
    compact.FromCompactJA(J("[\"000660\",\"ignored\"]"));
    EXPECT_EQ(compact.S, "000660");
    EXPECT_EQ(compact.N, "");
    compact.FromCompactJA(J("[{}]"));
    EXPECT_EQ(compact.S, "");
    TStockData simple;
    simple.FromSimpleJA(a);
    EXPECT_EQ(simple.ToJA(), a);
}

TEST(StockData, SetCandleStampsAndFlatCandle) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0, 0));
    TStockData d;
    d.SetCandle(TCandle::Create(EncodeDateTime(2024, 3, 5, 9, 30), 100, 120, 90, 110, 10, 5));
    // The first candle changes volume and close from zero, so both stamps are set. It is also
    // valid, so its full time, not just the day, becomes the last valid date.
    EXPECT_EQ(d.Candle().VChangeTimeStamp, Now());
    EXPECT_EQ(d.Candle().CChangeTimeStamp, Now());
    EXPECT_EQ(d.LastValidCandleDate(), EncodeDateTime(2024, 3, 5, 9, 30));

    struct Step {
        int64_t advanceMs;
        bool expected;
    };
    // The window is open at its start and closed at its end: 0 ms after the stamp is not yet a
    // change, 1 and 3000 ms are, 3001 ms is too late.
    const Step steps[] = {{0, false}, {1, true}, {2999, true}, {1, false}};  // 0, 1, 3000, 3001 ms
    const Step* s = steps;
    for (const auto& step : steps) {
        clock.AdvanceMs(step.advanceMs);
        EXPECT_EQ(d.IsVolChanged(3000, 0), step.expected) << (s - steps);
        EXPECT_EQ(d.IsCloseChanged(3000, 0), step.expected) << (s - steps);
        ++s;
    }
    // The stamp is still 3001 ms old. A second argument of 3001 takes it in even with a first one
    // of 0, while 10 and 3002 do not.
    EXPECT_TRUE(d.IsVolChanged(0, 3001));
    EXPECT_FALSE(d.IsVolChanged(10, 3002));

    // same volume, new close: only the close stamp is set
    TCandle sameV = TCandle::Create(EncodeDateTime(2024, 3, 5, 9, 31), 100, 120, 90, 111, 10, 5);
    sameV.VChangeTimeStamp = 123;  // whatever the argument carries is replaced
    d.SetCandle(sameV);
    // A stamp lasts only while the newest candle differs from the one before it. An unchanged
    // volume sets it back to 0, and with 0 no window counts as changed, however wide, as the check
    // with 100000 ms shows.
    EXPECT_EQ(d.Candle().VChangeTimeStamp, 0);
    EXPECT_EQ(d.Candle().CChangeTimeStamp, Now());
    clock.AdvanceMs(10);
    EXPECT_FALSE(d.IsVolChanged(100000, 0));
    EXPECT_TRUE(d.IsCloseChanged(100000, 0));

    // a price without a valid range becomes flat; an invalid candle leaves the valid date alone
    d.SetCandle(TCandle::Create(EncodeDateTime(2024, 3, 6), 0, 5100, 4900, 5000, 10, 5));
    EXPECT_EQ(d.Candle().O, 5000);
    EXPECT_EQ(d.Candle().H, 5000);
    EXPECT_EQ(d.Candle().L, 5000);
    EXPECT_EQ(d.Candle().V, 0u);
    EXPECT_EQ(d.Candle().M, 0u);
    EXPECT_EQ(d.LastValidCandleDate(), EncodeDateTime(2024, 3, 5, 9, 31));
    // an older valid candle does not move it back
    d.SetCandle(TCandle::Create(EncodeDateTime(2024, 3, 4), 100, 120, 90, 110, 10, 5));
    EXPECT_EQ(d.LastValidCandleDate(), EncodeDateTime(2024, 3, 5, 9, 31));
}

TEST(StockData, PricesAndChange) {
    struct Case {
        int32_t sp, c;
        int32_t change;
        double rate;
    };
    // Change is the close minus SP, and the rate divides that by SP. If either price is 0 both
    // results are 0, which also avoids a division by zero. The rate is not cut: 3 to 4 gives the
    // full 33.333...
    const Case cases[] = {{10000, 10500, 500, 5.0},
                          {10000, 9000, -1000, -10.0},
                          {0, 9000, 0, 0.0},
                          {10000, 0, 0, 0.0},
                          {3, 4, 1, 100.0 / 3}};
    for (const auto& c : cases) {
        TStockData d;
        d.SP = c.sp;
        d.SetCandle(TCandle::Create(1, c.c, c.c, c.c, c.c, 1, 1));
        EXPECT_EQ(d.Change(), c.change) << c.sp << "/" << c.c;
        EXPECT_DOUBLE_EQ(d.ChangeRate(), c.rate) << c.sp << "/" << c.c;
    }
    TStockData d;
    d.SP = 5000;
    d.UP = 6500;
    d.DP = 3500;
    // Copies SP to PC and to the candle's prices but gives the candle no time, so it is only a
    // starting price and not a trade.
    d.InitPrices();
    EXPECT_EQ(d.PC, 5000);
    EXPECT_EQ(d.Candle().C, 5000);
    EXPECT_EQ(d.Candle().T, 0);
    // The limit checks compare the candle's close with UP and DP. 5000 lies between 3500 and 6500,
    // so neither holds.
    EXPECT_FALSE(d.IsULPrice() || d.IsDLPrice());
    d.SetCandle(TCandle::Create(1, 6500, 6500, 6500, 6500, 1, 1));
    EXPECT_TRUE(d.IsULPrice());
    d.SetCandle(TCandle::Create(1, 3500, 3500, 3500, 3500, 1, 1));
    EXPECT_TRUE(d.IsDLPrice());
    d.UpdateStdPrice(7000);
    EXPECT_EQ(d.SP, 7000);
    EXPECT_EQ(d.PC, 5000);
    EXPECT_TRUE(d.IsNormalStock());
    d.IE = true;
    // IE alone does not take a stock out of the normal ones, while IP does.
    EXPECT_TRUE(d.IsNormalStock());
    d.IP = true;
    EXPECT_FALSE(d.IsNormalStock());
    // The question goes to the current candle, which is flat at 3500 after the last SetCandle.
    EXPECT_EQ(d.GetCandleValueType(3500), TCandleValueType::cvInCandle);
}

// ---- TStockExtra ---------------------------------------------------------------------------------

TEST(StockExtra, FullFormCountsAndErrors) {
    struct Case {
        const char* name;
        std::string json;
        int64_t cs;
        int32_t fp;
        std::string un;
        int64_t cp;
        double rts, cds, psp;
        int32_t ss, etp;
    };
    const Case cases[] = {
        {"nine", "[6000000000,100,\"반도체\",7000000000,1.5,2.25,3.75,2,1]", 6000000000, 100, "반도체",
         7000000000, 1.5, 2.25, 3.75, 2, 1},
        {"one: nothing", "[5]", 0, 0, "", 0, 0, 0, 0, 0, 0},
        {"two", "[5,100]", 5, 100, "", 0, 0, 0, 0, 0, 0},
        {"five: no capital yet", "[5,100,\"u\",7,1.5]", 5, 100, "u", 0, 0, 0, 0, 0, 0},
        {"six", "[5,100,\"u\",7,1.5,2.25]", 5, 100, "u", 7, 1.5, 2.25, 0, 0, 0},
        {"eight", "[5,100,\"u\",7,1.5,2.25,3.75,4]", 5, 100, "u", 7, 1.5, 2.25, 3.75, 4, 0},
        {"bad face value: rest cleared", "[5,\"x\",\"u\",7,1.5,2.25,3.75,4,1]", 5, 0, "", 0, 0, 0, 0, 0, 0},
        {"bad rate: capital stays", "[5,100,\"u\",7,[1],2.25,3.75,4,1]", 5, 100, "u", 7, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TStockExtra e;
        // Fills all fields with other values, so leftovers would show in the rows for short and
        // bad arrays.
        e.FromJA(J("[1,1,\"old\",1,1,1,1,1,1]"));
        EXPECT_NO_THROW(e.FromJA(J(c.json))) << c.name;
        EXPECT_EQ(e.CS, c.cs) << c.name;
        EXPECT_EQ(e.FP, c.fp) << c.name;
        EXPECT_EQ(e.UN, c.un) << c.name;
        EXPECT_EQ(e.CP, c.cp) << c.name;
        EXPECT_EQ(e.RTS, c.rts) << c.name;
        EXPECT_EQ(e.CDS, c.cds) << c.name;
        EXPECT_EQ(e.PSP, c.psp) << c.name;
        EXPECT_EQ(e.SS, c.ss) << c.name;
        EXPECT_EQ(e.ETPType, c.etp) << c.name;
    }
}

TEST(StockExtra, RoundTripsOfBothForms) {
    TStockExtra e;
    e.CS = 5969782550;  // beyond 32 bits
    e.FP = 100;
    e.UN = "반도체";
    e.CP = 8975000000;
    e.RTS = 0.5;
    e.CDS = 2.75;
    e.PSP = 1.25;
    e.SS = 3;
    e.ETPType = 2;

    const TJson full = e.ToJA();
    EXPECT_EQ(Kinds(full), "iisifffii");
    // The full form keeps the place of UN but writes an empty text there, so UN does not survive a
    // round trip.
    EXPECT_EQ(full[2], "");
    TStockExtra back;
    back.FromJA(full);
    EXPECT_EQ(back.CS, e.CS);
    EXPECT_EQ(back.CP, e.CP);
    EXPECT_EQ(back.UN, "");
    EXPECT_EQ(back.RTS, 0.5);
    EXPECT_EQ(back.CDS, 2.75);
    EXPECT_EQ(back.ETPType, 2);

    const TJson simple = e.ToSimpleJA();
    // The simple form leaves out UN and RTS, which moves CP to index 2. Its array therefore does
    // not fit the reader of the full form.
    EXPECT_EQ(Kinds(simple), "iiiffii");
    EXPECT_EQ(e.ToSimpleJson(), "[5969782550,100,8975000000,2.75,1.25,3,2]");
    TStockExtra s;
    s.FromSimpleJA(simple);
    EXPECT_EQ(s.CS, e.CS);
    EXPECT_EQ(s.CP, e.CP);
    // The writer keeps the fractions of CDS and PSP, but the simple reader cuts them: 2.75 becomes
    // 2 and 1.25 becomes 1.
    EXPECT_EQ(s.CDS, 2.0);
    EXPECT_EQ(s.PSP, 1.0);
    EXPECT_EQ(s.RTS, 0.0);
    EXPECT_EQ(s.SS, 3);
    EXPECT_EQ(s.ETPType, 2);
    s.FromSimpleJA(J("[7,8,9,\"z\",5]"));  // a bad element stops, earlier fields stay
    EXPECT_EQ(s.CP, 9);
    EXPECT_EQ(s.CDS, 0.0);
    EXPECT_EQ(s.PSP, 0.0);

    EXPECT_TRUE(e.IsETP());
    EXPECT_TRUE(e.IsWarnStock());
    EXPECT_EQ(e.StockState(), TStockState::ssWarning);
    // SS holds the raw number and is not checked when set. StockState maps it to the type, so an
    // unknown number counts as no state and no warning.
    e.SS = 7;  // outside the type: no state
    EXPECT_EQ(e.StockState(), TStockState::ssNone);
    EXPECT_FALSE(e.IsWarnStock());
    EXPECT_EQ(StockStateToStr(e.StockState()), "");
}

// ---- TNewHighPriceData, crosses, black list ------------------------------------------------------

TEST(NewHighPriceData, GroupsKindsAndSameness) {
    TNewHighPriceData d;
    d.FromJA(J("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,3000000000]"));
    EXPECT_EQ(d.W26, 1);
    EXPECT_EQ(d.W52LowDateU, 8u);
    EXPECT_EQ(d.D7LowDateU, 16u);
    EXPECT_EQ(d.W260, 17);
    EXPECT_EQ(d.W260DateU, 3000000000u);
    const TJson a = d.ToJA();
    EXPECT_EQ(Kinds(a), "iiiiiiiiiiiiiiiiii");
    // The day is above 2147483647, the largest signed 32-bit number, and would turn negative if it
    // passed through one.
    EXPECT_EQ(a[17].get<int64_t>(), 3000000000);  // the unsigned day, not sign-extended
    EXPECT_EQ(a, J("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,3000000000]"));

    struct Case {
        const char* name;
        std::string json;
        int32_t w26, w52Low, d22, w260;
    };
    const Case cases[] = {
        {"three: nothing", "[90,91,92]", 1, 7, 9, 17},
        {"four", "[90,91,92,93]", 90, 7, 9, 17},
        {"eight: the other ten kept", "[90,91,92,93,94,95,96,97]", 90, 96, 9, 17},
        {"seventeen: W260 kept", "[90,91,92,93,94,95,96,97,98,99,100,101,102,103,104,105,106]", 90, 96, 98,
         17},
    };
    for (const auto& c : cases) {
        TNewHighPriceData k = d;
        k.FromJA(J(c.json));
        EXPECT_EQ(k.W26, c.w26) << c.name;
        EXPECT_EQ(k.W52Low, c.w52Low) << c.name;
        EXPECT_EQ(k.D22, c.d22) << c.name;
        EXPECT_EQ(k.W260, c.w260) << c.name;
    }

    TNewHighPriceData other = d;
    // IsSame leaves out the W260 pair. The D7 low date is compared.
    other.W260 = 99;
    other.W260DateU = 1;
    EXPECT_TRUE(d.IsSame(other));
    other.D7LowDateU = 1;
    EXPECT_FALSE(d.IsSame(other));

    TNewHighPriceData bad;
    EXPECT_THROW(bad.FromJA(J("[5,6,\"x\",8]")), EJsonConversion);
    // The price and date before the bad element are already stored when the error is raised.
    EXPECT_EQ(bad.W26, 5);
    EXPECT_EQ(bad.W26DateU, 6u);
}

// Both crosses share a form of two elements: the day as unsigned Unix seconds, then a price.
// 1709596800 is midnight of 5 March 2024 without a zone shift. One element changes nothing, and a
// bad price leaves the new day stored.
TEST(CrossData, FormsAndDate) {
    TGoldenCrossData g;
    g.FromJA(J("[1709596800,70500]"));
    EXPECT_EQ(g.MA5x20DateU, 1709596800u);
    EXPECT_EQ(g.MA5x20C, 70500);
    EXPECT_NEAR(g.MA5x20Date(), kDay, 1e-9);
    EXPECT_EQ(Kinds(g.ToJA()), "ii");
    TDeadCrossData d;
    d.MA5x20DateU = 4000000000u;
    d.MA5x20C = 5;
    EXPECT_EQ(d.ToJA(), J("[4000000000,5]"));
    TDeadCrossData back;
    back.FromJA(d.ToJA());
    EXPECT_EQ(back.MA5x20DateU, 4000000000u);
    back.FromJA(J("[1]"));  // short: unchanged
    EXPECT_EQ(back.MA5x20C, 5);
    EXPECT_THROW(back.FromJA(J("[1,{}]")), EJsonConversion);
    EXPECT_EQ(back.MA5x20DateU, 1u);
}

TEST(BlackListData, FormAndOptionalName) {
    TBlackListData b;
    b.StockName = "keep";
    // Three elements are enough; without a fourth the name already held stays.
    b.FromJA(J("[\"005930\",\"사유\",\"2024-03-05T00:07:03.005Z\"]"));
    EXPECT_EQ(b.StockCode, "005930");
    EXPECT_EQ(b.Desc, "사유");
    EXPECT_EQ(DecodeDateTime(b.TimeStamp).MilliSecond, 5);
    EXPECT_NEAR(b.TimeStamp, EncodeDateTime(2024, 3, 5, 9, 7, 3, 5), 1e-9);
    EXPECT_EQ(b.StockName, "keep");
    b.FromJA(J("[\"000660\",\"d\",45356.25,\"SK하이닉스\"]"));
    EXPECT_EQ(b.TimeStamp, 45356.25);
    EXPECT_EQ(b.StockName, "SK하이닉스");
    // The time is written as a serial number even though the reader also takes ISO text, so
    // reading a text and writing it again changes its form.
    EXPECT_EQ(b.ToJson(), "[\"000660\",\"d\",45356.25,\"SK하이닉스\"]");
    EXPECT_EQ(Kinds(b.ToJA()), "ssfs");
    b.FromJA(J("[\"x\",\"y\"]"));
    EXPECT_EQ(b.StockCode, "000660");
    EXPECT_THROW(b.FromJA(J("[\"x\",\"y\",\"not a date\"]")), EJsonConversion);
    // Code and description were replaced before the date failed.
    EXPECT_EQ(b.Desc, "y");
}

// ---- market status and market time ---------------------------------------------------------------

TEST(MarketStatusData, UpdateAndForm) {
    struct Case {
        TMarketStatus status;
        int32_t delta;
        bool realtime;
        TTime base;
        bool changed;
    };
    const Case cases[] = {
        {TMarketStatus::msOpen, 5, true, 0.1, false},  // same as the starting state
        {TMarketStatus::msOpen, 5, true, 0.7, false},  // only the base time: no change
        {TMarketStatus::msClose, 5, true, 0.1, true}, {TMarketStatus::msOpen, 6, true, 0.1, true},
        {TMarketStatus::msOpen, 5, false, 0.1, true},
    };
    for (const auto& c : cases) {
        TMarketStatusData m;
        // Sets the known starting state; each table row is then judged against it.
        m.Update(TMarketStatus::msOpen, 5, true, 0.1);
        m.Update(c.status, c.delta, c.realtime, c.base);
        EXPECT_EQ(m.IsChanged(), c.changed) << Ord(c.status) << "/" << c.delta << "/" << c.realtime;
        EXPECT_EQ(m.BaseTime(), c.base);
    }

    TMarketStatusData m;
    m.FromJA(J("[2,1,30,0.5]"));
    EXPECT_EQ(m.MarketStatus(), TMarketStatus::msOpen);
    EXPECT_TRUE(m.IsRealtime());
    EXPECT_EQ(m.Delta(), 30);
    EXPECT_EQ(m.BaseTime(), 0.5);
    EXPECT_TRUE(m.IsChanged());
    EXPECT_EQ(m.ToJson(), "[2,1,30,0.5]");
    EXPECT_EQ(Kinds(m.ToJA()), "iiif");
    TMarketStatusData same;
    same.FromJA(m.ToJA());
    EXPECT_TRUE(same.IsSame(m));
    m.FromJA(J("[4,0]"));  // delta and base time default to 0
    EXPECT_EQ(m.MarketStatus(), TMarketStatus::msClose);
    EXPECT_EQ(m.Delta(), 0);
    EXPECT_EQ(m.BaseTime(), 0);
    EXPECT_FALSE(m.IsSame(same));
    m.FromJA(J("[9,1]"));  // a status the type does not have
    EXPECT_EQ(m.MarketStatus(), TMarketStatus::msNone);
    // The array is too short, so the status stays at the msNone that the ordinal 9 left behind,
    // and not at msDongsiHoga for 3.
    m.FromJA(J("[3]"));  // short: unchanged
    EXPECT_EQ(m.MarketStatus(), TMarketStatus::msNone);
    EXPECT_THROW(m.FromJA(J("[3,[1]]")), EJsonConversion);
}

TEST(MarketTimeData, DefaultsAndDerivedTimes) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 7, 30));
    TMarketTimeData t;
    // Takes the day from the clock and drops its 07:30. The derived times are offsets: 10 minutes
    // before the close, and 60 and 20 minutes before the open.
    t.SetDefault();
    EXPECT_EQ(t.Date, kDay);
    EXPECT_EQ(t.OpenTime, Hm(9, 0));
    EXPECT_EQ(t.CloseTime, Hm(15, 30));
    EXPECT_NEAR(t.GetAfterDH(), Hm(15, 20), 1e-9);
    EXPECT_NEAR(t.GetPreOpen60(), Hm(8, 0), 1e-9);
    EXPECT_NEAR(t.GetPreOpen20(), Hm(8, 40), 1e-9);

    struct Case {
        TTime open, close;
        bool valid;
    };
    // An open before 09:00 is invalid, and so is an open later than the close, even by one
    // millisecond. Equal times are allowed.
    const Case cases[] = {{Hm(9, 0), Hm(15, 30), true},
                          {Hm(8, 59), Hm(15, 30), false},
                          {Hm(10, 0), Hm(10, 0), true},
                          {Hm(10, 0, 0, 1), Hm(10, 0), false},
                          {Hm(9, 0), Hm(8, 0), false}};
    for (const auto& c : cases) {
        TMarketTimeData k;
        k.OpenTime = c.open;
        k.CloseTime = c.close;
        EXPECT_EQ(k.IsValid(), c.valid) << c.open << "-" << c.close;
    }
    t.Clear();
    EXPECT_EQ(t.Date + t.OpenTime + t.CloseTime, 0);
}

TEST(MarketTimeData, DateTimesInUtcAndBackInTheLocalZone) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 7, 30));
    TMarketTimeData t;
    t.SetDefault();
    t.CloseTime = Hm(15, 30, 0, 5);
    const TJson a = t.ToJA();
    EXPECT_EQ(a,
              J("[\"2024-03-04T15:00:00.000Z\",\"1899-12-30T00:00:00.000Z\",\"1899-12-30T06:30:00.005Z\"]"));
    EXPECT_EQ(t.ToJsonText(true), JsonToText(a));
    EXPECT_NE(t.ToJsonText(false).find('\n'), std::string::npos);

    // the milliseconds carry three digits, whether a reader takes them as a fraction or as a number
    const std::string close = a[2].get<std::string>();
    // The digits after the point are "005"; the conversion stops at the Z and yields 5. A shorter
    // ".5" would mean 500 ms to a reader that takes it as a fraction.
    EXPECT_EQ(std::stoi(close.substr(close.find('.') + 1)), 5);

    TMarketTimeData back;
    back.FromJA(a);
    EXPECT_EQ(back.Date, t.Date);
    EXPECT_EQ(back.OpenTime, t.OpenTime);
    EXPECT_EQ(back.CloseTime, t.CloseTime);
    EXPECT_TRUE(back.IsValid());

    // as a peer writes them: one millisecond digit, an early open on the day before in UTC, serials
    back.FromJA(J("[\"2024-03-04T15:00:00.0Z\",\"1899-12-29T23:30:00.0Z\",0.6458333333333334]"));
    EXPECT_EQ(back.Date, kDay);
    // 23:30 on 29 December 1899 is 08:30 on day zero in local time, so the result has no day part
    // left over.
    EXPECT_EQ(back.OpenTime, Hm(8, 30));
    EXPECT_NEAR(back.CloseTime, Hm(15, 30), 1e-12);
    back.FromJA(J("[1,2]"));  // short: unchanged
    EXPECT_EQ(back.Date, kDay);
    EXPECT_THROW(back.FromJA(J("[\"2024-03-04T15:00:00.000Z\",\"soon\",\"later\"]")), EJsonConversion);
    EXPECT_EQ(back.Date, kDay);

    // Zeros must come back as zeros, even though the written texts fall on 29 December 1899 in
    // UTC.
    TMarketTimeData empty;
    TMarketTimeData emptyBack;
    emptyBack.FromJA(empty.ToJA());
    EXPECT_EQ(emptyBack.Date, 0);
    EXPECT_EQ(emptyBack.OpenTime, 0);
}

// The market's day and hours are Korea's: a machine in another zone writes and reads the same texts as
// one in Seoul, in winter and in summer.
TEST(MarketTimeData, AnyMachineZoneKeepsKoreasDayAndHours) {
    for (const char* zoneName : {"Asia/Seoul", "Europe/Berlin", "UTC", "America/New_York"}) {
        SCOPED_TRACE(zoneName);
        // Both objects live for one pass of the loop, so the next zone starts from the restored
        // setting.
        testkit::ScopedTimeZone zone(zoneName);
        testkit::FakeClock clock(EncodeDateTime(2024, 1, 15, 7, 30));
        struct Case {
            TDate date;
            const char* json;
        };
        const Case cases[] = {
            {EncodeDateTime(2024, 1, 15),
             "[\"2024-01-14T15:00:00.000Z\",\"1899-12-30T00:00:00.000Z\",\"1899-12-30T06:30:00.000Z\"]"},
            {EncodeDateTime(2024, 7, 15),
             "[\"2024-07-14T15:00:00.000Z\",\"1899-12-30T00:00:00.000Z\",\"1899-12-30T06:30:00.000Z\"]"},
        };
        for (const auto& c : cases) {
            TMarketTimeData t;
            t.SetDefault();
            // SetDefault took January from the clock. The July date puts Berlin and New York into
            // summer time, where the machine's own offset would shift the texts by an hour.
            t.Date = c.date;
            EXPECT_EQ(t.ToJA(), J(c.json));
            TMarketTimeData back;
            back.FromJA(J(c.json));
            EXPECT_EQ(back.Date, c.date);
            EXPECT_EQ(back.OpenTime, Hm(9, 0));
            EXPECT_EQ(back.CloseTime, Hm(15, 30));
        }
        TBlackListData b;
        b.FromJA(J("[\"a\",\"b\",\"2024-07-15T07:00:00.250Z\"]"));
        // 07:00 UTC is 16:00 in Korea, so this record is also independent of the machine's zone.
        EXPECT_NEAR(b.TimeStamp, EncodeDateTime(2024, 7, 15, 16, 0, 0, 250), 1e-9);
    }
    // the zone is put back: Seoul again, nine hours ahead of UTC
    EXPECT_EQ(DateTimeToJson(EncodeDateTime(2024, 3, 5, 9, 0)), "2024-03-05T00:00:00.000Z");
}
