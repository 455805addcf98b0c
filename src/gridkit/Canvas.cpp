/*
 * Paints with a pen, brush and font held as plain fields, and keeps prepared texts from one paint
 * to the next. The canvas methods read those fields at the moment of the call and put the
 * painter's own state back where they changed it; without a painter nothing is drawn. TextRect
 * offers its text to the layout cache first and falls back to QPainter::drawText when the cache
 * declines. The cache's three tables share one key type and one two-generation store: a failed
 * lookup does the work with Qt and adds the result.
 */
#include "gridkit/Canvas.h"

#include <QFontMetrics>
#include <QHashFunctions>
#include <QPaintDevice>
#include <QPolygon>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace varnok {

// Qt takes width 0 as a cosmetic pen that ignores the painter's scaling, so a width below 1 is
// raised to 1. Miter joins keep outline corners sharp.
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
    // With Bottom 10 and a pen of 2 the lower edge starts at row 8. The min and max keep a thick
    // pen inside: at height 3 and width 5 the edge starts at Top and is 3 rows high.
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
    // Without antialiasing a hairline outline falls one pixel past the given width and height,
    // hence the 1 taken off both. AWidth and AHeight are the full axes of the corner ellipse,
    // while Qt wants its radii.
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
    // The position moves even when nothing was drawn, so a chain of LineTo calls keeps its shape
    // with the pen off.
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
    // Qt joins the last point to the first, so the list need not repeat it.
    FPainter->drawPolygon(polygon);
    FPainter->restore();
}

void TCanvas::TextRect(const TRect& R, const QString& AText, Qt::Alignment AAlignment) {
    if (!FPainter || AText.isEmpty()) return;
    FPainter->save();
    FPainter->setFont(Font);
    FPainter->setPen(ToQColor(FontColor));
    const int flags = static_cast<int>(AAlignment | Qt::TextSingleLine);
    // A refusal leaves the painter untouched, so the text is never painted twice.
    if (!FLayouts || !FLayouts->Draw(*FPainter, R.ToQRect(), flags, AText))
        FPainter->drawText(R.ToQRect(), flags, AText);
    FPainter->restore();
}

// ---- the text layouts kept between paint passes

bool TTextLayoutCache::TKey::operator==(const TKey& AOther) const {
    return Extra == AOther.Extra && Text == AOther.Text && Font == AOther.Font;
}

size_t TTextLayoutCache::TKeyHash::operator()(const TKey& AKey) const {
    // Equal keys must hash alike, so nothing may go in here that operator== does not compare.
    return qHashMulti(0, AKey.Text, AKey.Font, AKey.Extra);
}

template <class TValue>
TValue* TTextLayoutCache::TGenerations<TValue>::Find(const TKey& AKey) {
    if (const auto it = FNew.find(AKey); it != FNew.end()) return &it->second;
    const auto old = FOld.find(AKey);
    if (old == FOld.end()) return nullptr;
    // Taken out of FOld before Add runs: Add may drop the whole old generation, and the node keeps
    // this entry alive through that.
    auto node = FOld.extract(old);
    return &Add(std::move(node.key()), std::move(node.mapped()));
}

template <class TValue>
TValue& TTextLayoutCache::TGenerations<TValue>::Add(TKey AKey, TValue AValue) {
    // With a capacity of 1024, the 1025th entry turns the full table into the old generation and
    // starts a new one. The former old entries are destroyed, so a pointer from Find or Add must
    // not be kept past a later Add.
    if (FNew.size() >= FCapacity) {
        FOld = std::move(FNew);
        // A moved-from map has unspecified contents; clearing it makes the new generation surely
        // empty.
        FNew.clear();
    }
    return FNew.insert_or_assign(std::move(AKey), std::move(AValue)).first->second;
}

// At least 1, so that Add does not turn the generations over while the new one is still empty.
TTextLayoutCache::TTextLayoutCache(size_t ACapacity)
    : FLayouts(std::max<size_t>(ACapacity, 1)),
      FAdvances(std::max<size_t>(ACapacity, 1)),
      FElided(std::max<size_t>(ACapacity, 1)) {}

// Defined here because the header merely forward-declares QTextLayout, and unique_ptr needs the
// complete type to delete it.
TTextLayoutCache::~TTextLayoutCache() = default;

size_t TTextLayoutCache::Size() const {
    return FLayouts.Size() + FAdvances.Size() + FElided.Size();
}

