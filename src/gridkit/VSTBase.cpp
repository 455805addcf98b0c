/*
 * Keeps a tree of rows and shows it in a Qt tree view through a model, delegate and event filter
 * that SetVST creates and Detach drops. Outside a bulk add, the first row added or removed opens a
 * batch; later changes join it, and FlushRowChanges hands them to the view as one layout change.
 * Methods that ask the view about a row by index flush first, because during a batch the view
 * still knows the old rows. Repaints are collected as marks on rows, on moved lines or on the
 * whole view, and PaintChanged turns them into viewport updates when a timer fires. Descendants
 * supply content, order and looks by overriding the VST handlers.
 */
#include "gridkit/VSTBase.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/MyDebug.h"
#include "gridkit/VSTModel.h"
#include "uikit/WindowSight.h"

namespace varnok {

namespace {
// Not setUpdatesEnabled(true): it repaints the whole view at once, which at a frame rate of thousands a
// second is what kept the grids painting as fast as the event loop turned.
void EnableUpdatesWithoutRepaint(QWidget* AWidget) {
    // setUpdatesEnabled(false) sets both attributes, so both have to be cleared. Update requests
    // made while updates were off are dropped by Qt, so the caller must ask for the repaint it
    // still needs.
    AWidget->setAttribute(Qt::WA_ForceUpdatesDisabled, false);
    AWidget->setAttribute(Qt::WA_UpdatesDisabled, false);
}
}  // namespace

// ---- TVSTBase ----------------------------------------------------------------------------------------

void TVSTBase::SetModelCreatedHook(std::function<void(QAbstractItemModel*)> AHook) {
    // The hook is run by SetVST for each model made from now on; models that already exist are not
    // passed to it.
    TModelCreatedHook::Install(std::move(AHook));
}

// A null view is allowed: the grid then stays unattached, and AddChild and InsertChild return null
// until SetVST is given a view.
TVSTBase::TVSTBase(TVirtualStringTree* AVST) {
    SetVST(AVST);
    if (FVST) {
        FLastSortColumnIndex = FVST->SortColumn();
        FLastSortDirection = FVST->SortDirection();
        FInitalWidth = FVST->width();
    }
}

// FIsDestroying goes up first, so that nothing on the way down marks a repaint. The view is
// detached before the rows are freed, because the indexes it holds carry raw pointers to them.
TVSTBase::~TVSTBase() {
    FIsDestroying = true;
    FRefreshNodeDic.clear();
    FChangedRows.clear();
    FPaintTimer.reset();
    FreeAutoRefreshTimer();
    Detach();
    FNodes.clear();
}

// Attaching the same view again does nothing. Null only detaches. The rows in FNodes survive
// either way, so a view attached later shows them through its new model.
void TVSTBase::SetVST(TVirtualStringTree* AValue) {
    if (FVST == AValue && FModel) return;
    Detach();
    if (!AValue) return;
    FVST = AValue;
    FDefaultFontName = AValue->font().family();
    FDefaultFontSize =
        AValue->font().pixelSize() > 0 ? AValue->font().pixelSize() : AValue->font().pointSize();
    FDefaultNodeHeight = AValue->DefaultNodeHeight();
    FDefaultColumns.clear();
    for (int c = 0; c < AValue->ColumnCount(); ++c) FDefaultColumns.push_back(AValue->Column(c));

    FModel = std::make_unique<TVSTModel>(this);
    if (const auto hook = TModelCreatedHook::Installed()) hook(FModel.get());
    FDelegate = std::make_unique<TVSTDelegate>(this);
    FEvents = std::make_unique<TVSTEventFilter>(this);
    // The order matters from here: the header has no sections until the view has a model, so
    // ApplyColumns follows setModel, and the selection model connected below is the one setModel
    // put in place.
    AValue->setModel(FModel.get());
    AValue->setItemDelegate(FDelegate.get());
    AValue->ApplyColumns();
    AValue->installEventFilter(FEvents.get());
    AValue->viewport()->installEventFilter(FEvents.get());
    InstallRowHooks();
    FSight = std::make_unique<TWindowSight>(
        AValue,
        [this] {
            // Pays back the paint that HoldPaintOutOfSight withheld. The marks were dropped at
            // that time, so which rows changed is no longer known and the whole viewport is
            // repainted.
            if (!FPaintHeld || !FVST) return;
            FPaintHeld = false;
            FVST->viewport()->update();
        },
        true);
    // The filter object is the receiver: when it goes, so do these connections.
    QHeaderView* header = AValue->header();
    QObject::connect(header, &QHeaderView::sectionClicked, FEvents.get(), [this](int ASection) {
        RunLogged("TVSTBase.HeaderClick", [&] { VSTHeaderClick(ASection, Qt::LeftButton); });
    });
    QObject::connect(header, &QHeaderView::sectionDoubleClicked, FEvents.get(), [this](int ASection) {
        RunLogged("TVSTBase.HeaderDblClick", [&] { VSTHeaderDblClick(ASection, Qt::LeftButton); });
    });
    QObject::connect(header, &QHeaderView::sectionMoved, FEvents.get(), [this](int ASection, int AOld, int) {
        RunLogged("TVSTBase.HeaderDragged", [&] { VSTHeaderDragged(ASection, AOld); });
    });
    QObject::connect(header, &QHeaderView::sectionResized, FEvents.get(), [this](int ASection, int, int) {
        RunLogged("TVSTBase.ColumnResize", [&] { VSTColumnResize(ASection); });
    });
    QObject::connect(AValue->selectionModel(), &QItemSelectionModel::currentChanged, FEvents.get(),
                     [this](const QModelIndex& ACurrent, const QModelIndex&) {
                         // Raised by Clear and FlushRowChanges: the current index then moves
                         // because rows leave or are laid out again, which must not reach the grid
                         // as a change of focus.
                         if (FRemoving) return;
                         RunLogged("TVSTBase.FocusChanged", [&] {
                             VSTFocusChanged(NodeOf(ACurrent), ACurrent.isValid() ? ACurrent.column() : -1);
                         });
                     });
}

// Both hooks capture this, so Detach has to take them off the view before the grid goes.
void TVSTBase::InstallRowHooks() {
    FVST->SetRowPaintHook(
        [this](QPainter* APainter, const QRect& ARowRect, const QModelIndex& AIndex, bool AAfter) {
            PVirtualNode node = NodeOf(AIndex);
            if (!node || !APainter) return;
            // The painter is shared with the rest of the row's painting; without the save and
            // restore, a clip, pen or font set by a handler would carry over into it.
            APainter->save();
            RunLogged("TVSTBase.ItemPaint", [&] {
                TCanvas canvas(APainter, &FTextLayouts);
                canvas.Font = FVST->font();
                const TRect rect = TRect::FromQRect(ARowRect);
                if (AAfter)
                    VSTAfterItemPaint(canvas, node, rect);
                else
                    VSTBeforeItemPaint(canvas, node, rect);
            });
            APainter->restore();
        });
    FVST->SetDragAllowedHook([this](const QModelIndex& AIndex) {
        bool allowed = false;
        RunLogged("TVSTBase.DragAllowed", [&] {
            if (PVirtualNode node = NodeOf(AIndex)) VSTDragAllowed(node, AIndex.column(), allowed);
        });
        return allowed;
    });
}

// The drag data is only checked for coming from this grid's own model; the row itself is taken to
// be the focused one. Null for a drag from elsewhere.
PVirtualNode TVSTBase::DragSource(const QMimeData* AData) const {
    return FModel && FModel->IsOwnRowDrag(AData) ? FocusedNode() : nullptr;
}

// The top quarter of a row means above, the bottom quarter below, the middle on the row. For a row
// 20 high with its top at 100, the quarter is 5: y 100 to 104 is above, 105 to 114 on the row, 115
// to 119 below. The quarter is at least 1, so very low rows keep both edges.
TDropMode TVSTBase::DropModeAt(const QPoint& APt, PVirtualNode& ATarget) const {
    ATarget = nullptr;
    if (!FVST) return dmNowhere;
    const QModelIndex index = FVST->indexAt(APt);
    ATarget = NodeOf(index);
    if (!ATarget) return dmNowhere;
    const QRect r = FVST->visualRect(index);
    const int quarter = std::max(1, r.height() / 4);
    if (APt.y() < r.top() + quarter) return dmAbove;
    if (APt.y() > r.bottom() - quarter) return dmBelow;
    return dmOnNode;
}

// An open batch is abandoned, not flushed: the view loses the model anyway, and its rows need no
// further layout.
void TVSTBase::Detach() {
    FDropTarget = nullptr;
    FBatchOpen = false;
    FRowsInViewAtOpen.clear();
    if (FVST) {
        FVST->SetRowPaintHook(nullptr);
        FVST->SetDragAllowedHook(nullptr);
        FVST->removeEventFilter(FEvents.get());
        FVST->viewport()->removeEventFilter(FEvents.get());
        // The view may have been given another model or delegate meanwhile; only our own are taken
        // off.
        if (FVST->model() == FModel.get()) FVST->setModel(nullptr);
        if (FVST->itemDelegate() == FDelegate.get()) FVST->setItemDelegate(nullptr);
    }
    // Resetting the event filter also ends the header and selection connections, since it is their
    // receiver.
    FEvents.reset();
    FDelegate.reset();
    FModel.reset();
    FVST = nullptr;
    FGoneNodes.clear();  // no view holds an index of them any more
    FPaintedFigures.clear();
    FSight.reset();
    FPaintHeld = false;
}

// ---- properties

void TVSTBase::SetRefreshType(TVSTRefreshType AValue) {
    if (FRefreshType == AValue) return;
    FRefreshType = AValue;
    RefreshTreeview();
}

void TVSTBase::SetAutoSortEnabled(bool AValue) {
    if (FAutoSortEnabled == AValue) return;
    FAutoSortEnabled = AValue;
    if (AValue) SortVST(false);
}

// The timer is created on first use with 1000 ms, so the configured interval is put on it here
// before it starts.
void TVSTBase::SetAutoRefreshEnabled(bool AValue) {
    if (FAutoRefreshEnabled == AValue) return;
    FAutoRefreshEnabled = AValue;
    QTimer* timer = GetAutoRefreshTimer();
    timer->setInterval(FAutoRefreshInterval);
    if (AValue)
        timer->start();
    else
        timer->stop();
}

void TVSTBase::SetAutoRefreshInterval(int AValue) {
    if (FAutoRefreshInterval == AValue) return;
    FAutoRefreshInterval = AValue;
    if (FAutoRefreshTimer) FAutoRefreshTimer->setInterval(AValue);
}

// Switching either way forgets the rows collected so far, even when the value stays the same.
void TVSTBase::SetAutoRefreshNodes(bool AValue) {
    FAutoRefreshNodes = AValue;
    FRefreshNodeDic.clear();
}

QTimer* TVSTBase::GetAutoRefreshTimer() {
    if (!FAutoRefreshTimer) {
        FAutoRefreshTimer = std::make_unique<QTimer>();
        FAutoRefreshTimer->setInterval(1000);
        QObject::connect(FAutoRefreshTimer.get(), &QTimer::timeout, FAutoRefreshTimer.get(), [this] {
            RunLogged("TVSTBase.AutoRefreshTimerTimer", [this] { AutoRefreshTimerTimer(); });
        });
    }
    return FAutoRefreshTimer.get();
}

void TVSTBase::FreeAutoRefreshTimer() {
    FAutoRefreshTimer.reset();
}

PVirtualNode TVSTBase::FocusedNode() const {
    if (!FVST || !FVST->selectionModel()) return nullptr;
    return NodeOf(FVST->selectionModel()->currentIndex());
}

// ---- rows

PVirtualNode TVSTBase::NodeOf(const QModelIndex& AIndex) const {
    if (!AIndex.isValid() || AIndex.model() != FModel.get()) return nullptr;
    // The index of a row that left (kept until the view learns of it) names no row.
    auto* node = static_cast<PVirtualNode>(AIndex.internalPointer());
    return IsNode(node) ? node : nullptr;
}

QModelIndex TVSTBase::IndexOf(PVirtualNode ANode, int AColumn) const {
    return FModel ? FModel->IndexOf(ANode, AColumn) : QModelIndex();
}

std::vector<PVirtualNode> TVSTBase::Nodes() const {
    return ChildNodes(nullptr);
}

std::vector<PVirtualNode> TVSTBase::ChildNodes(PVirtualNode AParent) const {
    std::vector<PVirtualNode> nodes;
    if (AParent && !IsNode(AParent)) return nodes;
    const TNodeList& list = SiblingsOf(AParent);
    nodes.reserve(list.size());
    for (const auto& n : list) nodes.push_back(n.get());
    return nodes;
}

std::vector<PVirtualNode> TVSTBase::AllNodes() const {
    std::vector<PVirtualNode> nodes;
    for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) nodes.push_back(n);
    return nodes;
}

