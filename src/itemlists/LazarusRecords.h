#pragma once
// Records of the "나사로" signal lists: the current signal of a stock (228) and the signal history
// (230).

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/JsonRW.h"
#include "itemlists/ItemArrays.h"

namespace varnok {

enum TTeskarSignalType : uint8_t { tkSignaled = 0, tkUnsignaled = 1 };

// List 228.
struct TLazarusData {
    static constexpr size_t MinCount = 5;
    std::string StockCode;
    TDateTime SignalTime = 0;
    int32_t SignalPrice = 0;
    int32_t SignalStdPrice = 0;
    TDateTime UnSignalTime = 0;

    // Sets the code, time and prices; UnSignalTime keeps what the record held.
    void Create(const std::string& AStockCode, TDateTime ASignalTime, uint32_t ASignalPrice,
                uint32_t ASignalStdPrice);
    void Clear() { *this = TLazarusData(); }
    // [code, SignalTime, SignalPrice, SignalStdPrice, UnSignalTime]; the times are date-time elements.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    bool IsSame(const TLazarusData& AOther) const;
    bool IsValid() const { return !StockCode.empty() && SignalTime > 0; }
    std::string Key() const { return StockCode; }
    int64_t Change(int32_t APrice) const { return TSignalPriceCalc::Change(SignalPrice, APrice); }
    double Ratio(int32_t APrice) const { return TSignalPriceCalc::Ratio(SignalPrice, APrice); }
    double Percnt(int32_t APrice) const { return TSignalPriceCalc::Percnt(SignalPrice, APrice); }
};

// List 230.
struct TLazarusHistroyData {
    static constexpr size_t MinCount = 5;
    std::string StockCode;
    TTeskarSignalType SignalType = tkSignaled;
    TDateTime SignalTime = 0;
    int32_t SignalPrice = 0;
    int32_t SignalStdPrice = 0;

    static TLazarusHistroyData Create(TTeskarSignalType ASignalType, const std::string& AStockCode,
                                      TDateTime ASignalTime, int32_t ASignalPrice, int32_t ASignalStdPrice);
    void Clear() { *this = TLazarusHistroyData(); }
    // [code, SignalType, SignalTime, SignalPrice, SignalStdPrice].
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    bool IsSame(const TLazarusHistroyData& AOther) const;
    bool IsValid() const { return !StockCode.empty() && SignalTime > 0; }
    // "code|type|": one given and one withdrawn signal per stock.
    std::string Key() const { return StockCode + "|" + std::to_string(static_cast<int>(SignalType)) + "|"; }
    int64_t Change(int32_t APrice) const { return TSignalPriceCalc::Change(SignalPrice, APrice); }
    double Ratio(int32_t APrice) const { return TSignalPriceCalc::Ratio(SignalPrice, APrice); }
    double Percnt(int32_t APrice) const { return TSignalPriceCalc::Percnt(SignalPrice, APrice); }
};

}  // namespace varnok
