#pragma once
// What the program asks of the window system for a window's native window, beyond Qt's own.

#include <QColor>
#include <QWidget>

namespace varnok {

// The X server's connection of the program (an xcb_connection_t); null on any other platform.
void* X11Connection();

// Has the window system fill AWindow's native window (made when it has none) with AColor wherever the
// program has not painted it yet: a window that maps shows AColor until its first paint, not black or
// what the screen showed there before. Kept while the native window lives; on X11 only.
void FillNativeWindow(QWidget* AWindow, const QColor& AColor);

}  // namespace varnok
