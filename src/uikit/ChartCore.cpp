#include "uikit/ChartCore.h"

#include "foundation/MyDebug.h"
#include "uikit/FormCatalogue.h"

namespace varnok {

namespace {

// Until the chart layer installs its registry, a stock's chart opens through the window catalogue;
// while the catalogue has no chart row the request goes to the log, so that a list screen's chart
// stepping can be followed there.
class TLoggingChartCore final : public IChartCore {
  public:
    void ShowForm(const std::string& AStockCode) override {
        if (OpenCatalogueForm(kShowChartFormAction, AStockCode)) return;
        MyDebug().DebugOutput("ChartCore.ShowForm|%s", {AStockCode}, true);
    }
    void Iterate(const std::function<void(QWidget*)>&) override {}
    void CheckCloseStockListForm() override {}
};

IChartCore* GInstalled = nullptr;

}  // namespace

IChartCore& ChartCore() {
    static TLoggingChartCore standIn;
    return GInstalled ? *GInstalled : standIn;
}

void InstallChartCore(IChartCore* AChartCore) {
    GInstalled = AChartCore;
}

}  // namespace varnok
