/*
 * Plays one sound at a time through an exchangeable player. TPlaySoundMan decides whether a
 * request is played, dropped or waited for, and asks the player only whether it is busy. The
 * device player keeps that answer in FBusy, set when a sound is requested and cleared by the
 * signals of its QSoundEffect or by Stop.
 */
#include "shell/PlaySound.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <utility>

#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

// Longest usual delay between the end of a sound and the return of a waiting PlayWave.
constexpr int kWaitPollMs = 20;

// Plays through the default audio output with a sound effect per file.
class TSoundEffectPlayer final : public IWavePlayer {
  public:
    explicit TSoundEffectPlayer(std::function<bool()> AHasOutput) : FHasOutput(std::move(AHasOutput)) {}

    bool Start(const std::string& AFilePath) override {
        if (!FHasOutput()) {
            // std::exchange returns the old value: false on the first call, which writes the log
            // line, and true from then on.
            if (!std::exchange(FToldNoDevice, true))
                MyDebug().DebugOutput("TPlaySoundMan|PlayWave|no sound device|file=" + AFilePath, true);
            return false;
        }
        // Replacing the effect destroys the previous one and its connections, so a late signal
        // from an old sound cannot clear FBusy for the new one.
        FEffect = std::make_unique<QSoundEffect>();
        // Set before the source is given, so that an error reported while setSource runs is not
        // overwritten.
        FBusy = true;
        QSoundEffect* effect = FEffect.get();
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [this, effect, AFilePath] {
            if (effect->status() == QSoundEffect::Error) {
                MyDebug().DebugOutput("TPlaySoundMan|PlayWave|cannot play|file=" + AFilePath, true);
                FBusy = false;
            }
        });
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [this, effect] {
            if (!effect->isPlaying()) FBusy = false;
        });
        effect->setSource(QUrl::fromLocalFile(QString::fromStdString(AFilePath)));
        effect->play();
        // True means only that the request was accepted; a file that cannot be decoded is reported
        // later through statusChanged.
        return true;
    }
    bool IsPlaying() const override { return FBusy; }
    void Stop() override {
        if (FEffect) FEffect->stop();
        FBusy = false;
    }

  private:
    std::function<bool()> FHasOutput;
    std::unique_ptr<QSoundEffect> FEffect;
    bool FBusy = false;          // from the request until the sound has ended or failed
    bool FToldNoDevice = false;  // once a run: the log is no place for one line per alarm
};

}  // namespace

std::unique_ptr<IWavePlayer> MakeDevicePlayer(std::function<bool()> AHasOutput) {
    // The default check asks for the outputs at every Start, so a device plugged in later is used.
    if (!AHasOutput) AHasOutput = [] { return !QMediaDevices::audioOutputs().isEmpty(); };
    return std::make_unique<TSoundEffectPlayer>(std::move(AHasOutput));
}

TPlaySoundMan::TPlaySoundMan(std::unique_ptr<IWavePlayer> APlayer)
    : FPlayer(APlayer ? std::move(APlayer) : MakeDevicePlayer()) {}

TPlaySoundMan::~TPlaySoundMan() = default;

bool TPlaySoundMan::IsPlaying() const {
    return FPlayer->IsPlaying();
}

void TPlaySoundMan::PlayWave(const std::string& AFileName, bool AIsAync, bool AClearPrevSound) {
    try {
        std::error_code ec;
        // Comes before Stop, so a missing file does not silence the sound now playing. With the
        // error code, a failed check counts as no file instead of throwing.
        if (!std::filesystem::is_regular_file(AFileName, ec)) return;
        if (AClearPrevSound) FPlayer->Stop();
        if (FPlayer->IsPlaying()) return;
        if (!FPlayer->Start(AFileName) || AIsAync) return;
        // IWavePlayer has no signal for the end of a sound, so the wait polls it. The local loop
        // keeps timers and other events running but holds back user input. PlayWave can be entered
        // again from such an event; that request is dropped unless it asks to clear the previous
        // sound.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!FPlayer->IsPlaying()) loop.quit();
        });
        poll.start(kWaitPollMs);
        // A sound that has already ended needs no loop.
        if (FPlayer->IsPlaying()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    } catch (...) {
        LogCaughtException("TPlaySoundMan.PlayWave");
    }
}

TPlaySoundMan& PlaySoundMan() {
    // Ended with the context, before the application object and its audio back end go.
    return ContextOwned<TPlaySoundMan>();
}

void InstallSettingsSoundPlayer() {
    // Settings sounds return at once and do not interrupt: one requested while another plays is
    // dropped.
    SetPlaySoundHook([](const std::string& AFilePath) { PlaySoundMan().PlayWave(AFilePath, true, false); });
}

}  // namespace varnok
