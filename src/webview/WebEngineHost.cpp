#include "webview/WebEngineHost.h"

#include <QEvent>
#include <QFile>
#include <QPalette>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/AppExit.h"
#include "foundation/JsonRW.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "webview/PageHosts.h"

namespace varnok {

namespace {

const char* const kLogTag = "";

void Log(const std::string& AText) {
    MyLogEx().Info("PageHost|" + AText, kLogTag);
}

// window.chrome.webview.postMessage, and on the embedded-browser path register(fn) and web2app(cmd,
// params). The channel's client comes up asynchronously; what the page sends before it is up waits in
// order. A page that is reloaded gets the shim again, a frame inside the page does not.
const char* const kShim = R"JS(
(function () {
  if (window.chrome && window.chrome.webview && window.chrome.webview.__varnok) return;
  var queue = [];
  var bridge = null;
  function deliver(item) {
    if (item.kind === 'post') bridge.post(item.text, item.asString);
    else if (item.kind === 'reset') bridge.resetDone(item.text === '1');
    else if (item.kind === 'framed') bridge.framed(Number(item.text));
    else bridge.web2app(item.cmd, item.text);
  }
  function send(item) {
    // The program takes no longer text; refused here, it never crosses the channel.
    if (item.text.length > MAX_POST) {
      console.error('a post of ' + item.text.length + ' characters is refused');
      return;
    }
    if (bridge) deliver(item); else queue.push(item);
  }
  function connect() {
    if (!(window.qt && window.qt.webChannelTransport)) { setTimeout(connect, 0); return; }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      bridge = channel.objects.varnokBridge;
      var waiting = queue;
      queue = [];
      for (var i = 0; i < waiting.length; ++i) deliver(waiting[i]);
    });
  }
  window.chrome = window.chrome || {};
  var webview = {
    postMessage: function (m) {
      if (typeof m === 'string') send({kind: 'post', text: m, asString: true});
      else send({kind: 'post', text: JSON.stringify(m === undefined ? null : m), asString: false});
    },
    addEventListener: function () {},
    removeEventListener: function () {}
  };
  Object.defineProperty(webview, '__varnok', {value: true});
  // A page that can return to the state it loads in says how: a host that keeps it for the next
  // window of the same page then keeps it as it is instead of loading it anew. The answer travels
  // behind every post of the page before it, so the host tells those apart from the ones after.
  var reset = null;
  Object.defineProperty(webview, 'setReset', {
    value: function (fn) { reset = typeof fn === 'function' ? fn : null; }
  });
  Object.defineProperty(window, '__varnokReset', {
    value: function () {
      var ok = false;
      try { ok = reset !== null && reset() === true; } catch (e) { ok = false; }
      send({kind: 'reset', text: ok ? '1' : '0'});
      return true;
    }
  });
  // Answers once the page has drawn its next frame: the frame after the one that runs the first
  // callback has begun, so that one has gone to the screen. A hidden page runs no frames: the answer
  // waits until it shows.
  Object.defineProperty(window, '__varnokFramed', {
    value: function (token) {
      requestAnimationFrame(function () {
        requestAnimationFrame(function () { send({kind: 'framed', text: String(token)}); });
      });
      return true;
    }
  });
  window.chrome.webview = webview;
  if (EMBEDDED_PATH) {
    var app2web = null;
    window.register = function (fn) {
      if (arguments.length !== 1 || typeof fn !== 'function') return undefined;
      app2web = fn;
      return true;
    };
    window.web2app = function (cmd, params) {
      if (arguments.length !== 2) return undefined;
      var c = Number(cmd) | 0;
      var p = String(params);
      send({kind: 'web2app', cmd: c, text: p});
      return 'Cmd=' + c + ', Params=' + p;
    };
    Object.defineProperty(window, '__varnokExec', {
      value: function (cmd, text) {
        if (app2web) return app2web.call(undefined, cmd, text);
        return undefined;
      }
    });
  }
  connect();
})();
)JS";

// Every page of the program runs in one profile: the engine never lets two profiles share a renderer
// process, so a profile per page meant a process per page. The hosts and the kept pages own it together;
// it ends with the last of them, after its pages, and the next host makes it anew.
struct TSharedProfile {
    std::weak_ptr<QWebEngineProfile> Profile;
};

