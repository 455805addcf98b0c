#pragma once
// The order screen's small day-candle chart: the content server's chart page in a page host, fed with
// the shown stock's day candles, new-high dates, extra chart values and company figures. It asks the
// data server for the stock's data itself, through the windows' session face, and follows the
// market-data messages of the session.

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datastore/SPDetailItems.h"
#include "datastore/StockItem.h"
#include "foundation/Core.h"
#include "foundation/DataTypes.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"
#include "webview/PageHost.h"
#include "webview/StockChartFeed.h"

namespace varnok {

class TWindowSight;

class TSimpleChartForm : public QWidget {
  public:
    using TFormCloseEvent = std::function<void(TSimpleChartForm* AForm)>;

    // The page of the order screen's chart on the content server.
    static constexpr const char* kChartPagePath = "/Varnok/Chart/real_index_Chart_torv.html";
    // The shortest time between two quotes to the page: a trade goes at once, the trades after it
    // within this time go as one, with the latest quote, at its end.
    static constexpr int kQuoteMs = 250;

    // AParent null makes a window of its own; with a parent the chart fills it without a border. The
    // page host comes from the process's page-host factory (which may answer none: no browser). The
    // stock's data is asked of the windows' session face (ScreenSession()).
    TSimpleChartForm(QWidget* AParent, const std::string& AChartBaseURL,
                     TFormCloseEvent AFormCloseEvent = nullptr);
    ~TSimpleChartForm() override;

    // The page address: "<base>?ver=<YYYYMMDDHHNNSS of ANow>", or the program's first argument when it
    // begins with "http" (AArguments as the program got them, the program's own path first).
    static std::string WebChartURL(const std::string& AChartBaseURL, TDateTime ANow,
                                   const QStringList& AArguments);
    // The content server's chart page of this window.
    static std::string DefaultChartBaseURL();
    // A delay of 0 to 4,999 ms, so that many open charts do not ask again all at once.
    static int RandomReloadDelayMs();

    void ChangeStockCode(const std::string& AStockCode, bool AForce);
    void InternalCheckRequest(const std::string& AItemId);
    void UpdateChartJA(const std::string& AStockCode, const std::string& AStockName, const TJson& AJA);
    void CheckRealtimeChartJA(const std::string& AStockCode, const std::string& AStockName,
                              const TJson& ADayCandleJA);
    void SendNewHighPriceData(const std::string& AStockCode, const TNewHighPriceData& ANewHighPriceData);
    void SendNewHighPriceData(const std::string& AStockCode);
    void UpdateExtChart(const std::string& AStockCode, const std::vector<TExtChartValue>& AArrays);
    void ProcessExtChartItem(const TExtChartValues& AData);
    void LoadChart();
    void LoadWebPageWebView2();
    void App2Web(int ACmd, const std::string& AJsonText);
    void App2Web(int ACmd, const TJson& AJO);

    void Clear();
    void ShowForm();
    bool IsValidStockCode() const;
    bool IsRealtimeDataVisible(const std::string& AStockCode) const;
    bool IsChartDataLoaded() const { return FStockCode == FStockCodeChart; }

    const std::string& StockCode() const { return FStockCode; }
    const std::string& WebChartURL() const { return FWebChartURL; }
    const std::string& ChartJsonText() const { return FFeed->Push().ChartText(); }
    const std::string& ExtChartJsonText() const { return FFeed->Push().ExtChartText(); }
    bool WebView2Enabled() const { return FWebView2Enabled; }
    bool WebView2PageLoaded() const { return FFeed->Push().PageLoaded(); }
    bool DeferLoadJATimerActive() const { return FFeed->Push().RetryActive(); }
    IPageHost* PageHost() const { return FHost.get(); }

    // The delay before asking again after a data clear; tests shorten it.
    std::function<int()> ReloadDelayMs = &TSimpleChartForm::RandomReloadDelayMs;

  protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

  private:
    // The saved chart-UI array the next 232 carries (a saved value that is no array is logged and left
    // out by the payload builder).
    std::optional<TJson> UiSettingsJA() const;
    void WebMessageReceived(const std::string& AJson, bool AAsString);
    void SendQuoteSoon();
    void SendQuoteNow();

    TFormCloseEvent FFormCloseEvent;
    std::string FStockCode;
    std::shared_ptr<TStockItem> FStockItem;
    std::string FChartBaseURL;
    std::string FWebChartURL;
    std::string FStockCodeChart;
    bool FWebView2Enabled = false;
    bool FWebView2RuntimeExecuted = false;
    std::unique_ptr<IPageHost> FHost;
    std::unique_ptr<TStockChartFeed> FFeed;
    std::unique_ptr<TWindowSight> FSight;
    QTimer FQuoteTimer;
    bool FQuotePending = false;
};

}  // namespace varnok
