// The grids' texts drawn from layouts kept between paint passes: each pixel as QPainter::drawText draws
// it, never a layout, width or elided text of another text, font, resolution or width, and a bounded
// number of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "gridkit/Canvas.h"
#include "gridkit/VSTBase.h"
#include "gridkit/VSTPaint.h"
#include "kit/widgets/GridTestKit.h"

using namespace varnok;

namespace {

constexpr int kDotsPerMeter96 = 3780;  // 96 dpi

struct TDrawn {
    QString Text;
    QFont Font;
    QRect Rect;
    Qt::Alignment Alignment;
    TColor Color = clBlack;
};

QImage Blank(int ADotsPerMeter = kDotsPerMeter96) {
    QImage image(160, 40, QImage::Format_RGB32);
    image.setDotsPerMeterX(ADotsPerMeter);
    image.setDotsPerMeterY(ADotsPerMeter);
    image.fill(Qt::white);
    return image;
}

// The text as the painter draws it itself.
QImage Reference(const TDrawn& AText, int ADotsPerMeter = kDotsPerMeter96) {
    QImage image = Blank(ADotsPerMeter);
    QPainter painter(&image);
    painter.setFont(AText.Font);
    painter.setPen(ToQColor(AText.Color));
    painter.drawText(AText.Rect, static_cast<int>(AText.Alignment | Qt::TextSingleLine), AText.Text);
    return image;
}

// The text through a canvas with the cache.
QImage Cached(TTextLayoutCache& ACache, const TDrawn& AText, int ADotsPerMeter = kDotsPerMeter96) {
    QImage image = Blank(ADotsPerMeter);
    QPainter painter(&image);
    TCanvas canvas(&painter, &ACache);
    canvas.Font = AText.Font;
    canvas.FontColor = AText.Color;
    canvas.TextRect(TRect::FromQRect(AText.Rect), AText.Text, AText.Alignment);
    return image;
}

QFont PixelFont(int APixels, bool ABold = false) {
    QFont font = QApplication::font();
    font.setPixelSize(APixels);
    font.setBold(ABold);
    return font;
}

std::string Describe(const TDrawn& AText) {
    return AText.Text.toStdString() + " in " + std::to_string(AText.Rect.width()) + "x" +
           std::to_string(AText.Rect.height()) + " align " +
           std::to_string(static_cast<int>(AText.Alignment)) + " font " + AText.Font.toString().toStdString();
}

TEST(TextLayoutTest, DrawsEachPixelAsTheTextDrawnDirectly) {
    const QRect cell(10, 5, 120, 21);
    const TDrawn cases[] = {
        {"1,234,567", PixelFont(12), cell, Qt::AlignRight | Qt::AlignVCenter},
        {"-0.52%", PixelFont(12), cell, Qt::AlignRight | Qt::AlignVCenter, 0x00FF7C18},
        {"삼성전자", PixelFont(12, true), cell, Qt::AlignLeft | Qt::AlignVCenter},
        {"▲3.20", PixelFont(13), cell, Qt::AlignHCenter | Qt::AlignVCenter},
        {"top", PixelFont(11), cell, Qt::AlignLeft | Qt::AlignTop},
        {"bottom", PixelFont(11), cell, Qt::AlignRight | Qt::AlignBottom},
        // an odd height puts the line between pixels
        {"12,000", PixelFont(12), QRect(3, 4, 77, 18), Qt::AlignRight | Qt::AlignVCenter},
        {"trailing  ", PixelFont(12), cell, Qt::AlignRight | Qt::AlignVCenter},
        {"  leading", PixelFont(12), cell, Qt::AlignLeft | Qt::AlignVCenter},
        // wider than its rectangle with its trailing spaces only
        {"wide        ", PixelFont(12), QRect(40, 5, 40, 21), Qt::AlignRight | Qt::AlignVCenter},
        {"wide        ", PixelFont(12), QRect(40, 5, 40, 21), Qt::AlignHCenter | Qt::AlignVCenter},
        // wider than its rectangle: clipped to it
        {"a text far wider than the cell it is drawn in", PixelFont(12), QRect(5, 5, 60, 21),
         Qt::AlignLeft | Qt::AlignVCenter},
        {"wider on the right side too", PixelFont(14), QRect(5, 5, 50, 12),
         Qt::AlignRight | Qt::AlignVCenter},
        // what the painter rewrites or breaks on: drawn by the painter itself
        {"tab\there", PixelFont(12), cell, Qt::AlignLeft | Qt::AlignVCenter},
        {"two\nlines", PixelFont(12), cell, Qt::AlignLeft | Qt::AlignVCenter},
        {"underlined",
         [] {
             QFont f = PixelFont(12);
             f.setUnderline(true);
             return f;
         }(),
         cell, Qt::AlignLeft | Qt::AlignVCenter},
    };
    TTextLayoutCache cache;
    for (const TDrawn& c : cases) {
        const QImage expected = Reference(c);
        EXPECT_EQ(Cached(cache, c), expected) << "first draw: " << Describe(c);
        EXPECT_EQ(Cached(cache, c), expected) << "from the cache: " << Describe(c);
    }
}

// One cell drawn again and again in the same cache while what it shows changes: each draw is the new
// text in the new font at the new place, never what the cache held for the cell before.
TEST(TextLayoutTest, AChangedTextFontResolutionOrWidthIsNeverDrawnFromAnotherEntry) {
    const QFont font = PixelFont(12);
    QFont points = QApplication::font();
    points.setPointSize(9);
    struct Step {
        const char* What;
        TDrawn Text;
        int DotsPerMeter = kDotsPerMeter96;
    } steps[] = {
        {"first", {"1,234", font, QRect(5, 5, 100, 21), Qt::AlignRight | Qt::AlignVCenter}},
        {"text", {"1,235", font, QRect(5, 5, 100, 21), Qt::AlignRight | Qt::AlignVCenter}},
        {"font size", {"1,235", PixelFont(15), QRect(5, 5, 100, 21), Qt::AlignRight | Qt::AlignVCenter}},
        {"bold", {"1,235", PixelFont(15, true), QRect(5, 5, 100, 21), Qt::AlignRight | Qt::AlignVCenter}},
        {"width", {"1,235", PixelFont(15, true), QRect(5, 5, 70, 21), Qt::AlignRight | Qt::AlignVCenter}},
        {"colour",
         {"1,235", PixelFont(15, true), QRect(5, 5, 70, 21), Qt::AlignRight | Qt::AlignVCenter, kUpColor}},
        {"points at 96 dpi", {"1,235", points, QRect(5, 5, 100, 30), Qt::AlignLeft | Qt::AlignVCenter}},
        {"points at 192 dpi",
         {"1,235", points, QRect(5, 5, 100, 30), Qt::AlignLeft | Qt::AlignVCenter},
         kDotsPerMeter96 * 2},
        {"back to the first", {"1,234", font, QRect(5, 5, 100, 21), Qt::AlignRight | Qt::AlignVCenter}},
    };
    TTextLayoutCache cache;
    for (const Step& s : steps)
        EXPECT_EQ(Cached(cache, s.Text, s.DotsPerMeter), Reference(s.Text, s.DotsPerMeter))
            << s.What << ": " << Describe(s.Text);

    // The measures: width by text and font, the elided text by text, font and width.
    const QString text = "a name longer than its column";
    struct Measure {
        QString Text;
        QFont Font;
        int Width;
    } measures[] = {
        {text, font, 80},           {text, font, 120}, {text, PixelFont(15), 120},
        {"another", font, 120},     {text, font, 80},  {text, PixelFont(12, true), 80},
        {text, PixelFont(15), 120},
    };
    for (const Measure& m : measures) {
        const QFontMetrics metrics(m.Font);
        EXPECT_EQ(cache.Advance(m.Font, m.Text), metrics.horizontalAdvance(m.Text)) << m.Text.toStdString();
        EXPECT_EQ(cache.ElidedRight(m.Font, m.Text, m.Width),
                  metrics.elidedText(m.Text, Qt::ElideRight, m.Width))
            << m.Text.toStdString() << " in " << m.Width;
    }
}

TEST(TextLayoutTest, KeepsAtMostTwoGenerationsAndReusesWhatItHolds) {
    TTextLayoutCache cache(8);
    const QFont font = PixelFont(12);
    const QRect cell(0, 0, 100, 20);
    for (int i = 0; i < 200; ++i) {
        Cached(cache, {QString::number(i), font, cell, Qt::AlignRight | Qt::AlignVCenter});
        cache.Advance(font, QString::number(i));
        cache.ElidedRight(font, QString::number(i), 5);
        ASSERT_LE(cache.Size(), 3u * 2 * 8) << "after " << i + 1 << " texts";
    }
    // A pass over texts that fit in the cache lays out and measures nothing a second time.
    TTextLayoutCache pass(64);
    const auto paintPass = [&] {
        for (int i = 0; i < 40; ++i) {
            Cached(pass, {QString::number(i * 7), font, cell, Qt::AlignRight | Qt::AlignVCenter});
            pass.Advance(font, QString::number(i * 7));
        }
    };
    paintPass();
    const size_t misses = pass.Misses();
    EXPECT_EQ(misses, 80u);
    paintPass();
    paintPass();
    EXPECT_EQ(pass.Misses(), misses);
}

// A grid of values, one column left and one right aligned.
struct TTextRow {
    std::string Left, Right;
};

class TTextVST final : public TVSTBase {
  public:
    using TVSTBase::TVSTBase;
    ~TTextVST() override {
        FIsDestroying = true;
        Clear();
    }
    PVirtualNode Add(std::string ALeft, std::string ARight) {
        return AddChild(std::make_shared<TTextRow>(TTextRow{std::move(ALeft), std::move(ARight)}));
    }
    static TTextRow* RowOf(PVirtualNode ANode) { return NodeData<TTextRow>(ANode); }
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& AText, std::string&) override {
        AText = AColumn == 0 ? RowOf(ANode)->Left : RowOf(ANode)->Right;
    }
    void VSTPaintText(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, TVSTTextType) override {
        if (AColumn == 1 && RowOf(ANode)->Right.rfind('-', 0) == 0) ACanvas.FontColor = kDownColor;
        if (AColumn == 0 && RowOf(ANode)->Left.rfind("*", 0) == 0) ACanvas.Font.setBold(true);
    }
};

