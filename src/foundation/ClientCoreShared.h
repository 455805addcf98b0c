#pragma once
// Extension hooks of the market-data session: it hands here the data items and lists of data ids it
// does not handle itself. This program has no extension, so the hooks do nothing.

#include <cstdint>
#include <string>

#include "foundation/ItemChangeType.h"
#include "foundation/JsonRW.h"

namespace varnok {

class TClientCoreShared {
  public:
    void ProcessDataItem(int32_t ADataId, const std::string& AItemId, const TJson& ADataJA, int32_t AExtraI,
                         const std::string& AToChannelId, const std::string& AFromChannelId);
    void ProcessDataItems(int32_t ADataId, const TJson& ADataJA, const std::string& AToChannelId,
                          const std::string& AFromChannelId);
    void ProcessDataItemChange(int32_t ADataId, const std::string& AItemId, TItemChangeType AChangeType,
                               const TJson& ADataJA, const std::string& AToChannelId,
                               const std::string& AFromChannelId);

    // The same hooks fed with a whole command array. Arrays shorter than the form needs are ignored;
    // an element of the wrong kind raises EJsonConversion to the caller.
    // [data id, item id, item array, extra value]
    void ProcessDataItem(const TJson& ADataJA, const std::string& AToChannelId,
                         const std::string& AFromChannelId);
    // [data id, item id, change type, item array]; the change type is the low byte of its element.
    void ProcessDataItemChange(const TJson& ADataJA, const std::string& AToChannelId,
                               const std::string& AFromChannelId);
    // [data id, list array]; logs the reception.
    void ProcessDataItems(const TJson& ADataJA, const std::string& AToChannelId,
                          const std::string& AFromChannelId);
};

// The process-wide hooks, created on the first call; main thread only.
TClientCoreShared& ClientCoreShared();

}  // namespace varnok
