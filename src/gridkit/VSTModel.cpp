/*
 * Answers a tree view's questions about rows and cells from the controller's node tree, hands the
 * painting of cells back to the controller, and turns the tree's events into handler calls. Model
 * indexes carry a raw node pointer, so a node's Index has to match its place among its siblings
 * whenever the view asks. Events enter through eventFilter, which first flushes pending row
 * changes if a batch is open and the event touches rows, and then passes the event to Handle. All
 * three classes read the tree through the controller's FVST, which may be null, and Handle also
 * keeps the current drop target there.
 */
#include "gridkit/VSTModel.h"

#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "foundation/MyDebug.h"

namespace varnok {

namespace {
// The marker of a row dragged inside a grid: the type, with the grid's model as its text, so that a
// grid takes only the drags it started.
const QString kRowDragMime = QStringLiteral("application/x-varnok-grid-row");
// Writes the model's address as decimal digits, so equal marks mean the same model object.
QByteArray ModelMark(const void* AModel) {
    return QByteArray::number(static_cast<qulonglong>(reinterpret_cast<quintptr>(AModel)));
}
}  // namespace

// ---- the model

QModelIndex TVSTModel::index(int ARow, int AColumn, const QModelIndex& AParent) const {
    // The range check comes before siblings is subscripted, which has no check of its own. A
    // parent in a column other than 0 has a rowCount of 0, so it gets no child indexes.
    if (AColumn < 0 || AColumn >= columnCount(AParent) || ARow < 0 || ARow >= rowCount(AParent)) return {};
    const auto& siblings = FOwner->SiblingsOf(FOwner->NodeOf(AParent));
    // The index holds the bare node pointer and does not keep the node alive.
    return createIndex(ARow, AColumn, siblings[static_cast<size_t>(ARow)].get());
}

QModelIndex TVSTModel::parent(const QModelIndex& AChild) const {
    PVirtualNode node = FOwner->NodeOf(AChild);
    if (!node || !node->Parent) return {};
    // A parent index is in column 0 whichever column the child is in, matching rowCount, which
    // gives children to column 0 alone.
    return createIndex(node->Parent->Index, 0, node->Parent);
}

int TVSTModel::rowCount(const QModelIndex& AParent) const {
    if (!AParent.isValid()) return static_cast<int>(FOwner->FNodes.size());
    if (AParent.column() != 0) return 0;
    PVirtualNode node = FOwner->NodeOf(AParent);
    return node ? static_cast<int>(node->Children.size()) : 0;
}

int TVSTModel::columnCount(const QModelIndex&) const {
    return FOwner->FVST ? FOwner->FVST->ColumnCount() : 0;
}

QVariant TVSTModel::data(const QModelIndex& AIndex, int ARole) const {
    PVirtualNode node = FOwner->NodeOf(AIndex);
    if (!node) return {};
    if (ARole == Qt::ToolTipRole) {
        std::string hint;
        RunLogged("TVSTBase.GetHint", [&] { FOwner->VSTGetHint(node, AIndex.column(), hint); });
        // An invalid QVariant tells the view that there is no tooltip, where an empty string would
        // still be a value.
        return hint.empty() ? QVariant() : QVariant(QString::fromStdString(hint));
    }
    if (ARole != Qt::DisplayRole && ARole != Qt::UserRole) return {};
    std::string text, staticText;
    RunLogged("TVSTBase.GetCellText",
              [&] { FOwner->VSTGetCellText(node, AIndex.column(), text, staticText); });
    // One handler call fills both texts: DisplayRole takes the main one and UserRole the static
    // one.
    return QString::fromStdString(ARole == Qt::DisplayRole ? text : staticText);
}

QVariant TVSTModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
    if (AOrientation != Qt::Horizontal || !FOwner->FVST || !FOwner->FVST->IsValidColumn(ASection)) return {};
    const TVSTColumn& col = FOwner->FVST->Column(ASection);
    if (ARole == Qt::DisplayRole) return col.Text;
    if (ARole == Qt::TextAlignmentRole) return static_cast<int>(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TVSTModel::flags(const QModelIndex& AIndex) const {
    if (!AIndex.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FOwner->FVST && FOwner->FVST->DragMode() == dmAutomatic)
        f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return f;
}

QStringList TVSTModel::mimeTypes() const {
    // The view compares a drag's formats with this list before it takes the drag, so the type must
    // be the one mimeData writes.
    return {kRowDragMime};
}

// The dragged indexes are not recorded, so the data tells which grid the drag came from but not
// which row. The caller owns the returned object.
QMimeData* TVSTModel::mimeData(const QModelIndexList&) const {
    auto* data = new QMimeData();
    data->setData(kRowDragMime, ModelMark(this));
    return data;
}

bool TVSTModel::IsOwnRowDrag(const QMimeData* AData) const {
    return AData && AData->hasFormat(kRowDragMime) && AData->data(kRowDragMime) == ModelMark(this);
}

// Rebuilds the kept indexes from their nodes, not from their old row numbers. If a node moved from
// row 2 to row 5, its index (2, column 1) becomes (5, column 1). The nodes' Index values must be
// final before this runs.
void TVSTModel::EndLayout() {
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        PVirtualNode node = FOwner->NodeOf(i);
        // An invalid index is added for a row that left, because before and after are matched by
        // position and must stay equally long.
        after.push_back(node ? createIndex(node->Index, i.column(), node) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    // This is sent after the persistent indexes are changed, since views read their kept indexes
    // when the signal arrives.
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- the delegate

void TVSTDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                         const QModelIndex& AIndex) const {
    FOwner->PaintCell(APainter, AOption, AIndex);
}

// The size comes from the tree's column width and default node height, without measuring the text.
// With no tree it is 60 by 24.
QSize TVSTDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& AIndex) const {
    const int w = FOwner->FVST ? FOwner->FVST->ColumnWidth(AIndex.column()) : 60;
    return QSize(w, FOwner->FVST ? FOwner->FVST->DefaultNodeHeight() : 24);
}

// ---- the event filter

bool TVSTEventFilter::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // Stays false unless Handle returns true, and false lets the event go on to the view.
    bool consumed = false;
    RunLogged("TVSTBase.Event", [&] {
        // The view acts on its rows (paints, lays out, hit-tests, scrolls) only once it knows of
        // every change of them. Its own timers are left out: they fire after every layout and would
        // take the rows out of the kit's pace, and what they do reads no row that left.
        if (FOwner->FBatchOpen && ActsOnRows(AEvent->type()))
            FOwner->FlushRowChanges(AEvent->type() == QEvent::Paint);
        consumed = Handle(AWatched, AEvent);
    });
    return consumed;
}

// Lists the events before which an open batch must be flushed. An event type missing here reaches
// Handle and the view with the row changes still pending; timers and DragLeave are among those.
bool TVSTEventFilter::ActsOnRows(QEvent::Type AType) {
    switch (AType) {
        case QEvent::Paint:
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::Polish:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
        case QEvent::ToolTip:
        case QEvent::WhatsThis:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Returning true keeps the event from the view. The filter serves both the tree and its viewport,
// so each case checks which one was watched: keys and resizes count on the tree, mouse and drag
// events on the viewport.
bool TVSTEventFilter::Handle(QObject* AWatched, QEvent* AEvent) {
    TVirtualStringTree* vst = FOwner->FVST.data();
    if (!vst) return false;
    const bool onViewport = AWatched == vst->viewport();
    switch (AEvent->type()) {
        case QEvent::KeyPress: {
            if (AWatched != vst) return false;
            auto* e = static_cast<QKeyEvent*>(AEvent);
            int key = e->key();
            Qt::KeyboardModifiers shift = e->modifiers();
            bool doDefault = true;
            // Three handlers may stop the key in turn: VSTKeyAction by clearing doDefault,
            // VSTKeyDown by setting key to 0, VSTKeyPress by setting ch to 0. Other changes to key
            // do not reach the view, which gets the original event.
            FOwner->VSTKeyAction(key, shift, doDefault);
            if (!doDefault) return true;
            FOwner->VSTKeyDown(key, shift);
            if (key == 0) return true;
            const QString text = e->text();
            if (!text.isEmpty() || key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Only the first UTF-16 unit of the text is passed on. Return or Enter without
                // text is sent as a carriage return, while an arrow key, having no text, skips
                // this step.
                char16_t ch = text.isEmpty() ? u'\r' : text.at(0).unicode();
                FOwner->VSTKeyPress(ch);
                if (ch == 0) return true;
            }
            return false;
        }
        case QEvent::KeyRelease: {
            if (AWatched != vst) return false;
            auto* e = static_cast<QKeyEvent*>(AEvent);
            int key = e->key();
            FOwner->VSTKeyUp(key, e->modifiers());
            return key == 0;
        }
        case QEvent::MouseButtonPress: {
            if (!onViewport) return false;
            auto* e = static_cast<QMouseEvent*>(AEvent);
            FOwner->VSTMouseDown(e->button(), e->modifiers(), e->position().toPoint());
            return false;
        }
        case QEvent::MouseButtonRelease: {
            if (!onViewport) return false;
            auto* e = static_cast<QMouseEvent*>(AEvent);
            const QModelIndex idx = vst->indexAt(e->position().toPoint());
            // The row's handler runs before the general click, which is also sent when no row was
            // hit.
            if (PVirtualNode node = FOwner->NodeOf(idx)) FOwner->VSTNodeClick(node, idx.column());
            // FVST is read again because the node handler may have removed the tree; the local vst
            // would not show that.
            if (FOwner->FVST) FOwner->VSTClick();
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            if (!onViewport) return false;
            auto* e = static_cast<QMouseEvent*>(AEvent);
            const QModelIndex idx = vst->indexAt(e->position().toPoint());
            if (PVirtualNode node = FOwner->NodeOf(idx)) FOwner->VSTNodeDblClick(node, idx.column());
            if (FOwner->FVST) FOwner->VSTDblClick();
            return false;
        }
        case QEvent::Resize:
            if (AWatched == vst) FOwner->VSTResize();
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            if (!onViewport) return false;
            auto* e = static_cast<QDragMoveEvent*>(AEvent);
            PVirtualNode source = FOwner->DragSource(e->mimeData());
            bool accept = false;
            Qt::DropAction effect = Qt::MoveAction;
            if (source) {
                const QPoint pt = e->position().toPoint();
                const TDropMode mode = FOwner->DropModeAt(pt, FOwner->FDropTarget);
                FOwner->VSTDragOver(source, pt, mode, effect, accept);
                // Entering is always let in so that the moves that follow are asked.
                if (AEvent->type() == QEvent::DragEnter) accept = true;
            }
            // With no source node, accept is still false, so a foreign drag is refused here even
            // on entering.
            if (!accept) {
                e->ignore();
                return true;
            }
            // A taken drag goes on to the view for its drop mark and its scrolling at the edges.
            e->setDropAction(effect);
            // Plain accept() keeps the action just set, while acceptProposedAction() would put the
            // proposed one back.
            e->accept();
            return false;
        }
        case QEvent::DragLeave:
            if (onViewport) FOwner->FDropTarget = nullptr;
            return false;
        case QEvent::Drop: {
            if (!onViewport) return false;
            auto* e = static_cast<QDropEvent*>(AEvent);
            PVirtualNode source = FOwner->DragSource(e->mimeData());
            if (!source) {
                e->ignore();
                return true;
            }
            const QPoint pt = e->position().toPoint();
            // The mode is worked out again at the drop point instead of being kept from the last
            // move.
            const TDropMode mode = FOwner->DropModeAt(pt, FOwner->FDropTarget);
            Qt::DropAction effect = Qt::MoveAction;
            try {
                FOwner->VSTDragDrop(source, pt, mode, effect);
            } catch (...) {
                // The target is a raw node pointer, so it is cleared on failure too, before the
                // exception goes on to RunLogged.
                FOwner->FDropTarget = nullptr;
                throw;
            }
            FOwner->FDropTarget = nullptr;
            e->setDropAction(effect);
            e->accept();
            // The view's own drop would hand the rows to the model: it only learns that the drag
            // is over (its mark and scrolling end).
            if (FOwner->FVST) {
                QDragLeaveEvent leave;
                // sendEvent delivers at once and takes no ownership, so a local event will do. The
                // tree is checked first because the drop handler may have removed it.
                QCoreApplication::sendEvent(FOwner->FVST->viewport(), &leave);
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace varnok
