#pragma once
// The frame every list screen shares: the search box filtering every grid of the screen, the item
// count refreshed by a timer, chart stepping (one row after the other opens its stock's chart), the
// connection status, the saved bounds and the diagnostic shortcuts. A screen sets the values below and
// puts its grids into the content area.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MessageManager.h"
#include "gridkit/StockListVST.h"

namespace varnok {

// The list windows' look: the font at 12 pixels on the background $00FAFAF9.
void SetFormLook(QWidget* AForm, const QString& AFontName);

struct TListScreenValues {
    std::string FormName;     // the window's name ("SPLogicForm")
    std::string GeometryKey;  // where its bounds are kept in the settings' "Forms" section
    QString Caption;
    QSize ClientSize;
    int MaxWidth = 620;
    int CountIntervalMs = 500;
    int IntervalMax = 100;  // the chart-stepping box, whole seconds from 1
    // A second status panel with a fixed notice (empty: the status is the bar's only text).
    QString Notice;
    // Showing the window tells every screen the connection's current state.
    bool SendConnectedOnShow = false;
    // The list's name in the titles of the diagnostic dump ("SPItems").
    std::string DumpName;
    // Chart stepping at the last row: stay there, or leave no row focused so that the next step
    // starts again at the first.
    bool WrapAtEnd = false;
    // The "종목수:" label with the count (screens without a count hide it).
    bool ShowCount = true;
    // The status bar shows the account server's link instead of the data server's: the screen's own
    // requests go there.
    bool StatusOfAccountServer = false;
    // The screen shows live prices: its status bar also says while the market link is down that they
    // are not live.
    bool ShowsLivePrices = true;
};

class TListScreenForm : public QWidget {
    Q_OBJECT
  public:
    TListScreenForm(TListScreenValues AValues, QWidget* AParent = nullptr);
    ~TListScreenForm() override;

    // Shows the window, or brings it to the front when it shows already.
    void ShowForm();
    // Closed and waiting to be freed: registries hand it out no more.
    bool IsClosing() const { return FClosing; }

    const TListScreenValues& Values() const { return FValues; }
    QLineEdit* SearchBox() const { return FSearchBox; }
    QLabel* CountLabel() const { return FCountLabel; }
    QSpinBox* IntervalBox() const { return FIntervalBox; }
    QToolButton* StartChartButton() const { return FStartButton; }
    QToolButton* StopChartButton() const { return FStopButton; }
    QWidget* TopPanel() const { return FTopPanel; }
    QTimer& ChartTimer() { return FChartTimer; }
    QTimer& CountTimer() { return FCountTimer; }
    QString StatusText() const { return FStatusLabel->text(); }
    QString NoticeText() const { return FNoticeLabel ? FNoticeLabel->text() : QString(); }
    QStatusBar* StatusBar() const { return FStatusBar; }
    QLabel* StatusLabel() const { return FStatusLabel; }
    QLabel* NoticeLabel() const { return FNoticeLabel; }
    // The action with that name ("acToggleVSTHeader"), null when none.
    QAction* Action(const QString& AName) const;

    // --- the frame's handlers
    void SearchBoxChange();
    void StartChartButtonClick();
    void StopChartButtonClick();
    void ChartTimerTimer();
    void VisibleNodeCountDisplayTimerTimer();
    virtual void TopPanelClick();
    virtual void SaveDebug();

  protected:
    // --- what a screen supplies
    // Every grid of the screen, the main one first.
    virtual std::vector<TStockListVST*> Grids() const = 0;
    // The grid of the tab in front.
    virtual TStockListVST* ActiveGrid() const = 0;
    // Items of the data set behind the tab in front; -1 when that tab has no grid.
    virtual int ActiveItemCount() const = 0;
    // Each item of the main list as (stock code, JSON text), for the diagnostic dump.
    virtual void IterateDumpItems(
        const std::function<void(const std::string&, const std::string&)>& AProc) const = 0;
    virtual void TestAction() {}
    // The screens' test tick: a made-up tick for "005930" (when the master has it) with a random
    // volume, so that its volume cell flashes.
    static void FeedTestTick();
    // Ctrl+F2: the diagnostic columns of the main grid (a screen may take all its grids).
    virtual void ToggleDebugHeaderAction();
    virtual void ToggleFilteredNodesAction() {}
    // "새로고침" (no shortcut unless the screen gives it one).
    virtual void RefreshAction() {}

    // Frame parts for the screen's constructor.
    QVBoxLayout* ContentLayout() const { return FContentLayout; }
    // Finishes the creation once the grids exist: count, status, subscription.
    void FinishCreate();
    // The row callback of a main grid: a manual choice stops the stepping, any other opens the chart.
    void RowChosen(const std::shared_ptr<TStockItem>& AStockItem, bool AIsManual);
    // Saves the bounds and the settings file; called by the screen's destructor before its grids go.
    void SaveBounds();
    // Screens that keep one geometry per subject: the key the bounds are saved under from now on, and
    // the bounds stored under it put on the window.
    void SetGeometryKey(const std::string& AKey) { FValues.GeometryKey = AKey; }
    void LoadBounds();
    // The test tick of the screens' Ctrl+F1: a made-up volume for the stock, so that its cell flashes.
    static void SendTestTick(const std::string& AStockCode);

    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

    // An action of the window (shortcut within the window), its handler logged under its name.
    QAction* AddAction(const QString& AName, const QString& ACaption, const QKeySequence& AShortcut,
                       std::function<void()> AProc);
    void closeEvent(QCloseEvent* AEvent) override;

  private:
    // The status text from the connection face (the same in every window of the same server).
    void ShowConnected();

    TListScreenValues FValues;
    QWidget* FTopPanel = nullptr;
    QLineEdit* FSearchBox = nullptr;
    QLabel* FCountLabel = nullptr;
    QSpinBox* FIntervalBox = nullptr;
    QToolButton* FStartButton = nullptr;
    QToolButton* FStopButton = nullptr;
    QVBoxLayout* FContentLayout = nullptr;
    QStatusBar* FStatusBar = nullptr;
    QLabel* FStatusLabel = nullptr;
    QLabel* FNoticeLabel = nullptr;
    QTimer FCountTimer;
    QTimer FChartTimer;
    std::vector<QAction*> FActions;
    TMessageSubscription FConnectedSub;
    TMessageSubscription FMarketLinkSub;
    bool FBoundsSaved = false;
    bool FClosing = false;
};

}  // namespace varnok
