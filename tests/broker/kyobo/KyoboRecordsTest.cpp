// The Kyobo control's records read from byte fixtures: each fixture is built by hand at the broker's
// offsets, blank-filled, with the few fields a case looks at.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>

#include "broker/kyobo/KyoboTypes.h"
#include "foundation/AnsiText.h"

using namespace varnok;
using namespace varnok::kyobo;

namespace {

// "삼성전자" as CP949 bytes.
const std::string kSamsungAnsi = "\xBB\xEF\xBC\xBA\xC0\xFC\xC0\xDA";

// Builds a fixture by writing texts at byte offsets over a blank fill. Put and Append return the
// object itself, so calls can be chained, also on a temporary, whose Data then lives until the end
// of the full expression.
struct Bytes {
    std::string Data;
    explicit Bytes(size_t ASize, char AFill = ' ') : Data(ASize, AFill) {}
    Bytes& Put(size_t AOffset, std::string_view AText) {
        // Grows the data with blanks first, since replace throws when its offset lies beyond the
        // end.
        if (Data.size() < AOffset + AText.size()) Data.resize(AOffset + AText.size(), ' ');
        Data.replace(AOffset, AText.size(), AText);
        return *this;
    }
    Bytes& Append(const std::string& ABytes) {
        Data += ABytes;
        return *this;
    }
};

// Check returns nothing because the ASSERT macros need a void function. A failed one leaves that
// case alone, and the loop goes on with the next.
struct RecordCase {
    const char* Name;
    std::function<void()> Check;
};

}  // namespace

TEST(KyoboRecords, FieldReadingRules) {
    struct IntCase {
        std::string Text;
        int64_t Value;
    };
    // The whole text must be one number: an inner blank, a letter, a point or a second sign gives
    // 0, not the digits before it. A value one above the 64-bit maximum also gives 0 and is not
    // held at the limit.
    for (const IntCase& c : std::initializer_list<IntCase>{{"", 0},
                                                           {"0000012345", 12345},
                                                           {"-0001500", -1500},
                                                           {"+42", 42},
                                                           {"1 2", 0},
                                                           {"12a", 0},
                                                           {"+-5", 0},
                                                           {"-", 0},
                                                           {"9223372036854775807", INT64_MAX},
                                                           {"9223372036854775808", 0},
                                                           {"1.5", 0}}) {
        EXPECT_EQ(ReadInteger(c.Text), c.Value) << c.Text;
    }
    struct NumberCase {
        std::string Text;
        double Value;
    };
    // The point is the one decimal mark, and a comma spoils the number. Spelled infinities, NaN
    // and overflow such as 1e999 give 0, so the results of these cases stay finite.
    for (const NumberCase& c : std::initializer_list<NumberCase>{{"", 0},
                                                                 {"1.25", 1.25},
                                                                 {"-000012.50", -12.5},
                                                                 {"+3", 3},
                                                                 {"1,5", 0},
                                                                 {"abc", 0},
                                                                 {"inf", 0},
                                                                 {"nan", 0},
                                                                 {"1e999", 0}}) {
        EXPECT_EQ(ReadNumber(c.Text), c.Value) << c.Text;
    }
    // Strips leading zeros but keeps the minus. Unreadable text gives an empty string, not "0", so
    // a missing number can be told from a zero.
    EXPECT_EQ(ReadIntegerText("0000012345"), "12345");
    EXPECT_EQ(ReadIntegerText("-007"), "-7");
    EXPECT_EQ(ReadIntegerText("ABC"), "");
    EXPECT_EQ(ReadIntegerText(""), "");
    // The long form has twelve characters, and the code is the six after the first three. A
    // seven-character code loses its first letter, and a six-character one stays.
    EXPECT_EQ(ShortCode("KR7005930003"), "005930");
    EXPECT_EQ(ShortCode("A005930"), "005930");
    EXPECT_EQ(ShortCode("005930"), "005930");
    EXPECT_EQ(ShortCode("KR70059"), "R70059");  // too short for the long form: the seven-character rule
    // Blanks, zero bytes and control characters around a field go; inside they stay.
    EXPECT_EQ(TrimBytes(std::string_view("\0\t 12 3\r\n\0", 10)), "12 3");
    EXPECT_EQ(FieldText(" " + kSamsungAnsi + "  ", 0, 20), "삼성전자");
    // Past the end of the data a field is empty; across the end it is what is there.
    EXPECT_EQ(FieldText("abc", 5, 3), "");
    // Width 10 at offset 4 of six bytes leaves two bytes to read.
    EXPECT_EQ(FieldText("abcdef", 4, 10), "ef");
}

