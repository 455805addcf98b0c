/*
 * Shows the login window and takes a login through its stages: the account server's login, the
 * data server's login, then the user info. The button triggers FLoginAction, whose request
 * PostLogin puts on the event bus; the answers come back as events that move the login on or show
 * why it failed. FLoginWait holds the link the login is waiting on and steers the messages,
 * repeated presses and the moment the browser is made. RunLoginForm leaves a logged-in window on
 * the screen, and FinishLoginForm must be called later to close it.
 */
#include "shell/LoginFormEx.h"

#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "broker/OpenApiCoreTypes.h"
#include "foundation/Events.h"
#include "foundation/Format.h"
#include "foundation/LogExcerpt.h"
#include "foundation/MakerSite.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/OpenApiEvents.h"
#include "foundation/Utils.h"
#include "sessions/ClientCore.h"
#include "sessions/JOClientCore.h"
#include "sessions/JOProtocols.h"
#include "sessions/ProtoClient.h"
#include "shell/ProdDM.h"
#include "shell/Startup.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"

namespace varnok {

namespace {

// Of the form's fixed width of 830 the browser panel takes 450, which leaves 380 for the right
// side and 380 - 2 * 36 = 308 for what stands inside its margins.
constexpr int kBrowserWidth = 450;
constexpr int kFormMargin = 36;
constexpr int kLogoHeight = 90;

constexpr char kEnterId[] = "아이디를 입력하십시오.";
constexpr char kEnterPwd[] = "비밀번호를 입력하십시오.";
constexpr char kLoginOk[] = "정상적으로 로그인하였습니다.";
constexpr char kStarting[] = "프로그램을 시작하는 중입니다.";
constexpr char kAlreadyLoggedIn[] = "이미 로그인 중입니다.";
constexpr char kConfirmForceLogin[] = "이미 접속중입니다. 기존 접속을 해제하시겠습니까?";
constexpr char kLoginFailed[] = "로그인 실패하였습니다.";
constexpr char kInvalidUserId[] = "로그인 실패하였습니다.\r\n가입되지 않은 아이디입니다.";
constexpr char kInvalidUserPw[] = "로그인 실패하였습니다.\r\n비밀번호가 맞지 않습니다.";
constexpr char kNotApproved[] = "로그인 실패하였습니다.\r\n가입 승인 진행 중입니다.";
constexpr char kServerProblem[] = "서버 문제로 로그인이 되지 않았습니다.\r\n잠시 후 로그인해주시기 바랍니다.";
constexpr char kDormantAccount[] = "휴면계정입니다.\r\n%s으로 문의 바랍니다.";
// OnLoginResp recognises this text and the two below by comparing them with FMessageText, so they
// must reach SetMessage unchanged.
constexpr char kConnecting[] = "서버에 연결하는 중입니다.\r\n연결되면 로그인합니다.";
constexpr char kUnreachable[] = "서버에 연결할 수 없습니다.\r\n연결되는 대로 로그인합니다.";
constexpr char kAwaitingAnswer[] = "로그인 중입니다.\r\n서버의 응답을 기다리고 있습니다.";

void InfoBox(const std::string& AText) {
    if (IMessageDialogs* dialogs = MyMessageDlg())
        dialogs->MessageDlg(AText, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, TMsgDlgBtn::mbOK);
}

// The search goes on behind the text just put in, so an ATo that contains AFrom is not replaced
// again. AFrom must not be empty: an empty text is found at every place and the loop would not
// end.
std::string Replaced(std::string AText, const std::string& AFrom, const std::string& ATo) {
    for (size_t at = AText.find(AFrom); at != std::string::npos; at = AText.find(AFrom, at + ATo.size()))
        AText.replace(at, AFrom.size(), ATo);
    return AText;
}

// ACaption goes into the markup as it is, so it must hold no HTML characters of its own. The "#"
// leads nowhere; what opens the page is the slot connected to linkActivated.
QLabel* LinkLabel(const QString& ACaption, QWidget* AParent) {
    auto* label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(ACaption), AParent);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    return label;
}

}  // namespace

