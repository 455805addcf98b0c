// The main of the widget tests: one QApplication (run with QT_QPA_PLATFORM=offscreen), the Korean font
// substitution of the program, and, in the programs that have grids (VARNOK_GRID_MODEL_CHECK), a model
// checker on every model a grid controller makes, so that a model that breaks Qt's rules stops the test
// where it happens.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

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
    varnok::testkit::UseTestTimeZone();
    int rc = 0;
    {
        QApplication app(argc, argv);
        varnok::InstallFontSubstitutions();
#ifdef VARNOK_GRID_MODEL_CHECK
        // The checker belongs to each case's context; it goes before the case's leak check.
        varnok::testkit::AddFreshContextSetUp([]() -> std::shared_ptr<void> {
            varnok::TVSTBase::SetModelCreatedHook([](QAbstractItemModel* AModel) {
                new QAbstractItemModelTester(AModel, QAbstractItemModelTester::FailureReportingMode::Fatal,
                                             AModel);
            });
            return std::shared_ptr<void>(nullptr,
                                         [](void*) { varnok::TVSTBase::SetModelCreatedHook(nullptr); });
        });
#endif
        varnok::testkit::AddLeftBehindCheck("top-level windows", [] {
            std::vector<std::string> windows;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                const QString title = widget->windowTitle();
                windows.push_back(std::string(widget->metaObject()->className()) + " \"" +
                                  title.toStdString() + "\" " +
                                  QString::number(reinterpret_cast<quintptr>(widget), 16).toStdString());
            }
            return windows;
        });
        testing::InitGoogleTest(&argc, argv);
        varnok::testkit::InstallFreshContextPerTest();
        rc = RUN_ALL_TESTS();
        varnok::EndProcessContext();
    }
    varnok::ShutdownLog();
    return rc;
}