int TVSTBase::TotalCount() const {
    int n = 0;
    for (PVirtualNode p = GetFirst(); p; p = GetNext(p)) ++n;
    return n;
}

PVirtualNode TVSTBase::GetFirst() const {
    return FNodes.empty() ? nullptr : FNodes.front().get();
}

PVirtualNode TVSTBase::GetLast() const {
    PVirtualNode n = FNodes.empty() ? nullptr : FNodes.back().get();
    while (n && !n->Children.empty()) n = n->Children.back().get();
    return n;
}

// Steps through the tree in display order, collapsed and filtered rows included: first child, else
// next sibling, else the next sibling of the nearest ancestor that has one. AllNodes and
// TotalCount rest on it.
PVirtualNode TVSTBase::GetNext(PVirtualNode ANode) const {
    if (!IsNode(ANode)) return nullptr;
    if (!ANode->Children.empty()) return ANode->Children.front().get();
    for (PVirtualNode n = ANode; n; n = n->Parent) {
        const TNodeList& siblings = SiblingsOf(n->Parent);
        const size_t next = static_cast<size_t>(n->Index) + 1;
        if (next < siblings.size()) return siblings[next].get();
    }
    return nullptr;
}

// The reverse of GetNext: a first child is preceded by its parent, another row by the deepest last
// descendant of the sibling before it.
PVirtualNode TVSTBase::GetPrevious(PVirtualNode ANode) const {
    if (!IsNode(ANode)) return nullptr;
    if (ANode->Index == 0) return ANode->Parent;
    PVirtualNode n = SiblingsOf(ANode->Parent)[static_cast<size_t>(ANode->Index) - 1].get();
    while (!n->Children.empty()) n = n->Children.back().get();
    return n;
}

// Visible means not filtered and with every ancestor unfiltered and expanded. Whether the row is
// scrolled into view plays no part.
bool TVSTBase::IsVisibleNode(PVirtualNode ANode) const {
    if (!IsNode(ANode) || ANode->Filtered) return false;
    // IsExpanded may flush pending row changes, so for a nested row even this question can make
    // the view lay itself out.
    for (PVirtualNode p = ANode->Parent; p; p = p->Parent)
        if (p->Filtered || !IsExpanded(p)) return false;
    return true;
}

// Null starts from the first row. From the last visible row the result is null.
PVirtualNode TVSTBase::GetNextVisible(PVirtualNode ANode) const {
    PVirtualNode n = ANode ? GetNext(ANode) : GetFirst();
    while (n && !IsVisibleNode(n)) n = GetNext(n);
    return n;
}

// A row is valid when the slot its Index names in its parent's list holds that same row. This is
// why each insert, removal and sort must renumber the list, and why a removed row gets Index -1.
// The pointer is read here, so it must still be allocated.
bool TVSTBase::IsNode(PVirtualNode ANode) const {
    if (!ANode || ANode->Index < 0) return false;
    const TNodeList& siblings = SiblingsOf(ANode->Parent);
    return static_cast<size_t>(ANode->Index) < siblings.size() &&
           siblings[static_cast<size_t>(ANode->Index)].get() == ANode;
}

