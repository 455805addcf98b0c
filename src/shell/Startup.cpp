#include "shell/Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <csignal>

#include "broker/OpenApiCoreFactory.h"
#include "foundation/LogExcerpt.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/QuitSignals.h"
#include "sessions/ClientCore.h"
#include "sessions/JOClientCore.h"
#include "shell/LoginFormEx.h"
#include "shell/MainBarFactory.h"
#include "shell/MainForm.h"
#include "shell/ProgramEnd.h"
#include "shell/UpdateClient.h"
#include "trading/BrokerConnect.h"
#include "trading/BrokerConnectForm.h"
#include "uikit/MessageDlg.h"
#include "uikit/NativeWindow.h"

namespace varnok {

namespace {

// Ends the program as the watched window closes (the end takes every window off the screen before the
// window's own close handler runs and hides it), or as it is destroyed.
class TCloseWatch final : public QObject {
  public:
    explicit TCloseWatch(QWidget* AWindow) : QObject(AWindow), FWindow(AWindow) {
        AWindow->installEventFilter(this);
        connect(AWindow, &QObject::destroyed, this, [] { EndProgram("the main bar went"); });
    }

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AWatched == FWindow && AEvent->type() == QEvent::Close) EndProgram("the main bar closed");
        return false;
    }

  private:
    QPointer<QWidget> FWindow;
};

// Ends the login window's time on the screen once the main bar is there to take its place: the bar's
// window is on the screen and has drawn itself (the expose, or the paint, that found it there is handled
// before the call queued here runs). The user never sees nothing of the program between the press of
// "로그인" and the bar. Ends it at the latest when it goes itself.
class TLoginHandOver final : public QObject {
  public:
    explicit TLoginHandOver(std::function<void()> AEndLogin) : FEndLogin(std::move(AEndLogin)) {}
    ~TLoginHandOver() override { End(); }

    // From now on ABar's window on the screen ends the login window.
    void Watch(QWidget* ABar) {
        FBar = ABar;
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
        // Should the window system's word of the bar be missed, a bar seen on the screen twice in a row,
        // a whole look apart (it has had that time to draw itself), ends the login window all the same.
        FLook.setInterval(kLookMs);
        connect(&FLook, &QTimer::timeout, this, [this] {
            const bool onScreen = FBar && NativeWindowOnScreen(FBar);
            if (onScreen && FSeenOnScreen) End();
            FSeenOnScreen = onScreen;
        });
        FLook.start();
    }

    void End() {
        FLook.stop();
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
        if (!FEndLogin) return;
        auto end = std::move(FEndLogin);
        FEndLogin = nullptr;
        RunLogged("Startup.EndLogin", [&] { end(); });
    }

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        // A window already exposed is told of a further expose as a paint.
        const QEvent::Type type = AEvent->type();
        if ((type == QEvent::Expose || type == QEvent::Paint) && FBar && FEndLogin &&
            AWatched == FBar->windowHandle() && NativeWindowOnScreen(FBar))
            QTimer::singleShot(0, this, [this] { End(); });
        return false;
    }

  private:
    static constexpr int kLookMs = 1000;
    std::function<void()> FEndLogin;
    QPointer<QWidget> FBar;
    QTimer FLook;
    bool FSeenOnScreen = false;
};

// Reachability from the platform's network information; unknown (no backend) counts as online.
bool NetworkReachable() {
    if (!QNetworkInformation::instance()) QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return true;
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

TUpdateCheckResult CheckForUpdateWithClient() {
    const TServerEndpoint service = MySettings().UpdateService();
    TUpdateClient& client = TUpdateClient::Instance();
    if (!client.Execute(service.UrlHost(), service.Port, kUpdateModelRootName, kProjectTitle, kClientName,
                        kClientVersion, kUpdateServiceContract))
        return TUpdateCheckResult::ucFailed;
    return client.UpdateNeeded() ? TUpdateCheckResult::ucUpdateHandled : TUpdateCheckResult::ucCurrent;
}

}  // namespace

