/*
 * Converts the messenger's records to and from positional JSON arrays and holds the received
 * messages in a two-level map, channel key to message key to message. A reader first checks the
 * array's length through Usable, then takes elements by index; the matching writer appends them in
 * the same order, so both must change together. Times pass through one pair of converters, local
 * in memory and UTC text on the wire. The cache methods share one map and one lock: the public
 * ones take the lock, then call the private helpers, which rely on it being held.
 */
#include "messenger/MessengerTypes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/Format.h"
#include "foundation/ProcessContext.h"
#include "foundation/RecordUtil.h"

namespace varnok {

namespace {

// The element count of an array the reader takes; 0 for a missing array or one shorter than AMin.
size_t Usable(const TJson& AJA, size_t AMin) {
    const size_t n = JA::Count(AJA);
    // The count itself is returned, not just yes or no, so that a reader can decide which optional
    // trailing elements to take. Elements beyond those a reader knows are ignored.
    return n >= AMin ? n : 0;
}

TDateTime DT(const TJson& AJA, size_t AIndex) {
    return JsonToMessengerDateTime(JA::At(AJA, AIndex));
}

// A nested part: null reads as a missing part, anything else than an array raises.
const TJson& Part(const TJson& AJA, size_t AIndex) {
    // Static because a reference to it is returned and must outlive the call.
    static const TJson kNull;
    const TJson& v = JA::At(AJA, AIndex);
    return v.is_null() ? kNull : JA::Arr(AJA, AIndex);
}

using recordutil::CanAppend;

// The text readers take only a text that starts with "[".
template <class R>
void FromArrayText(R& ARecord, const std::string& AText) {
    // The empty test must come first, since front() on an empty string is undefined. Leading
    // blanks are not skipped: " [1]" is ignored and the record stays as it was.
    if (!AText.empty() && AText.front() == '[') ARecord.FromJA(ParseJson(AText));
}

// Rewrites the fraction of an ISO 8601 text as three digits holding the same whole number of
// milliseconds: ".7" -> ".007", ".45" -> ".045", ".700" -> ".700"; further digits are dropped.
std::string NormalizeMilliseconds(const std::string& AText) {
    // The search for the point starts at the time part, so points inside a date such as
    // "2024.01.05" are not taken for a fraction. A text without a time part comes back unchanged.
    const auto t = AText.find_first_of("Tt ");
    if (t == std::string::npos) return AText;
    const auto dot = AText.find_first_of(".,", t);
    if (dot == std::string::npos) return AText;
    auto end = dot + 1;
    while (end < AText.size() && AText[end] >= '0' && AText[end] <= '9') ++end;
    // Only three digits are kept, but end lies behind all of them: "10:20:30.1234Z" gives the
    // digits "123" and continues at "Z", so the result ends in ".123Z".
    const std::string digits = AText.substr(dot + 1, std::min<size_t>(end - dot - 1, 3));
    if (digits.empty()) return AText;
    // The cut to three digits bounds the number at 999, so ".999" and its NUL need five of the
    // eight bytes.
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d", std::atoi(digits.c_str()));
    return AText.substr(0, dot) + ms + AText.substr(end);
}

// "/Date(1700000000000)/" (an offset such as "+0900" after the number is ignored: the number is UTC).
bool TryMsDateToDateTime(const std::string& AText, TDateTime& AResult) {
    static const std::string kHead = "/Date(";
    if (AText.compare(0, kHead.size(), kHead) != 0) return false;
    const char* start = AText.c_str() + kHead.size();
    char* end = nullptr;
    // strtoll reports an overflow through errno but does not reset it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    const long long ms = std::strtoll(start, &end, 10);
    if (errno != 0 || end == start) return false;
    if (AText.find(")/", static_cast<size_t>(end - AText.c_str())) == std::string::npos) return false;
    // For 1700000000000 the quotient is 19675 days and 22:13:20 past the epoch, which is then
    // shifted to local time. A negative number gives a time before 1970.
    AResult = UtcToLocal(kUnixEpochSerial + static_cast<double>(ms) / kMsPerDay);
    return true;
}

// The texts stand in the order of the enumeration's values 0, 1 and 2; a new type needs its text
// at the matching position.
const char* const kMsgTypeTexts[] = {"시황", "파트너", ""};

}  // namespace

std::string MessengerMsgTypeText(TMessengerMsgType AType) {
    return EnumText(AType, kMsgTypeTexts);
}

std::string MessengerBriefingText(TMessengerMsgType AType) {
    // For mtNone the type's text is empty, so the result is the suffix alone with its leading
    // space.
    return MessengerMsgTypeText(AType) + " 브리핑";
}

std::string MessengerDateTimeToText(TDateTime ALocal) {
    // The shift to UTC comes before the split into parts because it can change the day: 08:00
    // local at UTC+9 is written as 23:00 of the day before.
    const TDateTimeParts p = DecodeDateTime(LocalToUtc(ALocal));
    // Three fraction digits: a reader that takes the digits as a decimal fraction (".7" = 700 ms)
    // gets the same time as one that takes them as a whole number of milliseconds.
    return Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ",
                  {p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MilliSecond});
}

