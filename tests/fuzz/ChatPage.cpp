// What the chat page posts back to its window, and the addresses the window then hands on: any input
// is read into one action or none without raising; a picture's address reaches the viewer only as a
// JSON string literal of a web address; a deletion names a positive message id.
#include "FuzzKit.h"
#include "foundation/JsonRW.h"
#include "messenger/MessengerHtml.h"
#include "msgforms/MsgPage.h"

using namespace varnok;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string text = fuzz::Text(AData, ASize);
    // As posted (a JSON string of Base64) and as the Base64 of the raw input.
    for (const std::string& post : {text, "\"" + Base64EncodeText(text) + "\""}) {
        const TPageMsgAction action = ReadPageMessage(post);
        switch (action.Kind) {
            case TPageMsgAction::None:
                fuzz::Require(action.Url.empty() && action.MsgId == 0, "nothing asked, nothing given");
                break;
            case TPageMsgAction::Image:
            case TPageMsgAction::Pdf:
                fuzz::Require(!action.Url.empty() && action.MsgId == 0, "an address is given");
                break;
            case TPageMsgAction::Delete:
                fuzz::Require(action.MsgId > 0 && action.Url.empty(), "a deletion names a message");
                break;
        }
        const std::string script = ShowImageScript(action.Url);
        if (!script.empty()) {
            fuzz::Require(IsWebUrl(action.Url), "only a web address reaches the viewer");
            const std::string prefix = "imageViewer.showImage(";
            fuzz::Require(script.rfind(prefix, 0) == 0 && script.size() > prefix.size() + 2 &&
                              script.substr(script.size() - 2) == ");",
                          "the call around one argument");
            const TJson arg =
                TJson::parse(script.substr(prefix.size(), script.size() - prefix.size() - 2), nullptr, false);
            fuzz::Require(arg.is_string() && arg.get<std::string>() == action.Url,
                          "the argument is the address as a string literal");
        }
        if (IsContentServerUrl(action.Url))
            fuzz::Require(IsWebUrl(action.Url), "internal is a web address too");
    }
    return 0;
}
