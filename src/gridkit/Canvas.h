#pragma once
// The drawing surface the grid handlers paint on: a QPainter with the pen, brush and font state that
// the painting helpers set one after another, and rectangles with Windows' exclusive right and bottom
// edges.

#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <initializer_list>

#include "uikit/Colors.h"

namespace varnok {

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    static TRect FromQRect(const QRect& R) {
        return {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
    }
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TPoint {
    int X = 0, Y = 0;
};

class TCanvas {
  public:
    explicit TCanvas(QPainter* APainter) : FPainter(APainter) {}

    QPainter* Painter() const { return FPainter; }

    // Current brush, pen and font; the helpers change them and the next drawing uses them.
    TColor BrushColor = clWhite;
    TColor PenColor = clBlack;
    int PenWidth = 1;
    Qt::PenStyle PenStyle = Qt::SolidLine;
    QFont Font;
    TColor FontColor = clBlack;

    // The brush over the rectangle, no outline.
    void FillRect(const TRect& R);
    // Outline with the pen and inside with the brush, covering Left..Right-1 and Top..Bottom-1.
    void Rectangle(const TRect& R);
    void Rectangle(int ALeft, int ATop, int ARight, int ABottom) {
        Rectangle(TRect{ALeft, ATop, ARight, ABottom});
    }
    void RoundRect(const TRect& R, int AWidth, int AHeight);
    void MoveTo(int X, int Y) { FPenPos = {X, Y}; }
    // A line from the pen position up to, not including, the point.
    void LineTo(int X, int Y);
    void Polygon(std::initializer_list<TPoint> APoints);
    // Text in the rectangle with the current font and font colour.
    void TextRect(const TRect& R, const QString& AText, Qt::Alignment AAlignment);

  private:
    QPen MakePen() const;

    QPainter* FPainter;
    TPoint FPenPos;
};

}  // namespace varnok
