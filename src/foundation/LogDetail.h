#pragma once
// The detailed level of the log: lines written for every single item change of a list, thousands a
// minute at market rate, only while it is on. Off unless asked for.

namespace varnok {

bool VerboseLog();
void SetVerboseLog(bool AValue);

}  // namespace varnok
