/*
 * Builds a window with two tabs, each a tree driven by its own grid controller, and answers the
 * frame's questions about whichever tab is in front. The trees belong to their Qt parents, while
 * the form owns the controllers. Both controllers report a clicked row to the frame through the
 * same handler.
 */
#include "listscreens/PerfGoldLogicForm.h"

#include <QAction>
#include <QLayout>

#include "foundation/MyDebug.h"
#include "uikit/FormHolders.h"

namespace varnok {

TPerfGoldLogicForm::TPerfGoldLogicForm(QWidget* AParent)
    : TListScreenForm(
          TListScreenValues{
              .FormName = "PerfGoldLogicForm",
              .GeometryKey = "PerfGoldLogicForm",
              .Caption = "실적포착",
              .ClientSize = QSize(583, 661),
              .MaxWidth = 664,
              .CountIntervalMs = 250,
              .IntervalMax = 100,
              .SendConnectedOnShow = true,
              .DumpName = "SPItems",
          },
          AParent) {
    if (QLayout* root = layout()) root->setContentsMargins(0, 2, 0, 0);
    // The top panel's menu: a request of the moving averages that asks for nothing.
    auto* maRequest = new QAction(QStringLiteral("이평 요청"), TopPanel());
    maRequest->setObjectName("acMARequest");
    TopPanel()->addAction(maRequest);
    // Under this policy Qt builds the panel's context menu from its own actions, so adding the
    // action is enough.
    TopPanel()->setContextMenuPolicy(Qt::ActionsContextMenu);

    FPages = new QTabWidget(this);
    FPages->setObjectName("PageControl");
    FPages->setStyleSheet("QTabBar::tab { width: 100px; height: 24px; }");
    ContentLayout()->addWidget(FPages);
    // The order of the addTab calls matters: ActiveGrid takes index 0 for this tree's grid and
    // index 1 for the other.
    TVirtualStringTree* pfTree = NewPerfLogicTree(FPages);
    pfTree->setObjectName("PFVST");
    pfTree->setMaximumWidth(629);
    FPages->addTab(pfTree, QStringLiteral("실적포착"));
    TVirtualStringTree* pftaTree = NewPerfLogicTree(FPages);
    pftaTree->setObjectName("PFTAVST");
    FPages->addTab(pftaTree, QStringLiteral("턴어라운드"));

    const auto rowClick = [this](const std::shared_ptr<TStockItem>& AStockItem, bool AIsManual) {
        if (AStockItem) RowChosen(AStockItem, AIsManual);
    };
    FPFVST = std::make_unique<TPerfGoldLogicVST>(pfTree);
    FPFVST->OnClick = rowClick;
    // Takes what the list holds now; later changes arrive through the grid's feed.
    FPFVST->LoadData();
    FPFTAVST = std::make_unique<TPFTurnAroundLogicVST>(pftaTree);
    FPFTAVST->OnClick = rowClick;
    FPFTAVST->LoadData();
    FPages->setCurrentIndex(0);
    FinishCreate();
}

// The controllers hold on to trees that the base destructor deletes as child widgets, so they must
// be gone before this body ends.
TPerfGoldLogicForm::~TPerfGoldLogicForm() {
    SaveBounds();
    if (FPFVST) FPFVST->Clear();
    if (FPFTAVST) FPFTAVST->Clear();
    FPFVST.reset();
    FPFTAVST.reset();
}

std::vector<TStockListVST*> TPerfGoldLogicForm::Grids() const {
    return {FPFVST.get(), FPFTAVST.get()};
}

TStockListVST* TPerfGoldLogicForm::ActiveGrid() const {
    switch (FPages ? FPages->currentIndex() : -1) {
        case 0:
            return FPFVST.get();
        case 1:
            return FPFTAVST.get();
        default:
            return nullptr;
    }
}

// Gives -1 when no grid is active, which keeps that case apart from a grid showing 0 rows.
int TPerfGoldLogicForm::ActiveItemCount() const {
    const TStockListVST* grid = ActiveGrid();
    return grid ? grid->NormalVisibleCount() : -1;
}

// Hands over one pair per signal, so a stock with a quarterly and a yearly signal yields two pairs
// under the same code.
void TPerfGoldLogicForm::IterateDumpItems(
    const std::function<void(const std::string&, const std::string&)>& AProc) const {
    PerfGoldLogicItems().Iterate([&](const TPerfGoldLogicItems::TItemPtr& AItem, bool&) {
        AProc(AItem->Data().StockCode, PerfGoldLogicItems().ItemToJson(AItem->Data()));
    });
}

void TPerfGoldLogicForm::TestAction() {
    SendTestTick("005930");
}

void TPerfGoldLogicForm::ToggleDebugHeaderAction() {
    if (TStockListVST* grid = ActiveGrid()) grid->ToggleDebugHeaderVisible();
}

TPerfGoldLogicForm* PerfGoldLogicForm() {
    return OneForm<TPerfGoldLogicForm>();
}

TPerfGoldLogicForm* PerfGoldLogicFormIfAny() {
    return OneFormIfAny<TPerfGoldLogicForm>();
}

void FreePerfGoldLogicForm() {
    FreeOneForm<TPerfGoldLogicForm>();
}

}  // namespace varnok
