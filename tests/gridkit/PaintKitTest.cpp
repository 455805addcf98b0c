// The painting kit's arithmetic and number texts, and the high mark without a usable limit.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "gridkit/VSTPaint.h"

using namespace varnok;

namespace {

TEST(PaintKitTest, BlendMovesEachChannelTowardTheFirstColour) {
    struct Case {
        TColor C1, C2;
        uint8_t A;
        TColor Expected;
    } cases[] = {
        {0x004A4AFF, 0x00FFFFFF, 100, 0x004A4AFF},  // falling channels reach the first colour
        {0x00FFFFFF, 0x000000FF, 100, 0x00FEFEFF},  // rising channels stop one step short
        {0x004A4AFF, 0x00FFFFFF, 50, 0x00A5A5FF},   // weight 127, not 128
        {0x00123456, 0x00ABCDEF, 0, 0x00ABCDEF},    // alpha 0 gives the second colour exactly
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blend(c.C1, c.C2, c.A), c.Expected) << std::hex << c.C1 << " " << c.C2;
}

TEST(PaintKitTest, FadeAlphaAndHighlightFontColour) {
    struct Case {
        int Elapsed, Period;
        int Alpha;
    } cases[] = {{0, 60000, 100},   {30000, 60000, 50}, {35400, 60000, 41}, {35401, 60000, 40},
                 {60000, 60000, 0}, {12345, 0, 100},    {5, -1, 100}};
    for (const Case& c : cases) EXPECT_EQ(GetFadeAlpha(c.Elapsed, c.Period, 100), c.Alpha) << c.Elapsed;
    EXPECT_EQ(GetHighlightFontColor(35400, 60000, clBlack, clWhite), clWhite);
    EXPECT_EQ(GetHighlightFontColor(35401, 60000, clBlack, clWhite), clBlack);
}

TEST(PaintKitTest, NumberTexts) {
    struct Case {
        std::string Text, Expected;
    } cases[] = {
        {GetCommaValueText(1234567, 0, true), "1,234,567"},
        {GetCommaValueText(0, 0, true), ""},
        {GetCommaValueText(0, 0, false), "0"},
        {GetCommaValueText(1.5, 2, false, "", true), "+1.50"},
        {GetCommaValueText(-1.5, 2, false, "", true), "-1.50"},
        {GetCommaValueText(-3.2, 2, false, "", false, true), "▼3.20"},
        {GetCommaValueText(3.2, 2, false, "", false, true), "▲3.20"},
        {GetCommaValueText(100, 2, false, "%"), "100%"},
        {GetCommaValueText(99.5, 2, false, "%"), "99.50%"},
        // two decimal counts: the second below 10^-2, negative values included
        {GetCommaValueText(0.005, 2, 4, false, "", false), "0.0050"},
        {GetCommaValueText(0.5, 2, 4, false, "", false), "0.50"},
        {GetCommaValueText(-0.5, 2, 4, false, "", false), "-0.5000"},
        // no decimals for whole values, two otherwise
        {GetCommaValueText(12000.0, false, "", true), "+12,000"},
        {GetCommaValueText(1.25, false, "원", false), "1.25원"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Text, c.Expected);
}

TEST(PaintKitTest, ScoreBands) {
    EXPECT_EQ(GetScoreColor(100, 69.99), 0x00105B80u);
    EXPECT_EQ(GetScoreColor(100, 70), 0x003577F2u);
    EXPECT_EQ(GetScoreColor(100, -1), 0x00444444u);
    EXPECT_EQ(GetScoreColor(0, 95), clWhite);
}

// The high mark is drawn as a share of its limit: a limit of 0 or below has no scale, so nothing is drawn
// (instead of a mark at an infinite width).
TEST(PaintKitTest, HighMarkWithoutALimitDrawsNothing) {
    for (double limit : {0.0, -5.0, 200.0}) {
        QImage image(100, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            TCanvas canvas(&painter);
            DrawCellHighMark(canvas, TRect{0, 0, 100, 24}, 50.0, 100.0, limit, clBlack, 0x000000FF, 4, true,
                             100);
        }
        int coloured = 0;
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 24; ++y) coloured += image.pixelColor(x, y) != QColor(Qt::white);
        if (limit > 0)
            EXPECT_GT(coloured, 0) << "a mark at half the width";
        else
            EXPECT_EQ(coloured, 0) << limit;
    }
}

}  // namespace
