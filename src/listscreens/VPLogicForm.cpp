/*
 * Builds the form around one stock grid and ties it to the global chart-capture list. The
 * constructor creates the tree first, then the grid object that drives it, loads the current
 * signals and finishes the base form's set-up. From then on the grid follows the list by its own
 * messages, and the form passes row clicks to RowChosen.
 */
#include "listscreens/VPLogicForm.h"

#include "uikit/FormHolders.h"

namespace varnok {

TVPLogicForm::TVPLogicForm(QWidget* AParent)
    : TListScreenForm(
          TListScreenValues{
              .FormName = "VPLogicForm",
              .GeometryKey = "VPLogicForm",
              .Caption = "차트포착",
              .ClientSize = QSize(589, 661),
              .MaxWidth = 620,
              .CountIntervalMs = 500,
              .IntervalMax = 1800,
              .Notice = {},
              .SendConnectedOnShow = false,
              .DumpName = "VPItems",
          },
          AParent) {
    FTree = NewStockRowTree(TStockRowLayout::srlStandard, this);
    FTree->setObjectName("VPLogicVST");
    ContentLayout()->addWidget(FTree);
    FVST = std::make_unique<TVPLogicVST>(FTree);
    // The clicked record is ignored, since RowChosen needs the stock alone.
    FVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, const std::shared_ptr<TVPLogicItem>&,
                           bool AIsManual) { RowChosen(AStock, AIsManual); };
    FVST->LoadData();
    FinishCreate();
}

TVPLogicForm::~TVPLogicForm() {
    SaveBounds();
    FVST.reset();  // its destructor clears the grid
}

int TVPLogicForm::ActiveItemCount() const {
    // Counts the list, not the grid's rows: a signal whose stock is unknown counts here but gets
    // no row. Without a grid the answer is -1.
    return FVST ? VPLogicItems().Count() : -1;
}

void TVPLogicForm::IterateDumpItems(
    const std::function<void(const std::string&, const std::string&)>& AProc) const {
    VPLogicItems().Iterate([&](const TVPLogicItems::TItemPtr& AItem, bool&) {
        AProc(AItem->Data().FStockCode, VPLogicItems().ItemToJson(AItem->Data()));
    });
}

void TVPLogicForm::ToggleFilteredNodesAction() {
    if (FVST) FVST->ToggleShowFilteredNodes();
}

TVPLogicForm* VPLogicForm() {
    return OneForm<TVPLogicForm>();
}

TVPLogicForm* VPLogicFormIfAny() {
    return OneFormIfAny<TVPLogicForm>();
}

void FreeVPLogicForm() {
    FreeOneForm<TVPLogicForm>();
}

}  // namespace varnok
