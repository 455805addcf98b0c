// The item arrays of every record: positions, the elements each needs, keys and what is written back.

#include <gtest/gtest.h>

#include <functional>

#include "itemlists/CompanyInfoRecords.h"
#include "itemlists/ExpertRecords.h"
#include "itemlists/IndexChartRecords.h"
#include "itemlists/KWFilterRecords.h"
#include "itemlists/LazarusRecords.h"
#include "itemlists/MarketFactRecords.h"
#include "itemlists/PickRecords.h"
#include "itemlists/WatchStockRecords.h"
#include "kit/ListTestKit.h"

using namespace varnok;
using listtest::J;

namespace {

// Holds what one FromJA call left behind. Key and Written are filled even when Taken is false, so
// the tables can also pin the state of a record that refused its array.
struct ReadResult {
    bool Taken;
    std::string Key;
    TJson Written;
};

// Reads AJA into a fresh, value-initialised record, so nothing carries over from an earlier case.
// An error raised by FromJA passes straight through to the caller, which the test of wrong kinds
// relies on.
template <class T>
ReadResult ReadAs(const TJson& AJA) {
    T data{};
    const bool taken = data.FromJA(AJA);
    return {taken, data.Key(), data.ToJA()};
}

// One row of a table: an input array and what the record should make of it. In and Out are JSON
// texts that the tests parse with J, so their spacing does not matter.
struct RecordCase {
    const char* Name;
    // Type erasure lets one array hold readers of unrelated record types; each entry is a ReadAs
    // instantiation.
    std::function<ReadResult(const TJson&)> Read;
    const char* In;
    // The expected return value of FromJA. It is false for an array with too few elements and, for
    // 510, also for one with too many.
    bool Taken;
    // Must not be null, as it is compared with a std::string. The parts are joined with "|", and
    // some records end in a bar, as in "7|12|". A refused array gives the key of a cleared record:
    // "|0|" for 150, "0" for 236, "" for 140.
    const char* Key;
    const char* Out;  // what ToJA writes of the record read; null: not checked
};

// A number as a date-time counts days, with the time as a fraction: 45356.5 is noon on 2024-03-05
// local time, so it is written as 03:00 UTC, nine hours earlier. Large values check that integers
// keep their width: 5000000000 does not fit 32 bits, and 9007199254740993 is 2^53 + 1, which a
// double cannot hold. In 154 the 99 sent in the detail comes back as 5.0, which is 10 of 200 in
// percent.
const RecordCase kRecordCases[] = {
    // 136: the time stamp is ISO text in UTC; the key shows it in local time (Asia/Seoul).
    {"136", ReadAs<TSearchKeywordHistoryData>,
     R"(["2024-03-05T01:02:03.000Z","삼성",2,"kim",["005930","000660"]])", true,
     "2024-03-05 10:02:03|삼성|kim", R"(["2024-03-05T01:02:03.000Z","삼성",2,"kim",["005930","000660"]])"},
    {"136 serial", ReadAs<TSearchKeywordHistoryData>, R"([45356.5,"k",0,"u",[]])", true,
     "2024-03-05 12:00:00|k|u", R"(["2024-03-05T03:00:00.000Z","k",0,"u",[]])"},
    {"136 short", ReadAs<TSearchKeywordHistoryData>, R"(["2024-03-05T01:02:03.000Z","삼성",2,"kim"])", false,
     "1899-12-30 00:00:00||", nullptr},
    {"140", ReadAs<TTopDeclineStockData>, R"(["005930"])", true, "005930", R"(["005930"])"},
    {"140 short", ReadAs<TTopDeclineStockData>, R"([])", false, "", R"([""])"},
    // 150: the logic number is written, never read.
    {"150", ReadAs<TPerfGoldLogicData>, R"(["005930",1,7])", true, "005930|1|", R"(["005930",1,0])"},
    {"150 short", ReadAs<TPerfGoldLogicData>, R"(["005930",1])", false, "|0|", R"(["",0,0])"},
    {"152", ReadAs<TPFTurnAroundLogicData>, R"(["000660",0,3,"extra"])", true, "000660|0|",
     R"(["000660",0,0])"},
    // 154: the detail travels as its own nested array; its margins are worked out again.
    {"154", ReadAs<TTopBizProfitsData>, R"(["005930",[1,"2023/4",200,10,5,99,7,1]])", true, "005930",
     R"(["005930",[1,"2023/4",200.0,10.0,5.0,5.0,7.0,1]])"},
    {"154 short", ReadAs<TTopBizProfitsData>, R"(["005930"])", false, "", nullptr},
    {"156", ReadAs<TRealtimeVIData>, R"(["005930",1,5000,1.5,5100,100,2.5,5000,"09:05:12","09:07"])", true,
     "005930|1|", R"(["005930",1,5000,1.5,5100,100,2.5,5000,"09:05:12","09:07"])"},
    {"156 64-bit", ReadAs<TRealtimeVIData>, R"(["A",0,5000000000,0,5000000001,-1,0,4999999999,"",""])", true,
     "A|0|", R"(["A",0,5000000000,0,5000000001,-1,0,4999999999,"",""])"},
    {"156 short", ReadAs<TRealtimeVIData>, R"(["005930",1,5000,1.5,5100,100,2.5,5000,"09:05:12"])", false,
     "|0|", nullptr},
    {"160", ReadAs<TTopMarketCapData>, R"(["005930",500000000000000,1])", true, "005930",
     R"(["005930",500000000000000,1])"},
    {"200", ReadAs<TTodayCompIndexData>,
     R"(["001","코스피",2650.5,-3.2,-0.12,1000,1.1,300,2,50,500,1,900,-10,20])", true, "001",
     R"(["001","코스피",2650.5,-3.2,-0.12,1000,1.1,300,2,50,500,1,900,-10,20])"},
    {"200 short", ReadAs<TTodayCompIndexData>,
     R"(["001","코스피",2650.5,-3.2,-0.12,1000,1.1,300,2,50,500,1,900,-10])", false, "", nullptr},
    // 142 and 144: a short detail row is an empty row at its place.
    {"142", ReadAs<TExecutivesData>,
     R"(["005930","202312",[["대표이사","김",12345678901,"경력"],["이사","이"]]])", true, "005930",
     R"(["005930","202312",[["대표이사","김",12345678901,"경력"],["","",0,""]]])"},
    {"142 no rows", ReadAs<TExecutivesData>, R"(["005930","202312",[]])", true, "005930",
     R"(["005930","202312",[]])"},
    {"142 short", ReadAs<TExecutivesData>, R"(["005930","202312"])", false, "", R"(["","",[]])"},
    {"144", ReadAs<TMajorStockHolderData>,
     R"(["005930","202312",[["이","본인","개인",9000000000,5.5,10,0.01]]])", true, "005930",
     R"(["005930","202312",[["이","본인","개인",9000000000,5.5,10,0.01]]])"},
    {"60", ReadAs<TExpertData>, R"(["7","Kim","http://x","[[\"005930\",70000]]",3])", true, "7",
     R"(["7","Kim","http://x","[[\"005930\",70000]]",3])"},
    {"60 four", ReadAs<TExpertData>, R"(["7","Kim","http://x","[]"])", true, "7",
     R"(["7","Kim","http://x","[]",0])"},
    {"60 not an array text", ReadAs<TExpertData>, R"(["7","Kim","http://x","{}"])", true, "7",
     R"(["7","Kim","http://x","",0])"},
    {"60 short", ReadAs<TExpertData>, R"(["7","Kim","http://x"])", false, "", nullptr},
    {"166", ReadAs<TCPExpertData>, R"(["7","12","Kim","Corp","http://i"])", true, "7|12|",
     R"(["7","12","Kim","Corp","http://i"])"},
    {"166 short", ReadAs<TCPExpertData>, R"(["7","12","Kim","Corp"])", false, "||", nullptr},
    {"168", ReadAs<TCompanyData>, R"(["7","Corp","http://i"])", true, "7", R"(["7","Corp","http://i"])"},
    // 172: the company only from five elements on.
    {"172 four", ReadAs<TExpertExData>, R"(["e1","Kim","http://i","cp"])", true, "e1",
     R"(["e1","Kim","http://i","",""])"},
    {"172 five", ReadAs<TExpertExData>, R"(["e1","Kim","http://i","cp","Corp"])", true, "e1",
     R"(["e1","Kim","http://i","cp","Corp"])"},
    {"226", ReadAs<TTotalPickUpData>, R"(["005930",3,0,1,0])", true, "005930", R"(["005930",3,0,1,0])"},
    {"226 short", ReadAs<TTotalPickUpData>, R"(["005930",3,0,1])", false, "", nullptr},
    {"66", ReadAs<TStockCompData>, R"(["e1","Kim","[[\"t\",\"005930\",\"2024-03-05\"]]",2])", true, "e1",
     R"(["e1","Kim","[[\"t\",\"005930\",\"2024-03-05\"]]",2])"},
    {"66 three", ReadAs<TStockCompData>, R"(["e1","Kim","[]"])", true, "e1", R"(["e1","Kim","[]",0])"},
    {"220", ReadAs<TStockCompExData>, R"(["e1",45356,"005930","삼성전자",9007199254740993])", true,
     "e1|2024-03-05|005930", R"(["e1",45356,"005930","삼성전자",9007199254740993])"},
    {"220 date as text", ReadAs<TStockCompExData>, R"(["e1","45356.0","005930","삼성전자",1])", true,
     "e1|2024-03-05|005930", R"(["e1",45356.0,"005930","삼성전자",1])"},
    {"222", ReadAs<TTopPicksExData>, R"(["e1","005930","삼성전자",65000,9007199254740993])", true,
     "e1|005930", R"(["e1","005930","삼성전자",65000,9007199254740993])"},
    {"224", ReadAs<TPushExData>, R"([45356.5,"g","G","t","b",7])", true, "7",
     R"([45356.5,"g","G","t","b",7])"},
    {"224 short", ReadAs<TPushExData>, R"([45356.5,"g","G","t","b"])", false, "0", nullptr},
    // 228 and 230: date-times are written as UTC text; a number is a local serial.
    {"228", ReadAs<TLazarusData>, R"(["005930",45356.5,10000,9900,"2024-03-05T06:00:00Z"])", true, "005930",
     R"(["005930","2024-03-05T03:00:00.000Z",10000,9900,"2024-03-05T06:00:00.000Z"])"},
    {"228 zones", ReadAs<TLazarusData>, R"(["A","2024-03-05T03:00:00","2",1,"2024-03-05T12:00:00+09:00"])",
     true, "A", R"(["A","2024-03-05T03:00:00.000Z",2,1,"2024-03-05T03:00:00.000Z"])"},
    {"228 date only", ReadAs<TLazarusData>, R"(["A","2024-03-05",2,1,null])", true, "A", nullptr},
    {"228 not a date", ReadAs<TLazarusData>, R"(["005930","soon",10000,9900,"2024-03-05T06:00:00Z"])", true,
     "005930", nullptr},
    {"230", ReadAs<TLazarusHistroyData>, R"(["005930",1,"2024-03-05T03:00:00Z",10000,9900])", true,
     "005930|1|", R"(["005930",1,"2024-03-05T03:00:00.000Z",10000,9900])"},
    {"230 short", ReadAs<TLazarusHistroyData>, R"(["005930",1,"2024-03-05T03:00:00Z",10000])", false, "|0|",
     nullptr},
    // 510 and 512 take exactly two elements.
    {"510", ReadAs<TMChartData>, R"(["0931",2650.5])", true, "0931", R"(["0931",2650.5])"},
    {"510 three", ReadAs<TMChartData>, R"(["0931",2650.5,1])", false, "", nullptr},
    {"232", ReadAs<TIndexSPMChartData>, R"(["09:31",1,-2,3])", true, "09:31", R"(["09:31",1,-2,3])"},
    {"232 short", ReadAs<TIndexSPMChartData>, R"(["09:31",1,-2])", false, "", R"(["",0,0,0])"},
    {"236", ReadAs<TIndexSPSimpleData>, R"([3,350.5,-1.5,-0.4,-120,300,351,352,349,352])", true, "3",
     R"([3,350.5,-1.5,-0.4,-120,300,351,352,349,352])"},
    {"236 short", ReadAs<TIndexSPSimpleData>, R"([3,350.5,-1.5,-0.4,-120,300,351,352,349])", false, "0",
     nullptr},
    {"240 three", ReadAs<TKWFilterData>, R"(["7",12,"골든크로스"])", true, "7|12|",
     R"(["7",12,"골든크로스",""])"},
    {"240 four", ReadAs<TKWFilterData>, R"(["7",12,"골든크로스","api"])", true, "7|12|",
     R"(["7",12,"골든크로스","api"])"},
    {"242", ReadAs<TKWFilterStockData>, R"(["7",12,"005930",45356.5,70000])", true, "7|12|005930|",
     R"(["7",12,"005930",45356.5,70000])"},
    {"242 short", ReadAs<TKWFilterStockData>, R"(["7",12,"005930",45356.5])", false, "|0||", nullptr},
    {"5100", ReadAs<TWatchStockData>, R"([2,"005930",10000,"삼성전자",1,0,""])", true, "2",
     R"([2,"005930",10000,"삼성전자",1,0,""])"},
    {"5100 blank", ReadAs<TWatchStockData>, R"([4,"",0,"",0,1,"--- 반도체 ---"])", true, "4",
     R"([4,"",0,"",0,1,"--- 반도체 ---"])"},
    {"5100 short", ReadAs<TWatchStockData>, R"([2,"005930",10000,"삼성전자",1,0])", false, "0",
     R"([0,"",0,"",0,0,""])"},
};

}  // namespace

// Runs the whole table through the same three checks. These are EXPECT checks, so one failing row
// does not hide the rows after it, and the trace names the row that failed.
TEST(ItemRecords, PositionsMinimumCountsKeysAndWrittenForm) {
    for (const auto& c : kRecordCases) {
        SCOPED_TRACE(c.Name);
        const ReadResult r = c.Read(J(c.In));
        EXPECT_EQ(r.Taken, c.Taken);
        EXPECT_EQ(r.Key, c.Key);
        // A null Out has to be skipped before J sees it. The rows without one still check Taken
        // and Key.
        if (c.Out) {
            // The two sides are compared as JSON values; the text form is only there to make a
            // failure readable.
            EXPECT_EQ(r.Written, J(c.Out)) << JsonToText(r.Written);
        }
    }
}

// A value of the wrong kind, or an ordinal outside its enumeration, is an error of the whole item.
TEST(ItemRecords, WrongKindsAndOrdinalsRaise) {
    // Only Name, Read and In count here; the other three fields just fill the struct. Each array
    // has as many elements as the record accepts in kRecordCases, so the error comes from a value
    // and not from the length. For the ordinals, the accepted range of 150 ends at 1, so 2 raises,
    // and 156 refuses -1.
    const RecordCase bad[] = {
        {"150 type 2", ReadAs<TPerfGoldLogicData>, R"(["005930",2,0])", false, "", nullptr},
        {"156 type -1", ReadAs<TRealtimeVIData>, R"(["A",-1,0,0,0,0,0,0,"",""])", false, "", nullptr},
        {"230 type 2", ReadAs<TLazarusHistroyData>, R"(["A",2,0,0,0])", false, "", nullptr},
        {"236 type 7", ReadAs<TIndexSPSimpleData>, R"([7,0,0,0,0,0,0,0,0,0])", false, "", nullptr},
        {"5100 node 2", ReadAs<TWatchStockData>, R"([0,"A",0,"",0,2,""])", false, "", nullptr},
        {"160 cap text", ReadAs<TTopMarketCapData>, R"(["A","many",1])", false, "", nullptr},
        {"154 detail text", ReadAs<TTopBizProfitsData>, R"(["A","[1]"])", false, "", nullptr},
        {"140 code array", ReadAs<TTopDeclineStockData>, R"([["A"]])", false, "", nullptr},
        {"142 row text", ReadAs<TExecutivesData>, R"(["A","202312",["row"]])", false, "", nullptr},
        {"60 pick text", ReadAs<TExpertData>, R"(["7","Kim","x","[\"005930\"]"])", false, "", nullptr},
        {"136 time text", ReadAs<TSearchKeywordHistoryData>, R"(["yesterday","k",0,"u",[]])", false, "",
         nullptr},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.Name);
        // The error leaves ReadAs before a result exists, so there is no key or written form to
        // compare. A plain false from FromJA would fail this check.
        EXPECT_THROW(c.Read(J(c.In)), EJsonConversion);
    }
}

TEST(ItemRecords, LazarusTimesThatAreNoDatesGiveZero) {
    TLazarusData d;
    // FromJA still returns true: for this record an unreadable time is not an error, unlike
    // "yesterday" in 136, which raises. "soon" is no date at all, and "2024-13-01" has the right
    // shape but a month that does not exist.
    ASSERT_TRUE(d.FromJA(J(R"(["A","soon",1,1,"2024-13-01T00:00:00Z"])")));
    EXPECT_EQ(d.SignalTime, 0.0);
    EXPECT_EQ(d.UnSignalTime, 0.0);
    ASSERT_TRUE(d.FromJA(J(R"(["A","2024-03-05",1,1,null])")));
    // A date alone means local midnight and is not shifted. A date-time without a zone is
    // different: the "228 zones" case reads it as UTC.
    EXPECT_EQ(d.SignalTime, EncodeDateTime(2024, 3, 5));
    EXPECT_EQ(d.UnSignalTime, 0.0);
}

// Two forms are readable, hours and minutes with or without seconds, each part with two digits. A
// one-digit hour, a day-half prefix, dots as separators, a trailing blank and values out of range
// such as 24:00:00 or 09:60 all give a time of zero.
TEST(ItemRecords, RealtimeVITimesAreReadInTheirFixedFormats) {
    struct {
        const char* Text;
        double Seconds;  // -1: unreadable, 0 and stored as text
    } cases[] = {
        {"09:05:12", 9 * 3600 + 5 * 60 + 12},
        {"09:05", 9 * 3600 + 5 * 60},
        {"23:59:59", 86399},
        {"", -1},
        {"9:05:12", -1},
        {"오전 9:05:12", -1},
        {"24:00:00", -1},
        {"09:60", -1},
        {"09.05.12", -1},
        {"09:05:12 ", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // These eight elements come before the two times. With both texts appended the array has
        // ten, the number the record needs; with nine it would be refused and the ASSERT below
        // would fail.
        TJson ja = J(R"(["A",0,0,0,0,0,0,0])");
        ja.push_back(c.Text);
        ja.push_back(c.Text);
        TRealtimeVIData d;
        ASSERT_TRUE(d.FromJA(ja));
        // The text is kept exactly as received, whether or not it could be read as a time. A
        // caller can therefore still show what the time value has lost.
        EXPECT_EQ(d.FTimeInText, c.Text);
        EXPECT_EQ(d.FTimeOutText, c.Text);
        // A time is a fraction of a day: 09:05:12 is 32712 seconds, and 32712 / 86400 is about
        // 0.37861. The marker -1 turns into an expected 0.
        const double want = c.Seconds < 0 ? 0.0 : c.Seconds / 86400.0;
        // The tolerance of 1e-9 of a day is less than a tenth of a millisecond, so it absorbs
        // rounding but not a wrong second.
        EXPECT_NEAR(d.TimeIn, want, 1e-9);
        EXPECT_NEAR(d.TimeOut, want, 1e-9);
    }
}

TEST(ItemRecords, StockCompExDatesAreFixedFormatText) {
    // The object form and the text constructor read "yyyy-MM-dd" only.
    TStockCompExData d;
    // The same row as in the array form, but with named members, and the date is text here instead
    // of a day number.
    d.FromJO(J(R"({"ti":"e1","md":"2024-03-05","sc":"005930","sn":"삼성전자","ix":4})"));
    EXPECT_EQ(d.RegDate, EncodeDateTime(2024, 3, 5));
    EXPECT_EQ(d.Key(), "e1|2024-03-05|005930");
    // The title id leaves out the stock code, so rows of the same expert id and day share it,
    // while Key tells them apart.
    EXPECT_EQ(d.TitleId(), "e1|2024-03-05");
    EXPECT_EQ(d.Title(), "03월05일 화요일");
    TJson jo = TJson::object();
    // ToJO writes into an object supplied by the caller, so it has to be made an object first.
    d.ToJO(jo);
    EXPECT_EQ(jo, J(R"({"ti":"e1","md":"2024-03-05","sc":"005930","sn":"삼성전자","ix":4})"));

    // Each text breaks the format in its own way: other separators, day first, missing leading
    // zeros, a day that February does not have, nothing at all, and a time after the date.
    for (const char* text : {"2024/03/05", "05.03.2024", "2024-3-5", "2024-02-30", "", "2024-03-05T00:00"}) {
        SCOPED_TRACE(text);
        // The explicit std::string picks the overload that parses text; the one used further down
        // takes a date-time value.
        EXPECT_EQ(TStockCompExData::Create("e1", std::string(text), "A", "a", 0).RegDate, 0.0);
        TStockCompExData o;
        // Only the date member is present. The missing ones do not raise, and the unreadable date
        // gives zero just as in the text constructor.
        o.FromJO(TJson{{"md", text}});
        EXPECT_EQ(o.RegDate, 0.0);
    }
    // The counterpart of 2024-02-30 above: 2024 is a leap year, so this day exists and must be
    // accepted.
    EXPECT_EQ(TStockCompExData::Create("e1", std::string("2024-02-29"), "A", "a", 0).RegDate,
              EncodeDateTime(2024, 2, 29));
    // A date passed as a value needs no parsing, and the title is worked out from it in the same
    // way.
    EXPECT_EQ(TStockCompExData::Create("e1", EncodeDateTime(2024, 3, 10), "A", "a", 0).Title(),
              "03월10일 일요일");
}

TEST(ItemRecords, CompareTextsOfCompanyRows) {
    // The third value is part of the compare text but not of the key, so a change in it alters the
    // row without making it a different one.
    TExecutivesDetail e{"대표이사", "김", 5, ""};
    EXPECT_EQ(e.CompareText(), "대표이사|김|5|");
    EXPECT_EQ(e.Key(), "대표이사|김|");
    // The career counts from its 64th character (in characters, not bytes), trimmed.
    e.carr = std::string(63, 'a') + "  뒤쪽 경력  ";
    // The 63 leading letters are dropped and the blanks at both ends trimmed, while the blank
    // inside the remaining text stays.
    EXPECT_EQ(e.CompareText(), "대표이사|김|5|뒤쪽 경력");
    std::string korean;
    // Each of these characters takes three bytes in UTF-8, so the filler is 189 bytes long.
    // Cutting after 63 bytes would leave 42 of them in front of the last character.
    for (int i = 0; i < 63; ++i) korean += "가";
    e.carr = korean + "끝";
    EXPECT_EQ(e.CompareText(), "대표이사|김|5|끝");

    TMajorStockHolderDetail m{"이", "본인", "개인", 100, 5.004, 7, 0.5};
    // Bars follow only the three texts. The numbers run together, the shares with two decimals:
    // 100, 5.00, 7 and 0.50 become "1005.0070.50".
    EXPECT_EQ(m.CompareText(), "이|본인|개인|1005.0070.50");
    TMajorStockHolderData a, b;
    a.details = {m, TMajorStockHolderDetail{"박", "", "", 1, 0, 0, 0}};
    // The rows are joined with a bar. In the second one the empty texts still leave their bars,
    // and 1, 0.00, 0 and 0.00 become "10.0000.00". Without rows the result is empty.
    EXPECT_EQ(a.CompareDetailsText(), "이|본인|개인|1005.0070.50|박|||10.0000.00");
    EXPECT_EQ(b.CompareDetailsText(), "");
}

TEST(ItemRecords, RecordOperations) {
    TSearchKeywordHistoryData s;
    // With the clock under the test's control, the time stamps can be compared exactly.
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0, 0));
    s.SetTopAvg(1.239);
    // The value is cut to two decimals, not rounded; rounding would give 1.24.
    EXPECT_DOUBLE_EQ(s.FTopAvg, 1.23);
    EXPECT_EQ(s.FTopAvgTimeStamp, EncodeDateTime(2024, 3, 5, 10, 0, 0));
    clock.AdvanceMs(1000);
    s.SetTopAvg(1.231);  // the same after cutting: nothing changes, not even the stamp
    EXPECT_EQ(s.FTopAvgTimeStamp, EncodeDateTime(2024, 3, 5, 10, 0, 0));
    s.SetTopAvg(-1.239);
    // Cutting goes towards zero, so -1.239 gives -1.23 and not -1.24. The value differs from the
    // stored one, so this time the stamp moves on by the second that was added.
    EXPECT_DOUBLE_EQ(s.FTopAvg, -1.23);
    EXPECT_EQ(s.FTopAvgTimeStamp, EncodeDateTime(2024, 3, 5, 10, 0, 1));

    EXPECT_EQ(PerfGoldLogicDataTypeText(pgQuarter), "분기");
    EXPECT_EQ(PFTurnAroundLogicDataTypeText(taYear), "연간");
    EXPECT_EQ(RealtimeVITypeText(rviStatic), "정적");
    EXPECT_EQ(RealtimeVITypeText(rviDynamic), "동적");
    // The logic number given to Create is written in the third place. Reading such an array back
    // gives 0 there, as the 150 case shows.
    EXPECT_EQ(TPerfGoldLogicData::Create("A", pgYear, 3).ToJA(), J(R"(["A",1,3])"));

    EXPECT_EQ(TopMarketCapDataId(tmcKosdaq), 164);
    // An ordinal outside the enumeration does not raise here: both the id and the name fall back
    // to the overall list.
    EXPECT_EQ(TopMarketCapDataId(static_cast<TTopMarketCapType>(9)), 160);
    EXPECT_EQ(TopMarketCapDataName(static_cast<TTopMarketCapType>(9)), "종합 시가총액 상위 100종목");

    TTodayCompIndexData t;
    t.FromJA(J(R"(["001","코스피",2650.5,0,0,1000,0,0,0,0,0,0,0,0,0])"));
    EXPECT_TRUE(t.IsValid());
    // The index value alone is changed, which shows that a row with a zero index does not count as
    // valid even with its code and name set.
    t.jisu = 0;
    EXPECT_FALSE(t.IsValid());

    TTotalPickUpData p = TTotalPickUpData::Create("A", false, true, false);
    // The three flags land in the last three places in the order they were given. The second place
    // stays 0, as Create has no argument for it.
    EXPECT_EQ(p.ToJA(), J(R"(["A",0,0,1,0])"));
    EXPECT_EQ(p.MatchCount(), 1);
    EXPECT_FALSE(p.IsLQDAndChart());
    EXPECT_EQ(TTotalPickUpData::Create("A", true, true, true).MatchCount(), 3);
    // The second flag alone was not enough above; with the first one added the answer is true
    // although the third is unset.
    EXPECT_TRUE(TTotalPickUpData::Create("A", true, true, false).IsLQDAndChart());
    EXPECT_EQ(TTotalPickUpData::Create("A", false, false, false).MatchCount(), 0);

    TLazarusData l;
    l.SignalPrice = 10000;
    // The change is measured against the signal price: (11000 - 10000) / 10000 is 10 percent, and
    // 9500 - 10000 is -500.
    EXPECT_DOUBLE_EQ(l.Percnt(11000), 10.0);
    EXPECT_EQ(l.Change(9500), -500);
    l.SignalPrice = 0;
    // Without a signal price there is nothing to divide by, so the ratio is zero instead of
    // infinite.
    EXPECT_EQ(l.Ratio(11000), 0.0);

    TKWFilterStockData k;
    k.SignalPrice = 10000;
    EXPECT_DOUBLE_EQ(k.Percnt(11000), 10.0);
    EXPECT_EQ(k.Change(9500), -500);
    k.SignalPrice = -1;
    // A negative signal price is treated like a missing one; the plain formula would give a large
    // negative ratio.
    EXPECT_EQ(k.Ratio(11000), 0.0);

    TWatchStockData w;
    w.AvgPrice = 10000;
    EXPECT_DOUBLE_EQ(w.GetPercnt(12000), 20.0);
    // A current price of 0 means no change to show. The plain formula would report a loss of 100
    // percent.
    EXPECT_EQ(w.GetPercnt(0), 0.0);
    w.AvgPrice = 0;
    EXPECT_EQ(w.GetPercnt(12000), 0.0);

    TMChartData c;
    c.FromJO(J(R"({"t":93000,"c":2650.5})"));
    // A time sent as a number has lost its leading zero: 93000 is padded to "093000", then the
    // seconds are dropped.
    EXPECT_EQ(c.T, "0930");
    EXPECT_EQ(c.C, 2650.5);
    c.FromJO(J(R"({"t":"153000"})"));
    EXPECT_EQ(c.T, "1530");
    c.FromJO(J(R"({"t":"1530"})"));
    EXPECT_EQ(c.T, "1530");
    c.FromJO(J(R"({"t":"93"})"));
    // A text too short to be a time of day is kept as it is, neither padded nor cut.
    EXPECT_EQ(c.T, "93");
    // The extra parentheses keep the comma inside the braces from splitting the macro's argument.
    // A row with a time but a value of 0 is not valid.
    EXPECT_FALSE((TMChartData{"0931", 0}.IsValid()));

    EXPECT_EQ(IndexSPSimpleTypeText(issNone), "");
    EXPECT_EQ(IndexSPSimpleTypeText(issUSD_KRW), "원/달러 환율");
    EXPECT_TRUE(IsDomesticIndexSPSimpleType(issKospiFuture));
    EXPECT_FALSE(IsDomesticIndexSPSimpleType(issEminiNasdaq));
    EXPECT_FALSE(IsDomesticIndexSPSimpleType(issNone));

    // The top picks text is parsed once per new text; a text that is no array is not taken.
    TExpertData e = TExpertData::Create("7", "Kim", "x", R"([["005930",70000],null,["000660"]])");
    // An ASSERT, because the lines below index into the list. A null or short entry still takes
    // its place, so the picks keep the positions they have in the text.
    ASSERT_EQ(e.FTopPicks.size(), 3u);
    EXPECT_EQ(e.FTopPicks[0].StockCode, "005930");
    EXPECT_EQ(e.FTopPicks[0].LossCutPrice, 70000);
    EXPECT_EQ(e.FTopPicks[1].StockCode, "");
    EXPECT_EQ(e.FTopPicks[2].StockCode, "");  // too short: an empty pick
    // Emptying the list makes a rebuild visible: had the same text been parsed again, three picks
    // would be back.
    e.FTopPicks.clear();
    e.SetTopPicksJson(e.FTopPicksJson);  // the same text: not rebuilt
    EXPECT_TRUE(e.FTopPicks.empty());
    e.SetTopPicksJson("");
    // An empty text is no array, so the earlier text stays in place.
    EXPECT_EQ(e.FTopPicksJson, R"([["005930",70000],null,["000660"]])");
    EXPECT_TRUE(TExpertData::Create("7", "Kim", "x", "{}").FTopPicksJson.empty());

    // The second row has one element where three are expected. It becomes an empty row, so even
    // its "x" is not taken as the title.
    const TStockCompData sc = TStockCompData::Create("e1", "Kim", R"([["t","005930","2024-03-05"],["x"]])");
    ASSERT_EQ(sc.FStockComp.size(), 2u);
    EXPECT_EQ(sc.FStockComp[0].StockCode, "005930");
    EXPECT_EQ(sc.FStockComp[0].Date, "2024-03-05");
    EXPECT_EQ(sc.FStockComp[1].Title, "");

    // The second id alone makes the record valid; with every field empty it is not.
    EXPECT_TRUE(TCPExpertData::Create("", "12", "", "", "").IsValid());
    EXPECT_FALSE(TCPExpertData().IsValid());
    EXPECT_EQ(TCPExpertData::Key("7", "12"), "7|12|");
}
