#pragma once
// Where windows get their page hosts from, where a page's links to the outside go, and the switch of the
// embedded-browser path. The factory and the opener are installed per process context: the program
// keeps the real ones, a test installs a fake factory or a recording opener for its case alone.

#include <memory>
#include <string>

#include "webview/PageHost.h"

namespace varnok {

// Opens an address outside the program (the user's own browser).
class IShellOpener {
  public:
    virtual ~IShellOpener() = default;
    virtual void Open(const std::string& AUrl) = 0;
};

// The factory the windows use: the installed one, else the program's, which makes real hosts and
// answers none when no browser can start here (environment variable VARNOK_NO_BROWSER=1, no widget
// application, or an engine that fails to come up).
std::unique_ptr<IPageHost> MakePageHost(QWidget* AParent);
void SetPageHostFactory(TPageHostFactory AFactory);
// The program's own factory, whatever is installed.
std::unique_ptr<IPageHost> MakeWebEnginePageHost(QWidget* AParent);

// The opener pages' http and https links go to: the installed one, else the desktop's.
IShellOpener& ShellOpener();
void SetShellOpener(std::shared_ptr<IShellOpener> AOpener);

// The embedded-browser path (register(fn), web2app(cmd, params), ExecFunction): off as delivered and
// never switched at run time. On Linux the page host is Chromium either way, so the path needs no
// engine of its own and no sub-process start at program start.
inline constexpr bool kUseCEFBrowser = false;
bool UseCEFBrowser();

namespace testseam {
// Turns the embedded-browser path on or off for the current context only (a test case).
void SetUseCEFBrowser(bool AOn);
}  // namespace testseam

}  // namespace varnok
