/*
 * Runs the broker login dialog: it takes the typed choice, starts the login on the chosen session
 * and shows how it ends. Connect() marks the session as pending and starts a timer; either the
 * login event from that same session or the timeout clears the mark and enables the button again.
 * The state line and account list are not stored but rebuilt from the current session, the box
 * selection and the two session pointers, so those must be updated before ShowState() is called.
 * Account events refresh the list on their own, independently of the login answer.
 */
#include "trading/BrokerConnectForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "broker/Accounts.h"
#include "broker/OpenApiCore.h"
#include "broker/OpenApiEnums.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/OpenApiEvents.h"
#include "gridkit/FormSizePos.h"
#include "trading/BrokerConnect.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"

namespace varnok {

namespace {

QString Q(const std::string& AText) {
    return QString::fromStdString(AText);
}

// Trims, which suits the user id; passwords are converted without this helper so that their blanks
// survive.
std::string S(const QString& AText) {
    return AText.trimmed().toStdString();
}

}  // namespace

int& TBrokerConnectForm::LoginWaitMs() {
    // Handed out by reference so a caller can change it. The value is read each time the timer
    // starts, so a change applies from the next Connect(): 60000 ms is one minute.
    static int ms = 60000;
    return ms;
}

TBrokerConnectForm::TBrokerConnectForm(QWidget* AParent) : QDialog(AParent) {
    setObjectName(QStringLiteral("BrokerConnectForm"));
    setWindowTitle(QStringLiteral("증권사 연결"));
    // Closing destroys the window, along with its typed values and its wait for an answer.
    // Pointers to it must not be kept past a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // Its first show places it as a window without a saved place, clear of the main bar: a dialog left
    // to itself opens in the middle of the screen, where the bar may lie.
    TFormSizePos::PlaceAtFirstShow(this);

    FBrokerBox = new QComboBox(this);
    FBrokerBox->setObjectName(QStringLiteral("BrokerBox"));
    // The enum value travels as item data, so ChosenBroker() and ChosenServer() depend neither on
    // the displayed text nor on the row order.
    for (TOpenApiType type : ChoosableBrokers())
        FBrokerBox->addItem(Q(TOpenApiTypeHelper::ToString(type)), static_cast<int>(type));
    FServerBox = new QComboBox(this);
    FServerBox->setObjectName(QStringLiteral("ServerBox"));
    for (TOpenApiServerType type : ChoosableBrokerServers())
        FServerBox->addItem(Q(TOpenApiServerTypeHelper::ToString(type)), static_cast<int>(type));
    FUserIdEdit = new QLineEdit(this);
    FUserIdEdit->setObjectName(QStringLiteral("UserIdEdit"));
    FUserPwdEdit = new QLineEdit(this);
    FUserPwdEdit->setObjectName(QStringLiteral("UserPwdEdit"));
    FUserPwdEdit->setEchoMode(QLineEdit::Password);
    FCertPwdEdit = new QLineEdit(this);
    FCertPwdEdit->setObjectName(QStringLiteral("CertPwdEdit"));
    FCertPwdEdit->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("증권사"), FBrokerBox);
    form->addRow(QStringLiteral("서버"), FServerBox);
    form->addRow(QStringLiteral("아이디"), FUserIdEdit);
    form->addRow(QStringLiteral("비밀번호"), FUserPwdEdit);
    form->addRow(QStringLiteral("인증서 비밀번호"), FCertPwdEdit);

    FStateLabel = new QLabel(this);
    FStateLabel->setObjectName(QStringLiteral("StateLabel"));
    FMessageLabel = new QLabel(this);
    FMessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    FMessageLabel->setWordWrap(true);
    FAccountList = new QListWidget(this);
    FAccountList->setObjectName(QStringLiteral("AccountList"));
    FAccountList->setFixedHeight(90);
    // The accounts are for reading; nothing in this window acts on a selected one.
    FAccountList->setSelectionMode(QAbstractItemView::NoSelection);