std::shared_ptr<QWebEngineProfile> SharedProfile() {
    std::weak_ptr<QWebEngineProfile>& slot = ContextOwned<TSharedProfile>().Profile;
    if (auto profile = slot.lock()) return profile;
    // A profile without a storage name keeps nothing on disk; no cache either, so a page always comes
    // fresh from the content server.
    auto profile = std::make_shared<QWebEngineProfile>();
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    slot = profile;
    return profile;
}

QString ChannelClient() {
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("the web channel's client script is missing");
    return QString::fromUtf8(f.readAll());
}

}  // namespace

QString PageShimScript(bool AEmbeddedPath) {
    QString shim = QString::fromUtf8(kShim);
    shim.replace(QStringLiteral("EMBEDDED_PATH"),
                 AEmbeddedPath ? QStringLiteral("true") : QStringLiteral("false"));
    shim.replace(QStringLiteral("MAX_POST"), QString::number(TPageBridge::kMaxPagePost));
    return ChannelClient() + QStringLiteral("\n") + shim;
}

void TPageBridge::post(const QString& AText, bool AAsString) {
    if (DropPosts) return;
    if (AText.size() > kMaxPagePost) {
        Log("post refused|" + std::to_string(AText.size()) + " characters");
        return;
    }
    if (HoldPosts) {
        if (HeldPosts.size() < kMaxHeldPosts) HeldPosts.emplace_back(AText.toStdString(), AAsString);
        return;
    }
    if (OnPost) OnPost(AText.toStdString(), AAsString);
}

void TPageBridge::web2app(int ACmd, const QString& AParams) {
    if (DropPosts) return;
    if (AParams.size() > kMaxPagePost) {
        Log("web2app refused|" + std::to_string(ACmd) + "|" + std::to_string(AParams.size()) + " characters");
        return;
    }
    if (OnWeb2App) OnWeb2App(ACmd, AParams.toStdString());
}

void TPageBridge::resetDone(bool AOk) {
    if (OnReset) OnReset(AOk);
}

void TPageBridge::framed(int AToken) {
    if (OnFramed) OnFramed(AToken);
}

namespace {
// The empty document a page is sent to when what it showed must end.
QUrl BlankUrl() {
    return QUrl(QStringLiteral("about:blank"));
}

// What makes two addresses the same page for a kept loaded page: all of the address but its "ver" (a
// time that only keeps a cache from answering) and its fragment.
QUrl SamePageKey(const QUrl& AUrl) {
    QUrlQuery query(AUrl);
    query.removeAllQueryItems(QStringLiteral("ver"));
    QUrl key = AUrl.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
    key.setQuery(query);
    return key;
}

// A plain sheet over a page's view, as the emptied chart pages' own background: a view shows the last
// frame its page drew until the page draws the next, and a hidden page draws none. It follows the
// view's size and stays above whatever the view puts in itself later.
class TPageCover final : public QWidget {
  public:
    explicit TPageCover(QWidget* AView) : QWidget(AView) {
        setObjectName(QStringLiteral("PageCover"));
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, Qt::white);
        setPalette(colours);
        setGeometry(AView->rect());
        AView->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AWatched == parent()) {
            if (AEvent->type() == QEvent::Resize)
                setGeometry(parentWidget()->rect());
            else if (AEvent->type() == QEvent::ChildAdded && !isHidden())
                raise();
        }
        return false;
    }
};
}  // namespace

