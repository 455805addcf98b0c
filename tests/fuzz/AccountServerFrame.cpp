// A text frame of the account server, a JSON object {"c", "s", "w", "l", "t", "d", ...}, handed to the
// link of the account session core and from there to its command handlers.
#include "FuzzKit.h"
#include "sessions/JOClientCore.h"

using namespace varnok;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] { JOClientCore(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    JOClientCore().WebSocketClient().ProcessFrameText(fuzz::Text(AData, ASize));
    fuzz::ProcessEvents();
    return 0;
}
