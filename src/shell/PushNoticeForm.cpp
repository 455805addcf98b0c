/*
 * Builds a frameless notice window and handles by itself the dragging and closing a frame would
 * offer. ShowForm passes the plain body through LinkifiedText into the text browser, and a clicked
 * link comes back through anchorClicked to OpenLink, which hands it to ShellOpen. Mouse events of
 * the title and bottom panels, and of their labels, go through eventFilter, which keeps a drag in
 * FDragging and FDragOffset between press and release.
 */
#include "shell/PushNoticeForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWindow>

#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/Utils.h"
#include "gridkit/FormSizePos.h"
#include "uikit/Fonts.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"

namespace varnok {

// Copies the text piece by piece, with last marking the end of what is done. With 15 characters
// and an address at 4 to 12, it appends characters 0 to 3, the link, then the 3 left over. Each
// piece is escaped on its own, so the only markup in the result is what is added here.
QString LinkifiedText(const QString& APlainText) {
    static const QRegularExpression url(QStringLiteral(R"((https?://|www\.)[^\s<>"']+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString html;
    qsizetype last = 0;
    auto it = url.globalMatch(APlainText);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        html += APlainText.mid(last, m.capturedStart() - last).toHtmlEscaped();
        const QString address = m.captured(0);
        // Without a scheme the address would be read as a relative one. The visible text stays as
        // it was written.
        const QString href = address.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)
                                 ? QStringLiteral("http://") + address
                                 : address;
        // Both values go in with one arg call: an address may hold a sequence such as %1F, which a
        // second, chained call could take for a place marker.
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), address.toHtmlEscaped());
        last = m.capturedEnd();
    }
    html += APlainText.mid(last).toHtmlEscaped();
    // The pair is replaced first, so that "a\r\nb" gives one break and no stray carriage return.
    // Addresses hold no white space, so no break can land inside a link.
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\n'), QStringLiteral("<br>"));
    return html;
}

TPushNoticeForm::TPushNoticeForm(QWidget* AParent) : QWidget(AParent, Qt::Window | Qt::FramelessWindowHint) {
    InstallFontSubstitutions();
    setObjectName(QString::fromUtf8(kFormName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("알림"));
    resize(500, 500);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    FTitlePanel = new QWidget(this);
    FTitlePanel->setAutoFillBackground(true);
    FTitlePanel->setFixedHeight(36);
    auto* titleLayout = new QHBoxLayout(FTitlePanel);
    titleLayout->setContentsMargins(10, 0, 4, 0);
    FTitleLabel = new QLabel(FTitlePanel);
    QFont titleFont(QStringLiteral("맑은 고딕"));
    titleFont.setPixelSize(14);
    titleFont.setBold(true);
    FTitleLabel->setFont(titleFont);
    FCloseButton = new QToolButton(FTitlePanel);
    FCloseButton->setText(QStringLiteral("✕"));
    FCloseButton->setAutoRaise(true);
    titleLayout->addWidget(FTitleLabel, 1);
    titleLayout->addWidget(FCloseButton);
    layout->addWidget(FTitlePanel);

    FBody = new QTextBrowser(this);
    FBody->setReadOnly(true);
    // Otherwise the browser would follow the link itself and replace the notice; anchorClicked is
    // still sent.
    FBody->setOpenLinks(false);
    FBody->setOpenExternalLinks(false);
    FBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(FBody, 1);

    FBottomPanel = new QWidget(this);
    FBottomPanel->setFixedHeight(40);
    auto* bottomLayout = new QHBoxLayout(FBottomPanel);
    FCloseLabel = new QLabel(QStringLiteral("닫기"), FBottomPanel);
    FCloseLabel->setAlignment(Qt::AlignCenter);
    bottomLayout->addWidget(FCloseLabel);
    layout->addWidget(FBottomPanel);

    connect(FCloseButton, &QToolButton::clicked, this, &QWidget::close);
    connect(FBody, &QTextBrowser::anchorClicked, this, &TPushNoticeForm::OpenLink);
    // A label lies over its panel and gets the mouse events first, so both are watched. The casts
    // give the list one element type.
    for (QWidget* w :
         {FTitlePanel, static_cast<QWidget*>(FTitleLabel), FBottomPanel, static_cast<QWidget*>(FCloseLabel)})
        w->installEventFilter(this);

    TFormSizePos::LoadFormSizePos(this, kFormName, &MySettings().FormsJO(), false, false);
    RegisterForm(this);
}

TPushNoticeForm::~TPushNoticeForm() {
    RunLogged("TPushNoticeForm.Destroy", [this] {
        // Runs in the destructor body, while the widget still has its bounds.
        TFormSizePos::SaveFormSizePos(this, kFormName, &MySettings().FormsJO());
        MySettings().SaveToFile();
    });
}

void TPushNoticeForm::ShowForm(const std::string& ATitle, const std::string& ABodyText) {
    FTitleLabel->setText(QString::fromStdString(ATitle).trimmed());
    FBody->clear();
    FBody->setHtml(LinkifiedText(QString::fromStdString(ABodyText).trimmed()));
    if (!isVisible()) show();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void TPushNoticeForm::OpenLink(const QUrl& AUrl) {
    if (AUrl.isEmpty()) return;
    ShellOpen(AUrl.toString().toStdString());
}

void TPushNoticeForm::keyPressEvent(QKeyEvent* AEvent) {
    if (AEvent->key() == Qt::Key_Escape) {
        // With WA_DeleteOnClose the deletion is left to the event loop, so the object is still
        // alive when this handler returns.
        close();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

bool TPushNoticeForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    const bool onTitle = AWatched == FTitlePanel || AWatched == FTitleLabel;
    const bool onBottom = AWatched == FBottomPanel || AWatched == FCloseLabel;
    switch (AEvent->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(AEvent);
            if (e->button() != Qt::LeftButton) break;
            if (onTitle) {
                // The title bar moves the window as a caption would.
                if (windowHandle() && windowHandle()->startSystemMove()) return true;
                // Reached when there is no native window or the platform refuses the system move;
                // the window is then moved by hand. After a successful system move FDragging stays
                // false, so later moves are not handled twice.
                FDragging = true;
                // A press at (300, 120) on a window at (280, 110) keeps (20, 10); a move to (350,
                // 150) then puts the window at (330, 140).
                FDragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (FDragging && onTitle) {
                move(static_cast<QMouseEvent*>(AEvent)->globalPosition().toPoint() - FDragOffset);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // Ends a drag by hand, whichever button is released.
            if (onTitle && FDragging) {
                FDragging = false;
                return true;
            }
            if (onBottom && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
                close();
                return true;
            }
            break;
        default:
            break;
    }
    // Whatever was not consumed above goes on to the watched widget.
    return QWidget::eventFilter(AWatched, AEvent);
}

TPushNoticeForm* PushNoticeForm() {
    return OneForm<TPushNoticeForm>();
}

TPushNoticeForm* PushNoticeFormIfAny() {
    return OneFormIfAny<TPushNoticeForm>();
}

}  // namespace varnok
