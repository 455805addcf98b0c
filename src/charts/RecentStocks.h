#pragma once
// The two small files of the stock chart windows, kept beside the program in "data/": the recently
// charted stock codes ("stock_history.data", one code a line, most recent first) and the chart page's
// own settings ("ChartUiSettings.json", the array the page hands back under "UI"). Both are read as
// untrusted bytes: a damaged file gives an empty list or no settings, never a stuck window.

#include <optional>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"

namespace varnok::recentstocks {

// The most codes the list keeps.
inline constexpr size_t kMaxCount = 20;

// The list as a file's text holds it: lines trimmed, empty ones skipped, file order (most recent
// first), at most kMaxCount.
std::vector<std::string> FromText(const std::string& AText);
// The file's lines, one code a line.
std::string ToText(const std::vector<std::string>& ACodes);

// Puts the code on top: a code already first stays, one further down moves up, a new one goes on top
// after the last entry made room when the list is full. Gives whether the list changed.
bool Add(std::vector<std::string>& ACodes, const std::string& ACode);

// The list in AFileName; empty when the file is missing or unreadable.
std::vector<std::string> Load(const std::string& AFileName);
// Writes the list, making the folder when missing; false when the file cannot be written.
bool Save(const std::string& AFileName, const std::vector<std::string>& ACodes);

}  // namespace varnok::recentstocks

namespace varnok::chartui {

// The page settings kept in AFileName: nothing when the file is missing; a text that is no JSON array
// is logged and gives nothing too, so the chart goes on without them.
std::optional<TJson> Load(const std::string& AFileName);
// The settings from their text (what Load reads); nothing for a text that is no JSON array.
std::optional<TJson> FromText(const std::string& AText);
// Writes an array as compact UTF-8 JSON without byte-order mark, making the folder when missing; any
// other value is refused (false) and the file is left as it is.
bool Save(const std::string& AFileName, const TJson& AUiJA);

}  // namespace varnok::chartui
