/*
 * Keeps a grid's column design and sort state and mirrors them on Qt's header. The design can be
 * read and changed before a model exists; header sections appear with the model, so ApplyColumns
 * has to run after the model is set, and later setters then update both sides. Two proxy styles
 * replace the platform's focus frame and sort arrow. Row painting and the permission to drag are
 * left to hooks, which may be empty.
 */
#include "gridkit/VirtualStringTree.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionHeader>

#include "uikit/Fonts.h"

namespace varnok {

namespace {
// The cells paint the focused row themselves: no focus frame of the platform style over them.
class TNoFocusFrameStyle final : public QProxyStyle {
  public:
    void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                       const QWidget* AWidget) const override {
        if (AElement == PE_FrameFocusRect) return;
        QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
    }
};

// The header's sort mark drawn by the grid itself: the platform styles disagree about which way the
// arrow points, and the users of these grids read a downward triangle as "high to low".
class TSortGlyphStyle final : public QProxyStyle {
  public:
    void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                       const QWidget* AWidget) const override {
        if (AElement == PE_IndicatorHeaderArrow) {
            // The order is read from the header itself, so the arrow direction in the style option
            // plays no part. Any other widget falls through to the platform's drawing.
            if (const auto* header = qobject_cast<const QHeaderView*>(AWidget)) {
                PaintSortGlyph(APainter, AOption->rect, header->sortIndicatorOrder());
                return;
            }
        }
        QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
    }
};
}  // namespace

void PaintSortGlyph(QPainter* APainter, const QRect& ARect, Qt::SortOrder AOrder) {
    if (!APainter || !ARect.isValid()) return;
    constexpr int kHalfWidth = 4, kHeight = 5;
    const QPoint c = ARect.center();
    // The triangle is 9 pixels wide and 5 high around the centre: a centre at y = 12 gives rows 10
    // to 14.
    const int top = c.y() - kHeight / 2, bottom = top + kHeight - 1;
    QPolygon glyph;
    if (AOrder == Qt::DescendingOrder)
        glyph << QPoint(c.x() - kHalfWidth, top) << QPoint(c.x() + kHalfWidth, top) << QPoint(c.x(), bottom);
    else
        glyph << QPoint(c.x() - kHalfWidth, bottom) << QPoint(c.x() + kHalfWidth, bottom)
              << QPoint(c.x(), top);
    // Pen, brush and render hint are restored afterwards, since the painter goes on to draw the
    // rest of the header.
    APainter->save();
    APainter->setRenderHint(QPainter::Antialiasing, false);
    APainter->setPen(kSortGlyphColor);
    APainter->setBrush(kSortGlyphColor);
    APainter->drawPolygon(glyph);
    APainter->restore();
}

QRect SortGlyphRect(const QRect& ASection) {
    constexpr int kWidth = 11;
    // A section from 0 with a width of 100 has its right edge at 99, so the mark's area covers 85
    // to 95. That leaves room for the 9-pixel glyph.
    return QRect(ASection.right() - kWidth - 3, ASection.top(), kWidth, ASection.height());
}

void UseSortGlyphStyle(QHeaderView* AHeader) {
    if (!AHeader) return;
    auto* style = new TSortGlyphStyle();
    // setStyle does not take ownership; the parent makes the style go away with its header.
    style->setParent(AHeader);
    AHeader->setStyle(style);
}

TVirtualStringTree::TVirtualStringTree(std::vector<TVSTColumn> AColumns, QWidget* AParent)
    : QTreeView(AParent), FColumns(std::move(AColumns)) {
    InstallFontSubstitutions();
    setRootIsDecorated(false);
    // Lets the view assume one height for all rows instead of measuring each, so rows must not
    // differ in height.
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not sort the model by itself; in this class the sort column and direction only
    // drive the header's mark.
    setSortingEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(12);
    setFont(font);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    header()->setHighlightSections(false);
    header()->setFixedHeight(FHeaderHeight);
    auto* style = new TNoFocusFrameStyle();
    // The tree owns its style through the parent, as setStyle leaves ownership with the caller.
    style->setParent(this);
    setStyle(style);
    UseSortGlyphStyle(header());
}

void TVirtualStringTree::focusInEvent(QFocusEvent* AEvent) {
    // Goes past the handlers of the tree and item view on purpose of the focus rule: the item
    // view's own would make a first row current when there is none. The repaint it would have
    // requested is made here.
    QAbstractScrollArea::focusInEvent(AEvent);
    viewport()->update();
}

bool TVirtualStringTree::ColumnVisible(int AColumn) const {
    if (!IsValidColumn(AColumn)) return false;
    return FColumns[static_cast<size_t>(AColumn)].Visible;
}

void TVirtualStringTree::SetColumnVisible(int AColumn, bool AVisible) {
    if (!IsValidColumn(AColumn)) return;
    // The design is changed even without a model; ApplyColumns brings it to the header later.
    FColumns[static_cast<size_t>(AColumn)].Visible = AVisible;
    if (model() && AColumn < header()->count()) header()->setSectionHidden(AColumn, !AVisible);
}

int TVirtualStringTree::ColumnWidth(int AColumn) const {
    if (!IsValidColumn(AColumn)) return 0;
    if (model() && AColumn < header()->count())
        return header()->sectionSize(AColumn) > 0 ? header()->sectionSize(AColumn)
                                                  : FColumns[static_cast<size_t>(AColumn)].Width;
    return FColumns[static_cast<size_t>(AColumn)].Width;
}

