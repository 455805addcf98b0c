#include "foundation/AppExit.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace varnok {

void TQuitApplication::Terminate() {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

IAppExit& AppExit() {
    return TAppExitHook::Get();
}

void SetAppExit(IAppExit* AAppExit) {
    TAppExitHook::Install(AAppExit);
}

}  // namespace varnok