TEST(KyoboRecords, TextThatIsNotCP949StillMakesValidUtf8) {
    // A byte the code page lacks, and a character cut by the end of the field.
    const std::string text = FieldText("\xBB\xEF\xFF" + kSamsungAnsi.substr(2, 3) + "\xFF", 0, 20);
    // The checks ask for the readable characters and not for a certain replacement, so they do not
    // depend on what stands in for the bad bytes.
    EXPECT_EQ(text.rfind("삼", 0), 0u);
    EXPECT_NE(text.find("성"), std::string::npos);
    EXPECT_GT(static_cast<unsigned char>(text.back()), 0x20);  // trimmed after decoding
    TJson jo = {{"t", text}};
    // Writing JSON is the real use of such text, and it needs valid UTF-8.
    EXPECT_NO_THROW((void)jo.dump());
    EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi("교보 ABC")), "교보 ABC");
}

TEST(KyoboRecords, ReplyAndRealtimeFixtures) {
    const std::vector<RecordCase> cases = {
        {"SAAA000Q7 verified",
         [] {
             // A lower-case y counts as verified. The error count sits behind it, right-aligned in
             // ten bytes, and its blanks are trimmed before reading.
             const auto r = ReadSAAA000Q7(Bytes(11).Put(0, "y").Put(1, "         0").Data);
             EXPECT_TRUE(r.IsPwdVerified);
             EXPECT_EQ(r.ErrorCount, 0);
         }},
        {"SAAA000Q7 refused",
         [] {
             const auto r = ReadSAAA000Q7(Bytes(11).Put(0, "N").Put(1, " 3").Data);
             EXPECT_FALSE(r.IsPwdVerified);
             EXPECT_EQ(r.ErrorText, "3");
             EXPECT_EQ(r.ErrorCount, 3);
             // Unreadable or missing data falls to the cautious result: the count is 0, and an
             // empty reply is not a verified password.
             EXPECT_EQ(ReadSAAA000Q7("Nabc").ErrorCount, 0);
             EXPECT_FALSE(ReadSAAA000Q7("").IsPwdVerified);
         }},
        {"SACA609Q1 two holdings",
         [] {
             // The reply is a head of 53 bytes, rows of 618, and a tail of 33. The head's last
             // five bytes give the number of rows.
             Bytes head(53);
             head.Put(0, "12345678901")
                 .Put(11, "0000000000000000015")
                 .Put(30, "-00000000000001500")
                 .Put(48, "00002");
             Bytes row1(618);
             row1.Put(32, "KR7005930003")
                 .Put(44, kSamsungAnsi)
                 .Put(145, "000000000000010.50")
                 .Put(181, "000000000000000010")
                 .Put(217, "000000000000071000")
                 .Put(451, "000000000000720000")
                 .Put(469, "000000000000010000")
                 .Put(487, "         -12.34")  // 15 wide
                 .Put(502, "000000000000001234")
                 .Put(520, "000000000000000150")
                 .Put(556, "01")
                 .Put(569, "20240301")
                 .Put(585, "000000000000007")  // 15 wide
                 .Put(600, "000000000000000099");
             Bytes row2(618);
             row2.Put(32, "A000660").Put(181, "000000000000000003");
             // With two rows the tail begins at 53 + 2 * 618 = 1289. It is all blank here, so
             // there is no continuation key.
             const std::string data = head.Data + row1.Data + row2.Data + std::string(33, ' ');
             const auto reply = ReadSACA609Q1(data);
             // The reader can return no reply at all, so this has to stop the case before anything
             // is dereferenced.
             ASSERT_TRUE(reply);
             EXPECT_EQ(reply->OutRec1.acno, "12345678901");
             EXPECT_EQ(reply->OutRec1.slby_fee_rt, 15.0);
             EXPECT_EQ(reply->OutRec1.thdy_prls_tamt, -1500);
             ASSERT_EQ(reply->OutRec2s.size(), 2u);
             const auto& h = reply->OutRec2s[0];
             // Codes in rows are shortened on reading, from the long form here and from A000660 in
             // the second row.
             EXPECT_EQ(h.itms_code, "005930");
             EXPECT_EQ(h.itms_name, "삼성전자");
             // This quantity keeps its fraction, 10.5, while the one on the next line is read as a
             // whole number from its own field.
             EXPECT_EQ(h.crbl_qnty, 10.5);
             EXPECT_EQ(h.cncd_base_crbl_qnty, 10);
             EXPECT_EQ(h.buyn_unpr, 71000);
             EXPECT_EQ(h.vltn_amt, 720000);
             EXPECT_EQ(h.unrl_prls, 10000);
             EXPECT_EQ(h.unrl_bnrt, -12.34);
             EXPECT_EQ(h.txch_amt, 1234);
             EXPECT_EQ(h.slby_fee, 150.0);
             EXPECT_EQ(h.crdt_dtcd, "01");
             EXPECT_EQ(h.byng_date, "20240301");
             EXPECT_EQ(h.slng_able_qnty, 7);
             EXPECT_EQ(h.thdy_prls_amt, 99);
             EXPECT_EQ(reply->OutRec2s[1].itms_code, "000660");
             EXPECT_EQ(reply->OutRec2s[1].cncd_base_crbl_qnty, 3);
             EXPECT_EQ(reply->OutRec3.crdt_dtcd, "");
             EXPECT_EQ(reply->OutRec3.byng_date, "");
         }},
        {"SACA609Q1 continuation key",
         [] {
             Bytes tail(33);
             tail.Put(0, "1").Put(1, "A005930").Put(13, "01").Put(15, "20240301").Put(23, "0000000007");
             // With a readable count of zero the tail follows the head directly, at byte 53.
             const auto reply = ReadSACA609Q1(Bytes(53).Put(48, "00000").Data + tail.Data);
             ASSERT_TRUE(reply);
             EXPECT_TRUE(reply->OutRec2s.empty());
             EXPECT_EQ(reply->OutRec3.crbl_dtcd, "1");
             EXPECT_EQ(reply->OutRec3.itms_code, "A005930");  // the key as it came, not shortened
             EXPECT_EQ(reply->OutRec3.crdt_dtcd, "01");
             EXPECT_EQ(reply->OutRec3.byng_date, "20240301");
             EXPECT_EQ(reply->OutRec3.crbl_srno, "0000000007");
         }},
        {"SACA609Q1 unreadable count",
         [] {
             // A count that cannot be read means no reply, and a blank one is no exception: unlike
             // the "00000" of the case before, it is not taken for zero rows.
             EXPECT_FALSE(ReadSACA609Q1(Bytes(53).Put(48, "0000X").Data));
             EXPECT_FALSE(ReadSACA609Q1(Bytes(53).Data));
             EXPECT_FALSE(ReadSACA609Q1(""));
         }},
        {"SACA609Q1 count beyond the data",
         [] {
             Bytes data(53);
             // The count promises 99999 rows, about 62 MB, but 619 bytes follow the head. Rows are
             // made while there is data, so the count alone must not set the size of the list.
             data.Put(48, "99999").Append(Bytes(618).Put(32, "005930").Data).Append("0");
             const auto reply = ReadSACA609Q1(data.Data);
             ASSERT_TRUE(reply);
             // The row that came and the one byte that begins a second; no rows made of nothing.
             EXPECT_EQ(reply->OutRec2s.size(), 2u);
             EXPECT_EQ(reply->OutRec2s[0].itms_code, "005930");
         }},
        {"SACA073Q2 one order",
         [] {
             Bytes row(544);
             row.Put(0, "20240305")
                 .Put(9, "0000012345")
                 .Put(19, "ABC")
                 .Put(29, "KR7005930003")
                 .Put(41, kSamsungAnsi)
                 .Put(141, "2")
                 .Put(142, "2")
                 .Put(143, "000000000000000010")
                 .Put(161, "000000000000071000")
                 .Put(233, "000000000000000004")
                 .Put(251, "2")
                 .Put(292, "00")
                 .Put(294, "093015123")
                 .Put(304, "\xC1\xA2\xBC\xF6")  // "접수"
                 .Put(466, "1")
                 .Put(479, "\xC1\xF6\xC1\xA4\xB0\xA1")  // "지정가"
                 .Put(519, "12345678901")
                 .Put(542, "AB");
             Bytes tail(42);
             tail.Put(0, "0000012340").Put(24, "000000000000070500");
             // There is no head record here: five digits of count come first, then the 544-byte
             // rows. With one row the tail starts at 549.
             const auto info = ReadSACA073Q2("00001" + row.Data + tail.Data);
             ASSERT_TRUE(info);
             ASSERT_EQ(info->OutRec1s.size(), 1u);
             const auto& o = info->OutRec1s[0];
             // Order numbers in rows lose their leading zeros, which gives them one spelling for
             // comparison.
             EXPECT_EQ(o.oder_no, "12345");
             EXPECT_EQ(o.oror_no, "");
             EXPECT_EQ(o.itms_code, "005930");
             EXPECT_EQ(o.intg_itms_krn_abwr_name, "삼성전자");
             EXPECT_EQ(o.slby_dtcd, "2");
             EXPECT_EQ(o.oder_qnty, 10);
             EXPECT_EQ(o.oder_unpr, 71000);
             EXPECT_EQ(o.ncnt_qnty, 4);
             EXPECT_EQ(o.crct_cncl_dtcd, "2");
             EXPECT_EQ(o.oder_detm, "093015123");
             EXPECT_EQ(o.oder_trtm_sts_dstn_name, "접수");
             EXPECT_EQ(o.frml_ovtm_dtcd, "1");
             EXPECT_EQ(o.aspr_ptrn_name, "지정가");
             EXPECT_EQ(o.acno, "12345678901");
             EXPECT_EQ(o.oder_syst_dtcd, "AB");
             // The tail's number keeps its zeros, unlike the row's: it is returned as it came.
             EXPECT_EQ(info->OutRec2.oder_no, "0000012340");
             EXPECT_EQ(info->OutRec2.cncd_unpr, 70500);
             EXPECT_FALSE(ReadSACA073Q2("x0001"));
         }},
        {"SACA314Q1 deposit",
         [] {
             Bytes data(880);
             data.Put(26, "000000000001000000")
                 .Put(124, "000000000002000000")
                 .Put(196, "-00000000000001500")
                 .Put(214, "000000000000720000")
                 .Put(304, "000000000000000100")
                 .Put(394, "000000000000000200")
                 .Put(412, "000000000000000300")
                 .Put(574, "000000000000000400")
                 .Put(862, "00000000000000050X");
             // A reply of one fixed record goes through the general reader, which takes the
             // offsets and types from the record's field table.
             const auto r = ReadRecord<TMyTRSACA314Q1OutRec1>(data.Data);
             EXPECT_EQ(r.nxdy_dprv, 1000000);
             EXPECT_EQ(r.n2dy_dprv, 2000000);
             EXPECT_EQ(r.dprv, -1500);
             EXPECT_EQ(r.fngd_vltn_amt, 720000);
             EXPECT_EQ(r.stlm_slng_amt, 100);
             EXPECT_EQ(r.wtmn_able_cash_amt, 200);
             EXPECT_EQ(r.oder_able_cash_amt, 300);
             EXPECT_EQ(r.crdt_ln_amt, 400);
             // This field is kept as text, so the letter at its end survives; read as a number, it
             // would have become 0.
             EXPECT_EQ(r.cncd_base_cltr_insf_amt, "00000000000000050X");
         }},
        {"SACZ118Q1 summary",
         [] {
             Bytes data(163);
             // The values are shorter than their fields and stand at either end of them, so
             // trimming has to work on both sides before the number is read.
             data.Put(18, "1000.5").Put(54, "2000").Put(72, "-300.9").Put(126, "    12.5").Put(140, "77.7");
             const auto r = ReadRecord<TSACZ118Q1Summary>(data.Data);
             EXPECT_EQ(r.shcn_cncd_amt, 1000.5);
             EXPECT_EQ(r.slng_cncd_amt, 2000);
             EXPECT_EQ(r.rlzt_prls_tamt, -300.9);
             EXPECT_EQ(r.slby_bnrt, 12.5);
             EXPECT_EQ(r.xpen_tamt, 77.7);
         }},
        {"order replies",
         [] {
             // The first kind of reply has its order number in twenty bytes with a message behind
             // it; the second has ten bytes for it. The TR code chooses the layout.
             Bytes kind1(146);
             kind1.Put(0, "00000000000000012345").Put(41, "\xC1\xA4\xBB\xF3");  // "정상"
             EXPECT_EQ(ReadOrderReplyNo("SACA001U1", kind1.Data), 12345);
             EXPECT_EQ(ReadRecord<TMyTRSACA001U1OutRec1>(kind1.Data).msg1, "정상");
             EXPECT_EQ(ReadOrderReplyNo("SACA002U1", "0000012345"), 12345);
             // The narrower field of the second kind: a number beyond it is not its order number.
             EXPECT_EQ(ReadOrderReplyNo("SACA002U1", "000001234599"), 12345);
             // A reply without a readable number gives -1 and not 0, so a failure stands apart
             // from a number that was read.
             EXPECT_EQ(ReadOrderReplyNo("SACA002U1", ""), -1);
             EXPECT_EQ(ReadOrderReplyNo("SACA002U1", "ABC"), -1);
             // Twenty nines fill the field but exceed 64 bits, so there is no usable number.
             EXPECT_EQ(ReadOrderReplyNo("SACA001U1", "99999999999999999999"), -1);
             // The same digits that are read for SACA002U1 give -1 here, as this TR code is not
             // one of an order.
             EXPECT_EQ(ReadOrderReplyNo("SACA314Q1", "0000012345"), -1);
             EXPECT_EQ(ReadRecord<TMyTR_TSTW00003_OutRec1>(" 000000077").OrdNo, "000000077");
         }},
        {"S00 tick",
         [] {
             Bytes data(242);
             // The code keeps its leading letter in this record; turning it into the short form is
             // left to whoever uses the tick.
             data.Put(0, "A005930")
                 .Put(9, "1")
                 .Put(10, "1")
                 .Put(11, "+")
                 .Put(12, "0000071000")
                 .Put(22, "093015")
                 .Put(28, "2")
                 .Put(29, "+")
                 .Put(30, "0000000500")
                 .Put(40, "+")
                 .Put(41, "      0.71")
                 .Put(106, "-")
                 .Put(107, "000000000010")
                 .Put(119, "003000000000")
                 .Put(131, "000000213000000000")
                 .Put(150, "   70950.5")
                 .Put(160, "+")
                 .Put(186, "    101.25")
                 .Put(196, "000000001200")
                 .Put(208, "000000003400")
                 .Put(231, "-")
                 .Put(232, "      55.5");
             const auto r = ReadRecord<TMyKXS3>(data.Data);
             EXPECT_EQ(r.kshcode, "A005930");
             EXPECT_EQ(r.janggb, "1");
             EXPECT_EQ(r.priceclr, "+");
             EXPECT_EQ(r.price, 71000);
             EXPECT_EQ(r.chetime, "093015");
             EXPECT_EQ(r.sign, "2");
             EXPECT_EQ(r.change, 500);
             EXPECT_EQ(r.drate, 0.71);
             // The direction is in a byte of its own and is not applied to the amount: with "-"
             // here, cvolume is still 10.
             EXPECT_EQ(r.cvolumeclr, "-");
             EXPECT_EQ(r.cvolume, 10);
             EXPECT_EQ(r.volume, 3000000000);   // beyond 32 bits
             EXPECT_EQ(r.value, 213000000000);  // likewise
             EXPECT_EQ(r.w_avrg, 70950.5);
             EXPECT_EQ(r.cgubun, "+");
             EXPECT_EQ(r.cpower, 101.25);
             EXPECT_EQ(r.offerrem1, 1200);
             EXPECT_EQ(r.bidrem1, 3400);
             EXPECT_EQ(r.bidpowerclr, "-");
             EXPECT_EQ(r.bidpower, 55.5);
         }},
        {"S01 book",
         [] {
             Bytes data(1090);
             // Level i starts at 16 + 96 * i, and the second number is the offset inside the
             // level. Here the sell price, sell volume and its change go into level 0.
             data.Put(9, "093015")
                 .Put(16 + 1, "0000071000")
                 .Put(16 + 11, "000000001200")
                 .Put(16 + 24, "-00000000050");
             // The buy side of the last level: 16 + 96 * 9 is 880, so the price is at 929 and the
             // volume at 939. An error in the level's width would be largest here.
             data.Put(16 + 96 * 9 + 49, "0000069100").Put(16 + 96 * 9 + 59, "000000000077");
             data.Put(976, "000000010000").Put(988, "000000020000").Put(1001, "000000000030");
             data.Put(1026, "000000000400").Put(1038, "000000000500").Put(1088, "01");
             const auto r = ReadRecord<TMyKXH1>(data.Data);
             EXPECT_EQ(r.time, "093015");
             EXPECT_EQ(r.hogainfo[0].offerho, 71000);
             EXPECT_EQ(r.hogainfo[0].offerrem, 1200);
             EXPECT_EQ(r.hogainfo[0].preoffercha, -50);
             EXPECT_EQ(r.hogainfo[9].bidho, 69100);
             EXPECT_EQ(r.hogainfo[9].bidrem, 77);
             // A level left blank reads as zeros, so the array holds ten levels however many were
             // filled.
             EXPECT_EQ(r.hogainfo[5].bidho, 0);
             EXPECT_EQ(r.totofferrem, 10000);
             EXPECT_EQ(r.totbidrem, 20000);
             EXPECT_EQ(r.totpreoffercha, 30);
             EXPECT_EQ(r.tmofferrem, 400);
             EXPECT_EQ(r.tmbidrem, 500);
             EXPECT_EQ(r.memegb, "01");
             const TJson jo = RecordToJson(r);
             // The levels become a nested array in the JSON, in the order of the record.
             EXPECT_EQ(jo["hogainfo"].size(), 10u);
             EXPECT_EQ(jo["hogainfo"][9]["bidho"], 69100);
         }},
        {"types 41 to 43",
         [] {
             EXPECT_EQ(ReadRecord<TMytag_auto_S23>(Bytes(56).Put(43, "      -10.5").Data).s_vi_appl_dprt,
                       -10.5);
             const auto s24 = ReadRecord<TMytag_auto_S24>(Bytes(571).Put(0, kSamsungAnsi).Put(314, "Y").Data);
             EXPECT_EQ(s24.s_hts_kor_isnm, "삼성전자");
             EXPECT_EQ(s24.s_sound, "Y");
             const auto s28 =
                 ReadRecord<TMytag_auto_S28>(Bytes(45).Put(0, "005930").Put(35, "0000063000").Data);
             EXPECT_EQ(s28.s_vi_llam, 63000);
             // The full text is compared to fix the key order too: keys follow the record's
             // fields, not the alphabet, and blank fields are written as "" or 0 by their type.
             EXPECT_EQ(RecordToJson(s28).dump(),
                       R"({"s_shrn_iscd":"005930","s_bsop_date":"","s_bsop_hour":"","s_mrkt_cls_code":"",)"
                       R"("s_vi_mxpr":0,"s_vi_llam":63000})");
         }},
        {"S40 accepted",
         [] {
             Bytes data(303);
             data.Put(11, "TCHODR10001")
                 .Put(22, "XX")
                 .Put(24, "01")
                 .Put(36, "0000000123")
                 .Put(46, "0000000000");
             data.Put(56, "A005930").Put(68, "2").Put(69, "1").Put(70, "12345678901").Put(82, "0000000010");
             data.Put(92, "00000071000").Put(103, "2").Put(104, "0").Put(124, "00").Put(193, "093015123");
             // The text at the start of the last field shows that no earlier width has shifted the
             // rest.
             data.Put(263, "END");
             const auto r = ReadRecord<TMyNoneExecuted>(data.Data);
             EXPECT_EQ(r.TR_CODE, "TCHODR10001");
             EXPECT_EQ(r.BORD_ID_CODE, "01");  // bytes 22 and 23 belong to no field
             EXPECT_EQ(r.ODER_ID, "0000000123");
             EXPECT_EQ(r.itms_code, "A005930");  // as it came; the notice shortens it
             EXPECT_EQ(r.SLNG_BYNG_DTCD, "2");
             EXPECT_EQ(r.crct_cncl_dtcd, "1");
             // The notices pass some numbers on as text, so the zeros must survive reading; the
             // conversion happens when the JSON event is made.
             EXPECT_EQ(r.ASPR_QNTY, "0000000010");  // numbers stay text here
             EXPECT_EQ(r.ASPR_PRC, "00000071000");
             EXPECT_EQ(r.MBCM_ODER_TIME, "093015123");
             EXPECT_EQ(r.FILLER2, "END");
         }},
        {"S42 executed",
         [] {
             Bytes data(282);
             // Unlike in S40, bytes 22 and 23 are a field here.
             data.Put(22, "77")
                 .Put(36, "0000000123")
                 .Put(56, "005930")
                 .Put(79, "00000071000")
                 .Put(90, "0000000004");
             data.Put(141, "2").Put(242, "END");
             const auto r = ReadRecord<TMyEXECUTED>(data.Data);
             EXPECT_EQ(r.ME_GRP_NO, "77");
             // The price comes before the quantity in this record, at 79 and 90, while S40 has the
             // quantity first, at 82 and 92. The two layouts cannot share these offsets.
             EXPECT_EQ(r.CNCD_PRC, "00000071000");
             EXPECT_EQ(r.cncd_qnty, "0000000004");
             EXPECT_EQ(r.SLNG_BYNG_DTCD, "2");
             EXPECT_EQ(r.FILLER2, "END");
         }},
        {"S43 confirmed",
         [] {
             Bytes data(327);
             data.Put(11, "TTRODP11321").Put(36, "0000000124").Put(46, "0000000123").Put(69, "3");
             // These fields follow each other without a gap, from the receipt time at 262 to the
             // filler at 287, so an error in one width would show in the next value.
             data.Put(262, "093015123").Put(271, "0000000005").Put(281, "1").Put(282, "0042").Put(287, "END");
             const auto r = ReadRecord<TMyHogaProc>(data.Data);
             EXPECT_EQ(r.TR_CODE, "TTRODP11321");
             EXPECT_EQ(r.OROR_ID, "0000000123");
             EXPECT_EQ(r.crct_cncl_dtcd, "3");
             EXPECT_EQ(r.ME_RECP_TIME, "093015123");
             EXPECT_EQ(r.PRCT_CRCT_CNCL_ASPR_QNTY, "0000000005");
             EXPECT_EQ(r.ATMT_CNCL_TRTM_DTCD, "1");
             EXPECT_EQ(r.ASPR_RJCT_RSCD, "0042");
             EXPECT_EQ(r.FILLER2, "END");
         }},
        {"a short record",
         [] {
             // The data ends in the middle of the price, after five of its ten bytes. Those five
             // are read, and the fields beyond the end are empty or 0.
             const auto r = ReadRecord<TMyKXS3>(Bytes(17).Put(12, "00071").Data);
             EXPECT_EQ(r.price, 71);  // what there is of the field
             EXPECT_EQ(r.chetime, "");
             EXPECT_EQ(r.bidpower, 0);
         }},
    };
    for (const RecordCase& c : cases) {
        // The cases share one test, so the trace puts the case's name on a failure inside its
        // lambda.
        SCOPED_TRACE(c.Name);
        c.Check();
    }
}

