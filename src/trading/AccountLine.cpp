/*
 * Builds an order screen's account row and keeps it in step with the current broker session. A
 * refill of the account box runs from UpdateAcctNoComboBox through ApplySelectedAccount to
 * ShowSelectedAccountState, which shows the password state and raises OnAccountShown. A wish to
 * verify goes the other way: a click, Enter or a chosen account raises OnVerifyAsked,
 * PasswordCheck says what to ask, and ShowCheckAnswer displays the result. Methods that need the
 * session fetch it afresh and must cope with finding none.
 */
#include "trading/AccountLine.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <map>

#include "broker/OpenApiCore.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "trading/BrokerConnectForm.h"
#include "uikit/Colors.h"

namespace varnok {

namespace {

// std::remove moves the kept characters forward and erase cuts the leftover tail: "123-45" becomes
// "12345". The argument is a copy, so the caller's text stays as it was.
std::string WithoutDashes(std::string AText) {
    AText.erase(std::remove(AText.begin(), AText.end(), '-'), AText.end());
    return AText;
}

// The account each screen showed last, by the screen's key: it outlives the screen, so that a screen
// closed and opened again shows the account it showed, not the session's default.
struct TShownAccounts {
    // Written by ShowSelectedAccountState and read by UpdateAcctNoComboBox; the values are account
    // numbers without dashes.
    std::map<std::string, std::string> ByScreen;
};

QHBoxLayout* Row(QWidget* AParent, int AMargin, int ASpacing) {
    auto* layout = new QHBoxLayout(AParent);
    layout->setContentsMargins(AMargin, AMargin, AMargin, AMargin);
    layout->setSpacing(ASpacing);
    return layout;
}

}  // namespace

TAccountLine::TAccountLine(QWidget* AParent, QLabel* AConnStatusLabel) : QWidget(AParent) {
    setObjectName("AccountPanel");
    auto* row = Row(this, 2, 4);
    FSecuritiesCompLabel = new QLabel(this);
    FSecuritiesCompLabel->setObjectName("SecuritiesCompLabel");
    FSecuritiesCompLabel->setMinimumWidth(40);
    QFont bold = FSecuritiesCompLabel->font();
    bold.setBold(true);
    FSecuritiesCompLabel->setFont(bold);
    FAcctNoCombBox = new QComboBox(this);
    FAcctNoCombBox->setObjectName("AcctNoCombBox");
    FAcctNoCombBox->setMinimumWidth(150);
    // This signal also fires when code changes the index, so a refill of the box has to block it.
    connect(FAcctNoCombBox, &QComboBox::currentIndexChanged, this,
            [this] { RunLogged("TTorvTradingForm.AcctNoCombBoxChange", [this] { AcctNoComboChanged(); }); });
    FUserNameLabel = new QLabel(this);
    FUserNameLabel->setObjectName("UserNameLabel");
    FUserNameLabel->setMinimumWidth(60);
    FAccPwdPanel = new QWidget(this);
    FAccPwdPanel->setObjectName("AccPwdPanel");
    FAccPwdPanel->setAutoFillBackground(true);
    auto* pwdRow = Row(FAccPwdPanel, 2, 2);
    FAcctPwdEdit = new QLineEdit(FAccPwdPanel);
    FAcctPwdEdit->setObjectName("AcctPwdEdit");
    FAcctPwdEdit->setEchoMode(QLineEdit::Password);
    FAcctPwdEdit->setFixedWidth(70);
    FAcctPwdEdit->setPlaceholderText(QStringLiteral("비밀번호"));
    connect(FAcctPwdEdit, &QLineEdit::returnPressed, this,
            [this] { RunLogged("TTorvTradingForm.AcctPwdEditEnter", [this] { AskVerify(); }); });
    pwdRow->addWidget(FAcctPwdEdit);
    FAcctPwdInputButton = new QPushButton(QStringLiteral("입력"), FAccPwdPanel);
    FAcctPwdInputButton->setObjectName("AcctPwdInputButton");
    FAcctPwdInputButton->setFixedWidth(44);
    connect(FAcctPwdInputButton, &QPushButton::clicked, this,
            [this] { RunLogged("TTorvTradingForm.AcctPwdInputButtonClick", [this] { AskVerify(); }); });
    pwdRow->addWidget(FAcctPwdInputButton);
    FKiwoomAcctPwdButton = new QPushButton(QStringLiteral("비밀번호 입력"), this);
    FKiwoomAcctPwdButton->setObjectName("KiwoomAcctPwdButton");
    connect(FKiwoomAcctPwdButton, &QPushButton::clicked, this, [this] {
        RunLogged("TTorvTradingForm.KiwoomAcctPwdButtonClick", [this] {
            const auto core = CurrentCore();
            if (!core) return;
            core->KiwoomShowAccountWindow();
            // The broker keeps what was typed in its window; the account line learns from the check
            // whether it took, as when the screen first shows.
            AskVerify();
        });
    });
    FBrokerConnectButton = new QPushButton(QStringLiteral("증권사 연결"), this);
    FBrokerConnectButton->setObjectName("BrokerConnectButton");
    connect(FBrokerConnectButton, &QPushButton::clicked, this,
            [] { RunLogged("TTorvTradingForm.BrokerConnectButtonClick", [] { ShowBrokerConnectForm(); }); });

    row->addWidget(FSecuritiesCompLabel);
    row->addWidget(FAcctNoCombBox);
    row->addWidget(FUserNameLabel);
    row->addWidget(FAccPwdPanel);
    row->addWidget(FKiwoomAcctPwdButton);
    // Without a label the line simply has no such place. Adding it to the layout makes this widget
    // the label's parent.
    if (AConnStatusLabel) row->addWidget(AConnStatusLabel);
    row->addStretch(1);
    row->addWidget(FBrokerConnectButton);
}

// Reads the display text, not the item's data. The number kept for the screen is later looked up
// among the AcctNo data, so the two forms may differ by dashes and outer spaces alone.
std::string TAccountLine::SelectedAcctNo() const {
    return WithoutDashes(FAcctNoCombBox->currentText().trimmed().toStdString());
}

// FCoreSeenSet tells "not looked yet" from "looked and found no session", as both leave FCoreSeen
// null. With no session at first, the calls give First, then Same, then Other once a session
// appears. Only the password controls are switched here; the names and accounts need ShowSession.
TAccountLine::TFollow TAccountLine::FollowCurrentCore() {
    const auto core = CurrentCore();
    if (FCoreSeenSet && core.get() == FCoreSeen) return TFollow::Same;
    const bool first = !FCoreSeenSet;
    FCoreSeen = core.get();
    FCoreSeenSet = true;
    ApplyPasswordControls();
    return first ? TFollow::First : TFollow::Other;
}

// Other brokers, and no session at all, show neither the entry nor the button. HasPasswordEntry
// reads back the visibility set here.
void TAccountLine::ApplyPasswordControls() {
    const auto core = CurrentCore();
    const TOpenApiType type = core ? core->OpenApiType() : TOpenApiType::oatNone;
    const bool withEdit = type == TOpenApiType::oatVuzizu || type == TOpenApiType::oatKyobo;
    FAccPwdPanel->setVisible(withEdit);
    FAcctPwdEdit->setVisible(withEdit);
    FAcctPwdInputButton->setVisible(withEdit);
    FKiwoomAcctPwdButton->setVisible(type == TOpenApiType::oatKiwoom);
}

void TAccountLine::ShowSession() {
    const auto core = CurrentCore();
    const TOpenApiType type = core ? core->OpenApiType() : TOpenApiType::oatNone;
    FSecuritiesCompLabel->setText(QString::fromStdString(TOpenApiTypeHelper::ToString(type)));
    if (core)
        if (const auto account = core->Accounts().DefaultAccount())
            FUserNameLabel->setText(QString::fromStdString(account->AcctName));
    UpdateAcctNoComboBox();
}

// The account is picked in this order: the one shown, the session's default, the first row, none.
// With accounts A, B, C and default A, a box showing B stays on row 1; if B is gone, findData
// gives -1 and the default brings row 0.
void TAccountLine::UpdateAcctNoComboBox() {
    const auto core = CurrentCore();
    {
        // Clearing, filling and selecting would each be able to run AcctNoComboChanged, which for
        // Kiwoom may open the broker's window. The block ends with this scope.
        const QSignalBlocker blocker(FAcctNoCombBox);
        // The account this screen shows stays while the session still has it: the other screen's choice
        // moves the session's default, never this screen's account. A screen made again shows the
        // account it showed before it closed.
        QVariant shown = FAcctNoCombBox->currentData();
        // An invalid value means that the box has no current item, as on a new screen or after a
        // refill without a session.
        if (!shown.isValid() && !FScreenKey.empty())
            if (const auto& last = ContextOwned<TShownAccounts>().ByScreen; last.count(FScreenKey))
                shown = QString::fromStdString(last.at(FScreenKey));
        // Drops the items' data too, so the shown account had to be read first.
        FAcctNoCombBox->clear();
        if (core) {
            for (const auto& account : core->Accounts().List())
                if (account)
                    FAcctNoCombBox->addItem(QString::fromStdString(account->AcctNoForDisp),
                                            QString::fromStdString(account->AcctNo));
            int at = shown.isValid() ? FAcctNoCombBox->findData(shown) : -1;
            if (at < 0)
                at = FAcctNoCombBox->findData(QString::fromStdString(core->Accounts().DefaultAcctNo()));
            FAcctNoCombBox->setCurrentIndex(at >= 0 ? at : (FAcctNoCombBox->count() > 0 ? 0 : -1));
        }
    }
    // Called by hand, because the blocked signal did not report the new selection. It also runs
    // for an empty box, which resets the password state.
    ApplySelectedAccount();
}

// The state is shown for whatever is selected, but an unverified account stops before the default
// moves. OnAccountShown therefore runs while the session still has its earlier default.
void TAccountLine::ApplySelectedAccount() {
    ShowSelectedAccountState();
    const auto core = CurrentCore();
    const std::string acctNo = SelectedAcctNo();
    if (!core || acctNo.empty() || !core->Accounts().IsAcctPwdVerified(acctNo)) return;
    core->Accounts().SetDefaultAcctNo(acctNo);
    // The session asks the account's figures only when it does not keep them already.
    core->RequestAccountTrs(acctNo);
}

void TAccountLine::ShowSelectedAccountState() {
    const bool previous = FDisableEvent;
    // Silences AcctNoComboChanged for the stretch below. The earlier value is put back rather than
    // false, so that a call within an already silenced stretch does not end it early.
    FDisableEvent = true;
    const auto core = CurrentCore();
    const std::string acctNo = SelectedAcctNo();
    const bool verified = core && !acctNo.empty() && core->Accounts().IsAcctPwdVerified(acctNo);
    if (verified)
        FAcctPwdEdit->setText(QString::fromStdString(core->Accounts().GetAcctPwd(acctNo)));
    else
        FAcctPwdEdit->clear();
    ApplyAcctPwdVerifiedColor(verified);
    FDisableEvent = previous;
    // Unverified accounts are remembered as well. An empty selection leaves the entry alone, so a
    // refill without a session does not lose the screen's account. It is stored before the
    // callback runs.
    if (!FScreenKey.empty() && !acctNo.empty()) ContextOwned<TShownAccounts>().ByScreen[FScreenKey] = acctNo;
    if (OnAccountShown) OnAccountShown();
}

// Colours the controls of both password ways, hidden or not, so a later change of visibility needs
// no recolouring. The panel's rule finds it by the object name set in the constructor.
void TAccountLine::ApplyAcctPwdVerifiedColor(bool AVerified) {
    FAcctPwdColor = AVerified ? kVerifiedColor : kNotVerifiedColor;
    const QString color = ToQColor(FAcctPwdColor).name();
    FAccPwdPanel->setStyleSheet(QStringLiteral("#AccPwdPanel { background: %1; }").arg(color));
    FAcctPwdEdit->setStyleSheet(QStringLiteral("QLineEdit { background: %1; }").arg(color));
    FKiwoomAcctPwdButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; }").arg(color));
}

