#include "kit/Kit.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "foundation/MyDebug.h"

namespace varnok::testkit {

void UseTestTimeZone() {
    setenv("TZ", "Asia/Seoul", 1);
    tzset();
}

namespace {
// The clocks alive, the newest last: whichever goes first, the newest left is the one installed.
std::vector<const FakeClock*>& LiveClocks() {
    static std::vector<const FakeClock*> clocks;
    return clocks;
}
}  // namespace

FakeClock::FakeClock(TDateTime ANow) : FNow(ANow) {
    LiveClocks().push_back(this);
    SetClock(this);
}

FakeClock::~FakeClock() {
    auto& clocks = LiveClocks();
    clocks.erase(std::remove(clocks.begin(), clocks.end(), this), clocks.end());
    SetClock(clocks.empty() ? nullptr : clocks.back());
}

namespace {
// The folders of the TempBaseDirs alive, and of those gone.
struct TBaseDirs {
    std::set<std::string> Live;
    std::set<std::string> Gone;
};
TBaseDirs& BaseDirs() {
    static TBaseDirs dirs;
    return dirs;
}
}  // namespace

namespace {
// The log keeps each tag's file open from the case that first wrote it on, in the folder it took when it
// started: removed under it, the later cases' lines of that tag would go to a file no folder holds, and a
// case that reads the log's folder would find nothing. Its "logs" stay until the program's end.
void RemoveBaseDir(const std::string& APath, bool AKeepTheLogs) {
    std::error_code ec;
    if (!AKeepTheLogs || !std::filesystem::exists(std::filesystem::path(APath) / "logs", ec)) {
        std::filesystem::remove_all(APath, ec);
        return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(APath, ec))
        if (entry.path().filename() != "logs") std::filesystem::remove_all(entry.path(), ec);
}
}  // namespace

void RemoveGoneBaseDirs(bool AKeepTheLogs) {
    for (const std::string& path : BaseDirs().Gone) {
        // A folder of the same name made since is another's, alive.
        if (BaseDirs().Live.count(path) > 0) continue;
        RemoveBaseDir(path, AKeepTheLogs);
    }
}

TempBaseDir::TempBaseDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "varnok-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    FPath = templ + "/";
    TBaseDirs& dirs = BaseDirs();
    // What the log writes into a gone folder up to the program's end (the mains end the log before
    // they return) goes with the program; registered after the list is made, so run before it goes.
    static const bool removedAtExit = [] { return std::atexit([] { RemoveGoneBaseDirs(false); }) == 0; }();
    (void)removedAtExit;
    dirs.Live.insert(FPath);
    dirs.Gone.erase(FPath);
    if (const char* prev = std::getenv("VARNOK_BASE_DIR")) {
        FHadPrevious = true;
        FPrevious = prev;
    }
    setenv("VARNOK_BASE_DIR", FPath.c_str(), 1);
}

TempBaseDir::~TempBaseDir() {
    if (FHadPrevious)
        setenv("VARNOK_BASE_DIR", FPrevious.c_str(), 1);
    else
        unsetenv("VARNOK_BASE_DIR");
    RemoveBaseDir(FPath, true);
    BaseDirs().Live.erase(FPath);
    BaseDirs().Gone.insert(FPath);
}

LogCapture::LogCapture() {
    MyDebug().OnLog = [this](const void*, int, const std::string& AMessage, const std::string& ATag) {
        FLines.push_back(ATag + ">" + AMessage);
    };
}

LogCapture::~LogCapture() {
    MyDebug().OnLog = nullptr;
}

int LogCapture::Count(const std::string& APart) const {
    return static_cast<int>(std::count_if(FLines.begin(), FLines.end(), [&](const std::string& l) {
        return l.find(APart) != std::string::npos;
    }));
}

int LogCapture::CountPrefix(const std::string& APrefix) const {
    return static_cast<int>(std::count_if(FLines.begin(), FLines.end(),
                                          [&](const std::string& l) { return l.rfind(APrefix, 0) == 0; }));
}

double TimeScale() {
    static const double scale = [] {
        if (const char* text = std::getenv("VARNOK_TEST_TIME_SCALE")) {
            char* end = nullptr;
            const double value = std::strtod(text, &end);
            if (end != text && *end == '\0' && value > 0 && value < 1000) return value;
        }
        return 4.0;
    }();
    return scale;
}

int ScaledMs(int AMs) {
    return static_cast<int>(AMs * TimeScale());
}

bool ProcessEventsUntil(const std::function<bool()>& APredicate, int AMaxMs) {
    const int bound = ScaledMs(AMaxMs);
    QElapsedTimer timer;
    timer.start();
    while (!APredicate()) {
        if (timer.elapsed() > bound) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void RunEventsFor(int AMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < AMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::string WideObjectText(size_t AMembers) {
    std::string text = "{";
    for (size_t i = 0; i < AMembers; ++i) {
        if (i > 0) text += ',';
        const std::string n = std::to_string(i);
        text += "\"m" + n + "\":" + n;
    }
    return text + "}";
}

std::string WideDigitsObjectText(size_t AMembers) {
    std::string text = "{";
    text.reserve(12 * AMembers + 2);
    for (size_t i = 0; i < AMembers; ++i) {
        if (i > 0) text += ',';
        text += "\"m" + std::to_string(i) + "\":" + std::to_string(i % 10);
    }
    return text + "}";
}

std::string ReadFile(const std::string& APath) {
    std::ifstream in(APath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& APath, const std::string& AContent) {
    std::filesystem::create_directories(std::filesystem::path(APath).parent_path());
    std::ofstream out(APath, std::ios::binary | std::ios::trunc);
    out << AContent;
}

}  // namespace varnok::testkit
