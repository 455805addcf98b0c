// The messenger's part of the settings file: per-channel flags and the windows' positions.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kit/Kit.h"
#include "messenger/MessengerCore.h"

using namespace varnok;

TEST(MessengerSettings, FlagsPerChannel) {
    TMessengerSettings settings;
    // Before Init: every flag off, nothing stored.
    EXPECT_FALSE(settings.IsAutoPopupEnabled("c1", "e1"));
    EXPECT_FALSE(settings.IsSoundAlarmEnabled("c1", "e1"));
    settings.SetAutoPopupEnabled("c1", "e1", true);
    EXPECT_EQ(settings.FormsJO(), nullptr);
    settings.SaveSettings();

    TJson file = {{"Messenger", {{"AutoPopup", {{"c1||", false}}}, {"SoundAlarms", 5}}}};
    int saves = 0;
    settings.Init([&] { return &file["Messenger"]; }, [&] { ++saves; });
    // The three objects exist; a damaged one is started afresh, a stored flag is kept.
    EXPECT_TRUE(file["Messenger"]["Forms"].is_object());
    EXPECT_TRUE(file["Messenger"]["SoundAlarms"].is_object());
    EXPECT_EQ(settings.FormsJO(), &file["Messenger"]["Forms"]);
    EXPECT_FALSE(settings.IsAutoPopupEnabled("c1", ""));

    // Never toggled: on.
    EXPECT_TRUE(settings.IsAutoPopupEnabled("c1", "e1"));
    EXPECT_TRUE(settings.IsSoundAlarmEnabled("c1", "e1"));
    settings.SetAutoPopupEnabled("c1", "e1", false);
    settings.SetSoundAlarmEnabled("", "e2", false);
    EXPECT_FALSE(settings.IsAutoPopupEnabled("c1", "e1"));
    EXPECT_TRUE(settings.IsSoundAlarmEnabled("c1", "e1")) << "the flags are apart";
    EXPECT_FALSE(settings.IsSoundAlarmEnabled("", "e2"));
    EXPECT_EQ(file["Messenger"]["AutoPopup"], (TJson{{"c1||", false}, {"c1|e1|", false}}));
    EXPECT_EQ(file["Messenger"]["SoundAlarms"], (TJson{{"|e2|", false}}));
    EXPECT_EQ(TMessengerSettings::GetAlarmKey("c1", "e1"), "c1|e1|");

    // Setting does not write the file; saving does, and a failing save goes no further.
    EXPECT_EQ(saves, 0);
    settings.SaveSettings();
    EXPECT_EQ(saves, 1);
    testkit::LogCapture log;
    settings.Init([&] { return &file["Messenger"]; }, [] { throw std::runtime_error("disk full"); });
    settings.SaveSettings();
    EXPECT_TRUE(log.Has(">TMessengerSettings.SaveSettings|Exception=disk full"))
        << testing::PrintToString(log.Lines());
}
