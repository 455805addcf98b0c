#pragma once
// A text frame as a WebSocket delivers it (UTF-16), in UTF-8 for the readers: converted once, straight
// into the text the link hands on, since a frame may hold megabytes.

#include <QStringView>
#include <string>

namespace varnok {

std::string ReceivedText(QStringView AText);

}  // namespace varnok
