/*
 * Keeps the rows of each watch group numbered by position, since the position is also the key. An
 * insert or removal copies the rows in order, edits the copy and writes it back renumbered through
 * WriteBatch; a replacement touches a single key and skips that path. A move is queued, then runs
 * as a removal, an insert and a message. The holder owns the three groups and guards its map with
 * a recursive lock, so its callbacks may call back into it on the same thread.
 */
#include "itemlists/WatchStockLists.h"

#include <algorithm>

#include "foundation/ProcessContext.h"
#include "foundation/Utils.h"

namespace varnok {

namespace {
// Clears the batch flag however the batch ends.
class TBatchGuard {
  public:
    explicit TBatchGuard(TWatchStockItems& AItems) : FItems(AItems) { FItems.SetIsBatch(true); }
    ~TBatchGuard() { FItems.SetIsBatch(false); }
    // Copying is barred because a copy's destructor would clear the flag while the batch is still
    // running.
    TBatchGuard(const TBatchGuard&) = delete;
    TBatchGuard& operator=(const TBatchGuard&) = delete;

  private:
    TWatchStockItems& FItems;
};

// The stock's name goes into Memo, as the record has no name field; average price and highlight
// start at 0 and false.
TWatchStockData StockRow(int32_t AIdx, const std::string& AStockCode, const std::string& AStockName) {
    return TWatchStockData::Create(AIdx, AStockCode, ntStock, 0, AStockName, false, "");
}
}  // namespace

TWatchStockItems::TWatchStockItems(int ADataId)
    : TRecordItems(ADataId, "TWatchStockItems", "TWatchStockItems", kMaxRows,
                   [this](TItemChangeType, const TItemPtr&) {
                       // The count is taken afresh on a reported change instead of being adjusted,
                       // and left alone once the group is being destroyed.
                       if (!IsDestroying()) RebuildStockCount();
                   }) {}

TWatchStockItems::~TWatchStockItems() {
    // Runs while this class's own members still exist; FStockCount is already gone when the base
    // destructor runs, yet the base's change callback writes to it.
    ClearOnDestroy();
}

bool TWatchStockItems::CanInsert() const {
    Lock();
    const bool result = GetCount() < kMaxRows;
    Unlock();
    return result;
}

// Returns copies, so callers can reorder and renumber them without touching the stored rows. The
// stable sort keeps rows with equal positions in their stored order.
std::vector<TWatchStockData> TWatchStockItems::SortedRows() const {
    std::vector<TWatchStockData> rows;
    for (const auto& item : ToArray()) rows.push_back(item->Data());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TWatchStockData& A, const TWatchStockData& B) { return A.Idx < B.Idx; });
    return rows;
}

void TWatchStockItems::WriteBatch(std::vector<TWatchStockData>& ARows) {
    // Numbering comes before any write because the position is the key: rows left at 0, 1 and 3
    // after a removal are written as 0, 1 and 2.
    for (size_t i = 0; i < ARows.size(); ++i) ARows[i].Idx = static_cast<int32_t>(i);
    // Declared before the update starts, so the flag falls only after EndUpdate has run, on the
    // failure path too.
    TBatchGuard batch(*this);
    BeginUpadate();
    try {
        for (const auto& row : ARows) AddOrUpdate(row);
    } catch (...) {
        // Balances BeginUpadate before the error goes on to the caller.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TWatchStockItems::InsertEx(const TWatchStockData& AData) {
    if (GetCount() >= kMaxRows) return;
    std::vector<TWatchStockData> rows = SortedRows();
    size_t pos = rows.size();
    // The negative test must come first: cast to size_t, -1 would become a huge number and the row
    // would land at the end instead of the front.
    if (AData.Idx < 0)
        pos = 0;
    else if (static_cast<size_t>(AData.Idx) < rows.size())
        pos = static_cast<size_t>(AData.Idx);
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(pos), AData);
    // Renumbering makes room: X inserted at 1 into A, B, C gives A 0, X 1, B 2, C 3.
    WriteBatch(rows);
}

