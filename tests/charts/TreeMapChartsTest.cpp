// The market board on recording page hosts: the charts' callbacks over the real stores (order, the stop
// rule, market-cap shares, themes), the two boards' charts, the enlarged view, the two-second reload,
// full screen and the countdown before the open.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "charts/TreeMapCharts.h"
#include "datastore/DataItems.h"
#include "datastore/StockItem.h"
#include "datastore/StockItems.h"
#include "datastore/StockThemes.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "itemlists/MarketFactLists.h"
#include "kit/FakePageHost.h"
#include "kit/FakeScreenSession.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "uikit/WindowSight.h"
#include "webview/PageHosts.h"

namespace varnok {
namespace {

using Texts = std::vector<std::string>;

// A stock at the change rate ARate (percent of the standard price 10,000) with AVolume traded today and
// AShares thousand shares listed.
void Stock(const std::string& ACode, double ARate, uint64_t AVolume = 1000, int64_t AShares = 1000) {
    auto item = StockItems().StockItem(ACode, true);
    TStockData data;
    data.S = ACode;
    data.N = "S" + ACode;
    data.MT = TMarketType::mtKOSPI;
    data.SP = 10000;
    item->SetStockData(data);
    // The cast cuts toward zero, so the helper is meant for whole percentages: -3.0 gives a close
    // of 9,700.
    const auto close = static_cast<int32_t>(10000 + ARate * 100);
    item->SetCandle(TCandle::Create(Now(), close, close, close, close, AVolume, AVolume * close));
    TStockExtra extra;
    extra.CS = AShares;
    item->SetStockExtra(extra);
}

// One row per code, each row an array of one cell, which is the form the ranking lists load from.
TJson Codes(const Texts& ACodes) {
    TJson ja = TJson::array();
    for (const auto& code : ACodes) ja.push_back(TJson::array({code}));
    return ja;
}

// "code" of each tile, or "code:size" with ASizes.
Texts Tiles(const TTreeMapChartData& AData, bool ASizes = false) {
    // Keeps the order in which the data hands out groups and items, so comparing the result also
    // checks the sorting. A theme tile has no StockItem and is listed by its display name.
    Texts tiles;
    AData.Iterate([&](const std::string&, const std::vector<TTreeMapChartItemData>& AItems) {
        for (const auto& item : AItems) {
            std::string text = item.StockItem ? item.StockItem->StockCode() : item.Name;
            if (ASizes) text += ":" + std::to_string(item.Size);
            tiles.push_back(text);
        }
    });
    return tiles;
}

// The board makes a host for each chart in order, so Hosts[i] belongs to chart i and Hosts[8] to
// the first enlarged one. Hosts is never shortened: after a board or an enlarged chart is
// destroyed its entries dangle, and a test must not touch them again.
class TreeMapBoard : public ::testing::Test {
  protected:
    void SetUp() override {
        SetPageHostFactory([this](QWidget* AParent) -> std::unique_ptr<IPageHost> {
            auto host = std::make_unique<test::TFakePageHost>(AParent);
            Hosts.push_back(host.get());
            return host;
        });
    }
    // Board is a QPointer, which turns null when the widget is destroyed, so a test that has
    // already deleted its board does not cause a second delete here.
    void TearDown() override { delete Board.data(); }

    // Overwrites Board without deleting the board before it, so a test that needs a second one
    // deletes the first itself.
    TTreeMapChartsForm* MakeBoard(TTreeMapChartsType AType) {
        Board = new TTreeMapChartsForm(nullptr, AType);
        Board->resize(1200, 800);
        return Board.data();
    }
    // The page of chart AIndex (0-7 the board's, 8 and on the enlarged ones) loaded.
    void LoadPages() {
        // Goes over every host recorded so far, so it may be called only while all of them still
        // exist.
        for (auto* host : Hosts) host->Load(true);
    }
    // Builds the message with its own moment, independent of Clock, which starts at 8:40. The open
    // and close are fractions of a day: 9.0 / 24 is 9:00 and 15.5 / 24 is 15:30.
    TMsgMarketTimeType TimeType(TMarketTimeType AType, int AHour, int AMinute, int ASecond) {
        TMarketTimeData data;
        data.Date = EncodeDateTime(2024, 3, 5, 0, 0, 0);
        data.OpenTime = 9.0 / 24.0;
        data.CloseTime = 15.5 / 24.0;
        return TMsgMarketTimeType(AType, EncodeDateTime(2024, 3, 5, AHour, AMinute, ASecond), data);
    }

