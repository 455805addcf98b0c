#pragma once
// Lets the logged-in user's record (foundation) name the experts it follows from the expert list
// (data id 172) without knowing the item lists.

namespace varnok {

// Installs the lookup of an expert's name in ExpertExItems() into the user record; idempotent.
void InstallExpertNameLookup();

}  // namespace varnok
