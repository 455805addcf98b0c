/*
 * Builds the data server's command frames and sends them over a websocket. TProtoRequests turns
 * typed calls into JSON frames and hands them to the virtual SendFrame, so the same operations
 * work on different senders. TWSClient is the link itself and also sends what other parts of the
 * program ask for by message. TProtoClient owns such a link; requests made through its SendOrWait
 * are offered to a waiting store when the link cannot take them. That store is sent on the next
 * connect and dropped when the client is stopped.
 */
#include "sessions/ProtoClient.h"

#include <QCoreApplication>
#include <algorithm>

#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "sessions/Protocols.h"

namespace varnok {

using P = TMyProtocolsEx;

// ---- TProtoRequests ----

void TProtoRequests::SendRequest(int32_t ACmd, TJson ADataJA) {
    // The data is taken by value, so a caller can move a freshly built array in; the frame is then
    // [command, data].
    SendFrame(TMyProtocols::NewCmdJA(ACmd, std::move(ADataJA)));
}

// An unset callback means that the owner supplies no such store, and then nothing is sent. The
// store is read only at this moment, so the frame shows its current content.
void TProtoRequests::SendStoreJA(int32_t ACmd, const std::function<TJson()>& AStoreJA) {
    if (!AStoreJA) return;
    SendRequest(ACmd, AStoreJA());
}

void TProtoRequests::SendReqStockItems() {
    SendRequest(ProtoCmd::ReqStockItems);
}

void TProtoRequests::SendStockItems(const TJson* AStockItemsJA) {
    // The link is tested first to spare the copy of a whole list that could not be sent. A null
    // pointer still sends the command, without items, whereas SendSPItems sends nothing in that
    // case.
    if (!IsLinkConnected()) return;
    SendRequest(ProtoCmd::StockItems, AStockItemsJA ? *AStockItemsJA : TJson());
}

void TProtoRequests::SendStockItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                                         const TJson* AStockItemJA) {
    // The item is needed for every change type, a remove included: without it no frame is built,
    // even though the stock code is known.
    if (!IsLinkConnected() || !AStockItemJA) return;
    SendFrame(P::NewCmdStockItemChange(AChangeType, AStockCode, AStockItemJA));
}

void TProtoRequests::SendReqStockItemsSimple() {
    SendRequest(ProtoCmd::ReqStockItemsSimple);
}

void TProtoRequests::SendReqStockItemSimple(const std::string& AStockCode) {
    // Needs the StockInfo callback and a stock it knows; otherwise nothing is sent and the caller
    // is not told.
    if (!Stores().StockInfo) return;
    const auto info = Stores().StockInfo(AStockCode);
    if (!info) return;
    TJson data = TJson::array({AStockCode});
    // The candle time is added only when SP is above 0. With SP 0 the data is [code], with SP 5 it
    // is [code, candle time], so the length of the array tells the two forms apart.
    if (info->SP > 0) data.push_back(info->CandleTime);
    SendRequest(ProtoCmd::ReqStockItemSimple, std::move(data));
}

void TProtoRequests::SendReqSPItems() {
    SendRequest(ProtoCmd::ReqSPItems);
}

void TProtoRequests::SendSPItems(const TJson* ASPItemsJA) {
    if (!IsLinkConnected() || !ASPItemsJA) return;
    SendRequest(ProtoCmd::SPItems, *ASPItemsJA);
}

void TProtoRequests::SendSPItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                                      const TJson* ASPDataJA) {
    if (!IsLinkConnected() || !ASPDataJA) return;
    SendFrame(P::NewCmdSPItemChange(AChangeType, AStockCode, ASPDataJA));
}

void TProtoRequests::SendChannelSPItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                                             const TJson* ASPDataJA) {
    // There is no link test here, unlike in SendSPItemChange: the frame reaches SendFrame in any
    // state, so a waiting sender can keep it.
    if (!ASPDataJA) return;
    SendFrame(P::NewCmdChannelSPItemChange(AChangeType, AStockCode, ASPDataJA));
}

