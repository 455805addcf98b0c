/*
 * Checks a single stock record without an owner: its full, simple and compact array forms, the
 * classes and market cap derived from it, its candle measures, and the messages about new
 * valuation figures. The array readers fill the same parts that the setters fill, and the derived
 * values are then computed from those parts. The clock stands still at a fixed time, so checks
 * that distinguish today from an earlier day give the same result on any date.
 */
#include <gtest/gtest.h>

#include "datastore/StockItem.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

const TDateTime kNow = EncodeDateTime(2024, 3, 5, 10, 0, 0);
// Dates are day counts, so the difference to the Unix epoch times 86400 gives seconds: midnight of
// 2024-03-05 becomes 1709596800.
const uint32_t kTodayU = static_cast<uint32_t>((EncodeDateTime(2024, 3, 5) - kUnixEpochSerial) * 86400);

// These are 13 values, the smallest array the full form accepts. The candle has open 100, high
// 120, low 90 and close 110, and ASP fills positions 4 and 5.
TJson StockDataJA(const std::string& ACode, const std::string& AName, int ASP) {
    return TJson::array(
        {ACode, AName, TJson::array({kNow, 100, 120, 90, 110, 5, 50}), 2, ASP, ASP, 0, 0, 0, 0, 0, 0, 0});
}

// A leading 1 puts the rows into the yearly data, while a leading 0 puts them into the quarterly
// data, as the valuation test shows. The rows run from the newest year back, and the newest two
// carry a negative fourth value.
TJson YearlyLossJA() {
    return ParseJson(
        R"([1,[[0,"2023/12",100,-5,-5],[1,"2022/12",100,-3,0],[2,"2021/12",100,0,0],[3,"2020/12",100,-1,0]]])");
}

class StockRecord : public ::testing::Test {
  protected:
    testkit::FakeClock Clock{kNow};
    testkit::LogCapture Capture;
    // Refers to the lines inside Capture, so Capture must be declared before it: members are
    // initialized in declaration order.
    const std::vector<std::string>& Log = Capture.Lines();
};

}  // namespace

TEST_F(StockRecord, FullFormPositionsAndShortArrays) {
    TStockItem item("A00001", nullptr);
    item.UpdateFinanceData(YearlyLossJA());
    ASSERT_TRUE(item.FinanceDataYear().IsIsConsecutiveLoss());
    TNewHighPriceData highs;
    highs.W26 = 777;
    item.SetNewHighPriceData(highs);
    TJson full = StockDataJA("A00001", "Alpha", 1000);
    item.FromJA(full);
    EXPECT_EQ(item.StockName(), "Alpha");
    EXPECT_EQ(item.NewHighPriceData().W26, 777);  // positions 13..20 absent: kept

    const TJson ja = item.ToJA();
    // 13 stock-data values plus the eight parts at positions 13 to 20 make 21.
    ASSERT_EQ(ja.size(), 21u);
    EXPECT_EQ(ja[15], TJson::array());
    // Emptied so that the count below covers this one reading; the consecutive loss must be logged
    // exactly once by it.
    Capture.Clear();
    item.FromJA(ja);
    EXPECT_TRUE(item.FinanceDataYear().IsValid());  // the empty position 15 keeps the yearly data
    EXPECT_EQ(item.ToJA(), ja);
    EXPECT_EQ(std::count(Log.begin(), Log.end(),
                         "재무조회_연속적자>Alpha|A00001|" + item.FinanceDataYear().ToJson()),
              1);

    TJson twelve = full;
    // One value short of 13: the code and name are cleared instead of keeping the earlier ones.
    twelve.erase(twelve.end() - 1);
    item.FromJA(twelve);
    EXPECT_EQ(item.StockCode(), "");
    EXPECT_EQ(item.StockName(), "");

    TJson wrongKind = ja;
    // A number where a part belongs raises, while a null in the part's place is accepted and keeps
    // what the item holds, as the next case shows.
    wrongKind[14] = 5;
    EXPECT_THROW(item.FromJA(wrongKind), EJsonConversion);
    TJson nullPos = ja;
    nullPos[13] = nullptr;
    item.FromJA(nullPos);
    EXPECT_EQ(item.NewHighPriceData().W26, 777);
}

