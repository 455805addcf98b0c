// The index minute-chart window on fake page hosts: its pages, what reaches them on loads and
// changes of the minute lists, what it asks for, and the summary grid's texts and day candles.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <cstdio>

#include "charts/IndexMChartForm.h"
#include "charts/IndexTestKit.h"
#include "datastore/DailySPItems.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "itemlists/IndexChartLists.h"

namespace varnok {
namespace {

using namespace indextest;

// Sets just the time and the close, since these two are what the minute page gets of a point:
// "0901" and 2650 go out as ["0901",2650.0].
void AddMinute(TMChartDataItems& AItems, const std::string& ATime, double AClose) {
    TMChartData d;
    d.T = ATime;
    d.C = AClose;
    AItems.AddOrUpdate(d);
}

// Times of the investor lists carry a colon, those of the minute lists do not. The window drops it
// on the way to the page, so "09:01" here is expected as "0901" in the scripts.
void AddInvestorMinute(TIndexSPMChartItems& AItems, const std::string& ATime, int AFore, int AAnt,
                       int AGigwan) {
    TIndexSPMChartData d;
    d.Time = ATime;
    d.fore = AFore;
    d.ant = AAnt;
    d.gigwan = AGigwan;
    AItems.AddOrUpdate(d);
}

// Announces a finished load of the list with this id without touching the list, so a test fills
// the list first and the window then sends what it holds.
void SendLoaded(int ADataId) {
    SendListSignal(nullptr, TMsgCustomItemsLoaded(ADataId));
}

// Hosts comes from the fixture and grows by three with each opening. The hosts of a closed window
// stay counted, so the accessors below count from the end and mean the window opened last.
class IndexMChartFormTest : public IndexFixture {
  protected:
    TIndexMChartForm* OpenForm() {
        TIndexMChartForm* form = IndexMChartForm();
        form->ShowForm();
        return form;
    }
    // The hosts in the order the window makes them: minute chart, KOSPI investors, KOSDAQ investors.
    test::TFakePageHost& MChart() { return *Hosts.at(Hosts.size() - 3); }
    // Looked up again at each call: after a reopening the same name gives the new window's host,
    // so a reference kept from before would still mean the old one.
    test::TFakePageHost& KospiSP() { return *Hosts.at(Hosts.size() - 2); }
    test::TFakePageHost& KosdaqSP() { return *Hosts.at(Hosts.size() - 1); }
};

// Follows one window from opening through a second request round to closing and reopening.
// TakeRequests hands out what was asked since its last call, so each expectation covers only the
// step before it.
TEST_F(IndexMChartFormTest, OpensOnceNavigatesThreePagesAndAsksForWhatIsMissing) {
    TIndexMChartForm* form = OpenForm();
    EXPECT_EQ(form->windowTitle().toStdString(), "지수분차트");
    EXPECT_EQ(IndexMChartForm(), form);
    EXPECT_TRUE(IsIndexMChartFormShowing());
    EXPECT_EQ(TakeRequests(),
              (std::vector<std::string>{"DataItems|510|0", "DataItems|512|0", "DataItems|232|0",
                                        "DataItems|234|0", "DataItems|120|400", "DataItems|236|400"}));
    // Navigation starts from the event loop, not inside ShowForm. The wait is on the host made
    // last, and the other two are then expected to have navigated already.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !KosdaqSP().Navigations.empty(); }));
    const std::string base = "http://" + MySettings().ContentServer().Text();
    EXPECT_EQ(MChart().Navigations, (std::vector<std::string>{base + "/Varnok/Chart/IndexMChart.html?1000"}));
    EXPECT_EQ(KospiSP().Navigations,
              (std::vector<std::string>{base + "/Varnok/Chart/IndexSPMChart.html?mt=0&ts=1000"}));
    EXPECT_EQ(KosdaqSP().Navigations,
              (std::vector<std::string>{base + "/Varnok/Chart/IndexSPMChart.html?mt=1&ts=1000"}));

    // Loaded lists are not asked for again.
    MChartDataItemsKospi().SetIsLoaded(true);
    // With these two flags set, 510 (KOSPI minutes) and 236 (the summary's list) drop out of the
    // next round, and the other four requests keep their order.
    IndexSPSimpleItems().SetIsLoaded(true);
    form->RequestAll();
    EXPECT_EQ(TakeRequests(), (std::vector<std::string>{"DataItems|512|0", "DataItems|232|0",
                                                        "DataItems|234|0", "DataItems|120|400"}));

    // Closing frees it; opening again makes a new one that loads its pages anew.
    QPointer<TIndexMChartForm> guard(form);
    // The guard turns null when the form is destroyed, which is how the test sees that closing
    // frees the window and does not merely hide it.
    form->close();
    // Closing only posts the deletion. Without this flush the form would still exist at the next
    // line, as no event loop runs in between.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(IsIndexMChartFormShowing());
    const size_t hosts = Hosts.size();
    OpenForm();
    EXPECT_EQ(Hosts.size(), hosts + 3);
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return !MChart().Navigations.empty(); }));
}

