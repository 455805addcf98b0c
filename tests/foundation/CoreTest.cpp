#include <gtest/gtest.h>
#include <sys/time.h>

#include <QElapsedTimer>
#include <QString>
#include <ctime>
#include <functional>
#include <optional>
#include <tuple>

#include "foundation/Core.h"
#include "foundation/Format.h"
#include "foundation/GlobalData.h"
#include "foundation/JsonQuick.h"
#include "foundation/JsonRW.h"
#include "foundation/LogExcerpt.h"
#include "foundation/MessageManager.h"
#include "kit/Kit.h"
#include "kit/TimeZoneKit.h"

using namespace varnok;

TEST(DateTime, EncodeDecodeRoundTrip) {
    EXPECT_DOUBLE_EQ(EncodeDateTime(1970, 1, 1), 25569.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 9, 7, 3, 45);
    const TDateTimeParts p = DecodeDateTime(dt);
    EXPECT_EQ(p.Year, 2024);
    EXPECT_EQ(p.Month, 3);
    EXPECT_EQ(p.Day, 5);
    EXPECT_EQ(p.Hour, 9);
    EXPECT_EQ(p.Minute, 7);
    EXPECT_EQ(p.Second, 3);
    EXPECT_EQ(p.MilliSecond, 45);
    EXPECT_DOUBLE_EQ(DateOf(dt), EncodeDateTime(2024, 3, 5));
}

TEST(DateTime, Iso8601InUtcWithThreeMillisecondDigits) {
    // Tests run in Asia/Seoul (UTC+9).
    const TDateTime local = EncodeDateTime(2024, 3, 5, 9, 7, 3, 5);
    EXPECT_EQ(DateTimeToISO8601UTC(local), "2024-03-05T00:07:03.005Z");
    TDateTime back = 0;
    ASSERT_TRUE(TryISO8601ToDateTime("2024-03-05T00:07:03.005Z", back));
    EXPECT_NEAR(back, local, 1e-9);
    ASSERT_TRUE(TryISO8601ToDateTime("2024-03-05T09:07:03.005+09:00", back));
    EXPECT_NEAR(back, local, 1e-9);
    EXPECT_FALSE(TryISO8601ToDateTime("yesterday", back));
}

TEST(DateTime, FakeClockReplacesNow) {
    testkit::FakeClock clock(EncodeDateTime(2024, 1, 2, 23, 59, 59));
    EXPECT_DOUBLE_EQ(Now(), EncodeDateTime(2024, 1, 2, 23, 59, 59));
    clock.AdvanceMs(1000);
    EXPECT_DOUBLE_EQ(Today(), EncodeDateTime(2024, 1, 3));
}

// The system clock asks the zone once a second and shares the answer: what it gives must still be the
// zone's local time to the millisecond, second after second. Each reading is fenced by two direct
// conversions of the system time; the loop runs over three changes of the second.
TEST(DateTime, SystemClockIsTheLocalTimeAcrossChangesOfTheSecond) {
    const auto direct = [] {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        tm lt{};
        const time_t secs = tv.tv_sec;
        localtime_r(&secs, &lt);
        return EncodeDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec,
                              static_cast<int>(tv.tv_usec / 1000));
    };
    int changes = 0;
    int lastSecond = -1;
    TDateTime previous = 0;
    while (changes < 3) {
        const TDateTime before = direct();
        const TDateTime now = Now();
        const TDateTime after = direct();
        ASSERT_LE(before, now);
        ASSERT_LE(now, after);
        ASSERT_GE(now, previous);
        previous = now;
        const int second = DecodeDateTime(now).Second;
        if (lastSecond >= 0 && second != lastSecond) ++changes;
        lastSecond = second;
    }
}

