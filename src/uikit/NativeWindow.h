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

// Whether AWindow is on the screen: its window exposed and, on X11, viewable. The X server tells a
// window mapped (and Qt takes it for exposed) while the window manager's frame around it is not mapped
// yet: nothing of it is on the screen until the frame is.
bool NativeWindowOnScreen(const QWidget* AWindow);

// Sends the window system at once what the program has told it and not sent yet (on X11: the requests
// the connection holds), without running the loop.
void FlushWindowSystem();

}  // namespace varnok
