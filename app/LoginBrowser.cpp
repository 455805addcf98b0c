#include "app/LoginBrowser.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "foundation/LogExcerpt.h"
#include "foundation/MyDebug.h"
#include "shell/LoginFormEx.h"

namespace varnok {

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

void InstallLoginBrowser() {
    // The engine's command line and drawing are set up at the program's start (PrepareBrowserEngine).
    SetLoginBrowserMaker([](QWidget* AParent, const QString& AUrl) -> QWidget* {
        auto* view = new QWebEngineView(AParent);
        view->setContextMenuPolicy(Qt::NoContextMenu);
        view->setPage(new TQuietPage(view));
        view->setUrl(QUrl(AUrl));
        MyDebug().DebugOutput("LoginBrowser|%s", {TextExcerpt(AUrl.toStdString())}, false, true, "");
        return view;
    });
}

}  // namespace varnok
