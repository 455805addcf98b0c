#pragma once
// The embedded browser a window shows a content-server page in. Windows speak to their page only
// through this face: the real host runs Chromium (QtWebEngine), a test runs the window on a fake that
// records the scripts, and on a machine where no browser can start the factory answers none, so a
// window still builds and keeps its payloads and simply sends nothing.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace varnok {

class IPageHost {
  public:
    virtual ~IPageHost() = default;

    // The widget that shows the page; the window lays it out.
    virtual QWidget* Widget() = 0;

    // Loads AUrl, which becomes the page's own address: navigation to any other address is cancelled.
    virtual void Navigate(const std::string& AUrl) = 0;
    // The page's own address (the last one given to Navigate).
    virtual std::string Url() const = 0;
    // Once this host is freed, its page is loaded again at its own address and kept a while, so that
    // the next host sent to the same page (its "ver" aside) finds it loaded and need not wait for it: a
    // window that opens again shows at once. The kept page is the page as served, nothing of what it
    // was sent, and nothing it showed appears in the next host's widget: a blank sheet until the page
    // has drawn for that host. A host that cannot keep pages ignores it.
    virtual void KeepLoadedWhenFreed() {}
    // Ends what the page shows, for a window that hides and may show again. A page that can return to
    // the state it loads in does so and stays loaded: the next Navigate to its own page (its "ver"
    // aside) is told as a load without one, and nothing the page posted before reaches it. Any other
    // page goes to the empty document and loads anew at the next Navigate. Nothing the page showed
    // appears again: the widget shows a blank sheet until the page has drawn what came after.
    virtual void EmptyPage() { Navigate("about:blank"); }

    // Runs script text in the page's main frame. A script error stays in the page.
    virtual void RunScript(const std::string& AScript) = 0;

    // The embedded-browser path: calls the function the page registered with register(fn) with the
    // command id and the text; does nothing while the page has registered none.
    virtual void ExecFunction(int ACmd, const std::string& AParams) = 0;

    // Told after every load of the page's own address: AOk false for a failed load.
    std::function<void(bool AOk)> OnLoaded;
    // A web message the page posted (window.chrome.webview.postMessage): its JSON text, and whether
    // the page posted a string rather than an object.
    std::function<void(const std::string& AJson, bool AAsString)> OnWebMessage;
    // The embedded-browser path: the page called web2app(cmd, params) with exactly two arguments.
    std::function<void(int ACmd, const std::string& AParams)> OnWeb2App;
    // The page asked for a new window at AUrl; the host has already refused it in the page.
    std::function<void(const std::string& AUrl)> OnNewWindow;
};

// Makes a host whose widget is a child of AParent; null when no browser can run here.
using TPageHostFactory = std::function<std::unique_ptr<IPageHost>(QWidget* AParent)>;

}  // namespace varnok
