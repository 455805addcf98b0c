// The treemap chart on the real browser engine and the content server's real treemap page: the tree
// arrives as two strings whatever the names hold, is drawn, and the page's clicks come back.
#include <gtest/gtest.h>

#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "charts/TreeMapChart.h"
#include "charts/TreeMapCharts.h"
#include "datastore/DataItems.h"
#include "datastore/StockItem.h"
#include "datastore/StockItems.h"
#include "datastore/StockThemes.h"
#include "foundation/JsonUtil.h"
#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/PageProbe.h"
#include "listscreens/StockThemeForm.h"

namespace varnok {
namespace {

// The base price is always 10000, so the close alone sets the rate a tile shows: 10300 gives
// +3.00% and 9500 gives -5.00%. Calling it again on the same item is how the tests move a price,
// and returning the item lets creation and filling share one line.
std::shared_ptr<TStockItem> SetStock(std::shared_ptr<TStockItem> AItem, const std::string& ACode,
                                     const std::string& AName, int32_t AClose) {
    TStockData data;
    data.S = ACode;
    data.N = AName;
    data.MT = TMarketType::mtKOSPI;
    data.SP = 10000;
    AItem->SetStockData(data);
    AItem->SetCandle(TCandle::Create(Now(), AClose, AClose, AClose, AClose, 12345, 12345ull * AClose));
    return AItem;
}

// Each test gets its own server process, settings and forms. The page hooks capture the fixture
// itself and write into Seen, so no hooked form may outlive it.
class WebEngineTreeMap : public ::testing::Test {
  protected:
    // A failed ASSERT here makes googletest skip the test body, so a test never runs without its
    // content server. Port 0 leaves the choice of a free port to the system, which is why the real
    // one is asked for afterwards.
    void SetUp() override {
        ASSERT_TRUE(Content.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
            << Content.Output();
        // Written before any form exists, so that the forms find this test's server and not a
        // configured one.
        MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:" + std::to_string(Content.Port());
        TStockThemeForm::PrepareContext();
    }
    // Forms go first, while Seen is still alive. Left to the destructor, Seen would be destroyed
    // before Forms, being declared after it, and a late page message would write into a dead
    // vector.
    void TearDown() override { Forms.clear(); }

    // Hooks a chart's page messages into Seen (once).
    void Watch(TTreeMapChartForm* AForm) {
        IPageHost* host = AForm->PageHost();
        // Hooking the same host twice would wrap the hook in itself and record each message two
        // times, so known hosts are passed over. A null host is ignored; callers check for it
        // themselves.
        if (!host || std::find(FWatched.begin(), FWatched.end(), host) != FWatched.end()) return;
        FWatched.push_back(host);
        // The form's own handler is kept and called from the new one. Without that the clicks
        // would be recorded but the form would never react to them.
        auto formHandler = host->OnWebMessage;
        host->OnWebMessage = [this, formHandler](const std::string& AJson, bool AAsString) {
            Seen.push_back(AJson);
            if (formHandler) formHandler(AJson, AAsString);
        };
    }

    // The fixture owns the form and the returned pointer is good until TearDown. The hook set here
    // is not entered in FWatched, so Watch is not meant for these forms. A missing engine is only
    // an EXPECT, because ASSERT cannot be used in a function that returns a value; callers test
    // PageHost() again.
    TTreeMapChartForm* MakeForm() {
        Forms.push_back(std::make_unique<TTreeMapChartForm>(nullptr));
        TTreeMapChartForm* form = Forms.back().get();
        form->resize(640, 400);
        EXPECT_NE(form->PageHost(), nullptr) << "no browser engine here";
        IPageHost* host = form->PageHost();
        if (host) {
            auto formHandler = host->OnWebMessage;
            host->OnWebMessage = [this, formHandler](const std::string& AJson, bool AAsString) {
                Seen.push_back(AJson);
                if (formHandler) formHandler(AJson, AAsString);
            };
        }
        return form;
    }

    // A market-cap chart of the stocks (each with its size) shown, its page loaded and its first tree
    // drawn; null when there is no browser engine here.
    TTreeMapChartForm* ShowMarketCap(
        const std::vector<std::pair<std::shared_ptr<TStockItem>, int>>& AStocks) {
        TTreeMapChartForm* form = MakeForm();
        if (!form->PageHost()) return nullptr;
        form->ShowForm(
            TTreeMapChartType::ctMarketCap, "시가총액 상위", "시가총액 상위",
            TTreeMapChartGroupType::gtSingle, 14,
            [AStocks](TTreeMapChartData& D, int) {
                // The list is captured by value since LoadChartData runs this callback again after
                // ShowMarketCap has returned. The copies share the same stock items, so a later
                // SetStock shows up in the next tree.
                for (const auto& [stock, size] : AStocks) D.AddMarketCapData("시가총액 상위", stock, size);
            },
            nullptr, nullptr);
        EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return form->WebView2PageLoaded(); }, 60000));
        // Exactly one draw is the starting point the tests count from: their first LoadChartData
        // is call 2, at index 1.
        EXPECT_EQ(LoadCalls(form, 1).size(), 1u);
        return form;
    }

