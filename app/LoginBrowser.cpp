#include "app/LoginBrowser.h"

#include "shell/LoginFormEx.h"

#ifdef VARNOK_WEBENGINE
#include <QByteArray>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "foundation/MyDebug.h"
#endif

namespace varnok {

#ifdef VARNOK_WEBENGINE
namespace {

// A page that shows no script dialogs: an alert is dropped, a question answered with no.
class TQuietPage final : public QWebEnginePage {
  public:
    using QWebEnginePage::QWebEnginePage;

  protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
};

}  // namespace
#endif

void InstallLoginBrowser() {
#ifdef VARNOK_WEBENGINE
    // The login window's page is the run's only page for now. Without the sandbox (the engine refuses
    // it to root) the engine needs no zygote helpers: the page's renderer is then the only helper
    // process and ends with the page, instead of two zygotes staying for the whole run. With the
    // sandbox the engine requires its zygotes, so they stay.
    const QByteArray sandboxOff = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const bool noSandbox = (!sandboxOff.isEmpty() && sandboxOff != "0") || flags.contains("--no-sandbox");
    if (noSandbox && !flags.contains("--no-zygote")) {
        flags += flags.isEmpty() ? "--no-zygote" : " --no-zygote";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    SetLoginBrowserMaker([](QWidget* AParent, const QString& AUrl) -> QWidget* {
        auto* view = new QWebEngineView(AParent);
        view->setContextMenuPolicy(Qt::NoContextMenu);
        view->setPage(new TQuietPage(view));
        view->setUrl(QUrl(AUrl));
        MyDebug().DebugOutput("LoginBrowser|%s", {AUrl.toStdString()}, false, true, "");
        return view;
    });
#endif
}

}  // namespace varnok