TEST_F(StockRecord, SimpleAndCompactForms) {
    TStockItem item("000001", nullptr);
    // A zero stamp makes it visible that reading the simple form sets the time, and that reading
    // an empty array does not.
    item.SetTimeStamp(0);
    // The six parts are stock data, extras, supply/demand, finance, highs and scores, an order
    // that differs from the full form.
    const TJson simple =
        TJson::array({StockDataJA("000001", "Alpha", 1000), TJson::array({10, 100, 0, 1.5, 2.5, 3, 0}),
                      TJson::array({"000001", 45000, 1, 2, 3, 4}), TJson::array({1, 2, 3, 4, 5, 6}),
                      TJson::array({5, 6, 7, 8}), TJson::array({70, 60})});
    item.FromSimpleJA(simple);
    EXPECT_EQ(item.TimeStamp(), kNow);
    EXPECT_EQ(item.StockExtra().CS, 10);
    EXPECT_EQ(item.SPData().K, 2);
    EXPECT_EQ(item.StockFinanceData().ROE, 4);
    EXPECT_EQ(item.NewHighPriceData().W52, 7);
    // The total is the average of the two scores, (70 + 60) / 2 = 65.
    EXPECT_EQ(item.StockScoreData().TotalScore(), 65);
    EXPECT_EQ(item.ToSimpleJA().size(), 6u);

    item.SetTimeStamp(0);
    item.FromSimpleJA(TJson::array());
    EXPECT_EQ(item.TimeStamp(), 0);
    EXPECT_EQ(item.StockName(), "");
    EXPECT_EQ(item.StockExtra().CS, 0);
    EXPECT_EQ(item.SPData().K, 0);
    EXPECT_EQ(item.NewHighPriceData().W52, 0);

    item.FromJA(StockDataJA("000001", "Alpha", 1000));
    // The item writes its code in a nested array, while a list element is the plain inner array.
    // FromCompactJA has to accept both.
    EXPECT_EQ(JsonToText(item.ToCompactJA()), R"([["000001"]])");
    item.SetIsETF(true);
    // An ETF has an empty compact form, so its code does not appear there.
    EXPECT_EQ(item.ToCompactJA(), TJson::array());
    TStockItem copy("", nullptr);
    copy.FromCompactJA(TJson::array({TJson::array({"000001"})}));  // the item's own form
    EXPECT_EQ(copy.StockCode(), "000001");
    copy.FromCompactJA(TJson::array({"000002"}));  // a list element
    EXPECT_EQ(copy.StockCode(), "000002");
    EXPECT_EQ(copy.StockName(), "");
}

TEST_F(StockRecord, ClassesStateAndMarketCap) {
    TStockItem item("000001", nullptr);
    TJson full = StockDataJA("000001", "Alpha", 70000);
    // The close is 0, so the market cap below has to come from the price 70000 in the stock data.
    full[2] = TJson::array({kNow, 0, 0, 0, 0, 0, 0});
    full[8] = 1;  // managed
    full[9] = 1;  // halted
    // An empty part for position 13, needed so that the extras pushed next land at position 14.
    full.push_back(TJson::array());
    full.push_back(TJson::array({3, 100, "", 0, 0.0, 0.0, 0.0, 3, 0}));  // 3 thousand shares, warning state
    item.FromJA(full);
    EXPECT_EQ(item.StockStateText(), "거래정지,관리종목,경고/위험종목");
    // 3 thousand shares at 70000 give 210000000. In units of 100 million that is 2.1, cut to 2,
    // and in millions it is 210.
    EXPECT_EQ(item.MarketCapFull(), 210000000u);
    EXPECT_EQ(item.MarketCap(), 2u);
    EXPECT_EQ(item.MarketCapMillion(), 210u);
    EXPECT_FALSE(item.IsNormalStock());
    EXPECT_TRUE(item.IsNormalStockEx());
    EXPECT_FALSE(item.IsNormalStockForRanking());
    EXPECT_TRUE(item.IsKosdaq());
    EXPECT_EQ(item.StockCodeValue(), 1);

    struct Case {
        const char* Industry;
        bool Exempt;
    } cases[] = {
        {"의약품", true}, {"제약", true}, {"의료·정밀기기", true}, {"의약품유통", false}, {"", false}};
    for (const auto& c : cases) {
        // The extras are copied, changed in one field and set back, so the listed shares and state
        // from above stay in place.
        TStockExtra extra = item.StockExtra();
        extra.UN = c.Industry;
        item.SetStockExtra(extra);
        // The industry must match in full: 의약품유통 begins with an exempt name but is not exempt.
        EXPECT_EQ(item.IsIgnoreConsecutiveLossStock(), c.Exempt) << c.Industry;
    }
}

