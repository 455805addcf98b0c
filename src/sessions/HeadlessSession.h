#pragma once
// The program's run without windows, until the shell's login window and main bar exist: it takes the
// saved id and password of the settings file, switches on the account-server and data-server
// sessions and logs in as the login window does (account server first, then the data server, done
// when the user's information has arrived), then does what the main bar's creation does for the
// sessions: the market-data session starts (stock list, MainMQ, the account server's primary data),
// the messenger's chat handling is installed and MessengerMQ goes on. The advertisement list is fed
// by the market-data session itself.
//
// Message boxes go to the log and standard error (THeadlessDialogs); the end of the program comes
// from the sessions (AppExit: the server's end of the program, a lasting loss of the data server,
// midnight, a change of date), from the server's kick-out (TMsgTerminateApp), from a failed login,
// or from SIGINT/SIGTERM (Run). Every few seconds a summary line goes to standard output and the log.
//
// Exit codes: 0 for every end on the servers', the clock's or the user's terms; 1 when the login
// fails or does not complete in time; 2 when the settings hold no saved id and password.
//
// Main thread only. One session per process: it works with the process-wide sessions.

#include <QTimer>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AppExit.h"
#include "foundation/CustomProtocols.h"
#include "foundation/EventBus.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MessageManager.h"

namespace varnok {

inline constexpr int kExitCodeOk = 0;
inline constexpr int kExitCodeLoginFailed = 1;
inline constexpr int kExitCodeNoSavedLogin = 2;

// The message boxes of a run without windows: each box becomes a line in the log (tag "Dialog" and
// the general log) and on standard error. A box that asks for an answer gets Yes when it offers Yes
// (the confirmation to end the other connection of the same user, on the account server and on the
// data server), else OK when it offers OK, else its default button. Self-closing boxes answer OK at
// once; a notice is one line when shown.
class THeadlessDialogs final : public IMessageDialogs {
  public:
    explicit THeadlessDialogs(std::ostream& AErr);
    int MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t AMilliseconds) override;
    int MessageDlg(const std::string& AMsg, TMsgDlgType ADlgType, const TMsgDlgButtons& AButtons,
                   int AHelpCtx, TMsgDlgBtn ADefaultButton) override;
    void ShowNotice(const std::string& AKey, const std::string& AMsg, const std::string& ACaption) override;
    // The answer a modal box with these buttons gets.
    static int AnswerFor(const TMsgDlgButtons& AButtons, TMsgDlgBtn ADefaultButton);

  private:
    void Show(const std::string& ALine);
    std::ostream& FErr;
};

struct THeadlessOptions {
    // The summary line's period.
    int SummaryIntervalMs = 5000;
    // From the start to the completed login; the run ends with exit code 1 afterwards. Nobody can
    // retype a password here, so this is far shorter than the login window's hour.
    int LoginTimeoutMs = 60000;
    // Between the logout and the end of the main loop, for the links' closing handshakes.
    int CloseGraceMs = 200;
    // Installs the messenger's handling of the chat publishes (InstallMessengerMsgSink of the
    // messenger layer, which this layer cannot reach); called once before MessengerMQ goes on.
    std::function<void()> InstallMessengerSink;
    // After the service login, before the session starts: frees the broker sessions other than the
    // current one (FreeOtherOpenApiCoresAtStartup of the broker layer, which this layer cannot reach).
    std::function<void()> FreeOtherBrokerSessions;
    // Where the summary lines and the messages for the user go; standard output and error when null.
    std::ostream* Out = nullptr;
    std::ostream* Err = nullptr;
};

enum class THeadlessState {
    hsIdle,        // not started
    hsConnecting,  // waiting for the account-server and data-server links
    hsLoggingIn,   // login posted, waiting for the account server, the data server, the user information
    hsRunning,     // logged in, the session started
    hsEnding,      // the end has been asked for; the links are closing
    hsEnded        // the main loop has been asked to end (or the start failed)
};

class THeadlessSession {
  public:
    explicit THeadlessSession(THeadlessOptions AOptions = {});
    ~THeadlessSession();
    THeadlessSession(const THeadlessSession&) = delete;
    THeadlessSession& operator=(const THeadlessSession&) = delete;

    // Reads the saved login; without one it writes why to standard error, sets exit code 2 and gives
    // false. Otherwise it installs the dialog and exit services, switches the sessions on and begins
    // the login; it returns at once, the main loop does the rest.
    bool Start();
    // Ends the run with AExitCode: the data-server logout when logged in, then every link off, then
    // the main loop that Run runs is asked to end (a session started without Run ends its links only:
    // whoever runs the loop then is not asked to quit). AReason goes to the log and standard error. A
    // second call does nothing.
    void End(int AExitCode, const std::string& AReason);

    // The whole program: Start, SIGINT and SIGTERM handling (a second signal ends the process at
    // once), the main loop, and the final summary line. Gives the exit code.
    int Run();

    THeadlessState State() const { return FState; }
    int ExitCode() const { return FExitCode; }
    const std::string& EndReason() const { return FEndReason; }

    // What arrived so far: the stocks held, the ticks, the change messages by data id.
    int StockCount() const;
    int64_t TickCount() const { return FTicks; }
    const std::map<int, int64_t>& ChangeCounts() const { return FChanges; }
    int64_t ChangeCount(int ADataId) const;
    // "stocks=300 ticks=1234 changes={22:4 90:2} links=data,account,MainMQ,MessengerMQ".
    std::string SummaryText() const;
    void WriteSummary();

  private:
    class TExit;

    std::ostream& Out() const;
    std::ostream& Err() const;
    void Note(const std::string& AText);
    void SubscribeEvents();
    void TryPostLogin();
    void PostLogin(bool AForceLogin);
    void OnLoginResp(const TLoginResp& AResp);
    void OnUserInfoSuccess();
    void StartMainSession();
    void CloseLinks();
    void LoginFailed(const std::string& AText);

    THeadlessOptions FOptions;
    THeadlessState FState = THeadlessState::hsIdle;
    int FExitCode = kExitCodeOk;
    std::string FEndReason;
    TLoginReq FLoginReq;
    bool FDataLoginSent = false;
    bool FLoggedIn = false;
    bool FServicesInstalled = false;
    bool FRunningLoop = false;  // Run's main loop runs
    int64_t FTicks = 0;
    std::map<int, int64_t> FChanges;

    std::unique_ptr<THeadlessDialogs> FDialogs;
    std::unique_ptr<TExit> FExit;
    QTimer FConnectTimer;
    QTimer FLoginTimer;
    QTimer FSummaryTimer;
    std::vector<TMessageSubscription> FSubscriptions;
    std::vector<TEventSubscription> FHubSubscriptions;
    // Settles the queued steps of the end once the session has gone.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace varnok