    // The value of a page expression, read back through the page's own post.
    TJson Ask(TTreeMapChartForm* AForm, const std::string& AExpression) {
        // The answer comes in as a page message through Seen, so the form must have been hooked by
        // MakeForm or Watch before anything is asked.
        return testkit::AskPage(AForm->PageHost(), Seen, FProbes, AExpression);
    }

    // The drawn loadData calls, once the page has drawn ACount of them.
    TJson LoadCalls(TTreeMapChartForm* AForm, size_t ACount) {
        TJson calls;
        // The page's list of calls grows and is not reset, so ACount is a total since loading and
        // not a number of new calls. More than ACount may come back, which is why callers that
        // need an exact number check the size. On a timeout the last list read is returned with a
        // failure noted.
        EXPECT_TRUE(testkit::ProcessEventsUntil(
            [&] {
                calls = Ask(AForm, "window.__calls.filter(function (c) { return c.cmd === 'loadData'; })");
                return calls.size() >= ACount;
            },
            30000));
        return calls;
    }

    // Declared first and so destroyed last, after the server and any forms.
    testkit::TempBaseDir Base;
    testkit::LocalServer Content;
    std::vector<std::unique_ptr<TTreeMapChartForm>> Forms;
    std::vector<std::string> Seen;
    // Addresses used for comparison only. An entry must be removed when its host is freed, as a
    // new host at the same address would otherwise be taken for one already hooked.
    std::vector<IPageHost*> FWatched;
    int FProbes = 0;
};

