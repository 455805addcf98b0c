#pragma once
// Execution notices on screen: small borderless windows stacked at the bottom right of the work area,
// the newest lowest, a "모두 닫기" bar on top, each closing itself after ten seconds. They never take
// the focus away from the window the user works in.

#include <QPoint>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRect>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "broker/OpenApiEnums.h"
#include "foundation/Core.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace varnok {

struct TNotiData {
    std::string StockCode;
    std::string StockName;
    openapi::TOrderType OrderType = openapi::TOrderType::otNone;
    std::string TitleText;
    std::string DetailText1;
    std::string DetailText2;
    std::string DetailText3;

    static TNotiData Create(std::string AStockCode, std::string AStockName, openapi::TOrderType AOrderType,
                            std::string ATitleText, std::string ADetailText1, std::string ADetailText2,
                            std::string ADetailText3);
};

class TNotificationStack;

class TNotificationWindow : public QWidget {
  public:
    static constexpr int kWidth = 238;
    static constexpr int kHeight = 72;
    static constexpr int kCloseAllHeight = 30;
    static constexpr int kMessageTimeoutMs = 10000;

    TNotificationWindow(const TNotiData& AData, bool AIsCloseAllMode);
    ~TNotificationWindow() override;

    // Marks the window closed and takes it off its stack.
    void Close();
    // The progress bar follows the time left.
    void StepDownProgress();

    int CloseTimeout() const { return FCloseTimeout; }
    // A positive time-out closes the window that many milliseconds from now; 0 keeps it open.
    void SetCloseTimeout(int AValue);

    bool IsCloseAllMode() const { return FIsCloseAllMode; }
    bool IsClosed() const { return FClosed; }
    const TNotiData& NotiData() const { return FNotiData; }
    // Where the window slides to (its position once the slide ends).
    QPoint TargetPos() const { return FTargetPos; }

    QLabel* TitleLabel() const { return FTitleLabel; }
    QLabel* Detail1Label() const { return FDetail1Label; }
    QLabel* Detail2Label() const { return FDetail2Label; }
    QLabel* Detail3Label() const { return FDetail3Label; }
    QPushButton* CloseAllButton() const { return FCloseAllButton; }

  protected:
    void mousePressEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

  private:
    friend class TNotificationStack;
    void UpdateCloseTimeout();
    void SlideTo(const QPoint& APos, int ADurationMs);
    void StopSlide();

    int FCloseTimeout = 0;
    TNotificationStack* FStack = nullptr;
    bool FClosed = false;
    TDateTime FStartTime = 0;
    bool FIsCloseAllMode = false;
    TNotiData FNotiData;
    QPoint FTargetPos;

    QStackedWidget* FPageControl = nullptr;
    QLabel* FTitleLabel = nullptr;
    QLabel* FDetail1Label = nullptr;
    QLabel* FDetail2Label = nullptr;
    QLabel* FDetail3Label = nullptr;
    QPushButton* FCloseAllButton = nullptr;
    QProgressBar* FTimeoutProgressBar = nullptr;
    QTimer* FCloseTimer = nullptr;
    // Gone by itself once the slide ends.
    QPointer<QPropertyAnimation> FSlide;
};

class TNotificationStack {
  public:
    static constexpr int kGap = 4;
    static constexpr int kInPositionAnimationDuration = 1000;

    TNotificationStack();
    ~TNotificationStack();
    TNotificationStack(const TNotificationStack&) = delete;
    TNotificationStack& operator=(const TNotificationStack&) = delete;

    TNotificationWindow* New(const TNotiData& ANotiData, bool AIsCloseAllMode = false);
    TNotificationWindow* NewCloseAllWindow();
    void Add(TNotificationWindow* AWindow);
    // From the newest to the oldest: with AAnimate each closes as the user would close it; without,
    // each is released at once and nothing moves.
    void CloseAll(bool AAnimate);
    void UpdatePositions();
    void Remove(TNotificationWindow* AWindow);

    // The close-all bar first (when present), then the notices from the oldest to the newest.
    const std::vector<TNotificationWindow*>& Windows() const { return FList; }
    bool IsProgressTimerActive() const;

    // The work area of the primary screen, unless set here (a test's screen of a known size).
    QRect WorkArea() const;
    void SetWorkArea(std::optional<QRect> AValue) { FWorkArea = AValue; }

  private:
    friend class TNotificationWindow;
    void StepDownProgress();

    std::vector<TNotificationWindow*> FList;
    QTimer* FTimeoutProgressTimer = nullptr;
    bool FIsDestroying = false;
    std::optional<QRect> FWorkArea;
};

// The process's notice stack, made on first use.
TNotificationStack& NotificationStack();

}  // namespace varnok
