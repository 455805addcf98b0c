#pragma once
// The messenger's JSON-array frames and the MQTT client that reads every publish as one of them.
//
//   plain command:          [command, data, user id (only when not empty)]
//   channel frame:          [channel command (1 subscribe, 2 unsubscribe, 3 publish), channel id,
//                            data command, data]
//   extended channel frame: [channel command, channel id, data command, data, WParam, LParam,
//                            parameter text]
// The extended publish carries one item change of a list: WParam the list's data id, LParam the
// change type (0 add, 1 update, 2 remove), the parameter text the item id, data the item's array.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ItemChangeType.h"
#include "foundation/JsonRW.h"
#include "sessions/MQTTClientBase.h"
#include "sessions/Protocols.h"

namespace varnok {

// The builders of the plain and channel frames are the data server's; the messenger adds the
// extended form. Each returns a new array; the data array is copied, a missing one becomes [].
class TMyProtocolsJA : public TMyProtocols {
  public:
    static TJson NewCmdChannelJAEx(int32_t AChannelCmd, const std::string& AChannelId, int32_t ADataCmd,
                                   const TJson& ADataJA, int32_t ADataWParam, int32_t ADataLParam,
                                   const std::string& ADataParamText);
    static TJson NewCmdChannelPublishJAEx(const std::string& AChannelId, int32_t ADataCmd,
                                          const TJson& ADataJA, int32_t ADataWParam, int32_t ADataLParam,
                                          const std::string& ADataParamText);
};

// Reads every publish, also while not connected, as a messenger frame and raises one of three
// events. A text that is not array-shaped is ignored; one that does not parse, and a frame with an
// element of the wrong kind, is logged under "Exception" and dropped: the connection stays up.
class TMQTTCmdClient : public TMQTTClientBase {
  public:
    // The arrays belong to the frame and live only during the call; ADataJA is null when the
    // frame's data element is null.
    using TCmdEvent = std::function<void(const std::string& AText, const TJson& AProtocolJA, int32_t ACmd,
                                         const TJson* ADataJA)>;
    using TChannelPublishEvent =
        std::function<void(const std::string& AText, const TJson& AProtocolJA, const std::string& AChannelId,
                           int32_t ADataCmd, const TJson* ADataJA)>;
    using TChannelPublishExEvent = std::function<void(
        const std::string& AText, const TJson& AProtocolJA, const std::string& AChannelId, int32_t ADataCmd,
        const TJson* ADataJA, int32_t ADataWParam, int32_t ADataLParam, const std::string& ADataParamText)>;

    explicit TMQTTCmdClient(const std::string& AServer = kMessageBrokerServer);

    TCmdEvent OnProcessCmd;                        // [cmd, data] with cmd > 0, cmd != 3
    TChannelPublishEvent OnProcessChannelPublish;  // [3, channel id, data cmd, data]
    TChannelPublishExEvent OnChannelPublishEx;     // the extended publish (7 elements or more)

    // The topic of sends that name none, and the user id of the plain commands sent. Both empty
    // unless set; with no topic nothing is sent.
    void SetDefaultTopic(const std::string& AValue) { FDefaultTopic = AValue; }
    void SetUserId(const std::string& AValue) { FUserId = AValue; }

    // Senders: only while connected.
    void SendCmd(const std::string& AText, const std::string& ATopic = {});
    void SendCmd(const TJson& AProtocolJA, const std::string& ATopic = {});
    void SendCmd(int32_t ACmd, const TJson& ADataJA, const std::string& ATopic = {});
    // Published on the topic AChannelId.
    void SendChannelPublish(const std::string& AChannelId, int32_t ADataCmd, const TJson& ADataJA);
    void SendChannelPublishEx(const std::string& AChannelId, int32_t ADataCmd, const TJson& ADataJA,
                              int32_t ADataWParam, int32_t ADataLParam, const std::string& ADataParamText);

  protected:
    std::string ClassName() const override { return "TMQTTCmdClient"; }
    // Straight to ProcessPublish: OnPublish is not raised.
    void DoMQTTPublish(const std::string& ATopic, const std::string& AText) override;
    void ProcessProtocolJA(const std::string& ATopic, const std::string& AText, const TJson& AJA) override;

  private:
    std::string FDefaultTopic;
    std::string FUserId;
};

}  // namespace varnok