class TWebEnginePage final : public QWebEnginePage {
  public:
    TWebEnginePage(QWebEngineProfile* AProfile, TWebEnginePageHost* AHost, QObject* AParent)
        : QWebEnginePage(AProfile, AParent), FHost(AHost) {
        Handle(&QWebEnginePage::loadingChanged, [this](const QWebEngineLoadingInfo& AInfo) {
            if (AInfo.status() != QWebEngineLoadingInfo::LoadStartedStatus && AInfo.url() == BlankUrl())
                EmptyDocumentCame();
        });
        // A process that ended finishes no load: the next load starts one anew, and answers no reset.
        Handle(&QWebEnginePage::renderProcessTerminated, [this] {
            FShowsLoad = false;
            EmptyDocumentCame();
            ResetDone(false);
        });
        Handle(&QWebEnginePage::loadingChanged, [this](const QWebEngineLoadingInfo& AInfo) {
            FShowsLoad = AInfo.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
        });
    }
    // QWebEnginePage's own destructor, which runs after this one, answers the scripts still waited for
    // (with nothing), and the engine may report what it cuts short: by then the object is a
    // QWebEnginePage only. None of it reaches this page's handlers, the bridge's hooks or a host.
    ~TWebEnginePage() override {
        FAlive.reset();
        for (const QMetaObject::Connection& c : FConnections) disconnect(c);
        if (!Bridge) return;
        Bridge->DropPosts = true;
        Bridge->OnPost = nullptr;
        Bridge->OnWeb2App = nullptr;
        Bridge->OnReset = nullptr;
        Bridge->OnFramed = nullptr;
    }
    TWebEnginePage(const TWebEnginePage&) = delete;
    TWebEnginePage& operator=(const TWebEnginePage&) = delete;

    // Runs AHandler on the page's ASignal while the page is whole (see the destructor).
    template <class TSignal, class THandler>
    QMetaObject::Connection Handle(TSignal ASignal, THandler AHandler) {
        std::erase_if(FConnections, [](const QMetaObject::Connection& c) { return !c; });
        FConnections.push_back(connect(this, ASignal, this, std::move(AHandler)));
        return FConnections.back();
    }

    // The host the page serves; null while it is parked.
    void SetHost(TWebEnginePageHost* AHost) { FHost = AHost; }
    bool Parked() const { return FHost == nullptr; }
    TPageBridge* Bridge = nullptr;
    bool EmbeddedPath = false;
    // A parked page kept loaded: the address it loaded again, and whether that load has succeeded.
    QUrl LoadedUrl;
    bool Loaded = false;
    // A parked page whose loads since it was parked have ended.
    bool Settled = false;

    // Asks the page's document to return to the state it loads in, when it is the finished load of
    // AUrl's page and has no other load under way; false when it is not (nothing was asked). The
    // answer comes through the page's channel behind whatever the document posted before: those posts
    // are dropped. A page that has taken the reset is kept loaded as it is; one that could not is
    // emptied and loads the address anew (MakePage), as a page that cannot reset is.
    bool AskReset(const QUrl& AUrl) {
        if (!FShowsLoad || FEmptying || isLoading() || SamePageKey(url()) != SamePageKey(AUrl)) return false;
        FResetting = true;
        Bridge->DropPosts = true;
        runJavaScript(QStringLiteral("!!(window.__varnokReset && window.__varnokReset())"),
                      QWebEngineScript::MainWorld,
                      [this, alive = std::weak_ptr<const int>(FAlive)](const QVariant& AAsked) {
                          if (!alive.expired() && !AAsked.toBool()) ResetDone(false);
                      });
        return true;
    }
    bool Resetting() const { return FResetting; }
    // The last load succeeded, and no load or reset has begun since.
    bool ShowsLoad() const { return FShowsLoad && !FResetting && !isLoading(); }
    // Ends a reset still waited for: the host goes on without it (it loads another address).
    void ForgetReset() {
        FResetting = false;
        Bridge->DropPosts = false;
    }
    // The page's answer (or none coming): see AskReset.
    void ResetDone(bool AOk);

    // Ends the document at once (a script before any later one: nothing of it shows, whatever comes
    // next), then loads the empty document, which ends its scripts, in the same process.
    void DropDocument() {
        runJavaScript(QStringLiteral("document.open(); document.close();"), QWebEngineScript::MainWorld);
        LoadEmptyDocument();
    }
    // Ends what the page showed: an empty document in the same process.
    void LoadEmptyDocument() {
        FEmptying = true;
        FWaitingUrl.clear();
        load(BlankUrl());
    }
    // Loads a host's own address, once the empty document the page was sent to has come: the engine
    // lets that load, already under way, overtake a later one, which then never reports.
    // A host that empties its page itself (a chart window that closes) and loads its address again at
    // once meets the same race: its empty document is waited for alike.
    void LoadOwn(const QUrl& AUrl) {
        if (AUrl == BlankUrl())
            LoadEmptyDocument();
        else if (FEmptying)
            FWaitingUrl = AUrl;
        else
            load(AUrl);
    }

