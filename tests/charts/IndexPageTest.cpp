// The index chart window on the real browser engine and the content server's real pages: opened behind
// other windows beside a board, its pages are drawn without coming into sight.
#include <gtest/gtest.h>

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "charts/CompIndexChartForm.h"
#include "charts/IndexTestKit.h"
#include "charts/TreeMapChart.h"
#include "charts/TreeMapCharts.h"
#include "datastore/DataItems.h"
#include "itemlists/MarketFactLists.h"
#include "kit/ChartPageKit.h"
#include "kit/FakeScreenSession.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "uikit/WindowSight.h"

namespace varnok {
namespace {

// A KOSPI stock that rose by ARate percent today.
void RisingStock(const std::string& ACode, const std::string& AName, double ARate) {
    auto item = testkit::PutKospiStock(ACode, AName, 10000);
    const auto close = static_cast<int32_t>(10000 + ARate * 100);
    item->SetCandle(TCandle::Create(Now(), close, close, close, close, 1000, 1000ull * close));
}

class WebEngineIndexWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(testkit::StartChartPages(Content));
        indextest::AddSectors();
        TCompIndexChartForm2::PrepareContext();
    }
    void TearDown() override {
        Probes.clear();
        delete Board.data();
        delete Index.data();
    }

    // A probe on the page of AHost (which keeps its own handler).
    testkit::PageProbe& Probe(IPageHost* AHost) {
        Probes.push_back(std::make_unique<testkit::PageProbe>());
        Probes.back()->Attach(AHost);
        return *Probes.back();
    }

    testkit::TempBaseDir Base;
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    testkit::LocalServer Content;
    QPointer<TTreeMapChartsForm> Board;
    QPointer<TCompIndexChartForm2> Index;
    std::vector<std::unique_ptr<testkit::PageProbe>> Probes;
};

// A board and an index window opened behind the windows opened after them, the lists they show coming
// after their pages have loaded (as a little after the program's start): only a change waits for a
// window to come into sight, so both are drawn while still covered.
TEST_F(WebEngineIndexWindow, CoveredAsItOpensBesideABoardBothAreDrawnWithoutComingIntoSight) {
    Board = new TTreeMapChartsForm(nullptr, TTreeMapChartsType::tmTypeA);
    Board->resize(1000, 640);
    Board->ShowForm();
    Index = ShowCompIndexChartForm(TMarketType::mtKOSPI);
    ASSERT_NE(Index->PageHost(), nullptr) << "no browser engine here";
    TWindowSight::SetCovered(Board, true);
    TWindowSight::SetCovered(Index, true);

    TTreeMapChartForm* rising = Board->Charts().at(2);  // "상승률 상위"
    TTreeMapChartForm* caps = Index->TreeMapChartForm();
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] {
            for (const TTreeMapChartForm* chart : Board->Charts())
                if (!chart->WebView2PageLoaded()) return false;
            return caps->WebView2PageLoaded();
        },
        60000))
        << "the pages load";
    testkit::PageProbe& risingPage = Probe(rising->PageHost());
    testkit::PageProbe& capsPage = Probe(caps->PageHost());
    testkit::PageProbe& chartPage = Probe(Index->PageHost());

    RisingStock("000010", "가나전자", 3.0);
    RisingStock("000020", "다라화학", 1.5);
    CRRankLogicItems().FromJA(TJson::array({TJson::array({"000010"}), TJson::array({"000020"})}));
    for (const auto& [code, cap] :
         std::vector<std::pair<std::string, uint64_t>>{{"000010", 500}, {"000020", 300}}) {
        TTopMarketCapData d;
        d.StockCode = code;
        d.MarketCap = cap;
        TopMarketCapItemsKospi().AddOrUpdate(d);
    }
    indextest::LoadSectorCandles("01", TMarketType::mtKOSPI, 40, Today());

    const std::string tiles =
        "window.__calls.filter(function (c) { return c.cmd === 'loadData' && c.n > 0; }).length";
    const auto drawn = [&] {
        return risingPage.Ask(tiles).get<int>() > 0 && capsPage.Ask(tiles).get<int>() > 0 &&
               chartPage
                       .Ask(
                           "window.__calls.filter(function (c) { return c.cmd === 232 && c.n === 40; "
                           "}).length")
                       .get<int>() == 1;
    };
    // Two of the board's rounds at most, without a raise.
    EXPECT_TRUE(testkit::ProcessEventsUntil(drawn, 3 * TTreeMapChartsForm::kAutoChartDataLoadMs))
        << "the rising stocks' tiles, the largest companies' tiles and the index chart drawn";
    EXPECT_TRUE(TWindowSight::Covered(Board) && TWindowSight::Covered(Index));
}

}  // namespace
}  // namespace varnok
