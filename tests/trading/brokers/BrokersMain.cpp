// The broker choice's tests: a widget application (offscreen) with the program's font substitution and
// a fresh context per case.
#include <gtest/gtest.h>

#include <QApplication>

#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "kit/Kit.h"
#include "kit/SanitizerDefaults.h"
#include "uikit/Fonts.h"

int main(int argc, char** argv) {
    varnok::testkit::UseTestTimeZone();
    int rc = 0;
    {
        QApplication app(argc, argv);
        varnok::InstallFontSubstitutions();
        testing::InitGoogleTest(&argc, argv);
        varnok::testkit::InstallFreshContextPerTest();
        rc = RUN_ALL_TESTS();
        varnok::EndProcessContext();
    }
    varnok::ShutdownLog();
    return rc;
}
