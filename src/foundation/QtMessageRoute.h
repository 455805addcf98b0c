#pragma once
// Where Qt's own messages go. The browser engine reports its start at length (the GL type, the surface,
// its command line, "Sandboxing disabled by user.") on every windowed start: that report belongs in the
// program's log, not on the user's terminal. Every other Qt message goes where it went before.

#include <QString>

namespace varnok {

// A message of the browser engine's own categories ("qt.webengine...") or one of its start-up lines
// without a category (the sandbox notice, the context warning).
bool IsEngineMessage(const char* ACategory, const QString& AMessage);

// Installs the route for the program's run: engine messages are written to the general log under
// "QtWebEngine|<category>|<message>", the rest go on to the handler that was installed before.
void RouteEngineMessagesToLog();
// Puts the previous handler back (tests; the program keeps the route to its end).
void RestoreQtMessages();

}  // namespace varnok
