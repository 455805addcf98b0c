#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "foundation/LogExcerpt.h"
#include "foundation/MyDebug.h"
#include "kit/Kit.h"

using namespace varnok;
namespace fs = std::filesystem;

namespace {
std::string LogFile(const std::string& ARoot, const std::string& ATag, const char* ANum = "00") {
    return ARoot + "logs/" + ModuleName() + "." + ANum + (ATag.empty() ? "" : "." + ATag) + ".log";
}
}  // namespace

TEST(MyLog, FileNamesAndLineLayout) {
    testkit::TempBaseDir base;
    TMyLog log(base.Path(), 2, 50000);
    log.Debug("general|x=1", "");
    log.Debug("한글 태그", "테마");
    log.Flush();
    const std::string general = testkit::ReadFile(LogFile(base.Path(), ""));
    // The general log (the empty tag) has no empty part in its name.
    EXPECT_TRUE(fs::exists(base.Path() + "logs/" + ModuleName() + ".00.log"));
    EXPECT_FALSE(fs::exists(base.Path() + "logs/" + ModuleName() + ".00..log"));
    // "YYYY-MM-DD HH:NN:SS:ZZZ [TID        n][DEBUG  ] message"
    ASSERT_GE(general.size(), 24u);
    EXPECT_EQ(general[4], '-');
    EXPECT_EQ(general[19], ':');
    EXPECT_EQ(general.substr(23, 6), " [TID ");
    EXPECT_NE(general.find("][DEBUG  ] general|x=1\n"), std::string::npos);
    EXPECT_NE(testkit::ReadFile(LogFile(base.Path(), "테마")).find("한글 태그"), std::string::npos);
}

TEST(MyLog, RotatesBySizeKeepingTwoFiles) {
    testkit::TempBaseDir base;
    TMyLog log(base.Path(), 2, 1);  // 1 KB
    const std::string line(300, 'a');
    for (int i = 0; i < 13; ++i) log.Debug(line + std::to_string(i), "rot");
    log.Flush();
    EXPECT_TRUE(fs::exists(LogFile(base.Path(), "rot", "00")));
    EXPECT_TRUE(fs::exists(LogFile(base.Path(), "rot", "01")));
    EXPECT_FALSE(fs::exists(LogFile(base.Path(), "rot", "02")));
    EXPECT_LE(fs::file_size(LogFile(base.Path(), "rot", "01")), 1024u + 400u);
    // three lines pass 1 KB: the twelfth closed a file, the thirteenth began a new one
    EXPECT_NE(testkit::ReadFile(LogFile(base.Path(), "rot", "01")).find(line + "11"), std::string::npos);
    EXPECT_NE(testkit::ReadFile(LogFile(base.Path(), "rot", "00")).find(line + "12"), std::string::npos);
}

TEST(MyLog, ABurstLongerThanTheQueueReachesEachFileWholeAndInOrder) {
    testkit::TempBaseDir base;
    TMyLog log(base.Path(), 2, 100000);
    // Far more lines than the writer's queue holds, from more threads than the one writer keeps up with.
    const int lines = 20000;
    const std::vector<std::string> tags{"a", "b", "c", "d"};
    std::vector<std::thread> writers;
    for (const std::string& tag : tags)
        writers.emplace_back([&log, tag, lines] {
            for (int i = 0; i < lines; ++i) log.Debug("n=" + std::to_string(i), tag);
        });
    for (std::thread& w : writers) w.join();
    log.Flush();
    for (const std::string& tag : tags) {
        const std::string text = testkit::ReadFile(LogFile(base.Path(), tag));
        int expected = 0;
        size_t at = 0;
        while ((at = text.find("] n=", at)) != std::string::npos) {
            at += 4;
            ASSERT_EQ(std::strtol(text.c_str() + at, nullptr, 10), expected) << tag;
            ++expected;
        }
        EXPECT_EQ(expected, lines) << tag;
    }
}

TEST(MyLog, UserIdMovesTheFolder) {
    testkit::TempBaseDir base;
    TMyLog log(base.Path(), 2, 50000);
    log.SetUserId("kim");
    log.Debug("x", "u");
    log.Flush();
    EXPECT_TRUE(fs::exists(base.Path() + "logs/users/kim/" + ModuleName() + ".00.u.log"));
}

