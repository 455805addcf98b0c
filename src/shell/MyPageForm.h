#pragma once
// "마이페이지": the logged-in user's id and a few personal commands: the menu window, the main bar's
// stay-on-top switch, the maker's notice, broadcast schedule and member withdrawal pages, and the
// customer centre's telephone number. The point section, the referral-code and expert rows are not
// shown and not built.

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <vector>

#include "foundation/EventBus.h"
#include "foundation/MessageManager.h"
#include "shell/ShellForm.h"

namespace varnok {

class TMyPageForm : public TShellForm {
    Q_OBJECT
  public:
    static constexpr const char* kFormName = "MyPageForm";

    explicit TMyPageForm(QWidget* AParent = nullptr);
    ~TMyPageForm() override;

    // Inverts "MenubarStayOnTopEnabled", saves the settings file and applies it to the bar.
    void ToggleStayOnTop();
    void FillLabels();

    QLabel* UserIdLabel() const { return FUserIdLabel; }
    QLabel* CustomerCentreLabel() const { return FCustomerCentreLabel; }
    QToolButton* StayOnTopImage() const { return FStayOnTopImage; }
    // The check image shown: 1 on, 0 off.
    int StayOnTopImageIndex() const { return FStayOnTopImageIndex; }
    QPushButton* PageButton(const QString& AName) const;

  protected:
    void showEvent(QShowEvent* AEvent) override;

  private:
    void ShowStayOnTop();

    bool FDisableEvent = false;
    int FStayOnTopImageIndex = 0;
    QLabel* FUserIdLabel = nullptr;
    QLabel* FCustomerCentreLabel = nullptr;
    QToolButton* FStayOnTopImage = nullptr;
    std::vector<TMessageSubscription> FSubscriptions;
    TEventSubscription FUserInfoSubscription;
};

// The one user page, created on first use (without owner); freed when closed.
TMyPageForm* MyPageForm();
TMyPageForm* MyPageFormIfAny();

}  // namespace varnok