    testkit::TempBaseDir Base;
    testkit::FakeClock Clock{EncodeDateTime(2024, 3, 5, 8, 40, 0)};
    testkit::FakeDialogs Dialogs;
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    std::vector<test::TFakePageHost*> Hosts;
    QPointer<TTreeMapChartsForm> Board;
};

// Rates go from high to low; ties go to the smaller market cap and then to the smaller code. So
// the three stocks at -3 % come as 000005, 000030 and 000020, whose cap is three times theirs. The
// limit counts visited positions, unknown stocks included, but the walk stops only at an entry
// that was added: N = 1 passes over the unknown one and ends after 000010, and N = 2 ends there as
// well.
TEST_F(TreeMapBoard, RankingCallbacksSortAndStopOverEveryVisitedEntry) {
    // Rates all below zero so that the unknown stock (rate 0 to the master) comes first.
    Stock("000010", -1.0, 500, 100);
    Stock("000020", -3.0, 900, 300);  // same rate as 000030, larger market cap
    Stock("000030", -3.0, 900, 100);
    Stock("000040", -5.0, 100, 100);
    Stock("000005", -3.0, 900, 100);  // same rate and cap as 000030, smaller code
    // Loaded out of order, so the expected order can come only from sorting. No Stock call is made
    // for 999999, which is thus in the list but not in the master.
    CRRankLogicItems().FromJA(Codes({"000040", "000020", "999999", "000030", "000010", "000005"}));
    struct Case {
        int N;
        Texts Tiles;
    };
    const Case cases[] = {
        {1, {"000010"}},  // position 0 is the unknown stock: the walk goes on to an added entry
        {2, {"000010"}},
        {3, {"000010", "000005"}},  // the unknown stock counted: only two tiles for N = 3
        {14, {"000010", "000005", "000030", "000020", "000040"}},
    };
    for (const auto& c : cases) {
        TTreeMapChartData data;
        data.Clear();
        TTreeMapChartsForm::GetCRRankCallback(data, c.N);
        EXPECT_EQ(Tiles(data), c.Tiles) << "N=" << c.N;
    }

    // The volume ranking: volume first, then market cap, then code; volume tiles.
    VolRankLogicItems().FromJA(Codes({"000040", "000010", "000020", "000030", "000005"}));
    TTreeMapChartData data;
    data.Clear();
    TTreeMapChartsForm::GetVolRankCallback(data, 14);
    // The volumes are 900, 900, 900, 500 and 100; among the three at 900 the smaller cap comes
    // first again, then the smaller code.
    EXPECT_EQ(Tiles(data), (Texts{"000005", "000030", "000020", "000010", "000040"}));
    data.Iterate([](const std::string& ATitle, const std::vector<TTreeMapChartItemData>& AItems) {
        EXPECT_EQ(ATitle, "거래량 상위");
        for (const auto& item : AItems) EXPECT_EQ(item.ChartType, TTreeMapChartType::ctVolume);
    });

    // A list not loaded yet gives an empty chart.
    CRRankLogicItems().FromJA(TJson::array());
    data.Clear();
    TTreeMapChartsForm::GetCRRankCallback(data, 14);
    EXPECT_TRUE(Tiles(data).empty());
}

TEST_F(TreeMapBoard, MarketCapTilesAreSharesOfTheListedTotalInHundredthsOfAPercent) {
    Stock("000010", 1.0);
    Stock("000020", 2.0);
    Stock("000030", -1.0);
    // The unknown stock has the second largest cap and is visited at position 1, though its third
    // cell says 3. It adds nothing to the sum: 6000 + 3000 + 1000 is 10,000, so for N = 14 the
    // shares come out equal to the caps.
    TopMarketCapItemsKospi().FromJA(
        TJson::array({TJson::array({"000020", 3000, 2}), TJson::array({"999999", 5000, 3}),
                      TJson::array({"000010", 6000, 1}), TJson::array({"000030", 1000, 4})}));
    struct Case {
        int N;
        Texts Tiles;
    };
    // The sum covers only the tiles taken, so the shares change with N. For N = 3 it is 6000 +
    // 3000: 6000 / 9000 gives 6666 and 3000 / 9000 gives 3333, both cut, so the sizes may add up
    // to a little less than 10,000.
    const Case cases[] = {
        {14, {"000010:6000", "000020:3000", "000030:1000"}},
        {3, {"000010:6666", "000020:3333"}},  // the unknown stock at position 1 counts; sum 9000
        {1, {"000010:10000"}},
    };
    for (const auto& c : cases) {
        TTreeMapChartData data;
        data.Clear();
        TTreeMapChartsForm::GetMarketCapKospiCallback(data, c.N);
        EXPECT_EQ(Tiles(data, true), c.Tiles) << "N=" << c.N;
        data.Iterate([](const std::string&, const std::vector<TTreeMapChartItemData>& AItems) {
            for (const auto& item : AItems) EXPECT_EQ(item.ChartType, TTreeMapChartType::ctMarketCap);
        });
    }
    // Every stock unknown: a sum of 0 and no tiles.
    TopMarketCapItemsKosdaq().FromJA(
        TJson::array({TJson::array({"888888", 3000, 1}), TJson::array({"999999", 5000, 2})}));
    TTreeMapChartData data;
    data.Clear();
    // The Kospi list still holds three known stocks, so an empty result also shows that the two
    // markets read separate lists.
    TTreeMapChartsForm::GetMarketCapKosdaqCallback(data, 14);
    EXPECT_TRUE(Tiles(data).empty());
}

TEST_F(TreeMapBoard, ThemeTilesAndTheirDisplayNames) {
    // A break goes before each opening bracket, but only if the name holds both kinds of bracket;
    // their order does not matter, as the last pair shows. A name with just one kind stays as it
    // is.
    const std::pair<const char*, const char*> names[] = {
        {"반도체(HBM)", "반도체<br>(HBM)"},
        {"a(b(c))", "a<br>(b<br>(c))"},
        {"(열림만", "(열림만"},
        {"닫힘만)", "닫힘만)"},
        {"괄호없음", "괄호없음"},
        {")거꾸로(", ")거꾸로<br>("},
    };
    for (const auto& [id, shown] : names) EXPECT_EQ(TTreeMapChartsForm::ThemeNameForDisp(id), shown) << id;

    Stock("000010", 3.0);
    Stock("000020", 1.0);
    Stock("000030", -2.0);
    // Each theme holds a single stock, so the theme's rate is that stock's: 000010 at 10,300 gives
    // 3.0.
    const auto theme = [](const std::string& AId, const std::string& ACode) {
        return TJson::array({AId, TJson::array({TJson::array({ACode})})});
    };
    // The themes b상승 and A상승 share stock 000020 and so tie at 1 %, which brings the id into the
    // order.
    StockThemesCore().FromJA(TJson::array(
        {TJson::array({"theme1", "실적테마", 1,
                       TJson::array({theme("하락", "000030"), theme("b상승", "000020"),
                                     theme("A상승", "000020"), theme("반도체(HBM)", "000010")})})}));
    TTreeMapChartData data;
    data.Clear();
    TTreeMapChartsForm::GetThemeCallback("theme1", data, 7);
    std::vector<TTreeMapChartItemData> tiles;
    data.Iterate([&](const std::string& AGroup, const std::vector<TTreeMapChartItemData>& AItems) {
        EXPECT_EQ(AGroup, "theme1");
        tiles = AItems;
    });
    ASSERT_EQ(tiles.size(), 4u);
    Texts order;
    for (const auto& t : tiles) order.push_back(t.ThemeItemId);
    EXPECT_EQ(order, (Texts{"반도체(HBM)", "A상승", "b상승", "하락"})) << "rate, then id without case";
    EXPECT_EQ(tiles[0].Name, "반도체<br>(HBM)");
    EXPECT_EQ(tiles[0].Id, "theme1");
    EXPECT_EQ(tiles[0].ChartType, TTreeMapChartType::ctTheme);
    EXPECT_DOUBLE_EQ(tiles[0].Value, 3.0);
    const auto group = StockThemesCore().Item("theme1");
    // Compared with the theme item itself, since the tile must carry its size and rank over
    // unchanged.
    EXPECT_EQ(tiles[0].Size, group->Item("반도체(HBM)")->ChangeRatePercntForTreemap());
    EXPECT_EQ(tiles[0].Rank, group->Item("반도체(HBM)")->Rank());

    data.Clear();
    TTreeMapChartsForm::GetThemeCallback("theme1", data, 2);
    EXPECT_EQ(Tiles(data).size(), 2u) << "every theme counts toward the stop";
    data.Clear();
    TTreeMapChartsForm::GetThemeCallback("theme9", data, 7);
    EXPECT_TRUE(Tiles(data).empty()) << "a group that does not exist";
}

TEST_F(TreeMapBoard, TheEightChartsOfEachBoard) {
    // Only theme2 has a group, so its chart has the name 장기테마 as title while the other three fall
    // back to their ids.
    StockThemesCore().FromJA(TJson::array({TJson::array({"theme2", "장기테마", 1, TJson::array()})}));
    struct Row {
        std::string Id, Title;
        TTreeMapChartType Type;
        int Max;
    };
    const std::vector<Row> common = {{"상승률 상위", "상승률 상위", TTreeMapChartType::ctStocks, 14},
                                     {"거래량 상위", "거래량 상위", TTreeMapChartType::ctVolume, 14},
                                     {"theme1", "theme1", TTreeMapChartType::ctTheme, 7},
                                     {"theme2", "장기테마", TTreeMapChartType::ctTheme, 7},
                                     {"theme3", "theme3", TTreeMapChartType::ctTheme, 7},
                                     {"theme4", "theme4", TTreeMapChartType::ctTheme, 7}};
    for (auto type : {TTreeMapChartsType::tmTypeA, TTreeMapChartsType::tmTypeB}) {
        const bool a = type == TTreeMapChartsType::tmTypeA;
        TTreeMapChartsForm* board = MakeBoard(type);
        EXPECT_EQ(board->windowTitle().toStdString(), a ? "증시전광판A-Varnok " : "증시전광판B-Varnok ");
        EXPECT_EQ(board->objectName().toStdString(), a ? "TreeMapChartsForm_A" : "TreeMapChartsForm_B");
        // The first two charts are what differs between the boards here. On board B they are of
        // type ctStocks, although the market-cap callbacks add ctMarketCap tiles: the type of a
        // chart and that of its tiles are set separately.
        std::vector<Row> rows = {
            a ? Row{"수급포착", "수급포착", TTreeMapChartType::ctStocks, 14}
              : Row{"코스피 시가총액 상위", "코스피 시가총액 상위", TTreeMapChartType::ctStocks, 14},
            a ? Row{"차트포착", "차트포착", TTreeMapChartType::ctStocks, 14}
              : Row{"코스닥 시가총액 상위", "코스닥 시가총액 상위", TTreeMapChartType::ctStocks, 14}};
        rows.insert(rows.end(), common.begin(), common.end());
        ASSERT_EQ(board->Charts().size(), 8u);
        for (size_t i = 0; i < rows.size(); ++i) {
            const TTreeMapChartParams& p = board->Charts()[i]->Params();
            EXPECT_EQ(p.ChartId, rows[i].Id) << i;
            EXPECT_EQ(p.ChartTitle, rows[i].Title) << i;
            EXPECT_EQ(p.ChartType, rows[i].Type) << i;
            EXPECT_EQ(p.MaxCount, rows[i].Max) << i;
            EXPECT_EQ(p.ChartGroupType, TTreeMapChartGroupType::gtSingle);
            EXPECT_TRUE(p.Callback);
            EXPECT_EQ(board->ChartTitleParams().count(rows[i].Title), 1u);
        }
        // The map is keyed by title, so two charts with one title would leave fewer than eight
        // entries.
        EXPECT_EQ(board->ChartTitleParams().size(), 8u);
        delete board;
    }
}

// The saved set reopens the boards before the themes arrive: the theme charts then take their groups'
// names, on the page and for the enlarged view, which finds a chart by its title.
TEST_F(TreeMapBoard, ThemeChartsTakeTheirGroupsNamesWhenTheThemesArrive) {
    // The theme store is shared, so it is emptied to make every theme chart start with its id as
    // title.
    StockThemesCore().Clear();
    TTreeMapChartsForm* board = MakeBoard(TTreeMapChartsType::tmTypeA);
    board->show();
    LoadPages();
    ASSERT_EQ(Hosts.size(), 8u);
    board->ShowPopupChart("theme2");
    ASSERT_TRUE(board->PopupVisible());

    // Loading the themes is all the test does: the board has to pick up the names by itself, in
    // the charts' parameters, in the title map and in an open enlarged view together. If the map
    // lagged, a header click would send a title that is not found.
    StockThemesCore().FromJA(TJson::array({TJson::array({"theme1", "실적테마", 1, TJson::array()}),
                                           TJson::array({"theme2", "장기테마", 1, TJson::array()})}));
    Texts titles;
    for (const TTreeMapChartForm* chart : board->Charts()) titles.push_back(chart->Params().ChartTitle);
    EXPECT_EQ(titles, (Texts{"수급포착", "차트포착", "상승률 상위", "거래량 상위", "실적테마", "장기테마",
                             "theme3", "theme4"}));
    EXPECT_EQ(board->ChartTitleParams().size(), 8u);
    EXPECT_EQ(board->ChartTitleParams().count("theme1"), 0u);
    EXPECT_EQ(board->ChartTitleParams().at("실적테마").ChartId, "theme1");
    EXPECT_EQ(board->PopupChart()->Params().ChartTitle, "장기테마");

    board->LoadAllCharts();
    EXPECT_NE(Hosts[4]->Scripts.back().find("실적테마"), std::string::npos) << "the page's header";
    // A header click with the new title toggles the enlarged view.
    Hosts[5]->Post(R"({"c":2,"d":{"name":"장기테마"}})", true);
    EXPECT_FALSE(board->PopupVisible());
    Hosts[4]->Post(R"({"c":2,"d":{"name":"실적테마"}})", true);
    ASSERT_TRUE(board->PopupVisible());
    EXPECT_EQ(board->PopupChart()->Params().ChartId, "theme1");
}

TEST_F(TreeMapBoard, ReloadsEveryTwoSecondsWhileShown) {
    Stock("000010", 1.0);
    CRRankLogicItems().FromJA(Codes({"000010"}));
    TTreeMapChartsForm* board = MakeBoard(TTreeMapChartsType::tmTypeA);
    // The reload belongs to a shown board: it starts with show and ends with close, not with
    // construction.
    EXPECT_FALSE(board->AutoLoadActive());
    board->show();
    EXPECT_TRUE(board->AutoLoadActive());
    EXPECT_EQ(Session.Requests, (Texts{"MarketTimeType"}))
        << "the board asks for the market's phase when shown";
    ASSERT_EQ(Hosts.size(), 8u);
    LoadPages();
    for (auto* host : Hosts) EXPECT_EQ(host->Scripts.size(), 1u);
    // The reload runs on the event loop while the fake clock stands still; 6000 ms leaves room for
    // a two-second round on a slow machine.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Hosts[2]->Scripts.size() >= 2; }, 6000));
    EXPECT_NE(Hosts[2]->Scripts.back().find("000010"), std::string::npos);
    board->close();
    EXPECT_FALSE(board->AutoLoadActive());
}

// A board covered by other windows sends a chart that shows its data no further tree, and a chart whose
// list came after its page's load its first one (a board opened behind later windows is drawn by the
// time it is seen); back in sight, every chart gets the latest tree at once instead of at the next round.
TEST_F(TreeMapBoard, ACoveredBoardSendsOnlyFirstTilesAndTheLatestAsItComesBack) {
    Stock("000010", 1.0);
    Stock("000020", 2.0, 5000);
    // Only this ranking is filled before the pages load. The volume chart therefore gets a tree
    // without tiles first, and the list loaded under cover brings its first ones.
    CRRankLogicItems().FromJA(Codes({"000010"}));
    TTreeMapChartsForm* board = MakeBoard(TTreeMapChartsType::tmTypeA);
    board->show();
    ASSERT_EQ(Hosts.size(), 8u);
    LoadPages();
    TWindowSight::SetCovered(board, true);
    // Changes the rate from 1 % to 7 % under cover, so the tree sent later must differ from the
    // one of the load.
    Stock("000010", 7.0);
    VolRankLogicItems().FromJA(Codes({"000020"}));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return board->ChartsHeld(); }, 6000)) << "a round came";
    EXPECT_EQ(Hosts[2]->Scripts.size(), 1u) << "only the tree of the page's load";
    ASSERT_EQ(Hosts[3]->Scripts.size(), 2u) << "the volume ranking's first tiles";
    EXPECT_NE(Hosts[3]->Scripts.back().find("000020"), std::string::npos);
    // Chart 4 has no themes, so its trees stay empty and it keeps getting one in each round; it
    // serves here as a counter. Three scripts are the load and two rounds, the second of them
    // after the first volume tiles.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Hosts[4]->Scripts.size() >= 3; }, 6000));
    EXPECT_EQ(Hosts[3]->Scripts.size(), 2u) << "no tree after the first tiles while out of sight";
    TWindowSight::SetCovered(board, false);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Hosts[2]->Scripts.size() == 2; }));
    EXPECT_EQ(Hosts[3]->Scripts.size(), 3u);
    EXPECT_FALSE(board->ChartsHeld());
    EXPECT_NE(Hosts[2]->Scripts.back(), Hosts[2]->Scripts.front()) << "the stock's new rate";
    const std::string caughtUp = Hosts[2]->Scripts.back();
    // Nothing has changed since, so a new load must produce the same text as the catch-up did.
    board->LoadAllCharts();
    EXPECT_EQ(Hosts[2]->Scripts.back(), caughtUp) << "the latest tree";
}

