// The update check and the installer download against the local content server: no update, the size
// rules, a download cut short, a cancel, a service that fails or answers late, and safe file names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/Mosquitto.h"
#include "shell/Startup.h"
#include "shell/UpdateClient.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

// InstallerPath() appends this name, so the size and launch checks hold only while the address
// given by the content server ends in the same file name.
constexpr char kInstallerName[] = "VarnokSetup.exe";

struct Launch {
    std::string File;
    QStringList Args;
    std::string WorkDir;
};

// Each test sets the server's next answers through Control(), runs the whole client with
// Execute(), then reads what is left behind: the form's state, the recorded boxes, log lines and
// launches, and the file on disk. Base is declared first, so the folder is there before the other
// members are built and goes after them.
class UpdateClientTest : public testing::Test {
  protected:
    void SetUp() override {
        // Port 0 asks the system for a free port; Execute() takes the real one from Server.Port().
        // A fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(Server.StartPython("contentserver.py", {"--port", "0", "--upload-port", "0"}))
            << Server.Output();
        // The installer is never started: the launcher only notes the call. Returning true tells
        // the form that the start worked, which the successful cases need to end as Accepted.
        UpdateForm()->SetLauncher(
            [this](const std::string& AFile, const QStringList& AArgs, const std::string& AWorkDir) {
                Launches.push_back({AFile, AArgs, AWorkDir});
                return true;
            });
    }

    TJson Control(const TJson& ARequest) { return Server.Control(ARequest); }

    // True means that the check itself went through: no update, or an update window that ran, even
    // if its download failed or was cancelled. UpdateNeeded() tells these apart. False means a
    // failed check.
    bool Execute() {
        return TUpdateClient::Instance().Execute("127.0.0.1", Server.Port(), kUpdateModelRootName,
                                                 kProjectTitle, kClientName, kClientVersion,
                                                 kUpdateServiceContract);
    }

    // The trailing slash survives File(), so the name can be appended directly.
    std::string InstallerPath() const { return Base.File("_update_/") + kInstallerName; }

    testkit::TempBaseDir Base;
    testkit::LocalServer Server;
    testkit::FakeDialogs Dialogs;
    testkit::LogCapture Log;
    std::vector<Launch> Launches;
};

TEST_F(UpdateClientTest, NoUpdateShowsNothingAndLogsBothLocalTimesOnce) {
    EXPECT_TRUE(Execute());
    EXPECT_FALSE(TUpdateClient::Instance().UpdateNeeded());
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_FALSE(UpdateForm()->isVisible());
    // The first time is matched at the start of its line and the other four anywhere in one; a
    // count of 1 each also catches a check that logs twice.
    EXPECT_EQ(Log.CountPrefix(">로컬시간="), 1);
    for (const char* part : {"|로컬시간2=", "|서버시간=", "|차이1(초)=", "|차이2(초)="})
        EXPECT_EQ(Log.Count(part), 1) << part;
}

struct SizeCase {
    int64_t Served;
    int64_t Announced;  // 0: no size announced
    bool Success;
};

TEST_F(UpdateClientTest, TheDownloadCountsByTheAnnouncedSizeOrMoreThanTwoMebibytes) {
    // 2,097,152 is exactly 2 * 1024 * 1024 and fails, one byte more passes. With an announced size
    // that limit no longer counts: 100,000 of 100,000 bytes pass though far below it, and 99,999
    // fail for one missing byte.
    const SizeCase cases[] = {
        {2097152, 0, false},
        {2097153, 0, true},
        {99999, 100000, false},
        {100000, 100000, true},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "served " << c.Served << ", announced " << c.Announced);
        // The cases share one fixture, so boxes and launches of the case before would spoil the
        // counts of exactly 1 below.
        Dialogs.Boxes.clear();
        Launches.clear();
        // An answer without "ok" reads as false and stops the test, so no case runs against the
        // settings of the one before.
        ASSERT_TRUE(
            Control({{"op", "update"}, {"needed", true}, {"size", c.Served}, {"announced", c.Announced}})
                .value("ok", false));
        EXPECT_TRUE(Execute());
        EXPECT_TRUE(TUpdateClient::Instance().UpdateNeeded());
        EXPECT_EQ(UpdateForm()->windowTitle(), QStringLiteral("Varnok  업데이트"));
        EXPECT_EQ(UpdateForm()->Success(), c.Success);
        EXPECT_EQ(UpdateForm()->RunButton()->isEnabled(), c.Success);
        // The file keeps the served bytes after a failed download too; what a failure prevents is
        // the launch. The third case also puts a smaller file in place of the 2,097,153 bytes of
        // the second.
        EXPECT_EQ(QFileInfo(QString::fromStdString(InstallerPath())).size(), c.Served);
        if (c.Success) {
            EXPECT_TRUE(Dialogs.Boxes.empty());
            ASSERT_EQ(Launches.size(), 1u);
            EXPECT_EQ(Launches[0].File, InstallerPath());
            EXPECT_EQ(Launches[0].Args.join(' ').toStdString(), kInstallerSwitches);
            // The working folder is passed without its trailing slash, hence the one added for the
            // comparison.
            EXPECT_EQ(Launches[0].WorkDir + "/", Base.File("_update_/"));
            EXPECT_EQ(UpdateForm()->result(), QDialog::Accepted);
        } else {
            ASSERT_EQ(Dialogs.Boxes.size(), 1u);
            EXPECT_EQ(Dialogs.Boxes[0].Msg, kUpdateFailedBoxText);
            EXPECT_EQ(Dialogs.Boxes[0].Caption, "알림");
            EXPECT_TRUE(Launches.empty());
            EXPECT_EQ(UpdateForm()->result(), QDialog::Rejected);
        }
    }
}