TJson MessengerDateTimeToJson(TDateTime ALocal) {
    return MessengerDateTimeToText(ALocal);
}

namespace {

// A time the writer can put back on the wire: 0001-01-02 .. 9999-12-30, a day inside the calendar's
// ends so that the shift to UTC stays in it. A serial or a /Date()/ outside would be written as a text
// no reader takes (or as no date at all), so the reader refuses it like any other wrong element.
TDateTime Writable(TDateTime AValue, const TJson& AElement) {
    // The upper bound is exclusive, so a serial such as 2958464.99, late on the last accepted day,
    // still passes while 2958465.0 does not. NaN and the infinities are refused by the first test.
    if (std::isfinite(AValue) && AValue >= -693592.0 && AValue < 2958465.0) return AValue;
    throw EJsonConversion("JSON: " + AElement.dump() + " is not a date-time of the calendar");
}

}  // namespace

TDateTime JsonToMessengerDateTime(const TJson& AValue) {
    // null, a serial, or a kind that raises
    if (!AValue.is_string()) return Writable(JsonToDateTime(AValue), AValue);
    const auto& text = AValue.get_ref<const std::string&>();
    // An empty text means "no date" and is answered before the parsers, which would end in the
    // exception below.
    if (text.empty()) return 0.0;
    TDateTime result = 0;
    // A text that begins like "/Date(" but is malformed is not refused here; it falls through to
    // the ISO reader and, if that declines too, to the exception.
    if (TryMsDateToDateTime(text, result)) return Writable(result, AValue);
    // A text written by MessengerDateTimeToText passes the normalising unchanged, as it already
    // has three digits: ".007" becomes 7 and is printed as ".007" again.
    if (TryISO8601ToDateTime(NormalizeMilliseconds(text), result)) return Writable(result, AValue);
    throw EJsonConversion("JSON: the text \"" + text + "\" is not a date-time");
}

std::string MessengerChannelKey(const std::string& ACpId, const std::string& AChId) {
    // The bar between the ids keeps different pairs apart: "a" with "bc" gives "a|bc|", while "ab"
    // with "c" gives "ab|c|".
    return ACpId + "|" + AChId + "|";
}

std::string MessengerMsgKey(const std::string& ACpId, const std::string& AChId, int64_t AMsgId) {
    return MessengerChannelKey(ACpId, AChId) + std::to_string(AMsgId) + "|";
}

// --- TMessengerMsgInfo ---

