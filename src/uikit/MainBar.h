#pragma once
// The program's main bar as the lower windows see it. The bar is a slim window across the screen,
// staying on top of the others as a rule, wherever the user left it: a window that opens for the first
// time is placed clear of it. The shell names its bar here as it makes it; the name belongs to the
// process context, so a fresh context knows no bar.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace varnok {

// Names the main bar; null forgets it.
void SetMainBarWindow(QWidget* ABar);
// The main bar; null when none is named or it is gone.
QWidget* MainBarWindow();

// The parts of AArea the bar's frame ABar leaves whole: below it, above it, left and right of it (AArea
// itself without a bar). The bar stays on top, so a window anywhere across it loses what lies under it.
std::vector<QRect> RoomsBesideTheBar(const QRect& AArea, const QRect& ABar);

// The frame a window manager will draw around a window that has none yet: that of another framed window
// of the program where one shows, else a title bar's height above and thin edges.
QMargins GuessedFrame();

// Where a window whose frame has the size AFrame opens clear of the bar's frame ABar (empty: no bar) on
// the free area AArea of a screen: the top-left corner of its frame in the middle of the first room beside
// the bar that takes it whole (below the bar first); where none does, in the middle of the free area. Always
// inside AArea as far as the frame fits it.
QPoint ClearOfBarPosition(const QRect& ABar, const QSize& AFrame, const QRect& AArea);

// Places AWindow, a window not shown yet, clear of the main bar on the bar's screen (the primary screen
// without a bar), its frame guessed: the window opens there when it first shows, not where its owner is.
void PlaceClearOfMainBar(QWidget* AWindow);

}  // namespace varnok