void TVirtualStringTree::SetColumnWidth(int AColumn, int AWidth) {
    if (!IsValidColumn(AColumn)) return;
    FColumns[static_cast<size_t>(AColumn)].Width = AWidth;
    if (model() && AColumn < header()->count()) header()->resizeSection(AColumn, AWidth);
}

int TVirtualStringTree::ColumnPosition(int AColumn) const {
    if (!IsValidColumn(AColumn)) return -1;
    // The order of columns lives only in the header. Without a model a column stands at its own
    // index.
    if (model() && AColumn < header()->count()) return header()->visualIndex(AColumn);
    return AColumn;
}

void TVirtualStringTree::SetColumnPosition(int AColumn, int APosition) {
    if (!IsValidColumn(AColumn) || !model() || AColumn >= header()->count()) return;
    // The checks above guarantee at least one section, so the bounds are in order. With five
    // columns a position of 9 becomes 4.
    const int to = std::clamp(APosition, 0, header()->count() - 1);
    header()->moveSection(header()->visualIndex(AColumn), to);
}

bool TVirtualStringTree::ColumnResizable(int AColumn) const {
    return IsValidColumn(AColumn) && FColumns[static_cast<size_t>(AColumn)].Resizable;
}

void TVirtualStringTree::SetSortColumn(int AColumn) {
    // A negative column means unsorted and hides the mark.
    FSortColumn = AColumn;
    ShowSortIndicator();
}

void TVirtualStringTree::SetSortDirection(TSortDirection ADirection) {
    FSortDirection = ADirection;
    ShowSortIndicator();
}

void TVirtualStringTree::SetDefaultNodeHeight(int AHeight) {
    FDefaultNodeHeight = AHeight;
    // Rows already laid out keep their old height until the layout is done again.
    if (model()) doItemsLayout();
}

void TVirtualStringTree::SetHeaderHeight(int AHeight) {
    FHeaderHeight = AHeight;
    header()->setFixedHeight(AHeight);
}

void TVirtualStringTree::ApplyColumns() {
    if (!model()) return;
    // The design and the model may differ in their number of columns; only those present in both
    // are touched.
    for (int c = 0; c < ColumnCount() && c < header()->count(); ++c) {
        const TVSTColumn& col = FColumns[static_cast<size_t>(c)];
        // This puts the design's width back, so a width dragged by the user and not stored through
        // SetColumnWidth is replaced.
        header()->resizeSection(c, col.Width);
        header()->setSectionHidden(c, !col.Visible);
        header()->setSectionResizeMode(c, col.Resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    }
    ShowSortIndicator();
}

void TVirtualStringTree::SetDragMode(TDragMode AValue) {
    FDragMode = AValue;
    const bool automatic = AValue == dmAutomatic;
    setDragEnabled(automatic);
    setAcceptDrops(automatic);
    // Drops on a scroll area arrive at its viewport, so it has to accept them as well.
    viewport()->setAcceptDrops(automatic);
    setDragDropMode(automatic ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

int TVirtualStringTree::LastVisibleColumnRight() const {
    const QHeaderView* h = header();
    // Users can move columns, so the search goes by visual position from the right and translates
    // to the logical index. The result follows horizontal scrolling: a last shown column at 180
    // with a width of 60 gives 240.
    for (int visual = h->count() - 1; visual >= 0; --visual) {
        const int logical = h->logicalIndex(visual);
        if (h->isSectionHidden(logical)) continue;
        return h->sectionViewportPosition(logical) + h->sectionSize(logical);
    }
    return 0;
}

void TVirtualStringTree::drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption,
                                 const QModelIndex& AIndex) const {
    // The hook runs twice with the same rectangle: before the cells for what lies under them,
    // after them for what goes on top.
    if (FRowPaintHook) FRowPaintHook(APainter, AOption.rect, AIndex, false);
    QTreeView::drawRow(APainter, AOption, AIndex);
    if (FRowPaintHook) FRowPaintHook(APainter, AOption.rect, AIndex, true);
}

void TVirtualStringTree::startDrag(Qt::DropActions ASupportedActions) {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model()) return;
    // Without a hook each valid current row may be dragged.
    if (FDragAllowedHook && !FDragAllowedHook(current)) return;
    QMimeData* data = model()->mimeData({current});
    // A model that offers no data for the row ends the drag before a QDrag is made.
    if (!data) return;
    auto* drag = new QDrag(this);
    // From here the drag owns the data. The result of exec is not looked at, so a completed move
    // removes nothing.
    drag->setMimeData(data);
    drag->exec(ASupportedActions, Qt::MoveAction);
}

void TVirtualStringTree::SetShowSortGlyphs(bool AValue) {
    FShowSortGlyphs = AValue;
    ShowSortIndicator();
}

void TVirtualStringTree::ShowSortIndicator() {
    // The setters for sort column, direction and glyphs all end here, so the header's mark follows
    // from the stored fields. It shows only when glyphs are on and a column is chosen.
    header()->setSortIndicatorShown(FShowSortGlyphs && FSortColumn >= 0);
    header()->setSortIndicator(FSortColumn,
                               FSortDirection == sdAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

}  // namespace varnok
