/*
 * Shows the market capitalisation ranking in three tabs: all stocks, KOSPI and KOSDAQ. The
 * constructor makes a tree and a grid for each tab and loads it at once, hidden tabs included.
 * ActiveGrid uses the current tab index as a place in the vector from Grids, so both must keep the
 * same order; the item count and the debug header switch depend on it.
 */
#include "listscreens/TopMarketCapForm.h"

#include "datastore/StockItems.h"
#include "foundation/MySettings.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"

namespace varnok {

TTopMarketCapForm::TTopMarketCapForm(QWidget* AParent)
    : TListScreenForm(
          TListScreenValues{
              .FormName = "TopMarketCapForm",
              .GeometryKey = "TopMarketCapForm",
              .Caption = "시가총액 상위",
              .ClientSize = QSize(702, 661),
              .MaxWidth = 720,
              .CountIntervalMs = 250,
              .IntervalMax = 100,
              .ShowCount = false,
          },
          AParent) {
    FPages = new QTabWidget(this);
    FPages->setObjectName("PageControl");
    ContentLayout()->addWidget(FPages);
    // The tab widget owns the tree as its child, while the returned grid belongs to the window's
    // member.
    const auto make = [this](TTopMarketCapType AType, const char* ACaption, const char* AName) {
        TVirtualStringTree* tree = NewTopMarketCapTree(FPages);
        tree->setObjectName(AName);
        FPages->addTab(tree, ACaption);
        auto grid = std::make_unique<TTopMarketCapVST>(tree, AType);
        // Rank, name, capitalisation, then the quote and the supply/demand columns.
        const int order[] = {capcol::No,        stdcol::Name,  capcol::MarketCap, stdcol::ChangeRate,
                             stdcol::DayCandle, stdcol::Close, stdcol::Volume,    stdcol::M,
                             stdcol::F,         stdcol::K};
        for (int i = 0; i < static_cast<int>(std::size(order)); ++i) tree->SetColumnPosition(order[i], i);
        grid->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, bool AIsManual) {
            if (AStock) RowChosen(AStock, AIsManual);
        };
        grid->LoadData();
        return grid;
    };
    // These calls set the tab order, which Grids has to repeat.
    FTopMarketCapAllVST = make(tmcAll, "종합", "TopMarketCapAllVST");
    FTopMarketCapKospiVST = make(tmcKospi, "코스피", "TopMarketCapKospiVST");
    FTopMarketCapKosdaqVST = make(tmcKosdaq, "코스닥", "TopMarketCapKosdaqVST");
    FPages->setCurrentIndex(0);
    FinishCreate();
    RegisterForm(this);
}

// The grids are released while their trees still exist; Qt deletes the tab widget and its pages
// after this body.
TTopMarketCapForm::~TTopMarketCapForm() {
    SaveBounds();
    FTopMarketCapAllVST.reset();
    FTopMarketCapKospiVST.reset();
    FTopMarketCapKosdaqVST.reset();
}

// Creates the shared stores ahead of the window's holder; static objects are destroyed in reverse
// order of creation, so the stores outlast the window.
void TTopMarketCapForm::PrepareContext() {
    TMessageManager::DefaultManager();
    MySettings();
    StockItems();
    TopMarketCapItemsAll();
    TopMarketCapItemsKospi();
    TopMarketCapItemsKosdaq();
}

std::vector<TStockListVST*> TTopMarketCapForm::Grids() const {
    return {FTopMarketCapAllVST.get(), FTopMarketCapKospiVST.get(), FTopMarketCapKosdaqVST.get()};
}

TStockListVST* TTopMarketCapForm::ActiveGrid() const {
    const auto grids = Grids();
    const int tab = FPages ? FPages->currentIndex() : 0;
    // QTabWidget reports -1 when it has no page, hence the lower bound. A valid index can still
    // give null while the grid members are unset.
    return tab >= 0 && tab < static_cast<int>(grids.size()) ? grids[static_cast<size_t>(tab)] : nullptr;
}

int TTopMarketCapForm::ActiveItemCount() const {
    // The cast holds only as long as Grids returns nothing but TTopMarketCapVST objects.
    const auto* grid = static_cast<const TTopMarketCapVST*>(ActiveGrid());
    const TTopMarketCapItems* items = grid ? TopMarketCapItems(grid->TopMarketCapType()) : nullptr;
    // Counts the list behind the grid, not the visible rows; -1 means that there is no grid or no
    // list.
    return items ? items->Count() : -1;
}

void TTopMarketCapForm::ToggleDebugHeaderAction() {
    if (TStockListVST* grid = ActiveGrid()) grid->ToggleDebugHeaderVisible();
}

void TTopMarketCapForm::TopPanelClick() {
    if (FTopMarketCapKospiVST) FTopMarketCapKospiVST->SortVST(false);
}

TTopMarketCapForm* TopMarketCapForm() {
    return OneForm<TTopMarketCapForm>();
}

TTopMarketCapForm* TopMarketCapFormIfAny() {
    return OneFormIfAny<TTopMarketCapForm>();
}

}  // namespace varnok
