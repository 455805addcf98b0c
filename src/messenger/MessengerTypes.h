#pragma once
// The messenger's records with their positional JSON-array forms (the wire format of the messenger
// commands, the broker pushes and the upload answer), and the process-wide message cache that
// keeps every message received in this run, per channel.
//
// A channel is named by a company id (CpId) and a channel id (ChId); its key is "CpId|ChId|".
//
// Readers of the message parts (info, data, OG tag, image, PDF, the message) clear the record and
// fill what the array allows: a missing or short array never raises. The request and answer
// records (list request, delete, upload) leave the record unchanged when the array is short. An
// element of the wrong kind (an object where a text belongs, a nested part that is no array, a
// date-time text that is no date) raises EJsonConversion.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Core.h"
#include "foundation/EnumOrdinal.h"
#include "foundation/JAForm.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"

namespace varnok {

enum class TMessengerMsgType : uint8_t { mtMarketConditions = 0, mtExpert = 1, mtNone = 2 };

template <>
struct TEnumRange<TMessengerMsgType> {
    static constexpr TMessengerMsgType None = TMessengerMsgType::mtNone, Last = TMessengerMsgType::mtNone;
};

// "시황", "파트너", "" for mtNone.
std::string MessengerMsgTypeText(TMessengerMsgType AType);
// The type's text with " 브리핑" ("시황 브리핑", "파트너 브리핑").
std::string MessengerBriefingText(TMessengerMsgType AType);

// A date-time element of the messenger's arrays: the local time as UTC text
// "YYYY-MM-DDTHH:NN:SS.mmmZ" with three digits of milliseconds (7 ms is ".007").
TJson MessengerDateTimeToJson(TDateTime ALocal);
std::string MessengerDateTimeToText(TDateTime ALocal);
// Reads ISO 8601 (the digits after the point, up to three, are a whole number of milliseconds, as
// the senders that write them without leading zeros mean them: ".7" is 7 ms; "Z"
// or an offset), "/Date(<ms since 1970 UTC>)/", or a number taken as the local date serial. Null
// and "" read as 0. Anything else raises EJsonConversion.
TDateTime JsonToMessengerDateTime(const TJson& AValue);

// The channel key "CpId|ChId|" and the message key "CpId|ChId|MsgId|".
std::string MessengerChannelKey(const std::string& ACpId, const std::string& AChId);
std::string MessengerMsgKey(const std::string& ACpId, const std::string& AChId, int64_t AMsgId);

// The header of a message: [MsgId, TimeStamp, CpId, ChId, MsgType, CpName, ChName]; min 5, the two
// names only from 7 elements on.
struct TMessengerMsgInfo : TJAForm<TMessengerMsgInfo> {
    static constexpr size_t MinCount = 5;
    int64_t MsgId = 0;
    TDateTime TimeStamp = 0;
    std::string CpId;
    std::string ChId;
    TMessengerMsgType MsgType = TMessengerMsgType::mtMarketConditions;
    std::string CpName;
    std::string ChName;

    void Clear() { *this = TMessengerMsgInfo(); }
    void FromJA(const TJson& ADataJA);
    void FromJAText(const std::string& AJAText);
    using TJAForm::ToJA;
    void ToJA(TJson& ADataJA) const;
    void Update(int64_t AMsgId, TDateTime ATimeStamp);
};

// The body: [Title, Date, Icon, Body]; min 4.
struct TMessengerMsgData : TJAForm<TMessengerMsgData> {
    static constexpr size_t MinCount = 4;
    std::string Title;
    TDateTime Date = 0;
    std::string Icon;
    std::string Body;

    void Clear() { *this = TMessengerMsgData(); }
    void FromJA(const TJson& ADataJA);
    using TJAForm::ToJA;
    void ToJA(TJson& ADataJA) const;
};

// The Open Graph preview of the first link: [Image, Title, Description, URL, ArticleAuthor,
// RegDateText, ImageWidth, ImageHeight]; min 8. An empty URL means no preview.
struct TMessengerMsgOGTagData : TJAForm<TMessengerMsgOGTagData> {
    static constexpr size_t MinCount = 8;
    std::string Image;
    std::string Title;
    std::string Description;
    std::string URL;
    std::string ArticleAuthor;
    std::string RegDateText;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;

