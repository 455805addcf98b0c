/*
 * Sorts numbers into up, down or unchanged, and shows them on labels as arrow, text and colour;
 * also sets a window's opacity and corner mask. The value setter formats the number and hands the
 * text to the text setter. The class comes from the caller and is not derived from the value. The
 * public setters return early on a null label or window.
 */
#include "uikit/DisplayHelpers.h"

#include <QPainterPath>
#include <QRegion>
#include <cmath>

#include "foundation/Format.h"
#include "foundation/MyDebug.h"

namespace varnok {

std::string GetUpDownArrow(double AValue) {
    return AValue > 0 ? "▲" : (AValue < 0 ? "▼" : "");
}

std::string GetUpDownTypeArrow(int AUpDownType) {
    return AUpDownType == kDown ? "▼" : (AUpDownType == kUp ? "▲" : "");
}

std::string GetIntUpDownArrow(int64_t AValue) {
    return AValue > 0 ? "▲" : (AValue < 0 ? "▼" : "");
}

int GetUpDownType(double AValue) {
    return AValue > 0 ? kUp : (AValue < 0 ? kDown : kUnchanged);
}

int CompareUpDown(double A, double B) {
    return A > B ? kUp : (A < B ? kDown : kUnchanged);
}

std::string GetSignedValueText(int ADecimals, bool AHideZero, bool APlus, const std::string& ASuffix,
                               double AValue) {
    // Tests the unrounded value: 0.001 is not hidden here even if it prints as zero.
    if (AValue == 0 && AHideZero) return "";
    const int decimals = ADecimals < 0 ? 2 : ADecimals;
    std::string text = APlus && AValue > 0 ? "+" : "";
    // 1234.5 with -1 decimals, APlus and the suffix "%" gives "+1,234.50%".
    return text + Format("%.*n", {decimals, AValue}) + ASuffix;
}

TColor LabelFontColor(const QLabel* ALabel) {
    return ALabel ? FromQColor(ALabel->palette().color(QPalette::WindowText)) : clBlack;
}

namespace {
void SetLabelColor(QLabel* ALabel, TColor AColor) {
    // Changes one role in a copy, so the label's other palette colours stay.
    QPalette p = ALabel->palette();
    p.setColor(QPalette::WindowText, ToQColor(AColor));
    ALabel->setPalette(p);
}
}  // namespace

void SetUpDownLabelText(QLabel* ALabel, int AUpDownType, const std::string& AText, bool AArrow, bool AColor,
                        bool AHideZero) {
    if (!ALabel) return;
    // Runs before the text comparison, so the colour follows the class even when the text stays
    // the same.
    if (AColor)
        SetLabelColor(ALabel, AUpDownType == kUp     ? kLabelUpColor
                              : AUpDownType == kDown ? kLabelDownColor
                                                     : clBlack);
    // Only the exact text "0" is emptied; "0.00" or "0%" stays, and the arrow is added either way.
    const std::string text = AHideZero && AText == "0" ? "" : AText;
    const QString newText = QString::fromStdString((AArrow ? GetUpDownTypeArrow(AUpDownType) : "") + text);
    if (ALabel->text() != newText) ALabel->setText(newText);
}

void SetUpDownLabelValue(QLabel* ALabel, int AUpDownType, int ADecimals, bool AArrow, bool AColor,
                         const std::string& ASuffix, bool APlus, bool AHideZero, double AValue) {
    SetUpDownLabelText(ALabel, AUpDownType, GetSignedValueText(ADecimals, AHideZero, APlus, ASuffix, AValue),
                       AArrow, AColor, AHideZero);
}

void SetChangeLabel(QLabel* ALabel, int64_t AChange, TColor AUpColor, TColor ADownColor) {
    if (!ALabel) return;
    SetLabelColor(ALabel, AChange >= 1 ? AUpColor : (AChange < 0 ? ADownColor : clBlack));
    ALabel->setText(QString::fromStdString(GetIntUpDownArrow(AChange)));
}

bool IsLayeredWindowSupported() {
    // Every window system the program runs on can blend a top-level window.
    return true;
}

int TransparencyAlpha(int ATransparencyPercent) {
    // 30 percent gives 70 * 255 / 100 = 178.5, cut to 178.
    return static_cast<int>(std::trunc((100 - ATransparencyPercent) * 255 / 100.0));
}

void SetWindowTransparency(QWidget* AWindow, bool AOn, int ATransparencyPercent) {
    if (!AWindow || !IsLayeredWindowSupported()) return;
    try {
        AWindow->setWindowOpacity(AOn ? TransparencyAlpha(ATransparencyPercent) / 255.0 : 1.0);
    } catch (const std::exception& e) {
        LogException("SetWindowTransparency", e.what());
    }
}

void SetRoundFormRegion(QWidget* AForm, int ACornerWidth, int ACornerHeight) {
    if (!AForm) return;
    QPainterPath path;
    // The arguments are full ellipse sizes, so the radii are half: 20 gives 10.
    path.addRoundedRect(QRectF(AForm->rect()), ACornerWidth / 2.0, ACornerHeight / 2.0);
    // The mask is made for the present size and does not follow a resize; call again after one.
    AForm->setMask(QRegion(path.toFillPolygon().toPolygon()));
    AForm->update();
}

}  // namespace varnok
