// The filler of the broker program's login window, driven on an in-memory desktop with its waits
// recorded instead of slept.
#include <gtest/gtest.h>

#include <vector>

#include "broker/kyobo/KyoboUtils.h"
#include "windows/WindowSet.h"

using namespace varnok;
using namespace varnok::kyobo;
using platform::TWindowHandle;
using platform::TWindowSet;

namespace {

struct LoginWindow {
    TWindowHandle Dialog, User, Pwd, Cert, Button;
    LoginWindow(TWindowSet& ADesktop, int AEdits = 3) {
        Dialog = ADesktop.AddTopLevel("#32770", "ProvestK");
        Button = ADesktop.AddChild(Dialog, "Button", "확인");
        User = ADesktop.AddChild(Dialog, "Edit");
        Pwd = AEdits > 1 ? ADesktop.AddChild(Dialog, "Edit") : 0;
        Cert = AEdits > 2 ? ADesktop.AddChild(Dialog, "Edit") : 0;
    }
};

// Records each wait; AOnWait runs at the wait of that index (counted from 0).
struct Waits {
    std::vector<int> Ms;
    std::function<void(size_t)> OnWait;
    TFillerSleep Sleep() {
        return [this](std::stop_token, int AMs) {
            if (OnWait) OnWait(Ms.size());
            Ms.push_back(AMs);
            return true;
        };
    }
};

}  // namespace

TEST(KyoboLoginFiller, FillsTheThreeFieldsAndPressesTheButton) {
    TWindowSet desktop;
    desktop.AddTopLevel("#32770", "다른 창");
    LoginWindow login(desktop);
    Waits waits;
    TUtils::FillProvestKLoginInfo(desktop, "user1", "pw", "인증서암호", waits.Sleep()).join();
    EXPECT_EQ(desktop.Text(login.User), "user1");
    EXPECT_EQ(desktop.Text(login.Pwd), "pw");
    EXPECT_EQ(desktop.Text(login.Cert), "인증서암호");
    EXPECT_EQ(desktop.ClickCount(login.Button), 1);
    EXPECT_EQ(waits.Ms, (std::vector<int>{5000, 1000, 1000, 1000}));
}

TEST(KyoboLoginFiller, WaitsForTheWindowToAppear) {
    TWindowSet desktop;
    Waits waits;
    TWindowHandle button = 0;
    waits.OnWait = [&](size_t AIndex) {
        if (AIndex == 4) button = LoginWindow(desktop).Button;  // before the fourth attempt
    };
    TUtils::FillProvestKLoginInfo(desktop, "u", "p", "c", waits.Sleep()).join();
    EXPECT_EQ(desktop.ClickCount(button), 1);
    EXPECT_EQ(waits.Ms.size(), 1u + 4u + 2u);
}

TEST(KyoboLoginFiller, GivesUpAfterItsAttempts) {
    struct Case {
        const char* Name;
        int Edits;  // 0: no window
        size_t WaitsPerAttempt;
    };
    for (const Case& c : {Case{"no window", 0, 1}, Case{"two fields only", 2, 3}}) {
        SCOPED_TRACE(c.Name);
        TWindowSet desktop;
        TWindowHandle button = 0;
        if (c.Edits > 0) button = LoginWindow(desktop, c.Edits).Button;
        Waits waits;
        TUtils::FillProvestKLoginInfo(desktop, "u", "p", "c", waits.Sleep()).join();
        EXPECT_EQ(waits.Ms.size(), 1 + TUtils::kFillerAttempts * c.WaitsPerAttempt);
        EXPECT_EQ(waits.Ms.front(), 5000);
        if (button != 0) {
            EXPECT_EQ(desktop.ClickCount(button), 0);
        }
    }
}

TEST(KyoboLoginFiller, StopsWhenDropped) {
    TWindowSet desktop;
    {
        // With its own waits: the first one (5 s) is cut short by the stop request of the drop.
        std::jthread filler = TUtils::FillProvestKLoginInfo(desktop, "u", "p", "c");
    }
    LoginWindow login(desktop);
    EXPECT_EQ(desktop.Text(login.User), "");
}
