#pragma once
// The stock chart window ("차트"): the day chart of one stock drawn by the content server's chart page,
// with a search box over the recently charted stocks and the stock picker, the stock's name and state,
// and the button that opens the stock in another chart window. Four of these live for the whole run;
// the manager (TChartCore) decides which one shows a stock and sends the data requests, the window
// takes the answers (day candles, trades, new highs, extra series) from the message hub.

#include <QPointer>
#include <QRect>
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
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"
#include "gridkit/StockCodeBox.h"
#include "uikit/WindowSight.h"
#include "webview/PageHost.h"
#include "webview/StockChartFeed.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QToolButton;

namespace varnok {

class TChartCore;
class TChartHeader;
class TCompanyPanel;
class TSPDetailPanel;
class TStockListForm;

class TChartForm : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kChartPagePath = "/Varnok/Chart/real_index_Chart.html";
    static constexpr int kApplyStockInfoMs = 500;
    static constexpr int kUpdateStockItemUIMs = 250;
    // The caption of a window without a stock; with one it is "name(code)".
    static constexpr const char* kCaption = "차트";
    // The four windows share one saved geometry.
    static constexpr const char* kGeometryKey = "ChartForm_4";

    // ACore: the manager the window asks for data and for the window activated last.
    TChartForm(QWidget* AOwner, int AChartId, TChartCore* ACore);
    ~TChartForm() override;

    // The page address: "<base>?ver=<YYYYMMDDHHNNSS of ANow>", or the program's first argument as it is
    // when it begins with "http" (AArguments as the program got them, its own path first).
    static std::string WebChartURL(const std::string& AChartBaseURL, TDateTime ANow,
                                   const QStringList& AArguments);
    static std::string DefaultChartBaseURL();
    static std::string ChartSettingsFileName();
    static std::string StockCodeMRUFileName();
    static int RandomReloadDelayMs();

    // Takes AStockCode as a code, else as a name the stock master knows; nothing for neither. Sets the
    // stock (ADisableEvent: without telling the other windows) and raises a showing window; a hidden
    // one shows itself when the day candles arrive.
    void ShowForm(const std::string& AStockCode, bool ADisableEvent);
    // The write side of the stock: switches when the code differs or the window is hidden.
    void SetStockCode(const std::string& AStockCode);
    // The stock switch; the same code in a showing window switches again only with AForce.
    void ChangeStockCode(const std::string& AStockCode, bool AForce);

    void UpdateChartJA(const std::string& AStockCode, const std::string& AStockName, const TJson& AJA);
    void CheckRealtimeChartJA(const std::string& AStockCode, const std::string& AStockName,
                              const TJson& ADayCandleJA);
    void SendNewHighPriceData(const std::string& AStockCode);
    void SendNewHighPriceData(const std::string& AStockCode, const TNewHighPriceData& ANewHighPriceData);
    void UpdateExtChart(const TExtChartValues& AData);
    void LoadChart();
    bool IsRealtimeDataVisible(const std::string& AStockCode) const;
    void CheckCloseStockListForm();
    // The window was activated (the manager picks the most recent).
    void Activated();
    // The stock's name, state and caption; the stock goes on top of the recent list.
    void ApplyStockInfo();
    // The stock's name, state, caption and figures as they are now (a trade, a supply/demand change);
    // the recent list and the search box stay as they are.
    void RefreshStockItemUI();
    void LoadRecentStocks();
    void AddRecentStock(const std::string& AStockCode);

