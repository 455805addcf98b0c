// The treemap chart: the tree it hands its page, the stock tile sizes, the escaped loadData call, the
// navigation and reloads on a recording page host, and what a page message opens.
#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "charts/TreeMapChart.h"
#include "datastore/StockItems.h"
#include "foundation/JsonUtil.h"
#include "foundation/MySettings.h"
#include "kit/FakePageHost.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "listscreens/StockThemeForm.h"
#include "webview/PageHosts.h"

namespace varnok {
namespace {

// A stock at AClose against the standard price 10,000 with AVolume traded today.
std::shared_ptr<TStockItem> Stock(const std::string& ACode, const std::string& AName, int32_t AClose,
                                  uint64_t AVolume = 1000) {
    // The item is used without a null check, so the second argument has to yield one even for a
    // code that was not in the store before.
    auto item = StockItems().StockItem(ACode, true);
    TStockData data;
    data.S = ACode;
    data.N = AName;
    data.MT = TMarketType::mtKOSPI;
    // The rates follow from this price: a close of 10,234 is a change of 234 and a rate of 2.34 %.
    data.SP = 10000;
    item->SetStockData(data);
    item->SetCandle(TCandle::Create(Now(), AClose, AClose, AClose, AClose, AVolume, AVolume * AClose));
    return item;
}

// MaxCount reaches the callback as its second argument, which the first test checks as 14. A null
// ACallback is accepted and leaves the chart without tiles.
TTreeMapChartParams Params(TTreeMapChartType AType, TTreeMapChartGroupType AGroup,
                           TTreeMapChartCallback ACallback) {
    TTreeMapChartParams params;
    params.ChartType = AType;
    params.ChartId = "id1";
    params.ChartTitle = "상승률 상위";
    params.ChartGroupType = AGroup;
    params.MaxCount = 14;
    params.Callback = std::move(ACallback);
    return params;
}

// The two arguments of a loadData script, read back as the page's parser reads string literals.
std::vector<std::string> LoadDataArgs(const std::string& AScript) {
    // Between head and tail only the argument list may stand. Put in brackets it is read as a JSON
    // array, so the arguments have to be double-quoted literals with JSON escapes; a single-quoted
    // string would not parse.
    const std::string head = "loadData(", tail = ");";
    EXPECT_EQ(AScript.rfind(head, 0), 0u) << AScript;
    EXPECT_EQ(AScript.substr(AScript.size() - tail.size()), tail) << AScript;
    const TJson args =
        ParseJson("[" + AScript.substr(head.size(), AScript.size() - head.size() - tail.size()) + "]");
    std::vector<std::string> texts;
    for (const auto& arg : args) texts.push_back(arg.get<std::string>());
    return texts;
}

// Runs the form on fake hosts that record navigations and scripts and let a test play the page
// through Load and Post. The factory has to be installed before MakeForm, because the form takes
// its host from it. Hosts only observes: a host belongs to the form that asked for it, so the
// pointer is valid just as long as that form lives.
class TreeMapChart : public ::testing::Test {
  protected:
    void SetUp() override {
        MySettings().JO()["Servers"]["ContentServer"] = "127.0.0.1:8123";
        SetPageHostFactory([this](QWidget* AParent) -> std::unique_ptr<IPageHost> {
            auto host = std::make_unique<test::TFakePageHost>(AParent);
            Hosts.push_back(host.get());
            return host;
        });
    }
    // The test body's locals are gone by now, while the form may still hold callbacks that
    // captured them by reference. Destroying it must therefore not run a callback.
    void TearDown() override { Form.reset(); }

    // The newest host. A form must have been made first, since back() on an empty vector is
    // undefined.
    test::TFakePageHost& Host() { return *Hosts.back(); }
    TTreeMapChartForm* MakeForm() {
        Form = std::make_unique<TTreeMapChartForm>(nullptr);
        Form->resize(400, 300);
        return Form.get();
    }

