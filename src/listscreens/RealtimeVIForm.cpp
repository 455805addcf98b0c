/*
 * Shows a global list of VI items in a single tree, with the grid object turning items into rows.
 * The constructor fixes the column order, hooks the click and loads the rows before it finishes
 * and registers the form. The dump methods read the list itself rather than the rows, so they also
 * reach items that have no row.
 */
#include "listscreens/RealtimeVIForm.h"

#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"

namespace varnok {

TRealtimeVIForm::TRealtimeVIForm(QWidget* AParent)
    : TListScreenForm(
          TListScreenValues{
              .FormName = "RealtimeVIForm",
              .GeometryKey = "RealtimeVIForm",
              .Caption = "실시간 VI",
              .ClientSize = QSize(679, 369),
              .MaxWidth = 679,  // the designed width, until Ctrl+F2 lifts it
              .CountIntervalMs = 500,
              .IntervalMax = 1800,
              .SendConnectedOnShow = false,
              .DumpName = "VPItems",
              .ShowCount = false,
          },
          AParent) {
    FTree = NewRealtimeVITree(this);
    FTree->setObjectName("VST");
    ContentLayout()->addWidget(FTree);
    FVST = std::make_unique<TRealtimeVIVST>(FTree);
    const int order[] = {stdcol::Name,      vicol::VIType, vicol::VIPrice, vicol::VIChangeRate,
                         vicol::VIDispRate, vicol::TimeIn, stdcol::Volume, stdcol::M,
                         stdcol::F,         stdcol::K};
    // The place in the array is the display position, so the name comes first at 0 and K tenth at
    // 9.
    for (int i = 0; i < static_cast<int>(std::size(order)); ++i) FTree->SetColumnPosition(order[i], i);
    FVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, const std::shared_ptr<TRealtimeVIItem>&,
                           bool AIsManual) {
        if (AStock) RowChosen(AStock, AIsManual);
    };
    FVST->LoadData();
    FinishCreate();
    RegisterForm(this);
}

TRealtimeVIForm::~TRealtimeVIForm() {
    SaveBounds();
    // The tree is a child of the form and outlives this body, so the grid goes while its tree
    // still exists.
    FVST.reset();
}

// The results are dropped; the calls are made only for the effect of reaching these global
// objects.
void TRealtimeVIForm::PrepareContext() {
    TMessageManager::DefaultManager();
    MySettings();
    StockItems();
    RealtimeVIItems();
}

int TRealtimeVIForm::ActiveItemCount() const {
    // -1 tells a form whose grid doesn't exist yet from an empty list, which gives 0.
    return FVST ? RealtimeVIItems().Count() : -1;
}

void TRealtimeVIForm::IterateDumpItems(
    const std::function<void(const std::string&, const std::string&)>& AProc) const {
    RealtimeVIItems().Iterate([&](const TRealtimeVIItems::TItemPtr& AItem, bool&) {
        AProc(AItem->Data().StockCode, RealtimeVIItems().ItemToJson(AItem->Data()));
    });
}

void TRealtimeVIForm::SaveDebug() {
    constexpr const char* kTag = "디버그_01";
    // Walks the whole list in either mode and numbers the items before the row test, so an item
    // keeps its number: the third is 002 in the full dump and among those without a row. Rows are
    // looked up by ItemKeyEx, not by the printed stock code. Without a grid every item counts as
    // having no row.
    const auto dumpItems = [this, kTag](bool AWithoutRowOnly) {
        int n = 0;
        RealtimeVIItems().Iterate([&](const TRealtimeVIItems::TItemPtr& AItem, bool&) {
            const int number = n++;
            const std::string& code = AItem->Data().StockCode;
            const std::string json = RealtimeVIItems().ItemToJson(AItem->Data());
            if (!AWithoutRowOnly) {
                MyDebug().DebugOutput("%.3d|%s|%s|%s", {number, StockItems().StockName(code), code, json},
                                      false, true, kTag);
            } else if (!FVST || !FVST->Exists(TRealtimeVIItems::ItemKeyEx(AItem))) {
                MyDebug().DebugOutput("-----> %.3d|%s|%s|%s",
                                      {number, StockItems().StockName(code), code, json}, false, true, kTag);
            }
        });
    };
    MyDebug().DebugOutput("=======> VPItems Data 시작", false, true, kTag);
    dumpItems(false);
    MyDebug().DebugOutput("=======> VPItems VST 시작", false, true, kTag);
    if (FVST) FVST->DebugLogs(kTag);
    MyDebug().DebugOutput("=======> VPItems VST에 없는 종목", false, true, kTag);
    dumpItems(true);
}

TRealtimeVIForm* RealtimeVIForm() {
    return OneForm<TRealtimeVIForm>();
}

TRealtimeVIForm* RealtimeVIFormIfAny() {
    return OneFormIfAny<TRealtimeVIForm>();
}

}  // namespace varnok
