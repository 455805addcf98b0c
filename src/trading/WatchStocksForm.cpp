/*
 * Runs the window of one watch group: a grid of its rows and the commands that insert, replace,
 * remove, move and highlight entries or set a buy price. An edit command changes neither the group
 * nor the grid; it sends a request through the screen session, and the group's change messages
 * later bring the rows up to date. If the request isn't sent, EditSent tells the user, and the
 * blank-text and price dialogs open again with the input. RequestItems is the exception that
 * empties the group here, before asking for all of it again. UpdateActionStates follows focus
 * changes, moves and menu openings to enable the commands that fit the focused row.
 */
#include "trading/WatchStocksForm.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>

#include "datastore/StockItems.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "sessions/ScreenSession.h"
#include "sessions/ServerRequest.h"
#include "trading/StockSelectForm.h"
#include "trading/WatchStocksDialogs.h"
#include "uikit/FormCatalogue.h"

namespace varnok {

namespace {

// A free function because the base constructor takes these values, before any member of the form
// exists.
TListScreenValues WatchStocksValues() {
    TListScreenValues v;
    v.FormName = "WatchStocksForm";
    v.GeometryKey = "WatchStocksForm";
    v.Caption = "관심종목";
    v.ClientSize = QSize(765, 661);
    v.MaxWidth = 783;
    v.IntervalMax = 1800;
    v.DumpName = "WatchStockItems";
    v.StatusOfAccountServer = true;
    return v;
}

}  // namespace

TWatchStocksForm::TWatchStocksForm(QWidget* AParent) : TListScreenForm(WatchStocksValues(), AParent) {
    // The move buttons and the insert button with its menu, after the stepping pair.
    auto* top = static_cast<QHBoxLayout*>(TopPanel()->layout());
    const auto addButton = [&](const QString& AName, const QString& AText) {
        auto* b = new QToolButton(TopPanel());
        b->setObjectName(AName);
        b->setText(AText);
        top->addWidget(b);
        return b;
    };

    FTree = NewWatchStockTree(this);
    FTree->setObjectName("VST");
    FTree->SetDragMode(dmAutomatic);
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    ContentLayout()->addWidget(FTree, 1);
    FVST = std::make_unique<TWatchStockVST>(FTree, FDataId);
    // The grid also calls this for blank rows and when no row is focused, with a null stock. The
    // action states must follow in those cases too, as they allow fewer commands.
    FVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStock, const TWatchStockItemPtr&,
                           bool AIsManual) {
        RowChosen(AStock, AIsManual);
        UpdateActionStates();
    };

