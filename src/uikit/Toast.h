#pragma once
// Toasts: small borderless, semi-transparent windows with one line of text over the lower part of a
// target window. A toast never takes the focus and closes itself after a time; a new toast may ask
// the others to close. Closing frees the toast.

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "foundation/MessageManager.h"

namespace varnok {

class TToastForm;

// Every toast but Sender closes.
struct TMsgCloseToastForm : TMessageBase {
    explicit TMsgCloseToastForm(const TToastForm* ASender) : Sender(ASender) {}
    const TToastForm* Sender;
};
// Every toast closes.
struct TMsgCloseAllToastForm : TMessageBase {};

class TToastForm final : public QWidget {
  public:
    using TToastFormDestroyEvent = std::function<void(TToastForm* AToast)>;

    static constexpr int kHeight = 33;
    static constexpr int kFontPixels = 13;

    TToastForm();
    ~TToastForm() override;

    // Places the toast centred over the lower part of ATargetForm (its bottom a tenth of the target's
    // height above the target's bottom), shows AMsg for AAutoCloseMS with the opacity AAlphaValue
    // (0-255), asks the other toasts to close when ACloseOtherToasts, and shows itself without
    // activating.
    void ShowForm(QWidget* ATargetForm, const std::string& AMsg, int AAutoCloseMS, int AAlphaValue,
                  bool ACloseOtherToasts, TToastFormDestroyEvent AFormDestroyEvent = nullptr);

    const std::string& Msg() const { return FMsg; }
    QLabel* Label() const { return FLabel; }

  private:
    std::string FMsg;
    QPointer<QWidget> FTargetForm;
    TToastFormDestroyEvent FFormDestroyEvent;
    QTimer FAutoCloseTimer;
    QLabel* FLabel = nullptr;
    std::vector<TMessageSubscription> FSubscriptions;
};

// Makes a toast without owner and shows it with ShowForm's arguments.
TToastForm* ShowToast(QWidget* ATargetForm, const std::string& AMsg, int AAutoCloseMS, int AAlphaValue,
                      bool ACloseOtherToasts, TToastForm::TToastFormDestroyEvent AFormDestroyEvent = nullptr);

}  // namespace varnok