// The form on the live sessions. Each function fetches its core when it is called, not here, and
// the form tests each for being empty before it calls it, so a caller may fill in only some.
TLoginFormServices DefaultLoginFormServices() {
    TLoginFormServices services;
    services.ActivateAccountServer = [] { JOClientCore().SetActive(true); };
    services.ActivateDataServer = [] { ClientCore().SetActive(true); };
    services.SendDataServerLogin = [](const std::string& AUserId, const std::string& AUserPwd) {
        ClientCore().SendLoginReq(AUserId, AUserPwd, false);
    };
    services.OpenUrl = [](const std::string& AUrl) { ShellOpen(AUrl); };
    services.IsAccountServerConnected = [] { return JOClientCore().IsConnected(); };
    services.IsDataServerConnected = [] { return ProtoClient().IsLinkConnected(); };
    // One login has three answers to wait for, and between them the user could press again. It
    // counts as unanswered while any of the three is still awaited.
    services.IsLoginUnanswered = [] {
        const TJOClientCore& account = JOClientCore();
        return account.IsAnswerAwaited(TJOClientCore::kCmdLogin) || ClientCore().LoginAnswerAwaited() ||
               account.IsAnswerAwaited(TJOClientCore::kCmdSelectUserInfo);
    };
    return services;
}

// To have an effect the maker must be here before the form makes its browser, since MakeBrowser
// asks for it only then; without one the panel gets a plain label.
void SetLoginBrowserMaker(TLoginBrowserMaker AMaker) {
    TLoginBrowserHook::Install(std::move(AMaker));
}

