// The browser engine's set-up decisions: the command line it gets whatever the user gave, and whether
// the machine offers OpenGL on a GPU.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "kit/Kit.h"
#include "webview/BrowserEngine.h"

namespace varnok {
namespace {

TEST(BrowserEngine, TheCommandLineAddsTheProcessModelHeapGrowthAndPriorityAndKeepsTheUsersSwitches) {
    struct TCase {
        std::string Given;
        bool NoSandbox;
        std::string Flags;
    };
    const std::string heap = " --js-flags=\"--heap-growing-percent=30 --no-optimize-for-size\"";
    const std::string small = " --enable-low-end-device-mode";
    const std::string kept = " --disable-renderer-backgrounding";
    const TCase cases[] = {
        {"", false, "--process-per-site" + heap + small + kept},
        {"", true, "--process-per-site --no-zygote" + heap + small + kept},
        // The user's own flags for the script engine replace ours.
        {"--js-flags=--max-old-space-size=64", false,
         "--js-flags=--max-old-space-size=64 --process-per-site" + small + kept},
        // The user's own process model stays the only one.
        {"--single-process", true, "--single-process --no-zygote" + heap + small + kept},
        {"--process-per-tab", false, "--process-per-tab" + heap + small + kept},
        // Given already: nothing twice.
        {"--no-zygote --process-per-site", true, "--no-zygote --process-per-site" + heap + small + kept},
        {"--enable-low-end-device-mode", false,
         "--enable-low-end-device-mode --process-per-site" + heap + kept},
        // The user's own choice of the memory mode stays.
        {"--disable-low-end-device-mode", false,
         "--disable-low-end-device-mode --process-per-site" + heap + kept},
        // A longer switch that only begins alike is another switch.
        {"--no-zygotes --process-per-site-x --js-flagsx", true,
         "--no-zygotes --process-per-site-x --js-flagsx --process-per-site --no-zygote" + heap + small +
             kept},
        // Kept already: once.
        {"--disable-renderer-backgrounding", false,
         "--disable-renderer-backgrounding --process-per-site" + heap + small},
        {"--disable-low-end-device-modes", false,
         "--disable-low-end-device-modes --process-per-site" + heap + small + kept},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BrowserEngineFlags(c.Given, c.NoSandbox), c.Flags) << c.Given << " " << c.NoSandbox;
}

TEST(BrowserEngine, OpenGLRunsOnAGpuOnlyWithARenderNodeAndSoftwareNotForced) {
    QTemporaryDir dri;
    ASSERT_TRUE(dri.isValid());
    const std::string dir = dri.path().toStdString();
    EXPECT_FALSE(GpuOpenGL(dir + "/missing", false)) << "no graphics devices at all";
    EXPECT_FALSE(GpuOpenGL(dir, false)) << "an empty device folder";
    testkit::WriteFile(dir + "/card0", "");
    EXPECT_FALSE(GpuOpenGL(dir, false)) << "a display controller without a render node";
    testkit::WriteFile(dir + "/renderD128", "");
    EXPECT_TRUE(GpuOpenGL(dir, false));
    EXPECT_FALSE(GpuOpenGL(dir, true)) << "software OpenGL forced";
}

}  // namespace
}  // namespace varnok