TEST_F(UpdateClientTest, AnOlderInstallerOfTheSameNameIsReplaced) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Base.File("_update_"))));
    {
        QFile old(QString::fromStdString(InstallerPath()));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old file is larger than the new one on purpose: writing 3,000 bytes over it without
        // truncating would leave 5,000,000. The block closes the file before the download starts.
        old.write(QByteArray(5000000, 'x'));
    }
    ASSERT_TRUE(Control({{"op", "update"}, {"needed", true}, {"size", 3000}}).value("ok", false));
    EXPECT_TRUE(Execute());
    EXPECT_TRUE(UpdateForm()->Success());
    EXPECT_EQ(QFileInfo(QString::fromStdString(InstallerPath())).size(), 3000);
}

// A transfer that breaks off mid-body used to leave the window waiting for an event that never came.
TEST_F(UpdateClientTest, ADownloadCutShortIsAFailedDownload) {
    ASSERT_TRUE(
        Control({{"op", "update"}, {"needed", true}, {"size", 500000}, {"cut", 1000}}).value("ok", false));
    // That Execute() returns at all is part of the check, as nobody closes the window here.
    EXPECT_TRUE(Execute());
    EXPECT_FALSE(UpdateForm()->Success());
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Msg, kUpdateFailedBoxText);
    EXPECT_TRUE(Launches.empty());
    EXPECT_EQ(UpdateForm()->result(), QDialog::Rejected);
}

TEST_F(UpdateClientTest, CancelDuringTheDownloadStartsNoInstaller) {
    ASSERT_TRUE(Control({{"op", "update"}, {"needed", true}, {"size", 3000}}).value("ok", false));
    // Without this delay 3,000 bytes could arrive between two polls and the download would be over
    // before the click.
    ASSERT_TRUE(Control({{"op", "delay"}, {"path", "/Varnok/update/VarnokSetup.exe"}, {"ms", 3000}})
                    .value("ok", false));
    QTimer poll;
    poll.setInterval(20);
    // Execute() blocks until the window is done, so the click has to come from a timer that fires
    // in the event loop running inside it. The timer stops first, so the button is clicked once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (UpdateForm()->Downloading()) {
            poll.stop();
            UpdateForm()->CancelButton()->click();
        }
    });
    poll.start();
    EXPECT_TRUE(Execute());
    EXPECT_TRUE(TUpdateClient::Instance().UpdateNeeded());
    EXPECT_FALSE(UpdateForm()->Success());
    EXPECT_TRUE(Launches.empty());
    // A cancel is the user's own choice and gets no failure box, unlike a download cut short.
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(UpdateForm()->result(), QDialog::Rejected);
}