// The controls come first because the later steps fill them. Both links are started here, before
// the user has typed anything, and a login made before they are up is handled by WaitForLogin.
TLoginFormEx::TLoginFormEx(TLoginFormServices AServices)
    : QDialog(nullptr), FServices(std::move(AServices)), FLoginAction(QStringLiteral("아이디 로그인")) {
    setObjectName(QStringLiteral("LoginFormEx"));
    // Closing the dialog also deletes it, which is why Run and RunLoginForm hold it by QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(830, 550);
    BuildControls();

    // 1: the saved login, shown only while the box is ticked.
    TMySettings& settings = MySettings();
    FSaveBox->setChecked(settings.AutoSaveUserInfo());
    if (FSaveBox->isChecked()) {
        FIdBox->setText(QString::fromStdString(settings.VuzizuUserId()));
        FPwdBox->setText(QString::fromStdString(settings.VuzizuUserPwd()));
    }
    // 2
    setWindowTitle(QString::fromStdString(Format("%s 로그인", {kProjectTitle})));
    // 3
    if (FServices.ActivateAccountServer) FServices.ActivateAccountServer();
    // 4
    FTerminateTimer.setSingleShot(true);
    FTerminateTimer.setInterval(kLoginTerminateMs);
    // The reject emits finished, which quits the loop in Run, and Run then gives mrCancel.
    // OnSelectUserInfo stops this timer, so a logged-in window is not closed by it.
    connect(&FTerminateTimer, &QTimer::timeout, this, [this] {
        RunLogged("TLoginFormEx.TerminateTimer", [this] {
            MyDebug().DebugOutput("TLoginFormEx|no login within one hour", {}, true, true, "");
            reject();
        });
    });
    FTerminateTimer.start();
    // 5: the buttons fill their panels (the layouts do).
    // 6
    if (FServices.ActivateDataServer) FServices.ActivateDataServer();
    // 7
    const QImage logo = ProdDM().GetImage(0, devicePixelRatioF());
    if (!logo.isNull()) {
        // A larger logo is scaled down into its place instead of widening the form beside the panel.
        const QSize room(830 - kBrowserWidth - 2 * kFormMargin, kLogoHeight);
        // The size is compared in logical pixels and the scaling is done in device pixels. At a
        // ratio of 2 a logo of 1232x200 pixels measures 616x100, too wide for 308x90; it is scaled
        // into 616x180, becomes 616x100 pixels and is shown as 308x50.
        const QSizeF size = logo.deviceIndependentSize();
        QImage fitted = logo;
        if (size.width() > room.width() || size.height() > room.height()) {
            fitted =
                logo.scaled(room * logo.devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            fitted.setDevicePixelRatio(logo.devicePixelRatio());
        }
        FLogo->setPixmap(QPixmap::fromImage(fitted));
    }
    // 8
    FSubscriptions.push_back(EventBusEx().Subscribe<TEventBusEx<TLoginResp>, TLoginFormEx>(
        this, [this](const TEventBusEx<TLoginResp>& AEvent) {
            RunLogged("TLoginFormEx.OnLoginResp", [&] { OnLoginResp(AEvent.Data()); });
        }));
    FSubscriptions.push_back(EventBusEx().Subscribe<TEventBusEx<TSelectUserInfoResp>, TLoginFormEx>(
        this, [this](const TEventBusEx<TSelectUserInfoResp>& AEvent) {
            RunLogged("TLoginFormEx.OnSelectUserInfo",
                      [&] { OnSelectUserInfo(AEvent.Data().IsSelectUserInfoSuccess()); });
        }));
    FSubscriptions.push_back(OpenApiEvents().Subscribe<TOpenApiEvent<TDisplayLog>, TLoginFormEx>(
        this, [this](const TOpenApiEvent<TDisplayLog>& AEvent) {
            RunLogged("TLoginFormEx.OnDisplayLog",
                      [&] { OnDisplayLog(AEvent.Data().Text, AEvent.Data().IsError); });
        }));

    // Gives the button back after kLoginDeferMs whether or not an answer has come; from then on
    // LoginUnanswered is what holds back a second login.
    FDeferTimer.setSingleShot(true);
    FDeferTimer.setInterval(kLoginDeferMs);
    connect(&FDeferTimer, &QTimer::timeout, this, [this] { FLoginAction.setEnabled(true); });
    FConnectWaitTimer.setSingleShot(true);
    FConnectWaitTimer.setInterval(kLoginConnectWaitMs);
    FBrowserTimer.setSingleShot(true);
    FBrowserTimer.setInterval(kLoginBrowserDelayMs);
    connect(&FBrowserTimer, &QTimer::timeout, this, [this] { MakeBrowserWhenFree(); });
    connect(&FConnectWaitTimer, &QTimer::timeout, this,
            [this] { RunLogged("TLoginFormEx.ConnectWaitTimer", [this] { ConnectWaitTimedOut(); }); });
    connect(&FLoginAction, &QAction::triggered, this,
            [this] { RunLogged("TLoginFormEx.acLoginByUserId", [this] { LoginByUserId(); }); });
    RegisterForm(this);
}

// The handlers capture this, so their subscriptions end here, before the members and child widgets
// they use are gone.
TLoginFormEx::~TLoginFormEx() {
    FSubscriptions.clear();
}

// The link slots take copies of their addresses, because site lives only as long as this method.
void TLoginFormEx::BuildControls() {
    const TMakerSite site = MakerSite();

    // Left empty with a layout of its own: MakeBrowser adds the browser to that layout later. The
    // fixed width keeps the right side in place whatever the browser asks for.
    FBrowserPanel = new QWidget(this);
    FBrowserPanel->setObjectName(QStringLiteral("BrowserPanel"));
    FBrowserPanel->setFixedWidth(kBrowserWidth);
    FBrowserPanel->setAutoFillBackground(true);
    QPalette panelPalette = FBrowserPanel->palette();
    panelPalette.setColor(QPalette::Window, QColor(0xEE, 0xF2, 0xF8));
    FBrowserPanel->setPalette(panelPalette);
    auto* browserLayout = new QVBoxLayout(FBrowserPanel);
    browserLayout->setContentsMargins(0, 0, 0, 0);

    auto* right = new QWidget(this);
    FLogo = new QLabel(right);
    FLogo->setAlignment(Qt::AlignCenter);
    FLogo->setMinimumHeight(kLogoHeight);
    FIdBox = new QLineEdit(right);
    FIdBox->setPlaceholderText(QStringLiteral("아이디"));
    FIdBox->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoAutoUppercase);
    FPwdBox = new QLineEdit(right);
    FPwdBox->setPlaceholderText(QStringLiteral("비밀번호"));
    FPwdBox->setEchoMode(QLineEdit::Password);
    // Character 42 is the asterisk.
    FPwdBox->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    for (QLineEdit* box : {FIdBox, FPwdBox}) box->setMinimumHeight(34);
    FSaveBox = new QCheckBox(QStringLiteral("아이디/비밀번호 저장하기"), right);
    FLoginButton = new QPushButton(QStringLiteral("로그인"), right);
    FLoginButton->setMinimumHeight(44);
    // Enter in the id or password box presses the default button.
    FLoginButton->setDefault(true);
    FLoginButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:#1d4ed8;color:white;font-weight:bold;border:none;border-radius:4px}"
        "QPushButton:disabled{background:#7f9be0}"));
    // The action is the one switch for logging in: the click only triggers it, a disabled action
    // ignores the trigger, and enabledChanged keeps the button looking the same as the action.
    connect(FLoginButton, &QPushButton::clicked, this, [this] { FLoginAction.trigger(); });
    connect(&FLoginAction, &QAction::enabledChanged, FLoginButton, &QPushButton::setEnabled);

    QLabel* live = LinkLabel(QStringLiteral("라이브방송"), right);
    connect(live, &QLabel::linkActivated, this, [this, url = site.VideoChannelUrl] {
        if (FServices.OpenUrl) FServices.OpenUrl(url);
    });
    FSignUpButton = new QPushButton(QStringLiteral("회원가입"), right);
    connect(FSignUpButton, &QPushButton::clicked, this, [this, url = site.SignUpUrl] {
        if (FServices.OpenUrl) FServices.OpenUrl(url);
    });
    FPhoneLabel = new QLabel(QString::fromStdString("고객센터 " + site.CustomerCentrePhone), right);
    FPhoneLabel->setAlignment(Qt::AlignCenter);
    QLabel* privacy = LinkLabel(QStringLiteral("개인정보처리방침"), right);
    connect(privacy, &QLabel::linkActivated, this, [this, url = site.PrivacyPolicyUrl] {
        if (FServices.OpenUrl) FServices.OpenUrl(url);
    });
    FMessageLine = new QLabel(right);
    FMessageLine->setObjectName(QStringLiteral("MessageLine"));
    FMessageLine->setAlignment(Qt::AlignCenter);
    FMessageLine->setWordWrap(true);
    FMessageLine->setMinimumHeight(48);

    auto* links = new QHBoxLayout();
    links->addWidget(live);
    links->addStretch();
    links->addWidget(FSignUpButton);
    auto* form = new QVBoxLayout(right);
    form->setContentsMargins(kFormMargin, 24, kFormMargin, 16);
    form->setSpacing(10);
    form->addWidget(FLogo);
    form->addSpacing(12);
    form->addWidget(FIdBox);
    form->addWidget(FPwdBox);
    form->addWidget(FSaveBox);
    form->addWidget(FLoginButton);
    form->addLayout(links);
    form->addStretch();
    form->addWidget(FPhoneLabel);
    form->addWidget(privacy, 0, Qt::AlignHCenter);
    form->addWidget(FMessageLine);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FBrowserPanel);
    layout->addWidget(right, 1);
}