// A log file's name taken by a named pipe (or a folder): opening it must not wait for a reader, which
// would hold every flush and the program's end; the file is refused once on stderr, and the other files
// are written as before.
TEST(MyLog, AFileThatIsNotARegularFileIsRefusedAndHoldsNothingUp) {
    testkit::TempBaseDir base;
    fs::create_directories(base.Path() + "logs");
    const std::string pipe = LogFile(base.Path(), "");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = LogFile(base.Path(), "dir");
    fs::create_directories(folder);
    testing::internal::CaptureStderr();
    std::atomic<bool> ended{false};
    std::thread user([&] {
        {
            TMyLog log(base.Path(), 2, 50000);
            for (const char* tag : {"", "dir", "ok", "", "dir"})
                log.Debug(std::string("line of ") + tag, tag);
            log.Flush();
        }
        ended = true;
    });
    const bool endedInTime = testkit::ProcessEventsUntil([&] { return ended.load(); });
    if (!endedInTime) {
        // A reader lets the waiting writer go, so that the case ends.
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        user.join();
        ::close(reader);
    } else {
        user.join();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(endedInTime) << "the log's end waited for the pipe";
    for (const std::string& name : {pipe, folder}) {
        const std::string line = "cannot write " + name + ": not a regular file";
        const size_t first = said.find(line);
        EXPECT_NE(first, std::string::npos) << said;
        EXPECT_EQ(said.find(line, first + 1), std::string::npos) << "refused once: " << said;
    }
    EXPECT_NE(testkit::ReadFile(LogFile(base.Path(), "ok")).find("line of ok"), std::string::npos);
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

TEST(MyDebug, OverloadsAndTags) {
    // The process-wide log writes beside the test program unless a base folder is set first; its
    // events tell what was written without reading files.
    std::vector<std::string> lines;
    MyDebug().OnLog = [&](const void*, int, const std::string& m, const std::string& t) {
        lines.push_back(t + ">" + m);
    };
    MyDebug().DebugOutput("100% plain", true);
    MyDebug().DebugOutput("text", false, true, "T1");
    MyDebug().DebugOutput("not written", false, false, "T1");
    MyDebug().DebugOutput("%s=%d", {"n", 5}, false, true, "T2");
    MyDebug().DebugOutput("%s %s", {"one"}, false, true, "T2");  // bad format: nothing, no raise
    MyDebug().DebugOutput("%s|Exception=%s", {"Op", "boom"}, false, true, {"", "Exception"});
    MyDebug().DebugOutput("%s", {"none"}, false, true, std::initializer_list<std::string>{});
    MyDebug().OnLog = nullptr;
    EXPECT_EQ(lines, (std::vector<std::string>{">100% plain", "T1>text", ">text", "T2>n=5",
                                               ">Op|Exception=boom", "Exception>Op|Exception=boom"}));
}

// An exception's message may quote a whole value read from outside (a parser quotes the token it
// stopped in): its log lines show a bounded excerpt that is still UTF-8, and a short message whole.
TEST(MyDebug, ExceptionLinesShowABoundedExcerptOfTheMessage) {
    testkit::LogCapture log;
    std::string token;
    for (int i = 0; i < 300000; ++i) token += "가";
    LogException("Op", "syntax error; last read: '" + token + "'");
    LogException("Op2", "boom");
    ASSERT_EQ(log.Lines().size(), 4u);
    for (int i = 0; i < 2; ++i) {
        const std::string& line = log.Lines()[i];
        EXPECT_EQ(line.rfind(i == 0 ? ">Op|Exception=syntax error; last read: '가가" : "Exception>Op|", 0),
                  0u);
        EXPECT_LE(line.size(), kExceptionExcerptChars + 100);
        EXPECT_EQ(line.substr(line.size() - 3), "...");
        EXPECT_EQ(QString::fromUtf8(line).toUtf8().toStdString(), line);
    }
    EXPECT_EQ(log.Lines()[2], ">Op2|Exception=boom");
}
