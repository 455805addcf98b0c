/*
 * Checks deferred calls, opening text through the desktop, GUID text, number truncation and
 * formatting, and date and path text. Posted calls stay pending until the event loop is pumped,
 * and their callbacks write to locals by reference, so a test must drain what it posted before it
 * returns. Logged failures are read through LogCapture, which takes over the process-wide log hook
 * while it lives. The number tests walk tables whose rows are named by SCOPED_TRACE when one
 * fails.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <regex>
#include <stdexcept>
#include <thread>

#include "foundation/MyDebug.h"
#include "foundation/Utils.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

// Stores each log call as "type>message", so a call with an empty type starts with ">". The hook
// holds this object's address and the destructor sets it to null instead of putting back an
// earlier one, so captures must not overlap or be copied.
struct LogCapture {
    std::vector<std::string> Lines;
    LogCapture() {
        MyDebug().OnLog = [this](const void*, int, const std::string& m, const std::string& t) {
            Lines.push_back(t + ">" + m);
        };
    }
    ~LogCapture() { MyDebug().OnLog = nullptr; }
};

}  // namespace

TEST(AsyncCallEx, RunsOnTheMainLoopAfterTheCallerAndItsDelay) {
    std::vector<std::string> order;
    QThread* ranOn = nullptr;
    QElapsedTimer timer;
    timer.start();
    qint64 delayedAt = -1;
    // Posted first but expected last, which shows that the delay decides the order and not the
    // posting.
    AsyncCallEx(100, [&] {
        delayedAt = timer.elapsed();
        order.push_back("100ms");
    });
    AsyncCallEx(0, [&] {
        ranOn = QThread::currentThread();
        order.push_back("0ms");
    });
    AsyncCallEx(100, std::function<void()>());  // nothing
    order.push_back("caller");
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"caller", "0ms", "100ms"}));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_GE(delayedAt, 100);
}

TEST(AsyncCallEx, FromAnotherThreadRunsOnTheMainThread) {
    QThread* ranOn = nullptr;
    std::thread worker([&] { AsyncCallEx(10, [&] { ranOn = QThread::currentThread(); }); });
    // The posting thread has ended before the loop is pumped, so the call cannot depend on that
    // thread's own event loop.
    worker.join();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(AsyncCallEx, GoneTargetsAreSkipped) {
    std::vector<std::string> ran;
    auto* context = new QObject;
    auto alive = std::make_shared<int>(1);
    auto gone = std::make_shared<int>(2);
    AsyncCallEx(0, context, [&] { ran.push_back("deleted context"); });
    AsyncCallEx(0, std::weak_ptr<const void>(gone), [&] { ran.push_back("expired target"); });
    AsyncCallEx(0, std::weak_ptr<const void>(alive), [&] { ran.push_back("live target"); });
    QObject live;
    AsyncCallEx(0, &live, [&] { ran.push_back("live context"); });
    // Both targets go away after posting and before the loop runs, so the check has to happen when
    // the call is due, not when it is posted.
    delete context;
    gone.reset();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return ran.size() == 2; }));
    // The wait ends at the second entry; one more pass lets a call that should have been skipped
    // show itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"live target", "live context"}));
}

TEST(AsyncCallEx, ExceptionIsLoggedAndTheLoopGoesOn) {
    LogCapture log;
    bool after = false;
    AsyncCallEx(0, [] { throw std::runtime_error("boom"); });
    // Not a std::exception, so there is no text to take and the log says "unknown exception".
    AsyncCallEx(0, [] { throw 42; });
    AsyncCallEx(0, [&] { after = true; });
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return after; }));
    EXPECT_EQ(log.Lines,
              (std::vector<std::string>{">AsyncCallEx|Exception=boom", "Exception>AsyncCallEx|Exception=boom",
                                        ">AsyncCallEx|Exception=unknown exception",
                                        "Exception>AsyncCallEx|Exception=unknown exception"}));
}

TEST(Utils, ShellOpenHandsTheTextToTheDesktopAndNeverRaises) {
    testkit::TempBaseDir dir;
    const std::string opened = dir.File("opened.txt");
    testkit::WriteFile(dir.File("bin/xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + "'\n");
    std::filesystem::permissions(dir.File("bin/xdg-open"), std::filesystem::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.File("bin") + ":" + oldPath).c_str(), 1);
    ShellOpen("https://example.com/a b?q=한글");
    const bool seen = testkit::ProcessEventsUntil([&] { return !testkit::ReadFile(opened).empty(); });
    setenv("PATH", dir.File("empty").c_str(), 1);
    LogCapture log;
    EXPECT_NO_THROW(ShellOpen("nothing opens this"));
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(seen);
    EXPECT_EQ(testkit::ReadFile(opened), "https://example.com/a b?q=한글");
    ASSERT_EQ(log.Lines.size(), 2u);
    // The second line is the one with a type; only its start is compared, as the rest is the
    // error's own text.
    EXPECT_EQ(log.Lines[1].rfind("Exception>ShellOpen|Exception=", 0), 0u);
}

TEST(Utils, NewGuidText) {
    const std::string a = NewGuidText();
    EXPECT_TRUE(std::regex_match(
        a, std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")))
        << a;
    EXPECT_NE(a, NewGuidText());
}

TEST(Utils, TruncToDigits) {
    struct Case {
        double Value;
        int Digits;
        double Expected;
    };
    // Cuts toward zero, yet forgives binary rounding: 0.29 * 100 is 28.999999999999996 and must
    // still give 0.29. The tolerance has to stay tiny, because 1.2399999999 scales to 123.99999999
    // and must give 1.23.
    const Case cases[] = {
        {1.239, 2, 1.23},
        {-1.239, 2, -1.23},
        {0.29, 2, 0.29},
        {-0.29, 2, -0.29},
        {0.57, 2, 0.57},
        {1.005, 2, 1.0},
        {2.675, 2, 2.67},
        {0.1 + 0.2, 1, 0.3},
        {1.15, 1, 1.1},
        {8.0, 0, 8.0},
        {8.99, 0, 8.0},
        {1e-10, 2, 0.0},
        {0.0, 2, 0.0},
        {123456.789, 2, 123456.78},
        {12345678.99, 2, 12345678.99},
        {4.35, 2, 4.35},
        {1.2399999999, 2, 1.23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Value << " to " << c.Digits);
        EXPECT_DOUBLE_EQ(TruncToDigits(c.Value, c.Digits), c.Expected);
    }
    // Scaled by 100 this is 1e302, still a finite double, so the accepted range ends well below
    // the type's own.
    EXPECT_THROW(TruncToDigits(1e300, 2), std::overflow_error);
    EXPECT_THROW(TruncToDigits(std::numeric_limits<double>::quiet_NaN(), 2), std::overflow_error);
}

TEST(Utils, FormatKorUnitNumber) {
    struct Case {
        int64_t Value;
        // Smallest four-digit group shown: 0 for ones, 1 for 만, 2 for 억.
        int MinUnit;
        const char* Suffix;
        const char* Expected;
    };
    // Digits split into groups of four, and zero groups vanish: 1000012345678 is 1조 0000억 1234만
    // 5678, so from 억 up only "1조" is left. When no group remains the result is empty, without
    // sign or suffix.
    const Case cases[] = {
        {1234567890123, 2, "", "1조2,345억"},
        {100000000, 2, "", "1억"},
        {1000100000000, 2, "", "1조1억"},
        {1000012345678, 2, "", "1조"},
        {-250000000, 2, "", "-2억"},
        {-250000000, 2, "원", "-2억원"},
        {99999999, 2, "원", ""},
        {-99999999, 2, "원", ""},
        {0, 0, "원", ""},
        {12345678, 0, "", "1,234만5,678"},
        {12340000, 1, "원", "1,234만원"},
        {std::numeric_limits<int64_t>::max(), 2, "", "922경3,372조368억"},
        {std::numeric_limits<int64_t>::min(), 2, "", "-922경3,372조368억"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(FormatKorUnitNumber(c.Value, c.MinUnit, c.Suffix), c.Expected);
        // Negative values are left out because the cast would wrap them into huge positive ones.
        if (c.Value >= 0) {
            EXPECT_EQ(FormatKorUnitNumber(static_cast<uint64_t>(c.Value), c.MinUnit, c.Suffix), c.Expected);
        }
    }
    EXPECT_EQ(FormatKorUnitNumber(std::numeric_limits<uint64_t>::max(), 2, ""), "1,844경6,744조737억");
    EXPECT_EQ(FormatKorUnitNumber(300000000, 2, ""), "3억");  // a plain int literal
}

TEST(Utils, DateTimeToTextAndTrailingSlash) {
    const TDateTime t = EncodeDateTime(2024, 3, 5, 9, 7, 3, 45);
    // Milliseconds are padded to three digits, so 45 reads ".045".
    EXPECT_EQ(DateTimeToText(t, true), "2024-03-05 09:07:03.045");
    EXPECT_EQ(DateTimeToText(t, false), "2024-03-05 09:07:03");
    EXPECT_EQ(DateTimeToText(EncodeDateTime(2024, 3, 5, 21, 0, 0), false), "2024-03-05 21:00:00");
    EXPECT_EQ(IncludeTrailingSlash(""), "/");
    EXPECT_EQ(IncludeTrailingSlash("TPI/KOSPI"), "TPI/KOSPI/");
    EXPECT_EQ(IncludeTrailingSlash("ruri/expert/"), "ruri/expert/");
}
