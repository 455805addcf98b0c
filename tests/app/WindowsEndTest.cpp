// The program with its windows, in process as its main runs it, against the local servers (data,
// account, content, the message broker): logged in with the saved user, a list window and a stock chart
// shown beside the main bar (the chart's page drawn), then the end, by each of its ways: the bar's close,
// Ctrl+C, the data server gone for good. Every end takes the one end routine: every window has left the
// screen before anything is torn down (a window hidden or closed, the main loop's end), the windows it
// closes keep and empty no page (work for the browser's threads that the end would wait for), and the
// end saves as the bar's close does. The run ends with exit code 0 and its context ends as the program's
// does, with the chart window still open; on the sanitizer build a call on anything half-destroyed stops the
// test program there.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "charts/ChartCore.h"
#include "charts/ChartForm.h"
#include "datastore/StockItems.h"
#include "foundation/JsonRW.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/PageProbe.h"
#include "kit/StartupStack.h"
#include "sessions/ClientCore.h"
#include "shell/LoginFormEx.h"
#include "shell/MainForm.h"
#include "shell/MainFormOpeners.h"
#include "shell/Startup.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormHolders.h"
#include "webview/WebEngineHost.h"

using namespace varnok;

namespace {

enum class TEndWay { ewBarClose, ewCtrlC, ewDataServerGone };

// In the order of TEndWay.
constexpr const char* kWayNames[] = {"BarClose", "CtrlC", "DataServerGone"};

std::string WayName(TEndWay AWay) {
    return kWayNames[static_cast<int>(AWay)];
}

// The titles of the program's windows on the screen: shown, their native window too.
std::vector<std::string> WindowsOnTheScreen() {
    std::vector<std::string> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowHandle() && window->windowHandle()->isVisible())
            shown.push_back(window->windowTitle().toStdString() + " (" + window->objectName().toStdString() +
                            ")");
    return shown;
}

// Notes the windows still on the screen at the first step of the end's tearing down: a window hidden or
// closed (the close of the bar that starts the end aside), or the main loop's end.
class TTeardownWatch final : public QObject {
  public:
    TTeardownWatch() { qApp->installEventFilter(this); }
    ~TTeardownWatch() override { qApp->removeEventFilter(this); }

    // From now on; AStarter's first close is the end's start, not its tearing down.
    void Arm(QWidget* AStarter) {
        FArmed = true;
        FStarter = AStarter;
    }
    void Note(const std::string& AStep) {
        if (!FArmed || Noted) return;
        Noted = true;
        Step = AStep;
        OnTheScreen = WindowsOnTheScreen();
    }

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        const QEvent::Type type = AEvent->type();
        if (!FArmed || Noted || (type != QEvent::Hide && type != QEvent::Close) || !AWatched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(AWatched);
        if (!widget->isWindow()) return false;
        if (type == QEvent::Close && widget == FStarter && !FStarterClosed) {
            FStarterClosed = true;
            return false;
        }
        Note(widget->objectName().toStdString() + (type == QEvent::Hide ? " hidden" : " closed"));
        return false;
    }

    bool Noted = false;
    std::string Step;
    std::vector<std::string> OnTheScreen;

  private:
    bool FArmed = false;
    bool FStarterClosed = false;
    QPointer<QWidget> FStarter;
};

class WebEngineProgramEnd : public testing::TestWithParam<TEndWay> {};

