#include "foundation/LogExcerpt.h"

#include <cstdio>

namespace varnok {

namespace {

// The length of the UTF-8 character at APos, 0 when the bytes there are none (a stray continuation
// byte, a cut or overlong sequence, a surrogate, a value past U+10FFFF).
size_t Utf8CharLength(std::string_view AText, size_t APos) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(AText[APos + k]); };
    const unsigned char c = at(0);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c < 0x80)
        return 1;
    else if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else
        return 0;
    if (AText.size() - APos < length) return 0;
    if (at(1) < low || at(1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if ((at(k) & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

// A log line cut inside a character is no longer UTF-8, and tools then take the whole file for binary.
// A character is at most four bytes, so no more than three are given back.
size_t Utf8HeadLength(std::string_view AText, size_t ALimit) {
    if (AText.size() <= ALimit) return AText.size();
    size_t n = ALimit;
    while (n > 0 && ALimit - n < 3 && (static_cast<unsigned char>(AText[n]) & 0xC0) == 0x80) --n;
    return (static_cast<unsigned char>(AText[n]) & 0xC0) == 0x80 ? ALimit : n;
}

std::string TextExcerpt(std::string_view AText, size_t AMaxChars) {
    std::string text;
    size_t i = 0;
    while (i < AText.size()) {
        std::string piece;
        const size_t length = Utf8CharLength(AText, i);
        const unsigned char c = static_cast<unsigned char>(AText[i]);
        if (length == 0)
            piece = "\xEF\xBF\xBD";  // not UTF-8: U+FFFD in its place
        else if (c < 0x20 || c == 0x7F) {
            // a line break or other control character from outside would forge or break log lines
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            piece = buf;
        } else
            piece.assign(AText.substr(i, length));
        if (text.size() + piece.size() > AMaxChars) return text + "...";
        text += piece;
        i += length == 0 ? 1 : length;
    }
    return text;
}

}  // namespace varnok
