/*
 * Turns broker tick texts into values, keeps ticks in a bounded list and writes a tick out as
 * JSON. A tick's time and sign setters store the text and derive a second field from it, which the
 * JSON then carries beside the text. The list holds ticks newest first through shared pointers, so
 * a tick can outlive its place there. Whenever a tick leaves the list, its back pointer to that
 * list is cleared first.
 */
#include "broker/kyobo/Chekyeols.h"

#include <array>

#include "broker/kyobo/KyoboUtils.h"
#include "broker/kyobo/RecordKit.h"
#include "foundation/JsonRW.h"

namespace varnok::kyobo {

namespace {

// Text that does not read as an integer counts as 0, which passes the range check in SetCheTime.
int TimePart(std::string_view AText) {
    int64_t value = 0;
    return TryReadInteger(AText, value) ? static_cast<int>(value) : 0;
}

TJson ValueJson(const TValueEx& AValue) {
    // Indexed by the enum's numeric value, so the names must stay in the enum's order.
    static constexpr std::array<const char*, 3> kSigns{"vsNone", "vsDown", "vsUp"};
    TJson jo = TJson::object();
    jo["valueI"] = AValue.ValueI;
    jo["valueD"] = AValue.ValueD;
    jo["isChanged"] = AValue.IsChanged;
    jo["signType"] = kSigns[static_cast<size_t>(AValue.SignType)];
    jo["oldValueD"] = AValue.OldValueD;
    jo["oldValueI"] = AValue.OldValueI;
    return jo;
}

}  // namespace

// Copies the other tick's data, but this tick keeps its own list, date-time and kind: they are
// saved before the whole-object copy and put back after it. Null or itself changes nothing.
void TChekyeol::Assign(const TChekyeol* AChekyeol) {
    if (!AChekyeol || AChekyeol == this) return;
    TChekyeols* owner = Owner;
    const TDateTime cheDateTime = FCheDateTime;
    const TChekyeolType kind = ChekyeolType;
    *this = *AChekyeol;
    Owner = owner;
    FCheDateTime = cheDateTime;
    ChekyeolType = kind;
}

void TChekyeol::SetCheTime(const std::string& AValue) {
    if (AValue == FCheTime) return;
    FCheTime = AValue;
    // Fewer than six characters cannot hold hhmmss: the text is stored, but the date-time keeps
    // its former value.
    if (FCheTime.size() <= 5) return;
    const int hour = TimePart(std::string_view(FCheTime).substr(0, 2));
    const int minute = TimePart(std::string_view(FCheTime).substr(2, 2));
    const int second = TimePart(std::string_view(FCheTime).substr(4, 2));
    const TDateTime today = Today();
    // A time of day out of range is no time: the tick keeps the date alone.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        FCheDateTime = today;
        return;
    }
    // A TDateTime counts in days, so the time is a fraction of one: "093015" gives 34215 seconds,
    // about 0.396 of a day past midnight.
    FCheDateTime = today + (hour * 3600 + minute * 60 + second) / 86400.0;
}

void TChekyeol::SetSign(const std::string& AValue) {
    if (AValue == FSign) return;
    FSign = AValue;
    FSignSymbol = TUtils::GetChangeGBSymbol(FSign);
}

std::string TChekyeol::AsJsonText() const {
    // These tables too follow their enums' order; a new enum value needs its name here, or the
    // index runs past the end.
    static constexpr std::array<const char*, 3> kJangGb{"jgbPredict", "jgbReal", "jgbExtra"};
    static constexpr std::array<const char*, 3> kCGubun{"cgNone", "cgBuy", "cgSell"};
    static constexpr std::array<const char*, 5> kTypes{"ctNone", "ctReal", "ctPredictGeneral", "ctPredictVI",
                                                       "ctExtChekyeol"};
    TJson jo = TJson::object();
    jo["wAvrg"] = ValueJson(WAvrg);
    jo["low"] = ValueJson(Low);
    jo["timeGb"] = TimeGb;
    jo["price"] = ValueJson(Price);
    jo["sign"] = FSign;
    jo["cheTime"] = FCheTime;
    jo["jangGB"] = kJangGb[static_cast<size_t>(JangGb)];
    jo["open"] = ValueJson(Open);
    jo["high"] = ValueJson(High);
    jo["change"] = ValueJson(Change);
    jo["bidHo1"] = ValueJson(BidHo1);
    jo["value"] = Value;
    jo["volume"] = Volume;
    jo["drate"] = ValueJson(Drate);
    jo["cGubun"] = kCGubun[static_cast<size_t>(CGubun)];
    jo["cVolume"] = ValueJson(CVolume);
    jo["offerHo1"] = ValueJson(OfferHo1);
    jo["offerVol1"] = OfferVol1;
    jo["cPower"] = ValueJson(CPower);
    jo["bidPower"] = ValueJson(BidPower);
    jo["bidVol1"] = BidVol1;
    jo["volDrate"] = ValueJson(VolDrate);
    jo["signSymbol"] = FSignSymbol;
    jo["isProcessed"] = IsProcessed;
    jo["cheDateTime"] = DateTimeToISO8601UTC(FCheDateTime);
    jo["chekyeolType"] = kTypes[static_cast<size_t>(ChekyeolType)];
    // Texts that came from the broker are valid UTF-8 already; anything else is replaced, not thrown.
    return jo.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

void TChekyeols::Insert(std::shared_ptr<TChekyeol> AItem) {
    if (!AItem) return;
    FList.insert(FList.begin(), std::move(AItem));
    // The oldest ticks sit at the back and go first once the list exceeds its limit.
    while (FList.size() > kMaxCount) {
        Release(*FList.back());
        FList.pop_back();
    }
}

// Matches by address, not content, and returns the index the tick had before removal, or -1.
int TChekyeols::Remove(const TChekyeol* AItem) {
    for (size_t i = 0; i < FList.size(); ++i) {
        if (FList[i].get() != AItem) continue;
        Release(*FList[i]);
        FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(i));
        return static_cast<int>(i);
    }
    return -1;
}

void TChekyeols::Clear() {
    for (const auto& item : FList) Release(*item);
    FList.clear();
}

std::shared_ptr<TChekyeol> TChekyeols::GetItems(int AIndex) const {
    if (AIndex < 0 || static_cast<size_t>(AIndex) >= FList.size()) return nullptr;
    return FList[static_cast<size_t>(AIndex)];
}

void TChekyeols::Release(TChekyeol& AItem) {
    // A tick that names another list as its owner keeps that link.
    if (AItem.Owner == this) AItem.Owner = nullptr;
}

}  // namespace varnok::kyobo