void TAccountLine::AcctNoComboChanged() {
    if (FDisableEvent) return;
    const auto core = CurrentCore();
    if (!core) return;
    switch (core->OpenApiType()) {
        case TOpenApiType::oatVuzizu:
        case TOpenApiType::oatKyobo:
            ApplySelectedAccount();
            break;
        case TOpenApiType::oatKiwoom:
            // An account not verified yet does not take the default from a verified one before the
            // broker's check has said so.
            ApplySelectedAccount();
            // Kiwoom's password lives in the broker's own account window: a check before that window
            // has asked for it could only call the never-typed password wrong.
            if (const std::string acctNo = SelectedAcctNo();
                !acctNo.empty() && !core->Accounts().IsAcctPwdVerified(acctNo))
                core->KiwoomShowAccountWindow();
            // Asked for a verified account too. ApplySelectedAccount has just put the held
            // password in the entry, so PasswordCheck normally finds nothing to ask then.
            AskVerify();
            break;
        default:
            break;
    }
}

void TAccountLine::AskVerify() {
    if (OnVerifyAsked) OnVerifyAsked();
}

// An empty result means there is nothing to ask. For a verified account holding "1234", typing
// nothing or "1234" restores the held text and asks nothing, while "9999" yields a check. An
// unverified account yields one even with an empty entry, as with Kiwoom, whose password is typed
// elsewhere.
std::optional<TAcctPwdInParams> TAccountLine::PasswordCheck() {
    const auto core = CurrentCore();
    if (!core) return std::nullopt;
    const std::string acctNo = WithoutDashes(FAcctNoCombBox->currentText().toStdString());
    // Before the broker login (a screen the saved window set reopened) there is no account to check:
    // asking would only tell the user that a password they never typed is wrong.
    if (acctNo.empty() || !core->Accounts().Find(acctNo)) {
        MyDebug().DebugOutput("TTorvTradingForm.VerifyAcctPwdFromUI|no such account of the session: %s",
                              {acctNo}, false);
        return std::nullopt;
    }
    const std::string typed = FAcctPwdEdit->text().trimmed().toStdString();
    if (core->Accounts().IsAcctPwdVerified(acctNo)) {
        // Stays the verified colour even if a different password is about to be checked, since the
        // session still counts the account as verified.
        ApplyAcctPwdVerifiedColor(true);
        const std::string held = core->Accounts().GetAcctPwd(acctNo);
        if (typed.empty() || typed == held) {
            FAcctPwdEdit->setText(QString::fromStdString(held));
            return std::nullopt;
        }
    }
    return TAcctPwdInParams{acctNo, typed, false, true};
}

