#pragma once
// Records of the pick lists: the combined pick-up (226), the experts' stock compression (66 and
// 220), their top picks (222) and push notices (224).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/JsonRW.h"

namespace varnok {

// List 226: a stock caught by one or more signal families.
struct TTotalPickUpData {
    static constexpr size_t MinCount = 5;
    std::string StockCode;
    int32_t Idx = 0;
    bool IsSP = false;
    bool IsChart = false;
    bool IsPerf = false;

    // Sets the code and the flags; Idx stays 0.
    static TTotalPickUpData Create(const std::string& AStockCode, bool AIsSP, bool AIsChart, bool AIsPerf);
    void Clear() { *this = TTotalPickUpData(); }
    // [code, Idx, IsSP, IsChart, IsPerf], the flags as 1 and 0; false (record unchanged) when shorter.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string Key() const { return StockCode; }
    // The order number is not compared.
    bool IsSame(const TTotalPickUpData& AOther) const {
        return StockCode == AOther.StockCode && IsSP == AOther.IsSP && IsChart == AOther.IsChart &&
               IsPerf == AOther.IsPerf;
    }
    int MatchCount() const { return (IsSP ? 1 : 0) + (IsChart ? 1 : 0) + (IsPerf ? 1 : 0); }
    bool IsLQDAndChart() const { return IsSP && IsChart; }
};

// One entry of an expert's old-form stock compression: [Title, StockCode, Date].
struct TExpertStockCompData {
    static constexpr size_t MinCount = 3;
    std::string Title;
    std::string Date;
    std::string StockCode;

    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
};

// List 66: one expert with his entries as a JSON text.
struct TStockCompData {
    static constexpr size_t MinCount = 3;
    std::string FName;
    std::string FId;
    std::string FStockCompJson;                    // a JSON array text of entry arrays
    std::vector<TExpertStockCompData> FStockComp;  // the text parsed; rebuilt when it changes
    std::string FExpertCode;                       // set only by the content server's data file
    int32_t FIdx = 0;

    static TStockCompData Create(const std::string& AId, const std::string& AName,
                                 const std::string& AStockCompJson);
    void Clear() { *this = TStockCompData(); }
    // [FId, FName, entries text, FIdx?]: note the id comes before the name.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string Key() const { return FId; }
    // Id, name and entries text equal without regard to ASCII case, and the order number equal.
    bool IsSame(const TStockCompData& AOther) const;
    void SetStockCompJson(const std::string& AText);
};

// List 220: one stock an expert narrowed down on a date.
struct TStockCompExData {
    static constexpr size_t MinCount = 5;
    std::string ExpId;
    TDateTime RegDate = 0;
    std::string StockCode;
    std::string StockName;
    int64_t Idx = 0;

    static TStockCompExData Create(const std::string& AExpId, TDateTime ARegDate,
                                   const std::string& AStockCode, const std::string& AStockName,
                                   int64_t AIdx);
    // The date text is read as "yyyy-MM-dd"; another text gives the date 0.
    static TStockCompExData Create(const std::string& AExpId, const std::string& ARegDateText,
                                   const std::string& AStockCode, const std::string& AStockName,
                                   int64_t AIdx);
    void Clear() { *this = TStockCompExData(); }
    // [ExpId, RegDate serial, StockCode, StockName, Idx].
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    // {"ti", "md" ("yyyy-MM-dd"), "sc", "sn", "ix"}.
    void FromJO(const TJson& AJO);
    void ToJO(TJson& AJO) const;
    // "expert|yyyy-MM-dd|code"
    std::string Key() const { return ExpId + "|" + RegDateText() + "|" + StockCode; }
    std::string StockId() const { return Key(); }
    // "expert|yyyy-MM-dd"
    std::string TitleId() const { return ExpId + "|" + RegDateText(); }
    std::string RegDateText() const;
    // "MM월DD일 요일"
    std::string Title() const;
    bool IsSame(const TStockCompExData& AOther) const {
        return ExpId == AOther.ExpId && StockCode == AOther.StockCode && RegDate == AOther.RegDate;
    }
};

// List 222: an expert's top pick.
struct TTopPicksExData {
    static constexpr size_t MinCount = 5;
    std::string ExpId;
    std::string StockCode;
    std::string StockName;
    int32_t StopLossPrice = 0;
    int64_t Idx = 0;

    static TTopPicksExData Create(const std::string& AExpId, const std::string& AStockCode,
                                  const std::string& AStockName, int32_t AStopLossPrice, int64_t AIdx);
    void Clear() { *this = TTopPicksExData(); }
    // [ExpId, StockCode, StockName, StopLossPrice, Idx]; false (record unchanged) when shorter.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string Key() const { return ExpId + "|" + StockCode; }
    bool IsSame(const TTopPicksExData& AOther) const {
        return ExpId == AOther.ExpId && StockCode == AOther.StockCode &&
               StopLossPrice == AOther.StopLossPrice;
    }
};

// List 224: one push notice.
struct TPushExData {
    static constexpr size_t MinCount = 6;
    TDateTime PushTime = 0;
    std::string GroupId;
    std::string GroupName;
    std::string Title;
    std::string BodyText;
    int32_t Idx = 0;

    static TPushExData Create(TDateTime APushTime, const std::string& AGroupId, const std::string& AGroupName,
                              const std::string& ATitle, const std::string& ABodyText, int32_t AIdx);
    void Clear() { *this = TPushExData(); }
    // [PushTime serial, GroupId, GroupName, Title, BodyText, Idx]; false (record unchanged) when shorter.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string Key() const { return std::to_string(Idx); }
    bool IsSame(const TPushExData& AOther) const {
        return PushTime == AOther.PushTime && GroupId == AOther.GroupId && GroupName == AOther.GroupName &&
               Title == AOther.Title && BodyText == AOther.BodyText;
    }
};

// Which id of a partner entry a push is addressed by.
enum TPushIdType : uint8_t { ptNone = 0, ptCpId = 1, ptExpId = 2 };

}  // namespace varnok
