#include "uikit/NativeWindow.h"

#include <xcb/xcb.h>

#include <QGuiApplication>

namespace varnok {

void* X11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void FillNativeWindow(QWidget* AWindow, const QColor& AColor) {
    auto* connection = static_cast<xcb_connection_t*>(X11Connection());
    if (!connection || !AWindow) return;
    const auto id = static_cast<xcb_window_t>(AWindow->winId());
    if (id == 0) return;
    // The program's windows are opaque, on the screen's true-colour visual: a pixel is its RGB value.
    const uint32_t pixel = AColor.rgb() & 0xFFFFFFu;
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &pixel);
    xcb_flush(connection);
}

}  // namespace varnok
