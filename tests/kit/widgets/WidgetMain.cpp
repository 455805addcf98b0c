// The main of the widget tests: one QApplication (run with QT_QPA_PLATFORM=offscreen), the Korean font
// substitution of the program, and, in the programs that have grids (VARNOK_GRID_MODEL_CHECK), a model
// checker on every model a grid controller makes, so that a model that breaks Qt's rules stops the test
// where it happens.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>

#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "gridkit/VSTBase.h"
#include "kit/Kit.h"
#include "kit/SanitizerDefaults.h"
#include "uikit/Fonts.h"
#ifdef VARNOK_GRID_MODEL_CHECK
#include "gridkit/VSTBase.h"
#endif

int main(int argc, char** argv) {
    int rc = 0;
    {
        QApplication app(argc, argv);
        varnok::InstallFontSubstitutions();
#ifdef VARNOK_GRID_MODEL_CHECK
        varnok::TVSTBase::SetModelCreatedHook([](QAbstractItemModel* AModel) {
            new QAbstractItemModelTester(AModel, QAbstractItemModelTester::FailureReportingMode::Fatal,
                                         AModel);
        });
#endif
        testing::InitGoogleTest(&argc, argv);
        varnok::testkit::InstallFreshContextPerTest();
        rc = RUN_ALL_TESTS();
        varnok::EndProcessContext();
    }
    varnok::ShutdownLog();
    return rc;
}
