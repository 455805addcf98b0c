/*
 * Decides who makes a window's page host and who opens its outside links, with both choices held
 * in one slot object owned by the current process context. A request for a host goes to the
 * installed factory if there is one, else to the Chromium one. That one turns a switched-off
 * browser, a missing widget application or a std::exception during start into a log line and a
 * null result, so callers have to test what they get.
 */
#include "webview/PageHosts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <exception>
#include <utility>

#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "webview/BrowserEngine.h"
#include "webview/WebEngineHost.h"

namespace varnok {

namespace {

class TDesktopOpener final : public IShellOpener {
  public:
    void Open(const std::string& AUrl) override {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(AUrl)));
    }
};

// What the current context has installed.
struct TPageHostSlots {
    TPageHostFactory Factory;
    std::shared_ptr<IShellOpener> Opener;
    bool UseCEFBrowser = kUseCEFBrowser;
    bool EngineLogged = false;
};

TPageHostSlots& Slots() {
    return ContextOwned<TPageHostSlots>();
}

// Unset, empty and exactly "0" leave the browser on; other text, "false" included, switches it
// off.
bool BrowserSwitchedOff() {
    const QByteArray v = qgetenv("VARNOK_NO_BROWSER");
    return !v.isEmpty() && v != "0";
}

}  // namespace

std::unique_ptr<IPageHost> MakeWebEnginePageHost(QWidget* AParent) {
    if (BrowserSwitchedOff()) {
        MyLogEx().Info("PageHost|no browser: VARNOK_NO_BROWSER", "");
        return nullptr;
    }
    // The engine draws into widgets: without a widget application it cannot start.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        MyLogEx().Info("PageHost|no browser: no widget application", "");
        return nullptr;
    }
    try {
        PrepareBrowserEngine();
        // The flag lives in the context's slots, so the setup is logged once per context and not
        // again for each window.
        if (!Slots().EngineLogged) {
            Slots().EngineLogged = true;
            MyLogEx().Info("PageHost|engine|" + BrowserEngineSetup(), "");
        }
        return std::make_unique<TWebEnginePageHost>(AParent);
    } catch (const std::exception& E) {
        MyLogEx().Error(std::string("PageHost|browser creation failed|") + E.what(), "");
        return nullptr;
    }
}

std::unique_ptr<IPageHost> MakePageHost(QWidget* AParent) {
    const TPageHostFactory& f = Slots().Factory;
    return f ? f(AParent) : MakeWebEnginePageHost(AParent);
}

void SetPageHostFactory(TPageHostFactory AFactory) {
    Slots().Factory = std::move(AFactory);
}

// The desktop opener is made at the first call and kept; after a null is installed, the next call
// makes one again. The slot owns the object, so don't hold the reference across SetShellOpener.
IShellOpener& ShellOpener() {
    auto& opener = Slots().Opener;
    if (!opener) opener = std::make_shared<TDesktopOpener>();
    return *opener;
}

void SetShellOpener(std::shared_ptr<IShellOpener> AOpener) {
    Slots().Opener = std::move(AOpener);
}

bool UseCEFBrowser() {
    return Slots().UseCEFBrowser;
}

void testseam::SetUseCEFBrowser(bool AOn) {
    Slots().UseCEFBrowser = AOn;
}

}  // namespace varnok
