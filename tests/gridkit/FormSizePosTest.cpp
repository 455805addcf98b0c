// Window bounds kept as text: what loading accepts (a margin of 10 px around the desktop, any size),
// what setting accepts (on the desktop, larger than 50 x 50), partial texts and position-only loads, and
// an accepted place brought whole into the monitor's free area.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "gridkit/FormSizePos.h"
#include "uikit/MainBar.h"

using namespace varnok;

namespace {

TEST(FormSizePosTest, LoadAndSetAcceptDifferentBounds) {
    const QRect desk = TFormSizePos::DesktopRect();
    ASSERT_FALSE(desk.isEmpty());
    // An accepted place is brought inside the monitor's free area. The window manager's frame is not
    // known before the window shows: a saved place below the top keeps its height whatever the title bar.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto text = [](int l, int t, int w, int h) {
        return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(l + w) + "," +
               std::to_string(t + h);
    };
    struct Case {
        const char* Name;
        std::string Text;
        bool PosOnly;
        bool LoadAccepts, SetAccepts;
        QRect LoadResult;  // the window afterwards (when Load accepts)
    } cases[] = {
        {"5 px left of the desktop", text(desk.left() - 5, area.top() + 20, 300, 200), false, true, false,
         QRect(area.left(), area.top() + 20, 300, 200)},
        {"partly below the bottom", text(30, area.bottom() - 100, 300, 200), false, true, true,
         QRect(30, area.bottom() + 1 - 200, 300, 200)},
        {"partly right of the edge, position only", text(area.right() - 100, 40, 300, 200), true, true, true,
         QRect(area.right() + 1 - 400, 40, 400, 300)},
        {"saved at the top under a 21 px title bar", text(30, area.top() + 21, 300, 200), false, true, true,
         QRect(30, area.top() + 21, 300, 200)},
        {"saved at the top, position only", text(30, area.top() + 22, 300, 200), true, true, true,
         QRect(30, area.top() + 22, 400, 300)},
        {"above the free area", text(30, area.top() - 8, 300, 200), false, true, false,
         QRect(30, area.top(), 300, 200)},
        {"40 wide", text(30, 40, 40, 200), false, true, false, QRect(30, 40, 40, 200)},
        {"on the desktop", text(30, 40, 300, 200), false, true, true, QRect(30, 40, 300, 200)},
        {"position only", text(30, 40, 300, 200), true, true, true, QRect(30, 40, 400, 300)},
        {"two numbers: only the left edge", "10,20", false, true, true, QRect(10, 50, 450, 300)},
        {"not numbers", "a,b,c,d", false, true, true, QRect(60, 50, 400, 300)},
        {"far off", text(desk.right() + 100, 20, 300, 200), false, false, false, QRect(60, 50, 400, 300)},
    };
    for (const Case& c : cases) {
        QWidget form;
        form.setGeometry(60, 50, 400, 300);
        TJson jo = TJson::object();
        jo["TestForm"] = c.Text;
        EXPECT_EQ(TFormSizePos::LoadFormSizePos(&form, "TestForm", &jo, c.PosOnly, false), c.LoadAccepts)
            << c.Name;
        EXPECT_EQ(QRect(form.x(), form.y(), form.width(), form.height()), c.LoadResult) << c.Name;

        QWidget other;
        other.setGeometry(60, 50, 400, 300);
        EXPECT_EQ(TFormSizePos::SetFormSizePos(&other, c.Text, c.PosOnly), c.SetAccepts) << c.Name;
    }
}

// A window without the manager's frame (the main bar) keeps a place at the very top: it has no title bar
// to keep in reach.
TEST(FormSizePosTest, AFramelessWindowKeepsAPlaceAtTheTop) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget bar(nullptr, Qt::Window | Qt::FramelessWindowHint);
    bar.resize(300, 37);
    TJson jo = TJson::object();
    jo["Bar"] = std::to_string(area.left() + 40) + "," + std::to_string(area.top()) + "," +
                std::to_string(area.left() + 340) + "," + std::to_string(area.top() + 37);
    ASSERT_TRUE(TFormSizePos::LoadFormSizePos(&bar, "Bar", &jo, true, false));
    EXPECT_EQ(bar.pos(), QPoint(area.left() + 40, area.top()));
}

// A window without a saved place goes where the window manager puts it: partly below the screen, the
// window moves up until its frame is inside the free area.
TEST(FormSizePosTest, AWindowPlacedPartlyBeyondTheScreenAsItOpensMovesInside) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget form;
    form.resize(400, 300);
    const TJson none = TJson::object();
    TFormSizePos::LoadFormSizePos(&form, "TestForm", &none, false, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The window manager's smart placement, low and right on the screen.
    form.move(area.right() - 200, area.bottom() - 100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(form.frameGeometry()))
        << form.frameGeometry().x() << "," << form.frameGeometry().y();
    EXPECT_EQ(form.frameGeometry().bottomRight(), area.bottomRight());
}

