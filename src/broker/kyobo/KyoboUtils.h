#pragma once
// Stateless helpers of the Kyobo layer: sign symbols, time texts and order kinds as the broker codes
// them.

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "broker/kyobo/KyoboCommon.h"

namespace varnok::platform {
class IBrokerWindows;
}

namespace varnok::kyobo {

// How the login-window filler waits: false when the wait was cut short by a stop request, and the
// filler ends. The default sleeps, waking at once on a stop request.
using TFillerSleep = std::function<bool(std::stop_token, int AMs)>;

struct TUtils {
    TUtils() = delete;

    // The display symbol of a change code: "1"/"A" an arrow up and a blank, "2"/"6" a triangle up,
    // "5"/"8" a triangle down, "4"/"B" an arrow down, anything else nothing.
    static std::string GetChangeGBSymbol(std::string_view AChangeGB);
    // HHMMSS (or HMMSS) as HH:MM:SS; a text of another length comes back as it is.
    static std::string GetDisplayTimeText(std::string_view ATime);
    // "1" sell, "2" buy, "3" modify, "4" cancel, anything else none; the integers alike.
    static TOrderType GetOrderType(std::string_view AText);
    // HHMMSS as a time of day (a fraction of a day); false for any other text or an impossible time.
    static bool TryTimeOfDay(std::string_view AHHMMSS, double& ATime);
    static TOrderType GetOrderType(int AValue);
    static int GetOrderType(TOrderType AOrderType);
    // "+" up, "-" down, anything else none.
    static TValueSignType GetSignType(std::string_view ASignText);
    static TValueSignType GetSignType(double AValue, double AStdValue);

    // Fills the broker program's login window "ProvestK" on a thread of its own and returns at once:
    // after 5 s, up to 21 attempts a second apart, each looking for the window and placing the user
    // id, the password and the certificate password in its first edit and the two windows after it
    // (a second apart), then pressing its first button. The thread gives up silently after the last
    // attempt. AWindows must outlive the thread; dropping the thread asks it to stop and waits for it.
    [[nodiscard]] static std::jthread FillProvestKLoginInfo(platform::IBrokerWindows& AWindows,
                                                            std::string AUserId, std::string AUserPwd,
                                                            std::string ACertPwd, TFillerSleep ASleep = {});
    // The attempts and the waits of the filler.
    static constexpr int kFillerFirstWaitMs = 5000;
    static constexpr int kFillerAttempts = 21;
    static constexpr int kFillerStepMs = 1000;
};

}  // namespace varnok::kyobo
