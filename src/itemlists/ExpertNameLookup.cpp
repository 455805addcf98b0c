/*
 * Hands the user record a callback that searches list 172 at each call, so an unknown id (nullopt)
 * differs from an empty name.
 */
#include "itemlists/ExpertNameLookup.h"

#include <optional>
#include <string>

#include "foundation/ExtraData.h"
#include "itemlists/ExpertLists.h"

namespace varnok {

void InstallExpertNameLookup() {
    SetExpertNameLookup([](const std::string& AExpId) -> std::optional<std::string> {
        const auto item = ExpertExItems().Item(AExpId);
        if (!item) return std::nullopt;
        return item->Data().ExpName;
    });
}

}  // namespace varnok
