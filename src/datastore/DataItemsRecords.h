#pragma once
// Records of the simple numbered data sets: rankings, scores, picks, index quotes, ads, sectors and
// market indicators. Each is read from and written to its item array (positions fixed by the servers);
// FromJA starts from the all-zero record and answers false for an array shorter than the record needs.

#include <cstdint>
#include <string>

#include "foundation/DataTypes.h"
#include "foundation/JAForm.h"
#include "foundation/JsonRW.h"

namespace varnok {

// A stock of a top-100 ranking: [stock code].
struct TRankStockData : public TJAForm<TRankStockData> {
    std::string FStockCode;

    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TRankStockData>::ToJA;
    const std::string& Key() const { return FStockCode; }
    bool IsSame(const TRankStockData& AData) const { return FStockCode == AData.FStockCode; }
};

// The change-rate ranking (data id 14).
struct TCRRankLogicData : TRankStockData {};
// The volume ranking (data id 15).
struct TVolRankLogicData : TRankStockData {};

// A stock of a score list with the server's index number: [stock code, Idx]. Idx is kept and written
// back but is no part of the equality.
struct TStockScoreItemData : public TJAForm<TStockScoreItemData> {
    int32_t Idx = 0;
    std::string StockCode;

    // The stock code alone is enough; Idx stays 0 then.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TStockScoreItemData>::ToJA;
    const std::string& Key() const { return StockCode; }
    bool IsSame(const TStockScoreItemData& AData) const { return StockCode == AData.StockCode; }
};

struct TStockScoreTotalData : TStockScoreItemData {};   // 22
struct TStockScoreChartData : TStockScoreItemData {};   // 24
struct TStockScoreSPData : TStockScoreItemData {};      // 26
struct TStockScoreChangeData : TStockScoreItemData {};  // 28

// A stock of a top supply/demand pick list (30, 32, 34): [stock code].
struct TTopSPData : public TJAForm<TTopSPData> {
    std::string StockCode;

    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TTopSPData>::ToJA;
    const std::string& Key() const { return StockCode; }
    bool IsSame(const TTopSPData& AData) const { return StockCode == AData.StockCode; }
};

// The quote of one index (data id 90): [Upcode, O, H, L, C, T serial, CR, CH, UpName, V]. "0001" is
// the KOSPI composite index, "1001" the KOSDAQ composite index.
struct TCompositeIndexData : public TJAForm<TCompositeIndexData> {
    std::string Upcode;
    double O = 0, H = 0, L = 0, C = 0;
    double V = 0;
    TDateTime T = 0;
    double CR = 0;  // change rate in percent
    double CH = 0;  // change in index points
    std::string UpName;

    void Clear() { *this = TCompositeIndexData(); }
    // A quote to draw: a code and positive C, T, O, H, L and V.
    bool IsValid() const;

    // At least nine elements; V from the tenth.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TCompositeIndexData>::ToJA;
    const std::string& Key() const { return Upcode; }
    // Code and prices; V, T and UpName may change without counting as a change.
    bool IsSame(const TCompositeIndexData& AData) const;
};

// One ad (data id 106): [Id, ImageURL, Link].
struct TPcAdData : public TJAForm<TPcAdData> {
    std::string Id;
    std::string ImageURL;
    std::string Link;

    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TPcAdData>::ToJA;
    const std::string& Key() const { return Id; }
    bool IsSame(const TPcAdData& AData) const;
};

// One sector (data id 108): [market type ordinal, Code, Name].
struct TUpjongData : public TJAForm<TUpjongData> {
    TMarketType MarketType = TMarketType::mtNone;
    std::string Code;
    std::string Name;

    void Clear() { *this = TUpjongData(); }
    bool IsValid() const;

    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TUpjongData>::ToJA;
    const std::string& Key() const { return Code; }
    bool IsSame(const TUpjongData& AData) const;
};

// The market indicators of one market on one day (data ids 202, 204): [market type ordinal, DateText,
// Jisu, Debi, DebiRate, Volume, Money, Inmoney1 .. Inmoney8]. Inmoney1 to Inmoney4 are customer
// deposits, unsettled receivables, credit balance and futures deposits.
struct TStockIndexData : public TJAForm<TStockIndexData> {
    TMarketType MarketType = TMarketType::mtNone;
    std::string DateText;
    double Jisu = 0;
    double Debi = 0;
    double DebiRate = 0;
    uint32_t Volume = 0;
    double Money = 0;
    uint32_t Inmoney1 = 0, Inmoney2 = 0, Inmoney3 = 0, Inmoney4 = 0, Inmoney5 = 0, Inmoney6 = 0, Inmoney7 = 0,
             Inmoney8 = 0;

    // "<market type ordinal>|<DateText>": the key in the store and of the indicator grid's rows.
    std::string Key() const;
    bool IsValid() const;

    // Fifteen elements.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TStockIndexData>::ToJA;
    bool IsSame(const TStockIndexData& AData) const;  // every field, doubles exactly
};

}  // namespace varnok
