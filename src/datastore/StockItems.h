#pragma once
// The stock master: every listed stock as a TStockItem, in the order of adding, in market-cap order,
// by code and by name. Filled from the server's full, simple and compact stock lists, single-stock
// changes and ticks; keeps a copy of the full list in data/stocks.json.
//
// One item per code: a stock first known only by its code (from a tick or a compact list) is a
// nameless item, invisible to look-ups and walks, and the later create and load paths fill that same
// item in. Items are shared: a walk, a message receiver or a screen may keep one after the master has
// let it go.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "datastore/StockItem.h"
#include "foundation/Core.h"
#include "foundation/ItemChangeType.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"

namespace varnok {

class TStockItems {
  public:
    using TStockItemPtr = std::shared_ptr<TStockItem>;
    using TIterStockItem = std::function<void(const TStockItemPtr& AStockItem)>;
    using TIterStockItemOrder =
        std::function<void(const TStockItemPtr& AStockItem, int AIndex, int ACount, bool& AStop)>;
    using TStockItemChange =
        std::function<void(TItemChangeType AItemChangeType, const TStockItemPtr& AStockItem)>;
    using TDayCandleChange =
        std::function<void(const TStockItemPtr& AStockItem, const TDayCandle& ADayCandle)>;

    // Reads the white list of data/wcl.json and subscribes to the high and cross messages.
    TStockItems();
    ~TStockItems();
    TStockItems(const TStockItems&) = delete;
    TStockItems& operator=(const TStockItems&) = delete;

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

    // --- look-ups (a nameless item counts as absent unless said otherwise)
    TStockItemPtr Find(const std::string& AStockCode) const;
    TStockItemPtr StockItem(const std::string& AStockCode) const { return Find(AStockCode); }
    // With AAutoCreate a code not held (or held only nameless) gets its item, filled from ADataJO (a full
    // item array; null for none). A held named item reads ADataJO.
    TStockItemPtr StockItem(const std::string& AStockCode, bool AAutoCreate, const TJson& ADataJO = TJson());
    // Nameless items included.
    bool Exists(const std::string& AStockCode) const;
    std::string StockName(const std::string& AStockCode) const;
    // The code of the item indexed under this name, ignoring letter case; "" when none. An item is
    // indexed under the name it had when the master first saw it named.
    std::string StockCode(const std::string& AStockName) const;
    TStockItemPtr GetItems(int AIndex) const;
    std::vector<TStockItemPtr> ToArray() const;
    int StockAmtTopRankIdx(const std::string& AStockCode) const;
    bool IsStockAmtInTop(const std::string& AStockCode, int ATopCount) const;
    int StockPrice(const std::string& AStockCode) const;
    int64_t GetC(const std::string& AStockCode) const;
    double GetCR(const std::string& AStockCode) const;
    uint64_t GetVol(const std::string& AStockCode) const;
    TDateTime GetLastTradeTime(const std::string& AStockCode) const;
    int GetStockCodeValue(const std::string& AStockCode) const;
    uint64_t GetStockMarketCap(const std::string& AStockCode) const;
    double GetStockScoreChange(const std::string& AStockCode) const;
    double GetStockScoreTotal(const std::string& AStockCode) const;
    bool IsBlackListed(const std::string& AStockCode) const;
    bool IsIgnoreConsecutiveLossStock(const std::string& AStockCode) const;

    // --- changes
    // Takes the item unless its code is held. When the code is held only by a nameless item and
    // AStockItem is named, the held item takes AStockItem's data instead. Gives the item that holds
    // the code afterwards (null for a null item).
    TStockItemPtr Add(const TStockItemPtr& AStockItem);
    void Remove(const std::string& AStockCode);
    void Remove(const TStockItemPtr& AStockItem);
    void Clear();
    // Stamps the item and announces its update.
    void Updated(const TStockItemPtr& AItem);
    // One tick from the data server.
    void UpdateCheData(const TNetCheData& ACheData);
    void CalcMarketCaps();

    // --- walks: a copy of the list taken under the lock, callbacks outside it, nameless items skipped
    void Iterate(const TIterStockItem& AIter) const;
    void IterateItem(const std::string& AStockCode, const TIterStockItem& AIter) const;
    void IterateOrder(const TIterStockItemOrder& AIter) const;
    void IterateOrderByName(const TIterStockItem& AIter) const;
    void IterateOrderByName(const TIterStockItemOrder& AIter) const;

    // --- lists in JSON
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    void FromJA(const TJson& AJA);
    void ToSimpleJA(TJson& AJA) const;
    TJson ToSimpleJA() const;
    void FromSimpleJA(const TJson& AJA);
    void ToCompactJA(TJson& AJA) const;
    TJson ToCompactA() const;
    // Stocks already held keep their names and data; only new codes become code-only items.
    void FromCompactA(const TJson& AJA);

    // --- files
    void Load();
    void Save();
    void Save(const std::string& AFileName);
    void CheckSave(bool AForce);

    // --- properties
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& AValue) { FFileName = AValue; }
    bool DisableEvent() const;
    int Count() const;
    bool IsLoaded() const;
    void SetIsLoaded(bool AValue);
    bool IsChanged() const;
    uint64_t MarketCaps() const;
    void SetMarketCaps(uint64_t AValue);
    int DataVaildCount() const;
    bool IsDataValid() const;
    TDateTime LastCheTimeStamp() const;
    void SetLastCheTimeStamp(TDateTime AValue);
    TStockItemChange OnStockItemChange;
    TDayCandleChange OnDayCandleChange;  // never raised by the master

  private:
    // The item of a code, named or not.
    TStockItemPtr Held(const std::string& AStockCode) const;
    static bool IsNamed(const TStockItemPtr& AItem);
    // Indexes a named item under its upper-cased name unless it is indexed already.
    void IndexName(const TStockItemPtr& AItem);
    void ItemAdded(const TStockItemPtr& AItem);
    void ItemRemoved(const TStockItemPtr& AItem);
    void ChangeNotice(TItemChangeType AChangeType, const TStockItemPtr& AItem);
    std::vector<TStockItemPtr> Snapshot() const;
    // Sets the time stamp of every named item to 0 before a list load.
    void MarkNamed();
    // Removes the named items that a list load did not refresh, orders by market cap and tells the load
    // is over.
    void SweepAndFinish(bool AAnnounceReceived);
    // A list load: mark, apply every element that is not null, sweep and finish.
    void LoadList(const TJson& AJA, const std::function<void(const TJson&)>& AApply, bool AAnnounceReceived);
    void SortByStockAmtDesc();
    void ReadWhiteList();
    void OnNewHighPriceData(const std::string& AStockCode, const TNewHighPriceData& AData);

    mutable std::recursive_mutex FLock;
    std::vector<TStockItemPtr> FList;
    std::vector<TStockItemPtr> FSortedList;
    std::unordered_map<std::string, TStockItemPtr> FDic;
    std::unordered_map<std::string, TStockItemPtr> FNameDic;
    std::string FFileName;
    bool FIsChanged = false;
    bool FDisableEvent = false;
    std::unordered_set<std::string> FWhiteConsecutiveLossDic;
    bool FIsLoaded = false;
    uint64_t FMarketCaps = 0;
    TDateTime FLastCheTimeStamp = 0;
    std::vector<TMessageSubscription> FSubscriptions;
};

TStockItems& StockItems();

}  // namespace varnok