    testkit::TempBaseDir Base;
    // The 42 milliseconds are part of the expected URL: the ts parameter reads 20240305100000042,
    // down to the last three digits.
    testkit::FakeClock Clock{EncodeDateTime(2024, 3, 5, 10, 0, 0, 42)};
    testkit::FakeDialogs Dialogs;
    std::vector<test::TFakePageHost*> Hosts;
    std::unique_ptr<TTreeMapChartForm> Form;
};

// The same data object serves each build in turn. The counts hold only because a build starts from
// empty data: otherwise g1 and g2 of the single tree would appear beside the two groups of the
// multi tree.
TEST_F(TreeMapChart, SingleAndMultiGroupRootsAndTheirEmptyChildren) {
    auto a = Stock("005930", "삼성전자", 10500);
    auto b = Stock("000660", "SK하이닉스", 9800);
    TTreeMapChartData data;
    const TJson single = TTreeMapChartForm::BuildChartTree(
        Params(TTreeMapChartType::ctStocks, TTreeMapChartGroupType::gtSingle,
               [&](TTreeMapChartData& D, int AMax) {
                   EXPECT_EQ(AMax, 14);
                   // Added as g2 and then g1, the tiles come out the other way round, with 000660
                   // first: the group key decides, not the order of the calls.
                   D.AddStockData("g2", a);
                   D.AddStockData("g1", b);
               }),
        data);
    ASSERT_TRUE(single.is_array());
    ASSERT_EQ(single.size(), 1u);
    const TJson& root = single[0];
    std::vector<std::string> keys;
    for (auto it = root.begin(); it != root.end(); ++it) keys.push_back(it.key());
    // The order of the keys counts here and is not alphabetical, so the tree must be built in a
    // JSON type that keeps insertion order.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "nt", "ct", "children"}));
    EXPECT_EQ(root["id"], "id1");
    EXPECT_EQ(root["name"], "상승률 상위");
    EXPECT_EQ(root["nt"], 0);
    ASSERT_EQ(root["children"].size(), 2u) << "every group's tiles go straight under the root";
    EXPECT_EQ(root["children"][0]["sc"], "000660") << "groups in the dictionary's order";
    EXPECT_EQ(root["children"][1]["sc"], "005930");

    const TJson multi = TTreeMapChartForm::BuildChartTree(
        Params(TTreeMapChartType::ctMarketCap, TTreeMapChartGroupType::gtMulti,
               [&](TTreeMapChartData& D, int) {
                   D.AddMarketCapData("반도체", a, 6000);
                   D.AddMarketCapData("반도체", b, 4000);
                   D.AddMarketCapData("빈 그룹", a, 0);
               }),
        data);
    const TJson& mroot = multi[0];
    keys.clear();
    for (auto it = mroot.begin(); it != mroot.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "nt", "children"}))
        << "no \"ct\" on a multi root";
    ASSERT_EQ(mroot["children"].size(), 2u);
    // The children are copied from the result itself, so this pins only the node's own keys and
    // values; the next check counts the tiles. The nt value gives the level: 0 for the root, 1 for
    // a group, 2 for a tile.
    EXPECT_EQ(mroot["children"][0],
              (TJson{{"name", "반도체"}, {"nt", 1}, {"children", mroot["children"][0]["children"]}}));
    EXPECT_EQ(mroot["children"][0]["children"].size(), 2u);
    EXPECT_EQ(mroot["children"][1]["name"], "빈 그룹");
    EXPECT_EQ(mroot["children"][1]["children"], TJson::array()) << "a group of zero sizes is emptied";

    // Nothing added, or only zero sizes: the root's children are empty.
    for (const auto& fill : std::vector<TTreeMapChartCallback>{[](TTreeMapChartData&, int) {},
                                                               [&](TTreeMapChartData&D, int) {
                                                                   D.AddMarketCapData("x", a, 0);
                                                                   D.AddThemeData("theme1", "t", "t", 1.5, 0,
                                                                                  1);
                                                               }}) {
        const TJson empty = TTreeMapChartForm::BuildChartTree(
            Params(TTreeMapChartType::ctMarketCap, TTreeMapChartGroupType::gtSingle, fill), data);
        EXPECT_EQ(empty[0]["children"], TJson::array());
    }
    // Without a callback the chart is empty too.
    EXPECT_EQ(TTreeMapChartForm::BuildChartTree(
                  Params(TTreeMapChartType::ctStocks, TTreeMapChartGroupType::gtSingle, nullptr),
                  data)[0]["children"],
              TJson::array());
}