PVirtualNode TVSTBase::AddChild(std::shared_ptr<void> AData) {
    return AddChild(nullptr, std::move(AData));
}

PVirtualNode TVSTBase::AddChild(PVirtualNode AParent, std::shared_ptr<void> AData) {
    if (!FVST || (AParent && !IsNode(AParent))) return nullptr;
    return InsertChild(AParent, static_cast<int>(SiblingsOf(AParent).size()), std::move(AData));
}

// The position is clamped to the list: 9 in a list of 3 rows appends at 3, and -1 inserts at 0.
// Null when there is no view or the parent is not a row of this grid.
PVirtualNode TVSTBase::InsertChild(PVirtualNode AParent, int APosition, std::shared_ptr<void> AData) {
    if (!FVST || (AParent && !IsNode(AParent))) return nullptr;
    TNodeList& siblings = SiblingsOf(AParent);
    const size_t at = static_cast<size_t>(std::clamp(APosition, 0, static_cast<int>(siblings.size())));
    auto node = std::make_unique<TVirtualNode>();
    node->Index = static_cast<int>(at);
    node->Parent = AParent;
    node->Data = std::move(AData);
    PVirtualNode p = node.get();
    // The batch has to open before the list changes, since it records which rows the view shows
    // now. Inside a bulk add the model reset covers the insertion and no batch is needed.
    if (FBulkCount == 0) OpenRowBatch();
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
    Renumber(siblings, at + 1);
    // The handlers run once the row is in its list and the siblings are renumbered, so they can
    // already use it with IsNode, IndexOf and the walking methods.
    VSTInitNode(p);
    VSTStructureChange(p);
    return p;
}

// Runs the free-node handler for the children, last to first, and then for the row. Every
// container keyed by the row's pointer forgets it first, because the pointer will dangle after the
// row is freed. The row itself is not freed here.
void TVSTBase::FreeSubtree(PVirtualNode ANode) {
    for (auto it = ANode->Children.rbegin(); it != ANode->Children.rend(); ++it) FreeSubtree(it->get());
    FRefreshNodeDic.erase(ANode);
    FChangedRows.erase(ANode);
    FPaintedFigures.erase(ANode);
    if (FDropTarget == ANode) FDropTarget = nullptr;
    VSTFreeNode(ANode);
}

// The handlers run while the row is still in its list and has its data. AIndex is used again after
// them, so a handler must not change this sibling list.
void TVSTBase::RemoveNodeAt(PVirtualNode AParent, size_t AIndex) {
    TNodeList& siblings = SiblingsOf(AParent);
    FreeSubtree(siblings[AIndex].get());
    if (FBulkCount == 0) OpenRowBatch();
    std::unique_ptr<TVirtualNode> gone = std::move(siblings[AIndex]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(AIndex));
    Renumber(siblings, AIndex);
    KeepUntilFlushed(std::move(gone));
}

void TVSTBase::KeepUntilFlushed(std::unique_ptr<TVirtualNode> ANode) {
    // The records go now, as the free-node handlers expect; the row and its children stay until the view
    // has let go of them, naming no row from here on.
    const std::function<void(TVirtualNode&)> bury = [&](TVirtualNode& ANodeToBury) {
        for (auto& child : ANodeToBury.Children) bury(*child);
        ANodeToBury.Index = -1;
        ANodeToBury.Data.reset();
    };
    bury(*ANode);
    // With a batch open the row stays allocated until the flush. That also keeps its address from
    // being reused by a row added meanwhile, so the comparison of rows before and after cannot
    // mistake one for the other. With no batch open it is freed on return.
    if (FBatchOpen) FGoneNodes.push_back(std::move(ANode));
}

void TVSTBase::DeleteNode(PVirtualNode ANode) {
    if (!IsNode(ANode)) return;
    RemoveNodeAt(ANode->Parent, static_cast<size_t>(ANode->Index));
    if (!FIsDestroying) VSTStructureChange(nullptr);
}

void TVSTBase::DeleteChildren(PVirtualNode ANode) {
    // Removing from the end leaves no later sibling to renumber.
    if (!IsNode(ANode) || ANode->Children.empty()) return;
    while (!ANode->Children.empty()) RemoveNodeAt(ANode, ANode->Children.size() - 1);
    if (!FIsDestroying) VSTStructureChange(ANode);
}

void TVSTBase::Renumber(TNodeList& AList, size_t AFrom) {
    for (size_t i = AFrom; i < AList.size(); ++i) AList[i]->Index = static_cast<int>(i);
}

// Bulk adds nest: only the outermost pair resets the model, and rows inserted between go straight
// into the lists without opening a batch.
void TVSTBase::BeginBulkAdd() {
    if (FBulkCount++ == 0 && FModel) BeginReset();
}

void TVSTBase::EndBulkAdd() {
    // An end without a begin is ignored, so the count cannot drop below zero.
    if (FBulkCount == 0) return;
    if (--FBulkCount == 0 && FModel) FModel->EndReset();
}

void TVSTBase::BeginReset() {
    // Pending row changes end first, so that the views close their layout change; the reset then
    // drops every index the views keep, those of the rows that left too.
    if (FBatchOpen) {
        FBatchOpen = false;
        FRowsInViewAtOpen.clear();
        FModel->EndLayout();
    }
    FModel->BeginReset();
    FGoneNodes.clear();
}

// Empties the grid under one model reset, or within the reset of a bulk add already under way. An
// empty grid returns at once, without a structure change.
void TVSTBase::Clear() {
    if (FNodes.empty()) return;
    FRefreshNodeDic.clear();
    const bool wasRemoving = FRemoving;
    FRemoving = true;
    const bool reset = FModel && FBulkCount == 0;
    if (reset) BeginReset();
    // Every row passes the free-node handler, first to last (a row's children before the row).
    TNodeList old;
    // The list is emptied before the handlers run, so a top-level row already fails IsNode in its
    // own handler. The rows stay allocated in the local list until this method returns, past
    // EndReset, when the view has dropped its indexes.
    old.swap(FNodes);
    for (auto& n : old) {
        // Caught row by row, so that one failing handler does not keep the others from running.
        try {
            FreeSubtree(n.get());
        } catch (const std::exception& e) {
            LogException("TVSTBase.Clear", e.what());
        }
        n->Index = -1;
    }
    FRefreshNodeDic.clear();
    FChangedRows.clear();
    FPaintedFigures.clear();
    if (reset) FModel->EndReset();
    FRemoving = wasRemoving;
    if (FVST && !FIsDestroying) VSTStructureChange(nullptr);
}

// The flush comes before IndexOf: an index taken during a batch would name a place the view does
// not know yet. The methods below that hand the view an index follow the same order.
void TVSTBase::SetExpanded(PVirtualNode ANode, bool AExpanded) {
    FlushRowChanges();
    if (FVST && IsNode(ANode)) FVST->setExpanded(IndexOf(ANode, 0), AExpanded);
}

bool TVSTBase::IsExpanded(PVirtualNode ANode) const {
    if (!FVST || !IsNode(ANode)) return false;
    // The view keeps the flag by index: it has to know where the row is.
    const_cast<TVSTBase*>(this)->FlushRowChanges();
    return FVST->isExpanded(IndexOf(ANode, 0));
}

void TVSTBase::FullExpand(PVirtualNode ANode) {
    if (!FVST) return;
    FlushRowChanges();
    if (!ANode) {
        FVST->expandAll();
    } else if (IsNode(ANode)) {
        FVST->expandRecursively(IndexOf(ANode, 0));
    }
}

void TVSTBase::FullCollapse(PVirtualNode ANode) {
    if (!FVST) return;
    FlushRowChanges();
    if (!ANode) {
        FVST->collapseAll();
        return;
    }
    if (!IsNode(ANode)) return;
    // Children go first, so that opening this row again later shows its descendants collapsed too.
    for (const auto& child : ANode->Children) FullCollapse(child.get());
    FVST->collapse(IndexOf(ANode, 0));
}

