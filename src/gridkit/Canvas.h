#pragma once
// The drawing surface the grid handlers paint on: a QPainter with the pen, brush and font state that
// the painting helpers set one after another, and rectangles with Windows' exclusive right and bottom
// edges.

#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <unordered_map>

#include "uikit/Colors.h"

class QTextLayout;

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

// Texts as a grid draws and measures them, kept from one paint pass to the next: a cell whose text and
// font are the same as before is drawn from its laid-out glyphs instead of shaped anew, and its width
// and elided form are not measured anew. Each table holds at most two generations of ACapacity entries
// (a full generation becomes the old one, the older one is dropped; an old entry that is used again
// moves to the new one), so a grid whose texts keep changing holds no more than that: a laid-out short
// text takes some 1.2 KB, the default bound some 2.5 MB a grid, and a generation holds more texts than
// a grid shows at once. For the painting thread only.
class TTextLayoutCache {
  public:
    static constexpr size_t kDefaultCapacity = 1024;
    explicit TTextLayoutCache(size_t ACapacity = kDefaultCapacity);
    ~TTextLayoutCache();
    TTextLayoutCache(const TTextLayoutCache&) = delete;
    TTextLayoutCache& operator=(const TTextLayoutCache&) = delete;

    // Draws AText in ARect with the painter's font and pen exactly as QPainter::drawText(ARect, AFlags,
    // AText) does. False, with nothing drawn, for what it does not lay out itself (flags other than the
    // alignment and one line, line breaks and tabs, decorated fonts, right to left): the caller draws it.
    bool Draw(QPainter& APainter, const QRect& ARect, int AFlags, const QString& AText);
    // QFontMetrics(AFont).horizontalAdvance(AText).
    int Advance(const QFont& AFont, const QString& AText);
    // QFontMetrics(AFont).elidedText(AText, Qt::ElideRight, AWidth).
    QString ElidedRight(const QFont& AFont, const QString& AText, int AWidth);
    // Entries held in every table, both generations.
    size_t Size() const;
    // Texts laid out, measured or elided since the cache was made (the work it did not save).
    size_t Misses() const { return FMisses; }

  private:
    struct TKey {
        QString Text;
        QFont Font;
        int Extra =
            0;  // the device's resolution and the direction for a layout, the width for an elided text
        bool operator==(const TKey& AOther) const;
    };
    struct TKeyHash {
        size_t operator()(const TKey& AKey) const;
    };
    template <class TValue>
    class TGenerations {
      public:
        explicit TGenerations(size_t ACapacity) : FCapacity(ACapacity) {}
        // The entry, moved to the new generation when it was in the old one; null when there is none.
        TValue* Find(const TKey& AKey);
        TValue& Add(TKey AKey, TValue AValue);
        size_t Size() const { return FNew.size() + FOld.size(); }

      private:
        size_t FCapacity;
        std::unordered_map<TKey, TValue, TKeyHash> FNew, FOld;
    };
    struct TLaidOut {
        std::unique_ptr<QTextLayout> Layout;
        double Width = 0, Advance = 0, Height = 0;
    };

    TGenerations<TLaidOut> FLayouts;
    TGenerations<int> FAdvances;
    TGenerations<QString> FElided;
    size_t FMisses = 0;
};

class TCanvas {
  public:
    // With ALayouts, texts are drawn through that cache (a grid's, kept between its paint passes).
    explicit TCanvas(QPainter* APainter, TTextLayoutCache* ALayouts = nullptr)
        : FPainter(APainter), FLayouts(ALayouts) {}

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
    TTextLayoutCache* FLayouts;
    TPoint FPenPos;
};

}  // namespace varnok