// One group takes every kind of tile, so the index in children is the order of the Add calls: 0 to
// 2 stock, 3 volume, 4 market cap, 5 theme and 6 the null stock.
TEST_F(TreeMapChart, TheTileKeysOfEachChartType) {
    auto up = Stock("005930", "삼성전자", 10234, 5000);    // +2.34 %
    auto down = Stock("000660", "SK하이닉스", 9500, 700);  // -5 %
    auto flat = Stock("035420", "NAVER", 10000, 300);
    TTreeMapChartData data;
    const TJson tree = TTreeMapChartForm::BuildChartTree(
        Params(TTreeMapChartType::ctStocks, TTreeMapChartGroupType::gtSingle,
               [&](TTreeMapChartData& D, int) {
                   D.AddStockData("a", up);
                   D.AddStockData("a", down);
                   D.AddStockData("a", flat);
                   D.AddVolumeData("a", down);
                   // The size 1234 is also the largest value in the chart and becomes its upper
                   // bound, which feeds the size of the plain stock tiles added earlier.
                   D.AddMarketCapData("a", up, 1234);
                   // The arguments are group, theme id, display name, rate, size and rank. Tile 5
                   // gives them back as id, tid, name, value, size and rank.
                   D.AddThemeData("a", "반도체(HBM)", "반도체<br>(HBM)", 3.456, 137, 2);
                   D.AddStockData("a", nullptr);
               }),
        data);
    const TJson& tiles = tree[0]["children"];
    ASSERT_EQ(tiles.size(), 7u);
    const auto keysOf = [](const TJson& AObject) {
        std::vector<std::string> keys;
        for (auto it = AObject.begin(); it != AObject.end(); ++it) keys.push_back(it.key());
        return keys;
    };
    const std::vector<std::string> stockKeys = {"nt", "ct",  "name", "n",     "sc",   "c",
                                                "ch", "chs", "cr",   "value", "size", "v"};
    for (size_t i : {0u, 1u, 2u, 3u, 4u}) EXPECT_EQ(keysOf(tiles[i]), stockKeys) << i;
    EXPECT_EQ(keysOf(tiles[5]),
              (std::vector<std::string>{"nt", "ct", "name", "n", "tid", "id", "value", "size", "rank"}));
    EXPECT_EQ(tiles[6], (TJson{{"nt", 2}})) << "a stock tile without a stock";

    // The bounds of this chart: rates -5 and 2.34 (stock tiles), volume 700, sizes 1234 and 137.
    EXPECT_EQ(tiles[0]["ct"], 0);
    EXPECT_EQ(tiles[0]["c"], 10234);
    EXPECT_EQ(tiles[0]["ch"], 234);
    EXPECT_EQ(tiles[0]["chs"], "▲");
    EXPECT_DOUBLE_EQ(tiles[0]["cr"].get<double>(), 2.34);
    EXPECT_EQ(tiles[0]["value"], tiles[0]["cr"]);
    EXPECT_TRUE(tiles[0]["size"].is_number_float());
    // Computed with the bounds left in data after the whole build. The upper one comes from tile
    // 4, so the size of tile 0 cannot be settled when it is added.
    EXPECT_EQ(tiles[0]["size"].get<double>(),
              static_cast<double>(TTreeMapChartForm::StockSize(data.MinValue(), data.MaxValue(), 2.34)));
    EXPECT_EQ(tiles[0]["v"], 5000.0);
    EXPECT_TRUE(tiles[0]["v"].is_number_float());
    EXPECT_EQ(tiles[1]["chs"], "▼");
    EXPECT_EQ(tiles[1]["ch"], -500);
    EXPECT_EQ(tiles[2]["chs"], "");

    EXPECT_EQ(tiles[3]["ct"], 2);
    EXPECT_EQ(tiles[3]["size"], 700.0) << "a volume tile's size is today's volume";
    EXPECT_EQ(tiles[3]["value"], -5.0) << "and its value the change rate";
    EXPECT_EQ(tiles[4]["ct"], 3);
    EXPECT_EQ(tiles[4]["size"], 1234.0) << "a market-cap tile's size is its own";
    EXPECT_DOUBLE_EQ(tiles[4]["value"].get<double>(), 2.34);

    EXPECT_EQ(tiles[5]["ct"], 1);
    EXPECT_EQ(tiles[5]["name"], "반도체<br>(HBM)");
    EXPECT_EQ(tiles[5]["tid"], "반도체(HBM)");
    EXPECT_EQ(tiles[5]["id"], "a");
    EXPECT_DOUBLE_EQ(tiles[5]["value"].get<double>(), 3.45) << "cut, not rounded";
    EXPECT_EQ(tiles[5]["size"], 137.0);
    EXPECT_EQ(tiles[5]["rank"], 2);

    // One pair of bounds covers the tiles whatever their kind: the lowest value is the falling
    // stock's rate, the highest is a market-cap size rather than a rate.
    EXPECT_DOUBLE_EQ(data.MinValue(), -5.0);
    EXPECT_DOUBLE_EQ(data.MaxValue(), 1234.0);
}

