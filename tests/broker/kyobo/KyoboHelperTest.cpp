// The Kyobo layer's helpers: order inputs of price kinds, signs, tick sizes, profit rates, format
// checks and the texts of time and sign.
#include <gtest/gtest.h>

#include "broker/kyobo/KyoboHelper.h"
#include "broker/kyobo/KyoboUtils.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"

using namespace varnok;
using namespace varnok::kyobo;

// Each row is looked up twice, by its Korean name and by its enum value. The two forms agree on
// session and price code but not on the condition: IOC is 1 by name and 3 by type, FOK is 2 and 4,
// and the other kinds are 0 in both. Code that swaps one form for the other would therefore send a
// different condition.
TEST(KyoboHelper, OrderElementsOfBothForms) {
    struct Row {
        const char* Name;
        TOrderPriceType Type;
        int JangTimeGb;
        const char* BidPriceCode;
        int CondByName, CondByType;
    };
    // The kinds outside regular hours are told apart by JangTimeGb, 2 to 4, and share price code
    // "2" with the plain limit order. The IOC and FOK kinds keep the price code of their basic
    // kind and differ from it just in the condition.
    const Row rows[] = {
        {"지정가", TOrderPriceType::opLimit, 1, "2", 0, 0},
        {"시장가", TOrderPriceType::opMarket, 1, "1", 0, 0},
        {"조건부지정가", TOrderPriceType::opLimitCond, 1, "I", 0, 0},
        {"최유리지정가", TOrderPriceType::opLimitBB, 1, "X", 0, 0},
        {"최우선지정가", TOrderPriceType::opLimitBO, 1, "Y", 0, 0},
        {"지정가(IOC)", TOrderPriceType::opLimitIOC, 1, "2", 1, 3},
        {"시장가(IOC)", TOrderPriceType::opMarketIOC, 1, "1", 1, 3},
        {"최유리(IOC)", TOrderPriceType::opBBIOC, 1, "X", 1, 3},
        {"지정가(FOK)", TOrderPriceType::opLimitFOK, 1, "2", 2, 4},
        {"시장가(FOK)", TOrderPriceType::opMarketFOK, 1, "1", 2, 4},
        {"최유리(FOK)", TOrderPriceType::opBBFOK, 1, "X", 2, 4},
        {"장전시간외", TOrderPriceType::opBeforOpen, 2, "2", 0, 0},
        {"장후시간외", TOrderPriceType::opAfterClose, 3, "2", 0, 0},
        {"시간외단일가", TOrderPriceType::opAtferClosedFixedPrice, 4, "2", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        // The start value is -1 because 0 is a valid condition and would hide an output that was
        // never written.
        int jang = -1, cond = -1;
        std::string code;
        ASSERT_TRUE(TKyoboHelper::GetOrderElementType(r.Name, jang, code, cond));
        EXPECT_EQ(jang, r.JangTimeGb);
        EXPECT_EQ(code, r.BidPriceCode);
        EXPECT_EQ(cond, r.CondByName);
        // The outputs are reset between the two look-ups; otherwise the values left by the first
        // could pass for results of the second.
        jang = cond = -1;
        code.clear();
        ASSERT_TRUE(TKyoboHelper::GetOrderElementType(r.Type, jang, code, cond));
        EXPECT_EQ(jang, r.JangTimeGb);
        EXPECT_EQ(code, r.BidPriceCode);
        EXPECT_EQ(cond, r.CondByType);
    }
    // A failed look-up must leave its outputs alone, so they start with values that no row
    // produces. "지정가(GTC)" begins with a known name, which shows that the whole text has to match,
    // and 99 lies outside the known types.
    int jang = 7, cond = 8;
    std::string code = "keep";
    EXPECT_FALSE(TKyoboHelper::GetOrderElementType("지정가(GTC)", jang, code, cond));
    EXPECT_FALSE(TKyoboHelper::GetOrderElementType(static_cast<TOrderPriceType>(99), jang, code, cond));
    EXPECT_EQ(jang, 7);
    EXPECT_EQ(code, "keep");
    EXPECT_EQ(cond, 8);
}

TEST(KyoboHelper, TickSizes) {
    struct Case {
        int64_t Price;
        bool Kospi;
        int Unit;
    };
    // The prices sit on both sides of the limits and show that a limit belongs to the step above
    // it: 999 has a tick of 1 and 1000 already one of 5. The markets part at 100000, where KOSPI
    // goes on to 500 and later 1000 while the other stays at 100.
    for (const Case& c : std::initializer_list<Case>{{999, true, 1},
                                                     {1000, true, 5},
                                                     {4999, false, 5},
                                                     {5000, true, 10},
                                                     {9999, true, 10},
                                                     {10000, true, 50},
                                                     {49999, false, 50},
                                                     {50000, true, 100},
                                                     {99999, true, 100},
                                                     {100000, true, 500},
                                                     {499999, true, 500},
                                                     {500000, true, 1000},
                                                     {500000, false, 100},
                                                     {100000, false, 100}}) {
        EXPECT_EQ(TKyoboHelper::HogaUnit(c.Price, c.Kospi), c.Unit) << c.Price << (c.Kospi ? " KOSPI" : "");
    }
}

TEST(KyoboHelper, ProfitRatesRoundAwayFromZero) {
    struct Case {
        int64_t Buy, Sell;
        double Rate;
    };
    // Rates are percentages with two decimals, and any remainder moves the last digit away from
    // zero: 1 / 3000 is 0.0333 percent and becomes 0.04, its negative -0.04, and 1 / 3 becomes
    // 33.34. An exact 7 percent must not be pushed up by a floating point remainder. A buy amount
    // of zero or less gives 0 instead of a division, and the last row needs more than 32 bits.
    for (const Case& c : std::initializer_list<Case>{{3000, 3001, 0.04},
                                                     {3000, 2999, -0.04},
                                                     {0, 100, 0},
                                                     {-5, 100, 0},
                                                     {100, 107, 7.0},  // exact, not 7.01
                                                     {100, 93, -7.0},
                                                     {1000, 1000, 0},
                                                     {3, 4, 33.34},
                                                     {100000000000, 200000000000, 100.0}}) {
        EXPECT_DOUBLE_EQ(TKyoboHelper::GetProfitLossRateEx(c.Buy, c.Sell), c.Rate) << c.Buy << " " << c.Sell;
    }
    // The result is sell less buy, 2500 - 3000 = -500, although the buy amount is passed first.
    EXPECT_EQ(TKyoboHelper::GetProfitLossEx(3000, 2500), -500);
}

TEST(KyoboHelper, SignsAndTradeSides) {
    struct Case {
        const char* Code;
        TValueSignType Sign;
        TChekyeolGb Side;
    };
    // Sign and side come from the same codes, so an up code reads as a buy and a down code as a
    // sell. A code outside the two groups, the empty one included, gives none rather than an
    // error. "+" is unknown here, while TUtils::GetSignType below accepts it.
    for (const Case& c : std::initializer_list<Case>{{"1", TValueSignType::vsUp, TChekyeolGb::cgBuy},
                                                     {"2", TValueSignType::vsUp, TChekyeolGb::cgBuy},
                                                     {"6", TValueSignType::vsUp, TChekyeolGb::cgBuy},
                                                     {"A", TValueSignType::vsUp, TChekyeolGb::cgBuy},
                                                     {"3", TValueSignType::vsNone, TChekyeolGb::cgNone},
                                                     {"4", TValueSignType::vsDown, TChekyeolGb::cgSell},
                                                     {"5", TValueSignType::vsDown, TChekyeolGb::cgSell},
                                                     {"8", TValueSignType::vsDown, TChekyeolGb::cgSell},
                                                     {"B", TValueSignType::vsDown, TChekyeolGb::cgSell},
                                                     {"+", TValueSignType::vsNone, TChekyeolGb::cgNone},
                                                     {"", TValueSignType::vsNone, TChekyeolGb::cgNone}}) {
        // The conversion to string_view names the text overload outright, as the same function
        // also takes numbers.
        EXPECT_EQ(TKyoboHelper::GetValueSignType(std::string_view(c.Code)), c.Sign) << c.Code;
        EXPECT_EQ(TKyoboHelper::GetChekyeolGB(c.Code), c.Side) << c.Code;
    }
    // The base value comes first and the current one second: from 1000 to 900 is down.
    EXPECT_EQ(TKyoboHelper::GetValueSignType(int64_t{1000}, int64_t{900}), TValueSignType::vsDown);
    EXPECT_EQ(TKyoboHelper::GetValueSignType(int64_t{1000}, int64_t{1100}), TValueSignType::vsUp);
    EXPECT_EQ(TKyoboHelper::GetValueSignType(int64_t{1000}, int64_t{1000}), TValueSignType::vsNone);
    EXPECT_EQ(TKyoboHelper::GetValueSignType(0.5), TValueSignType::vsUp);
    EXPECT_EQ(TKyoboHelper::GetValueSignType(-0.5), TValueSignType::vsDown);
    EXPECT_EQ(TKyoboHelper::GetValueSignType(0.0), TValueSignType::vsNone);

    EXPECT_EQ(TUtils::GetSignType("+"), TValueSignType::vsUp);
    EXPECT_EQ(TUtils::GetSignType("-"), TValueSignType::vsDown);
    EXPECT_EQ(TUtils::GetSignType(" "), TValueSignType::vsNone);
    // The order of arguments is the reverse of GetValueSignType above: here the current value
    // comes first, so 2.0 against 1.0 is up. Exchanging one function for the other without
    // swapping the arguments turns the sign round.
    EXPECT_EQ(TUtils::GetSignType(2.0, 1.0), TValueSignType::vsUp);
    EXPECT_EQ(TUtils::GetSignType(1.0, 2.0), TValueSignType::vsDown);
    EXPECT_EQ(TUtils::GetSignType(1.0, 1.0), TValueSignType::vsNone);

    struct Symbol {
        const char* Code;
        const char* Text;
    };
    // The symbols split each direction in two: "1" and "A" against "2" and "6" for up, "4" and "B"
    // against "5" and "8" for down. The up arrow carries a trailing space that the other symbols
    // lack, so texts built from it depend on that space. "3" and unknown codes give an empty text.
    for (const Symbol& s : std::initializer_list<Symbol>{{"1", "↑ "},
                                                         {"A", "↑ "},
                                                         {"2", "▲"},
                                                         {"6", "▲"},
                                                         {"5", "▼"},
                                                         {"8", "▼"},
                                                         {"4", "↓"},
                                                         {"B", "↓"},
                                                         {"3", ""},
                                                         {"X", ""}}) {
        EXPECT_EQ(TUtils::GetChangeGBSymbol(s.Code), s.Text) << s.Code;
    }
}

TEST(KyoboHelper, OrderKindsAndTimeTexts) {
    // The position in this array is the number of the kind, so the order of the entries matters:
    // the loop checks number to kind and back through it.
    const TOrderType kinds[] = {TOrderType::otNone, TOrderType::otSell, TOrderType::otBuy,
                                TOrderType::otModify, TOrderType::otCancel};
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(TUtils::GetOrderType(std::to_string(i)), kinds[i]);
        EXPECT_EQ(TUtils::GetOrderType(i), kinds[i]);
        EXPECT_EQ(TUtils::GetOrderType(kinds[i]), i);
        EXPECT_EQ(TKyoboHelper::GetOrderTypeInt(kinds[i]), i);
    }
    EXPECT_EQ(TUtils::GetOrderType("5"), TOrderType::otNone);
    // "12" must not be read by its first digit as a sell; the whole text has to be a known number.
    EXPECT_EQ(TUtils::GetOrderType("12"), TOrderType::otNone);
    EXPECT_EQ(TUtils::GetOrderType(-1), TOrderType::otNone);
    EXPECT_EQ(OrderTypeName(TUtils::GetOrderType("2")), "매수");

    // Five digits are taken as a time whose leading zero was lost, so "93015" becomes 09:30:15.
    // Texts of four or nine digits and the empty text are returned unchanged, which means a caller
    // cannot count on colons in the result.
    EXPECT_EQ(TUtils::GetDisplayTimeText("93015"), "09:30:15");
    EXPECT_EQ(TUtils::GetDisplayTimeText("153000"), "15:30:00");
    EXPECT_EQ(TUtils::GetDisplayTimeText("0930"), "0930");
    EXPECT_EQ(TUtils::GetDisplayTimeText("093015123"), "093015123");
    EXPECT_EQ(TUtils::GetDisplayTimeText(""), "");

    // The date text follows the replaced clock, so the result does not depend on the day of the
    // run. One second before midnight it is still the 5th, and month and day keep their leading
    // zeros.
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 23, 59, 59));
    EXPECT_EQ(TKyoboHelper::TodayDBText(), "20240305");
    EXPECT_EQ(TKyoboHelper::GetShortCode("KR7005930003"), "005930");
}

