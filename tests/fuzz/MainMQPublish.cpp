// A publish on MainMQ, the market-data broker connection, handed to the session core's dispatch the
// way the connection hands over what the broker delivers. The topic plays no part in the handling.
#include "FuzzKit.h"
#include "sessions/ClientCore.h"
#include "sessions/MQTTClient.h"

using namespace varnok;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] {
        ClientCore();
        MQTTClient();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    MQTTClient().ProcessPublishText("smpl/sise", fuzz::Text(AData, ASize));
    fuzz::ProcessEvents();
    return 0;
}