void TLoginFormEx::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    raise();
    activateWindow();
}

bool TLoginFormEx::event(QEvent* AEvent) {
    const bool handled = QDialog::event(AEvent);
    // The window is drawn, and takes what is pressed, before the browser holds the thread.
    if (AEvent->type() == QEvent::Paint && !FPainted) {
        // Set once, so later paints do not start the delay again. MakeBrowserWhenFree refuses to
        // work until it is set, even when a login's answer comes before the first paint.
        FPainted = true;
        FBrowserTimer.start();
    }
    return handled;
}

// Tried when the browser delay ends and again after a login wait ends; the try that finds nothing
// in the way makes the browser. If the delay ends during a login, nothing is made. A refused login
// then brings the next try, which makes it, while after a full login FLoggedIn stops it for good.
void TLoginFormEx::MakeBrowserWhenFree() {
    if (FBrowser || FLoggedIn || !FPainted || FBrowserTimer.isActive() || LoginUnanswered()) return;
    MakeBrowser();
}

void TLoginFormEx::MakeBrowser() {
    RunLogged("TLoginFormEx.Navigate", [this] {
        const QString url = QString::fromStdString(MakerSite().PartnerPageUrl);
        if (const TLoginBrowserMaker maker = TLoginBrowserHook::Installed()) {
            FBrowser = maker(FBrowserPanel, url);
        } else {
            auto* placeholder = new QLabel(QStringLiteral("파트너 페이지\n%1").arg(url), FBrowserPanel);
            placeholder->setObjectName(QStringLiteral("BrowserPlaceholder"));
            placeholder->setAlignment(Qt::AlignCenter);
            placeholder->setWordWrap(true);
            FBrowser = placeholder;
        }
        // A maker may give null: the panel stays empty, and the end of the next login wait brings
        // another try.
        if (FBrowser) {
            FBrowserPanel->layout()->addWidget(FBrowser);
            FBrowser->show();
        }
    });
}

