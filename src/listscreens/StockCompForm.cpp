/*
 * Sets up the window around one TStockCompVST grid: the tree, the grid on top of it, the click
 * handler and the expand and collapse actions. LoadGrid passes the partner id down, and the grid
 * does its own loading and live updates from there. The accessors at the end hand out windows
 * through the keyed and the single holder.
 */
#include "listscreens/StockCompForm.h"

#include "datastore/StockItems.h"
#include "foundation/MessageManager.h"
#include "foundation/MySettings.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/PickLists.h"

namespace varnok {

TStockCompForm::TStockCompForm(QWidget* AParent)
    : TPartnerForm(
          TListScreenValues{
              .FormName = FreeFormName("StockCompForm"),
              .GeometryKey = FreeFormName("StockCompForm"),
              .Caption = "종목압축",
              .ClientSize = QSize(614, 491),
              .MaxWidth = 632,
              .CountIntervalMs = 1000,
              .IntervalMax = 1800,
              .Notice = "3주가 지난 목록은 삭제됩니다.",
              .DumpName = "StockComp",
              .WrapAtEnd = true,
              .ShowCount = false,
          },
          "종목압축", AParent) {
    SetFormLook(this, QStringLiteral("굴림체"));
    StatusLabel()->setFixedWidth(200);
    FTree = NewStockCompTree(this);
    FTree->setObjectName("StockCompVST");
    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(12);
    FTree->setFont(font);
    ContentLayout()->addWidget(FTree);
    // The grid works on the tree it is given, so the tree has to be made first.
    FVST = std::make_unique<TStockCompVST>(FTree);
    FVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, bool AIsManual) {
        if (AStock) RowChosen(AStock, AIsManual);  // a date row has no stock and does nothing
    };
    QAction* expand = AddAction("acExpandAll", "전체 펼치기", QKeySequence(), [this] { FVST->FullExpand(); });
    QAction* collapse =
        AddAction("acCollapseAll", "전체 접기", QKeySequence(), [this] { FVST->FullCollapse(); });
    // The grid's popup menu.
    FTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    FTree->addAction(expand);
    FTree->addAction(collapse);
    FinishCreate();
}

TStockCompForm::~TStockCompForm() {
    SaveBounds();
    // The grid is released before the tree it works on, which is a child widget and goes later, in
    // the base class destructor.
    FVST.reset();
}

void TStockCompForm::LoadGrid() {
    // The grid keeps this id as its filter for later pushes too; an empty id leaves it without
    // rows.
    FVST->LoadData(ExpId());
}

void TStockCompForm::PrepareContext() {
    // The calls are made only so that each object exists from here on; their results are not used.
    TMessageManager::DefaultManager();
    MySettings();
    StockItems();
    ExpertExItems();
    StockCompExItems();
}

TStockCompFormCore& StockCompFormCore() {
    return KeyedForms<TStockCompForm>();
}

TStockCompForm* StockCompFormIfAny() {
    return OneFormIfAny<TStockCompForm>();
}

TStockCompForm* StockCompForm() {
    return OneForm<TStockCompForm>();
}

}  // namespace varnok
