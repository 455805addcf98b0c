// A publish on MessengerMQ, the messenger's broker connection, with the messenger's sink installed:
// chat messages, deletions, cache clearing and the experts' list changes.
#include "FuzzKit.h"
#include "messenger/MessengerBrokerSink.h"
#include "sessions/MessengerMQTTClient.h"

using namespace varnok;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] {
        InstallMessengerMsgSink();
        MessengerMQTTClient();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    MessengerMQTTClient().Client().ProcessPublishText("CH|messenger", fuzz::Text(AData, ASize));
    fuzz::ProcessEvents();
    return 0;
}
