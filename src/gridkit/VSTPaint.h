#pragma once
// The painting kit of the list grids: colour arithmetic, the font and background helpers, the small
// cell charts (day candle, 52-week range, high mark, bars) and the one number formatter behind every
// number text. All colours are $00BBGGRR values (uikit/Colors.h).

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/DataTypes.h"
#include "gridkit/Canvas.h"
#include "uikit/Colors.h"

namespace varnok {

class TStockItem;

// The grids' rising and falling colours (Korean convention: red up, blue down).
inline constexpr TColor kUpColor = 0x004A4AFF;
inline constexpr TColor kDownColor = 0x00FF7C18;
inline constexpr TColor kStaticTextColor = 0x00AAAAAA;
// How long a new row stays highlighted, and how long a changed quote flashes.
inline constexpr int kHighlightPeriodMs = 60000;
inline constexpr int kQuoteFlashMs = 1000;

// --- colour arithmetic
// Each channel moves from Color2 toward Color1 by the weight Round(A x 2.55) / 256.
TColor Blend(TColor AColor1, TColor AColor2, uint8_t A);
// Blend, answering AColor1 on any failure.
TColor BlendColor(TColor AColor1, TColor AColor2, uint8_t A);
// The alpha of a fade after AElapsed of APeriod ms: AMax at the start, 0 at the end; 100 for a period <= 0.
uint8_t GetFadeAlpha(int AElapsed, int APeriod, uint8_t AMax);
// AHighlightColor while the fade's alpha is 41 or more, else ANormalColor.
TColor GetHighlightFontColor(int AElapsed, int APeriod, TColor ANormalColor, TColor AHighlightColor);
double GetChangeRate(int ABase, int AValue);
TRect GetInflatedRect(const TRect& ARect, int dx, int dy);
// The band colour of a score, paler for a smaller alpha.
TColor GetScoreColor(uint8_t AAlpha, double AScore);

// --- number texts
std::string GetCommaValueText(double AValue, int ADecimalNumber, bool AHideZero = false,
                              const std::string& APostfixText = "", bool ADispPlusSign = false,
                              bool ADispPlusSignSimbol = false);
// ADecimalNumber2 decimals for values below 10^-ADecimalNumber (negative values too).
std::string GetCommaValueText(double AValue, int ADecimalNumber, int ADecimalNumber2, bool AHideZero,
                              const std::string& APostfixText, bool ADispPlusSign);
// No decimals for a whole value, else two.
std::string GetCommaValueText(double AValue, bool AHideZero, const std::string& APostfixText,
                              bool ADispPlusSign);

// --- font helpers
void MyPaintText(TCanvas& ATargetCanvas, bool AIsUp, bool AIsDown);
void MyPaintText(TCanvas& ATargetCanvas, double AValue);
void MyPaintText(TCanvas& ATargetCanvas, int AValue);
void MyPaintText(TCanvas& ATargetCanvas, int AValue, int AStdValue);
void MyPaintTextColor(TCanvas& ATargetCanvas, TColor AColor);
void MyPaintText(TCanvas& ATargetCanvas, double AValue, TColor AUpColor, TColor ADownColor);
void MyPaintTextAlpha(TCanvas& ATargetCanvas, double AValue, uint8_t AAlpha);
void MyPaintTextAlpha(TCanvas& ATargetCanvas, bool AIsUp, bool AIsDown, uint8_t AAlpha);
void MyPaintFontColor(TCanvas& ATargetCanvas, TColor AColor);
void MyPaintFontColor(TCanvas& ATargetCanvas, TColor AFontColor, int AFontSize);
void MyPaintFontBold(TCanvas* ATargetCanvas);

// --- backgrounds
void MyPaintBlendBG(TCanvas& ATargetCanvas, TColor ABGColor, const TRect& ARect, int AAlpha);
void MyPaintBG(TCanvas& ATargetCanvas, TColor ABGColor, const TRect& ARect, int AAlpha, bool AIsRouned,
               TColor APenColor, int APenWidth);
void MyPaintBG(TCanvas& ATargetCanvas, TColor ABGColor, const TRect& ARect);
void PaintCellHighlight(TCanvas& ATargetCanvas, const TRect& ARect, uint8_t AAlpha, TColor AColor);

// --- cell charts
void DrawCellGraph(TCanvas& ATargetCanvas, const TRect& ACellRect, double AValue, double AMax, TColor AColor);
void DrawCellGraph(TCanvas& ATargetCanvas, const TRect& ACellRect, double AValue, double AMax, TColor AColor,
                   bool AIsLeftToRight, int AMarginWidth, int AMarginHeight, int AAlphaLevel);
void DrawCellGraph(TCanvas& ATargetCanvas, const TRect& ACellRect, double AValue, double AMax, TColor AColor,
                   bool AIsLeftToRight, int AMarginWidthBegin, int AMarginWidthEnd, int AMarginHeight,
                   int AAlphaLevel);
void DrawCellLine(TCanvas& ATargetCanvas, TPoint ABeginPt, TPoint AEndPt, TColor AColor,
                  Qt::PenStyle APenStyle, int APenWidth);
// Today's candle on the axis from the lower to the upper limit price.
void DrawCandle(TCanvas& ATargetCanvas, const TRect& ARect, const std::shared_ptr<TStockItem>& AStockItem);
void DrawCandle(TCanvas& ATargetCanvas, const TRect& ARect, const TStockData& AStockData);
// The 52-week range bar with a marker at the current price.
void DrawCellW52Range(TCanvas* ATargetCanvas, const TRect& ARect, const TStockData& AStockData,
                      double AW52High, double AW52Low, TColor AFrameColor, TColor ABarColor);
// A mark at AHighValue and a track from AValue, both as shares of the limit AULValue.
void DrawCellHighMark(TCanvas& ATargetCanvas, const TRect& ARect, double AValue, double AHighValue,
                      double AULValue, TColor AFontColor, TColor ABrushColor, int AWidth, bool AIsLeftToRight,
                      int AAlpha);
void DrawCellHighMark(TCanvas& ATargetCanvas, const TRect& ARect, int AValue, int AHighValue, int AMaxPercnt,
                      double AChangeRate, TColor AFontColor, TColor ABrushColor, int AWidth,
                      bool AIsLeftToRight, int AAlpha);

}  // namespace varnok
