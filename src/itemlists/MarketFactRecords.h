#pragma once
// Records of the market fact lists: keyword searches (136), top decliners (140), earnings signals
// (150, 152), top operating profits (154), volatility interruptions (156), market capitalisation
// rankings (160-164) and today's index summaries (200).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DataTypesSP.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"

namespace varnok {

// List 136: one stock keyword search made by a user of the service.
struct TSearchKeywordHistoryData {
    static constexpr size_t MinCount = 5;

    double FTopAvg = 0;              // average change rate of the first stocks found; program only
    TDateTime FTopAvgTimeStamp = 0;  // when FTopAvg last changed
    TDateTime TimeStamp = 0;
    std::string Keyword;
    int32_t ResultCount = 0;
    std::string UserId;
    std::vector<std::string> ResultArrays;

    void Clear() { *this = TSearchKeywordHistoryData(); }
    // [TimeStamp, Keyword, ResultCount, UserId, [codes...]]; false (record cleared) when shorter.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    // "yyyy-MM-dd HH:nn:ss|keyword|user"
    std::string Key() const;
    // Same search: time stamp, keyword and user equal (the result is not compared).
    bool IsSame(const TSearchKeywordHistoryData& AOther) const;
    // Stores AValue cut to two decimals and stamps the time, only when that changes FTopAvg.
    void SetTopAvg(double AValue);
};

// A search this client made, on its way to the data server as a change of list 136.
class TMsgLocalSearchKeywordHistoryDataReceived : public TMessage<TSearchKeywordHistoryData> {
  public:
    using TMessage<TSearchKeywordHistoryData>::TMessage;
};

// List 140.
struct TTopDeclineStockData {
    static constexpr size_t MinCount = 1;
    std::string StockCode;

    void Clear() { *this = TTopDeclineStockData(); }
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string Key() const { return StockCode; }
    bool IsSame(const TTopDeclineStockData& AOther) const { return StockCode == AOther.StockCode; }
};

enum TPerfGoldLogicDataType : uint8_t { pgQuarter = 0, pgYear = 1 };
enum TPFTurnAroundLogicDataType : uint8_t { taQuarter = 0, taYear = 1 };

// "분기" / "연간".
std::string PerfGoldLogicDataTypeText(TPerfGoldLogicDataType AType);
std::string PFTurnAroundLogicDataTypeText(TPFTurnAroundLogicDataType AType);

// The common shape of the earnings signals of lists 150 and 152.
template <class TType>
struct TPerfLogicData {
    static constexpr size_t MinCount = 3;
    std::string StockCode;
    TType DataType{};
    int32_t LogicIdx = 0;  // never read from an array

    void Clear() { *this = TPerfLogicData(); }
    // [StockCode, DataType, LogicIdx]: position 2 is written, never read.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    // "code|type|"
    static std::string Key(const std::string& AStockCode, TType ADataType);
    std::string Key() const { return Key(StockCode, DataType); }
    bool IsSame(const TPerfLogicData& AOther) const {
        return StockCode == AOther.StockCode && DataType == AOther.DataType;
    }
};

// List 150.
struct TPerfGoldLogicData : TPerfLogicData<TPerfGoldLogicDataType> {
    static TPerfGoldLogicData Create(const std::string& AStockCode, TPerfGoldLogicDataType ADataType,
                                     int32_t ALogicIdx);
};

// List 152.
struct TPFTurnAroundLogicData : TPerfLogicData<TPFTurnAroundLogicDataType> {
    static TPFTurnAroundLogicData Create(const std::string& AStockCode, TPFTurnAroundLogicDataType ADataType,
                                         int32_t ALogicIdx);
};

// List 154: a stock among the top operating profits, with its figures of one period.
struct TTopBizProfitsData {
    static constexpr size_t MinCount = 2;
    std::string StockCode;
    TFinanceDataDetail Detail;

    void Clear() { *this = TTopBizProfitsData(); }
    // [StockCode, [detail]].
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string Key() const { return StockCode; }
    bool IsSame(const TTopBizProfitsData& AOther) const {
        return StockCode == AOther.StockCode && Detail.IsSame(AOther.Detail);
    }
};

enum TRealtimeVIType : uint8_t { rviStatic = 0, rviDynamic = 1 };
// "정적" / "동적".
std::string RealtimeVITypeText(TRealtimeVIType AType);

// List 156: one volatility interruption of a stock.
struct TRealtimeVIData {
    static constexpr size_t MinCount = 10;

    std::string FTimeOutText;  // release time as received
    std::string FTimeInText;   // start time as received
    std::string StockCode;
    TRealtimeVIType VIType = rviStatic;
    int64_t VIPrice = 0;
    double VIDispRate = 0;
    int64_t Price = 0;
    int64_t CH = 0;
    double CR = 0;
    int64_t StdPrice = 0;
    TDateTime TimeIn = 0;   // FTimeInText as a time of day, 0 when unreadable
    TDateTime TimeOut = 0;  // FTimeOutText as a time of day, 0 when unreadable

    void Clear() { *this = TRealtimeVIData(); }
    // [code, type, VIPrice, VIDispRate, Price, CH, CR, StdPrice, start text, release text]. The
    // time texts are read as "HH:mm:ss" or "HH:mm", whatever the machine's locale.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    static std::string Key(const std::string& AStockCode, TRealtimeVIType AType);
    std::string Key() const { return Key(StockCode, VIType); }
    // Stock, type, trigger price and disparity equal; the live figures are not compared.
    bool IsSame(const TRealtimeVIData& AOther) const;
};

enum TTopMarketCapType : uint8_t { tmcAll = 0, tmcKospi = 1, tmcKosdaq = 2 };
// 160, 162, 164; any other value gives 160.
int TopMarketCapDataId(TTopMarketCapType AType);
// The list title of a type; any other value gives the first title.
std::string TopMarketCapDataName(TTopMarketCapType AType);

// Lists 160, 162 and 164.
struct TTopMarketCapData {
    static constexpr size_t MinCount = 3;
    std::string StockCode;
    uint64_t MarketCap = 0;
    int32_t No = 0;

    void Clear() { *this = TTopMarketCapData(); }
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    std::string Key() const { return StockCode; }
    // The rank alone is not compared.
    bool IsSame(const TTopMarketCapData& AOther) const {
        return StockCode == AOther.StockCode && MarketCap == AOther.MarketCap;
    }
};

// List 200: today's summary of one market index.
struct TTodayCompIndexData {
    static constexpr size_t MinCount = 15;
    std::string Upcode;
    std::string UpName;
    double jisu = 0;
    double debi = 0;
    double debipercent = 0;
    double volume = 0;
    double volrate = 0;
    int32_t cntup = 0;
    int32_t cnthigh = 0;
    int32_t cntsame = 0;
    int32_t cntdown = 0;
    int32_t cntlow = 0;
    int32_t cntjong = 0;
    int32_t fore = 0;
    int32_t ki = 0;

    void Clear() { *this = TTodayCompIndexData(); }
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    std::string Key() const { return Upcode; }
    bool IsSame(const TTodayCompIndexData& AData) const;
    bool IsChanged(const TTodayCompIndexData& AData) const { return !IsSame(AData); }
    // A code, an index value and a volume: the chart shows only valid summaries.
    bool IsValid() const { return !Upcode.empty() && jisu > 0 && volume > 0; }
};

}  // namespace varnok
