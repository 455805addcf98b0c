// The program with its windows, in process as its main runs it, against the local servers (data,
// account, content, the message broker): logged in with the saved user, a stock chart shown beside the
// main bar, then Ctrl+C. The run ends with exit code 0 and its context ends as the program's does,
// with the chart window still open; on the sanitizer build a call on anything half-destroyed stops the
// test program there.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "charts/ChartCore.h"
#include "charts/ChartForm.h"
#include "datastore/StockItems.h"
#include "foundation/JsonRW.h"
#include "foundation/ProcessContext.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/PageProbe.h"
#include "kit/StartupStack.h"
#include "shell/LoginFormEx.h"
#include "shell/MainForm.h"
#include "shell/MainFormOpeners.h"
#include "shell/Startup.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormHolders.h"

using namespace varnok;

namespace {

TEST(WebEngineProgramEnd, CtrlCWithAStockChartShownEndsTheRunAndItsWindowsClean) {
    // The program's clock stands at the moment the case began: a run that crosses midnight would
    // otherwise see the date change and end the program.
    testkit::FakeClock clock{Now()};
    testkit::TempBaseDir base;
    testkit::StartupStack stack;
    ASSERT_TRUE(stack.Start());
    AddWindowRows(FormCatalogue());

    testkit::PageProbe probe;
    bool chartShown = false;
    bool pressed = false;
    bool ended = false;
    int rc = -1;
    int terminated = 0;
    std::vector<std::string> boxes;
    {
        testkit::FakeDialogs dialogs;
        testkit::FakeAppExit exit;
        exit.OnTerminate = [] { TTerminateApp().Terminate(); };
        TStartupServices services = DefaultStartupServices();
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            testkit::StartupStack::PressLogin(pressed);
            TMainForm* bar = MainForm();
            if (ended || !bar || !bar->isVisible()) return;
            ended = true;
            driver.stop();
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
            ::kill(::getpid(), SIGINT);
        });
        driver.start();
        // The run must not hang the test program when the login never completes or the end never comes.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] {
            if (TLoginFormEx* login = OneFormIfAny<TLoginFormEx>()) login->reject();
            if (TMainForm* bar = MainForm()) bar->close();
        });
        deadline.start(testkit::ScaledMs(120000));
        rc = RunStartupEndingOnSignals(services);
        terminated = exit.Count;
        boxes = dialogs.Texts();
    }
    // The windows and the sessions end as the program's context does, the chart window still open.
    CurrentContext().Clear();

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(pressed) << "the login window never came";
    EXPECT_TRUE(chartShown) << "the chart never drew on its page";
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
}

}  // namespace