void TMessengerMsgInfo::FromJA(const TJson& ADataJA) {
    // The fields are filled in place after the clearing, so an element that raises leaves the
    // earlier ones set and the later ones at their defaults. The other message parts behave the
    // same way.
    Clear();
    const size_t n = Usable(ADataJA, MinCount);
    if (n == 0) return;
    MsgId = static_cast<int64_t>(JA::U64(ADataJA, 0));
    TimeStamp = DT(ADataJA, 1);
    CpId = JA::S(ADataJA, 2);
    ChId = JA::S(ADataJA, 3);
    MsgType = EnumFromOrdinal<TMessengerMsgType>(JA::I64(ADataJA, 4));
    // The names are taken as a pair: with six elements the sixth is not read and both stay empty.
    if (n >= 7) {
        CpName = JA::S(ADataJA, 5);
        ChName = JA::S(ADataJA, 6);
    }
}

void TMessengerMsgInfo::FromJAText(const std::string& AJAText) {
    FromArrayText(*this, AJAText);
}

void TMessengerMsgInfo::ToJA(TJson& ADataJA) const {
    // When CanAppend refuses the target, nothing is written. The order of the calls below is the
    // wire format: it must match the indexes in FromJA.
    if (!CanAppend(ADataJA)) return;
    ADataJA.push_back(MsgId);
    ADataJA.push_back(MessengerDateTimeToJson(TimeStamp));
    ADataJA.push_back(CpId);
    ADataJA.push_back(ChId);
    ADataJA.push_back(Ord(MsgType));
    ADataJA.push_back(CpName);
    ADataJA.push_back(ChName);
}

void TMessengerMsgInfo::Update(int64_t AMsgId, TDateTime ATimeStamp) {
    // The cache key contains MsgId, so changing the id of a message that is already cached does
    // not move it. Storing it again adds a second entry beside the one under the old id.
    MsgId = AMsgId;
    TimeStamp = ATimeStamp;
}

// --- TMessengerMsgData ---

void TMessengerMsgData::FromJA(const TJson& ADataJA) {
    Clear();
    if (Usable(ADataJA, MinCount) == 0) return;
    Title = JA::S(ADataJA, 0);
    Date = DT(ADataJA, 1);
    Icon = JA::S(ADataJA, 2);
    Body = JA::S(ADataJA, 3);
}

void TMessengerMsgData::ToJA(TJson& ADataJA) const {
    if (!CanAppend(ADataJA)) return;
    ADataJA.push_back(Title);
    ADataJA.push_back(MessengerDateTimeToJson(Date));
    ADataJA.push_back(Icon);
    ADataJA.push_back(Body);
}

// --- TMessengerMsgOGTagData ---

void TMessengerMsgOGTagData::FromJA(const TJson& ADataJA) {
    Clear();
    // All eight elements are required: with seven nothing is read, and the empty URL left by Clear
    // stands for "no preview".
    if (Usable(ADataJA, MinCount) == 0) return;
    Image = JA::S(ADataJA, 0);
    Title = JA::S(ADataJA, 1);
    Description = JA::S(ADataJA, 2);
    URL = JA::S(ADataJA, 3);
    ArticleAuthor = JA::S(ADataJA, 4);
    RegDateText = JA::S(ADataJA, 5);
    ImageWidth = JA::I(ADataJA, 6);
    ImageHeight = JA::I(ADataJA, 7);
}

void TMessengerMsgOGTagData::ToJA(TJson& ADataJA) const {
    if (!CanAppend(ADataJA)) return;
    ADataJA.push_back(Image);
    ADataJA.push_back(Title);
    ADataJA.push_back(Description);
    ADataJA.push_back(URL);
    ADataJA.push_back(ArticleAuthor);
    ADataJA.push_back(RegDateText);
    ADataJA.push_back(ImageWidth);
    ADataJA.push_back(ImageHeight);
}

// --- TMessengerMsgImageData ---

void TMessengerMsgImageData::FromJA(const TJson& ADataJA) {
    Clear();
    if (Usable(ADataJA, MinCount) == 0) return;
    ImageUrl = JA::S(ADataJA, 0);
}

void TMessengerMsgImageData::ToJA(TJson& ADataJA) const {
    if (!CanAppend(ADataJA)) return;
    ADataJA.push_back(ImageUrl);
}

// --- TMessengerMsgPDFData ---

