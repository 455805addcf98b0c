#pragma once
// The result grid of the keyword stock search: one row per stock the account server found, shown with
// the standard stock-row columns (name and change rate in sight), and the chart stepping that walks the
// rows one after another.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gridkit/StockListVST.h"

namespace varnok {

// A designed grid for the search results: the standard columns, only the name and the change rate shown.
TVirtualStringTree* NewSearchStockTree(QWidget* AParent = nullptr);

class TSearchStockVST : public TStockListVST {
  public:
    // The stock of the clicked or focused row, and whether the user clicked (or pressed Enter or Space).
    using TSearchStockVSTClick =
        std::function<void(const std::shared_ptr<TStockItem>& AStockItem, bool AIsManual)>;

    explicit TSearchStockVST(TVirtualStringTree* AVST);
    ~TSearchStockVST() override;

    // The rows become these stocks: rows of codes still there stay (without highlight), new ones are
    // added, the others go; codes the stock master does not know are left out.
    void LoadData(const std::vector<std::string>& AArrays);
    void AddOrUpdate(const std::string& AStockCode, bool AUpdateHighlightTimeStamp);

    // The stock of the focused row; null without one.
    std::shared_ptr<TStockItem> FocusedItem() const;
    // Focuses the next shown row after the focused one (the first without one); false at the end.
    bool StepFocus();

    void SetOnClick(TSearchStockVSTClick AValue) { FOnClick = std::move(AValue); }
    void SetOnDblClick(TSearchStockVSTClick AValue) { FOnDblClick = std::move(AValue); }

  protected:
    void DoRowClick(PVirtualNode ANode, bool AIsManual) override;
    bool KeepsItems() const override { return false; }
    bool GreyWarnedNames() const override { return true; }

  private:
    TSearchStockVSTClick FOnClick;
    TSearchStockVSTClick FOnDblClick;
};

}  // namespace varnok
