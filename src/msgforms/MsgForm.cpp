/*
 * Runs the chat window of one channel: a web page shows the messages, and in admin mode an input
 * panel writes, uploads and deletes them. Messenger events come in through subscriptions and go to
 * the page as scripts, while the page's own posts come back through ProcessWebMessages. A received
 * list starts a timer, and LoadMsgs fills the page once it has loaded. Outgoing messages may pass
 * through asynchronous uploads and link lookups before SendNow hands them to FLink. The channel
 * set by the first ShowForm is what requests, filters and saved places go by.
 */
#include "msgforms/MsgForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

#include "foundation/Core.h"
#include "foundation/MessageDialogs.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "gridkit/FormSizePos.h"
#include "messenger/MessengerClient.h"
#include "messenger/MessengerCore.h"
#include "messenger/MessengerHtml.h"
#include "msgforms/ImageViewerForm.h"
#include "msgforms/MsgPage.h"
#include "msgforms/PreviewImageForm.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"
#include "uikit/Toast.h"
#include "webview/PageHosts.h"

namespace varnok {

namespace {

// The saved window set's prefix of a chat window's name, and the one place that settings written by
// earlier versions keep for every chat window.
constexpr char kSavedNamePrefix[] = "MsgForm_";
constexpr char kSharedPlaceName[] = "MsgForm";
constexpr int kInputBaseHeight = 203;
// Counted in QString units (UTF-16), so a character outside the basic plane, such as most emoji,
// takes two of the 4096.
constexpr int kMemoMaxLength = 4096;
constexpr int kToastAlpha = 200;

// The send preview and the dark cover over the window while the preview shows, held by the current
// context: the chat window under them may go meanwhile, and takes them along.
class TSendPreviewCover final : public QWidget {
  public:
    using QWidget::QWidget;
};
using TSendPreviewSlot = TFormSlot<TPreviewImageForm>;
using TSendPreviewCoverSlot = TFormSlot<TSendPreviewCover>;

void Log(const std::string& AText) {
    MyDebug().DebugOutput(AText, false, true, "DEBUG2");
}

// Takes the text after the last dot: "a.b.PNG" gives "png", and a name without a dot gives an
// empty string, which matches none of the types below.
std::string LowerExt(const std::string& AFileName) {
    return QFileInfo(QString::fromStdString(AFileName)).suffix().toLower().toStdString();
}
// Goes by the extension alone and does not open the file. The list repeats the mask of
// acOpenImage, because a dropped file reaches PreviewAndSendFile without passing that dialog.
bool IsPictureFile(const std::string& AFileName) {
    const std::string ext = LowerExt(AFileName);
    return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "gif";
}
bool IsPdfFile(const std::string& AFileName) {
    return LowerExt(AFileName) == "pdf";
}

// The small pictures of the title bar: a bell (crossed when off), a window (with an arrow when on).
QIcon FlagIcon(bool ABell, bool AOn) {
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The state shows twice, by colour and by shape: blue for on and grey for off, with the cross
    // or the arrow drawn below by the same pen.
    p.setPen(QPen(AOn ? QColor(40, 90, 170) : QColor(140, 140, 140), 1.6));
    if (ABell) {
        QPainterPath bell;
        bell.moveTo(4, 13);
        bell.cubicTo(5, 11, 5, 4, 9, 4);
        bell.cubicTo(13, 4, 13, 11, 14, 13);
        bell.closeSubpath();
        p.drawPath(bell);
        p.drawEllipse(QPointF(9, 15), 1.5, 1.5);
        if (!AOn) p.drawLine(3, 3, 15, 15);
    } else {
        p.drawRect(2, 4, 12, 10);
        p.drawLine(2, 7, 14, 7);
        if (AOn) {
            p.drawLine(10, 2, 16, 2);
            p.drawLine(16, 2, 16, 8);
            p.drawLine(16, 2, 10, 8);
        }
    }
    return QIcon(pm);
}

// Rebuilds the filter because Qt wants the patterns in the brackets separated by spaces, while the
// caption lists them with commas. The caption is cut at its first bracket and the mask is put in
// its place, so "PDF 파일(*.pdf)" becomes "PDF 파일 (*.pdf)". A cancelled dialog gives an empty
// string.
std::string QFileDialog_GetOpen(QWidget* AParent, const char* AFilterName, const char* AMask) {
    const QString filter =
        QString::fromUtf8(AFilterName).section('(', 0, 0) + " (" + QString::fromUtf8(AMask) + ")";
    return QFileDialog::getOpenFileName(AParent, QString(), QString(), filter).toStdString();
}

// Zero-padded fields keep the text sortable and of one length for four-digit years: 14 digits with
// the seconds, 12 without.
std::string Stamp(bool ASeconds) {
    const TDateTimeParts p = DecodeDateTime(Now());
    char text[32];
    if (ASeconds)
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                      p.Second);
    else
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute);
    return text;
}

}  // namespace

// The seconds make the address differ between windows built at different seconds. The constructor
// keeps the result in FTargetURL, so later navigations of one window go to the same address.
std::string MsgPageUrl() {
    return "http://" + MySettings().ContentServer().Text() + "/Varnok/msg/msg.html?v=" + Stamp(true);
}

// Builds the widgets and the page host before subscribing, so that a messenger event finds them in
// place. AKey is kept here just as the channelKey property; the channel itself comes later through
// ShowForm, and until then FData is empty.
TMsgForm::TMsgForm(QWidget* AParent, const std::string& AKey) : QWidget(AParent, Qt::Window) {
    FDisableEvent = true;
    setObjectName(QStringLiteral("MsgForm"));
    setProperty("channelKey", QString::fromStdString(AKey));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(520, 760);
    Build();
    FTargetURL = MsgPageUrl();
    // Starting a running QTimer restarts its interval, so several lists that arrive within 100 ms
    // of each other end in one load instead of several.
    FLoadMsgsTimer.setInterval(100);
    QObject::connect(&FLoadMsgsTimer, &QTimer::timeout, this, [this] { LoadMsgs(); });
    Subscribe();
    FDisableEvent = false;
    RegisterForm(this);
}

TMsgForm::~TMsgForm() {
    *FAlive = false;
    // Ends the subscriptions first, so that no messenger event reaches the window while the rest
    // is being taken down.
    FSubscriptions.clear();
    if (FHost) {
        // Both handlers capture this, and the host outlives this body as a member, so a late page
        // event must find nothing to call.
        FHost->OnLoaded = nullptr;
        FHost->OnWebMessage = nullptr;
    }
    if (FToastForm) FToastForm->close();
}