void TMessengerMsgPDFData::FromJA(const TJson& ADataJA) {
    Clear();
    const size_t n = Usable(ADataJA, MinCount);
    if (n == 0) return;
    URL = JA::S(ADataJA, 0);
    Title = JA::S(ADataJA, 1);
    // Each trailing element has its own test, so an array of three gives the file name and leaves
    // IsIntLink false and ImgURL empty.
    if (n > 2) FileName = JA::S(ADataJA, 2);
    if (n > 3) IsIntLink = JA::B(ADataJA, 3);
    if (n > 4) ImgURL = JA::S(ADataJA, 4);
}

void TMessengerMsgPDFData::ToJA(TJson& ADataJA) const {
    if (!CanAppend(ADataJA)) return;
    ADataJA.push_back(URL);
    ADataJA.push_back(Title);
    ADataJA.push_back(FileName);
    ADataJA.push_back(IsIntLink);
    ADataJA.push_back(ImgURL);
}

// --- TMessengerMsg ---

void TMessengerMsg::FromJA(const TJson& ADataJA) {
    Clear();
    const size_t n = Usable(ADataJA, MinCount);
    if (n == 0) return;
    // A null part reaches the nested reader as a missing array and leaves that part cleared. A
    // part that is no array raises, with the parts before it already filled.
    InfoData.FromJA(Part(ADataJA, 0));
    MsgData.FromJA(Part(ADataJA, 1));
    OGTagData.FromJA(Part(ADataJA, 2));
    ImageData.FromJA(Part(ADataJA, 3));
    if (n > 4) PDFData.FromJA(Part(ADataJA, 4));
}

void TMessengerMsg::FromJAText(const std::string& AJAText) {
    FromArrayText(*this, AJAText);
}

void TMessengerMsg::ToJA(TJson& ADataJA) const {
    if (!CanAppend(ADataJA)) return;
    // The form of ToJA without an argument returns an array of its own, so each part becomes one
    // nested element instead of being spread into the outer array.
    ADataJA.push_back(InfoData.ToJA());
    ADataJA.push_back(MsgData.ToJA());
    ADataJA.push_back(OGTagData.ToJA());
    ADataJA.push_back(ImageData.ToJA());
    ADataJA.push_back(PDFData.ToJA());
}

// --- TMessengerMsgListReq ---

void TMessengerMsgListReq::FromJA(const TJson& ADataJA) {
    if (Usable(ADataJA, MinCount) == 0) return;
    // The values go into a fresh record that is assigned only at the end, so an element that
    // raises leaves the old request whole.
    TMessengerMsgListReq r;
    r.CpId = JA::S(ADataJA, 0);
    r.ChId = JA::S(ADataJA, 1);
    r.LastDate = DT(ADataJA, 2);
    *this = r;
}

void TMessengerMsgListReq::ToJA(TJson& ADataJA) const {
    if (!CanAppend(ADataJA)) return;
    ADataJA.push_back(CpId);
    ADataJA.push_back(ChId);
    ADataJA.push_back(MessengerDateTimeToJson(LastDate));
}

// --- delete records ---

template <class R>
void TMessengerMsgDeleteRecord<R>::FromJA(const TJson& ADataJA) {
    if (Usable(ADataJA, MinCount) == 0) return;
    // The elements are read into locals first; the members change only once all three have been
    // read without an exception.
    std::string cpId = JA::S(ADataJA, 0);
    std::string chId = JA::S(ADataJA, 1);
    const int64_t msgId = JA::I64(ADataJA, 2);
    CpId = std::move(cpId);
    ChId = std::move(chId);
    MsgId = msgId;
}

template <class R>
void TMessengerMsgDeleteRecord<R>::ToJA(TJson& ADataJA) const {
    if (!CanAppend(ADataJA)) return;
    ADataJA.push_back(CpId);
    ADataJA.push_back(ChId);
    ADataJA.push_back(MsgId);
}

