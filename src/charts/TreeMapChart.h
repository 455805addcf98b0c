#pragma once
// One treemap chart: tiles of stocks or themes whose area follows a size and whose colour the content
// server's treemap page derives from a change rate. The chart is always embedded (the market board tiles
// eight, the index window holds one). Its owner describes it with a parameter record holding a callback;
// each load empties the chart data, lets the callback fill it, turns it into the page's JSON tree and
// calls the page's loadData. A tile click opens the stock chart or the theme window; a click on the
// chart's header goes to the owner.

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Core.h"
#include "foundation/JsonRW.h"
#include "webview/PageHost.h"

class QLabel;
class QPushButton;

namespace varnok {

class TStockItem;
class TTreeMapChartData;

enum class TTreeMapChartType : int { ctStocks = 0, ctTheme = 1, ctVolume = 2, ctMarketCap = 3 };
enum class TTreeMapChartGroupType : int { gtSingle = 0, gtMulti = 1 };

using TTreeMapChartCallback = std::function<void(TTreeMapChartData& AChartData, int AMaxCount)>;
using TTreeMapChartTitleClickEvent = std::function<void(const std::string& ATitle)>;
using TTreeMapChartStockClickEvent = std::function<void(const std::string& AStockCode)>;

struct TTreeMapChartParams {
    TTreeMapChartType ChartType = TTreeMapChartType::ctStocks;
    std::string ChartId;
    std::string ChartTitle;
    TTreeMapChartGroupType ChartGroupType = TTreeMapChartGroupType::gtSingle;
    int MaxCount = 0;
    TTreeMapChartCallback Callback;
    bool IsPopupMode = false;
};

// One tile. A stock tile shares its stock with the master (a removed stock stays readable); a theme
// tile carries its theme's id instead.
struct TTreeMapChartItemData {
    static constexpr size_t kMaxThemeItemIdLength = 127;

    TTreeMapChartType ChartType = TTreeMapChartType::ctStocks;
    std::string Id;
    std::string Name;
    double Value = 0;
    uint64_t Size = 0;
    int Rank = 0;
    std::shared_ptr<TStockItem> StockItem;
    std::string ThemeItemId;
};

// The tiles of one chart by group title, and the smallest and largest measure seen since Clear.
class TTreeMapChartData {
  public:
    using TIter =
        std::function<void(const std::string& AGroupTitle, const std::vector<TTreeMapChartItemData>&)>;

    void Clear();
    void AddStockData(const std::string& AGroupTitle, const std::shared_ptr<TStockItem>& AStockItem);
    void AddVolumeData(const std::string& AGroupTitle, const std::shared_ptr<TStockItem>& AStockItem);
    void AddMarketCapData(const std::string& AGroupTitle, const std::shared_ptr<TStockItem>& AStockItem,
                          uint64_t ASize);
    void AddThemeData(const std::string& AThemeId, const std::string& AThemeItemId,
                      const std::string& AThemeNameForDisp, double AValue, uint64_t ASize, int ARank);
    // Calls AIter for every group, in the groups' order, over a snapshot taken first (the walk may
    // change the data).
    void Iterate(const TIter& AIter) const;

    double MinValue() const { return FMinValue; }
    double MaxValue() const { return FMaxValue; }
    size_t GroupCount() const { return FDic.size(); }

  private:
    std::vector<TTreeMapChartItemData>& Group(const std::string& AGroupTitle);
    void Widen(double AValue);

    std::map<std::string, std::vector<TTreeMapChartItemData>> FDic;
    double FMinValue = 0;
    double FMaxValue = 0;
};

// A message the treemap page posted: its kind ("c") and its object ("d", empty when missing).
struct TTreeMapPageMessage {
    int Kind = 0;
    TJson D = TJson::object();
};

class TTreeMapChartForm : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kTreeMapPagePath = "/Varnok/treemap.html";
    static constexpr int kHideCoverMs = 400;
    static constexpr int kLoadPageMs = 250;

