#pragma once
// The chart windows as the window tests see them: a catalogue row for kShowChartFormAction that records
// the stocks it is asked to show (and opens no window), and a count of the hub's requests that the
// chart windows close their stock pickers. Made in a case, it fills the current context's catalogue;
// the row lives on with the context and keeps its record alive.

#include <memory>
#include <string>
#include <vector>

#include "foundation/MessageManager.h"
#include "uikit/ChartForms.h"
#include "uikit/FormCatalogue.h"

namespace varnok::testkit {

class ChartRowRecorder {
  public:
    ChartRowRecorder() {
        TFormRow row{.Action = kShowChartFormAction, .Keyed = true};
        row.Open = [shown = FShown](const std::string& AKey, const TJson&) -> QWidget* {
            shown->push_back(AKey);
            return nullptr;
        };
        row.FormIfAny = [](const std::string&) -> QWidget* { return nullptr; };
        row.Holds = [](const QWidget*) { return false; };
        FormCatalogue().Add(std::move(row));
        FCloseSub = Subscribe<TMsgCloseStockListForms>(
            [this](const void*, const TMsgCloseStockListForms&) { ++CloseChecks; });
    }
    ChartRowRecorder(const ChartRowRecorder&) = delete;
    ChartRowRecorder& operator=(const ChartRowRecorder&) = delete;

  private:
    std::shared_ptr<std::vector<std::string>> FShown = std::make_shared<std::vector<std::string>>();
    TMessageSubscription FCloseSub;

  public:
    // The stock codes asked for, in order.
    std::vector<std::string>& Shown = *FShown;
    int CloseChecks = 0;
};

}  // namespace varnok::testkit
