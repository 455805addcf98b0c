/*
 * Builds the user page once, in the constructor, and afterwards only refreshes its texts and its
 * check image. The id shown is read from ExtraDataCore: the constructor posts a request for the
 * user's information, and either of two subscriptions, or a later show of the window, makes
 * FillLabels read the store again. The stay-on-top state lives in MySettings; ToggleStayOnTop
 * changes it there, and ShowStayOnTop carries it to the image and to the main bar. The remaining
 * buttons and the link keep no state: they open a web page or another window.
 */
#include "shell/MyPageForm.h"

#include <QPainter>
#include <QVBoxLayout>

#include "foundation/Events.h"
#include "foundation/ExtraData.h"
#include "foundation/Format.h"
#include "foundation/MakerSite.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "gridkit/NotSentWords.h"
#include "sessions/JOProtocols.h"
#include "sessions/ScreenSession.h"
#include "shell/MainForm.h"
#include "shell/MainFormOpeners.h"
#include "uikit/Fonts.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"

namespace varnok {

namespace {

// The page's two check images: 0 unchecked, 1 checked.
QIcon CheckImage(int AIndex) {
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so without this fill the corners outside the rounded
    // box could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x46, 0x59, 0x8A), 1.5));
    painter.setBrush(AIndex ? QColor(0x2C, 0x3B, 0x5E) : QColor(Qt::white));
    // The box runs from 1.5 to 14.5 and the pen is 1.5 wide, so its outer edge lies at 0.75 and
    // 15.25, inside the 16 pixels, and no side is cut off.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    if (AIndex) {
        painter.setPen(QPen(Qt::white, 2));
        // The tick goes down from (4,8) to (7,11) and up to (12,5), in white because the checked
        // box has a dark fill.
        painter.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 5)}));
    }
    return QIcon(pixmap);
}

}  // namespace

TMyPageForm::TMyPageForm(QWidget* AParent) : TShellForm(AParent) {
    InstallFontSubstitutions();
    setObjectName(QString::fromUtf8(kFormName));
    setWindowTitle(QStringLiteral("마이페이지"));
    QFont font(QStringLiteral("맑은 고딕"));
    font.setPixelSize(12);
    setFont(font);
    auto* root = new QVBoxLayout(this);
    // The window always takes the size its layout asks for, so the user cannot resize it and it
    // follows the labels when their texts change.
    root->setSizeConstraint(QLayout::SetFixedSize);

    FUserIdLabel = new QLabel(this);
    FUserIdLabel->setObjectName("UserIdLabel");
    // Starts from the label's own font, which it takes from the form, so only the weight and the
    // size differ.
    QFont bold = FUserIdLabel->font();
    bold.setBold(true);
    bold.setPixelSize(14);
    FUserIdLabel->setFont(bold);
    root->addWidget(FUserIdLabel);

    // The "#" target is only there to make the text a link: QLabel does not open links itself by
    // default, so the click arrives as linkActivated and the address is read from MakerSite at
    // that moment.
    auto* withdrawal = new QLabel(QStringLiteral("<a href=\"#\">회원탈퇴</a>"), this);
    withdrawal->setObjectName("WithdrawalLabel");
    connect(withdrawal, &QLabel::linkActivated, this, [] { ShellOpen(MakerSite().WithdrawalUrl); });
    root->addWidget(withdrawal);

    // Makes a button that PageButton can find by its object name; without a layout of its own it
    // goes into the page's column.
    auto button = [this, root](const char* AName, const QString& ACaption, QLayout* ALayout = nullptr) {
        auto* b = new QPushButton(ACaption, this);
        b->setObjectName(QString::fromUtf8(AName));
        b->setMinimumWidth(200);
        (ALayout ? ALayout : root)->addWidget(b);
        return b;
    };
    connect(button("MenusButton", QStringLiteral("종합메뉴(단축키 F1)")), &QPushButton::clicked, this,
            [] { OpenMainFormWindow("acShowMenusForm"); });

    // The image and the button beside it are one switch: both clicks call ToggleStayOnTop.
    auto* stayOnTop = new QHBoxLayout();
    FStayOnTopImage = new QToolButton(this);
    FStayOnTopImage->setObjectName("StayOnTopImage");
    FStayOnTopImage->setAutoRaise(true);
    stayOnTop->addWidget(FStayOnTopImage);
    QPushButton* stayOnTopButton =
        button("StayOnTopButton", QStringLiteral("메뉴바 맨앞으로 고정"), stayOnTop);
    root->addLayout(stayOnTop);
    connect(FStayOnTopImage, &QToolButton::clicked, this, [this] { ToggleStayOnTop(); });
    connect(stayOnTopButton, &QPushButton::clicked, this, [this] { ToggleStayOnTop(); });

    connect(button("NoticeButton", QStringLiteral("공지사항")), &QPushButton::clicked, this,
            [] { ShellOpen(MakerSite().NoticeUrl); });
    connect(button("ScheduleButton", QStringLiteral("방송편성표")), &QPushButton::clicked, this,
            [] { ShellOpen(MakerSite().BroadcastScheduleUrl); });
    FCustomerCentreLabel = new QLabel(this);
    FCustomerCentreLabel->setObjectName("CustomerCentreLabel");
    root->addWidget(FCustomerCentreLabel);

    // ToggleStayOnTop returns at once while this is set, so nothing that happens during set-up can
    // flip the saved setting.
    FDisableEvent = true;
    RunLogged("TMyPageForm.FormCreate", [this] {
        FCustomerCentreLabel->setText(
            QString::fromStdString(Format("고객센터 %s", {MakerSite().CustomerCentrePhone})));
        TSelectUserInfoReq req;
        req.UserId = ScreenSession().UserId();
        EventBusEx().Post(this, req);
        ShowStayOnTop();
        // The message serves only as a signal: its contents are ignored and FillLabels reads the
        // stored user information.
        FSubscriptions.push_back(Subscribe<TMsgUserInfoData>([this](const void*, const TMsgUserInfoData&) {
            RunLogged("TMyPageForm.OnUserInfoData", [this] { FillLabels(); });
        }));
        FUserInfoSubscription = EventBusEx().Subscribe<TEventBusEx<TSelectUserInfoResp>, TMyPageForm>(
            this, [this](const TEventBusEx<TSelectUserInfoResp>&) {
                RunLogged("TMyPageForm.OnSelectUserInfoResp", [this] { FillLabels(); });
            });
    });
    FDisableEvent = false;
    RegisterForm(this);
}

