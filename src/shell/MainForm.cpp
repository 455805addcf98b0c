/*
 * Runs the program's frameless main bar, where menu entries, most buttons and shortcut keys
 * trigger named actions that RunAction either handles itself or passes on to the window opener.
 * The constructor makes the actions first, then the menus that list them, then the buttons that
 * use both, and subscribes to messages once the controls exist. From then on bus messages, delayed
 * calls and an application-wide event filter drive the bar. Stock codes pass through the code box,
 * and FDisableEvent marks the changes the bar makes to it itself. Closing saves the set of open
 * windows, a delayed call after the first show brings it back, and the destructor ends the filter,
 * the subscriptions and the connections.
 */
#include "shell/MainForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <filesystem>

#include "charts/RecentStocks.h"
#include "datastore/StockItems.h"
#include "foundation/Core.h"
#include "foundation/CustomItems.h"
#include "foundation/DataTypes.h"
#include "foundation/Events.h"
#include "foundation/ExtraData.h"
#include "foundation/FlagHold.h"
#include "foundation/Format.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "gridkit/FormSizePos.h"
#include "gridkit/StockListForm.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/ExpertNameLookup.h"
#include "itemlists/KWFilterLists.h"
#include "listscreens/ListScreenRows.h"
#include "messenger/MessengerBrokerSink.h"
#include "messenger/MessengerCore.h"
#include "sessions/ClientCore.h"
#include "sessions/ConnectionStatus.h"
#include "sessions/JOClientCore.h"
#include "sessions/JOProtocols.h"
#include "sessions/MQTTClient.h"
#include "sessions/MessengerMQTTClient.h"
#include "sessions/ProtoClient.h"
#include "sessions/ScreenSession.h"
#include "shell/MainFormOpeners.h"
#include "shell/PcAdCore.h"
#include "shell/ProdDM.h"
#include "shell/PushNoticeForm.h"
#include "shell/SavedForms.h"
#include "trading/BrokerConnectForm.h"
#include "uikit/ChartForms.h"
#include "uikit/Fonts.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"
#include "uikit/MainBar.h"
#include "uikit/MainDM.h"

namespace varnok {

namespace {

// A message that either of these two lists has loaded builds the partner menu again
// (SubscribeMessages).
constexpr int kExpertListDataId = 172;
constexpr int kKWFilterListDataId = 240;
// Kept free on both sides of a control, so two neighbours stand 6 pixels apart.
constexpr int kButtonMargin = 3;
constexpr int kReopenDelayMs = 3000;
// A start gives the market link this long to come before the bar says that prices are not live; a
// link lost later is said at once.
constexpr int kMarketLinkGraceMs = 5000;
// The bar's face: white captions on a dark blue.
const QColor kBarColor(0x1F, 0x2A, 0x44);
const QColor kButtonColor(0x2C, 0x3B, 0x5E);

// The bar is made and freed by its owner (the start-up); the context holds it to hand it out, and
// frees one still alive when the context ends.
using TMainFormHolder = TFormSlot<TMainForm>;

// A command of the bar that has no row in the window catalogue; CreateActions turns each entry
// into a QAction.
struct TActionDef {
    // The action's object name, by which Action finds it and RunAction chooses what to do, so it
    // must match the string tested there.
    const char* Name;
    const char* Caption;
    // kNoKey gives the action an empty key sequence, which DispatchKey passes over.
    QKeyCombination Key;
};

constexpr QKeyCombination kNoKey = QKeyCombination(Qt::Key_unknown);

// The bar's own commands; the windows' actions come from the window catalogue.
const TActionDef kActionDefs[] = {
    {"acMCBriefing", "시황 브리핑", kNoKey},
    {"acXPBriefing", "파트너 브리핑", kNoKey},
    {"acStockMenus", "시장분석", kNoKey},
    {"acShowIndexChart", "지수분석 리스트▼", kNoKey},
    {"acTestCtrlShiftF7", "acTestCtrlShiftF7", QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_F7)},
    {"acTestCtrlShiftF8", "acTestCtrlShiftF8", QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_F8)},
    {"acTest2", "acTest2", QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_F2)},
    {"acTestSound", "효과음 테스트", QKeyCombination(Qt::CTRL, Qt::Key_F11)},
};

const char* kMessengerSound = "messenger_new_msg.wav";

// Goes through QString, so the text is read as UTF-8 and Unicode white space at both ends is
// dropped too.
std::string Trimmed(const std::string& AText) {
    return QString::fromStdString(AText).trimmed().toStdString();
}

TMessageManager& Messages() {
    return TMessageManager::DefaultManager();
}

}  // namespace

// Looks only for a holder that already exists, so asking never makes one. Null before the bar has
// been adopted and again once its destructor has released it; callers must test the result.
TMainForm* MainForm() {
    const auto* holder = ContextExisting<TMainFormHolder>();
    return holder ? holder->IfAny() : nullptr;
}

// ---- creation ------------------------------------------------------------------------------------------