// Lists are filled before any page has loaded, so the load itself has something to send. After
// that, single changes, reloads and a clear are each checked against the exact scripts.
TEST_F(IndexMChartFormTest, MinuteAndInvestorPagesFollowTheirLists) {
    OpenForm();
    AddMinute(MChartDataItemsKospi(), "0901", 2650);
    AddMinute(MChartDataItemsKosdaq(), "0902", 870.5);
    AddInvestorMinute(IndexSPMChartItemsKospi(), "09:01", 10, -20, 30);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !MChart().Navigations.empty(); }));
    KospiSP().Load();
    KosdaqSP().Load();
    // Drops whatever was sent up to here, so that the scripts compared below come from the one
    // step under test.
    MChart().Scripts.clear();
    KospiSP().Scripts.clear();

    // A page's successful load gets its data.
    MChart().Load();
    EXPECT_EQ(MChart().Scripts, (std::vector<std::string>{R"(loadItems(0, [["0901",2650.0]]))",
                                                          R"(loadItems(1, [["0902",870.5]]))"}));

    // A point added to list 512, out of order: after the dispatch, market 1 again in full, sorted.
    MChart().Scripts.clear();
    // The earlier time is added last on purpose: the page must get 0900 before 0902, and the whole
    // market rather than the new point alone.
    AddMinute(MChartDataItemsKosdaq(), "0900", 869);
    EXPECT_TRUE(MChart().Scripts.empty()) << "sent after the list's own change";
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !MChart().Scripts.empty(); }));
    EXPECT_EQ(MChart().Scripts,
              (std::vector<std::string>{R"(loadItems(1, [["0900",869.0],["0902",870.5]]))"}));

    // A reload of list 232 first clears the four KOSPI investor series, then sends them.
    KospiSP().Scripts.clear();
    KosdaqSP().Scripts.clear();
    // Unlike a single change, a reload is answered within the signal: the scripts are compared
    // with no event loop turn in between.
    SendLoaded(232);
    // Series 0 is fore (10), 1 is gigwan (30), 2 is ant (-20), so not the order of the helper's
    // arguments. Series 3 is the index itself, the 2650 that list 510 holds for 0901.
    EXPECT_EQ(KospiSP().Scripts, (std::vector<std::string>{
                                     "loadItems(0, [])",
                                     "loadItems(1, [])",
                                     "loadItems(2, [])",
                                     "loadItems(3, [])",
                                     R"(loadItems(0, [["0901",10]]))",
                                     R"(loadItems(1, [["0901",30]]))",
                                     R"(loadItems(2, [["0901",-20]]))",
                                     R"(loadItems(3, [["0901",2650.0]]))",
                                 }));
    EXPECT_TRUE(KosdaqSP().Scripts.empty());

    // A reload of 510 clears market 0 first; a data clear empties both markets.
    MChart().Scripts.clear();
    SendLoaded(510);
    EXPECT_EQ(MChart().Scripts,
              (std::vector<std::string>{"loadItems(0, [])", R"(loadItems(0, [["0901",2650.0]]))"}));
    MChart().Scripts.clear();
    // Throws away the requests made so far, so the count of four below belongs to the clear alone.
    TakeRequests();
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
    EXPECT_EQ(MChart().Scripts, (std::vector<std::string>{"loadItems(0, [])", "loadItems(1, [])"}));
    EXPECT_EQ(TakeRequests().size(), 4u) << "the minute lists asked for again";
}

