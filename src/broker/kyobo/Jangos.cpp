/*
 * Copies a holding's values, builds its key from stock code, money type and loan date, and works
 * over whole lists to snapshot them or total their evaluation; two shared lists are made on
 * demand.
 */
#include "broker/kyobo/Jangos.h"

#include "foundation/ProcessContext.h"

namespace varnok::kyobo {

void TJango::Assign(const TJango* AItem) {
    if (!AItem) return;
    if (AItem != this) {
        StockCode = AItem->StockCode;
        StockName = AItem->StockName;
        TotalQty = AItem->TotalQty;
        BuyUPrice = AItem->BuyUPrice;
        AvailQty = AItem->AvailQty;
        TotalBuyPriceByChekyeol = AItem->TotalBuyPriceByChekyeol;
        EvalAmt = AItem->EvalAmt;
        PLChange = AItem->PLChange;
        PLRate = AItem->PLRate;
        FeeAmt = AItem->FeeAmt;
        CurrPrice = AItem->CurrPrice;
        TaxtAndFeeAmt = AItem->TaxtAndFeeAmt;
        TaxAmt = AItem->TaxAmt;
        MoneyTypeText = AItem->MoneyTypeText;
        LoanDateText = AItem->LoanDateText;
    }
    // The snapshot quantity is never copied: it restarts at 0, even when an item is assigned to
    // itself. A null source leaves it alone.
    SnapTotalQty = 0;
}

std::string TJango::Key() const {
    return TJangos::ItemKey(StockCode, MoneyTypeText, LoanDateText);
}

void TJangos::Snapshot() {
    if (!IsMaster) return;
    // The test comes before the decrement takes effect, so three items give 2, 1, 0 and an empty
    // list gives none, without the unsigned index wrapping.
    for (size_t i = List().size(); i-- > 0;) List()[i]->Snapshot();
}

int64_t TJangos::EvalAmt() const {
    int64_t sum = 0;
    for (const auto& item : List()) sum += item->EvalAmt;
    return sum;
}

TJangos& Jangos() {
    return ContextOwned<TJangos, 1>(true, true);
}
TJangos& NewJangos() {
    return ContextOwned<TJangos, 2>(false, true);
}

}  // namespace varnok::kyobo
