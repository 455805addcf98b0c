/*
 * Turns prices, scores and alphas into colours, number texts and small charts on a grid cell's
 * canvas. Blend is the base of the shading: an alpha is a percentage from 0 to 100, and callers
 * choose whether to mix with white or with the canvas's current brush. The number texts meet in
 * the first GetCommaValueText overload, and the up and down texts of plain values in the bool
 * overload of MyPaintText. Pen, brush and font settings made here are not put back, so they stay
 * in force for whatever is painted next.
 */
#include "gridkit/VSTPaint.h"

#include <algorithm>
#include <cmath>

#include "datastore/StockItem.h"
#include "foundation/Format.h"

namespace varnok {

// ---- colour arithmetic

TColor Blend(TColor AColor1, TColor AColor2, uint8_t A) {
    // Both colours are resolved to plain RGB first, because the channels are taken apart
    // separately below.
    const TColor c1 = ColorToRGB(AColor1), c2 = ColorToRGB(AColor2);
    // Round half to even, on the double product (50 x 2.55 lies just below 127.5 and gives 127).
    const int w = static_cast<int>(std::nearbyint(static_cast<double>(A) * 2.55)) & 0xFF;
    // The floor rounds toward the lower channel value. At A = 100 the weight is 255/256, so 255
    // over 0 gives 254, while 0 over 255 gives exactly 0. Equal channels stay as they are.
    const auto channel = [w](int a, int b) {
        return static_cast<uint8_t>(b +
                                    static_cast<int>(std::floor(static_cast<double>((a - b) * w) / 256.0)));
    };
    return RGBColor(channel(GetRValue(c1), GetRValue(c2)), channel(GetGValue(c1), GetGValue(c2)),
                    channel(GetBValue(c1), GetBValue(c2)));
}

TColor BlendColor(TColor AColor1, TColor AColor2, uint8_t A) {
    try {
        return Blend(AColor1, AColor2, A);
    } catch (...) {
        return AColor1;
    }
}

uint8_t GetFadeAlpha(int AElapsed, int APeriod, uint8_t AMax) {
    // Without a period there is nothing to fade, and this test also keeps the division below away
    // from zero.
    if (APeriod <= 0) return 100;
    // Whole-number arithmetic: the truncation of the exact quotient (35400 of 60000 gives 41).
    const int64_t alpha = (static_cast<int64_t>(APeriod) - AElapsed) * AMax / APeriod;
    // Past the end of the period the quotient is negative and becomes 0. The upper bound is 100
    // and not AMax, so the result stays a valid percentage for Blend.
    return static_cast<uint8_t>(std::clamp<int64_t>(alpha, 0, 100));
}

TColor GetHighlightFontColor(int AElapsed, int APeriod, TColor ANormalColor, TColor AHighlightColor) {
    // With a period of 60000 the highlight holds up to 35400 ms; at 35401 the alpha truncates to
    // 40 and the normal colour returns.
    const uint8_t alpha = GetFadeAlpha(AElapsed, APeriod, 100);
    return alpha >= 41 && alpha <= 100 ? AHighlightColor : ANormalColor;
}

double GetChangeRate(int ABase, int AValue) {
    // A missing base or value counts as no change, which also rules out a division by zero. A base
    // of 50 and a value of 60 give 20.
    if (ABase <= 0 || AValue <= 0) return 0;
    return (static_cast<double>(AValue) - ABase) / ABase * 100;
}

// Negative amounts shrink the rectangle: -2 takes two pixels off each side.
TRect GetInflatedRect(const TRect& ARect, int dx, int dy) {
    return {ARect.Left - dx, ARect.Top - dy, ARect.Right + dx, ARect.Bottom + dy};
}

TColor GetScoreColor(uint8_t AAlpha, double AScore) {
    // The bounds are whole numbers, so truncation matters only between -1 and 0: -0.5 becomes zero
    // and falls in the band below 50, not in the negative one.
    const double s = std::trunc(AScore);
    TColor band;
    if (s < 0)
        band = 0x00444444;
    else if (s < 50)
        band = 0x00D65D32;
    else if (s < 60)
        band = 0x00B67700;
    else if (s < 70)
        band = 0x00105B80;
    else if (s < 80)
        band = 0x003577F2;
    else if (s < 90)
        band = 0x005742CE;
    else
        band = 0x001D1DF3;
    return BlendColor(band, clWhite, AAlpha);
}

// ---- number texts

std::string GetCommaValueText(double AValue, int ADecimalNumber, bool AHideZero,
                              const std::string& APostfixText, bool ADispPlusSign, bool ADispPlusSignSimbol) {
    // A hidden zero yields an empty text, without the postfix.
    if (AValue == 0 && AHideZero) return {};
    // A negative count asks for the default of two decimals; the overload for whole values relies
    // on this.
    int decimals = ADecimalNumber < 0 ? 2 : ADecimalNumber;
    // Exactly 100 percent is written without decimals, whatever count was asked for.
    if (APostfixText == "%" && AValue == 100) decimals = 0;
    std::string prefix;
    double value = AValue;
    // The triangle replaces the sign, so the number itself is formatted without its minus: -3.5
    // with one decimal becomes ▼3.5. This option wins over the plus sign, and zero gets neither.
    if (ADispPlusSignSimbol) {
        if (AValue > 0) prefix = "▲";
        if (AValue < 0) prefix = "▼";
        value = std::fabs(AValue);
    } else if (AValue > 0 && ADispPlusSign) {
        prefix = "+";
    }
    return prefix + Format("%.*n", {decimals, value}) + APostfixText;
}

std::string GetCommaValueText(double AValue, int ADecimalNumber, int ADecimalNumber2, bool AHideZero,
                              const std::string& APostfixText, bool ADispPlusSign) {
    // The signed value is compared. With 2 and 4 decimals the bound is 0.01, so 0.005 and also -5
    // get four decimals, while 0.5 gets two.
    const int decimals = AValue < std::pow(10.0, -ADecimalNumber) ? ADecimalNumber2 : ADecimalNumber;
    return GetCommaValueText(AValue, decimals, AHideZero, APostfixText, ADispPlusSign, false);
}

std::string GetCommaValueText(double AValue, bool AHideZero, const std::string& APostfixText,
                              bool ADispPlusSign) {
    // The -1 selects the default of two decimals: 1500 is written with none, 1500.5 with two.
    const int decimals = AValue == std::trunc(AValue) ? 0 : -1;
    return GetCommaValueText(AValue, decimals, AHideZero, APostfixText, ADispPlusSign, false);
}

// ---- font helpers

void MyPaintText(TCanvas& ATargetCanvas, bool AIsUp, bool AIsDown) {
    // Up wins when both flags are set; with neither, the font colour stays as the caller left it.
    if (AIsUp)
        ATargetCanvas.FontColor = kUpColor;
    else if (AIsDown)
        ATargetCanvas.FontColor = kDownColor;
}
void MyPaintText(TCanvas& ATargetCanvas, double AValue) {
    // Both comparisons are bool, so this reaches the overload with the two flags and not the one
    // with two ints.
    MyPaintText(ATargetCanvas, AValue > 0, AValue < 0);
}
void MyPaintText(TCanvas& ATargetCanvas, int AValue) {
    MyPaintText(ATargetCanvas, AValue > 0, AValue < 0);
}
void MyPaintText(TCanvas& ATargetCanvas, int AValue, int AStdValue) {
    // Only the sign of the difference counts: 10500 against 10000 passes 500 and paints as rising.
    // The difference must fit an int.
    MyPaintText(ATargetCanvas, AValue - AStdValue);
}
void MyPaintTextColor(TCanvas& ATargetCanvas, TColor AColor) {
    ATargetCanvas.FontColor = AColor;
}
void MyPaintText(TCanvas& ATargetCanvas, double AValue, TColor AUpColor, TColor ADownColor) {
    // Zero matches neither test and keeps the current font colour.
    if (AValue > 0) ATargetCanvas.FontColor = AUpColor;
    if (AValue < 0) ATargetCanvas.FontColor = ADownColor;
}
void MyPaintTextAlpha(TCanvas& ATargetCanvas, double AValue, uint8_t AAlpha) {
    if (AValue > 0) MyPaintTextAlpha(ATargetCanvas, true, false, AAlpha);
    if (AValue < 0) MyPaintTextAlpha(ATargetCanvas, false, true, AAlpha);
}
void MyPaintTextAlpha(TCanvas& ATargetCanvas, bool AIsUp, bool AIsDown, uint8_t AAlpha) {
    if (!AIsUp && !AIsDown) return;
    const TColor base = AIsUp ? 0x000000FF : 0x00FF0000;
    // Here the alpha is the share of white, so a larger one is paler, the reverse of MyPaintBG. At
    // 50 the weight is 127 and pure red becomes 0x007E7EFF.
    ATargetCanvas.FontColor = AAlpha != 0 ? Blend(clWhite, base, AAlpha) : base;
}
void MyPaintFontColor(TCanvas& ATargetCanvas, TColor AColor) {
    ATargetCanvas.FontColor = AColor;
}
void MyPaintFontColor(TCanvas& ATargetCanvas, TColor AFontColor, int AFontSize) {
    ATargetCanvas.FontColor = AFontColor;
    ATargetCanvas.Font.setPixelSize(AFontSize);
}
void MyPaintFontBold(TCanvas* ATargetCanvas) {
    if (ATargetCanvas) ATargetCanvas->Font.setBold(true);
}

// ---- backgrounds

void MyPaintBlendBG(TCanvas& ATargetCanvas, TColor ABGColor, const TRect& ARect, int AAlpha) {
    // The mix starts from the current brush and is stored back in it, so a second call blends over
    // the result of the first. Set the brush to the cell's background beforehand.
    ATargetCanvas.BrushColor = Blend(ABGColor, ATargetCanvas.BrushColor, static_cast<uint8_t>(AAlpha));
    ATargetCanvas.FillRect(ARect);
}

void MyPaintBG(TCanvas& ATargetCanvas, TColor ABGColor, const TRect& ARect, int AAlpha, bool AIsRouned,
               TColor APenColor, int APenWidth) {
    const TColor c = Blend(ABGColor, clWhite, static_cast<uint8_t>(AAlpha));
    // clNone gives the outline the fill's own colour, so that no separate border shows.
    ATargetCanvas.PenColor = APenColor == clNone ? c : APenColor;
    ATargetCanvas.PenWidth = APenWidth;
    ATargetCanvas.BrushColor = c;
    if (AIsRouned)
        ATargetCanvas.RoundRect(ARect, 2, 2);
    else
        ATargetCanvas.FillRect(ARect);
}

void MyPaintBG(TCanvas& ATargetCanvas, TColor ABGColor, const TRect& ARect) {
    ATargetCanvas.BrushColor = ABGColor;
    ATargetCanvas.FillRect(ARect);
}

void PaintCellHighlight(TCanvas& ATargetCanvas, const TRect& ARect, uint8_t AAlpha, TColor AColor) {
    // Two pixels of the cell stay free on each side, so the highlight does not touch the cell's
    // edges.
    MyPaintBG(ATargetCanvas, AColor, GetInflatedRect(ARect, -2, -2), AAlpha, false, clNone, 1);
}

// ---- cell charts

void DrawCellGraph(TCanvas& ATargetCanvas, const TRect& ACellRect, double AValue, double AMax,
                   TColor AColor) {
    if (AMax <= 0) return;
    // A light 12 percent tint over the current brush; a zero value leaves the brush alone.
    if (AValue != 0) ATargetCanvas.BrushColor = Blend(AColor, ATargetCanvas.BrushColor, 12);
    // The length ignores the sign: -30 of 60 in a cell 100 wide gives 50, drawn from Left + 2 to
    // Left + 48. A value within AMax keeps the bar inside the cell.
    const int w = static_cast<int>(std::lround(std::fabs(AValue) / AMax * ACellRect.Width()));
    ATargetCanvas.FillRect(
        {ACellRect.Left + 2, ACellRect.Top + 2, ACellRect.Left + w - 2, ACellRect.Bottom - 2});
}

void DrawCellGraph(TCanvas& ATargetCanvas, const TRect& ACellRect, double AValue, double AMax, TColor AColor,
                   bool AIsLeftToRight, int AMarginWidth, int AMarginHeight, int AAlphaLevel) {
    DrawCellGraph(ATargetCanvas, ACellRect, AValue, AMax, AColor, AIsLeftToRight, AMarginWidth, AMarginWidth,
                  AMarginHeight, AAlphaLevel);
}

void DrawCellGraph(TCanvas& ATargetCanvas, const TRect& ACellRect, double AValue, double AMax, TColor AColor,
                   bool AIsLeftToRight, int AMarginWidthBegin, int AMarginWidthEnd, int AMarginHeight,
                   int AAlphaLevel) {
    if (AMax <= 0) return;
    // An alpha level of -1 means the pure colour; other levels are mixed with white, not with the
    // current brush.
    ATargetCanvas.BrushColor =
        AAlphaLevel != -1 ? Blend(AColor, clWhite, static_cast<uint8_t>(AAlphaLevel)) : AColor;
    const int w = static_cast<int>(std::lround(AValue / AMax * ACellRect.Width()));
    // The begin margin belongs to the side where the bar starts, so it is taken off the right edge
    // when the bar grows to the left. With w = 50 and margins of 2, that bar runs from Right - 48
    // to Right - 2.
    if (AIsLeftToRight)
        ATargetCanvas.FillRect({ACellRect.Left + AMarginWidthBegin, ACellRect.Top + AMarginHeight,
                                ACellRect.Left + w - AMarginWidthEnd, ACellRect.Bottom - AMarginHeight});
    else
        ATargetCanvas.FillRect({ACellRect.Right - w + AMarginWidthEnd, ACellRect.Top + AMarginHeight,
                                ACellRect.Right - AMarginWidthBegin, ACellRect.Bottom - AMarginHeight});
}

void DrawCellLine(TCanvas& ATargetCanvas, TPoint ABeginPt, TPoint AEndPt, TColor AColor,
                  Qt::PenStyle APenStyle, int APenWidth) {
    ATargetCanvas.MoveTo(ABeginPt.X, ABeginPt.Y);
    // The pen has to be set before LineTo, which draws from the position MoveTo left.
    ATargetCanvas.PenColor = AColor;
    ATargetCanvas.PenStyle = APenStyle;
    ATargetCanvas.PenWidth = APenWidth;
    ATargetCanvas.BrushColor = AColor;
    ATargetCanvas.LineTo(AEndPt.X, AEndPt.Y);
}

void DrawCandle(TCanvas& ATargetCanvas, const TRect& ARect, const TStockData& AStockData) {
    try {
        const int cx = ARect.Left + ARect.Width() / 2;
        const int cy = ARect.Top + ARect.Height() / 2;
        const TCandle& candle = AStockData.Candle();
        // This check comes before any drawing, so an invalid candle leaves the cell untouched.
        if (!candle.IsValid()) return;
        const double lo = AStockData.DP;
        const double range = static_cast<double>(AStockData.UP) - lo;
        // Pixels per unit of price. Limits of 7000 and 13000 in a width of 60 give 0.01, so a
        // price of 10000 lands at Left + 30. Without a range the scale is 0 and each price falls
        // on the left edge.
        const double scale = range > 0 ? ARect.Width() / range : 0;
        const auto x = [&](double p) { return ARect.Left + static_cast<int>(std::trunc((p - lo) * scale)); };
        const TColor color = candle.O < candle.C ? kUpColor : (candle.O > candle.C ? kDownColor : clBlack);
        // The previous close sits in the middle of the limit range.
        ATargetCanvas.PenColor = clBtnFace;
        ATargetCanvas.BrushColor = clBtnFace;
        ATargetCanvas.Rectangle(cx, ARect.Top, cx + 1, ARect.Bottom);
        ATargetCanvas.PenColor = color;
        ATargetCanvas.BrushColor = color;
        // The candle lies on its side: the line from low to high runs horizontally, two pixels
        // thick.
        ATargetCanvas.Rectangle(x(candle.L), cy - 1, x(candle.H), cy + 1);
        // A rising day starts the body at its open, other days at the close, so the lower price is
        // the left edge.
        if (candle.C > 0 && candle.O < candle.C)
            ATargetCanvas.Rectangle(x(candle.O), ARect.Top + 2, x(candle.C), ARect.Bottom - 2);
        else
            ATargetCanvas.Rectangle(x(candle.C), ARect.Top + 2, x(candle.O), ARect.Bottom - 2);
    } catch (...) {
        // a candle that cannot be drawn leaves the cell as it is
    }
}

void DrawCandle(TCanvas& ATargetCanvas, const TRect& ARect, const std::shared_ptr<TStockItem>& AStockItem) {
    if (AStockItem) DrawCandle(ATargetCanvas, ARect, AStockItem->StockData());
}

void DrawCellW52Range(TCanvas* ATargetCanvas, const TRect& ARect, const TStockData& AStockData,
                      double AW52High, double AW52Low, TColor AFrameColor, TColor ABarColor) {
    if (!ATargetCanvas) return;
    TCanvas& canvas = *ATargetCanvas;
    canvas.PenColor = AFrameColor;
    canvas.BrushColor = AFrameColor;
    const TRect inner{ARect.Left + 6, ARect.Top + 2, ARect.Right - 6, ARect.Bottom - 2};
    // The track is drawn before the range is checked, so it shows even when there is no 52-week
    // high. In a height of 20 it is two pixels thick.
    canvas.Rectangle(ARect.Left + 6, ARect.Top + ARect.Height() / 2 - 1, ARect.Right - 6,
                     ARect.Bottom - ARect.Height() / 2 + 1);
    if (AW52High <= 0) return;
    const TCandle& c = AStockData.Candle();
    // Today's price and high may already exceed the given 52-week high; taking the largest keeps
    // them within the bar.
    const double top = std::max({AW52High, static_cast<double>(c.C), static_cast<double>(c.H)});
    const double range = top - AW52Low;
    if (range <= 0) return;
    const double scale = inner.Width() / range;
    // The bar covers today's low to high. With an inner width of 100 and a range from 1000 to 1200
    // the scale is 0.5, so a day from 1040 to 1080 starts at 20 and is 20 wide.
    const int x = inner.Left + static_cast<int>(std::ceil((c.L - AW52Low) * scale));
    const int w = static_cast<int>(std::ceil((static_cast<double>(c.H) - c.L) * scale));
    const int y = inner.Top + inner.Height() / 2 - 3;
    canvas.PenColor = ABarColor;
    canvas.BrushColor = ABarColor;
    canvas.Rectangle(x, y, x + w, y + 6);
    // The marker is a small triangle with its tip up, standing near the bottom edge under the
    // current price.
    const int mx = inner.Left + static_cast<int>(std::ceil((c.C - AW52Low) * scale)) - 1;
    const int my = inner.Bottom - 2;
    canvas.PenColor = 0x00C0C0C0;
    canvas.BrushColor = 0x00C0C0C0;
    canvas.Polygon({{mx - 4, my}, {mx, my - 4}, {mx + 4, my}});
}

namespace {

void DrawHighMark(TCanvas& ATargetCanvas, const TRect& ARect, double r, double r2, TColor ABrushColor,
                  int AWidth, bool AIsLeftToRight, int AAlpha) {
    // Clamping before the cast keeps an alpha outside 0 to 100 from wrapping into an unrelated
    // weight.
    const TColor c = Blend(ABrushColor, clWhite, static_cast<uint8_t>(std::clamp(AAlpha, 0, 100)));
    ATargetCanvas.PenColor = c;
    ATargetCanvas.BrushColor = c;
    const int h = ARect.Height();
    // r is a share of the width, mirrored for right to left: 0.75 of 100 lands at 75 or at 25. The
    // mark starts two pixels before that point.
    const int x = static_cast<int>(std::trunc((AIsLeftToRight ? r : 1 - r) * ARect.Width()));
    const TRect mark{ARect.Left + x - 2, ARect.Top + (h - 8) / 2, ARect.Left + x - 2 + AWidth,
                     ARect.Bottom - (h - 8) / 2};
    ATargetCanvas.Rectangle(mark);
    // The thin track starts at r2 and ends at the mark's right edge. Left to right with a width of
    // 100, r = 0.75, r2 = 0.5 and AWidth = 4, the mark spans 73 to 77 and the track 48 to 77.
    const int x2 = static_cast<int>(std::trunc((AIsLeftToRight ? r2 : 1 - r2) * ARect.Width()));
    ATargetCanvas.Rectangle(ARect.Left + x2 - 2, ARect.Top + (h - 2) / 2, mark.Right,
                            ARect.Bottom - (h - 2) / 2);
}

}  // namespace

void DrawCellHighMark(TCanvas& ATargetCanvas, const TRect& ARect, double AValue, double AHighValue,
                      double AULValue, TColor, TColor ABrushColor, int AWidth, bool AIsLeftToRight,
                      int AAlpha) {
    // No limit, no scale: a limit of 0 or below would put the mark at an infinite width.
    if (AHighValue <= 0 || AULValue <= 0) return;
    // A high of 15000 under a limit of 20000 puts the mark at 0.75, and a value of 10000 starts
    // the track at 0.5.
    const double r = AHighValue / AULValue;
    if (r <= 0) return;
    DrawHighMark(ATargetCanvas, ARect, r, AValue / AULValue, ABrushColor, AWidth, AIsLeftToRight, AAlpha);
}

void DrawCellHighMark(TCanvas& ATargetCanvas, const TRect& ARect, int AValue, int AHighValue, int AMaxPercnt,
                      double AChangeRate, TColor, TColor ABrushColor, int AWidth, bool AIsLeftToRight,
                      int AAlpha) {
    if (AHighValue <= 0 || AMaxPercnt == 0) return;
    // Here AHighValue is taken as a price 30 percent above the base, so 13000 gives 10000. A value
    // of 1 truncates to 0 and is turned away before the division.
    const double base = std::trunc(AHighValue / 1.3);
    if (base <= 0) return;
    // The mark stands at AValue's rise over the base as a share of AMaxPercnt: 11500 over 10000 is
    // 15 percent, which is half of 30.
    const double r = ((AValue - base) / base) / (AMaxPercnt / 100.0);
    if (r <= 0) return;
    // The track's start is measured against a fixed 30 percent, whatever AMaxPercnt is.
    DrawHighMark(ATargetCanvas, ARect, r, AChangeRate / 30, ABrushColor, AWidth, AIsLeftToRight, AAlpha);
}

}  // namespace varnok
