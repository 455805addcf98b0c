/*
 * Builds the common window of the list screens and drives it with two timers, while the derived
 * screen supplies grids and item data through virtual methods. The constructor lays out the
 * widgets and leaves both timers idle; FinishCreate, called once the grids exist, takes the first
 * count and status, subscribes to link messages and starts the count timer. Chart stepping moves
 * the focused row of the active grid, and RowChosen, the grid's row callback, turns that move into
 * a chart or, on a manual choice, ends the stepping.
 */
#include "gridkit/ListScreenForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <random>

#include "datastore/StockItems.h"
#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/FormSizePos.h"
#include "sessions/ConnectionStatus.h"
#include "uikit/ChartForms.h"
#include "uikit/Fonts.h"
#include "uikit/FormRegistry.h"

namespace varnok {

namespace {
constexpr const char* kDumpTag = "디버그_01";
}  // namespace

void SetFormLook(QWidget* AForm, const QString& AFontName) {
    QFont font(AFontName);
    font.setPixelSize(12);
    AForm->setFont(font);
    // Without this a widget that is not a window would not paint the palette's Window colour set
    // below.
    AForm->setAutoFillBackground(true);
    QPalette pal = AForm->palette();
    // The header's $00FAFAF9 is in blue, green, red order, so red is F9 and the other two are FA.
    pal.setColor(QPalette::Window, QColor(0xF9, 0xFA, 0xFA));
    AForm->setPalette(pal);
}

TListScreenForm::TListScreenForm(TListScreenValues AValues, QWidget* AParent)
    : QWidget(AParent), FValues(std::move(AValues)) {
    InstallFontSubstitutions();
    setObjectName(QString::fromStdString(FValues.FormName));
    // In the program's window list: the saved window set and the end of the program walk it.
    RegisterForm(this);
    setWindowTitle(FValues.Caption);
    // An accepted close also deletes the form, so a pointer kept elsewhere must not be used after
    // that; IsClosing() marks the time in between.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    SetFormLook(this, QStringLiteral("굴림"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    FTopPanel = new QWidget(this);
    FTopPanel->setObjectName("TopPanel");
    FTopPanel->setFixedHeight(28);
    // A plain QWidget has no click signal, so eventFilter() watches the panel's mouse releases
    // instead.
    FTopPanel->installEventFilter(this);
    auto* top = new QHBoxLayout(FTopPanel);
    top->setContentsMargins(4, 2, 4, 2);
    FSearchBox = new QLineEdit(FTopPanel);
    FSearchBox->setObjectName("SearchBox");
    FSearchBox->setPlaceholderText("종목 검색");
    FSearchBox->setFixedWidth(158);
    FSearchBox->setClearButtonEnabled(true);
    top->addWidget(FSearchBox);
    auto* countCaption = new QLabel("종목수:", FTopPanel);
    top->addWidget(countCaption);
    FCountLabel = new QLabel("0", FTopPanel);
    FCountLabel->setObjectName("CountLabel");
    top->addWidget(FCountLabel);
    countCaption->setVisible(FValues.ShowCount);
    FCountLabel->setVisible(FValues.ShowCount);
    top->addStretch(1);
    FIntervalBox = new QSpinBox(FTopPanel);
    FIntervalBox->setRange(1, FValues.IntervalMax);
    // Matches the 3000 ms set on the chart timer below. The range is set first, so a screen with
    // an IntervalMax of 2 would start at 2.
    FIntervalBox->setValue(3);
    FIntervalBox->setSuffix(" 초");
    top->addWidget(FIntervalBox);
    FStartButton = new QToolButton(FTopPanel);
    FStartButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    FStartButton->setToolTip("차트 넘기기 시작");
    top->addWidget(FStartButton);
    FStopButton = new QToolButton(FTopPanel);
    FStopButton->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    FStopButton->setToolTip("차트 넘기기 중지");
    FStopButton->setEnabled(false);
    top->addWidget(FStopButton);
    root->addWidget(FTopPanel);

    FContentLayout = new QVBoxLayout();
    FContentLayout->setContentsMargins(0, 0, 0, 0);
    root->addLayout(FContentLayout, 1);

    FStatusBar = new QStatusBar(this);
    FStatusBar->setSizeGripEnabled(false);
    FStatusLabel = new QLabel(FStatusBar);
    // Without a notice the status label stretches over the whole bar; with one it keeps a fixed
    // width and the notice takes the rest. FNoticeLabel stays null in the first case, which
    // NoticeText() allows for.
    if (FValues.Notice.isEmpty()) {
        FStatusBar->addWidget(FStatusLabel, 1);
    } else {
        FStatusLabel->setFixedWidth(190);
        FStatusBar->addWidget(FStatusLabel);
        FNoticeLabel = new QLabel(FValues.Notice, FStatusBar);
        FStatusBar->addWidget(FNoticeLabel, 1);
    }
    root->addWidget(FStatusBar);

    QObject::connect(FSearchBox, &QLineEdit::textChanged, this, [this] { SearchBoxChange(); });
    // Enter applies the filter again even when the text has not changed, which textChanged would
    // not report.
    QObject::connect(FSearchBox, &QLineEdit::returnPressed, this, [this] { SearchBoxChange(); });
    QObject::connect(FStartButton, &QToolButton::clicked, this, [this] { StartChartButtonClick(); });
    QObject::connect(FStopButton, &QToolButton::clicked, this, [this] { StopChartButtonClick(); });
    FChartTimer.setInterval(3000);
    QObject::connect(&FChartTimer, &QTimer::timeout, this,
                     [this] { RunLogged("TListScreenForm.ChartTimerTimer", [this] { ChartTimerTimer(); }); });
    FCountTimer.setInterval(FValues.CountIntervalMs);
    QObject::connect(&FCountTimer, &QTimer::timeout, this, [this] {
        RunLogged("TListScreenForm.VisibleNodeCountDisplayTimerTimer",
                  [this] { VisibleNodeCountDisplayTimerTimer(); });
    });

    AddAction("acTest", "acTest", QKeySequence(Qt::CTRL | Qt::Key_F1), [this] { TestAction(); });
    AddAction("acToggleVSTHeader", "", QKeySequence(Qt::CTRL | Qt::Key_F2), [this] {
        ToggleDebugHeaderAction();
        // Lifts the MaxWidth limit so that the window can be widened for the diagnostic columns.
        // The limit is not put back when the columns are toggled again.
        setMaximumWidth(QWIDGETSIZE_MAX);
    });
    AddAction("acToggleFilterPanel", "필터 옵션 토글", QKeySequence(Qt::CTRL | Qt::Key_F3), [] {});
    AddAction("acToggleFilteredNodes", "필터 보이기", QKeySequence(Qt::CTRL | Qt::Key_F10),
              [this] { ToggleFilteredNodesAction(); });
    AddAction("acSaveDebug", "", QKeySequence(Qt::CTRL | Qt::Key_F12), [this] { SaveDebug(); });
    AddAction("acRefresh", "새로고침", QKeySequence(), [this] { RefreshAction(); });

    // The order matters: the default size comes first, the maximum then narrows it if needed (a
    // ClientSize 700 wide ends at 620 with the default MaxWidth), and stored bounds are applied
    // last, over both. An empty GeometryKey leaves the default size.
    resize(FValues.ClientSize);
    setMaximumWidth(FValues.MaxWidth);
    if (!FValues.GeometryKey.empty()) LoadBounds();
}

// The derived screen is already destroyed here, so Grids() and the other pure virtuals have no
// implementation left. Subscriptions and timers are ended first so that no handler runs into that
// or into widgets being freed.
TListScreenForm::~TListScreenForm() {
    FConnectedSub.Reset();
    FMarketLinkSub.Reset();
    FChartTimer.stop();
    FCountTimer.stop();
}

// Kept apart from the constructor because it calls ActiveItemCount(), which is pure virtual and
// has no implementation while the base constructor runs. A derived constructor calls it after
// creating its grids.
void TListScreenForm::FinishCreate() {
    VisibleNodeCountDisplayTimerTimer();
    ShowConnected();
    // The message says that a link came or went; which one the status bar reflects is the connection
    // face's to say, so that every open window shows the same. The data server's message also tells
    // the market link's changes, which a window of live prices shows whatever its server.
    if (FValues.StatusOfAccountServer)
        FConnectedSub =
            Subscribe<TMsgAccountServerConnected>([this](const void*, const TMsgAccountServerConnected&) {
                RunLogged("TListScreenForm.AccountServerConnected", [this] { ShowConnected(); });
            });
    // With both flags set the form holds both subscriptions; with StatusOfAccountServer alone,
    // only the one above; without it, only this one, whatever ShowsLivePrices says.
    if (!FValues.StatusOfAccountServer || FValues.ShowsLivePrices)
        FMarketLinkSub =
            Subscribe<TMsgWebSocketConnected>([this](const void*, const TMsgWebSocketConnected&) {
                RunLogged("TListScreenForm.WebSocketConnected", [this] { ShowConnected(); });
            });
    FCountTimer.start();
}

void TListScreenForm::SendTestTick(const std::string& AStockCode) {
    auto stock = StockItems().StockItem(AStockCode);
    if (!stock) return;
    // Seeded once and shared by all forms, so successive ticks continue one random sequence.
    static std::mt19937 random{std::random_device{}()};
    TNetCheData tick;
    tick.SC = AStockCode;
    // Starts from the stock's current candle, so that only the volume differs from what it holds
    // now.
    tick.Candle = stock->Candle();
    tick.Candle.V = std::uniform_int_distribution<uint64_t>(0, 9999999)(random);
    stock->UpdateCheData(tick);
}

void TListScreenForm::LoadBounds() {
    TFormSizePos::LoadFormSizePos(this, FValues.GeometryKey, &MySettings().FormsJO(), false, false);
}

void TListScreenForm::SaveBounds() {
    // Only the first call saves. A key set through SetGeometryKey after that is not written by a
    // later call.
    if (FBoundsSaved) return;
    FBoundsSaved = true;
    // Puts the bounds into the settings' in-memory section; SaveToFile then has to follow for them
    // to reach the disk.
    TFormSizePos::SaveFormSizePos(this, FValues.GeometryKey, &MySettings().FormsJO());
    MySettings().SaveToFile();
}

QAction* TListScreenForm::AddAction(const QString& AName, const QString& ACaption,
                                    const QKeySequence& AShortcut, std::function<void()> AProc) {
    // An empty caption falls back to the name. The form is the action's parent and frees it, so
    // FActions holds plain pointers.
    auto* action = new QAction(ACaption.isEmpty() ? AName : ACaption, this);
    action->setObjectName(AName);
    action->setShortcut(AShortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, this, [AName, proc = std::move(AProc)] {
        RunLogged("TListScreenForm." + AName.toStdString(), proc);
    });
    // A shortcut works only once its action is added to a widget; being the form's child is not
    // enough.
    addAction(action);
    FActions.push_back(action);
    return action;
}

QAction* TListScreenForm::Action(const QString& AName) const {
    for (QAction* a : FActions)
        if (a->objectName() == AName) return a;
    return nullptr;
}

void TListScreenForm::ShowForm() {
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show();
    }
}

