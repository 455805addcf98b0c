#pragma once
// "MainMQ": the market-data connection to the message broker. It only receives: every publish is
// one of the data server's JSON arrays, read with the data server's own classification and handed
// to the session core as a plain command or a channel publish. The topic a publish arrives on
// plays no part in its handling.
//
// On every accepted connection it subscribes the data topics itself (DataTopics): the user's
// channel, the fixed channels, the broker user's push topic, the two composite-index channels and
// the aggregated realtime topics "smpl/sise", "smpl/rs" and "smpl/nh". The index channels are
// shared with the index chart windows through reference counts; MainMQ takes its own reference on
// each once, at its first connection, and the base subscribes them again at every connection while
// counted. The keyword-filter topics of the user's experts ("ruri/<id>/#") need the expert lists
// and are subscribed by the session core (SubscribeKWFilterStockByExpIdWild).
//
// Connected and disconnected are announced with TMsgPubSubClientConnected (only after an accepted
// CONNACK) and TMsgPubSubClientDisconnected on the default message manager.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"
#include "sessions/MQTTClientBase.h"

namespace varnok {

// True: the fast tick topics ("FC|code", "/sise/fast/"); false (at start): the slow ones. The main
// bar's "시세 채널 토글" flips it.
bool FastChannel();
void SetFastChannel(bool AValue);
// The aggregated realtime topics carry the ticks, realtime data and new-high data of all stocks;
// nothing subscribes per-stock realtime topics. Always true.
bool SimpleRealtime();

class TMQTTClient : public TMQTTClientBase {
  public:
    // The arrays handed to the handlers belong to the frame and live only during the call. The
    // signatures are those of the data-server link's OnCmd and OnCmdChannelPublish, so that one
    // handler serves both links.
    using TProcessCmdEvent = std::function<void(const std::string& AText, const TJson& AProtocolJA,
                                                int32_t ACmd, const TJson& ADataJA)>;
    using TProcessChannelPublishEvent =
        std::function<void(const std::string& AText, const TJson& AProtocolJA, const std::string& AChannelId,
                           int32_t ADataCmd, const TJson& ADataJA)>;

    // AServer: "host:port"; by default the settings' "MessageBroker" endpoint.
    explicit TMQTTClient(const std::string& AServer = {});

    // A plain command [cmd, data]: to the session core's plain-command table.
    TProcessCmdEvent OnProcessCmd;
    // A channel publish [3, channel id, data command, data]: to its channel-publish table.
    TProcessChannelPublishEvent OnProcessChannelPublish;
    // The logged-in user's id for the user channel "UID|<id>_PC"; asked at every connection (no
    // user channel while it gives an empty id).
    std::function<std::string()> OnGetUserId;

    // The topics subscribed at every connection, in order: those before the index channels, the
    // index channels (counted references, not plain subscriptions), those after them.
    std::vector<std::string> DataTopicsBeforeIndex() const;
    static std::vector<std::string> IndexTopics();
    static std::vector<std::string> DataTopicsAfterIndex();

    // --- Subscription helpers: only while active and connected ---
    void SendChannelSubscribe(const std::string& AChannelId);
    void SendChannelUnsubscribe(const std::string& AChannelId);
    void SendChannelSubscribeUserId(const std::string& AUserId, const std::string& ADeviceTypeName);
    void SendChannelSubscribeCheData(const std::string& AStockCode);  // FastChannel: FC|code, else SC|code
    void SendChannelSubscribeCheDataFast(const std::string& AStockCode);
    void SendChannelSubscribeCheDataSlow(const std::string& AStockCode);
    void SendChannelSubscribeCheDataAll();  // "FC" or "SC"
    void SendChannelSubscribeCheDataFastAll();
    void SendChannelSubscribeCheDataSlowAll();
    void SendChannelSubscribeRealtimeStock(const std::string& AStockCode);     // RS|code
    void SendChannelSubscribeNewHighPriceData(const std::string& AStockCode);  // NH|code
    void SendChannelSubscribeDayMAItemChange(const std::string& AStockCode);   // DA|code
    void SendChannelSubscribePrevDayCandle(const std::string& AStockCode);     // PC|code
    void SendChannelSubscribeDailySP(const std::string& AStockCode);           // SD/code
    void SendChannelSubscribeSPDetail(const std::string& AStockCode);          // SP/code
    void SendChannelSubscribeExtChart(const std::string& AStockCode);          // ECH/code
    void SendChannelSubscribeTimeAlarm();                                      // /time/alarm/
    void SendChannelSubscribeRealtimeSise();                                   // /sise/fast/ or /sise/slow/
    void SubscribeKWFilterStockByExpIdWild(const std::string& AExpId);         // ruri/<id>/#

    void SendChannelUnSubscribeCheDataFast(const std::string& AStockCode);
    void SendChannelUnSubscribeRealtimeStock(const std::string& AStockCode);
    void SendChannelUnSubscribeNewHighPriceData(const std::string& AStockCode);
    void SendChannelUnSubscribeDayMAItemChange(const std::string& AStockCode);
    void SendChannelUnSubscribePrevDayCandle(const std::string& AStockCode);
    void SendChannelUnSubscribeDailySP(const std::string& AStockCode);
    void SendChannelUnSubscribeSPDetail(const std::string& AStockCode);
    void SendChannelUnSubscribeExtChart(const std::string& AStockCode);
    void SendChannelUnSubscribeTimeAlarm();
    void SendChannelUnSubscribeRealtimeSise();
    void UnSubscribeKWFilterStockByExpIdWild(const std::string& AExpId);

    // --- Aggregated topics: subscribed while connected, without looking at Active ---
    void SubscribeSimpleSise();              // smpl/sise
    void SubscribeSimpleRealtimeStock();     // smpl/rs
    void SubscribeSimpleNewHighPriceData();  // smpl/nh
    void SubscribeSimpleDayMA();             // smpl/da
    void SubscribeSimplePrevDayCandle();     // smpl/pc

  protected:
    std::string ClassName() const override { return "TMQTTClient"; }
    void DoConnected() override;
    // Straight to ProcessPublish, and only while connected: OnPublish is not raised.
    void DoMQTTPublish(const std::string& ATopic, const std::string& AText) override;
    void ProcessProtocolJA(const std::string& ATopic, const std::string& AText, const TJson& AJA) override;

  private:
    bool FIndexRefsTaken = false;  // MainMQ's own references on the index channels
};

// The process-wide MainMQ, created on the first call.
TMQTTClient& MQTTClient();

}  // namespace varnok
