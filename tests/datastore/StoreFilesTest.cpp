// The data sets' text files are replaced whole.
#include <gtest/gtest.h>

#include <stdexcept>

#include "datastore/StoreFiles.h"
#include "foundation/FileReplace.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

// A write stopped before its new text is in place (a kill) leaves the file as it was and says so.
TEST(StoreFiles, AStoppedWriteLeavesTheFileAsItWas) {
    testkit::TempBaseDir base;
    const std::string file = base.File("ma.json");
    WriteTextFile(file, "[1,2]");
    {
        TInstallScope<TFileReplaceStepHook> stop(
            [](const std::string&, const std::string&) { throw std::runtime_error("stopped"); });
        EXPECT_ANY_THROW(WriteTextFile(file, "[3]"));
    }
    EXPECT_EQ(testkit::ReadFile(file), "[1,2]");
    WriteTextFile(file, "[3]");
    EXPECT_EQ(testkit::ReadFile(file), "[3]");
}

}  // namespace
