/*
 * Speaks to the X server through the xcb connection that Qt already holds. X11Connection gives
 * that connection or null, and the other functions start from it: without one the fill and the
 * flush do nothing, and the on-screen question is answered from Qt's exposed state alone.
 */
#include "uikit/NativeWindow.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>

namespace varnok {

void* X11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void FillNativeWindow(QWidget* AWindow, const QColor& AColor) {
    auto* connection = static_cast<xcb_connection_t*>(X11Connection());
    if (!connection || !AWindow) return;
    // winId() makes the native window when there is none yet; the server can only set the
    // background of a window that exists.
    const auto id = static_cast<xcb_window_t>(AWindow->winId());
    if (id == 0) return;
    // The program's windows are opaque, on the screen's true-colour visual: a pixel is its RGB value.
    const uint32_t pixel = AColor.rgb() & 0xFFFFFFu;
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &pixel);
    xcb_flush(connection);
}

bool NativeWindowOnScreen(const QWidget* AWindow) {
    const QWindow* window = AWindow ? AWindow->windowHandle() : nullptr;
    if (!window || !window->isExposed()) return false;
    auto* connection = static_cast<xcb_connection_t*>(X11Connection());
    if (!connection) return true;
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window->winId())),
        nullptr);
    if (!attributes) return false;  // the window went meanwhile
    const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    // xcb hands the reply to the caller as malloc memory, so it is released with free, after
    // map_state has been read.
    std::free(attributes);
    return viewable;
}

void FlushWindowSystem() {
    if (auto* connection = static_cast<xcb_connection_t*>(X11Connection())) xcb_flush(connection);
}

}  // namespace varnok
