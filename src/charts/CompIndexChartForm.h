#pragma once
// The index chart window of one market ("코스피 차트", "코스닥 차트"): the day candles of the market's
// composite index or of one of its sectors, drawn by the content server's index page, with the index
// value, its change and the counts of rising and falling stocks above, a sector box with the recently
// used sectors, the sector drop-down and search, and a left panel with the sector's daily
// supply/demand and the market's daily indicators. One window per market, held by the market's
// ordinal ("1", "2").

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/UpjongCodeBox.h"
#include "charts/UpjongList.h"
#include "datastore/IndexChartItems.h"
#include "foundation/DataTypes.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"
#include "gridkit/ListFeed.h"
#include "uikit/WindowSight.h"
#include "webview/ChartPagePush.h"
#include "webview/PageHost.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;

namespace varnok {

class TDailyJisuSPVST;
class TTreeMapChartData;
class TTreeMapChartForm;
class TStockIndexDataVST;
class TVirtualStringTree;
class TFormCatalogue;

class TCompIndexChartForm2 : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kPagePath = "/Varnok/Chart/real_Jisu_Chart.html";
    // The most sectors the recently-used list keeps.
    static constexpr int kMaxMRU = 20;
    // The wait before a page whose load failed is loaded again; it doubles up to the most.
    static constexpr int kPageReloadMs = 1000;
    static constexpr int kMaxPageReloadMs = 30000;

    TCompIndexChartForm2();
    ~TCompIndexChartForm2() override;

    // Raises a showing window; else sets the market, its composite index, the saved bounds and the
    // panels, and shows the window.
    void ShowForm(TMarketType AMarketType);
    // Makes what the windows use to their end before the first, so that it ends after them.
    static void PrepareContext();
    // Asks for the sector's day candles and the daily supply/demand list; the broker topic of the
    // shown index follows the sector. Nothing for null.
    void SelectUpjong(const TUpjongItemPtr& AUpjongItem);
    // Puts the UI settings array under "UIJISU"; nothing for a null object.
    static void UpdateJisuUiSettingsDataJO(TJson* ABaseJO, const TJson& AUiSettingsDataJa);

    // The full chart from candle arrays (fewer than 11 send nothing).
    void LoadChartJA(const TJson& ACandlesJA);
    void LoadChartByDataId(int ADataId);
    // Today's candle from a changed element of a candle list.
    void UpdateRealtimeCandle(const TCompositeIndexChartItems& AItems, const TCompositeIndexChartData& AData);
    void SendRealtimeCandle(const TJson& ACandleJA);
    // The institutions' daily net amounts of the sector (nothing for an empty code).
    void SendExtChartData(const std::string& AUpjongCode);
    void UpdateCompositeIndex();
    void UpdateUpDownStocks();
    void UpdateCaption();

    // The recently-used sectors (codes, most recent first) and their file.
    void AddUpjongCodeMRU(const std::string& AUpjongCode);
    void LoadUpjongCodeMRU();
    std::vector<std::string> UpjongCodeMRU() const;
    const std::string& UpjongCodeMRUFileName() const { return FUpjongCodeMRUFileName; }

    // The search button: the market's sector search window, telling this window.
    void ShowSearchUpjongForm();

    void SetStockInfoVisible(bool AVisible);
    void StockInfoButtonClick();
    void SelectMenuTab(int AIndex);

    // The treemap's data: the market's largest companies, each sized by its share of their total
    // capitalisation in hundredths of a percent.
    static void FillMarketCapData(TMarketType AMarketType, TTreeMapChartData& AChartData, int AMaxCount);
    TTreeMapChartForm* TreeMapChartForm() const;

    static std::string ChartJisuSettingsFileName();
    static std::string PageURL();

    TMarketType MarketType() const { return FMarketType; }
    const TUpjongItemPtr& ReqUpjongItem() const { return FReqUpjongItem; }
    const TUpjongItemPtr& RespUpjongItem() const { return FRespUpjongItem; }
    const std::string& LastJisuUpCode() const { return FLastJisuUpCode; }
    const std::string& ChartJsonText() const { return FPush->ChartText(); }
    const std::string& ExtChartJsonText() const { return FExtChartJsonText; }
    bool WebView2Enabled() const { return FWebView2Enabled; }
    bool DeferLoadJATimerActive() const { return FPush->RetryActive(); }
    IPageHost* PageHost() const { return FHost.get(); }
    TUpjongCodeBox* UpjongComboBox() const { return FUpjongComboBox; }
    QLabel* UpjongNameLabel() const { return FUpjongNameLabel; }
    QLabel* CompositeIndexValueLabel() const { return FValueLabel; }
    QLabel* CompositeIndexChangeLabel() const { return FChangeLabel; }
    QLabel* CompositeIndexCRLabel() const { return FCRLabel; }
    QWidget* UpDownStockBasePanel() const { return FUpDownPanel; }
    QLabel* UpStocksLabel() const { return FUpLabel; }
    QLabel* DownStocksLabel() const { return FDownLabel; }
    QWidget* StockInfoSplitView() const { return FSplitView; }
    QWidget* ChartFormPanel() const { return FChartFormPanel; }
    QStackedWidget* StockInfoPageControl() const { return FPages; }
    TUpjongListForm* UpjongListForm() const;
    TDailyJisuSPVST* DailyJisuSPVST() const { return FDailyJisuSPVST.get(); }
    TStockIndexDataVST* StockIndexDataVST() const { return FStockIndexDataVST.get(); }

  protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  private:
    void BuildLayout();
    void Subscribe();
    // The candles of the requested sector, followed from its request on.
    void FollowUpjongChart(int ADataId);
    void UpjongChartLoaded(int ADataId);
    // Whether the window shows the sector AUpCode: its candles asked for and received.
    bool ShowsUpjong(const std::string& AUpCode) const;
    void LoadUpjongChart();
    void LoadPage();
    void LoadTreeMapChart();
    void FillUpjongCombo();
    void SaveUpjongCodeMRU();
    void SelectTypedCode();
    void FreeUpjongListForm();
    void WebMessageReceived(const std::string& AJson, bool AAsString);
    void SaveUiSettings(const TJson& AUiJA);
    std::string ExtChartText(const std::string& AUpjongCode) const;
    std::string MarketEngName() const;
    std::string ShownName() const;

    TMarketType FMarketType = TMarketType::mtNone;
    std::string FExtChartJsonText;
    bool FDisableEvent = false;
    bool FPageRequested = false;
    TDateTime FPageNavigatedAt = 0;
    int FPageReloadMs = kPageReloadMs;
    QTimer FPageReloadTimer;
    int FChartFormPanelHeight = 333;
    std::string FUpjongCodeMRUFileName;
    std::string FLastJisuUpCode;
    bool FWebView2Enabled = false;
    TUpjongItemPtr FReqUpjongItem;
    TUpjongItemPtr FRespUpjongItem;
    std::vector<std::string> FMRU;

    QWidget* FSplitView = nullptr;
    QSplitter* FLeftSplitter = nullptr;
    QWidget* FChartFormPanel = nullptr;
    QLabel* FMenuLabel1 = nullptr;
    QLabel* FMenuLabel2 = nullptr;
    QStackedWidget* FPages = nullptr;
    TVirtualStringTree* FDailyTree = nullptr;
    TVirtualStringTree* FIndexDataTree = nullptr;
    QPushButton* FStockInfoButton = nullptr;
    TUpjongCodeBox* FUpjongComboBox = nullptr;
    QPushButton* FSearchButton = nullptr;
    QLabel* FUpjongNameLabel = nullptr;
    QLabel* FNameLabel = nullptr;
    QLabel* FValueLabel = nullptr;
    QLabel* FChangeLabel = nullptr;
    QLabel* FCRLabel = nullptr;
    QWidget* FUpDownPanel = nullptr;
    QLabel* FUpLabel = nullptr;
    QLabel* FDownLabel = nullptr;
    QWidget* FBrowserPanel = nullptr;
    QPointer<TTreeMapChartForm> FChartForm;
    QTimer FAutoChartDataLoadTimer;

    std::unique_ptr<TDailyJisuSPVST> FDailyJisuSPVST;
    std::unique_ptr<TStockIndexDataVST> FStockIndexDataVST;
    std::unique_ptr<IPageHost> FHost;
    std::unique_ptr<TChartPagePush> FPush;
    std::vector<TMessageSubscription> FSubscriptions;
    // The lists the window shows, by data id; the requested sector's candles apart, as they change with it.
    TListFeed FFeed;
    TListFeed FUpjongChartFeed;
    // Today's candle and the treemap's changes go to the pages only while the user can see the window
    // (the full chart and the treemap's first tiles go whether or not); the last candle held back and a
    // tree missed meanwhile go as it comes back into sight.
    std::unique_ptr<TWindowSight> FSight;
    std::optional<TJson> FHeldCandle;
    bool FTreeMapHeld = false;
};

// Shows the market's window, made when none is open.
TCompIndexChartForm2* ShowCompIndexChartForm(TMarketType AMarketType);
// The bar's two index chart actions.
void AddIndexChartRows(TFormCatalogue& ACatalogue);

}  // namespace varnok
