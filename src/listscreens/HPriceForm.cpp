/*
 * Builds the new-high window with three tabs, each a tree driven by its own THPriceVST, and keeps
 * one duplicate setting for them. The tab index decides which grid counts as active, and the
 * searching, counting and debug header toggle go to that grid. The grids load what the lists
 * already hold while the window is made; the first showing in a run then requests the lists from
 * the server, and the answers reach the grids through their own subscriptions.
 */
#include "listscreens/HPriceForm.h"

#include "datastore/StockItems.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "gridkit/NotSentWords.h"
#include "sessions/ScreenSession.h"
#include "uikit/FormHolders.h"

namespace varnok {

namespace {

// Whether this run asked for the lists already.
struct THPriceRequests {
    // Kept outside the window, in the context, so closing and reopening the window does not send
    // the requests again.
    bool Requested = false;
};

}  // namespace

THPriceForm::THPriceForm(QWidget* AParent)
    : TListScreenForm(
          TListScreenValues{
              .FormName = "HPriceForm",
              .GeometryKey = "HPriceForm",
              .Caption = "신고가 리스트",
              .ClientSize = QSize(592, 661),
              .MaxWidth = 610,
              .CountIntervalMs = 500,
              .IntervalMax = 1800,
              .DumpName = "HPrice",
              .WrapAtEnd = false,
          },
          AParent) {
    // Makes DupAllowedCheckBoxClick return early while the grids are still being made, as it uses
    // all three without a null check. Both ways out of the constructor body release it.
    FDisableEvent = true;
    try {
        FPages = new QTabWidget(this);
        FPages->setObjectName("PageControl");
        FPages->setStyleSheet("QTabBar::tab { width: 80px; height: 24px; }");
        ContentLayout()->addWidget(FPages);
        FDupAllowed = new QCheckBox("중복", FPages);
        FDupAllowed->setObjectName("DupAllowedCheckBox");
        FDupAllowed->setToolTip("신고가 리스트에 종목 중복을  허용합니다.");
        FPages->setCornerWidget(FDupAllowed, Qt::TopRightCorner);

        const bool filterDup = MySettings().HPriceFilterDup();
        // The order of the calls to this helper fixes the tab indexes 0, 1 and 2 that
        // ActiveHPriceVST switches on, so adding or moving a tab means changing both places.
        const auto make = [this](THPricePeriodType APeriod, const char* ACaption, const char* AName,
                                 bool AFilterDup) {
            TVirtualStringTree* tree = NewHPriceTree(FPages);
            tree->setObjectName(AName);
            FPages->addTab(tree, ACaption);
            auto grid = std::make_unique<THPriceVST>(tree, APeriod);
            // Set before the load, so the rows are judged by the saved setting from the start.
            grid->SetFilterDup(AFilterDup);
            grid->LoadData();
            grid->OnClick = [this](THPricePeriodType, THPriceType, const std::shared_ptr<TStockItem>& AStock,
                                   bool AIsManual) {
                if (AStock) RowChosen(AStock, AIsManual);  // a title row opens nothing
            };
            return grid;
        };
        // The five-year tab never hides duplicates.
        FHPrice260VST = make(THPricePeriodType::hpW260, "5년", "HPrice260VST", false);
        FHPrice52VST = make(THPricePeriodType::hpW52, "52주", "HPrice52VST", filterDup);
        FHPrice26VST = make(THPricePeriodType::hpW26, "26주", "HPrice26VST", filterDup);
        FPages->setCurrentIndex(0);
        // The box says duplicates are allowed while the setting says they are filtered, hence the
        // negation: a stored true leaves the box unchecked.
        FDupAllowed->setChecked(!filterDup);

        QObject::connect(FDupAllowed, &QCheckBox::clicked, this, [this] {
            RunLogged("THPriceForm.DupAllowedCheckBoxClick", [this] { DupAllowedCheckBoxClick(); });
        });
        QObject::connect(FPages, &QTabWidget::currentChanged, this, [this] {
            RunLogged("THPriceForm.PageControlChange", [this] { PageControlChange(); });
        });
        FinishCreate();
    } catch (...) {
        FDisableEvent = false;
        throw;
    }
    FDisableEvent = false;
}

THPriceForm::~THPriceForm() {
    SaveBounds();
    // The grids are released while their trees still exist, because Qt deletes the child widgets
    // only later, in the base class destructor.
    FHPrice260VST.reset();
    FHPrice52VST.reset();
    FHPrice26VST.reset();
}

THPriceVST* THPriceForm::ActiveHPriceVST() const {
    // The default case covers tab 0, an index of -1 when no tab is current, and a call made before
    // the pages exist.
    switch (FPages ? FPages->currentIndex() : 0) {
        case 1:
            return FHPrice52VST.get();
        case 2:
            return FHPrice26VST.get();
        default:
            return FHPrice260VST.get();
    }
}

int THPriceForm::ActiveItemCount() const {
    const THPriceVST* grid = ActiveHPriceVST();
    // With no grid the count is -1, which stays distinct from 0 for a grid that has no visible
    // stocks.
    return grid ? grid->NormalVisibleCount() : -1;
}

void THPriceForm::DupAllowedCheckBoxClick() {
    if (FDisableEvent) return;
    const bool filterDup = !FDupAllowed->isChecked();
    MySettings().SetHPriceFilterDup(filterDup);
    MySettings().SaveToFile();
    // The five-year grid is the reference the other two are compared with, so it stays unfiltered
    // whatever the box says. The setting is saved before the grids are refiltered.
    FHPrice260VST->SetFilterDup(false);
    FHPrice52VST->SetFilterDup(filterDup);
    FHPrice26VST->SetFilterDup(filterDup);
}

void THPriceForm::PageControlChange() {
    StopChartButtonClick();
    // The tabs share one search box, so the grid coming to the front takes over the text typed
    // while another tab was active.
    if (THPriceVST* grid = ActiveHPriceVST()) grid->Filter(SearchBox()->text().toStdString());
}

void THPriceForm::ToggleDebugHeaderAction() {
    if (THPriceVST* grid = ActiveHPriceVST()) grid->ToggleDebugHeaderVisible();
}

void THPriceForm::showEvent(QShowEvent* AEvent) {
    TListScreenForm::showEvent(AEvent);
    THPriceRequests& requests = ContextOwned<THPriceRequests>();
    if (requests.Requested) return;
    // Marked before the requests go out, so a later showing does not repeat them even if one was
    // not sent.
    requests.Requested = true;
    RunLogged("THPriceForm.FormShow", [this] {
        // The answers refill the lists, whose loads reload the grids.
        TServerRequestState state = TServerRequestState::srSent;
        // Worse folds the states of all the requests into one, so the user is told once at the end
        // and not per list.
        HPriceItemsCore().Iterate([&](const THPriceItemsCore::TItemsPtr& AItems) {
            state = Worse(state, ScreenSession().RequestDataItems(AItems->DataId(), 0));
        });
        SayWhenNotSent(this, state);
    });
}

void THPriceForm::PrepareContext() {
    // Called for the effect of creating them; the returned references are dropped.
    TMessageManager::DefaultManager();
    MySettings();
    StockItems();
    HPriceItemsCore();
}

THPriceForm* HPriceFormIfAny() {
    return OneFormIfAny<THPriceForm>();
}

THPriceForm* HPriceForm() {
    return OneForm<THPriceForm>();
}

}  // namespace varnok