void TProtoRequests::SendNetCheData(const TJson& ANetCheDataJA) {
    if (!IsLinkConnected()) return;
    SendFrame(P::NewCmdCheData(ANetCheDataJA));
}

void TProtoRequests::SendReqDayCandles(const std::string& AStockCode) {
    SendFrame(P::NewCmdDayCandlesReq(AStockCode));
}

void TProtoRequests::SendReqDayCandlesMini(const std::string& AStockCode, int32_t ACandleCount) {
    SendFrame(P::NewCmdDayCandleMiniReq(AStockCode, ACandleCount));
}

void TProtoRequests::SendReqDayMAItems() {
    SendFrame(P::NewCmdDayMAItemsReq());
}

void TProtoRequests::SendReqPredDayCandle(const std::string& AStockCode) {
    if (!IsLinkConnected()) return;
    SendFrame(P::NewCmdPrevDayCandleReq(AStockCode));
}

void TProtoRequests::SendReqPrevDayCandles() {
    SendRequest(ProtoCmd::ReqPrevDayCandles);
}

void TProtoRequests::SendFinanceData(const std::string& AStockCode, const TJson& AFinanceDataJA) {
    SendFrame(P::NewCmdFinanceData(AStockCode, AFinanceDataJA));
}

void TProtoRequests::SendStockFinanceData(const std::string& AStockCode, const TJson& AStockFinanceDataJA) {
    SendFrame(P::NewCmdStockFinanceData(AStockCode, AStockFinanceDataJA));
}

void TProtoRequests::SendReqWhiteCL() {
    SendFrame(P::NewCmdWhiteCLReq());
}
void TProtoRequests::SendReqBlackList() {
    SendFrame(P::NewCmdBlackListCLReq());
}

void TProtoRequests::SendStockSPItemUpdate(const std::string& AStockCode, const TJson* ASPDataJA) {
    SendFrame(P::NewCmdStockSPItemUpdate(AStockCode, ASPDataJA));
}

void TProtoRequests::SendReqSPLogicItems() {
    SendRequest(ProtoCmd::ReqSPLogicItems);
}
void TProtoRequests::SendSPLogicItems() {
    SendStoreJA(ProtoCmd::SPLogicItems, Stores().SPLogicItemsJA);
}

void TProtoRequests::SendSPLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                           const TJson& AItemJA) {
    SendFrame(P::NewCmdSPLogicItemChange(AStockCode, AChangeType, AItemJA));
}

void TProtoRequests::SendReqVPLogicItems() {
    SendRequest(ProtoCmd::ReqVPLogicItems);
}
void TProtoRequests::SendVPLogicItems() {
    SendStoreJA(ProtoCmd::VPLogicItems, Stores().VPLogicItemsJA);
}

void TProtoRequests::SendVPLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                           const TJson& AItemJA) {
    SendFrame(P::NewCmdVPLogicItemChange(AStockCode, AChangeType, AItemJA));
}

void TProtoRequests::SendReqMarketStatusData() {
    SendRequest(ProtoCmd::ReqMarketStatusData);
}

void TProtoRequests::SendMarketStatusData(const TJson& AMarketStatusDataJA) {
    SendFrame(P::NewCmdMarketStatusData(AMarketStatusDataJA));
}

void TProtoRequests::SendClearData() {
    SendRequest(ProtoCmd::ClearData);
}

void TProtoRequests::SendReqDataItems(int32_t ADataId, int32_t AMaxCount, const TJson* ADataJA) {
    SendFrame(P::NewCmdDataItemsReq(ADataId, AMaxCount, ADataJA));
}

void TProtoRequests::SendReqDailySPItems(int32_t AMaxCount) {
    SendReqDataItems(ProtoCmd::DataIdDailySP, AMaxCount);
}

void TProtoRequests::SendCmdKWFilterStockItemsReq(const std::vector<std::string>& AExpIds) {
    // Starting from TJson::array() makes an empty vector give [] and not null.
    TJson ids = TJson::array();
    for (const auto& id : AExpIds) ids.push_back(id);
    SendCmdKWFilterStockItemsReq(ids);
}