// Checks the input first, then whether a login is still under way, and only then posts. A press
// that stops at one of these checks neither starts the defer time nor touches the settings.
void TLoginFormEx::LoginByUserId() {
    if (!FLoginAction.isEnabled()) return;
    const std::string id = FIdBox->text().toStdString();
    const std::string pwd = FPwdBox->text().toStdString();
    if (id.empty()) {
        InfoBox(kEnterId);
        return;
    }
    if (pwd.empty()) {
        InfoBox(kEnterPwd);
        return;
    }
    if (LoginUnanswered()) {
        // The server has the login already, or will have it once the link is up: one login a user,
        // however often the button is pressed.
        MyDebug().DebugOutput("TLoginFormEx|press while the login awaits its answer", true);
        // LoginUnanswered was true, so FLoginWait names a real link here, as LinkUp needs.
        SetMessage(LinkUp(FLoginWait) ? kAwaitingAnswer : kConnecting, false);
        return;
    }
    PostLogin(TLoginReq::Create(id, pwd, false, TOpenApiType::oatNone));
    FLoginAction.setEnabled(false);
    FDeferTimer.start();

    TMySettings& settings = MySettings();
    // Stored as the login goes out, not when it succeeds, so a refused id and password are also
    // what the next form shows while the box is ticked.
    if (FSaveBox->isChecked()) {
        settings.SetVuzizuUserId(id);
        settings.SetVuzizuUserPwd(pwd);
    }
    settings.SetAutoSaveUserInfo(FSaveBox->isChecked());
    settings.SaveToFile();
}

// The button and the forced login both go through here. AReq is kept because an answer may come
// without the user's id or password, and OnLoginResp then takes them from FLastReq. The log line
// gets an excerpt of the id and no password.
void TLoginFormEx::PostLogin(const TLoginReq& AReq) {
    FLastReq = AReq;
    MyDebug().DebugOutput("TLoginFormEx|login|%s|force=%d", {TextExcerpt(AReq.UserId), AReq.ForceLogin}, true,
                          true, "");
    EventBusEx().Post(this, AReq);
    WaitForLogin(TLoginWait::lwAccountServer);
}

// A link without a function to ask counts as up, so no waiting text appears for it. Any value but
// lwAccountServer is taken as the data server, so callers must rule out lwNone first.
bool TLoginFormEx::LinkUp(TLoginWait ALink) const {
    const std::function<bool()>& up = ALink == TLoginWait::lwAccountServer
                                          ? FServices.IsAccountServerConnected
                                          : FServices.IsDataServerConnected;
    return !up || up();
}

// The form's own wait is not enough by itself: when the sessions no longer await an answer, the
// user may press again although FLoginWait is still set. Without a function to ask, the wait alone
// decides.
bool TLoginFormEx::LoginUnanswered() const {
    if (FLoginWait == TLoginWait::lwNone) return false;
    return !FServices.IsLoginUnanswered || FServices.IsLoginUnanswered();
}

