// What one reload of a market board costs: the eight trees of board B built from a master of 2,700
// stocks (the two market-cap top lists, the change-rate and volume rankings of 100 each, four theme
// groups of 60 themes) and their loadData scripts, in CPU milliseconds of the program; then how long the
// content server's treemap page takes from its loadData call to the drawn frame for each of those
// trees, through the real page host. Prints the mean and p99 of each.
//   TreeMapBoardBench [rounds]      (QT_QPA_PLATFORM=offscreen; QTWEBENGINE_DISABLE_SANDBOX=1 as root)
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "PageBenchKit.h"
#include "charts/TreeMapChart.h"
#include "charts/TreeMapCharts.h"
#include "datastore/DataItems.h"
#include "datastore/StockItem.h"
#include "datastore/StockItems.h"
#include "datastore/StockThemes.h"
#include "foundation/JsonRW.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "itemlists/MarketFactLists.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "webview/PageHosts.h"

namespace {

using namespace varnok;
using varnok::bench::Mean;

// Measures the program's and the page's share of a board reload on the same data. FillStores loads
// the process-wide stores first, BoardB then describes the eight charts with callbacks that supply
// their tiles, and main builds each chart's tree and script from them. The scripts left by the
// last build round are the ones the page draws afterwards, so the page phase depends on the build
// phase having run. Both phases run one extra round and leave its times out.
constexpr int kStocks = 2700;

std::string Code(int AIndex) {
    return std::to_string(100000 + AIndex);
}

void FillStores() {
    uint32_t seed = 777;
    // A fixed seed makes the prices and volumes the same on every run. The unsigned arithmetic
    // wraps at 32 bits, and the shift drops the low eight bits, which repeat with short periods in
    // this kind of generator.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    TJson ranks = TJson::array(), vols = TJson::array(), kospi = TJson::array(), kosdaq = TJson::array();
    for (int i = 0; i < kStocks; ++i) {
        const std::string code = Code(i);
        auto item = StockItems().StockItem(code, true);
        TStockData data;
        data.S = code;
        data.N = "종목" + std::to_string(i);
        data.MT = i % 2 ? TMarketType::mtKOSDAQ : TMarketType::mtKOSPI;
        data.SP = 10000;
        item->SetStockData(data);
        // The remainder is 0 to 3000, so close falls between 8500 and 11500, within 15% of the
        // 10000 set in SP.
        const int32_t close = 10000 + static_cast<int32_t>(next() % 3001) - 1500;
        // 64 bits are needed for volume * close below: 5,000,999 * 11,500 is about 57.5 billion,
        // far beyond 32 bits.
        const uint64_t volume = 1000 + next() % 5000000;
        item->SetCandle(TCandle::Create(Now(), close, close, close, close, volume, volume * close));
        TStockExtra extra;
        extra.CS = 1000 + next() % 900000;
        item->SetStockExtra(extra);
        if (i < 100) ranks.push_back(TJson::array({code}));
        if (i >= 100 && i < 200) vols.push_back(TJson::array({code}));
        // Parity matches the market set in MT above, so each list gets 100 stocks of its own
        // market. The last value runs from 1 (i = 0 and 1) to 100 (i = 198 and 199) and follows
        // the index, not the cap. MarketCap is read only after the stock's data, candle and extra
        // are set.
        if (i < 200) (i % 2 ? kosdaq : kospi).push_back(TJson::array({code, item->MarketCap(), i / 2 + 1}));
    }
    CRRankLogicItems().FromJA(ranks);
    VolRankLogicItems().FromJA(vols);
    TopMarketCapItemsKospi().FromJA(kospi);
    TopMarketCapItemsKosdaq().FromJA(kosdaq);
    TJson groups = TJson::array();
    for (int g = 1; g <= 4; ++g) {
        TJson themes = TJson::array();
        for (int t = 0; t < 60; ++t) {
            TJson members = TJson::array();
            for (int m = 0; m < 10; ++m)
                members.push_back(TJson::array({Code((g * 600 + t * 10 + m) % kStocks)}));
            themes.push_back(TJson::array({"테마" + std::to_string(g) + "-" + std::to_string(t), members}));
        }
        groups.push_back(TJson::array({"theme" + std::to_string(g), "그룹" + std::to_string(g), 1, themes}));
    }
    StockThemesCore().FromJA(groups);
}

std::vector<TTreeMapChartParams> BoardB() {
    const auto p = [](TTreeMapChartType AType, const std::string& ATitle, int AMax,
                      TTreeMapChartCallback ACb) {
        TTreeMapChartParams params;
        params.ChartType = AType;
        params.ChartId = ATitle;
        params.ChartTitle = ATitle;
        params.MaxCount = AMax;
        params.Callback = std::move(ACb);
        return params;
    };
    std::vector<TTreeMapChartParams> charts = {
        p(TTreeMapChartType::ctStocks, "코스피 시가총액 상위", 14,
          &TTreeMapChartsForm::GetMarketCapKospiCallback),
        p(TTreeMapChartType::ctStocks, "코스닥 시가총액 상위", 14,
          &TTreeMapChartsForm::GetMarketCapKosdaqCallback),
        p(TTreeMapChartType::ctStocks, "상승률 상위", 14, &TTreeMapChartsForm::GetCRRankCallback),
        p(TTreeMapChartType::ctVolume, "거래량 상위", 14, &TTreeMapChartsForm::GetVolRankCallback)};
    for (int g = 1; g <= 4; ++g) {
        const std::string id = "theme" + std::to_string(g);
        // The id is captured by value because the callback is called long after this loop
        // iteration has ended. It must equal a group id written by FillStores, "theme1" to
        // "theme4".
        charts.push_back(p(TTreeMapChartType::ctTheme, id, 7, [id](TTreeMapChartData& D, int N) {
            TTreeMapChartsForm::GetThemeCallback(id, D, N);
        }));
    }
    return charts;
}

double CpuMs() {
    return varnok::bench::CpuSeconds() * 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!varnok::pagebench::Prepare()) return 2;
    // Text that is not a number gives 0 from atoi, which is raised to 1, so there is at least one
    // measured round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    int rc = 0;
    {
        QApplication app(argc, argv);
        varnok::testkit::TempBaseDir base;
        FillStores();
        const std::vector<TTreeMapChartParams> charts = BoardB();

        // The program's side of one reload: eight trees and their scripts.
        std::vector<std::string> scripts(charts.size());
        std::vector<double> reloadMs;
        // One object is passed to every build, across charts and rounds, rather than a new one for
        // each tree.
        TTreeMapChartData data;
        for (int r = 0; r < rounds + 1; ++r) {
            const double start = CpuMs();
            for (size_t c = 0; c < charts.size(); ++c) {
                const TJson tree = TTreeMapChartForm::BuildChartTree(charts[c], data);
                const TJson options = TJson{{"ct", static_cast<int>(charts[c].ChartType)}};
                scripts[c] = TTreeMapChartForm::LoadDataScript(JsonToText(tree), JsonToText(options));
            }
            // With 50 rounds the loop runs 51 times and keeps 50 samples, each covering all eight
            // trees and scripts.
            if (r > 0) reloadMs.push_back(CpuMs() - start);  // the first round warms up
        }
        size_t bytes = 0;
        for (const auto& s : scripts) bytes += s.size();
        std::printf("board reload (8 trees from %d stocks, %zu bytes of script), %d rounds\n", kStocks, bytes,
                    rounds);
        // The share assumes a reload every 2000 ms: a mean of 20 ms would print as 1.0%.
        std::printf("  program CPU: mean %.2f ms  p99 %.2f ms  (%.1f %% of one core at one reload per 2 s)\n",
                    Mean(reloadMs), varnok::pagebench::Percentile(reloadMs, 0.99),
                    Mean(reloadMs) / 2000.0 * 100.0);

        // The page's side: each tree drawn by the real treemap page.
        varnok::testkit::LocalServer server;
        if (!varnok::pagebench::StartPages(server)) return 1;
        auto page = varnok::pagebench::OpenPage(server, "/Varnok/treemap.html?chart=bench", 480, 400);
        if (!page) return 1;
        std::vector<double> pageMs;
        int tiles = 0;
        // The break below leaves only the inner loop, so the rc test is what ends the rounds after
        // a failed draw. Samples here are per tree: 50 rounds give 400.
        for (int r = 0; r < rounds + 1 && rc == 0; ++r) {
            for (const auto& script : scripts) {
                const TJson* drawn = varnok::pagebench::RunUntilDrawn(*page, script);
                if (!drawn) {
                    rc = 1;
                    break;
                }
                // The time is the one the page reports, not one taken here. It has no fallback,
                // while a missing tile count is read as 0.
                if (r > 0) pageMs.push_back((*drawn)["ms"].get<double>());
                tiles = std::max(tiles, drawn->value("tiles", 0));
            }
        }
        if (rc != 0) {
            std::fprintf(stderr, "the page did not report a drawn tree\n");
        } else {
            std::printf("treemap page, loadData call to drawn frame, per tree (up to %d tiles), %zu draws\n",
                        tiles, pageMs.size());
            std::printf("  page: mean %.1f ms  p50 %.1f ms  p99 %.1f ms\n", Mean(pageMs),
                        varnok::pagebench::Percentile(pageMs, 0.5),
                        varnok::pagebench::Percentile(pageMs, 0.99));
        }
        // The page is released while the server and the application still exist, and before the
        // process context ends.
        page.reset();
        varnok::EndProcessContext();
    }
    // Runs after the block has closed, so the application, server and temporary directory are
    // already destroyed and anything they log on the way out comes before the log shuts down.
    varnok::ShutdownLog();
    return rc;
}
