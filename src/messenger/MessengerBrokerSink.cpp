#include "messenger/MessengerBrokerSink.h"

#include <memory>

#include "messenger/MessengerTypes.h"
#include "sessions/MessengerMQTTClient.h"

namespace varnok {

namespace {

// A message or deletion array too short to name its message is dropped (the connection logs it):
// filed as it reads, it would stand in the cache as an empty message of an empty channel.
void CheckCount(const TJson& ADataJA, size_t AMinCount, const char* AWhat) {
    if (JA::Count(ADataJA) < AMinCount)
        throw EJsonConversion(std::string("JSON: ") + AWhat + " array shorter than " +
                              std::to_string(AMinCount));
}

class TMessengerMsgSink final : public IMessengerMsgSink {
  public:
    void MsgAdded(const void* ASender, const std::string& AChannelId, const TJson& ADataJA) override {
        CheckCount(ADataJA, TMessengerMsg::MinCount, "message");
        TMessengerMsg msg;
        msg.FromJA(ADataJA);
        GetMessengerMsgItemsCore().AddOrUpdate(msg);
        TMessageManager::DefaultManager().SendMessage(ASender, TMsgMessengerMsgAdded(AChannelId, msg));
    }

    void MsgDeleted(const void* ASender, const TJson& ADataJA) override {
        CheckCount(ADataJA, TMessengerMsgDeleteResp::MinCount, "deletion");
        TMessengerMsgDeleteResp resp;
        resp.FromJA(ADataJA);
        GetMessengerMsgItemsCore().Delete(resp.CpId, resp.ChId, resp.MsgId);
        TMessageManager::DefaultManager().SendMessage(ASender, TMsgMessengerMsgDelete(resp));
    }

    void ClearCache(const void* ASender) override {
        TMessageManager::DefaultManager().SendMessage(ASender, TMsgMessengerClearCache());
    }
};

}  // namespace

void InstallMessengerMsgSink() {
    if (std::dynamic_pointer_cast<TMessengerMsgSink>(MessengerMsgSink())) return;
    SetMessengerMsgSink(std::make_shared<TMessengerMsgSink>());
}

}  // namespace varnok
