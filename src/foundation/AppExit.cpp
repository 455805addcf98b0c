/*
 * Routes the request to end the program through a replaceable service, and keeps a separate mark,
 * per context, that the end has begun. Terminate does not set that mark.
 */
#include "foundation/AppExit.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "foundation/ProcessContext.h"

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

namespace {

struct TProgramEndMark {
    bool Ending = false;
};

}  // namespace

bool ProgramEnding() {
    // No mark exists until one is set, which reads as not ending.
    const TProgramEndMark* mark = ContextExisting<TProgramEndMark>();
    return mark && mark->Ending;
}

void SetProgramEnding(bool AEnding) {
    ContextOwned<TProgramEndMark>().Ending = AEnding;
}

}  // namespace varnok
