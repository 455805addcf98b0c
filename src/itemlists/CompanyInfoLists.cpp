/*
 * Binds the two company record types to their data ids and names, and reaches each list through
 * ContextOwned instead of a global variable of its own.
 */
#include "itemlists/CompanyInfoLists.h"

#include "foundation/ProcessContext.h"

namespace varnok {

TExecutivesItems::TExecutivesItems() : TRecordItems(142, "재무종합 경영진", "TExecutivesItems") {}

TMajorStockHolderItems::TMajorStockHolderItems()
    : TRecordItems(144, "재무종합 대주주현황", "TMajorStockHolderItems") {}

TExecutivesItems& ExecutivesItems() {
    return ContextOwned<TExecutivesItems>();
}

TMajorStockHolderItems& MajorStockHolderItems() {
    return ContextOwned<TMajorStockHolderItems>();
}

}  // namespace varnok