TEST_F(TreeMapBoard, AHeaderClickEnlargesTheChartAndASecondOneClosesIt) {
    TTreeMapChartsForm* board = MakeBoard(TTreeMapChartsType::tmTypeA);
    board->show();
    LoadPages();
    ASSERT_EQ(Hosts.size(), 8u);
    // A header click on "상승률 상위" (cell 3): the enlarged chart shows 30 stocks.
    Hosts[2]->Post(R"({"c":2,"d":{"name":"상승률 상위"}})", true);
    ASSERT_TRUE(board->PopupVisible());
    ASSERT_NE(board->PopupChart(), nullptr);
    EXPECT_EQ(board->PopupChart()->Params().ChartTitle, "상승률 상위");
    // The enlarged view raises the limit from 14 to 30 for stocks, and from 7 to 14 for themes
    // further down.
    EXPECT_EQ(board->PopupChart()->Params().MaxCount, 30);
    EXPECT_TRUE(board->PopupChart()->Params().IsPopupMode);
    EXPECT_FALSE(board->ChartGrid()->isEnabled()) << "the board behind does not react";
    EXPECT_TRUE(board->GridTranslucent());
    // The enlarged chart is a separate form with a page of its own, not the board's chart moved.
    ASSERT_EQ(Hosts.size(), 9u);
    EXPECT_NE(Hosts[8]->Url().find("chart=%EC%83%81%EC%8A%B9%EB%A5%A0%20%EC%83%81%EC%9C%84"),
              std::string::npos);

    // The header of the enlarged chart closes it.
    Hosts[8]->Post(R"({"c":2,"d":{"name":"상승률 상위"}})", true);
    EXPECT_FALSE(board->PopupVisible());
    EXPECT_TRUE(board->ChartGrid()->isEnabled());
    EXPECT_FALSE(board->GridTranslucent());
    EXPECT_EQ(board->PopupChart(), nullptr);
    // Runs pending deleteLater calls now, so the closed chart is really gone before the next one
    // is made. From here on Hosts[8] must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A theme chart enlarged shows 14 themes; another header switches the enlarged chart.
    Hosts[5]->Post(R"({"c":2,"d":{"name":"theme2"}})", true);
    ASSERT_TRUE(board->PopupVisible());
    EXPECT_EQ(board->PopupChart()->Params().MaxCount, 14);
    // Clicking the header of a chart other than the enlarged one switches the view; only the
    // enlarged chart's own title closes it.
    Hosts[3]->Post(R"({"c":2,"d":{"name":"거래량 상위"}})", true);
    ASSERT_TRUE(board->PopupVisible());
    EXPECT_EQ(board->PopupChart()->Params().ChartTitle, "거래량 상위");
    EXPECT_EQ(board->PopupChart()->Params().MaxCount, 30);
    // An unknown title changes nothing.
    board->ShowPopupChart("없는 차트");
    EXPECT_EQ(board->PopupChart()->Params().ChartTitle, "거래량 상위");

    // The close button, and a left press outside the enlarged view, close it.
    board->PopupCloseButton()->click();
    EXPECT_FALSE(board->PopupVisible());
    board->ShowPopupChart("수급포착");
    ASSERT_TRUE(board->PopupVisible());
    QTest::mouseClick(board, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !board->PopupVisible(); }));
    board->ShowPopupChart("수급포착");
    ASSERT_TRUE(board->PopupVisible());
    QTest::mouseClick(board->PopupBasePanel(), Qt::LeftButton, {}, QPoint(100, 100));
    // A close may come only through the event loop, so events run for a while before the view is
    // checked to be still open.
    testkit::RunEventsFor(50);
    EXPECT_TRUE(board->PopupVisible()) << "a press inside the enlarged view keeps it";
    QTest::keyClick(board, Qt::Key_Escape);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !board->PopupVisible(); }));
}

