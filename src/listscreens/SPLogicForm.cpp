/*
 * Builds the window with the supply/demand signals and three top lists, one grid to a tab. The
 * constructor creates the trees first, then the grids on top of them, loads these and finishes the
 * base form's setup. The base form reaches the content through the overrides, which rely on one
 * shared order of tabs: signals, F, FK, K.
 */
#include "listscreens/SPLogicForm.h"

#include "datastore/StockItems.h"
#include "foundation/DataTypesSP.h"
#include "foundation/MyDebug.h"
#include "uikit/FormHolders.h"

namespace varnok {

TSPLogicForm::TSPLogicForm(QWidget* AParent)
    : TListScreenForm(
          TListScreenValues{
              .FormName = "SPLogicForm",
              .GeometryKey = "SPLogicForm_02",
              .Caption = "수급포착",
              .ClientSize = QSize(602, 661),
              .MaxWidth = 620,
              .CountIntervalMs = 250,
              .IntervalMax = 100,
              .Notice = "※해당 데이터는 추정 데이터로 기관 수급은 10시부터 집계됩니다. ",
              .SendConnectedOnShow = true,
              .DumpName = "SPItems",
          },
          AParent) {
    FPages = new QTabWidget(this);
    FPages->setObjectName("PageControl");
    ContentLayout()->addWidget(FPages);
    const auto addTab = [this](const char* ACaption, const char* AName) {
        TVirtualStringTree* tree = NewStockRowTree(TStockRowLayout::srlSignal, FPages);
        tree->setObjectName(AName);
        FPages->addTab(tree, ACaption);
        return tree;
    };
    // The order of these calls fixes the tab numbers 0 to 3. Grids and ActiveItemCount repeat that
    // order by hand, so a moved or added tab must be changed there too.
    TVirtualStringTree* spTree = addTab("수급포착", "SPLogicVST");
    TVirtualStringTree* fTree = addTab("외국인 매집", "TopSPFVST");
    TVirtualStringTree* fkTree = addTab("양매수", "TopSPFKVST");
    TVirtualStringTree* kTree = addTab("기관 매집", "TopSPKVST");

    FVST = std::make_unique<TSPLogicVST>(spTree);
    FVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, const std::shared_ptr<TSPLogicItem>&,
                           bool AIsManual) { RowChosen(AStock, AIsManual); };
    FVST->LoadData();
    FTopSPFKVST = std::make_unique<TTopSPVST>(fkTree, TTopSPType::tsFK);
    FTopSPFVST = std::make_unique<TTopSPVST>(fTree, TTopSPType::tsF);
    FTopSPKVST = std::make_unique<TTopSPVST>(kTree, TTopSPType::tsK);
    for (TTopSPVST* grid : {FTopSPFKVST.get(), FTopSPFVST.get(), FTopSPKVST.get()}) grid->LoadData();
    FPages->setCurrentIndex(0);
    // Comes last, when the four grids exist, and is called from this constructor because virtual
    // calls made during the base's construction would not reach the overrides of this class.
    FinishCreate();
}

TSPLogicForm::~TSPLogicForm() {
    // The bounds are saved while the window is still whole. The grids go next, before the base
    // destructor deletes the child widgets, among them the trees the grids work on.
    SaveBounds();
    if (FVST) FVST->Clear();
    FVST.reset();
    FTopSPFKVST.reset();
    FTopSPFVST.reset();
    FTopSPKVST.reset();
}

std::vector<TStockListVST*> TSPLogicForm::Grids() const {
    // Listed by tab number, which differs from the order of the members and of their creation;
    // ActiveGrid uses the tab number as the index.
    return {FVST.get(), FTopSPFVST.get(), FTopSPFKVST.get(), FTopSPKVST.get()};
}

TStockListVST* TSPLogicForm::ActiveGrid() const {
    const auto grids = Grids();
    const int tab = FPages ? FPages->currentIndex() : 0;
    // A tab widget without a current page reports -1, which gives no grid.
    return tab >= 0 && tab < static_cast<int>(grids.size()) ? grids[static_cast<size_t>(tab)] : nullptr;
}

int TSPLogicForm::ActiveItemCount() const {
    switch (FPages ? FPages->currentIndex() : 0) {
        case 0:
            // The first tab counts the shared signal list and the others the list held by their
            // own grid, so the number is that of items, not of visible rows. -1 means there is no
            // grid to count for.
            return FVST ? SPLogicItems().Count() : -1;
        case 1:
            return FTopSPFVST ? FTopSPFVST->Items().Count() : -1;
        case 2:
            return FTopSPFKVST ? FTopSPFKVST->Items().Count() : -1;
        case 3:
            return FTopSPKVST ? FTopSPKVST->Items().Count() : -1;
        default:
            return -1;
    }
}

void TSPLogicForm::IterateDumpItems(
    const std::function<void(const std::string&, const std::string&)>& AProc) const {
    // Dumps the signal list whichever tab is open; the items of the top lists are not included.
    SPLogicItems().Iterate([&](const TSPLogicItems::TItemPtr& AItem, bool&) {
        AProc(AItem->Data().FStockCode, SPLogicItems().ItemToJson(AItem->Data()));
    });
}

void TSPLogicForm::TestAction() {
    FeedTestTick();
}

TSPLogicForm* SPLogicForm() {
    return OneForm<TSPLogicForm>();
}

TSPLogicForm* SPLogicFormIfAny() {
    return OneFormIfAny<TSPLogicForm>();
}

void FreeSPLogicForm() {
    FreeOneForm<TSPLogicForm>();
}

}  // namespace varnok
