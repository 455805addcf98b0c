// A text frame of the data server, plain [cmd, data] or channel [channelCmd, channelId, dataCmd, data],
// handed to the link of a real session core and from there to the data dispatch and the stores.
#include "FuzzKit.h"
#include "sessions/ClientCore.h"
#include "sessions/ProtoClient.h"

using namespace varnok;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] { ClientCore(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    ProtoClient().WSClient().ProcessFrameText(fuzz::Text(AData, ASize));
    fuzz::ProcessEvents();
    return 0;
}
