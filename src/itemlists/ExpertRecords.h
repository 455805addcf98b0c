#pragma once
// Records of the expert, partner and company lists: experts of the data server (60), experts of a
// company (166), companies (168) and experts by id (172).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"

namespace varnok {

// One top pick of an expert: [StockCode, LossCutPrice].
struct TExpertTopPickData {
    static constexpr size_t MinCount = 2;
    std::string StockCode;
    int32_t LossCutPrice = 0;

    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
};

// List 60.
struct TExpertData {
    static constexpr size_t MinCount = 4;
    std::string FName;
    std::string FLink;
    std::string FId;
    std::string FTopPicksJson;                  // a JSON array text of [code, price] arrays
    std::vector<TExpertTopPickData> FTopPicks;  // FTopPicksJson parsed; rebuilt when the text changes
    std::string FExpertCode;                    // never travels
    int32_t FIdx = 0;

    static TExpertData Create(const std::string& AId, const std::string& AName, const std::string& ALink,
                              const std::string& ATopPicksJson);
    void Clear() { *this = TExpertData(); }
    // [FId, FName, FLink, top-picks text, FIdx?]; false (record cleared) with fewer than 4 elements.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string Key() const { return FId; }
    // Ids, name, link and top picks equal without regard to ASCII case, and the order number equal.
    bool IsSame(const TExpertData& AOther) const;
    // Takes a text that looks like a JSON array and differs from the current one, and rebuilds the picks.
    void SetTopPicksJson(const std::string& AJsonText);
};

// List 166: an expert as a member of a company.
struct TCPExpertData {
    static constexpr size_t MinCount = 5;
    std::string CpId;
    std::string ExpId;
    std::string ExpName;
    std::string CpName;
    std::string IconLink;

    static TCPExpertData Create(const std::string& ACpId, const std::string& AExpId,
                                const std::string& AExpName, const std::string& ACpName,
                                const std::string& AIconLink);
    void Clear() { *this = TCPExpertData(); }
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    bool IsValid() const { return !CpId.empty() || !ExpId.empty(); }
    // "company|expert|"
    static std::string Key(const std::string& ACpId, const std::string& AExpId) {
        return ACpId + "|" + AExpId + "|";
    }
    std::string Key() const { return Key(CpId, ExpId); }
    // Company, expert and expert name equal.
    bool IsSame(const TCPExpertData& AOther) const {
        return CpId == AOther.CpId && ExpId == AOther.ExpId && ExpName == AOther.ExpName;
    }
};

// List 168.
struct TCompanyData {
    static constexpr size_t MinCount = 3;
    std::string Id;
    std::string Name;
    std::string IconLink;

    static TCompanyData Create(const std::string& AId, const std::string& AName,
                               const std::string& AIconLink);
    void Clear() { *this = TCompanyData(); }
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    std::string Key() const { return Id; }
    bool IsSame(const TCompanyData& AOther) const { return Id == AOther.Id && Name == AOther.Name; }
};

// List 172.
struct TExpertExData {
    static constexpr size_t MinCount = 3;
    std::string ExpId;
    std::string ExpName;
    std::string IconLink;
    std::string CpId;
    std::string CpName;

    static TExpertExData Create(const std::string& AExpId, const std::string& AExpName,
                                const std::string& AIconLink, const std::string& ACpId,
                                const std::string& ACpName);
    void Clear() { *this = TExpertExData(); }
    // [ExpId, ExpName, IconLink, CpId?, CpName?]: the company is read only from five elements on.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    std::string Key() const { return ExpId; }
    bool IsSame(const TExpertExData& AOther) const {
        return ExpId == AOther.ExpId && ExpName == AOther.ExpName && IconLink == AOther.IconLink;
    }
};

}  // namespace varnok