  protected:
    bool acceptNavigationRequest(const QUrl& AUrl, NavigationType, bool AIsMainFrame) override {
        const QString url = AUrl.toString();
        // A parked page goes nowhere but to the empty document that ends what it showed, or to its own
        // address again when it is kept loaded.
        if (!FHost)
            return AIsMainFrame && (AUrl == BlankUrl() || (!LoadedUrl.isEmpty() && AUrl == LoadedUrl));
        if (AIsMainFrame) {
            if (FHost->IsOwnAddress(url)) return true;
            Log("navigation cancelled|" + url.toStdString());
            return false;
        }
        // A frame inside the page may show the page's own site or an empty document, nothing else.
        if (FHost->IsFrameAllowed(AUrl)) return true;
        Log("frame navigation cancelled|" + url.toStdString());
        return false;
    }
    void javaScriptAlert(const QUrl&, const QString& AMsg) override {
        Log("script dialog suppressed|alert|" + AMsg.toStdString());
    }
    bool javaScriptConfirm(const QUrl&, const QString& AMsg) override {
        Log("script dialog suppressed|confirm|" + AMsg.toStdString());
        return false;
    }
    bool javaScriptPrompt(const QUrl&, const QString& AMsg, const QString&, QString*) override {
        Log("script dialog suppressed|prompt|" + AMsg.toStdString());
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel ALevel, const QString& AMessage, int ALine,
                                  const QString& ASource) override {
        if (ALevel != ErrorMessageLevel) return;
        Log("script error|" + ASource.toStdString() + ":" + std::to_string(ALine) + "|" +
            AMessage.toStdString());
    }

  private:
    void EmptyDocumentCame() {
        if (!FEmptying) return;
        FEmptying = false;
        if (FWaitingUrl.isEmpty()) return;
        // Out of the engine's report of the finished load, which is no place to start another.
        QMetaObject::invokeMethod(
            this, [this, url = std::exchange(FWaitingUrl, QUrl())] { load(url); }, Qt::QueuedConnection);
    }

    TWebEnginePageHost* FHost;
    // Ends first in the destructor: a script's answer that finds it gone calls nothing.
    std::shared_ptr<const int> FAlive = std::make_shared<const int>(0);
    // Its handlers and its host's (Handle).
    std::vector<QMetaObject::Connection> FConnections;
    bool FEmptying = false;   // sent to the empty document, which has not come yet
    QUrl FWaitingUrl;         // the host's address to load once it has
    bool FShowsLoad = false;  // the last load succeeded and no other has started since
    bool FResetting = false;  // asked to reset, no answer yet
};

namespace {

// A freed host's page, kept a while for the next host: a page of the content server keeps the renderer
// process of its site running, and starting that process anew is most of what a window that is closed
// and opened again waits for. The next host takes the page in a view of its own and loads its own
// address in it, so what it shows comes fresh as before. The newest few are kept, each for a few
// minutes; they end with the context, before their profile.
struct TParkedPage {
    std::shared_ptr<QWebEngineProfile> Profile;  // after the page
    std::unique_ptr<TWebEnginePage> Page;
};

struct TPagePark {
    std::deque<TParkedPage> Pages;

    ~TPagePark() {
        while (!Pages.empty()) Pages.pop_back();
    }
    void Remove(const TWebEnginePage* APage) {
        for (auto it = Pages.begin(); it != Pages.end(); ++it)
            if (it->Page.get() == APage) {
                Pages.erase(it);
                return;
            }
    }
};

TPagePark& PagePark() {
    return ContextOwned<TPagePark>();
}

}  // namespace

void TWebEnginePage::ResetDone(bool AOk) {
    if (!FResetting) return;
    ForgetReset();
    if (FHost) {
        FHost->KeptPageReset(AOk);
        return;
    }
    if (AOk) {
        Bridge->HoldPosts = true;
        Bridge->HeldPosts.clear();
        Loaded = true;
        Settled = true;
        return;
    }
    // The document goes at once, then the address loads anew (MakePage).
    DropDocument();
}