// The first board of a fresh install, at its own size, opens whole on the screen, made smaller where the
// screen is; moved by the user and opened again, it comes back where it was.
TEST_F(TreeMapBoard, TheFirstBoardFitsTheScreenAndALaterOneComesBackWhereItWas) {
    // Made directly, because MakeBoard sets a size and this test is about the board's own.
    Board = new TTreeMapChartsForm(nullptr, TTreeMapChartsType::tmTypeA);
    Board->show();
    // The frame around a window has its final size only once the window is on screen, and
    // frameGeometry is compared below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Board.data()));
    QCoreApplication::processEvents();
    const QRect area = Board->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(Board->frameGeometry()))
        << Board->frameGeometry().y() << "+" << Board->frameGeometry().height() << " in " << area.height();
    // A small shift makes the position differ from the one a fresh board would choose, so coming
    // back to it must mean that it was stored.
    Board->move(Board->pos() + QPoint(-3, -2));
    const QRect moved = Board->geometry();
    delete Board.data();
    Board = new TTreeMapChartsForm(nullptr, TTreeMapChartsType::tmTypeA);
    Board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Board.data()));
    EXPECT_EQ(Board->geometry(), moved);
}

TEST_F(TreeMapBoard, TwoF11PressesWithinOneSecondToggleFullScreenOnce) {
    TTreeMapChartsForm* board = MakeBoard(TTreeMapChartsType::tmTypeB);
    board->show();
    ASSERT_FALSE(MySettings().IsTreemapChartFormFulllscreen());
    board->ToggleFullScreenAction()->trigger();
    // The second press comes 600 ms after the first, inside the one second, and must be swallowed:
    // taken as a toggle it would set the setting back to false.
    Clock.AdvanceMs(600);
    board->ToggleFullScreenAction()->trigger();
    EXPECT_TRUE(MySettings().IsTreemapChartFormFulllscreen());
    // The setting changes at once but the window state may follow through the event loop, so only
    // the latter is waited for.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return board->isFullScreen(); }));
    EXPECT_TRUE(TryParseJson(testkit::ReadFile(MySettings().FileName()))
                    .value("IsTreemapChartFormFulllscreen", false))
        << "saved at once";
    // This is 1000 ms after the ignored press and 1600 ms after the first one, so the next press
    // counts again.
    Clock.AdvanceMs(1000);
    board->ToggleFullScreenAction()->trigger();
    EXPECT_FALSE(MySettings().IsTreemapChartFormFulllscreen());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !board->isFullScreen(); }));

    // F12 leaves full screen whatever the time; the next board shows as the setting says.
    Clock.AdvanceMs(1000);
    board->ToggleFullScreenAction()->trigger();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return board->isFullScreen(); }));
    for (QAction* action : board->actions())
        if (action->objectName() == "acForceNormalScreen") action->trigger();
    EXPECT_FALSE(MySettings().IsTreemapChartFormFulllscreen());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !board->isFullScreen(); }));
    // Set without any action on a board, so the new board can know it only from the setting.
    MySettings().SetIsTreemapChartFormFulllscreen(true);
    delete board;
    board = MakeBoard(TTreeMapChartsType::tmTypeA);
    board->show();
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return board->isFullScreen(); }));
}