TMainForm::TMainForm(TMainFormOptions AOptions, QWidget* AParent)
    : QWidget(AParent, Qt::Window | Qt::FramelessWindowHint), FOptions(AOptions) {
    InstallFontSubstitutions();
    setObjectName(QString::fromUtf8(kFormName));
    QFont font(QStringLiteral("굴림체"));
    font.setPixelSize(12);
    setFont(font);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBarColor);
    setPalette(pal);
    // The height is fixed from here on, so the later resize calls change only the width.
    setFixedHeight(kClientHeight);
    resize(kDesignedWidth, kClientHeight);
    // The waits of showEvent and LoadOpenedForms both go through this function object, so
    // replacing it changes the timing of both.
    DelayedCall = [this](int AIntervalMs, std::function<void()> AProc) {
        AsyncCallEx(AIntervalMs, this, std::move(AProc));
    };
    CreateActions();
    CreateMenus();
    CreateControls();
    // From here MainForm() hands out this bar, although the rest of the constructor has still to
    // run.
    ContextOwned<TMainFormHolder>().Adopt(this);
    // The windows that open for the first time are placed clear of the bar.
    SetMainBarWindow(this);

    RunLogged("TMainForm.FormCreate", [this] {
        // Position only: the bar's width is its own.
        TFormSizePos::LoadFormSizePos(this, kFormName, &MySettings().FormsJO(), true, false);
        QToolButton* trading = Button("TradingButton");
        // The trading button stays hidden, so the bar gives up its place: 66 pixels and a margin
        // of 3 on each side, 72 in all. UpdatePartnerButton takes the result as the width with the
        // partner button showing.
        FNewFormWidth = kDesignedWidth - trading->width() - 2 * kButtonMargin;
        trading->setVisible(false);
        resize(FNewFormWidth, kClientHeight);
        setWindowTitle(QStringLiteral("Varnok "));
        ApplyStayOnTop();
        // The partner menu orders the user's partners by name.
        InstallExpertNameLookup();
        // With SwitchSessions off the bar is built and subscribes as usual, but neither the
        // constructor nor showEvent switches a connection on.
        if (FOptions.SwitchSessions) ClientCore().SetActive(true);
        MySettings().SetStockInfoTabIdx(0);
        // Set before SubscribeMessages, because the message that the stock list has arrived makes
        // LoadStockCodeMRU read this path.
        FStockCodeMRUFileName = BaseDir() + "data/stock_history_main.data";
        if (FOptions.SwitchSessions) PcAdCore().Execute();
        StartMessenger();
        SubscribeMessages();
    });
    // Every key and left press of the program passes the bar first; the activation of the program
    // becomes a message.
    qApp->installEventFilter(this);
    // Only the active and the inactive state become messages; the hidden and suspended states of
    // Qt send nothing. The bar listens to the second message itself, to put its code box back in
    // order.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState AState) {
        if (AState == Qt::ApplicationActive)
            Messages().SendMessage(nullptr, TMsgApplicationActivated());
        else if (AState == Qt::ApplicationInactive)
            Messages().SendMessage(nullptr, TMsgApplicationDeactivated());
    });
}

// Catalogue rows come first and the bar's own commands after them. DispatchKey takes the first
// match in this order, so a catalogue action wins if two share a key.
void TMainForm::CreateActions() {
    auto add = [this](const std::string& AName, const std::string& ACaption, const QKeySequence& AKey) {
        auto* action = new QAction(QString::fromStdString(ACaption), this);
        action->setObjectName(QString::fromStdString(AName));
        action->setShortcut(AKey);
        // The bar dispatches its keys itself (DispatchKey), after the active window's own shortcuts.
        action->setShortcutContext(Qt::WidgetShortcut);
        const QString name = action->objectName();
        // A menu entry, a button linked to the action and a shortcut key all end in this one
        // signal, so whatever must hold for a command belongs in RunAction.
        connect(action, &QAction::triggered, this, [this, name] { RunAction(name); });
        FActions.push_back(action);
    };
    auto key = [](QKeyCombination AKey) { return AKey == kNoKey ? QKeySequence() : QKeySequence(AKey); };
    const TFormCatalogue& catalogue = FormCatalogue();
    for (const TFormRow& row : catalogue.Rows())
        if (row.IsBarAction()) add(row.Action, row.Caption, row.Shortcut);
    for (const TActionDef& def : kActionDefs) add(def.Name, def.Caption, key(def.Key));
}

// Compares the object names one by one and returns null for a name that was never added.
// LoadOpenedForms relies on the null to skip a saved window whose action no longer exists.
QAction* TMainForm::Action(const QString& AName) const {
    for (QAction* action : FActions)
        if (action->objectName() == AName) return action;
    return nullptr;
}

// The menus show the bar's own QAction objects and not copies, so a caption changed on an action,
// as showEvent does, is changed in its menu as well.
void TMainForm::CreateMenus() {
    auto add = [this](QMenu* AMenu, const char* AAction) {
        AMenu->addAction(Action(QString::fromUtf8(AAction)));
    };
    FStockMenu = new QMenu(this);
    FStockMenu->setObjectName("StockMenu");
    add(FStockMenu, "acMCBriefing");
    FStockMenu->addSeparator();
    for (const char* a : {"acShowStockTheme1", "acShowStockTheme2", "acShowStockTheme3", "acShowStockTheme4"})
        add(FStockMenu, a);
    FStockMenu->addSeparator();
    for (const char* a : {"acShowCRRank", "acShowHPriceForm", "acShowRealtimeVI"}) add(FStockMenu, a);
    FStockMenu->addSeparator();
    add(FStockMenu, "acShowSearchStock");

    FIndexMenu = new QMenu(this);
    FIndexMenu->setObjectName("IndexMenu");
    add(FIndexMenu, "acIndexMChart");
    FIndexMenu->addSeparator();
    add(FIndexMenu, "acIndexChartKospi");
    add(FIndexMenu, "acIndexChartKosdaq");
    FIndexMenu->addSeparator();
    add(FIndexMenu, "acShowTopMarketCapForm");

    FBoardMenu = new QMenu(this);
    FBoardMenu->setObjectName("BoardMenu");
    add(FBoardMenu, "acShowTreeMapChartA");
    add(FBoardMenu, "acShowTreeMapChartB");

    // Unlike the menus above, this one has no fixed entries: CheckVarnokPartnerMenuUI builds it
    // when its data arrives, and a click comes back as a menu item instead of an action.
    FPartnerMenu = new TPartnerMenu(this);
    FPartnerMenu->OnItemClick = [this](const TVarnokMenuItem* AItem) { DoVarnokExpertMenuClick(AItem); };
}

// Makes and styles the button but does not place it. The caller must add it to FLeftControls or
// FRightControls, otherwise Relayout leaves it at the bar's top left corner.
QToolButton* TMainForm::AddButton(const QString& AName, const QString& ACaption, int AWidth) {
    auto* button = new QToolButton(this);
    button->setObjectName(AName);
    button->setText(ACaption);
    // A click leaves the keyboard focus where it was, so typing in the code box or another control
    // can go on.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setFixedSize(AWidth, 29);
    // The %1 takes kButtonColor's name. Qt's own menu arrow is switched off because the captions
    // of the menu buttons carry a "▼" themselves.
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: white; background: %1; border: 1px solid #46598A;"
                       " border-radius: 3px; } QToolButton:hover { background: #3D5285; }"
                       " QToolButton::menu-indicator { image: none; }")
            .arg(kButtonColor.name()));
    return button;
}

