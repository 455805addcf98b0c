/*
 * Holds the condition-search formulas and their hits, and keeps two side structures next to the
 * hit store. The store reports additions and removals to ItemChanged, which keeps the hits grouped
 * by expert for IterExp and drops removed hits from the delayed-removal register. The register is
 * filled only through AddDelayRemove and holds copies of records, while the expert index holds the
 * store's item pointers. Each structure has its own recursive lock. Pushed changes come in through
 * ProcessItemChangeEx, which sees to a missing signal price before the store gets them.
 */
#include "itemlists/KWFilterLists.h"

#include <algorithm>

#include "foundation/ProcessContext.h"
#include "foundation/Utils.h"

namespace varnok {

// ---- 240 ----------------------------------------------------------------------------------------

TKWFilterItems::TKWFilterItems() : TRecordItems(240, "조건검색", "TKWFilterItems") {}

std::string TKWFilterItems::FilterName(const std::string& AExpId, int32_t AFilterId) const {
    std::string name;
    // The callback runs for the item under this key; without one, name stays empty.
    IterateItem(TKWFilterData::Key(AExpId, AFilterId),
                TIterItemBasic([&name](const TItemPtr& AItem) { name = AItem->Data().FilterName; }));
    return name;
}

// ---- 242 ----------------------------------------------------------------------------------------

TKWFilterStockItems::TKWFilterStockItems()
    : TRecordItems(
          242, "조건검색 결과", "TKWFilterStockItems", kNoItemLimit,
          [this](TItemChangeType AChangeType, const TItemPtr& AItem) { ItemChanged(AChangeType, AItem); }) {}

TKWFilterStockItems::~TKWFilterStockItems() {
    // The removals at the end still reach the index and the register, which must exist until then.
    ClearOnDestroy();
}

void TKWFilterStockItems::ItemChanged(TItemChangeType AChangeType, const TItemPtr& AItem) {
    if (!AItem) return;
    switch (AChangeType) {
        case icAdd: {
            std::lock_guard<std::recursive_mutex> g(FExpIdLock);
            FExpIdDic[AItem->Data().ExpId].push_back(AItem);
            break;
        }
        case icRemove: {
            {
                // The inner block releases the register's lock before the index's lock is taken,
                // so this function does not hold both at once and sets no lock order between them.
                std::lock_guard<std::recursive_mutex> g(FDelayRemoveLock);
                FDelayRemoveDic.erase(AItem->Data().Key());
            }
            std::lock_guard<std::recursive_mutex> g(FExpIdLock);
            const auto it = FExpIdDic.find(AItem->Data().ExpId);
            if (it != FExpIdDic.end()) {
                // Only the hit is taken out. An expert's list stays in the map when it becomes
                // empty, and IterExp then still calls back, with an empty list.
                auto& list = it->second;
                const auto pos = std::find(list.begin(), list.end(), AItem);
                if (pos != list.end()) list.erase(pos);
            }
            break;
        }
        // The index is grouped by ExpId, which is part of the record's key, and holds item
        // pointers, so an update under the same key needs no change here.
        case icUpdate:
            break;
    }
}

std::string TKWFilterStockItems::ChannelName(const std::string& AExpId, int32_t AFilterId) {
    // Expert "e1" and formula 7 give "ruri/e1/7".
    return "ruri/" + IncludeTrailingSlash(AExpId) + std::to_string(AFilterId);
}

std::string TKWFilterStockItems::ChannelName(const TJson& AItemDataJA) {
    TKWFilterStockData data;
    data.FromJA(AItemDataJA);
    return ChannelName(data);
}

std::string TKWFilterStockItems::ChannelName(const std::string& AExpId, bool AIncludeWildCard) {
    return AIncludeWildCard ? "ruri/" + IncludeTrailingSlash(AExpId) + "#" : "ruri/" + AExpId;
}

void TKWFilterStockItems::IterExp(const std::string& AExpId, const TExpIter& AIter) {
    if (!AIter) return;
    std::lock_guard<std::recursive_mutex> g(FExpIdLock);
    const auto it = FExpIdDic.find(AExpId);
    // An expert that never had a hit in the index gets no callback at all.
    if (it == FExpIdDic.end()) return;
    // A clear without reports (events disabled) bypasses the index: such elements are gone from
    // the list and must not be handed out as hits.
    std::erase_if(it->second, [](const TItemPtr& AItem) { return AItem->IsRemoved(); });
    AIter(it->second);
}

void TKWFilterStockItems::ListToJA(const TItemList& AList, TJson& AJA) {
    // A null target stays null; the caller must pass an array to get the hits appended.
    if (AJA.is_null()) return;
    for (const auto& item : AList)
        if (item) AJA.push_back(item->Data().ToJA());
}

TJson TKWFilterStockItems::ListToJA(const TItemList& AList) {
    TJson ja = TJson::array();
    ListToJA(AList, ja);
    return ja;
}

void TKWFilterStockItems::AddDelayRemove(TKWFilterStockData& AData) {
    std::lock_guard<std::recursive_mutex> g(FDelayRemoveLock);
    // The stamp is set before the copy is filed, so the caller's record and the registered one
    // carry the same time. Adding a key again replaces the earlier copy and its stamp.
    AData.SetLocalTimeForDelete(Now());
    FDelayRemoveDic[AData.Key()] = AData;
}

void TKWFilterStockItems::RemoveDelayRemove(TKWFilterStockData& AData) {
    std::lock_guard<std::recursive_mutex> g(FDelayRemoveLock);
    AData.SetLocalTimeForDelete(0);
    // Erasing a key that is not registered does nothing, so this may be called for any record.
    FDelayRemoveDic.erase(AData.Key());
}

void TKWFilterStockItems::IterateDelayRemove(const TDelayRemoveIter& AIter) const {
    if (!AIter) return;
    // The callback works on a snapshot, so it may add or remove registered records without
    // disturbing the loop. Such changes show up only in the next call. The copies come in key
    // order.
    std::vector<TKWFilterStockData> copy;
    {
        std::lock_guard<std::recursive_mutex> g(FDelayRemoveLock);
        for (const auto& entry : FDelayRemoveDic) copy.push_back(entry.second);
    }
    for (const auto& data : copy) AIter(data);
}

void TKWFilterStockItems::ProcessItemChangeEx(TItemChangeType AChangeType, const TJson& ADataJA,
                                              const std::string& AItemId,
                                              const TStockClosePriceProc& AClosePriceProc) {
    // A removal needs no price, so it is passed on before the array is read here.
    if (AChangeType == icRemove) {
        ProcessItemChange(AChangeType, ADataJA, AItemId);
        return;
    }
    TKWFilterStockData data = ItemFromJA(ADataJA);
    if (data.SignalPrice > 0) {
        ProcessItemChange(AChangeType, ADataJA, AItemId);
        return;
    }
    if (!AClosePriceProc) return;
    // Starts at 0, so a price function that leaves it alone for an unknown stock causes the change
    // to be dropped below.
    int32_t price = 0;
    AClosePriceProc(data.StockCode, price);
    if (price <= 0) return;
    data.SignalPrice = price;
    // The array is built anew from the record, because ADataJA still has the missing price. With a
    // close price of 71200 the fifth element becomes 71200; elements beyond the fifth are not
    // carried over.
    ProcessItemChange(AChangeType, data.ToJA(), AItemId);
}

TKWFilterItems& KWFilterItems() {
    return ContextOwned<TKWFilterItems>();
}

TKWFilterStockItems& KWFilterStockItems() {
    return ContextOwned<TKWFilterStockItems>();
}

}  // namespace varnok
