/*
 * Builds the notice windows and runs the stack that places, times and releases them. A notice
 * enters through New and Add, which make room, show it below the screen and let UpdatePositions
 * slide everything into place. A time-out, a click or Escape leads to Close and from there to
 * Remove, which takes the window off the list and closes the gap. FList and each window's FStack
 * pointer must agree: whoever takes a window off the list also clears its FStack. Windows are
 * released with deleteLater, because the release often starts inside one of their own event
 * handlers.
 */
#include "trading/NotificationWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "foundation/ProcessContext.h"
#include "uikit/Colors.h"
#include "uikit/DisplayHelpers.h"

namespace varnok {

// The values fill TNotiData by position, so their order here must match the order of its fields.
// The three detail texts are all strings, and the compiler would not notice a swap.
TNotiData TNotiData::Create(std::string AStockCode, std::string AStockName, openapi::TOrderType AOrderType,
                            std::string ATitleText, std::string ADetailText1, std::string ADetailText2,
                            std::string ADetailText3) {
    return {std::move(AStockCode),  std::move(AStockName),   AOrderType,
            std::move(ATitleText),  std::move(ADetailText1), std::move(ADetailText2),
            std::move(ADetailText3)};
}

namespace {

// Sells in blue, buys in red, the rest in black, as the order screen colours its sides.
int UpDownTypeOf(openapi::TOrderType AOrderType) {
    switch (AOrderType) {
        case openapi::TOrderType::otSell:
            return kDown;
        case openapi::TOrderType::otBuy:
            return kUp;
        default:
            return kUnchanged;
    }
}

}  // namespace

// ---- the window ----

TNotificationWindow::TNotificationWindow(const TNotiData& AData, bool AIsCloseAllMode)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      FIsCloseAllMode(AIsCloseAllMode),
      FNotiData(AData) {
    // Together with the window flags and the NoFocus policy this lets a notice appear while the
    // user goes on typing elsewhere.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(AIsCloseAllMode ? "CloseAllNotificationWindow" : "NotificationWindow");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // The border panel around everything.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bgPanel = new QWidget(this);
    bgPanel->setObjectName("BGPanel");
    bgPanel->setStyleSheet(
        QString("#BGPanel { border: 1px solid %1; background: white; }").arg(ToQColor(0x00E0E0E0).name()));
    outer->addWidget(bgPanel);
    auto* bgLayout = new QVBoxLayout(bgPanel);
    // One pixel on each side keeps the child widgets off the border drawn by the style sheet.
    bgLayout->setContentsMargins(1, 1, 1, 1);
    bgLayout->setSpacing(0);

    FPageControl = new QStackedWidget(bgPanel);
    bgLayout->addWidget(FPageControl, 1);

    auto* msgPage = new QWidget(FPageControl);
    msgPage->setObjectName("MsgTabSheet");
    auto* grid = new QGridLayout(msgPage);
    grid->setObjectName("MainGridPanel");
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    FTitleLabel = new QLabel("체결", msgPage);
    FTitleLabel->setObjectName("TitleLabel");
    QFont bold = FTitleLabel->font();
    bold.setBold(true);
    FTitleLabel->setFont(bold);
    FDetail1Label = new QLabel("종목명", msgPage);
    FDetail1Label->setObjectName("Detail1Label");
    FDetail1Label->setFont(bold);
    FDetail2Label = new QLabel("체결정보", msgPage);
    FDetail2Label->setObjectName("Detail2Label");
    FDetail3Label = new QLabel("체결정보2", msgPage);
    FDetail3Label->setObjectName("Detail3Label");
    // The title spans the three detail rows in column 0; column 1 takes the remaining width.
    grid->addWidget(FTitleLabel, 0, 0, 3, 1, Qt::AlignCenter);
    grid->addWidget(FDetail1Label, 0, 1);
    grid->addWidget(FDetail2Label, 1, 1);
    grid->addWidget(FDetail3Label, 2, 1);
    grid->setColumnStretch(1, 1);
    FPageControl->addWidget(msgPage);

    auto* closeAllPage = new QWidget(FPageControl);
    closeAllPage->setObjectName("CloseAllTabSheet");
    auto* closeAllLayout = new QVBoxLayout(closeAllPage);
    closeAllLayout->setContentsMargins(0, 0, 0, 0);
    FCloseAllButton = new QPushButton("모두 닫기", closeAllPage);
    FCloseAllButton->setObjectName("CloseAllButton");
    FCloseAllButton->setFocusPolicy(Qt::NoFocus);
    FCloseAllButton->setFlat(true);
    FCloseAllButton->setAutoFillBackground(true);
    FCloseAllButton->setStyleSheet(
        QString("#CloseAllButton { background: %1; border: none; }").arg(ToQColor(0x00EFEFEF).name()));
    FCloseAllButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    closeAllLayout->addWidget(FCloseAllButton);
    FPageControl->addWidget(closeAllPage);
    // This bar is itself on the stack, so the click releases the window that owns the button. That
    // works because CloseAll uses deleteLater, and the window outlives the signal.
    QObject::connect(FCloseAllButton, &QPushButton::clicked, this, [this] {
        if (FStack) FStack->CloseAll(false);
    });

    FTimeoutProgressBar = new QProgressBar(bgPanel);
    FTimeoutProgressBar->setObjectName("TimeoutProgressBar");
    FTimeoutProgressBar->setFixedHeight(2);
    FTimeoutProgressBar->setTextVisible(false);
    FTimeoutProgressBar->hide();
    bgLayout->addWidget(FTimeoutProgressBar);

    // The timer must exist before SetCloseTimeout is called below, which reads and starts it.
    FCloseTimer = new QTimer(this);
    FCloseTimer->setSingleShot(true);
    QObject::connect(FCloseTimer, &QTimer::timeout, this, [this] { Close(); });

    FStartTime = Now();
    if (AIsCloseAllMode) {
        FPageControl->setCurrentWidget(closeAllPage);
        setFixedSize(kWidth, kCloseAllHeight);
        // The bar has no time-out of its own. UpdatePositions takes it away once no notice is
        // left.
        SetCloseTimeout(0);
    } else {
        FPageControl->setCurrentWidget(msgPage);
        setFixedSize(kWidth, kHeight);
        // The range is in milliseconds, so StepDownProgress can set the time left without scaling
        // it.
        FTimeoutProgressBar->setRange(0, kMessageTimeoutMs);
        SetCloseTimeout(kMessageTimeoutMs);
        const int type = UpDownTypeOf(AData.OrderType);
        SetUpDownLabelText(FTitleLabel, type, AData.TitleText, false, true, false);
        SetUpDownLabelText(FDetail1Label, type, AData.DetailText1, false, true, false);
        SetUpDownLabelText(FDetail2Label, type, AData.DetailText2, false, true, false);
        SetUpDownLabelText(FDetail3Label, type, AData.DetailText3, false, true, false);
    }
}

// Remove, CloseAll and the stack's destructor clear FStack beforehand, so the list is searched
// here only for a window deleted while still on it. The other windows keep their places until the
// next UpdatePositions.
TNotificationWindow::~TNotificationWindow() {
    // A window released by someone else than its stack leaves no dangling entry behind.
    if (FStack) {
        auto& list = FStack->FList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

// Negative values become 0. Setting the same value while the timer runs changes nothing, so the
// first deadline stands: 10000 set again after 4 seconds still closes the window 6 seconds later.
// Once the timer has stopped, the same positive value starts it again.
void TNotificationWindow::SetCloseTimeout(int AValue) {
    const int value = std::clamp(AValue, 0, INT_MAX - 1);
    if (value == FCloseTimeout && (value == 0 || FCloseTimer->isActive())) return;
    FCloseTimeout = value;
    UpdateCloseTimeout();
}

void TNotificationWindow::UpdateCloseTimeout() {
    FCloseTimer->stop();
    if (FCloseTimeout > 0) FCloseTimer->start(FCloseTimeout);
}

// FClosed is set first, so a second call, such as a late time-out after a click, does nothing. On
// a stack, Remove releases the window; without one the window releases itself. In both cases the
// pointer stays valid until the event loop carries out the deletion.
void TNotificationWindow::Close() {
    if (FClosed) return;
    FClosed = true;
    FCloseTimer->stop();
    if (FStack)
        FStack->Remove(this);
    else
        deleteLater();
}

void TNotificationWindow::StepDownProgress() {
    if (FIsCloseAllMode) return;
    // Now counts in days, and a day has 86,400,000 milliseconds. With a time-out of 10000, a
    // window 2.5 seconds old shows 7500; past the deadline the value stays at 0.
    const double elapsedMs = (Now() - FStartTime) * 86400000.0;
    FTimeoutProgressBar->setValue(std::max(0, FCloseTimeout - static_cast<int>(elapsedMs)));
}

// The target is recorded at once, so TargetPos gives the final place while the window is still
// moving. A new slide starts from the current position, so one that interrupts another does not
// jump. OutBack runs slightly past the end and returns.
void TNotificationWindow::SlideTo(const QPoint& APos, int ADurationMs) {
    StopSlide();
    FTargetPos = APos;
    FSlide = new QPropertyAnimation(this, "pos", this);
    FSlide->setDuration(ADurationMs);
    FSlide->setStartValue(pos());
    FSlide->setEndValue(APos);
    FSlide->setEasingCurve(QEasingCurve::OutBack);
    FSlide->start(QAbstractAnimation::DeleteWhenStopped);
}

void TNotificationWindow::StopSlide() {
    if (QPropertyAnimation* slide = FSlide) {
        // The pointer is cleared before the stop, because stopping also releases an animation
        // started with DeleteWhenStopped. The window stays where the slide had brought it.
        FSlide = nullptr;
        slide->stop();
    }
}

void TNotificationWindow::mousePressEvent(QMouseEvent* AEvent) {
    AEvent->accept();
    if (!FIsCloseAllMode) Close();
}

void TNotificationWindow::keyPressEvent(QKeyEvent* AEvent) {
    if (AEvent->key() == Qt::Key_Escape) {
        AEvent->accept();
        Close();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TNotificationWindow::closeEvent(QCloseEvent* AEvent) {
    // The system close goes the window's own way: off the stack, released later.
    AEvent->ignore();
    // While the stack is being destroyed it deletes its windows itself, so nothing more is started
    // here.
    if (FStack && FStack->FIsDestroying) return;
    Close();
}

// ---- the stack ----

TNotificationStack::TNotificationStack() : FTimeoutProgressTimer(new QTimer()) {
    // About 30 steps a second. The timer has no parent, so the destructor deletes it, and that
    // also ends the connection whose lambda holds this.
    FTimeoutProgressTimer->setInterval(33);
    QObject::connect(FTimeoutProgressTimer, &QTimer::timeout, [this] { StepDownProgress(); });
}

TNotificationStack::~TNotificationStack() {
    FIsDestroying = true;
    FTimeoutProgressTimer->stop();
    delete FTimeoutProgressTimer;
    // The program ends: every window goes now, without its slide.
    const auto windows = FList;
    // The list is emptied and each FStack cleared before the delete; otherwise every window's
    // destructor would search the list of a stack that is going away.
    FList.clear();
    for (auto* window : windows) {
        window->FStack = nullptr;
        delete window;
    }
}

// A work area set by SetWorkArea wins, then the primary screen's; without any screen a fixed
// rectangle still lets positions be computed.
QRect TNotificationStack::WorkArea() const {
    if (FWorkArea) return *FWorkArea;
    if (auto* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
    return QRect(0, 0, 1024, 768);
}

// The stack keeps and releases the window, so the caller must not delete it or hold the pointer
// beyond its closing. A bar added to an empty stack is removed again before this returns.
TNotificationWindow* TNotificationStack::New(const TNotiData& ANotiData, bool AIsCloseAllMode) {
    auto* window = new TNotificationWindow(ANotiData, AIsCloseAllMode);
    Add(window);
    return window;
}

TNotificationWindow* TNotificationStack::NewCloseAllWindow() {
    return New(TNotiData(), true);
}

bool TNotificationStack::IsProgressTimerActive() const {
    return FTimeoutProgressTimer->isActive();
}

void TNotificationStack::Add(TNotificationWindow* AWindow) {
    const QRect area = WorkArea();
    // Room for one more: past 70 % of the work area's height the oldest notice makes way.
    if (!AWindow->IsCloseAllMode() && area.height() > 0) {
        // Every entry, the bar included, counts with the height of the new notice. At 72 + 4
        // pixels and a work area 1040 high, the tenth entry gives 760 / 1040 = 0.73, so one notice
        // goes; nine give 0.66 and fit.
        const double used =
            static_cast<double>((FList.size() + 1) * (AWindow->height() + kGap)) / area.height();
        if (used >= 0.7) {
            auto oldest = std::find_if(FList.begin(), FList.end(),
                                       [](TNotificationWindow* AItem) { return !AItem->IsCloseAllMode(); });
            // Remove may also take away a bar left alone; UpdatePositions below then makes a new
            // one.
            if (oldest != FList.end()) Remove(*oldest);
        }
    }

    AWindow->FStack = this;
    if (AWindow->IsCloseAllMode())
        FList.insert(FList.begin(), AWindow);
    else
        FList.push_back(AWindow);

    // It starts just below the visible area and slides up.
    int monitorBottom = area.bottom() + 1;
    // On a real screen the start is the bottom of the whole screen, not of the work area, so the
    // window comes up from behind a taskbar. QRect's bottom is the last pixel row inside, hence
    // the + 1.
    if (!FWorkArea) {
        if (auto* screen = QGuiApplication::screenAt(area.center()))
            monitorBottom = screen->geometry().bottom() + 1;
    }
    AWindow->move(area.right() + 1 - AWindow->width(), monitorBottom);
    AWindow->FTargetPos = AWindow->pos();
    AWindow->show();

    UpdatePositions();
    // The list can be empty again here, when the window added was a bar without notices.
    if (!FTimeoutProgressTimer->isActive() && !FList.empty()) FTimeoutProgressTimer->start();
}

// Keeps the bar and the notices together, then gives each open window its place. Adding the bar
// calls this method again from Add; that ends there, because the bar is then at the front.
void TNotificationStack::UpdatePositions() {
    if (!FList.empty() && !FList.front()->IsCloseAllMode())
        NewCloseAllWindow();  // adds itself and positions the stack
    else if (FList.size() == 1 && FList.front()->IsCloseAllMode()) {
        Remove(FList.front());
        return;
    }

    std::vector<TNotificationWindow*> open;
    for (auto it = FList.rbegin(); it != FList.rend(); ++it)
        if (!(*it)->IsClosed()) open.push_back(*it);
    if (open.empty()) {
        FTimeoutProgressTimer->stop();
        return;
    }
    const QRect area = WorkArea();
    int y = area.bottom() + 1;
    bool first = true;
    // Works upwards from the bottom edge, newest first and the bar last. With the edge at 1040 the
    // newest notice lands at 964, the one before at 888 and the bar, 30 + 4 pixels, at 854.
    for (auto* window : open) {
        window->StopSlide();
        y -= window->height() + kGap;
        window->SlideTo(QPoint(area.right() + 1 - window->width(), y),
                        first ? kInPositionAnimationDuration / 2 : kInPositionAnimationDuration);
        first = false;
    }
}

// A window not on the list is ignored. The active state is read before hide, which would lose it,
// and the index before the erase, so that the neighbour can be activated: the entry before, or the
// new first one.
void TNotificationStack::Remove(TNotificationWindow* AWindow) {
    auto it = std::find(FList.begin(), FList.end(), AWindow);
    if (it == FList.end()) return;
    AWindow->StopSlide();
    const auto index = static_cast<size_t>(it - FList.begin());
    const bool wasActive = AWindow->isActiveWindow();
    FList.erase(it);
    AWindow->FStack = nullptr;
    AWindow->FClosed = true;
    AWindow->hide();
    if (wasActive && !FList.empty()) FList[index > 0 ? index - 1 : 0]->activateWindow();
    if (!FIsDestroying) UpdatePositions();
    AWindow->deleteLater();
}

void TNotificationStack::CloseAll(bool AAnimate) {
    for (auto i = FList.size(); i-- > 0;) {
        // Closing the last notice also removes the bar, so the list can shrink by two in one step
        // and the index may lie past its end.
        if (i >= FList.size()) continue;
        auto* window = FList[i];
        if (AAnimate) {
            window->Close();
        } else {
            // Erasing directly, without Remove, avoids UpdatePositions, which would slide the rest
            // and bring back a bar. With FClosed set, a time-out that still fires has no effect.
            FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(i));
            window->FStack = nullptr;
            window->FClosed = true;
            window->StopSlide();
            window->hide();
            window->deleteLater();
        }
    }
    if (FList.empty()) FTimeoutProgressTimer->stop();
}

void TNotificationStack::StepDownProgress() {
    if (FList.empty()) {
        FTimeoutProgressTimer->stop();
        return;
    }
    for (auto* window : FList) window->StepDownProgress();
}

TNotificationStack& NotificationStack() {
    return ContextOwned<TNotificationStack>();
}

}  // namespace varnok