void TVSTBase::MakeTopNode(PVirtualNode ANode) {
    FlushRowChanges();
    if (FVST && IsNode(ANode)) FVST->scrollTo(IndexOf(ANode, 0), QAbstractItemView::PositionAtTop);
}

PVirtualNode TVSTBase::TopNode() const {
    if (!FVST) return nullptr;
    const_cast<TVSTBase*>(this)->FlushRowChanges();
    return NodeOf(FVST->indexAt(QPoint(1, 1)));
}

// Null clears both the selection and the current row, which reaches VSTFocusChanged with a null
// row and column -1. A pointer that is no longer a row is ignored. Otherwise the whole row is
// selected, with column 0 as the current cell.
void TVSTBase::SetFocusedNode(PVirtualNode ANode) {
    if (!FVST) return;
    FlushRowChanges();
    if (!ANode) {
        FVST->selectionModel()->clearSelection();
        FVST->selectionModel()->clearCurrentIndex();
        return;
    }
    if (!IsNode(ANode)) return;
    const QModelIndex idx = IndexOf(ANode, 0);
    FVST->selectionModel()->setCurrentIndex(idx,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FVST->scrollTo(idx);
}

QRect TVSTBase::CellRect(PVirtualNode ANode, int AColumn) const {
    if (!FVST || !IsNode(ANode)) return {};
    const_cast<TVSTBase*>(this)->FlushRowChanges();
    return FVST->visualRect(IndexOf(ANode, AColumn));
}

void TVSTBase::SetFiltered(PVirtualNode ANode, bool AFiltered) {
    if (!IsNode(ANode) || ANode->Filtered == AFiltered) return;
    ANode->Filtered = AFiltered;
    if (!FVST) return;
    // From the first filtered row on, each flush puts the hidden flags of all rows on the view
    // again; a grid that never filters is spared that walk.
    if (AFiltered) FViewHasHidden = true;
    // Within a filter pass over pending row changes the flag waits for them: their end puts every flag.
    if (FBatchOpen && FFilterWithRowChanges > 0) return;
    FlushRowChanges();
    // The view keeps the flag by row number and parent index, which are right only after the flush
    // above.
    FVST->setRowHidden(ANode->Index, IndexOf(ANode->Parent, 0), AFiltered);
}

// Runs a pass of SetFiltered calls without forcing a flush for each. If a batch is open, the flags
// are only stored on the rows and reach the view in ApplyHiddenToView at the flush. The counter
// allows nesting and is restored when the pass throws.
void TVSTBase::FilterWithRowChanges(const std::function<void()>& AFilterPass) {
    if (!AFilterPass) return;
    ++FFilterWithRowChanges;
    try {
        AFilterPass();
    } catch (...) {
        --FFilterWithRowChanges;
        throw;
    }
    --FFilterWithRowChanges;
}

void TVSTBase::OpenRowBatch() {
    if (FBatchOpen || !FModel || !FVST) return;
    // Announced while the view still matches the rows: what it keeps by index is saved against them.
    FRowsInViewAtOpen = RowsInView();
    FModel->BeginLayout();
    FBatchOpen = true;
    SchedulePaint();
}

// Ends the open batch: the view lays itself out, hidden flags are put on again, and only lines
// that differ from the batch's start are repainted. Without a batch it costs one test, so callers
// may call it freely.
void TVSTBase::FlushRowChanges(bool ABeforePaint) {
    if (!FBatchOpen) return;
    // Cleared before anything else, so that a call coming back here while the view lays itself out
    // returns at once.
    FBatchOpen = false;
    std::vector<TRowInView> before;
    before.swap(FRowsInViewAtOpen);
    // Freed at the end, once the view holds no index of them.
    const std::vector<std::unique_ptr<TVirtualNode>> gone = std::move(FGoneNodes);
    FGoneNodes.clear();
    if (!FModel || !FVST) return;
    // A focused row that left leaves no focus behind, and no focus handler runs for it.
    const bool wasRemoving = FRemoving;
    FRemoving = true;
    // The view lays its rows out now, not on its next turn, and without repainting itself (or its
    // header, whose columns stay) whole.
    QWidget* viewport = FVST->viewport();
    QWidget* header = FVST->header()->viewport();
    // Updates are switched on again only where they were on at entry; inside BeginUpdate the
    // viewport has to stay quiet until EndUpdate.
    const bool quiet = viewport->updatesEnabled(), quietHeader = header->updatesEnabled();
    if (quiet) viewport->setUpdatesEnabled(false);
    if (quietHeader) header->setUpdatesEnabled(false);
    FModel->EndLayout();
    // A layout change the view asked for before its turn (a paint, a click) counts too: the next
    // ones wait the longer.
    FLayoutAllowance = std::max(-kLayoutBurst, LayoutAllowanceNow() - 1);
    FLayoutAllowanceAt.start();
    // The flags go on after the layout change, when the row numbers match the view, and before
    // LayOutRows, so that filtered rows take no room.
    ApplyHiddenToView();
    FVST->LayOutRows();
    if (quiet) EnableUpdatesWithoutRepaint(viewport);
    if (quietHeader) EnableUpdatesWithoutRepaint(header);
    FRemoving = wasRemoving;
    // Repainted: the lines of the view that do not show the row they showed (rows that entered or left,
    // and the rows they shifted); nothing when every row in view stayed where it was.
    const std::vector<TRowInView> after = RowsInView();
    const int width = viewport->width();
    // A line reaches down to the next row's top, and the last one to the bottom of the viewport,
    // so the space left under rows that went is repainted as well.
    const auto lineRect = [&](const std::vector<TRowInView>& ARows, size_t AAt) {
        const int top = ARows[AAt].Top;
        const int bottom = AAt + 1 < ARows.size() ? ARows[AAt + 1].Top : viewport->height();
        return QRect(0, top, width, std::max(1, bottom - top));
    };
    QRegion changed;
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (i < before.size() && i < after.size() && before[i] == after[i]) continue;
        if (i < before.size()) changed += lineRect(before, i);
        if (i < after.size()) changed += lineRect(after, i);
    }
    if (changed.isEmpty()) return;
    // With ABeforePaint the region is only collected, and PaintChanged requests it later with the
    // other marks.
    if (ABeforePaint) {
        FMovedLines += changed;
        SchedulePaint();
    } else if (!HoldPaintOutOfSight()) {
        viewport->update(changed);
    }
}

// Lists the rows shown from top to bottom with their position. A hidden view gives an empty list,
// so a flush then finds no line to repaint.
std::vector<TVSTBase::TRowInView> TVSTBase::RowsInView() const {
    std::vector<TRowInView> rows;
    if (!FVST || !FVST->isVisible() || !FModel) return rows;
    const int height = FVST->viewport()->height();
    QModelIndex index = FVST->indexAt(QPoint(0, 0));
    // With no cell at the left edge, the probe is repeated just inside the right edge of the last
    // visible column.
    if (!index.isValid()) index = FVST->indexAt(QPoint(FVST->LastVisibleColumnRight() - 1, 0));
    while (index.isValid()) {
        const int top = FVST->visualRect(index).top();
        if (top >= height) break;
        const auto* node = static_cast<const TVirtualNode*>(index.internalPointer());
        rows.push_back({node, node->Index, top});
        index = FVST->indexBelow(index);
    }
    return rows;
}

void TVSTBase::ApplyHiddenToView() {
    if (FViewHasHidden) ApplyHidden(FNodes);
}

int TVSTBase::GetVisibleChildCount(PVirtualNode AParentNode) const {
    if (AParentNode && !IsNode(AParentNode)) return 0;
    const TNodeList& list = SiblingsOf(AParentNode);
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [](const auto& n) { return !n->Filtered; }));
}

// ---- update bracket, sort, repaint

void TVSTBase::BeginUpdate() {
    if (FUpdateCount++ == 0 && FVST) FVST->viewport()->setUpdatesEnabled(false);
}

