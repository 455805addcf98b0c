#include "foundation/AppExit.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace varnok {

namespace {

class TQuitApplication final : public IAppExit {
  public:
    void Terminate() override {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
};

TQuitApplication gQuitApplication;
IAppExit* gAppExit = nullptr;

}  // namespace

IAppExit& AppExit() {
    return gAppExit ? *gAppExit : gQuitApplication;
}

void SetAppExit(IAppExit* AAppExit) {
    gAppExit = AAppExit;
}

}  // namespace varnok
