#pragma once
// The stock chart windows' manager: four windows for the whole run, which of them shows a stock, and
// the data requests of the windows gathered so that a stock is asked for once per short interval.
// Every window that charts a stock goes through it (the catalogue row kShowChartFormAction, filled by
// AddChartRows).

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/Core.h"

namespace varnok {

class TChartForm;
class TFormCatalogue;

class TChartCore {
  public:
    using TIter = std::function<void(TChartForm* AForm)>;

    static constexpr int kMaxChartFormCount = 4;
    static constexpr int kReqIntervalMs = 10;
    // The data lists asked for each requested stock after its day candles, with their extra values, in
    // the order sent: daily supply/demand, yearly and quarterly results, supply/demand details, extra
    // chart values, executives, major shareholders.
    static constexpr int kDataItemRequests[7][2] = {{16, 20}, {39, 4},  {40, 5}, {100, 0},
                                                    {102, 0}, {142, 0}, {144, 0}};

    // AMakeForms: the four windows are made once the main loop runs (a test may add its own instead).
    explicit TChartCore(bool AMakeForms = true);
    ~TChartCore();
    TChartCore(const TChartCore&) = delete;
    TChartCore& operator=(const TChartCore&) = delete;

    // Shows the stock in the most recently activated showing window, else in the first hidden one.
    // A hidden window shows itself when the stock's day candles arrive.
    void ShowForm(const std::string& AStockCode);
    // Shows the stock in the first hidden window; with every window showing, tells the user no more
    // charts can open and changes nothing.
    void ShowNewForm(const std::string& AStockCode);
    bool IsNewChartFormAvailable() const;
    // The showing window activated last; null when none shows.
    TChartForm* GetLastActivatedChartForm() const;

    // Every window, showing or not, in creation order.
    void Iterate(const TIter& AIter) const;
    int Count() const;
    // Makes the four windows now when the main loop has not made them yet (a first request from the
    // catalogue is not lost).
    void EnsureForms();
    // A window made elsewhere (not owned); the manager's own are added when made.
    void AddForm(TChartForm* AForm);
    void RemoveForm(TChartForm* AForm);
    // The catalogue's row: shows the stock (the windows made first when the main loop has not made
    // them) and gives the window that shows it, null when none does; the showing window of the stock,
    // null when none; whether the window is one of the pool's.
    TChartForm* OpenFor(const std::string& AStockCode);
    TChartForm* ShowingFormIfAny(const std::string& AStockCode) const;
    bool Holds(const QWidget* AForm) const;
    void CheckCloseStockListForm();
    void CloseForms();

    // Records the code (when not empty) for the next batch and starts the batch timer.
    void CheckRequests(const std::string& AReqStockCode);
    bool RequestsPending() const { return FReqTimer.isActive(); }
    bool IsDestroying() const { return FIsDestroying; }

  private:
    void MakeForms();
    void InternalCheckRequests();
    std::vector<TChartForm*> Forms() const;

    bool FIsDestroying = false;
    bool FFormsMade = false;
    std::vector<QPointer<TChartForm>> FList;
    std::vector<QPointer<TChartForm>> FOwned;
    std::map<std::string, TDateTime> FReqDic;
    QTimer FReqTimer;
    QObject FGuard;
};

// The current context's manager, made on first use.
TChartCore& ChartCore();

// Adds the chart row (kShowChartFormAction, keyed by stock code) and the market boards' rows to the
// catalogue.
void AddChartRows(TFormCatalogue& ACatalogue);

}  // namespace varnok
