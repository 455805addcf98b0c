/*
 * Converts between $00BBGGRR values and QColor, resolving system colours first.
 */
#include "uikit/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace varnok {

TColor ColorToRGB(TColor AColor) {
    // clNone has the top byte 0x1F, so it is not taken as a system colour and comes out as white.
    if ((AColor & 0xFF000000u) == 0xFF000000u) {
        if (AColor == clBtnFace) {
            // Without a GUI application there is no palette to ask.
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                return FromQColor(QGuiApplication::palette().color(QPalette::Button));
            return RGBColor(0xF0, 0xF0, 0xF0);
        }
        return clBlack;
    }
    return AColor & 0x00FFFFFFu;
}

QColor ToQColor(TColor AColor) {
    const TColor c = ColorToRGB(AColor);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& AColor) {
    return RGBColor(static_cast<uint8_t>(AColor.red()), static_cast<uint8_t>(AColor.green()),
                    static_cast<uint8_t>(AColor.blue()));
}

}  // namespace varnok
