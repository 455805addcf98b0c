#pragma once
// The condition-search lists: formulas (240) and their hits (242), with the hits' index per expert,
// the register of hits waiting for a delayed removal and the broker channel names.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "itemlists/ItemListKit.h"
#include "itemlists/KWFilterRecords.h"

namespace varnok {

class TKWFilterItems : public TRecordItems<TKWFilterData> {
  public:
    TKWFilterItems();
    // The name of a formula; empty when the list does not hold it.
    std::string FilterName(const std::string& AExpId, int32_t AFilterId) const;
};

class TKWFilterStockItems : public TRecordItems<TKWFilterStockData> {
  public:
    using TItemList = std::vector<TItemPtr>;
    using TExpIter = std::function<void(const TItemList& AList)>;
    using TDelayRemoveIter = std::function<void(const TKWFilterStockData& AData)>;
    // Gives the close price of a stock through its second parameter (which starts at 0).
    using TStockClosePriceProc = std::function<void(const std::string& AStockCode, int32_t& AClosePrice)>;

    TKWFilterStockItems();
    ~TKWFilterStockItems() override;

    static std::string ItemKey(const std::string& AExpId, int32_t AFilterId, const std::string& AStockCode) {
        return TKWFilterStockData::KeyEx(AExpId, AFilterId, AStockCode);
    }
    using TRecordItems::ItemKey;
    bool ExistsEx(const std::string& AExpId, int32_t AFilterId, const std::string& AStockCode) const {
        return Exists(ItemKey(AExpId, AFilterId, AStockCode));
    }

    // "ruri/<expert>/<formula>" (the expert id gets a "/" unless it ends with one).
    static std::string ChannelName(const std::string& AExpId, int32_t AFilterId);
    static std::string ChannelName(const TKWFilterStockData& AData) {
        return ChannelName(AData.ExpId, AData.FilterId);
    }
    // The channel of the hit an item array describes (a short array gives an empty expert and 0).
    static std::string ChannelName(const TJson& AItemDataJA);
    // "ruri/<expert>/#" with the wildcard, "ruri/<expert>" without.
    static std::string ChannelName(const std::string& AExpId, bool AIncludeWildCard);

    // Calls AIter with the expert's hits, in the order they were added, while holding the index's
    // lock; the callback must neither keep the list nor call back into the index.
    void IterExp(const std::string& AExpId, const TExpIter& AIter);
    static void ListToJA(const TItemList& AList, TJson& AJA);
    static TJson ListToJA(const TItemList& AList);

    // Stamps AData with the current time and files a copy in the register under its key.
    void AddDelayRemove(TKWFilterStockData& AData);
    // Resets the stamp of AData and takes its key out of the register.
    void RemoveDelayRemove(TKWFilterStockData& AData);
    // Calls AIter with a copy of each registered record, outside the register's lock.
    void IterateDelayRemove(const TDelayRemoveIter& AIter) const;

    // A pushed change whose missing price (0 or less) is asked of AClosePriceProc; an add or update
    // that still has no price is dropped.
    void ProcessItemChangeEx(TItemChangeType AChangeType, const TJson& ADataJA, const std::string& AItemId,
                             const TStockClosePriceProc& AClosePriceProc);

  private:
    void ItemChanged(TItemChangeType AChangeType, const TItemPtr& AItem);

    mutable std::recursive_mutex FExpIdLock;
    mutable std::recursive_mutex FDelayRemoveLock;
    std::map<std::string, TKWFilterStockData> FDelayRemoveDic;
    std::unordered_map<std::string, TItemList> FExpIdDic;
};

TKWFilterItems& KWFilterItems();
TKWFilterStockItems& KWFilterStockItems();

}  // namespace varnok
