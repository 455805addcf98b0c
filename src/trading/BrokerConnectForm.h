#pragma once
// "증권사 연결": the small window where the user chooses the broker ("부지주", "키움", "교보") and its
// server ("운영서버", "모의투자"), types the broker's user id, password and certificate password and
// connects. Connecting makes the broker's session the current one (the other brokers' sessions are
// freed) and runs its login; the window then shows the broker's answer: the accounts of a successful
// login, or the broker's reason for a refused one. The passwords are cleared from the window as soon
// as the login has them; only the broker, the server and the user id are remembered.
//
// One window at a time, held in the context; opened by the action "acShowBrokerConnect" of the window
// catalogue, and by the start-up when the settings name a broker.

#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "broker/OpenApiCore.h"
#include "foundation/EventBus.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace varnok {

class TFormCatalogue;

inline constexpr char kShowBrokerConnectAction[] = "acShowBrokerConnect";

class TBrokerConnectForm final : public QDialog {
  public:
    explicit TBrokerConnectForm(QWidget* AParent = nullptr);
    ~TBrokerConnectForm() override;

    // Shows the window in front, the choice set to the current broker (else the remembered one).
    void ShowForm();

    // The window's parts, for the user's hands and for tests.
    QComboBox* BrokerBox() const { return FBrokerBox; }
    QComboBox* ServerBox() const { return FServerBox; }
    QLineEdit* UserIdEdit() const { return FUserIdEdit; }
    QLineEdit* UserPwdEdit() const { return FUserPwdEdit; }
    QLineEdit* CertPwdEdit() const { return FCertPwdEdit; }
    QPushButton* ConnectButton() const { return FConnectButton; }
    QLabel* MessageLabel() const { return FMessageLabel; }
    QLabel* StateLabel() const { return FStateLabel; }
    QListWidget* AccountList() const { return FAccountList; }

    // The broker and server chosen in the window.
    TOpenApiType ChosenBroker() const;
    TOpenApiServerType ChosenServer() const;
    // Connects as the connect button does.
    void Connect();
    // A login has been asked for and the broker has not answered yet.
    bool IsLoggingIn() const { return FPendingCore != nullptr; }

    // How long the window waits for the broker's answer before it lets the user try again.
    static int& LoginWaitMs();

  private:
    void BrokerChanged();
    void ShowState();
    void ShowAccounts();
    void ShowMessage(const std::string& AText, bool AIsError);
    void LoginAnswered(const void* ASender, bool AIsSuccess, const std::string& AErrorMsg);
    void LoginTimedOut();
    bool IsLoggedIn(TOpenApiCore& ACore) const;

    QComboBox* FBrokerBox = nullptr;
    QComboBox* FServerBox = nullptr;
    QLineEdit* FUserIdEdit = nullptr;
    QLineEdit* FUserPwdEdit = nullptr;
    QLineEdit* FCertPwdEdit = nullptr;
    QPushButton* FConnectButton = nullptr;
    QPushButton* FCloseButton = nullptr;
    QLabel* FStateLabel = nullptr;
    QLabel* FMessageLabel = nullptr;
    QListWidget* FAccountList = nullptr;
    QTimer FLoginTimer;
    // The session whose login the window waits for (identity only; the manager owns it).
    const TOpenApiCore* FPendingCore = nullptr;
    // The session whose login the window last saw succeed (identity only).
    const TOpenApiCore* FLoggedInCore = nullptr;
    std::vector<TEventSubscription> FSubscriptions;
};

// Opens the window (made when none is open) in front.
TBrokerConnectForm* ShowBrokerConnectForm();

// A window that opens while the choice shows and no broker is logged in yet (the saved window set
// reopening the order screens just after the start-up opened the choice) would hide what the user must
// do first: the choice comes back in front of it, active, once that window shows.
void KeepBrokerChoiceInFront(QWidget* AWindow);

// The catalogue's row of the window.
void AddBrokerConnectRow(TFormCatalogue& ACatalogue);

}  // namespace varnok
