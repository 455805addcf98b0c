#pragma once
// File helpers of the stores' JSON copies in the data folder.

#include <functional>
#include <string>

#include "foundation/JsonRW.h"

namespace varnok {

// Creates the folder that holds AFileName when it is missing; false when it cannot be created.
bool EnsureFolderOf(const std::string& AFileName);
// Writes the text without byte-order mark, replacing the file whole (a stop while it writes leaves the
// old file); raises when it cannot be written.
void WriteTextFile(const std::string& AFileName, const std::string& AText);
// When the file exists: sets ABusy, hands the parsed file to ALoad and clears ABusy again. A file
// that cannot be read or parsed, or a failing ALoad, is logged as "<AOperation>|<message>" under
// "Exception" and ends the load.
void LoadJsonFile(const std::string& AFileName, const std::string& AOperation, bool& ABusy,
                  const std::function<void(const TJson&)>& ALoad);

}  // namespace varnok
