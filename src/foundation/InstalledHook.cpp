/*
 * Keeps one mutex-guarded list of names for the whole process, filled as hook slots are destroyed
 * and emptied by whoever takes it.
 */
#include "foundation/InstalledHook.h"

namespace varnok {

namespace {

std::mutex gLeftLock;
std::vector<std::string> gLeft;

}  // namespace

void NoteHookLeftInstalled(const char* AName) {
    std::lock_guard<std::mutex> g(gLeftLock);
    gLeft.emplace_back(AName);
}

std::vector<std::string> TakeHooksLeftInstalled() {
    std::lock_guard<std::mutex> g(gLeftLock);
    // Reads and empties under one lock, so no name noted meanwhile is lost or returned twice.
    return std::exchange(gLeft, {});
}

}  // namespace varnok
