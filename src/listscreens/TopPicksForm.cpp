/*
 * Builds the window for one partner's top picks. The constructor makes the tree, puts the grid
 * object on top of it and passes row clicks that carry a stock to RowChosen. LoadGrid then fills
 * the grid with the window's current partner id, and TopPicksFormCore gives access to the windows
 * by that id.
 */
#include "listscreens/TopPicksForm.h"

#include "datastore/StockItems.h"
#include "foundation/MessageManager.h"
#include "foundation/MySettings.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/PickLists.h"

namespace varnok {

TTopPicksForm::TTopPicksForm(QWidget* AParent)
    : TPartnerForm(
          TListScreenValues{
              .FormName = FreeFormName("TopPicksForm"),
              .GeometryKey = FreeFormName("TopPicksForm"),
              .Caption = "TOP공략주",
              .ClientSize = QSize(692, 491),
              .MaxWidth = QWIDGETSIZE_MAX,
              .CountIntervalMs = 1000,
              .IntervalMax = 1800,
              .DumpName = "TopPicks",
              .WrapAtEnd = true,
              .ShowCount = false,
          },
          "TOP공략주", AParent) {
    SetFormLook(this, QStringLiteral("굴림체"));
    FTree = NewTopPicksTree(this);
    FTree->setObjectName("TopPicksVST");
    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(12);
    FTree->setFont(font);
    ContentLayout()->addWidget(FTree);
    // The grid stays empty until a partner is given.
    FTopPickVST = std::make_unique<TTopPicksVST>(FTree);
    FTopPickVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, bool AIsManual) {
        if (AStock) RowChosen(AStock, AIsManual);
    };
    FinishCreate();
}

TTopPicksForm::~TTopPicksForm() {
    SaveBounds();
    // The grid object works on FTree, a child widget that Qt deletes later in the base destructor,
    // so it is released while the tree still exists.
    FTopPickVST.reset();
}

void TTopPicksForm::LoadGrid() {
    FTopPickVST->LoadData(ExpId());
}

void TTopPicksForm::PrepareContext() {
    TMessageManager::DefaultManager();
    MySettings();
    StockItems();
    ExpertExItems();
    TopPicksExItems();
}

TTopPicksFormCore& TopPicksFormCore() {
    return KeyedForms<TTopPicksForm>();
}

}  // namespace varnok
