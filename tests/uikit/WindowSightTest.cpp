// Whether the user can see a window: hidden, minimised and wholly covered windows are out of sight, a
// window partly covered is not; coming back into sight is told once (at once, for a sight that asks),
// and the X server's visibility events set the covered state of the window they name.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QWidget>
#include <string>

#include "kit/Kit.h"
#include "kit/SightWays.h"
#include "uikit/WindowSight.h"

using namespace varnok;

namespace {

xcb_visibility_notify_event_t VisibilityEvent(const QWidget& AWindow, uint8_t AState) {
    xcb_visibility_notify_event_t event{};
    event.response_type = XCB_VISIBILITY_NOTIFY | 0x80;  // sent by another client: the same event
    event.window = static_cast<xcb_window_t>(AWindow.winId());
    event.state = AState;
    return event;
}

TEST(WindowSight, CoveredMinimisedOrHiddenIsOutOfSightAndComingBackIsToldOnce) {
    for (const testkit::TSightWay& way : testkit::kSightWays) {
        SCOPED_TRACE(way.Name);
        QWidget window;
        auto* page = new QWidget(&window);
        int backs = 0;
        TWindowSight sight(page, [&] { ++backs; });
        EXPECT_FALSE(sight.InSight()) << "not shown yet";
        window.show();
        EXPECT_TRUE(sight.InSight());
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return backs == 1; })) << "shown: in sight";

        way.Out(window);
        EXPECT_FALSE(sight.InSight());
        way.Back(window);
        EXPECT_TRUE(sight.InSight());
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return backs >= 2; })) << "back in sight: told";
        testkit::RunEventsFor(20);
        // The offscreen platform reports a minimised window's states once more after the widget's own:
        // a second return, told as such.
        if (std::string(way.Name) != "minimised") {
            EXPECT_EQ(backs, 2) << "told once";
        }
    }
}

TEST(WindowSight, ASightToldAtOnceHearsOfAnUncoveringOrARestoreAsItIsTold) {
    QWidget window;
    int backs = 0, laterBacks = 0;
    TWindowSight atOnce(
        &window, [&] { ++backs; }, true);
    TWindowSight later(&window, [&] { ++laterBacks; });
    window.show();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return backs == 1 && laterBacks == 1; }));

    TWindowSight::SetCovered(&window, true);
    TWindowSight::SetCovered(&window, false);
    EXPECT_EQ(backs, 2) << "told before the event loop turns";
    EXPECT_EQ(laterBacks, 1) << "the other sight waits for the loop";
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return laterBacks == 2; }));

    window.showMinimized();
    testkit::RunEventsFor(20);
    const int before = backs;
    window.showNormal();
    EXPECT_GT(backs, before) << "a restore too";
    testkit::RunEventsFor(20);
}

TEST(WindowSight, TheXServersVisibilityEventsCoverTheWindowTheyName) {
    QWidget window, other;
    window.show();
    other.show();
    int backs = 0;
    TWindowSight sight(&window, [&] { ++backs; });
    ASSERT_TRUE(sight.InSight());

    auto event = VisibilityEvent(window, XCB_VISIBILITY_FULLY_OBSCURED);
    EXPECT_TRUE(TWindowSight::TakeX11Event(&event));
    EXPECT_FALSE(sight.InSight());
    EXPECT_TRUE(TWindowSight::Covered(&window));
    EXPECT_FALSE(TWindowSight::Covered(&other));

    // Partly covered: the user sees part of it, which keeps up.
    event = VisibilityEvent(window, XCB_VISIBILITY_PARTIALLY_OBSCURED);
    EXPECT_TRUE(TWindowSight::TakeX11Event(&event));
    EXPECT_TRUE(sight.InSight());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return backs == 1; }));
    event = VisibilityEvent(window, XCB_VISIBILITY_FULLY_OBSCURED);
    TWindowSight::TakeX11Event(&event);
    event = VisibilityEvent(window, XCB_VISIBILITY_UNOBSCURED);
    TWindowSight::TakeX11Event(&event);
    EXPECT_TRUE(sight.InSight());
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return backs == 2; }));

    // Another event, or one of a window that is not this program's, changes nothing.
    xcb_generic_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    EXPECT_FALSE(TWindowSight::TakeX11Event(&expose));
    xcb_visibility_notify_event_t foreign{};
    foreign.response_type = XCB_VISIBILITY_NOTIFY;
    foreign.window = 0x7fffff;
    foreign.state = XCB_VISIBILITY_FULLY_OBSCURED;
    EXPECT_TRUE(TWindowSight::TakeX11Event(&foreign));
    EXPECT_TRUE(sight.InSight());
}

}  // namespace