    // Commands of the grid (Ins and Del while it has the keyboard) and of the window.
    const auto gridAction = [&](const QString& AName, const QString& ACaption, const QKeySequence& AKey,
                                std::function<void()> AProc) {
        QAction* a = AddAction(AName, ACaption, AKey, std::move(AProc));
        if (!AKey.isEmpty()) {
            // A widget shortcut fires only while the widget holding the action has the focus, so
            // Ins and Del act in the grid and stay free for text editing elsewhere in the window.
            a->setShortcutContext(Qt::WidgetShortcut);
            FTree->addAction(a);
        }
        return a;
    };
    QAction* insertStock =
        gridAction("acInsertStock", "종목삽입", QKeySequence(Qt::Key_Insert), [this] { InsertStock(); });
    QAction* removeStock =
        gridAction("acRemoveStock", "종목삭제", QKeySequence(Qt::Key_Delete), [this] { RemoveStock(); });
    QAction* replaceStock =
        AddAction("acReplaceStock", "종목/빈줄 변경", QKeySequence(), [this] { ReplaceStock(); });
    QAction* insertBlank = AddAction("acInsertBlank", "빈줄삽입", QKeySequence(), [this] { InsertBlank(); });
    QAction* highlighted =
        AddAction("acHighlighted", "강조표시", QKeySequence(), [this] { ToggleHighlighted(); });
    QAction* avgPrice =
        AddAction("acInputAVGPrice", "매수가 입력", QKeySequence(), [this] { InputAvgPrice(); });
    QAction* moveUp =
        AddAction("acMoveUp", "이동", QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { MoveUpStock(); });
    QAction* moveDown =
        AddAction("acMoveDown", "이동", QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { MoveDownStock(); });
    // Has no caption and goes into neither menu, so it is reached by its key.
    AddAction("acReqWatchStockItems", "", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { RequestItems(); });
    moveUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    moveDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));

    // Both menus and the tool buttons share the same QAction objects, so enabling or disabling a
    // command once shows everywhere.
    const auto fillMenu = [&](QMenu* AMenu) {
        AMenu->addAction(insertStock);
        AMenu->addAction(removeStock);
        AMenu->addAction(replaceStock);
        AMenu->addAction(insertBlank);
        AMenu->addSeparator();
        AMenu->addAction(highlighted);
        AMenu->addSeparator();
        AMenu->addAction(avgPrice);
        AMenu->addSeparator();
        AMenu->addAction(moveUp);
        AMenu->addAction(moveDown);
    };
    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName("PopupMenu");
    fillMenu(FPopupMenu);
    FInsertMenu = new QMenu(this);
    FInsertMenu->setObjectName("InsertMenu");
    fillMenu(FInsertMenu);

    QToolButton* up = addButton("MoveUpButton", "");
    up->setDefaultAction(moveUp);
    QToolButton* down = addButton("MoveDownButton", "");
    down->setDefaultAction(moveDown);
    FInsertButton = addButton("InsertButton", "");
    FInsertButton->setDefaultAction(insertStock);
    FInsertButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FInsertButton->setMenu(FInsertMenu);
    // Splits the button: its main part runs the stock insertion, its arrow opens the menu.
    FInsertButton->setPopupMode(QToolButton::MenuButtonPopup);

    QObject::connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        RunLogged("TWatchStocksForm.PopupMenu", [&] {
            // The tree reports the position in viewport coordinates, while popup() wants a screen
            // position.
            FLastPopupPt = FTree->viewport()->mapToGlobal(APos);
            UpdateActionStates();
            FPopupMenu->popup(FLastPopupPt);
        });
    });
    QObject::connect(FInsertMenu, &QMenu::aboutToShow, this, [this] { UpdateActionStates(); });

    FAfterMoveSub =
        Subscribe<TMsgWatchStockAfterMove>([this](const void*, const TMsgWatchStockAfterMove& AMsg) {
            if (AMsg.DataId == FDataId)
                RunLogged("TWatchStocksForm.AfterMove", [this] { UpdateActionStates(); });
        });
    // The action states come last because they depend on the focused row and the node count, which
    // need the loaded rows.
    FVST->LoadData();
    FinishCreate();
    UpdateActionStates();
}

TWatchStocksForm::~TWatchStocksForm() {
    // Teardown starts with the subscription, so that no message reaches a half-destroyed form.
    // OnClick captures this and is cleared before the grid object goes, or a focus change on the
    // way could call back into the form. The tree is a child widget and is deleted later, so the
    // grid object never outlives the tree it points to.
    FAfterMoveSub.Reset();
    SaveBounds();
    FreeStockSelectForm();
    if (FVST) FVST->OnClick = nullptr;
    FVST.reset();
}

// ---- frame

std::vector<TStockListVST*> TWatchStocksForm::Grids() const {
    return {FVST.get()};
}

TStockListVST* TWatchStocksForm::ActiveGrid() const {
    return FVST.get();
}

int TWatchStocksForm::ActiveItemCount() const {
    const TWatchStockItems* items = WatchStockItems();
    return items ? items->StockCount() : 0;
}

void TWatchStocksForm::IterateDumpItems(
    const std::function<void(const std::string&, const std::string&)>& AProc) const {
    const TWatchStockItems* items = WatchStockItems();
    if (!items) return;
    items->Iterate([&](const TWatchStockItemPtr& AItem, bool&) {
        AProc(AItem->Data().StockCode, items->ItemToJson(AItem->Data()));
    });
}

void TWatchStocksForm::ToggleFilteredNodesAction() {
    if (FVST) FVST->ToggleShowFilteredNodes();
}

void TWatchStocksForm::TopPanelClick() {
    RequestItems();
}

void TWatchStocksForm::showEvent(QShowEvent* AEvent) {
    TListScreenForm::showEvent(AEvent);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; they don't reload the group.
    if (!AEvent->spontaneous()) RunLogged("TWatchStocksForm.FormShow", [this] { RequestItems(); });
}

