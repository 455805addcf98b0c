/*
 * Gives a tree a header that paints its sections in two fixed colours instead of the widget style.
 * UseColorHeader carries the click and move settings over from the header it replaces, then has
 * the tree set its height and columns again.
 */
#include "gridkit/ColorHeader.h"

#include <QPainter>

#include "gridkit/VSTPaint.h"
#include "gridkit/VirtualStringTree.h"

namespace varnok {

TColorHeaderView::TColorHeaderView(TColor ABackColor, TColor AFontColor, bool AFramed, QWidget* AParent)
    : QHeaderView(Qt::Horizontal, AParent),
      FBackColor(ABackColor),
      FFontColor(AFontColor),
      FFramed(AFramed) {}

void TColorHeaderView::paintSection(QPainter* APainter, const QRect& ARect, int ALogicalIndex) const {
    if (!ARect.isValid()) return;
    APainter->save();
    APainter->fillRect(ARect, ToQColor(FBackColor));
    if (FFramed) {
        // A flat button frame: light edges at the top and left, dark ones at the bottom and right.
        const QRect r = ARect.adjusted(0, 0, -1, -1);
        APainter->setPen(ToQColor(Blend(clWhite, FBackColor, 50)));
        APainter->drawLine(r.topLeft(), r.topRight());
        APainter->drawLine(r.topLeft(), r.bottomLeft());
        // Drawn after the light lines, so the shared corners at the bottom left and top right come
        // out dark.
        APainter->setPen(ToQColor(Blend(clBlack, FBackColor, 40)));
        APainter->drawLine(r.bottomLeft(), r.bottomRight());
        APainter->drawLine(r.topRight(), r.bottomRight());
    }
    APainter->setPen(ToQColor(FFontColor));
    APainter->setFont(font());
    // A header without a model still paints its background, with an empty caption.
    const QString text = model() ? model()->headerData(ALogicalIndex, Qt::Horizontal).toString() : QString();
    APainter->drawText(ARect.adjusted(2, 0, -2, 0), Qt::AlignCenter, text);
    if (isSortIndicatorShown() && sortIndicatorSection() == ALogicalIndex)
        PaintSortGlyph(APainter, SortGlyphRect(ARect), sortIndicatorOrder());
    APainter->restore();
}

TVirtualStringTree* UseColorHeader(TVirtualStringTree* AVST, TColor ABackColor, TColor AFontColor,
                                   bool AFramed) {
    if (!AVST) return AVST;
    // Its settings are read before setHeader, since a Qt tree view deletes the header it owns when
    // another takes its place; the pointer must not be used after that.
    QHeaderView* old = AVST->header();
    auto* header = new TColorHeaderView(ABackColor, AFontColor, AFramed, AVST);
    header->setSectionsClickable(old->sectionsClickable());
    header->setSectionsMovable(old->sectionsMovable());
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setFont(AVST->font());
    AVST->setHeader(header);
    // The height is unchanged, but it has to be set again for the new header, as do the columns.
    AVST->SetHeaderHeight(AVST->HeaderHeight());
    AVST->ApplyColumns();
    return AVST;
}

}  // namespace varnok