namespace {

// The white line icons of the search and notice buttons.
QIcon LineIcon(bool ABell) {
    // The icons are drawn in code on a transparent square of 16 by 16, and the coordinates below
    // are pixels of that square.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.6));
    if (ABell) {
        // One curve climbs from the lower left (3, 12) to the top (8, 3), the next falls to the
        // lower right (13, 12), and closing the path draws the rim; the small circle below it is
        // the clapper.
        QPainterPath bell;
        bell.moveTo(3, 12);
        bell.cubicTo(5, 10, 4, 3, 8, 3);
        bell.cubicTo(12, 3, 11, 10, 13, 12);
        bell.closeSubpath();
        painter.drawPath(bell);
        painter.drawEllipse(QPointF(8, 13.5), 1.3, 1.3);
    } else {
        // The lens has its centre at 6.5 and a radius of 4.2, so its edge on the diagonal lies at
        // about 6.5 + 4.2 × 0.71 = 9.5; the handle starts just outside it at 9.6.
        painter.drawEllipse(QPointF(6.5, 6.5), 4.2, 4.2);
        painter.drawLine(QPointF(9.6, 9.6), QPointF(14, 14));
    }
    return QIcon(pixmap);
}

}  // namespace

// Searches only the bar's direct children, so a button of the same name deeper down is not found.
// Null for an unknown name; the callers here use the result untested and must pass a name that
// CreateControls made.
QToolButton* TMainForm::Button(const QString& AName) const {
    return findChild<QToolButton*>(AName, Qt::FindDirectChildrenOnly);
}

// The order in which controls are added to FLeftControls is their order on the bar from left to
// right, so a new button goes in where it should appear.
void TMainForm::CreateControls() {
    FLogo = new QLabel(this);
    FLogo->setObjectName("Logo");
    FLogo->setFixedSize(114, 29);
    // The image is scaled into the label's fixed size, so one fetched for a high-density screen
    // does not outgrow its place.
    FLogo->setScaledContents(true);
    FLeftControls.push_back(FLogo);
    // Over the logo, while the market link is down: the prices of every window stand still.
    FPricesNotLiveLabel = new QLabel(QString::fromUtf8(TConnectionStatus::kPricesNotLiveText), this);
    // Not added to FLeftControls: it takes no room of its own, and Relayout gives it the logo's
    // rectangle.
    FPricesNotLiveLabel->setObjectName("PricesNotLiveLabel");
    FPricesNotLiveLabel->setAlignment(Qt::AlignCenter);
    FPricesNotLiveLabel->setToolTip(QStringLiteral("시세 서버와 연결이 끊어져 시세가 실시간이 아닙니다."));
    FPricesNotLiveLabel->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: #C62828; border-radius: 3px; font-weight: bold; }"));
    FPricesNotLiveLabel->hide();

    FStockCodeBox = new TStockCodeBox(this, 200);
    FStockCodeBox->setObjectName("StockCodeBox");
    FStockCodeBox->setFixedSize(72, 22);
    FStockCodeBox->setMaxVisibleItems(kMaxMRUCount);
    FStockCodeBox->LogTag = "TMainForm.StockCodeBox";
    // The picker outgrows the bar: a window of its own.
    FStockCodeBox->PickerPlace = {QPoint(0, 4), 320, true};
    // AddStockCodeToMRU, LoadStockCodeMRU and ApplicationDeactivated set this flag while they
    // write to the box, so that the box can tell the bar's changes from the user's.
    FStockCodeBox->IsHeld = [this] { return FDisableEvent; };
    // A typed and a picked code both go to SetStockCode, which records the code. Enter goes to
    // ShowTypedChart instead, which takes a stock name as well.
    FStockCodeBox->OnCodeTyped = [this](const std::string& ACode) { SetStockCode(ACode); };
    FStockCodeBox->OnStockPicked = [this](const std::shared_ptr<TStockItem>& AStock) {
        SetStockCode(AStock->StockCode());
    };
    FStockCodeBox->OnEnter = [this](const std::string&) { ShowTypedChart(); };
    FLeftControls.push_back(FStockCodeBox);

    QToolButton* search = AddButton("SearchButton", QString(), 22);
    search->setIcon(LineIcon(false));
    connect(search, &QToolButton::clicked, this, [this] { SearchButtonClick(); });
    FLeftControls.push_back(search);

    QToolButton* trading = AddButton("TradingButton", QStringLiteral("트레이딩"), 66);
    // "트레이딩" opens the complex order screen, as its action does.
    if (QAction* torv = Action(QStringLiteral("acShowTorvForm")))
        connect(trading, &QToolButton::clicked, torv, &QAction::trigger);
    FLeftControls.push_back(trading);
    auto menuButton = [this](const char* AName, const char* ACaption, QMenu* AMenu, int AWidth) {
        QToolButton* b = AddButton(QString::fromUtf8(AName), QString::fromUtf8(ACaption), AWidth);
        b->setMenu(AMenu);
        // The menu opens on the press itself, so these buttons need no clicked handler.
        b->setPopupMode(QToolButton::InstantPopup);
        FLeftControls.push_back(b);
        return b;
    };
    // AAction must name an action that CreateActions has made, since the caption is read from it
    // without a null test. The caption is copied once: a later change of the action's text does
    // not reach the button.
    auto actionButton = [this](const char* AName, const char* AAction, int AWidth) {
        QAction* action = Action(QString::fromUtf8(AAction));
        QToolButton* b = AddButton(QString::fromUtf8(AName), action->text(), AWidth);
        connect(b, &QToolButton::clicked, action, &QAction::trigger);
        FLeftControls.push_back(b);
        return b;
    };
    menuButton("BoardButton", "증시전광판▼", FBoardMenu, 88);
    actionButton("TotalPickupsButton", "acShowTotalPickups", 66);
    actionButton("SPLogicButton", "acShowSPLogicForm", 66);
    actionButton("VPLogicButton", "acShowVPLogicForm", 66);
    actionButton("PerfGoldButton", "acShowPerfGoldLogicForm", 66);
    actionButton("StockScoreButton", "acShowStockScore", 66);
    menuButton("StockMenuButton", "시장분석▼", FStockMenu, 76);
    menuButton("IndexMenuButton", "지수분석▼", FIndexMenu, 76);
    actionButton("WatchStocksButton", "acShowWatchStocksForm", 66);
    menuButton("PartnerButton", "파트너▼", FPartnerMenu, 66);
    actionButton("MyMenuButton", "acMyPage", 66);

    QToolButton* notice = AddButton("NoticeButton", QString(), 28);
    notice->setIcon(LineIcon(true));
    notice->setToolTip(QStringLiteral("알림내역"));
    connect(notice, &QToolButton::clicked, this, [] { OpenMainFormWindow("acShowPushList"); });
    QToolButton* minimise = AddButton("MinimizeButton", QStringLiteral("_"), 28);
    connect(minimise, &QToolButton::clicked, this,
            [this] { RunLogged("TMainForm.MinimizeAll", [this] { MinimizeAll(); }); });
    QToolButton* closeButton = AddButton("CloseButton", QStringLiteral("✕"), 28);
    // Goes through closeEvent like any other way of closing the bar, so the set of open windows is
    // saved here too.
    connect(closeButton, &QToolButton::clicked, this, &QWidget::close);
    // Listed from left to right; Relayout walks the list backwards from the right edge.
    FRightControls = {notice, minimise, closeButton};
}

