/*
 * Announces a series' new newest day and guards JSON values: one check raises for a non-array
 * before reading, the other turns null into an array before appending.
 */
#include "datastore/DaySeries.h"

#include "foundation/MessageManager.h"

namespace varnok::series {

void SendNewestDay(int ADataId, const std::string& ACode, const TJson& ADayJA) {
    TMessageManager& manager = TMessageManager::DefaultManager();
    manager.SendMessage<TNewestDayMessage>(&manager, TNewestDayMessage(ADataId, ACode, ADayJA));
}

void RequireArray(const TJson& AValue) {
    if (!AValue.is_array())
        throw EJsonConversion(std::string("JSON: cannot read ") + AValue.type_name() + " as an array");
}

bool Appendable(TJson& AJA) {
    if (AJA.is_null()) AJA = TJson::array();
    return AJA.is_array();
}

}  // namespace varnok::series