// Uses isHidden because isVisible is also false while the window itself is not shown, which would
// give the wrong answer for a screen not yet open.
bool TAccountLine::HasPasswordEntry() const {
    return !FAcctPwdEdit->isHidden();
}

// The callback runs while the entry still holds the typed text. After a refusal that text stays
// for the user to correct.
void TAccountLine::ShowCheckAnswer(bool AVerified) {
    ApplyAcctPwdVerifiedColor(AVerified);
    if (OnAccountShown) OnAccountShown();
    if (!AVerified) return;
    // Both screens show the password the session now holds.
    if (const auto core = CurrentCore())
        FAcctPwdEdit->setText(QString::fromStdString(core->Accounts().GetAcctPwd(SelectedAcctNo())));
}

// Without a dialog service the message is skipped and the result is the same.
bool TAccountLine::CheckAcctPwdVerified(bool AShowMsg) {
    const bool verified = ShowVerified();
    if (!verified && AShowMsg)
        if (IMessageDialogs* dialogs = MyMessageDlg())
            dialogs->MessageDlg(kEnterPwdText, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0,
                                TMsgDlgBtn::mbOK);
    return verified;
}

// Changes the colour and nothing else: no callback, no new text in the entry, no change of
// default, unlike ShowSelectedAccountState.
bool TAccountLine::ShowVerified() {
    const auto core = CurrentCore();
    const std::string acctNo = SelectedAcctNo();
    const bool verified = core && !acctNo.empty() && core->Accounts().IsAcctPwdVerified(acctNo);
    ApplyAcctPwdVerifiedColor(verified);
    return verified;
}

}  // namespace varnok
