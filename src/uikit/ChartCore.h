#pragma once
// The chart windows as the lower screens see them: the list screens open a stock's chart, walk the
// open chart windows and close their stock pickers through this hook. The chart layer installs its
// registry at start-up; until then a stand-in opens a stock's chart through the window catalogue's
// row kShowChartFormAction (keyed by stock code) and, while there is no such row, writes each
// request to the log.

#include <QWidget>
#include <functional>
#include <string>

#include "foundation/InstalledHook.h"
#include "foundation/JsonRW.h"

namespace varnok {

// The catalogue row of a stock's chart window, keyed by stock code.
inline constexpr const char* kShowChartFormAction = "acShowChartForm";

class IChartCore {
  public:
    virtual ~IChartCore() = default;
    // Shows the stock in the chart window activated last, or in a new one when none is open.
    virtual void ShowForm(const std::string& AStockCode) = 0;
    // Calls AProc for every open chart window.
    virtual void Iterate(const std::function<void(QWidget* AChartForm)>& AProc) = 0;
    // Lets every chart window close its stock picker popup.
    virtual void CheckCloseStockListForm() = 0;
    // Every chart window of the stock takes the day candles [[T, O, H, L, C, V, M], ...].
    virtual void UpdateChartJA(const std::string& /*AStockCode*/, const std::string& /*AStockName*/,
                               const TJson& /*ADayCandlesJA*/) {}
    // Every showing chart window of the stock takes the live day candle [T, O, H, L, C, V, M].
    virtual void CheckRealtimeChartJA(const std::string& /*AStockCode*/, const std::string& /*AStockName*/,
                                      const TJson& /*ADayCandleJA*/) {}
};

// Until the chart layer installs its registry, a stock's chart opens through the window catalogue;
// while the catalogue has no chart row the request goes to the log, so that a list screen's chart
// stepping can be followed there.
class TLoggingChartCore final : public IChartCore {
  public:
    static constexpr char kHookName[] = "chart core";
    void ShowForm(const std::string& AStockCode) override;
    void Iterate(const std::function<void(QWidget*)>&) override {}
    void CheckCloseStockListForm() override {}
};
using TChartCoreHook = THook<IChartCore, TLoggingChartCore>;

// The installed registry, or the logging stand-in.
IChartCore& ChartCore();
// Installs a registry (nullptr puts the stand-in back). The caller keeps it alive while installed.
void InstallChartCore(IChartCore* AChartCore);

}  // namespace varnok