// Each call looks the messenger client up when it is made, so building the link does not touch the
// client. The window asks for lists, sends and deletes through its FLink; icon links are the
// exception, which IconLinkOf reads from the client directly.
TMsgFormLink ProgramMsgFormLink() {
    TMsgFormLink link;
    link.IsConnected = [] { return GetMessengerClient().IsConnected(); };
    link.SendReqMsgList = [](const std::string& ACpId, const std::string& AChId) {
        GetMessengerClient().SendReqMsgList(ACpId, AChId);
    };
    link.SendReqMsgDelete = [](const std::string& ACpId, const std::string& AChId, int64_t AMsgId) {
        GetMessengerClient().SendReqMsgDelete(ACpId, AChId, AMsgId);
    };
    link.SendMsg = [](const TJson& ADataJA) { GetMessengerClient().SendMsg(ADataJA); };
    return link;
}

// Lays the window out in its admin shape, with the page and the input panel together in one root
// panel on the first tab. ApplyAdminMode later leaves that panel there or moves it out, so the two
// must stay under the one parent.
void TMsgForm::Build() {
    FMainLayout = new QVBoxLayout(this);
    FMainLayout->setContentsMargins(0, 0, 0, 0);
    FMainLayout->setSpacing(0);

    FTitleBar = new QWidget(this);
    auto* bar = new QHBoxLayout(FTitleBar);
    bar->setContentsMargins(6, 2, 6, 2);
    bar->addStretch(1);
    FSoundAlarmImage = new QToolButton(FTitleBar);
    FSoundAlarmImage->setToolTip(QStringLiteral("소리 알림"));
    FSoundAlarmImage->setAutoRaise(true);
    FAutoPopupImage = new QToolButton(FTitleBar);
    FAutoPopupImage->setToolTip(QStringLiteral("자동 팝업"));
    FAutoPopupImage->setAutoRaise(true);
    bar->addWidget(FSoundAlarmImage);
    bar->addWidget(FAutoPopupImage);
    QObject::connect(FSoundAlarmImage, &QToolButton::clicked, this, [this] { ToggleSoundAlarm(); });
    QObject::connect(FAutoPopupImage, &QToolButton::clicked, this, [this] { ToggleAutoPopup(); });
    FMainLayout->addWidget(FTitleBar);

    FPageControl = new QTabWidget(this);
    FMessengerTabSheet = new QWidget;
    new QVBoxLayout(FMessengerTabSheet);
    FMessengerTabSheet->layout()->setContentsMargins(0, 0, 0, 0);
    FPageControl->addTab(FMessengerTabSheet, QStringLiteral("메신저"));
    // These tabs are remembered in FExpertTabs because InitForm shows them for expert channels and
    // hides them for the others; the PUSH tab added after them is not in that list and keeps its
    // visibility.
    for (const char* caption : {"종목압축", "Top공략주"}) {
        auto* tab = new QWidget;
        FPageControl->addTab(tab, QString::fromUtf8(caption));
        FExpertTabs.push_back(tab);
    }
    FPageControl->addTab(new QWidget, QStringLiteral("PUSH"));
    FMainLayout->addWidget(FPageControl, 1);

    FMessengerRootPanel = new QWidget(this);
    auto* root = new QVBoxLayout(FMessengerRootPanel);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The host can be null. A label then takes the page's place and the input panel still works,
    // because sending does not go through the page; code that uses FHost has to test it first.
    FHost = MakePageHost(FMessengerRootPanel);
    if (FHost) {
        root->addWidget(FHost->Widget(), 1);
        FHost->OnLoaded = [this](bool AOk) {
            if (!AOk) return;
            // Opens the gate in RunScript, which drops scripts until this is set, and lets the
            // next tick of the timer fill the page.
            FWebPageLoaded = true;
            // A page that comes again (the cache order reloads it, as may the user) starts empty: it
            // gets the channel's messages as the first load did once the list had come.
            if (FMsgsHanded) FLoadMsgsTimer.start();
        };
        FHost->OnWebMessage = [this](const std::string& AJson, bool) {
            RunLogged("MsgBrowserWebMessageReceived", [&] { ProcessWebMessages(AJson); });
        };
    } else {
        auto* none = new QLabel(QStringLiteral("메시지를 보여 줄 브라우저를 시작하지 못했습니다."),
                                FMessengerRootPanel);
        none->setAlignment(Qt::AlignCenter);
        root->addWidget(none, 1);
    }

    FInputBasePanel = new QWidget(FMessengerRootPanel);
    FInputBasePanel->setFixedHeight(kInputBaseHeight);
    auto* input = new QVBoxLayout(FInputBasePanel);
    FMemo = new QPlainTextEdit(FInputBasePanel);
    FMemo->setObjectName(QStringLiteral("MsgMemo"));
    // Keys arrive at the memo itself, but drags and drops arrive at its viewport, the inner widget
    // of the scroll area. Both therefore get the filter, and eventFilter tells them apart by
    // AWatched.
    FMemo->installEventFilter(this);
    FMemo->viewport()->installEventFilter(this);
    FMemo->setAcceptDrops(false);
    FMemo->viewport()->setAcceptDrops(true);
    QObject::connect(FMemo, &QPlainTextEdit::textChanged, this, [this] {
        // Cutting the text below fires textChanged again. With 5000 pasted units the first pass
        // cuts to 4096, and the second pass finds the limit kept and returns here, which ends the
        // recursion.
        if (FMemo->toPlainText().size() <= kMemoMaxLength) return;
        QString text = FMemo->toPlainText().left(kMemoMaxLength);
        FMemo->setPlainText(text);
        // setPlainText puts the cursor back at the start, so it is moved to the end for typing to
        // go on there.
        FMemo->moveCursor(QTextCursor::End);
    });
    input->addWidget(FMemo, 1);
    auto* buttons = new QHBoxLayout;
    input->addLayout(buttons);
    root->addWidget(FInputBasePanel);

    // Shortcut and button meet at the action's triggered signal, so both run the same procedure
    // through RunLogged. The action is also added to the window, since a shortcut works just when
    // a widget holds its action. The list in FActions serves the lookup by name and the enabling
    // in ApplyAdminMode, so the names given here must match the ones used there.
    const auto makeAction = [&](const char* AName, const char* ACaption, QKeySequence AKey,
                                std::function<void()> AProc, bool AButton) {
        auto* action = new QAction(QString::fromUtf8(ACaption), this);
        action->setObjectName(QString::fromLatin1(AName));
        action->setShortcut(AKey);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, this,
                         [AProc, name = std::string(AName)] { RunLogged(name, AProc); });
        QWidget::addAction(action);
        FActions.push_back(action);
        if (AButton) {
            auto* button = new QPushButton(action->text(), FInputBasePanel);
            QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
            buttons->addWidget(button);
        }
        return action;
    };
    makeAction(
        "acOpenImage", "이미지", {},
        [this] {
            if (!FIsAdminMode) return;
            const std::string file = QFileDialog_GetOpen(this, "이미지 파일(*.png, *.jpg, *.jpeg, *.gif)",
                                                         "*.png *.jpg *.jpeg *.gif");
            if (!file.empty()) PreviewAndSendFile(file);
        },
        true);
    makeAction(
        "acOpenPDF", "PDF", {},
        [this] {
            if (!FIsAdminMode) return;
            const std::string file = QFileDialog_GetOpen(this, "PDF 파일(*.pdf)", "*.pdf");
            if (!file.empty()) PreviewAndSendFile(file);
        },
        true);
    buttons->addStretch(1);
    QAction* del = makeAction(
        "acDeleteLastMsg", "삭제(F8)", QKeySequence(Qt::Key_F8), [this] { DeleteLastMsg(); }, true);
    del->setToolTip(QStringLiteral("마지막 메시지를 삭제한다"));
    // Enter in the memo triggers this same action from eventFilter, so key, shortcut and button
    // share one path.
    makeAction(
        "acSendMsg", "전송", QKeySequence(Qt::CTRL | Qt::Key_F10), [this] { SendMemoText(); }, true);
    makeAction(
        "acRefresh", "새로고침", QKeySequence(Qt::Key_F5), [this] { Refresh(); }, false);
    makeAction(
        "acClearBrowserCache", "브라우저 캐시 삭제", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11),
        [this] { ClearBrowserCache(); }, false);

    static_cast<QVBoxLayout*>(FMessengerTabSheet->layout())->addWidget(FMessengerRootPanel);
}

