#pragma once
// Whether the user can see a window: shown, not minimised and not wholly covered by other windows. A
// window whose pages draw live data sends them nothing while the user cannot see it (a page drawing for
// nobody costs the browser engine as much as one in view) and catches up with the latest state as it
// comes back into sight.
//
// Qt tells a minimised or hidden window, never a covered one: on X11 the window system says when a
// watched window becomes wholly covered or visible again (its visibility events, which each watched
// window asks for as it shows). A window partly visible counts as seen, and so does every shown window
// that is not minimised where nothing says otherwise: other platforms, and a compositing window manager,
// under which the X server reports every window as unobscured.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace varnok {

class TWindowSight : public QObject {
  public:
    // Follows AWidget and the window it is in (looked up again whenever AWidget shows). AOnBack runs
    // each time AWidget comes back into sight (shown, restored or uncovered), right after the event
    // loop has handled the change; with ABackAtOnce a restore or an uncovering runs it while the
    // change is told, before the window system's request to draw the window again is handled, so that
    // what AOnBack asks to be repainted is drawn in that same pass, never after a frame of old figures.
    TWindowSight(QWidget* AWidget, std::function<void()> AOnBack, bool ABackAtOnce = false);
    ~TWindowSight() override;
    TWindowSight(const TWindowSight&) = delete;
    TWindowSight& operator=(const TWindowSight&) = delete;

    // AWidget shows, its window is not minimised and not wholly covered.
    bool InSight() const;

    // What the window system said of a top-level window: wholly covered or not. The X11 visibility
    // events come here; so do tests, on a platform whose windows are never covered.
    static void SetCovered(QWidget* AWindow, bool ACovered);
    static bool Covered(const QWidget* AWindow);
    // Takes one event of the X server's connection (an xcb_generic_event_t): a visibility event of a
    // window of this program sets its covered state. Whether it was one.
    static bool TakeX11Event(const void* AEvent);

  protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  private:
    void Follow();
    void CheckSoon();
    // At once for a sight told at once, else soon.
    void CheckNowOrSoon();
    void Check();

    QPointer<QWidget> FWidget;
    QPointer<QWidget> FWindow;
    std::function<void()> FOnBack;
    // The widget was seen out of sight (by an event or by an owner's question) since the last return:
    // its return is told even when it comes before the event loop has looked.
    mutable bool FOut = true;
    bool FCheckPending = false;
    bool FBackAtOnce = false;
};

}  // namespace varnok