TEST_F(TreeMapChart, StockSizeTable) {
    struct Case {
        double Min, Max, Rate;
        uint64_t Size;
    };
    // With m and M the bounds and cr the rate, the regular size is Trunc((2|m| + cr) / (|m| + M) *
    // 100): for -5, 10 and 10 that is 20 / 15, giving 133. A zero divisor or a negative numerator
    // leads to the fallback Trunc((cr + 30) * 100) + 1, and a negative result there becomes 0: a
    // rate of -40 would give -999.
    const Case cases[] = {
        {-5, 10, 2, 80},                           // Trunc(1200 / 1500 * 100)
        {-5, 10, 10, 133},                         // the top of the range
        {-5, 10, -5, 33},                          // the bottom of the range
        {-5, 10, 0, 66},                           //
        {0, 10, 5, 50},                            // no fall among the shown stocks
        {2, 2, 2, 150},                            // a single stock: |m| + M = 4, 2|m| + cr = 6
        {0, 0, 0, 3001},                           // D = 0: the fallback Trunc((0 + 30) * 100) + 1
        {-5, 10, -10.5, 1951},                     // N < 0: the fallback Trunc(19.5 * 100) + 1
        {0, 0, -40, 0},                            // a fallback below zero gives no size
        {2147483647.0, -2147483647.0, 1.5, 3151},  // the bounds as Clear leaves them: D = 0
        {0, 0, 1e300, 0},                          // beyond any size in the first step: nothing
        {-5, 1e300, 2, 3201},                      // beyond any size later: the fallback
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTreeMapChartForm::StockSize(c.Min, c.Max, c.Rate), c.Size)
            << c.Min << " " << c.Max << " " << c.Rate;
}

// Two layers of escaping are tested together: the name inside the tree's JSON, and that JSON text
// again as a string literal in the script. A line break is written as backslash n by the first,
// and the second doubles that backslash. U+2028 is in the list because older JavaScript engines
// treat it as a line end inside a literal.
TEST_F(TreeMapChart, LoadDataGetsTwoStringsWhateverTheNamesHold) {
    for (const std::string name : {"평범한 이름", "it's", "back\\slash", "'); alert(1); ('", "\"quoted\"",
                                   "line\nbreak", "</script>\u2028"}) {
        TJson tree =
            TJson::array({TJson{{"id", "x"}, {"name", name}, {"nt", 0}, {"children", TJson::array()}}});
        const std::string treeText = JsonToText(tree);
        const std::string script = TTreeMapChartForm::LoadDataScript(treeText, R"({"ct":1})");
        const auto args = LoadDataArgs(script);
        ASSERT_EQ(args.size(), 2u) << script;
        EXPECT_EQ(args[0], treeText);
        EXPECT_EQ(ParseJson(args[0])[0]["name"], name);
        EXPECT_EQ(args[1], R"({"ct":1})");
    }
}

