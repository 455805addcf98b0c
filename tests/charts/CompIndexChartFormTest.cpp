// The index chart window on fake page hosts: what choosing a sector asks for and which broker topic it
// holds, what reaches the page and when, the recently-used sectors, and the page's settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <map>

#include "charts/CompIndexChartForm.h"
#include "charts/IndexGrids.h"
#include "charts/IndexPayloads.h"
#include "charts/IndexTestKit.h"
#include "charts/RecentStocks.h"
#include "charts/TreeMapChart.h"
#include "charts/UpjongCodeBox.h"
#include "datastore/IndexChartItems.h"
#include "datastore/StockItems.h"
#include "itemlists/MarketFactLists.h"
#include "kit/Kit.h"
#include "uikit/WindowSight.h"

namespace varnok {
namespace {

using namespace indextest;

std::vector<std::string> ScriptsOf(const test::TFakePageHost& AHost, int ACmd) {
    std::vector<std::string> out;
    const std::string head = "processApp2Web(" + std::to_string(ACmd) + ", ";
    for (const auto& s : AHost.Scripts)
        if (s.rfind(head, 0) == 0) out.push_back(s.substr(head.size(), s.size() - head.size() - 1));
    return out;
}

class CompIndexChartFormTest : public IndexFixture {
  protected:
    TCompIndexChartForm2* Open(TMarketType AMarket) { return ShowCompIndexChartForm(AMarket); }
    static test::TFakePageHost& HostOf(TCompIndexChartForm2* AForm) {
        return *static_cast<test::TFakePageHost*>(AForm->PageHost());
    }
};

TEST_F(CompIndexChartFormTest, OneWindowPerMarketAndTheSectorsRequestsAndTopics) {
    TCompIndexChartForm2* kospi = Open(TMarketType::mtKOSPI);
    EXPECT_EQ(kospi->windowTitle().toStdString(), "코스피 차트");
    EXPECT_EQ(TakeRequests(),
              (std::vector<std::string>{"DataItems|10001|0", "DataItems|120|400", "AddRef|0001",
                                        "Subscribe|TPI/0001", "DataItems|162|0"}))
        << "the sector's candles and supply/demand, its index topic, the market's topic, the treemap's list";
    ASSERT_NE(kospi->TreeMapChartForm(), nullptr);
    EXPECT_TRUE(kospi->TreeMapChartForm()->isVisible());
    EXPECT_EQ(kospi->TreeMapChartForm()->Params().ChartId, "코스피 시가총액 상위");
    EXPECT_EQ(kospi->TreeMapChartForm()->Params().MaxCount, 14);
    EXPECT_EQ(Open(TMarketType::mtKOSPI), kospi) << "the second open raises the first";
    TCompIndexChartForm2* kosdaq = Open(TMarketType::mtKOSDAQ);
    EXPECT_NE(kosdaq, kospi);
    EXPECT_EQ(KeyedForms<TCompIndexChartForm2>().Count(), 2);
    EXPECT_EQ(TakeRequests(),
              (std::vector<std::string>{"DataItems|11001|0", "DataItems|120|400", "AddRef|1001",
                                        "Subscribe|TPI/1001", "DataItems|164|0"}));

    // Another sector: its lists, and the broker reference moves from the old index code to the new.
    kospi->SelectUpjong(UpjongItems().Item("05"));
    EXPECT_EQ(TakeRequests(), (std::vector<std::string>{"DataItems|10005|0", "DataItems|120|400",
                                                        "RemoveRef|0001", "AddRef|0005"}));
    EXPECT_EQ(kospi->LastJisuUpCode(), "0005");
    kospi->SelectUpjong(nullptr);
    EXPECT_TRUE(TakeRequests().empty());

    // Closing frees the window and lets its topic go; the core forgets it.
    kospi->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(KeyedForms<TCompIndexChartForm2>().Count(), 1);
    EXPECT_EQ(TakeRequests(), (std::vector<std::string>{"RemoveRef|0005"}));
}

TEST_F(CompIndexChartFormTest, TypingInTheSectorBox) {
    TopMarketCapItemsKospi().SetIsLoaded(true);
    TCompIndexChartForm2* form = Open(TMarketType::mtKOSPI);
    EXPECT_EQ(TakeRequests().back(), "Subscribe|TPI/0001") << "a loaded treemap list is not asked for again";
    TakeRequests();
    // "5": no whole code, the drop-down opens filtered by it.
    form->UpjongComboBox()->setEditText("5");
    ASSERT_NE(form->UpjongListForm(), nullptr);
    EXPECT_TRUE(form->UpjongListForm()->isVisible());
    EXPECT_EQ(form->UpjongListForm()->ListVST()->FilterText(), "5");
    EXPECT_TRUE(TakeRequests().empty());
    // "05": a whole code of the market selects at once and closes the list.
    form->UpjongComboBox()->setEditText("05");
    EXPECT_EQ(form->ReqUpjongItem()->Data().Code, "05");
    EXPECT_EQ(TakeRequests().front(), "DataItems|10005|0");
    // A code of the other market, or unknown, selects nothing.
    form->UpjongComboBox()->setEditText("001");
    form->UpjongComboBox()->setEditText("99");
    EXPECT_EQ(form->ReqUpjongItem()->Data().Code, "05");
    // The keys arrive at the box (it has the focus): Escape closes the drop-down, Enter picks from it.
    form->UpjongComboBox()->setEditText("화");
    ASSERT_TRUE(form->UpjongListForm() && form->UpjongListForm()->isVisible());
    QTest::keyClick(form->UpjongComboBox(), Qt::Key_Escape);
    EXPECT_FALSE(form->UpjongListForm() && form->UpjongListForm()->isVisible());
    form->UpjongComboBox()->setEditText("화학");
    ASSERT_TRUE(form->UpjongListForm() && form->UpjongListForm()->isVisible());
    QTest::keyClick(form->UpjongComboBox(), Qt::Key_Return);
    EXPECT_FALSE(form->UpjongListForm() && form->UpjongListForm()->isVisible());
}

// The sector box shows text that is not being edited (a code that switched the chart, what Escape left
// of a typed part): a click into it selects that text, so the code typed next replaces it and switches
// the chart; the click after that places the caret for an edit.
TEST_F(CompIndexChartFormTest, AClickIntoTheSectorBoxAfterASwitchOrEscapeTakesTheNextCodeWhole) {
    const struct {
        const char* Name;
        const char* Before;  // typed first
        bool Escape;         // then Escape
    } cases[] = {{"a code that switched the chart", "05", false}, {"a part of a code, Escape", "2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCompIndexChartForm2* form = Open(TMarketType::mtKOSPI);
        QApplication::setActiveWindow(form);
        TUpjongCodeBox* box = form->UpjongComboBox();
        QLineEdit* edit = box->lineEdit();
        edit->setFocus();
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return edit->hasFocus(); }));
        edit->selectAll();
        QTest::keyClicks(edit, c.Before);
        if (c.Escape) {
            ASSERT_TRUE(box->PickerShowing());
            QTest::keyClick(edit, Qt::Key_Escape);
            ASSERT_FALSE(box->PickerShowing());
        } else {
            ASSERT_EQ(form->ReqUpjongItem()->Data().Code, c.Before);
        }
        TakeRequests();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 2, edit->height() / 2));
        EXPECT_EQ(edit->selectedText().toStdString(), c.Before);
        QTest::keyClicks(edit, "15");
        EXPECT_EQ(box->currentText(), QStringLiteral("15"));
        ASSERT_NE(form->ReqUpjongItem(), nullptr);
        EXPECT_EQ(form->ReqUpjongItem()->Data().Code, "15");
        const std::vector<std::string> asked = TakeRequests();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), "DataItems|10015|0");

        // The same with the code typed; the click after it places the caret, for an edit.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("15"));
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 2, edit->height() / 2));
        EXPECT_FALSE(edit->hasSelectedText());
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(box->currentText(), QStringLiteral("1"));
        box->ClosePicker();
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CompIndexChartFormTest, RecentSectorsKeepTwentyInTheFile) {
    for (int i = 1; i <= 22; ++i) {
        char code[4];
        std::snprintf(code, sizeof code, "%02d", 30 + i);
        AddUpjong(TMarketType::mtKOSPI, code, std::string("업종") + code);
    }
    // A file with an unknown code and blanks: dropped on reading.
    testkit::WriteFile(BaseDir() + "data/KospiUpjong_history.data", "05\n  \n77\n15\n");
    TCompIndexChartForm2* form = Open(TMarketType::mtKOSPI);
    EXPECT_EQ(form->UpjongCodeMRU(), (std::vector<std::string>{"05", "15"}));
    form->AddUpjongCodeMRU("15");
    EXPECT_EQ(form->UpjongCodeMRU(), (std::vector<std::string>{"15", "05"}));
    form->AddUpjongCodeMRU("77");
    EXPECT_EQ(form->UpjongCodeMRU().size(), 2u) << "a code without a sector name";
    for (int i = 1; i <= 22; ++i) {
        char code[4];
        std::snprintf(code, sizeof code, "%02d", 30 + i);
        form->AddUpjongCodeMRU(code);
    }
    const auto mru = form->UpjongCodeMRU();
    ASSERT_EQ(mru.size(), 20u);
    EXPECT_EQ(mru.front(), "52");
    EXPECT_EQ(mru.back(), "33") << "the oldest ones pushed out";
    EXPECT_EQ(recentstocks::Load(BaseDir() + "data/KospiUpjong_history.data"), mru);
    EXPECT_EQ(form->UpjongComboBox()->count(), 20);
}