TEST_F(WebEngineTreeMap, NamesWithQuotesAndBackslashesReachThePageAndClicksComeBack) {
    // Holds both kinds of quote, a backslash and a closing script tag, each of which would break a
    // name pasted into script or markup in its own way.
    const std::string odd = "O'Neil \\ \"홀딩스\" </script>";
    // The first two items come from StockItems() while the third is made outside it. That
    // difference decides which clicks are passed on below.
    auto known = SetStock(StockItems().StockItem("005930", true), "005930", "삼성전자", 10300);
    auto oddItem = SetStock(StockItems().StockItem("000660", true), "000660", odd, 9700);
    // Listed in the tree but no longer in the stock master.
    auto gone = SetStock(std::make_shared<TStockItem>("999999", nullptr), "999999", "상장폐지", 10100);
    std::vector<std::string> titles, stocks;
    TTreeMapChartForm* form = MakeForm();
    ASSERT_NE(form->PageHost(), nullptr);
    // The chart name and the title differ on purpose: the plain name must turn up in the page
    // address as the chart parameter, the one with quotes and a backslash in the drawn header.
    form->ShowForm(
        TTreeMapChartType::ctStocks, "상승률 상위", "상승률 '상위'\\", TTreeMapChartGroupType::gtSingle, 14,
        [&](TTreeMapChartData& D, int) {
            D.AddStockData("상승률 상위", known);
            D.AddStockData("상승률 상위", oddItem);
            D.AddStockData("상승률 상위", gone);
        },
        [&](const std::string& T) { titles.push_back(T); },
        [&](const std::string& S) { stocks.push_back(S); });
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return form->WebView2PageLoaded(); }, 60000));
    EXPECT_EQ(Ask(form, "location.href").get<std::string>(), form->PageAddress());
    EXPECT_EQ(Ask(form, "new URLSearchParams(location.search).get('chart')").get<std::string>(),
              "상승률 상위");

    const TJson calls = LoadCalls(form, 1);
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0]["args"], TJson::array({"string", "string"})) << "two strings, as the page expects";
    EXPECT_FALSE(calls[0].contains("error")) << calls[0];
    EXPECT_EQ(calls[0]["n"], 3) << "three tiles drawn";
    EXPECT_EQ(calls[0]["name"], "상승률 '상위'\\");
    EXPECT_EQ(Ask(form, "document.getElementById('title').textContent").get<std::string>(),
              "상승률 '상위'\\");
    const TJson names = Ask(
        form,
        "Array.prototype.map.call(document.querySelectorAll('.tile'), function (e) { return "
        "[e.getAttribute('data-sc'), e.querySelector('.name') ? e.querySelector('.name').textContent : ''];"
        " })");
    // Starts false, so a tile that is missing altogether fails the check just as a garbled name
    // does.
    bool oddShown = false;
    for (const auto& pair : names)
        if (pair[0] == "000660") oddShown = pair[1] == odd;
    EXPECT_TRUE(oddShown) << names << " the name is shown as text, as it is";
    // Three is the page's own number of script elements; adding one to the page changes this
    // figure too.
    EXPECT_EQ(Ask(form, "document.querySelectorAll('script').length").get<int>(), 3)
        << "no markup from a name";

    // Clicks on the page: a known stock, a stock the master does not know, the header.
    Ask(form, "(document.querySelector('.tile[data-sc=\"005930\"]').click(), 1)");
    // The comma expression ends in 1 so that there is a plain value to post back, whatever click()
    // returns.
    Ask(form, "(document.querySelector('.tile[data-sc=\"999999\"]').click(), 1)");
    Ask(form, "(document.querySelector('.tile[data-sc=\"000660\"]').click(), 1)");
    Ask(form, "(document.getElementById('header').click(), 1)");
    // The header is clicked last, so once its title has arrived the tile clicks before it have had
    // their turn. The missing 999999 can then be checked without waiting for something that should
    // not come.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !titles.empty(); }, 15000));
    EXPECT_EQ(stocks, (std::vector<std::string>{"005930", "000660"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"상승률 '상위'\\"}));

    // A reload is drawn again, and the page reports how long its drawing took.
    Ask(form, "(window.__test.reportDraw = true, 1)");
    // The reporting flag has to be set before this reload, or its draw would go by unreported.
    form->LoadChartData();
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] {
            for (const auto& text : Seen) {
                const TJson jo = TryParseJson(text);
                // Seen holds every kind of message the page posts, so the text must prove to be an
                // object before a field is looked up.
                if (jo.is_object() && jo.value("drawn", "") == "loadData") return true;
            }
            return false;
        },
        15000));

    // The picture is optional and written only when the variable names a file. Events run a little
    // longer first so the page can finish painting.
    const QByteArray png = qgetenv("VARNOK_TREEMAP_PNG");
    if (!png.isEmpty()) {
        testkit::RunEventsFor(1500);
        EXPECT_TRUE(form->grab().save(QString::fromLocal8Bit(png), "PNG"));
    }
}

TEST_F(WebEngineTreeMap, AReloadDrawsOnlyTheTilesThatChanged) {
    auto samsung = SetStock(StockItems().StockItem("005930", true), "005930", "삼성전자", 10300);
    auto hynix = SetStock(StockItems().StockItem("000660", true), "000660", "SK하이닉스", 9700);
    auto naver = SetStock(StockItems().StockItem("035420", true), "035420", "NAVER", 10100);
    // Sizes by market capitalisation: a price that moves changes its tile's rate, not the layout.
    TTreeMapChartForm* form = ShowMarketCap({{samsung, 5000}, {hynix, 3000}, {naver, 2000}});
    ASSERT_NE(form, nullptr);
    // Which tiles are still the ones drawn first, by stock code.
    Ask(form, "(document.querySelectorAll('.tile').forEach(function (e) { e.__first = true; }), 1)");
    // The mark is a property set on the element itself, so an element made anew lacks it and reads
    // "new". Sorting makes the answer independent of the order of tiles in the document.
    const std::string kept =
        "Array.prototype.map.call(document.querySelectorAll('.tile'), function (e) {"
        " return e.getAttribute('data-sc') + (e.__first ? ' kept' : ' new'); }).sort()";

    // The same tree again changes nothing on the map.
    form->LoadChartData();
    TJson calls = LoadCalls(form, 2);
    ASSERT_EQ(calls.size(), 2u);
    // The count covers all tiles on the map, not just those redrawn, so it stays 3 even when
    // nothing changes.
    EXPECT_EQ(calls[1]["n"], 3);
    EXPECT_EQ(Ask(form, kept), TJson::array({"000660 kept", "005930 kept", "035420 kept"}));

    // One price moves: its tile is drawn anew with the new rate, the others stay as they were.
    SetStock(hynix, "000660", "SK하이닉스", 9500);
    form->LoadChartData();
    calls = LoadCalls(form, 3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2]["n"], 3);
    EXPECT_EQ(Ask(form, kept), TJson::array({"000660 new", "005930 kept", "035420 kept"}));
    // 9500 against the base of 10000 is -5.00%; before the move 9700 gave -3.00%.
    EXPECT_EQ(
        Ask(form, "document.querySelector('.tile[data-sc=\"000660\"] .rate').textContent").get<std::string>(),
        "▼ -5.00%");
    // The old tile must have been replaced, not left lying under the new one.
    EXPECT_EQ(Ask(form, "document.querySelectorAll('.tile').length").get<int>(), 3);
}

