#pragma once
// The main bar ("Varnok "): the program's main window, a slim frameless bar from which every screen
// opens. It holds the program's shortcuts (they act in every window: a key the active window has no
// shortcut for goes to the bar), the drop-down menus, the partner menu, the stock code box with its
// recently-used codes file and the saved window set.
//
// Start-up: make it after the login (`std::make_unique<TMainForm>()`), show it and run the main loop
// until it has closed (closing saves the window set first; a TMsgTerminateApp closes it), then free
// it: its destruction saves its bounds, logs out of the data server, switches the connections off
// and closes every other window.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/EventBus.h"
#include "foundation/MessageManager.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/StockCodeBox.h"
#include "gridkit/StockListForm.h"
#include "shell/PartnerMenu.h"
#include "uikit/ScreenMessages.h"

namespace varnok {

struct TMessengerMsgInfo;

struct TMainFormOptions {
    // Switch the market-data session, the advertisements and the messenger on at creation (tests of
    // the bar alone leave them off).
    bool SwitchSessions = true;
};

class TMainForm : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kFormName = "MainForm";
    static constexpr int kDesignedWidth = 1272;
    static constexpr int kClientHeight = 37;
    static constexpr int kMaxMRUCount = 20;

    explicit TMainForm(TMainFormOptions AOptions = {}, QWidget* AParent = nullptr);
    ~TMainForm() override;

    // --- actions
    QAction* Action(const QString& AName) const;
    const std::vector<QAction*>& Actions() const { return FActions; }
    // Runs the action of a key pressed anywhere in the program; false when the bar has none.
    bool DispatchKey(const QKeySequence& AKey);

    // --- saved window set
    void SaveOpenedForms();
    void LoadOpenedForms();

    // --- partner menu
    void UpdatePartnerButton();
    void CheckVarnokPartnerMenuUI();
    void DoVarnokExpertMenuClick(const TVarnokMenuItem* AItem);
    bool IsVarnokPartnetMenusProcessed() const { return FPartnerMenu->IsBuilt(); }

    // --- window level
    void ApplyStayOnTop();
    // "최소화": every shown window of the program goes to the task bar with the bar; restoring the bar
    // brings back those it took along (not the ones the user had minimised before).
    void MinimizeAll();

    // --- stock code box
    void SetStockCode(const std::string& AStockCode);
    void AddStockCodeToMRU(const std::string& AStockCode);
    void LoadStockCodeMRU();
    void SaveStockCodeMRU();
    TStockListForm* StockListForm() const { return FStockCodeBox->Picker(); }
    const std::string& StockCode() const { return FStockCode; }
    const std::string& StockCodeMRUFileName() const { return FStockCodeMRUFileName; }
    // The codes of the box, top first.
    std::vector<std::string> MRUCodes() const;
    void SearchButtonClick();
    // Enter in the box, or its search button, without the picker: the chart of the box's text, or words
    // under the box when the text names no stock.
    void ShowTypedChart();

    // --- messages
    void DoMessengerMsgAdded(const TMessengerMsgInfo& AInfo);

    // --- parts
    TStockCodeBox* StockCodeBox() const { return FStockCodeBox; }
    QToolButton* Button(const QString& AName) const;
    TPartnerMenu* PartnerMenu() const { return FPartnerMenu; }
    QMenu* StockMenu() const { return FStockMenu; }
    QMenu* IndexMenu() const { return FIndexMenu; }
    QMenu* BoardMenu() const { return FBoardMenu; }
    QLabel* Logo() const { return FLogo; }
    QLabel* PricesNotLiveLabel() const { return FPricesNotLiveLabel; }
    int NewFormWidth() const { return FNewFormWidth; }

    // Delayed calls on the main loop (the reopening after 3000 ms and the index windows 10000 ms
    // later): AsyncCallEx with the bar as context unless replaced.
    std::function<void(int AIntervalMs, std::function<void()> AProc)> DelayedCall;

  protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  private:
    void CreateControls();
    void CreateActions();
    void CreateMenus();
    void Relayout();
    void StartMessenger();
    void SubscribeMessages();
    void RunAction(const QString& AName);
    void ShowMCBriefing();
    void ShowXPBriefing(const std::string& AExpId);
    void ShowAdminForm();
    void PlayMessengerSound();
    void ApplicationDeactivated();
    // The words over the logo that the prices are not live, while the market link is down.
    void ShowMarketLink();
    // The box's part of AddStockCodeToMRU, without the file; false for a code the stock list lacks.
    bool PutStockCodeFirst(const std::string& AStockCode);
    QToolButton* AddButton(const QString& AName, const QString& ACaption, int AWidth);

    TMainFormOptions FOptions;
    bool FDisableEvent = false;
    std::string FStockCode;
    std::string FStockCodeMRUFileName;
    int FNewFormWidth = kDesignedWidth;
    bool FShown = false;
    // The windows "최소화" minimised along with the bar, restored with it.
    std::vector<QPointer<QWidget>> FMinimizedWithBar;

    QLabel* FLogo = nullptr;
    QLabel* FPricesNotLiveLabel = nullptr;
    bool FMarketLinkWasUp = false;
    bool FMarketLinkGraceOver = false;
    TStockCodeBox* FStockCodeBox = nullptr;
    std::vector<QWidget*> FLeftControls;   // left to right
    std::vector<QWidget*> FRightControls;  // left to right, at the right edge
    QMenu* FStockMenu = nullptr;
    QMenu* FIndexMenu = nullptr;
    QMenu* FBoardMenu = nullptr;
    TPartnerMenu* FPartnerMenu = nullptr;
    std::vector<QAction*> FActions;
    std::vector<TMessageSubscription> FSubscriptions;
    TEventSubscription FUserInfoSubscription;
};

// The bar while it exists; null before and after.
TMainForm* MainForm();

}  // namespace varnok