TEST_F(CompIndexChartFormTest, ChartPayloadRules) {
    TCompIndexChartForm2* form = Open(TMarketType::mtKOSPI);
    test::TFakePageHost& host = HostOf(form);
    const TDateTime today = Today();

    // Ten candles are not a chart.
    LoadSectorCandles("01", TMarketType::mtKOSPI, 10, today - 1);
    EXPECT_TRUE(form->ChartJsonText().empty());
    // A page that loads after the data receives the kept chart at once.
    LoadSectorCandles("01", TMarketType::mtKOSPI, 12, today + 2);  // two of them after today
    ASSERT_FALSE(form->ChartJsonText().empty());
    EXPECT_TRUE(host.Scripts.empty());
    EXPECT_TRUE(form->DeferLoadJATimerActive());
    TDailyJisuSPData series;
    series.FUpjongCode = "01";
    for (int i = -1; i <= 2; ++i) {  // newest first: today+1 .. today-2
        TJisuSPData d;
        d.T = today + 1 - (i + 1);
        d.K = 100 + i;
        series.FDataArray.push_back(d);
    }
    DailyJisuSPItems().AddOrUpdate(series);
    host.Load(true);
    EXPECT_FALSE(form->DeferLoadJATimerActive());
    ASSERT_EQ(ScriptsOf(host, 232).size(), 1u);
    const TJson chart = testkit::J(ScriptsOf(host, 232)[0]);
    EXPECT_EQ(chart["#"], "KOSPI");
    EXPECT_EQ(chart["@"], "종합(KOSPI)");
    EXPECT_FALSE(chart.contains("UIJISU"));
    ASSERT_EQ(chart["+"].size(), 11u) << "today-10 .. today; the two after today left out";
    EXPECT_EQ(chart["+"].back()[0].get<int64_t>(), int64_t(DateToUnix(today)) * 1000);
    // The extra series follows the chart: rows oldest first, [ms, 0, K, 0], nothing after today.
    const auto ext = ScriptsOf(host, 236);
    ASSERT_EQ(ext.size(), 1u);
    const TJson rows = testkit::J(ext[0])["+"];
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], TJson::array({int64_t(DateToUnix(today - 2)) * 1000, 0, 102.0, 0}));
    EXPECT_EQ(rows[2], TJson::array({int64_t(DateToUnix(today)) * 1000, 0, 100.0, 0}));

    // Live candles: today's goes, another day's does not.
    host.Scripts.clear();
    const int64_t todaySec = DateToUnix(today);
    form->SendRealtimeCandle(TJson::array({todaySec, 2500.5, 2510, 2490, 2505, 1000}));
    form->SendRealtimeCandle(TJson::array({todaySec - 86400, 2500.5, 2510, 2490, 2505, 1000}));
    form->SendRealtimeCandle(TJson::array({todaySec + 86400, 2500.5, 2510, 2490, 2505, 1000}));
    form->SendRealtimeCandle(TJson::array({"x", 1}));
    form->SendRealtimeCandle(TJson::array());
    const auto live = ScriptsOf(host, 234);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(
        testkit::J(live[0]),
        (TJson{{"#", "KOSPI"}, {"+", TJson::array({todaySec * 1000, 2500.5, 2510, 2490, 2505, 1000})}}));
}