namespace {

// Every field of a record begins where the one before it ended, up to the record's size; AGaps lists
// (offset, width) of bytes that belong to no field.
template <class R>
void ExpectTiled(const char* AName, std::set<std::pair<uint32_t, uint32_t>> AGaps = {}) {
    // The gaps are taken by value because the walk uses them up: each one is erased when it is
    // met.
    SCOPED_TRACE(AName);
    uint32_t next = 0;
    std::set<std::string> names;
    for (const auto& f : R::Fields()) {
        // An overlap fails as well: with next 24 and an offset of 22 the unsigned difference wraps
        // to 4294967294, which matches no listed gap.
        if (next != f.Offset && AGaps.erase({next, f.Offset - next}) == 0) {
            ADD_FAILURE() << f.Name << " begins at " << f.Offset << ", expected " << next;
        }
        // Field names serve as JSON keys and as keys for building records, so a repeated name
        // would hide a field.
        EXPECT_TRUE(names.insert(f.Name).second) << f.Name;
        EXPECT_GT(f.Width, 0u) << f.Name;
        // Goes on from where this field really ends, so one wrong offset is not reported again for
        // all the fields after it.
        next = f.Offset + f.Width;
    }
    // A gap at the end has no field behind it to reveal it, so it is matched against the record's
    // size here.
    if (next != R::Size && AGaps.erase({next, R::Size - next}) > 0) next = R::Size;
    EXPECT_EQ(next, R::Size);
    // A listed gap that was not met means the list no longer fits the layout, so leftovers fail
    // too.
    EXPECT_TRUE(AGaps.empty());
}

}  // namespace

