#pragma once
// A stand-in of the windows' session face: it answers with the state a test sets and records every
// request a window makes, in order, as one line each ("DataItems|156|0"). A data-server request made
// while DataServerConnected is false waits (srWaiting) and is recorded, or with DataRequestsRefused is
// not sent (srNotSent) and not recorded. An edit of a watch group made while AccountServerConnected is
// false is not sent, as the live session does: it answers srNotSent and is not recorded; a request for
// a whole group waits then (srWaiting) and is recorded.
// UseFakeScreenSession puts one in the current context, which ends it with the case.

#include <memory>
#include <string>
#include <vector>

#include "sessions/ScreenSession.h"

namespace varnok::testkit {

class FakeScreenSession final : public IScreenSession {
  public:
    bool IsDataServerConnected() const override { return DataServerConnected; }
    bool IsAccountServerConnected() const override { return AccountServerConnected; }
    bool IsMarketLinkConnected() const override { return MarketLinkConnected; }
    std::string UserId() const override { return User; }
    std::string MyCpId() const override { return CpId; }

    TServerRequestState RequestStockItems() override { return Data("StockItems"); }
    TServerRequestState RequestStockThemes() override { return Data("StockThemes"); }
    TServerRequestState RequestMarketTimeType() override { return Data("MarketTimeType"); }
    TServerRequestState RequestDataItems(int32_t ADataId, int32_t AMaxCount) override {
        return Data("DataItems|" + std::to_string(ADataId) + "|" + std::to_string(AMaxCount));
    }
    TServerRequestState RequestKWFilterStockItems(const std::vector<std::string>& AExpIds) override {
        std::string line = "KWFilterStockItems";
        for (const std::string& id : AExpIds) line += "|" + id;
        return Data(line);
    }
    TServerRequestState RequestDayCandles(const std::string& AStockCode) override {
        return Data("DayCandles|" + AStockCode);
    }
    TServerRequestState RequestDataItem(int32_t ADataId, const std::string& AStockCode,
                                        int32_t AExtra) override {
        return Data("DataItem|" + std::to_string(ADataId) + "|" + AStockCode + "|" + std::to_string(AExtra));
    }
    void SubscribeTopic(const std::string& ATopic) override { Requests.push_back("Subscribe|" + ATopic); }
    void AddTopicRef(const std::string& ATopic) override { Requests.push_back("AddRef|" + ATopic); }
    void RemoveTopicRef(const std::string& ATopic) override { Requests.push_back("RemoveRef|" + ATopic); }
    TServerRequestState RequestPointHistory(int32_t AOffset, int32_t ACount) override {
        Requests.push_back("PointHistory|" + std::to_string(AOffset) + "|" + std::to_string(ACount));
        return AccountServerConnected ? TServerRequestState::srSent : TServerRequestState::srWaiting;
    }
    std::shared_ptr<const TJson> PushList() const override { return PushListJO; }
    TServerRequestState RequestWatchGroup(int32_t ADataId) override {
        Requests.push_back("WatchGroup|" + std::to_string(ADataId));
        return AccountServerConnected ? TServerRequestState::srSent : TServerRequestState::srWaiting;
    }
    TServerRequestState RequestWatchGroupInsert(int32_t ADataId, const TJson& ARowJA) override {
        return Edit("WatchGroupInsert|" + std::to_string(ADataId) + "|" + ARowJA.dump());
    }
    TServerRequestState RequestWatchGroupRemove(int32_t ADataId, const TJson& ARowJA) override {
        return Edit("WatchGroupRemove|" + std::to_string(ADataId) + "|" + ARowJA.dump());
    }
    TServerRequestState RequestWatchGroupMove(int32_t ADataId, int32_t ASourceIdx,
                                              int32_t ATargetIdx) override {
        return Edit("WatchGroupMove|" + std::to_string(ADataId) + "|" + std::to_string(ASourceIdx) + "|" +
                    std::to_string(ATargetIdx));
    }
    TServerRequestState RequestWatchGroupReplace(int32_t ADataId, const TJson& ARowJA) override {
        return Edit("WatchGroupReplace|" + std::to_string(ADataId) + "|" + ARowJA.dump());
    }
    TServerRequestState RequestWatchGroupHighlighted(int32_t ADataId, int32_t AIdx, bool AIsHighlighted,
                                                     const std::string& AStockCode) override {
        return Edit("WatchGroupHighlighted|" + std::to_string(ADataId) + "|" + std::to_string(AIdx) + "|" +
                    (AIsHighlighted ? "1" : "0") + "|" + AStockCode);
    }
    TServerRequestState RequestWatchGroupAvgPrice(int32_t ADataId, int32_t AIdx, int32_t AAvgPrice,
                                                  const std::string& AStockCode) override {
        return Edit("WatchGroupAvgPrice|" + std::to_string(ADataId) + "|" + std::to_string(AIdx) + "|" +
                    std::to_string(AAvgPrice) + "|" + AStockCode);
    }

    bool DataServerConnected = false;
    // The data server's requests are not kept while the link is down (as when it was stopped, or too
    // many wait): srNotSent, not recorded.
    bool DataRequestsRefused = false;
    bool AccountServerConnected = true;
    bool MarketLinkConnected = true;
    std::string User;
    std::string CpId;
    std::shared_ptr<const TJson> PushListJO;
    std::vector<std::string> Requests;

  private:
    TServerRequestState Data(std::string ALine) {
        if (DataServerConnected) {
            Requests.push_back(std::move(ALine));
            return TServerRequestState::srSent;
        }
        if (DataRequestsRefused) return TServerRequestState::srNotSent;
        Requests.push_back(std::move(ALine));
        return TServerRequestState::srWaiting;
    }
    TServerRequestState Edit(std::string ALine) {
        if (!AccountServerConnected) return TServerRequestState::srNotSent;
        Requests.push_back(std::move(ALine));
        return TServerRequestState::srSent;
    }
};

// Puts a fresh fake face in the current context and gives it; the context owns it.
inline FakeScreenSession& UseFakeScreenSession() {
    auto fake = std::make_unique<FakeScreenSession>();
    FakeScreenSession& ref = *fake;
    UseScreenSession(std::move(fake));
    return ref;
}

}  // namespace varnok::testkit
