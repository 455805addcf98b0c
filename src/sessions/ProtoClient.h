#pragma once
// The typed requests of the data server. TWSClient is the data-server WebSocket client with one send
// operation per command and the per-stock channel subscriptions; TProtoClient is the process-wide
// sending facade (ProtoClient()) that owns one TWSClient and is what the session core and the
// screens call. While the link is down only what a user's window asks, the login and the search-keyword
// history wait for it (SendOrWait); anything else is not sent, and only the channel registry survives
// a disconnection.
//
// A record or store item is handed to a sender as its array form (TMyProtocols::ArrayForm). What a
// sender reads from a store of its own accord comes through TProtoStores, the hooks the session core
// installs; while a hook is missing, the request that needs it is not sent.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Core.h"
#include "foundation/ItemChangeType.h"
#include "foundation/JsonRW.h"
#include "foundation/LoginTypes.h"
#include "foundation/MessageManager.h"
#include "sessions/DataWebSocketClient.h"
#include "sessions/ServerRequest.h"
#include "sessions/WaitingRequests.h"

namespace varnok {

// What the stock-item request needs of a stock: its standard price and its live candle's time.
struct TStockRequestInfo {
    int32_t SP = 0;
    TDateTime CandleTime = 0;
};

struct TProtoStores {
    // The stock of that code, or nothing when the stock master does not hold it.
    std::function<std::optional<TStockRequestInfo>(const std::string& AStockCode)> StockInfo;
    // Every stock code of the stock master in its array order.
    std::function<std::vector<std::string>()> StockCodes;
    // The array forms of whole stores.
    std::function<TJson()> DailySPItemsJA;  // data id 16
    std::function<TJson()> SPLogicItemsJA;
    std::function<TJson()> VPLogicItemsJA;
    std::function<TJson()> CRRankLogicItemsJA;
    std::function<TJson()> VolRankLogicItemsJA;
    // The process-wide flag that chooses the fast tick channels (false while missing).
    std::function<bool()> FastChannel;
};

// The operations both senders offer, over one primitive that sends a finished frame.
class TProtoRequests {
  public:
    virtual ~TProtoRequests() = default;

    virtual bool IsLinkConnected() const = 0;
    virtual TProtoStores& Stores() = 0;

