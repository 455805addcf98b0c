/*
 * Works out whether a widget can be seen and reports its return to sight. TX11VisibilityFilter
 * hands native events to TakeX11Event, which stores the covered state as a dynamic property of the
 * window; the property's change event then reaches the sights following that window through
 * eventFilter. There InSight sets FOut when the widget is out of sight, and Check, run at once or
 * queued, clears FOut and calls FOnBack when it is back. Follow keeps the event filter on the
 * widget's current top-level window.
 */
#include "uikit/WindowSight.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <cstdlib>
#include <utility>

#include "uikit/NativeWindow.h"

namespace varnok {

namespace {

const char* const kCoveredProperty = "varnokCovered";

class TX11VisibilityFilter : public QAbstractNativeEventFilter {
  public:
    // Gives false for every event, so that Qt still handles the ones read here.
    bool nativeEventFilter(const QByteArray& AEventType, void* AMessage, qintptr*) override {
        if (AEventType == "xcb_generic_event_t") TWindowSight::TakeX11Event(AMessage);
        return false;
    }
};

// Asks the X server for AWindow's visibility events, beside the events Qt asked for (Qt sets the
// window's event mask anew when it makes the window or changes its flags: asked again at every show).
void ListenToVisibility(const QWidget* AWindow) {
    auto* connection = static_cast<xcb_connection_t*>(X11Connection());
    // internalWinId() does not make a native window, unlike winId(); it is 0 while there is none.
    const auto id = static_cast<xcb_window_t>(AWindow->internalWinId());
    if (!connection || id == 0) return;
    static TX11VisibilityFilter filter;
    // The initialiser of a static runs once, so one filter serves all watched windows.
    static const bool installed = [] {
        QCoreApplication::instance()->installNativeEventFilter(&filter);
        return true;
    }();
    (void)installed;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
    if (!attributes) return;  // the window went meanwhile
    // Setting the event mask replaces this connection's whole mask for the window. The new bit is
    // therefore added to the mask in force; sent alone, it would cut off the events Qt asked for.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    const bool asked = attributes->your_event_mask & XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attributes);
    if (asked) return;
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

}  // namespace

TWindowSight::TWindowSight(QWidget* AWidget, std::function<void()> AOnBack, bool ABackAtOnce)
    : FWidget(AWidget), FOnBack(std::move(AOnBack)), FBackAtOnce(ABackAtOnce) {
    if (!AWidget) return;
    AWidget->installEventFilter(this);
    Follow();
}

TWindowSight::~TWindowSight() {
    if (FWidget) FWidget->removeEventFilter(this);
    // When the widget is itself the top-level window, one filter serves both and is already
    // removed above.
    if (FWindow && FWindow != FWidget) FWindow->removeEventFilter(this);
}

bool TWindowSight::InSight() const {
    const QWidget* widget = FWidget;
    const bool inSight =
        widget && widget->isVisible() && !widget->window()->isMinimized() && !Covered(widget->window());
    // Asking has an effect: an answer of "out of sight" is remembered, so an owner that held back
    // an update because of it gets FOnBack at the return.
    if (!inSight) FOut = true;
    return inSight;
}

void TWindowSight::SetCovered(QWidget* AWindow, bool ACovered) {
    if (!AWindow || Covered(AWindow) == ACovered) return;
    // The property's change event tells the sights that follow the window.
    AWindow->setProperty(kCoveredProperty, ACovered);
}

// A window without the property reads as false, so one the window system has said nothing about
// counts as uncovered.
bool TWindowSight::Covered(const QWidget* AWindow) {
    return AWindow && AWindow->property(kCoveredProperty).toBool();
}

bool TWindowSight::TakeX11Event(const void* AEvent) {
    const auto* event = static_cast<const xcb_generic_event_t*>(AEvent);
    // The mask drops the top bit, which X sets on events that a client sent with SendEvent.
    if (!event || (event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(AEvent);
    // find() gives null for a native window that belongs to no widget of this program; child
    // widgets are passed over, as the state is kept for top-level windows.
    QWidget* window = QWidget::find(static_cast<WId>(visibility->window));
    if (window && window->isWindow()) SetCovered(window, visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
    return true;
}

bool TWindowSight::eventFilter(QObject* AWatched, QEvent* AEvent) {
    switch (AEvent->type()) {
        case QEvent::Show:
            // The widget may have moved to another window while hidden, and the window's event
            // mask may have been set anew.
            Follow();
            CheckSoon();
            break;
        case QEvent::Hide:
            InSight();  // marks the widget out of sight when it now is
            CheckSoon();
            break;
        case QEvent::WindowStateChange:
            // Noted before the check: with a queued check, a window minimised and restored in
            // between would otherwise look as if it had never been away.
            InSight();
            CheckNowOrSoon();
            break;
        case QEvent::DynamicPropertyChange:
            if (AWatched == FWindow &&
                static_cast<QDynamicPropertyChangeEvent*>(AEvent)->propertyName() == kCoveredProperty) {
                InSight();
                CheckNowOrSoon();
            }
            break;
        default:
            break;
    }
    return false;
}

void TWindowSight::Follow() {
    QWidget* window = FWidget ? FWidget->window() : nullptr;
    if (window != FWindow) {
        if (FWindow && FWindow != FWidget) FWindow->removeEventFilter(this);
        FWindow = window;
        if (FWindow && FWindow != FWidget) FWindow->installEventFilter(this);
    }
    if (FWindow) ListenToVisibility(FWindow);
}

void TWindowSight::CheckSoon() {
    // Several changes before the event loop runs share one queued check, and so at most one
    // FOnBack. The queued call is dropped if this object is destroyed first.
    if (FCheckPending) return;
    FCheckPending = true;
    QMetaObject::invokeMethod(
        this, [this] { Check(); }, Qt::QueuedConnection);
}

void TWindowSight::CheckNowOrSoon() {
    if (FBackAtOnce)
        Check();
    else
        CheckSoon();
}

void TWindowSight::Check() {
    FCheckPending = false;
    // InSight() goes first because it may set FOut. A queued check that follows one made at once
    // finds FOut false and does nothing.
    if (!InSight() || !FOut) return;
    // Cleared before the call, so that a new loss of sight noticed inside FOnBack is kept for the
    // next return.
    FOut = false;
    if (FOnBack) FOnBack();
}

}  // namespace varnok