// Gives null for an unknown name. The actions are children of the window, so a caller must not
// delete one or keep it longer than the window.
QAction* TMsgForm::Action(const std::string& AName) const {
    for (QAction* action : FActions)
        if (action->objectName().toStdString() == AName) return action;
    return nullptr;
}

// Each handler captures this and lives as long as its entry in FSubscriptions, which closeEvent
// and the destructor clear. The free function is called with its namespace because this method
// hides it by having the same name.
void TMsgForm::Subscribe() {
    auto& subs = FSubscriptions;
    subs.push_back(varnok::Subscribe<TMsgMessengerMsgListReceived>(
        [this](const void*, const TMsgMessengerMsgListReceived& AMsg) {
            // Other channels' lists are ignored, as are lists that come before the first showing.
            // The timer is started instead of calling LoadMsgs here, because the list may arrive
            // before the page has loaded.
            if (AMsg.Value<0>() == FData.CpId && AMsg.Value<1>() == FData.ExpId && !FData.Key().empty() &&
                FShownOnce)
                FLoadMsgsTimer.start();
        }));
    subs.push_back(
        varnok::Subscribe<TMsgMessengerMsgAdded>([this](const void*, const TMsgMessengerMsgAdded& AMsg) {
            const TMessengerMsg& msg = AMsg.Value<1>();
            const auto& info = msg.InfoData;
            bool shown = false;
            // A company message is matched by company id, an expert message by channel id alone,
            // and a message of another type shows in every chat window. So an expert message with
            // ChId "p7" appears just where FData.ExpId is "p7".
            if (info.MsgType == TMessengerMsgType::mtMarketConditions)
                shown = info.CpId == FData.CpId;
            else if (info.MsgType == TMessengerMsgType::mtExpert)
                shown = info.ChId == FData.ExpId;
            else
                shown = true;
            if (!shown || !FShownOnce) return;
            RunScript(AddMsgScript(MsgPageJson(msg, IconLinkOf(msg), Now()), false));
            // A duration of 0 keeps the taskbar mark until the window becomes active, so a message
            // that arrives in the background stays noticeable.
            if (!isActiveWindow()) QApplication::alert(this, 0);
        }));
    subs.push_back(
        varnok::Subscribe<TMsgMessengerMsgDelete>([this](const void*, const TMsgMessengerMsgDelete& AMsg) {
            const auto& resp = AMsg.Value();
            if (resp.CpId == FData.CpId && resp.ChId == FData.ExpId)
                RunScript(DelMsgScript(resp.CpId, resp.ChId, resp.MsgId));
        }));
    subs.push_back(varnok::Subscribe<TMsgMessengerClearCache>(
        [this](const void*, const TMsgMessengerClearCache&) { ClearBrowserCache(); }));
    subs.push_back(
        varnok::Subscribe<TMsgMessengerConnected>([this](const void*, const TMsgMessengerConnected& AMsg) {
            // A window that has not been shown yet needs nothing here, because its first showEvent
            // asks for the list itself. The event's value decides about the toast alone; the list
            // is asked for either way.
            if (!isVisible()) return;
            if (AMsg.Value()) ShowConnectedToast();
            // The list asked for while the connection was down never went out: ask again.
            Refresh();
        }));
    subs.push_back(
        varnok::Subscribe<TMsgMessengerDisconnected>([this](const void*, const TMsgMessengerDisconnected&) {
            if (isVisible()) ShowDisconnectedToast();
        }));
}

// Takes the channel from "Data" in the arguments and does not use the key. Without usable data, a
// window that was never shown closes, as it has no channel to show, while one already in use stays
// as it is.
void TMsgForm::ShowForKey(const std::string&, const TJson& AArgs) {
    TCPExpertData data;
    const bool ok = AArgs.is_object() && AArgs.contains("Data") && data.FromJA(AArgs["Data"]);
    if (!ok) {
        Log("MsgForm.ShowForKey|bad arguments|" + JsonExcerpt(AArgs));
        if (!FShownOnce) close();
        return;
    }
    const bool admin = AArgs.value("AdminMode", false);
    const int type = AArgs.value("MsgType", static_cast<int>(TMessengerMsgType::mtNone));
    // The number is checked against 0 to 2 before the cast, so a 7 in the arguments becomes mtNone
    // and not an enum value without a name.
    ShowForm(admin, type >= 0 && type <= 2 ? static_cast<TMessengerMsgType>(type) : TMessengerMsgType::mtNone,
             data);
}

