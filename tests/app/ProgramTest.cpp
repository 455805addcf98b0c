// The program itself, as a process: without a saved login it says so and ends with exit code 2; a
// refused login ends it with exit code 1; against the whole local server stack (localstack/stack.py,
// as the run command starts it) it logs in, prints its summary lines with what the publisher sends and
// ends cleanly on SIGINT; a second login of the same user elsewhere ends it on the server's terms.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Core.h"
#include "foundation/JsonRW.h"
#include "foundation/SettingsCipher.h"
#include "kit/DataServerControl.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/Mosquitto.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

// One run of the program in its own base folder (settings, logs, data).
class ProgramRun {
  public:
    ~ProgramRun() {
        if (FProcess && FProcess->state() != QProcess::NotRunning) {
            FProcess->kill();
            FProcess->waitForFinished(testkit::ScaledMs(3000));
        }
    }

    const std::string& Dir() const { return FDir.Path(); }
    std::string SettingsFile() const { return FDir.File("varnok.settings.json"); }

    bool Start() {
        FProcess = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VARNOK_BASE_DIR", QString::fromStdString(FDir.Path()));
        FProcess->setProcessEnvironment(env);
        FProcess->start(VARNOK_PROGRAM, {"--headless"});
        return FProcess->waitForStarted(testkit::ScaledMs(5000));
    }
    void Signal(int ASignal) { ::kill(static_cast<pid_t>(FProcess->processId()), ASignal); }

    // Waits until AText (Out or Err) holds APart; false when the program ends or the time is up first.
    bool Wait(const std::string& AText, const std::string& APart, int AMaxMs = 8000) {
        ProcessEventsUntil(
            [&] {
                Read();
                return AText.find(APart) != std::string::npos || FProcess->state() == QProcess::NotRunning;
            },
            AMaxMs);
        Read();
        return AText.find(APart) != std::string::npos;
    }
    bool WaitErr(const std::string& APart, int AMaxMs = 8000) { return Wait(Err, APart, AMaxMs); }
    bool WaitFinished(int AMaxMs = 5000) {
        const bool done =
            ProcessEventsUntil([&] { return FProcess->state() == QProcess::NotRunning; }, AMaxMs);
        Read();
        return done;
    }
    bool NormalExit() const { return FProcess->exitStatus() == QProcess::NormalExit; }
    int ExitCode() const { return FProcess->exitCode(); }
    bool Running() const { return FProcess && FProcess->state() == QProcess::Running; }
    // The program's own end when the date changed under it (its date check runs every 10 s).
    bool EndedAtTheDayChange() {
        Read();
        return !Running() && Err.find("날짜가 변경되어 종료합니다.") != std::string::npos;
    }

    // Takes in what the program wrote so far.
    void Read() {
        Out += FProcess->readAllStandardOutput().toStdString();
        Err += FProcess->readAllStandardError().toStdString();
    }

    std::string Out, Err;

  private:
    testkit::TempBaseDir FDir;
    std::unique_ptr<QProcess> FProcess;
};

// The program ends itself when the day changes in Seoul under it (its date check runs every 10 s): a
// case whose programs could still run at midnight starts in the new day instead.
void StartClearOfTheDayChange() {
    constexpr int kLongestCaseMs = 40000;
    const TDateTime now = Now();
    const int64_t left = DateTimeToMs(DateOf(now) + 1) - DateTimeToMs(now);
    if (left < testkit::ScaledMs(kLongestCaseMs))
        std::this_thread::sleep_for(std::chrono::milliseconds(left + 1000));
}

// The data server and the account server on free ports, no broker (MainMQ keeps trying).
class ProgramLoginTest : public testing::Test {
  protected:
    void SetUp() override {
        StartClearOfTheDayChange();
        ASSERT_TRUE(Data.StartPython("dataserver.py", {"--port", "0", "--user", "demo:demo1234"}))
            << Data.Output();
        ASSERT_TRUE(Account.StartPython("accountserver.py", {"--port", "0"})) << Account.Output();
    }
    void WriteSettings(ProgramRun& ARun, const std::string& AUser, const std::string& APassword) {
        const TJson settings = {{"Servers",
                                 {{"DataServer", "127.0.0.1:" + std::to_string(Data.Port())},
                                  {"AccountServer", "127.0.0.1:" + std::to_string(Account.Port())},
                                  {"MessageBroker", "127.0.0.1:" + std::to_string(testkit::FreeTcpPort())},
                                  {"ContentServer", "127.0.0.1:" + std::to_string(testkit::FreeTcpPort())}}},
                                {"VuzizuUserId", AUser},
                                {"VuzizuUserPwd", EncipherSettingText(APassword)},
                                {"AutoSaveUserInfo", true}};
        testkit::WriteFile(ARun.SettingsFile(), JsonToText(settings));
    }

    testkit::LocalServer Data;
    testkit::LocalServer Account;
};