TEST(KyoboRecords, FieldsTileEveryLayout) {
    ExpectTiled<TMyTRSACA609Q1OutRec1>("609 head");
    ExpectTiled<TMyTRSACA609Q1OutRec2>("609 row");
    ExpectTiled<TMyTRSACA609Q1OutRec3>("609 tail");
    ExpectTiled<TMyTRSACA073Q2OutRec1>("073 row");
    ExpectTiled<TMyTRSACA073Q2OutRec2>("073 tail");
    ExpectTiled<TMyTRSACA314Q1OutRec1>("314");
    // The summary's fields without a name are not read: they are the gaps.
    ExpectTiled<TSACZ118Q1Summary>("Z118", {{0, 18}, {36, 18}, {158, 5}});
    ExpectTiled<TMyTRSACA001U1OutRec1>("001U1");
    ExpectTiled<TMyTRSACA002U1OutRec1>("002U1");
    ExpectTiled<TMyTR_TSTW_OutRec1>("TSTW");
    ExpectTiled<TMyKXS3>("S00");
    ExpectTiled<TMyHogaInfo>("level");
    // The ten levels are one gap of 10 * 96 bytes here, as they are read as an array and not
    // through the field table.
    ExpectTiled<TMyKXH1>("S01", {{16, 960}});
    ExpectTiled<TMytag_auto_S23>("S23");
    ExpectTiled<TMytag_auto_S24>("S24");
    ExpectTiled<TMytag_auto_S28>("S28");
    ExpectTiled<TMyNoneExecuted>("S40", {{22, 2}});
    ExpectTiled<TMyEXECUTED>("S42");
    ExpectTiled<TMyHogaProc>("S43");
    // Ties the gap above to the level's own size: 16 + 10 * 96 is 976, where the totals begin. If
    // the level grew, each layout could still be gapless by itself while the book was read
    // wrongly.
    EXPECT_EQ(16 + 10 * TMyHogaInfo::Size, 976u);
}
