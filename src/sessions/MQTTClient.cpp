/*
 * Picks the topics of the market-data connection and turns its incoming frames into handler calls.
 * Once a connection is accepted, the base replays its topic registry and then calls DoConnected,
 * which adds the data topics still absent from it. An incoming publish passes DoMQTTPublish, is
 * parsed by the base's ProcessPublish and comes back to ProcessProtocolJA, which chooses the
 * handler. The subscription helpers build a topic name and leave the registry and the sending to
 * the base. The fast/slow flag is shared state, read anew at each call that depends on it.
 */
#include "sessions/MQTTClient.h"

#include <atomic>
#include <memory>

#include "foundation/LoginTypes.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "sessions/Protocols.h"

namespace varnok {

namespace {

// Whether the fast quote channels are taken; the context's, so a test that turns it on leaves the
// next one on the slow channels.
std::atomic<bool>& FastChannelFlag() {
    return ContextOwned<std::atomic<bool>, &FastChannel>(false);
}

std::string TrimBlanks(const std::string& AText) {
    const auto first = AText.find_first_not_of(" \t\r\n");
    // For blank-only text, first is npos, and substr would throw std::out_of_range. Otherwise "
    // ab\r\n" gives first 1 and last 2, so two characters, "ab", are kept.
    if (first == std::string::npos) return {};
    const auto last = AText.find_last_not_of(" \t\r\n");
    return AText.substr(first, last - first + 1);
}

using P = TMyProtocolsEx;

}  // namespace

bool FastChannel() {
    return FastChannelFlag().load();
}
// Affects only the topics chosen by later calls. Topics already subscribed stay in the base's
// registry and are replayed at the next connection, so moving to the other channel takes an
// unsubscribe and a new subscribe.
void SetFastChannel(bool AValue) {
    FastChannelFlag().store(AValue);
}
bool SimpleRealtime() {
    return true;
}

TMQTTClient::TMQTTClient(const std::string& AServer)
    : TMQTTClientBase(AServer.empty() ? MySettings().MessageBroker().Text() : AServer) {
    SetName("MainMQ");
    SetSendPubSubMessages(true);
}

// Built afresh at each connection, so a user id that has changed since the last one is picked up
// here.
std::vector<std::string> TMQTTClient::DataTopicsBeforeIndex() const {
    std::vector<std::string> topics;
    const std::string userId = OnGetUserId ? OnGetUserId() : std::string();
    if (!userId.empty()) topics.push_back(P::ChannelIdUserId(userId, DeviceTypeToStr(TDeviceType::dtPC)));
    for (const char* t :
         {"CS", "LSP", "LVP", "LCR", "ST", "DC", "CD", "SCR", "SYS", "XP", "TC", "/push/alluser"})
        topics.emplace_back(t);
    // Trimmed because a blank or line end around the stored id would name a different topic.
    // Blanks inside the id stay, and an empty id leaves plain "/push/".
    topics.push_back("/push/" + TrimBlanks(MySettings().VuzizuUserId()));
    for (const char* t : {"/time/alarm/", "/markettime/", "/hprice/", "PAD", "LVL", "SKWD", "TDS", "XCS",
                          "MSH", "PGL", "TSP", "TBP", "RVI", "TMC"})
        topics.emplace_back(t);
    return topics;
}

std::vector<std::string> TMQTTClient::IndexTopics() {
    return {TPITopic("0001"), TPITopic("1001")};
}

std::vector<std::string> TMQTTClient::DataTopicsAfterIndex() {
    // MQTT compares topics level by level, so the slashes at both ends count: "/scx/" and "/scx"
    // are different topics. Only "ndv/#" is a wildcard, taking in every level below "ndv".
    std::vector<std::string> topics{"/StockIndexData/",
                                    "/scx/",
                                    "/tpx/",
                                    "/psx/",
                                    "/TPU/",
                                    "/CMK/",
                                    "/CMQ/",
                                    "LZR",
                                    "CMIS",
                                    "ISS",
                                    "ndv/#"};
    if (SimpleRealtime()) topics.insert(topics.end(), {"smpl/sise", "smpl/rs", "smpl/nh"});
    return topics;
}

void TMQTTClient::DoConnected() {
    // Without force: a topic the registry already holds was just subscribed again by the base.
    for (const auto& topic : DataTopicsBeforeIndex()) SendChannelSubscribe(topic);
    // Counted once for the life of the connection object: the base keeps counts across reconnects,
    // so a reference taken at every connect would never be given back.
    if (!FIndexRefsTaken) {
        // Set before the references are taken: should one of the calls throw, the base logs it and
        // goes on, and the next connection does not count the same channel twice.
        FIndexRefsTaken = true;
        // The connection is up here, so this also subscribes the topic unless the registry holds
        // it. With one chart window on the channel the count is 2; closing the window leaves 1,
        // and the topic stays subscribed.
        for (const auto& topic : IndexTopics()) AddChannelRefCount(topic);
    }
    for (const auto& topic : DataTopicsAfterIndex()) SendChannelSubscribe(topic);
}

void TMQTTClient::DoMQTTPublish(const std::string& ATopic, const std::string& AText) {
    // The base has already matched the publish to the current handle, but a handle stays current
    // after its connection is lost, until the watchdog replaces it. The connection state is
    // therefore checked as well.
    if (IsDestroying() || !IsConnected()) return;
    ProcessPublish(ATopic, AText);
}

// An exception here (a wrongly typed element, a failing handler of the session core) reaches the
// base, which logs "TMQTTClient.ProcessProtocolJA|..." under "Exception" and drops the frame.
void TMQTTClient::ProcessProtocolJA(const std::string&, const std::string& AText, const TJson& AJA) {
    // The base reuses the memory of AJA for the next publish, so a handler must copy whatever it
    // keeps. A frame whose handler is not set is dropped without a log line.
    const TProtocolFrame frame = TMyProtocols::ClassifyProtocol(AJA);
    switch (frame.Kind) {
        case TProtocolFrame::TKind::fkCmd:
            if (OnProcessCmd) OnProcessCmd(AText, AJA, frame.Cmd, *frame.DataJA);
            break;
        case TProtocolFrame::TKind::fkChannel:
            // Subscribe and unsubscribe frames belong to the data server's WebSocket link.
            if (frame.ChannelCmd == ProtoCmd::ChannelPublish && OnProcessChannelPublish)
                OnProcessChannelPublish(AText, AJA, frame.ChannelId, frame.DataCmd, *frame.DataJA);
            break;
        case TProtocolFrame::TKind::fkIgnored:
            break;
    }
}

// --- Subscription helpers ---

void TMQTTClient::SendChannelSubscribe(const std::string& AChannelId) {
    // A request made while disconnected is dropped, not remembered: it never reaches the registry,
    // so the caller must repeat it once connected. Without force, a topic already registered sends
    // nothing.
    if (Active() && IsConnected()) Subscribe(AChannelId, false);
}

void TMQTTClient::SendChannelUnsubscribe(const std::string& AChannelId) {
    // Ignored while disconnected, which leaves the topic registered and replayed at the next
    // connection. Reference counts are not consulted, so counted channels are given back through
    // RemoveChannelRefCount instead.
    if (Active() && IsConnected()) UnSubscribe(AChannelId);
}

void TMQTTClient::SendChannelSubscribeUserId(const std::string& AUserId, const std::string& ADeviceTypeName) {
    SendChannelSubscribe(P::ChannelIdUserId(AUserId, ADeviceTypeName));
}

void TMQTTClient::SendChannelSubscribeCheData(const std::string& AStockCode) {
    SendChannelSubscribe(FastChannel() ? P::ChannelIdFastCheData(AStockCode)
                                       : P::ChannelIdSlowCheData(AStockCode));
}

void TMQTTClient::SendChannelSubscribeCheDataFast(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdFastCheData(AStockCode));
}

