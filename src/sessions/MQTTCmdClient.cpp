/*
 * Speaks a command protocol of JSON arrays over the MQTT client: arrays received are sorted by
 * their first element and length and passed to the owner's handlers, and commands to send are
 * built as arrays, turned into text and published. A received publish runs from DoMQTTPublish
 * through the base's ProcessPublish, which parses it, to ProcessProtocolJA. The SendCmd overloads
 * and channel senders all end in the text overload of SendCmd, which picks the topic.
 */
#include "sessions/MQTTCmdClient.h"

namespace varnok {

namespace {

// A data element: null gives no array, anything else than an array raises.
const TJson* OptionalArray(const TJson& AJA, size_t AIndex) {
    // The result points to an element rather than a copy, so a handler should not keep it beyond
    // its call. What is raised here ends in ProcessPublish, which logs it and drops the publish.
    const TJson& v = JA::At(AJA, AIndex);
    return v.is_null() ? nullptr : &JA::Arr(AJA, AIndex);
}

}  // namespace

TJson TMyProtocolsJA::NewCmdChannelJAEx(int32_t AChannelCmd, const std::string& AChannelId, int32_t ADataCmd,
                                        const TJson& ADataJA, int32_t ADataWParam, int32_t ADataLParam,
                                        const std::string& ADataParamText) {
    TJson ja = NewCmdChannelJA(AChannelCmd, AChannelId, ADataCmd, ADataJA);
    ja.push_back(ADataWParam);
    ja.push_back(ADataLParam);
    ja.push_back(ADataParamText);
    return ja;
}

TJson TMyProtocolsJA::NewCmdChannelPublishJAEx(const std::string& AChannelId, int32_t ADataCmd,
                                               const TJson& ADataJA, int32_t ADataWParam, int32_t ADataLParam,
                                               const std::string& ADataParamText) {
    return NewCmdChannelJAEx(ProtoCmd::ChannelPublish, AChannelId, ADataCmd, ADataJA, ADataWParam,
                             ADataLParam, ADataParamText);
}

TMQTTCmdClient::TMQTTCmdClient(const std::string& AServer) : TMQTTClientBase(AServer) {}

// Replaces the base's version without raising OnPublish, so only the array handlers see a publish.
void TMQTTCmdClient::DoMQTTPublish(const std::string& ATopic, const std::string& AText) {
    if (IsDestroying()) return;
    ProcessPublish(ATopic, AText);
}

void TMQTTCmdClient::ProcessProtocolJA(const std::string&, const std::string& AText, const TJson& AJA) {
    const size_t n = JA::Count(AJA);
    if (n < 2) return;
    const int32_t v = JA::I(AJA, 0);
    if (v == ProtoCmd::ChannelPublish) {
        if (n < 4) return;
        const std::string channelId = JA::S(AJA, 1);
        const int32_t dataCmd = JA::I(AJA, 2);
        const TJson* data = OptionalArray(AJA, 3);
        // Length selects the handler: [ChannelPublish, "a", 7, null] reaches
        // OnProcessChannelPublish with a null data pointer, and three more elements lead to
        // OnChannelPublishEx. Lengths 5 and 6 reach neither.
        if (n == 4) {
            if (OnProcessChannelPublish) OnProcessChannelPublish(AText, AJA, channelId, dataCmd, data);
        } else if (n >= 7) {
            const int32_t wParam = JA::I(AJA, 4);
            const int32_t lParam = JA::I(AJA, 5);
            const std::string paramText = JA::S(AJA, 6);
            if (OnChannelPublishEx)
                OnChannelPublishEx(AText, AJA, channelId, dataCmd, data, wParam, lParam, paramText);
        }
        return;
    }
    // Channel publishes have returned above, even with no handler set, so they never arrive here
    // as plain commands.
    if (v > 0 && OnProcessCmd) OnProcessCmd(AText, AJA, v, OptionalArray(AJA, 1));
}

void TMQTTCmdClient::SendCmd(const std::string& AText, const std::string& ATopic) {
    // With both topics empty, or while disconnected, Publish sends nothing and the text is not
    // kept for later.
    Publish(ATopic.empty() ? FDefaultTopic : ATopic, AText);
}

void TMQTTCmdClient::SendCmd(const TJson& AProtocolJA, const std::string& ATopic) {
    SendCmd(JsonToText(AProtocolJA), ATopic);
}

void TMQTTCmdClient::SendCmd(int32_t ACmd, const TJson& ADataJA, const std::string& ATopic) {
    SendCmd(TMyProtocolsJA::NewCmdJA(ACmd, ADataJA, FUserId), ATopic);
}

void TMQTTCmdClient::SendChannelPublish(const std::string& AChannelId, int32_t ADataCmd,
                                        const TJson& ADataJA) {
    // The channel id travels inside the array and also serves as the topic; an empty one falls
    // back to FDefaultTopic.
    SendCmd(TMyProtocolsJA::NewCmdChannelPublishJA(AChannelId, ADataCmd, ADataJA), AChannelId);
}

void TMQTTCmdClient::SendChannelPublishEx(const std::string& AChannelId, int32_t ADataCmd,
                                          const TJson& ADataJA, int32_t ADataWParam, int32_t ADataLParam,
                                          const std::string& ADataParamText) {
    SendCmd(TMyProtocolsJA::NewCmdChannelPublishJAEx(AChannelId, ADataCmd, ADataJA, ADataWParam, ADataLParam,
                                                     ADataParamText),
            AChannelId);
}

}  // namespace varnok
