#pragma once
// The five grids of the order screen over the current broker session, in a window of their own: the
// order book and the ticks of one stock, the unfilled orders, the holdings and today's orders. The
// order screen places these grids for the user; this window shows them without it, for tests and for
// whoever works on the grids.

#include <QWidget>
#include <memory>
#include <string>

#include "trading/CheVST.h"
#include "trading/HogaVST.h"
#include "trading/JangoVST.h"
#include "trading/MicheVST.h"
#include "trading/TodayTradeVST.h"

namespace varnok {

class TTradingGridsForm : public QWidget {
  public:
    static constexpr int kHogaLevels = 10;
    static constexpr unsigned kTickRows = 24;

    explicit TTradingGridsForm(QWidget* AParent = nullptr);
    ~TTradingGridsForm() override;

    // Shows the stock in the order book and the ticks, asking the session for its quote and its
    // real-time book and ticks.
    void SetItemCode(const std::string& AItemCode);
    const std::string& ItemCode() const { return FItemCode; }

    THogaVST& Hoga() { return *FHoga; }
    TCheVST& Che() { return *FChe; }
    TCustomMicheVST& Miche() { return *FMiche; }
    TCustomJangoVST& Jango() { return *FJango; }
    TCustomTodayTradeVST& TodayTrade() { return *FTodayTrade; }
    TVirtualStringTree* HogaTree() const { return FHogaTree; }
    TVirtualStringTree* MicheTree() const { return FMicheTree; }
    TVirtualStringTree* JangoTree() const { return FJangoTree; }
    TVirtualStringTree* TodayTradeTree() const { return FTodayTradeTree; }

  private:
    std::string FItemCode;
    TVirtualStringTree* FHogaTree = nullptr;
    TVirtualStringTree* FCheTree = nullptr;
    TVirtualStringTree* FMicheTree = nullptr;
    TVirtualStringTree* FJangoTree = nullptr;
    TVirtualStringTree* FTodayTradeTree = nullptr;
    std::unique_ptr<THogaVST> FHoga;
    std::unique_ptr<TCheVST> FChe;
    std::unique_ptr<TCustomMicheVST> FMiche;
    std::unique_ptr<TCustomJangoVST> FJango;
    std::unique_ptr<TCustomTodayTradeVST> FTodayTrade;
};

}  // namespace varnok
