/*
 * Puts four TStockScoreVST grids on the pages of one tab widget, one for each score type. The
 * trees are made first, in page order, and each is then wrapped in a grid of the same type and
 * loaded. From then on the current page index picks the active grid through TabGrids, while
 * actions meant for the whole window go through Grids. Row clicks from each page end in the same
 * RowChosen call.
 */
#include "listscreens/StockScoreForm.h"

#include "datastore/DataItems.h"
#include "datastore/StockItems.h"
#include "foundation/MySettings.h"
#include "uikit/FormHolders.h"

namespace varnok {

TStockScoreForm::TStockScoreForm(QWidget* AParent)
    : TListScreenForm(
          TListScreenValues{
              .FormName = "StockScoreForm",
              .GeometryKey = "StockScoreForm",
              .Caption = "종목점수",
              .ClientSize = QSize(600, 660),
              .MaxWidth = 620,
              .CountIntervalMs = 500,
              .IntervalMax = 1800,
              .DumpName = "StockScore",
              .WrapAtEnd = true,
          },
          AParent) {
    FPages = new QTabWidget(this);
    FPages->setObjectName("PageControl");
    ContentLayout()->addWidget(FPages);
    const auto addTab = [this](TStockScoreType AType, const char* ACaption, const char* AName) {
        TVirtualStringTree* tree = NewStockScoreTree(AType, FPages);
        tree->setObjectName(AName);
        FPages->addTab(tree, ACaption);
        return tree;
    };
    // The order of these four calls fixes the page indexes, and TabGrids has to list the grids in
    // the same order.
    TVirtualStringTree* totalTree = addTab(TStockScoreType::ssTotal, "종합", "StockSocreTotalVST");
    TVirtualStringTree* changeTree = addTab(TStockScoreType::ssTotalChange, "급상승", "StockScoreChangeVST");
    TVirtualStringTree* spTree = addTab(TStockScoreType::ssSP, "수급", "StockSocreSPVST");
    TVirtualStringTree* chartTree = addTab(TStockScoreType::ssChart, "차트", "StockSocreChartVST");

    const auto make = [this](TVirtualStringTree* ATree, TStockScoreType AType) {
        auto grid = std::make_unique<TStockScoreVST>(ATree, AType);
        grid->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, bool AIsManual) {
            if (AStock) RowChosen(AStock, AIsManual);
        };
        // Each grid is filled at once, whether or not its page is showing; its constructor only
        // sets up the feed for later changes.
        grid->LoadData();
        return grid;
    };
    // The type must be the one the tree was made with, because only the ssTotalChange tree has the
    // change column. The order of these four lines is free.
    FTotalVST = make(totalTree, TStockScoreType::ssTotal);
    FChartVST = make(chartTree, TStockScoreType::ssChart);
    FSPVST = make(spTree, TStockScoreType::ssSP);
    FChangeVST = make(changeTree, TStockScoreType::ssTotalChange);

    // Only Ctrl+F2 and Ctrl+F10 are this screen's keys.
    for (const char* name : {"acTest", "acToggleFilterPanel", "acSaveDebug"})
        if (QAction* a = Action(name)) a->setShortcut(QKeySequence());
    // Done before the connection below, so choosing the first page does not count as a page change
    // by the user.
    FPages->setCurrentIndex(0);
    // Stepping belongs to the page it started on.
    QObject::connect(FPages, &QTabWidget::currentChanged, this, [this] { StopChartButtonClick(); });
    FinishCreate();
}

TStockScoreForm::~TStockScoreForm() {
    SaveBounds();
    // The grids go before their trees, which are children of the tab widget and are deleted later
    // with the window's widgets.
    FTotalVST.reset();
    FChartVST.reset();
    FSPVST.reset();
    FChangeVST.reset();
}

std::vector<TStockScoreVST*> TStockScoreForm::TabGrids() const {
    // Position equals page index: 0 total, 1 change, 2 supply/demand, 3 chart.
    return {FTotalVST.get(), FChangeVST.get(), FSPVST.get(), FChartVST.get()};
}

std::vector<TStockListVST*> TStockScoreForm::Grids() const {
    // Not in page order: position 1 is the chart grid here, while page 1 holds the change grid.
    // Use TabGrids wherever a page index is involved.
    return {FTotalVST.get(), FChartVST.get(), FSPVST.get(), FChangeVST.get()};
}

TStockListVST* TStockScoreForm::ActiveGrid() const {
    const auto grids = TabGrids();
    const int tab = FPages ? FPages->currentIndex() : 0;
    // QTabWidget reports -1 when it has no current page, which gives no active grid.
    return tab >= 0 && tab < static_cast<int>(grids.size()) ? grids[static_cast<size_t>(tab)] : nullptr;
}

int TStockScoreForm::ActiveItemCount() const {
    // The cast holds because ActiveGrid takes its result from TabGrids, which contains
    // TStockScoreVST grids only. The number returned is the size of the score list, not of the
    // visible rows.
    const auto* grid = static_cast<const TStockScoreVST*>(ActiveGrid());
    return grid ? grid->ItemCount() : -1;
}

void TStockScoreForm::ToggleDebugHeaderAction() {
    // All four grids are switched together, so the pages do not drift apart when the user changes
    // tabs.
    for (TStockListVST* grid : Grids())
        if (grid) grid->ToggleDebugHeaderVisible();
}

void TStockScoreForm::ToggleFilteredNodesAction() {
    for (TStockListVST* grid : Grids())
        if (grid) grid->ToggleShowFilteredNodes();
}

void TStockScoreForm::PrepareContext() {
    TMessageManager::DefaultManager();
    MySettings();
    StockItems();
    // The four score lists are made here because the grids read them and follow their feeds for as
    // long as the window lives.
    StockScoreTotalItems();
    StockScoreChartItems();
    StockScoreSPItems();
    StockScoreChangeItems();
}

TStockScoreForm* StockScoreFormIfAny() {
    return OneFormIfAny<TStockScoreForm>();
}

TStockScoreForm* StockScoreForm() {
    return OneForm<TStockScoreForm>();
}

}  // namespace varnok
