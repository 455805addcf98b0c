#pragma once
// "종목 키워드 검색": finds stocks by a keyword through the account server and shows them with their
// live change rate; a row shows its chart, and the stepping walks the rows one chart after another.
// Beside it the searches that the servers report ("실시간 검색 키워드") can be shown again. Up to five
// windows, each taking only the answers to its own searches.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "foundation/EventBus.h"
#include "foundation/MessageManager.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QTimer;

namespace varnok {

class TSearchStockVST;
class TSearchKeywordHistoryVST;
class TFormCatalogue;
struct TSearchStockResp;
struct TSelectStockDetailsResp;
struct TSearchKeywordHistoryData;

class TSearchStockKeywordForm : public QWidget {
  public:
    static constexpr int kMaxFormCount = 5;

    // What the windows need of the sessions; tests put their own in.
    struct TServices {
        std::function<std::string()> UserId;
        // The link of the account server, which answers the searches: the status bar shows it.
        std::function<bool()> IsAccountServerConnected;
        // The market-data broker's link: the found stocks' prices are live while it is up.
        std::function<bool()> IsMarketLinkConnected;
        // Gives whether the search went out: with the link down it does not, and the window says so.
        std::function<bool(const std::string& AUserId, const std::string& AFormId, const std::string& AText)>
            SendSearchStock;
        std::function<void(const std::string& AStockCode)> ShowChart;
    };
    // Empty members take the live sessions and the chart windows.
    static void SetServices(TServices AServices);

    // A new window when fewer than five are open; otherwise a box and nothing.
    static TSearchStockKeywordForm* NewForm();
    static TSearchStockKeywordForm* ShowNewForm();
    static int FormCount();
    // Makes what the windows use to their end before the first, so that it ends after them.
    static void PrepareContext();
    // The window opened last of those showing; null when none shows.
    static TSearchStockKeywordForm* NewestFormIfAny();

    ~TSearchStockKeywordForm() override;

    void ShowForm();
    // Sends the box's keyword (trimmed): nothing for an empty one, a box for one shorter than two, and
    // a box when the account server cannot be reached (the keyword stays in the box).
    void Search();
    // One step of the chart stepping: the next row's chart.
    void StepChart();
    void StartChartStepping();
    void StopChartStepping();
    bool IsChartStepping() const;

    const std::string& FormId() const { return FFormId; }
    const std::string& LastSearchText() const { return FLastSearchText; }
    QComboBox* SearchComboBox() const { return FSearchComboBox; }
    QSpinBox* IntervalBox() const { return FIntervalBox; }
    QTimer* ChartTimer() const { return FChartTimer; }
    QStatusBar* StatusBar() const { return FStatusBar; }
    QWidget* HistoryPanel() const { return FHistoryPanel; }
    QSplitter* MainSplitter() const { return FMainSplitter; }
    // Ctrl+F2 lifts the width limit; Ctrl+T shows or hides the searchers' ids (administrators only).
    QAction* ToggleVSTHeaderAction() const { return FToggleVSTHeaderAction; }
    QAction* ToggleUserIdColumnAction() const { return FToggleUserIdColumnAction; }
    // Where the window's bounds and its history panel's width are kept in the settings.
    std::string BoundsKey() const { return "_" + FFormId; }
    std::string HistoryWidthKey() const;
    // Writes the bounds, the history panel's width and the settings file.
    void SaveLayout();
    TSearchStockVST* VST() const { return FVST.get(); }
    TSearchKeywordHistoryVST* HistoryVST() const { return FSearchKeywordHistoryVST.get(); }

  protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

  private:
    explicit TSearchStockKeywordForm(const std::string& AFormId);
    void OnSearchStockResp(const TSearchStockResp& AResp);
    void OnHistoryClick(const TSearchKeywordHistoryData& AData);
    void OnSelectStockDetailsResp(const TSelectStockDetailsResp& AResp);
    void RestoreLayout();
    void QueueSaveLayout();
    void KeepSearchText(const QString& AText);
    void UpdateStatus();

    bool FDisableEvent = true;
    bool FSearchQueued = false;
    bool FSaveQueued = false;
    bool FShown = false;  // only a window that was on screen has bounds worth keeping
    std::string FLastSearchText;
    std::string FFormId;
    QComboBox* FSearchComboBox = nullptr;
    QPushButton* FSearchButton = nullptr;
    QPushButton* FPlayButton = nullptr;
    QPushButton* FStopButton = nullptr;
    QSpinBox* FIntervalBox = nullptr;
    QLabel* FVisibleNodeCountLabel = nullptr;
    QSplitter* FMainSplitter = nullptr;
    QWidget* FHistoryPanel = nullptr;
    QAction* FToggleVSTHeaderAction = nullptr;
    QAction* FToggleUserIdColumnAction = nullptr;
    QStatusBar* FStatusBar = nullptr;
    QTimer* FVisibleNodeCountDisplayTimer = nullptr;
    QTimer* FChartTimer = nullptr;
    std::unique_ptr<TSearchStockVST> FVST;
    std::unique_ptr<TSearchKeywordHistoryVST> FSearchKeywordHistoryVST;
    TEventSubscription FRespSubscription;
    TEventSubscription FDetailsSubscription;
    TMessageSubscription FConnectedSubscription;
    TMessageSubscription FMarketLinkSubscription;
};

// The catalogue row of the main bar's "종목 키워드 검색" (Shift+F10).
void AddSearchStockRows(TFormCatalogue& ACatalogue);

}  // namespace varnok