// The board sends its trees every two seconds whether or not anybody sees them: a minimised window's page
// neither reads nor lays out any, and draws the last one when it shows again.
TEST_F(WebEngineTreeMap, AHiddenPageDrawsNoTreeUntilItShowsThenTheLastOne) {
    auto samsung = SetStock(StockItems().StockItem("005930", true), "005930", "삼성전자", 10300);
    auto hynix = SetStock(StockItems().StockItem("000660", true), "000660", "SK하이닉스", 9700);
    TTreeMapChartForm* form = ShowMarketCap({{samsung, 5000}, {hynix, 3000}});
    ASSERT_NE(form, nullptr);
    const std::string rate = "document.querySelector('.tile[data-sc=\"000660\"] .rate').textContent";
    EXPECT_EQ(Ask(form, rate).get<std::string>(), "▼ -3.00%");

    form->showMinimized();
    // The page learns of the minimising some time later. Without this wait the first reload could
    // still reach a visible page and be drawn.
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return Ask(form, "document.visibilityState").get<std::string>() == "hidden"; }, 10000));
    // Two different prices, -4.00% and then -5.00%, so that the rate drawn later tells the last
    // tree from the one before it.
    for (const int price : {9600, 9500}) {
        SetStock(hynix, "000660", "SK하이닉스", price);
        form->LoadChartData();
    }
    // Hidden calls are recorded as well, marked as hidden: one draw from the start plus two
    // reloads makes three.
    TJson calls = LoadCalls(form, 3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[1].value("hidden", false) && calls[2].value("hidden", false)) << calls.dump();
    EXPECT_EQ(Ask(form, rate).get<std::string>(), "▼ -3.00%") << "nothing drawn while hidden";

    form->showNormal();
    calls = LoadCalls(form, 4);
    ASSERT_EQ(calls.size(), 4u) << "one draw when it shows, of the last tree";
    EXPECT_FALSE(calls[3].value("hidden", false));
    EXPECT_EQ(Ask(form, rate).get<std::string>(), "▼ -5.00%");
}

