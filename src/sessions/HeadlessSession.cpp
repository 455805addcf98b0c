/*
 * Carries a run without windows from the saved login to the exit code, as a state machine that
 * timers, bus events and queued calls advance on the main loop. Start checks the settings,
 * installs the services and subscriptions and switches both links on; a poll then posts the login
 * once both are up. The account server's answer triggers the data-server login, and the arriving
 * user information starts the sessions. Handlers test FState together with FDataLoginSent and
 * FLoggedIn, so late or repeated events fall through. Once the run has begun, every end goes
 * through End, which closes the links in later loop turns and keeps the first exit code.
 */
#include "sessions/HeadlessSession.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "datastore/DataItems.h"
#include "datastore/StockItems.h"
#include "foundation/Core.h"
#include "foundation/CustomItems.h"
#include "foundation/Events.h"
#include "foundation/LogExcerpt.h"
#include "foundation/MqttMessages.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/QuitSignals.h"
#include "sessions/ClientCore.h"
#include "sessions/DataDispatch.h"
#include "sessions/JOClientCore.h"
#include "sessions/JOProtocols.h"
#include "sessions/MQTTClient.h"
#include "sessions/MessengerMQTTClient.h"
#include "sessions/ProtoClient.h"

namespace varnok {

namespace {

constexpr const char* kLogTag = "Headless";
// The links are polled rather than awaited, so the login goes out at most about a tenth of a
// second after the second link comes up.
constexpr int kConnectPollMs = 100;

// Texts of the login window, shown here on standard error instead of its message line.
constexpr const char* kLoginOk = "정상적으로 로그인하였습니다.";
constexpr const char* kAlreadyLoggedIn = "이미 로그인 중입니다.";
// Put as a Yes/No box in OnLoginResp; THeadlessDialogs answers Yes, which leads to a second,
// forced login.
constexpr const char* kConfirmForceLogin = "이미 접속중입니다. 기존 접속을 해제하시겠습니까?";
constexpr const char* kLoginFailed = "로그인 실패하였습니다.";
constexpr const char* kInvalidUserId = "로그인 실패하였습니다.\r\n가입되지 않은 아이디입니다.";
constexpr const char* kInvalidUserPw = "로그인 실패하였습니다.\r\n비밀번호가 맞지 않습니다.";
constexpr const char* kNotApproved = "로그인 실패하였습니다.\r\n가입 승인 진행 중입니다.";
constexpr const char* kServerProblem =
    "서버 문제로 로그인이 되지 않았습니다.\r\n잠시 후 로그인해주시기 바랍니다.";

// A text on one line: the boxes' line breaks become blanks.
std::string OneLine(std::string AText) {
    // The pair must be replaced before its halves: "a\r\nb" becomes "a b", whereas "\n" first
    // would leave two blanks. The search goes on from the replaced position, which now holds a
    // blank, so it cannot find the same break again.
    for (const char* br : {"\r\n", "\n", "\r"})
        for (size_t at = AText.find(br); at != std::string::npos; at = AText.find(br, at))
            AText.replace(at, std::char_traits<char>::length(br), " ");
    return AText;
}

// Only a label for the log and terminal line; a type without a case of its own is shown as
// "custom".
const char* DlgTypeName(TMsgDlgType AType) {
    switch (AType) {
        case TMsgDlgType::mtWarning:
            return "warning";
        case TMsgDlgType::mtError:
            return "error";
        case TMsgDlgType::mtInformation:
            return "information";
        case TMsgDlgType::mtConfirmation:
            return "confirmation";
        default:
            return "custom";
    }
}

// The "to all" variants fold into plain Yes and No, so a caller that compares with mrYes or mrNo
// needs no extra cases. A button not listed here gives mrNone.
int ResultOf(TMsgDlgBtn AButton) {
    switch (AButton) {
        case TMsgDlgBtn::mbYes:
        case TMsgDlgBtn::mbYesToAll:
        case TMsgDlgBtn::mbAll:
            return mrYes;
        case TMsgDlgBtn::mbNo:
        case TMsgDlgBtn::mbNoToAll:
            return mrNo;
        case TMsgDlgBtn::mbOK:
            return mrOk;
        case TMsgDlgBtn::mbCancel:
            return mrCancel;
        case TMsgDlgBtn::mbAbort:
            return mrAbort;
        case TMsgDlgBtn::mbRetry:
            return mrRetry;
        case TMsgDlgBtn::mbIgnore:
            return mrIgnore;
        case TMsgDlgBtn::mbClose:
            return mrClose;
        default:
            return mrNone;
    }
}

}  // namespace

// ---- the message boxes ----

THeadlessDialogs::THeadlessDialogs(std::ostream& AErr) : FErr(AErr) {}

// Every kind of box ends here, so the log and standard error carry the same text. The callers put
// their messages through OneLine first, which keeps one box on one line.
void THeadlessDialogs::Show(const std::string& ALine) {
    MyDebug().DebugOutput("MessageDlg|%s", {ALine}, false, true, {"Dialog", ""});
    FErr << "varnok: box: " << ALine << std::endl;
}

// Does not wait for AMilliseconds; the duration is only reported. Caption "A" with message
// "b\r\nc" and 3000 gives "A|b c|3000ms|answer=OK".
int THeadlessDialogs::MessageDlg(const std::string& AMsg, const std::string& ACaption,
                                 uint32_t AMilliseconds) {
    Show(Format("%s|%s|%dms|answer=OK",
                {OneLine(ACaption), OneLine(AMsg), static_cast<int64_t>(AMilliseconds)}));
    return mrOk;
}

// The help context plays no part. Answers besides Yes, OK and No are written as "other", but the
// caller still gets the exact result, such as mrCancel.
int THeadlessDialogs::MessageDlg(const std::string& AMsg, TMsgDlgType ADlgType,
                                 const TMsgDlgButtons& AButtons, int, TMsgDlgBtn ADefaultButton) {
    const int answer = AnswerFor(AButtons, ADefaultButton);
    const char* answerName = answer == mrYes  ? "Yes"
                             : answer == mrOk ? "OK"
                             : answer == mrNo ? "No"
                                              : "other";
    Show(Format("%s|%s|answer=%s", {DlgTypeName(ADlgType), OneLine(AMsg), answerName}));
    return answer;
}

void THeadlessDialogs::ShowNotice(const std::string&, const std::string& AMsg, const std::string& ACaption) {
    Show(Format("%s|%s|notice", {OneLine(ACaption), OneLine(AMsg)}));
}

// What is offered outranks the default: {mbYes, mbNo} with default mbNo gives mrYes, while
// {mbRetry, mbCancel} with default mbCancel gives mrCancel. The default is not looked up among the
// buttons, so it is answered even when it is not offered.
int THeadlessDialogs::AnswerFor(const TMsgDlgButtons& AButtons, TMsgDlgBtn ADefaultButton) {
    const auto offers = [&](TMsgDlgBtn AButton) {
        return std::find(AButtons.begin(), AButtons.end(), AButton) != AButtons.end();
    };
    if (offers(TMsgDlgBtn::mbYes)) return mrYes;
    if (offers(TMsgDlgBtn::mbOK)) return mrOk;
    return ResultOf(ADefaultButton);
}

// ---- the end of the program ----

// What the sessions ask for when they end the program; the reason is theirs (the server's end of the
// program, a lasting loss of the data server, midnight, a change of date) and is in their log lines.
class THeadlessSession::TExit final : public IAppExit {
  public:
    explicit TExit(THeadlessSession& ASession) : FSession(ASession) {}
    // Returns before any link is closed, since End queues that for a later loop turn; a session
    // may therefore call this from inside its own handler.
    void Terminate() override { FSession.End(kExitCodeOk, "the session ends the program"); }

