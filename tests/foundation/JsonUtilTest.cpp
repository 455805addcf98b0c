/*
 * Exercises the JSON helpers from the cheapest look at a text up to whole records: a glance at the
 * outer brackets, decoding into compact text, access to the children of a parsed object, and
 * conversion between a struct and its text. The date helpers at the end work on day counts and
 * Unix seconds, with a fake clock standing for now. Tables of inputs and expected results drive
 * the text checks, and no test hands state to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/JsonUtil.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

struct TSample {
    std::string Name;
    int Count = 0;
    double Rate = 0;
    std::vector<int> Values;
};
// The listed members become the keys, in this order. The record tests compare whole texts, so
// reordering the list changes what they must expect.
VARNOK_JSON_MEMBERS(TSample, Name, Count, Rate, Values)

}  // namespace

TEST(JsonUtil, TextTests) {
    struct Case {
        const char* Text;
        bool Json, Object, Array, ArrayText;
    };
    // These are looks at the outer characters, not parses: "{]" counts as an object and "[}" as an
    // array because the opening bracket decides the kind and either closing bracket will do.
    // IsJsonArrayText differs in not skipping surrounding blanks, so "  [1,2]  " fails it.
    const Case cases[] = {
        {"  [1,2]  ", true, false, true, false},
        {"[1,2]", true, false, true, true},
        {"\t\r\n{\"a\":1}\n", true, true, false, false},
        {"", false, false, false, false},
        {"   ", false, false, false, false},
        {"[1,2", false, false, false, false},
        {"{]", true, true, false, false},
        {"[}", true, false, true, true},
        {"word", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(TJsonUtil::IsJson(c.Text), c.Json);
        EXPECT_EQ(IsJsonText(c.Text), c.Json);
        EXPECT_EQ(TJsonUtil::IsJsonObject(c.Text), c.Object);
        EXPECT_EQ(TJsonUtil::IsJsonArray(c.Text), c.Array);
        EXPECT_EQ(IsJsonArrayText(c.Text), c.ArrayText);
    }
}

TEST(JsonUtil, DecodeJsonText) {
    struct Case {
        std::string Text;
        std::string Expected;
    };
    const auto nested = [](size_t ALevels) {
        std::string text;
        for (size_t i = 0; i < ALevels; ++i) text += "{\"a\":";
        return text + "1" + std::string(ALevels, '}');
    };
    // Far deeper than any text the program reads: written out again it would recurse once per level.
    const std::string deep = nested(100000);
    // Depth is allowed up to and including kMaxJsonDepth; one level more gives an empty text. In
    // the last row the deep part follows a complete value and so does not spoil it, while "[1,2,}"
    // breaks inside the leading value and yields nothing.
    const Case cases[] = {
        {R"({"name":"\ud55c\uae00","n":1})", R"({"name":"한글","n":1})"},
        {R"(  [ 1 , "a\u0041" ]  )", R"([1,"aA"])"},
        {"word", ""},
        {"[1,2,}", ""},
        {"[1,2] [3]", "[1,2]"},  // a leading value is enough
        {nested(kMaxJsonDepth), nested(kMaxJsonDepth)},
        {nested(kMaxJsonDepth + 1), ""},
        {deep, ""},
        {"[1] " + deep, "[1]"},
    };
    for (const auto& c : cases) {
        // The deep text is 600,001 characters long, so the trace shows just its start.
        SCOPED_TRACE(c.Text.substr(0, 40));
        EXPECT_EQ(TJsonUtil::DecodeJsonText(c.Text), c.Expected);
    }
}

TEST(JsonUtil, ChildrenByKey) {
    TJson parent = ParseJson(R"({"o":{"x":1},"a":[1],"n":null,"m":null,"num":5})");
    // The pointers lead into parent, so what a call creates is visible through parent afterwards.
    // A missing key gets an empty container, and so does one holding null: "n" turns into [].
    TJson* o = TJsonUtil::GetJO(&parent, "o");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(JsonToText(*o), R"({"x":1})");
    ASSERT_NE(TJsonUtil::GetJO(&parent, "new"), nullptr);
    EXPECT_EQ(JsonToText(parent["new"]), "{}");
    ASSERT_NE(TJsonUtil::GetJA(&parent, "n"), nullptr);
    EXPECT_EQ(JsonToText(parent["n"]), "[]");
    EXPECT_EQ(JsonToText(*TJsonUtil::GetJA(&parent, "a")), "[1]");
    ASSERT_NE(TJsonUtil::GetJA(&parent, "newa"), nullptr);
    EXPECT_EQ(JsonToText(parent["newa"]), "[]");
    // another kind of value is neither replaced nor handed out
    EXPECT_EQ(TJsonUtil::GetJO(&parent, "num"), nullptr);
    EXPECT_EQ(TJsonUtil::GetJA(&parent, "o"), nullptr);
    EXPECT_EQ(parent["num"], 5);
    EXPECT_EQ(TJsonUtil::GetJO(nullptr, "o"), nullptr);
    EXPECT_EQ(TJsonUtil::GetJA(nullptr, "a"), nullptr);

    const TJson value = ParseJson(R"({"y":2})");
    // SetJO, unlike GetJO, replaces what is there: {"x":1} gives way to {"y":2}. The value is used
    // again for "fresh".
    TJson* set = TJsonUtil::SetJO(&parent, "o", &value);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(JsonToText(parent["o"]), R"({"y":2})");
    TJsonUtil::SetJO(&parent, "fresh", &value);
    EXPECT_EQ(JsonToText(parent["fresh"]), R"({"y":2})");

    TJson jo = TJson::object();
    TJsonUtil::SetJO(&jo, "s", std::string("v"));
    // A numeric key is written as its decimal text, so 7 becomes "7".
    TJsonUtil::SetJO(&jo, 7, std::string("seven"));
    TJsonUtil::SetJO(&jo, "i", 5);
    TJsonUtil::SetJO(&jo, 8, int64_t{9000000000});
    TJsonUtil::SetJO(&jo, "d", 1.5);
    // A replaced member keeps its place: "i" stays between "7" and "8" in the expected text.
    TJsonUtil::SetJO(&jo, "i", 6);  // replaces
    EXPECT_EQ(JsonToText(jo), R"({"s":"v","7":"seven","i":6,"8":9000000000,"d":1.5})");
    TJsonUtil::SetJO(nullptr, 7, 1.0);  // nothing
}

TEST(JsonUtil, RecordsAsJsonText) {
    const TSample sample{"한글", 3, 1.5, {1, 2}};
    EXPECT_EQ(RecordToJson(sample), R"({"Name":"한글","Count":3,"Rate":1.5,"Values":[1,2]})");
    // The request for indented text has no effect without a TJson to fill; line breaks appear only
    // when both are given.
    EXPECT_EQ(RecordToJson(sample, nullptr, true), R"({"Name":"한글","Count":3,"Rate":1.5,"Values":[1,2]})");
    TJson jb;
    const std::string pretty = RecordToJson(sample, &jb, true);
    EXPECT_NE(pretty.find('\n'), std::string::npos);
    EXPECT_EQ(jb["Count"], 3);
    EXPECT_EQ(RecordToJson(sample, &jb, false), R"({"Name":"한글","Count":3,"Rate":1.5,"Values":[1,2]})");
    EXPECT_EQ(RecordToJson(std::vector<TSample>{sample}),
              R"([{"Name":"한글","Count":3,"Rate":1.5,"Values":[1,2]}])");

    // The first argument supplies the defaults: the result starts as sample, and only keys present
    // with a non-null value change it.
    const TSample read = JsonToRecord(sample, R"({"Count":7,"Rate":null})");
    EXPECT_EQ(read.Name, "한글");  // absent: kept
    EXPECT_EQ(read.Count, 7);
    EXPECT_EQ(read.Rate, 1.5);  // null: kept
    EXPECT_EQ(read.Values, (std::vector<int>{1, 2}));
    for (const char* bad : {"not json", "", "{\"Count\":"}) {
        SCOPED_TRACE(bad);
        try {
            JsonToRecord(sample, bad);
            ADD_FAILURE() << "no exception";
        } catch (const EJsonParseError& e) {
            EXPECT_STREQ(e.what(), "Error parsing JSON string");
        }
    }
    EXPECT_THROW(JsonToRecord(sample, "[1]"), EJsonConversion);  // JSON, but not a record
}

TEST(JsonUtil, DateHelpers) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0, 0));
    const TDateTime afternoon = EncodeDateTime(2024, 3, 5, 14, 0, 0);
    // Day 25569 is 1 January 1970, the Unix epoch. 129600 seconds are 1.5 days, hence 25570.5.
    EXPECT_EQ(UnixToDateTimeEx(0), 25569.0);
    EXPECT_EQ(UnixToDateTimeEx(129600), 25570.5);
    EXPECT_EQ(UnixToDateTimeEx(-86400), 25568.0);

    struct UnixCase {
        uint32_t Unix;
        int32_t DayStart;
    };
    // 1709647200 is 14:00 UTC, and taking off its 50400 seconds gives midnight, 1709596800. The
    // largest uint32_t has its day start at 4294944000, beyond int32_t, and gives 0.
    for (const auto& c : {UnixCase{0, 0}, UnixCase{86399, 0}, UnixCase{86400, 86400},
                          UnixCase{1709647200, 1709596800}, UnixCase{4294967295u, 0}}) {
        SCOPED_TRACE(c.Unix);
        EXPECT_EQ(DateOnlyUnix(c.Unix), c.DayStart);
    }
    EXPECT_EQ(DateToUnix(afternoon), 1709596800);
    // A day number far outside the calendar gives 0 here, while SafeDateOf hands it back
    // unchanged.
    EXPECT_EQ(DateToUnix(1e10), 0);
    EXPECT_EQ(SafeDateOf(afternoon), EncodeDateTime(2024, 3, 5));
    EXPECT_EQ(SafeDateOf(1e10), 1e10);
    EXPECT_TRUE(std::isnan(SafeDateOf(std::numeric_limits<double>::quiet_NaN())));

    // The clock stands at 10:00, yet 23:59:59 of the same day passes: days are compared, not
    // moments.
    EXPECT_TRUE(IsOnOrBeforeToday(EncodeDateTime(2024, 3, 5, 23, 59, 59)));
    EXPECT_TRUE(IsOnOrBeforeToday(EncodeDateTime(2024, 3, 4, 12, 0, 0)));
    EXPECT_FALSE(IsOnOrBeforeToday(EncodeDateTime(2024, 3, 6)));

    EXPECT_EQ(DateToText(afternoon, true), "2024-03-05");
    EXPECT_EQ(DateToText(afternoon, false), "20240305");
}