// A page whose load failed (a renderer gone, a busy machine) is loaded again instead of leaving the chart
// blank for good; once it loads, the kept chart goes to it and no further load follows.
TEST_F(CompIndexChartFormTest, AFailedPageLoadIsTriedAgain) {
    TCompIndexChartForm2* form = Open(TMarketType::mtKOSPI);
    test::TFakePageHost& host = HostOf(form);
    LoadSectorCandles("01", TMarketType::mtKOSPI, 12, Today());
    ASSERT_EQ(host.Navigations.size(), 1u);
    host.Load(false);
    host.Load(false);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return host.Navigations.size() >= 2; }, 10000));
    EXPECT_EQ(host.Navigations.size(), 2u) << "one new load for the failures before it";
    EXPECT_EQ(host.Navigations.back().substr(0, host.Navigations.back().find('?')),
              host.Navigations.front().substr(0, host.Navigations.front().find('?')));
    EXPECT_TRUE(ScriptsOf(host, 232).empty());
    host.Load(true);
    EXPECT_EQ(ScriptsOf(host, 232).size(), 1u);
    testkit::RunEventsFor(2500);
    EXPECT_EQ(host.Navigations.size(), 2u) << "no load after a good one";
}

TEST_F(CompIndexChartFormTest, LiveChangesReachThePageOnlyForTheShownSector) {
    TCompIndexChartForm2* form = Open(TMarketType::mtKOSPI);
    test::TFakePageHost& host = HostOf(form);
    host.Load(true);
    LoadSectorCandles("01", TMarketType::mtKOSPI, 12, Today());
    host.Scripts.clear();
    // A pushed candle of the composite (list 80) and of the sector list itself.
    TCompositeIndexChartData d;
    d.Candle = TCandle::Create(Today(), 260000, 261000, 259000, 260500, 5, 0);
    CompositeIndexChartItemsKospi().AddOrUpdate(d);
    EXPECT_EQ(ScriptsOf(host, 234).size(), 1u);
    // List 82 belongs to the other market's composite.
    CompositeIndexChartItemsKosdaq().AddOrUpdate(d);
    EXPECT_EQ(ScriptsOf(host, 234).size(), 1u);
    // Another sector requested but not received yet: nothing moves.
    form->SelectUpjong(UpjongItems().Item("05"));
    CompositeIndexChartItemsKospi().AddOrUpdate(d);
    EXPECT_EQ(ScriptsOf(host, 234).size(), 1u);
}