    void SendReqStockItems();                         // 20
    void SendStockItems(const TJson* AStockItemsJA);  // 22
    void SendStockItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                             const TJson* AStockItemJA);         // 24
    void SendReqStockItemsSimple();                              // 26
    void SendReqStockItemSimple(const std::string& AStockCode);  // 29
    void SendReqSPItems();                                       // 30
    void SendSPItems(const TJson* ASPItemsJA);                   // 32
    void SendSPItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                          const TJson* ASPDataJA);  // 34
    void SendChannelSPItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                                 const TJson* ASPDataJA);                                        // 34 on "CP"
    void SendNetCheData(const TJson& ANetCheDataJA);                                             // 40
    void SendReqDayCandles(const std::string& AStockCode);                                       // 54
    void SendReqDayCandlesMini(const std::string& AStockCode, int32_t ACandleCount);             // 56
    void SendReqDayMAItems();                                                                    // 60
    void SendReqPredDayCandle(const std::string& AStockCode);                                    // 80
    void SendReqPrevDayCandles();                                                                // 84
    void SendFinanceData(const std::string& AStockCode, const TJson& AFinanceDataJA);            // 90
    void SendStockFinanceData(const std::string& AStockCode, const TJson& AStockFinanceDataJA);  // 92
    void SendReqWhiteCL();                                                                       // 100
    void SendReqBlackList();                                                                     // 110
    void SendStockSPItemUpdate(const std::string& AStockCode, const TJson* ASPDataJA);           // 130
    void SendReqSPLogicItems();                                                                  // 150
    void SendSPLogicItems();                                                                     // 152
    void SendSPLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                               const TJson& AItemJA);  // 154
    void SendReqVPLogicItems();                        // 160
    void SendVPLogicItems();                           // 162
    void SendVPLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                               const TJson& AItemJA);             // 164
    void SendReqMarketStatusData();                               // 170
    void SendMarketStatusData(const TJson& AMarketStatusDataJA);  // 172
    void SendClearData();                                         // 180
    // [dataId, maxCount], or [dataId, maxCount, [filter]] when a filter array is given.
    void SendReqDataItems(int32_t ADataId, int32_t AMaxCount, const TJson* ADataJA = nullptr);  // 190
    void SendReqDailySPItems(int32_t AMaxCount);                                                // 190
    // [242, 0, [expert id, ...]]
    void SendCmdKWFilterStockItemsReq(const std::vector<std::string>& AExpIds);          // 190
    void SendCmdKWFilterStockItemsReq(const TJson& AExpIdJA);                            // 190
    void SendDataItems(int32_t ADataId, const TJson& AItemsJA);                          // 192
    void SendReqDataItem(int32_t ADataId, const std::string& AItemId, int32_t AExtraI);  // 194
    // One 194 per stock of the stock master; extra 1 marks the last.
    void SendReqDailySPItemAll();  // 194
    void SendDataItemChange(int32_t ADataId, const std::string& AItemId, TItemChangeType AChangeType,
                            const TJson& AItemJA);      // 196
    void SendReqStockThemes();                          // 200
    void SendStockThemes(const TJson* AStockThemesJA);  // 202
    void SendReqCRRankLogicItems();                     // 210
    void SendCRRankLogicItems();                        // 212
    void SendCRRankLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                   const TJson& AItemJA);                                      // 214
    void SendValueChange(const std::string& AItemId, int32_t AValueId, const TJson& ADataJA);  // 220
    void SendEchoTest(const std::string& AText, int32_t AReqLen);                              // 230
    void SendTermiateApp(const std::string& AMsg);                                             // 260
    void SendReqStockItemsCompact();                                                           // 270
    void SendUpdateStockItemStdPrice(const std::string& AStockCode, int32_t AStdPrice);        // 280
    void SendLoginReq(const TLoginReqWS& ALoginReq);                                           // 290
    void SendReqTime(TDateTime ALocalDT);                                                      // 330
    void SendReqMarketTimeType();                                                              // 340

  protected:
    // Sends a finished frame when the link is connected; a null frame sends nothing.
    virtual void SendFrame(const TJson& AProtocolJA) = 0;
    void SendRequest(int32_t ACmd, TJson ADataJA = nullptr);
    void SendStoreJA(int32_t ACmd, const std::function<TJson()>& AStoreJA);
    void SendMarketTimeTypeUpdateFrame(int32_t AMarketTimeType, const TJson& AMarketTimeDataJA);  // 342
};

class TWSClient : public TDataWebSocketClient, public TProtoRequests {
  public:
    explicit TWSClient(QObject* AParent = nullptr);
    ~TWSClient() override;

    bool IsLinkConnected() const override { return IsConnnected(); }
    TProtoStores& Stores() override { return FStores; }

    // 192 for data id 16 only: the daily supply/demand store; other ids send nothing.
    void SendDataItems(int32_t ADataId);
    using TProtoRequests::SendDataItems;
    void SendMarketTimeTypeUpdate(int32_t AMarketTimeType, const TJson& AMarketTimeDataJA);  // 342