// The template's bodies are defined in this source file only, so the two record types must be
// instantiated here for other sources to link. A further record type needs its own line.
template struct TMessengerMsgDeleteRecord<TMessengerMsgDeleteReq>;
template struct TMessengerMsgDeleteRecord<TMessengerMsgDeleteResp>;

// --- upload records ---

void TMessengerMsgFileUploadReq::FromJA(const TJson& ADataJA) {
    if (Usable(ADataJA, MinCount) == 0) return;
    TMessengerMsgFileUploadReq r;
    r.CpId = JA::S(ADataJA, 0);
    r.ChId = JA::S(ADataJA, 1);
    r.TimeStamp = DT(ADataJA, 2);
    r.FileName = JA::S(ADataJA, 3);
    *this = r;
}

void TMessengerMsgFileUploadReq::FromJA(const std::string& AJAText) {
    FromArrayText(*this, AJAText);
}

void TMessengerMsgFileUploadReq::ToJA(TJson& ADataJA) const {
    if (!CanAppend(ADataJA)) return;
    ADataJA.push_back(CpId);
    ADataJA.push_back(ChId);
    ADataJA.push_back(MessengerDateTimeToJson(TimeStamp));
    ADataJA.push_back(FileName);
}

void TMessengerMsgFileUploadResp::FromJA(const TJson& ADataJA) {
    if (Usable(ADataJA, MinCount) == 0) return;
    // This starts from a copy of the current record, not a fresh one, and that shows in Req: its
    // reader leaves it unchanged when the nested array is null or short, so the previous request
    // survives. FileName and URL are replaced in any case.
    TMessengerMsgFileUploadResp r = *this;
    r.Req.FromJA(Part(ADataJA, 0));
    r.FileName = JA::S(ADataJA, 1);
    r.URL = JA::S(ADataJA, 2);
    *this = r;
}

void TMessengerMsgFileUploadResp::FromJA(const std::string& AJAText) {
    FromArrayText(*this, AJAText);
}

void TMessengerMsgFileUploadResp::ToJA(TJson& ADataJA) const {
    if (!CanAppend(ADataJA)) return;
    ADataJA.push_back(Req.ToJA());
    ADataJA.push_back(FileName);
    ADataJA.push_back(URL);
}

// --- TMessengerMsgItemsCore ---

TMessengerMsgDic& TMessengerMsgItemsCore::Channel(const std::string& ACpId, const std::string& AChId) {
    // Creates the channel when it is unknown, so a pure query must use find instead. The caller
    // must hold FLock. The reference survives the adding of other channels, as unordered_map does
    // not move its elements, but not Clear.
    return FDic[MessengerChannelKey(ACpId, AChId)];
}

void TMessengerMsgItemsCore::AddOrUpdate(const TMessengerMsg& AData) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    const auto& info = AData.InfoData;
    // Both keys come from the message's own header, so CpId, ChId and MsgId must be set before the
    // call. The cache stores a copy; later changes to AData do not reach it.
    Channel(info.CpId, info.ChId)[MessengerMsgKey(info.CpId, info.ChId, info.MsgId)] = AData;
}

bool TMessengerMsgItemsCore::Delete(const std::string& ACpId, const std::string& AChId, int64_t AMsgId) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    // Erasing an unknown key does nothing. After deleting from an unknown channel, HasChannel is
    // true and Count is 0.
    Channel(ACpId, AChId).erase(MessengerMsgKey(ACpId, AChId, AMsgId));
    return true;
}

std::vector<TMessengerMsg> TMessengerMsgItemsCore::Snapshot(const std::string& ACpId,
                                                            const std::string& AChId) {
    // Takes no lock itself; the callers hold it. The copies come in the map's unspecified order,
    // which is why each caller sorts them.
    std::vector<TMessengerMsg> result;
    auto it = FDic.find(MessengerChannelKey(ACpId, AChId));
    if (it == FDic.end()) return result;
    result.reserve(it->second.size());
    for (const auto& entry : it->second) result.push_back(entry.second);
    return result;
}

