// The start-up sequence over recorded services: the order of the steps, the box of a failed update
// check, and exit code 0 on every path.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MessageDialogs.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "shell/Startup.h"

using namespace varnok;

namespace {

struct Scenario {
    const char* Name;
    TUpdateCheckResult Update;
    bool Online;
    int LoginResult;
    std::vector<std::string> Steps;
    std::string Box;  // the one box shown, or empty
};

class StartupTest : public testing::TestWithParam<Scenario> {
  protected:
    TStartupServices Recorded(const Scenario& AScenario) {
        TStartupServices services;
        services.CheckForUpdate = [this, AScenario] {
            Steps.push_back("update");
            return AScenario.Update;
        };
        services.IsInternetConnected = [this, AScenario] {
            Steps.push_back("online?");
            return AScenario.Online;
        };
        services.RunLogin = [this, AScenario] {
            Steps.push_back("login");
            return AScenario.LoginResult;
        };
        services.EndLogin = [this] { Steps.push_back("login window closed"); };
        services.UseBrokerSession = [this] { Steps.push_back("broker session"); };
        services.FreeOtherBrokerSessions = [this] { Steps.push_back("brokers"); };
        services.OfferBrokerLogin = [this](QWidget* ABar) {
            Steps.push_back(ABar && !ABar->isVisible() ? "broker choice" : "broker choice without bar");
        };
        services.MakeMainBar = [this] {
            Steps.push_back("main bar");
            auto bar = std::make_unique<QWidget>();
            QObject::connect(bar.get(), &QObject::destroyed, [this] { Steps.push_back("main bar gone"); });
            return bar;
        };
        services.RunMainLoop = [this](QWidget* ABar) { Steps.push_back(ABar ? "loop" : "loop without bar"); };
        return services;
    }

