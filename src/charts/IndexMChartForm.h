#pragma once
// The index minute-chart window ("지수분차트"): the 1-minute charts of KOSPI and KOSDAQ under a small
// summary grid of six indices and rates (TIndexSummaryVST), and the investor minute charts of each
// market (foreigners, institutions, individuals and the index line). The three charts are content
// server pages fed with loadItems(series, array). A page gets nothing before its load has succeeded
// (the function is not there yet); each successful load then gets the page's whole data once.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/DataTypes.h"
#include "foundation/MessageManager.h"
#include "gridkit/ListFeed.h"
#include "gridkit/VSTBase.h"
#include "itemlists/IndexChartRecords.h"
#include "webview/PageHost.h"

namespace varnok {

// How long after the start the saved index windows open again (their lists come first).
inline constexpr int kIndexFormsReopenDelayMs = 10000;

// The day candle of a summary row as the grid draws it inside ARect: nothing when high <= low.
struct TSummaryCandle {
    TColor Color = 0;
    TRect Body;
    TRect UpperWick;
    TRect LowerWick;
};
std::optional<TSummaryCandle> SummaryCandle(const TRect& ACellRect, double AStart, double AHigh, double ALow,
                                            double AClose);

using TIndexSummaryVSTClick = std::function<void(TMarketType AMarketType, int AFlag)>;

class TIndexSummaryVST : public TVSTBase {
  public:
    explicit TIndexSummaryVST(TVirtualStringTree* AVST);
    ~TIndexSummaryVST() override;

    static std::string RowKey(TMarketType AMarketType, TIndexSPSimpleType AType);
    // The row's summary type; issNone for none.
    static TIndexSPSimpleType RowType(PVirtualNode ANode);
    static TMarketType RowMarket(PVirtualNode ANode);
    PVirtualNode FindNode(const std::string& AKey) const;

    TIndexSummaryVSTClick OnClick;
    TIndexSummaryVSTClick OnDblClick;

    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTAfterCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                           const TRect& ACellRect) override;
    void VSTFocusChanged(PVirtualNode ANode, int AColumn) override;
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override;
    void VSTClick() override;
    void VSTShortenString(PVirtualNode ANode, int AColumn, const std::string& AText, std::string& AResult,
                          bool& ADone) override;

  private:
    void AddRow(TMarketType AMarketType, TIndexSPSimpleType AType);

    std::unordered_map<std::string, PVirtualNode> FDic;
    std::vector<TMessageSubscription> FSubscriptions;
};

TVirtualStringTree* NewIndexSummaryTree(QWidget* AParent = nullptr);

class TIndexMChartForm : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kMChartPagePath = "/Varnok/Chart/IndexMChart.html";
    static constexpr const char* kSPMChartPagePath = "/Varnok/Chart/IndexSPMChart.html";

    TIndexMChartForm();
    ~TIndexMChartForm() override;

    void ShowForm();
    // Makes what the window uses to its end before the first window, so that it ends after it.
    static void PrepareContext();
    // The minute lists (510, 512, 232, 234), then 120 and 236, each when not loaded yet.
    void RequestMinuteLists();
    void RequestAll();

    // The minute chart page: the whole minute list of the market (0 KOSPI, 1 KOSDAQ), or nothing
    // (also while the page is not loaded).
    void SendMinuteChart(int AMarket);
    void ClearMinuteChart(int AMarket);
    // The investor page of the market: its four series, or none.
    void SendInvestorCharts(int AMarket);
    void ClearInvestorCharts(int AMarket);

    // The pages' addresses for the time of day ANow.
    static std::string MChartURL(TDateTime ANow);
    static std::string SPMChartURL(int AMarket, TDateTime ANow);

    // Whether the page of the host has loaded successfully since its last navigation.
    bool PageReady(const IPageHost* AHost) const;

    IPageHost* MChartHost() const { return FMChartHost.get(); }
    IPageHost* SPHost(int AMarket) const { return AMarket == 0 ? FKospiSPHost.get() : FKosdaqSPHost.get(); }
    TIndexSummaryVST* SummaryVST() const { return FVST.get(); }
    TVirtualStringTree* SummaryTree() const { return FTree; }

  protected:
    void closeEvent(QCloseEvent* AEvent) override;

  private:
    void Subscribe();
    void NavigatePages();
    void PageLoaded(IPageHost* AHost, bool AOk);
    // A burst of minute points sorts and sends each market once, after the dispatch that told it.
    void MinutesChanged(int AMarket);
    void Run(IPageHost* AHost, const std::string& AScript);

    TVirtualStringTree* FTree = nullptr;
    std::unique_ptr<TIndexSummaryVST> FVST;
    std::unique_ptr<IPageHost> FMChartHost;
    std::unique_ptr<IPageHost> FKospiSPHost;
    std::unique_ptr<IPageHost> FKosdaqSPHost;
    std::vector<const IPageHost*> FReadyHosts;
    bool FMinutesChanged[2] = {false, false};
    std::vector<TMessageSubscription> FSubscriptions;
    TListFeed FFeed;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// The one window, made when none is open.
TIndexMChartForm* IndexMChartForm();
bool IsIndexMChartFormShowing();

class TFormCatalogue;
// The bar's minute-chart action.
void AddIndexMChartRows(TFormCatalogue& ACatalogue);

}  // namespace varnok
