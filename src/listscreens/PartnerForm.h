#pragma once
// The frame of the partner windows (top picks, stock compression): a list screen showing one partner's
// list, captioned "<screen>-<partner name> 파트너", opened for a partner id or, for an empty id, for the
// logged-in user's own partner id.

#include <string>

#include "gridkit/ListScreenForm.h"
#include "uikit/FormHolders.h"

namespace varnok {

// The first of ABase, ABase_1, ABase_2, ... that no window in existence is named: windows of one
// screen open at the same time keep their bounds apart.
std::string FreeFormName(const std::string& ABase);

class TPartnerForm : public TListScreenForm {
    Q_OBJECT
  public:
    TPartnerForm(TListScreenValues AValues, QString AScreenName, QWidget* AParent);

    // Brings a shown window to the front (the id is not looked at); otherwise takes the partner, sets
    // the caption, loads the grid and shows the window.
    void ShowForm(const std::string& AExpId);
    // The partner windows are held per partner id (KeyedForms): shown for the id they were made for.
    void ShowForKey(const std::string& AExpId) { ShowForm(AExpId); }
    const std::string& ExpId() const { return FExpId; }
    const std::string& ExpName() const { return FExpName; }

  protected:
    // Loads the grid with the partner's list (ExpId()).
    virtual void LoadGrid() = 0;
    // The partner windows' keys are not wired: Ctrl+F2 and Ctrl+F12 do nothing, nor does the top panel.
    void ToggleDebugHeaderAction() override {}
    void TopPanelClick() override {}
    void SaveDebug() override {}
    void IterateDumpItems(const std::function<void(const std::string&, const std::string&)>&) const override {
    }

  private:
    QString FScreenName;
    std::string FExpId;
    std::string FExpName;
};

}  // namespace varnok
