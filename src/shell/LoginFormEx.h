#pragma once
// The login window: the service id and password, the login on the account server and then on the
// data server, done when the user's information has arrived: the window ends its modal run with OK and
// stays on the screen, saying that the program starts, until the start-up has the main bar on the
// screen and finishes it. Any other end (the user's close, the one-hour time-out) ends the program.
// Its creation switches on
// the account-server and data-server connections, which stay on for the whole run. The left part
// shows the maker's partner page in a browser panel (a placeholder unless the program installs a
// browser maker).

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "foundation/CustomProtocols.h"
#include "foundation/EventBus.h"
#include "foundation/InstalledHook.h"

class QCheckBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnok {

inline constexpr int kLoginDeferMs = 5000;
inline constexpr int kLoginTerminateMs = 3600000;
// How long a login waits for its server's link before the window says that the server cannot be
// reached (the login still goes once the link is up): the time the login button stays greyed.
inline constexpr int kLoginConnectWaitMs = kLoginDeferMs;
// The partner page's browser is made this long after the window's first paint: the first browser of a
// run starts the browser engine, which holds the main thread for seconds on a busy machine, and a key
// pressed as the window maps is taken first.
inline constexpr int kLoginBrowserDelayMs = 1000;

// What the window calls outside itself; tests record these.
struct TLoginFormServices {
    std::function<void()> ActivateAccountServer;  // the account-server client on
    std::function<void()> ActivateDataServer;     // the market-data session on
    // The data-server login after the account server accepted the user.
    std::function<void(const std::string& AUserId, const std::string& AUserPwd)> SendDataServerLogin;
    // Opens an address in the default browser.
    std::function<void(const std::string& AUrl)> OpenUrl;
    // Whether the links the two logins go on are up; a login made while its link is down waits for it
    // (the sessions send it once the link is up) and the window says so. Unset: taken as up.
    std::function<bool()> IsAccountServerConnected;
    std::function<bool()> IsDataServerConnected;
    // Whether the sessions still carry the window's login towards its answer (a login, or the user's
    // information after the data server's login, that waits for its link or went and is unanswered).
    // While they do, a press sends nothing and the window says it waits for the answer. Unset: taken
    // as carried until the window has heard the answer.
    std::function<bool()> IsLoginUnanswered;
};
// The program's: JOClientCore, ClientCore, ShellOpen.
TLoginFormServices DefaultLoginFormServices();

// Makes the browser panel's widget showing AUrl (navigated at once); the program installs one over
// QtWebEngine, without context menus and script dialogs. Without one the panel is a placeholder.
using TLoginBrowserMaker = std::function<QWidget*(QWidget* AParent, const QString& AUrl)>;
// Without the program's browser the login window shows its pages in none.
struct TNoLoginBrowser {
    static constexpr char kHookName[] = "login browser maker";
    QWidget* operator()(QWidget*, const QString&) const { return nullptr; }
};
using TLoginBrowserHook = THook<TLoginBrowserMaker, TNoLoginBrowser>;
void SetLoginBrowserMaker(TLoginBrowserMaker AMaker);

class TLoginFormEx final : public QDialog {
  public:
    explicit TLoginFormEx(TLoginFormServices AServices = DefaultLoginFormServices());
    ~TLoginFormEx() override;

    QLineEdit* IdBox() const { return FIdBox; }
    QLineEdit* PwdBox() const { return FPwdBox; }
    QCheckBox* SaveBox() const { return FSaveBox; }
    QPushButton* LoginButton() const { return FLoginButton; }
    QLabel* MessageLine() const { return FMessageLine; }
    QWidget* BrowserPanel() const { return FBrowserPanel; }
    QAction* LoginAction() { return &FLoginAction; }
    QTimer& DeferTimer() { return FDeferTimer; }
    // Runs while a login waits for its link; when it fires with the link still down the window says
    // that the server cannot be reached.
    QTimer& ConnectWaitTimer() { return FConnectWaitTimer; }
    QTimer& TerminateTimer() { return FTerminateTimer; }
    // The message line's text as set (line breaks "\r\n").
    const std::string& MessageText() const { return FMessageText; }
    bool MessageIsError() const { return FMessageIsError; }

    void OnLoginResp(const TLoginResp& AResp);
    void OnSelectUserInfo(bool ASuccess);
    void OnDisplayLog(const std::string& AText, bool AIsError);

    // Shows the window application-modal and runs until the user has logged in (mrOk; the window stays
    // shown) or the window has closed (mrCancel).
    int Run();
    // The user's information has arrived: the window waits only for Finish.
    bool LoggedIn() const { return FLoggedIn; }
    // Closes the window of a login once the program's main window is on the screen.
    void Finish();

  protected:
    void showEvent(QShowEvent* AEvent) override;
    bool event(QEvent* AEvent) override;

  private:
    void BuildControls();
    void LoginByUserId();
    void PostLogin(const TLoginReq& AReq);
    void SetMessage(const std::string& AText, bool AIsError);
    // Which server's login the window waits for: none, the account server's, the data server's.
    enum class TLoginWait { lwNone, lwAccountServer, lwDataServer };
    // The login now waits for ALink's answer; while that link is down the window says it connects.
    void WaitForLogin(TLoginWait ALink);
    bool LinkUp(TLoginWait ALink) const;
    // A login of the window's is still on its way to its answer.
    bool LoginUnanswered() const;
    void ConnectWaitTimedOut();
    // Makes the partner page's browser, unless a login waits for its answer (then once it is answered
    // and has not logged in: a login that succeeds closes the window without it).
    void MakeBrowserWhenFree();
    void MakeBrowser();

    TLoginFormServices FServices;
    QWidget* FBrowserPanel = nullptr;
    QWidget* FBrowser = nullptr;
    QLabel* FLogo = nullptr;
    QLineEdit* FIdBox = nullptr;
    QLineEdit* FPwdBox = nullptr;
    QCheckBox* FSaveBox = nullptr;
    QPushButton* FLoginButton = nullptr;
    QPushButton* FSignUpButton = nullptr;
    QLabel* FPhoneLabel = nullptr;
    QLabel* FMessageLine = nullptr;
    QAction FLoginAction;
    QTimer FDeferTimer;
    QTimer FConnectWaitTimer;
    QTimer FTerminateTimer;
    QTimer FBrowserTimer;
    bool FPainted = false;
    TLoginWait FLoginWait = TLoginWait::lwNone;
    QEventLoop* FRunLoop = nullptr;  // Run's, while it runs
    bool FLoggedIn = false;
    TLoginReq FLastReq;
    std::string FMessageText;
    bool FMessageIsError = false;
    std::vector<TEventSubscription> FSubscriptions;
};

// The window of the current context, made (without owner) on first use; null after it has closed.
TLoginFormEx* LoginFormEx();
// Runs the login window modally; mrOk when the user has logged in (the window still on the screen until
// FinishLoginForm), else mrCancel.
int RunLoginForm();
// Closes the window that a login left on the screen, if any.
void FinishLoginForm();

}  // namespace varnok