    FConnectButton = new QPushButton(QStringLiteral("연결"), this);
    FConnectButton->setObjectName(QStringLiteral("ConnectButton"));
    // Makes Enter in one of the fields press this button.
    FConnectButton->setDefault(true);
    FCloseButton = new QPushButton(QStringLiteral("닫기"), this);
    FCloseButton->setObjectName(QStringLiteral("CloseButton"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(FConnectButton);
    buttons->addWidget(FCloseButton);

    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(FStateLabel);
    root->addWidget(new QLabel(QStringLiteral("계좌"), this));
    root->addWidget(FAccountList);
    root->addWidget(FMessageLabel);
    root->addLayout(buttons);
    setMinimumWidth(340);

    connect(FBrokerBox, &QComboBox::currentIndexChanged, this,
            [this] { RunLogged("TBrokerConnectForm.BrokerChanged", [this] { BrokerChanged(); }); });
    connect(FConnectButton, &QPushButton::clicked, this,
            [this] { RunLogged("TBrokerConnectForm.Connect", [this] { Connect(); }); });
    connect(FCloseButton, &QPushButton::clicked, this, &QWidget::close);
    FLoginTimer.setSingleShot(true);
    connect(&FLoginTimer, &QTimer::timeout, this,
            [this] { RunLogged("TBrokerConnectForm.LoginTimedOut", [this] { LoginTimedOut(); }); });

    // The subscriptions are kept as a member because their handlers capture this window. The login
    // handler passes the sender on, since sessions other than the awaited one may publish the same
    // event.
    FSubscriptions.push_back(
        OpenApiEvents().Subscribe<TOpenApiEvent<openapi::TLoginResult>, TBrokerConnectForm>(
            this, [this](const TOpenApiEvent<openapi::TLoginResult>& AEvent) {
                RunLogged("TBrokerConnectForm.LoginAnswered", [&] {
                    LoginAnswered(AEvent.Sender(), AEvent.Data().IsSuccess, AEvent.Data().ErrorMsg);
                });
            }));
    FSubscriptions.push_back(
        OpenApiEvents().Subscribe<TOpenApiEvent<std::shared_ptr<TAccount>>, TBrokerConnectForm>(
            this, [this](const TOpenApiEvent<std::shared_ptr<TAccount>>& AEvent) {
                // A whole load ends with etEndUpdate; single changes come one by one.
                if (AEvent.EventType() == TOpenApiEventType::etBeginUpdate) return;
                RunLogged("TBrokerConnectForm.Accounts", [this] { ShowAccounts(); });
            }));

    // The broker of the current session, else the one the settings name, else the first.
    TOpenApiType broker = MySettings().OpenApiType();
    if (const auto core = CurrentCore(); core && core->OpenApiType() != TOpenApiType::oatNone)
        broker = core->OpenApiType();
    const int brokerIndex = FBrokerBox->findData(static_cast<int>(broker));
    // findData() gives -1 for a broker that is not in the list, such as oatNone from the settings;
    // the first entry is taken then.
    FBrokerBox->setCurrentIndex(brokerIndex >= 0 ? brokerIndex : 0);
    const int serverIndex = FServerBox->findData(static_cast<int>(RememberedBrokerServerType()));
    FServerBox->setCurrentIndex(serverIndex >= 0 ? serverIndex : 0);
    // Called directly because the box signals only a change of index. It already stands at 0 after
    // being filled, so when the first broker is the right one, setCurrentIndex(0) emits nothing
    // and the user id would stay empty.
    BrokerChanged();
    RegisterForm(this);
}

TBrokerConnectForm::~TBrokerConnectForm() = default;

TOpenApiType TBrokerConnectForm::ChosenBroker() const {
    return static_cast<TOpenApiType>(FBrokerBox->currentData().toInt());
}

TOpenApiServerType TBrokerConnectForm::ChosenServer() const {
    return static_cast<TOpenApiServerType>(FServerBox->currentData().toInt());
}

void TBrokerConnectForm::ShowForm() {
    // Refreshed before showing, because the current session may have changed since the window was
    // last brought up.
    ShowState();
    show();
    raise();
    activateWindow();
    // The cursor goes to the first thing left to type: with a remembered id that is the password.
    if (FUserIdEdit->text().isEmpty())
        FUserIdEdit->setFocus();
    else
        FUserPwdEdit->setFocus();
}

void TBrokerConnectForm::BrokerChanged() {
    // The id is remembered per broker, the server once for all of them, so the server box keeps
    // its selection here.
    FUserIdEdit->setText(Q(RememberedBrokerUserId(ChosenBroker())));
    // Passwords typed for one broker are not handed to another.
    FUserPwdEdit->clear();
    FCertPwdEdit->clear();
    FMessageLabel->clear();
    ShowState();
}

void TBrokerConnectForm::Connect() {
    // The disabled button does not cover direct calls to this public method, so a second login
    // during a pending one is refused here too.
    if (IsLoggingIn()) return;
    const TOpenApiType broker = ChosenBroker();
    const TOpenApiServerType server = ChosenServer();
    const std::string userId = S(FUserIdEdit->text());
    // Passwords are taken as typed: a blank may be part of one.
    const std::string userPwd = FUserPwdEdit->text().toStdString();
    const std::string certPwd = FCertPwdEdit->text().toStdString();
    // On a problem nothing has been touched yet: the session, the settings and the typed passwords
    // stay as they are, and the user can complete the missing field.
    if (const std::string problem = BrokerLoginInputProblem(broker, server, userId, userPwd, certPwd);
        !problem.empty()) {
        ShowMessage(problem, true);
        return;
    }
    std::shared_ptr<TOpenApiCore> core;
    try {
        core = UseOpenApiCore(broker, server);
    } catch (...) {
        // The broker's component could not be bound: the user hears of it, the log has the cause.
        LogCaughtException("TBrokerConnectForm.UseOpenApiCore");
    }
    // Reached both by a null result and by an exception, since core is still null after the catch.
    // The choice is not remembered, and the typed passwords stay for another try.
    if (!core) {
        ShowMessage(TOpenApiTypeHelper::ToString(broker) + " 연결을 준비할 수 없습니다.", true);
        return;
    }
    // Stored before the outcome is known, so after a refused login the same id and server are
    // offered again.
    RememberBrokerChoice(broker, server, userId);
    // The window keeps no password once the login has it.
    FUserPwdEdit->clear();
    FCertPwdEdit->clear();
    FAccountList->clear();
    // Forgets an earlier success, so that logging in again on the same session does not count as
    // done before its new answer.
    FLoggedInCore = nullptr;
    // Set before RequestLogin(), because LoginAnswered() drops answers while nothing is pending;
    // an answer arriving during that call is thus still recognised.
    FPendingCore = core.get();
    FConnectButton->setEnabled(false);
    ShowMessage(TOpenApiTypeHelper::ToString(broker) + " 로그인 중입니다.", false);
    ShowState();
    FLoginTimer.start(LoginWaitMs());
    MyDebug().DebugOutput(
        "TBrokerConnectForm.Connect|%s|%s|%s",
        {TOpenApiTypeHelper::IdText(broker), TOpenApiServerTypeHelper::ToString(server), userId}, true);
    // Kept last: if the answer comes within this call, the button, message and timer set by
    // LoginAnswered() are not overwritten by the steps above.
    core->RequestLogin(BrokerLoginInfo(broker, userId, userPwd, certPwd, server), nullptr);
}

void TBrokerConnectForm::LoginAnswered(const void* ASender, bool AIsSuccess, const std::string& AErrorMsg) {
    // Drops answers of other sessions and those that come after the timeout, which has already
    // cleared the pending pointer.
    if (!FPendingCore || ASender != static_cast<const void*>(FPendingCore)) return;
    // The pending pointer is copied before the next line clears it; a refusal leaves no session
    // marked as logged in.
    FLoggedInCore = AIsSuccess ? FPendingCore : nullptr;
    FPendingCore = nullptr;
    FLoginTimer.stop();
    FConnectButton->setEnabled(true);
    const auto core = CurrentCore();
    const std::string name = core ? TOpenApiTypeHelper::ToString(core->OpenApiType()) : std::string();
    if (AIsSuccess) {
        ShowMessage(name + " 로그인되었습니다.", false);
    } else {
        const std::string reason = AErrorMsg.empty() ? std::string("로그인하지 못했습니다.") : AErrorMsg;
        ShowMessage(name + " 로그인 실패: " + reason, true);
    }
    ShowState();
}

bool TBrokerConnectForm::IsLoggedIn(TOpenApiCore& ACore) const {
    // A session whose login this window saw succeed, or one that has loaded its accounts (logged in
    // before the window opened).
    return &ACore == FLoggedInCore || ACore.Accounts().Count() > 0;
}

void TBrokerConnectForm::LoginTimedOut() {
    if (!FPendingCore) return;
    // Ends the window's wait, not the request itself. An answer arriving later finds nothing
    // pending and leaves this message standing, though account events still refresh the list.
    FPendingCore = nullptr;
    FConnectButton->setEnabled(true);
    ShowMessage("증권사의 응답이 없습니다. 다시 연결해 보세요.", true);
    ShowState();
}

void TBrokerConnectForm::ShowState() {
    const auto core = CurrentCore();
    std::string text;
    if (!core || core->OpenApiType() == TOpenApiType::oatNone) {
        text = "증권사 연결 없음";
    } else if (core->OpenApiType() != ChosenBroker() && !IsLoggingIn()) {
        // Another broker chosen in the box: the line speaks of that one, and names the session still
        // current until the chosen broker's login replaces it.
        text = TOpenApiTypeHelper::ToString(ChosenBroker()) + " 로그인 전 (현재 " +
               TOpenApiTypeHelper::ToString(core->OpenApiType()) + " " +
               (IsLoggedIn(*core) ? "연결됨" : "로그인 전") + ")";
    } else {
        const bool loggedIn = IsLoggedIn(*core);
        // A pending login is tested first: a session with accounts from an earlier login counts as
        // logged in, yet it must read as logging in while its new answer is awaited.
        const char* state = IsLoggingIn() ? "로그인 중" : loggedIn ? "연결됨" : "로그인 전";
        text = TOpenApiTypeHelper::ToString(core->OpenApiType()) + " (" +
               TOpenApiServerTypeHelper::ToString(core->OpenApiServerType()) + ") " + state;
        if (loggedIn && !core->HTSLoginInfo().UserId.empty()) text += " · " + core->HTSLoginInfo().UserId;
    }
    FStateLabel->setText(Q(text));
    // The account list depends on the same facts as the state line, so the two are refreshed
    // together.
    ShowAccounts();
}

void TBrokerConnectForm::ShowAccounts() {
    // Cleared before the checks, so an early return leaves an empty list and not the previous
    // session's accounts.
    FAccountList->clear();
    const auto core = CurrentCore();
    // Only the chosen broker's accounts: those of another broker's session do not belong here.
    if (!core || core->OpenApiType() != ChosenBroker() || !IsLoggedIn(*core)) return;
    for (const auto& account : core->Accounts().List()) {
        if (!account) continue;
        // The broker's display form, unless it leaves out part of the number (a number longer than the
        // broker's own form): two accounts must never look alike.
        std::string digits = account->AcctNoForDisp;
        // Dashes are removed for the comparison alone. With AcctNo "12345678", the display form
        // "1234-5678" matches and is shown; with AcctNo "1234567890" it does not, and the full
        // number is shown. An empty display form also falls back to AcctNo.
        std::erase(digits, '-');
        const bool whole = !account->AcctNoForDisp.empty() && digits == account->AcctNo;
        std::string line = whole ? account->AcctNoForDisp : account->AcctNo;
        if (!account->AcctName.empty()) line += "  " + account->AcctName;
        if (!account->AcctNickName.empty()) line += " (" + account->AcctNickName + ")";
        FAccountList->addItem(Q(line));
    }
}

void TBrokerConnectForm::ShowMessage(const std::string& AText, bool AIsError) {
    FMessageLabel->setText(Q(AText));
    // The empty style sheet takes away the red left by an earlier error.
    FMessageLabel->setStyleSheet(AIsError ? QStringLiteral("color: #c00000;") : QString());
}

TBrokerConnectForm* ShowBrokerConnectForm() {
    TBrokerConnectForm* form = OneForm<TBrokerConnectForm>();
    form->ShowForm();
    return form;
}

void KeepBrokerChoiceInFront(QWidget* AWindow) {
    TBrokerConnectForm* choice = OneFormIfAny<TBrokerConnectForm>();
    // Nothing to do without a visible choice window, or when the opening window is that very one.
    if (!choice || !choice->isVisible() || choice == AWindow) return;
    if (const auto core = CurrentCore(); core && core->IsHTSLoginSuccess()) return;
    // The window may be closed and destroyed before the delayed call runs, so it is held by a
    // pointer that then turns null. Visibility is tested again because it may have been hidden in
    // between.
    QPointer<TBrokerConnectForm> form(choice);
    // After the window's own show has reached the window manager, which puts a new window on top.
    QTimer::singleShot(0, choice, [form] {
        if (!form || !form->isVisible()) return;
        form->raise();
        form->activateWindow();
    });
}

void AddBrokerConnectRow(TFormCatalogue& ACatalogue) {
    ACatalogue.Add(
        OneFormRow<TBrokerConnectForm>(TFormRow{.Action = kShowBrokerConnectAction, .Caption = "증권사 연결"},
                                       [](TBrokerConnectForm* AForm) { AForm->ShowForm(); }));
}

}  // namespace varnok