// The refusals come before any painting, so the caller can still draw the text itself. Colour,
// rectangle and alignment are applied anew at every call and stay out of the key, which lets one
// layout serve cells of different sizes.
bool TTextLayoutCache::Draw(QPainter& APainter, const QRect& ARect, int AFlags, const QString& AText) {
    constexpr int kAlignments =
        Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter;
    if (AText.isEmpty() || (AFlags & ~(kAlignments | Qt::TextSingleLine)) != 0) return false;
    // Left to right, or left to right as the text has it (a painter on an image decides by the text).
    const Qt::LayoutDirection direction = APainter.layoutDirection();
    if (direction == Qt::RightToLeft || APainter.pen().style() == Qt::NoPen) return false;
    if (direction == Qt::LayoutDirectionAuto && AText.isRightToLeft()) return false;
    const QFont& font = APainter.font();
    if (font.underline() || font.overline() || font.strikeOut()) return false;
    // drawText rewrites these before it lays the text out (or breaks the line at them).
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x9C || u == QChar::LineSeparator ||
            u == QChar::ParagraphSeparator)
            return false;
    }
    const QPaintDevice* device = APainter.device();
    // The direction is below 4 and fits under the resolution: 96 dpi with LayoutDirectionAuto (2)
    // gives 96 * 4 + 2 = 386. A change of screen resolution thus leads to a new layout.
    TKey key{AText, font, (device ? device->logicalDpiY() : 0) * 4 + static_cast<int>(direction)};
    TLaidOut* laidOut = FLayouts.Find(key);
    if (!laidOut) {
        ++FMisses;
        // As drawText lays out one line: in the painter's direction, aligned left (the rectangle aligns
        // it), no width to wrap at, trailing spaces counted.
        auto layout = std::make_unique<QTextLayout>(AText, font);
        QTextOption option;
        option.setTextDirection(direction);
        option.setAlignment(Qt::AlignLeft);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout->setTextOption(option);
        // Without this QTextLayout throws away much of its shaping data at endLayout, and drawing
        // the kept layout would shape the text again.
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        if (line.isValid()) {
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
        }
        layout->endLayout();
        if (!line.isValid()) return false;
        TLaidOut entry;
        entry.Width = line.naturalTextWidth();
        entry.Advance = line.horizontalAdvance();
        entry.Height = line.ascent() + line.descent();
        entry.Layout = std::move(layout);
        laidOut = &FLayouts.Add(std::move(key), std::move(entry));
    }
    const QRectF r(ARect);
    // A text 40 wide in a rectangle of 100 starts at 60 when right-aligned and at 30 when centred.
    // A text wider than the rectangle gets a negative offset and sticks out at the left.
    const auto offset = [&](double AWidth) {
        if (AFlags & Qt::AlignRight) return r.width() - AWidth;
        if (AFlags & Qt::AlignHCenter) return (r.width() - AWidth) / 2;
        return 0.0;
    };
    double yoff = 0;
    if (AFlags & Qt::AlignBottom)
        yoff = r.height() - laidOut->Height;
    else if (AFlags & Qt::AlignVCenter)
        yoff = (r.height() - laidOut->Height) / 2;
    // Clipped to the rectangle only when the text's box leaves it, as drawText does.
    const QRectF bounds(r.x() + offset(laidOut->Width), r.y() + yoff, laidOut->Width, laidOut->Height);
    const bool clip = !r.contains(bounds);
    if (clip) {
        APainter.save();
        APainter.setClipRect(r, Qt::IntersectClip);
    }
    laidOut->Layout->lineAt(0).draw(&APainter, QPointF(r.x() + offset(laidOut->Advance), r.y() + yoff));
    if (clip) APainter.restore();
    return true;
}

int TTextLayoutCache::Advance(const QFont& AFont, const QString& AText) {
    // Text and font alone decide the advance, so the extra number stays 0.
    TKey key{AText, AFont, 0};
    if (const int* advance = FAdvances.Find(key)) return *advance;
    ++FMisses;
    const int advance = QFontMetrics(AFont).horizontalAdvance(AText);
    FAdvances.Add(std::move(key), advance);
    return advance;
}

QString TTextLayoutCache::ElidedRight(const QFont& AFont, const QString& AText, int AWidth) {
    // The width is part of the key: one text asked for at 80 and at 81 pixels makes two entries.
    TKey key{AText, AFont, AWidth};
    if (const QString* elided = FElided.Find(key)) return *elided;
    ++FMisses;
    QString elided = QFontMetrics(AFont).elidedText(AText, Qt::ElideRight, AWidth);
    FElided.Add(std::move(key), elided);
    return elided;
}

}  // namespace varnok
