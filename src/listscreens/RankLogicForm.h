#pragma once
// "TOP 100": four server top-100 lists on four tabs, the largest rises (14), volumes (15), declines
// (140) and operating margins (154), each row a live stock.

#include <QTabWidget>
#include <memory>

#include "gridkit/ListScreenForm.h"
#include "itemlists/MarketFactRecords.h"
#include "listscreens/CustomStockVST.h"
#include "listscreens/CustomVST.h"
#include "listscreens/RankLogicVST.h"

namespace varnok {

using TTopBizProfitsVST = TCustomVST<TTopBizProfitsData>;

// The columns the margin tab adds after the ranking layout.
namespace bizcol {
inline constexpr int BizProfit = 36, Period = 37, Margin = 38;
}

class TRankLogicForm : public TListScreenForm {
    Q_OBJECT
  public:
    explicit TRankLogicForm(QWidget* AParent = nullptr);
    ~TRankLogicForm() override;

    TCRRankLogicVST* CRVST() const { return FCRVST.get(); }
    TVolRankLogicVST* VolVST() const { return FVolVST.get(); }
    TCustomStockVST* TopDeclineStockVST() const { return FTopDeclineStockVST.get(); }
    TTopBizProfitsVST* TopBizProfitsVST() const { return FTopBizProfitsVST.get(); }
    QTabWidget* PageControl() const { return FPages; }

    // Panel 1 takes what the notice of panel 2 leaves.
    void StatusBarResize();
    // Nothing on this screen.
    void TopPanelClick() override {}
    // "CRRankItems" and, on the first two tabs, the ranking with the items that have no row.
    void SaveDebug() override;

  protected:
    std::vector<TStockListVST*> Grids() const override;
    TStockListVST* ActiveGrid() const override;
    int ActiveItemCount() const override;
    void IterateDumpItems(const std::function<void(const std::string&, const std::string&)>&) const override {
    }
    void ToggleDebugHeaderAction() override;
    void ToggleFilteredNodesAction() override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  private:
    // The row callback of every tab: a manual choice stops the stepping, a focus change opens the chart.
    void RowClick(const std::shared_ptr<TStockItem>& AStockItem, bool AIsManual);

    QTabWidget* FPages = nullptr;
    std::unique_ptr<TCRRankLogicVST> FCRVST;
    std::unique_ptr<TVolRankLogicVST> FVolVST;
    std::unique_ptr<TCustomStockVST> FTopDeclineStockVST;
    std::unique_ptr<TTopBizProfitsVST> FTopBizProfitsVST;
};

// The one "TOP 100" window, created on first use (freed when closed).
TRankLogicForm* RankLogicForm();
// The window when it exists, without creating one.
TRankLogicForm* RankLogicFormIfAny();
// Frees the window at program end.
void FreeRankLogicForm();

}  // namespace varnok
