#include "itemlists/ItemListKit.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "foundation/MyDebug.h"

namespace varnok::itemlists {

namespace {
void RunLogged(const std::string& AOperation, const std::function<void()>& AProc) {
    try {
        AProc();
    } catch (const std::exception& e) {
        LogException(AOperation, e.what());
    } catch (...) {
        LogException(AOperation, "unknown exception");
    }
}
}  // namespace

void QueueOnMainThread(const std::string& AOperation, std::function<void()> AProc) {
    if (!AProc) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // Without a main loop (a tool run without the application object) the work runs at once.
        RunLogged(AOperation, AProc);
        return;
    }
    QMetaObject::invokeMethod(
        app, [AOperation, proc = std::move(AProc)] { RunLogged(AOperation, proc); }, Qt::QueuedConnection);
}

}  // namespace varnok::itemlists