void TWatchStockItems::InsertEx(const TItemPtr& ATargetItem, const std::string& AStockCode,
                                const std::string& AStockName) {
    InsertEx(StockRow(ATargetItem ? ATargetItem->Data().Idx : GetCount(), AStockCode, AStockName));
}

void TWatchStockItems::InsertBlank(const TItemPtr& ATargetItem, const std::string& ABlankText) {
    InsertEx(TWatchStockData::Create(ATargetItem ? ATargetItem->Data().Idx : GetCount(), "", ntBlank, 0, "",
                                     false, ABlankText));
}

// Only the position of AData counts; its other fields are not compared. When no row has that
// position, the rows are just written back renumbered.
void TWatchStockItems::RemoveEx(const TWatchStockData& AData) {
    std::vector<TWatchStockData> rows = SortedRows();
    std::erase_if(rows, [&AData](const TWatchStockData& ARow) { return ARow.Idx == AData.Idx; });
    WriteBatch(rows);
}

// The other rows keep their positions, so no renumbering is needed. Nothing of the old row is
// carried over unless AData holds it.
void TWatchStockItems::ReplaceEx(const TWatchStockData& AData) {
    Remove(Key(AData));
    AddOrUpdate(AData);
}

void TWatchStockItems::ReplaceEx(int32_t AIdx, const std::string& AStockCode, const std::string& AStockName) {
    ReplaceEx(StockRow(AIdx, AStockCode, AStockName));
}

void TWatchStockItems::ReplaceEx(const TItemPtr& ATargetItem, const std::string& AStockCode,
                                 const std::string& AStockName) {
    // Leaving early for the same code keeps the row's average price and highlight, which a
    // replacement would reset.
    if (!ATargetItem || ATargetItem->Data().StockCode == AStockCode) return;
    ReplaceEx(ATargetItem->Data().Idx, AStockCode, AStockName);
}

// Only the two positions are captured. The row is looked up when the call runs, so whatever row
// then stands at ASourceIdx is moved.
void TWatchStockItems::MoveEx(int32_t ASourceIdx, int32_t ATargetIdx) {
    // The token expires with the group: a move still queued then is skipped.
    AsyncCallEx(0, std::weak_ptr<const void>(FAlive),
                [this, ASourceIdx, ATargetIdx] { DoMove(ASourceIdx, ATargetIdx); });
}

void TWatchStockItems::DoMove(int32_t ASourceIdx, int32_t ATargetIdx) {
    const TItemPtr source = Item(Key(ASourceIdx));
    if (!source) return;
    TWatchStockData row = source->Data();
    // The target counts positions after this removal: moving A from 0 to 2 in A, B, C, D leaves B,
    // C, D, and the insert at 2 gives B, C, A, D.
    RemoveEx(row);
    row.Idx = ATargetIdx;
    InsertEx(row);
    TMessageManager::DefaultManager().SendMessage(static_cast<const TCustomItems<TWatchStockData>*>(this),
                                                  TMsgWatchStockAfterMove(DataId(), ATargetIdx));
}

bool TWatchStockItems::ExistsStockCode(const std::string& AStockCode) const {
    bool found = false;
    Iterate([&](const TItemPtr& AItem, bool& AStop) {
        // The type test keeps an empty code from matching separator rows, which InsertBlank
        // creates with an empty code.
        if (AItem->Data().NodeType == ntStock && AItem->Data().StockCode == AStockCode) {
            found = true;
            AStop = true;
        }
    });
    return found;
}

void TWatchStockItems::RemoveAllStock(const std::string& AStockCode) {
    // Each removal renumbers the rows behind it, so the rows are looked up again after every one.
    for (;;) {
        const std::vector<TWatchStockData> rows = SortedRows();
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const TWatchStockData& ARow) {
            return ARow.NodeType == ntStock && ARow.StockCode == AStockCode;
        });
        if (it == rows.end()) return;
        // With A, B, A the first pass removes position 0 and the second A moves from 2 to 1, where
        // the next pass finds it.
        RemoveEx(*it);
    }
}