int RunStartup(const TStartupServices& AServices) {
    ForgetEarlierEnd();
    // 1-3: the update check decides whether the program may run at all.
    const TUpdateCheckResult update =
        AServices.CheckForUpdate ? AServices.CheckForUpdate() : TUpdateCheckResult::ucCurrent;
    if (update == TUpdateCheckResult::ucFailed) {
        const bool online = AServices.IsInternetConnected ? AServices.IsInternetConnected() : true;
        const std::string text = online ? kUpdateCheckFailedText : kNoInternetText;
        if (IMessageDialogs* dialogs = MyMessageDlg()) dialogs->MessageDlg(text, "알림", kNoTimeOut);
        MyDebug().DebugOutput(text, {}, true, true, "Error");
        return 0;
    }
    if (update == TUpdateCheckResult::ucUpdateHandled) return 0;

    // 6: the application's title.
    QCoreApplication::setApplicationName(QString::fromUtf8(kProjectTitle));

    if (AServices.SettingsProblem) {
        const std::string problem = AServices.SettingsProblem();
        if (!problem.empty())
            if (IMessageDialogs* dialogs = MyMessageDlg()) dialogs->MessageDlg(problem, "알림", kNoTimeOut);
    }

    // 7: the login; any end but OK ends the program.
    if (!AServices.RunLogin || AServices.RunLogin() != mrOk) return 0;
    TLoginHandOver loginHandOver(AServices.EndLogin);
    if (AServices.StartMarketSession)
        RunLogged("Startup.StartMarketSession", [&] { AServices.StartMarketSession(); });

    // 8: the broker the settings name becomes current, and only its session stays.
    if (AServices.UseBrokerSession)
        RunLogged("Startup.UseBrokerSession", [&] { AServices.UseBrokerSession(); });
    if (AServices.FreeOtherBrokerSessions)
        RunLogged("Startup.FreeOtherBrokerSessions", [&] { AServices.FreeOtherBrokerSessions(); });

    // 9-10: the main bar and the main loop.
    if (!AServices.MakeMainBar) return 0;
    std::unique_ptr<QWidget> bar = AServices.MakeMainBar();
    if (!bar) return 0;
    auto* dialogs = dynamic_cast<TMyMessageDlg*>(MyMessageDlg());
    if (dialogs) dialogs->SetMainWindow(bar.get());
    if (AServices.OfferBrokerLogin)
        RunLogged("Startup.OfferBrokerLogin", [&] { AServices.OfferBrokerLogin(bar.get()); });
    loginHandOver.Watch(bar.get());
    if (AServices.RunMainLoop) AServices.RunMainLoop(bar.get());
    // Every end has taken the windows off the screen already; a loop that ended otherwise does so now.
    EndProgramAfterItsLoop("the main loop ended");
    loginHandOver.End();
    if (dialogs && dialogs->MainWindow() == bar.get()) dialogs->SetMainWindow(nullptr);
    // The bar's destruction runs here, whether the user closed it or the program was asked to end. It
    // closes every window, and each saves its place: the settings are written once when they are all
    // gone, not once a window with two flushes to the disk each, which kept a busy machine's end
    // waiting. What ends after the run saves at the settings' own end.
    MySettings().HoldSavesUntilEnd();
    bar.reset();
    MySettings().WriteHeldSave();
    return 0;
}

void RunMainBarLoop(QWidget* ABar) {
    if (!ABar) return;
    QPointer<QWidget> bar(ABar);
    QPointer<TCloseWatch> watch = new TCloseWatch(ABar);
    ABar->show();
    // The application's own loop: the quit that ends it (the bar closed, the program's end) ends with
    // it. A loop of our own would leave the thread asked to quit, and every loop run after it (in the
    // bar's destruction, a message box, another run in the same process) would end at once.
    if (bar && bar->isVisible()) QApplication::exec();
    // The loop may also have ended on the application's end: the watch must not outlive it.
    delete watch.data();
}

