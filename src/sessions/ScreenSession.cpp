/*
 * Gives the screens one interface to the sessions and hands each call on to the object that serves
 * it. Stock, theme, candle and data-set requests go to the data-server client, topics to the
 * MainMQ client, and point history, push list and watch groups to JOClientCore. The face itself
 * holds no state. ScreenSession() returns the face of the current context and builds the live one
 * if none is set; UseScreenSession() puts another in its place.
 */
#include "sessions/ScreenSession.h"

#include "foundation/ProcessContext.h"
#include "sessions/ClientCore.h"
#include "sessions/JOClientCore.h"
#include "sessions/MQTTClient.h"
#include "sessions/ProtoClient.h"

namespace varnok {

namespace {

// The face over the running sessions: each call goes to the client or core that serves it, made on
// first use like any context object.
class TLiveScreenSession final : public IScreenSession {
  public:
    // The three links are asked separately and at the time of the call, so one can be up while
    // another is down.
    bool IsDataServerConnected() const override { return ProtoClient().IsConnected(); }
    bool IsAccountServerConnected() const override { return JOClientCore().IsConnected(); }
    bool IsMarketLinkConnected() const override { return MQTTClient().IsConnected(); }
    std::string UserId() const override { return ClientCore().UserId(); }
    std::string MyCpId() const override { return JOClientCore().MyCpId(); }

    // A window's request waits for the data-server link when it is down.
    TServerRequestState RequestStockItems() override {
        // The request is sent on the TProtoRequests that SendOrWait hands in, not on ProtoClient()
        // directly, so SendOrWait decides when it goes out. The returned state tells the window
        // what became of it.
        return ProtoClient().SendOrWait([](TProtoRequests& R) { R.SendReqStockItems(); });
    }
    TServerRequestState RequestStockThemes() override {
        return ProtoClient().SendOrWait([](TProtoRequests& R) { R.SendReqStockThemes(); });
    }
    TServerRequestState RequestMarketTimeType() override {
        return ProtoClient().SendOrWait([](TProtoRequests& R) { R.SendReqMarketTimeType(); });
    }
    TServerRequestState RequestDataItems(int32_t ADataId, int32_t AMaxCount) override {
        return ProtoClient().SendOrWait([&](TProtoRequests& R) { R.SendReqDataItems(ADataId, AMaxCount); });
    }
    TServerRequestState RequestKWFilterStockItems(const std::vector<std::string>& AExpIds) override {
        return ProtoClient().SendOrWait([&](TProtoRequests& R) { R.SendCmdKWFilterStockItemsReq(AExpIds); });
    }
    TServerRequestState RequestDayCandles(const std::string& AStockCode) override {
        return ProtoClient().SendOrWait([&](TProtoRequests& R) { R.SendReqDayCandles(AStockCode); });
    }
    TServerRequestState RequestDataItem(int32_t ADataId, const std::string& AStockCode,
                                        int32_t AExtra) override {
        return ProtoClient().SendOrWait(
            [&](TProtoRequests& R) { R.SendReqDataItem(ADataId, AStockCode, AExtra); });
    }
    void SubscribeTopic(const std::string& ATopic) override { MQTTClient().SendChannelSubscribe(ATopic); }
    void AddTopicRef(const std::string& ATopic) override { MQTTClient().AddChannelRefCount(ATopic); }
    void RemoveTopicRef(const std::string& ATopic) override { MQTTClient().RemoveChannelRefCount(ATopic); }

    TServerRequestState RequestPointHistory(int32_t AOffset, int32_t ACount) override {
        // The user id is read from ClientCore at each call and passed on unchecked, here and in
        // the watch-group requests, so a request carries the id that holds at that moment.
        return JOClientCore().SendCmdPointHistory(ClientCore().UserId(), AOffset, ACount);
    }
    // The shared pointer keeps the list alive as long as a caller holds it; const means callers
    // may only read it.
    std::shared_ptr<const TJson> PushList() const override { return JOClientCore().RecvPushListJO(); }
    TServerRequestState RequestWatchGroup(int32_t ADataId) override {
        return JOClientCore().SendWatchStocksItems(ClientCore().UserId(), ADataId);
    }
    TServerRequestState RequestWatchGroupInsert(int32_t ADataId, const TJson& ARowJA) override {
        return JOClientCore().SendWatchStocksInsert(ClientCore().UserId(), ADataId, ARowJA);
    }
    TServerRequestState RequestWatchGroupRemove(int32_t ADataId, const TJson& ARowJA) override {
        return JOClientCore().SendWatchStocksRemove(ClientCore().UserId(), ADataId, ARowJA);
    }
    TServerRequestState RequestWatchGroupMove(int32_t ADataId, int32_t ASourceIdx,
                                              int32_t ATargetIdx) override {
        return JOClientCore().SendWatchStocksMove(ClientCore().UserId(), ADataId, ASourceIdx, ATargetIdx);
    }
    TServerRequestState RequestWatchGroupReplace(int32_t ADataId, const TJson& ARowJA) override {
        return JOClientCore().SendWatchStocksReplace(ClientCore().UserId(), ADataId, ARowJA);
    }
    TServerRequestState RequestWatchGroupHighlighted(int32_t ADataId, int32_t AIdx, bool AIsHighlighted,
                                                     const std::string& AStockCode) override {
        // Both the row index and the stock code are sent, as with the average price below.
        return JOClientCore().SendWatchStocksHighlighted(ClientCore().UserId(), ADataId, AIdx, AIsHighlighted,
                                                         AStockCode);
    }
    TServerRequestState RequestWatchGroupAvgPrice(int32_t ADataId, int32_t AIdx, int32_t AAvgPrice,
                                                  const std::string& AStockCode) override {
        return JOClientCore().SendWatchStocksAvgPrice(ClientCore().UserId(), ADataId, AIdx, AAvgPrice,
                                                      AStockCode);
    }
};

// ContextOwned finds an object by its type, so this wrapper gives the abstract, replaceable face a
// concrete type to be stored under.
struct TScreenSessionSlot {
    std::unique_ptr<IScreenSession> Face;
};

}  // namespace

// A face set beforehand is returned as it is, and TLiveScreenSession is then not built.
IScreenSession& ScreenSession() {
    auto& slot = ContextOwned<TScreenSessionSlot>();
    if (!slot.Face) slot.Face = std::make_unique<TLiveScreenSession>();
    return *slot.Face;
}

// Takes ownership and destroys the previous face, so a reference obtained earlier from
// ScreenSession() must not be used afterwards. Passing null empties the slot, and the next
// ScreenSession() call builds the live face again.
void UseScreenSession(std::unique_ptr<IScreenSession> AFace) {
    ContextOwned<TScreenSessionSlot>().Face = std::move(AFace);
}

}  // namespace varnok
