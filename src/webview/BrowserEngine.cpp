#include "webview/BrowserEngine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <atomic>
#include <filesystem>
#include <mutex>

namespace varnok {

namespace {

std::atomic<bool> GPagesDrawnInSoftware{false};
// The script engine's heap growth between collections and its code kept fast in the low-memory mode
// (see BrowserEngineFlags): one switch, its value quoted, which the engine splits as a shell would.
const char* const kScriptEngineFlags = "--js-flags=\"--heap-growing-percent=30 --no-optimize-for-size\"";
// The C library's heaps (arenas) of each of the engine's processes (see PrepareBrowserEngine).
const char* const kEngineMallocArenas = "2";
// What PrepareBrowserEngine set up, for the log; written once, before the first page.
std::string GSetup;

// Whether AFlags holds the switch AName as a word of its own, with or without a value.
bool HasSwitch(const std::string& AFlags, const std::string& AName) {
    for (size_t at = AFlags.find(AName); at != std::string::npos; at = AFlags.find(AName, at + 1)) {
        const size_t end = at + AName.size();
        const bool starts = at == 0 || AFlags[at - 1] == ' ';
        const bool ends = end == AFlags.size() || AFlags[end] == ' ' || AFlags[end] == '=';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

std::string BrowserEngineFlags(const std::string& AGiven, bool ANoSandbox) {
    std::string flags = AGiven;
    const auto add = [&flags](const char* ASwitch) {
        if (HasSwitch(flags, ASwitch)) return;
        if (!flags.empty()) flags += ' ';
        flags += ASwitch;
    };
    // A process model the user asked for is kept.
    if (!HasSwitch(flags, "--single-process") && !HasSwitch(flags, "--process-per-tab"))
        add("--process-per-site");
    if (ANoSandbox) add("--no-zygote");
    // The script engine lets its heaps (the scripts' and the documents') grow to up to four times what
    // survived the last collection before it collects again, and what they grew to stays resident
    // after it: the pages' live updates leave garbage every frame, so with every window open the one
    // renderer held some 75 MB of heaps. Collected at 30 % growth they hold some 45 MB, for more but
    // shorter collections. The low-memory mode below also has the script engine optimise for size,
    // which left the pages' scripts half as fast (a chart of 1,250 days took twice as long to draw):
    // the script engine keeps its speed. Flags the user gave for the script engine replace ours.
    if (!HasSwitch(flags, "--js-flags")) add(kScriptEngineFlags);
    // The engine sizes its caches and buffers for a desktop with memory to spare: with every
    // window open the one renderer kept some 75 MB of anonymous memory beyond its heap. As on a small
    // device it keeps some 55 MB, the pages draw the same pixels and the CPU over the same market
    // stays within what runs on a shared machine vary by. A user who turned the mode off keeps it off.
    if (!HasSwitch(flags, "--disable-low-end-device-mode")) add("--enable-low-end-device-mode");
    // Every page runs in the one renderer process of its site, and the engine lowers that process's
    // priority (its main thread, where the pages load, parse and run, at nice 5, and its script engine
    // in its background mode) whenever none of its views shows: a page loading for a window not shown
    // yet, a closed window's page kept for the next one, every page window minimised. Beside busy
    // programs of normal priority a loaded machine then gave it a fraction of a core, and the pages'
    // loads waited for a view to show. The renderer keeps the program's own priority.
    add("--disable-renderer-backgrounding");
    return flags;
}

bool GpuOpenGL(const std::string& ADriDir, bool ASoftwareForced) {
    if (ASoftwareForced) return false;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(ADriDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

bool PagesDrawnInSoftware() {
    return GPagesDrawnInSoftware;
}

void PrepareBrowserEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string given = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString();
        const QByteArray sandboxOff = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        const bool noSandbox =
            (!sandboxOff.isEmpty() && sandboxOff != "0") || HasSwitch(given, "--no-sandbox");
        const std::string flags = BrowserEngineFlags(given, noSandbox);
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(flags));
        // The engine's processes start with this environment (the program's own allocator read it at
        // its start, before this). The C library gives each thread that allocates at once a heap of
        // its own, up to eight a core, and keeps what each freed: the renderer's compositing and
        // raster threads held some 17 MB in 14 of them. Two hold some 10 MB less at no cost seen in
        // CPU. A value the user set stays.
        if (!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX")) qputenv("MALLOC_ARENA_MAX", kEngineMallocArenas);
        // The user's own choice of Qt Quick's backend is kept.
        std::string drawing = "as QT_QUICK_BACKEND says";
        if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
            const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE");
            GPagesDrawnInSoftware = !GpuOpenGL("/dev/dri", !forced.isEmpty() && forced != "0");
            if (GPagesDrawnInSoftware) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            drawing = GPagesDrawnInSoftware ? "in software (no GPU)" : "with OpenGL";
        }
        // Before the application object: drawn in software, no window opens an OpenGL context, so the
        // window system's OpenGL (which would load the rasteriser) stays off and no context is shared.
        if (!QCoreApplication::instance()) {
            if (GPagesDrawnInSoftware && !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
                qputenv("QT_XCB_GL_INTEGRATION", "none");
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, !GPagesDrawnInSoftware);
        }
        GSetup =
            flags + "|views drawn " + drawing + "|engine arenas " + qgetenv("MALLOC_ARENA_MAX").toStdString();
    });
}

std::string BrowserEngineSetup() {
    return GSetup;
}

}  // namespace varnok
