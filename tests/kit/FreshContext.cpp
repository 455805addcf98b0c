// The fresh context around each test case (the fuzz targets use the rest of the kit without GoogleTest).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/InstalledHook.h"
#include "foundation/MessageManager.h"
#include "foundation/ProcessContext.h"
#include "kit/Kit.h"

namespace varnok::testkit {

namespace {

std::set<std::string>& SharedSuites() {
    static std::set<std::string> suites;
    return suites;
}

bool IsShared(const char* ASuiteName) {
    return SharedSuites().count(ASuiteName) > 0;
}

struct TLeftBehindCheck {
    std::string What;
    std::function<std::vector<std::string>()> List;
};

std::vector<TLeftBehindCheck>& LeftBehindChecks() {
    static std::vector<TLeftBehindCheck> checks;
    return checks;
}

std::vector<std::function<std::shared_ptr<void>()>>& FreshContextSetUps() {
    static std::vector<std::function<std::shared_ptr<void>()>> setUps;
    return setUps;
}

std::string Joined(const std::vector<std::string>& AItems) {
    std::string text;
    for (const auto& item : AItems) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// A context with the program-wide set-ups and the leak check around it.
class TCheckedScope {
  public:
    TCheckedScope() : FScope(std::make_unique<TContextScope>()) {
        for (const auto& setUp : FreshContextSetUps()) FSetUps.push_back(setUp());
    }
    // Ends the context; a leak is reported as a failure of the running case (or suite).
    void End() {
        FSetUps.clear();
        FScope.reset();
        // Objects the ended context handed to deleteLater go now, not in a later case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The settings saved as the context ended, into the folder of a case's TempBaseDir gone before.
        RemoveGoneBaseDirs(true);
        FCheck.AfterContextEnded();
    }

  private:
    TLeakCheck FCheck;
    std::unique_ptr<TContextScope> FScope;
    std::vector<std::shared_ptr<void>> FSetUps;
};

void EndScope(std::unique_ptr<TCheckedScope>& AScope) {
    if (!AScope) return;
    AScope->End();
    AScope.reset();
}

class TFreshContextListener final : public testing::EmptyTestEventListener {
  public:
    void OnTestSuiteStart(const testing::TestSuite& ASuite) override {
        if (IsShared(ASuite.name())) FSuiteScope = std::make_unique<TCheckedScope>();
    }
    void OnTestSuiteEnd(const testing::TestSuite&) override { EndScope(FSuiteScope); }
    void OnTestStart(const testing::TestInfo& ATest) override {
        if (!IsShared(ATest.test_suite_name())) FScope = std::make_unique<TCheckedScope>();
    }
    void OnTestEnd(const testing::TestInfo&) override { EndScope(FScope); }

  private:
    std::unique_ptr<TCheckedScope> FSuiteScope;
    std::unique_ptr<TCheckedScope> FScope;
};

// Whether the case left the thread asked to quit: a quit asked outside the loop it meant (or queued, and
// run after that loop had ended) stays with the thread, and the next loop anybody runs in it (the next
// case's modal window, its program's main loop) returns at once. Takes the quit back for the next case.
bool TakeQuitLeftAsked() {
    if (!QCoreApplication::instance()) return false;
    const auto probe = [] {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&loop] { loop.exit(0); });
        return loop.exec();  // -1 at once while the thread is asked to quit
    };
    // A quit still queued runs in the first.
    if (probe() != -1 && probe() != -1) return false;
    // The application's own loop clears the quit as it starts and as it ends.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    return true;
}

}  // namespace

TLeakCheck::TLeakCheck() : FSubscriptions(TMessageManager::LiveSubscriptions()) {
    TakeHooksLeftInstalled();
    for (const auto& check : LeftBehindChecks()) FBaselines.push_back(check.List());
}

bool TLeakCheck::AfterContextEnded() {
    std::vector<std::string> left;
    const std::vector<std::string> hooks = TakeHooksLeftInstalled();
    if (!hooks.empty()) left.push_back("installed hooks (" + Joined(hooks) + ")");
    const int64_t subscriptions = TMessageManager::LiveSubscriptions() - FSubscriptions;
    if (subscriptions > 0) left.push_back(std::to_string(subscriptions) + " hub subscriptions");
    if (TakeQuitLeftAsked()) left.push_back("the application asked to quit");
    const auto& checks = LeftBehindChecks();
    for (size_t i = 0; i < checks.size() && i < FBaselines.size(); ++i) {
        std::vector<std::string> names;
        for (const auto& name : checks[i].List())
            if (std::find(FBaselines[i].begin(), FBaselines[i].end(), name) == FBaselines[i].end())
                names.push_back(name);
        if (!names.empty()) left.push_back(checks[i].What + " (" + Joined(names) + ")");
    }
    if (left.empty()) return false;
    ADD_FAILURE() << "The case left behind: " << Joined(left)
                  << ". Each must end with the case: uninstall the hook, end the subscriber, close the "
                     "window, ask only the loop that runs to quit.";
    return true;
}

void AddLeftBehindCheck(const std::string& AWhat, std::function<std::vector<std::string>()> AList) {
    LeftBehindChecks().push_back(TLeftBehindCheck{AWhat, std::move(AList)});
}

void AddFreshContextSetUp(std::function<std::shared_ptr<void>()> ASetUp) {
    FreshContextSetUps().push_back(std::move(ASetUp));
}

bool ShareContextInSuite(const std::string& ASuiteName) {
    return SharedSuites().insert(ASuiteName).second;
}

void InstallFreshContextPerTest() {
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    // Ahead of the printer, so that a leak shows in the case's own result.
    testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new TFreshContextListener);
    if (printer) listeners.Append(printer);
}

}  // namespace varnok::testkit
