/*
 * Converts a watch row to and from its seven-element JSON array and works out its profit rate.
 * FromJA and ToJA(AJA) share one element order and must change together; the other writers build
 * on that append.
 */
#include "itemlists/WatchStockRecords.h"

#include "itemlists/ItemArrays.h"

namespace varnok {

using namespace itemarrays;

TWatchStockData TWatchStockData::Create(int32_t AIdx, const std::string& AStockCode,
                                        TWatchStockNodeType ANodeType, int32_t AAvgPrice,
                                        const std::string& AMemo, bool AIsHighlighted,
                                        const std::string& ABlankText) {
    TWatchStockData d;
    d.Idx = AIdx;
    d.StockCode = AStockCode;
    d.NodeType = ANodeType;
    d.AvgPrice = AAvgPrice;
    d.Memo = AMemo;
    d.IsHighlighted = AIsHighlighted;
    d.BlankText = ABlankText;
    return d;
}

bool TWatchStockData::FromJA(const TJson& AJA) {
    // Cleared before the count check, so a short array cannot leave the previous row's values
    // behind.
    Clear();
    if (JA::Count(AJA) < MinCount) return false;
    Idx = JA::I(AJA, 0);
    StockCode = JA::S(AJA, 1);
    AvgPrice = JA::I(AJA, 2);
    Memo = JA::S(AJA, 3);
    IsHighlighted = JA::B(AJA, 4);
    NodeType = ReadEnum<TWatchStockNodeType>(AJA, 5, ntBlank);
    BlankText = JA::S(AJA, 6);
    return true;
}

void TWatchStockData::ToJA(TJson& AJA) const {
    AJA.push_back(Idx);
    AJA.push_back(StockCode);
    AJA.push_back(AvgPrice);
    AJA.push_back(Memo);
    AJA.push_back(IsHighlighted ? 1 : 0);
    AJA.push_back(static_cast<int>(NodeType));
    AJA.push_back(BlankText);
}

TJson TWatchStockData::ToJA() const {
    return NewItemArray(*this);
}
std::string TWatchStockData::ToJson(bool ACompact) const {
    return ArrayText(ToJA(), ACompact);
}

double TWatchStockData::GetPercnt(int32_t ACurrPrice) const {
    // Keeps the division below from meeting an average price of 0, as in a newly added stock row.
    if (AvgPrice <= 0 || ACurrPrice <= 0) return 0;
    // Converting first avoids integer division: an average of 20000 gives 5 at a price of 21000
    // and -10 at 18000.
    return (static_cast<double>(ACurrPrice) - AvgPrice) / AvgPrice * 100;
}

}  // namespace varnok
