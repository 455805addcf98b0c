/*
 * Puts one theme group's tree into a window of its own. The constructor builds the tree, then the
 * grid object that works on it, then the shortcuts and the popup menu. Rows are loaded by the show
 * event, not by the constructor, and a chosen stock leaves through RowChosen. Window and grid
 * listen to the themes-loaded message separately: the window renews its caption, the grid its
 * rows.
 */
#include "listscreens/StockThemeForm.h"

#include <algorithm>

#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/NotSentWords.h"
#include "sessions/ScreenSession.h"

namespace varnok {

// ---- TStockThemeForm

TStockThemeForm::TStockThemeForm(QWidget* AParent, const std::string& AStockThemesId)
    : TListScreenForm(
          TListScreenValues{
              .FormName = "StockThemeForm_" + AStockThemesId,
              .GeometryKey = "StockThemeForm_" + AStockThemesId,
              .Caption = "테마",
              .ClientSize = QSize(590, 660),
              .MaxWidth = 590,
              .CountIntervalMs = 1000,
              .IntervalMax = 1800,
              .DumpName = "StockThemes",
              .WrapAtEnd = false,
              .ShowCount = false,
          },
          AParent),
      FStockThemesId(AStockThemesId) {
    FTree = NewStockThemeTree(this);
    FTree->setObjectName("VST");
    ContentLayout()->addWidget(FTree);
    FVST = std::make_unique<TStockThemeVST>(FTree, FStockThemesId);
    FVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, bool AIsManual) {
        if (AStock) RowChosen(AStock, AIsManual);  // a theme row has no stock and does nothing
    };

    // The frame's test and dump keys mean nothing here; Ctrl+F1 is the percent switch instead.
    for (const char* name : {"acTest", "acSaveDebug"})
        if (QAction* a = Action(name)) a->setShortcut(QKeySequence());
    if (QAction* a = Action("acRefresh")) a->setShortcut(QKeySequence(Qt::Key_F5));
    // ToggleShowPercent only flips a flag that the title text reads, so the titles change when
    // they are next painted.
    AddAction("acToggleShowPercnt", "acToggleShowPercnt", QKeySequence(Qt::CTRL | Qt::Key_F1),
              [this] { FVST->ToggleShowPercent(); });
    QAction* expand = AddAction("acExpandAll", "전체 펼치기", QKeySequence(), [this] { FVST->FullExpand(); });
    QAction* collapse =
        AddAction("acCollapseAll", "전체 접기", QKeySequence(), [this] { FVST->FullCollapse(); });
    AddAction("acClearStockItems", "acClearStockItems", QKeySequence(Qt::ALT | Qt::Key_F1),
              [] { StockItems().Clear(); });
    AddAction("acReqStockItems", "acReqStockItems", QKeySequence(Qt::ALT | Qt::Key_F2),
              [this] { SayWhenNotSent(this, ScreenSession().RequestStockItems()); });
    // The grid's popup menu.
    FTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    FTree->addAction(expand);
    FTree->addAction(collapse);

    FLoadedSub = Subscribe<TMsgStockThemesLoaded>([this](const void*, const TMsgStockThemesLoaded&) {
        RunLogged("TStockThemeForm.StockThemesLoaded", [this] { RefreshCaption(); });
    });
    FinishCreate();
    RefreshCaption();
}

// The subscription goes first, so no message can reach a window that is being taken apart. The
// grid is released in this body because the tree it works on still exists here: Qt deletes child
// widgets later, in the QWidget destructor.
TStockThemeForm::~TStockThemeForm() {
    FLoadedSub.Reset();
    SaveBounds();
    FVST.reset();
}

void TStockThemeForm::RefreshCaption() {
    FStockThemes = StockThemesCore().Item(FStockThemesId);
    setWindowTitle(FStockThemes ? QString::fromStdString(FStockThemes->Name()) : QStringLiteral("테마"));
}

// The focus comes last because showing a hidden window loads the grid through showEvent, and the
// theme's row exists only then. If the tree is still empty, the grid keeps the name for a later
// load.
void TStockThemeForm::ShowForm(const std::string& AFocusThemeName) {
    RefreshCaption();
    TListScreenForm::ShowForm();
    FVST->SetFocusThemeName(AFocusThemeName);
}

void TStockThemeForm::showEvent(QShowEvent* AEvent) {
    TListScreenForm::showEvent(AEvent);
    RunLogged("TStockThemeForm.FormShow", [this] { FVST->LoadData(); });
}

void TStockThemeForm::ToggleFilteredNodesAction() {
    FVST->ToggleShowFilteredNodes();
}

// Only sends the request; the rows change when the themes-loaded message arrives.
void TStockThemeForm::RefreshAction() {
    SayWhenNotSent(this, ScreenSession().RequestStockThemes());
}

void TStockThemeForm::PrepareContext() {
    TMessageManager::DefaultManager();
    MySettings();
    StockItems();
    StockThemesCore();
}

TStockThemeFormCore& StockThemeFormCore() {
    return KeyedForms<TStockThemeForm>();
}

}  // namespace varnok