TWebEnginePageHost::TWebEnginePageHost(QWidget* AParent)
    : FProfile(SharedProfile()), FEmbeddedPath(UseCEFBrowser()) {
    FView = new QWebEngineView(AParent);
    FView->setContextMenuPolicy(Qt::NoContextMenu);
    const bool parked = TakeParkedPage();
    if (!parked) MakePage();
    AttachPage();
    // A freed host's page shows in this view the last frame it drew for its window (a closed chat in a
    // new chart window) until it draws one for this host: covered until its load here has drawn.
    if (parked) CoverView();
}

void TWebEnginePageHost::AttachPage() {
    FPage->SetHost(this);
    FPage->Bridge->OnPost = [this](const std::string& AJson, bool AAsString) {
        if (OnWebMessage) OnWebMessage(AJson, AAsString);
    };
    FPage->Bridge->OnWeb2App = [this](int ACmd, const std::string& AParams) {
        if (FEmbeddedPath && OnWeb2App) OnWeb2App(ACmd, AParams);
    };
    FPage->Bridge->OnFramed = [this](int AToken) { Framed(AToken); };
    FConnections.push_back(
        FPage->Handle(&QWebEnginePage::newWindowRequested, [this](QWebEngineNewWindowRequest& ARequest) {
            // Not opening it in a page refuses it.
            const QUrl url = ARequest.requestedUrl();
            const std::string text = url.toString().toStdString();
            Log("new window refused|" + text);
            if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                ShellOpener().Open(text);
            if (OnNewWindow) OnNewWindow(text);
        }));
    FConnections.push_back(
        FPage->Handle(&QWebEnginePage::loadingChanged, [this](const QWebEngineLoadingInfo& AInfo) {
            if (AInfo.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
            // The load of a kept page taken while it was still loading is this host's load.
            const bool adopted = !FAdoptedLoad.isEmpty() && SamePageKey(AInfo.url()) == FAdoptedLoad;
            if (!adopted && !IsOwnAddress(AInfo.url().toString())) return;
            FAdoptedLoad.clear();
            const bool ok = AInfo.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
            if (!ok)
                Log("page load failed|" + AInfo.url().toString().toStdString() + "|" +
                    AInfo.errorString().toStdString());
            AskFrame();
            if (OnLoaded) OnLoaded(ok);
            if (adopted) HandOverHeldPosts();
        }));
    FView->setPage(FPage);
}

void TWebEnginePageHost::HandOverHeldPosts() {
    TPageBridge* bridge = FPage->Bridge;
    bridge->HoldPosts = false;
    auto held = std::move(bridge->HeldPosts);
    bridge->HeldPosts.clear();
    const int navigation = FNavigations;
    for (const auto& [json, asString] : held)
        if (OnWebMessage && navigation == FNavigations) OnWebMessage(json, asString);
}

void TWebEnginePageHost::MakePage() {
    QWebEngineScript shim;
    shim.setName(QStringLiteral("varnok-webview"));
    shim.setSourceCode(PageShimScript(FEmbeddedPath));
    shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    shim.setWorldId(QWebEngineScript::MainWorld);
    shim.setRunsOnSubFrames(false);

    FPage = new TWebEnginePage(FProfile.get(), this, FView);
    FPage->EmbeddedPath = FEmbeddedPath;
    FPage->scripts().insert(shim);
    TWebEnginePage* page = FPage;
    // A page kept loaded goes to the empty document first, which ends the old document and whatever it
    // still had to post, then loads its address anew; what it posts from then on is held for the next
    // host.
    FPage->Handle(&QWebEnginePage::loadFinished, [page](bool AOk) {
        if (!page->Parked()) return;
        const bool blank = page->url() == BlankUrl();
        if (page->LoadedUrl.isEmpty()) {
            page->Settled = page->Settled || blank;
            return;
        }
        if (!page->Bridge->HoldPosts) {
            if (!blank) return;
            page->Bridge->HoldPosts = true;
            page->Bridge->HeldPosts.clear();
            page->load(page->LoadedUrl);
        } else if (SamePageKey(page->url()) == SamePageKey(page->LoadedUrl)) {
            page->Loaded = AOk;
            page->Settled = true;
        }
    });
    QWebEngineSettings* s = FPage->settings();
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // A script's window.open must reach the new-window handler to be refused there (and a web link
    // handed to the shell opener); the engine's popup blocker would drop it silently.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    for (auto a : {QWebEnginePage::InspectElement, QWebEnginePage::ViewSource, QWebEnginePage::SavePage})
        FPage->action(a)->setEnabled(false);

    auto* channel = new QWebChannel(FPage);
    FPage->Bridge = new TPageBridge(channel);
    FPage->Bridge->OnReset = [page](bool AOk) { page->ResetDone(AOk); };
    channel->registerObject(QStringLiteral("varnokBridge"), FPage->Bridge);
    FPage->setWebChannel(channel, QWebEngineScript::MainWorld);
}

bool TWebEnginePageHost::TakeParkedPage() {
    TPagePark* park = ContextExisting<TPagePark>();
    if (!park) return false;
    // A page kept loaded is left for a host of its own page (TakeLoadedPage).
    for (auto it = park->Pages.rbegin(); it != park->Pages.rend(); ++it) {
        if (it->Profile != FProfile || it->Page->EmbeddedPath != FEmbeddedPath ||
            !it->Page->LoadedUrl.isEmpty())
            continue;
        FPage = it->Page.release();
        park->Pages.erase(std::next(it).base());
        FPage->setParent(FView);
        return true;
    }
    return false;
}

TWebEnginePageHost::TTaken TWebEnginePageHost::TakeLoadedPage() {
    TPagePark* park = ContextExisting<TPagePark>();
    if (!park) return TTaken::None;
    const QUrl key = SamePageKey(QUrl(QString::fromStdString(FUrl)));
    for (auto it = park->Pages.rbegin(); it != park->Pages.rend(); ++it) {
        TWebEnginePage* page = it->Page.get();
        // A page still on its way to the empty document is of no use yet; one loading its address is, and
        // so is one whose reset has not answered yet.
        if (it->Profile != FProfile || page->EmbeddedPath != FEmbeddedPath || page->LoadedUrl.isEmpty() ||
            !(page->Bridge->HoldPosts || page->Resetting()) || SamePageKey(page->LoadedUrl) != key)
            continue;
        it->Page.release();
        park->Pages.erase(std::next(it).base());
        // The page this host had goes back to the park (or away, once the view shows the loaded one).
        TWebEnginePage* old = FPage;
        const bool kept = ReleasePage(false);
        const bool loaded = page->Loaded;
        FPage = page;
        FPage->LoadedUrl.clear();
        FPage->Loaded = false;
        FPage->setParent(FView);
        AttachPage();
        if (!kept) delete old;
        if (FPage->Resetting()) return TTaken::Resetting;
        return loaded ? TTaken::Loaded : TTaken::Loading;
    }
    return TTaken::None;
}

bool TWebEnginePageHost::ReleasePage(bool AKeepLoaded) {
    for (const auto& c : FConnections) QObject::disconnect(c);
    FConnections.clear();
    TWebEnginePage* page = FPage;
    FPage = nullptr;
    page->SetHost(nullptr);
    page->Bridge->OnPost = nullptr;
    page->Bridge->OnWeb2App = nullptr;
    page->Bridge->OnFramed = nullptr;
    // Only a page that has a renderer process is worth keeping, and only while its context has hosts (a
    // host freed after its context ended makes nothing anew) and the program goes on: a page kept or
    // emptied as the program ends is work for the engine's threads that the end would wait for.
    if (page->renderProcessPid() <= 0 || !ContextExisting<TSharedProfile>() || ProgramEnding()) return false;
    // The view lets go of a page it does not own.
    page->setParent(nullptr);
    page->Loaded = false;
    page->Settled = false;
    page->LoadedUrl = AKeepLoaded && !FUrl.empty() ? QUrl(QString::fromStdString(FUrl)) : QUrl();
    page->Bridge->HoldPosts = false;
    page->Bridge->HeldPosts.clear();
    // A page kept loaded that can return to the state it loads in is kept as it is: a window opened
    // again at once then finds it ready instead of on its way to a load.
    if (page->LoadedUrl.isEmpty() || !page->AskReset(page->LoadedUrl)) {
        // The document goes at once (a script before the next host's own): nothing of the closed window
        // shows in the next one. An empty document then ends the old page's scripts, in the same
        // process; a page kept loaded then loads its own address anew, as served (MakePage).
        page->DropDocument();
    }
    TPagePark& park = PagePark();
    park.Pages.push_back(TParkedPage{FProfile, std::unique_ptr<TWebEnginePage>(page)});
    while (park.Pages.size() > static_cast<size_t>(kMaxParkedPages)) park.Pages.pop_front();
    QTimer::singleShot(kParkedPageMs, page, [page] {
        if (TPagePark* p = ContextExisting<TPagePark>()) p->Remove(page);
    });
    return true;
}

TWebEnginePageHost::~TWebEnginePageHost() {
    // The page (a child of the view) goes before its profile, unless it is kept for the next host.
    if (!FView) return;
    // A page not kept is the view's child and goes with it.
    ReleasePage(FKeepLoaded);
    delete FView.data();
}

QWidget* TWebEnginePageHost::Widget() {
    return FView.data();
}

bool TWebEnginePageHost::KeptPagesSettled() {
    const TPagePark* park = ContextExisting<TPagePark>();
    return !park || std::all_of(park->Pages.begin(), park->Pages.end(),
                                [](const TParkedPage& APage) { return APage.Page->Settled; });
}

int TWebEnginePageHost::PagesKept() {
    const TPagePark* park = ContextExisting<TPagePark>();
    return park ? static_cast<int>(park->Pages.size()) : 0;
}

int TWebEnginePageHost::LoadedPagesKept() {
    const TPagePark* park = ContextExisting<TPagePark>();
    if (!park) return 0;
    return static_cast<int>(std::count_if(
        park->Pages.begin(), park->Pages.end(),
        [](const TParkedPage& APage) { return APage.Page->Loaded && !APage.Page->LoadedUrl.isEmpty(); }));
}

qint64 TWebEnginePageHost::RenderProcessId() const {
    return FView ? FPage->renderProcessPid() : 0;
}

bool TWebEnginePageHost::IsOwnAddress(const QString& AUrl) const {
    if (FUrl.empty()) return false;
    const auto plain = [](const QUrl& AValue) {
        return AValue.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments).toString().toLower();
    };
    return plain(QUrl(AUrl.trimmed())) == plain(QUrl(QString::fromStdString(FUrl)));
}