// A visible window is just brought to the front, and the arguments are dropped. A hidden one that
// was shown before also keeps its first channel, but InitForm sets its widgets up again and
// reloads the page.
void TMsgForm::ShowForm(bool AIsAdminMode, TMessengerMsgType AMsgType, const TCPExpertData& AData) {
    if (isVisible()) {
        // Qt counts a minimised window as visible, so it reaches this branch and has to be
        // restored before raising it can help.
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
        return;
    }
    if (!FShownOnce) {
        // The channel and the mode are the first showing's for the window's whole life.
        FIsAdminMode = AIsAdminMode;
        FMsgType = AMsgType;
        FData = AData;
        // Needs FMsgType and FData from the lines above, because the saved name is made from them.
        RestorePlace();
    }
    InitForm();
    show();
}

// Type 1 with partner "p7" gives "MsgForm_1_p7", and type 0 without a partner gives "MsgForm_0".
// AddMsgFormRows cuts the prefix off and reads the rest back, so the two have to change together;
// a new form would also lose the places already saved.
std::string TMsgForm::SavedName() const {
    const std::string partner = PartnerId().toStdString();
    return kSavedNamePrefix + std::to_string(MsgTypeOrdinal()) + (partner.empty() ? "" : "_" + partner);
}

void TMsgForm::RestorePlace() {
    const TJson* forms = GetMessengerSettings().FormsJO();
    // Each channel's window comes back at its own place. Settings written when one place served every
    // chat window still have only that one: it goes to a window without a place of its own while no
    // other chat window shows, so that two windows never open one over the other. While one shows, the
    // new one opens as every window does the first time: clear of the bar, inside the screen, and off
    // the spot of a window showing there (the window manager knows no bar).
    std::string name = SavedName();
    if (!forms || !forms->contains(name)) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && qobject_cast<TMsgForm*>(w)) {
                TFormSizePos::PlaceAtFirstShow(this);
                return;
            }
        name = kSharedPlaceName;
    }
    TFormSizePos::LoadFormSizePos(this, name, forms, false, false);
}

// Brings the widgets in line with the channel and the mode, so both must be set before it runs.
// The tabs are found by indexOf because QTabWidget hides a tab by its index and not by its widget.
void TMsgForm::InitForm() {
    for (QWidget* tab : FExpertTabs)
        FPageControl->setTabVisible(FPageControl->indexOf(tab), FMsgType == TMessengerMsgType::mtExpert);
    FPageControl->setCurrentIndex(0);
    UpdateCaption();
    ApplyAdminMode();
    UpdateFlagPictures();
}

// A company channel is named after the company and an expert channel after the expert; with mtNone
// the old title stays. In admin mode company "Alpha" gives "[소속회사] Alpha" and two spaces. The
// picture viewer gets this title too, through ProcessWebMessages.
void TMsgForm::UpdateCaption() {
    std::string caption;
    if (FMsgType == TMessengerMsgType::mtNone) return;
    if (FIsAdminMode) {
        caption = FMsgType == TMessengerMsgType::mtMarketConditions ? "[소속회사] " + FData.CpName + "  "
                                                                    : "[파트너] " + FData.ExpName + "  ";
    } else {
        caption = "[" + (FMsgType == TMessengerMsgType::mtMarketConditions ? FData.CpName : FData.ExpName) +
                  "] " + MessengerBriefingText(FMsgType) + " ";
    }
    setWindowTitle(QString::fromStdString(caption));
}

void TMsgForm::ApplyAdminMode() {
    FInputBasePanel->setVisible(FIsAdminMode);
    FMemo->viewport()->setAcceptDrops(FIsAdminMode);
    for (QAction* action : FActions) {
        const std::string name = action->objectName().toStdString();
        // The four writing actions follow the mode. Refresh and the cache action are left out, so
        // their shortcuts work for readers as well.
        if (name == "acOpenImage" || name == "acOpenPDF" || name == "acDeleteLastMsg" || name == "acSendMsg")
            action->setEnabled(FIsAdminMode);
    }
    auto* tabLayout = static_cast<QVBoxLayout*>(FMessengerTabSheet->layout());
    if (FIsAdminMode) {
        FMainLayout->removeWidget(FMessengerRootPanel);
        tabLayout->addWidget(FMessengerRootPanel);
        FPageControl->setVisible(true);
    } else {
        tabLayout->removeWidget(FMessengerRootPanel);
        // Leaving a layout does not change a widget's parent. The panel has to become the window's
        // child, or hiding the tab control below would hide the messages with it.
        FMessengerRootPanel->setParent(this);
        FMainLayout->addWidget(FMessengerRootPanel, 1);
        FPageControl->setVisible(false);
    }
    // setParent hides the widget it moves, so the panel must be shown again explicitly.
    FMessengerRootPanel->setVisible(true);
    // Comes after the move, and loads the page anew at each InitForm. If messages were handed over
    // before, OnLoaded starts the timer and the new page is filled again.
    if (FHost) FHost->Navigate(FTargetURL);
}

void TMsgForm::UpdateFlagPictures() {
    const TMessengerSettings& settings = GetMessengerSettings();
    FSoundAlarmImage->setIcon(FlagIcon(true, settings.IsSoundAlarmEnabled(FData.CpId, FData.ExpId)));
    FAutoPopupImage->setIcon(FlagIcon(false, settings.IsAutoPopupEnabled(FData.CpId, FData.ExpId)));
}

// Inverts the stored value and not the icon, saves at once, and then redraws both icons from the
// settings, so the picture follows what was stored. ToggleAutoPopup works the same way for its own
// flag.
void TMsgForm::ToggleSoundAlarm() {
    TMessengerSettings& settings = GetMessengerSettings();
    settings.SetSoundAlarmEnabled(FData.CpId, FData.ExpId,
                                  !settings.IsSoundAlarmEnabled(FData.CpId, FData.ExpId));
    settings.SaveSettings();
    UpdateFlagPictures();
}

void TMsgForm::ToggleAutoPopup() {
    TMessengerSettings& settings = GetMessengerSettings();
    settings.SetAutoPopupEnabled(FData.CpId, FData.ExpId,
                                 !settings.IsAutoPopupEnabled(FData.CpId, FData.ExpId));
    settings.SaveSettings();
    UpdateFlagPictures();
}

