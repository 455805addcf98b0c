// Test programs run inside a Qt application so that main-loop services (delayed calls, timers,
// sockets) work as they do in the program. Every test case gets a fresh context.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "kit/Kit.h"
#include "kit/SanitizerDefaults.h"

int main(int argc, char** argv) {
    varnok::testkit::UseTestTimeZone();
    int rc = 0;
    {
        QCoreApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        varnok::testkit::InstallFreshContextPerTest();
        rc = RUN_ALL_TESTS();
        varnok::EndProcessContext();
    }
    varnok::ShutdownLog();
    return rc;
}