bool TWebEnginePageHost::IsFrameAllowed(const QUrl& AUrl) const {
    if (AUrl.scheme() == QLatin1String("about") || AUrl.scheme() == QLatin1String("data")) return true;
    const QUrl own(QString::fromStdString(FUrl));
    return !FUrl.empty() && AUrl.scheme() == own.scheme() && AUrl.host() == own.host() &&
           AUrl.port() == own.port();
}

void TWebEnginePageHost::CoverView() {
    if (!FCover) FCover = new TPageCover(FView.data());
    FCover->raise();
    FCover->show();
    ++FFrameAsks;  // an answer to an earlier question is of a frame before this
}

void TWebEnginePageHost::EmptyPage() {
    // An ending program's pages are never shown again: nothing to empty them for.
    if (!FView || ProgramEnding()) return;
    // The view keeps the page's last frame, the last stock's chart, until the page draws the next,
    // which a hidden page does only once it shows again: covered until then, the window shows nothing
    // of what it showed.
    CoverView();
    // A load told for an earlier Navigate is not told any more.
    ++FNavigations;
    FAdoptedLoad.clear();
    FResetShown = false;
    FPage->Bridge->HoldPosts = false;
    FPage->Bridge->HeldPosts.clear();
    // A reset already asked for (a kept page this host took) answers for this one too.
    FEmptied = FPage->Resetting() || (!FUrl.empty() && FPage->AskReset(QUrl(QString::fromStdString(FUrl))));
    if (FEmptied) return;
    FPage->DropDocument();
}

