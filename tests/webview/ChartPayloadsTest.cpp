// The chart pages' payloads, built without any browser: what the page receives is exactly these texts.
#include <gtest/gtest.h>

#include "datastore/StockItems.h"
#include "foundation/JsonRW.h"
#include "foundation/JsonUtil.h"
#include "kit/Kit.h"
#include "webview/ChartPayloads.h"

namespace varnok {
namespace {

using testkit::J;

// The fake clock's today is 2024-03-05.
int64_t Day(int ADay) {
    // In seconds, as the candles are stored. The payloads carry milliseconds, hence the * 1000 in
    // the expected values.
    return DateToUnix(EncodeDateTime(2024, 3, ADay));
}

std::string Text(const TJson& AJO) {
    // Comparing the written text also pins the order of the keys and the way numbers are printed,
    // which the tests below rely on.
    return JsonToText(AJO);
}

class ChartPayloads : public ::testing::Test {
  protected:
    // At ten in the morning Day(5) counts as today and Day(6) as still to come.
    testkit::FakeClock Clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
};

TEST_F(ChartPayloads, CandlesAfterTodayAreDroppedAndDaysBecomeMilliseconds) {
    const TJson candles = TJson::array({
        TJson::array({Day(4), 100, 110, 90, 105, 12345678901LL, 777}),
        TJson::array({Day(5), 105, 120, 100, 119, 5, 6, "extra"}),
        TJson::array({Day(6), 1, 1, 1, 1, 1, 1}),  // the server's clock ahead
        J("\"not a candle\""),
        TJson::array(),
        TJson::array({"x", 1, 1, 1, 1, 1, 1}),
        TJson::array({-86400, 1, 1, 1, 1, 1, 1}),  // no day a 32-bit stamp holds
        TJson::array({INT64_MIN, 1, 1, 1, 1, 1, 1}),
    });
    const TJson got = chartpage::ChartCandlesJA(candles);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(Text(got[0]), Text(TJson::array({Day(4) * 1000, 100, 110, 90, 105, 12345678901LL, 777})));
    EXPECT_EQ(Text(got[1]), Text(TJson::array({Day(5) * 1000, 105, 120, 100, 119, 5, 6, "extra"})));
    // An object in place of the list gives an empty list, not an error.
    EXPECT_TRUE(chartpage::ChartCandlesJA(J("{}")).empty());
}

TEST_F(ChartPayloads, StockChartKeysInOrderWithNewHighTexts) {
    TNewHighPriceData high;
    // Seconds here, but text in milliseconds in the payload: 1700000000 becomes "1700000000000".
    // The third date is left unset and comes out as "0".
    high.W26DateU = 1700000000;
    high.W52DateU = 1690000000;
    const TJson ui = J(R"([{"k":1},"two"])");
    const TJson jo = chartpage::StockChartJO(
        "005930", "삼성전자", TJson::array({TJson::array({Day(5), 1, 2, 3, 4, 5, 6})}), &high, &ui);
    EXPECT_EQ(Text(jo),
              "{\"#\":\"005930\",\"@\":\"삼성전자\",\"+\":[[" + std::to_string(Day(5) * 1000) +
                  ",1,2,3,4,5,6]],\"W26H\":\"1700000000000\",\"W52H\":\"1690000000000\",\"W00H\":\"0\","
                  "\"UI\":[{\"k\":1},\"two\"]}");

    // A known stock without new-high data: the texts are "0"; no settings: no "UI".
    const TNewHighPriceData none;
    EXPECT_EQ(Text(chartpage::StockChartJO("000001", "A", TJson::array(), &none, nullptr)),
              R"({"#":"000001","@":"A","+":[],"W26H":"0","W52H":"0","W00H":"0"})");
    // A stock the master does not know: the three keys are missing and there is no 228.
    EXPECT_EQ(Text(chartpage::StockChartJO("999999", "", TJson::array(), nullptr, nullptr)),
              R"({"#":"999999","@":"","+":[]})");
    // Without new-high data there is no object at all, so the caller has to check the result
    // before using it.
    EXPECT_FALSE(chartpage::NewHighJO("999999", nullptr));
    EXPECT_EQ(Text(*chartpage::NewHighJO("005930", &high)),
              R"({"#":"005930","W26H":"1700000000000","W52H":"1690000000000","W00H":"0"})");
}

TEST_F(ChartPayloads, SettingsThatAreNoArrayAreLeftOutAndLogged) {
    testkit::LogCapture log;
    for (const char* bad : {R"({"UI":[1]})", "\"text\"", "17", "null"}) {
        const TJson value = J(bad);
        // An object, a string, a number and null are tried in turn. The chart is still built, just
        // without the settings key.
        const TJson jo = chartpage::StockChartJO("005930", "A", TJson::array(), nullptr, &value);
        EXPECT_FALSE(jo.contains("UI")) << bad;
    }
    EXPECT_GE(log.Count("차트|UI설정|UI|무시="), 4);
}

TEST_F(ChartPayloads, IndexChartNeedsElevenCandles) {
    TJson candles = TJson::array();
    // The days run from 1 to 5 twice, none after today, so the refusal comes from the count of ten
    // alone.
    for (int i = 0; i < 10; ++i) candles.push_back(TJson::array({Day(1 + i % 5), 1, 2, 3, 4, 5}));
    EXPECT_FALSE(chartpage::IndexChartJO("KOSPI", "코스피", candles, nullptr));
    EXPECT_FALSE(chartpage::IndexChartJO("KOSPI", "코스피", J("null"), nullptr));
    candles.push_back(TJson::array({Day(6), 1, 2, 3, 4, 5}));  // eleven, the last one tomorrow
    const TJson ui = J("[3]");
    const auto jo = chartpage::IndexChartJO("KOSPI", "코스피", candles, &ui);
    ASSERT_TRUE(jo);
    // The minimum is checked on the candles given, before later days are dropped: eleven go in,
    // tomorrow's is removed and ten remain.
    EXPECT_EQ((*jo)["+"].size(), 10u);
    EXPECT_EQ(Text((*jo)["+"][0]), Text(TJson::array({Day(1) * 1000, 1, 2, 3, 4, 5})));
    EXPECT_EQ(Text(*jo).rfind(R"({"#":"KOSPI","@":"코스피","+":[[)", 0), 0u);
    // The index chart has its own settings key, so its settings do not mix with those under "UI"
    // of a stock chart.
    EXPECT_EQ(Text((*jo)["UIJISU"]), "[3]");
    EXPECT_FALSE(jo->contains("UI"));
}

TEST_F(ChartPayloads, LiveCandleOnlyForTodayOrEarlier) {
    // Tomorrow's candle, an empty one and a value that is no array all give no object, so nothing
    // is there to send.
    EXPECT_FALSE(chartpage::LiveCandleJO("005930", TJson::array({Day(6), 1, 2, 3, 4, 5, 6})));
    EXPECT_FALSE(chartpage::LiveCandleJO("005930", TJson::array()));
    EXPECT_FALSE(chartpage::LiveCandleJO("005930", J("{}")));
    const auto jo = chartpage::LiveCandleJO("005930", TJson::array({Day(5), 1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(jo);
    // Here "+" holds the candle itself, not a list of candles as in the full chart.
    EXPECT_EQ(Text(*jo), R"({"#":"005930","+":[)" + std::to_string(Day(5) * 1000) + ",1,2,3,4,5,6]}");
}

TEST_F(ChartPayloads, ExtChartOldestFirstHoldingsFirst) {
    auto value = [](int64_t T, int64_t SPK, int64_t SPKAcc, int64_t FHoldings) {
        TExtChartValue v;
        // The stored day is an unsigned 32-bit number of seconds, so it has to be widened before
        // it is multiplied by 1000.
        v.T = static_cast<uint32_t>(T);
        v.SPK = SPK;
        v.SPKAcc = SPKAcc;
        v.FHoldings = FHoldings;
        return v;
    };
    // Stored newest first; the first one is dated tomorrow.
    const std::vector<TExtChartValue> values = {value(Day(6), 9, 9, 9), value(Day(5), 50, 51, 52),
                                                value(Day(4), 40, 41, 9000000000LL)};
    // Tomorrow's value is dropped and the other two are turned round. Each row is the day,
    // FHoldings, SPK and SPKAcc: the one for Day(4) ends in 9000000000, 40, 41, although the
    // helper above takes FHoldings last.
    EXPECT_EQ(Text(chartpage::ExtChartJO("005930", "삼성전자", values)),
              "{\"#\":\"005930\",\"@\":\"삼성전자\",\"+\":[[" + std::to_string(Day(4) * 1000) +
                  ",9000000000,40,41],[" + std::to_string(Day(5) * 1000) + ",52,50,51]]}");
    // No values still give an object with an empty list, unlike the index chart, which gives none.
    EXPECT_EQ(Text(chartpage::ExtChartJO("005930", "", {})), R"({"#":"005930","@":"","+":[]})");
}

TEST_F(ChartPayloads, StockInfoBlock) {
    // Without a stock item the block keeps its fifteen places, all zero, so the positions the page
    // reads by stay valid.
    EXPECT_EQ(Text(chartpage::StockInfoJO("", nullptr)), R"({"#":"","SI":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})");

    TStockItem item("005930", nullptr);
    TStockData data;
    data.S = "005930";
    data.N = "삼성전자";
    data.MT = TMarketType::mtKOSDAQ;
    data.SP = 70000;
    item.SetStockData(data);
    TStockExtra extra;
    // 5,969,783 x 1000 x 70,000 / 100,000,000 = 4,178,848.1, and the fraction is cut off in the
    // block.
    extra.CS = 5969783;  // thousands of shares
    extra.FP = 100;
    extra.CP = 8975;
    extra.CDS = 0.25;
    item.SetStockExtra(extra);
    TStockFinanceData finance;
    // Cut to two decimals toward zero, not rounded: 12.349 gives 12.34, and -3.999 gives -3.99,
    // where rounding down would give -4.
    finance.PER = 12.349;
    finance.ROE = -3.999;
    // As a double, 0.29 * 100 is slightly below 29, so a bare cut would show 0.28. The expected
    // 0.29 guards against that.
    finance.SPLS = 0.29;
    finance.DEBT = 1e300;  // beyond the cut's range: shown as it is
    item.SetStockFinanceData(finance);

    const TJson jo = chartpage::StockInfoJO("005930", &item);
    const TJson& si = jo["SI"];
    ASSERT_EQ(si.size(), 15u);
    EXPECT_DOUBLE_EQ(si[0].get<double>(), 12.34);
    EXPECT_DOUBLE_EQ(si[1].get<double>(), -3.99);
    // Figures that were not set are written as a plain 0, not as 0.0.
    for (int i : {2, 3, 4, 5, 13, 14}) EXPECT_EQ(Text(si[i]), "0") << i;
    // 5,969,783,000 shares at 70,000 won, in 억: the figure the page prints as 417조8,848억
    EXPECT_EQ(si[6].get<uint64_t>(), 4178848u);
    EXPECT_DOUBLE_EQ(si[7].get<double>(), 0.29);
    EXPECT_DOUBLE_EQ(si[8].get<double>(), 1e300);
    EXPECT_EQ(Text(si[9]), "8975");
    EXPECT_EQ(Text(si[10]), "2");
    EXPECT_EQ(Text(si[11]), "100");
    EXPECT_DOUBLE_EQ(si[12].get<double>(), 0.25);
    EXPECT_EQ(Text(jo).rfind(R"({"#":"005930","SI":[12.34,-3.99,0,0,0,0,4178848,0.29,)", 0), 0u);
}

TEST_F(ChartPayloads, ScriptTextAndPageMessages) {
    EXPECT_EQ(chartpage::App2WebScript(232, R"({"#":"A"})"), R"(processApp2Web(232, {"#":"A"}))");
    // A full chart goes as the text the page parses: its quotes, backslashes, line ends and non-ASCII
    // names come back as they were.
    TJson rows = TJson::array();
    // Enough rows to reach kParsedPayloadChars. The short payload above is put into the script as
    // a bare object, this one as a quoted string.
    for (int i = 0; i < 400; ++i)
        rows.push_back(TJson::array({1700006400000LL + i * 86400000LL, 100 + i, 7}));
    // U+2028 is in the name because older JavaScript takes it for a line end inside a string
    // literal.
    const TJson full = {{"#", "A"}, {"@", "삼성\"전자\\\n\u2028</script>'"}, {"+", rows}};
    const std::string text = JsonToText(full);
    ASSERT_GE(text.size(), chartpage::kParsedPayloadChars);
    const std::string script = chartpage::App2WebScript(232, text);
    const std::string call = "processApp2Web(232, \"";
    ASSERT_EQ(script.rfind(call, 0), 0u);
    ASSERT_EQ(script.substr(script.size() - 2), "\")");
    // Starts at the opening quote, the last character of call, and stops before the closing
    // bracket. What is left is the string literal with both its quotes, which can be parsed as
    // JSON.
    const TJson literal = TryParseJson(script.substr(call.size() - 1, script.size() - call.size()));
    ASSERT_TRUE(literal.is_string()) << script.substr(0, 80);
    EXPECT_EQ(literal.get<std::string>(), text);
    // A raw line end would cut the string literal short, so it must appear escaped.
    EXPECT_EQ(script.find('\n'), std::string::npos);

    // An array or a string is valid JSON but no message: just an object is accepted, and broken or
    // empty text gives nothing rather than throwing.
    EXPECT_FALSE(chartpage::WebMessageObject("[1,2]"));
    EXPECT_FALSE(chartpage::WebMessageObject("\"UI\""));
    EXPECT_FALSE(chartpage::WebMessageObject("{broken"));
    EXPECT_FALSE(chartpage::WebMessageObject(""));
    const auto jo = chartpage::WebMessageObject(R"({"UI":[1,{"a":2}],"other":3})");
    ASSERT_TRUE(jo);
    EXPECT_EQ(Text(*chartpage::WebMessageArray(*jo, "UI")), R"([1,{"a":2}])");
    // A number, a missing key and an object under the key all give nothing, so one check of the
    // result covers the three cases.
    EXPECT_FALSE(chartpage::WebMessageArray(*jo, "other"));
    EXPECT_FALSE(chartpage::WebMessageArray(*jo, "UIJISU"));
    EXPECT_FALSE(chartpage::WebMessageArray(J(R"({"UI":{"a":1}})"), "UI"));
}

}  // namespace
}  // namespace varnok