void TMQTTClient::SendChannelSubscribeCheDataSlow(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdSlowCheData(AStockCode));
}

void TMQTTClient::SendChannelSubscribeCheDataAll() {
    // A topic of its own, not a wildcard: "|" does not separate MQTT levels, so a subscription to
    // "FC" does not take in "FC|code".
    SendChannelSubscribe(FastChannel() ? P::ChannelIdFastCheDataAll : P::ChannelIdSlowCheDataAll);
}

void TMQTTClient::SendChannelSubscribeCheDataFastAll() {
    SendChannelSubscribe(P::ChannelIdFastCheDataAll);
}

void TMQTTClient::SendChannelSubscribeCheDataSlowAll() {
    SendChannelSubscribe(P::ChannelIdSlowCheDataAll);
}

void TMQTTClient::SendChannelSubscribeRealtimeStock(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdRealtimeStock(AStockCode));
}

void TMQTTClient::SendChannelSubscribeNewHighPriceData(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdNewHighPriceData(AStockCode));
}

void TMQTTClient::SendChannelSubscribeDayMAItemChange(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdDayMA(AStockCode));
}

void TMQTTClient::SendChannelSubscribePrevDayCandle(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdPrevDayCandle(AStockCode));
}

void TMQTTClient::SendChannelSubscribeDailySP(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdDailySP(AStockCode));
}