void TListScreenForm::closeEvent(QCloseEvent* AEvent) {
    QWidget::closeEvent(AEvent);
    // A refused close leaves the form in use, so stepping goes on and IsClosing() stays false.
    if (!AEvent->isAccepted()) return;
    FClosing = true;
    // The form lives on until its deferred deletion, and a tick in that time could still open a
    // chart.
    StopChartButtonClick();
}

// Runs on each show of the window, not just the first, so the state is announced again each time.
void TListScreenForm::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    if (FValues.SendConnectedOnShow) {
        RunLogged("TListScreenForm.FormShow", [this] { ConnectionStatus().Announce(this); });
    }
}

bool TListScreenForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // The release of any mouse button counts. The event is passed on afterwards, so the panel
    // still handles it as usual.
    if (AWatched == FTopPanel && AEvent->type() == QEvent::MouseButtonRelease)
        RunLogged("TListScreenForm.TopPanelClick", [this] { TopPanelClick(); });
    return QWidget::eventFilter(AWatched, AEvent);
}

void TListScreenForm::ToggleDebugHeaderAction() {
    if (!Grids().empty() && Grids().front()) Grids().front()->ToggleDebugHeaderVisible();
}

void TListScreenForm::FeedTestTick() {
    SendTestTick("005930");
}