// The pages define loadItems as they load: before a successful load nothing is sent (it would only be
// a script error), then the whole data once; a burst of minute points is sent once per market.
TEST_F(IndexMChartFormTest, NothingReachesAPageBeforeItsLoadAndABurstGoesOnce) {
    TIndexMChartForm* form = OpenForm();
    for (int i = 0; i < 30; ++i) {
        char time[8];
        std::snprintf(time, sizeof time, "09%02d", i);
        AddMinute(MChartDataItemsKospi(), time, 2650 + i);
        AddMinute(MChartDataItemsKosdaq(), time, 870 + i);
        std::snprintf(time, sizeof time, "09:%02d", i);
        AddInvestorMinute(IndexSPMChartItemsKospi(), time, i, -i, 2 * i);
    }
    SendLoaded(232);
    SendLoaded(510);
    // The message does not empty the lists themselves: the loads further down still send the
    // points from 0900 on.
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !KosdaqSP().Navigations.empty(); }));
    // That nothing is sent cannot be waited for by a condition, so the loop runs for a fixed time
    // in which a deferred send would have shown up.
    testkit::RunEventsFor(50);
    for (test::TFakePageHost* host : {&MChart(), &KospiSP(), &KosdaqSP()}) {
        EXPECT_EQ(host->Scripts, std::vector<std::string>{});
        EXPECT_FALSE(form->PageReady(host));
    }

    // A failed load is no page to talk to either.
    MChart().Load(false);
    KospiSP().Load(false);
    EXPECT_TRUE(MChart().Scripts.empty());
    EXPECT_TRUE(KospiSP().Scripts.empty());

    MChart().Load();
    KospiSP().Load();
    ASSERT_EQ(MChart().Scripts.size(), 2u);
    // rfind with position 0 matches only at the very start, so this checks how the script begins
    // without spelling out all 30 points.
    EXPECT_EQ(MChart().Scripts[0].rfind(R"(loadItems(0, [["0900",2650.0],)", 0), 0u) << MChart().Scripts[0];
    EXPECT_EQ(MChart().Scripts[1].rfind(R"(loadItems(1, [["0900",870.0],)", 0), 0u) << MChart().Scripts[1];
    EXPECT_EQ(KospiSP().Scripts.size(), 4u);
    EXPECT_TRUE(KosdaqSP().Scripts.empty());

    MChart().Scripts.clear();
    // Ten separate changes in one turn of the loop must end in one script. The bare "09" + number
    // works because i has two digits throughout.
    for (int i = 30; i < 40; ++i) AddMinute(MChartDataItemsKosdaq(), "09" + std::to_string(i), 870 + i);
    testkit::RunEventsFor(50);
    ASSERT_EQ(MChart().Scripts.size(), 1u);
    EXPECT_EQ(MChart().Scripts[0].rfind("loadItems(1, ", 0), 0u);
    // The closing brackets are part of the match: 0939 with 870 + 39 = 909 must be the last point,
    // so the one script was built after the whole burst.
    EXPECT_NE(MChart().Scripts[0].find(R"(["0939",909.0]])"), std::string::npos);
}

TEST_F(IndexMChartFormTest, SummaryCandleColoursAndShape) {
    const TRect cell{0, 0, 42, 24};  // drawn inside 10..32 x 2..22
    struct Case {
        double Start, High, Low, Close;
        bool Drawn;
        TColor Color;
    };
    const Case cases[] = {
        {100, 110, 90, 105, true, 0x000000FF},  // up: red
        {105, 110, 90, 100, true, 0x00FF0000},  // down: blue
        {100, 110, 90, 100, true, 0x00000000},  // flat: black
        {100, 100, 100, 100, false, 0},         // high = low: nothing
        {100, 100.001, 100, 100, false, 0},     // the same in hundredths
        {100, 90, 110, 100, false, 0},          // high below low
    };
    for (const Case& c : cases) {
        const auto candle = SummaryCandle(cell, c.Start, c.High, c.Low, c.Close);
        ASSERT_EQ(candle.has_value(), c.Drawn) << c.Start << "/" << c.Close;
        if (!candle) continue;
        EXPECT_EQ(candle->Color, c.Color);
        // These edges are the same in each drawn case, whatever the open and close: high and low
        // always fill the height from 2 to 22, and the wick stands in the middle, (10 + 32) / 2 =
        // 21.
        EXPECT_EQ(candle->Body.Left, 10);
        EXPECT_EQ(candle->Body.Right, 32);
        EXPECT_EQ(candle->UpperWick.Left, 21);
        EXPECT_EQ(candle->UpperWick.Top, 2);
        EXPECT_EQ(candle->LowerWick.Bottom, 22);
    }
    // The rising body spans close..open: scale 20 px / 2000 hundredths.
    const auto up = SummaryCandle(cell, 100, 110, 90, 105);
    // The close of 105 lies 500 hundredths under the high: 500 * 20 / 2000 = 5 px from the top.
    // The open of 100 lies 1000 above the low, 10 px from the bottom.
    EXPECT_EQ(up->Body.Top, 2 + 5);
    EXPECT_EQ(up->Body.Bottom, 22 - 10);
    EXPECT_EQ(up->UpperWick.Bottom, up->Body.Top);
    EXPECT_EQ(up->LowerWick.Top, up->Body.Bottom);
}

