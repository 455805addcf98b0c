#pragma once
// "MessengerMQ": the messenger's live traffic from the message broker (new chat messages,
// deletions, cache clearing, and the experts' item changes of the partner lists 220, 222, 224).
// It only receives.
//
// The chat records, the message cache and the chat messages belong to the messenger layer, above
// this one: the messenger installs an IMessengerMsgSink (SetMessengerMsgSink) that reads the
// message arrays, updates the cache and announces the changes. Without a sink the chat publishes
// are dropped; the partner-list changes are applied here in any case.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/InstalledHook.h"
#include "foundation/ItemChangeType.h"
#include "foundation/JsonRW.h"
#include "sessions/MQTTCmdClient.h"

namespace varnok {

// Data commands of the messenger's channel publishes.
namespace MessengerCmd {
inline constexpr int32_t MsgAdded = 2101;           // [message]
inline constexpr int32_t MsgDeleted = 2112;         // [CpId, ChId, MsgId]
inline constexpr int32_t ClearCache = 2114;         // data not read
inline constexpr int32_t StockCompExChange = 2142;  // list 220
inline constexpr int32_t TopPicksExChange = 2147;   // list 222
inline constexpr int32_t PushExChange = 2152;       // list 224
}  // namespace MessengerCmd

// What the messenger layer does with the chat publishes. Called on the main thread while the frame
// is handled; an exception is logged by the connection and the publish dropped. ASender is the
// TMessengerMQTTClient, the sender of the messages it sends.
class IMessengerMsgSink {
  public:
    virtual ~IMessengerMsgSink() = default;
    // 2101 on the channel AChannelId (the frame's channel id): ADataJA is the message's array.
    virtual void MsgAdded(const void* ASender, const std::string& AChannelId, const TJson& ADataJA) = 0;
    // 2112: ADataJA is [CpId, ChId, MsgId].
    virtual void MsgDeleted(const void* ASender, const TJson& ADataJA) = 0;
    // 2114: the chat pages clear their browser cache.
    virtual void ClearCache(const void* ASender) = 0;
};

// Without the messenger layer the chat publishes go to the log only.
class TLoggingMessengerMsgSink final : public IMessengerMsgSink {
  public:
    static constexpr char kHookName[] = "messenger message sink";
    void MsgAdded(const void* ASender, const std::string& AChannelId, const TJson& ADataJA) override;
    void MsgDeleted(const void*, const TJson&) override {}
    void ClearCache(const void*) override {}
};
using TMessengerMsgSinkHook = THook<std::shared_ptr<IMessengerMsgSink>, TLoggingMessengerMsgSink>;

// The installed sink of the current context, or null (nullptr removes it).
void SetMessengerMsgSink(std::shared_ptr<IMessengerMsgSink> ASink);
std::shared_ptr<IMessengerMsgSink> MessengerMsgSink();

class TMessengerMQTTClient {
  public:
    // AServer: "host:port"; by default the settings' "MessageBroker" endpoint (MainMQ's broker).
    explicit TMessengerMQTTClient(const std::string& AServer = {});
    ~TMessengerMQTTClient();
    TMessengerMQTTClient(const TMessengerMQTTClient&) = delete;
    TMessengerMQTTClient& operator=(const TMessengerMQTTClient&) = delete;

    bool Active() const { return FActive; }
    void SetActive(bool AValue);
    bool IsConnected() const;
    TMQTTCmdClient& Client() { return *FMQTTClient; }

    // The topics subscribed at every connection, in order.
    static std::vector<std::string> Topics();

    // Publishes one item change as an extended frame on the topic AChannelId.
    void PublishItemChange(const std::string& AChannelId, int32_t ADataCmd, const TJson& ADataJA,
                           int32_t ADataId, TItemChangeType AItemChangeType, const std::string& AItemId);

  private:
    void DoConnect();
    void ProcessChannelPublish(const std::string& AChannelId, int32_t ADataCmd, const TJson* ADataJA);
    void ProcessChannelPublishEx(int32_t ADataCmd, const TJson* ADataJA, int32_t ADataLParam);

    std::unique_ptr<TMQTTCmdClient> FMQTTClient;
    bool FActive = false;
};

// The process-wide connection, created on the first call.
TMessengerMQTTClient& MessengerMQTTClient();

}  // namespace varnok
