/*
 * Ties the pick records to five lists, each giving the base list its own data id and name, and
 * hands the lists out through accessor functions that get them from ContextOwned. The only logic
 * of its own is GetPushInfo, a static helper that touches no list.
 */
#include "itemlists/PickLists.h"

#include "foundation/ProcessContext.h"

namespace varnok {

TTotalPickUpItems::TTotalPickUpItems() : TRecordItems(226, "종합포착", "TTotalPickUpItems") {}

TStockCompItems::TStockCompItems(int ADataId, const std::string& ADataName, int AMaxCount)
    : TRecordItems(ADataId, ADataName, "TStockCompItems"), FMaxCount(AMaxCount) {}

TStockCompExItems::TStockCompExItems() : TRecordItems(220, "종목압축NEW", "TStockCompExItems") {}

TTopPicksExItems::TTopPicksExItems() : TRecordItems(222, "TOP공략주NEW", "TTopPicksExItems") {}

TPushExItems::TPushExItems() : TRecordItems(224, "푸시NEW", "TPushExItems") {}

bool TPushExItems::GetPushInfo(const TCPExpertData& ACpExpertData, TPushIdType& APushIdType,
                               std::string& APushId) {
    // Both outputs are reset first, so a false answer never leaves an earlier type or id with the
    // caller.
    APushId.clear();
    APushIdType = ptNone;
    // The expert id wins when both are set: CpId "c1" with ExpId "e7" gives ptExpId and "e7".
    if (ACpExpertData.ExpId.empty() && !ACpExpertData.CpId.empty()) {
        APushIdType = ptCpId;
        APushId = ACpExpertData.CpId;
    } else if (!ACpExpertData.ExpId.empty()) {
        APushIdType = ptExpId;
        APushId = ACpExpertData.ExpId;
    }
    return APushIdType != ptNone && !APushId.empty();
}

TTotalPickUpItems& TotalPickUpItems() {
    return ContextOwned<TTotalPickUpItems>();
}

TStockCompItems& StockCompItems() {
    return ContextOwned<TStockCompItems, &StockCompItems>(66, "전문가", 10);
}

TStockCompExItems& StockCompExItems() {
    return ContextOwned<TStockCompExItems>();
}

TTopPicksExItems& TopPicksExItems() {
    return ContextOwned<TTopPicksExItems>();
}

TPushExItems& PushExItems() {
    return ContextOwned<TPushExItems>();
}

}  // namespace varnok