    void Clear() { *this = TMessengerMsgOGTagData(); }
    void FromJA(const TJson& ADataJA);
    using TJAForm::ToJA;
    void ToJA(TJson& ADataJA) const;
};

// [ImageUrl]; an empty link means no picture.
struct TMessengerMsgImageData : TJAForm<TMessengerMsgImageData> {
    static constexpr size_t MinCount = 1;
    std::string ImageUrl;

    void Clear() { *this = TMessengerMsgImageData(); }
    void FromJA(const TJson& ADataJA);
    using TJAForm::ToJA;
    void ToJA(TJson& ADataJA) const;
};

// [URL, Title, FileName, IsIntLink, ImgURL]; min 2, the last three each only when present.
struct TMessengerMsgPDFData : TJAForm<TMessengerMsgPDFData> {
    static constexpr size_t MinCount = 2;
    std::string URL;
    std::string Title;
    std::string FileName;
    bool IsIntLink = false;  // uploaded by the sender, not an outside link
    std::string ImgURL;      // the picture of its first page

    void Clear() { *this = TMessengerMsgPDFData(); }
    void FromJA(const TJson& ADataJA);
    using TJAForm::ToJA;
    void ToJA(TJson& ADataJA) const;
};

// One message: [[info], [data], [og tag], [image], [pdf]]; min 4, the PDF part only when present.
// The writer always writes all five.
struct TMessengerMsg : TJAForm<TMessengerMsg> {
    static constexpr size_t MinCount = 4;
    TMessengerMsgInfo InfoData;
    TMessengerMsgData MsgData;
    TMessengerMsgOGTagData OGTagData;
    TMessengerMsgImageData ImageData;
    TMessengerMsgPDFData PDFData;

    void Clear() { *this = TMessengerMsg(); }
    void FromJA(const TJson& ADataJA);
    // Parsed only when the text starts with "["; other texts leave the record as it is.
    void FromJAText(const std::string& AJAText);
    using TJAForm::ToJA;
    void ToJA(TJson& ADataJA) const;
    void UpdateInfoData(const TMessengerMsgInfo& AData) { InfoData = AData; }
    void UpdateMsgData(const TMessengerMsgData& AData) { MsgData = AData; }
    void UpdateMsgOGTagData(const TMessengerMsgOGTagData& AData) { OGTagData = AData; }
    void UpdateMsgImageData(const TMessengerMsgImageData& AData) { ImageData = AData; }
    void UpdateMsgPDFData(const TMessengerMsgPDFData& AData) { PDFData = AData; }
};

// Asks for a channel's messages from LastDate on: [CpId, ChId, LastDate]; min 3.
struct TMessengerMsgListReq : TJAForm<TMessengerMsgListReq> {
    static constexpr size_t MinCount = 3;
    std::string CpId;
    std::string ChId;
    TDateTime LastDate = 0;

    void Clear() { *this = TMessengerMsgListReq(); }
    void FromJA(const TJson& ADataJA);
    using TJAForm::ToJA;
    void ToJA(TJson& ADataJA) const;
};

// [CpId, ChId, MsgId]; min 3. MsgId is read in its full 64 bits, as the message header reads it, so
// that a deletion always names the message the cache holds.
template <class R>
struct TMessengerMsgDeleteRecord : TJAForm<R> {
    static constexpr size_t MinCount = 3;
    std::string CpId;
    std::string ChId;
    int64_t MsgId = 0;

    void Clear() { static_cast<R&>(*this) = R(); }
    void FromJA(const TJson& ADataJA);
    using TJAForm<R>::ToJA;
    void ToJA(TJson& ADataJA) const;
};

// Asks for the deletion of a message.
struct TMessengerMsgDeleteReq : TMessengerMsgDeleteRecord<TMessengerMsgDeleteReq> {};
// Announces that a message was deleted.
struct TMessengerMsgDeleteResp : TMessengerMsgDeleteRecord<TMessengerMsgDeleteResp> {};

// Describes an uploaded file: [CpId, ChId, TimeStamp, FileName (without folder)]; min 4.
struct TMessengerMsgFileUploadReq : TJAForm<TMessengerMsgFileUploadReq> {
    static constexpr size_t MinCount = 4;
    std::string CpId;
    std::string ChId;
    TDateTime TimeStamp = 0;
    std::string FileName;

