#pragma once
// Small helpers several windows share: rise and fall arrows and colours for numbers in labels (Korean
// convention: a rise red with "▲", a fall blue with "▼"), signed number texts, window transparency and
// rounded window corners.

#include <QLabel>
#include <QWidget>
#include <string>

#include "uikit/Colors.h"

namespace varnok {

// The class of a number: 2 up (above zero), 1 down (below zero), 0 unchanged.
inline constexpr int kUnchanged = 0, kDown = 1, kUp = 2;
// Label colours by class: up red, down blue, unchanged black.
inline constexpr TColor kLabelUpColor = 0x000000FF;
inline constexpr TColor kLabelDownColor = 0x00FF0000;

std::string GetUpDownArrow(double AValue);
std::string GetUpDownTypeArrow(int AUpDownType);
std::string GetIntUpDownArrow(int64_t AValue);
int GetUpDownType(double AValue);
// 2 when A > B, 1 when A < B, 0 when equal.
int CompareUpDown(double A, double B);
// Empty for 0 with AHideZero; else "+" for a value above zero with APlus, the value with thousands
// separators and ADecimals decimals (-1: two), then ASuffix.
std::string GetSignedValueText(int ADecimals, bool AHideZero, bool APlus, const std::string& ASuffix,
                               double AValue);
// With AColor the label's text colour follows the class; the text is the class's arrow (with AArrow)
// and AText ("0" shows as empty with AHideZero). The label changes only when its text differs.
void SetUpDownLabelText(QLabel* ALabel, int AUpDownType, const std::string& AText, bool AArrow, bool AColor,
                        bool AHideZero);
void SetUpDownLabelValue(QLabel* ALabel, int AUpDownType, int ADecimals, bool AArrow, bool AColor,
                         const std::string& ASuffix, bool APlus, bool AHideZero, double AValue);
// The arrow of AChange in AUpColor (1 or more), ADownColor (below 0) or black; nothing for no label.
void SetChangeLabel(QLabel* ALabel, int64_t AChange, TColor AUpColor, TColor ADownColor);
// The text colour a label shows.
TColor LabelFontColor(const QLabel* ALabel);

// Whether windows can be made see-through here.
bool IsLayeredWindowSupported();
// The opacity of a transparency in percent, 0 to 255: Trunc((100 - percent) x 255 / 100).
int TransparencyAlpha(int ATransparencyPercent);
// On: the window shows with the opacity of the transparency; off: opaque again. Errors are swallowed.
void SetWindowTransparency(QWidget* AWindow, bool AOn, int ATransparencyPercent);
// Cuts the window to its rectangle with rounded corners of that ellipse size, and repaints it.
void SetRoundFormRegion(QWidget* AForm, int ACornerWidth, int ACornerHeight);

}  // namespace varnok
