/*
 * Splits Qt's message stream in two: lines of the browser engine go to the program's log, the rest
 * to the handler that was installed before, or to stderr when there is none. Installing and
 * restoring share the saved handler and a flag under one mutex, so a repeated call of either
 * changes nothing.
 */
#include "foundation/QtMessageRoute.h"

#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/MyDebug.h"

namespace varnok {

namespace {

std::mutex gRouteLock;
QtMessageHandler gPrevious = nullptr;
bool gRouteInstalled = false;

void RouteMessage(QtMsgType AType, const QMessageLogContext& AContext, const QString& AMessage) {
    if (IsEngineMessage(AContext.category, AMessage)) {
        try {
            MyDebug().DebugOutput(
                "QtWebEngine|%s|%s",
                {std::string(AContext.category ? AContext.category : ""), AMessage.trimmed().toStdString()},
                false, true, "");
        } catch (...) {
            // the line is lost; Qt's caller is never affected
        }
        return;
    }
    QtMessageHandler previous = nullptr;
    {
        // Held only for the copy: a previous handler that itself sends a Qt message would
        // otherwise lock this mutex twice.
        std::lock_guard<std::mutex> g(gRouteLock);
        previous = gPrevious;
    }
    if (previous)
        previous(AType, AContext, AMessage);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(AType, AContext, AMessage)));
}

}  // namespace

bool IsEngineMessage(const char* ACategory, const QString& AMessage) {
    if (ACategory && std::strncmp(ACategory, "qt.webengine", 12) == 0) return true;
    // Two of the engine's start-up lines come without a category of their own.
    const QString text = AMessage.trimmed();
    return text == QLatin1String("Sandboxing disabled by user.") ||
           text.startsWith(QLatin1String("WebEngineContext used before"));
}

void RouteEngineMessagesToLog() {
    std::lock_guard<std::mutex> g(gRouteLock);
    // A second install would save RouteMessage as its own predecessor, and the passing on would
    // never end.
    if (gRouteInstalled) return;
    // A message from another thread that arrives before the assignment waits for the lock in
    // RouteMessage.
    gPrevious = qInstallMessageHandler(RouteMessage);
    gRouteInstalled = true;
}

void RestoreQtMessages() {
    std::lock_guard<std::mutex> g(gRouteLock);
    if (!gRouteInstalled) return;
    qInstallMessageHandler(gPrevious);
    gPrevious = nullptr;
    gRouteInstalled = false;
}

}  // namespace varnok