TEST_P(WebEngineProgramEnd, EveryWindowLeavesTheScreenBeforeTheTearDownAndTheRunEndsClean) {
    const TEndWay way = GetParam();
    // The program's clock stands at the moment the case began: a run that crosses midnight would
    // otherwise see the date change and end the program.
    testkit::FakeClock clock{Now()};
    testkit::TempBaseDir base;
    testkit::StartupStack stack;
    ASSERT_TRUE(stack.Start());
    if (way == TEndWay::ewDataServerGone) {
        TClientCoreTimings timings;
        timings.TerminateMs = 300;
        CurrentContext().Get<TClientCore>(timings);
    }
    AddWindowRows(FormCatalogue());

    testkit::PageProbe probe;
    TTeardownWatch teardown;
    testkit::LogCapture log;
    bool chartShown = false;
    bool pressed = false;
    bool ended = false;
    int rc = -1;
    int terminated = 0;
    std::vector<std::string> boxes;
    std::string notice;
    int pagesKept = -1;
    {
        testkit::FakeDialogs dialogs;
        testkit::FakeAppExit exit;
        exit.OnTerminate = [] { TTerminateApp().Terminate(); };
        TStartupServices services = DefaultStartupServices();
        // Once the bar's destruction has closed every window: what the end kept of their pages.
        const auto makeBar = services.MakeMainBar;
        services.MakeMainBar = [&] {
            std::unique_ptr<QWidget> bar = makeBar();
            if (bar)
                QObject::connect(bar.get(), &QObject::destroyed,
                                 [&] { pagesKept = TWebEnginePageHost::PagesKept(); });
            return bar;
        };
        const auto runLoop = services.RunMainLoop;
        services.RunMainLoop = [&](QWidget* ABar) {
            runLoop(ABar);
            teardown.Note("the main loop's end");
        };
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            testkit::StartupStack::PressLogin(pressed);
            TMainForm* bar = MainForm();
            if (ended || !bar || !bar->isVisible()) return;
            ended = true;
            driver.stop();
            OpenMainFormWindow("acShowSPLogicForm");
            // The chart shows once its day candles have come; its page loads and draws them.
            testkit::ProcessEventsUntil([] { return StockItems().Exists("005930"); }, 20000);
            ChartCore().OpenFor("005930");
            TChartForm* chart = nullptr;
            testkit::ProcessEventsUntil(
                [&] {
                    chart = ChartCore().ShowingFormIfAny("005930");
                    return chart && chart->WebView2PageLoaded();
                },
                60000);
            if (chart && chart->PageHost()) {
                probe.Attach(chart->PageHost());
                chartShown = testkit::ProcessEventsUntil(
                    [&] {
                        const TJson drawn =
                            probe.Ask("window.__calls.filter(function (c) { return c.cmd === 232; }).length");
                        return drawn.is_number() && drawn.get<int>() > 0;
                    },
                    30000);
            }
            teardown.Arm(bar);
            switch (way) {
                case TEndWay::ewBarClose:
                    bar->close();
                    break;
                case TEndWay::ewCtrlC:
                    ::kill(::getpid(), SIGINT);
                    break;
                case TEndWay::ewDataServerGone:
                    stack.Data.Stop();
                    break;
            }
        });
        driver.start();
        // The run must not hang the test program when the login never completes or the end never comes.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&] {
            if (TLoginFormEx* login = OneFormIfAny<TLoginFormEx>()) login->reject();
            if (TMainForm* bar = MainForm()) bar->close();
        });
        deadline.start(testkit::ScaledMs(120000));
        // The words of the data server's loss stay on the screen until the end.
        exit.OnTerminate = [&] {
            notice = dialogs.OpenNotice("DataServerLost");
            TTerminateApp().Terminate();
        };
        rc = RunStartupEndingOnSignals(services);
        terminated = exit.Count;
        boxes = dialogs.Texts();
    }
    // The windows and the sessions end as the program's context does, the chart window still open.
    CurrentContext().Clear();

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(pressed) << "the login window never came";
    EXPECT_TRUE(chartShown) << "the chart never drew on its page";
    EXPECT_TRUE(teardown.Noted) << "the end tore nothing down";
    EXPECT_TRUE(teardown.OnTheScreen.empty())
        << "on the screen as the end began to tear down (" << teardown.Step
        << "): " << testing::PrintToString(teardown.OnTheScreen);
    EXPECT_EQ(log.Count("ProgramEnd|"), 1) << testing::PrintToString(log.Lines());
    // The windows the end closed kept no page for a next window, and emptied none: no page of an ending
    // program is shown again.
    EXPECT_EQ(pagesKept, 0);
    EXPECT_EQ(terminated, way == TEndWay::ewBarClose ? 0 : 1);
    if (way == TEndWay::ewDataServerGone) {
        EXPECT_NE(notice, "") << "the data server's loss was not said until the end";
    }
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    // Saved as the bar's close saves: the open window set and the bar's place.
    const TJson saved = ParseJson(testkit::ReadFile(base.File(ModuleName() + ".settings.json")));
    EXPECT_EQ(saved.value("OpenForms", TJson()), TJson::array({"SPLogicForm", "ChartForm"})) << saved.dump();
    EXPECT_TRUE(saved.value("Forms", TJson::object()).contains("MainForm")) << saved.dump();
}

INSTANTIATE_TEST_SUITE_P(WebEngineEnds, WebEngineProgramEnd,
                         testing::Values(TEndWay::ewBarClose, TEndWay::ewCtrlC, TEndWay::ewDataServerGone),
                         [](const testing::TestParamInfo<TEndWay>& AInfo) { return WayName(AInfo.param); });

}  // namespace
