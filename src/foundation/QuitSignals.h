#pragma once
// SIGINT and SIGTERM handed to the main loop: while an object lives, each of the two signals calls
// its handler on the main thread (through a pipe that the signal handler writes and a notifier reads).
// The signal handlers reset themselves, so that a second signal ends a run that hangs while closing.
// One object at a time; main thread only.

#include <functional>
#include <memory>

namespace varnok {

class TQuitSignals {
  public:
    explicit TQuitSignals(std::function<void(int ASignal)> AOnSignal);
    ~TQuitSignals();
    TQuitSignals(const TQuitSignals&) = delete;
    TQuitSignals& operator=(const TQuitSignals&) = delete;

  private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

}  // namespace varnok
