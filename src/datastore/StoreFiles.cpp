/*
 * Finds or creates folders, writes text and loads JSON for the stores, leaving the byte-level work
 * to the foundation helpers.
 */
#include "datastore/StoreFiles.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "foundation/FileReplace.h"
#include "foundation/MyDebug.h"

namespace varnok {

namespace fs = std::filesystem;

bool EnsureFolderOf(const std::string& AFileName) {
    const fs::path folder = fs::path(AFileName).parent_path();
    // A bare name such as "a.json" has no parent path, so nothing needs creating.
    if (folder.empty()) return true;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    // Asks the disk again, because create_directories also returns false when the folder already
    // exists.
    return fs::is_directory(folder, ec);
}

void WriteTextFile(const std::string& AFileName, const std::string& AText) {
    ReplaceFileWhole(AFileName, AText);
}

void LoadJsonFile(const std::string& AFileName, const std::string& AOperation, bool& ABusy,
                  const std::function<void(const TJson&)>& ALoad) {
    std::error_code ec;
    if (!fs::exists(AFileName, ec)) return;
    ABusy = true;
    try {
        ALoad(ParseJson(ReadWholeFile(AFileName)));
    } catch (const std::exception& e) {
        MyDebug().DebugOutput("%s|%s", {AOperation, e.what()}, false, true, "Exception");
    }
    // Placed after the handler, so a logged failure clears the flag too.
    ABusy = false;
}

}  // namespace varnok