// Small tiles beside big ones: every label inside its tile reads whole, is a name shortened whole with
// an ellipsis, or is left out; none runs past the tile's edge to be cut mid-glyph.
TEST_F(WebEngineTreeMap, LabelsThatDoNotFitAreShortenedWholeOrLeftOut) {
    std::vector<std::shared_ptr<TStockItem>> stocks;
    for (int i = 0; i < 24; ++i) {
        char code[8];
        // One digit and five padded ones, as in "200007" for 7, fit the eight bytes with the
        // terminator.
        std::snprintf(code, sizeof code, "2%05d", i);
        const std::string name =
            i % 3 == 0 ? "대한건설산업개발" + std::to_string(i) : "종목" + std::to_string(i);
        // Closes run from 9995 down to 9834, so the rates go from -0.05% to -1.66%.
        stocks.push_back(SetStock(StockItems().StockItem(code, true), code, name, 9995 - 7 * i));
    }
    TTreeMapChartForm* form = MakeForm();
    ASSERT_NE(form->PageHost(), nullptr);
    form->ShowForm(
        TTreeMapChartType::ctMarketCap, "시가총액 상위", "시가총액 상위", TTreeMapChartGroupType::gtSingle,
        24,
        [&](TTreeMapChartData& D, int) {
            // Each size is 0.72 of the one before: 6000, 4320, 3110 and so on down to 3 for the
            // last, which gives tiles from very large to tiny. It starts inside the callback so
            // that every call builds the same tree.
            double cap = 6000;
            for (const auto& stock : stocks) {
                D.AddMarketCapData("시가총액 상위", stock, static_cast<uint64_t>(cap));
                cap *= 0.72;
            }
        },
        nullptr, nullptr);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return form->WebView2PageLoaded(); }, 60000));
    ASSERT_EQ(LoadCalls(form, 1).size(), 1u);
    // The width is measured with a range over the text, because text can run out of its element
    // while the element's own box still fits. The height uses the element's box. Both must keep
    // half a pixel from the tile's edge.
    const TJson labels =
        Ask(form,
            "Array.prototype.map.call(document.querySelectorAll('.tile'), function (tile) {"
            " var t = tile.getBoundingClientRect();"
            " return {sc: tile.getAttribute('data-sc'), title: tile.title,"
            "  texts: Array.prototype.map.call(tile.querySelectorAll('.line, .rate, .extra'),"
            "   function (e) { var r = document.createRange(); r.selectNodeContents(e);"
            "    var b = r.getBoundingClientRect(), box = e.getBoundingClientRect();"
            "    return {cls: e.className, text: e.textContent,"
            "     inside: b.left >= t.left + 0.5 && b.right <= t.right - 0.5 &&"
            "      box.top >= t.top + 0.5 && box.bottom <= t.bottom - 0.5}; })}; })");
    ASSERT_EQ(labels.size(), stocks.size());
    int shortened = 0, leftOut = 0;
    for (const TJson& tile : labels) {
        const std::string name = StockItems().StockName(tile["sc"].get<std::string>());
        bool named = false;
        for (const TJson& label : tile["texts"]) {
            const std::string text = label["text"].get<std::string>();
            EXPECT_TRUE(label["inside"].get<bool>()) << name << ": \"" << text << "\" runs past its tile";
            // Rates and extras only have to fit; the checks below are for name lines.
            if (label["cls"] != "line") continue;
            named = true;
            const std::string ellipsis = "\u2026";
            if (text == name) continue;
            ++shortened;
            // An ellipsis alone is no shortened name. The check also keeps the subtraction below
            // from wrapping around.
            ASSERT_GT(text.size(), ellipsis.size()) << name;
            EXPECT_EQ(text.substr(text.size() - ellipsis.size()), ellipsis) << name << ": " << text;
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the full name begins with what stands before the ellipsis.
            EXPECT_EQ(name.rfind(text.substr(0, text.size() - ellipsis.size()), 0), 0u)
                << name << ": " << text;
        }
        leftOut += !named;
    }
    // Guards the test itself: if every name fitted, the loop above would pass without having tried
    // any shortening.
    EXPECT_GT(shortened, 0) << "the case has names too long for their tiles";
    EXPECT_GT(leftOut + shortened, 1);
}

TEST_F(WebEngineTreeMap, AThemeTileOpensTheThemeWindowWithItsIds) {
    TTreeMapChartForm* form = MakeForm();
    ASSERT_NE(form->PageHost(), nullptr);
    form->ShowForm(
        TTreeMapChartType::ctTheme, "theme2", "장기테마", TTreeMapChartGroupType::gtSingle, 7,
        [](TTreeMapChartData& D, int) {
            // The first name is the id the tile carries and a click refers to; the second is what
            // is displayed and may hold a line break.
            D.AddThemeData("theme2", "2차전지(소재)", "2차전지<br>(소재)", 2.5, 120, 1);
            D.AddThemeData("theme2", "반도체", "반도체", -1.25, 80, 2);
        },
        nullptr, nullptr);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return form->WebView2PageLoaded(); }, 60000));
    const TJson calls = LoadCalls(form, 1);
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0]["n"], 2);
    EXPECT_EQ(Ask(form,
                  "Array.prototype.map.call(document.querySelectorAll('.tile[data-tid=\"2차전지(소재)\"] "
                  ".line'), function (e) { return e.textContent; })"),
              TJson::array({"2차전지", "(소재)"}))
        << "the display name's break becomes a line of its own";
    // Checked before the click, so that the window found afterwards can only have come from it.
    EXPECT_EQ(StockThemeFormCore().FormIfAny("theme2"), nullptr);
    Ask(form, "(document.querySelector('.tile[data-tid=\"반도체\"]').click(), 1)");
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return StockThemeFormCore().FormIfAny("theme2") != nullptr; }, 15000));
    EXPECT_TRUE(StockThemeFormCore().FormIfAny("theme2")->isVisible());
}