void TWatchStocksForm::keyPressEvent(QKeyEvent* AEvent) {
    // A key that arrives at this window closes the stock picker first and is then handled as
    // usual.
    if (StockSelectFormIsShowing()) FreeStockSelectForm();
    TListScreenForm::keyPressEvent(AEvent);
}

// ---- commands

TWatchStockItemPtr TWatchStocksForm::FocusedEntry() const {
    // Null when no row is focused, so each command tests it before use.
    return FVST ? FVST->FocusedItem() : nullptr;
}

// The position behind the focused row, or the end of the group without one. Focus on position 4
// gives 5; no focus in a group of 12 gives 12, one past the last position. The insert callbacks
// call this when the user has answered, so the focus at that moment decides.
int32_t TWatchStocksForm::InsertIndex() const {
    if (const TWatchStockItemPtr entry = FocusedEntry()) return entry->Data().Idx + 1;
    const TWatchStockItems* items = WatchStockItems();
    return items ? items->GetCount() : 0;
}

void TWatchStocksForm::ShowMessage(const std::string& AMsg) {
    if (IMessageDialogs* dialogs = MyMessageDlg()) dialogs->MessageDlg(this, AMsg, "알림", 2000);
}

bool TWatchStocksForm::CheckCanInsert() {
    if (!CheckCanEdit()) return false;
    const TWatchStockItems* items = WatchStockItems();
    if (items && items->CanInsert()) return true;
    ShowMessage(kFullMessage);
    return false;
}

// Asked before a dialog opens, to spare the user typing something that can't be sent. It doesn't
// replace EditSent, since the link can drop while the dialog is open.
bool TWatchStocksForm::CheckCanEdit() {
    if (ScreenSession().IsAccountServerConnected()) return true;
    SayWatchEditNotMade(this);
    return false;
}

// Any state but srSent counts as an edit not made and is reported here, so callers need no message
// of their own. True means the request went out, not that the server has accepted it.
bool TWatchStocksForm::EditSent(TServerRequestState AState) {
    if (AState == TServerRequestState::srSent) return true;
    SayWatchEditNotMade(this);
    return false;
}

// Centres the picker over the grid. For a grid of 765 x 600 at screen point (100, 200) and a
// picker of 400 x 300 this gives x = 100 + 182 = 282 and y = 200 + 150 = 350. If the grid is lower
// than the picker, y is the fixed screen position 40.
QPoint TWatchStocksForm::PickerPoint(int APickerWidth, int APickerHeight) const {
    const QPoint origin = FTree->mapToGlobal(QPoint(0, 0));
    const int x = origin.x() + (FTree->width() - APickerWidth) / 2;
    const int y = FTree->height() < APickerHeight ? 40 : origin.y() + (FTree->height() - APickerHeight) / 2;
    return QPoint(x, y);
}

void TWatchStocksForm::InsertStock() {
    if (!CheckCanInsert()) return;
    TStockSelectForm* picker = StockSelectForm();
    const QPoint pt = PickerPoint(picker->width(), picker->FormHeight());
    // The callback holds the form through a QPointer, because the picker's answer may come after
    // this window is gone; self is then null and nothing is sent.
    picker->ShowForm(
        smInsert, pt, "",
        [self = QPointer<TWatchStocksForm>(this)](TStockSelectEditsMode,
                                                  const std::shared_ptr<TStockItem>& AStock) {
            if (!self || !AStock) return;
            const std::string name = AStock->StockName();
            const TWatchStockData row = TWatchStockData::Create(self->InsertIndex(), AStock->StockCode(),
                                                                ntStock, 0, name, false, "");
            if (!self->EditSent(ScreenSession().RequestWatchGroupInsert(self->FDataId, row.ToJA()))) return;
            // Logged only once the request has been sent, so the log holds no insertions that
            // failed at that point.
            MyDebug().DebugOutput("관심종목|추가|%s|%s", {name, AStock->StockCode()}, false);
        });
}

void TWatchStocksForm::InsertBlank() {
    if (!CheckCanInsert()) return;
    const TWatchStockItemPtr entry = FocusedEntry();
    // The focused entry's text is offered as the start value; without a focused row the dialog
    // opens empty.
    InsertBlankText(entry ? entry->Data().BlankText : std::string());
}

