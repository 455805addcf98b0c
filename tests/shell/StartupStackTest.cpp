// The start-up in process against the local servers (data, account, content with the update service,
// the message broker): no update, the login window with the saved user, "로그인", the main bar; closing
// the bar ends the run with exit code 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>

#include "datastore/StockItems.h"
#include "foundation/Core.h"
#include "foundation/Format.h"
#include "foundation/JsonRW.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/KWFilterLists.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/StartupStack.h"
#include "sessions/ClientCore.h"
#include "sessions/JOClientCore.h"
#include "shell/LoginFormEx.h"
#include "shell/MainBarFactory.h"
#include "shell/MainForm.h"
#include "shell/MainFormOpeners.h"
#include "shell/Startup.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"

using namespace varnok;

namespace {

class StartupStackTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(Stack.Start()); }

    // Runs the program's start-up: presses "로그인" as soon as the login window shows, calls
    // AWhileOpen with the main bar once it shows, then closes the bar. Gives the exit code.
    int RunToMainBarAndClose(const std::function<void(QWidget* ABar)>& AWhileOpen) {
        return RunToMainBar(AWhileOpen, [](QWidget* ABar) { ABar->close(); });
    }

    // The same, as the program runs it (SIGINT and SIGTERM end it), ended by AEnd instead of the close.
    int RunToMainBar(const std::function<void(QWidget* ABar)>& AWhileOpen,
                     const std::function<void(QWidget* ABar)>& AEnd) {
        TStartupServices services = DefaultStartupServices();
        services.MakeMainBar = [this] {
            if (TLoginFormEx* login = OneFormIfAny<TLoginFormEx>(); login && login->isVisible())
                LoginWordsAsTheBarIsMade = login->MessageText();
            std::unique_ptr<QWidget> bar = MakeMainBar();
            Bar = bar.get();
            return bar;
        };
        bool pressed = false;
        bool closed = false;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (!pressed && testkit::StartupStack::PressLogin(pressed))
                OneFormIfAny<TLoginFormEx>()->installEventFilter(&LoginLeaves);
            if (!closed && Bar && Bar->isVisible()) {
                closed = true;
                SawMainBar = true;
                if (AWhileOpen) AWhileOpen(Bar);
                AEnd(Bar);
            }
        });
        driver.start();
        // The run must not hang the test program when the login never completes.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] {
            if (TLoginFormEx* login = OneFormIfAny<TLoginFormEx>()) login->reject();
        });
        deadline.start(testkit::ScaledMs(10000));
        // Nor when the end never comes: the bar then closes, and the checks of the end fail.
        QTimer lastResort;
        lastResort.setSingleShot(true);
        QObject::connect(&lastResort, &QTimer::timeout, [this] {
            if (Bar) Bar->close();
        });
        lastResort.start(testkit::ScaledMs(30000));
        return RunStartupEndingOnSignals(services);
    }

    // The real end of the program in place of the recorder.
    void EndForReal() {
        Exit.OnTerminate = [] { TTerminateApp().Terminate(); };
    }
    // The real end leaves the application asked to quit; a run of its main loop takes that back, so
    // that the loops of the next cases run.
    static void TakeBackTheQuit() {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    static TJson SavedSettings() { return ParseJson(testkit::ReadFile(MySettings().FileName())); }

    // The program's clock stands at the moment the case began: a run that crosses midnight would
    // otherwise see the date change and end the program (the stack's market keeps its first day too).
    testkit::FakeClock Clock{Now()};
    testkit::TempBaseDir Base;
    testkit::StartupStack Stack;
    testkit::FakeDialogs Dialogs;
    testkit::FakeAppExit Exit;
    QPointer<QWidget> Bar;
    bool SawMainBar = false;
    // What the login window said as the bar was made, when it was still on the screen.
    std::string LoginWordsAsTheBarIsMade;
    // Notes, the moment the pressed login window leaves the screen, whether the bar has been exposed.
    class TLoginLeaves final : public QObject {
      public:
        explicit TLoginLeaves(const QPointer<QWidget>& ABar) : FBar(ABar) {}
        bool Left = false;
        bool BarOnTheScreen = false;
        bool eventFilter(QObject*, QEvent* AEvent) override {
            if (AEvent->type() == QEvent::Hide && !Left) {
                Left = true;
                BarOnTheScreen =
                    FBar && FBar->isVisible() && FBar->windowHandle() && FBar->windowHandle()->isExposed();
            }
            return false;
        }

      private:
        const QPointer<QWidget>& FBar;
    } LoginLeaves{Bar};
};

