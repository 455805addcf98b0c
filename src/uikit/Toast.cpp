/*
 * Builds and runs a toast window. The constructor sets its looks and subscribes it to the two
 * closing messages; ShowForm then sizes it to its text, places it, starts the closing timer, tells
 * the other toasts to close if asked, and shows it. The timer and the messages end in close(),
 * which also deletes the toast, so the pointer from ShowToast must not be used after that.
 */
#include "uikit/Toast.h"

#include <QFontMetrics>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/MyDebug.h"
#include "uikit/DisplayHelpers.h"

namespace varnok {

// A tool-tip window: the window manager gives it neither the focus nor activation.
TToastForm::TToastForm()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("ToastForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(68, 68, 68));  // $00444444
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    FLabel = new QLabel(this);
    // A toast may repeat what the user typed: as text, never as markup.
    FLabel->setTextFormat(Qt::PlainText);
    FLabel->setAlignment(Qt::AlignCenter);
    FLabel->setFocusPolicy(Qt::NoFocus);
    QFont font = FLabel->font();
    font.setPixelSize(kFontPixels);
    FLabel->setFont(font);
    setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FLabel);
    setFixedHeight(kHeight);

    FAutoCloseTimer.setSingleShot(true);
    connect(&FAutoCloseTimer, &QTimer::timeout, this, [this] { close(); });
    FSubscriptions.push_back(
        Subscribe<TMsgCloseToastForm>([this](const void*, const TMsgCloseToastForm& AMsg) {
            // The sender's own toast stays open. The others close from the event loop, not inside
            // the sender's SendMessage call; with this as the timer's context, the close is
            // dropped if the toast is gone by then.
            if (AMsg.Sender != this) QTimer::singleShot(0, this, [this] { close(); });
        }));
    FSubscriptions.push_back(
        Subscribe<TMsgCloseAllToastForm>([this](const void*, const TMsgCloseAllToastForm&) {
            QTimer::singleShot(0, this, [this] { close(); });
        }));
}

TToastForm::~TToastForm() {
    FSubscriptions.clear();
    // The toast's members still exist here, so the handler can read Msg(), but it must not keep
    // the pointer.
    if (FFormDestroyEvent) RunLogged("TToastForm.OnDestroy", [this] { FFormDestroyEvent(this); });
}

void TToastForm::ShowForm(QWidget* ATargetForm, const std::string& AMsg, int AAutoCloseMS, int AAlphaValue,
                          bool ACloseOtherToasts, TToastFormDestroyEvent AFormDestroyEvent) {
    FTargetForm = ATargetForm;
    FFormDestroyEvent = std::move(AFormDestroyEvent);
    FMsg = AMsg;
    const QString text = QString::fromStdString(AMsg);
    // A fifth is added as side margin: text 200 pixels wide gives a toast of 240. Empty text
    // measures 0, and the width is then held at 1.
    const int width = static_cast<int>(1.2 * QFontMetrics(FLabel->font()).horizontalAdvance(text));
    setFixedWidth(std::max(1, width));
    if (FTargetForm) {
        const QRect target = FTargetForm->frameGeometry();
        // Needs the width set above for the centring. For a target with top 100 and height 500 the
        // toast's top is 100 + 500 - 50 - 33 = 517, so its bottom lies at 550, a tenth above the
        // target's.
        move(target.left() + (target.width() - this->width()) / 2,
             target.top() + target.height() - target.height() / 10 - kHeight);
    }
    // A negative time counts as 0, which closes the toast as soon as the event loop handles the
    // timer.
    FAutoCloseTimer.start(std::max(0, AAutoCloseMS));
    FLabel->setText(text);
    if (ACloseOtherToasts) TMessageManager::DefaultManager().SendMessage(this, TMsgCloseToastForm(this));
    SetRoundFormRegion(this, 5, 5);
    // Qt takes the opacity from 0 to 1: 128 gives about 0.5, and values outside 0-255 are cut to
    // the nearest end.
    setWindowOpacity(std::clamp(AAlphaValue, 0, 255) / 255.0);
    show();
}

TToastForm* ShowToast(QWidget* ATargetForm, const std::string& AMsg, int AAutoCloseMS, int AAlphaValue,
                      bool ACloseOtherToasts, TToastForm::TToastFormDestroyEvent AFormDestroyEvent) {
    auto* toast = new TToastForm();
    toast->ShowForm(ATargetForm, AMsg, AAutoCloseMS, AAlphaValue, ACloseOtherToasts,
                    std::move(AFormDestroyEvent));
    return toast;
}

}  // namespace varnok