void TWebEnginePageHost::TellLoadedWithoutALoad() {
    QTimer::singleShot(0, FView.data(), [this, navigation = FNavigations] {
        if (navigation != FNavigations) return;
        AskFrame();
        if (OnLoaded) OnLoaded(true);
        HandOverHeldPosts();
    });
}

void TWebEnginePageHost::Navigate(const std::string& AUrl) {
    FUrl = QString::fromStdString(AUrl).trimmed().toStdString();
    if (!FView) return;
    ++FNavigations;
    // A load of a kept page that an earlier Navigate took is not this one's.
    FAdoptedLoad.clear();
    const QUrl url(QString::fromStdString(FUrl));
    // A page emptied by its reset and shown again for its own page is ready as it is: told with its
    // answer, or at once when that has come (and nothing has ended the page since).
    const bool emptied = std::exchange(FEmptied, false);
    const bool resetShown = std::exchange(FResetShown, false);
    if (emptied && SamePageKey(FPage->url()) == SamePageKey(url)) {
        if (FPage->Resetting()) return;
        if (resetShown && FPage->ShowsLoad()) {
            TellLoadedWithoutALoad();
            return;
        }
    }
    // Otherwise the reset document goes first, with whatever it still had to post.
    const bool leaveReset = emptied && (FPage->Resetting() || resetShown);
    FPage->ForgetReset();
    FPage->Bridge->HoldPosts = false;
    FPage->Bridge->HeldPosts.clear();
    if (leaveReset) FPage->DropDocument();
    const TTaken taken = TakeLoadedPage();
    // A kept page shows in this view the last frame it drew for the window it was kept from (a closed
    // window's chart), until it draws one for this window: covered until then.
    if (taken != TTaken::None) CoverView();
    switch (taken) {
        case TTaken::Loaded:
            // Told as a load is, after this call has returned, with what the page posted as it loaded.
            TellLoadedWithoutALoad();
            return;
        case TTaken::Loading:
            // Its load, when it ends, is told as this host's (the address differs in its ver only).
            FAdoptedLoad = SamePageKey(QUrl(QString::fromStdString(FUrl)));
            return;
        case TTaken::Resetting:
            // Told with the page's answer (KeptPageReset).
            return;
        case TTaken::None:
            break;
    }
    FPage->LoadOwn(url);
}

