// The window-less session's own lines: what it writes for the user and the log about the settings it
// starts from.
#include <gtest/gtest.h>

#include <QString>
#include <sstream>
#include <string>

#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "kit/Mosquitto.h"
#include "sessions/HeadlessSession.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

bool IsUtf8(const std::string& AText) {
    return QString::fromUtf8(AText).toUtf8().toStdString() == AText;
}

}  // namespace

// A settings file may hold a value of any size (a user id of megabytes): the start line names it by an
// excerpt, on standard error and in the log alike, and the excerpt is still UTF-8.
TEST(HeadlessSession, TheStartLineShowsSettingsValuesAsBoundedExcerpts) {
    testkit::TempBaseDir base;
    TMySettings& settings = MySettings();
    const std::string oldId = settings.VuzizuUserId(), oldPwd = settings.VuzizuUserPwd();
    const bool oldSave = settings.AutoSaveUserInfo();
    const TJson oldServers = settings.JO().value("Servers", TJson::object());
    std::string id;
    for (int i = 0; i < 200000; ++i) id += "가";
    settings.SetVuzizuUserId(id);
    settings.SetVuzizuUserPwd("pw1234");
    settings.SetAutoSaveUserInfo(true);
    // Nothing listens there: the session stays connecting until it is ended.
    settings.JO()["Servers"]["AccountServer"] = "127.0.0.1:" + std::to_string(testkit::FreeTcpPort());
    settings.JO()["Servers"]["DataServer"] = "127.0.0.1:" + std::to_string(testkit::FreeTcpPort());
    std::ostringstream out, err;
    testkit::LogCapture log;
    {
        THeadlessOptions options;
        options.Out = &out;
        options.Err = &err;
        THeadlessSession session(options);
        ASSERT_TRUE(session.Start());
        session.End(kExitCodeOk, "end of the test");
        EXPECT_TRUE(ProcessEventsUntil([&] { return session.State() == THeadlessState::hsEnded; }, 5000));
    }
    settings.SetVuzizuUserId(oldId);
    settings.SetVuzizuUserPwd(oldPwd);
    settings.SetAutoSaveUserInfo(oldSave);
    settings.JO()["Servers"] = oldServers;

    EXPECT_NE(err.str().find("|user=가가가"), std::string::npos);
    EXPECT_LT(err.str().size(), 4000u);
    EXPECT_TRUE(IsUtf8(err.str()));
    EXPECT_GE(log.Count("|user=가가가"), 1);
    for (const std::string& line : log.Lines()) {
        EXPECT_LT(line.size(), 2000u) << line.substr(0, 200);
        EXPECT_TRUE(IsUtf8(line));
    }
}

// Without windows a notice (the data server out of reach, and when the program ends) is one line on
// standard error and in the log, as a box is.
TEST(HeadlessSession, ANoticeIsOneLineOnStandardErrorAndInTheLog) {
    testkit::LogCapture log;
    std::ostringstream err;
    THeadlessDialogs dialogs(err);
    dialogs.ShowNotice("DataServerLost", "데이터 서버에 연결할 수 없습니다.\r\n12:05:00까지", "알림");
    EXPECT_EQ(err.str(), "varnok: box: 알림|데이터 서버에 연결할 수 없습니다. 12:05:00까지|notice\n");
    EXPECT_EQ(log.Count("MessageDlg|알림|데이터 서버에 연결할 수 없습니다. 12:05:00까지|notice"), 2)
        << testing::PrintToString(log.Lines());
}
