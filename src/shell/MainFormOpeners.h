#pragma once
// The windows the main bar opens, in one table read from the window catalogue: for each action of the
// bar, the call that shows its window (created on first use) or brings it to the front; for the
// windows kept per key (theme group, partner, partner condition), the call with that key. An empty
// entry stands for a window this build does not have: the bar writes one log line for it and opens
// nothing.
//
// The table is made on first use in the current context by FillMainFormOpeners; tests replace
// entries with recorders.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "uikit/FormCatalogue.h"

namespace varnok {

struct TMainFormOpeners {
    // By action name ("acShowSPLogicForm").
    std::map<std::string, std::function<void()>> Windows;
    // The theme window of a theme group ("theme1"), focused on no theme.
    std::function<void(const std::string& AThemesId)> StockTheme;
    // A partner's top picks and stock compression windows (TopPicksFormCore, StockCompFormCore).
    std::function<void(const std::string& AExpId)> TopPicks;
    std::function<void(const std::string& AExpId)> StockComp;
    // A partner's condition window (KWFilterStockFormCore).
    std::function<void(const std::string& AExpId, int32_t AFilterId, const std::string& AFilterName)>
        KWFilter;
};

// The shell's own windows' rows (the menu window, the user page, the notice list).
void AddShellRows(TFormCatalogue& ACatalogue);
// The current context's window catalogue, holding the rows of every window layer of the program.
TFormCatalogue& WindowCatalogue();

// Fills every entry this build can open; the entries of windows not built stay empty.
void FillMainFormOpeners(TMainFormOpeners& AOpeners);

// The current context's table, filled on first use.
TMainFormOpeners& MainFormOpeners();

// Runs the entry of the action; an empty or unknown entry writes "MainForm|<name>|no window" to the
// log. Exceptions are logged.
void OpenMainFormWindow(const std::string& AActionName);

}  // namespace varnok
