#include "gridkit/Canvas.h"

#include <QPolygon>

namespace varnok {

QPen TCanvas::MakePen() const {
    QPen pen(ToQColor(PenColor));
    pen.setWidth(PenWidth < 1 ? 1 : PenWidth);
    pen.setStyle(PenStyle);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void TCanvas::FillRect(const TRect& R) {
    if (!FPainter || R.IsEmpty()) return;
    FPainter->fillRect(R.ToQRect(), ToQColor(BrushColor));
}

void TCanvas::Rectangle(const TRect& R) {
    if (!FPainter) return;
    // Normalised, as GDI draws a rectangle given with swapped corners.
    TRect r{std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
            std::max(R.Top, R.Bottom)};
    if (r.IsEmpty()) return;
    FPainter->fillRect(r.ToQRect(), ToQColor(BrushColor));
    if (PenStyle == Qt::NoPen) return;
    const int w = PenWidth < 1 ? 1 : PenWidth;
    const QColor pen = ToQColor(PenColor);
    // The outline lies inside the rectangle, w pixels wide.
    FPainter->fillRect(QRect(r.Left, r.Top, r.Width(), std::min(w, r.Height())), pen);
    FPainter->fillRect(QRect(r.Left, std::max(r.Top, r.Bottom - w), r.Width(), std::min(w, r.Height())), pen);
    FPainter->fillRect(QRect(r.Left, r.Top, std::min(w, r.Width()), r.Height()), pen);
    FPainter->fillRect(QRect(std::max(r.Left, r.Right - w), r.Top, std::min(w, r.Width()), r.Height()), pen);
}

void TCanvas::RoundRect(const TRect& R, int AWidth, int AHeight) {
    if (!FPainter || R.IsEmpty()) return;
    FPainter->save();
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setPen(MakePen());
    FPainter->setBrush(ToQColor(BrushColor));
    FPainter->drawRoundedRect(QRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1), AWidth / 2.0,
                              AHeight / 2.0);
    FPainter->restore();
}

void TCanvas::LineTo(int X, int Y) {
    if (FPainter && PenStyle != Qt::NoPen) {
        FPainter->save();
        FPainter->setRenderHint(QPainter::Antialiasing, false);
        if (FPenPos.Y == Y && PenWidth <= 1) {
            // A horizontal hairline: exactly the pixels from the start up to the end.
            const int x0 = std::min(FPenPos.X, X), x1 = std::max(FPenPos.X, X);
            if (x1 > x0) FPainter->fillRect(QRect(x0, Y, x1 - x0, 1), ToQColor(PenColor));
        } else {
            FPainter->setPen(MakePen());
            FPainter->drawLine(FPenPos.X, FPenPos.Y, X, Y);
        }
        FPainter->restore();
    }
    FPenPos = {X, Y};
}

void TCanvas::Polygon(std::initializer_list<TPoint> APoints) {
    if (!FPainter) return;
    QPolygon polygon;
    for (const TPoint& p : APoints) polygon << QPoint(p.X, p.Y);
    FPainter->save();
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setPen(MakePen());
    FPainter->setBrush(ToQColor(BrushColor));
    FPainter->drawPolygon(polygon);
    FPainter->restore();
}

void TCanvas::TextRect(const TRect& R, const QString& AText, Qt::Alignment AAlignment) {
    if (!FPainter || AText.isEmpty()) return;
    FPainter->save();
    FPainter->setFont(Font);
    FPainter->setPen(ToQColor(FontColor));
    FPainter->drawText(R.ToQRect(), static_cast<int>(AAlignment | Qt::TextSingleLine), AText);
    FPainter->restore();
}

}  // namespace varnok