TEST_F(StartupStackTest, LoginWithTheSavedUserBringsTheMainBarAndClosingItEndsWithZero) {
    QString caption;
    bool stocksLoaded = false;
    const int rc = RunToMainBarAndClose([&](QWidget* ABar) {
        caption = ABar->windowTitle();
        // The login started the market-data session: the stock list arrives.
        stocksLoaded = testkit::ProcessEventsUntil([] { return StockItems().Count() > 0; }, 5000);
        OpenMainFormWindow("acShowSPLogicForm");
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(SawMainBar) << "boxes: " << testing::PrintToString(Dialogs.Texts());
    EXPECT_EQ(caption, QStringLiteral("Varnok "));
    EXPECT_TRUE(stocksLoaded) << "the stock list never came after the login";
    EXPECT_TRUE(Bar.isNull()) << "the bar is destroyed when the loop ends";
    EXPECT_EQ(OneFormIfAny<TLoginFormEx>(), nullptr) << "the login window freed itself";
    EXPECT_EQ(JOClientCore().UserId(), "demo");
    EXPECT_EQ(ClientCore().UserId(), "demo");
    EXPECT_TRUE(Dialogs.Boxes.empty()) << testing::PrintToString(Dialogs.Texts());
    // Closing the bar kept the window set in the settings file before the windows went.
    const TJson saved = ParseJson(testkit::ReadFile(MySettings().FileName()));
    EXPECT_EQ(saved.value("OpenForms", TJson()), TJson::array({"SPLogicForm"})) << saved.dump();
}

// From the press of "로그인" to the main bar a window of the program is on the screen at every moment:
// the login window stays, saying that the program starts, until the bar's window has been exposed.
TEST_F(StartupStackTest, TheLoginWindowStaysSayingSoUntilTheMainBarIsOnTheScreen) {
    bool loginGone = false;
    const int rc = RunToMainBarAndClose([&](QWidget*) {
        loginGone = testkit::ProcessEventsUntil([] { return !OneFormIfAny<TLoginFormEx>(); });
    });
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(SawMainBar);
    EXPECT_EQ(LoginWordsAsTheBarIsMade, "정상적으로 로그인하였습니다.\r\n프로그램을 시작하는 중입니다.")
        << "the login window was not on the screen as the bar was made";
    EXPECT_TRUE(loginGone) << "the login window stayed over the bar";
    EXPECT_TRUE(LoginLeaves.Left);
    EXPECT_TRUE(LoginLeaves.BarOnTheScreen) << "the login window left before the bar was on the screen";
}

// Once logged in, the messenger's connection loads the companies and partners: the bar's partner menu
// lists the user's partners by name, a partner's window carries the partner's name in its caption,
// and the partners' keyword-filter hits arrive.
TEST_F(StartupStackTest, ThePartnerMenuListsTheStacksPartnersAndTheirWindowsCarryTheirNames) {
    QStringList partners;
    QStringList firstItems;
    QString topPicksCaption;
    bool hits = false;
    const int rc = RunToMainBarAndClose([&](QWidget* ABar) {
        auto* bar = dynamic_cast<TMainForm*>(ABar);
        ASSERT_NE(bar, nullptr);
        QMenu* menu = bar->PartnerMenu();
        testkit::ProcessEventsUntil([&] { return menu->actions().size() >= 2; }, 20000);
        for (QAction* partner : menu->actions()) partners << partner->text();
        if (menu->actions().isEmpty() || !menu->actions()[0]->menu()) return;
        QAction* topPicks = nullptr;
        for (QAction* item : menu->actions()[0]->menu()->actions()) {
            firstItems << item->text();
            if (item->text() == QStringLiteral("TOP공략주")) topPicks = item;
        }
        if (!topPicks) return;
        topPicks->trigger();
        testkit::ProcessEventsUntil([&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->windowTitle().contains(QStringLiteral("이전문")))
                    topPicksCaption = window->windowTitle();
            return !topPicksCaption.isEmpty();
        });
        hits = testkit::ProcessEventsUntil([] { return KWFilterStockItems().Count() > 0; }, 10000);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(partners, (QStringList{QStringLiteral("이전문 파트너"), QStringLiteral("최분석 파트너")}));
    ASSERT_FALSE(firstItems.isEmpty());
    EXPECT_EQ(firstItems.first(), QStringLiteral("TOP공략주"));
    EXPECT_EQ(firstItems.last(), QStringLiteral("파트너 브리핑"));
    EXPECT_EQ(topPicksCaption, QStringLiteral("TOP공략주-이전문 파트너"));
    EXPECT_TRUE(hits) << "the partners' keyword-filter hits never came";
    EXPECT_EQ(CompanyItems().NameById("cp01"), "바르녹투자연구소");
    EXPECT_TRUE(Dialogs.Boxes.empty()) << testing::PrintToString(Dialogs.Texts());
}

// Ctrl+C or SIGTERM while windows are open ends the run as the bar's close does: the open window set
// and the bounds are written, the run gives 0.
class StartupSignalTest : public StartupStackTest, public testing::WithParamInterface<int> {};

TEST_P(StartupSignalTest, TheSignalKeepsTheWindowSetAndEndsWithZero) {
    const int signal = GetParam();
    const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    EndForReal();
    testkit::LogCapture log;
    const int rc = RunToMainBar(
        [](QWidget*) {
            OpenMainFormWindow("acShowSPLogicForm");
            OpenMainFormWindow("acShowCRRank");
        },
        [signal](QWidget*) { ::kill(::getpid(), signal); });
    TakeBackTheQuit();
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(SawMainBar);
    EXPECT_TRUE(Bar.isNull()) << "the bar is destroyed when the loop ends";
    EXPECT_EQ(Exit.Count, 1);
    EXPECT_EQ(log.Count("QuitSignals|" + name + ": the program ends"), 1)
        << testing::PrintToString(log.Lines());
    const TJson saved = SavedSettings();
    EXPECT_EQ(saved.value("OpenForms", TJson()), TJson::array({"SPLogicForm", "RankLogicForm"}))
        << saved.dump();
    EXPECT_TRUE(saved["Forms"].contains("MainForm")) << saved.dump();
}

INSTANTIATE_TEST_SUITE_P(Signals, StartupSignalTest, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& AInfo) {
                             return std::string(AInfo.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// The data server gone for longer than the terminate time ends the run: the user has read why and when
// while the time ran, the log says why, and the end saves as the bar's close does (the window set and
// the bar's place).
TEST_F(StartupStackTest, TheDataServerGoneForGoodIsSaidThenEndsTheRunAsACloseDoes) {
    TClientCoreTimings timings;
    timings.TerminateMs = 300;
    CurrentContext().Get<TClientCore>(timings);
    EndForReal();
    std::string wordsAtTheEnd;
    Exit.OnTerminate = [&] {
        wordsAtTheEnd = Dialogs.OpenNotice("DataServerLost");
        TTerminateApp().Terminate();
    };
    // The time runs to the next whole second after the terminate time: the end comes as it begins.
    const TDateTimeParts end = DecodeDateTime(MsToDateTime((DateTimeToMs(Now()) + 300 + 999) / 1000 * 1000));
    const std::string words = Format(
        "데이터 서버에 연결할 수 없습니다.\r\n%.2d:%.2d:%.2d까지 연결되지 않으면 프로그램을 종료합니다.",
        {end.Hour, end.Minute, end.Second});
    testkit::LogCapture log;
    const int rc = RunToMainBar([](QWidget*) { OpenMainFormWindow("acShowSPLogicForm"); },
                                [this](QWidget*) { Stack.Data.Stop(); });
    TakeBackTheQuit();
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(SawMainBar);
    EXPECT_EQ(Exit.Count, 1);
    EXPECT_EQ(log.Count("TerminateTimer|the data server has been unreachable for 300 ms: the program ends"),
              1)
        << testing::PrintToString(log.Lines());
    EXPECT_TRUE(Dialogs.Boxes.empty()) << testing::PrintToString(Dialogs.Texts());
    EXPECT_EQ(wordsAtTheEnd, words) << "the words were not on the screen at the end";
    const TJson saved = SavedSettings();
    EXPECT_EQ(saved.value("OpenForms", TJson()), TJson::array({"SPLogicForm"})) << saved.dump();
    EXPECT_TRUE(saved["Forms"].contains("MainForm")) << saved.dump();
}

}  // namespace
