/*
 * Unpacks whole command arrays into typed arguments and passes them to the hook overloads of the
 * same name, whose bodies are empty. Each unpacking overload checks the element count first, then
 * reads by fixed position. Only the list form also writes a log line.
 */
#include "foundation/ClientCoreShared.h"

#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"

namespace varnok {

void TClientCoreShared::ProcessDataItem(int32_t, const std::string&, const TJson&, int32_t,
                                        const std::string&, const std::string&) {}

void TClientCoreShared::ProcessDataItems(int32_t, const TJson&, const std::string&, const std::string&) {}

void TClientCoreShared::ProcessDataItemChange(int32_t, const std::string&, TItemChangeType, const TJson&,
                                              const std::string&, const std::string&) {}

void TClientCoreShared::ProcessDataItem(const TJson& ADataJA, const std::string& AToChannelId,
                                        const std::string& AFromChannelId) {
    // Must precede the reads of positions 0 to 3 below; elements beyond the fourth are ignored.
    if (JA::Count(ADataJA) < 4) return;
    ProcessDataItem(JA::I(ADataJA, 0), JA::S(ADataJA, 1), ADataJA[2], JA::I(ADataJA, 3), AToChannelId,
                    AFromChannelId);
}

void TClientCoreShared::ProcessDataItemChange(const TJson& ADataJA, const std::string& AToChannelId,
                                              const std::string& AFromChannelId) {
    // Same length as the plain item form but another order: here the item array comes last, at
    // position 3, and the change type sits at 2.
    if (JA::Count(ADataJA) < 4) return;
    // The low byte only, as the change type travels as a one-byte ordinal; hooks see any value.
    const auto changeType = static_cast<TItemChangeType>(static_cast<uint8_t>(JA::I(ADataJA, 2) & 0xFF));
    // For example, an element of 257 arrives as change type 1, since 257 & 0xFF is 1.
    ProcessDataItemChange(JA::I(ADataJA, 0), JA::S(ADataJA, 1), changeType, ADataJA[3], AToChannelId,
                          AFromChannelId);
}

void TClientCoreShared::ProcessDataItems(const TJson& ADataJA, const std::string& AToChannelId,
                                         const std::string& AFromChannelId) {
    if (JA::Count(ADataJA) < 2) return;
    const int32_t dataId = JA::I(ADataJA, 0);
    const TJson& list = ADataJA[1];
    ProcessDataItems(dataId, list, AToChannelId, AFromChannelId);
    // Logged after the hook returns, so an exception from it leaves no line. The name is passed
    // empty and the last count is a constant 0.
    MyDebug().DebugOutput("======> 데이터 수신|DataName=%s|DataId=%d|Data.Count=%d|Count=%d",
                          {std::string(), dataId, static_cast<int64_t>(JA::Count(list)), 0}, false, true,
                          {"", "범용데이터"});
}

TClientCoreShared& ClientCoreShared() {
    return ContextOwned<TClientCoreShared>();
}

}  // namespace varnok
