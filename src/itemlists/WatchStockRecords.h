#pragma once
// The row of the user's watch groups (5100-5102).

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"

namespace varnok {

enum TWatchStockNodeType : uint8_t { ntStock = 0, ntBlank = 1 };

// One row: a stock, or a blank separator row with a text.
struct TWatchStockData {
    static constexpr size_t MinCount = 7;
    int32_t Idx = 0;  // the row's position in its group; its key
    std::string StockCode;
    int32_t AvgPrice = 0;
    TWatchStockNodeType NodeType = ntStock;
    std::string Memo;
    bool IsHighlighted = false;
    std::string BlankText;

    static TWatchStockData Create(int32_t AIdx, const std::string& AStockCode, TWatchStockNodeType ANodeType,
                                  int32_t AAvgPrice, const std::string& AMemo, bool AIsHighlighted,
                                  const std::string& ABlankText);
    void Clear() { *this = TWatchStockData(); }
    // [Idx, StockCode, AvgPrice, Memo, IsHighlighted 1/0, NodeType, BlankText]: not the field order.
    // Fewer than seven elements give a cleared row and the answer false.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson(bool ACompact) const;
    // The position in decimal.
    std::string Key() const { return std::to_string(Idx); }
    // Everything but the blank text.
    bool IsSame(const TWatchStockData& AOther) const {
        return Idx == AOther.Idx && StockCode == AOther.StockCode && AvgPrice == AOther.AvgPrice &&
               Memo == AOther.Memo && IsHighlighted == AOther.IsHighlighted && NodeType == AOther.NodeType;
    }
    // Profit rate of a price against the average price, in percent; 0 when either is 0 or less.
    double GetPercnt(int32_t ACurrPrice) const;
};

// Sent after a row was inserted into a group by the account server's reply.
class TMsgWatchStockAfterInsert : public TMessageBase {
  public:
    TMsgWatchStockAfterInsert(int32_t ADataId, int32_t AIdx) : DataId(ADataId), Idx(AIdx) {}
    int32_t DataId;
    int32_t Idx;
};

// Sent after a queued move of a row has run.
class TMsgWatchStockAfterMove : public TMessageBase {
  public:
    TMsgWatchStockAfterMove(int32_t ADataId, int32_t AIdx) : DataId(ADataId), Idx(AIdx) {}
    int32_t DataId;
    int32_t Idx;
};

}  // namespace varnok