    // Per-stock channels: registered, and subscribed again after every reconnect, until unsubscribed.
    void SendChannelSubscribeRealtimeStock(const std::string& AStockCode);
    void SendChannelUnSubscribeRealtimeStock(const std::string& AStockCode);
    void SendChannelSubscribeCheDataFast(const std::string& AStockCode);
    void SendChannelUnSubscribeCheDataFast(const std::string& AStockCode);
    void SendChannelSubscribeCheDataSlow(const std::string& AStockCode);
    // The fast channel when the fast-channel flag is set, the slow one otherwise.
    void SendChannelSubscribeCheData(const std::string& AStockCode);
    void SendChannelSubscribeDayMAItemChange(const std::string& AStockCode);
    void SendChannelUnSubscribeDayMAItemChange(const std::string& AStockCode);
    void SendChannelSubscribeNewHighPriceData(const std::string& AStockCode);
    void SendChannelUnSubscribeNewHighPriceData(const std::string& AStockCode);
    void SendChannelSubscribePrevDayCandle(const std::string& AStockCode);
    void SendChannelUnSubscribePrevDayCandle(const std::string& AStockCode);

    // Runs after the owner's connect handler on every connect.
    std::function<void()> AfterConnect;

  protected:
    void SendFrame(const TJson& AProtocolJA) override { SendCmd(AProtocolJA); }
    void FireConnect() override;

  private:
    TProtoStores FStores;
    std::vector<TMessageSubscription> FSubscriptions;
};

enum class TNetLibType { ntWS };

class TProtoClient : public TProtoRequests {
  public:
    TProtoClient();
    ~TProtoClient() override;
    TProtoClient(const TProtoClient&) = delete;
    TProtoClient& operator=(const TProtoClient&) = delete;

    // The owned link: the session core sets its address, timings and handlers on it.
    TWSClient& WSClient() { return *FWSClient; }

    bool Active() const { return FWSClient->Active(); }
    void SetActive(bool AValue);
    // The socket's connected flag alone (sends still require the link to be active).
    bool IsConnected() const { return FWSClient->IsSocketConnected(); }
    bool IsLinkConnected() const override { return FWSClient->IsConnnected(); }
    TProtoStores& Stores() override { return FWSClient->Stores(); }

    void SendProtocol(const std::string& AProtocolText);
    void SendProtocol(const TJson& AProtocolJA);
    void SendProtocol(const char* AProtocolText) { SendProtocol(std::string(AProtocolText)); }
    void SendCmd(const std::string& AProtocolJsonText) { SendProtocol(AProtocolJsonText); }
    void SendCmd(const TJson& AProtocolJA) { SendProtocol(AProtocolJA); }
    void SendCmd(const char* AProtocolJsonText) { SendProtocol(std::string(AProtocolJsonText)); }
    // Builds [ACmd, data] and sends it; swallows whatever goes wrong on the way.
    void SendCmd(int32_t ACmd, const TJson& ADataJA);

    void SendReqVolRankLogicItems();  // 215
    void SendVolRankLogicItems();     // 216
    void SendVolRankLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                    const TJson& AItemJA);                                      // 217
    void SendReqMarketTimeTypeUpdate(int32_t AMarketTimeType, const TJson& AMarketTimeDataJA);  // 342
    void SendLogout(const std::string& AUserId);                                                // 354

    // Sends the frames that ARequests builds on the sender it is given. While the link is down (and
    // active, so trying to connect) each of them waits and goes once it is up, by the rules of
    // TWaitingRequests: what a user's window asks, the login and the search-keyword history, which would
    // otherwise be lost without a word. Stopping the link ends whatever waits. Gives what became of them
    // (the least fortunate of its frames: srNotSent when one was not kept).
    TServerRequestState SendOrWait(const std::function<void(TProtoRequests& ARequests)>& ARequests);
    size_t WaitingCount() const { return FWaiting.Count(); }

  protected:
    void SendFrame(const TJson& AProtocolJA) override { SendProtocol(AProtocolJA); }

  private:
    friend class TWaitingSender;
    TServerRequestState SendOrWaitFrame(const TJson& AProtocolJA);

    TNetLibType FNetLibType = TNetLibType::ntWS;
    std::unique_ptr<TWSClient> FWSClient;
    TWaitingRequests FWaiting;
};

// The process-wide sender, created on first use and freed when the application object goes.
TProtoClient& ProtoClient();

}  // namespace varnok
