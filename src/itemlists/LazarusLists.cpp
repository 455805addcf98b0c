/*
 * Gives the two signal lists their ids and titles, hands out the context-owned instance of each,
 * and rates a close price against a stored signal.
 */
#include "itemlists/LazarusLists.h"

#include "foundation/ProcessContext.h"

namespace varnok {

TLazarusItems::TLazarusItems() : TRecordItems(228, "나사로", "TLazarusItems") {}

double TLazarusItems::GetSignalCR(const std::string& AStockCode, int32_t AClosePrice) const {
    // The stock code alone is the key of a 228 record, so this one lookup finds the signal.
    const TItemPtr item = Item(AStockCode);
    return item ? item->Data().Percnt(AClosePrice) : 0.0;
}

TLazarusHistoryItems::TLazarusHistoryItems() : TRecordItems(230, "나사로 내역", "TLazarusHistoryItems") {}

TLazarusItems& LazarusItems() {
    return ContextOwned<TLazarusItems>();
}

TLazarusHistoryItems& LazarusHistoryItems() {
    return ContextOwned<TLazarusHistoryItems>();
}

}  // namespace varnok
