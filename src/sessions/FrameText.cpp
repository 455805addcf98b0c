#include "sessions/FrameText.h"

#include <QStringEncoder>
#include <algorithm>
#include <cstddef>

namespace varnok {

std::string ReceivedText(QStringView AText) {
    // Through a small buffer, a piece at a time, into a text with room for as many bytes as the frame has
    // characters (only a text beyond ASCII grows): no room is made that the frame does not fill, and none
    // is cleared first. A piece never ends between the two halves of a surrogate pair, so each converts
    // on its own; a lone surrogate is written as the replacement character.
    constexpr qsizetype kPiece = 16384;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    char buffer[3 * kPiece];
    std::string text;
    text.reserve(static_cast<size_t>(AText.size()));
    for (qsizetype at = 0; at < AText.size();) {
        qsizetype length = std::min(kPiece, AText.size() - at);
        if (at + length < AText.size() && AText[at + length - 1].isHighSurrogate() && length > 1) --length;
        const char* const end = encoder.appendToBuffer(buffer, AText.sliced(at, length));
        text.append(buffer, static_cast<size_t>(end - buffer));
        at += length;
    }
    return text;
}

}  // namespace varnok