    explicit TTreeMapChartForm(QWidget* AParent);
    ~TTreeMapChartForm() override;

    // Takes the parameters; a showing chart comes to the front and keeps its events, any other makes
    // its first navigation, takes the events and shows.
    void ShowForm(const TTreeMapChartParams& AParams, TTreeMapChartTitleClickEvent ATitleClickEvent,
                  TTreeMapChartStockClickEvent AStockClickEvent);
    void ShowForm(TTreeMapChartType AChartType, const std::string& AChartId, const std::string& AChartTitle,
                  TTreeMapChartGroupType AChartGroupType, int AMaxCount, TTreeMapChartCallback ACallback,
                  TTreeMapChartTitleClickEvent ATitleClickEvent,
                  TTreeMapChartStockClickEvent AStockClickEvent);
    // Rebuilds the tree and hands it to the page, once the page is loaded; the owner calls it on its timer.
    void LoadChartData();
    // A new title for the chart (its header from the next load on, and what a header click reports).
    void SetChartTitle(const std::string& AChartTitle) { FParams.ChartTitle = AChartTitle; }

    // --- the pieces of a load, each on its own (tests and the benchmark)
    // Clears AData, lets the callback fill it and builds the page's tree (an array of one root).
    static TJson BuildChartTree(const TTreeMapChartParams& AParams, TTreeMapChartData& AData);
    static TJson TileObject(const TTreeMapChartItemData& AItem, const TTreeMapChartData& AData);
    // The size of a stock tile from the data's bounds and the stock's change rate (percent).
    static uint64_t StockSize(double AMinValue, double AMaxValue, double AChangeRate);
    // The script that hands the page the two texts, each as a JavaScript string literal.
    static std::string LoadDataScript(const std::string& ATreeText, const std::string& AOptionsText);
    // The page address of a chart id at ANow.
    static std::string PageURL(const std::string& AChartId, TDateTime ANow);
    // A page message: a JSON object text with "c"; none for anything else.
    static std::optional<TTreeMapPageMessage> ParsePageMessage(const std::string& AText);

    const TTreeMapChartParams& Params() const { return FParams; }
    const TTreeMapChartData& ChartData() const { return FChartData; }
    IPageHost* PageHost() const { return FHost.get(); }
    bool WebView2Enabled() const { return FWebView2Enabled; }
    bool WebView2PageLoaded() const { return FWebView2PageLoaded; }
    // The page has been given a tree with tiles since it last loaded: it shows the chart's data, and
    // what a later tree brings is a change of it.
    bool ShowsData() const { return FShowsData; }
    bool CoverVisible() const;
    const std::string& PageAddress() const { return FPageAddress; }
    // The last script handed to the page (empty before the first load).
    const std::string& LastScript() const { return FLastScript; }
    QPushButton* PopupCloseButton() const { return FPopupCloseButton; }

    // A message from the page, as the host hands it over.
    void WebMessageReceived(const std::string& AText);

  protected:
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

  private:
    void Navigate();
    void PageLoaded(bool AOk);
    void PlaceCover();
    void TileClicked(const TJson& ATile);

    TTreeMapChartParams FParams;
    TTreeMapChartData FChartData;
    bool FWebView2Init = false;
    bool FWebView2Enabled = false;
    bool FWebView2PageLoaded = false;
    bool FShowsData = false;
    TTreeMapChartTitleClickEvent FOnTitleClick;
    TTreeMapChartStockClickEvent FOnStockClick;
    std::string FPageAddress;
    std::string FLastScript;

    std::unique_ptr<IPageHost> FHost;
    QWidget* FCoverPanel = nullptr;
    QLabel* FActivityIndicator = nullptr;
    QWidget* FPopupClosePanel = nullptr;
    QPushButton* FPopupCloseButton = nullptr;
    QTimer FHideCoverTimer;
    QTimer FLoadPageTimer;
};

}  // namespace varnok
