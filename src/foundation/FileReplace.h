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

// What the temporary file's name adds to the name of the file it replaces, before six letters or
// digits of its own ("varnok.settings.json.varnok-save-Ab12Cd"): a mark that no other program's files
// carry, so that only a writer's own leftovers are ever taken for leftovers.
inline constexpr char kReplaceTempMark[] = ".varnok-save-";

// Replaces AFileName with AText as described above; raises EFileReplace with the reason (and leaves
// the old file as it was) when any step fails. The folder must exist. The new file keeps the rights of
// the one it replaces, and its owner can always read and write it. The first replacement in a folder
// removes that folder's leftovers first (RemoveReplaceLeftovers).
void ReplaceFileWhole(const std::string& AFileName, const std::string& AText);

// Removes from AFolder the temporary files of replacements whose writer stopped before the rename (a
// kill, a power loss): the regular files named as ReplaceFileWhole names them, and no other. A
// temporary file is held locked while it is written, so one that a running writer (of this start or of
// another one) still writes is kept. Gives how many it removed; each goes to the log.
int RemoveReplaceLeftovers(const std::string& AFolder);

// Called after the temporary file is written and flushed, before it is renamed over the file: the
// place where a kill would leave both. Tests install one that stops the writer there (by raising).
using TFileReplaceStep = std::function<void(const std::string& ATempFile, const std::string& AFileName)>;
struct TNoFileReplaceStep {
    static constexpr char kHookName[] = "file replace step";
    void operator()(const std::string&, const std::string&) const {}
};
using TFileReplaceStepHook = THook<TFileReplaceStep, TNoFileReplaceStep>;

}  // namespace varnok