void TMsgForm::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    if (FShownOnce) return;
    // Set before the request because the list handler drops lists until then; an answer that came
    // during Refresh would be lost. Qt sends this event again when the window reappears, and the
    // flag keeps the first-time work from being repeated.
    FShownOnce = true;
    Refresh();
    if (!FLink.IsConnected()) ShowDisconnectedToast();
}

void TMsgForm::closeEvent(QCloseEvent* AEvent) {
    // The window is deleted after closing, so events and timer ticks are cut off first and cannot
    // start another load on the way out.
    FSubscriptions.clear();
    FLoadMsgsTimer.stop();
    TMessengerSettings& settings = GetMessengerSettings();
    // A window closed by ShowForKey before it showed has no channel and no place chosen by the
    // user, so it must not write over a saved one.
    if (FShownOnce) {
        TFormSizePos::SaveFormSizePos(this, SavedName(), settings.FormsJO());
        // Also the one place that settings of earlier versions read for every chat window.
        TFormSizePos::SaveFormSizePos(this, kSharedPlaceName, settings.FormsJO());
    }
    settings.SaveSettings();
    QWidget::closeEvent(AEvent);
}

// Scripts that come before the page are dropped, not queued. LoadMsgs makes up for that by
// clearing the page and filling it from the message store once it is there.
void TMsgForm::RunScript(const std::string& AScript) {
    if (!FWebPageLoaded || !FHost || AScript.empty()) return;
    FHost->RunScript(AScript);
}

// Just sends the request. The page changes later, when the answer arrives as
// TMsgMessengerMsgListReceived and starts the timer.
void TMsgForm::Refresh() {
    FLink.SendReqMsgList(FData.CpId, FData.ExpId);
}

// An expert's icon needs company and channel id together; for other types the company id is
// enough.
std::string TMsgForm::IconLinkOf(const TMessengerMsg& AMsg) {
    auto& client = GetMessengerClient();
    if (AMsg.InfoData.MsgType == TMessengerMsgType::mtExpert)
        return client.GetExpertIconLinkFinal(AMsg.InfoData.CpId, AMsg.InfoData.ChId);
    return client.GetCpIconLinkFinal(AMsg.InfoData.CpId);
}

bool TMsgForm::IsMyChannel(const std::string& ACpId, const std::string& AChId) const {
    return ACpId == FData.CpId && AChId == FData.ExpId;
}

void TMsgForm::LoadMsgs() {
    if (!FWebPageLoaded) return;  // the timer keeps ticking until the page is there
    FLoadMsgsTimer.stop();
    // Tells OnLoaded that a page loaded from now on replaces a filled one and must be filled
    // again.
    FMsgsHanded = true;
    RunScript("torvMsg.clear();");
    RunScript("torvMsg.beginUpdate()");
    // An error in the middle of the list is caught here so that endUpdate still runs and the page
    // is not left inside the update that beginUpdate opened.
    try {
        // Taken once, so that the whole list is rendered against the same moment however long the
        // loop runs.
        const TDateTime now = Now();
        GetMessengerMsgItemsCore().Iterate(
            FData.CpId, FData.ExpId, false,
            [&](const std::string&, const std::string&, const TMessengerMsg& AMsg, bool&) {
                RunScript(AddMsgScript(MsgPageJson(AMsg, IconLinkOf(AMsg), now), true));
            });
    } catch (...) {
        LogCaughtException("MsgForm.LoadMsgs");
    }
    RunScript("torvMsg.endUpdate()");
    // Waits for the next turn of the event loop, after the scripts above have been handed over.
    // With this as the context, the call is dropped if the window goes first.
    QTimer::singleShot(0, this, [this] { RunScript("torvMsg.scrollDown();"); });
}

void TMsgForm::ShowToast(const std::string& AMsg, int AAutoCloseMS) {
    // The old toast may report its closing after the new one is stored. The callback therefore
    // clears FToastForm just when it still points to the toast that closed: if B has replaced A,
    // A's late report leaves B alone. The weak pointer keeps the callback off the members once the
    // window is gone.
    if (FToastForm) FToastForm->close();
    FToastForm = varnok::ShowToast(this, AMsg, AAutoCloseMS, kToastAlpha, false,
                                   [this, alive = std::weak_ptr<bool>(FAlive)](TToastForm* AToast) {
                                       if (alive.lock() && FToastForm == AToast) FToastForm = nullptr;
                                   });
}

TToastForm* TMsgForm::Toast() const {
    return static_cast<TToastForm*>(FToastForm.data());
}

void TMsgForm::ShowConnectedToast() {
    ShowToast("서버와 연결되었습니다.", 2000);
}

void TMsgForm::ShowDisconnectedToast() {
    // The largest 32-bit int, about 24.8 days in milliseconds, so in practice the notice stays
    // until another toast replaces it or the window goes.
    ShowToast("서버와 연결이 끊어졌습니다.", 2147483647);
}

// Logs first, so the text is kept even when there is no dialog service to show it.
void TMsgForm::ShowError(const std::string& AMsg) {
    Log("MsgForm|" + AMsg);
    if (IMessageDialogs* dialogs = MyMessageDlg()) dialogs->ShowMessage(AMsg, this, "메신저");
}

void TMsgForm::ClearBrowserCache() {
    // The page host keeps no cache of its own (every page comes fresh); a reload is what is left.
    if (FHost && FWebPageLoaded) FHost->RunScript("location.reload();");
}

// ---- the page's posts ----