// Whatever the machine's zone, the program keeps Korea's time: moments convert as they do in Seoul, and
// the clock, the date and the market's hours read there are what a machine in Seoul reads at the same
// moment (fenced by two readings in Seoul, so that a change of second or hour between them is no error).
TEST(DateTime, KoreasTimeWhateverTheMachinesZone) {
    const auto koreaNowMs = [] {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        return (static_cast<int64_t>(tv.tv_sec) + 9 * 3600) * 1000 + static_cast<int64_t>(tv.tv_usec / 1000) +
               DateTimeToMs(kUnixEpochSerial);
    };
    const auto answers = [] {
        const TGlobalData& g = GlobalData();
        return std::tuple{DecodeDateTime(Now()).Hour, Today(), g.IsBeforeMarketOpen(),
                          g.CanRequestTRByLocalTime(), g.CanRequestSPTR()};
    };
    for (const char* zoneName :
         {"Asia/Seoul", "UTC", "America/New_York", "Asia/Kolkata", "Pacific/Chatham"}) {
        SCOPED_TRACE(zoneName);
        struct Case {
            const char* utc;
            TDateTime korea;
        };
        const Case cases[] = {
            {"2024-03-05T00:07:03.005Z", EncodeDateTime(2024, 3, 5, 9, 7, 3, 5)},
            {"2024-03-05T14:59:59.999Z", EncodeDateTime(2024, 3, 5, 23, 59, 59, 999)},  // the date changes
            {"2024-03-05T15:00:00.000Z", EncodeDateTime(2024, 3, 6)},
            {"2024-07-01T06:30:00.000Z", EncodeDateTime(2024, 7, 1, 15, 30)},  // no daylight saving
            {"1988-07-01T00:00:00.000Z", EncodeDateTime(1988, 7, 1, 10, 0)},   // Korea's last one
            {"1899-12-30T00:00:00.000Z", EncodeDateTime(1899, 12, 30, 9, 0)},  // a bare time of day
        };
        testkit::ScopedTimeZone zone(zoneName);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.utc);
            TDateTime read = 0;
            ASSERT_TRUE(TryISO8601ToDateTime(c.utc, read));
            EXPECT_EQ(DateTimeToMs(read), DateTimeToMs(c.korea));
            EXPECT_EQ(DateTimeToISO8601UTC(c.korea), c.utc);
        }
        const int64_t before = koreaNowMs();
        const int64_t now = DateTimeToMs(Now());
        const int64_t after = koreaNowMs();
        EXPECT_LE(before, now);
        EXPECT_LE(now, after);
        for (;;) {
            const auto seoulBefore = [&] {
                testkit::ScopedTimeZone seoul("Asia/Seoul");
                return answers();
            }();
            const auto here = answers();
            const auto seoulAfter = [&] {
                testkit::ScopedTimeZone seoul("Asia/Seoul");
                return answers();
            }();
            if (seoulBefore != seoulAfter) continue;  // the hour changed meanwhile
            EXPECT_EQ(here, seoulBefore);
            break;
        }
    }
}

TEST(BaseDir, FollowsTheEnvironment) {
    testkit::TempBaseDir base;
    EXPECT_EQ(BaseDir(), base.Path());
}

TEST(Format, Directives) {
    struct Case {
        std::string fmt;
        std::string expected;
    };
    EXPECT_EQ(Format("%s|%d", {std::string("a"), 5}), "a|5");
    EXPECT_EQ(Format("%.0n", {1234567.0}), "1,234,567");
    EXPECT_EQ(Format("%.0n", {1234}), "1,234");
    EXPECT_EQ(Format("%.2f", {1.005}), "1.00");
    EXPECT_EQ(Format("%5d|%-5s|", {42, "ab"}), "   42|ab   |");
    EXPECT_EQ(Format("100%%", {}), "100%");
    EXPECT_EQ(Format("%.4d", {7}), "0007");
    EXPECT_EQ(Format("%x", {255}), "FF");
    EXPECT_EQ(Format("%s", {"한글"}), "한글");
}

TEST(Format, MismatchRaises) {
    EXPECT_THROW(Format("%s %s", {"one"}), EConvertError);
    EXPECT_THROW(Format("%d", {"text"}), EConvertError);
    EXPECT_THROW(Format("%s", {3}), EConvertError);
    EXPECT_THROW(Format("%q", {3}), EConvertError);
}

TEST(JsonRW, ConversionTable) {
    const TJson a = TJson::parse(R"([12, "34", "5.9", 7.9, -7.9, null, true, "true", "x", [1], {"a":1},
                                    4294967296, 18446744073709551615, "9007199254740993"])");
    EXPECT_EQ(JA::I(a, 0), 12);
    EXPECT_EQ(JA::I(a, 1), 34);
    EXPECT_EQ(JA::I(a, 2), 5);
    EXPECT_EQ(JA::I(a, 3), 7);
    EXPECT_EQ(JA::I(a, 4), -7);
    EXPECT_EQ(JA::I(a, 5), 0);
    EXPECT_EQ(JA::S(a, 5), "");
    EXPECT_FALSE(JA::B(a, 5));
    EXPECT_EQ(JA::I(a, 6), 1);
    EXPECT_TRUE(JA::B(a, 7));
    EXPECT_TRUE(JA::B(a, 0));
    EXPECT_FALSE(JA::B(a, 8));
    EXPECT_THROW(JA::I(a, 8), EJsonConversion);
    EXPECT_THROW(JA::I(a, 9), EJsonConversion);
    EXPECT_THROW(JA::S(a, 10), EJsonConversion);
    EXPECT_EQ(JA::I64(a, 11), 4294967296LL);
    EXPECT_EQ(JA::U64(a, 12), 18446744073709551615ULL);
    EXPECT_EQ(JA::I64(a, 13), 9007199254740993LL);
    EXPECT_EQ(JA::S(a, 0), "12");
    EXPECT_DOUBLE_EQ(JA::D(a, 2), 5.9);
    EXPECT_THROW(JA::I(a, 99), EJsonConversion);
    EXPECT_EQ(JA::Arr(a, 9).size(), 1u);
    EXPECT_THROW(JA::Arr(a, 0), EJsonConversion);
}

