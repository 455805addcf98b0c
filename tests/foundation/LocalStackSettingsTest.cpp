// The local stack writes the settings file the program starts with (server endpoints and the saved
// login); the two sides encipher the saved password independently, so each reads the other's file.
#include <gtest/gtest.h>

#include <QProcess>

#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"

using namespace varnok;

namespace {

// Runs a snippet of Python with the stack's module importable; gives what it printed (empty on failure).
std::string RunStackPython(const std::string& ACode, const QStringList& AArgs) {
    QProcess process;
    QStringList args{
        "-c", QString::fromStdString("import sys; sys.path.insert(0, sys.argv[1]); import stack\n" + ACode),
        QString::fromStdString(testkit::SourceDir() + "/localstack")};
    process.start("/usr/bin/python3", args + AArgs);
    if (!process.waitForFinished(testkit::ScaledMs(20000)) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput().trimmed().toStdString();
}

}  // namespace

TEST(LocalStackSettings, ProgramReadsWhatTheStackWrites) {
    testkit::TempBaseDir base;
    const std::string file = base.File(ModuleName() + ".settings.json");
    RunStackPython(
        "stack.write_settings(sys.argv[2], {'DataServer': '127.0.0.1:40011', "
        "'MessageBroker': '127.0.0.1:40013', 'UploadServer': '127.0.0.1:40015'}, 'demo', '데모 pw#1')",
        {QString::fromStdString(file)});

    TMySettings settings;
    EXPECT_EQ(settings.VuzizuUserId(), "demo");
    EXPECT_EQ(settings.VuzizuUserPwd(), "데모 pw#1");
    EXPECT_TRUE(settings.AutoSaveUserInfo());
    EXPECT_EQ(settings.DataServer().Text(), "127.0.0.1:40011");
    EXPECT_EQ(settings.MessageBroker().Text(), "127.0.0.1:40013");
    EXPECT_EQ(settings.UploadServer().Text(), "127.0.0.1:40015");
    EXPECT_EQ(settings.AccountServer().Text(), "127.0.0.1:80");  // not written: the default
}

TEST(LocalStackSettings, StackReadsWhatTheProgramWrites) {
    testkit::TempBaseDir base;
    TMySettings settings;
    settings.SetVuzizuUserPwd("비밀번호-0123456789abcdef");  // more than one cipher block
    settings.SaveToFile();
    const std::string stored = JO::S(ParseJson(testkit::ReadFile(settings.FileName())), "VuzizuUserPwd");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(RunStackPython("print(stack.decipher_password(sys.argv[2]))", {QString::fromStdString(stored)}),
              "비밀번호-0123456789abcdef");
}