  private:
    // A plain reference is enough: the session owns this object through FExit and so outlives it.
    THeadlessSession& FSession;
};

// ---- life ----

THeadlessSession::THeadlessSession(THeadlessOptions AOptions) : FOptions(std::move(AOptions)) {
    // Err() reads FOptions, which the initializer list has already filled. The dialogs keep a
    // reference to that stream, so a stream given in the options must live as long as the session.
    FDialogs = std::make_unique<THeadlessDialogs>(Err());
    FExit = std::make_unique<TExit>(*this);
    FConnectTimer.setInterval(kConnectPollMs);
    QObject::connect(&FConnectTimer, &QTimer::timeout,
                     [this] { RunLogged("THeadlessSession.TryPostLogin", [this] { TryPostLogin(); }); });
    // One deadline covers both the wait for the links and the login itself. It runs from Start
    // until OnUserInfoSuccess stops it, and a forced second login does not restart it.
    FLoginTimer.setSingleShot(true);
    QObject::connect(&FLoginTimer, &QTimer::timeout, [this] {
        LoginFailed(Format("the login did not complete within %d s", {FOptions.LoginTimeoutMs / 1000}));
    });
    // The floor of 100 ms matters because a QTimer with interval 0 fires on every turn of the
    // loop, which would flood the terminal and the log.
    FSummaryTimer.setInterval(std::max(100, FOptions.SummaryIntervalMs));
    QObject::connect(&FSummaryTimer, &QTimer::timeout,
                     [this] { RunLogged("THeadlessSession.WriteSummary", [this] { WriteSummary(); }); });
}

// FAlive is cleared first so that steps still queued on the loop find the session gone and do
// nothing. The destructor sends no logout and closes no link; that is the work of End.
THeadlessSession::~THeadlessSession() {
    *FAlive = false;
    FConnectTimer.stop();
    FLoginTimer.stop();
    FSummaryTimer.stop();
    FHubSubscriptions.clear();
    FSubscriptions.clear();
    // The services are process-wide, so each is withdrawn only while it is still this session's
    // own; one installed by somebody else in the meantime stays.
    if (FServicesInstalled) {
        if (MyMessageDlg() == FDialogs.get()) SetMyMessageDlg(nullptr);
        if (&AppExit() == FExit.get()) SetAppExit(nullptr);
    }
}

// The stream is borrowed from the options, never owned.
std::ostream& THeadlessSession::Out() const {
    return FOptions.Out ? *FOptions.Out : std::cout;
}

std::ostream& THeadlessSession::Err() const {
    return FOptions.Err ? *FOptions.Err : std::cerr;
}

// For progress and reasons; the periodic counts go through WriteSummary to the other stream.
void THeadlessSession::Note(const std::string& AText) {
    MyDebug().DebugOutput("Headless|%s", {AText}, false, true, {kLogTag, ""});
    Err() << "varnok: " << AText << std::endl;
}

bool THeadlessSession::Start() {
    // A repeated call changes nothing: it gives true while the run is under way and false once it
    // has ended. A session that ended before it was started cannot be started either.
    if (FState != THeadlessState::hsIdle) return FState != THeadlessState::hsEnded;
    TMySettings& settings = MySettings();
    // A settings file that could not be read is said first: what follows depends on it.
    const std::string settingsProblem = settings.LoadProblem();
    if (!settingsProblem.empty()) Err() << "varnok: " << settingsProblem << "." << std::endl;
    // All three are required: a stored id and password do not count while the saving flag is off.
    if (!settings.AutoSaveUserInfo() || settings.VuzizuUserId().empty() || settings.VuzizuUserPwd().empty()) {
        FExitCode = kExitCodeNoSavedLogin;
        FEndReason = "no saved login";
        // Goes straight to the ended state without End: nothing has been installed, subscribed or
        // switched on yet, so there is nothing to undo.
        FState = THeadlessState::hsEnded;
        if (settings.Source() == TSettingsSource::ssDefaults)
            Err() << "varnok: no saved login, since the settings file could not be read: repair or remove "
                  << settings.FileName()
                  << " (bash scripts/run.sh writes a new one for the local server stack)." << std::endl;
        else
            Err() << "varnok: no saved login in "
                  << (settings.Source() == TSettingsSource::ssBackup ? settings.BackupFileName()
                                                                     : settings.FileName())
                  << ": it needs \"VuzizuUserId\", \"VuzizuUserPwd\" and \"AutoSaveUserInfo\": true "
                     "(bash scripts/run.sh writes them for the local server stack)."
                  << std::endl;
        MyDebug().DebugOutput("Headless|no saved login|%s", {settings.FileName()}, false, true,
                              {kLogTag, ""});
        return false;
    }

    // Services and subscriptions come before the sessions are switched on, so that a box, an end
    // request or an event raised early already finds its receiver.
    SetMyMessageDlg(FDialogs.get());
    SetAppExit(FExit.get());
    // Tells the destructor that there may be services to withdraw; after a start without a saved
    // login it stays false.
    FServicesInstalled = true;
    SubscribeEvents();

    Note(Format("start|settings=%s|user=%s|account server=%s|data server=%s|broker=%s",
                {settings.FileName(), TextExcerpt(settings.VuzizuUserId()),
                 TextExcerpt(settings.AccountServer().Text()), TextExcerpt(settings.DataServer().Text()),
                 TextExcerpt(settings.MessageBroker().Text())}));
    // As the login window's creation: the account server first, then the data server.
    JOClientCore().SetActive(true);
    ClientCore().SetActive(true);
    FState = THeadlessState::hsConnecting;
    // A limit of zero or below becomes 1 ms, so such a run fails almost at once instead of having
    // no limit.
    FLoginTimer.start(std::max(1, FOptions.LoginTimeoutMs));
    FConnectTimer.start();
    return true;
}

// The returned handles are kept in the two vectors until the destructor clears them, so the
// captured this stays valid for as long as the handlers are subscribed.
void THeadlessSession::SubscribeEvents() {
    TEventBusExHub& hub = EventBusEx();
    FHubSubscriptions.push_back(hub.Subscribe<TEventBusEx<TLoginResp>, THeadlessSession>(
        this, [this](const TEventBusEx<TLoginResp>& AEvent) {
            RunLogged("THeadlessSession.OnLoginResp", [&] { OnLoginResp(AEvent.Data()); });
        }));
    FHubSubscriptions.push_back(hub.Subscribe<TEventBusEx<TSelectUserInfoResp>, THeadlessSession>(
        this, [this](const TEventBusEx<TSelectUserInfoResp>& AEvent) {
            // User information counts only once the account server has accepted and the
            // data-server login has been sent; anything earlier is ignored.
            if (FState != THeadlessState::hsLoggingIn || !FDataLoginSent) return;
            if (!AEvent.Data().IsSelectUserInfoSuccess()) return;
            // The login window closes now; what follows its modal run comes on the next turn.
            std::weak_ptr<bool> alive = FAlive;
            // The session may be destroyed before the next turn, hence the weak pointer. The run
            // may also have begun to end by then, which OnUserInfoSuccess checks again by the
            // state.
            QTimer::singleShot(0, [this, alive] {
                if (const auto a = alive.lock(); a && *a)
                    RunLogged("THeadlessSession.OnUserInfoSuccess", [this] { OnUserInfoSuccess(); });
            });
        }));

    // Being logged out by another device is a regular end, so the exit code is 0 and not the login
    // failure's 1.
    FSubscriptions.push_back(Subscribe<TMsgTerminateApp>([this](const void*, const TMsgTerminateApp&) {
        RunLogged("THeadlessSession.OnTerminateApp",
                  [this] { End(kExitCodeOk, "the data server reports a login on another device"); });
    }));
    // The first change of a list creates its entry at 0 and raises it to 1, so the map holds only
    // lists that have changed at least once.
    FSubscriptions.push_back(Subscribe<TMsgCustomItemChange>(
        [this](const void*, const TMsgCustomItemChange& AMsg) { ++FChanges[AMsg.DataId]; }));
    FSubscriptions.push_back(
        Subscribe<TMsgCheDataRemote>([this](const void*, const TMsgCheDataRemote&) { ++FTicks; }));
    FSubscriptions.push_back(
        Subscribe<TMsgStockItemsReceived>([this](const void*, const TMsgStockItemsReceived&) {
            RunLogged("THeadlessSession.OnStockItemsReceived",
                      [this] { Note(Format("stock list received|%d stocks", {StockCount()})); });
        }));
    FSubscriptions.push_back(Subscribe<TMsgPcAdItemsLoaded>([this](const void*, const TMsgPcAdItemsLoaded&) {
        RunLogged("THeadlessSession.OnPcAdItemsLoaded",
                  [this] { Note(Format("advertisement list|%d entries", {PcAdItems().Count()})); });
    }));
    FSubscriptions.push_back(
        Subscribe<TMsgPubSubClientConnected>([this](const void*, const TMsgPubSubClientConnected&) {
            RunLogged("THeadlessSession.OnPubSubConnected", [this] { Note("MainMQ connected"); });
        }));
    FSubscriptions.push_back(
        Subscribe<TMsgPubSubClientDisconnected>([this](const void*, const TMsgPubSubClientDisconnected&) {
            RunLogged("THeadlessSession.OnPubSubDisconnected", [this] { Note("MainMQ disconnected"); });
        }));
}

// ---- the login ----

void THeadlessSession::TryPostLogin() {
    // A tick that finds another state has nothing left to do and switches the poll off.
    if (FState != THeadlessState::hsConnecting) {
        FConnectTimer.stop();
        return;
    }
    // Nothing is queued for a link that is down: the login waits until both are up.
    if (!JOClientCore().IsConnected() || !ProtoClient().IsLinkConnected()) return;
    // Stopped before posting, so that the poll cannot post a second login.
    FConnectTimer.stop();
    PostLogin(false);

    // As the login button does after posting: the saved values are stored again.
    TMySettings& settings = MySettings();
    // Must follow PostLogin, which fills FLoginReq; the stored values are thus the ones actually
    // sent.
    settings.SetVuzizuUserId(FLoginReq.UserId);
    settings.SetVuzizuUserPwd(FLoginReq.UserPwd);
    settings.SetAutoSaveUserInfo(true);
    settings.SaveToFile();
}

// Serves the first attempt and the forced one that OnLoginResp asks for. The state is set and
// FDataLoginSent cleared before the request is posted, because OnLoginResp drops an answer that
// arrives under any other combination.
void THeadlessSession::PostLogin(bool AForceLogin) {
    const TMySettings& settings = MySettings();
    FLoginReq = TLoginReq::Create(settings.VuzizuUserId(), settings.VuzizuUserPwd(), AForceLogin,
                                  TOpenApiType::oatNone);
    FState = THeadlessState::hsLoggingIn;
    FDataLoginSent = false;
    Note(Format("login|account server|user=%s|force=%s",
                {TextExcerpt(FLoginReq.UserId), AForceLogin ? "yes" : "no"}));
    EventBusEx().Post(this, FLoginReq);
}

void THeadlessSession::OnLoginResp(const TLoginResp& AResp) {
    // Once the data-server login is on its way, further answers of the account server are ignored,
    // so a duplicate cannot send it twice.
    if (FState != THeadlessState::hsLoggingIn || FDataLoginSent) return;
    if (AResp.IsLoginSuccess()) {
        // Success alone is not enough: an accepted login with a nonzero LoginResultExt goes no
        // further and ends the run with exit code 1.
        if (AResp.LoginResultExt != 0) {
            // The window stays as it is and waits for the user, who is not there.
            LoginFailed(Format("the account server accepted the login with LoginResultExt=%d",
                               {AResp.LoginResultExt}));
            return;
        }
        Note(Format("login|account server accepted|user=%s|data server next", {TextExcerpt(AResp.UserId)}));
        FDataLoginSent = true;
        // The id is the one the account server returned, the password the one from the posted
        // request.
        ClientCore().SendLoginReq(AResp.UserId, FLoginReq.UserPwd, false);
        return;
    }
    if (AResp.IsAlreadyExists()) {
        Note(kAlreadyLoggedIn);
        // Asked through the installed service, not FDialogs directly, so a replaced service
        // decides. Without a service, or with an answer other than Yes, the login counts as
        // failed.
        IMessageDialogs* dialogs = MyMessageDlg();
        if (dialogs &&
            dialogs->MessageDlg(kConfirmForceLogin, TMsgDlgType::mtConfirmation,
                                {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, TMsgDlgBtn::mbYes) == mrYes)
            PostLogin(true);
        else
            LoginFailed(kAlreadyLoggedIn);
        return;
    }
    // Results with a text of their own end the run here; the others fall through to the general
    // message below.
    switch (AResp.LoginResult) {
        case TLoginResult::lrInvalidUserid:
            LoginFailed(kInvalidUserId);
            return;
        case TLoginResult::lrInvalidUserPw:
            LoginFailed(kInvalidUserPw);
            return;
        case TLoginResult::lrNotApprove:
            LoginFailed(kNotApproved);
            return;
        default:
            break;
    }
    // The box comes in addition to the failure: its line is written first, then LoginFailed ends
    // the run.
    if (AResp.LoginResultExt == 1)
        if (IMessageDialogs* dialogs = MyMessageDlg())
            dialogs->MessageDlg(kServerProblem, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0,
                                TMsgDlgBtn::mbOK);
    // Both numbers are included because the general text alone does not tell which result the
    // server gave.
    LoginFailed(Format("%s (LoginResult=%d, LoginResultExt=%d)",
                       {kLoginFailed, static_cast<int>(AResp.LoginResult), AResp.LoginResultExt}));
}

void THeadlessSession::OnUserInfoSuccess() {
    // Several user-information answers may have queued this call; FLoggedIn lets only the first
    // one start the session. It also tells End to send a logout and CloseLinks to switch the
    // messenger off.
    if (FState != THeadlessState::hsLoggingIn || FLoggedIn) return;
    FLoggedIn = true;
    // The deadline applies to the login only; left running, it would end a healthy session later
    // on.
    FLoginTimer.stop();
    Note(Format("%s|user=%s", {kLoginOk, TextExcerpt(ClientCore().UserId())}));
    JOClientCore().SendLoginInfoSavePC();
    ClientCore().StartSession();
    if (FOptions.FreeOtherBrokerSessions)
        RunLogged("THeadlessSession.FreeOtherBrokerSessions", [this] { FOptions.FreeOtherBrokerSessions(); });
    StartMainSession();
}

// What the main bar's creation does for the sessions.
void THeadlessSession::StartMainSession() {
    ClientCore().SetActive(true);
    // Installed before the messenger client goes on, so that no chat publish arrives ahead of its
    // handling.
    if (FOptions.InstallMessengerSink) FOptions.InstallMessengerSink();
    MessengerMQTTClient().SetActive(true);
    FState = THeadlessState::hsRunning;
    // The first summary line comes one full interval later, 5 s with the default options.
    FSummaryTimer.start();
    Note("session started|stock list requested|MainMQ and MessengerMQ on");
}

void THeadlessSession::LoginFailed(const std::string& AText) {
    // Several login texts hold a CR LF; flattening them keeps the end reason on one line in the
    // log and in EndReason.
    End(kExitCodeLoginFailed, "login failed: " + OneLine(AText));
}

// ---- the end ----

void THeadlessSession::End(int AExitCode, const std::string& AReason) {
    // The first end wins: if the login times out and SIGTERM follows while the links close, the
    // exit code stays 1 and the reason stays the time-out.
    if (FState == THeadlessState::hsEnding || FState == THeadlessState::hsEnded) return;
    const bool started = FState != THeadlessState::hsIdle;
    FExitCode = AExitCode;
    FEndReason = AReason;
    FState = THeadlessState::hsEnding;
    FConnectTimer.stop();
    FLoginTimer.stop();
    FSummaryTimer.stop();
    Note(Format("end|%s|exit code %d", {AReason, AExitCode}));
    // Before Start there are no links to close and no loop steps to wait for. A later Start then
    // gives false, and Run returns the code set here.
    if (!started) {
        FState = THeadlessState::hsEnded;
        return;
    }
    // As the main bar's destruction: the logout first, the links off after the current message.
    if (FLoggedIn && ProtoClient().IsLinkConnected()) ProtoClient().SendLogout(ClientCore().UserId());
    // The queued steps hold only a weak pointer, so they neither keep the flag alive nor touch a
    // session destroyed in between.
    std::weak_ptr<bool> alive = FAlive;
    QTimer::singleShot(0, [this, alive] {
        if (const auto a = alive.lock(); !a || !*a) return;
        RunLogged("THeadlessSession.CloseLinks", [this] { CloseLinks(); });
        // The grace period begins after the links are switched off, not when End is called; a
        // negative option counts as 0. The state turns to ended only when it is over.
        QTimer::singleShot(std::max(0, FOptions.CloseGraceMs), [this, alive] {
            if (const auto a = alive.lock(); !a || !*a) return;
            FState = THeadlessState::hsEnded;
            // Asked outside that loop, the quit would stay with the thread and end at once the next
            // loop anybody runs in it (a modal window's among them).
            if (FRunningLoop) QCoreApplication::exit(FExitCode);
        });
    });
}

void THeadlessSession::CloseLinks() {
    // The messenger client is switched on only after a completed login, so a run that failed
    // earlier leaves it alone.
    if (FLoggedIn) MessengerMQTTClient().SetActive(false);
    ClientCore().SetActive(false);
    JOClientCore().SetActive(false);
}

int THeadlessSession::Run() {
    // Set up before Start, so that a signal during the start already ends the run in order.
    TQuitSignals quitSignals([this](int ASignal) {
        End(kExitCodeOk, ASignal == SIGINT ? "SIGINT" : ASignal == SIGTERM ? "SIGTERM" : "a signal");
    });
    if (!Start()) return FExitCode;
    // An end asked for during Start leaves the state at hsEnding, and its queued steps still need
    // the loop to run; only a finished end may skip it.
    if (FState != THeadlessState::hsEnded) {
        // Lets the last step of End call exit, which is meant for this loop alone.
        FRunningLoop = true;
        QCoreApplication::exec();
        FRunningLoop = false;
    }
    // Written after the loop so that the last line holds the final counts. A start that failed
    // returns earlier and writes no summary.
    WriteSummary();
    return FExitCode;
}

// ---- the summary ----

int THeadlessSession::StockCount() const {
    return StockItems().Count();
}

int64_t THeadlessSession::ChangeCount(int ADataId) const {
    // Looked up with find, since indexing would insert an entry with count 0 and the list would
    // then appear in the summary.
    const auto it = FChanges.find(ADataId);
    return it == FChanges.end() ? 0 : it->second;
}

// Two changed lists give "stocks=300 ticks=1234 changes={A:4, B:2} data=on account=on MainMQ=on
// MessengerMQ=off", with the lists' names for A and B and in order of data id. Before the first
// change the braces are empty.
std::string THeadlessSession::SummaryText() const {
    std::ostringstream text;
    text << "stocks=" << StockCount() << " ticks=" << FTicks << " changes={";
    bool first = true;
    // By the lists' names: a data id means nothing to the one reading the terminal.
    for (const auto& [dataId, count] : FChanges) {
        text << (first ? "" : ", ") << DataIdName(dataId) << ":" << count;
        first = false;
    }
    const auto onOff = [](bool AOn) { return AOn ? "on" : "off"; };
    // MessengerMQ reads "off" until the login is complete, and its client is not even asked before
    // then.
    text << "} data=" << onOff(ProtoClient().IsLinkConnected())
         << " account=" << onOff(JOClientCore().IsConnected())
         << " MainMQ=" << onOff(MQTTClient().IsConnected())
         << " MessengerMQ=" << onOff(FLoggedIn && MessengerMQTTClient().IsConnected());
    return text.str();
}

void THeadlessSession::WriteSummary() {
    const TDateTimeParts now = DecodeDateTime(Now());
    // A time such as "09:05:07" takes 9 bytes with its terminator; snprintf cuts off anything that
    // would pass the buffer.
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", now.Hour, now.Minute, now.Second);
    const std::string line = std::string(clock) + " " + SummaryText();
    MyDebug().DebugOutput("Headless|summary|%s", {line}, false, true, {kLogTag, ""});
    Out() << line << std::endl;
}

}  // namespace varnok
