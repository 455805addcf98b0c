// The Kyobo control's TR replies and realtime records: every record type is read from the same bytes,
// as a reply and as a record at each of a few positions. Whatever the bytes, a reading gives text that
// is valid UTF-8 (its JSON form can be written), numbers that are finite, and no more rows than begin
// inside the data; a tick filled from the bytes writes its JSON text.
#include <cmath>
#include <string>
#include <string_view>
#include <typeinfo>

#include "FuzzKit.h"
#include "broker/kyobo/Chekyeols.h"
#include "broker/kyobo/KyoboHelper.h"
#include "broker/kyobo/KyoboTypes.h"
#include "broker/kyobo/KyoboUtils.h"

using namespace varnok;
using namespace varnok::kyobo;

namespace {

// Walks arrays and objects down to their leaves; iterating an object gives its values, so AName
// stays the record's name and a failure doesn't say which member was at fault. Only floating-point
// leaves are tested; integers, strings and null pass.
void CheckJson(const TJson& AJson, const char* AName) {
    if (AJson.is_number_float()) {
        fuzz::Require(std::isfinite(AJson.get<double>()),
                      std::string(AName) + ": a number that is not finite");
    }
    if (AJson.is_structured()) {
        for (const auto& item : AJson) CheckJson(item, AName);
    }
}

// Reads one record at APos, checks it and returns it, so that a caller can go on with the same
// record, as FillTick does.
template <class R>
R Read(std::string_view AData, size_t APos, const char* AName) {
    const R record = ReadRecord<R>(AData, APos);
    const TJson jo = RecordToJson(record);
    CheckJson(jo, AName);
    // dump() throws on a string that is not valid UTF-8. It writes a NaN or an infinity as null
    // without complaint, so only CheckJson above can catch those.
    try {
        (void)jo.dump();
    } catch (const std::exception& e) {
        fuzz::Require(false, std::string(AName) + ": text that is not UTF-8: " + e.what());
    }
    // The kind is tested before std::get, which throws when the member pointer held is not one to
    // a std::string.
    for (const auto& f : R::Fields()) {
        if (f.Kind != TFieldKind::fkText) continue;
        const std::string& text = record.*std::get<std::string R::*>(f.Member);
        // The casts matter where char is signed: a UTF-8 lead byte 0xEA would compare as -22 and
        // look like a blank, while unsigned it is 234. Blanks inside the text are allowed.
        fuzz::Require(text.empty() || (static_cast<unsigned char>(text.front()) > 0x20 &&
                                       static_cast<unsigned char>(text.back()) > 0x20),
                      std::string(AName) + "." + f.Name + ": not trimmed");
    }
    return record;
}

// Reads each listed type from the same position, in the order written, and drops the records. The
// names in failure messages come from typeid, so their form depends on the compiler.
template <class... R>
void ReadAll(std::string_view AData, size_t APos) {
    (Read<R>(AData, APos, typeid(R).name()), ...);
}

void FillTick(const TMyKXS3& AFrom) {
    TChekyeols ticks(AFrom.kshcode);
    auto tick = ticks.New();
    tick->TimeGb = AFrom.timegb;
    tick->SetCheTime(AFrom.chetime);
    tick->SetSign(AFrom.sign);
    tick->Price.Update(TUtils::GetSignType(AFrom.priceclr), AFrom.price);
    tick->Drate.Update(TUtils::GetSignType(AFrom.drateclr), AFrom.drate);
    tick->WAvrg.Update(TUtils::GetSignType(AFrom.w_avrgclr), AFrom.w_avrg);
    tick->Volume = AFrom.volume;
    tick->Value = AFrom.value;
    tick->CGubun = TKyoboHelper::GetChekyeolGB(AFrom.cgubun);
    ticks.Insert(tick);
    // This parse throws on malformed text, and nothing here catches it, so bad JSON also ends the
    // run; the check below is left with valid JSON of another kind.
    const TJson jo = TJson::parse(tick->AsJsonText());
    fuzz::Require(jo.is_object(), "tick: its JSON text is no object");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string bytes = fuzz::Text(AData, ASize);
    const std::string_view data(bytes);

    if (const auto holdings = ReadSACA609Q1(data)) {
        // The added one allows for a last row cut short: with rows of 100 bytes, 250 bytes give
        // 250 / 100 + 1 = 3, for rows beginning at 0, 100 and 200.
        fuzz::Require(holdings->OutRec2s.size() <= data.size() / TMyTRSACA609Q1OutRec2::Size + 1,
                      "SACA609Q1: more rows than the data holds");
        for (const auto& row : holdings->OutRec2s) CheckJson(RecordToJson(row), "SACA609Q1 row");
    }
    if (const auto orders = ReadSACA073Q2(data)) {
        fuzz::Require(orders->OutRec1s.size() <= data.size() / TMyTRSACA073Q2OutRec1::Size + 1,
                      "SACA073Q2: more rows than the data holds");
        for (const auto& row : orders->OutRec1s) (void)RecordToJson(row).dump();
    }
    (void)ReadSAAA000Q7(data);
    for (const char* tr : {"SACA001U1", "SACA002U1"}) {
        const int32_t no = ReadOrderReplyNo(tr, data);
        // Of the values at or below zero, only -1 is accepted.
        fuzz::Require(no == -1 || no > 0, std::string(tr) + ": an order number of zero or below");
    }

    // The positions are not limited to the input's length: a 10-byte input is still read at 53, so
    // ReadRecord must cope with a start past the end.
    for (const size_t pos : {size_t(0), size_t(1), size_t(5), size_t(53)}) {
        ReadAll<TMyTRSACA609Q1OutRec1, TMyTRSACA609Q1OutRec2, TMyTRSACA609Q1OutRec3, TMyTRSACA073Q2OutRec1,
                TMyTRSACA073Q2OutRec2, TMyTRSACA314Q1OutRec1, TSACZ118Q1Summary, TMyTRSACA001U1OutRec1,
                TMyTRSACA002U1OutRec1, TMyTR_TSTW_OutRec1, TMyKXH1, TMytag_auto_S23, TMytag_auto_S24,
                TMytag_auto_S28, TMyNoneExecuted, TMyEXECUTED, TMyHogaProc>(data, pos);
        FillTick(Read<TMyKXS3>(data, pos, "TMyKXS3"));
    }
    return 0;
}
