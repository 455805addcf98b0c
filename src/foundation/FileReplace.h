#pragma once
// Files the program writes are replaced whole: the new text goes to a temporary file in the same
// folder, is flushed to the disk and then renamed over the old file, so that a full disk, a kill or a
// power loss leaves either the old file or the new one, never a cut one.

#include <functional>
#include <stdexcept>
#include <string>

#include "foundation/InstalledHook.h"

namespace varnok {

class EFileReplace : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Replaces AFileName with AText as described above; raises EFileReplace with the reason (and leaves
// the old file as it was) when any step fails. The folder must exist.
void ReplaceFileWhole(const std::string& AFileName, const std::string& AText);

// Called after the temporary file is written and flushed, before it is renamed over the file: the
// place where a kill would leave both. Tests install one that stops the writer there (by raising).
using TFileReplaceStep = std::function<void(const std::string& ATempFile, const std::string& AFileName)>;
struct TNoFileReplaceStep {
    static constexpr char kHookName[] = "file replace step";
    void operator()(const std::string&, const std::string&) const {}
};
using TFileReplaceStepHook = THook<TFileReplaceStep, TNoFileReplaceStep>;

}  // namespace varnok
