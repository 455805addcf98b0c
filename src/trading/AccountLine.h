#pragma once
// The order screen's account line: the broker's name, the account box, the account holder, the
// password entry on a panel coloured by whether the session verified the account's password (for
// Kiwoom, the button of the broker's own password window instead), the connection label and the
// broker-connect button. It follows the current broker session: the password controls are those of
// the session's broker, the accounts the session's.
//
// The line decides what a password check asks; the screen asks it (it keeps the screens' shared state:
// which screen asked, the other screen's notice) and shows the answer's messages.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "broker/OpenApiCoreTypes.h"
#include "trading/OrderAccount.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnok {

class TOpenApiCore;

class TAccountLine : public QWidget, public IOrderAccount {
  public:
    // The password panel: verified and not verified ($00BBGGRR).
    static constexpr uint32_t kVerifiedColor = 0x00FEE3B8, kNotVerifiedColor = 0x0095F3FE;
    static constexpr char kEnterPwdText[] = "계좌 비밀번호를 입력하십시오.";

    // AConnStatusLabel stands in the line between the password controls and the broker button.
    TAccountLine(QWidget* AParent, QLabel* AConnStatusLabel);

    // The account box's text, trimmed, without "-".
    std::string SelectedAcctNo() const override;
    // ShowVerified; with AShowMsg an unverified account's box asks for the password.
    bool CheckAcctPwdVerified(bool AShowMsg) override;

    // What FollowCurrentCore found: the session it followed before, the first one it looks at, another.
    enum class TFollow { Same, First, Other };
    // Follows the current session when it changed since the line last looked: the password controls
    // become those of its broker.
    TFollow FollowCurrentCore();
    // The session the line last followed (identity only; the manager owns it).
    const TOpenApiCore* CoreSeen() const { return FCoreSeen; }
    void ApplyPasswordControls();

    // The broker's name, the account holder and the accounts of the current session.
    void ShowSession();
    void UpdateAcctNoComboBox();
    // The user chose the account on this line: a verified one becomes the session's default, whose
    // lists the screens show.
    void ApplySelectedAccount();
    // Shows the selected account's password state, leaving the session's default as it is.
    void ShowSelectedAccountState();
    // The check to ask of the session for the typed password; none when the session has no such account
    // (logged) or the account is verified with the password typed, or with nothing typed (shown so).
    // Another password typed for a verified account is checked: the session keeps the one it holds
    // unless the broker takes the new one.
    std::optional<TAcctPwdInParams> PasswordCheck();
    // The password entry is this broker's way to the check (not Kiwoom's window).
    bool HasPasswordEntry() const;
    // The screen the line belongs to (its object name): a screen made again comes back on the account
    // it showed last, while the session still has that account.
    void SetScreenKey(std::string AKey) { FScreenKey = std::move(AKey); }
    // The session's answer for the selected account: the colour and, when verified, the password the
    // session now holds.
    void ShowCheckAnswer(bool AVerified);
    // Whether the selected account's password is verified, shown by the colour.
    bool ShowVerified();
    void ApplyAcctPwdVerifiedColor(bool AVerified);
    // The panel colour of the password controls ($00BBGGRR).
    uint32_t AcctPwdColor() const { return FAcctPwdColor; }

    // The user asks for a password check: Enter in the entry, the input button, the broker's password
    // window closed, an account of a Kiwoom session chosen.
    std::function<void()> OnVerifyAsked;
    // After the line showed the state of the account it names (another account, its password checked).
    std::function<void()> OnAccountShown;

    QComboBox* AcctNoCombBox() const { return FAcctNoCombBox; }
    QLineEdit* AcctPwdEdit() const { return FAcctPwdEdit; }
    QWidget* AccPwdPanel() const { return FAccPwdPanel; }
    QPushButton* AcctPwdInputButton() const { return FAcctPwdInputButton; }
    QPushButton* KiwoomAcctPwdButton() const { return FKiwoomAcctPwdButton; }
    QPushButton* BrokerConnectButton() const { return FBrokerConnectButton; }
    QLabel* SecuritiesCompLabel() const { return FSecuritiesCompLabel; }
    QLabel* UserNameLabel() const { return FUserNameLabel; }

  private:
    void AcctNoComboChanged();
    void AskVerify();

    bool FDisableEvent = false;
    uint32_t FAcctPwdColor = kNotVerifiedColor;
    const TOpenApiCore* FCoreSeen = nullptr;
    bool FCoreSeenSet = false;
    std::string FScreenKey;

    QLabel* FSecuritiesCompLabel = nullptr;
    QComboBox* FAcctNoCombBox = nullptr;
    QLabel* FUserNameLabel = nullptr;
    QWidget* FAccPwdPanel = nullptr;
    QLineEdit* FAcctPwdEdit = nullptr;
    QPushButton* FAcctPwdInputButton = nullptr;
    QPushButton* FKiwoomAcctPwdButton = nullptr;
    QPushButton* FBrokerConnectButton = nullptr;
};

}  // namespace varnok