    testkit::FakeDialogs Dialogs;
    std::vector<std::string> Steps;
};

TEST_P(StartupTest, StepsInOrderAndExitCodeZero) {
    const Scenario& scenario = GetParam();
    testkit::LogCapture log;
    EXPECT_EQ(RunStartup(Recorded(scenario)), 0);
    EXPECT_EQ(Steps, scenario.Steps);
    if (scenario.Box.empty()) {
        EXPECT_TRUE(Dialogs.Boxes.empty());
    } else {
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(Dialogs.Boxes[0].Msg, scenario.Box);
        EXPECT_EQ(Dialogs.Boxes[0].Caption, "알림");
        EXPECT_EQ(Dialogs.Boxes[0].Milliseconds, 2147483647u);
        EXPECT_TRUE(log.Has("Error>" + scenario.Box)) << scenario.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, StartupTest,
    testing::Values(
        Scenario{"NoNetwork",
                 TUpdateCheckResult::ucFailed,
                 false,
                 mrOk,
                 {"update", "online?"},
                 "인터넷 연결을 확인할 수 없어서 프로그램을 종료합니다."},
        Scenario{"ServiceDown",
                 TUpdateCheckResult::ucFailed,
                 true,
                 mrOk,
                 {"update", "online?"},
                 "업데이트를 확인할 수 없어서 프로그램을 종료합니다."},
        // The update window ran (downloaded, failed or cancelled): no login window either way.
        Scenario{
            "UpdateNeededThenCancelled", TUpdateCheckResult::ucUpdateHandled, true, mrOk, {"update"}, ""},
        Scenario{"LoginClosed", TUpdateCheckResult::ucCurrent, true, mrCancel, {"update", "login"}, ""},
        // The one-hour time-out ends the login window's modal run with Cancel as well.
        Scenario{"LoginTimedOut", TUpdateCheckResult::ucCurrent, true, mrCancel, {"update", "login"}, ""},
        Scenario{"Success",
                 TUpdateCheckResult::ucCurrent,
                 true,
                 mrOk,
                 // The settings' broker is current before the others are freed; its login is offered
                 // once the bar is made, before the loop shows it. The login window stays until the bar
                 // is on the screen, at the latest until the loop ends.
                 {"update", "login", "broker session", "brokers", "main bar", "broker choice", "loop",
                  "login window closed", "main bar gone"},
                 ""}),
    [](const testing::TestParamInfo<Scenario>& AInfo) { return std::string(AInfo.param.Name); });

TEST(StartupApplication, AnExceptionEscapingAnEventHandlerIsLoggedAndGoesNoFurther) {
    testkit::LogCapture log;
    EXPECT_FALSE(TApplicationEx::NotifyLogged([]() -> bool { throw std::runtime_error("boom"); }));
    EXPECT_TRUE(log.Has("Exception>ApplicationEvents|boom"));
    EXPECT_TRUE(TApplicationEx::NotifyLogged([] { return true; }));
}

TEST(StartupMainLoop, EndsWhenTheBarClosesAndTheBarIsThenDestroyed) {
    auto bar = std::make_unique<QWidget>();
    QWidget* raw = bar.get();
    QTimer::singleShot(testkit::ScaledMs(50), raw, [raw] { raw->close(); });
    RunMainBarLoop(raw);
    EXPECT_FALSE(raw->isVisible());
}

// The login window that a login left on the screen goes once the main bar is on the screen, not before
// and not only at the loop's end: the user sees a window of the program at every moment. Also when the
// window system's word of the bar came before the start-up watched for it (a bar already on the screen
// is told of nothing more).
TEST(StartupLogin, TheLoginWindowGoesOnceTheMainBarIsOnTheScreen) {
    struct TCase {
        const char* Name;
        bool BarOnTheScreenBeforeTheWatch;
    };
    for (const TCase& c : {TCase{"the bar's exposure", false}, TCase{"a bar already on the screen", true}}) {
        SCOPED_TRACE(c.Name);
        QPointer<QWidget> made;
        int ends = 0;
        bool barOnTheScreenAtTheEnd = false;
        TStartupServices services;
        services.RunLogin = [] { return mrOk; };
        services.EndLogin = [&] {
            ++ends;
            barOnTheScreenAtTheEnd = made && made->windowHandle() && made->windowHandle()->isExposed();
        };
        services.MakeMainBar = [&] {
            EXPECT_EQ(ends, 0) << "the login window went before the bar was made";
            auto bar = std::make_unique<QWidget>();
            made = bar.get();
            return bar;
        };
        services.OfferBrokerLogin = [&](QWidget* ABar) {
            if (!c.BarOnTheScreenBeforeTheWatch) return;
            ABar->show();
            ASSERT_TRUE(testkit::ProcessEventsUntil(
                [&] { return ABar->windowHandle() && ABar->windowHandle()->isExposed(); }));
        };
        services.RunMainLoop = [&](QWidget* ABar) {
            QTimer poll;
            QElapsedTimer waited;
            waited.start();
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (ends > 0 || waited.elapsed() > testkit::ScaledMs(5000)) ABar->close();
            });
            poll.start(10);
            RunMainBarLoop(ABar);
        };
        EXPECT_EQ(RunStartup(services), 0);
        EXPECT_EQ(ends, 1);
        EXPECT_TRUE(barOnTheScreenAtTheEnd) << "the login window stayed until the loop's end";
    }
}

}  // namespace

namespace varnok {
namespace {

// The broker choice stays in sight wherever the user left the main bar.
TEST(StartupBrokerChoice, OpensUnderTheBarOrOverItWhenTheBarSitsLowAndStaysOnTheScreen) {
    const QRect screen(0, 0, 1920, 1040);
    const QSize form(340, 352);
    struct TCase {
        QRect Bar;
        QPoint Expected;
    } cases[] = {
        {QRect(360, 520, 1200, 36), QPoint(789, 595)},    // centre: under the bar
        {QRect(360, 990, 1200, 36), QPoint(789, 598)},    // bottom: over the bar
        {QRect(-900, 10, 1200, 36), QPoint(0, 85)},       // half off the left edge: kept on the screen
        {QRect(1500, 300, 1200, 36), QPoint(1580, 375)},  // half off the right edge
    };
    for (const TCase& c : cases) {
        const QPoint at = BrokerChoicePosition(c.Bar, form, screen, 40);
        EXPECT_EQ(at, c.Expected) << c.Bar.x() << "," << c.Bar.y();
        EXPECT_TRUE(screen.contains(QRect(at, form))) << c.Bar.x() << "," << c.Bar.y();
    }
}

}  // namespace
}  // namespace varnok