TStartupServices DefaultStartupServices() {
    TStartupServices services;
    services.CheckForUpdate = CheckForUpdateWithClient;
    services.IsInternetConnected = NetworkReachable;
    services.SettingsProblem = [] { return SettingsLoadNotice(MySettings()); };
    services.RunLogin = RunLoginForm;
    services.EndLogin = FinishLoginForm;
    services.StartMarketSession = [] {
        JOClientCore().SendLoginInfoSavePC();
        ClientCore().StartSession();
    };
    services.UseBrokerSession = UseStartupOpenApiCore;
    services.FreeOtherBrokerSessions = FreeOtherOpenApiCoresAtStartup;
    services.OfferBrokerLogin = [](QWidget* ABar) {
        if (MySettings().OpenApiType() == TOpenApiType::oatNone) return;
        // Once the bar shows: the choice opens under it, where the bar (which may stay on top) leaves
        // all of it in sight.
        QTimer::singleShot(0, ABar, [ABar] {
            RunLogged("Startup.ShowBrokerConnectForm", [ABar] {
                QWidget* form = ShowBrokerConnectForm();
                const QScreen* screen = ABar->screen() ? ABar->screen() : QGuiApplication::primaryScreen();
                const QRect area = screen ? screen->availableGeometry() : QRect();
                // The window manager's title bar is not counted yet: room for it.
                form->move(
                    BrokerChoicePosition(ABar->frameGeometry(), form->frameGeometry().size(), area, 40));
            });
        });
    };
    services.MakeMainBar = MakeMainBar;
    services.RunMainLoop = RunMainBarLoop;
    return services;
}

QPoint BrokerChoicePosition(const QRect& ABar, const QSize& AForm, const QRect& AScreen, int AFrameExtra) {
    int x = ABar.center().x() - AForm.width() / 2;
    int y = ABar.bottom() + AFrameExtra;
    // A bar the user moved to the bottom of the screen would put the window out of sight under it.
    if (AScreen.isValid() && y + AForm.height() > AScreen.bottom())
        y = ABar.top() - AFrameExtra - AForm.height();
    if (AScreen.isValid()) {
        x = std::clamp(x, AScreen.left(), std::max(AScreen.left(), AScreen.right() + 1 - AForm.width()));
        y = std::clamp(y, AScreen.top() + AFrameExtra,
                       std::max(AScreen.top() + AFrameExtra, AScreen.bottom() + 1 - AForm.height()));
    }
    return {x, y};
}

std::string SettingsLoadNotice(const TMySettings& ASettings) {
    std::string text;
    switch (ASettings.Source()) {
        case TSettingsSource::ssBackup:
            text = "설정 파일을 읽을 수 없어 백업 파일의 설정으로 시작합니다.";
            break;
        case TSettingsSource::ssDefaults:
            text = "설정 파일을 읽을 수 없어 기본 설정으로 시작합니다.";
            break;
        default:
            return {};
    }
    text += "\n" + ASettings.FileName() + "\n(" + TextExcerpt(ASettings.FileError()) + ")";
    if (ASettings.Source() == TSettingsSource::ssBackup) text += "\n백업: " + ASettings.BackupFileName();
    return text;
}

int RunStartupEndingOnSignals(const TStartupServices& AServices) {
    TQuitSignals quitSignals([](int ASignal) {
        const char* name = ASignal == SIGINT ? "SIGINT" : ASignal == SIGTERM ? "SIGTERM" : "a signal";
        MyDebug().DebugOutput("QuitSignals|%s: the program ends", {name}, true);
        AppExit().Terminate();
    });
    return RunStartup(AServices);
}

void TTerminateApp::Terminate() {
    EndProgram("the program's terminate");
}

TApplicationEx::TApplicationEx(int& AArgc, char** AArgv) : QApplication(AArgc, AArgv) {}

bool TApplicationEx::notify(QObject* AReceiver, QEvent* AEvent) {
    return NotifyLogged([&] { return QApplication::notify(AReceiver, AEvent); });
}

bool TApplicationEx::NotifyLogged(const std::function<bool()>& ADeliver) {
    try {
        return ADeliver();
    } catch (...) {
        const std::string text = CaughtExceptionText();
        try {
            MyDebug().DebugOutput("ApplicationEvents|%s", {TextExcerpt(text, kExceptionExcerptChars)}, true,
                                  true, "Exception");
        } catch (...) {
        }
        return false;
    }
}

}  // namespace varnok