// Covered by other windows or minimised, the window sends its page no candle; back in sight, the page
// gets the latest at once.
TEST_F(CompIndexChartFormTest, AWindowOutOfSightSendsNoCandleAndTheLatestAsItComesBack) {
    TCompIndexChartForm2* form = Open(TMarketType::mtKOSPI);
    test::TFakePageHost& host = HostOf(form);
    host.Load(true);
    LoadSectorCandles("01", TMarketType::mtKOSPI, 12, Today());
    const auto push = [](int AClose) {
        TCompositeIndexChartData d;
        d.Candle = TCandle::Create(Today(), 260000, 261000, 259000, AClose, 5, 0);
        CompositeIndexChartItemsKospi().AddOrUpdate(d);
    };
    for (const bool cover : {true, false}) {
        SCOPED_TRACE(cover ? "covered" : "minimised");
        if (cover)
            TWindowSight::SetCovered(form, true);
        else
            form->showMinimized();
        host.Scripts.clear();
        push(260100);
        push(260200);
        EXPECT_TRUE(host.Scripts.empty());
        if (cover)
            TWindowSight::SetCovered(form, false);
        else
            form->showNormal();
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !ScriptsOf(host, 234).empty(); }));
        const auto live = ScriptsOf(host, 234);
        ASSERT_EQ(live.size(), 1u) << "the latest only";
        EXPECT_EQ(testkit::J(live[0])["+"][4], 2602.0);
        push(260300);
        EXPECT_EQ(ScriptsOf(host, 234).size(), 2u) << "in sight again: each change goes";
    }
}