TEST(ProgramTest, WithoutSavedLoginEndsWithExitCode2) {
    ProgramRun run;
    testkit::WriteFile(run.SettingsFile(), R"({"VuzizuUserId": "demo", "AutoSaveUserInfo": true})");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitFinished());
    EXPECT_TRUE(run.NormalExit());
    EXPECT_EQ(run.ExitCode(), 2);
    EXPECT_NE(run.Err.find("no saved login"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("varnok.settings.json"), std::string::npos) << run.Err;
}

// A settings file cut at half its length is said to be unreadable, with where the reader stopped and
// what the program did, not taken for a file without a login.
TEST(ProgramTest, AnUnreadableSettingsFileIsSaidSo) {
    const std::string whole = JsonToPrettyText(TJson{{"Forms", TJson::object()},
                                                     {"VuzizuUserId", "demo"},
                                                     {"VuzizuUserPwd", EncipherSettingText("demo1234")},
                                                     {"AutoSaveUserInfo", true}});
    struct Case {
        const char* Name;
        bool Backup;
        std::vector<std::string> Words;
    };
    const Case cases[] = {
        {"no backup",
         false,
         {"could not be read", "line ", "column ", "every setting takes its default",
          "no saved login, since the settings file could not be read"}},
        {"a backup without login",
         true,
         {"could not be read", "uses its backup", "varnok.backup.json", "no saved login in"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ProgramRun run;
        testkit::WriteFile(run.SettingsFile(), whole.substr(0, whole.size() / 2));
        if (c.Backup) testkit::WriteFile(run.Dir() + "varnok.backup.json", R"({"AutoSaveUserInfo": true})");
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.WaitFinished());
        EXPECT_EQ(run.ExitCode(), 2);
        EXPECT_NE(run.Err.find("varnok.settings.json"), std::string::npos) << run.Err;
        for (const std::string& w : c.Words)
            EXPECT_NE(run.Err.find(w), std::string::npos) << w << ": " << run.Err;
        if (!c.Backup) {
            EXPECT_EQ(run.Err.find("it needs"), std::string::npos) << run.Err;
        }
    }
}

struct RefusedCase {
    const char* Name;
    std::string User;
    std::string Password;
    std::string Text;  // the login window's message line
};

void PrintTo(const RefusedCase& ACase, std::ostream* AOut) {
    *AOut << ACase.Name;
}

class ProgramRefusedLoginTest : public ProgramLoginTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(ProgramRefusedLoginTest, EndsWithExitCode1AndTheReason) {
    const RefusedCase& c = GetParam();
    ProgramRun run;
    WriteSettings(run, c.User, c.Password);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitFinished(8000)) << run.Err;
    EXPECT_TRUE(run.NormalExit());
    EXPECT_EQ(run.ExitCode(), 1) << run.Err;
    EXPECT_NE(run.Err.find("end|login failed: " + c.Text + "|exit code 1"), std::string::npos) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(Answers, ProgramRefusedLoginTest,
                         testing::Values(RefusedCase{"WrongPassword", "demo", "nope",
                                                     "로그인 실패하였습니다. 비밀번호가 맞지 않습니다."},
                                         RefusedCase{"UnknownUser", "nobody", "demo1234",
                                                     "로그인 실패하였습니다. 가입되지 않은 아이디입니다."}),
                         [](const testing::TestParamInfo<RefusedCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

// The same user starts a second program: it confirms ending the other connection on both servers,
// logs in, and the first program ends on the data server's word with its saved password wiped.
TEST_F(ProgramLoginTest, SecondLoginElsewhereEndsTheFirstProgram) {
    ProgramRun first;
    WriteSettings(first, "demo", "demo1234");
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(first.WaitErr("정상적으로 로그인하였습니다.")) << first.Err;

    ProgramRun second;
    WriteSettings(second, "demo", "demo1234");
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(second.WaitErr("정상적으로 로그인하였습니다.")) << second.Err;
    EXPECT_NE(second.Err.find("이미 접속중입니다. 기존 접속을 해제하시겠습니까?|answer=Yes"),
              std::string::npos)
        << second.Err;
    EXPECT_NE(second.Err.find("login|account server|user=demo|force=yes"), std::string::npos) << second.Err;
    EXPECT_NE(second.Err.find("이미 접속중입니다. 기존 접속을 끊고 다시 접속하시겠습니까?|answer=Yes"),
              std::string::npos)
        << second.Err;

    ASSERT_TRUE(first.WaitFinished(5000)) << first.Err;
    EXPECT_TRUE(first.NormalExit());
    EXPECT_EQ(first.ExitCode(), 0);
    // The account server's kick-out closes that link only; the data server's ends the program.
    EXPECT_NE(first.Err.find("다른 장치에서 로그인하였습니다."), std::string::npos) << first.Err;
    EXPECT_NE(first.Err.find("다른 디바이스에서 로그인하였습니다."), std::string::npos) << first.Err;
    EXPECT_NE(first.Err.find("end|the data server reports a login on another device|exit code 0"),
              std::string::npos)
        << first.Err;
    const TJson saved = TryParseJson(testkit::ReadFile(first.SettingsFile()));
    EXPECT_EQ(JO::S(saved, "VuzizuUserPwd"), "");

    EXPECT_TRUE(second.Running());
    second.Signal(SIGTERM);
    ASSERT_TRUE(second.WaitFinished()) << second.Err;
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_NE(second.Err.find("end|SIGTERM|exit code 0"), std::string::npos) << second.Err;
}

// The data server's end of the program (a channel publish of 260) ends the run on the server's terms:
// its message as a box, then exit code 0.
TEST_F(ProgramLoginTest, ServerEndOfTheProgramEndsIt) {
    ProgramRun run;
    WriteSettings(run, "demo", "demo1234");
    ASSERT_TRUE(run.Start());
    // The whole start-up (a sanitizer build's process start, the login, the stock list) comes first.
    ASSERT_TRUE(run.WaitErr("stock list received|300 stocks", 20000)) << run.Err;
    testkit::DataServerControl control;
    ASSERT_TRUE(control.Open(Data.Port()));
    ASSERT_EQ(control.Push(TJson{3, "SYS", 260, TJson{"서버 점검으로 종료합니다."}}), 1);
    ASSERT_TRUE(run.WaitFinished()) << run.Err;
    EXPECT_TRUE(run.NormalExit());
    EXPECT_EQ(run.ExitCode(), 0);
    EXPECT_NE(run.Err.find("box: 알림|서버 점검으로 종료합니다.|3000ms|answer=OK"), std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("end|the session ends the program|exit code 0"), std::string::npos) << run.Err;
}

// One run against the whole stack: false when the program ended itself because the day changed under it.
bool RunAgainstTheLocalStackUntilSigint() {
    ProgramRun run;
    std::unique_ptr<QProcess> stack = testkit::StartProcess(
        "/usr/bin/python3",
        {QString::fromStdString(testkit::SourceDir() + "/localstack/stack.py"), "--base-port", "0",
         "--settings-out", QString::fromStdString(run.SettingsFile())},
        5000);
    EXPECT_TRUE(stack);
    if (!stack) return true;
    std::string stackOutput;
    ProcessEventsUntil(
        [&] {
            stackOutput += stack->readAll().toStdString();
            return stackOutput.find("\nREADY") != std::string::npos || stack->state() != QProcess::Running;
        },
        8000);
    EXPECT_NE(stackOutput.find("\nREADY"), std::string::npos) << stackOutput;
    if (stackOutput.find("\nREADY") == std::string::npos) return true;
    std::string ignored;
    struct StopStack {
        std::unique_ptr<QProcess>& Stack;
        std::string& Output;
        ~StopStack() { testkit::StopProcess(Stack, Output); }
    } stopStack{stack, ignored};

    EXPECT_TRUE(run.Start());
    if (!run.WaitErr("정상적으로 로그인하였습니다.")) {
        if (run.EndedAtTheDayChange()) return false;
        ADD_FAILURE() << "no login: " << run.Err;
        return true;
    }
    // The first summary line after the login, with the publisher's ticks and item changes in it, the
    // changes by the lists' names ("거랭 상위 100종목:104, 종합점수:23"), not by bare data ids.
    const std::regex summary(
        R"(stocks=300 ticks=[1-9][0-9]* changes=\{[^}:]+:[0-9]+(, [^}:]+:[0-9]+)*\} data=on account=on MainMQ=on)");
    const std::regex bareId(R"(changes=\{([^}]*, )?[0-9]+:)");
    ProcessEventsUntil(
        [&] {
            run.Read();
            return std::regex_search(run.Out, summary) || !run.Running();
        },
        8000);
    if (!std::regex_search(run.Out, summary) && run.EndedAtTheDayChange()) return false;
    EXPECT_TRUE(std::regex_search(run.Out, summary)) << run.Out << run.Err;
    EXPECT_FALSE(std::regex_search(run.Out, bareId)) << run.Out;
    EXPECT_NE(run.Out.find("거랭 상위 100종목:"), std::string::npos) << run.Out;

    run.Signal(SIGINT);
    EXPECT_TRUE(run.WaitFinished()) << run.Err;
    if (run.EndedAtTheDayChange()) return false;
    EXPECT_TRUE(run.NormalExit());
    EXPECT_EQ(run.ExitCode(), 0) << run.Err;
    EXPECT_NE(run.Err.find("end|SIGINT|exit code 0"), std::string::npos) << run.Err;
    // The run's log files are in the program's folder.
    const std::string log = testkit::ReadFile(run.Dir() + "logs/varnok.00.log");
    EXPECT_NE(log.find("Headless|summary|"), std::string::npos);
    EXPECT_NE(log.find("Headless|end|SIGINT"), std::string::npos);
    return true;
}

// The program ends itself when the day changes under it, so a run that starts in the last seconds of a
// day in Seoul meets that end instead of its first summary; it runs once more, in the new day.
TEST(ProgramTest, RunsAgainstTheLocalStackAndEndsOnSigint) {
    if (!RunAgainstTheLocalStackUntilSigint()) {
        EXPECT_TRUE(RunAgainstTheLocalStackUntilSigint()) << "the day changed under two runs";
    }
}

}  // namespace
