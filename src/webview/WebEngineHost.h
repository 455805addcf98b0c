#pragma once
// The page host on Chromium (QtWebEngine). The page gets window.chrome.webview.postMessage(m) before any
// of its own scripts run: a shim over a web channel that queues what the page posts until the channel
// is up and passes an object as its JSON text and a string as itself. The host keeps the page where it
// was sent: no context menu, no script dialogs, no error pages, no inspector, no navigation to another
// address and no new windows (an http or https one is handed to the shell opener). Every host's page
// runs in one profile, which keeps nothing on disk.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "webview/PageHost.h"

class QWebEngineProfile;
class QWebEngineView;

namespace varnok {

class TWebEnginePage;

// What the page's script calls on the program's side of the channel.
class TPageBridge : public QObject {
    Q_OBJECT
  public:
    // The longest post or web2app text taken (characters). The pages post short commands; a longer one
    // is logged and dropped, so no page can hold the main loop with one.
    static constexpr qsizetype kMaxPagePost = 64 * 1024;

    // The most posts a page kept loaded for the next host holds back for it.
    static constexpr size_t kMaxHeldPosts = 64;

    explicit TPageBridge(QObject* AParent = nullptr) : QObject(AParent) {}
    std::function<void(const std::string& AJson, bool AAsString)> OnPost;
    // While set (a page kept loaded, without a host), posts are held for the host that takes the page,
    // which gets them after its load as if the page had loaded for it.
    bool HoldPosts = false;
    std::vector<std::pair<std::string, bool>> HeldPosts;
    std::function<void(int ACmd, const std::string& AParams)> OnWeb2App;
    // While set (a page asked to reset, before its answer), what the page posts is dropped.
    bool DropPosts = false;
    std::function<void(bool AOk)> OnReset;
    // The page has drawn a frame since the host asked with AToken (see TWebEnginePageHost::AskFrame).
    std::function<void(int AToken)> OnFramed;

  public slots:
    void post(const QString& AText, bool AAsString);
    void web2app(int ACmd, const QString& AParams);
    void resetDone(bool AOk);
    void framed(int AToken);
};

class TWebEnginePageHost final : public IPageHost {
  public:
    // How many freed hosts' pages are kept for the next hosts, and for how long (ms).
    static constexpr int kMaxParkedPages = 2;
    static constexpr int kParkedPageMs = 5 * 60 * 1000;

    // Takes the newest kept page of a freed host when there is one, else makes a page.
    explicit TWebEnginePageHost(QWidget* AParent);
    // Keeps the page for the next host (its document emptied) when it has a renderer process.
    ~TWebEnginePageHost() override;

    QWidget* Widget() override;
    void Navigate(const std::string& AUrl) override;
    std::string Url() const override { return FUrl; }
    void KeepLoadedWhenFreed() override { FKeepLoaded = true; }
    void EmptyPage() override;
    void RunScript(const std::string& AScript) override;
    void ExecFunction(int ACmd, const std::string& AParams) override;

    // The process that renders the page (0 while there is none), which pages of one site share.
    qint64 RenderProcessId() const;
    // How many freed hosts' pages are kept loaded and have finished their load; whether every kept page
    // has finished the loads it was given when it was kept.
    static int LoadedPagesKept();
    static bool KeptPagesSettled();
    // How many freed hosts' pages are kept, loaded or not.
    static int PagesKept();

    // Whether AUrl is the page's own address: the same address without regard to case, a fragment
    // (a place inside the page) aside.
    bool IsOwnAddress(const QString& AUrl) const;
    // Whether a frame inside the page may show AUrl: the page's own site, or an empty document.
    bool IsFrameAllowed(const QUrl& AUrl) const;

  private:
    void MakePage();
    void AttachPage();
    bool TakeParkedPage();
    // Takes a kept page of this host's address that has loaded it, or is loading it.
    enum class TTaken { None, Loaded, Loading, Resetting };
    TTaken TakeLoadedPage();
    // Passes what the page posted while it was kept to OnWebMessage, and lets its posts through again.
    void HandOverHeldPosts();
    // Parks the page for the next host (true), else leaves it to the caller to free (a child of the view).
    bool ReleasePage(bool AKeepLoaded);
    // The answer of a kept page this host took while it was returning to the state it loads in.
    friend class TWebEnginePage;
    void KeptPageReset(bool AOk);
    // Tells OnLoaded(true) as a load is told, after the caller has returned, then what the page posted
    // since; not when another Navigate has come meanwhile.
    void TellLoadedWithoutALoad();
    // Puts a blank sheet over the view until the page has drawn a frame after the next AskFrame.
    void CoverView();
    // Whether the view is covered: emptied or given a freed host's page, and its page has not drawn a
    // frame since (see the constructor, EmptyPage, Navigate).
    bool Covered() const;
    // While the view is covered: asks the page to say when it has drawn its next frame; the cover goes
    // once the page has answered the last such question and then drawn one frame more (AskFrameAgain).
    void AskFrame();
    void AskFrameAgain();
    void Framed(int AToken);

    std::shared_ptr<QWebEngineProfile> FProfile;
    QPointer<QWebEngineView> FView;
    TWebEnginePage* FPage = nullptr;
    std::string FUrl;
    bool FEmbeddedPath = false;
    bool FKeepLoaded = false;
    // Counts the navigations, so that a kept page's load told after one is not told after a later one.
    int FNavigations = 0;
    // The address (its ver aside) of a kept page's load that this host took over; empty when none.
    QUrl FAdoptedLoad;
    // EmptyPage has asked the page to reset and no Navigate has come since; FResetShown once the page
    // has answered that it did.
    bool FEmptied = false;
    bool FResetShown = false;
    // Over the view from EmptyPage, or from the taking of a freed host's page (at construction or by the
    // Navigate that took a kept page), until the page has drawn a frame of what came after (a child of
    // the view); FFrameAsks counts AskFrame's questions.
    QPointer<QWidget> FCover;
    int FFrameAsks = 0;
    // The page has answered the first of the two questions the cover waits for (see Framed).
    bool FFrameSeen = false;
    std::vector<QMetaObject::Connection> FConnections;
};

// The script the host puts into every page at document creation (the web channel's client included).
QString PageShimScript(bool AEmbeddedPath);

}  // namespace varnok
