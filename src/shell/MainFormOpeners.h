#pragma once
// The windows the main bar opens: every window layer's rows of the window catalogue, added when the
// program's context starts, and the bar's hop from an action to its row.

#include <string>

#include "uikit/FormCatalogue.h"

namespace varnok {

// The shell's own windows' rows (the menu window, the user page, the notice list).
void AddShellRows(TFormCatalogue& ACatalogue);
// The rows of every window layer of the program; the program adds them to its context's catalogue
// (FormCatalogue()) before anything opens a window. Tests add them to their own context, then
// replace the rows they record.
void AddWindowRows(TFormCatalogue& ACatalogue);

// Opens the window of the action's row when the bar can open it on its own; otherwise writes
// "MainForm|<name>|no window" to the log. Exceptions are logged.
void OpenMainFormWindow(const std::string& AActionName);

}  // namespace varnok
