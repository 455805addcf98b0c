#pragma once
// The one end of the program with windows. Whatever asks for it (the main bar's close, Ctrl+C or
// SIGTERM, the sessions' terminate: the data server gone for good, a kick-out, midnight, a change of
// date, a broker's update), the end takes one road: every window of the program leaves the screen at
// once, then the open window set is written as the bar's close writes it, the broker sessions let go of
// their libraries while the loop still runs, and the main loop ends; the main bar's destruction then
// closes the windows and ends the sessions out of sight, and the settings are written once, as they end.
//
// A window taken off the screen stays open and shown for the program: it keeps its place, its state
// and what it saves as it closes, it only paints no more. A window that would show during the end
// shows off the screen too.

#include <string>

#include "foundation/AppExit.h"

namespace varnok {

// Ends the program for AWhy (a few words for the log). The windows have left the screen when this
// returns, and the window system has been told; the saving and the loop's end follow once the loop
// takes them (never inside the caller's handler, which may belong to a session the end frees). From
// its start ProgramEnding() (foundation/AppExit.h) holds; a second call while the end runs does
// nothing. Main thread only.
void EndProgram(const std::string& AWhy);

// The end of a run whose main loop ended by other means: the windows leave the screen before the
// caller tears them down (nothing is saved or ended here; the loop has already gone). Nothing when the
// end has begun.
void EndProgramAfterItsLoop(const std::string& AWhy);

// A run that begins in a process whose earlier run ended (a test's second run): its windows show again.
void ForgetEarlierEnd();

// Takes every top-level window that shows off the screen, keeping it open and shown for the program,
// and sends the window system what it was told at once.
void TakeWindowsOffScreen();

}  // namespace varnok
