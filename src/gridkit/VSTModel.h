#pragma once
// The Qt side of a grid controller, kept apart from its rows: the item model that shows TVSTBase's
// rows to the view, the one delegate that hands every cell to the controller's paint handlers, and
// the event filter that routes the tree's events to the controller's handlers. Only TVSTBase makes
// them; each reads the controller it was made for and lives no longer than it.

#include <QAbstractItemModel>
#include <QEvent>
#include <QStyledItemDelegate>

#include "gridkit/VSTBase.h"

class QMimeData;

namespace varnok {

// Root rows and their children, with the cell texts the controller gives.
class TVSTModel final : public QAbstractItemModel {
  public:
    explicit TVSTModel(TVSTBase* AOwner) : FOwner(AOwner) {}

    QModelIndex index(int ARow, int AColumn, const QModelIndex& AParent) const override;
    QModelIndex parent(const QModelIndex& AChild) const override;
    int rowCount(const QModelIndex& AParent) const override;
    int columnCount(const QModelIndex&) const override;
    QVariant data(const QModelIndex& AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList&) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    // Whether the drag's data is that of a row dragged out of this model.
    bool IsOwnRowDrag(const QMimeData* AData) const;

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    // A layout change: rows may enter, leave and move between its beginning and its end. The columns stay
    // (the hint keeps the header out of it); at the end the indexes that views keep follow their rows,
    // and those of rows that left become invalid.
    void BeginLayout() { emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint); }
    void EndLayout();
    QModelIndex IndexOf(PVirtualNode ANode, int AColumn) const {
        return ANode ? createIndex(ANode->Index, AColumn, ANode) : QModelIndex();
    }

  private:
    TVSTBase* FOwner;
};

// Every cell is painted by the controller's handlers.
class TVSTDelegate final : public QStyledItemDelegate {
  public:
    explicit TVSTDelegate(TVSTBase* AOwner) : FOwner(AOwner) {}
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
               const QModelIndex& AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& AIndex) const override;

  private:
    TVSTBase* FOwner;
};

// The tree's events (on the tree and on its viewport), routed to the handlers.
class TVSTEventFilter final : public QObject {
  public:
    explicit TVSTEventFilter(TVSTBase* AOwner) : FOwner(AOwner) {}

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  private:
    static bool ActsOnRows(QEvent::Type AType);
    bool Handle(QObject* AWatched, QEvent* AEvent);

    TVSTBase* FOwner;
};

}  // namespace varnok