namespace {

void SortByMsgId(std::vector<TMessengerMsg>& AItems, bool AAscending) {
    std::sort(AItems.begin(), AItems.end(), [AAscending](const TMessengerMsg& A, const TMessengerMsg& B) {
        // Descending order swaps the operands instead of negating the result: a negated "less"
        // would be true for equal items, which std::sort does not allow.
        return AAscending ? A.InfoData.MsgId < B.InfoData.MsgId : B.InfoData.MsgId < A.InfoData.MsgId;
    });
}

void SortByTimeStamp(std::vector<TMessengerMsg>& AItems, bool AAscending) {
    std::sort(AItems.begin(), AItems.end(), [AAscending](const TMessengerMsg& A, const TMessengerMsg& B) {
        // Messages with equal times come in no fixed order, since std::sort is not stable.
        return AAscending ? A.InfoData.TimeStamp < B.InfoData.TimeStamp
                          : B.InfoData.TimeStamp < A.InfoData.TimeStamp;
    });
}

}  // namespace

void TMessengerMsgItemsCore::Iterate(const std::string& ACpId, const std::string& AChId, bool AAscendingSort,
                                     const TMessengerMsgItemsIterator& AIter) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    if (!AIter) return;
    // The walk runs over copies, so the callback may add or delete messages on this thread without
    // disturbing the loop; such changes are not seen until the next walk. Other threads wait for
    // the lock until the walk ends.
    auto items = Snapshot(ACpId, AChId);
    SortByMsgId(items, AAscendingSort);
    bool stop = false;
    for (const auto& item : items) {
        AIter(ACpId, AChId, item, stop);
        if (stop) break;
    }
}

void TMessengerMsgItemsCore::Iterate(const std::string& ACpId, const std::string& AChId, TDateTime ALastDay,
                                     bool AAscendingSort, const TMessengerMsgItemsIterator& AIter) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    if (!AIter) return;
    auto items = Snapshot(ACpId, AChId);
    SortByTimeStamp(items, AAscendingSort);
    bool stop = false;
    for (const auto& item : items) {
        // Ends the walk rather than skipping the item. With times 10, 12 and 15 and ALastDay 12,
        // the descending walk delivers 15 and 12 and ends at 10; the ascending one meets 10 first
        // and delivers nothing.
        if (item.InfoData.TimeStamp < ALastDay) break;
        AIter(ACpId, AChId, item, stop);
        if (stop) break;
    }
}

void TMessengerMsgItemsCore::IterateMsgDic(const std::string& ACpId, const std::string& AChId,
                                           const TMessengerMsgDicterator& AIter) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    // The callback gets the live dictionary, not a copy, so its changes are changes to the cache,
    // and entries it adds need keys in the form of MessengerMsgKey. The reference must not be kept
    // after the callback, when the lock is gone.
    auto& dic = Channel(ACpId, AChId);
    if (AIter) AIter(ACpId, AChId, dic);
}

std::vector<TMessengerMsg> TMessengerMsgItemsCore::GetMsgArray(const std::string& ACpId,
                                                               const std::string& AChId,
                                                               bool AAscendingSort) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    auto items = Snapshot(ACpId, AChId);
    SortByTimeStamp(items, AAscendingSort);
    return items;
}

size_t TMessengerMsgItemsCore::Count(const std::string& ACpId, const std::string& AChId) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    // Looks up with find so that asking for an unknown channel does not create it.
    auto it = FDic.find(MessengerChannelKey(ACpId, AChId));
    return it == FDic.end() ? 0 : it->second.size();
}

bool TMessengerMsgItemsCore::HasChannel(const std::string& ACpId, const std::string& AChId) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    return FDic.count(MessengerChannelKey(ACpId, AChId)) > 0;
}

void TMessengerMsgItemsCore::Clear() {
    std::lock_guard<std::recursive_mutex> g(FLock);
    FDic.clear();
}

TMessengerMsgItemsCore& GetMessengerMsgItemsCore() {
    return ContextOwned<TMessengerMsgItemsCore>();
}

}  // namespace varnok