void TVSTBase::EndUpdate() {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0 && FVST) {
        EnableUpdatesWithoutRepaint(FVST->viewport());
        // A filter pass over pending row changes shows nothing new beyond them.
        if (FFilterWithRowChanges == 0)
            MarkViewChanged();
        else
            SchedulePaint();
    }
}

// Once the whole view is marked, single rows add nothing and are not stored. The row is not
// validated here: FreeSubtree erases its mark when it leaves, and PaintChanged checks IsNode
// again.
void TVSTBase::MarkRowChanged(PVirtualNode ANode) {
    if (!FVST || !ANode || FIsDestroying) return;
    if (!FViewChanged) FChangedRows.insert(ANode);
    SchedulePaint();
}

void TVSTBase::MarkViewChanged() {
    if (!FVST || FIsDestroying) return;
    FViewChanged = true;
    FChangedRows.clear();
    SchedulePaint();
}

void TVSTBase::SchedulePaint() {
    if (FUpdateCount > 0) return;
    // A running auto-refresh timer paints plain marks at its next tick. Row changes and moved
    // lines do not wait for it.
    if (!FBatchOpen && FMovedLines.isEmpty() && FAutoRefreshTimer && FAutoRefreshTimer->isActive()) return;
    if (!FPaintTimer) {
        FPaintTimer = std::make_unique<QTimer>();
        FPaintTimer->setSingleShot(true);
        FPaintTimer->setInterval(kPaintIntervalMs);
        QObject::connect(FPaintTimer.get(), &QTimer::timeout, FPaintTimer.get(),
                         [this] { RunLogged("TVSTBase.PaintTimer", [this] { PaintWhenDue(); }); });
    }
    // A timer already running is left alone, so a stream of marks cannot keep pushing the paint
    // back. If a batch opened meanwhile, PaintWhenDue checks its turn when the timer fires.
    if (!FPaintTimer->isActive()) FPaintTimer->start(FBatchOpen ? RowBatchDelayMs() : kPaintIntervalMs);
}

// A budget that grows by kMaxLayoutsPerSecond each second up to kLayoutBurst; FlushRowChanges
// takes one from it. Before the first flush it is full. A quiet grid thus lays out promptly, while
// a busy one is held to the rate.
double TVSTBase::LayoutAllowanceNow() const {
    if (!FLayoutAllowanceAt.isValid()) return kLayoutBurst;
    return std::min(kLayoutBurst, FLayoutAllowance + static_cast<double>(FLayoutAllowanceAt.elapsed()) *
                                                         kMaxLayoutsPerSecond / 1000.0);
}

int TVSTBase::RowBatchDelayMs() const {
    const double allowance = LayoutAllowanceNow();
    if (allowance >= 1) return kPaintIntervalMs;
    // The time until the allowance is back at 1. If the rate were 10 a second, an allowance of
    // 0.25 would lack 0.75 and wait 75 ms, or kPaintIntervalMs if that is longer. Rounding up
    // avoids waking just short of 1.
    return std::max(kPaintIntervalMs,
                    static_cast<int>(std::ceil((1 - allowance) * 1000.0 / kMaxLayoutsPerSecond)));
}

void TVSTBase::PaintWhenDue() {
    // Row changes whose turn has not come wait for it, and the marks with them: a paint would make the
    // view take them now.
    if (FBatchOpen && LayoutAllowanceNow() < 1) {
        FPaintTimer->start(RowBatchDelayMs());
        return;
    }
    PaintChanged();
}

// Turns all marks into viewport updates and clears them. The flush comes first, since it can add
// moved lines and the row rectangles below must come from the new layout.
void TVSTBase::PaintChanged() {
    if (FPaintTimer) FPaintTimer->stop();
    FlushRowChanges();
    // Out of sight the marks can be dropped, because HoldPaintOutOfSight has noted that a full
    // repaint is owed.
    if ((FViewChanged || !FChangedRows.empty() || !FMovedLines.isEmpty()) && HoldPaintOutOfSight()) {
        FMovedLines = QRegion();
        FViewChanged = false;
        FChangedRows.clear();
        return;
    }
    if (FVST && !FMovedLines.isEmpty() && !FViewChanged) FVST->viewport()->update(FMovedLines);
    FMovedLines = QRegion();
    if (!FVST || (!FViewChanged && FChangedRows.empty())) {
        FChangedRows.clear();
        return;
    }
    QWidget* viewport = FVST->viewport();
    if (FViewChanged) {
        viewport->update();
    } else {
        // One region for every changed row in view: one paint pass, the rows out of view cost nothing.
        const QRect view = viewport->rect();
        QRegion region;
        for (PVirtualNode node : FChangedRows) {
            if (!IsNode(node)) continue;
            // Column 0 only gives the vertical extent; the region is widened to the full view so
            // that the other cells are repainted too.
            const QRect r = FVST->visualRect(IndexOf(node, 0));
            if (!r.isValid() || r.bottom() < view.top() || r.top() > view.bottom()) continue;
            region += QRect(0, r.top(), view.width(), r.height());
        }
        if (!region.isEmpty()) viewport->update(region);
    }
    FViewChanged = false;
    FChangedRows.clear();
}

// Orders one sibling list and then, recursively, the children of each row. Index is rewritten for
// the whole list, as IsNode and IndexOf depend on it.
void TVSTBase::SortSiblings(TNodeList& AList, int AColumn, bool ADescending) {
    const auto less = NodeLess(AColumn, ADescending);
    if (AList.size() > 1 && std::is_sorted(AList.begin(), AList.end() - 1, less)) {
        // A row appended to rows in order (the common case: a row that just entered) goes where a stable
        // sort puts it, after every row it does not precede, for a few comparisons instead of a sort.
        const auto at = std::upper_bound(AList.begin(), AList.end() - 1, AList.back(), less);
        std::rotate(at, AList.end() - 1, AList.end());
    } else {
        std::stable_sort(AList.begin(), AList.end(), less);
    }
    Renumber(AList, 0);
    for (const auto& n : AList)
        if (!n->Children.empty()) SortSiblings(n->Children, AColumn, ADescending);
}

std::function<bool(const std::unique_ptr<TVirtualNode>&, const std::unique_ptr<TVirtualNode>&)>
TVSTBase::NodeLess(int AColumn, bool ADescending) {
    return [this, AColumn, ADescending](const std::unique_ptr<TVirtualNode>& A,
                                        const std::unique_ptr<TVirtualNode>& B) {
        int result = 0;
        // Descending swaps the two rows instead of negating the answer, so equal rows are still
        // not less than each other, as the standard algorithms require, and they keep their order.
        // With 5 and 7 descending, the handler compares 7 to 5, answers above zero, and 5 does not
        // go first.
        if (ADescending)
            VSTCompareNodes(B.get(), A.get(), AColumn, result);
        else
            VSTCompareNodes(A.get(), B.get(), AColumn, result);
        return result < 0;
    };
}

// A stable sort leaves a list as it is exactly when no row is less than the row before it.
bool TVSTBase::SiblingsInOrder(const TNodeList& AList, int AColumn, bool ADescending) {
    if (!std::is_sorted(AList.begin(), AList.end(), NodeLess(AColumn, ADescending))) return false;
    for (const auto& n : AList)
        if (!n->Children.empty() && !SiblingsInOrder(n->Children, AColumn, ADescending)) return false;
    return true;
}

// Sets the flag for each row, unfiltered ones included, so that a row number hidden for an earlier
// row does not hide the one now standing there.
void TVSTBase::ApplyHidden(const TNodeList& AList) {
    for (const auto& n : AList) {
        FVST->setRowHidden(n->Index, IndexOf(n->Parent, 0), n->Filtered);
        if (!n->Children.empty()) ApplyHidden(n->Children);
    }
}

