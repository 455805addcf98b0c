#pragma once
// The login window's browser panel over QtWebEngine, where the build has it.

namespace varnok {

// Installs the browser maker of the login window (no context menus, no script dialogs). Nothing when
// the build has no QtWebEngine: the panel stays a placeholder.
void InstallLoginBrowser();

}  // namespace varnok