// The window takes the changes of its own lists, each by its data id: a change of any other list reaches
// none of its handlers, and the sector's candles are followed from the sector's request on, the former
// sector's no more. Each of its lists moves what it shows; the same lists' other keys move nothing.
TEST_F(CompIndexChartFormTest, FollowsItsOwnListsAndNoOthers) {
    TMessageManager& hub = TMessageManager::DefaultManager();
    const auto reach = [&](int ADataId) {
        return hub.ReceiverCount<TMsgCustomItemChange>(ADataId) +
               hub.ReceiverCount<TMsgCustomItemsLoaded>(ADataId);
    };
    const int own[] = {80, 82, 90, kDailyJisuSPDataId, 200, 10001};
    const int others[] = {14, 15, 10005, 11001, 5100};
    std::map<int, size_t> before;
    for (int id : own) before[id] = reach(id);
    for (int id : others) before[id] = reach(id);
    TCompIndexChartForm2* form = Open(TMarketType::mtKOSPI);
    for (int id : own) EXPECT_GT(reach(id), before[id]) << "its own list " << id;
    for (int id : others) EXPECT_EQ(reach(id), before[id]) << "another list " << id;

    test::TFakePageHost& host = HostOf(form);
    host.Load(true);
    LoadSectorCandles("01", TMarketType::mtKOSPI, 12, Today());
    host.Scripts.clear();
    TCompositeIndexData quote;
    quote.Upcode = "0001";
    quote.C = 2700.25;
    CompositeIndexItems().AddOrUpdate(quote);
    EXPECT_EQ(form->CompositeIndexValueLabel()->text().toStdString(), "2,700.25");
    TTodayCompIndexData counts;
    counts.Upcode = "0001";
    counts.jisu = 2700.25;
    counts.volume = 1;
    counts.cntup = 77;
    TodayCompIndexItems().AddOrUpdate(counts);
    EXPECT_EQ(form->UpStocksLabel()->text().toStdString(), "상승 77(↑ 0)");
    TDailyJisuSPData days;
    days.FUpjongCode = "05";  // another sector
    days.FDataArray.push_back(TJisuSPData{});
    days.FDataArray.back().T = Today();
    days.FDataArray.back().K = 5;
    DailyJisuSPItems().AddOrUpdate(days);
    EXPECT_TRUE(ScriptsOf(host, 236).empty());
    days.FUpjongCode = "01";
    DailyJisuSPItems().AddOrUpdate(days);
    EXPECT_EQ(ScriptsOf(host, 236).size(), 1u);
    TCompositeIndexChartData candle;
    candle.Candle = TCandle::Create(Today(), 260000, 261000, 259000, 260500, 5, 0);
    UpjongChartCore().AddOrUpdate("05", TMarketType::mtKOSPI)->AddOrUpdate(candle);
    EXPECT_TRUE(ScriptsOf(host, 234).empty()) << "another sector's candle";
    UpjongChartCore().AddOrUpdate("01", TMarketType::mtKOSPI)->AddOrUpdate(candle);
    EXPECT_EQ(ScriptsOf(host, 234).size(), 1u);

    form->SelectUpjong(UpjongItems().Item("05"));
    EXPECT_EQ(reach(10001), before[10001]) << "the former sector's candles";
    EXPECT_GT(reach(10005), before[10005]) << "the new sector's candles";
}

TEST_F(CompIndexChartFormTest, HeaderShowsTheIndexAndTheRisingAndFallingCounts) {
    TCompositeIndexData q;
    q.Upcode = "0001";
    q.C = 2650.5;
    q.CH = -12.25;
    q.CR = -0.46;
    CompositeIndexItems().AddOrUpdate(q);
    TTodayCompIndexData t;
    t.Upcode = "0001";
    t.jisu = 2650.5;
    t.volume = 100;
    t.cntup = 1234;
    t.cnthigh = 5;
    t.cntdown = 321;
    t.cntlow = 0;
    TodayCompIndexItems().AddOrUpdate(t);
    TCompIndexChartForm2* form = Open(TMarketType::mtKOSPI);
    EXPECT_EQ(form->CompositeIndexValueLabel()->text().toStdString(), "2,650.50");
    EXPECT_NE(form->CompositeIndexChangeLabel()->text().toStdString().find("12.25"), std::string::npos);
    EXPECT_EQ(form->CompositeIndexCRLabel()->text().toStdString(), "-0.46%");
    EXPECT_TRUE(form->UpDownStockBasePanel()->isVisibleTo(form));
    EXPECT_EQ(form->UpStocksLabel()->text().toStdString(), "상승 1,234(↑ 5)");
    EXPECT_EQ(form->DownStocksLabel()->text().toStdString(), "하락 321(↓ 0)");
}

