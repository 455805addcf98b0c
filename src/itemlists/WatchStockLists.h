#pragma once
// The user's watch list: three groups (5100-5102) of at most 100 rows each, keyed by position.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "itemlists/ItemListKit.h"
#include "itemlists/WatchStockRecords.h"

namespace varnok {

// One watch group. Every insert, removal and move rebuilds the group as one batch, because a
// row's key is its position.
class TWatchStockItems : public TRecordItems<TWatchStockData> {
  public:
    static constexpr int kMaxRows = 100;
    using TComparer = std::function<int(const TItemPtr& A, const TItemPtr& B)>;

    explicit TWatchStockItems(int ADataId);
    ~TWatchStockItems() override;

    // Fewer than 100 rows.
    bool CanInsert() const;
    // Inserts at AData.Idx (negative: first; at or past the end: last); nothing when the group is full.
    void InsertEx(const TWatchStockData& AData);
    // A stock row at the target row's position, or at the end without a target.
    void InsertEx(const TItemPtr& ATargetItem, const std::string& AStockCode, const std::string& AStockName);
    void InsertBlank(const TItemPtr& ATargetItem, const std::string& ABlankText);
    // Removes the row at AData.Idx and closes the gap.
    void RemoveEx(const TWatchStockData& AData);
    // Removes the row of AData's key and adds AData under it.
    void ReplaceEx(const TWatchStockData& AData);
    void ReplaceEx(int32_t AIdx, const std::string& AStockCode, const std::string& AStockName);
    // Only with a target whose stock differs.
    void ReplaceEx(const TItemPtr& ATargetItem, const std::string& AStockCode, const std::string& AStockName);
    // Queues the move to the main loop and returns; TMsgWatchStockAfterMove follows the move.
    void MoveEx(int32_t ASourceIdx, int32_t ATargetIdx);
    bool ExistsStockCode(const std::string& AStockCode) const;
    void RemoveAllStock(const std::string& AStockCode);
    // A cleared stock row with the code, placed after the last row.
    TWatchStockData NewStockData(const std::string& AStockCode) const;

    static std::string Key(int32_t AIdx) { return std::to_string(AIdx); }
    static std::string Key(const TWatchStockData& AData) { return Key(AData.Idx); }

    // Orders the group's rows, by position unless a comparer is given.
    void Sort();
    void Sort(const TComparer& AComparer);
    // Sorts, then renumbers the rows from 0, each row removed under its old key and added under its new.
    void RebuildIdx();
    void RebuildStockCount();
    int StockCount() const { return FStockCount; }

  private:
    std::vector<TWatchStockData> SortedRows() const;
    // Writes ARows back renumbered from 0 as one batch: rows not written are removed.
    void WriteBatch(std::vector<TWatchStockData>& ARows);
    void DoMove(int32_t ASourceIdx, int32_t ATargetIdx);

    int FStockCount = 0;
    // Expires with the group, so that a move still queued then is skipped.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The holder of the three watch groups.
class TWatchStockItemsCore {
  public:
    // A group number, 0 to 2; group N has the data id 5100 + N.
    enum TMaxWatchStockItemsCount : int {};
    using TGroupIter = std::function<void(TWatchStockItems* AItems)>;
    using TIterateProc = std::function<void(TWatchStockItems* AItems, bool& AStop)>;

    TWatchStockItemsCore();
    ~TWatchStockItemsCore();

    static int GetDataId(int ANo) { return 5100 + ANo; }
    // The group of a number or a data id; null when there is none.
    TWatchStockItems* Items(TMaxWatchStockItemsCount ANo);
    TWatchStockItems* Items(int ADataId);
    // Calls AIter with the group of a data id (or null) while holding the holder's lock.
    void Items(int ADataId, const TGroupIter& AIter);
    // Calls AIter with each group in data id order while holding the holder's lock.
    void Iterate(const TIterateProc& AIter);
    // Empties every group, each removal announced.
    void Clear();
    bool ExistsStock(const std::string& AStockCode);

  private:
    std::recursive_mutex FLock;
    std::map<int, std::unique_ptr<TWatchStockItems>> FDic;
};

TWatchStockItemsCore& WatchStockItemsCore();

}  // namespace varnok
