#include "foundation/CustomItems.h"

#include <filesystem>
#include <sstream>

#include "foundation/FileReplace.h"
#include "foundation/MyDebug.h"

namespace varnok::custom_items {

namespace fs = std::filesystem;

namespace {
void LogBoth(const std::string& AFormat, std::initializer_list<TVarRec> AArgs) {
    MyDebug().DebugOutput(AFormat, AArgs, false, true, {"", "Exception"});
}
}  // namespace

bool LoadArrayFile(const std::string& AFileName, TJson& AResult) {
    std::error_code ec;
    if (!fs::is_regular_file(AFileName, ec)) return false;
    std::string text;
    try {
        text = ReadWholeFile(AFileName);
    } catch (const std::runtime_error&) {
        return false;
    }
    // The parser skips a UTF-8 byte-order mark; a file without one is UTF-8 as well.
    TJson parsed = TryParseJson(text);
    if (parsed.is_discarded() || !parsed.is_array()) return false;
    AResult = std::move(parsed);
    return true;
}

bool SaveArrayFile(const std::string& AFileName, const TJson& AJA, bool ACompact,
                   const std::string& AClassName) {
    try {
        const fs::path file(AFileName);
        const fs::path folder = file.parent_path();
        std::error_code ec;
        if (!folder.empty() && !fs::is_directory(folder, ec)) {
            fs::create_directories(folder, ec);
            if (!fs::is_directory(folder))
                throw std::runtime_error("cannot create the folder " + folder.string());
        }
        const std::string text = ACompact ? JsonToText(AJA) : JsonToPrettyText(AJA);
        if (fs::exists(file, ec)) {
            // The backup is the file as it was: a second name for it, since the new text goes in under a
            // new file of its own; a copy where the folder takes no second name.
            const std::string backup = fs::path(file).replace_extension(".backup").string();
            try {
                fs::remove(backup);
                fs::create_hard_link(file, backup, ec);
                if (ec) fs::copy_file(file, backup, fs::copy_options::overwrite_existing);
            } catch (const std::exception& e) {
                LogBoth("[%s] Save|백업실패|백업파일명=%s|Exception=%s ", {AClassName, backup, e.what()});
            }
        }
        // Whole or not at all: a kill or a full disk while it writes leaves the list's file as it was.
        ReplaceFileWhole(AFileName, text);
        return true;
    } catch (const std::exception& e) {
        LogSaveException(AClassName, e.what());
    }
    return false;
}

void LogSaveException(const std::string& AClassName, const std::string& AMessage) {
    LogBoth("[%s] Save|Exception=%s ", {AClassName, AMessage});
}

void LogStoreException(const std::string& AClassName, const std::string& AOperation,
                       const std::string& AMessage) {
    LogBoth("[%s] %s|Exception=%s", {AClassName, AOperation, AMessage});
}

}  // namespace varnok::custom_items
