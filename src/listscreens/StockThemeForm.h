#pragma once
// The theme windows: one window per theme group (named "StockThemeForm_<group id>", which is also the
// key of its saved bounds), each with the theme tree of its group, held per group id in
// StockThemeFormCore().

#include <memory>
#include <string>
#include <vector>

#include "gridkit/ListScreenForm.h"
#include "listscreens/StockThemeVST.h"
#include "uikit/FormHolders.h"

namespace varnok {

class TStockThemeForm : public TListScreenForm {
    Q_OBJECT
  public:
    TStockThemeForm(QWidget* AParent, const std::string& AStockThemesId);
    ~TStockThemeForm() override;

    // Refreshes the caption, shows the window (or brings it to the front) and focuses the theme
    // (an empty name focuses nothing).
    void ShowForm(const std::string& AFocusThemeName);
    // Held per group id (KeyedForms): shown on the theme.
    void ShowForKey(const std::string&, const std::string& AFocusThemeName) { ShowForm(AFocusThemeName); }
    // Makes what the windows use to their end before their holder.
    static void PrepareContext();

    const std::string& StockThemesId() const { return FStockThemesId; }
    const std::shared_ptr<TStockThemes>& StockThemes() const { return FStockThemes; }
    TStockThemeVST* VST() const { return FVST.get(); }
    TVirtualStringTree* Tree() const { return FTree; }
    // The group's name, or "테마" while the store has no such group.
    void RefreshCaption();

  protected:
    std::vector<TStockListVST*> Grids() const override { return {FVST.get()}; }
    TStockListVST* ActiveGrid() const override { return FVST.get(); }
    int ActiveItemCount() const override { return -1; }
    void IterateDumpItems(const std::function<void(const std::string&, const std::string&)>&) const override {
    }
    void ToggleFilteredNodesAction() override;
    void RefreshAction() override;
    void showEvent(QShowEvent* AEvent) override;

  private:
    std::string FStockThemesId;
    std::shared_ptr<TStockThemes> FStockThemes;
    TVirtualStringTree* FTree = nullptr;
    std::unique_ptr<TStockThemeVST> FVST;
    TMessageSubscription FLoadedSub;
};

// The theme windows by group id.
using TStockThemeFormCore = TKeyedFormHolder<TStockThemeForm>;
TStockThemeFormCore& StockThemeFormCore();

}  // namespace varnok
