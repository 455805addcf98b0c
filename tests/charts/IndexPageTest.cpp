// The index chart window on the real browser engine and the content server's real pages: opened behind
// other windows beside a board, its pages are drawn without coming into sight; closed and opened again,
// it shows nothing of its last picture and draws its chart once, as it ends.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "charts/CompIndexChartForm.h"
#include "charts/IndexTestKit.h"
#include "charts/TreeMapChart.h"
#include "charts/TreeMapCharts.h"
#include "datastore/DailySPItems.h"
#include "datastore/DataItems.h"
#include "itemlists/MarketFactLists.h"
#include "kit/ChartPageKit.h"
#include "kit/FakeScreenSession.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "uikit/WindowSight.h"
#include "webview/WebEngineHost.h"

namespace varnok {
namespace {

// A KOSPI stock that rose by ARate percent today.
void RisingStock(const std::string& ACode, const std::string& AName, double ARate) {
    auto item = testkit::PutKospiStock(ACode, AName, 10000);
    const auto close = static_cast<int32_t>(10000 + ARate * 100);
    item->SetCandle(TCandle::Create(Now(), close, close, close, close, 1000, 1000ull * close));
}

// ADays of the sector's institutions' net buying up to today (newest first, as the list keeps them).
void SectorNetBuying(const std::string& ACode, int ADays) {
    TDailyJisuSPData series;
    series.FUpjongCode = ACode;
    for (int i = 0; i < ADays; ++i) {
        TJisuSPData d;
        d.T = Today() - i;
        d.K = (i % 2 ? -1 : 1) * (1000 + 37 * i);
        series.FDataArray.push_back(d);
    }
    DailyJisuSPItems().AddOrUpdate(series);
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

    // The page's part of a picture of the index window.
    QImage PagePart() const {
        const QWidget* view = Index->PageHost()->Widget();
        return Index->grab()
            .toImage()
            .copy(QRect(view->mapTo(Index.data(), QPoint(0, 0)), view->size()))
            .convertToFormat(QImage::Format_RGB32);
    }
    // Once the page of AProbe has drawn two frames since it was asked.
    static bool FramesDrawn(IPageHost* AHost, testkit::PageProbe& AProbe) {
        const size_t seen = AProbe.Seen.size();
        AHost->RunScript(
            "requestAnimationFrame(function () { requestAnimationFrame(function () {"
            " window.chrome.webview.postMessage({framesDrawn: 1}); }); })");
        return testkit::ProcessEventsUntil(
            [&] {
                for (size_t i = seen; i < AProbe.Seen.size(); ++i)
                    if (AProbe.Seen[i] == R"({"framesDrawn":1})") return true;
                return false;
            },
            30000);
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

// The KOSPI window closed with its chart drawn (name, candles and the institutions' pane) and opened
// again at once takes the closed window's page, kept loaded: the first picture it shows has nothing of
// the last chart, and the first chart it draws has the name and panes of the chart it ends with, after
// the answers to its own requests.
TEST_F(WebEngineIndexWindow, OpenedAgainItShowsNothingOfItsLastPictureAndDrawsOnceAsItEnds) {
    Index = ShowCompIndexChartForm(TMarketType::mtKOSPI);
    ASSERT_NE(Index->PageHost(), nullptr) << "no browser engine here";
    Index->resize(1100, 700);
    testkit::PageProbe* page = &Probe(Index->PageHost());
    SectorNetBuying("01", 60);
    indextest::LoadSectorCandles("01", TMarketType::mtKOSPI, 60, Today());
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] {
            return !Index->DeferLoadJATimerActive() && !Index->ChartJsonText().empty() &&
                   page->Ask("document.getElementById('name').textContent").get<std::string>() ==
                       "종합(KOSPI)";
        },
        60000));
    ASSERT_TRUE(FramesDrawn(Index->PageHost(), *page));
    const QImage last = PagePart();

