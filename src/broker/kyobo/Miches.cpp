/*
 * Creates and copies unfilled orders, counts them by kind and hands out the two process-wide
 * lists, which the numbers 1 and 2 given to ContextOwned keep apart.
 */
#include "broker/kyobo/Miches.h"

#include <algorithm>

#include "foundation/ProcessContext.h"

namespace varnok::kyobo {

TMiche::TMiche(TMiches* AOwner) : Owner(AOwner), FLocalCreateTime(Now()) {}

void TMiche::Assign(const TMiche* AItem) {
    if (!AItem || AItem == this) return;
    // The content is copied field by field, so a content field added to TMiche must be added here
    // too, or a copy will lack it.
    OrderNo = AItem->OrderNo;
    OrderType = AItem->OrderType;
    CheQty = AItem->CheQty;
    AccNo = AItem->AccNo;
    StockName = AItem->StockName;
    MicheQty = AItem->MicheQty;
    StockCode = AItem->StockCode;
    OrdUPrice = AItem->OrdUPrice;
    OrdQty = AItem->OrdQty;
    OrdStatusName = AItem->OrdStatusName;
    CheUPrice = AItem->CheUPrice;
    OrdTimeText = AItem->OrdTimeText;
    OrgOrderNo = AItem->OrgOrderNo;
    OrdTimeTextDisp = AItem->OrdTimeTextDisp;
    JangTimeGB = AItem->JangTimeGB;
    BidPriceCode = AItem->BidPriceCode;
    CondType = AItem->CondType;
    AsprPtrnName = AItem->AsprPtrnName;
    AsprPtCd = AItem->AsprPtCd;
    MoneyTypeText = AItem->MoneyTypeText;
}

// Counted afresh on each call, so no stored count has to follow a change of an order's kind.
int TMiches::CountOf(TOrderType AType) const {
    return static_cast<int>(std::count_if(List().begin(), List().end(),
                                          [&](const auto& AItem) { return AItem->OrderType == AType; }));
}

TMiches& Miches() {
    return ContextOwned<TMiches, 1>(true, true);
}
TMiches& NewMiches() {
    return ContextOwned<TMiches, 2>(false, true);
}

}  // namespace varnok::kyobo
