/*
 * Remembers one window as the bar and works out where another can open without lying across it.
 * PlaceClearOfMainBar ties the steps together: it takes the bar's frame, estimates the frame of
 * the window to place, and lets ClearOfBarPosition choose among the areas from RoomsBesideTheBar.
 * The bar is held by a QPointer, so it reads as null once destroyed.
 */
#include "uikit/MainBar.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "foundation/ProcessContext.h"

namespace varnok {

namespace {
struct TMainBarSlot {
    QPointer<QWidget> Bar;
};
}  // namespace

void SetMainBarWindow(QWidget* ABar) {
    // Forgetting a bar that was never named creates no slot.
    if (!ABar && !ContextExisting<TMainBarSlot>()) return;
    ContextOwned<TMainBarSlot>().Bar = ABar;
}

QWidget* MainBarWindow() {
    const TMainBarSlot* slot = ContextExisting<TMainBarSlot>();
    return slot ? slot->Bar.data() : nullptr;
}

std::vector<QRect> RoomsBesideTheBar(const QRect& AArea, const QRect& ABar) {
    if (ABar.isEmpty()) return {AArea};
    std::vector<QRect> rooms;
    // QRect's right and bottom are the last pixels inside, hence the steps of 1. For an area of
    // 1920 × 1040 at 0,0 and a bar of 1920 × 60 at its top, the first room runs from y 60 to 1039;
    // the other three come out empty and are dropped.
    for (const QRect& room : {QRect(QPoint(AArea.left(), ABar.bottom() + 1), AArea.bottomRight()),
                              QRect(AArea.topLeft(), QPoint(AArea.right(), ABar.top() - 1)),
                              QRect(AArea.topLeft(), QPoint(ABar.left() - 1, AArea.bottom())),
                              QRect(QPoint(ABar.right() + 1, AArea.top()), AArea.bottomRight())})
        if (!room.isEmpty()) rooms.push_back(room);
    return rooms;
}

QMargins GuessedFrame() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowFlags().testFlag(Qt::FramelessWindowHint)) continue;
        const QRect outer = window->frameGeometry(), inner = window->geometry();
        if (outer != inner)
            return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                            outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    return QMargins(4, 32, 4, 4);
}

QPoint ClearOfBarPosition(const QRect& ABar, const QSize& AFrame, const QRect& AArea) {
    QRect placed(QPoint(), AFrame);
    placed.moveCenter(AArea.center());
    // A bar wholly outside AArea intersects to an empty rectangle, which leaves AArea as the only
    // room.
    for (const QRect& room : RoomsBesideTheBar(AArea, ABar.intersected(AArea))) {
        if (room.width() < AFrame.width() || room.height() < AFrame.height()) continue;
        placed.moveCenter(room.center());
        break;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With an area 1000 wide at 0, a frame of 400 may start at 0 to 600; one of 1200
    // starts at 0.
    const int x =
        std::clamp(placed.left(), AArea.left(), std::max(AArea.left(), AArea.right() + 1 - AFrame.width()));
    const int y =
        std::clamp(placed.top(), AArea.top(), std::max(AArea.top(), AArea.bottom() + 1 - AFrame.height()));
    return {x, y};
}

void PlaceClearOfMainBar(QWidget* AWindow) {
    if (!AWindow || !AWindow->isWindow()) return;
    const QWidget* bar = MainBarWindow();
    const bool barShows = bar && bar->isVisible() && !bar->isMinimized();
    const QScreen* screen = barShows && bar->screen() ? bar->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QMargins frame =
        AWindow->windowFlags().testFlag(Qt::FramelessWindowHint) ? QMargins() : GuessedFrame();
    // The size hint depends on style and font, which polishing applies; an unshown window may not
    // have them yet.
    AWindow->ensurePolished();
    const QSize size = AWindow->sizeHint().expandedTo(AWindow->minimumSize());
    const QSize outer(size.width() + frame.left() + frame.right(),
                      size.height() + frame.top() + frame.bottom());
    // A window's position is that of its frame.
    AWindow->move(
        ClearOfBarPosition(barShows ? bar->frameGeometry() : QRect(), outer, screen->availableGeometry()));
}

}  // namespace varnok
