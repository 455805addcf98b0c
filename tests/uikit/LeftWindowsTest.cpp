// The widget programs' leak check: a case that leaves a top-level window behind fails.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "foundation/ProcessContext.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

// Keeps the window alive past the context's end.
std::unique_ptr<QWidget> gLeftWindow;

bool RunCaseLeavingAWindow(bool ALeave) {
    testkit::TLeakCheck check;
    {
        // The context ends with this block, before the check asks what is left; a window not moved
        // out is destroyed just before it.
        TContextScope context;
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle("남은 창");
        window->show();
        if (ALeave) gLeftWindow = std::move(window);
    }
    const bool left = check.AfterContextEnded();
    gLeftWindow.reset();
    return left;
}

}  // namespace

TEST(LeftWindowsTest, ACaseLeavingATopLevelWindowFailsAndOneClosingItPasses) {
    // Passes only if the call raises one non-fatal failure containing this text.
    EXPECT_NONFATAL_FAILURE(RunCaseLeavingAWindow(true), "top-level windows (QWidget \"남은 창\"");
    EXPECT_FALSE(RunCaseLeavingAWindow(false));
}
