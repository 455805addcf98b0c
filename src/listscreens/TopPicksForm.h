#pragma once
// "TOP공략주": one partner's top picks, one window per partner, reached through TopPicksFormCore():
//   TopPicksFormCore().ShowForm(expId)
// Each window keeps its bounds under its name: "TopPicksForm", or "TopPicksForm_1", "_2", ... for a
// window made while another of that name is open.

#include <memory>
#include <string>

#include "listscreens/PartnerForm.h"
#include "listscreens/TopPicksVST.h"

namespace varnok {

class TTopPicksForm : public TPartnerForm {
    Q_OBJECT
  public:
    // Makes what the windows use to their end before their holders.
    static void PrepareContext();
    explicit TTopPicksForm(QWidget* AParent = nullptr);
    ~TTopPicksForm() override;

    TTopPicksVST* VST() const { return FTopPickVST.get(); }
    TVirtualStringTree* Tree() const { return FTree; }

  protected:
    std::vector<TStockListVST*> Grids() const override { return {FTopPickVST.get()}; }
    TStockListVST* ActiveGrid() const override { return FTopPickVST.get(); }
    int ActiveItemCount() const override { return FTopPickVST ? FTopPickVST->NormalVisibleCount() : -1; }
    void LoadGrid() override;

  private:
    TVirtualStringTree* FTree = nullptr;
    std::unique_ptr<TTopPicksVST> FTopPickVST;
};

// The partner windows by partner id.
using TTopPicksFormCore = TKeyedFormHolder<TTopPicksForm>;

TTopPicksFormCore& TopPicksFormCore();

}  // namespace varnok