TEST(KyoboHelper, FormatChecksAndPasswordMessages) {
    testkit::FakeDialogs dialogs;
    TKyoboHelper& helper = KyoboHelper();
    // What counts is eleven digits once the dashes are gone, wherever these stand: 3 + 2 + 6 here
    // and 10 + 1 in the third case. 3 + 3 + 6 below makes twelve and fails.
    EXPECT_TRUE(helper.CheckAccNoFormatValid("123-45-678901", true));
    EXPECT_TRUE(helper.CheckAccNoFormatValid("12345678901", true));
    EXPECT_TRUE(helper.CheckAccNoFormatValid("-1234567890-1-", true));
    EXPECT_TRUE(dialogs.Boxes.empty());
    // The second argument decides whether a failure shows a box; the result is false either way.
    EXPECT_FALSE(helper.CheckAccNoFormatValid("1234567890", false));
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_FALSE(helper.CheckAccNoFormatValid("123-456-789012", true));
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Msg, "선택된 계좌 번호가 없습니다. 계좌 번호를 다시 확인하십시오");
    EXPECT_EQ(dialogs.Boxes[0].DlgType, TMsgDlgType::mtInformation);

    // A password needs exactly four characters, so three and five both fail.
    EXPECT_TRUE(helper.CheckAccPwdFormatValid("1234", true));
    EXPECT_FALSE(helper.CheckAccPwdFormatValid("123", false));
    EXPECT_FALSE(helper.CheckAccPwdFormatValid("12345", true));
    EXPECT_EQ(dialogs.Texts().back(), "계좌 비밀번호를 다시 확인하십시오");

    dialogs.Boxes.clear();
    EXPECT_FALSE(helper.AccPwdCorrect);  // nothing has checked it
    // The count is set by hand because the message quotes it, as "(2회 오류)" below.
    helper.AccPwdErrorCount = 2;
    EXPECT_FALSE(helper.IsAccPwdCorrect(false));
    EXPECT_TRUE(dialogs.Boxes.empty());
    EXPECT_FALSE(helper.IsAccPwdCorrect(true));
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Msg,
              "계좌 비밀번호가 맞지 않습니다.(2회 오류)\r\n계좌 비밀번호를 확인하여 주십시오.");
    EXPECT_TRUE(dialogs.Boxes[0].Modal);
    // Once the flag is set, the call succeeds without a box even though messages are asked for and
    // the error count is still 2.
    helper.AccPwdCorrect = true;
    EXPECT_TRUE(helper.IsAccPwdCorrect(true));
    EXPECT_EQ(dialogs.Boxes.size(), 1u);

    helper.ShowAccPwdCorrectMsg();
    ASSERT_EQ(dialogs.Boxes.size(), 2u);
    EXPECT_EQ(dialogs.Boxes[1].Msg, "계좌 비밀번호가 확인되었습니다.");
    EXPECT_EQ(dialogs.Boxes[1].Caption, "알림");
    // The confirmation closes by itself after two seconds and does not block, unlike the modal
    // error above, which waits for the user.
    EXPECT_EQ(dialogs.Boxes[1].Milliseconds, 2000u);
    EXPECT_FALSE(dialogs.Boxes[1].Modal);
}