TEST_F(StockRecord, NewHighTypes) {
    struct Case {
        int32_t W26;
        uint32_t DateU;
        int C, H;
        TCandleValueType Type;
    } cases[] = {
        {10000, kTodayU - 86400, 10000, 10500, TCandleValueType::cvInCandle},  // the close counts
        {10000, kTodayU - 86400, 10100, 10500, TCandleValueType::cvGreat},
        {10000, kTodayU - 86400, 9900, 10500, TCandleValueType::cvLess},
        {10500, kTodayU, 10000, 10500, TCandleValueType::cvInCandle},  // set today: the high counts
        {0, kTodayU, 10000, 10500, TCandleValueType::cvNone},
    };
    // With a high dated yesterday the close decides: against 10000, a close of 10000 is in the
    // candle, 10100 is above and 9900 below. With a high of 10500 set today, the candle's own high
    // of 10500 meets it although the close is 10000. A high of 0 means there is none to compare.
    for (const auto& c : cases) {
        TStockItem item("000001", nullptr);
        item.SetCandle(TCandle::Create(kNow, 9800, c.H, 9700, c.C, 10, 10));
        TNewHighPriceData highs;
        highs.W26 = c.W26;
        highs.W26DateU = c.DateU;
        item.SetNewHighPriceData(highs);
        EXPECT_EQ(item.GetW26Type(), c.Type) << c.W26 << "/" << c.C;
        EXPECT_EQ(item.IsW26NewHighPrice(),
                  c.Type == TCandleValueType::cvInCandle || c.Type == TCandleValueType::cvGreat);
    }
    // Neither a candle nor highs are set here, and the answer must be cvNone without touching a
    // missing candle.
    TStockItem noCandle("000002", nullptr);
    EXPECT_EQ(noCandle.GetW52Type(), TCandleValueType::cvNone);
}

TEST_F(StockRecord, CandleGeometryAndChangeRates) {
    TStockItem item("000001", nullptr);
    item.FromJA(StockDataJA("000001", "Alpha", 100));
    // Open 100, high 130, low 90, close 120. The top tail runs from 120 to 130, which is 10 of a
    // range of 40, or 25 percent, and its tip stands 30 percent above the price of 100.
    item.SetCandle(TCandle::Create(kNow, 100, 130, 90, 120, 10, 10));  // up
    EXPECT_TRUE(item.IsCandleUp());
    EXPECT_EQ(item.CandleBodyTop(), 120);
    EXPECT_EQ(item.CandleBodyHeight(), 20);
    EXPECT_EQ(item.CandleBottomTail(), 10);
    EXPECT_EQ(item.CandleTopTailHeight(), 10);
    EXPECT_DOUBLE_EQ(item.CandleTopTailPercent(), 25.0);
    EXPECT_DOUBLE_EQ(item.CandleTopTailChangeRatePercnt(), 30.0);
    EXPECT_TRUE(item.IsInCandleTail(125));
    // The upper end of the body does not belong to the tail, so 120 is outside while 125 is
    // inside.
    EXPECT_FALSE(item.IsInCandleTail(120));
    EXPECT_DOUBLE_EQ(item.ChangeRatePercnt(), 20.0);
    item.SetCandle(TCandle::Create(kNow, 120, 130, 90, 100, 10, 10));  // down
    // For a falling candle the open is the top of the body and the close its bottom, so the lower
    // tail is 100 - 90 = 10.
    EXPECT_EQ(item.CandleBodyTop(), 120);
    EXPECT_EQ(item.CandleBottomTail(), 10);
    EXPECT_EQ(item.LastCheDate(), kNow);

    Capture.Clear();
    TStockItem noPrice("000002", nullptr);
    // A price of 0 cannot be divided by, so the rate is 0. Two calls are made, but the log below
    // holds a single line.
    EXPECT_EQ(noPrice.ChangeRatePercnt(), 0);
    EXPECT_EQ(noPrice.ChangeRatePercnt(5), 0);
    EXPECT_EQ(Log, (std::vector<std::string>{"_기준가오류>기준가오류||000002|SP=0|ChangeRate=0.00"}));
}

TEST_F(StockRecord, ValuationChangesAreAnnouncedOnce) {
    TStockItem item("000001", nullptr);
    testkit::MessageRecorder rec;
    rec.Watch<TMsgStockFinanceDataChanged>([](const TMsgStockFinanceDataChanged& m) { return m.Value(); });
    const TJson figures = TJson::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11.111});
    item.UpdateStockFinanceData(figures);
    item.UpdateStockFinanceData(figures);               // unchanged: no message
    item.UpdateStockFinanceData(TJson::array({1, 2}));  // too short: nothing
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"000001"}));
    EXPECT_EQ(rec.Entries()[0].Sender, &item);
    // The figure 11.111 is kept rounded to two decimals.
    EXPECT_DOUBLE_EQ(item.StockFinanceData().SaleAdd, 11.11);

    item.UpdateGoldenCrossData(TJson::array({1709251200, 5000}));
    EXPECT_EQ(item.GoldenCrossData().MA5x20C, 5000);
    TFinanceData quarter;
    // The leading 0 marks quarterly rows, so the yearly data of the same item must stay invalid.
    quarter.FromJA(ParseJson(R"([0,[[0,"2023/12",100,5,5]]])"));
    item.UpdateFinanceData(quarter);
    EXPECT_TRUE(item.FinanceDataQuarter().IsValid());
    EXPECT_FALSE(item.FinanceDataYear().IsValid());
}
