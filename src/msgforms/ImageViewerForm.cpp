/*
 * Opens one picture in a top-level window of its own by loading the content server's viewer page
 * and then handing it the picture by script. ShowForm stores the address and starts the
 * navigation; the OnLoaded handler set in the constructor reads that stored address when the page
 * is ready, so the address has to be in place before navigating. The window takes its saved place
 * when built, writes it back on close and is then deleted by Qt.
 */
#include "msgforms/ImageViewerForm.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <cstdio>

#include "foundation/Core.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "gridkit/FormSizePos.h"
#include "messenger/MessengerCore.h"
#include "msgforms/MsgPage.h"
#include "uikit/FormRegistry.h"
#include "webview/PageHosts.h"

namespace varnok {

namespace {
constexpr char kFormName[] = "MsgImageViewerForm";
}

// The stamp goes down to the minute, so two calls within one minute give the same address, while a
// later call gives a new one that a cached copy does not match.
std::string ImageViewerUrl() {
    const TDateTimeParts p = DecodeDateTime(Now());
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute);
    return "http://" + MySettings().ContentServer().Text() + "/Varnok/msg/viewer.html?v=" + stamp;
}

TMsgImageViewerForm::TMsgImageViewerForm(QWidget* AParent) : QWidget(AParent, Qt::Window) {
    setObjectName(QString::fromLatin1(kFormName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("이미지 뷰어"));
    resize(627, 678);
    RegisterForm(this);
    TFormSizePos::LoadFormSizePos(this, kFormName, GetMessengerSettings().FormsJO(), false, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FHost = MakePageHost(this);
    if (FHost) {
        layout->addWidget(FHost->Widget());
        FHost->OnLoaded = [this](bool AOk) {
            if (!AOk) return;  // a page that failed shows nothing and gets no script
            const std::string script = ShowImageScript(FImageURL);
            if (script.empty()) {
                MyDebug().DebugOutput("ImageViewer|not a web address|" + FImageURL, false, true, "DEBUG2");
                return;
            }
            FHost->RunScript(script);
        };
    }
}

TMsgImageViewerForm::~TMsgImageViewerForm() {
    // The handler captures this, so it is taken off before the members it reads are destroyed.
    if (FHost) FHost->OnLoaded = nullptr;
}

void TMsgImageViewerForm::ShowForm(const std::string& AImageURL, const std::string& AFormTitle) {
    FImageURL = AImageURL;
    FFormTitle = AFormTitle;
    setWindowTitle(QString::fromStdString("이미지 뷰어-" + AFormTitle));
    FViewerURL = ImageViewerUrl();
    if (FHost) FHost->Navigate(FViewerURL);
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show();
    }
}

void TMsgImageViewerForm::closeEvent(QCloseEvent* AEvent) {
    TMessengerSettings& settings = GetMessengerSettings();
    TFormSizePos::SaveFormSizePos(this, kFormName, settings.FormsJO());
    settings.SaveSettings();
    QWidget::closeEvent(AEvent);
}

}  // namespace varnok
