#pragma once
// The program's start with windows: the update check before any window, the login window, the broker
// sessions trimmed to the current one, the main bar and the main loop. Every path ends the run with
// exit code 0; there is no second pass.
//
// The sequence is a function over the services it calls, so that tests replace each of them; the
// program takes DefaultStartupServices(). Main thread only, after the QApplication exists.

#include <QApplication>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>
#include <string>

#include "foundation/AppExit.h"

class QWidget;

namespace varnok {

class TMySettings;

// The product title (trailing blank included): the application's title, the login window's and the
// update window's captions.
inline constexpr char kProjectTitle[] = "Varnok ";
inline constexpr char kClientName[] = "Varnok";
inline constexpr char kClientVersion[] = "1.14.6.0";
inline constexpr char kUpdateModelRootName[] = "_Varnok";
inline constexpr char kUpdateServiceContract[] = "*";

inline constexpr char kUpdateCheckFailedText[] = "업데이트를 확인할 수 없어서 프로그램을 종료합니다.";
inline constexpr char kNoInternetText[] = "인터넷 연결을 확인할 수 없어서 프로그램을 종료합니다.";

enum class TUpdateCheckResult {
    ucFailed,        // the service gave no answer
    ucCurrent,       // this version is current
    ucUpdateHandled  // an update was needed; the update window has run (downloaded, failed or cancelled)
};

struct TStartupServices {
    // The update check; when an update is needed it runs the update window before it returns.
    std::function<TUpdateCheckResult()> CheckForUpdate;
    // Whether the computer is online; chooses the text of a failed check. Unknown counts as online.
    std::function<bool()> IsInternetConnected;
    // Words for the user when the settings file could not be read (which file, why, what the program
    // uses instead); empty when it was read or there was none. Said before the login, whose saved id
    // the file may have held.
    std::function<std::string()> SettingsProblem;
    // Runs the login window modally; mrOk when the user has logged in, the window then still on the
    // screen, saying that the program starts, until EndLogin.
    std::function<int()> RunLogin;
    // Closes the window a login left on the screen: once the main bar is on the screen (it has been
    // exposed), or when the start ends without one.
    std::function<void()> EndLogin;
    // After the login: the account server stores the login information and the market-data session
    // starts (stock list, MainMQ, the user's primary data).
    std::function<void()> StartMarketSession;
    // Makes the session of the broker the settings name the current one (the no-broker session when
    // they name none, or when that broker's session cannot be made).
    std::function<void()> UseBrokerSession;
    // Frees the broker sessions other than the current one (nothing when none is current).
    std::function<void()> FreeOtherBrokerSessions;
    // Makes the main bar, not shown.
    std::function<std::unique_ptr<QWidget>()> MakeMainBar;
    // Called with the bar just before the main loop shows it: when the settings name a broker, the
    // broker choice opens once the loop runs, for the user to log in to that broker.
    std::function<void(QWidget* ABar)> OfferBrokerLogin;
    // Shows the bar and runs the main loop until the bar has closed or the program is asked to end.
    std::function<void(QWidget* ABar)> RunMainLoop;
};

// Where the broker choice opens beside the main bar ABar (frame geometries, AFrameExtra: the window
// manager's title bar not yet counted): under the bar when it fits on the bar's screen AScreen (its
// available area), else over it, always inside the screen.
QPoint BrokerChoicePosition(const QRect& ABar, const QSize& AForm, const QRect& AScreen, int AFrameExtra);

// The user's words for a settings file that could not be read; empty when it was read or there was none.
std::string SettingsLoadNotice(const TMySettings& ASettings);

// The sequence; gives the exit code (0). Message boxes go through MyMessageDlg().
int RunStartup(const TStartupServices& AServices);

// The program's services: the update client against "Servers"."UpdateService", QNetworkInformation,
// the login window, the broker manager and the broker choice, MakeMainBar and RunMainBarLoop.
TStartupServices DefaultStartupServices();

// Shows ABar and runs the application's loop until the bar has closed for good (closed and hidden, or
// destroyed), or until the application is asked to quit. The bar's close ends the program (EndProgram,
// shell/ProgramEnd.h): every window leaves the screen as the bar closes.
void RunMainBarLoop(QWidget* ABar);

// RunStartup as the program runs it: while it runs, SIGINT and SIGTERM end the program from the main
// loop (never from the signal handler) through AppExit(), with a log line that names the signal.
int RunStartupEndingOnSignals(const TStartupServices& AServices);

// The end of the program as the runtime's terminate, without a message: the program's one end
// (EndProgram), as the bar's close ends it. The windows leave the screen at once, the open window set
// is written as the bar's close writes it, then the main loop (and any modal loop inside it) ends;
// whoever owns the main bar then destroys it, so its destruction runs (bounds and settings kept,
// sessions ended), out of sight.
class TTerminateApp final : public IAppExit {
  public:
    void Terminate() override;
};

// The application object of the program: an exception that escapes an event handler is written as
// "ApplicationEvents|%s" under "Exception" and goes no further.
class TApplicationEx : public QApplication {
  public:
    TApplicationEx(int& AArgc, char** AArgv);
    bool notify(QObject* AReceiver, QEvent* AEvent) override;
    // What notify does around the delivery, for any delivery.
    static bool NotifyLogged(const std::function<bool()>& ADeliver);
};

}  // namespace varnok
