// Toasts: placed over the lower part of the target, never taking the focus, closing the others when
// asked, and closing themselves after their time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "kit/Kit.h"
#include "uikit/Toast.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

// Shows a 600 by 1000 window with a focused line edit, so that a toast taking the focus or the
// activation would be noticed. Toasts are held in QPointers, which turn null when the toast object
// is destroyed; the tests wait for that while events run. Closing on request goes as a broadcast
// through the default message manager, both in a test and in the clean-up after it.
class ToastTest : public testing::Test {
  protected:
    void SetUp() override {
        Target.setGeometry(100, 50, 600, 1000);
        Edit = new QLineEdit(&Target);
        Target.show();
        QApplication::setActiveWindow(&Target);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Target));
        Edit->setFocus();
    }
    void TearDown() override {
        // Toasts given 60,000 ms would outlive their test, so they are told to close and events
        // run before Target goes.
        TMessageManager::DefaultManager().SendMessage(this, TMsgCloseAllToastForm());
        testkit::RunEventsFor(20);
    }

    QWidget Target;
    // Target is the parent and deletes it.
    QLineEdit* Edit = nullptr;
};

TEST_F(ToastTest, SitsAboveTheTargetsBottomByATenthAndNeverTakesTheFocus) {
    testkit::RunEventsFor(20);
    ASSERT_EQ(QApplication::activeWindow(), &Target);
    ASSERT_TRUE(Edit->hasFocus());
    QPointer<TToastForm> toast = ShowToast(&Target, "연결되었습니다.", 60000, 200, false);
    testkit::RunEventsFor(50);

    ASSERT_TRUE(toast);
    const QRect target = Target.frameGeometry();
    // QRect::bottom() is one less than top plus height, hence the + 1 on both sides. The 100 is a
    // tenth of the target's height.
    EXPECT_EQ(toast->geometry().bottom() + 1, target.bottom() + 1 - 100);
    EXPECT_EQ(toast->height(), 33);
    EXPECT_NEAR(toast->geometry().center().x(), target.center().x(), 1);
    EXPECT_GE(toast->width(), toast->Label()->fontMetrics().horizontalAdvance(toast->Label()->text()));
    EXPECT_NEAR(toast->windowOpacity(), 200 / 255.0, 0.01);
    EXPECT_EQ(toast->palette().color(QPalette::Window), QColor(68, 68, 68));
    EXPECT_EQ(toast->Label()->font().pixelSize(), 13);
    EXPECT_TRUE(toast->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(toast->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(Edit->hasFocus());
    EXPECT_EQ(QApplication::activeWindow(), &Target);
}

TEST_F(ToastTest, ClosingOthersSparesItselfAndTheDestroyEventTellsWhichWent) {
    std::vector<const TToastForm*> gone;
    const auto destroyed = [&](TToastForm* AToast) { gone.push_back(AToast); };
    QPointer<TToastForm> first = ShowToast(&Target, "첫째", 60000, 255, false, destroyed);
    QPointer<TToastForm> second = ShowToast(&Target, "둘째", 60000, 255, false, destroyed);
    QPointer<TToastForm> third = ShowToast(&Target, "셋째", 60000, 255, true, destroyed);
    // Taken while the toast lives, as the QPointer is null by the time of the comparison. The
    // address is compared and not dereferenced.
    const TToastForm* firstRaw = first.data();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !first && !second; }));
    EXPECT_TRUE(third);
    EXPECT_EQ(gone.size(), 2u);
    EXPECT_NE(std::find(gone.begin(), gone.end(), firstRaw), gone.end());
    TMessageManager::DefaultManager().SendMessage(this, TMsgCloseAllToastForm());
    EXPECT_TRUE(ProcessEventsUntil([&] { return !third; }));
    EXPECT_EQ(gone.size(), 3u);
}

TEST_F(ToastTest, ClosesItselfAfterItsTime) {
    QPointer<TToastForm> toast = ShowToast(&Target, "잠시", testkit::ScaledMs(30), 255, false);
    // A toast that was merely hidden would leave the pointer set and fail here.
    EXPECT_TRUE(ProcessEventsUntil([&] { return toast.isNull(); }));
}

}  // namespace
