#pragma once
// The two helper threads of the Kiwoom control host that work on the broker's own windows: the login
// filler, which types the user's id and passwords into the broker's login window, and the update
// watcher, which ends the program when the broker's version-update dialog asks for it. They touch only
// the windows, through IBrokerWindows; time and sleeps come from a clock that tests replace.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "windows/BrokerWindows.h"

namespace varnok::kiwoom {

// Time of the helper threads. Sleep returns false when the thread was asked to stop meanwhile.
class IKHThreadClock {
  public:
    virtual ~IKHThreadClock() = default;
    virtual int64_t NowMs() = 0;
    virtual bool Sleep(int AMs, const std::atomic<bool>& AStop) = 0;
};
// The real one: the steady clock, sleeps cut short by a stop request.
std::shared_ptr<IKHThreadClock> RealThreadClock();

inline constexpr const char* kKHLoginCaption = "Open API Login";
inline constexpr const char* kKHUpdateCaption = "opstarter";
inline constexpr const char* kKHUpdateClass = "#32770";
// The update dialog's text, line by line joined by line feeds (the second line ends in a blank).
extern const char* const kKHUpdateText;

struct TKHAutoFillParams {
    std::string UserId, UserPwd, CertPwd;
    bool AutoLogin = false;
    bool ForceRealServer = false;
};

// Fills the login window once, then ends; AOnEnd runs on the thread as its last step.
class TKHAutoFillThread {
  public:
    TKHAutoFillThread(std::shared_ptr<platform::IBrokerWindows> AWindows,
                      std::shared_ptr<IKHThreadClock> AClock, TKHAutoFillParams AParams,
                      std::function<void()> AOnEnd);
    ~TKHAutoFillThread();  // asks it to stop and waits for it
    void Terminate() { FStop = true; }
    bool Finished() const { return FFinished; }

  private:
    void Execute();

    std::shared_ptr<platform::IBrokerWindows> FWindows;
    std::shared_ptr<IKHThreadClock> FClock;
    TKHAutoFillParams FParams;
    std::function<void()> FOnEnd;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};

// Looks for the update dialog once a second until stopped; when it appears, AOnUpdate runs (on the
// thread) and the watcher ends.
class TKHCheckUpdateThread {
  public:
    TKHCheckUpdateThread(std::shared_ptr<platform::IBrokerWindows> AWindows,
                         std::shared_ptr<IKHThreadClock> AClock, std::function<void()> AOnUpdate);
    ~TKHCheckUpdateThread();  // asks it to stop and waits for its current pass
    void Terminate() { FStop = true; }

  private:
    std::shared_ptr<platform::IBrokerWindows> FWindows;
    std::shared_ptr<IKHThreadClock> FClock;
    std::function<void()> FOnUpdate;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// The update dialog with its exact text is on the desktop (logs "OpenApi 업데이트" when it is).
bool CheckOpenApiUpdate(platform::IBrokerWindows& AWindows);

}  // namespace varnok::kiwoom
