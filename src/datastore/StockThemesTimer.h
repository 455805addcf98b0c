#pragma once
// The ten-second recalculation of the theme tree on the main loop, for the market-data session core
// to own from its creation to its destruction. It goes by the program's clock, so a test drives it by
// moving a fake clock and calling Tick.

#include <memory>

namespace varnok {

class TScheduledEvent;

class TStockThemesCalcTimer {
  public:
    // Starts at once.
    TStockThemesCalcTimer();
    ~TStockThemesCalcTimer();
    TStockThemesCalcTimer(const TStockThemesCalcTimer&) = delete;
    TStockThemesCalcTimer& operator=(const TStockThemesCalcTimer&) = delete;

    // Looks at the clock now (the loop's timer does so by itself).
    void Tick();

  private:
    // StockThemesCore().ExecuteCalc; a failure is logged and the timer goes on.
    static void DoCalcStockThemesTimer();

    std::shared_ptr<TScheduledEvent> FEvent;
};

}  // namespace varnok
