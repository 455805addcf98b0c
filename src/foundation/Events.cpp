/*
 * Turns an event type's ordinal into its display name, so the table must follow the enumeration's
 * order, and gives access to the hub.
 */
#include "foundation/Events.h"

#include "foundation/ProcessContext.h"

namespace varnok {

const std::string& EventBusTypeName(TEventBusType AType) {
    static const std::string names[] = {"", "실행", "추가", "수정", "삭제", "BeginUpdate", "EndUpdate"};
    const auto i = static_cast<size_t>(AType);
    return i < std::size(names) ? names[i] : names[0];
}

TEventBusExHub& EventBusEx() {
    return ContextOwned<TEventBusExHub>();
}

}  // namespace varnok