// Moves the login to its next stage: ALink is the link it now depends on, or lwNone when an answer
// has come. The timer is stopped first and started again only for a link that is down, so the
// account server and the data server each get the full kLoginConnectWaitMs.
void TLoginFormEx::WaitForLogin(TLoginWait ALink) {
    FLoginWait = ALink;
    FConnectWaitTimer.stop();
    // A browser held back for the login's answer: made once what handles the answer has run.
    if (ALink == TLoginWait::lwNone && !FBrowser)
        QTimer::singleShot(0, this, [this] { MakeBrowserWhenFree(); });
    if (ALink == TLoginWait::lwNone || LinkUp(ALink)) return;
    // The login waits for the link and goes once it is up; the user is told, never left with a
    // button that did nothing.
    SetMessage(kConnecting, false);
    FConnectWaitTimer.start();
}

// Only the text changes, to red: the request is not withdrawn and FLoginWait stays, so a later
// answer is handled as usual. The link is asked again because it may have come up while the timer
// ran.
void TLoginFormEx::ConnectWaitTimedOut() {
    if (FLoginWait == TLoginWait::lwNone || LinkUp(FLoginWait)) return;
    MyDebug().DebugOutput("TLoginFormEx|server unreachable|%s",
                          {FLoginWait == TLoginWait::lwAccountServer ? "AccountServer" : "DataServer"}, true,
                          true, "");
    SetMessage(kUnreachable, true);
}

void TLoginFormEx::SetMessage(const std::string& AText, bool AIsError) {
    // Kept as given, with its "\r\n", since OnLoginResp compares it with the constants; only the
    // label gets the "\n" form.
    FMessageText = AText;
    FMessageIsError = AIsError;
    FMessageLine->setText(QString::fromStdString(Replaced(AText, "\r\n", "\n")));
    QPalette palette = FMessageLine->palette();
    palette.setColor(QPalette::WindowText, AIsError ? QColor(Qt::red) : QColor(Qt::black));
    FMessageLine->setPalette(palette);
}

