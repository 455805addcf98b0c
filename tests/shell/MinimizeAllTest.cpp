// "최소화" on the bar: every shown window goes with it, and restoring the bar brings back exactly those
// (a maximised one maximised); a window the user had minimised before stays so, a closed one is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QToolButton>
#include <memory>

#include "kit/Kit.h"
#include "shell/MainForm.h"

using namespace varnok;

namespace {

class MinimizeAllTest : public testing::Test {
  protected:
    void SetUp() override {
        Bar = new TMainForm(TMainFormOptions{.SwitchSessions = false});
        Bar->DelayedCall = [](int, std::function<void()>) {};
        Bar->show();
    }
    void TearDown() override {
        delete Bar.data();
        for (QWidget* w : {Plain.data(), Maximised.data(), Before.data(), Closed.data()}) delete w;
    }
    static QWidget* NewWindow(const char* AName) {
        auto* w = new QWidget(nullptr, Qt::Window);
        w->setObjectName(AName);
        w->resize(200, 100);
        w->show();
        return w;
    }

    testkit::TempBaseDir Base;
    QPointer<TMainForm> Bar;
    QPointer<QWidget> Plain, Maximised, Before, Closed;
};

TEST_F(MinimizeAllTest, RestoringTheBarRestoresTheWindowsItTookAlong) {
    Plain = NewWindow("plain");
    Maximised = NewWindow("maximised");
    Maximised->showMaximized();
    Before = NewWindow("before");
    Before->showMinimized();
    Closed = NewWindow("closed");
    QCoreApplication::processEvents();

    Bar->Button("MinimizeButton")->click();
    for (QWidget* w :
         {static_cast<QWidget*>(Bar.data()), Plain.data(), Maximised.data(), Before.data(), Closed.data()})
        EXPECT_TRUE(w->isMinimized()) << w->objectName().toStdString();
    EXPECT_TRUE(Maximised->windowState().testFlag(Qt::WindowMaximized));
    delete Closed.data();

    Bar->showNormal();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Bar->isMinimized());
    EXPECT_FALSE(Plain->isMinimized());
    EXPECT_FALSE(Maximised->isMinimized());
    EXPECT_TRUE(Maximised->windowState().testFlag(Qt::WindowMaximized)) << "back as it was";
    EXPECT_TRUE(Before->isMinimized()) << "minimised by the user before, not by the bar";

    // A second round minimises and restores again; restoring the bar by itself later brings back
    // nothing it did not take.
    Bar->Button("MinimizeButton")->click();
    EXPECT_TRUE(Plain->isMinimized());
    Bar->showNormal();
    EXPECT_FALSE(Plain->isMinimized());
    Plain->showMinimized();
    Bar->showMinimized();
    Bar->showNormal();
    EXPECT_TRUE(Plain->isMinimized()) << "only windows the bar took along come back";
}

}  // namespace