    void Clear() { *this = TMessengerMsgFileUploadReq(); }
    void FromJA(const TJson& ADataJA);
    // Parsed only when the text starts with "[".
    void FromJA(const std::string& AJAText);
    using TJAForm::ToJA;
    void ToJA(TJson& ADataJA) const;
};

// The upload answer: [[request], FileName, URL (the public link of the stored file)]; min 3.
struct TMessengerMsgFileUploadResp : TJAForm<TMessengerMsgFileUploadResp> {
    static constexpr size_t MinCount = 3;
    TMessengerMsgFileUploadReq Req;
    std::string FileName;
    std::string URL;

    void Clear() { *this = TMessengerMsgFileUploadResp(); }
    void FromJA(const TJson& ADataJA);
    // Parsed only when the text starts with "[".
    void FromJA(const std::string& AJAText);
    using TJAForm::ToJA;
    void ToJA(TJson& ADataJA) const;
};

// A new message arrived on a channel: the frame's channel id and the message.
class TMsgMessengerMsgAdded : public TMessage<std::string, TMessengerMsg> {
  public:
    using TMessage::TMessage;
};

// A message was deleted.
class TMsgMessengerMsgDelete : public TMessage<TMessengerMsgDeleteResp> {
  public:
    using TMessage::TMessage;
};

// The chat pages are to clear their browser cache.
class TMsgMessengerClearCache : public TMessageBase {};

// Walks a channel's messages; set AStop to end the walk.
using TMessengerMsgItemsIterator = std::function<void(const std::string& ACpId, const std::string& AChId,
                                                      const TMessengerMsg& AData, bool& AStop)>;
// Message key -> message of one channel.
using TMessengerMsgDic = std::unordered_map<std::string, TMessengerMsg>;
using TMessengerMsgDicterator =
    std::function<void(const std::string& ACpId, const std::string& AChId, TMessengerMsgDic& ADic)>;

// The messages received in this run, per channel, without limit or expiry. Every operation holds
// the (re-entrant) lock for its whole duration, the callbacks of the walks included, so a callback
// may call back into the cache on the same thread.
class TMessengerMsgItemsCore {
  public:
    // Files the message under its channel and key, replacing a stored one of the same key.
    void AddOrUpdate(const TMessengerMsg& AData);
    // Removes the message when stored. The channel is created when unknown; always true.
    bool Delete(const std::string& ACpId, const std::string& AChId, int64_t AMsgId);
    // The channel's messages by MsgId.
    void Iterate(const std::string& ACpId, const std::string& AChId, bool AAscendingSort,
                 const TMessengerMsgItemsIterator& AIter);
    // The channel's messages by TimeStamp; the walk ends at the first one earlier than ALastDay.
    void Iterate(const std::string& ACpId, const std::string& AChId, TDateTime ALastDay, bool AAscendingSort,
                 const TMessengerMsgItemsIterator& AIter);
    // Calls AIter once with the channel's dictionary (created when missing).
    void IterateMsgDic(const std::string& ACpId, const std::string& AChId,
                       const TMessengerMsgDicterator& AIter);
    // Copies of the channel's messages by TimeStamp.
    std::vector<TMessengerMsg> GetMsgArray(const std::string& ACpId, const std::string& AChId,
                                           bool AAscendingSort);
    // Number of messages of a channel (0 when unknown), and whether a channel exists.
    size_t Count(const std::string& ACpId, const std::string& AChId);
    bool HasChannel(const std::string& ACpId, const std::string& AChId);
    // Drops everything (the program's end, tests).
    void Clear();

  private:
    TMessengerMsgDic& Channel(const std::string& ACpId, const std::string& AChId);
    std::vector<TMessengerMsg> Snapshot(const std::string& ACpId, const std::string& AChId);

    std::recursive_mutex FLock;
    std::unordered_map<std::string, TMessengerMsgDic> FDic;
};

// The process-wide cache, created on the first call.
TMessengerMsgItemsCore& GetMessengerMsgItemsCore();

}  // namespace varnok
