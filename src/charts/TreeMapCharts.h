#pragma once
// The market board ("증시전광판"): a dark window meant for full-screen display that tiles eight treemap
// charts in a 4 x 2 grid and reloads them every two seconds. Boards A and B differ in their first two
// charts. A chart's header shows that chart enlarged over the board; a stock tile opens the stock's
// chart. Before the market opens the board covers itself with a countdown to the opening time.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "charts/TreeMapChart.h"
#include "foundation/Core.h"
#include "foundation/MessageManager.h"
#include "foundation/ProtocolMessages.h"
#include "uikit/FormHolders.h"
#include "uikit/WindowSight.h"

class QAction;
class QLabel;
class QPushButton;

namespace varnok {

class TFormCatalogue;

enum class TTreeMapChartsType { tmTypeA, tmTypeB };

class TTreeMapChartsForm : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kAutoChartDataLoadMs = 2000;
    static constexpr int kCountDownMs = 1000;
    static constexpr int kFullScreenToggleMs = 1000;
    static constexpr int kPopupStockCount = 30;
    static constexpr int kPopupThemeCount = 14;

    TTreeMapChartsForm(QWidget* AOwner, TTreeMapChartsType ATreeMapChartsType);
    // The keyed window holder's form: "B" makes board B, any other key board A.
    TTreeMapChartsForm(QWidget* AOwner, const std::string& AKey);
    ~TTreeMapChartsForm() override;

    // Brings a showing board to the front, shows any other.
    void ShowForm();
    void ShowForKey(const std::string&) { ShowForm(); }

    // --- the charts' callbacks: each fills D with at most N entries (see the stop rule in the .cpp)
    static void GetSPCallback(TTreeMapChartData& D, int N);
    static void GetVPCallback(TTreeMapChartData& D, int N);
    static void GetCRRankCallback(TTreeMapChartData& D, int N);
    static void GetVolRankCallback(TTreeMapChartData& D, int N);
    static void GetMarketCapKospiCallback(TTreeMapChartData& D, int N);
    static void GetMarketCapKosdaqCallback(TTreeMapChartData& D, int N);
    static void GetThemeCallback(const std::string& AThemesId, TTreeMapChartData& D, int N);
    // A theme's name on its tile: every "(" starts a new line when the name holds both "(" and ")".
    static std::string ThemeNameForDisp(const std::string& AThemeId);

    // The enlarged view of the chart titled ATitle; the same title again closes it.
    void ShowPopupChart(const std::string& ATitle);
    void ClosePopupChart();
    void ToggleFullScreen();
    void ForceNormalScreen();
    void ShowCountDown(const std::string& AMessage, unsigned ASeconds, TDateTime ADate);
    void HideCountDown();

    TTreeMapChartsType TreeMapChartsType() const { return FTreeMapChartsType; }
    const std::vector<TTreeMapChartForm*>& Charts() const { return FFormList; }
    const std::map<std::string, TTreeMapChartParams>& ChartTitleParams() const { return FChartTitleParamDic; }
    TTreeMapChartForm* PopupChart() const { return FPopupChartForm.IfAny(); }
    bool PopupVisible() const;
    bool CountDownVisible() const;
    bool GridTranslucent() const { return FGridTranslucent; }
    unsigned CountdownSecs() const { return FCountdownSecs; }
    QWidget* ChartGrid() const { return FChartFormGridPanel; }
    QWidget* PopupBasePanel() const { return FPopupBasePanel; }
    QPushButton* PopupCloseButton() const { return FPopupCloseButton; }
    QPushButton* CountDownCloseButton() const { return FCountDownCloseButton; }
    QLabel* HourLabel() const { return FHourLabel; }
    QLabel* MinuteLabel() const { return FMinuteLabel; }
    QLabel* SecondLabel() const { return FSecondLabel; }
    QLabel* DateLabel() const { return FDateLabel; }
    QLabel* MessageLabel() const { return FMessageLabel; }
    bool AutoLoadActive() const { return FAutoChartDataLoadTimer.isActive(); }
    // A round of trees came while the board was out of the user's sight and waits for its return (the
    // charts that showed no data yet took theirs).
    bool ChartsHeld() const { return FChartsHeld; }
    QAction* ToggleFullScreenAction() const { return FToggleFullScreenAction; }
    // Every chart's LoadChartData, then the enlarged chart's (the board's 2 s tick).
    void LoadAllCharts();

  protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  private:
    void BuildLayout();
    void CreateActions();
    void AddChartForm(TTreeMapChartType AChartType, const std::string& AChartId,
                      const std::string& AChartTitle, int AMaxCount, TTreeMapChartCallback ACallback);
    void AddCharts();
    // The theme charts take their groups' names (the id while a group has none yet).
    void RetitleThemeCharts();
    void ApplyFullScreen(bool AOn);
    void SetGridTranslucent(bool AOn);
    void DisplayCountDown();
    void PlacePanels();
    void MarketTimeTypeReceived(const TMsgMarketTimeType& AMessage);
    std::string FormName() const;
    std::string TypeSuffix() const;

    std::vector<TTreeMapChartForm*> FFormList;
    std::map<std::string, TTreeMapChartParams> FChartTitleParamDic;
    bool FDisableEvents = false;
    TDateTime FLastCheTimeStamp = 0;
    TDateTime FLastFullScreenTime = 0;
    TFormSlot<TTreeMapChartForm> FPopupChartForm;
    unsigned FCountdownSecs = 0;
    TTreeMapChartsType FTreeMapChartsType;
    bool FGridTranslucent = false;

    QWidget* FChartFormGridPanel = nullptr;
    QWidget* FDimPanel = nullptr;
    QWidget* FPopupBasePanel = nullptr;
    QWidget* FPopupClosePanel = nullptr;
    QPushButton* FPopupCloseButton = nullptr;
    QWidget* FCountDownPanel = nullptr;
    QLabel* FDateLabel = nullptr;
    QPushButton* FCountDownCloseButton = nullptr;
    QLabel* FMessageLabel = nullptr;
    QLabel* FHourLabel = nullptr;
    QLabel* FMinuteLabel = nullptr;
    QLabel* FSecondLabel = nullptr;
    QAction* FToggleFullScreenAction = nullptr;
    QTimer FAutoChartDataLoadTimer;
    QTimer FCountDownTimer;
    std::vector<TMessageSubscription> FSubscriptions;
    // The trees are built and sent while the user can see the board, and out of sight only to a chart
    // that shows no data yet; a round missed meanwhile sends them all as it comes back into sight.
    std::unique_ptr<TWindowSight> FSight;
    bool FChartsHeld = false;
};

// The catalogue rows of the two boards ("acShowTreeMapChartA", "acShowTreeMapChartB").
void AddTreeMapChartsRows(TFormCatalogue& ACatalogue);

}  // namespace varnok
