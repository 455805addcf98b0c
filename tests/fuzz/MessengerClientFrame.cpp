// A text frame on the messenger's own account-server connection, a JSON object {"c", "t", "d", ...}:
// the login answer, the duplicate login, the company and partner lists and a channel's message list.
#include "FuzzKit.h"
#include "itemlists/ExpertLists.h"
#include "messenger/MessengerClient.h"

using namespace varnok;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] {
        GetMessengerClient();
        GetMessengerMsgItemsCore();
        CompanyItems();
        CPExpertItems();
        ExpertExItems();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    GetMessengerClient().ProcessFrameText(fuzz::Text(AData, ASize));
    fuzz::ProcessEvents();
    // Emptied after each input, so that a long run does not grow the cache without end.
    GetMessengerMsgItemsCore().Clear();
    return 0;
}