TMyPageForm::~TMyPageForm() {
    // The handlers capture this, so both kinds of subscription end before the labels they write to
    // are destroyed.
    FSubscriptions.clear();
    FUserInfoSubscription.Reset();
}

// Finds only QPushButton children, such as "NoticeButton"; any other name gives null, and so does
// "StayOnTopImage", which is a QToolButton.
QPushButton* TMyPageForm::PageButton(const QString& AName) const {
    return findChild<QPushButton*>(AName);
}

// Takes the state from the settings each time. It also runs while the page is being built, so
// opening the page applies the saved state to the bar again; without a bar only the image changes.
void TMyPageForm::ShowStayOnTop() {
    FStayOnTopImageIndex = MySettings().MenubarStayOnTopEnabled() ? 1 : 0;
    FStayOnTopImage->setIcon(CheckImage(FStayOnTopImageIndex));
    if (TMainForm* bar = MainForm()) bar->ApplyStayOnTop();
}

void TMyPageForm::ToggleStayOnTop() {
    if (FDisableEvent) return;
    RunLogged("TMyPageForm.ToggleStayOnTop", [this] {
        // Inverts the stored setting, not the image shown. If the image shows 0 but the setting
        // has been turned on elsewhere, a click turns it off and the image stays 0.
        MySettings().SetMenubarStayOnTopEnabled(!MySettings().MenubarStayOnTopEnabled());
        MySettings().SaveToFile();
        ShowStayOnTop();
    });
}

void TMyPageForm::FillLabels() {
    const TUserInfoData& user = ExtraDataCore().UserInfoData();
    FUserIdLabel->setText(QString::fromStdString(user.UserId));
    FUserIdLabel->setToolTip(QString::fromStdString(user.UserName));
}

void TMyPageForm::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; skipping them avoids a new request each time.
    if (AEvent->spontaneous()) return;
    RunLogged("TMyPageForm.FormShow", [this] {
        FillLabels();
        // The answer feeds only the point section, which this page does not show.
        SayWhenNotSent(this, ScreenSession().RequestPointHistory(0, 100));
    });
}

TMyPageForm* MyPageForm() {
    return OneForm<TMyPageForm>();
}

TMyPageForm* MyPageFormIfAny() {
    return OneFormIfAny<TMyPageForm>();
}

}  // namespace varnok
