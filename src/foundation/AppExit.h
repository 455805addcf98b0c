#pragma once
// Ending the program. The sessions decide when the program ends (the server's kick-out, a lasting
// loss of the data server, midnight, a change of date); how it ends belongs to the application, and
// tests put a recorder in its place.

#include "foundation/InstalledHook.h"

namespace varnok {

class IAppExit {
  public:
    virtual ~IAppExit() = default;
    // Asks the application to end; returns at once, the main loop ends afterwards.
    virtual void Terminate() = 0;
};

// The default: ends the main loop of the QCoreApplication.
class TQuitApplication final : public IAppExit {
  public:
    static constexpr char kHookName[] = "app exit";
    void Terminate() override;
};
using TAppExitHook = THook<IAppExit, TQuitApplication>;

// The installed service, or the default one, which ends the main loop of the QCoreApplication
// (queued, so it also works from inside a handler before the loop runs). Main thread only.
IAppExit& AppExit();
// Installs the service (null restores the default); the caller keeps it alive while installed.
void SetAppExit(IAppExit* AAppExit);

// Whether the program's end has begun in this context: its windows have left the screen and go with
// it. What a window does so as to be shown again (a page emptied for the next stock, a page kept for
// the next window) is not done any more: none is shown again. The application's end routine sets it; a
// new run in the same process clears it.
bool ProgramEnding();
void SetProgramEnding(bool AEnding = true);

}  // namespace varnok