// Capturing this is enough here: ShowForm is modal, runs the callback before it returns and drops
// it if the dialog was destroyed along with its window. The retry goes through a zero timer so
// that the current ShowForm returns before the next dialog opens; otherwise each failed attempt
// would nest one call deeper. The timer is bound to the form and dies with it.
void TWatchStocksForm::InsertBlankText(const std::string& AText) {
    TWatchStocksBlankSettingsForm::ShowForm(FTree, AText, [this](const std::string& AText, int AResult) {
        if (AResult != TWatchStocksBlankSettingsForm::mrOk) return;
        const TWatchStockData row = TWatchStockData::Create(InsertIndex(), "", ntBlank, 0, "", false, AText);
        // Not sent: the typed text comes back in the dialog.
        if (!EditSent(ScreenSession().RequestWatchGroupInsert(FDataId, row.ToJA())))
            QTimer::singleShot(0, this, [this, AText] { InsertBlankText(AText); });
    });
}

void TWatchStocksForm::ReplaceStock() {
    const TWatchStockItemPtr entry = FocusedEntry();
    if (!entry) {
        ShowMessage(kSelectMessage);
        return;
    }
    if (!CheckCanEdit()) return;
    // A copy, because the group may change while the dialog or the picker is open. The later
    // request uses the position and code as they were when the command started.
    const TWatchStockData data = entry->Data();
    // The kind of row is kept: a blank row gets the text dialog and stays blank, a stock row gets
    // the picker.
    if (data.NodeType == ntBlank) {
        ReplaceBlankText(data.Idx, data.BlankText);
        return;
    }
    TStockSelectForm* picker = StockSelectForm();
    const QPoint pt = PickerPoint(picker->width(), picker->FormHeight());
    picker->ShowForm(
        smUpdate, pt, data.StockCode,
        [self = QPointer<TWatchStocksForm>(this), data](TStockSelectEditsMode,
                                                        const std::shared_ptr<TStockItem>& AStock) {
            // Choosing the stock that is already there sends nothing.
            if (!self || !AStock || AStock->StockCode() == data.StockCode) return;
            const std::string name = AStock->StockName();
            // Only the position is taken over from the old entry. The other fields are given
            // afresh, so nothing else of the replaced stock carries over.
            const TWatchStockData row =
                TWatchStockData::Create(data.Idx, AStock->StockCode(), ntStock, 0, name, false, "");
            if (!self->EditSent(ScreenSession().RequestWatchGroupReplace(self->FDataId, row.ToJA()))) return;
            MyDebug().DebugOutput("관심종목|변경|%s|%s", {name, AStock->StockCode()}, false);
        });
}

// AIdx is fixed when the command starts and stays the same through each retry, so moving the focus
// meanwhile doesn't redirect the edit. InsertBlankText, in contrast, works out its position anew
// each time.
void TWatchStocksForm::ReplaceBlankText(int32_t AIdx, const std::string& AText) {
    TWatchStocksBlankSettingsForm::ShowForm(
        FTree, AText, [this, AIdx](const std::string& AText, int AResult) {
            if (AResult != TWatchStocksBlankSettingsForm::mrOk) return;
            const TWatchStockData row = TWatchStockData::Create(AIdx, "", ntBlank, 0, "", false, AText);
            if (!EditSent(ScreenSession().RequestWatchGroupReplace(FDataId, row.ToJA())))
                QTimer::singleShot(0, this, [this, AIdx, AText] { ReplaceBlankText(AIdx, AText); });
        });
}

void TWatchStocksForm::RemoveStock() {
    const TWatchStockItemPtr entry = FocusedEntry();
    if (!entry) return;
    // Needs no CheckCanEdit beforehand, as no input could be lost; EditSent reports a missing
    // link. The whole entry is sent, not just its position.
    EditSent(ScreenSession().RequestWatchGroupRemove(FDataId, entry->Data().ToJA()));
}

void TWatchStocksForm::MoveUpStock() {
    const TWatchStockItemPtr entry = FocusedEntry();
    // The first row, at position 0, has nowhere to go, so no request is sent.
    if (!entry || entry->Data().Idx <= 0) return;
    EditSent(ScreenSession().RequestWatchGroupMove(FDataId, entry->Data().Idx, entry->Data().Idx - 1));
}

