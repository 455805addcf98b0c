#pragma once
// Records of the condition-search lists: the experts' formulas (240) and the stocks they found (242).

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/JsonRW.h"
#include "itemlists/ItemArrays.h"

namespace varnok {

// List 240: one formula, [ExpId, FilterId, FilterName, ApiUserId?].
struct TKWFilterData {
    static constexpr size_t MinCount = 3;
    std::string ExpId;
    int32_t FilterId = 0;
    std::string FilterName;
    std::string ApiUserId;
    TDateTime LocalTS = 0;  // local only
    std::string LocalSeq;   // local only

    void Clear() { *this = TKWFilterData(); }
    // Fewer than three elements leave the record as it was and answer false.
    bool FromJA(const TJson& AJA);
    // Always four elements.
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    bool IsSame(const TKWFilterData& AOther) const {
        return ExpId == AOther.ExpId && FilterId == AOther.FilterId && FilterName == AOther.FilterName &&
               ApiUserId == AOther.ApiUserId;
    }
    // "expert|formula|"
    static std::string Key(const std::string& AExpId, int32_t AFilterId) {
        return AExpId + "|" + std::to_string(AFilterId) + "|";
    }
    std::string Key() const { return Key(ExpId, FilterId); }
};

// List 242: one hit of a formula, [ExpId, FilterId, StockCode, SignalTime serial, SignalPrice].
struct TKWFilterStockData {
    static constexpr size_t MinCount = 5;
    std::string ExpId;
    int32_t FilterId = 0;
    std::string StockCode;
    TDateTime SignalTime = 0;
    int32_t SignalPrice = 0;
    TDateTime LocalTimeForDelete = 0;  // when the record entered the register of pending removals

    void Clear() { *this = TKWFilterStockData(); }
    // Fewer than five elements leave the record as it was and answer false.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    // LocalTimeForDelete is not compared.
    bool IsSame(const TKWFilterStockData& AOther) const {
        return ExpId == AOther.ExpId && FilterId == AOther.FilterId && StockCode == AOther.StockCode &&
               SignalTime == AOther.SignalTime && SignalPrice == AOther.SignalPrice;
    }
    // "expert|formula|code|"
    static std::string KeyEx(const std::string& AExpId, int32_t AFilterId, const std::string& AStockCode) {
        return AExpId + "|" + std::to_string(AFilterId) + "|" + AStockCode + "|";
    }
    std::string Key() const { return KeyEx(ExpId, FilterId, StockCode); }
    int64_t Change(int32_t APrice) const { return TSignalPriceCalc::Change(SignalPrice, APrice); }
    double Ratio(int32_t APrice) const { return TSignalPriceCalc::Ratio(SignalPrice, APrice); }
    double Percnt(int32_t APrice) const { return TSignalPriceCalc::Percnt(SignalPrice, APrice); }
    void SetLocalTimeForDelete(TDateTime AValue) { LocalTimeForDelete = AValue; }
};

}  // namespace varnok