TEST_F(WebEngineTreeMap, ABoardHeaderClickOnThePageEnlargesTheChartAndAgainClosesIt) {
    // 40 rising stocks in the change-rate ranking, 20 themes in the first theme group.
    TJson ranking = TJson::array();
    TJson themes = TJson::array();
    for (int i = 0; i < 40; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "1%05d", i);
        // Closes from 10010 to 10400 put all the stocks above the base price, from +0.10% to
        // +4.00%.
        SetStock(StockItems().StockItem(code, true), code, "종목" + std::to_string(i), 10000 + 10 * (i + 1));
        ranking.push_back(TJson::array({code}));
        if (i < 20)
            themes.push_back(
                TJson::array({"테마" + std::to_string(i), TJson::array({TJson::array({code})})}));
    }
    // Ranking and themes are filled before the board is created, so its first trees already have
    // their data.
    CRRankLogicItems().FromJA(ranking);
    StockThemesCore().FromJA(TJson::array({TJson::array({"theme1", "실적테마", 1, themes})}));

    QPointer<TTreeMapChartsForm> board = new TTreeMapChartsForm(nullptr, TTreeMapChartsType::tmTypeA);
    board->resize(1400, 800);
    board->show();
    for (auto* chart : board->Charts()) {
        ASSERT_NE(chart->PageHost(), nullptr);
        Watch(chart);
    }
    TTreeMapChartForm* ranks = board->Charts()[2];
    TTreeMapChartForm* themeChart = board->Charts()[4];
    // The charts are picked by position, so their titles are checked before anything relies on it.
    ASSERT_EQ(ranks->Params().ChartTitle, "상승률 상위");
    ASSERT_EQ(themeChart->Params().ChartTitle, "실적테마");
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return ranks->WebView2PageLoaded() && themeChart->WebView2PageLoaded(); }, 60000));
    EXPECT_EQ(LoadCalls(ranks, 1)[0]["n"], 14);
    EXPECT_EQ(LoadCalls(themeChart, 1)[0]["n"], 7);

    struct Case {
        TTreeMapChartForm* Chart;
        std::string Title;
        int Tiles;
    };
    // The enlarged chart shows more tiles than the small one, 30 against 14 and 14 against 7. Both
    // stay below the 40 stocks and 20 themes supplied, so the chart's own limit is tested and not
    // the end of the data.
    for (const Case& c : {Case{ranks, "상승률 상위", 30}, Case{themeChart, "실적테마", 14}}) {
        SCOPED_TRACE(c.Title);
        Ask(c.Chart, "(document.getElementById('header').click(), 1)");
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return board->PopupVisible(); }, 15000));
        TTreeMapChartForm* popup = board->PopupChart();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->Params().ChartTitle, c.Title);
        // The popup is a new form with a new host, so it has to be hooked before its page can be
        // asked anything.
        Watch(popup);
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return popup->WebView2PageLoaded(); }, 60000));
        EXPECT_EQ(LoadCalls(popup, 1)[0]["n"], c.Tiles);
        // The enlarged chart's own header closes it (and frees it: no answer to wait for).
        IPageHost* popupHost = popup->PageHost();
        popupHost->RunScript("document.getElementById('header').click()");
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !board->PopupVisible(); }, 15000));
        EXPECT_EQ(board->PopupChart(), nullptr);
        EXPECT_TRUE(board->ChartGrid()->isEnabled());
        // The host is gone by now and its address is only compared. If it stayed listed, the next
        // popup could get the same address, go unhooked and never answer.
        FWatched.erase(std::remove(FWatched.begin(), FWatched.end(), popupHost), FWatched.end());
        // Carries out pending deleteLater calls at once, so that nothing of this popup remains
        // when the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    const QByteArray png = qgetenv("VARNOK_TREEMAP_BOARD_PNG");
    if (!png.isEmpty()) {
        testkit::RunEventsFor(2500);
        EXPECT_TRUE(board->grab().save(QString::fromLocal8Bit(png), "PNG"));
    }
    // The board is not in Forms, so TearDown does not free it. It must go while the fixture its
    // hooks write to still exists.
    delete board.data();
}

}  // namespace
}  // namespace varnok