void TMsgForm::ProcessWebMessages(const std::string& AJson) {
    const TPageMsgAction action = ReadPageMessage(AJson);
    switch (action.Kind) {
        case TPageMsgAction::None:
            return;
        case TPageMsgAction::Image: {
            if (!IsWebUrl(action.Url)) {
                Log("MsgForm|picture address refused|" + action.Url);
                return;
            }
            // The viewer has no parent and is not kept here. It deletes itself on close, can
            // outlive this chat window, and a second picture opens a second viewer.
            auto* viewer = new TMsgImageViewerForm();
            viewer->ShowForm(action.Url, windowTitle().toStdString());
            return;
        }
        case TPageMsgAction::Pdf:
            OpenPdf(action.Url, action.IsIntLink);
            return;
        case TPageMsgAction::Delete: {
            // The request comes from the page and not from an action that ApplyAdminMode has
            // disabled, so the mode is tested here as well.
            if (!FIsAdminMode) return;
            IMessageDialogs* dialogs = MyMessageDlg();
            if (!dialogs) return;
            if (dialogs->MessageDlg("선택한 메시지를 삭제하시겠습니까?", TMsgDlgType::mtConfirmation,
                                    {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, TMsgDlgBtn::mbNo) == mrYes)
                SendDelete(action.MsgId);
            return;
        }
    }
}

// Chooses between two ways to open a PDF. A link marked internal, or one on the content server
// even when unmarked, is downloaded and opened as a local file; any other web address goes
// straight to the shell.
void TMsgForm::OpenPdf(const std::string& AUrl, bool AIsIntLink) {
    if (!IsWebUrl(AUrl)) {
        Log("MsgForm|PDF address refused|" + AUrl);
        return;
    }
    if (!(AIsIntLink || IsContentServerUrl(AUrl))) {
        ShellOpener().Open(AUrl);
        return;
    }
    DownloadPdfToTempFile(AUrl, this, [this, AUrl](const std::string& AFileName) {
        // An empty name is how the download reports failure.
        if (AFileName.empty()) {
            ShowError("PDF 파일을 받지 못했습니다.");
            return;
        }
        // The opener is given addresses elsewhere, so the local path is turned into a file URL,
        // which also escapes spaces and other special characters.
        ShellOpener().Open(QUrl::fromLocalFile(QString::fromStdString(AFileName)).toString().toStdString());
    });
}

// ---- writing ----

void TMsgForm::SendMemoText() {
    if (!FIsAdminMode) return;
    const std::string text = FMemo->toPlainText().trimmed().toStdString();
    if (text.empty()) return;
    if (!FLink.IsConnected()) {
        // The text stays for a send once the connection is back.
        ShowDisconnectedToast();
        return;
    }
    // The memo is cleared right after this call, although a text with a link goes out later, when
    // its lookups have answered; SendMsg works on its own copy.
    SendMsg(text);
    FMemo->clear();
}

// Builds the message and picks its way out. Without a link it goes to SendBuilt at once; with one,
// the link's preview tags, the PDF test, the thumbnail and its upload follow as chained callbacks.
// Text, picture address or PDF address must be present, and blank text counts as none.
void TMsgForm::SendMsg(const std::string& AText, const std::string& AImageURL,
                       const std::string& APDFLocalFile, const std::string& APDFTitle,
                       const std::string& APDFFileName, const std::string& APDFURL) {
    if (!FIsAdminMode) return;
    const std::string text = QString::fromStdString(AText).trimmed().toStdString();
    if (text.empty() && AImageURL.empty() && APDFURL.empty()) return;

    TMessengerMsg msg;
    auto& info = msg.InfoData;
    info.MsgType = FMsgType;
    info.CpId = FData.CpId;
    info.CpName = FData.CpName;
    // The channel fields are filled for expert channels alone; a message of another type leaves
    // with an empty ChId.
    if (FMsgType == TMessengerMsgType::mtExpert) {
        info.ChId = FData.ExpId;
        info.ChName = FData.ExpName;
    }
    // The title is the first 64 units of the text as given, so a text of 100 gives 64 and a
    // shorter one is taken whole.
    msg.MsgData.Title = QString::fromStdString(AText).left(64).toStdString();
    msg.MsgData.Date = Now();
    std::string firstLink;
    // LinkifyText also returns the first link through firstLink, and an empty one means that no
    // lookup is needed.
    msg.MsgData.Body = HtmlEscapeText(LinkifyText(text, firstLink));
    msg.ImageData.ImageUrl = AImageURL;
    if (!APDFURL.empty()) {
        msg.PDFData.URL = APDFURL;
        msg.PDFData.Title = APDFTitle;
        msg.PDFData.FileName = APDFFileName;
        msg.PDFData.IsIntLink = true;
    }
    if (firstLink.empty()) {
        SendBuilt(std::move(msg), APDFLocalFile);
        return;
    }
    // The link's preview, then whether it is a PDF, each bounded by its time-out.
    ++FPendingSends;
    // FPendingSends counts the asynchronous steps under way, so each path out of the chain must
    // take back what it added. For a PDF link with a thumbnail it goes up before this call, down
    // when the thumbnail arrives, up for the upload and down at its answer. Each callback carries
    // its own copy of the message, so sends running side by side do not mix.
    FetchOGTags(firstLink, kOGTagTimeoutMs, this,
                [this, msg, firstLink, APDFLocalFile](const TMessengerMsgOGTagData& AOG) mutable {
                    msg.OGTagData = AOG;
                    // A message that already carries an uploaded PDF skips the link test, which
                    // would otherwise overwrite its PDF data with the link's.
                    if (!msg.PDFData.URL.empty()) {
                        --FPendingSends;
                        SendBuilt(std::move(msg), APDFLocalFile);
                        return;
                    }
                    IsPdfLink(firstLink, this, [this, msg, firstLink](bool AIsPdf) mutable {
                        if (!AIsPdf) {
                            --FPendingSends;
                            SendBuilt(std::move(msg), {});
                            return;
                        }
                        GetPdfLinkThumbnail(
                            firstLink, this,
                            [this, msg, firstLink](const QImage& APng, const std::string& ATitle) mutable {
                                --FPendingSends;
                                // The link becomes the PDF entry itself and the body is emptied,
                                // so the address does not appear a second time as text. The link
                                // stands in as the file name when the document has no title.
                                msg.PDFData.URL = firstLink;
                                msg.PDFData.IsIntLink = false;
                                msg.PDFData.Title = ATitle;
                                if (ATitle.empty()) msg.PDFData.FileName = firstLink;
                                msg.MsgData.Body.clear();
                                // From here on the thumbnail is optional: with no picture, or one
                                // that cannot be saved, the message is sent without it.
                                if (APng.isNull()) {
                                    SendNow(msg);
                                    return;
                                }
                                // The window's own address in hexadecimal is part of the name, so
                                // two open chat windows do not write the same temporary file; a
                                // window at 0x1f40 uses "_pdf_1f40.png".
                                const QString png = QDir::temp().filePath(
                                    QStringLiteral("_pdf_%1.png")
                                        .arg(QString::number(reinterpret_cast<quintptr>(this), 16)));
                                if (!APng.save(png, "PNG")) {
                                    SendNow(msg);
                                    return;
                                }
                                ++FPendingSends;
                                UploadMsgFile(png.toStdString(), FData.CpId, FData.ExpId, this,
                                              [this, msg, png](const TMessengerMsgFileUploadResp& AResp,
                                                               const std::string&) mutable {
                                                  --FPendingSends;
                                                  QFile::remove(png);
                                                  msg.PDFData.ImgURL = AResp.URL;
                                                  SendNow(msg);
                                              });
                            });
                    });
                });
}

// Adds a picture of the first page when the PDF is a local file that was uploaded. Rendering and
// saving may fail without holding the message back: each such case goes on to SendNow without a
// picture.
void TMsgForm::SendBuilt(TMessengerMsg AMsg, const std::string& APDFLocalFile) {
    if (AMsg.PDFData.URL.empty() || APDFLocalFile.empty()) {
        SendNow(AMsg);
        return;
    }
    QImage page;
    if (!RenderPdfFirstPage(APDFLocalFile, &page) || page.isNull()) {
        SendNow(AMsg);
        return;
    }
    // completeBaseName drops just the last extension, so "plan.v2.pdf" gives "plan.v2.png".
    const QString png =
        QDir(QString::fromStdString(MsgUploadFolder()))
            .filePath(QFileInfo(QString::fromStdString(APDFLocalFile)).completeBaseName() + ".png");
    QDir().mkpath(QString::fromStdString(MsgUploadFolder()));
    if (!page.save(png, "PNG")) {
        SendNow(AMsg);
        return;
    }
    ++FPendingSends;
    UploadMsgFile(png.toStdString(), FData.CpId, FData.ExpId, this,
                  [this, AMsg, png](const TMessengerMsgFileUploadResp& AResp, const std::string&) mutable {
                      --FPendingSends;
                      AMsg.PDFData.ImgURL = AResp.URL;
                      SendNow(AMsg);
                  });
}

void TMsgForm::SendNow(const TMessengerMsg& AMsg) {
    // Tested again at the very end, because the connection may have gone while uploads and lookups
    // were running. The message is not kept for a later try; the user is told instead.
    if (!FLink.IsConnected()) {
        ShowError("서버와 연결이 끊어져 메시지를 보내지 못했습니다.");
        return;
    }
    FLink.SendMsg(AMsg.ToJA());
}

// The description becomes the message text, so it is searched for links like typed text; with an
// empty one the picture goes alone.
void TMsgForm::ProcessImageFile(const std::string& AFileName, const std::string& ADesc) {
    if (!FIsAdminMode || !IsPictureFile(AFileName)) return;
    UploadThenSend(AFileName,
                   [this, ADesc](const TMessengerMsgFileUploadResp& AResp) { SendMsg(ADesc, AResp.URL); });
}

void TMsgForm::ProcessPDFFile(const std::string& AFileName, const std::string& ADesc) {
    if (!FIsAdminMode || !IsPdfFile(AFileName)) return;
    UploadThenSend(AFileName, [this, ADesc](const TMessengerMsgFileUploadResp& AResp) {
        // The description becomes the PDF's title and the text stays empty, so no link lookup
        // takes place. The path names the file in the upload folder, from which SendBuilt draws
        // the first page; it is joined without a separator, so the folder text has to end with
        // one.
        SendMsg({}, {}, MsgUploadFolder() + AResp.Req.FileName, ADesc, AResp.Req.FileName, AResp.URL);
    });
}

// The count goes down before the error is looked at, so success and failure both settle it. ASend
// runs just when the error text is empty.
void TMsgForm::UploadThenSend(const std::string& AFileName,
                              std::function<void(const TMessengerMsgFileUploadResp& AResp)> ASend) {
    ++FPendingSends;
    UploadMsgFile(
        AFileName, FData.CpId, FData.ExpId, this,
        [this, send = std::move(ASend)](const TMessengerMsgFileUploadResp& AResp, const std::string& AError) {
            --FPendingSends;
            if (!AError.empty()) {
                ShowError(AError);
                return;
            }
            send(AResp);
        });
}

void TMsgForm::PreviewAndSendFile(const std::string& AFileName) {
    if (!FIsAdminMode) return;
    const bool pdf = IsPdfFile(AFileName);
    if (!pdf && !IsPictureFile(AFileName)) return;
    // A dark cover over the window while the preview is open.
    TSendPreviewCoverSlot& coverSlot = ContextOwned<TSendPreviewCoverSlot>();
    // The slot belongs to the current context and not to this window, so whatever an earlier
    // preview left in it is freed before a new cover is made. The preview's slot below is treated
    // the same way.
    coverSlot.Free();
    TSendPreviewCover* cover =
        coverSlot.Get([this] { return new TSendPreviewCover(this, Qt::FramelessWindowHint | Qt::Tool); });
    cover->setStyleSheet(QStringLiteral("background: black;"));
    cover->setWindowOpacity(150 / 255.0);
    // Starts from the inner area's top left corner in screen coordinates, since the cover is a
    // window of its own; the title bar and frame stay uncovered.
    cover->setGeometry(QRect(mapToGlobal(QPoint(0, 0)), size()));
    cover->show();
    TSendPreviewSlot& previewSlot = ContextOwned<TSendPreviewSlot>();
    previewSlot.Free();
    TPreviewImageForm* preview = previewSlot.Get([this] { return new TPreviewImageForm(this); });
    // Copied to a local before the preview opens, because afterwards the window and its members
    // may be gone and just locals may be read.
    const std::weak_ptr<bool> alive = FAlive;
    std::string error;
    // The input panel has a fixed height of 203, so the preview is given 193.
    const int answer = preview->ShowForm(AFileName, this, FInputBasePanel->height() - 10, pdf, error);
    // A window freed while the preview showed took the preview and the cover along: nothing is sent.
    if (alive.expired() || !previewSlot.IfAny()) {
        previewSlot.Free();
        coverSlot.Free();
        return;
    }
    // Read before the slot is freed, which destroys the preview that holds it.
    const std::string desc = preview->Desc();
    previewSlot.Free();
    coverSlot.Free();
    if (!error.empty()) {
        ShowError(error);
        return;
    }
    if (answer != QDialog::Accepted) return;
    if (pdf) {
        // A PDF needs a title, so the bare file name stands in for an empty description:
        // "/docs/plan.pdf" is sent as "plan.pdf". A picture may go without text.
        ProcessPDFFile(AFileName, desc.empty()
                                      ? QFileInfo(QString::fromStdString(AFileName)).fileName().toStdString()
                                      : desc);
    } else {
        ProcessImageFile(AFileName, desc);
    }
}

void TMsgForm::PasteClipboardImage() {
    if (!FIsAdminMode) return;
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull()) return;
    // One fixed name in the temporary folder, so a new paste overwrites what an earlier one may
    // have left.
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("_TempClipboardImage.png"));
    if (!image.save(file, "PNG")) {
        ShowError("붙여 넣은 이미지를 저장하지 못했습니다.");
        return;
    }
    // The upload copies the file first, so it may go once the preview has answered.
    PreviewAndSendFile(file.toStdString());
    // Uses a local and no member, so it still works if the window was freed while the preview was
    // open.
    QFile::remove(file);
}

