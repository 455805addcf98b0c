#pragma once
// Shared fixtures of the tests: a fake clock, a temporary base folder and a message recorder.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "foundation/Core.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"

namespace varnok::testkit {

// Puts the process in the time zone the tests are written for, Asia/Seoul, whatever TZ the shell has:
// each test main does it first, so that a program run by hand gives the test command's result.
void UseTestTimeZone();

// A clock that stands still until the test moves it. Installed while it lives; a test's own clock stands
// over its fixture's, which comes back when the test's goes.
class FakeClock final : public IClock {
  public:
    explicit FakeClock(TDateTime ANow = EncodeDateTime(2024, 3, 5, 10, 0, 0));
    ~FakeClock() override;
    TDateTime Now() const override { return FNow; }
    void Set(TDateTime ANow) { FNow = ANow; }
    void AdvanceMs(int64_t AMs) { FNow += static_cast<double>(AMs) / kMsPerDay; }

  private:
    TDateTime FNow;
};

// A fresh folder named by VARNOK_BASE_DIR while it lives; removed with everything in it afterwards (the
// log's files, which the log keeps open for later cases, when the program ends).
// The program's settings and log take their folder when they start and write into it later (the
// settings when the case's context ends, the log whenever it opens a file), after the folder went: the
// folders they make again are removed when the case's context ends and when the program ends, so that
// a run leaves nothing in the machine's temporary folder.
class TempBaseDir {
  public:
    TempBaseDir();
    ~TempBaseDir();
    const std::string& Path() const { return FPath; }  // with trailing "/"
    std::string File(const std::string& ARelative) const { return FPath + ARelative; }

  private:
    std::string FPath;
    std::string FPrevious;
    bool FHadPrevious = false;
};

// Records the messages of the types it is told to watch, in the order they arrive.
class MessageRecorder {
  public:
    struct Entry {
        std::type_index Type;
        const void* Sender;
        std::function<std::string()> Describe;
    };

    template <class M>
    MessageRecorder& Watch(std::function<std::string(const M&)> ADescribe = nullptr) {
        FSubs.push_back(Subscribe<M>([this, ADescribe](const void* s, const M& m) {
            std::string text = ADescribe ? ADescribe(m) : std::string(typeid(M).name());
            FEntries.push_back(Entry{std::type_index(typeid(M)), s, [text] { return text; }});
            FTexts.push_back(text);
        }));
        return *this;
    }

    const std::vector<std::string>& Texts() const { return FTexts; }
    const std::vector<Entry>& Entries() const { return FEntries; }
    size_t Count() const { return FEntries.size(); }
    void Clear() {
        FEntries.clear();
        FTexts.clear();
    }

  private:
    std::vector<TMessageSubscription> FSubs;
    std::vector<Entry> FEntries;
    std::vector<std::string> FTexts;
};

// Collects the log lines written while it lives, each as "tag>message".
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // Lines that contain APart.
    int Count(const std::string& APart) const;
    // Lines that begin with APrefix ("tag>message" lets a test name the tag).
    int CountPrefix(const std::string& APrefix) const;
    bool Has(const std::string& APrefix) const { return CountPrefix(APrefix) > 0; }
    const std::vector<std::string>& Lines() const { return FLines; }
    void Clear() { FLines.clear(); }

  private:
    std::vector<std::string> FLines;
};

// How much longer than on a quiet machine a wait for a process, a server, the broker or the loop may
// take: the environment variable VARNOK_TEST_TIME_SCALE (a positive number), else 4, which suits a
// sanitizer build on a loaded two-core machine.
double TimeScale();
// AMs stretched by TimeScale().
int ScaledMs(int AMs);

// Runs the main loop until APredicate holds or ScaledMs(AMaxMs) pass; gives whether it held.
bool ProcessEventsUntil(const std::function<bool()>& APredicate, int AMaxMs = 5000);
// Runs the main loop for AMs as they are (not scaled): lets what is due happen and checks after.
void RunEventsFor(int AMs);

// Installs a fresh context around each test case, its fixture included, so that no store, list or
// session carries over from one case to the next. The kit's main installs it.
void InstallFreshContextPerTest();
// Removes again the folders of the TempBaseDirs that are gone, with whatever was written into them
// since (the fresh context calls it when a case's context has ended, keeping the folders the log writes
// into until the program's end).
void RemoveGoneBaseDirs(bool AKeepTheLogs);
// Gives the cases of the suite ASuiteName one context for the whole suite (its SetUpTestSuite
// included) instead of one each: for a suite that logs in once and checks the session case by case.
// Call it from a static initializer of the test file.
bool ShareContextInSuite(const std::string& ASuiteName);

// What a case left behind, told by the fresh-context listener as a failure of the case (of the suite,
// for a suite sharing its context): a hook still holding a borrowed service when its context ended, a
// hub subscription that outlived its context, the application left asked to quit, or anything an added
// check names (the widget programs add the top-level windows still there).
class TLeakCheck {
  public:
    // Takes what lives before the context is made.
    TLeakCheck();
    // Reports what outlived the context as one failure of the running case. Gives whether something
    // was left behind.
    bool AfterContextEnded();

  private:
    int64_t FSubscriptions = 0;
    std::vector<std::vector<std::string>> FBaselines;
};

// Adds a check of what outlives a context: AList names what lives (each name once); whatever it names
// after a case that it did not name before is left behind.
void AddLeftBehindCheck(const std::string& AWhat, std::function<std::vector<std::string>()> AList);

// Runs ASetUp right after each fresh context is made; what it gives is let go of at the case's end,
// before the leak check (a program-wide checker installs itself through it).
void AddFreshContextSetUp(std::function<std::shared_ptr<void>()> ASetUp);

// A JSON value from its text, for writing frames, arrays and files in tests.
inline TJson J(const std::string& AText) {
    return ParseJson(AText);
}

// The text of an object of AMembers members, {"m0":0,"m1":1,...}: 200,000 of them make some 3 MB.
std::string WideObjectText(size_t AMembers);
// The same with each member holding its number's last digit, {"m0":0,...,"m9":9,"m10":0,...}: some 12
// bytes a member, 1,000,000 of them make 11.9 MB.
std::string WideDigitsObjectText(size_t AMembers);

// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& APath);
void WriteFile(const std::string& APath, const std::string& AContent);

}  // namespace varnok::testkit
