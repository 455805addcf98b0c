// Test programs run inside a Qt application so that main-loop services (delayed calls, timers,
// sockets) work as they do in the program.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "foundation/MyDebug.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    varnok::ShutdownLog();
    return rc;
}