// The argument has no effect. Without a sort column nothing happens unless the grid sorts without
// one, and for a column that IsDirectionBlind names the order is the same in both directions.
void TVSTBase::SortVST(bool) {
    if (!FVST || !FModel) return;
    const int column = FVST->SortColumn();
    if (column < 0 && !SortsWithoutColumn()) return;
    const bool descending = FVST->SortDirection() == sdDescending && !IsDirectionBlind(column);
    try {
        // Rows already in order: no layout change for the view to redo (and paint) for nothing.
        if (SiblingsInOrder(FNodes, column, descending)) return;
        // Siblings are ordered among themselves, level by level. With row changes pending the new order
        // joins them (one layout change for the whole batch); else the view learns of it at once.
        const bool joins = FBatchOpen;
        OpenRowBatch();
        SortSiblings(FNodes, column, descending);
        if (!joins) FlushRowChanges();
    } catch (const std::exception& e) {
        const std::function<void(TNodeList&)> renumber = [&](TNodeList& AList) {
            Renumber(AList, 0);
            for (auto& n : AList) renumber(n->Children);
        };
        renumber(FNodes);
        MyDebug().DebugOutput("TVSTBase.SortVST|Exception=%s", {std::string(e.what())}, false);
    }
}

// vrtRefresh paints before returning; any other type only marks the view and leaves the paint to
// the timers.
void TVSTBase::RefreshTreeview() {
    if (!FVST) return;
    if (FRefreshType == vrtRefresh)
        FVST->viewport()->repaint();
    else
        MarkViewChanged();
}

void TVSTBase::RefreshNode(PVirtualNode ANode) {
    if (IsNode(ANode)) MarkRowChanged(ANode);
}

// Adding a row again renews its time, so it goes on being repainted for about two more seconds of
// ticks.
void TVSTBase::AddToRefreshNodeList(PVirtualNode ANode) {
    if (!FAutoRefreshNodes || !ANode) return;
    FRefreshNodeDic[ANode] = Now();
}

void TVSTBase::AutoRefreshTimerTimer() {
    const TDateTime now = Now();
    // Half a millisecond of tolerance absorbs the rounding of times kept as fractions of a day.
    // With an interval of 5000, a tick that measures 4999.6 ms still sorts instead of waiting for
    // the next one.
    if (FAutoSortEnabled && (now - FLastAutoSortTime) * kMsPerDay >= FAutoRefreshSortInterval - 0.5) {
        FLastAutoSortTime = now;
        SortVST(false);
    }
    if (FRepaintChangedOnly) {
        MarkRowsWhoseFiguresChanged();
    } else if (!FAutoRefreshNodes) {
        // The whole view (its highlights fade with time), together with whatever was marked.
        MarkViewChanged();
    } else {
        // A copy is walked because rows are erased from the original on the way. A row is marked
        // before its age is tested, so the tick that drops it still repaints it a last time, after
        // its highlight has run out.
        const auto snapshot = FRefreshNodeDic;
        for (const auto& [node, time] : snapshot) {
            MarkRowChanged(node);
            if ((now - time) * kMsPerDay >= 2000 - 0.5) FRefreshNodeDic.erase(node);
        }
    }
    // Rows waiting for the view are painted on the kit's timer, due within its interval: the tick's marks
    // go with them, one paint pass instead of two.
    if (FBatchOpen && FPaintTimer && FPaintTimer->isActive()) return;
    PaintChanged();
}

// The remembered figures are dropped; PaintCell collects them anew, and a row is compared only
// after it has been painted again.
void TVSTBase::SetRepaintChangedOnly(bool AValue) {
    FRepaintChangedOnly = AValue;
    FPaintedFigures.clear();
}

// True means the caller must skip its paint: the view is out of sight, and the debt is noted in
// FPaintHeld for the sight callback set up in SetVST. False when in sight or when there is nothing
// to judge by.
bool TVSTBase::HoldPaintOutOfSight() {
    if (!FVST || !FSight || FSight->InSight()) return false;
    FPaintHeld = true;
    return true;
}

bool TVSTBase::ViewOnScreen() const {
    if (!FVST || !FVST->isVisible()) return false;
    const QWidget* window = FVST->window();
    if (window->isMinimized()) return false;
    const QWindow* handle = window->windowHandle();
    return handle && handle->isExposed();
}

// The record of what a cell shows. The separators keep text 1 with static text 23 apart from 12
// with 3, and they make the record of a blank cell non-empty, so an empty string can stand for a
// cell never painted.
std::string TVSTBase::CellFigures(PVirtualNode ANode, int AColumn, const std::string& AText,
                                  const std::string& AStaticText) {
    std::string figures = AText;
    figures += '\x1f';
    figures += AStaticText;
    figures += '\x1f';
    VSTCellLook(ANode, AColumn, figures);
    return figures;
}

// Asks each row in view for its current texts and looks, compares them with the record of the last
// paint and marks the rows that differ. Nothing is asked when the whole view is marked already or
// is not on screen.
void TVSTBase::MarkRowsWhoseFiguresChanged() {
    if (!FVST || FIsDestroying || FViewChanged || HoldPaintOutOfSight() || !ViewOnScreen()) return;
    // With row changes pending the view still shows the rows of the batch's start; the lines that
    // moved are repainted with the batch.
    const std::vector<TRowInView> rows = FBatchOpen ? FRowsInViewAtOpen : RowsInView();
    const int columns = FVST->ColumnCount();
    std::string text, staticText;
    for (const TRowInView& inView : rows) {
        // During a batch this list may name rows that have left. They are still allocated until
        // the flush, so IsNode can read them and reject them.
        auto* node = const_cast<PVirtualNode>(static_cast<const TVirtualNode*>(inView.Node));
        if (!IsNode(node)) continue;
        const auto painted = FPaintedFigures.find(node);
        if (painted == FPaintedFigures.end()) continue;  // not painted yet: its first paint shows it
        const std::vector<std::string>& cells = painted->second;
        for (int c = 0; c < columns && c < static_cast<int>(cells.size()); ++c) {
            // A cell never painted (hidden, or out of view sideways) shows nothing to compare.
            if (cells[static_cast<size_t>(c)].empty()) continue;
            text.clear();
            staticText.clear();
            VSTGetCellText(node, c, text, staticText);
            if (CellFigures(node, c, text, staticText) != cells[static_cast<size_t>(c)]) {
                MarkRowChanged(node);
                // One differing cell is enough, because marks are kept per row.
                break;
            }
        }
    }
}

// Walks a list taken at the start, so rows that AIter adds are not visited. Descending reverses
// the whole display order, which puts children before their parent. Setting the abort argument
// ends the walk after the current row.
void TVSTBase::IterateBase(bool AIsDescending, bool ABeginEndUpdate, const TVSTBaseIterate& AIter) {
    if (!AIter) return;
    std::optional<TVSTUpdateScope> update;
    if (ABeginEndUpdate) update.emplace(*this);
    std::vector<PVirtualNode> nodes = AllNodes();
    if (AIsDescending) std::reverse(nodes.begin(), nodes.end());
    for (PVirtualNode n : nodes) {
        if (!IsNode(n)) continue;  // removed by an earlier call
        bool abort = false;
        AIter(n, abort);
        if (abort) break;
    }
}

void TVSTBase::IterateCheckedBase(bool ABeginEndUpdate, const TVSTBaseIterate& AIter) {
    if (!AIter) return;
    IterateBase(false, ABeginEndUpdate, [&](PVirtualNode ANode, bool& AAbort) {
        // The state is read when the row's turn comes, so checks changed by earlier calls count.
        if (ANode->CheckState == TCheckState::csCheckedNormal) AIter(ANode, AAbort);
    });
}

// ---- checks

void TVSTBase::SetAllNodesChecked(bool AIsChecked) {
    const TVSTUpdateScope update(*this);
    for (PVirtualNode n : AllNodes()) SetNodeChecked(n, AIsChecked);
}

// The flag is up for the whole pass and comes down on an exception as well, so that it cannot stay
// raised.
void TVSTBase::CheckAllNodes(bool AIsAllChecked) {
    FIsCheckingAll = true;
    try {
        SetAllNodesChecked(AIsAllChecked);
    } catch (...) {
        FIsCheckingAll = false;
        throw;
    }
    FIsCheckingAll = false;
}

