/*
 * Routes what one broker connection publishes: plain channel publishes go to the installed message
 * sink, extended ones change the partner lists. The constructor ties the client's events to the
 * two Process methods, SetActive passes the switch on to the client, and each connect subscribes
 * the fixed topics. The sink is looked up again for each chat publish, so it may be installed or
 * replaced while the link is up. An exception from a list change or a sink call is not caught here
 * and passes back to the client that raised the event.
 */
#include "sessions/MessengerMQTTClient.h"

#include <mutex>

#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "itemlists/PickLists.h"

namespace varnok {

namespace {

// One item change of a partner list. A missing or short item array names no item: it is dropped
// (the link logs it) instead of being filed under the key of an empty record.
template <class TRecord, class TList>
void ApplyItemChange(TList& AList, int32_t ADataCmd, const TJson* ADataJA, int32_t ALParam) {
    // Only the low byte of LParam names the change: 0x0102 gives 2, a remove, while 3 is above
    // icRemove and ends quietly, without the exception below. The mask also turns a negative value
    // into one from 0 to 255.
    const int changeType = ALParam & 0xFF;
    if (changeType > static_cast<int>(icRemove)) return;
    TRecord record;
    // The null test must come first, because FromJA gets the dereferenced pointer. The throw comes
    // before either list call, so a rejected item leaves the list as it was.
    if (!ADataJA || !record.FromJA(*ADataJA))
        throw EJsonConversion("JSON: item change " + std::to_string(ADataCmd) +
                              " without a whole item array");
    // Add (0) and update (1) take the same call, so it makes no difference which of the two the
    // sender named.
    if (changeType == static_cast<int>(icRemove))
        AList.Remove(record);
    else
        AList.AddOrUpdate(record);
}

}  // namespace

void TLoggingMessengerMsgSink::MsgAdded(const void*, const std::string& AChannelId, const TJson&) {
    MyDebug().DebugOutput("MessengerMQ.MsgAdded|%s|no sink", {AChannelId}, true);
}

void SetMessengerMsgSink(std::shared_ptr<IMessengerMsgSink> ASink) {
    TMessengerMsgSinkHook::Install(std::move(ASink));
}

std::shared_ptr<IMessengerMsgSink> MessengerMsgSink() {
    return TMessengerMsgSinkHook::Installed();
}

// An empty AServer selects the broker of the settings. The handlers are set here, ahead of the
// first SetActive, and capture this, which is one reason the object cannot be copied.
TMessengerMQTTClient::TMessengerMQTTClient(const std::string& AServer)
    : FMQTTClient(
          std::make_unique<TMQTTCmdClient>(AServer.empty() ? MySettings().MessageBroker().Text() : AServer)) {
    FMQTTClient->SetName("MessengerMQ");
    FMQTTClient->SetUserName(kMessageBrokerUserName);
    FMQTTClient->SetPassword(kMessageBrokerPassword);
    // Plain commands are taken and ignored on this link; only channel publishes have an effect.
    FMQTTClient->OnProcessCmd = [](const std::string&, const TJson&, int32_t, const TJson*) {};
    FMQTTClient->OnProcessChannelPublish =
        [this](const std::string&, const TJson&, const std::string& AChannelId, int32_t ADataCmd,
               const TJson* ADataJA) { ProcessChannelPublish(AChannelId, ADataCmd, ADataJA); };
    // The channel id, WParam and the parameter text are not used: the data command picks the list
    // and the item array identifies the record.
    FMQTTClient->OnChannelPublishEx = [this](const std::string&, const TJson&, const std::string&,
                                             int32_t ADataCmd, const TJson* ADataJA, int32_t, int32_t ALParam,
                                             const std::string&) {
        ProcessChannelPublishEx(ADataCmd, ADataJA, ALParam);
    };
    FMQTTClient->OnConnect = [this](TMQTTClientBase&) { DoConnect(); };
    FMQTTClient->OnDisconnect = [](TMQTTClientBase&) {};
}

// The three handlers cleared here are the ones that capture this. They go before the client is
// destroyed, so that an event raised during its teardown cannot call into a half-destroyed object.
TMessengerMQTTClient::~TMessengerMQTTClient() {
    FMQTTClient->OnConnect = nullptr;
    FMQTTClient->OnProcessChannelPublish = nullptr;
    FMQTTClient->OnChannelPublishEx = nullptr;
}

// FActive holds the wanted state, not the state of the link: it is already true while no
// connection exists yet. IsConnected asks the client instead.
void TMessengerMQTTClient::SetActive(bool AValue) {
    if (AValue == FActive) return;
    FActive = AValue;
    FMQTTClient->SetActive(AValue);
}

bool TMessengerMQTTClient::IsConnected() const {
    return FMQTTClient->IsConnected();
}

// The # is MQTT's multi-level wildcard, so the first entry covers /msg/root and every level below
// it. The other three match only exactly as written, with the closing slash as part of the topic.
std::vector<std::string> TMessengerMQTTClient::Topics() {
    return {"/msg/root/#", "/scx/", "/tpx/", "/psx/"};
}

void TMessengerMQTTClient::DoConnect() {
    // Without force: on a reconnection the base has just subscribed them again.
    for (const auto& topic : Topics()) FMQTTClient->Subscribe(topic, false);
}

void TMessengerMQTTClient::ProcessChannelPublish(const std::string& AChannelId, int32_t ADataCmd,
                                                 const TJson* ADataJA) {
    // This applies to ClearCache as well: its data is not read, but the frame must have a data
    // element that is not null, such as [].
    if (!ADataJA) return;
    switch (ADataCmd) {
        case MessengerCmd::MsgAdded:
        case MessengerCmd::MsgDeleted:
        case MessengerCmd::ClearCache:
            break;
        default:
            return;
    }
    // The local shared_ptr keeps the sink alive until the call returns, even if the handler
    // installs another one meanwhile.
    const auto sink = MessengerMsgSink();
    if (!sink) return;
    if (ADataCmd == MessengerCmd::MsgAdded)
        sink->MsgAdded(this, AChannelId, *ADataJA);
    else if (ADataCmd == MessengerCmd::MsgDeleted)
        sink->MsgDeleted(this, *ADataJA);
    else
        sink->ClearCache(this);
}

// Each command is bound to one record type and its list; a new partner list needs its own case
// here. Other commands are ignored without a log entry.
void TMessengerMQTTClient::ProcessChannelPublishEx(int32_t ADataCmd, const TJson* ADataJA,
                                                   int32_t ADataLParam) {
    switch (ADataCmd) {
        case MessengerCmd::StockCompExChange:
            ApplyItemChange<TStockCompExData>(StockCompExItems(), ADataCmd, ADataJA, ADataLParam);
            break;
        case MessengerCmd::TopPicksExChange:
            ApplyItemChange<TTopPicksExData>(TopPicksExItems(), ADataCmd, ADataJA, ADataLParam);
            break;
        case MessengerCmd::PushExChange:
            ApplyItemChange<TPushExData>(PushExItems(), ADataCmd, ADataJA, ADataLParam);
            break;
        default:
            break;
    }
}

void TMessengerMQTTClient::PublishItemChange(const std::string& AChannelId, int32_t ADataCmd,
                                             const TJson& ADataJA, int32_t ADataId,
                                             TItemChangeType AItemChangeType, const std::string& AItemId) {
    // An update of item "7" goes out as [3, channel id, data command, item array, data id, 1,
    // "7"]. The change type is LParam, which ApplyItemChange decodes on the receiving side.
    FMQTTClient->SendChannelPublishEx(AChannelId, ADataCmd, ADataJA, ADataId,
                                      static_cast<int32_t>(AItemChangeType), AItemId);
}

TMessengerMQTTClient& MessengerMQTTClient() {
    return ContextOwned<TMessengerMQTTClient>();
}

}  // namespace varnok