// Takes the first message that Iterate hands over and stops there, so which message counts as last
// depends on the order Iterate keeps. An empty channel leaves the id at 0, and the user is not
// asked.
void TMsgForm::DeleteLastMsg() {
    if (!FIsAdminMode) return;
    int64_t last = 0;
    GetMessengerMsgItemsCore().Iterate(
        FData.CpId, FData.ExpId, false,
        [&](const std::string&, const std::string&, const TMessengerMsg& AMsg, bool& AStop) {
            last = AMsg.InfoData.MsgId;
            AStop = true;
        });
    if (last <= 0) return;
    IMessageDialogs* dialogs = MyMessageDlg();
    if (!dialogs) return;
    if (dialogs->MessageDlg("마지막 메시지를 삭제하시겠습니까?", TMsgDlgType::mtConfirmation,
                            {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, TMsgDlgBtn::mbNo) == mrYes)
        SendDelete(last);
}

void TMsgForm::SendDelete(int64_t AMsgId) {
    // The connection sends nothing while it is down: the deletion is not made, and the user hears it.
    if (!FLink.IsConnected()) {
        ShowError("서버와 연결이 끊어져 메시지를 삭제하지 못했습니다.");
        return;
    }
    FLink.SendReqMsgDelete(FData.CpId, FData.ExpId, AMsgId);
}

bool TMsgForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FMemo && AEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        // Keys on the number pad carry their own modifier. It is masked out so that Ctrl+V is
        // compared on the real modifiers alone.
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        // Enter sends, and returning true keeps the line break out of the memo. With Shift or Ctrl
        // held the key goes on to the memo as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(mods & Qt::ShiftModifier) &&
            !(mods & Qt::ControlModifier)) {
            if (QAction* send = Action("acSendMsg")) send->trigger();
            return true;
        }
        // Just a clipboard that holds an image is taken over; text goes on to the memo's own
        // paste. The modifiers must be exactly Ctrl, so Ctrl+Shift+V is not caught.
        if (key->key() == Qt::Key_V && mods == Qt::ControlModifier && QApplication::clipboard()->mimeData() &&
            QApplication::clipboard()->mimeData()->hasImage()) {
            RunLogged("PasteClipboardImage", [this] { PasteClipboardImage(); });
            return true;
        }
    }
    if (AWatched == FMemo->viewport()) {
        if (AEvent->type() == QEvent::DragEnter || AEvent->type() == QEvent::DragMove) {
            // A drag-enter event is derived from the drag-move event in Qt, so one cast serves
            // both types.
            auto* drag = static_cast<QDragMoveEvent*>(AEvent);
            if (FIsAdminMode && drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (AEvent->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(AEvent);
            if (!FIsAdminMode || !drop->mimeData()->hasUrls() || drop->mimeData()->urls().isEmpty())
                return true;
            // Of several dropped files the first is used. An address that is not a local file
            // gives an empty path, which PreviewAndSendFile turns away for its missing extension.
            const std::string file = drop->mimeData()->urls().first().toLocalFile().toStdString();
            drop->acceptProposedAction();
            // The preview waits for the user's answer, so it is opened after this event has
            // returned and the program the file was dragged from is not kept waiting.
            QTimer::singleShot(0, this, [this, file, alive = std::weak_ptr<bool>(FAlive)] {
                if (alive.lock()) RunLogged("PreviewAndSendFile", [&] { PreviewAndSendFile(file); });
            });
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// ---- the catalogue ----

namespace {

// A saved chat's channel type, as a whole number; -1 when the text is none.
int SavedMsgType(const std::string& AText) {
    // Nine digits at most, so the largest value, 999999999, fits an int and stoi cannot run out of
    // range. "0" gives 0, while "12a" and an empty text give -1.
    if (AText.empty() || AText.size() > 9) return -1;
    for (const char c : AText)
        if (c < '0' || c > '9') return -1;
    return std::stoi(AText);
}

}  // namespace

// Registers the chat window for opening by action and for the saved window set. SavedKey and
// ReopenAction are a pair: the first turns a window into a short key, and the second turns that
// key back into a bar action and its argument.
void AddMsgFormRows(TFormCatalogue& ACatalogue) {
    TFormRow row = KeyedFormRow<TMsgForm>(
        TFormRow{.Action = kShowMsgFormAction, .SavedName = kSavedNamePrefix},
        [](TMsgForm* AForm, const std::string& AKey, const TJson& AArgs) { AForm->ShowForKey(AKey, AArgs); });
    // Saved by channel type, a partner's channel followed by the partner; reopened through the bar's
    // briefings, which know the company and the user's partners.
    row.SavedKey = [](const QWidget* AForm) -> std::string {
        const auto* chat = qobject_cast<const TMsgForm*>(AForm);
        if (!chat) return {};
        // sizeof counts the closing zero, so 9 - 1 = 8 characters are cut and "MsgForm_1_p7" gives
        // "1_p7".
        return chat->SavedName().substr(sizeof kSavedNamePrefix - 1);
    };
    row.ReopenAction = [](const std::string& ASavedKey) -> std::pair<std::string, std::string> {
        const std::string partnerChat = "1_";
        // The key must be longer than "1_", so that a partner is there to pass on: "1_p7" gives
        // acXPBriefing with "p7". A plain "1" falls to the switch and gets the same action without
        // a partner, while "1_" is no number and gives an empty pair, as type 2 does.
        if (ASavedKey.size() > partnerChat.size() &&
            ASavedKey.compare(0, partnerChat.size(), partnerChat) == 0)
            return {"acXPBriefing", ASavedKey.substr(partnerChat.size())};
        switch (SavedMsgType(ASavedKey)) {
            case 0:
                return {"acMCBriefing", ""};
            case 1:
                return {"acXPBriefing", ""};
            default:
                return {};
        }
    };
    ACatalogue.Add(std::move(row));
}

}  // namespace varnok
