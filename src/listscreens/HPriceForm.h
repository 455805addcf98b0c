#pragma once
// "신고가 리스트": the new highs over five years, 52 weeks and 26 weeks on three tabs, reached through
//   HPriceForm()->ShowForm()
// The check box "중복" lets the 52- and 26-week tabs list the stocks of the five-year list too (the
// setting "HPriceFilterDup2" is its opposite). The first showing in a run asks the server for the six
// lists.

#include <QCheckBox>
#include <QTabWidget>
#include <memory>

#include "gridkit/ListScreenForm.h"
#include "listscreens/HPriceVST.h"

namespace varnok {

class THPriceForm : public TListScreenForm {
    Q_OBJECT
  public:
    // Makes what the window uses to its end before the window's holder.
    static void PrepareContext();
    explicit THPriceForm(QWidget* AParent = nullptr);
    ~THPriceForm() override;

    THPriceVST* HPrice260VST() const { return FHPrice260VST.get(); }
    THPriceVST* HPrice52VST() const { return FHPrice52VST.get(); }
    THPriceVST* HPrice26VST() const { return FHPrice26VST.get(); }
    QTabWidget* PageControl() const { return FPages; }
    QCheckBox* DupAllowedCheckBox() const { return FDupAllowed; }
    // The grid of the tab in front.
    THPriceVST* ActiveHPriceVST() const;

    void DupAllowedCheckBoxClick();
    void PageControlChange();

  protected:
    // The search box and the diagnostics work on the tab in front.
    std::vector<TStockListVST*> Grids() const override { return {ActiveHPriceVST()}; }
    TStockListVST* ActiveGrid() const override { return ActiveHPriceVST(); }
    int ActiveItemCount() const override;
    void IterateDumpItems(const std::function<void(const std::string&, const std::string&)>&) const override {
    }
    void ToggleDebugHeaderAction() override;
    void SaveDebug() override {}
    void showEvent(QShowEvent* AEvent) override;

  private:
    QTabWidget* FPages = nullptr;
    QCheckBox* FDupAllowed = nullptr;
    std::unique_ptr<THPriceVST> FHPrice260VST, FHPrice52VST, FHPrice26VST;
    bool FDisableEvent = true;
};

// The one window (made on first use; a closing window is never given).
THPriceForm* HPriceForm();
// The window when it exists and is not closing, without making one.
THPriceForm* HPriceFormIfAny();

}  // namespace varnok