struct TShownGrid {
    std::unique_ptr<TVirtualStringTree> Tree;
    std::unique_ptr<TTextVST> Grid;
    std::vector<PVirtualNode> Rows;
    explicit TShownGrid(const std::vector<TTextRow>& ARows) {
        std::vector<TVSTColumn> columns(2);
        columns[0].Text = "name";
        columns[0].Width = 90;
        columns[0].Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        columns[1].Text = "value";
        columns[1].Width = 80;
        columns[1].Alignment = Qt::AlignRight | Qt::AlignVCenter;
        Tree = std::make_unique<TVirtualStringTree>(columns);
        Tree->resize(240, 160);
        Grid = std::make_unique<TTextVST>(Tree.get());
        for (const TTextRow& r : ARows) Rows.push_back(Grid->Add(r.Left, r.Right));
        Tree->show();
        QApplication::processEvents();
    }
};

// A grid that painted its cells, then saw them change (text, colour, font, column width), paints as a
// grid that shows the changed rows from the start.
TEST(TextLayoutTest, AGridWhoseCellsChangedPaintsAsOneThatNeverShowedTheOldTexts) {
    const std::vector<TTextRow> before = {
        {"Alpha", "1,234"}, {"Beta", "-5.10%"}, {"A name too long for its column", "12,000"}, {"Delta", "7"}};
    const std::vector<TTextRow> after = {{"Alpha", "1,235"},
                                         {"*Beta", "5.10%"},
                                         {"A name too long for its column", "-12,000"},
                                         {"Delta", "7"}};
    TShownGrid changed(before);
    testkit::Grab(changed.Tree.get());
    for (size_t i = 0; i < after.size(); ++i) {
        *TTextVST::RowOf(changed.Rows[i]) = after[i];
        changed.Grid->MarkRowChanged(changed.Rows[i]);
    }
    changed.Grid->PaintChanged();
    const TShownGrid fresh(after);
    EXPECT_EQ(testkit::Grab(changed.Tree.get()), testkit::Grab(fresh.Tree.get()));

    // A narrower column elides the long name at its new width and moves the right-aligned values.
    changed.Tree->SetColumnWidth(0, 70);
    changed.Tree->SetColumnWidth(1, 60);
    const TShownGrid freshNarrow(after);
    freshNarrow.Tree->SetColumnWidth(0, 70);
    freshNarrow.Tree->SetColumnWidth(1, 60);
    const QImage narrow = testkit::Grab(freshNarrow.Tree.get());
    EXPECT_EQ(testkit::Grab(changed.Tree.get()), narrow);
}

}  // namespace