// The order under test is show, navigate, load, send. The callback runs only once a page has
// loaded, so calls counts the trees really built.
TEST_F(TreeMapChart, NavigatesLoadsAndReloadsOnlyOnceThePageIsThere) {
    auto a = Stock("005930", "삼성전자", 10500);
    int calls = 0;
    TTreeMapChartForm* form = MakeForm();
    form->LoadChartData();
    EXPECT_TRUE(Host().Navigations.empty()) << "no navigation before the first show";
    // The id holds Korean letters, a space and an ampersand so that the query must be
    // percent-encoded as UTF-8. The ampersand becomes %26; left as it is, it would start a new
    // parameter.
    form->ShowForm(
        TTreeMapChartType::ctStocks, "수급 포착&1", "수급포착", TTreeMapChartGroupType::gtSingle, 14,
        [&](TTreeMapChartData& D, int) {
            ++calls;
            D.AddStockData("수급포착", a);
        },
        nullptr, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->CoverVisible());
    ASSERT_EQ(Host().Navigations.size(), 1u);
    EXPECT_EQ(Host().Navigations[0],
              "http://127.0.0.1:8123/Varnok/treemap.html?chart=%EC%88%98%EA%B8%89%20%ED%8F%AC%EC%B0%A9%261"
              "&ts=20240305100000042");
    form->LoadChartData();
    EXPECT_TRUE(Host().Scripts.empty()) << "nothing before the page is loaded";
    EXPECT_EQ(calls, 0);

    // A failed load is tried again a moment later.
    Host().Load(false);
    EXPECT_FALSE(form->WebView2PageLoaded());
    // The retry comes through the event loop after a delay, so the test has to pump events until
    // the second navigation is recorded.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Host().Navigations.size() == 2; }));
    EXPECT_TRUE(Host().Scripts.empty());

    Host().Load(true);
    ASSERT_EQ(Host().Scripts.size(), 1u) << "the loaded page gets its tree at once";
    auto args = LoadDataArgs(Host().Scripts[0]);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(ParseJson(args[0])[0]["children"][0]["sc"], "005930");
    EXPECT_EQ(args[1], R"({"ct":0})");
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !form->CoverVisible(); }));

    form->LoadChartData();
    form->LoadChartData();
    // One script from the load and one for each explicit call: two calls in a row are not merged.
    EXPECT_EQ(Host().Scripts.size(), 3u);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(form->ChartData().GroupCount(), 1u) << "each load starts from empty data";
}

// ShowForm on a visible form replaces the type, title, limit and data callback, but not the two
// handlers given first. Code that shows the same form again must not expect its new handlers to be
// called.
TEST_F(TreeMapChart, ASecondShowTakesTheNewParametersButKeepsTheEvents) {
    auto a = Stock("005930", "삼성전자", 10500);
    std::vector<std::string> titles, stocks;
    TTreeMapChartForm* form = MakeForm();
    form->ShowForm(
        TTreeMapChartType::ctStocks, "c1", "차트1", TTreeMapChartGroupType::gtSingle, 14, nullptr,
        [&](const std::string& T) { titles.push_back("first:" + T); },
        [&](const std::string& S) { stocks.push_back("first:" + S); });
    Host().Load(true);
    EXPECT_TRUE(Host().Scripts.empty()) << "no callback, nothing to send";
    int seenMax = 0;
    form->ShowForm(
        TTreeMapChartType::ctVolume, "c2", "차트2", TTreeMapChartGroupType::gtSingle, 30,
        [&](TTreeMapChartData& D, int AMax) {
            seenMax = AMax;
            D.AddVolumeData("v", a);
        },
        [&](const std::string& T) { titles.push_back("second:" + T); },
        [&](const std::string& S) { stocks.push_back("second:" + S); });
    EXPECT_EQ(Host().Navigations.size(), 1u) << "a showing chart does not navigate again";
    form->LoadChartData();
    EXPECT_EQ(seenMax, 30);
    EXPECT_EQ(LoadDataArgs(Host().Scripts.back())[1], R"({"ct":2})");
    Host().Post(R"({"c":2,"d":{"name":"차트1"}})", true);
    Host().Post(R"({"c":1,"d":{"nt":2,"ct":2,"sc":"005930"}})", true);
    EXPECT_EQ(titles, (std::vector<std::string>{"first:차트1"}));
    EXPECT_EQ(stocks, (std::vector<std::string>{"first:005930"}));
    form->PopupCloseButton()->click();
    EXPECT_EQ(titles.back(), "first:차트2") << "the close button reports the chart's own title";
}

