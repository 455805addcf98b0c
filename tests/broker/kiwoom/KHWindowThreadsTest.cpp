// The login filler and the update watcher on the control stand-in's desktop, with a clock that lets
// twenty seconds pass at once.

#include <gtest/gtest.h>

#include "broker/kiwoom/KHOpenApiLib.h"
#include "kit/BrokerStandIns.h"
#include "kit/FakeServices.h"

using namespace varnok;
using namespace varnok::kiwoom;
using namespace varnok::kiwoom::testkit;
using platform::TWindowHandle;

namespace {

struct ThreadsFixture : ::testing::Test {
    KiwoomStandIn StandIn;
    std::shared_ptr<FakeThreadClock> Clock = std::make_shared<FakeThreadClock>();
    TKHOpenApiLib& Host = KHOpenApiLib();
    platform::TWindowSet& Desk = *Host.Desktop();

    ThreadsFixture() { Host.SetThreadClock(Clock); }

    // The login window's children in order: id, password and certificate edits, then the buttons.
    std::vector<TWindowHandle> LoginChildren() {
        std::vector<TWindowHandle> out;
        const TWindowHandle w = Desk.FindTopLevel("", "Open API Login");
        for (TWindowHandle c = w ? Desk.FirstChild(w, "") : 0; c; c = Desk.NextSibling(c)) out.push_back(c);
        return out;
    }
    bool FillEnds() {
        return WaitFor([&] { return !Host.AutoFillRunning(); });
    }
};

}  // namespace

TEST_F(ThreadsFixture, FillsTheThreeFieldsAndLeavesTheLoginButtonAlone) {
    Host.GetKHOpenApi().Test().SetMockServer(false);  // the certificate edit is enabled for the real server
    Host.Login();
    const auto kids = LoginChildren();
    ASSERT_EQ(kids.size(), 9u);
    Desk.SetText(kids[0], "old text");
    Host.AutoLoginByUI(kUser, kPassword, "인증서암호", false, false);
    ASSERT_TRUE(FillEnds());
    EXPECT_EQ(Desk.Text(kids[0]), kUser);
    EXPECT_EQ(Desk.Text(kids[1]), kPassword);
    EXPECT_EQ(Desk.Text(kids[2]), "인증서암호");
    EXPECT_EQ(Desk.ClickCount(kids[3]), 0) << "the login button is the user's";
    RunEventsFor(50);
    EXPECT_FALSE(Host.GetIsConnected());
}

TEST_F(ThreadsFixture, AutomaticLoginClicksAndTheControlConnects) {
    struct Case {
        bool ForceReal;
        bool MockAfter;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.ForceReal);
        int successes = 0;
        Host.OnLoginSuccess = [&](TKHOpenApiLib*) { ++successes; };
        Host.GetKHOpenApi().Test().SetMockServer(true);
        if (Host.GetIsConnected()) Host.GetKHOpenApi().CommTerminate();
        Host.Login();
        // Switching to the real server enables the certificate edit before the typing starts.
        Host.AutoLoginByUI(kUser, kPassword, kCert, true, c.ForceReal);
        ASSERT_TRUE(WaitFor([&] { return successes == 1; }));
        EXPECT_EQ(Host.IsMockServer(), c.MockAfter);
        EXPECT_FALSE(Desk.FindTopLevel("", "Open API Login")) << "the window closes after the login";
        EXPECT_TRUE(FillEnds());
    }
}

TEST_F(ThreadsFixture, GivesUpWhenNoLoginWindowComesWithinTwentySeconds) {
    Host.AutoLoginByUI(kUser, kPassword, kCert, true, false);
    ASSERT_TRUE(FillEnds());
    EXPECT_GE(Clock->FNow.load(), 21000);
    EXPECT_LT(Clock->FNow.load(), 23000);
    // A login window shown afterwards is left alone.
    Host.Login();
    const auto kids = LoginChildren();
    ASSERT_FALSE(kids.empty());
    RunEventsFor(50);
    EXPECT_EQ(Desk.Text(kids[0]), "");
}

TEST_F(ThreadsFixture, OnlyTheExactUpdateTextEndsTheProgram) {
    // The watcher started with the host would see the dialogs of the table below.
    Host.FreeCheckOpenApiUpdateThread();
    const std::string exact = kKHUpdateText;
    const std::vector<std::pair<std::string, bool>> cases = {
        {exact, true},
        {std::string("버전처리를 받으시려면 현재 실행 중인\nOpenAPI OCX를 탑재한 프로그램을 종료하신 후\n") +
             "확인버튼을 눌러주시기 바랍니다.\n그대로 진행시 버전처리가 정상적으로 실행되지 않습니다.",
         false},
        {exact + "\n", false},
        {"", false}};
    for (const auto& [text, ends] : cases) {
        const TWindowHandle dialog = Desk.AddTopLevel("#32770", "opstarter");
        Desk.AddChild(dialog, "Button", "확인");
        Desk.AddChild(dialog, "Static", text);
        EXPECT_EQ(Host.CheckOpenApiUpdate(), ends) << text;
        Desk.Close(dialog);
    }
    // A dialog of another class is not the update dialog.
    const TWindowHandle other = Desk.AddTopLevel("Other", "opstarter");
    Desk.AddChild(other, "Static", exact);
    EXPECT_FALSE(Host.CheckOpenApiUpdate());
    Desk.Close(other);

    varnok::testkit::FakeAppExit appExit;
    Host.FreeCheckOpenApiUpdateThread();
    Host.CreateCheckOpenApiUpdateThread();
    const TWindowHandle nearMiss = Desk.AddTopLevel("#32770", "opstarter");
    Desk.AddChild(nearMiss, "Static", exact.substr(0, exact.size() - 1));
    RunEventsFor(100);
    EXPECT_EQ(appExit.Count, 0);
    const TWindowHandle dialog = Desk.AddTopLevel("#32770", "opstarter");
    Desk.AddChild(dialog, "Static", exact);
    Desk.Close(nearMiss);
    ASSERT_TRUE(WaitFor([&] { return appExit.Count == 1; }));
    RunEventsFor(50);
    EXPECT_EQ(appExit.Count, 1);
    Host.FreeCheckOpenApiUpdateThread();
    EXPECT_FALSE(Host.UpdateWatcherRunning());
}
