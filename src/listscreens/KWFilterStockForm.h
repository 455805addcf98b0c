#pragma once
// "종목검색": the live hits of one partner's search formula, with an alarm sound for each new hit, and
// the administrator's window of every partner's hits. One window per partner, held per partner id.

#include <QCheckBox>
#include <map>
#include <memory>
#include <string>

#include "gridkit/ListScreenForm.h"
#include "listscreens/KWFilterStockVST.h"
#include "uikit/FormHolders.h"

namespace varnok {

// The administrator window's caption.
inline constexpr const char* kKWFilterAdminCaption = "파트너 검색식 모아보기(관리자 전용)";

class TKWFilterStockForm : public TListScreenForm {
    Q_OBJECT
  public:
    explicit TKWFilterStockForm(QWidget* AParent = nullptr);
    ~TKWFilterStockForm() override;

    // Shows the formula's hits. A window that shows already only comes to the front: it keeps the
    // formula it was opened with.
    void ShowForm(const std::string& AExpId, int AKWFilterId, const std::string& AKWFilterName,
                  bool AIsAdminMode);
    // Every partner's hits, with the partners' and formulas' names.
    void ShowFormAsAdminMode();
    // Held per partner id (KeyedForms): shown on the formula.
    void ShowForKey(const std::string& AExpId, int AKWFilterId, const std::string& AKWFilterName) {
        ShowForm(AExpId, AKWFilterId, AKWFilterName, false);
    }
    // Makes what the windows use to their end before their holders.
    static void PrepareContext();

    TKWFilterStockVST* VST() const { return FVST.get(); }
    const std::string& ExpId() const { return FExpId; }
    int KWFilterId() const { return FKWFilterId; }
    const std::string& KWFilterName() const { return FKWFilterName; }
    bool IsAdminMode() const { return FIsAdminMode; }
    QCheckBox* SoundAlarmCheck() const { return FSoundAlarmCheck; }

    // --- actions
    // "알림음": the check state becomes the formula's alarm switch in the settings.
    void SoundAlarmExecute();
    // Ctrl+Shift+F3: the alarm sound.
    void AlarmTestExecute();
    // Ctrl+Shift+F4: a test hit of 005930 (no partner, formula 0) added to the list, or taken out
    // when it is there.
    void AlarmTest2Execute();

  protected:
    std::vector<TStockListVST*> Grids() const override { return {FVST.get()}; }
    TStockListVST* ActiveGrid() const override { return FVST.get(); }
    int ActiveItemCount() const override { return FVST ? FVST->NormalVisibleCount() : -1; }
    void IterateDumpItems(const std::function<void(const std::string&, const std::string&)>&) const override {
    }
    // The frame's diagnostic shortcuts do nothing here.
    void ToggleDebugHeaderAction() override {}
    void SaveDebug() override {}
    void showEvent(QShowEvent* AEvent) override;

  private:
    void ItemChange(const TMsgCustomItemChange& AMsg);

    std::unique_ptr<TKWFilterStockVST> FVST;
    bool FIsAdminMode = false;
    bool FDisableEvent = false;
    std::string FExpId;
    int FKWFilterId = 0;
    std::string FKWFilterName;
    QAction* FSoundAlarmAction = nullptr;
    QCheckBox* FSoundAlarmCheck = nullptr;
    TMessageSubscription FItemChangeSub;
};

// The partners' windows by partner id.
using TKWFilterStockFormCore = TKeyedFormHolder<TKWFilterStockForm>;
TKWFilterStockFormCore& KWFilterStockFormCore();
// The administrator window (one; made when none is open), shown.
TKWFilterStockForm* ShowKWFilterStockAdminForm();
// The administrator window when it is open and not closing.
TKWFilterStockForm* KWFilterStockAdminForm();

}  // namespace varnok
