// Any text, read as each of the messenger's records (a message from a list answer or a chat page, the
// delete announcement, the upload answer, the list request): a reader either takes the array or raises
// EJsonConversion, never anything else; what a record writes it reads back to the same array; and a
// message that was read can be filed in and removed from the message cache.
#include "FuzzKit.h"
#include "messenger/MessengerTypes.h"

using namespace varnok;

namespace {

// Reads AJA into a fresh record; when that worked, the record's own array must read back unchanged.
template <class R>
bool ReadsBack(const TJson& AJA, R& ARecord, const char* AName) {
    try {
        ARecord.FromJA(AJA);
    } catch (const EJsonConversion&) {
        return false;
    }
    const TJson written = ARecord.ToJA();
    R again;
    try {
        again.FromJA(written);
    } catch (const EJsonConversion&) {
        fuzz::Require(false, std::string(AName) + ": its own array does not read back");
    }
    fuzz::Require(again.ToJA() == written, std::string(AName) + ": its own array reads back otherwise");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] { GetMessengerMsgItemsCore(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string text = fuzz::Text(AData, ASize);
    const TJson ja = TryParseJson(text);

    TMessengerMsg msg;
    if (ReadsBack(ja, msg, "message")) {
        auto& cache = GetMessengerMsgItemsCore();
        const auto& info = msg.InfoData;
        cache.AddOrUpdate(msg);
        fuzz::Require(cache.Count(info.CpId, info.ChId) >= 1, "a filed message is not in its channel");
        cache.Delete(info.CpId, info.ChId, info.MsgId);
        cache.Clear();
    }
    TMessengerMsgDeleteResp del;
    ReadsBack(ja, del, "delete");
    TMessengerMsgFileUploadResp upload;
    ReadsBack(ja, upload, "upload answer");
    TMessengerMsgListReq list;
    ReadsBack(ja, list, "list request");

    // The text readers take only an array text and must not raise anything else either.
    try {
        TMessengerMsg fromText;
        fromText.FromJAText(text);
        TMessengerMsgFileUploadResp uploadText;
        uploadText.FromJA(text);
    } catch (const EJsonConversion&) {
    }
    return 0;
}