TEST_F(CompIndexChartFormTest, SettingsFileThatIsNoArrayIsLeftOut) {
    const std::string file = TCompIndexChartForm2::ChartJisuSettingsFileName();
    TCompIndexChartForm2* form = Open(TMarketType::mtKOSPI);
    test::TFakePageHost& host = HostOf(form);
    host.Load(true);
    struct Case {
        std::string Text;
        bool Included;
    };
    const Case cases[] = {
        {"[{\"a\":1}]", true}, {"{\"a\":1}", false}, {"garbage", false}, {"\"[1]\"", false}};
    for (const Case& c : cases) {
        testkit::WriteFile(file, c.Text);
        host.Scripts.clear();
        LoadSectorCandles("01", TMarketType::mtKOSPI, 12, Today());
        const auto sent = ScriptsOf(host, 232);
        ASSERT_EQ(sent.size(), 1u) << c.Text;
        EXPECT_EQ(testkit::J(sent[0]).contains("UIJISU"), c.Included) << c.Text;
    }
    // The page's messages: only an array under "UIJISU" is written.
    testkit::WriteFile(file, "[1]");
    host.Post(R"({"UIJISU": {"x": 1}})");
    host.Post(R"({"UI": [2]})");
    host.Post(R"("[3]")", true);
    host.Post("not json");
    EXPECT_EQ(testkit::ReadFile(file), "[1]");
    host.Post(R"({"UIJISU": [{"k": "v"}]})");
    EXPECT_EQ(testkit::ReadFile(file), R"([{"k":"v"}])");
    (void)form;
}

TEST_F(CompIndexChartFormTest, SearchWindowChoiceAfterTheIndexWindowClosed) {
    TCompIndexChartForm2* form = Open(TMarketType::mtKOSPI);
    form->ShowSearchUpjongForm();
    TSearchUpjongForm* search = SearchUpjongFormIfAny(TMarketType::mtKOSPI);
    ASSERT_NE(search, nullptr);
    search->KeepFormCheckBox()->setChecked(true);
    search->ChooseUpjong(UpjongItems().Item("15"));
    EXPECT_EQ(form->ReqUpjongItem()->Data().Code, "15");
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TakeRequests();
    // The search window outlives it; a choice now touches nothing freed and asks for nothing.
    search->ChooseUpjong(UpjongItems().Item("05"));
    EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(CompIndexChartFormTest, TreeMapSizesAreSharesOfTheListedTotal) {
    const auto stock = [](const std::string& ACode) {
        auto item = StockItems().StockItem(ACode, true);
        TStockData d;
        d.S = ACode;
        d.N = "종목" + ACode;
        d.MT = TMarketType::mtKOSPI;
        item->SetStockData(d);
    };
    const auto cap = [](const std::string& ACode, uint64_t AMarketCap) {
        TTopMarketCapData d;
        d.StockCode = ACode;
        d.MarketCap = AMarketCap;
        TopMarketCapItemsKospi().AddOrUpdate(d);
    };
    stock("000001");
    stock("000002");
    stock("000003");
    stock("000004");
    cap("000002", 300);
    cap("000001", 300);  // the same cap: the lower code first
    cap("999999", 500);  // not in the master: no tile, no share, but it holds a position
    cap("000003", 200);
    cap("000004", 100);
    const auto sizes = [](int AMaxCount) {
        TTreeMapChartData data;
        TCompIndexChartForm2::FillMarketCapData(TMarketType::mtKOSPI, data, AMaxCount);
        std::vector<std::pair<std::string, uint64_t>> out;
        data.Iterate([&](const std::string& AGroup, const std::vector<TTreeMapChartItemData>& AItems) {
            EXPECT_EQ(AGroup, "코스피 시가총액 상위");
            for (const auto& item : AItems) out.emplace_back(item.StockItem->StockCode(), item.Size);
        });
        return out;
    };
    using P = std::vector<std::pair<std::string, uint64_t>>;
    EXPECT_EQ(sizes(14), (P{{"000001", 3333}, {"000002", 3333}, {"000003", 2222}, {"000004", 1111}}));
    EXPECT_EQ(sizes(3), (P{{"000001", 5000}, {"000002", 5000}}))
        << "positions 0..2 counted, the unknown one too";

    // A total of 0: every size 0.
    TopMarketCapItemsKospi().Clear(true);
    cap("000001", 0);
    cap("000002", 0);
    EXPECT_EQ(sizes(14), (P{{"000001", 0}, {"000002", 0}}));
}

}  // namespace
}  // namespace varnok
