#pragma once
// The login window's browser panel over QtWebEngine.

namespace varnok {

// Installs the browser maker of the login window (no context menus, no script dialogs).
void InstallLoginBrowser();

}  // namespace varnok
