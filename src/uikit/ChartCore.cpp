#include "uikit/ChartCore.h"

#include "foundation/MyDebug.h"

namespace varnok {

namespace {

// No chart window exists yet: the request goes to the log, so that a list screen's chart stepping can
// be followed there.
class TLoggingChartCore final : public IChartCore {
  public:
    void ShowForm(const std::string& AStockCode) override {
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
