#pragma once
// The quick reader that ParseJson and TryParseJson try first (see JsonRW.h), on its own for the checks
// that compare it with the general parser.

#include <string>

#include "foundation/JsonRW.h"

namespace varnok {

// True with the document where the quick reader reads the whole text itself (the very document the
// general parser builds: the same kinds of numbers, members in the same order); false where it leaves
// the text to the general parser (a \u escape, a number out of its range, a malformed text).
bool ParseJsonQuick(const std::string& AText, TJson& AResult);

}  // namespace varnok