TEST(JsonRW, DateTimeElementRoundTrip) {
    const TDateTime local = EncodeDateTime(2024, 3, 5, 9, 7, 3, 5);
    TJson a = TJson::array();
    a.push_back(DateTimeToJson(local));
    a.push_back(local);
    EXPECT_EQ(a[0].get<std::string>(), "2024-03-05T00:07:03.005Z");
    EXPECT_NEAR(JA::DT(a, 0), local, 1e-9);
    EXPECT_NEAR(JA::DT(a, 1), local, 1e-9);
    EXPECT_THROW(JsonToDateTime(TJson("not a date")), EJsonConversion);
}

TEST(JsonRW, ObjectMembersMissingReadAsZero) {
    const TJson o = TJson::parse(R"({"a": "7", "b": null, "c": "한글"})");
    EXPECT_EQ(JO::I(o, "a"), 7);
    EXPECT_EQ(JO::I(o, "b"), 0);
    EXPECT_EQ(JO::I(o, "missing"), 0);
    EXPECT_EQ(JO::S(o, "c"), "한글");
    EXPECT_EQ(JsonToText(o), R"({"a":"7","b":null,"c":"한글"})");
}

// The quick reader takes the frames the servers send all day and builds the very document of the
// general parser; what it leaves (a \u escape, an integer beyond 64 bits, an error) still reads, or
// fails, exactly as before.
TEST(JsonRW, TheQuickReaderTakesEverydayFramesAndLeavesTheRestToTheGeneralParser) {
    struct Case {
        const char* Name;
        std::string Text;
        bool Quick;  // read by the quick reader itself
    };
    const Case cases[] = {
        {"item change", R"([3,"CD",196,[226,"000660",1,["000660",123456,1,0,1]]])", true},
        {"signed, unsigned and fractions", R"([-0,0,-12,12,1.5,-2.5e-3,1E+5])", true},
        {"korean text and escapes", "[\"삼성전자\",\"a\\\"b\\n\"]", true},
        {"object with a repeated key", R"({"b":1,"a":[],"b":2})", true},
        {"byte-order mark and blanks", "\xEF\xBB\xBF [ 1 , { } ]\n", true},
        {"unicode escape", R"(["\uD55C\uae00"])", false},
        {"integer beyond 64 bits", R"([18446744073709551616,-9223372036854775809])", false},
        {"19 digits", R"([1234567890123456789])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TJson quick;
        EXPECT_EQ(ParseJsonQuick(c.Text, quick), c.Quick);
        const TJson general = TJson::parse(c.Text);
        const TJson read = ParseJson(c.Text);
        EXPECT_EQ(JsonToText(read), JsonToText(general));
        EXPECT_EQ(read, general);
        if (c.Quick) {
            EXPECT_EQ(JsonToText(quick), JsonToText(general));
        }
    }
    // Kinds as the general parser gives them: what a record reads as unsigned stays unsigned.
    const TJson kinds = ParseJson("[1,-1,-0,1.0]");
    EXPECT_TRUE(kinds[0].is_number_unsigned());
    EXPECT_TRUE(kinds[1].is_number_integer() && !kinds[1].is_number_unsigned());
    EXPECT_TRUE(kinds[2].is_number_integer() && !kinds[2].is_number_unsigned());
    EXPECT_TRUE(kinds[3].is_number_float());
    // Malformed texts: refused with the general parser's own words.
    for (const std::string bad : {"[1,]", "[\"\xC0\xAF\"]", "[1] x", "", "[1e400]", "[\"\\ud83d\"]"}) {
        SCOPED_TRACE(bad);
        TJson ignored;
        EXPECT_FALSE(ParseJsonQuick(bad, ignored));
        std::string message;
        try {
            ParseJson(bad);
        } catch (const EJsonConversion& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("[json.exception."), std::string::npos) << message;
        EXPECT_TRUE(TryParseJson(bad).is_discarded());
    }
}

namespace {
// The kinds of a document's values in the order of a walk: 1 and 1u and 1.0 differ here, where == does not
// tell them apart.
std::string Kinds(const TJson& AValue) {
    std::string kinds = AValue.type_name();
    if (AValue.is_number())
        kinds += AValue.is_number_unsigned() ? "u" : AValue.is_number_integer() ? "i" : "f";
    if (AValue.is_structured())
        for (const auto& item : AValue) kinds += " " + Kinds(item);
    return kinds;
}
}  // namespace

// A frame read into the value that holds the one before it (the way a broker link reads its stream)
// gives the document a fresh read gives: nothing of the earlier value stays, whatever the two shapes.
TEST(JsonRW, AFrameReadIntoTheValueOfTheFrameBeforeGivesWhatAFreshReadGives) {
    struct Case {
        const char* Name;
        std::string Before, Text;
    };
    const Case cases[] = {
        {"like frames", R"([3,"CD",196,[226,"000660",1,["000660",123456,1,0,1]]])",
         R"([3,"CD",196,[226,"005930",0,["005930",123457,0,1,0]]])"},
        {"shorter arrays and texts", R"([1,"a long text",[1,2,3,4],[5,6]])", R"([2,"b",[7]])"},
        {"longer arrays", R"([[1],"x"])", R"([[1,2,3],"y",[4,[5,6]],null])"},
        {"other kinds in the same places", R"([1,"two",[3],{"a":4},true,-1,2.5])",
         R"(["1",[2],"three",[],{"b":[5]},1,-1.0])"},
        {"numbers and truth values of other kinds in the same places", R"([1,-1,2.5,true,0,7])",
         R"([-1,2.5,1,false,-0,8])"},
        {"empty arrays", R"([[1,2],[3]])", R"([[],[]])"},
        {"no array before", R"({"a":[1,2]})", R"([1,[2,"3"]])"},
        {"no array now", R"([1,2])", R"("text")"},
        {"left to the general parser", R"([1,"x",[2]])", R"(["한",18446744073709551616,[3]])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TJson value = ParseJson(c.Before);
        ParseJsonInto(c.Text, value);
        const TJson fresh = ParseJson(c.Text);
        EXPECT_EQ(JsonToText(value), JsonToText(fresh));
        EXPECT_EQ(Kinds(value), Kinds(fresh));
    }
    // A text that does not read leaves null and the error ParseJson raises.
    for (const std::string& bad :
         {std::string("[1,]"), std::string("[[2],\"x\""), std::string(kMaxJsonDepth + 1, '[')}) {
        SCOPED_TRACE(bad);
        TJson value = ParseJson(R"([1,"x",[2,3]])");
        std::string error, expected;
        try {
            ParseJsonInto(bad, value);
        } catch (const EJsonConversion& e) {
            error = e.what();
        }
        try {
            ParseJson(bad);
        } catch (const EJsonConversion& e) {
            expected = e.what();
        }
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error, expected);
        EXPECT_TRUE(value.is_null());
    }
}

namespace {
// The text of an object whose AMembers members are named by ANameOf(i) and hold i.
std::string ObjectText(size_t AMembers, const std::function<std::string(size_t)>& ANameOf) {
    std::string text = "{";
    for (size_t i = 0; i < AMembers; ++i) text += (i ? ",\"" : "\"") + ANameOf(i) + "\":" + std::to_string(i);
    return text + "}";
}
}  // namespace

// Members stay in the order of the text, and a repeated key keeps its first place and takes its last
// value, as the document model's own reader gives them, at every width and depth: through the quick
// reader and, with a \u escape beside the value that leaves the text to it, through the general parser.
TEST(JsonRW, MembersKeepTheirOrderAndARepeatedKeyItsFirstPlaceWithTheLastValue) {
    struct Case {
        const char* Name;
        std::string Text, Expected;
    };
    // 1,000 members over 700 keys: the first 300 keys come twice, the second time with their value + 700.
    std::string wideExpected = "{";
    for (size_t i = 0; i < 700; ++i)
        wideExpected +=
            (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i < 300 ? i + 700 : i);
    wideExpected += "}";
    const std::string wide = ObjectText(1000, [](size_t i) { return "k" + std::to_string(i % 700); });
    const std::string plainWide = ObjectText(3000, [](size_t i) { return "p" + std::to_string(i); });
    const Case cases[] = {
        {"a repeated key", R"({"b":1,"a":[],"b":2})", R"({"b":2,"a":[]})"},
        {"three times, each value of another kind", R"({"k":1,"x":0,"k":{"n":[1]},"y":null,"k":"last"})",
         R"({"k":"last","x":0,"y":null})"},
        {"keys alike but not equal", R"({"a":1,"A":2,"ab":3,"a ":4,"":5})",
         R"({"a":1,"A":2,"ab":3,"a ":4,"":5})"},
        {"the empty key twice", R"({"":1,"":2})", R"({"":2})"},
        {"order of the text, not of the keys", R"({"z":1,"y":2,"x":3,"a":4})",
         R"({"z":1,"y":2,"x":3,"a":4})"},
        {"a key once plain and once escaped", R"({"a":1,"b":2,"\u0061":3})", R"({"a":3,"b":2})"},
        {"each object settles its own keys; a later value replaces an object whole",
         R"({"o":{"a":1,"a":2},"a":{"a":{"b":1,"b":[1]}},"o":{"c":3}})",
         R"({"o":{"c":3},"a":{"a":{"b":[1]}}})"},
        {"repeated keys in objects within arrays", R"([{"a":1,"a":2},[{"b":1,"c":2,"b":3}]])",
         R"([{"a":2},[{"b":3,"c":2}]])"},
        {"a wide object with repeated keys", wide, wideExpected},
        {"wide objects within a wide object",
         "{\"w\":" + wide + ",\"a\":[" + plainWide + "," + wide + "],\"w\":" + plainWide + "}",
         "{\"w\":" + plainWide + ",\"a\":[" + plainWide + "," + wideExpected + "]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool general : {false, true}) {
            SCOPED_TRACE(general ? "general parser" : "quick reader");
            const std::string text = general ? "[" + c.Text + ",\"\\u0041\"]" : c.Text;
            const std::string expected = general ? "[" + c.Expected + ",\"A\"]" : c.Expected;
            TJson quick;
            EXPECT_EQ(ParseJsonQuick(text, quick), !general && c.Text.find("\\u") == std::string::npos);
            EXPECT_EQ(JsonToText(ParseJson(text)), expected);
            EXPECT_EQ(JsonToText(TryParseJson(text)), expected);
            TJson into = ParseJson(R"({"b":[1,2],"a":{"x":1},"k":"earlier"})");
            ParseJsonInto(text, into);
            EXPECT_EQ(JsonToText(into), expected);
            // The document model's own reader gives the same.
            EXPECT_EQ(JsonToText(TJson::parse(text)), expected);
        }
    }
}

// An object costs time linear in its width: 200,000 members (some 3 MB) are read three times over within
// a bound that a search for each member's key among those before it (minutes a read) is far beyond.
TEST(JsonRW, AWideObjectIsReadInTimeLinearInItsWidth) {
    const std::string wide = testkit::WideObjectText(200000);
    struct Case {
        const char* Name;
        std::string Text;
        size_t Members;
        std::string FirstKey;
        TJson FirstValue;
    };
    const Case cases[] = {
        {"by the quick reader", wide, 200000, "m0", 0},
        {"by the general parser (an escaped key)", R"({"\u0041":"A",)" + wide.substr(1), 200001, "A", "A"},
        {"every key twice", wide.substr(0, wide.size() - 1) + "," + wide.substr(1), 200000, "m0", 0},
        {"the first key again at the end", wide.substr(0, wide.size() - 1) + R"(,"m0":"last"})", 200000, "m0",
         "last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QElapsedTimer timer;
        timer.start();
        const TJson read = ParseJson(c.Text);
        TJson into = ParseJson("[1]");
        ParseJsonInto(c.Text, into);
        const TJson tried = TryParseJson(c.Text);
        EXPECT_LT(timer.elapsed(), testkit::ScaledMs(10000));
        for (const TJson* doc : {&read, static_cast<const TJson*>(&into), &tried}) {
            ASSERT_TRUE(doc->is_object());
            EXPECT_EQ(doc->size(), c.Members);
            EXPECT_EQ(doc->begin().key(), c.FirstKey);
            EXPECT_EQ(doc->front(), c.FirstValue);
            EXPECT_EQ(doc->back(), 199999);
        }
    }
}

namespace {
std::string Nested(size_t ADepth, const std::string& AInner = "") {
    return std::string(ADepth, '[') + AInner + std::string(ADepth, ']');
}
}  // namespace

TEST(JsonRW, NestingBeyondTheLimitIsRefusedBeforeAnyValueIsBuilt) {
    struct Case {
        const char* Name;
        std::string Text;
        bool Accepted;
        bool TooDeep = !Accepted;  // refused for its depth, with the limit in the message
    };
    const Case cases[] = {
        {"arrays at the limit", Nested(kMaxJsonDepth, "1"), true},
        {"objects at the limit",
         [] {
             std::string t;
             for (size_t i = 1; i < kMaxJsonDepth; ++i) t += R"({"a":)";
             return t + "{}" + std::string(kMaxJsonDepth - 1, '}');
         }(),
         true},
        {"one level more", Nested(kMaxJsonDepth + 1), false},
        {"mixed, one level more", "{\"d\":" + Nested(kMaxJsonDepth) + "}", false},
        {"deep enough to overflow any stack", "[3,\"CH\",40," + Nested(200000) + "]", false},
        {"deep and never closed", std::string(kMaxJsonDepth + 1000, '['), false},
        {"malformed, not deep", "[[1,]", false, false},
        // brackets inside texts, escaped quotes included, do not nest
        {"brackets in a text", "[\"" + Nested(500) + "\\\"[[[\"]", true},
        {"a text closing a bracket run", "[\"]]]]\"," + Nested(kMaxJsonDepth - 1) + "]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(!TryParseJson(c.Text).is_discarded(), c.Accepted);
        std::string error;
        try {
            ParseJson(c.Text);
        } catch (const EJsonConversion& e) {
            error = e.what();
        }
        EXPECT_EQ(error.empty(), c.Accepted) << error;
        EXPECT_EQ(error.find("nested deeper than 64 levels") != std::string::npos, c.TooDeep) << error;
    }
}

namespace {
// AOpen, then ACount times APart joined by commas, then AClose.
std::string Joined(const std::string& AOpen, const std::string& APart, size_t ACount,
                   const std::string& AClose) {
    std::string text = AOpen;
    text.reserve(AOpen.size() + (APart.size() + 1) * ACount + AClose.size());
    for (size_t i = 0; i < ACount; ++i) {
        if (i > 0) text += ',';
        text += APart;
    }
    return text + AClose;
}
}  // namespace

// Every element of an array and every member of an object counts, at every depth; a text of more values
// than the bound is refused with the bound in the words, whatever their shape. Commas inside texts and
// empty arrays or objects add nothing.
TEST(JsonRW, MoreValuesThanTheBoundAreRefusedWhateverTheirShape) {
    constexpr size_t n = kMaxJsonValues;
    struct Case {
        const char* Name;
        std::string Text;
        bool Accepted;
    };
    const Case cases[] = {
        {"elements at the bound", Joined("[", "0", n, "]"), true},
        {"one element more", Joined("[", "0", n + 1, "]"), false},
        {"members at the bound", testkit::WideObjectText(n), true},
        {"one member more", testkit::WideObjectText(n + 1), false},
        {"empty keys at the bound", Joined("{", R"("":0)", n, "}"), true},
        {"values at every depth, at the bound",
         "[" + Joined("[", "0", n / 2, "]") + "," + Joined("{", R"("a":[],"b":{})", n / 4 - 1, "}") + "]",
         true},
        {"values at every depth, one more",
         "[" + Joined("[", "0", n / 2, "]") + "," + Joined("{", R"("a":[],"b":{})", n / 4 - 1, "}") + ",[1]]",
         false},
        {"empty lists at the bound", Joined("[", "[ ]", n, "]"), true},
        {"one empty object more", Joined("[", "{}", n + 1, "]"), false},
        {"commas in a text", "[\"" + std::string(2 * n, ',') + "\",1]", true},
        {"a frame of the smallest members", Joined("[24,[{", R"("":0)", 3200000, "}]]"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_LE(c.Text.size(), kMaxFrameSize);
        EXPECT_EQ(!TryParseJson(c.Text).is_discarded(), c.Accepted);
        std::string error;
        TJson into = ParseJson(R"({"a":[1,2]})");
        try {
            ParseJsonInto(c.Text, into);
        } catch (const EJsonConversion& e) {
            error = e.what();
        }
        EXPECT_EQ(error.empty(), c.Accepted) << error;
        EXPECT_EQ(error.find("more than 500000 values at byte ") != std::string::npos, !c.Accepted) << error;
        EXPECT_EQ(into.is_null(), !c.Accepted);
    }
}

TEST(JsonRW, ExcerptShowsAValueCutToABoundedLength) {
    EXPECT_EQ(JsonExcerpt(TJson::parse(R"([1,"두",{"a":null},[]])")), R"([1,"두",{"a":null},[]])");
    TJson many = TJson::array();
    for (int i = 0; i < 100000; ++i) many.push_back(i);
    const std::string cut = JsonExcerpt(many, 50);
    EXPECT_EQ(cut, JsonToText(many).substr(0, 50) + "...");
    const std::string longText = JsonExcerpt(TJson::array({std::string(1 << 20, 'x')}), 20);
    EXPECT_EQ(longText, "[\"" + std::string(18, 'x') + "...");
    // a value built deeper than any reader allows is shown without walking it
    TJson deep = TJson::array();
    TJson* innermost = &deep;
    for (int i = 0; i < 100000; ++i) innermost = &innermost->emplace_back(TJson::array());
    EXPECT_EQ(JsonExcerpt(deep, 10), std::string(10, '[') + "...");
}

namespace {
struct TMsgA : TMessageBase {
    int V = 0;
};
struct TMsgB : TMsgA {};
}  // namespace

namespace {

bool IsUtf8(const std::string& AText) {
    return QString::fromUtf8(AText).toUtf8().toStdString() == AText;
}

// The part before a closing "...", and whether there was one.
std::pair<std::string, bool> Shown(const std::string& AExcerpt) {
    if (AExcerpt.size() >= 3 && AExcerpt.compare(AExcerpt.size() - 3, 3, "...") == 0)
        return {AExcerpt.substr(0, AExcerpt.size() - 3), true};
    return {AExcerpt, false};
}

}  // namespace

// An excerpt cut at any length ends on a character boundary: a log line must stay UTF-8, or tools take
// the whole log file for binary. It shows as much as fits: less than a character is given back.
TEST(JsonRW, ExcerptsEndOnACharacterBoundaryAtEveryLength) {
    const std::string texts[] = {"장 개장 전",      "가나다라마바사", "a가b나c",
                                 "주문 123주 체결", "😀한글😀",         "x" + std::string("\n") + "줄"};
    for (const std::string& text : texts) {
        const TJson values[] = {TJson(text), TJson::array({1, text, text}), TJson{{text, text}}};
        for (const TJson& value : values) {
            const std::string whole = JsonToText(value);
            for (size_t limit = 0; limit <= whole.size() + 1; ++limit) {
                SCOPED_TRACE(whole + " at " + std::to_string(limit));
                const std::string excerpt = JsonExcerpt(value, limit);
                EXPECT_TRUE(IsUtf8(excerpt));
                const auto [shown, cut] = Shown(excerpt);
                EXPECT_EQ(cut, whole.size() > limit);
                EXPECT_EQ(whole.compare(0, shown.size(), shown), 0);
                EXPECT_LE(shown.size(), limit);
                if (cut) {
                    EXPECT_GT(shown.size() + 4, limit);
                }
            }
        }
        if (text.find('\n') != std::string::npos) continue;  // shown as an escape: see below
        for (size_t limit = 0; limit <= text.size() + 1; ++limit) {
            SCOPED_TRACE(text + " at " + std::to_string(limit));
            const auto [shown, cut] = Shown(TextExcerpt(text, limit));
            EXPECT_TRUE(IsUtf8(shown));
            EXPECT_EQ(cut, text.size() > limit);
            EXPECT_EQ(text.compare(0, shown.size(), shown), 0);
            EXPECT_LE(shown.size(), limit);
            if (cut) {
                EXPECT_GT(shown.size() + 4, limit);
            }
        }
    }
}

// A text from outside shows in a log line bounded, as UTF-8 and on one line, however it was made.
TEST(JsonRW, TextExcerptKeepsTheLogReadable) {
    struct Case {
        std::string text;
        size_t limit;
        std::string shown;
    };
    const Case cases[] = {
        {"user1", 300, "user1"},
        {std::string(30 << 20, 'u'), 10, std::string(10, 'u') + "..."},
        {"a\nINFO forged line\r", 300, "a\\u000AINFO forged line\\u000D"},
        {"\xEA\xB0", 300, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a character cut short
        {"\xC0\xAF/", 300, "\xEF\xBF\xBD\xEF\xBF\xBD/"},                // an overlong "/"
        {"\xED\xA0\x80", 300, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\"quoted\" C:\\dir", 300, "\"quoted\" C:\\dir"},
        {"가나다", 8, "가나..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextExcerpt(c.text, c.limit), c.shown) << c.text.substr(0, 40);
    }
}

TEST(MessageManager, ExactTypeInOrderAndUnsubscribeDuringDelivery) {
    TMessageManager man;
    std::vector<std::string> got;
    TMessageManager::TSubscriptionId second = 0;
    man.SubscribeToMessage<TMsgA>([&](const void*, const TMsgA& m) {
        got.push_back("1:" + std::to_string(m.V));
        man.Unsubscribe(second);
    });
    second = man.SubscribeToMessage<TMsgA>([&](const void*, const TMsgA&) { got.push_back("2"); });
    man.SubscribeToMessage<TMsgB>([&](const void* s, const TMsgB&) { got.push_back(s == &man ? "B" : "?"); });
    TMsgA a;
    a.V = 3;
    man.SendMessage(&man, a);
    man.SendMessage(&man, TMsgB{});
    EXPECT_EQ(got, (std::vector<std::string>{"1:3", "B"}));
}

TEST(MessageManager, KeyedReceiversGetOnlyTheirKeyAfterTheTypeWideOnes) {
    TMessageManager man;
    std::vector<std::string> got;
    TMessageManager::TSubscriptionId lateOne = 0;
    const auto note = [&](const std::string& AWho) {
        return [&got, AWho](const void*, const TMsgA& m) { got.push_back(AWho + std::to_string(m.V)); };
    };
    man.SubscribeToMessage<TMsgA>(1, note("k1a:"));
    man.SubscribeToMessage<TMsgA>(note("all:"));
    man.SubscribeToMessage<TMsgA>(2, note("k2:"));
    // the first receiver of key 1 also takes its second one away, during the delivery
    man.SubscribeToMessage<TMsgA>(1, [&](const void*, const TMsgA& m) {
        got.push_back("k1b:" + std::to_string(m.V));
        man.Unsubscribe(lateOne);
    });
    lateOne = man.SubscribeToMessage<TMsgA>(1, note("k1c:"));
    const struct {
        std::optional<int64_t> Key;
        int V;
        std::vector<std::string> Expected;
    } cases[] = {
        {1, 10, {"all:10", "k1a:10", "k1b:10"}},
        {1, 11, {"all:11", "k1a:11", "k1b:11"}},  // k1c is gone for good
        {2, 20, {"all:20", "k2:20"}},
        {3, 30, {"all:30"}},
        {std::nullopt, 40, {"all:40"}},  // unkeyed: type-wide receivers only
    };
    for (const auto& c : cases) {
        got.clear();
        TMsgA a;
        a.V = c.V;
        if (c.Key)
            man.SendMessage(nullptr, a, *c.Key);
        else
            man.SendMessage(nullptr, a);
        EXPECT_EQ(got, c.Expected) << c.V;
    }
    // a keyed receiver leaves with its subscription
    {
        auto sub = Subscribe<TMsgA>(
            5, [&](const void*, const TMsgA&) { got.push_back("scoped"); }, man);
    }
    got.clear();
    man.SendMessage(nullptr, TMsgA{}, 5);
    EXPECT_EQ(got, (std::vector<std::string>{"all:0"}));
}

TEST(MessageManager, RecorderAndScopedSubscription) {
    testkit::MessageRecorder rec;
    rec.Watch<TMessage<int>>([](const TMessage<int>& m) { return std::to_string(m.Value()); });
    TMessageManager::DefaultManager().SendMessage(nullptr, TMessage<int>(7));
    {
        auto sub = Subscribe<TMessage<int>>([](const void*, const TMessage<int>&) { FAIL(); });
        sub.Reset();
        TMessageManager::DefaultManager().SendMessage(nullptr, TMessage<int>(8));
    }
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"7", "8"}));
}

TEST(DateTime, TimesOfDayTakeTodaysZoneRules) {
    // 09:00 in Seoul is 00:00 UTC also for a bare time of day (dated 1899-12-30).
    const TDateTime nine = EncodeDateTime(1899, 12, 30, 9, 0, 0);
    EXPECT_EQ(DateTimeToISO8601UTC(nine), "1899-12-30T00:00:00.000Z");
    TDateTime back = 0;
    ASSERT_TRUE(TryISO8601ToDateTime("1899-12-30T00:00:00.000Z", back));
    EXPECT_NEAR(back, nine, 1e-9);
    EXPECT_NEAR(UtcToLocal(LocalToUtc(EncodeDateTime(1950, 6, 1, 12, 30))),
                EncodeDateTime(1950, 6, 1, 12, 30), 1e-9);
}
