/*
 * Declares the form that shows the chart-capture list in a single grid, so the base class gets the
 * same object from Grids and ActiveGrid.
 */
#pragma once
// "차트포착": the chart-capture signals.

#include <memory>

#include "gridkit/ListScreenForm.h"
#include "listscreens/VPLogicVST.h"

namespace varnok {

class TVPLogicForm : public TListScreenForm {
    Q_OBJECT
  public:
    explicit TVPLogicForm(QWidget* AParent = nullptr);
    ~TVPLogicForm() override;

    TVPLogicVST* VPLogicVST() const { return FVST.get(); }
    TVirtualStringTree* Tree() const { return FTree; }

  protected:
    std::vector<TStockListVST*> Grids() const override { return {FVST.get()}; }
    TStockListVST* ActiveGrid() const override { return FVST.get(); }
    int ActiveItemCount() const override;
    void IterateDumpItems(
        const std::function<void(const std::string&, const std::string&)>& AProc) const override;
    void ToggleFilteredNodesAction() override;

  private:
    TVirtualStringTree* FTree = nullptr;
    // Works on FTree without owning it. The destructor resets it while the tree, a child widget of
    // the form, still exists.
    std::unique_ptr<TVPLogicVST> FVST;
};

TVPLogicForm* VPLogicForm();
TVPLogicForm* VPLogicFormIfAny();
void FreeVPLogicForm();

}  // namespace varnok