// Packs one group from the left edge and the other from the right. It must run after a control was
// hidden or shown and after the width changed, since nothing else moves the controls.
void TMainForm::Relayout() {
    // With the margin of 3 the logo, 114 wide, stands at 6 and leaves x at 123, so the code box
    // next to it starts at 126.
    int x = kButtonMargin;
    for (QWidget* w : FLeftControls) {
        // Tests isHidden and not isVisible: before the bar is shown none of its children is
        // visible, but only those hidden on purpose must give up their place.
        if (w->isHidden()) continue;
        x += kButtonMargin;
        w->move(x, (kClientHeight - w->height()) / 2);
        x += w->width() + kButtonMargin;
    }
    // Follows the logo at every layout and is raised above it, as siblings that overlap are drawn
    // in stacking order.
    FPricesNotLiveLabel->setGeometry(FLogo->geometry());
    FPricesNotLiveLabel->raise();
    // On a bar 800 wide this starts at 797; the close button, 28 wide, lands at 797 - 31 = 766 and
    // the minimise button at 763 - 31 = 732, again 6 pixels apart.
    int right = width() - kButtonMargin;
    for (auto it = FRightControls.rbegin(); it != FRightControls.rend(); ++it) {
        right -= (*it)->width() + kButtonMargin;
        (*it)->move(right, (kClientHeight - (*it)->height()) / 2);
        right -= kButtonMargin;
    }
}

void TMainForm::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    Relayout();
}

// Remembers which windows it minimises, so that restoring the bar brings back just those. A window
// the user had minimised before is not put on the list and stays down.
void TMainForm::MinimizeAll() {
    FMinimizedWithBar.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || !w->isWindow() || w->isMinimized()) continue;
        // Held as a QPointer, which turns null by itself if the window is deleted while the bar is
        // minimised.
        FMinimizedWithBar.emplace_back(w);
        w->showMinimized();
    }
    showMinimized();
}