TEST_F(UpdateClientTest, AServiceErrorOrAnAnswerTooLateIsAFailedCheck) {
    // Both the time-out and the later delay go through ScaledMs(), so on a slow machine the answer
    // still comes well after the client has given up (300 against 2,000).
    TUpdateClient::Instance().SetTimeoutMs(testkit::ScaledMs(300));
    ASSERT_TRUE(
        Control({{"op", "status"}, {"path", "/_Varnok/UpdateHttpService.CheckUpdate2"}, {"code", 500}})
            .value("ok", false));
    EXPECT_FALSE(Execute());
    // The forced 500 is taken back before the delay is set, so the second failure comes from the
    // late answer.
    ASSERT_TRUE(Control({{"op", "status"}, {"path", "/_Varnok/UpdateHttpService.CheckUpdate2"}, {"code", 0}})
                    .value("ok", false));
    ASSERT_TRUE(Control({{"op", "delay"},
                         {"path", "/_Varnok/UpdateHttpService.CheckUpdate2"},
                         {"ms", testkit::ScaledMs(2000)}})
                    .value("ok", false));
    EXPECT_FALSE(Execute());
    // Execute() reports a failed check by its return value alone; the box for it belongs to the
    // start-up sequence.
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(UpdateClientTest, AServiceThatIsNotThereFailsTheCheckWithALogLine) {
    Server.Stop();
    // The call is spelled out because the helper would use the stopped server's port; this one has
    // no listener.
    EXPECT_FALSE(TUpdateClient::Instance().Execute("127.0.0.1", testkit::FreeTcpPort(), kUpdateModelRootName,
                                                   kProjectTitle, kClientName, kClientVersion,
                                                   kUpdateServiceContract));
    EXPECT_EQ(Log.CountPrefix(">CheckHttpClient|Exception|"), 1);
}

// An update answer naming an address that is not on the web (a local file that never ends, data
// inline, a resource) is a failed update check: nothing is fetched or written, the log says why.
TEST_F(UpdateClientTest, ADownloadAddressOtherThanHttpOrHttpsFailsTheCheck) {
    const char* cases[] = {
        "file:///dev/zero",
        "FILE:///etc/passwd",
        "data:application/octet-stream;base64,TVo=",
        "qrc:/VarnokSetup.exe",
        "ftp://127.0.0.1/VarnokSetup.exe",
        "http:///VarnokSetup.exe",
        "/Varnok/update/VarnokSetup.exe",
        "",
    };
    for (const char* url : cases) {
        SCOPED_TRACE(url);
        // The last address is empty, so its expected text is the beginning of every earlier case's
        // line; without clearing, the count would not be 1.
        Log.Clear();
        // An update is needed and has a size, so the address is the one thing that can fail the
        // check.
        ASSERT_TRUE(
            Control({{"op", "update"}, {"needed", true}, {"size", 3000}, {"url", url}}).value("ok", false));
        EXPECT_FALSE(Execute());
        EXPECT_EQ(Log.Count(std::string("TUpdateClient.Execute|Exception|CheckUpdate2: not an http or https "
                                        "address: ") +
                            url),
                  1)
            << testing::PrintToString(Log.Lines());
        EXPECT_FALSE(UpdateForm()->isVisible());
        EXPECT_FALSE(UpdateForm()->Downloading());
        EXPECT_TRUE(Launches.empty());
        EXPECT_TRUE(Dialogs.Boxes.empty());
        // The folder is missing from the fresh base, so its absence shows that the address is
        // refused before anything is prepared on disk.
        EXPECT_FALSE(QDir(QString::fromStdString(Base.File("_update_"))).exists());
    }
}

TEST(UpdateDownloadAddress, OnlyHttpAndHttpsWithAHost) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8080/Varnok/update/VarnokSetup.exe", true},
        {"https://update.varnok.example/VarnokSetup.exe?v=2", true},
        {"HTTP://127.0.0.1/VarnokSetup.exe", true},
        {"file:///dev/zero", false},
        {"file://localhost/dev/zero", false},
        {"data:text/plain,x", false},
        {"qrc:/x.exe", false},
        {"ftp://127.0.0.1/x.exe", false},
        {"http:///x.exe", false},
        {"http:x.exe", false},
        {"VarnokSetup.exe", false},
        {"", false},
        {"http://127.0.0.1:99999999/x.exe", false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(IsWebDownloadUrl(url), ok) << url;
}

// The name is the last segment of the path, percent-decoded, without query or fragment, so the
// slashes in "y=/../b" do not count. A decoded name holding a slash, backslash or line break is
// refused whole: "..%2F..%2Fevil.sh" gives the default name, not "evil.sh".
TEST(UpdateInstallerName, ComesFromTheAddressButNeverLeavesTheFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h:1/Varnok/update/VarnokSetup.exe", "VarnokSetup.exe"},
        {"http://h:1/a/Setup_1.2.exe?x=1&y=/../b#frag", "Setup_1.2.exe"},
        {"http://h:1/a/%EC%84%A4%EC%B9%98.exe", "설치.exe"},
        {"http://h:1/a/", kDefaultInstallerName},
        {"http://h:1/a/..", kDefaultInstallerName},
        {"http://h:1/a/.", kDefaultInstallerName},
        {"http://h:1/a/..%2F..%2Fevil.sh", kDefaultInstallerName},
        {"http://h:1/a/%2Fetc%2Fpasswd", kDefaultInstallerName},
        {"http://h:1/a/x%5C..%5Cy.exe", kDefaultInstallerName},
        {"http://h:1/a/bad%0Aname.exe", kDefaultInstallerName},
        {"", kDefaultInstallerName},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(SafeInstallerFileName(url), name) << url;
}

TEST(UpdateInstallerName, AFileThatCannotBeDeletedGetsANumberedName) {
    testkit::TempBaseDir base;
    const QString folder = QString::fromStdString(base.File("_update_/"));
    // A folder of that name cannot be deleted as a file.
    ASSERT_TRUE(QDir().mkpath(folder + "Setup.exe"));
    // With two names blocked, the result must be Setup_2.exe, which shows that the counter goes on
    // past its first try. Other.exe is free and keeps its name without a number.
    ASSERT_TRUE(QDir().mkpath(folder + "Setup_1.exe"));
    EXPECT_EQ(FreeInstallerPath(folder.toStdString(), "Setup.exe"), base.File("_update_/Setup_2.exe"));
    EXPECT_EQ(FreeInstallerPath(folder.toStdString(), "Other.exe"), base.File("_update_/Other.exe"));
}

}  // namespace
