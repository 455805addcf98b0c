#pragma once
// Colours as the screens name them: Windows colour values $00BBGGRR (red in the low byte, blue in the
// third), turned into QColor in one place.

#include <QColor>
#include <cstdint>

namespace varnok {

using TColor = uint32_t;

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;
// The "no colour" marker of pen arguments.
inline constexpr TColor clNone = 0x1FFFFFFF;
// The platform's button face; the one system colour the grids use.
inline constexpr TColor clBtnFace = 0xFF00000F;

inline constexpr uint8_t GetRValue(TColor AColor) {
    return static_cast<uint8_t>(AColor & 0xFF);
}
inline constexpr uint8_t GetGValue(TColor AColor) {
    return static_cast<uint8_t>((AColor >> 8) & 0xFF);
}
inline constexpr uint8_t GetBValue(TColor AColor) {
    return static_cast<uint8_t>((AColor >> 16) & 0xFF);
}
inline constexpr TColor RGBColor(uint8_t R, uint8_t G, uint8_t B) {
    return static_cast<TColor>(R) | (static_cast<TColor>(G) << 8) | (static_cast<TColor>(B) << 16);
}

// A system colour (top byte 0xFF) resolved to its RGB value; other values with the top byte cleared.
TColor ColorToRGB(TColor AColor);
QColor ToQColor(TColor AColor);
TColor FromQColor(const QColor& AColor);

}  // namespace varnok