void TProtoRequests::SendCmdKWFilterStockItemsReq(const TJson& AExpIdJA) {
    // The copy is a named local because SendReqDataItems takes a pointer to it, which must stay
    // valid until that call returns.
    const TJson ids = TMyProtocols::CloneDataJA(AExpIdJA);
    SendReqDataItems(ProtoCmd::DataIdKWFilterStockItems, 0, &ids);
}

void TProtoRequests::SendDataItems(int32_t ADataId, const TJson& AItemsJA) {
    SendFrame(P::NewCmdDataItems(ADataId, AItemsJA));
}

void TProtoRequests::SendReqDataItem(int32_t ADataId, const std::string& AItemId, int32_t AExtraI) {
    SendFrame(P::NewCmdDataItemReq(ADataId, AItemId, AExtraI));
}

void TProtoRequests::SendReqDailySPItemAll() {
    // Sends one request for each stock code, in the order the callback returns them. No callback
    // or no codes means no frame at all, and so no closing request either.
    if (!Stores().StockCodes) return;
    const auto codes = Stores().StockCodes();
    // The last request carries 1 as its extra value and the others 0: three codes give 0, 0, 1. A
    // single code gets the 1 at once. The codes are a local copy, so the last position cannot
    // shift during the loop.
    for (size_t i = 0; i < codes.size(); ++i)
        SendReqDataItem(ProtoCmd::DataIdDailySP, codes[i], i + 1 == codes.size() ? 1 : 0);
}

void TProtoRequests::SendDataItemChange(int32_t ADataId, const std::string& AItemId,
                                        TItemChangeType AChangeType, const TJson& AItemJA) {
    SendFrame(P::NewCmdDataItemChange(ADataId, AItemId, AChangeType, AItemJA));
}

void TProtoRequests::SendReqStockThemes() {
    SendRequest(ProtoCmd::ReqStockThemes);
}

void TProtoRequests::SendStockThemes(const TJson* AStockThemesJA) {
    // A null pointer still sends the command, without themes, and the link is not tested here.
    SendRequest(ProtoCmd::StockThemes, AStockThemesJA ? *AStockThemesJA : TJson());
}

void TProtoRequests::SendReqCRRankLogicItems() {
    SendRequest(ProtoCmd::ReqCRRankLogicItems);
}
void TProtoRequests::SendCRRankLogicItems() {
    SendStoreJA(ProtoCmd::CRRankLogicItems, Stores().CRRankLogicItemsJA);
}

void TProtoRequests::SendCRRankLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                               const TJson& AItemJA) {
    SendFrame(P::NewCmdCRRankLogicItemChange(AStockCode, AChangeType, AItemJA));
}

void TProtoRequests::SendValueChange(const std::string& AItemId, int32_t AValueId, const TJson& ADataJA) {
    SendFrame(P::NewCmdValueChange(AItemId, AValueId, ADataJA));
}

void TProtoRequests::SendEchoTest(const std::string& AText, int32_t AReqLen) {
    SendRequest(ProtoCmd::EchoTest, TJson::array({AText, AReqLen}));
}

void TProtoRequests::SendTermiateApp(const std::string& AMsg) {
    SendFrame(P::NewCmdTerminateApp(AMsg));
}

void TProtoRequests::SendReqStockItemsCompact() {
    SendRequest(ProtoCmd::ReqStockItemsCompact);
}

void TProtoRequests::SendUpdateStockItemStdPrice(const std::string& AStockCode, int32_t AStdPrice) {
    SendRequest(ProtoCmd::UpdateStockItemStdPrice, TJson::array({AStockCode, AStdPrice}));
}

void TProtoRequests::SendLoginReq(const TLoginReqWS& ALoginReq) {
    SendRequest(ProtoCmd::LoginReq, ALoginReq.ToJA());
}

void TProtoRequests::SendReqTime(TDateTime ALocalDT) {
    SendRequest(ProtoCmd::ReqTime, TJson::array({DateTimeToJson(ALocalDT)}));
}