void TWebEnginePageHost::KeptPageReset(bool AOk) {
    if (FEmptied) {
        // Emptied for a window that hides: what the reset page posts is held for its next Navigate; a page
        // that could not reset goes to the empty document and loads anew then.
        if (AOk) {
            FResetShown = true;
            FPage->Bridge->HoldPosts = true;
            FPage->Bridge->HeldPosts.clear();
            AskFrame();  // answered once the window shows again
            return;
        }
        FEmptied = false;
        FPage->DropDocument();
        return;
    }
    if (AOk) {
        // As a load is told: what the page posts from here on comes after it.
        FPage->Bridge->HoldPosts = true;
        TellLoadedWithoutALoad();
        return;
    }
    // The page could not return to the state it loads in: it loads this host's address anew.
    FPage->runJavaScript(QStringLiteral("document.open(); document.close();"), QWebEngineScript::MainWorld);
    FPage->LoadOwn(QUrl(QString::fromStdString(FUrl)));
}

bool TWebEnginePageHost::Covered() const {
    return FCover && !FCover->isHidden();
}

void TWebEnginePageHost::AskFrame() {
    if (!Covered()) return;
    FFrameSeen = false;
    AskFrameAgain();
}

void TWebEnginePageHost::AskFrameAgain() {
    FPage->runJavaScript(
        QStringLiteral("window.__varnokFramed && window.__varnokFramed(%1)").arg(++FFrameAsks),
        QWebEngineScript::MainWorld);
}

void TWebEnginePageHost::Framed(int AToken) {
    // Only the last question counts: the page it asked has drawn what came since the view was covered.
    if (!Covered() || AToken != FFrameAsks || FPage->Resetting()) return;
    // The page says so once it has drawn, but its frame travels to the view apart from that word and may
    // come after it (the view would show the last frame it had once more): the sheet goes once the page
    // has drawn the next frame as well.
    if (!std::exchange(FFrameSeen, true)) {
        AskFrameAgain();
        return;
    }
    FCover->hide();
}

void TWebEnginePageHost::RunScript(const std::string& AScript) {
    if (FView) FPage->runJavaScript(QString::fromStdString(AScript), QWebEngineScript::MainWorld);
}

void TWebEnginePageHost::ExecFunction(int ACmd, const std::string& AParams) {
    if (!FEmbeddedPath) return;
    const std::string text = JsonToText(TJson(AParams));
    RunScript("window.__varnokExec && window.__varnokExec(" + std::to_string(ACmd) + ", " + text + ");");
}

}  // namespace varnok
