/*
 * Opens a stock's chart through the catalogue until a registry is installed, and logs the request
 * when the catalogue gives back no window.
 */
#include "uikit/ChartCore.h"

#include "foundation/MyDebug.h"
#include "uikit/FormCatalogue.h"

namespace varnok {

void TLoggingChartCore::ShowForm(const std::string& AStockCode) {
    if (OpenCatalogueForm(kShowChartFormAction, AStockCode)) return;
    MyDebug().DebugOutput("ChartCore.ShowForm|%s", {AStockCode}, true);
}

IChartCore& ChartCore() {
    return TChartCoreHook::Get();
}

void InstallChartCore(IChartCore* AChartCore) {
    TChartCoreHook::Install(AChartCore);
}

}  // namespace varnok
