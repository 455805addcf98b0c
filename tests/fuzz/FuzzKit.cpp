#include "FuzzKit.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/MyDebug.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"

namespace varnok::fuzz {

namespace {

QCoreApplication* gApp = nullptr;
testkit::TempBaseDir* gBase = nullptr;
bool gFinished = false;
// The stand-ins live for the whole process; the context only borrows them.
testkit::FakeClock* gClock = nullptr;
testkit::FakeDialogs* gDialogs = nullptr;
testkit::FakeAppExit* gAppExit = nullptr;

// libFuzzer ends the process with exit(): the log is flushed and the base folder removed, and the
// process ends at once, since the objects made while fuzzing would otherwise be destroyed in an order
// the program never meets (it frees its sessions with the application object, in main).
void ExitNow() {
    if (gFinished) return;
    ShutdownLog();
    delete gBase;
    std::_Exit(0);
}

}  // namespace

void Finish() {
    if (gFinished) return;
    gFinished = true;
    // The application object's post routines free the process-wide sessions while all else still exists.
    delete gApp;
    gApp = nullptr;
    ShutdownLog();
    delete gBase;
    gBase = nullptr;
}

void Setup(const std::function<void()>& ACreate) {
    if (gApp) return;
    testkit::UseTestTimeZone();
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    gBase = new testkit::TempBaseDir();
    std::filesystem::create_directories(gBase->File("data"));
    gClock = new testkit::FakeClock(EncodeDateTime(2024, 3, 5, 10, 0, 0));
    gDialogs = new testkit::FakeDialogs();
    gAppExit = new testkit::FakeAppExit();
    gApp = new QCoreApplication(argc, argv);
    if (ACreate) ACreate();
    std::atexit(ExitNow);
}

void ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Require(bool ACondition, const std::string& AWhat) {
    if (ACondition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", AWhat.c_str());
    std::abort();
}

const std::string& BaseFolder() {
    return gBase->Path();
}

}  // namespace varnok::fuzz
