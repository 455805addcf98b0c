#pragma once
// "실시간 VI": the day's volatility interruptions as the server reports them.

#include <memory>

#include "gridkit/ListScreenForm.h"
#include "listscreens/RealtimeVIVST.h"

namespace varnok {

class TRealtimeVIForm : public TListScreenForm {
    Q_OBJECT
  public:
    explicit TRealtimeVIForm(QWidget* AParent = nullptr);
    ~TRealtimeVIForm() override;

    TRealtimeVIVST* RealtimeVIVST() const { return FVST.get(); }
    TVirtualStringTree* Tree() const { return FTree; }
    // "VPItems": the VI list, the grid's rows, then the interruptions that have no row.
    void SaveDebug() override;

    static void PrepareContext();

  protected:
    std::vector<TStockListVST*> Grids() const override { return {FVST.get()}; }
    TStockListVST* ActiveGrid() const override { return FVST.get(); }
    int ActiveItemCount() const override;
    void IterateDumpItems(
        const std::function<void(const std::string&, const std::string&)>& AProc) const override;
    void ToggleFilteredNodesAction() override {
        if (FVST) FVST->ToggleShowFilteredNodes();
    }

  private:
    TVirtualStringTree* FTree = nullptr;
    std::unique_ptr<TRealtimeVIVST> FVST;
};

// The one "실시간 VI" window, created on first use (freed when closed; a closing window is never
// given). The main bar opens it with RealtimeVIForm()->ShowForm().
TRealtimeVIForm* RealtimeVIForm();
// The window when it exists and is not closing, without creating one.
TRealtimeVIForm* RealtimeVIFormIfAny();

}  // namespace varnok