// A window without a saved place (the first board window of a fresh install) opens in the middle of the
// screen's free area, made smaller where it would not fit, before the window manager could put it
// anywhere; a window its own code placed keeps that place, and later shows keep where the user moved it.
TEST(FormSizePosTest, AWindowOpeningForTheFirstTimeFitsTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const TJson none = TJson::object();
    struct Case {
        const char* Name;
        QSize Size;
        bool Shrinks;
    } cases[] = {{"smaller than the screen", QSize(400, 300), false},
                 {"taller and wider than the screen", area.size() + QSize(300, 200), true},
                 {"taller than the screen", QSize(500, area.height() + 40), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget form;
        form.resize(c.Size);
        TFormSizePos::LoadFormSizePos(&form, "TestForm", &none, false, false);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
        const QRect frame = form.frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // The middle, with room left for a title bar the manager draws above.
        EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 20);
        EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 20);
        if (c.Shrinks) {
            EXPECT_LT(form.height(), c.Size.height());
            continue;
        }
        EXPECT_EQ(form.size(), c.Size);
        // Moved by the user, hidden and shown again: where the user left it.
        const QPoint moved = frame.topLeft() + QPoint(-10, -5);
        form.move(moved);
        form.hide();
        form.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.frameGeometry().topLeft(), moved);
    }
    // Placed by its own code before it shows: that place.
    QWidget placed;
    placed.resize(300, 200);
    TFormSizePos::LoadFormSizePos(&placed, "TestForm", &none, false, false);
    placed.move(area.topLeft() + QPoint(30, 40));
    placed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&placed));
    EXPECT_EQ(placed.pos(), area.topLeft() + QPoint(30, 40));
}

// The main bar stays on top of every window, as wide as most of the screen, wherever the user left it
// (the middle of the screen on a first run, the bottom edge): a window opening for the first time is
// placed on the screen and clear of the bar, made smaller where the room beside the bar is smaller than
// the window, and a second window of the same kind, opened while the first shows, does not lie exactly
// on the first. A window that cannot be made as small as the room goes where the bar lies across the
// least of it: never across its whole width or height. The bar itself opens at the top of the screen.
TEST(FormSizePosTest, AWindowOpeningForTheFirstTimeIsClearOfTheMainBar) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const TJson none = TJson::object();
    QWidget bar(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    SetMainBarWindow(&bar);
    const int barWidth = area.width() * 3 / 4, barLeft = area.left() + (area.width() - barWidth) / 2;
    struct Where {
        const char* Name;
        QRect Bar;
    } wheres[] = {{"across the middle", QRect(barLeft, area.center().y() - 18, barWidth, 37)},
                  {"at the bottom", QRect(barLeft, area.bottom() + 1 - 37, barWidth, 37)}};
    struct Kind {
        const char* Name;
        QSize Size;
        bool Fixed;
    } kinds[] = {{"small", QSize(300, 200), false},
                 {"tall", QSize(400, area.height() - 100), false},
                 {"larger than the screen", area.size() + QSize(200, 100), false},
                 {"of a fixed size taller than the room", QSize(300, area.height() * 3 / 4), true}};
    for (const Where& w : wheres) {
        bar.setGeometry(w.Bar);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        ASSERT_EQ(bar.frameGeometry(), w.Bar);
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(w.Name) + ", " + k.Name);
            QWidget first, second;
            for (QWidget* form : {&first, &second}) {
                if (k.Fixed)
                    form->setFixedSize(k.Size);
                else
                    form->resize(k.Size);
                TFormSizePos::LoadFormSizePos(form, "TestForm", &none, false, false);
                form->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
                QCoreApplication::processEvents();
                const QRect frame = form->frameGeometry();
                const std::string seen = std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                                         std::to_string(frame.width()) + "x" + std::to_string(frame.height());
                EXPECT_TRUE(area.contains(frame)) << seen;
                const QRect covered = frame.intersected(bar.frameGeometry());
                if (k.Fixed && w.Bar.center().y() == area.center().y()) {
                    EXPECT_LT(covered.width(), frame.width()) << seen;
                    EXPECT_LT(covered.height(), frame.height()) << seen;
                } else {
                    EXPECT_TRUE(covered.isEmpty()) << seen;
                }
            }
            EXPECT_NE(second.geometry().topLeft(), first.geometry().topLeft());
        }
        bar.hide();
    }
    // The bar itself, opening for the first time, opens at the top of the free area, in the middle
    // across: the windows below it have the rest of the screen.
    QWidget fresh(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    fresh.resize(600, 37);
    SetMainBarWindow(&fresh);
    TFormSizePos::LoadFormSizePos(&fresh, "Bar", &none, true, false);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    EXPECT_EQ(fresh.frameGeometry().top(), area.top());
    EXPECT_LE(std::abs(fresh.geometry().center().x() - area.center().x()), 1);
    SetMainBarWindow(nullptr);
}

TEST(FormSizePosTest, SavedBoundsAndControlSizesReadBack) {
    QWidget form;
    form.setObjectName("SPLogicForm");
    form.setGeometry(12, 34, 602, 661);
    QWidget panel(&form);
    panel.setObjectName("TopPanel");
    panel.resize(120, 28);
    TJson jo = TJson::object();
    EXPECT_FALSE(TFormSizePos::SaveFormSizePos(&form, "", &jo));
    ASSERT_TRUE(TFormSizePos::SaveFormSizePos(&form, "SPLogicForm_02", &jo));
    EXPECT_EQ(jo["SPLogicForm_02"], "12,34,614,695");
    TFormSizePos::SaveControlHeight(&form, &panel, &jo);
    TFormSizePos::SaveControlWidth(&form, &panel, &jo);
    EXPECT_EQ(jo["SPLogicForm_TopPanel"], 28);
    EXPECT_EQ(jo["SPLogicForm_TopPanel_width"], 120);
    panel.resize(10, 10);
    TFormSizePos::LoadControlHeight(&form, &panel, &jo);
    TFormSizePos::LoadControlWidth(&form, &panel, &jo);
    EXPECT_EQ(panel.size(), QSize(120, 28));
    TFormSizePos::LoadControlHeight(&form, &panel, &jo, "absent");  // no key: unchanged
    EXPECT_EQ(panel.height(), 28);
}

}  // namespace