void TMainForm::changeEvent(QEvent* AEvent) {
    QWidget::changeEvent(AEvent);
    if (AEvent->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(AEvent);
    // Goes on only when the bar has just left the minimised state: the old state had the flag and
    // the present one has not. Minimising, or a change between normal and maximised, ends here.
    if (!change->oldState().testFlag(Qt::WindowMinimized) || isMinimized()) return;
    RunLogged("TMainForm.RestoreWindows", [this] {
        // A window closed meanwhile is gone; one the user restored already stays as it is. A maximised
        // window comes back maximised.
        const std::vector<QPointer<QWidget>> windows = std::move(FMinimizedWithBar);
        // A moved-from vector has no promised content, so it is cleared to be certainly empty. The
        // loop walks the local copy, which events raised by the windows cannot change.
        FMinimizedWithBar.clear();
        for (const QPointer<QWidget>& w : windows)
            if (w && w->isVisible() && w->isMinimized())
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        // The windows just restored may have come up over the bar.
        raise();
    });
}

// Reads the setting afresh and does nothing when the flag already agrees, so it can be called
// again without making the bar flicker.
void TMainForm::ApplyStayOnTop() {
    const bool onTop = MySettings().MenubarStayOnTopEnabled();
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    // Must be read before the flag changes, as the change itself hides the window. In the
    // constructor it is false, so the bar is not shown too early.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing the flags hides a shown window.
    if (shown) show();
}

void TMainForm::StartMessenger() {
    // The messenger keeps its settings inside the program's own: the first function hands out that
    // part of the JSON, the second writes the settings file.
    GetMessengerSettings().Init([] { return &MySettings().MessengerJO(); },
                                [] { MySettings().SaveToFile(); });
    TMessengerClient& client = GetMessengerClient();
    // The login request is fetched when the function is called and not at this moment, so a call
    // made later sees the request of that time.
    WireMessengerLogin(client, [] { return JOClientCore().LoginReq(); });
    if (!FOptions.SwitchSessions) return;
    // The settings and the source of the login are in place before anything of the messenger is
    // switched on.
    client.SetActive(true);
    InstallMessengerMsgSink();
    MessengerMQTTClient().SetActive(true);
}

// The handlers capture the bar, so their subscriptions are kept in members and ended in the
// destructor before its widgets go. A subscription that is not stored there would not end with the
// others.
void TMainForm::SubscribeMessages() {
    // The chart windows take the day candles and the live trades from the hub themselves.
    FSubscriptions.push_back(
        Subscribe<TMsgStockItemsReceived>([this](const void*, const TMsgStockItemsReceived&) {
            RunLogged("TMainForm.LoadStockCodeMRU", [this] { LoadStockCodeMRU(); });
        }));
    // Either data link came or went: the market link's state is read, not the message's value.
    FSubscriptions.push_back(
        Subscribe<TMsgWebSocketConnected>([this](const void*, const TMsgWebSocketConnected&) {
            RunLogged("TMainForm.ShowMarketLink", [this] { ShowMarketLink(); });
        }));
    // The bar is the timer's context, so no call comes if it is destroyed within the five seconds.
    QTimer::singleShot(kMarketLinkGraceMs, this, [this] {
        FMarketLinkGraceOver = true;
        RunLogged("TMainForm.ShowMarketLink", [this] { ShowMarketLink(); });
    });
    // Reads the state once by hand: a link that came up before the subscription above sends no
    // further message for it.
    ShowMarketLink();
    // The close waits for the next turn of the event loop, so the bar is not closed while this
    // message is still being handed to its receivers.
    FSubscriptions.push_back(Subscribe<TMsgTerminateApp>(
        [this](const void*, const TMsgTerminateApp&) { QTimer::singleShot(0, this, &QWidget::close); }));
    FSubscriptions.push_back(Subscribe<TMsgApplicationDeactivated>(
        [this](const void*, const TMsgApplicationDeactivated&) { ApplicationDeactivated(); }));
    FSubscriptions.push_back(Subscribe<TMsgPush>([](const void*, const TMsgPush& AMsg) {
        RunLogged("TMainForm.OnPush",
                  [&] { PushNoticeForm()->ShowForm(Trimmed(AMsg.Title), Trimmed(AMsg.BodyText)); });
    }));
    FSubscriptions.push_back(Subscribe<TMsgMessengerMsgAdded>([this](const void*,
                                                                     const TMsgMessengerMsgAdded& AMsg) {
        RunLogged("TMainForm.OnMessengerMsgAdded", [&] { DoMessengerMsgAdded(AMsg.Value<1>().InfoData); });
    }));
    // No order of arrival is assumed: either list, and the user's information below, builds the
    // menu again when it comes.
    for (int dataId : {kExpertListDataId, kKWFilterListDataId})
        FSubscriptions.push_back(
            Subscribe<TMsgCustomItemsLoaded>(dataId, [this](const void*, const TMsgCustomItemsLoaded&) {
                RunLogged("TMainForm.CheckVarnokPartnerMenuUI", [this] { CheckVarnokPartnerMenuUI(); });
            }));
    FSubscriptions.push_back(
        Subscribe<TMsgUserInfoDataLoaded>([this](const void*, const TMsgUserInfoDataLoaded&) {
            RunLogged("TMainForm.CheckVarnokPartnerMenuUI", [this] { CheckVarnokPartnerMenuUI(); });
        }));
    // Comes from another bus than the messages above, so its handle is kept apart and the
    // destructor resets it on its own.
    FUserInfoSubscription = EventBusEx().Subscribe<TEventBusEx<TSelectUserInfoResp>, TMainForm>(
        this, [this](const TEventBusEx<TSelectUserInfoResp>&) {
            RunLogged("TMainForm.OnSelectUserInfoResp", [this] { UpdatePartnerButton(); });
        });
}

// ---- show, close, destruction --------------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    // A spontaneous show comes from the window system, for example when the bar is restored; only
    // a show made by the program goes on.
    if (AEvent->spontaneous()) return;
    RunLogged("TMainForm.FormShow", [this] {
        if (FOptions.SwitchSessions) PcAdCore().SetActive(true);
        UpdatePartnerButton();
        // Asked for at the screen's pixel ratio. A null image leaves the label as it was.
        const QImage logo = ProdDM().GetImage(1, devicePixelRatioF());
        if (!logo.isNull()) FLogo->setPixmap(QPixmap::fromImage(logo));
        Action("acXPBriefing")->setText(QStringLiteral("파트너 브리핑"));
        Button("PartnerButton")->setText(QStringLiteral("파트너▼"));
        // Once: a change of the window level shows the bar again.
        if (FShown) return;
        FShown = true;
        // Messages may have built the partner menu before the first show, and a menu already built
        // must keep its entries.
        if (!FPartnerMenu->IsBuilt()) FPartnerMenu->clear();
        DelayedCall(kReopenDelayMs, [this] { LoadOpenedForms(); });
    });
}

void TMainForm::closeEvent(QCloseEvent* AEvent) {
    // Must happen here, while the windows are still open: the destructor closes them, and a list
    // made after that would miss them.
    RunLogged("TMainForm.FormClose", [this] { SaveOpenedForms(); });
    QWidget::closeEvent(AEvent);
}

// The order matters: first whatever could call into the bar is cut off, then the logout is sent,
// then the windows close, and last the messenger connections go and the bar is withdrawn from the
// context.
TMainForm::~TMainForm() {
    qApp->removeEventFilter(this);
    // The box's signals (a focus loss while its children go) must not reach a bar being destroyed.
    FStockCodeBox->lineEdit()->disconnect(this);
    FStockCodeBox->disconnect(this);
    FStockCodeBox->Detach();
    RunLogged("TMainForm.FormDestroy.SaveBounds", [this] {
        TFormSizePos::SaveFormSizePos(this, kFormName, &MySettings().FormsJO());
        MySettings().SaveToFile();
    });
    // Ended before the windows close, so that messages sent while they go no longer reach the
    // handlers.
    FSubscriptions.clear();
    FUserInfoSubscription.Reset();
    RunLogged("TMainForm.FormDestroy.PcAdCore", [] { PcAdCore().Stop(); });
    RunLogged("TMainForm.FormDestroy.Logout", [] {
        // Without a link there is no server to tell, so the logout is left out.
        if (ProtoClient().IsLinkConnected()) ProtoClient().SendLogout(ClientCore().UserId());
    });
    // After the current message, so that the logout leaves first.
    QTimer::singleShot(0, qApp,
                       [] { RunLogged("TMainForm.ProtoClientOff", [] { ProtoClient().SetActive(false); }); });
    CloseAllForms(this);
    RunLogged("TMainForm.FormDestroy.MQTT", [] {
        MessengerMQTTClient().SetActive(false);
        MQTTClient().SetActive(false);
        GetMessengerClient().SetActive(false);
    });
    // Handed out no more while its widgets go; its owner frees it.
    if (auto* holder = ContextExisting<TMainFormHolder>(); holder && holder->IfAny() == this)
        holder->Release();
    // Cleared only if it still points to this bar; one registered by another bar stays.
    if (MainBarWindow() == this) SetMainBarWindow(nullptr);
}

