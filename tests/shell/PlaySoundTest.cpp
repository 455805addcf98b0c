/*
 * Checks how requests to play a wave file pass through the sound manager to a player. SilentWave
 * builds the files in memory and each case writes them to its own temporary directory, so no sound
 * files have to be supplied. The busy rule is tested with a fake player that plays until the test
 * or the manager ends it, which keeps timing out of it. The settings case replaces the player hook
 * and looks at the paths alone. The device cases hold with or without sound hardware, as they
 * check that nothing throws and that the manager becomes idle again.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "shell/PlaySound.h"

using namespace varnok;

namespace {

// Plays for as long as the test says.
class FakePlayer final : public IWavePlayer {
  public:
    // Accepts every file, even while playing, so a dropped request can only be the manager's
    // decision and shows as a path absent from Started.
    bool Start(const std::string& AFilePath) override {
        Started.push_back(AFilePath);
        Playing = true;
        return true;
    }
    bool IsPlaying() const override { return Playing; }
    void Stop() override {
        ++Stops;
        Playing = false;
    }
    std::vector<std::string> Started;
    bool Playing = false;
    int Stops = 0;
};

// A short silent PCM wave file.
std::string SilentWave(int AMs) {
    // Multiplied before dividing to keep whole samples: 50 ms gives 8000 * 50 / 1000 = 400
    // samples, 800 bytes at two bytes each.
    const uint32_t rate = 8000, samples = rate * static_cast<uint32_t>(AMs) / 1000;
    std::string w = "RIFF";
    // RIFF numbers are little-endian, so the lowest byte goes first whatever the machine's own
    // order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        for (int i = 0; i < 2; ++i) w.push_back(static_cast<char>(v >> (8 * i)));
    };
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data chunk's header, then the samples. 50 ms gives 836.
    u32(36 + samples * 2);
    w += "WAVEfmt ";
    // Length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes. A field added or
    // resized must change this and the 36 above.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    w += "data";
    u32(samples * 2);
    w.append(samples * 2, '\0');
    return w;
}

}  // namespace

TEST(PlaySoundMan, DropsRequestsWhileASoundPlays) {
    testkit::TempBaseDir base;
    testkit::WriteFile(base.File("a.wav"), SilentWave(50));
    testkit::WriteFile(base.File("b.wav"), SilentWave(50));
    auto player = std::make_unique<FakePlayer>();
    // Taken before the move, as the manager then owns the player; the reference is good only while
    // the manager lives.
    FakePlayer& fake = *player;
    TPlaySoundMan man(std::move(player));

    man.PlayWave(base.File("missing.wav"), true, false);
    EXPECT_TRUE(fake.Started.empty()) << "a missing file does nothing";

    man.PlayWave(base.File("a.wav"), true, false);
    man.PlayWave(base.File("b.wav"), true, false);
    EXPECT_EQ(fake.Started, std::vector<std::string>{base.File("a.wav")}) << "the second is dropped";

    fake.Playing = false;  // the first has ended
    // Two starts in all also show that the earlier request for this file was dropped and not
    // queued, which would have made three.
    man.PlayWave(base.File("b.wav"), true, false);
    EXPECT_EQ(fake.Started.size(), 2u);

    man.PlayWave(base.File("a.wav"), true, true);  // clearing the previous sound plays at once
    EXPECT_EQ(fake.Stops, 1);
    EXPECT_EQ(fake.Started.size(), 3u);
}

TEST(PlaySoundMan, SettingsSoundsGoThroughTheManager) {
    testkit::TempBaseDir base;
    testkit::WriteFile(base.File("res/ruri.wav"), SilentWave(50));
    std::vector<std::string> played;
    {
        TInstallScope<TSoundPlayerHook> player([&](const std::string& APath) { played.push_back(APath); });
        TMySettings settings;
        settings.PlaySound("none.wav");
        // Both sounds are asked for, but "none.wav" has no file under res, so only the second path
        // reaches the hook.
        settings.PlaySoundKWFilterStockSoundAlarm();
    }
    EXPECT_EQ(played, std::vector<std::string>{base.File("res/ruri.wav")});
}

// The real device: a machine without sound gives silence and a log line, never a failure.
TEST(PlaySoundMan, RealPlayerNeverFails) {
    testkit::TempBaseDir base;
    testkit::WriteFile(base.File("s.wav"), SilentWave(100));
    testkit::WriteFile(base.File("broken.wav"), "not a wave");
    TPlaySoundMan man;
    EXPECT_NO_THROW(man.PlayWave(base.File("broken.wav"), true, false));
    testkit::ProcessEventsUntil([&] { return !man.IsPlaying(); }, 3000);
    EXPECT_FALSE(man.IsPlaying()) << "an unplayable file does not keep the manager busy";
    EXPECT_NO_THROW(man.PlayWave(base.File("s.wav"), false, true));
    // Nothing is expected of the result: this gives the 100 ms sound time to end before the
    // manager and the directory go.
    testkit::ProcessEventsUntil([&] { return !man.IsPlaying(); }, 3000);
}

// A machine without sound hears every alarm as silence; the log says so once, not once per alarm (the
// market's opening brings several a second).
TEST(PlaySoundMan, AMachineWithoutSoundSaysSoOnce) {
    testkit::TempBaseDir base;
    testkit::WriteFile(base.File("a.wav"), SilentWave(50));
    testkit::WriteFile(base.File("b.wav"), SilentWave(50));
    int asked = 0;
    TPlaySoundMan man(MakeDevicePlayer([&] {
        ++asked;
        return false;
    }));
    testkit::LogCapture log;
    for (int i = 0; i < 5; ++i) {
        man.PlayWave(base.File("a.wav"), true, false);
        man.PlayWave(base.File("b.wav"), false, false);
    }
    // Five rounds of two requests. Half of them do not clear the previous sound, so a manager left
    // busy by a failed start would have dropped some and asked fewer than ten times.
    EXPECT_EQ(asked, 10) << "each request looks for a device (one may come)";
    EXPECT_EQ(log.Count("no sound device"), 1);
    EXPECT_FALSE(man.IsPlaying());
}
