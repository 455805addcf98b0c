/*
 * Reads and writes the market fact records as positional JSON arrays and supplies the keys,
 * comparisons and display texts that go with them. Each FromJA clears its record, refuses an array
 * shorter than MinCount and then reads by index; the matching ToJA appends in the same order, so a
 * layout change has to touch both along with MinCount. Values derived while running, such as the
 * parsed interruption times and the search average, stay out of the arrays. The comparisons are
 * often narrower than the record and decide which differences count as a change.
 */
#include "itemlists/MarketFactRecords.h"

#include "foundation/Core.h"
#include "foundation/RecordUtil.h"
#include "itemlists/ItemArrays.h"

namespace varnok {

using namespace itemarrays;

// ---- 136 ----------------------------------------------------------------------------------------

bool TSearchKeywordHistoryData::FromJA(const TJson& AJA) {
    // This also resets FTopAvg and its time stamp, which are not in the array, so reading into an
    // existing record loses its average.
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    TimeStamp = JA::DT(AJA, 0);
    Keyword = JA::S(AJA, 1);
    ResultCount = JA::I(AJA, 2);
    UserId = JA::S(AJA, 3);
    // The codes are appended, which relies on the Clear above having emptied the vector.
    // ResultCount is read separately and is not checked against the number of codes.
    for (const TJson& code : JA::Arr(AJA, 4)) ResultArrays.push_back(JsonToString(code));
    return true;
}

void TSearchKeywordHistoryData::ToJA(TJson& AJA) const {
    AJA.push_back(DateTimeToJson(TimeStamp));
    AJA.push_back(Keyword);
    AJA.push_back(ResultCount);
    AJA.push_back(UserId);
    // Starting from an explicit array writes a search without results as [], so the record still
    // has the five elements FromJA requires.
    TJson codes = TJson::array();
    for (const auto& c : ResultArrays) codes.push_back(c);
    AJA.push_back(std::move(codes));
}

TJson TSearchKeywordHistoryData::ToJA() const {
    return NewItemArray(*this);
}

std::string TSearchKeywordHistoryData::Key() const {
    // The time text stops at whole seconds, while IsSame compares the full TimeStamp. Two searches
    // by one user for one keyword within the same second therefore share a key yet can compare as
    // different.
    return DateTimeText(TimeStamp) + "|" + Keyword + "|" + UserId;
}

bool TSearchKeywordHistoryData::IsSame(const TSearchKeywordHistoryData& AOther) const {
    return TimeStamp == AOther.TimeStamp && Keyword == AOther.Keyword && UserId == AOther.UserId;
}

void TSearchKeywordHistoryData::SetTopAvg(double AValue) {
    // Truncating before the comparison keeps changes beyond the second decimal from renewing the
    // stamp: after 1.231 is stored as 1.23, a value of 1.238 also becomes 1.23 and returns early.
    // A first value that truncates to 0 equals the initial FTopAvg, so the stamp stays 0.
    const double v = recordutil::TruncToDigits(AValue, 2);
    if (v == FTopAvg) return;
    FTopAvg = v;
    FTopAvgTimeStamp = Now();
}

// ---- 140 ----------------------------------------------------------------------------------------

bool TTopDeclineStockData::FromJA(const TJson& AJA) {
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    StockCode = JA::S(AJA, 0);
    return true;
}

void TTopDeclineStockData::ToJA(TJson& AJA) const {
    AJA.push_back(StockCode);
}

TJson TTopDeclineStockData::ToJA() const {
    return NewItemArray(*this);
}

// ---- 150, 152 -----------------------------------------------------------------------------------

std::string PerfGoldLogicDataTypeText(TPerfGoldLogicDataType AType) {
    switch (AType) {
        case pgQuarter:
            return "분기";
        case pgYear:
            return "연간";
    }
    // A value outside the enum gets an empty text.
    return {};
}

std::string PFTurnAroundLogicDataTypeText(TPFTurnAroundLogicDataType AType) {
    switch (AType) {
        case taQuarter:
            return "분기";
        case taYear:
            return "연간";
    }
    return {};
}

template <class TType>
bool TPerfLogicData<TType>::FromJA(const TJson& AJA) {
    // Clear assigns only this base part, which is the whole record as long as the derived structs
    // add no fields. It also sets LogicIdx to 0, and nothing below changes that.
    Clear();
    // Three elements are required although two are read: ["A", 1, 7] gives code A, type 1 and
    // LogicIdx 0, while ["A", 1] is refused.
    if (JA::Count(AJA) < MinCount) return false;
    StockCode = JA::S(AJA, 0);
    // The cast stands for pgYear or taYear, which the template cannot name for both enums; each
    // has the value 1.
    DataType = ReadEnum<TType>(AJA, 1, static_cast<TType>(1));
    return true;
}

template <class TType>
void TPerfLogicData<TType>::ToJA(TJson& AJA) const {
    AJA.push_back(StockCode);
    AJA.push_back(static_cast<int>(DataType));
    AJA.push_back(LogicIdx);
}

template <class TType>
TJson TPerfLogicData<TType>::ToJA() const {
    return NewItemArray(*this);
}

template <class TType>
std::string TPerfLogicData<TType>::Key(const std::string& AStockCode, TType ADataType) {
    // The type is written as its number, so stock A has the keys "A|0|" for the quarter and "A|1|"
    // for the year and can hold both at once.
    return AStockCode + "|" + std::to_string(static_cast<int>(ADataType)) + "|";
}

// The template's member bodies are in a source file, so other files can link only to the
// instantiations named here. A further enum type needs its own line.
template struct TPerfLogicData<TPerfGoldLogicDataType>;
template struct TPerfLogicData<TPFTurnAroundLogicDataType>;

TPerfGoldLogicData TPerfGoldLogicData::Create(const std::string& AStockCode, TPerfGoldLogicDataType ADataType,
                                              int32_t ALogicIdx) {
    TPerfGoldLogicData d;
    d.StockCode = AStockCode;
    d.DataType = ADataType;
    // Create is how a record gets its LogicIdx, since FromJA leaves it at 0.
    d.LogicIdx = ALogicIdx;
    return d;
}

TPFTurnAroundLogicData TPFTurnAroundLogicData::Create(const std::string& AStockCode,
                                                      TPFTurnAroundLogicDataType ADataType,
                                                      int32_t ALogicIdx) {
    TPFTurnAroundLogicData d;
    d.StockCode = AStockCode;
    d.DataType = ADataType;
    d.LogicIdx = ALogicIdx;
    return d;
}

// ---- 154 ----------------------------------------------------------------------------------------

bool TTopBizProfitsData::FromJA(const TJson& AJA) {
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    StockCode = JA::S(AJA, 0);
    // The figures form a nested array whose layout belongs to TFinanceDataDetail, so changes there
    // do not move the positions of this record.
    Detail.FromJA(JA::Arr(AJA, 1));
    return true;
}

void TTopBizProfitsData::ToJA(TJson& AJA) const {
    AJA.push_back(StockCode);
    AJA.push_back(Detail.ToJA());
}

TJson TTopBizProfitsData::ToJA() const {
    return NewItemArray(*this);
}

// ---- 156 ----------------------------------------------------------------------------------------

std::string RealtimeVITypeText(TRealtimeVIType AType) {
    switch (AType) {
        case rviStatic:
            return "정적";
        case rviDynamic:
            return "동적";
    }
    return {};
}

bool TRealtimeVIData::FromJA(const TJson& AJA) {
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    StockCode = JA::S(AJA, 0);
    VIType = ReadEnum<TRealtimeVIType>(AJA, 1, rviDynamic);
    VIPrice = JA::I64(AJA, 2);
    VIDispRate = JA::D(AJA, 3);
    Price = JA::I64(AJA, 4);
    CH = JA::I64(AJA, 5);
    CR = JA::D(AJA, 6);
    StdPrice = JA::I64(AJA, 7);
    // The texts are kept as received next to the parsed times, because ToJA sends the texts back.
    // A text that cannot be parsed thus survives a round trip unchanged.
    FTimeInText = JA::S(AJA, 8);
    FTimeOutText = JA::S(AJA, 9);
    // The explicit 0 makes a failed parse give the same result whatever the call left in TimeIn. A
    // missing release time does not reject the record.
    if (!TryTimeFromText(FTimeInText, TimeIn)) TimeIn = 0;
    if (!TryTimeFromText(FTimeOutText, TimeOut)) TimeOut = 0;
    return true;
}

void TRealtimeVIData::ToJA(TJson& AJA) const {
    AJA.push_back(StockCode);
    AJA.push_back(static_cast<int>(VIType));
    AJA.push_back(VIPrice);
    AJA.push_back(VIDispRate);
    AJA.push_back(Price);
    AJA.push_back(CH);
    AJA.push_back(CR);
    AJA.push_back(StdPrice);
    // TimeIn and TimeOut are not written; code that changes them must also set the texts for the
    // change to reach the array.
    AJA.push_back(FTimeInText);
    AJA.push_back(FTimeOutText);
}

TJson TRealtimeVIData::ToJA() const {
    return NewItemArray(*this);
}

std::string TRealtimeVIData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

std::string TRealtimeVIData::Key(const std::string& AStockCode, TRealtimeVIType AType) {
    // Static and dynamic interruptions of one stock get separate keys, "A|0|" and "A|1|", but a
    // later interruption of the same type repeats the earlier key.
    return AStockCode + "|" + std::to_string(static_cast<int>(AType)) + "|";
}

bool TRealtimeVIData::IsSame(const TRealtimeVIData& AOther) const {
    // The start and release times are left out too, so a record that differs only by its release
    // still counts as the same.
    return StockCode == AOther.StockCode && VIType == AOther.VIType && VIPrice == AOther.VIPrice &&
           VIDispRate == AOther.VIDispRate;
}

// ---- 160, 162, 164 ------------------------------------------------------------------------------

int TopMarketCapDataId(TTopMarketCapType AType) {
    switch (AType) {
        case tmcKospi:
            return 162;
        case tmcKosdaq:
            return 164;
        // tmcAll shares this branch with values outside the enum. TopMarketCapDataName falls back
        // the same way, which keeps id and title paired.
        default:
            return 160;
    }
}

std::string TopMarketCapDataName(TTopMarketCapType AType) {
    switch (AType) {
        case tmcKospi:
            return "코스피 시가총액 상위 100종목";
        case tmcKosdaq:
            return "코스닥 시가총액 상위 100종목";
        default:
            return "종합 시가총액 상위 100종목";
    }
}

bool TTopMarketCapData::FromJA(const TJson& AJA) {
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    StockCode = JA::S(AJA, 0);
    MarketCap = JA::U64(AJA, 1);
    No = JA::I(AJA, 2);
    return true;
}

void TTopMarketCapData::ToJA(TJson& AJA) const {
    AJA.push_back(StockCode);
    AJA.push_back(MarketCap);
    AJA.push_back(No);
}

TJson TTopMarketCapData::ToJA() const {
    return NewItemArray(*this);
}

std::string TTopMarketCapData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

// ---- 200 ----------------------------------------------------------------------------------------

bool TTodayCompIndexData::FromJA(const TJson& AJA) {
    Clear();
    // The 15 elements are positions 0 to 14, so a summary lacking just the last count is refused
    // whole and the record stays cleared.
    if (JA::Count(AJA) < MinCount) return false;
    Upcode = JA::S(AJA, 0);
    UpName = JA::S(AJA, 1);
    jisu = JA::D(AJA, 2);
    debi = JA::D(AJA, 3);
    debipercent = JA::D(AJA, 4);
    volume = JA::D(AJA, 5);
    volrate = JA::D(AJA, 6);
    cntup = JA::I(AJA, 7);
    cnthigh = JA::I(AJA, 8);
    cntsame = JA::I(AJA, 9);
    cntdown = JA::I(AJA, 10);
    cntlow = JA::I(AJA, 11);
    cntjong = JA::I(AJA, 12);
    fore = JA::I(AJA, 13);
    ki = JA::I(AJA, 14);
    return true;
}

void TTodayCompIndexData::ToJA(TJson& AJA) const {
    AJA.push_back(Upcode);
    AJA.push_back(UpName);
    // The order in the braces is the array layout: these five take positions 2 to 6 and the eight
    // integers below take 7 to 14, matching FromJA. Two loops are needed because a braced list has
    // one element type, and they keep the counts as integers.
    for (double v : {jisu, debi, debipercent, volume, volrate}) AJA.push_back(v);
    for (int32_t v : {cntup, cnthigh, cntsame, cntdown, cntlow, cntjong, fore, ki}) AJA.push_back(v);
}

TJson TTodayCompIndexData::ToJA() const {
    return NewItemArray(*this);
}

std::string TTodayCompIndexData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

bool TTodayCompIndexData::IsSame(const TTodayCompIndexData& AData) const {
    // The doubles go through SameValue, the codes, names and counts through exact equality.
    // IsChanged is the negation of this, so a field added to the record has to be added here to be
    // noticed as a change.
    return Upcode == AData.Upcode && UpName == AData.UpName && recordutil::SameValue(jisu, AData.jisu) &&
           recordutil::SameValue(debi, AData.debi) && recordutil::SameValue(debipercent, AData.debipercent) &&
           recordutil::SameValue(volume, AData.volume) && recordutil::SameValue(volrate, AData.volrate) &&
           cntup == AData.cntup && cnthigh == AData.cnthigh && cntsame == AData.cntsame &&
           cntdown == AData.cntdown && cntlow == AData.cntlow && cntjong == AData.cntjong &&
           fore == AData.fore && ki == AData.ki;
}

}  // namespace varnok