    int ChartId() const { return FChartId; }
    TDateTime LastActivateTime() const { return FLastActivateTime; }
    const std::string& StockCode() const { return FStockCode; }
    const std::shared_ptr<TStockItem>& StockItem() const { return FStockItem; }
    const std::string& ChartJsonText() const { return FFeed->Push().ChartText(); }
    const std::string& ExtChartJsonText() const { return FFeed->Push().ExtChartText(); }
    const std::string& WebChartURL() const { return FWebChartURL; }
    bool WebView2Enabled() const { return FWebView2Enabled; }
    bool WebView2PageLoaded() const { return FFeed->Push().PageLoaded(); }
    bool DeferLoadJATimerActive() const { return FFeed->Push().RetryActive(); }
    IPageHost* PageHost() const { return FHost.get(); }
    const std::vector<std::string>& RecentStocks() const { return FRecentStocks; }
    TStockCodeBox* StockComboBox() const { return FStockComboBox; }
    QLabel* StockNameLabel() const { return FStockNameLabel; }
    QLabel* StockStateLabel() const { return FStockStateLabel; }
    QPushButton* NewChartFormButton() const { return FNewChartFormButton; }
    QPushButton* SearchButton() const { return FSearchButton; }
    TStockListForm* StockListForm() const;
    bool ApplyStockInfoPending() const { return FApplyStockInfoTimer.isActive(); }
    bool StockItemUIPending() const { return FUpdateStockItemUITimer.isActive(); }
    TChartHeader* Header() const { return FHeader; }
    TCompanyPanel* CompanyPanel() const { return FCompanyPanel; }
    TSPDetailPanel* SPDetailPanel() const { return FSPDetailPanel; }
    QToolButton* StockInfoButton() const { return FStockInfoButton; }
    QAction* ShowSPDetailUIAction() const { return FShowSPDetailUI; }
    // The company panel as the settings say (also at creation).
    void ApplyShowStockInfo();
    // The panel button: flips the saved switch, saves the settings file and applies it.
    void ToggleStockInfo();
    // Figures and scores of the window's stock.
    void RefreshFigures();
    // The caption of the window's stock, or the window's own without one.
    void UpdateCaption();

    // The delay before asking again after a data clear; tests shorten it.
    std::function<int()> ReloadDelayMs = &TChartForm::RandomReloadDelayMs;

  protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

  private:
    void BuildLayout();
    void Subscribe();
    void SearchButtonClick();
    void FreeStockListForm();
    void PutStockCodeInSearchBox();
    void FillSearchBox();
    // The refresh after a trade or a supply/demand change, started unless one is pending.
    void RefreshStockItemUISoon();
    // The header's figures and the page's quote, from the stock master as it is now.
    void ShowQuote();
    // A window shown again after its close opens where the user left it, at the size it had.
    void ReturnToClosedPlace();
    void SaveRecentStocks();
    void WebMessageReceived(const std::string& AJson, bool AAsString);

    int FChartId;
    TChartCore* FCore;
    TDateTime FLastActivateTime = 0;
    std::string FStockCode;
    std::shared_ptr<TStockItem> FStockItem;
    std::string FWebChartURL;
    bool FDisableEvent = false;
    bool FDisableStockCodeMsg = false;
    bool FWebView2Enabled = false;
    std::vector<std::string> FRecentStocks;
    // Where the window was as it closed; taken by its next show.
    std::optional<QRect> FClosedBounds;

    TStockCodeBox* FStockComboBox = nullptr;
    QPushButton* FSearchButton = nullptr;
    QLabel* FStockNameLabel = nullptr;
    QLabel* FStockStateLabel = nullptr;
    QPushButton* FNewChartFormButton = nullptr;
    QWidget* FChartMainPanel = nullptr;
    TChartHeader* FHeader = nullptr;
    TCompanyPanel* FCompanyPanel = nullptr;
    TSPDetailPanel* FSPDetailPanel = nullptr;
    QSplitter* FChartSplitter = nullptr;
    QToolButton* FStockInfoButton = nullptr;
    QAction* FShowSPDetailUI = nullptr;

    std::unique_ptr<IPageHost> FHost;
    std::unique_ptr<TStockChartFeed> FFeed;
    std::unique_ptr<TWindowSight> FSight;
    QTimer FApplyStockInfoTimer;
    QTimer FUpdateStockItemUITimer;
    std::vector<TMessageSubscription> FSubscriptions;
};

}  // namespace varnok
