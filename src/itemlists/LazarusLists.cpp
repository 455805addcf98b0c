#include "itemlists/LazarusLists.h"

namespace varnok {

TLazarusItems::TLazarusItems() : TRecordItems(228, "나사로", "TLazarusItems") {}

double TLazarusItems::GetSignalCR(const std::string& AStockCode, int32_t AClosePrice) const {
    const TItemPtr item = Item(AStockCode);
    return item ? item->Data().Percnt(AClosePrice) : 0.0;
}

TLazarusHistoryItems::TLazarusHistoryItems() : TRecordItems(230, "나사로 내역", "TLazarusHistoryItems") {}

TLazarusItems* LazarusItems() {
    return itemlists::ProcessWide<TLazarusItems>();
}

TLazarusHistoryItems* LazarusHistoryItems() {
    return itemlists::ProcessWide<TLazarusHistoryItems>();
}

}  // namespace varnok
