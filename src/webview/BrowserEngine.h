#pragma once
// How the browser engine runs for every page of the program, decided once before its first page.
//
// Pages of one site share their renderer processes (the content server's pages are one site, and all
// pages run in one profile), so a dozen chart and treemap pages cost one renderer, not one each.
// Where there is no GPU (no render node of the kernel's graphics drivers, or software OpenGL forced)
// the pages' views are drawn without OpenGL: a view drawn through a software rasteriser's OpenGL costs
// most of a core for a few open windows, drawn in software a few percent. The windows then open no
// OpenGL at all: the software rasteriser, once loaded, stays in the program with some 50 MB of its
// own. So the choice is made from the devices, not by opening an OpenGL context. Without the sandbox (the
// engine refuses it to root) the engine needs no zygote helpers, which would otherwise stay for the whole
// run. The engine runs in its low-memory mode, and its processes with few heaps of the C library
// (MALLOC_ARENA_MAX), unless the user chose otherwise. The renderer keeps its priority while none of
// its pages shows.

#include <string>

namespace varnok {

// Sets the above up; call it before the application object (the program's start does, and so do the
// tests and benchmarks of pages, to run the engine as the program does). The page hosts call it too,
// for a program that did not: after the application object it still sets the engine's command line
// and the views' drawing, but the window system's OpenGL is up by then. Only the first call acts.
void PrepareBrowserEngine();

// The engine's command line: AGiven (the user's own QTWEBENGINE_CHROMIUM_FLAGS, kept as they are)
// with the process model added, --no-zygote without the sandbox, the script engine's heap growth
// unless AGiven has flags of its own for the script engine, the low-memory mode unless AGiven turns
// it off, and the renderer's priority kept.
std::string BrowserEngineFlags(const std::string& AGiven, bool ANoSandbox);

// Whether OpenGL runs on a GPU here: ADriDir (the kernel's graphics devices, /dev/dri) holds a render
// node and ASoftwareForced (LIBGL_ALWAYS_SOFTWARE) is not set.
bool GpuOpenGL(const std::string& ADriDir, bool ASoftwareForced);

// Whether PrepareBrowserEngine chose to draw the pages' views without OpenGL.
bool PagesDrawnInSoftware();
// What PrepareBrowserEngine set up ("" before it ran): the engine's command line, the drawing and the
// engine processes' heaps.
std::string BrowserEngineSetup();

}  // namespace varnok
