// varnok: the program's entry. With windows it runs the start-up: the update check, the login window,
// the main bar and the main loop. With "--headless" (the run command passes it where there is no
// display) it runs the sessions without windows: it logs in with the saved id and password, receives
// the market data and prints a summary line every few seconds; Ctrl+C ends it.
#include <QApplication>
#include <QCoreApplication>
#include <cstring>

#include "app/DebugWindows.h"
#include "app/LoginBrowser.h"
#include "broker/OpenApiCoreFactory.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "foundation/QtMessageRoute.h"
#include "messenger/MessengerBrokerSink.h"
#include "sessions/HeadlessSession.h"
#include "shell/MainFormOpeners.h"
#include "shell/PlaySound.h"
#include "shell/Startup.h"
#include "uikit/Fonts.h"
#include "uikit/FormCatalogue.h"
#include "uikit/MessageDlg.h"
#include "webview/BrowserEngine.h"

#if defined(__SANITIZE_ADDRESS__)
#define VARNOK_ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOK_ASAN_BUILD 1
#endif
#endif

#ifdef VARNOK_ASAN_BUILD
// A sanitizer build of the program: the browser engine is a prebuilt library that deletes some of its
// objects through a base of another size, which is its own affair and would end the program at the
// first page a window shows. The runtime's guess at the thread-local block of a library loaded at run
// time (the broker libraries, Qt's plugins) can read allocator words as its bounds and crash the leak
// check at exit, so it is off; such blocks are still reached through the allocator.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0:intercept_tls_get_addr=0";
}
// What the engine, the font library and the D-Bus library keep for the whole process (the engine's own
// threads, the font cache, D-Bus's connection buffer) is theirs and reported at every exit; a leak of
// our code still ends the run with the report unless one of them is on its stack. As the test kit's.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
// ... and the end says nothing of them.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

namespace {

bool HasArgument(int argc, char* argv[], const char* AName) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], AName) == 0) return true;
    return false;
}

int RunHeadless(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    int rc = 0;
    {
        varnok::THeadlessOptions options;
        options.InstallMessengerSink = varnok::InstallMessengerMsgSink;
        options.FreeOtherBrokerSessions = varnok::FreeOtherOpenApiCoresAtStartup;
        varnok::THeadlessSession session(options);
        rc = session.Run();
    }
    // The session went first; the process-wide stores and sessions end the newest first, while the log
    // still writes and before the application object goes.
    varnok::EndProcessContext();
    return rc;
}

int RunWithWindows(int argc, char* argv[]) {
    // The browser engine's start-up report goes to the log, not to the user's terminal.
    varnok::RouteEngineMessagesToLog();
    // Before the application object: whether the windows draw with OpenGL (and then share the browser
    // engine's drawing context) or in software.
    varnok::PrepareBrowserEngine();
    varnok::TApplicationEx app(argc, argv);
    // Only the main bar's close ends the program, not the last closed window (the login window, a box).
    app.setQuitOnLastWindowClosed(false);
    varnok::InstallFontSubstitutions();
    int rc = 0;
    {
        varnok::TMyMessageDlg dialogs;
        varnok::TTerminateApp terminate;
        varnok::SetMyMessageDlg(&dialogs);
        varnok::SetAppExit(&terminate);
        varnok::InstallLoginBrowser();
        varnok::InstallSettingsSoundPlayer();
        // Every window layer's rows, before anything can ask the catalogue for a window.
        varnok::AddWindowRows(varnok::FormCatalogue());
        // Ctrl+C and SIGTERM end the run as the sessions' end does: the window set is kept, the loops
        // end, the main bar goes.
        auto services = varnok::DefaultStartupServices();
        varnok::OpenSimpleChartWithMainBar(services, varnok::SimpleChartArgument(argc, argv));
        varnok::OpenTradingGridsWithMainBar(services, varnok::TradingGridsArgument(argc, argv));
        rc = varnok::RunStartupEndingOnSignals(services);
        // The windows and the sessions end before the services they use.
        varnok::EndProcessContext();
        varnok::SetAppExit(nullptr);
        varnok::SetMyMessageDlg(nullptr);
    }
    varnok::RestoreQtMessages();
    return rc;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int rc =
        HasArgument(argc, argv, "--headless") ? RunHeadless(argc, argv) : RunWithWindows(argc, argv);
    varnok::ShutdownLog();
    return rc;
}
