#pragma once
// "수급포착": the supply/demand signals and the three top supply/demand lists on four tabs.

#include <QTabWidget>
#include <memory>

#include "gridkit/ListScreenForm.h"
#include "listscreens/SPLogicVST.h"
#include "listscreens/TopSPVST.h"

namespace varnok {

class TSPLogicForm : public TListScreenForm {
    Q_OBJECT
  public:
    explicit TSPLogicForm(QWidget* AParent = nullptr);
    ~TSPLogicForm() override;

    TSPLogicVST* SPLogicVST() const { return FVST.get(); }
    TTopSPVST* TopSPFKVST() const { return FTopSPFKVST.get(); }
    TTopSPVST* TopSPFVST() const { return FTopSPFVST.get(); }
    TTopSPVST* TopSPKVST() const { return FTopSPKVST.get(); }
    QTabWidget* PageControl() const { return FPages; }

  protected:
    std::vector<TStockListVST*> Grids() const override;
    TStockListVST* ActiveGrid() const override;
    int ActiveItemCount() const override;
    void IterateDumpItems(
        const std::function<void(const std::string&, const std::string&)>& AProc) const override;
    void TestAction() override;

  private:
    QTabWidget* FPages = nullptr;
    std::unique_ptr<TSPLogicVST> FVST;
    std::unique_ptr<TTopSPVST> FTopSPFKVST, FTopSPFVST, FTopSPKVST;
};

// The one "수급포착" window, created on first use (freed when closed).
TSPLogicForm* SPLogicForm();
// The window when it exists, without creating one.
TSPLogicForm* SPLogicFormIfAny();
// Frees the window at program end.
void FreeSPLogicForm();

}  // namespace varnok