void TProtoRequests::SendReqMarketTimeType() {
    SendRequest(ProtoCmd::MarketTimeType);
}

// The data is [market time type, data array], the second element being a copy of the caller's.
// TWSClient and TProtoClient both send their market time update through this method, so the frame
// has one form.
void TProtoRequests::SendMarketTimeTypeUpdateFrame(int32_t AMarketTimeType, const TJson& AMarketTimeDataJA) {
    SendRequest(ProtoCmd::MarketTimeTypeUpdate,
                TJson::array({AMarketTimeType, TMyProtocols::CloneDataJA(AMarketTimeDataJA)}));
}

// ---- TWSClient ----

TWSClient::TWSClient(QObject* AParent) : TDataWebSocketClient(AParent) {
    // The data server's own port and resource; the owner sets the host from the settings.
    FServerPort = 19011;
    FURLParameterText = "$Varnok$";
    // Commands other parts of the program ask to send; a channel sent this way is not registered.
    FSubscriptions.push_back(
        Subscribe<TMsgSendCmd>([this](const void*, const TMsgSendCmd& m) { SendCmd(m.MainCmd, m.DataJA); }));
    // One handler serves three message types. Each type needs its own subscription, but all end in
    // the same SendChannelCmd, where MainCmd from the message decides what is done with the
    // channel. The subscriptions copy the lambda, so it outlives the constructor; it captures
    // this, which the destructor has to allow for.
    const auto channel = [this](const TMsgSendCmdChannel& m) {
        SendChannelCmd(m.MainCmd, m.ChannelId, m.DataCmd, m.DataJA);
    };
    FSubscriptions.push_back(
        Subscribe<TMsgSendCmdChannel>([channel](const void*, const TMsgSendCmdChannel& m) { channel(m); }));
    FSubscriptions.push_back(Subscribe<TMsgSendCmdChannelSubscribe>(
        [channel](const void*, const TMsgSendCmdChannelSubscribe& m) { channel(m); }));
    FSubscriptions.push_back(Subscribe<TMsgSendCmdChannelUnsubscribe>(
        [channel](const void*, const TMsgSendCmdChannelUnsubscribe& m) { channel(m); }));
}

// The bus handlers capture this, so they are released first, before any member or the base class
// is destroyed.
TWSClient::~TWSClient() {
    FSubscriptions.clear();
}

// The base does its own connect work first and AfterConnect runs last. TProtoClient sends its
// waiting frames from there, so they follow whatever the base sends or raises on connecting.
void TWSClient::FireConnect() {
    TDataWebSocketClient::FireConnect();
    if (AfterConnect) AfterConnect();
}

// Only the daily SP list can be sent by id alone, since it is the one with a callback used here;
// any other id sends nothing. The qualified call selects the base version that takes the finished
// array.
void TWSClient::SendDataItems(int32_t ADataId) {
    if (ADataId != ProtoCmd::DataIdDailySP || !FStores.DailySPItemsJA) return;
    TProtoRequests::SendDataItems(ADataId, FStores.DailySPItemsJA());
}

void TWSClient::SendMarketTimeTypeUpdate(int32_t AMarketTimeType, const TJson& AMarketTimeDataJA) {
    SendMarketTimeTypeUpdateFrame(AMarketTimeType, AMarketTimeDataJA);
}

