#pragma once
// Records of the index chart lists: 1-minute index values (510, 512), per-minute investor amounts
// (232, 234) and index summary rows (236).

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/JsonRW.h"

namespace varnok {

enum TIndexSPSimpleType : uint8_t {
    issNone = 0,
    issKospi = 1,
    issKosdaq = 2,
    issKospiFuture = 3,
    issEminiNasdaq = 4,
    issSSEC = 5,
    issUSD_KRW = 6
};
// The caption of a summary row type; empty for issNone.
std::string IndexSPSimpleTypeText(TIndexSPSimpleType AType);
// KOSPI, KOSDAQ and KOSPI futures: the rows whose investor amounts are shown.
inline bool IsDomesticIndexSPSimpleType(TIndexSPSimpleType AType) {
    return AType >= issKospi && AType <= issKospiFuture;
}

// The series of the investor chart; only the first three select a field.
enum TIndexSPMChartType : uint8_t {
    isFore = 0,
    isAnt,
    isGigwan,
    isSec,
    isBo,
    isTu,
    isSamo,
    isBank,
    isJong,
    isGi,
    isEtc,
    isCha,
    isBi
};

enum TIndexChartMarketType : uint8_t { imKOSPI = 0, imKOSDAQ = 1 };

// Lists 510 and 512: one minute of an index chart, [T, C].
struct TMChartData {
    static constexpr size_t MinCount = 2;
    std::string T;  // "hhmm"
    double C = 0;

    void Clear() { *this = TMChartData(); }
    // Reads only an array of exactly two elements; any other array leaves the record as it was
    // and answers false.
    bool FromJA(const TJson& AJA);
    // {"t": time, "c": value}: the time cut to four digits ("93000" gives "0930").
    void FromJO(const TJson& AJO);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    bool IsSame(const TMChartData& AOther) const;
    bool IsValid() const { return !T.empty() && C > 0; }
    std::string Key() const { return T; }
};

// Lists 232 and 234: one minute of the investor chart, [Time, fore, ant, gigwan].
struct TIndexSPMChartData {
    static constexpr size_t MinCount = 4;
    std::string Time;
    int32_t fore = 0;
    int32_t ant = 0;
    int32_t gigwan = 0;

    void Clear() { *this = TIndexSPMChartData(); }
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    // Time without regard to ASCII case, and the amounts equal.
    bool IsSame(const TIndexSPMChartData& AOther) const;
    std::string Key() const { return Time; }
};

// List 236: one summary row of an index or rate.
struct TIndexSPSimpleData {
    static constexpr size_t MinCount = 10;
    TIndexSPSimpleType DataType = issNone;
    double jisu = 0;
    double debi = 0;
    double rate = 0;
    int32_t fore = 0;
    int32_t gigwan = 0;
    double start = 0;
    double high = 0;
    double low = 0;
    double stand = 0;

    void Clear() { *this = TIndexSPSimpleData(); }
    // A shorter array leaves the record as it was and answers false.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    bool IsSame(const TIndexSPSimpleData& AOther) const;
    std::string Key() const;
};

}  // namespace varnok