// Handles the account server's answer in three ways: a success passes the login on to the data
// server, a user already logged in may force the login, and anything else is shown as a failure.
// The wait ends first in each case, and the ways that go on start a new one.
void TLoginFormEx::OnLoginResp(const TLoginResp& AResp) {
    if (FLoggedIn) return;
    // The account server answered: what the window said about connecting is over.
    WaitForLogin(TLoginWait::lwNone);
    if (FMessageText == kConnecting || FMessageText == kUnreachable || FMessageText == kAwaitingAnswer)
        SetMessage("", false);
    if (AResp.IsLoginSuccess()) {
        // Only a success with LoginResultExt 0 goes on to the data server.
        if (AResp.LoginResultExt != 0) return;
        const std::string pwd =
            AResp.LoginRequest.UserPwd.empty() ? FLastReq.UserPwd : AResp.LoginRequest.UserPwd;
        if (FServices.SendDataServerLogin) FServices.SendDataServerLogin(AResp.UserId, pwd);
        // Set before the browser try queued by the lwNone above can run, so that try finds the
        // login still under way and leaves the thread free for it.
        WaitForLogin(TLoginWait::lwDataServer);
        return;
    }
    if (AResp.IsAlreadyExists()) {
        SetMessage(kAlreadyLoggedIn, true);
        // Without dialogs, or when the user says no, the red text stays and no further login is
        // posted.
        IMessageDialogs* dialogs = MyMessageDlg();
        if (dialogs &&
            dialogs->MessageDlg(kConfirmForceLogin, TMsgDlgType::mtConfirmation,
                                {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, TMsgDlgBtn::mbYes) == mrYes) {
            SetMessage("", false);
            // A copy, so that ForceLogin can be set on it. An answer that names no user falls back
            // to the last request posted.
            TLoginReq again = AResp.LoginRequest.UserId.empty() ? FLastReq : AResp.LoginRequest;
            again.ForceLogin = true;
            PostLogin(again);
        }
        return;
    }
    switch (AResp.LoginResult) {
        case TLoginResult::lrInvalidUserid:
            SetMessage(kInvalidUserId, true);
            // The focus moves to the box to correct, unless the box is hidden or disabled.
            if (FIdBox->isVisible() && FIdBox->isEnabled()) FIdBox->setFocus();
            return;
        case TLoginResult::lrInvalidUserPw:
            SetMessage(kInvalidUserPw, true);
            if (FPwdBox->isVisible() && FPwdBox->isEnabled()) FPwdBox->setFocus();
            return;
        case TLoginResult::lrNotApprove:
            SetMessage(kNotApproved, true);
            return;
        default:
            break;
    }
    // Reached by the results without a case of their own. The general text is set before the box
    // opens, so it already stands in the window behind it; values of LoginResultExt other than 1
    // and 3 get no box.
    SetMessage(kLoginFailed, true);
    if (AResp.LoginResultExt == 1)
        InfoBox(kServerProblem);
    else if (AResp.LoginResultExt == 3)
        InfoBox(Format(kDormantAccount, {MakerSite().CustomerCentrePhone}));
}

// The last stage: a success here, not the earlier login answers, makes the form logged in. A
// failed answer changes nothing, and a second success is ignored.
void TLoginFormEx::OnSelectUserInfo(bool ASuccess) {
    if (!ASuccess || FLoggedIn) return;
    WaitForLogin(TLoginWait::lwNone);
    FLoggedIn = true;
    FTerminateTimer.stop();
    // Left running, this timer would enable the button again on a window that is already logged
    // in.
    FDeferTimer.stop();
    FLoginAction.setEnabled(false);
    // The window stays until the main bar is on the screen: building the bar holds the loop, so the
    // window is drawn now, the words with it and whatever the window system asked to be drawn again.
    SetMessage(std::string(kLoginOk) + "\r\n" + kStarting, false);
    repaint();
    // Leaves the loop without closing the window. FRunLoop is null when the form is shown without
    // Run.
    if (FRunLoop) FRunLoop->exit();
}

// Runs its own loop because QDialog::exec ends only when the dialog closes, while this has to
// return at the login with the window still shown. Gives mrOk for a logged-in window that is still
// visible, and mrCancel when it was closed or deleted, even after a login.
int TLoginFormEx::Run() {
    QPointer<TLoginFormEx> self(this);
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    FRunLoop = &loop;
    show();
    // An exit or quit before exec is lost, so a login or a close that has already happened must
    // keep the loop from starting, or it would not end.
    if (!FLoggedIn && isVisible()) loop.exec(QEventLoop::DialogExec);
    // The form may have been deleted while the loop ran; from here on its members are touched only
    // if it still exists.
    if (!self) return mrCancel;
    // The loop is a local, so a later OnSelectUserInfo must not find a pointer to it.
    FRunLoop = nullptr;
    return FLoggedIn && isVisible() ? mrOk : mrCancel;
}

void TLoginFormEx::Finish() {
    if (FLoggedIn) accept();
}

// An empty line in the log text becomes a single line break: "A\n\nB" is kept as "A\r\nB" and
// shown on two lines. It replaces whatever the form was saying, a waiting text included, and
// OnLoginResp then does not clear it.
void TLoginFormEx::OnDisplayLog(const std::string& AText, bool AIsError) {
    SetMessage(Replaced(AText, "\n\n", "\r\n"), AIsError);
}

TLoginFormEx* LoginFormEx() {
    return OneForm<TLoginFormEx>();
}

// On mrOk the form stays alive and on the screen until FinishLoginForm. On any other result it is
// deleted here; if the close has deleted it already, the QPointer is null and the delete does
// nothing.
int RunLoginForm() {
    QPointer<TLoginFormEx> form = LoginFormEx();
    const int result = form->Run();
    // A window that closed goes at once, before the program ends.
    if (result != mrOk) delete form.data();
    return result;
}

// Does nothing without a form or before a login, so it cannot close a window that is still asking
// for one.
void FinishLoginForm() {
    QPointer<TLoginFormEx> form = OneFormIfAny<TLoginFormEx>();
    if (!form || !form->LoggedIn()) return;
    // Accepting may leave the deletion to a later turn of the event loop, which is why the delete
    // follows; the QPointer keeps it from happening twice.
    form->Finish();
    // Gone at once, as a window the program no longer shows.
    delete form.data();
}

}  // namespace varnok
