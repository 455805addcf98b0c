#pragma once
// What every fuzz target shares: a Qt application for the session objects, a fixed clock, a temporary
// base folder (the targets open no connection), stand-ins of the message boxes and of the program's
// end, and the check that stops a run when a target's promise does not hold.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The two entry points of libFuzzer; the replay main calls them the same way.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize);

namespace varnok::fuzz {

// Sets the process up once: the application object, the clock standing at a fixed market-day moment,
// the base folder, the stand-ins; then ACreate makes the process-wide objects the target feeds, so that
// they are freed, with the application object, before the process ends.
void Setup(const std::function<void()>& ACreate);
// Frees what Setup made, as the program does at its end (the replay main's last step).
void Finish();
// Runs the events the input queued, without waiting.
void ProcessEvents();
// Ends the run with AWhat when ACondition does not hold: the fuzzer keeps the input.
void Require(bool ACondition, const std::string& AWhat);
inline std::string Text(const uint8_t* AData, size_t ASize) {
    return std::string(reinterpret_cast<const char*>(AData), ASize);
}
// The temporary base folder, with a trailing "/".
const std::string& BaseFolder();

}  // namespace varnok::fuzz
