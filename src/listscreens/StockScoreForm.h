#pragma once
// "종목점수": the four score lists on four tabs ("종합", "급상승", "수급", "차트").

#include <QPointer>
#include <QTabWidget>
#include <memory>

#include "gridkit/ListScreenForm.h"
#include "listscreens/StockScoreVST.h"

namespace varnok {

class TStockScoreForm : public TListScreenForm {
    Q_OBJECT
  public:
    // Makes what the window uses to its end before the window's holder.
    static void PrepareContext();
    explicit TStockScoreForm(QWidget* AParent = nullptr);
    ~TStockScoreForm() override;

    TStockScoreVST* TotalVST() const { return FTotalVST.get(); }
    TStockScoreVST* ChartVST() const { return FChartVST.get(); }
    TStockScoreVST* SPVST() const { return FSPVST.get(); }
    TStockScoreVST* ChangeVST() const { return FChangeVST.get(); }
    QTabWidget* PageControl() const { return FPages; }

  protected:
    std::vector<TStockListVST*> Grids() const override;
    TStockListVST* ActiveGrid() const override;
    int ActiveItemCount() const override;
    void IterateDumpItems(const std::function<void(const std::string&, const std::string&)>&) const override {
    }
    void ToggleDebugHeaderAction() override;
    void ToggleFilteredNodesAction() override;

  private:
    // The grids in tab order.
    std::vector<TStockScoreVST*> TabGrids() const;

    QTabWidget* FPages = nullptr;
    std::unique_ptr<TStockScoreVST> FTotalVST, FChartVST, FSPVST, FChangeVST;
};

// The one "종목점수" window, created on first use (freed when closed; a closing window is never given).
TStockScoreForm* StockScoreForm();
// The window when it exists and is not closing, without creating one.
TStockScoreForm* StockScoreFormIfAny();

}  // namespace varnok
