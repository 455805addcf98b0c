/*
 * Drives a set of windows kept in memory the way a program that fills in a login dialog does: find
 * the dialog by its title, step through its children, select, type and click. The tests share one
 * small desktop and treat handle 0 as no window. They follow that path once, then repeat parts of
 * it on closed windows, and at last run it on one thread while another opens and closes dialogs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "windows/WindowSet.h"

using namespace varnok::platform;

namespace {

// Members are initialised in the order written, so Set must come first and Dialog before its
// children. The order of the children also decides what FirstChild and NextSibling return.
struct TLoginDesktop {
    TWindowSet Set;
    TWindowHandle Dialog = Set.AddTopLevel("#32770", "로그인");
    TWindowHandle Id = Set.AddChild(Dialog, "Edit");
    TWindowHandle Pwd = Set.AddChild(Dialog, "Edit");
    TWindowHandle Label = Set.AddChild(Dialog, "Static", "비밀번호");
    // The last argument creates the button disabled.
    TWindowHandle Button = Set.AddChild(Dialog, "Button", "로그인", false);
};

}  // namespace

TEST(WindowSetTest, FindsWalksAndTypesAsAFillerDoes) {
    TLoginDesktop D;
    // An empty class name matches any class.
    EXPECT_EQ(D.Set.FindTopLevel("", "로그인"), D.Dialog);
    EXPECT_EQ(D.Set.FindTopLevel("#32770", "로그인"), D.Dialog);
    EXPECT_EQ(D.Set.FindTopLevel("Other", "로그인"), 0u);
    EXPECT_EQ(D.Set.FirstChild(D.Dialog, "Edit"), D.Id);
    EXPECT_EQ(D.Set.FirstChild(D.Dialog, "Button"), D.Button);
    EXPECT_EQ(D.Set.NextSibling(D.Id), D.Pwd);
    EXPECT_EQ(D.Set.NextSibling(D.Button), 0u);
    EXPECT_EQ(D.Set.ClassName(D.Label), "Static");

    // Typing over a selection replaces it, character by character (Hangul counts as one each).
    D.Set.SetText(D.Id, "old");
    const std::u32string Typed = U"김a1";
    for (size_t I = 0; I < Typed.size(); ++I) {
        D.Set.SetFocus(D.Id);
        // Positions count from 1. The first round selects all of "old" and 김 replaces it; the
        // second selects from 2, past the end, so the a is appended.
        D.Set.SelectFrom(D.Id, static_cast<int>(I) + 1);
        D.Set.SendChar(D.Id, Typed[I]);
    }
    EXPECT_EQ(D.Set.Text(D.Id), "김a1");
    EXPECT_EQ(D.Set.Focused(), D.Id);

    // A disabled button ignores clicks; enabled, its handler runs.
    int Handled = 0;
    D.Set.SetOnClick(D.Button, [&](TWindowHandle) { ++Handled; });
    D.Set.Click(D.Button);
    EXPECT_EQ(D.Set.ClickCount(D.Button), 0);
    D.Set.SetEnabled(D.Button, true);
    D.Set.Click(D.Button);
    EXPECT_EQ(D.Set.ClickCount(D.Button), 1);
    EXPECT_EQ(Handled, 1);
}

TEST(WindowSetTest, ClosedWindowsAndTheirChildrenAnswerNothing) {
    TLoginDesktop D;
    D.Set.PostClose(D.Dialog);
    EXPECT_EQ(D.Set.CloseRequestCount(), 1);
    for (TWindowHandle H : {D.Dialog, D.Id, D.Button}) EXPECT_FALSE(D.Set.Exists(H));
    EXPECT_EQ(D.Set.FindTopLevel("", "로그인"), 0u);
    EXPECT_EQ(D.Set.NextSibling(D.Id), 0u);
    EXPECT_EQ(D.Set.Text(D.Id), "");
    // Neither call returns anything to check: the test is that they come back quietly on closed
    // handles.
    D.Set.SendChar(D.Id, U'x');
    D.Set.Click(D.Button);
    EXPECT_EQ(D.Set.AddChild(D.Dialog, "Edit"), 0u);
}

TEST(WindowSetTest, AFillerThreadAndTheOwnerClosingDoNotRace) {
    TLoginDesktop D;
    std::atomic<bool> Stop{false};
    std::thread Filler([&] {
        // The dialog may close between any two of these calls, so each must accept a handle that
        // has just died.
        while (!Stop) {
            TWindowHandle Edit = D.Set.FirstChild(D.Set.FindTopLevel("", "로그인"), "Edit");
            D.Set.SelectFrom(Edit, 1);
            D.Set.SendChar(Edit, U'k');
            (void)D.Set.Text(D.Set.NextSibling(Edit));
        }
    });
    for (int I = 0; I < 200; ++I) {
        TWindowHandle Dialog = D.Set.AddTopLevel("#32770", "로그인");
        D.Set.AddChild(Dialog, "Edit");
        D.Set.AddChild(Dialog, "Edit");
        D.Set.Close(Dialog);
    }
    // Without this the filler never leaves its loop and join would wait forever.
    Stop = true;
    Filler.join();
    // The 200 dialogs of the loop are gone; the desktop's own one remains.
    EXPECT_EQ(D.Set.TopLevels("로그인").size(), 1u);
}