TEST_F(TreeMapBoard, TheCountdownBeforeTheOpen) {
    TTreeMapChartsForm* board = MakeBoard(TTreeMapChartsType::tmTypeA);
    board->show();
    auto& hub = TMessageManager::DefaultManager();
    const auto digits = [&] {
        return Texts{board->HourLabel()->text().toStdString(), board->MinuteLabel()->text().toStdString(),
                     board->SecondLabel()->text().toStdString()};
    };
    struct Case {
        TMarketTimeType Type;
        int H, M, S;
        bool Shown;
        Texts Digits;
    };
    // The limit belongs to the phase: 601 s for mtPreOpen10 and 301 s for mtPreOpen05, one second
    // more than ten and five minutes. 9:00:00 less 8:49:59 is 601 s, shown as 00, 10, 01; one
    // second earlier gives 602 and nothing shows. Past the open the remaining time is negative and
    // nothing shows either.
    const Case cases[] = {
        {TMarketTimeType::mtPreOpen10, 8, 49, 58, false, {}},                 // 10 min 2 s before
        {TMarketTimeType::mtPreOpen10, 8, 49, 59, true, {"00", "10", "01"}},  // 601 s: still shown
        {TMarketTimeType::mtPreOpen10, 8, 50, 1, true, {"00", "09", "59"}},
        {TMarketTimeType::mtPreOpen10, 9, 0, 5, false, {}},    // past the open
        {TMarketTimeType::mtPreOpen05, 8, 54, 58, false, {}},  // 302 s
        {TMarketTimeType::mtPreOpen05, 8, 54, 59, true, {"00", "05", "01"}},
        {TMarketTimeType::mtPreOpen05, 8, 59, 59, true, {"00", "00", "01"}},
    };
    for (const auto& c : cases) {
        board->HideCountDown();
        hub.SendMessage(nullptr, TimeType(c.Type, c.H, c.M, c.S));
        EXPECT_EQ(board->CountDownVisible(), c.Shown) << c.H << ":" << c.M << ":" << c.S;
        if (c.Shown) {
            EXPECT_EQ(digits(), c.Digits) << c.H << ":" << c.M << ":" << c.S;
            EXPECT_FALSE(board->ChartGrid()->isEnabled());
            EXPECT_EQ(board->DateLabel()->text().toStdString(), "2024년 3월 5일");
        }
    }
    hub.SendMessage(nullptr, TimeType(TMarketTimeType::mtPreOpen10, 8, 50, 1));
    EXPECT_EQ(board->MessageLabel()->text().toStdString(), "개장 전입니다.");
    // The labels count down without a new message and without Clock being moved.
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] {
            return digits() == Texts{"00", "09", "58"};
        },
        3000))
        << "one second down on each tick";
    // Any other phase hides it; so does the close button.
    hub.SendMessage(nullptr, TimeType(TMarketTimeType::mtOpen, 9, 0, 0));
    EXPECT_FALSE(board->CountDownVisible());
    EXPECT_TRUE(board->ChartGrid()->isEnabled());
    hub.SendMessage(nullptr, TimeType(TMarketTimeType::mtPreOpen05, 8, 59, 59));
    EXPECT_EQ(board->MessageLabel()->text().toStdString(), "장 시작 준비");
    // One second is left, so the board hides the countdown by itself, without a message for the
    // open.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !board->CountDownVisible(); }, 4000))
        << "gone when it reaches zero";
    board->ShowCountDown("개장 전입니다.", 600, Now());
    EXPECT_EQ(digits(), (Texts{"00", "10", "00"}));
    board->CountDownCloseButton()->click();
    EXPECT_FALSE(board->CountDownVisible());
}

}  // namespace
}  // namespace varnok
