#pragma once
// Plays wave files: the condition-search alarm and the messenger's new-message sound. A request made
// while another sound is still playing is dropped; a missing file or sound device gives silence.

#include <functional>
#include <memory>
#include <string>

namespace varnok {

// What plays one sound; the manager asks it whether a sound is still playing.
class IWavePlayer {
  public:
    virtual ~IWavePlayer() = default;
    // Starts the file; false when it cannot be played (the player logs why).
    virtual bool Start(const std::string& AFilePath) = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Stop() = 0;
};

// The sound device's player. AHasOutput tells whether the machine has a sound output now (by default
// the media devices' word). A machine without one is said once in the log, not once per request:
// alarms come several a second at the market's opening.
std::unique_ptr<IWavePlayer> MakeDevicePlayer(std::function<bool()> AHasOutput = nullptr);

class TPlaySoundMan {
  public:
    // Without a player the sound device's player is used.
    explicit TPlaySoundMan(std::unique_ptr<IWavePlayer> APlayer = nullptr);
    ~TPlaySoundMan();

    // AIsAync: return at once; otherwise return when the sound has ended. AClearPrevSound: stop the
    // sound that is playing first; otherwise a request made while one plays is dropped. Never raises.
    void PlayWave(const std::string& AFileName, bool AIsAync, bool AClearPrevSound);
    bool IsPlaying() const;

  private:
    std::unique_ptr<IWavePlayer> FPlayer;
};

// The process-wide sound manager (main thread).
TPlaySoundMan& PlaySoundMan();

// Makes the settings store's sound requests (MySettings().PlaySound) play through PlaySoundMan.
// The start-up of the windowed program calls it once.
void InstallSettingsSoundPlayer();

}  // namespace varnok