// The c field picks the event, 1 for a tile and 2 for a header, and d carries the node. A stock
// tile counts only with nt 2, a ct of a stock kind and an sc that is text naming a known stock. A
// tile message that fails this, or text that is not JSON, must be ignored without an error.
TEST_F(TreeMapChart, PageMessagesOpenWhatTheTileIs) {
    Stock("005930", "삼성전자", 10500);
    std::vector<std::string> titles, stocks;
    TTreeMapChartForm* form = MakeForm();
    form->ShowForm(
        TTreeMapChartType::ctStocks, "c1", "차트1", TTreeMapChartGroupType::gtSingle, 14, nullptr,
        [&](const std::string& T) { titles.push_back(T); },
        [&](const std::string& S) { stocks.push_back(S); });
    struct Case {
        const char* Message;
        std::vector<std::string> Stocks, Titles;
    };
    const Case cases[] = {
        {R"({"c":1,"d":{"nt":2,"ct":0,"sc":"005930"}})", {"005930"}, {}},
        {R"({"c":1,"d":{"nt":2,"ct":3,"sc":"005930"}})", {"005930"}, {}},
        {R"({"c":1,"d":{"nt":2,"ct":0,"sc":"999999"}})", {}, {}},  // unknown to the stock master
        {R"({"c":1,"d":{"nt":1,"ct":0,"sc":"005930"}})", {}, {}},  // a group node
        {R"({"c":1,"d":{"nt":2,"ct":7,"sc":"005930"}})", {}, {}},
        {R"({"c":1,"d":{"nt":"2","ct":"0","sc":"005930"}})", {"005930"}, {}},  // numbers as text
        {R"({"c":1,"d":{"nt":2,"ct":0,"sc":5930}})", {}, {}},
        {R"({"c":1})", {}, {}},
        {R"({"c":2,"d":{"name":"헤더 '\\"}})", {}, {"헤더 '\\"}},
        {R"({"c":2})", {}, {""}},
        {R"({"c":3,"d":{"name":"x"}})", {}, {}},
        {R"({"d":{"name":"x"}})", {}, {}},
        {R"([1,{"c":2}])", {}, {}},
        {"not json", {}, {}},
        {"", {}, {}},
        {R"({"c":1,"d":[1,2]})", {}, {}},
        {R"({"c":{"x":1},"d":{"name":"x"}})", {}, {}},
    };
    for (const auto& c : cases) {
        stocks.clear();
        titles.clear();
        // Both ways of posting must be read alike, so a message has the same effect with the flag
        // true and false.
        for (bool asString : {true, false}) Host().Post(c.Message, asString);
        std::vector<std::string> twice;
        for (const auto& s : c.Stocks) twice.insert(twice.end(), {s, s});
        EXPECT_EQ(stocks, twice) << c.Message;
        twice.clear();
        for (const auto& s : c.Titles) twice.insert(twice.end(), {s, s});
        EXPECT_EQ(titles, twice) << c.Message;
    }
}

// The id of the tile names the theme window and tid a theme in it, so the window is looked up by
// theme2 and not by 2차전지. The null check before the message shows that ShowForm alone opens none.
TEST_F(TreeMapChart, AThemeTileOpensItsThemeWindow) {
    TStockThemeForm::PrepareContext();
    TTreeMapChartForm* form = MakeForm();
    form->ShowForm(TTreeMapChartType::ctTheme, "theme2", "장기테마", TTreeMapChartGroupType::gtSingle, 7,
                   nullptr, nullptr, nullptr);
    EXPECT_EQ(StockThemeFormCore().FormIfAny("theme2"), nullptr);
    Host().Post(R"({"c":1,"d":{"nt":2,"ct":1,"id":"theme2","tid":"2차전지"}})", true);
    TStockThemeForm* themes = StockThemeFormCore().FormIfAny("theme2");
    ASSERT_NE(themes, nullptr);
    EXPECT_TRUE(themes->isVisible());
    Host().Post(R"({"c":1,"d":{"nt":2,"ct":1,"tid":"2차전지"}})", true);  // no group: nothing more
    EXPECT_EQ(StockThemeFormCore().FormIfAny(""), nullptr);
}

TEST_F(TreeMapChart, WithoutABrowserTheCoverStaysAndNothingIsSent) {
    // Replaces the fixture's factory, so it must run before MakeForm. Hosts then stays empty and
    // Host() may not be called in this test.
    SetPageHostFactory([](QWidget*) -> std::unique_ptr<IPageHost> { return nullptr; });
    int calls = 0;
    TTreeMapChartForm* form = MakeForm();
    form->ShowForm(
        TTreeMapChartType::ctStocks, "c1", "차트1", TTreeMapChartGroupType::gtSingle, 14,
        [&](TTreeMapChartData&, int) { ++calls; }, nullptr, nullptr);
    form->LoadChartData();
    EXPECT_FALSE(form->WebView2Enabled());
    // The cover goes after a tree has reached a loaded page, which cannot happen without a host.
    EXPECT_TRUE(form->CoverVisible());
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace varnok