void TWatchStocksForm::MoveDownStock() {
    const TWatchStockItemPtr entry = FocusedEntry();
    const TWatchStockItems* items = WatchStockItems();
    // Positions run from 0 to GetCount() - 1: in a group of 10, position 8 can move to 9, while
    // position 9 stays.
    if (!entry || !items || entry->Data().Idx >= items->GetCount() - 1) return;
    EditSent(ScreenSession().RequestWatchGroupMove(FDataId, entry->Data().Idx, entry->Data().Idx + 1));
}

void TWatchStocksForm::ToggleHighlighted() {
    const TWatchStockItemPtr entry = FocusedEntry();
    if (!entry) return;
    const TWatchStockData& d = entry->Data();
    // Sends the wanted state rather than a request to flip it, so the outcome doesn't depend on
    // what the server holds at that moment.
    EditSent(ScreenSession().RequestWatchGroupHighlighted(FDataId, d.Idx, !d.IsHighlighted, d.StockCode));
}

void TWatchStocksForm::InputAvgPrice() {
    const TWatchStockItemPtr entry = FocusedEntry();
    // A blank row has no price. The link is checked last, so its message appears only for a row
    // that could take one.
    if (!entry || entry->Data().NodeType != ntStock || !CheckCanEdit()) return;
    InputAvgPriceOf(entry->Data());
}

void TWatchStocksForm::InputAvgPriceOf(const TWatchStockData& AData) {
    // AData is captured by value, so the price goes to the position and code the dialog was opened
    // for, even if the focus has moved on.
    TWatchStockBuyAvgPriceForm::ShowForm(FTree, AData, [this, AData](int32_t APrice) {
        if (EditSent(ScreenSession().RequestWatchGroupAvgPrice(FDataId, AData.Idx, APrice, AData.StockCode)))
            return;
        // Not sent: the typed price comes back in the dialog.
        TWatchStockData typed = AData;
        typed.AvgPrice = APrice;
        // Deferred as in InsertBlankText, so that the finished ShowForm returns first. The copy
        // carries the typed price, and its position and code stay those of the first attempt.
        QTimer::singleShot(0, this, [this, typed] { InputAvgPriceOf(typed); });
    });
}

void TWatchStocksForm::RequestItems() {
    // While the link is down the request waits for it; the rows shown stay until its answer.
    const bool linkUp = ScreenSession().IsAccountServerConnected();
    if (linkUp) {
        // The group is cleared before LoadData, which rebuilds the grid from it; the other way
        // round, the old rows would stay on screen until the answer.
        if (TWatchStockItems* items = WatchStockItems()) items->Clear(false);
        if (FVST) FVST->LoadData();
    }
    ScreenSession().RequestWatchGroup(FDataId);
}

void TWatchStocksForm::UpdateActionStates() {
    const bool focused = FVST && FVST->FocusedNode() && FVST->NodeCount() > 0;
    const TWatchStockItemPtr entry = focused ? FocusedEntry() : nullptr;
    // The insert commands are absent because they also work without a focused row, at the end of
    // the group. Disabling an action silences its shortcut as well.
    for (const char* name : {"acReplaceStock", "acRemoveStock", "acHighlighted", "acMoveUp", "acMoveDown"})
        if (QAction* a = Action(name)) a->setEnabled(focused);
    // Stricter than the others: the focused row must be a stock, so a blank row leaves the price
    // command off.
    if (QAction* a = Action("acInputAVGPrice")) a->setEnabled(entry && entry->Data().NodeType == ntStock);
}

// ---- the one window

TWatchStocksForm* GetWatchStocksForm() {
    return OneForm<TWatchStocksForm>();
}

void AddWatchListRows(TFormCatalogue& ACatalogue) {
    // The callback brings up the window through its own ShowForm when the catalogue's row is used.
    ACatalogue.Add(OneFormRow<TWatchStocksForm>(TFormRow{.Action = "acShowWatchStocksForm",
                                                         .Caption = "관심종목",
                                                         .Shortcut = QKeySequence(Qt::CTRL | Qt::Key_F2),
                                                         .SavedName = "WatchStocksForm"},
                                                [](TWatchStocksForm* AForm) { AForm->ShowForm(); }));
}

}  // namespace varnok
