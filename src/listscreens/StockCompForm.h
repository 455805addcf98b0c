#pragma once
// "종목압축": one partner's stock compression grouped by date. Partner windows are held per partner id,
//   StockCompFormCore().ShowForm(expId)
// and the single window of the logged-in user's own list from the accessor,
//   StockCompForm()->ShowForm("")
// Bounds are kept under "StockCompForm", or "StockCompForm_1", "_2", ... for a window made while
// another of that name is open.

#include <memory>
#include <string>

#include "listscreens/PartnerForm.h"
#include "listscreens/StockCompVST.h"

namespace varnok {

class TStockCompForm : public TPartnerForm {
    Q_OBJECT
  public:
    // Makes what the windows use to their end before their holders.
    static void PrepareContext();
    explicit TStockCompForm(QWidget* AParent = nullptr);
    ~TStockCompForm() override;

    TStockCompVST* VST() const { return FVST.get(); }
    TVirtualStringTree* Tree() const { return FTree; }

  protected:
    std::vector<TStockListVST*> Grids() const override { return {FVST.get()}; }
    TStockListVST* ActiveGrid() const override { return FVST.get(); }
    // Every stock row, shown or not.
    int ActiveItemCount() const override { return FVST ? FVST->StockCount() : -1; }
    void LoadGrid() override;

  private:
    TVirtualStringTree* FTree = nullptr;
    std::unique_ptr<TStockCompVST> FVST;
};

// The partner windows by partner id.
using TStockCompFormCore = TKeyedFormHolder<TStockCompForm>;

TStockCompFormCore& StockCompFormCore();
// The single window (made on first use; a closing window is never given).
TStockCompForm* StockCompForm();
// The single window when it exists and is not closing, without making one.
TStockCompForm* StockCompFormIfAny();

}  // namespace varnok