void TListScreenForm::ShowConnected() {
    FStatusLabel->setText(QString::fromStdString(ConnectionStatus().StatusText(
        FValues.StatusOfAccountServer ? TStatusServer::ssAccountServer : TStatusServer::ssDataServer,
        FValues.ShowsLivePrices)));
}

void TListScreenForm::SearchBoxChange() {
    const std::string text = FSearchBox->text().toStdString();
    // Null entries are skipped, so a screen may list a grid it does not have. Clearing the box
    // passes an empty text to every grid.
    for (TStockListVST* grid : Grids())
        if (grid) grid->Filter(text);
}

void TListScreenForm::TopPanelClick() {
    if (!Grids().empty() && Grids().front()) Grids().front()->SortVST(false);
}

void TListScreenForm::VisibleNodeCountDisplayTimerTimer() {
    const int count = ActiveItemCount();
    // A count of -1 (the tab in front has no grid) leaves the previous number standing, while 0 is
    // shown.
    if (count >= 0) FCountLabel->setText(QString::fromStdString(FormatThousands(count)));
}

void TListScreenForm::StartChartButtonClick() {
    // The box holds seconds and the timer takes milliseconds: 5 becomes 5000. The value is read
    // only here, so a change during stepping counts from the next start.
    FChartTimer.setInterval(FIntervalBox->value() * 1000);
    FChartTimer.start();
    FStartButton->setEnabled(false);
    FStopButton->setEnabled(true);
    // Takes the first step at once instead of after a full interval. It comes last so that a stop
    // during that step is not undone by the lines above.
    ChartTimerTimer();
}