TEST_F(IndexMChartFormTest, SummaryRowsAndTexts) {
    std::unique_ptr<TVirtualStringTree> tree(NewIndexSummaryTree());
    TIndexSummaryVST grid(tree.get());
    const std::vector<std::string> keys = {"1|1|", "2|2|", "0|3|", "0|4|", "0|5|", "0|6|"};
    // The six rows exist from construction on, before any record has come, and keep this fixed
    // order. The row numbers used below rely on it.
    ASSERT_EQ(grid.Nodes().size(), 6u);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(grid.FindNode(keys[i]), grid.Nodes()[i]) << keys[i];

    const auto put = [](TIndexSPSimpleType AType, double ADebi, int AFore, int AGigwan) {
        TIndexSPSimpleData d;
        d.DataType = AType;
        d.jisu = 2650.5;
        d.debi = ADebi;
        // The rate is derived from the change so that one argument serves two columns: 12.3 gives
        // ▲12.30 and +1.23%.
        d.rate = ADebi / 10;
        d.fore = AFore;
        d.gigwan = AGigwan;
        IndexSPSimpleItems().AddOrUpdate(d);
    };
    // Amounts are divided by 100 and rounded: 123456 becomes 1,235 and -260 becomes -3. The daily
    // grid cuts instead, where -150 reads -1억.
    put(issKospi, 12.3, 123456, -260);
    // Amounts are given here although the exchange rate row must leave both columns blank. The
    // futures row below shows the contrast: its zero reads 0억.
    put(issUSD_KRW, -3.5, 5000, 7000);
    put(issKospiFuture, 0, 0, 100);
    const auto cell = [&](size_t ARow, int AColumn) {
        std::string text, unused;
        grid.VSTGetCellText(grid.Nodes()[ARow], AColumn, text, unused);
        return text;
    };
    struct Case {
        size_t Row;
        int Column;
        std::string Text;
    };
    const Case cases[] = {
        {0, 0, "코스피지수"},
        {0, 1, "2,650.50"},
        {0, 2, "▲12.30"},
        {0, 3, "+1.23%"},
        {0, 5, "+1,235억"},
        {0, 6, "-3억"},
        {5, 0, "원/달러 환율"},
        {5, 2, "▼3.50"},
        {5, 3, "-0.35%"},
        {5, 5, ""},
        {5, 6, ""},
        {2, 5, "0억"},
        {2, 6, "+1억"},
        {1, 1, ""},
        {1, 0, "코스닥지수"},
        {0, 7, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cell(c.Row, c.Column), c.Text) << c.Row << "," << c.Column;

    // The hidden individuals' column: today's supply/demand of the market's quote day.
    TCompositeIndexData q;
    q.Upcode = "0001";
    // The quote has a time of day and the series' day has none, so the two must be matched by
    // date. The codes differ as well: "0001" for the quote, "01" for the sector.
    q.T = EncodeDateTime(2024, 3, 5, 10, 0, 0);
    CompositeIndexItems().AddOrUpdate(q);
    TDailyJisuSPData series;
    series.FUpjongCode = "01";
    TJisuSPData day;
    day.T = EncodeDateTime(2024, 3, 5);
    day.R = -45678;
    series.FDataArray.push_back(day);
    DailyJisuSPItems().AddOrUpdate(series);
    // The same cell was blank above, before the quote and the series were there. Now -45678 / 100
    // = -456.78 rounds to -457.
    EXPECT_EQ(cell(0, 7), "-457억");
    EXPECT_EQ(cell(1, 7), "") << "no KOSDAQ record";
    EXPECT_EQ(cell(2, 7), "") << "not a market row";
}

}  // namespace
}  // namespace varnok
