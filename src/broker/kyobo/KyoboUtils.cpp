/*
 * Turns the broker's short codes and digit texts into display symbols, times, order kinds and
 * signs, and fills the broker program's login window from a worker thread. The converters keep no
 * state: a text they cannot read gives a neutral value, the text itself or false. The filler waits
 * once, then repeats its attempt until the texts are placed, a stop is requested or the attempts
 * run out. Its waits go through one sleep function, whose false result ends the thread.
 */
#include "broker/kyobo/KyoboUtils.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "windows/BrokerWindows.h"

namespace varnok::kyobo {

namespace {

// The mutex and the condition variable are local, so nobody can notify them, and the predicate
// stays false. The wait therefore ends by the timeout or by the stop token, and the last line
// tells the two apart.
bool SleepUnlessStopped(std::stop_token AStop, int AMs) {
    std::mutex lock;
    std::condition_variable_any wake;
    std::unique_lock<std::mutex> guard(lock);
    wake.wait_for(guard, AStop, std::chrono::milliseconds(AMs), [] { return false; });
    return !AStop.stop_requested();
}

// One attempt: true when the three texts were placed (the button is pressed then); false when the
// window or one of its fields is missing, or a stop was asked for.
bool FillOnce(platform::IBrokerWindows& AWindows, const std::array<std::string, 3>& ATexts,
              const TFillerSleep& ASleep, std::stop_token AStop, bool& AStopped) {
    using platform::TWindowHandle;
    const TWindowHandle dialog = AWindows.FindTopLevel("", "ProvestK");
    if (dialog == 0) return false;
    TWindowHandle field = AWindows.FirstChild(dialog, "Edit");
    for (int i = 0; i < 3; ++i) {
        // Fewer than three windows in the row end the attempt; texts already placed stay, and the
        // next attempt starts again from the first field.
        if (field == 0) return false;
        AWindows.SetText(field, ATexts[i]);
        // AStopped tells the caller that this false means "end" and not "try again".
        if (i < 2 && !ASleep(AStop, TUtils::kFillerStepMs)) {
            AStopped = true;
            return false;
        }
        if (i < 2) field = AWindows.NextSibling(field);
    }
    if (const TWindowHandle button = AWindows.FirstChild(dialog, "Button")) AWindows.Click(button);
    return true;
}

}  // namespace

std::jthread TUtils::FillProvestKLoginInfo(platform::IBrokerWindows& AWindows, std::string AUserId,
                                           std::string AUserPwd, std::string ACertPwd, TFillerSleep ASleep) {
    if (!ASleep) ASleep = SleepUnlessStopped;
    return std::jthread(
        [&AWindows,
         texts = std::array<std::string, 3>{std::move(AUserId), std::move(AUserPwd), std::move(ACertPwd)},
         sleep = std::move(ASleep)](std::stop_token AStop) {
            if (!sleep(AStop, kFillerFirstWaitMs)) return;
            for (int attempt = 0; attempt < kFillerAttempts; ++attempt) {
                // With the first wait, the earliest attempt comes 5000 + 1000 = 6000 ms after the
                // start.
                if (!sleep(AStop, kFillerStepMs)) return;
                bool stopped = false;
                if (FillOnce(AWindows, texts, sleep, AStop, stopped) || stopped) return;
            }
        });
}

std::string TUtils::GetChangeGBSymbol(std::string_view AChangeGB) {
    if (AChangeGB == "1" || AChangeGB == "A") return "↑ ";
    if (AChangeGB == "2" || AChangeGB == "6") return "▲";
    if (AChangeGB == "5" || AChangeGB == "8") return "▼";
    if (AChangeGB == "4" || AChangeGB == "B") return "↓";
    return "";
}

std::string TUtils::GetDisplayTimeText(std::string_view ATime) {
    std::string time(ATime);
    // "93015" becomes "093015" and is shown as "09:30:15".
    if (time.size() == 5) time.insert(0, "0");
    if (time.size() != 6) return std::string(ATime);
    return time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
}

TOrderType TUtils::GetOrderType(std::string_view AText) {
    if (AText.size() != 1 || AText[0] < '1' || AText[0] > '4') return TOrderType::otNone;
    return GetOrderType(AText[0] - '0');
}

TOrderType TUtils::GetOrderType(int AValue) {
    if (AValue < 1 || AValue > 4) return TOrderType::otNone;
    // The cast relies on the enum numbering its four kinds 1 to 4, as the range check assumes.
    return static_cast<TOrderType>(AValue);
}

int TUtils::GetOrderType(TOrderType AOrderType) {
    return static_cast<int>(AOrderType);
}

bool TUtils::TryTimeOfDay(std::string_view AHHMMSS, double& ATime) {
    if (AHHMMSS.size() != 6) return false;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const char a = AHHMMSS[static_cast<size_t>(i * 2)], b = AHHMMSS[static_cast<size_t>(i * 2 + 1)];
        if (a < '0' || a > '9' || b < '0' || b > '9') return false;
        parts[i] = (a - '0') * 10 + (b - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    // "120000" gives 43200 / 86400 = 0.5; ATime is left untouched when the answer is false.
    ATime = (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400.0;
    return true;
}

TValueSignType TUtils::GetSignType(std::string_view ASignText) {
    if (ASignText == "+") return TValueSignType::vsUp;
    if (ASignText == "-") return TValueSignType::vsDown;
    return TValueSignType::vsNone;
}

TValueSignType TUtils::GetSignType(double AValue, double AStdValue) {
    if (AValue > AStdValue) return TValueSignType::vsUp;
    if (AValue < AStdValue) return TValueSignType::vsDown;
    return TValueSignType::vsNone;
}

}  // namespace varnok::kyobo
