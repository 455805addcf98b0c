#pragma once
// The program's main bar as the lower windows see it. The bar is a slim window across the screen,
// staying on top of the others as a rule, wherever the user left it: a window that opens for the first
// time is placed clear of it. The shell names its bar here as it makes it; the name belongs to the
// process context, so a fresh context knows no bar.

#include <QWidget>

namespace varnok {

// Names the main bar; null forgets it.
void SetMainBarWindow(QWidget* ABar);
// The main bar; null when none is named or it is gone.
QWidget* MainBarWindow();

}  // namespace varnok
