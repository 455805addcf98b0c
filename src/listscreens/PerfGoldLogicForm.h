#pragma once
// "실적포착": the earnings signals (150) and the earnings turnarounds (152) on two tabs.

#include <QTabWidget>
#include <memory>

#include "gridkit/ListScreenForm.h"
#include "listscreens/PerfLogicVST.h"

namespace varnok {

class TPerfGoldLogicForm : public TListScreenForm {
    Q_OBJECT
  public:
    explicit TPerfGoldLogicForm(QWidget* AParent = nullptr);
    ~TPerfGoldLogicForm() override;

    TPerfGoldLogicVST* PFVST() const { return FPFVST.get(); }
    TPFTurnAroundLogicVST* PFTAVST() const { return FPFTAVST.get(); }
    QTabWidget* PageControl() const { return FPages; }

  protected:
    std::vector<TStockListVST*> Grids() const override;
    TStockListVST* ActiveGrid() const override;
    // The rows the active tab's grid shows after its last filter pass.
    int ActiveItemCount() const override;
    void IterateDumpItems(
        const std::function<void(const std::string&, const std::string&)>& AProc) const override;
    void TestAction() override;
    // Ctrl+F2: the diagnostic columns of the active tab's grid.
    void ToggleDebugHeaderAction() override;

  private:
    QTabWidget* FPages = nullptr;
    std::unique_ptr<TPerfGoldLogicVST> FPFVST;
    std::unique_ptr<TPFTurnAroundLogicVST> FPFTAVST;
};

// The one "실적포착" window (saved window set name "PerfGoldLogicForm"), created on first use and
// freed when closed; ShowForm shows it or brings it to the front.
TPerfGoldLogicForm* PerfGoldLogicForm();
// The window when it exists, without creating one.
TPerfGoldLogicForm* PerfGoldLogicFormIfAny();
// Frees the window at program end.
void FreePerfGoldLogicForm();

}  // namespace varnok
