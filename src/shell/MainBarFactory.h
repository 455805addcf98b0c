#pragma once
// The main bar as the start-up makes it: the program's main window, made once the user has logged in
// and shown while the main loop runs. The program ends when it closes.

#include <QWidget>
#include <memory>

namespace varnok {

// Makes the main bar, not shown yet. The start-up shows it and waits until it has closed.
std::unique_ptr<QWidget> MakeMainBar();

}  // namespace varnok