// Without a frame there is no title bar to drag, so the window system is asked to carry out the
// move. A button keeps its own presses, so they do not start one. The window handle is null until
// the native window exists.
void TMainForm::mousePressEvent(QMouseEvent* AEvent) {
    // The background, the logo and the panels move the bar.
    if (AEvent->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QWidget::mousePressEvent(AEvent);
}

// ---- actions -------------------------------------------------------------------------------------------

bool TMainForm::DispatchKey(const QKeySequence& AKey) {
    // The first enabled action with exactly this key runs, and a disabled one does not block a
    // later one with the same key. Ctrl+F11, for instance, finds acTestSound if no catalogue
    // action has it. True means only that an action was triggered, not that it opened something.
    for (QAction* action : FActions) {
        if (!action->isEnabled() || action->shortcut().isEmpty() || action->shortcut() != AKey) continue;
        action->trigger();
        return true;
    }
    return false;
}

// Only commands with code of their own are named here. Any other name goes to OpenMainFormWindow,
// so a new catalogue window needs no branch.
void TMainForm::RunAction(const QString& AName) {
    const std::string name = AName.toStdString();
    RunLogged("TMainForm." + name, [&] {
        if (AName == "acShowKWFilterStockAdminForm") {
            ShowAdminForm();
        } else if (AName == "acMCBriefing") {
            ShowMCBriefing();
        } else if (AName == "acXPBriefing") {
            // The id is empty for a user without a partner, and ShowXPBriefing then does nothing.
            ShowXPBriefing(ExtraDataCore().UserInfoData().FirstExpId());
        } else if (AName == "acStockMenus" || AName == "acShowIndexChart") {
            // Their buttons open the menus.
        } else if (AName == "acTestCtrlShiftF7") {
            LoadOpenedForms();
        } else if (AName == "acTestCtrlShiftF8") {
            SaveOpenedForms();
        } else if (AName == "acTest2") {
            CheckVarnokPartnerMenuUI();
        } else if (AName == "acTestSound") {
            PlayMessengerSound();
        } else {
            OpenMainFormWindow(name);
        }
    });
}

// The user's level is read at each call, and other users get no window and no message. A saved
// window set that triggers the action comes through here too, so it meets the same test.
void TMainForm::ShowAdminForm() {
    if (!TUserLevelHelper::IsAdminOrMaster(ExtraDataCore().UserInfoData().UserLevel)) return;
    OpenMainFormWindow("acShowKWFilterStockAdminForm");
}

// Needs the company of the current session in the company list; until it is there the command does
// nothing.
void TMainForm::ShowMCBriefing() {
    const auto company = CompanyItems().Item(ScreenSession().MyCpId());
    if (!company) return;
    // Only the company's fields are filled here, and ShowXPBriefing fills only the partner's.
    TCPExpertData data;
    data.CpId = company->Data().Id;
    data.CpName = company->Data().Name;
    data.IconLink = company->Data().IconLink;
    ShowMsgForm(false, TMessengerMsgType::mtMarketConditions, data);
}

// Called from the action, the partner menu and the saved window set. An empty or unknown id simply
// returns, so the callers need not look the partner up first.
void TMainForm::ShowXPBriefing(const std::string& AExpId) {
    if (AExpId.empty()) return;
    const auto expert = ExpertExItems().Item(AExpId);
    if (!expert) return;
    TCPExpertData data;
    data.ExpId = expert->Data().ExpId;
    data.ExpName = expert->Data().ExpName;
    data.IconLink = expert->Data().IconLink;
    ShowMsgForm(false, TMessengerMsgType::mtExpert, data);
}

void TMainForm::PlayMessengerSound() {
    MySettings().PlaySound(kMessengerSound);
}

// ---- saved window set ----------------------------------------------------------------------------------

void TMainForm::SaveOpenedForms() {
    const TJson ja = OpenedFormsJA();
    // Only an excerpt is logged. It goes in as the argument of "%s", so a percent sign in the
    // saved text is not read as a format.
    MyDebug().DebugOutput("%s", {JsonExcerpt(ja, 4000)}, false, true, "DEBUG");
    // Replaces the whole list, so windows that have been closed since the last save drop out.
    MySettings().OpenFormsJA() = ja;
    MySettings().SaveToFile();
}

void TMainForm::LoadOpenedForms() {
    // A copy, so the loop is not disturbed if a window that opens changes the settings.
    const TJson saved = MySettings().OpenFormsJA();
    // A missing or damaged entry is no array, and then nothing is opened; single entries that are
    // not strings are skipped below in the same way.
    if (!saved.is_array()) return;
    for (const TJson& entry : saved) {
        if (!entry.is_string()) continue;
        // Turns one saved string into what to do: an action to trigger, a catalogue window with
        // its key, or a partner's chat, each with a delay. Any other kind is skipped.
        const TSavedFormStep step = SavedFormStep(entry.get<std::string>());
        std::function<void()> run;
        if (step.Kind == TSavedFormStep::skAction) {
            // The step may run after a delay, so the pointer is tested here and once more when it
            // runs.
            QPointer<QAction> action = Action(QString::fromStdString(step.Action));
            if (!action) continue;
            run = [action] {
                if (action) action->trigger();
            };
        } else if (step.Kind == TSavedFormStep::skKeyed) {
            // Action and key are copied into the function, because the step itself is gone after
            // this pass of the loop.
            run = [action = step.Action, key = step.Key] { OpenCatalogueForm(action, key); };
        } else if (step.Kind == TSavedFormStep::skPartnerChat) {
            run = [this, key = step.Key] {
                // Tested when the step runs and not when the set is read, so a delay gives the
                // user's information time to arrive. A partner the user does not have is not
                // opened.
                if (ExtraDataCore().UserInfoData().ExistsExpId(key)) ShowXPBriefing(key);
            };
        } else {
            continue;
        }
        // The broker choice opened before the set came back, and waits for the user: a window of the
        // set opens behind it, not over it.
        run = [run = std::move(run)] {
            run();
            KeepBrokerChoiceInFront(nullptr);
        };
        // A delay counts from now and not from the step before. Steps without one open at once, in
        // the saved order.
        if (step.DelayMs > 0)
            DelayedCall(step.DelayMs, run);
        else
            RunLogged("TMainForm.LoadOpenedForms", run);
    }
}

// ---- partner button and menu ---------------------------------------------------------------------------

void TMainForm::UpdatePartnerButton() {
    QToolButton* partner = Button("PartnerButton");
    // The button is there only for a user whose information names a partner.
    const bool visible = !ExtraDataCore().UserInfoData().ExpId.empty();
    partner->setVisible(visible);
    // FNewFormWidth has the partner button in it; without the button the bar is 66 + 2 × 3 = 72
    // pixels narrower.
    resize(visible ? FNewFormWidth : FNewFormWidth - partner->width() - 2 * kButtonMargin, kClientHeight);
    // Called even though resizeEvent does it too: a resize to the same width sends no event.
    Relayout();
}

void TMainForm::CheckVarnokPartnerMenuUI() {
    FPartnerMenu->Build();
}

void TMainForm::DoVarnokExpertMenuClick(const TVarnokMenuItem* AItem) {
    if (!AItem) return;
    // Returns false and tells the user when the item carries no partner id. Without installed
    // dialogs the click then does nothing.
    auto valid = [&] {
        if (!AItem->FExpId.empty()) return true;
        if (IMessageDialogs* dialogs = MyMessageDlg())
            dialogs->ShowMessage(Format("%s %s가 등록되어 있지 않습니다.",
                                        {ExpertExItems().ExpName(AItem->FExpId), std::string("파트너")}),
                                 this, "알림");
        return false;
    };
    // The partner's window through its catalogue row; a log line when the catalogue has none.
    auto open = [&](const char* AAction, const char* AName, const TJson& AArgs = TJson()) {
        if (FormCatalogue().Row(AAction))
            OpenCatalogueForm(AAction, AItem->FExpId, AArgs);
        else
            MyDebug().DebugOutput("MainForm|%s|no window", {AName}, true);
    };
    switch (AItem->FMenuType) {
        case TVarnokMenItemType::wtmTopTargetStocks:
            if (valid()) open(kShowTopPicksAction, "TopPicksFormCore");
            break;
        case TVarnokMenItemType::wtmStockComp:
            if (valid()) open(kShowPartnerStockCompAction, "StockCompFormCore");
            break;
        case TVarnokMenItemType::wtmMessenger:
            if (valid()) ShowXPBriefing(AItem->FExpId);
            break;
        case TVarnokMenItemType::wtmKWFilter:
            // The filter goes along as arguments. valid() is not asked, so an item without a
            // partner id opens this window as well.
            open(kShowKWFilterStockAction, "KWFilterStockFormCore",
                 TJson{{"FilterId", AItem->FKWFilterId}, {"FilterName", AItem->FKWFilterName}});
            break;
        case TVarnokMenItemType::wtmPartner:
            break;
    }
}

// ---- messenger messages --------------------------------------------------------------------------------

void TMainForm::DoMessengerMsgAdded(const TMessengerMsgInfo& AInfo) {
    // Lets through market messages of the user's own company and partner messages of the user's
    // own partners. For the latter ChId holds the partner's id. Every other type is dropped.
    if (AInfo.MsgType == TMessengerMsgType::mtMarketConditions) {
        if (AInfo.CpId != ScreenSession().MyCpId()) return;
    } else if (AInfo.MsgType == TMessengerMsgType::mtExpert) {
        if (!ExtraDataCore().UserInfoData().ExistsExpId(AInfo.ChId)) return;
    } else {
        return;
    }
    TMessengerSettings& settings = GetMessengerSettings();
    const bool autoPopup = settings.IsAutoPopupEnabled(AInfo.CpId, AInfo.ChId);
    const bool sound = settings.IsSoundAlarmEnabled(AInfo.CpId, AInfo.ChId);
    const TCPExpertData data = GetMessengerClient().GetCPExperData(AInfo.CpId, AInfo.ChId, AInfo.MsgType);
    // Without valid data for the sender there is no window to show, and no sound either.
    if (!data.IsValid()) return;
    // The window comes before the sound, because the sound plays only while the sender's message
    // window is showing. With the popup off and that window closed, a message stays silent even if
    // its sound is on.
    if (autoPopup) ShowMsgForm(false, AInfo.MsgType, data);
    if (sound && IsMsgFormShowing(data)) PlayMessengerSound();
}

// ---- stock code box ------------------------------------------------------------------------------------

std::vector<std::string> TMainForm::MRUCodes() const {
    return FStockCodeBox->Codes();
}

// The one path for a typed and a picked code: open the chart, move the code to the top of the
// recent list, then tell the other windows.
void TMainForm::SetStockCode(const std::string& AStockCode) {
    // The same code again changes nothing while its chart shows; once that chart was closed, the code
    // opens it again.
    if (AStockCode == FStockCode && CatalogueFormIfAny(kShowChartFormAction, AStockCode)) return;
    // Set before the stock list is asked, so this is the last code entered, whether the list has
    // it or not.
    FStockCode = AStockCode;
    if (!StockItems().Exists(AStockCode)) return;
    ShowChartForm(AStockCode);
    AddStockCodeToMRU(AStockCode);
    // The hold inside AddStockCodeToMRU is over by now, so this tests only for a hold set by
    // someone else.
    if (!FDisableEvent) Messages().SendMessage(this, TMsgStockCodeChanged(AStockCode));
}

// Returns false, leaving the list alone, for a code the stock list does not have.
// AddStockCodeToMRU then skips the save.
bool TMainForm::PutStockCodeFirst(const std::string& AStockCode) {
    // Cleared first, so that the name of the former stock does not stay on the box if the new code
    // is refused.
    FStockCodeBox->setToolTip(QString());
    if (!StockItems().Exists(AStockCode)) return false;
    const std::string name = StockItems().StockName(AStockCode);
    if (FStockCodeBox->PutFirst(AStockCode, name, kMaxMRUCount))
        FStockCodeBox->setToolTip(QString::fromStdString(name));
    // Also runs for every known code while the list loads. A file with A, B, C is put in as C, B,
    // A, so A ends both on top and as the last code.
    MySettings().SetLastStockCode(AStockCode);
    return true;
}

void TMainForm::AddStockCodeToMRU(const std::string& AStockCode) {
    // Putting the code first changes the box, and without the hold that change could come back as
    // if the user had typed it.
    const TFlagHold disabled(FDisableEvent);
    RunLogged("TMainForm.AddStockCodeToMRU", [&] {
        if (PutStockCodeFirst(AStockCode)) SaveStockCodeMRU();
    });
}

void TMainForm::SaveStockCodeMRU() {
    // Replaced whole like the chart windows' list: a kill or a full disk while it writes leaves the
    // list as it was (the save logs why it failed).
    recentstocks::Save(FStockCodeMRUFileName, MRUCodes());
}

void TMainForm::LoadStockCodeMRU() {
    std::error_code ec;
    // The form with an error code does not throw; a missing or unreadable file leaves the box as
    // it is.
    if (!std::filesystem::exists(FStockCodeMRUFileName, ec)) return;
    // Read completely before the box is emptied.
    const std::vector<std::string> codes = recentstocks::Load(FStockCodeMRUFileName);
    const TFlagHold disabled(FDisableEvent);
    // Emptied first, because the stock list may arrive more than once in a run and the list must
    // not mix with an older one.
    FStockCodeBox->Fill({});
    // The last line first, so that the first ends on top. The file stays as it is: a kill while the
    // list loads must not cut it, and a code the stock list lacks today may be back tomorrow.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) PutStockCodeFirst(*it);
}

void TMainForm::SearchButtonClick() {
    // With the picker open the button takes its choice; otherwise it acts like Enter on the typed
    // text.
    if (FStockCodeBox->PickerShowing())
        FStockCodeBox->PickAndClose();
    else
        ShowTypedChart();
}

void TMainForm::ShowTypedChart() {
    const std::string text = FStockCodeBox->currentText().trimmed().toStdString();
    if (text.empty()) return;
    // A code or a name: the chart window takes either. Text that names no stock would open nothing.
    if (!StockItems().Exists(text) && StockItems().StockCode(text).empty()) {
        FStockCodeBox->SayNoStock(text);
        return;
    }
    // Opens the chart only: FStockCode and the recent list are not changed on this path.
    ShowChartForm(text);
}

// A link lost two seconds after it came is shown at once, since FMarketLinkWasUp is set. One that
// has never come is shown only after five seconds, and the label goes as soon as the link is live.
void TMainForm::ShowMarketLink() {
    const bool live = ConnectionStatus().IsMarketLive();
    if (live) FMarketLinkWasUp = true;
    // Until the link has come once the program is making it: a start is no loss, unless it takes long.
    FPricesNotLiveLabel->setVisible(!live && (FMarketLinkWasUp || FMarketLinkGraceOver));
}

void TMainForm::ApplicationDeactivated() {
    RunLogged("TMainForm.ApplicationDeactivated", [this] {
        // Moving the cursor to the end also drops a selection in the text.
        FStockCodeBox->lineEdit()->setCursorPosition(FStockCodeBox->lineEdit()->text().size());
        // Later: the activation may change inside one of the picker's own events.
        FStockCodeBox->FreePickerLater();
        // Text typed but not taken is replaced by the last code. The flag gets its former value
        // back instead of false, in case this runs inside another hold.
        const bool previous = FDisableEvent;
        FDisableEvent = true;
        FStockCodeBox->setEditText(QString::fromStdString(FStockCode));
        FDisableEvent = previous;
    });
}

// ---- the program's keys and presses --------------------------------------------------------------------

bool TMainForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // Installed on the application, so events of every object pass here before their receiver sees
    // them. Returning true ends an event; break lets it go on.
    switch (AEvent->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(AEvent);
            // The box has the keyboard focus (its line edit hands it on): its keys before the bar's.
            if (FStockCodeBox && FStockCodeBox->IsBoxObject(AWatched) && FStockCodeBox->HandleKey(key))
                return true;
            // A key no shortcut of the active window took: the bar's action, if it has one.
            // Not while a modal box waits for its answer.
            if (!AWatched->isWidgetType() || key->key() == Qt::Key_unknown ||
                QApplication::activeModalWidget())
                break;
            // Qt delivers a key to the native window first and then to the focus widget. The
            // widget test above passes over the first, so an action does not run ahead of the
            // active window's own shortcuts.
            if (DispatchKey(QKeySequence(key->keyCombination()))) {
                key->accept();
                return true;
            }
            break;
        }
        // The box gets the releases that belong to it; the bar's actions run on the press alone.
        case QEvent::KeyRelease:
            if (FStockCodeBox && FStockCodeBox->IsBoxObject(AWatched) &&
                FStockCodeBox->HandleKey(static_cast<QKeyEvent*>(AEvent)))
                return true;
            break;
        case QEvent::MouseButtonPress:
            // Once per press: as the program's window receives it, before its widgets do.
            if (static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton &&
                qobject_cast<QWindow*>(AWatched)) {
                // The press is not used up: once the picker and the stock list windows have been
                // told, it goes on to the widget under the mouse.
                RunLogged("TMainForm.ApplicationMessage", [this] {
                    FStockCodeBox->CheckPickerClose();
                    Messages().SendMessage(this, TMsgCloseStockListForms());
                });
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

}  // namespace varnok
