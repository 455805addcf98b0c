// The main of the tests of the page host and the windows over it (charts, order screens, chats): a
// widget application set up as the program sets it up for the browser engine, a fresh context per case.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "webview/BrowserEngine.h"

// The browser engine is a prebuilt library: it deletes some of its objects through a base of another
// size (harmless for its allocator, reported by the sanitizer) and keeps some for the whole process.
// Both are its own; leaks of our code still fail the run unless the engine is on their stack. The PDF
// view's libraries keep their own allocations likewise (QtPdf's document cache, the scroller it grabs).
// The thread-local guess is off as in every test program (kit/SanitizerDefaults.h).
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0:intercept_tls_get_addr=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n"
           "leak:libQt6Pdf.so\n"
           "leak:QScroller::grabGesture\n";
}

namespace {

// The real-engine cases (suites "WebEngine*") show the content server's pages: without the pages'
// libraries each would wait minutes for a page that never gets ready, so the program stops before
// them with what to do.
class TWebLibrariesCheck : public testing::Environment {
  public:
    void SetUp() override {
        const std::string missing = varnok::testkit::WebLibrariesMissing();
        if (missing.empty()) return;
        const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const testing::TestSuite& suite = *unit.GetTestSuite(i);
            if (suite.should_run() && std::string(suite.name()).rfind("WebEngine", 0) == 0) FAIL() << missing;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    varnok::testkit::UseTestTimeZone();
    // The engine refuses its sandbox to root, as in the containers the tests run in.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    varnok::PrepareBrowserEngine();  // as the program runs the engine
    int rc = 0;
    {
        QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        testing::AddGlobalTestEnvironment(new TWebLibrariesCheck);
        varnok::testkit::InstallFreshContextPerTest();
        rc = RUN_ALL_TESTS();
        varnok::EndProcessContext();
    }
    varnok::ShutdownLog();
    return rc;
}
