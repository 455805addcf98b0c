/*
 * Passes a stock code to the chart row.
 */
#include "uikit/ChartForms.h"

#include "foundation/MyDebug.h"
#include "uikit/FormCatalogue.h"

namespace varnok {

void ShowChartForm(const std::string& AStockCode) {
    // Tests for the row, not for an opened window.
    if (FormCatalogue().Row(kShowChartFormAction)) {
        OpenCatalogueForm(kShowChartFormAction, AStockCode);
        return;
    }
    MyDebug().DebugOutput("ShowChartForm|%s", {AStockCode}, true);
}

}  // namespace varnok