// Each subscribe and its unsubscribe, here and in the pairs below, get the channel id from the
// same function. Keep it that way: if the two ids differed, the unsubscribe would name another
// channel than the one subscribed.
void TWSClient::SendChannelSubscribeRealtimeStock(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdRealtimeStock(AStockCode));
}
void TWSClient::SendChannelUnSubscribeRealtimeStock(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdRealtimeStock(AStockCode));
}
void TWSClient::SendChannelSubscribeCheDataFast(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdFastCheData(AStockCode));
}
void TWSClient::SendChannelUnSubscribeCheDataFast(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdFastCheData(AStockCode));
}
void TWSClient::SendChannelSubscribeCheDataSlow(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdSlowCheData(AStockCode));
}
// The choice between the channels is made at each call and not remembered. Without a FastChannel
// callback the slow channel is used.
void TWSClient::SendChannelSubscribeCheData(const std::string& AStockCode) {
    if (FStores.FastChannel && FStores.FastChannel())
        SendChannelSubscribeCheDataFast(AStockCode);
    else
        SendChannelSubscribeCheDataSlow(AStockCode);
}
void TWSClient::SendChannelSubscribeDayMAItemChange(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdDayMA(AStockCode));
}
void TWSClient::SendChannelUnSubscribeDayMAItemChange(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdDayMA(AStockCode));
}
void TWSClient::SendChannelSubscribeNewHighPriceData(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdNewHighPriceData(AStockCode));
}
void TWSClient::SendChannelUnSubscribeNewHighPriceData(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdNewHighPriceData(AStockCode));
}
void TWSClient::SendChannelSubscribePrevDayCandle(const std::string& AStockCode) {
    SendChannelSubscribe(P::ChannelIdPrevDayCandle(AStockCode));
}
void TWSClient::SendChannelUnSubscribePrevDayCandle(const std::string& AStockCode) {
    SendChannelUnsubscribe(P::ChannelIdPrevDayCandle(AStockCode));
}

// ---- TProtoClient ----

namespace {

// Returns 0 for whatever does not begin with an integer: [12, []] gives 12, while [], ["12"] and a
// plain object give 0. The tests run in this order so that element 0 is read only from an array
// that has one.
int32_t FrameCmd(const TJson& AProtocolJA) {
    return AProtocolJA.is_array() && !AProtocolJA.empty() && AProtocolJA[0].is_number_integer()
               ? AProtocolJA[0].get<int32_t>()
               : 0;
}

}  // namespace

// The typed operations whose frames wait for the link while it is down: the choice is the caller's, made
// by the sender it builds its requests on, and reaches nothing else it sends.
class TWaitingSender final : public TProtoRequests {
  public:
    // Holds only a reference, so it must not outlive the client; SendOrWait keeps it on the stack
    // for one call.
    explicit TWaitingSender(TProtoClient& AClient) : FClient(AClient) {}

    // This is the real state of the link. Operations that test it themselves, such as SendSPItems,
    // therefore end early while the link is down and leave nothing waiting.
    bool IsLinkConnected() const override { return FClient.IsLinkConnected(); }
    TProtoStores& Stores() override { return FClient.Stores(); }
    TServerRequestState State() const { return FState; }

  protected:
    void SendFrame(const TJson& AProtocolJA) override {
        // One operation can send many frames, SendReqDailySPItemAll for example one for each
        // stock. The highest state of them all is kept, so a later frame that goes out does not
        // hide an earlier one that had to wait. This depends on the order of the values in
        // TServerRequestState.
        FState = std::max(FState, FClient.SendOrWaitFrame(AProtocolJA));
    }

  private:
    TProtoClient& FClient;
    // Also the result when an operation sends no frame at all.
    TServerRequestState FState = TServerRequestState::srSent;
};

// The function given to FWaiting reads FWSClient only when it is called. It sends straight through
// the link and not through SendOrWaitFrame, so a frame that fails again is not filed a second time
// from here.
TProtoClient::TProtoClient()
    : FWSClient(std::make_unique<TWSClient>()),
      FWaiting("TProtoClient", ProtoCmd::LoginReq,
               [this](const TJson& AFrame) { return FWSClient->SendText(JsonToText(AFrame)); }) {
    FWSClient->AfterConnect = [this] { FWaiting.SendWaiting(); };
}

// The order matters. AfterConnect goes first, so that nothing waiting is sent during the shutdown.
// The other events are cleared only after the stop, so a disconnect it raises can still reach its
// handler. The link is then freed here, while the other members it was used with still exist.
TProtoClient::~TProtoClient() {
    if (!FWSClient) return;
    FWSClient->AfterConnect = nullptr;
    FWSClient->SetActive(false);
    FWSClient->OnConnect = nullptr;
    FWSClient->OnDisconnect = nullptr;
    FWSClient->OnError = nullptr;
    FWSClient->OnCmd = nullptr;
    FWSClient->OnCmdChannel = nullptr;
    FWSClient->OnCmdChannelPublish = nullptr;
    FWSClient.reset();
}

