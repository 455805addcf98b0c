#pragma once
// The supply/demand store: one supply/demand record (TSPData) per stock as the data server sends them,
// every change announced, the whole set copied to data/sp.json (the previous copy kept as
// data/sp.backup). The session core hands it whole sets (FromJA, then Save) and single changes
// (AddOrUpdate, Remove); the stock master's removal of a stock removes that stock's item.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastore/LogicTypes.h"
#include "foundation/Core.h"
#include "foundation/DataTypesSP.h"
#include "foundation/ItemChangeType.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"

namespace varnok {

class TStockItem;
class TSPItem;

// An addition, update or removal of a stock's item, the store as sender. The item is shared: it stays
// readable after the removal it announces.
class TMsgSPItemChange : public TMessageBase {
  public:
    TMsgSPItemChange() = default;
    TMsgSPItemChange(TItemChangeType AChangeType, std::shared_ptr<TSPItem> ASPItem)
        : ChangeType(AChangeType), SPItem(std::move(ASPItem)) {}
    TItemChangeType ChangeType = icAdd;
    std::shared_ptr<TSPItem> SPItem;
};

// Around every whole-set refresh of the store, the store as sender.
class TMsgSPItemsBeginUpdate : public TMessageBase {};
class TMsgSPItemsEndUpdate : public TMessageBase {};
// Sent by the session core once it has applied and saved a whole set.
class TMsgSPItemsLoaded : public TMessageBase {};

// One stock's supply/demand record, with a signal verdict a caller may attach.
class TSPItem {
  public:
    // Stamped with the current time.
    TSPItem();

    const TSPData& Data() const { return FData; }
    // Copies the record and links the stock of its code in the stock master anew.
    void SetData(const TSPData& AValue);
    const std::string& StockCode() const { return FData.S; }
    // The stock of the code in the stock master as of the last SetData; null when the master had none
    // then or has let it go since.
    std::shared_ptr<TStockItem> StockItem() const { return FStockItem.lock(); }

    TFilterTypes FilterTypes;
    TCondExitTypes CondExitTypes;
    TExcludeTypes ExcludeTypes;
    TWhiteListTypes WhiteListTypes;
    bool IsVisible = false;
    // Local time of creation and of every AddOrUpdate; 0 marks an item as stale during a whole-set load.
    TDateTime TimeStamp = 0;

  private:
    TSPData FData;
    std::weak_ptr<TStockItem> FStockItem;
};

class TSPItems {
  public:
    using TSPItemPtr = std::shared_ptr<TSPItem>;
    using TSPItemChangeEvent = std::function<void(TItemChangeType AChangeType, const TSPItemPtr& AItem)>;
    using TIter = std::function<void(const TSPItemPtr& AItem)>;

    // File data/sp.json; follows the stock master's removals.
    TSPItems();
    ~TSPItems();
    TSPItems(const TSPItems&) = delete;
    TSPItems& operator=(const TSPItems&) = delete;

    void Lock() const { FLock.lock(); }
    void Unlock() const { FLock.unlock(); }

    // Null when the code is not held.
    TSPItemPtr Item(const std::string& AStockCode) const;
    // Appends an item whose code is not held yet (an item without a code is logged and left out).
    void Add(const TSPItemPtr& AItem);
    // Stores the record of its stock; an update that IsSame holds for is stored without announcement.
    // A record without a stock code is logged and left out (null).
    TSPItemPtr AddOrUpdate(const TSPData& ASPData);
    void Remove(const std::string& AStockCode);
    void Remove(const TSPItemPtr& AItem);
    // Every item leaves with its removal announced.
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    // Over a copy of the list, outside the lock; a failing callback does not end the walk.
    void Iterate(const TIter& AIter) const;

    // A whole set, an array of TSPData arrays: every stock it holds is stored, every stock it lacks
    // removed, between the begin and the end message. Elements without a stock code are logged and
    // skipped; an element that is neither an array nor null ends the refresh (the end message is still
    // sent, nothing is removed) and raises EJsonConversion. A null set empties the store.
    void FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    std::string ToJson() const;
    // [TSPData array]: the form ItemFromJA reads.
    TSPItemPtr ItemFromJA(const TJson& AJA);
    void ItemToJA(const TSPItemPtr& AItem, TJson& AItemJA) const;
    TJson ItemToJA(const TSPItemPtr& AItem) const;
    std::string ItemToJson(const TSPItemPtr& AItem) const;

    // Reads the file as a whole set without item announcements.
    void Load();
    // Writes the file when something changed since the last save.
    void Save();
    // Writes the file when AForce or something changed.
    void CheckSave(bool AForce);

    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& AValue) { FFileName = AValue; }
    int Count() const;
    bool DisableEvent() const { return FDisableEvent; }
    void SetDisableEvent(bool AValue) { FDisableEvent = AValue; }
    bool IsChanged() const { return FIsChanged; }
    bool IsLoaded() const { return FIsLoaded; }
    bool IsBatch() const { return FIsBatch; }
    TSPItemChangeEvent OnItemChange;

  private:
    void Announce(TItemChangeType AChangeType, const TSPItemPtr& AItem);
    // Leaves the list and the index under the lock, announcing the removal.
    void Drop(const TSPItemPtr& AItem);
    void WriteFile();

    mutable std::recursive_mutex FLock;
    std::vector<TSPItemPtr> FList;
    std::unordered_map<std::string, TSPItemPtr> FDic;
    std::string FFileName;
    bool FIsChanged = false;
    bool FDisableEvent = false;
    bool FIsLoaded = false;
    bool FIsBatch = false;
    TMessageSubscription FStockItemChange;
};

TSPItems& SPItems();

}  // namespace varnok