TWatchStockData TWatchStockItems::NewStockData(const std::string& AStockCode) const {
    TWatchStockData d;
    d.NodeType = ntStock;
    d.StockCode = AStockCode;
    // One past the last position, so InsertEx appends the row; nothing is added to the group here.
    d.Idx = GetCount();
    return d;
}

void TWatchStockItems::Sort() {
    Sort([](const TItemPtr& A, const TItemPtr& B) {
        // Compares instead of subtracting, since the difference of two distant positions could
        // overflow.
        return A->Data().Idx < B->Data().Idx ? -1 : (A->Data().Idx > B->Data().Idx ? 1 : 0);
    });
}

void TWatchStockItems::Sort(const TComparer& AComparer) {
    itemlists::SortStoreItems<TWatchStockData>(*this, AComparer);
}

void TWatchStockItems::RebuildIdx() {
    // Ascending order protects rows not yet visited: with distinct positions from 0 up, a new
    // number never exceeds the old one. Rows at 2, 5 and 9 become 0, 1 and 2 without overwriting
    // each other.
    Sort();
    const auto items = ToArray();
    for (size_t i = 0; i < items.size(); ++i) {
        TWatchStockData row = items[i]->Data();
        Remove(Key(row));
        row.Idx = static_cast<int32_t>(i);
        AddOrUpdate(row);
    }
}

void TWatchStockItems::RebuildStockCount() {
    int count = 0;
    Iterate([&count](const TItemPtr& AItem, bool&) {
        if (AItem->Data().NodeType == ntStock) ++count;
    });
    FStockCount = count;
}

// ---- holder -------------------------------------------------------------------------------------

TWatchStockItemsCore::TWatchStockItemsCore() {
    std::lock_guard<std::recursive_mutex> g(FLock);
    for (int no = 0; no <= 2; ++no) FDic[GetDataId(no)] = std::make_unique<TWatchStockItems>(GetDataId(no));
}

TWatchStockItemsCore::~TWatchStockItemsCore() {
    std::lock_guard<std::recursive_mutex> g(FLock);
    FDic.clear();
}

TWatchStockItems* TWatchStockItemsCore::Items(TMaxWatchStockItemsCount ANo) {
    return Items(GetDataId(static_cast<int>(ANo)));
}

// The pointer is used after the lock is released. It stays valid while the holder lives, because
// groups are added only in the constructor and dropped only in the destructor.
TWatchStockItems* TWatchStockItemsCore::Items(int ADataId) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    const auto it = FDic.find(ADataId);
    return it == FDic.end() ? nullptr : it->second.get();
}

void TWatchStockItemsCore::Items(int ADataId, const TGroupIter& AIter) {
    if (!AIter) return;
    std::lock_guard<std::recursive_mutex> g(FLock);
    // Items takes the same lock again, which works only because the mutex is recursive.
    AIter(Items(ADataId));
}

void TWatchStockItemsCore::Iterate(const TIterateProc& AIter) {
    if (!AIter) return;
    std::lock_guard<std::recursive_mutex> g(FLock);
    for (const auto& entry : FDic) {
        // Reset for each group, so a callback that never touches it visits them all.
        bool stop = false;
        AIter(entry.second.get(), stop);
        if (stop) break;
    }
}

void TWatchStockItemsCore::Clear() {
    Iterate([](TWatchStockItems* AItems, bool&) {
        AItems->Clear(false);
        AItems->SetIsFirstTime(true);
    });
}

bool TWatchStockItemsCore::ExistsStock(const std::string& AStockCode) {
    bool found = false;
    Iterate([&](TWatchStockItems* AItems, bool& AStop) {
        if (AItems->ExistsStockCode(AStockCode)) {
            found = true;
            AStop = true;
        }
    });
    return found;
}

TWatchStockItemsCore& WatchStockItemsCore() {
    return ContextOwned<TWatchStockItemsCore>();
}

}  // namespace varnok
