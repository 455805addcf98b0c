#pragma once
// The theme windows: one window per theme group (named "StockThemeForm_<group id>", which is also the
// key of its saved bounds), each with the theme tree of its group, found through the registry
// StockThemeFormCore().

#include <QPointer>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gridkit/ListScreenForm.h"
#include "listscreens/StockThemeVST.h"

namespace varnok {

class TStockThemeForm : public TListScreenForm {
    Q_OBJECT
  public:
    TStockThemeForm(QWidget* AParent, const std::string& AStockThemesId);
    ~TStockThemeForm() override;

    // Refreshes the caption, shows the window (or brings it to the front) and focuses the theme
    // (an empty name focuses nothing).
    void ShowForm(const std::string& AFocusThemeName);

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

// The open theme windows by group id, in creation order. Entries are guarded pointers: a freed window
// is never handed out, nor one that has closed and waits to be freed (a new window takes its id).
// Windows still alive when the registry ends are freed with it.
class TStockThemeFormCore {
  public:
    TStockThemeFormCore();
    // Frees the windows still open.
    ~TStockThemeFormCore();
    TStockThemeFormCore(const TStockThemeFormCore&) = delete;
    TStockThemeFormCore& operator=(const TStockThemeFormCore&) = delete;

    // The window of the group (a new one when none is open), shown on the theme.
    TStockThemeForm* ShowForm(const std::string& AThemesId, const std::string& AThemeName);
    void Remove(const TStockThemeForm* AForm);
    bool IsShowingForm(const std::string& AThemesId) const;
    // The open window of the group; null when none.
    TStockThemeForm* Form(const std::string& AThemesId) const;
    int Count() const;

  private:
    std::vector<QPointer<TStockThemeForm>> FList;
    std::unordered_map<std::string, QPointer<TStockThemeForm>> FDic;
};

TStockThemeFormCore& StockThemeFormCore();

}  // namespace varnok
