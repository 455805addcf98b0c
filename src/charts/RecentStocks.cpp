/*
 * Keeps two small files, a list of codes as plain lines and a JSON array, through one shared pair
 * of read and write helpers. The helpers log an exception and turn it into an empty result or
 * false, so the loads and saves built on them need no handling of their own. Add works on the
 * vector in memory only; its result tells the caller whether there is anything new to save.
 */
#include "charts/RecentStocks.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "foundation/Core.h"
#include "foundation/FileReplace.h"
#include "foundation/MyDebug.h"

namespace varnok {

namespace {

// Blanks and control bytes (a damaged file's NULs among them) are not part of a code.
std::string Trim(const std::string& AText) {
    // char may be signed, and then the bytes of a UTF-8 letter are negative; without the cast they
    // would count as blank and be cut off.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t first = 0;
    size_t last = AText.size();
    while (first < last && blank(AText[first])) ++first;
    while (last > first && blank(AText[last - 1])) --last;
    return AText.substr(first, last - first);
}

bool WriteFile(const std::string& AFileName, const std::string& AText) {
    try {
        const std::filesystem::path path(AFileName);
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        // Whole or not at all: a kill while it writes leaves the user's recent stocks as they were.
        ReplaceFileWhole(AFileName, AText);
        return true;
    } catch (const std::exception& e) {
        LogException("WriteFile|" + AFileName, e.what());
        return false;
    }
}

std::optional<std::string> ReadFile(const std::string& AFileName) {
    std::error_code ec;
    // The error_code form does not throw, and a missing file or a folder ends here without a log
    // entry.
    if (!std::filesystem::is_regular_file(AFileName, ec)) return std::nullopt;
    try {
        return ReadWholeFile(AFileName);
    } catch (const std::exception& e) {
        LogException("ReadFile|" + AFileName, e.what());
        return std::nullopt;
    }
}

}  // namespace

namespace recentstocks {

std::vector<std::string> FromText(const std::string& AText) {
    std::vector<std::string> codes;
    size_t pos = 0;
    // The lines A, empty, B give A and B. A text ending in a newline leaves pos equal to its size
    // for one more pass, whose empty line is dropped; then pos exceeds the size and the loop ends.
    while (pos <= AText.size() && codes.size() < kMaxCount) {
        size_t end = AText.find('\n', pos);
        if (end == std::string::npos) end = AText.size();
        std::string line = Trim(AText.substr(pos, end - pos));
        if (!line.empty()) codes.push_back(std::move(line));
        pos = end + 1;
    }
    return codes;
}

std::string ToText(const std::vector<std::string>& ACodes) {
    std::string text;
    for (const std::string& code : ACodes) text += code + "\n";
    return text;
}

bool Add(std::vector<std::string>& ACodes, const std::string& ACode) {
    if (ACode.empty()) return false;
    const auto it = std::find(ACodes.begin(), ACodes.end(), ACode);
    if (it != ACodes.end() && it == ACodes.begin()) return false;
    if (it != ACodes.end()) {
        // Moves only this entry: adding C to A, B, C gives C, A, B, with the others still in
        // order.
        std::rotate(ACodes.begin(), it, it + 1);
        return true;
    }
    while (ACodes.size() >= kMaxCount) ACodes.pop_back();
    ACodes.insert(ACodes.begin(), ACode);
    return true;
}

std::vector<std::string> Load(const std::string& AFileName) {
    const auto text = ReadFile(AFileName);
    return text ? FromText(*text) : std::vector<std::string>();
}

bool Save(const std::string& AFileName, const std::vector<std::string>& ACodes) {
    return WriteFile(AFileName, ToText(ACodes));
}

}  // namespace recentstocks

namespace chartui {

std::optional<TJson> FromText(const std::string& AText) {
    TJson value = TryParseJson(AText);
    if (value.is_discarded() || !value.is_array()) return std::nullopt;
    return value;
}

std::optional<TJson> Load(const std::string& AFileName) {
    const auto text = ReadFile(AFileName);
    if (!text) return std::nullopt;
    auto ui = FromText(*text);
    if (!ui) MyDebug().DebugOutput("ChartUiSettings|not an array|%s", {AFileName}, true);
    return ui;
}

bool Save(const std::string& AFileName, const TJson& AUiJA) {
    if (!AUiJA.is_array()) return false;
    return WriteFile(AFileName, JsonToText(AUiJA));
}

}  // namespace chartui

}  // namespace varnok
