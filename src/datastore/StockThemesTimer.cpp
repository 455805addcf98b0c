/*
 * Ties a scheduled event to the theme calculation: the constructor sets schedule and handler
 * before it runs the event, Tick forwards to that event, and the destructor stops it. Standard and
 * other exceptions from the calculation both end in the handler.
 */
#include "datastore/StockThemesTimer.h"

#include <exception>

#include "datastore/StockThemes.h"
#include "foundation/MyDebug.h"
#include "foundation/Schedulers.h"

namespace varnok {

TStockThemesCalcTimer::TStockThemesCalcTimer()
    : FEvent(std::make_shared<TScheduledEvent>("StockThemesCalc")) {
    FEvent->SetSchedule("*/10");  // every tenth second
    FEvent->SetOnScheduleEvent([](TScheduledEvent&) { DoCalcStockThemesTimer(); });
    FEvent->Run();
}

TStockThemesCalcTimer::~TStockThemesCalcTimer() {
    FEvent->Stop();
}

void TStockThemesCalcTimer::Tick() {
    FEvent->Tick();
}

void TStockThemesCalcTimer::DoCalcStockThemesTimer() {
    // Declared outside the try so that both handlers share the log calls below; success returns
    // before them.
    std::string failure;
    try {
        StockThemesCore().ExecuteCalc();
        return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    MyDebug().DebugOutput("TClientCore.DoCalcStockThemesTimer|%s", {failure}, false, true, "오류찾기");
    LogException("TStockThemesCalcTimer.DoCalcStockThemesTimer", failure);
}

}  // namespace varnok