// A settings file that does not read is said in a box before the login, naming the file, why, and
// whether the backup or the defaults are used; a file that reads, or none, says nothing.
TEST(StartupSettingsNotice, AnUnreadableSettingsFileIsSaidBeforeTheLogin) {
    struct Case {
        const char* Name;
        const char* Main;
        const char* Backup;
        std::vector<std::string> Words;
    };
    const Case cases[] = {
        {"cut, no backup",
         "{\"Forms\": {\"Main",
         nullptr,
         {"기본 설정으로 시작합니다", ".settings.json", "line "}},
        {"cut, good backup",
         "{\"Forms\": {\"Main",
         "{}",
         {"백업 파일의 설정으로 시작합니다", ".settings.json", "백업: ", ".backup.json"}},
        {"read", "{}", nullptr, {}},
        {"no file", nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        testkit::TempBaseDir base;
        if (c.Main) testkit::WriteFile(base.File(ModuleName() + ".settings.json"), c.Main);
        if (c.Backup) testkit::WriteFile(base.File(ModuleName() + ".backup.json"), c.Backup);
        TMySettings settings;
        testkit::FakeDialogs dialogs;
        std::vector<std::string> steps;
        TStartupServices services;
        services.CheckForUpdate = [] { return TUpdateCheckResult::ucCurrent; };
        services.SettingsProblem = [&] { return SettingsLoadNotice(settings); };
        services.RunLogin = [&] {
            steps.push_back(dialogs.Boxes.empty() ? "login" : "login after the box");
            return mrCancel;
        };
        EXPECT_EQ(RunStartup(services), 0);
        if (c.Words.empty()) {
            EXPECT_TRUE(dialogs.Boxes.empty());
            EXPECT_EQ(steps, std::vector<std::string>{"login"});
            continue;
        }
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(steps, std::vector<std::string>{"login after the box"});
        for (const std::string& w : c.Words)
            EXPECT_NE(dialogs.Boxes[0].Msg.find(w), std::string::npos) << w << ": " << dialogs.Boxes[0].Msg;
    }
}

// The program's end: the main bar's destruction closes every window, and each saves its place. The
// settings are written once the windows are gone, with every window's place: a write a window (with its
// two flushes to the disk) kept a busy machine's end waiting for seconds.
TEST(StartupEnd, TheWindowsClosedAtTheEndWriteTheSettingsOnceTheyAreGone) {
    testkit::TempBaseDir base;
    const std::string file = base.File(ModuleName() + ".settings.json");
    TContextScope scope;
    MySettings().SaveToFile();
    std::string atTheLoop, whileClosing;
    TStartupServices services;
    services.CheckForUpdate = [] { return TUpdateCheckResult::ucCurrent; };
    services.RunLogin = [] { return mrOk; };
    services.MakeMainBar = [&] {
        auto bar = std::make_unique<QWidget>();
        // Three windows saving their places as the bar's destruction closes them.
        QObject::connect(bar.get(), &QObject::destroyed, [&] {
            for (const int width : {380, 390, 400}) {
                MySettings().SetStockInfoWidth(width);
                MySettings().SaveToFile();
            }
            whileClosing = testkit::ReadFile(file);
        });
        return bar;
    };
    services.RunMainLoop = [&](QWidget*) { atTheLoop = testkit::ReadFile(file); };
    EXPECT_EQ(RunStartup(services), 0);
    EXPECT_EQ(whileClosing, atTheLoop) << "written while the windows closed";
    EXPECT_EQ(ParseJson(testkit::ReadFile(file))["StockInfoWidth"], 400);
}