// Stopping comes before dropping: once the link is inactive, SendOrWaitFrame refuses new frames,
// so none can be added after the drop. The drop happens with any library type; starting leaves the
// waiting frames alone.
void TProtoClient::SetActive(bool AValue) {
    if (FNetLibType == TNetLibType::ntWS) FWSClient->SetActive(AValue);
    if (!AValue) FWaiting.Drop("link stopped");
}

// The result of SendText is ignored, so a text the link does not take is lost. Callers who need it
// kept, or want to know, use SendOrWait.
void TProtoClient::SendProtocol(const std::string& AProtocolText) {
    if (FNetLibType == TNetLibType::ntWS) FWSClient->SendText(AProtocolText);
}

void TProtoClient::SendProtocol(const TJson& AProtocolJA) {
    // A null value stands for no frame; without this test its text form would go out as a message.
    if (AProtocolJA.is_null()) return;
    SendProtocol(JsonToText(AProtocolJA));
}

// ---- what waits for the link ----

TServerRequestState TProtoClient::SendOrWait(
    const std::function<void(TProtoRequests& ARequests)>& ARequests) {
    // ARequests runs at once, and the sender ends with this call, so the callback must not keep
    // the reference. The returned state covers all the frames it sent.
    TWaitingSender sender(*this);
    ARequests(sender);
    return sender.State();
}

TServerRequestState TProtoClient::SendOrWaitFrame(const TJson& AProtocolJA) {
    // A null frame counts as sent, since there is nothing to keep.
    if (AProtocolJA.is_null()) return TServerRequestState::srSent;
    // The link is simply tried, and its answer decides. Testing the connection beforehand would
    // leave a gap in which it could drop between the test and the send.
    if (FWSClient->SendText(JsonToText(AProtocolJA))) return TServerRequestState::srSent;
    const int32_t cmd = FrameCmd(AProtocolJA);
    // A stopped client has no connect to wait for, so the frame is refused with a reason and not
    // kept. The command number serves to name the frame.
    if (!Active()) return FWaiting.NotSent(cmd, "link stopped");
    return FWaiting.Wait(cmd, AProtocolJA);
}

void TProtoClient::SendCmd(int32_t ACmd, const TJson& ADataJA) {
    // Neither an exception nor a result reaches the caller: a failure while the frame is built,
    // turned into text or sent ends here without a trace.
    try {
        SendCmd(JsonToText(TMyProtocols::NewCmdJA(ACmd, ADataJA)));
    } catch (...) {
    }
}

void TProtoClient::SendReqVolRankLogicItems() {
    SendRequest(ProtoCmd::ReqVolRankLogicItems);
}

void TProtoClient::SendVolRankLogicItems() {
    SendStoreJA(ProtoCmd::VolRankLogicItems, Stores().VolRankLogicItemsJA);
}

void TProtoClient::SendVolRankLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                              const TJson& AItemJA) {
    SendFrame(P::NewCmdVolRankLogicItemChange(AStockCode, AChangeType, AItemJA));
}

// Despite its name this asks nothing: it sends the new type and its data, in the same frame as
// TWSClient::SendMarketTimeTypeUpdate. SendReqMarketTimeType is the one that asks.
void TProtoClient::SendReqMarketTimeTypeUpdate(int32_t AMarketTimeType, const TJson& AMarketTimeDataJA) {
    SendMarketTimeTypeUpdateFrame(AMarketTimeType, AMarketTimeDataJA);
}

void TProtoClient::SendLogout(const std::string& AUserId) {
    SendRequest(ProtoCmd::Logout, TJson::array({AUserId}));
}

// ---- the process-wide sender ----

TProtoClient& ProtoClient() {
    // Callers share this object and do not own it, so SetActive(false) from one of them stops the
    // link and drops the waiting frames of the others too.
    return ContextOwned<TProtoClient>();
}

}  // namespace varnok
