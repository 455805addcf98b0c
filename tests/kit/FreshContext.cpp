// The fresh context around each test case (the fuzz targets use the rest of the kit without GoogleTest).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <set>
#include <string>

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

void EndScope(std::unique_ptr<TContextScope>& AScope) {
    AScope.reset();
    // Objects the ended context handed to deleteLater go now, not in a later case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class TFreshContextListener final : public testing::EmptyTestEventListener {
  public:
    void OnTestSuiteStart(const testing::TestSuite& ASuite) override {
        if (IsShared(ASuite.name())) FSuiteScope = std::make_unique<TContextScope>();
    }
    void OnTestSuiteEnd(const testing::TestSuite&) override { EndScope(FSuiteScope); }
    void OnTestStart(const testing::TestInfo& ATest) override {
        if (!IsShared(ATest.test_suite_name())) FScope = std::make_unique<TContextScope>();
    }
    void OnTestEnd(const testing::TestInfo&) override { EndScope(FScope); }

  private:
    std::unique_ptr<TContextScope> FSuiteScope;
    std::unique_ptr<TContextScope> FScope;
};

}  // namespace

bool ShareContextInSuite(const std::string& ASuiteName) {
    return SharedSuites().insert(ASuiteName).second;
}

void InstallFreshContextPerTest() {
    testing::UnitTest::GetInstance()->listeners().Append(new TFreshContextListener);
}

}  // namespace varnok::testkit
