/*
 * Turns an event type into its text by using the enum's numeric value as a table index; past the
 * end gives "?".
 */
#include "kit/OpenApiEventRecorder.h"

namespace varnok::testkit {

std::string OpenApiEventTypeId(TOpenApiEventType AType) {
    // The order must match the enum's values.
    static const char* const ids[] = {"etNone",   "etExecute",     "etAdd",       "etUpdate",
                                      "etDelete", "etBeginUpdate", "etEndUpdate", "etLocalEvent"};
    const auto i = static_cast<size_t>(AType);
    return i < std::size(ids) ? ids[i] : "?";
}

}  // namespace varnok::testkit