// Harmless when nothing is running, so closing the window and a manual row choice call it without
// checking.
void TListScreenForm::StopChartButtonClick() {
    FChartTimer.stop();
    FStartButton->setEnabled(true);
    FStopButton->setEnabled(false);
}

void TListScreenForm::ChartTimerTimer() {
    TStockListVST* grid = ActiveGrid();
    // The timer keeps running, so stepping resumes when a tab with a grid comes to the front.
    if (!grid) return;
    // The next shown row after the focused one; at the last row the focus stays, or goes for a new round.
    PVirtualNode next = grid->GetNextVisible(grid->FocusedNode());
    if (next)
        grid->SetFocusedNode(next);
    else if (FValues.WrapAtEnd)
        grid->SetFocusedNode(nullptr);
}

void TListScreenForm::RowChosen(const std::shared_ptr<TStockItem>& AStockItem, bool AIsManual) {
    // A manual choice ends the stepping even when no item comes with it. A null item otherwise
    // does nothing, as when a round ends with no row focused.
    if (AIsManual) {
        StopChartButtonClick();
    } else if (AStockItem) {
        ShowChartForm(AStockItem->StockCode());
    }
}

// Writes three sections: the items of the data set, the main grid's own log, and the items the
// grid does not have. Comparing them shows where data and display part.
void TListScreenForm::SaveDebug() {
    const std::string& name = FValues.DumpName;
    TStockListVST* grid = Grids().empty() ? nullptr : Grids().front();
    MyDebug().DebugOutput("=======> " + name + " Data 시작", false, true, kDumpTag);
    int n = 0;
    IterateDumpItems([&](const std::string& ACode, const std::string& AJson) {
        MyDebug().DebugOutput("%.3d|%s|%s|%s", {n++, StockItems().StockName(ACode), ACode, AJson}, false,
                              true, kDumpTag);
    });
    MyDebug().DebugOutput("=======> " + name + " VST 시작", false, true, kDumpTag);
    if (grid) grid->DebugLogs(kDumpTag);
    MyDebug().DebugOutput("=======> " + name + " VST에 없는 종목", false, true, kDumpTag);
    n = 0;
    IterateDumpItems([&](const std::string& ACode, const std::string& AJson) {
        // Counted before the check below, so an item keeps its number from the first section: if
        // only the second of three items is in the grid, the numbers listed are 0 and 2.
        const int number = n++;
        // Without a grid no item is skipped, and the section lists them all.
        if (grid && grid->Exists(ACode)) return;
        MyDebug().DebugOutput("-----> %.3d|%s|%s|%s", {number, StockItems().StockName(ACode), ACode, AJson},
                              false, true, kDumpTag);
    });
}

}  // namespace varnok