    Index->close();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Index.isNull(); }));
    Probes.clear();
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [] { return TWebEnginePageHost::KeptPagesSettled() && TWebEnginePageHost::LoadedPagesKept() == 1; },
        30000))
        << "the closed window's page kept loaded";
    // Meanwhile the sector moved: the window opened again draws other candles.
    indextest::LoadSectorCandles("01", TMarketType::mtKOSPI, 60, Today() - 30);

    Index = ShowCompIndexChartForm(TMarketType::mtKOSPI);
    Index->resize(1100, 700);
    page = &Probe(Index->PageHost());
    Index->PageHost()->RunScript("window.__test.reportDraw = true");
    const QImage first = PagePart();
    const auto charts = [&] {
        std::vector<TJson> drawn;
        for (const std::string& text : page->Seen) {
            const TJson jo = TryParseJson(text);
            if (jo.is_object() && jo.value("drawn", 0) == 232) drawn.push_back(jo);
        }
        return drawn;
    };
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !charts().empty(); }, 30000))
        << "the chart drawn from the candles the window had";
    // Then the answers to the window's own requests: the sector's candles and its net buying.
    SectorNetBuying("01", 60);
    indextest::LoadSectorCandles("01", TMarketType::mtKOSPI, 60, Today() - 30);
    ASSERT_TRUE(FramesDrawn(Index->PageHost(), *page));
    const QImage final = PagePart();

    ASSERT_EQ(first.size(), last.size());
    ASSERT_EQ(final.size(), last.size());
    int kept = 0;
    for (int y = 0; y < last.height(); ++y)
        for (int x = 0; x < last.width(); ++x) {
            const QRgb pixel = first.pixel(x, y);
            if (pixel == last.pixel(x, y) && pixel != final.pixel(x, y) && pixel != qRgb(255, 255, 255))
                ++kept;
        }
    EXPECT_EQ(kept, 0) << "pixels of the last chart in the first picture of the window opened again";

    const std::vector<TJson> drawn = charts();
    EXPECT_EQ(drawn.back().value("name", ""), "종합(KOSPI)");
    EXPECT_EQ(drawn.back().value("panes", 0), 3) << "candles, volume and the institutions' pane";
    for (const TJson& chart : drawn) {
        EXPECT_EQ(chart.value("name", ""), "종합(KOSPI)") << "each chart drawn as the last: " << chart.dump();
        EXPECT_EQ(chart.value("panes", 0), 3) << "each chart drawn as the last: " << chart.dump();
    }
}

// The KOSPI window switched to another sector whose candles do not come (their server down): from the
// switch on, no picture of its page has a candle, the page names nothing of the sector before and says
// that it waits, and the window's header names the new sector without the figures of the one before.
// The new sector's candles, once they come, are drawn under its name.
TEST_F(WebEngineIndexWindow, ASectorSwitchWhoseCandlesWaitShowsNoCandleOfTheLastSectorAndSaysItWaits) {
    TCompositeIndexData quote;
    quote.Upcode = "0001";
    quote.C = 2650.5;
    CompositeIndexItems().AddOrUpdate(quote);
    Index = ShowCompIndexChartForm(TMarketType::mtKOSPI);
    ASSERT_NE(Index->PageHost(), nullptr) << "no browser engine here";
    Index->resize(1100, 700);
    testkit::PageProbe& page = Probe(Index->PageHost());
    indextest::LoadSectorCandles("01", TMarketType::mtKOSPI, 60, Today());
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return Index->PageHost() && testkit::CandlePixels(PagePart()) > 0; }, 60000))
        << "the composite's candles are drawn";
    ASSERT_EQ(Index->CompositeIndexValueLabel()->text().toStdString(), "2,650.50");

    Index->SelectUpjong(UpjongItems().Item("05"));
    EXPECT_EQ(Index->UpjongNameLabel()->text().toStdString(), "음식료품");
    EXPECT_EQ(Index->CompositeIndexValueLabel()->text().toStdString(), "") << "the composite's figure";
    const testkit::TCandleLook look = testkit::LookForCandles(
        [&] { return PagePart(); },
        [&] {
            return Index->ChartJsonText().empty() && !Index->DeferLoadJATimerActive() &&
                   !testkit::PageSheetShown(Index->PageHost()->Widget()) &&
                   page.Ask(testkit::kChartNotice) == testkit::kChartWaitingWords;
        });
    ASSERT_TRUE(look.Settled);
    EXPECT_EQ(look.WithCandles, 0) << "pictures with candles after the switch, of " << look.Pictures;
    testkit::ExpectWaitingWithNothingOf(page, {"종합(KOSPI)"});

    indextest::LoadSectorCandles("05", TMarketType::mtKOSPI, 40, Today());
    ASSERT_TRUE(testkit::ProcessEventsUntil(
        [&] { return page.Ask("document.getElementById('name').textContent") == "음식료품"; }, 30000));
    EXPECT_EQ(page.Ask(testkit::kChartNotice), "");
}

}  // namespace
}  // namespace varnok