void TMQTTClient::SendChannelSubscribeSPDetail(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdSPDetail(AStockCode));
}

void TMQTTClient::SendChannelSubscribeExtChart(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdExtChart(AStockCode));
}

void TMQTTClient::SendChannelSubscribeTimeAlarm() {
    SendChannelSubscribe("/time/alarm/");
}

void TMQTTClient::SendChannelSubscribeRealtimeSise() {
    SendChannelSubscribe(FastChannel() ? P::ChannelIdFastCheData2 : P::ChannelIdSlowCheData2);
}

void TMQTTClient::SubscribeKWFilterStockByExpIdWild(const std::string& AExpId) {
    // The registry is keyed by the filter text, so one expert's whole subtree is a single entry,
    // and unsubscribing needs the same id.
    SendChannelSubscribe(RURITopicFilter(AExpId));
}

void TMQTTClient::SendChannelUnSubscribeCheDataFast(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdFastCheData(AStockCode));
}

void TMQTTClient::SendChannelUnSubscribeRealtimeStock(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdRealtimeStock(AStockCode));
}

void TMQTTClient::SendChannelUnSubscribeNewHighPriceData(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdNewHighPriceData(AStockCode));
}

void TMQTTClient::SendChannelUnSubscribeDayMAItemChange(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdDayMA(AStockCode));
}

void TMQTTClient::SendChannelUnSubscribePrevDayCandle(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdPrevDayCandle(AStockCode));
}

void TMQTTClient::SendChannelUnSubscribeDailySP(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdDailySP(AStockCode));
}

void TMQTTClient::SendChannelUnSubscribeSPDetail(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdSPDetail(AStockCode));
}

void TMQTTClient::SendChannelUnSubscribeExtChart(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdExtChart(AStockCode));
}

void TMQTTClient::SendChannelUnSubscribeTimeAlarm() {
    // Lasts only for the current connection, because DoConnected subscribes this topic again at
    // the next one.
    SendChannelUnsubscribe("/time/alarm/");
}

void TMQTTClient::SendChannelUnSubscribeRealtimeSise() {
    // The flag must still have the value it had at the subscribe; after a flip this names the
    // other topic, so unsubscribe before calling SetFastChannel.
    SendChannelUnsubscribe(FastChannel() ? P::ChannelIdFastCheData2 : P::ChannelIdSlowCheData2);
}

void TMQTTClient::UnSubscribeKWFilterStockByExpIdWild(const std::string& AExpId) {
    SendChannelUnsubscribe(RURITopicFilter(AExpId));
}

// DoConnected already subscribes this topic, "smpl/rs" and "smpl/nh", so calling their helpers
// afterwards sends nothing while they are registered.
void TMQTTClient::SubscribeSimpleSise() {
    Subscribe("smpl/sise", false);
}
void TMQTTClient::SubscribeSimpleRealtimeStock() {
    Subscribe("smpl/rs", false);
}
void TMQTTClient::SubscribeSimpleNewHighPriceData() {
    Subscribe("smpl/nh", false);
}
// Not among the topics of DoConnected, and neither is "smpl/pc": each is subscribed only on
// request, after which the base replays it at every reconnection.
void TMQTTClient::SubscribeSimpleDayMA() {
    Subscribe("smpl/da", false);
}
void TMQTTClient::SubscribeSimplePrevDayCandle() {
    Subscribe("smpl/pc", false);
}

TMQTTClient& MQTTClient() {
    // Construction does not connect, so the handlers can be set before Start is called;
    // OnGetUserId in particular is read as soon as the connection is accepted.
    return ContextOwned<TMQTTClient>();
}

}  // namespace varnok