// Only the state is stored. No repaint is marked, so a caller changing a single row has to use
// RefreshNode to show it.
void TVSTBase::SetNodeChecked(PVirtualNode ANode, bool AIsChecked) {
    if (!ANode) return;
    ANode->CheckState = AIsChecked ? TCheckState::csCheckedNormal : TCheckState::csUncheckedNormal;
}

bool TVSTBase::IsNodeChecked(PVirtualNode ANode) const {
    return ANode && ANode->CheckState == TCheckState::csCheckedNormal;
}

// Unchecked sorts before checked, and null counts as unchecked.
int TVSTBase::CompareNodeCheckState(PVirtualNode ANode1, PVirtualNode ANode2) const {
    const int a = IsNodeChecked(ANode1) ? 1 : 0, b = IsNodeChecked(ANode2) ? 1 : 0;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- columns, font, keys

void TVSTBase::ChangeColumnVisible(int AColIdx, bool AVisible) {
    if (FVST) FVST->SetColumnVisible(AColIdx, AVisible);
}

// Writes one object per column, keyed by its index as text, with its width and its position on
// screen. LoadColumns reads the same names back. Without a view AJO is left as it was.
void TVSTBase::SaveColumns(TJson& AJO) const {
    if (!FVST) return;
    AJO = TJson::object();
    for (int c = 0; c < FVST->ColumnCount(); ++c) {
        TJson info = TJson::object();
        info["ColIdx"] = c;
        info["Width"] = FVST->ColumnWidth(c);
        info["ColPos"] = FVST->ColumnPosition(c);
        AJO[std::to_string(c)] = std::move(info);
    }
}

void TVSTBase::LoadColumns(const TJson& AJO, bool AIgnoreColWidth) {
    if (!FVST) return;
    const TVSTUpdateScope update(*this);
    // Moving and sizing columns here fires the same header handlers as the user's mouse; the flag
    // keeps DoVSTHeaderChanged from reporting a restored layout as a change.
    FDisableEvents = true;
    try {
        if (AJO.is_object() && !AJO.empty()) {
            std::vector<TVSTColumnInfo> infos;
            for (const auto& [key, value] : AJO.items()) {
                if (!value.is_object()) continue;
                TVSTColumnInfo info;
                info.ColIdx = value.value("ColIdx", -1);
                info.Width = value.value("Width", 0);
                info.ColPos = value.value("ColPos", 0);
                infos.push_back(info);
            }
            // Highest position first, so that each move leaves the columns already placed to its
            // right alone. From A, B, C with saved positions C 0, A 1, B 2: B to 2 gives A, C, B,
            // then A to 1 gives C, A, B, and C already stands at 0.
            std::stable_sort(
                infos.begin(), infos.end(),
                [](const TVSTColumnInfo& A, const TVSTColumnInfo& B) { return A.ColPos > B.ColPos; });
            for (const TVSTColumnInfo& info : infos) {
                if (!FVST->IsValidColumn(info.ColIdx)) continue;
                FVST->SetColumnPosition(info.ColIdx, info.ColPos);
                if (FVST->ColumnResizable(info.ColIdx) && !AIgnoreColWidth)
                    FVST->SetColumnWidth(info.ColIdx, info.Width);
            }
        }
    } catch (...) {
        FDisableEvents = false;
        throw;
    }
    FDisableEvents = false;
}

void TVSTBase::ChangeFont(const QString& AFontName, int AFontSize) {
    if (!FVST || FDefaultFontSize <= 0) return;
    FlushRowChanges();
    const TVSTUpdateScope update(*this);
    QFont font = FVST->font();
    const int current = font.pixelSize() > 0 ? font.pixelSize() : font.pointSize();
    // Row height and column widths grow with the font, measured from the current size and not from
    // the default one. From 12 to 15 the ratio is 1.25: a row 20 high becomes 25 and a column of
    // 85 becomes 106, the fraction being cut off. An unknown current size leaves them as they are.
    const double ratio = current > 0 ? static_cast<double>(AFontSize) / current : 1.0;
    font.setFamily(AFontName);
    font.setPixelSize(AFontSize);
    FVST->setFont(font);
    FVST->SetDefaultNodeHeight(static_cast<int>(FVST->DefaultNodeHeight() * ratio));
    for (int c = FVST->ColumnCount() - 1; c >= 0; --c)
        FVST->SetColumnWidth(c, static_cast<int>(FVST->ColumnWidth(c) * ratio));
    FVST->viewport()->update();
}

int TVSTBase::GetHitHeaderColumnIndex(const QPoint& AScreenPt) const {
    if (!FVST) return -1;
    const QPoint p = FVST->header()->mapFromGlobal(AScreenPt);
    // Only the horizontal position counts for a horizontal header, so a point over the rows still
    // gives the column it stands under. The result is the logical index, or -1 where there is no
    // column.
    return FVST->header()->logicalIndexAt(p);
}

void TVSTBase::UpdateLastPopupHeaderColumnIndexByMousePos() {
    FLastPopupColumnIndex = GetHitHeaderColumnIndex(QCursor::pos());
}

// The pair is posted, not sent: the view handles it when the event loop gets to it, so the focused
// row has not moved yet when this returns.
void TVSTBase::PostKey(int AKey) {
    if (!FVST) return;
    QCoreApplication::postEvent(FVST.data(), new QKeyEvent(QEvent::KeyPress, AKey, Qt::NoModifier));
    QCoreApplication::postEvent(FVST.data(), new QKeyEvent(QEvent::KeyRelease, AKey, Qt::NoModifier));
}

void TVSTBase::MoveUp() {
    PostKey(Qt::Key_Up);
}
void TVSTBase::MoveDown() {
    PostKey(Qt::Key_Down);
}
void TVSTBase::MovePageUp() {
    PostKey(Qt::Key_PageUp);
}
void TVSTBase::MovePageDown() {
    PostKey(Qt::Key_PageDown);
}

void TVSTBase::ProcessKeyboardDown(int& AKey, Qt::KeyboardModifiers) {
    switch (AKey) {
        case Qt::Key_PageUp:
            MovePageUp();
            break;
        case Qt::Key_PageDown:
            MovePageDown();
            break;
        case Qt::Key_Up:
            MoveUp();
            break;
        case Qt::Key_Down:
            MoveDown();
            break;
        default:
            break;
    }
}

void TVSTBase::ProcessKeyboardUp(int&, Qt::KeyboardModifiers) {}

void TVSTBase::DoVSTHeaderChanged() {
    if (OnHeaderChanged && !FDisableEvents) OnHeaderChanged(FVST.data());
}

void TVSTBase::DoVSTKeyPress(char16_t& AKey) {
    if (OnVSTKeyPress) OnVSTKeyPress(AKey);
}

// ---- painting: the cell's pass through the handlers

void TVSTBase::PaintCell(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) {
    PVirtualNode node = NodeOf(AIndex);
    if (!node || !FVST) return;
    RunLogged("TVSTBase.PaintCell", [&] {
        const int column = AIndex.column();
        const TRect cell = TRect::FromQRect(AOption.rect);
        TCanvas canvas(APainter, &FTextLayouts);
        const bool selected = AOption.state & QStyle::State_Selected;
        canvas.BrushColor = selected ? RGBColor(0xCC, 0xE8, 0xFF) : clWhite;
        canvas.FillRect(cell);
        canvas.Font = FVST->font();
        canvas.FontColor = clBlack;
        TRect content = cell;
        // The handler may narrow content, for instance to make room for an icon; the texts below
        // keep to what is left, while the after-paint handler gets the full cell again.
        VSTBeforeCellPaint(canvas, node, column, cell, content);

        std::string text, staticText;
        VSTGetCellText(node, column, text, staticText);
        // Recorded on each paint for MarkRowsWhoseFiguresChanged, so that it compares with what is
        // really on screen. The list grows as far as the highest column painted.
        if (FRepaintChangedOnly && column >= 0) {
            std::vector<std::string>& cells = FPaintedFigures[node];
            if (cells.size() <= static_cast<size_t>(column)) cells.resize(static_cast<size_t>(column) + 1);
            cells[static_cast<size_t>(column)] = CellFigures(node, column, text, staticText);
        }
        const TVSTColumn& col = FVST->Column(column);
        // Four pixels are kept free on both sides: content from 0 to 100 gives text from 4 to 96.
        // A left-aligned text 30 wide then puts the static text at 34.
        const TRect textRect{content.Left + 4, content.Top, content.Right - 4, content.Bottom};
        // In a left-aligned column the static text follows the cell text.
        int staticLeft = textRect.Left;
        if (!text.empty()) {
            TCanvas textCanvas(APainter, &FTextLayouts);
            textCanvas.Font = FVST->font();
            textCanvas.FontColor = clBlack;
            // The handler may change the font, so the text is fitted and measured only afterwards.
            VSTPaintText(textCanvas, node, column, TVSTTextType::ttNormal);
            const QString q = FitCellText(node, column, text, textCanvas.Font, textRect.Width());
            textCanvas.TextRect(textRect, q, col.Alignment);
            if (col.Alignment & Qt::AlignLeft) staticLeft += FTextLayouts.Advance(textCanvas.Font, q);
        }
        if (!staticText.empty()) {
            TCanvas staticCanvas(APainter, &FTextLayouts);
            staticCanvas.Font = FVST->font();
            staticCanvas.FontColor = 0x00AAAAAA;
            VSTPaintText(staticCanvas, node, column, TVSTTextType::ttStatic);
            staticCanvas.TextRect({staticLeft, textRect.Top, textRect.Right, textRect.Bottom},
                                  QString::fromStdString(staticText), Qt::AlignLeft | Qt::AlignVCenter);
        }
        VSTAfterCellPaint(canvas, node, column, cell);
        // Tied to the column standing first on screen, whatever its index, so the event comes once
        // per row and pass instead of once per cell. A pass that does not paint that cell does not
        // raise it.
        if (column == FVST->header()->logicalIndex(0) && OnNodePainted) OnNodePainted(node);
    });
}

QString TVSTBase::FitCellText(PVirtualNode ANode, int AColumn, const std::string& AText, const QFont& AFont,
                              int AWidth) {
    const QString text = QString::fromStdString(AText);
    if (AWidth <= 0 || FTextLayouts.Advance(AFont, text) <= AWidth) return text;
    // A text wider than its cell: the grid may shorten it itself; else it ends in an ellipsis, so that
    // no text runs past its column and a number keeps its sign and first figures.
    std::string shortened = AText;
    bool done = false;
    VSTShortenString(ANode, AColumn, AText, shortened, done);
    // The grid's own shortened text is taken as it is, without measuring it again.
    return done ? QString::fromStdString(shortened) : FTextLayouts.ElidedRight(AFont, text, AWidth);
}

// ---- handlers: the base behaviour

void TVSTBase::VSTInitNode(PVirtualNode) {}
void TVSTBase::VSTFreeNode(PVirtualNode) {}
void TVSTBase::VSTGetCellText(PVirtualNode, int, std::string&, std::string&) {}
void TVSTBase::VSTGetHint(PVirtualNode, int, std::string&) {}
void TVSTBase::VSTCellLook(PVirtualNode, int, std::string&) {}
// All rows count as equal by default, so SortVST finds them in order and leaves them in the order
// they were added.
void TVSTBase::VSTCompareNodes(PVirtualNode, PVirtualNode, int, int& AResult) {
    AResult = 0;
}
void TVSTBase::VSTPaintText(TCanvas&, PVirtualNode, int, TVSTTextType) {}
void TVSTBase::VSTBeforeCellPaint(TCanvas&, PVirtualNode, int, const TRect&, TRect&) {}
void TVSTBase::VSTAfterCellPaint(TCanvas&, PVirtualNode, int, const TRect&) {}
void TVSTBase::VSTHeaderClick(int AColumn, Qt::MouseButton) {
    FLastPopupColumnIndex = AColumn;
}
void TVSTBase::VSTHeaderDblClick(int, Qt::MouseButton) {}
// Reached for moves made by code as well as by the mouse, which is why LoadColumns needs
// FDisableEvents.
void TVSTBase::VSTHeaderDragged(int, int) {
    DoVSTHeaderChanged();
}
void TVSTBase::VSTColumnResize(int) {
    DoVSTHeaderChanged();
}
void TVSTBase::VSTClick() {}
void TVSTBase::VSTDblClick() {}
void TVSTBase::VSTNodeClick(PVirtualNode, int) {}
void TVSTBase::VSTNodeDblClick(PVirtualNode, int) {}
void TVSTBase::VSTKeyPress(char16_t& AKey) {
    DoVSTKeyPress(AKey);
}
void TVSTBase::VSTKeyDown(int& AKey, Qt::KeyboardModifiers) {
    if (AKey == 1) FIsLeftMouseDowned = true;
    if (AKey == 2) FIsLeftMouseDowned = false;
}
void TVSTBase::VSTKeyUp(int&, Qt::KeyboardModifiers) {}
void TVSTBase::VSTKeyAction(int& ACharCode, Qt::KeyboardModifiers& AShift, bool& ADoDefault) {
    if (OnVSTKeyAction) OnVSTKeyAction(ACharCode, AShift, ADoDefault);
}
void TVSTBase::VSTFocusChanging(PVirtualNode, PVirtualNode, bool&) {}
void TVSTBase::VSTFocusChanged(PVirtualNode, int) {}
void TVSTBase::VSTMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers, const QPoint&) {
    FLastMouseButton = AButton;
    FIsLeftMouseDowned = AButton == Qt::LeftButton;
}
void TVSTBase::VSTHotChange(PVirtualNode, PVirtualNode) {
    if (!FVST) return;
    const QPoint p = FVST->viewport()->mapFromGlobal(QCursor::pos());
    FLastHotColumnIndex = FVST->header()->logicalIndexAt(p.x());
}
void TVSTBase::VSTChange(PVirtualNode) {}
void TVSTBase::VSTStructureChange(PVirtualNode) {}
void TVSTBase::VSTResize() {}
void TVSTBase::VSTShortenString(PVirtualNode, int, const std::string&, std::string&, bool&) {}
void TVSTBase::VSTBeforeItemPaint(TCanvas&, PVirtualNode, const TRect&) {}
void TVSTBase::VSTAfterItemPaint(TCanvas&, PVirtualNode, const TRect&) {}
// Dragging is off, and drops below are refused, until a grid overrides these handlers.
void TVSTBase::VSTDragAllowed(PVirtualNode, int, bool& AAllowed) {
    AAllowed = false;
}
void TVSTBase::VSTDragOver(PVirtualNode, const QPoint&, TDropMode, Qt::DropAction&, bool& AAccept) {
    AAccept = false;
}
void TVSTBase::VSTDragDrop(PVirtualNode, const QPoint&, TDropMode, Qt::DropAction&) {}

// Repeated calls for one column go through three states: with sdDescending as AFirst, descending,
// then ascending, then no sort column. Another column starts again at AFirst.
void CycleSortColumn(TVSTBase& AGrid, int AColumn, TSortDirection AFirst) {
    TVirtualStringTree* vst = AGrid.VST();
    if (!vst) return;
    if (vst->SortColumn() != AColumn) {
        vst->SetSortColumn(AColumn);
        vst->SetSortDirection(AFirst);
    } else if (vst->SortDirection() == AFirst) {
        vst->SetSortDirection(AFirst == sdAscending ? sdDescending : sdAscending);
    } else {
        vst->SetSortColumn(-1);
        vst->SetSortDirection(AFirst);
    }
    // Without a sort column this leaves the rows in their last order, unless the grid sorts
    // without a column.
    AGrid.SortVST(true);
}

}  // namespace varnok
