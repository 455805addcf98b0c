#pragma once
// The keyed item store behind every server-fed data set, and its announcing variant.
//
// A store keeps one element per record, in insertion order, indexed by a text key that a list-specific
// function derives from the record. Records go to and from JSON item arrays through list-specific
// functions. Elements are shared: whatever a lookup or a walk hands out stays valid after the store
// drops the element.

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Core.h"
#include "foundation/ItemChangeType.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"

namespace varnok {

// Raised by an operation that a store class must override before it can be used that way.
class EAbstractError : public std::logic_error {
  public:
    EAbstractError() : std::logic_error("Abstract Error") {}
};

template <class T>
class TCustomItems;

// One element of a store: the record and its time stamps.
template <class T>
class TCustomItem {
  public:
    using TProc = std::function<void()>;

    explicit TCustomItem(TProc ACreateProc = {}, TProc ADestroyProc = {})
        : FData{},
          FTimeStamp(Now()),
          FCreateProc(std::move(ACreateProc)),
          FDestroyProc(std::move(ADestroyProc)) {}

    const T& Data() const { return FData; }
    T& Data() { return FData; }
    void SetData(T AValue) { FData = std::move(AValue); }

    // Local time of creation and of every AddOrUpdate.
    TDateTime TimeStamp() const { return FTimeStamp; }
    void SetTimeStamp(TDateTime AValue) { FTimeStamp = AValue; }

    // Local time of the last update or reported change; 0 while a refresh has not yet seen the element.
    TDateTime InternalTimeStamp() const { return FInternalTimeStamp; }
    void UpdateInternalTimeStamp(TDateTime ADT) { FInternalTimeStamp = ADT; }

    // True once the element has left its store (a walk over an older copy skips it).
    bool IsRemoved() const { return FRemoved.load(); }

  private:
    friend class TCustomItems<T>;

    T FData;
    TDateTime FInternalTimeStamp = 0;
    TDateTime FTimeStamp;
    TProc FCreateProc;
    TProc FDestroyProc;
    std::atomic<bool> FRemoved{false};
};

template <class T>
using TCustomItemKey = std::function<std::string(const T& AData)>;
template <class T>
using TCustomItemToJA = std::function<void(const T& AData, TJson& AJA)>;
template <class T>
using TCustomItemFromJA = std::function<T(const TJson& AJA)>;
template <class T>
using TCustomItemNotify =
    std::function<void(TItemChangeType AChangeType, const std::shared_ptr<TCustomItem<T>>& AItem)>;
template <class T>
using TCustomItemIsSame = std::function<bool(const T& AData1, const T& AData2)>;

// The change events of the element list.
enum class TListNotification { Added, Extracted, Removed };

// Non-template parts of the cache file handling (CustomItems.cpp).
namespace custom_items {
// Parses the file as one JSON array; false (silently) when missing, unreadable or not an array.
bool LoadArrayFile(const std::string& AFileName, TJson& AResult);
// Moves an existing file to its ".backup" name and writes the array. Failures are logged with the
// store's class name; gives whether the file was written.
bool SaveArrayFile(const std::string& AFileName, const TJson& AJA, bool ACompact,
                   const std::string& AClassName);
// "[<class>] Save|Exception=<message> " under the empty tag and "Exception".
void LogSaveException(const std::string& AClassName, const std::string& AMessage);
// "[<class>] <operation>|Exception=<message>" for failures that must not leave a destructor.
void LogStoreException(const std::string& AClassName, const std::string& AOperation,
                       const std::string& AMessage);
}  // namespace custom_items

template <class T>
class TCustomItems {
  public:
    using TItem = TCustomItem<T>;
    using TItemPtr = std::shared_ptr<TItem>;
    using TIter = std::function<void(const TItemPtr& AItem, bool& AStop)>;
    using TIterEx = std::function<void(const TItemPtr& AItem, int AIndex, bool& AStop)>;
    using TSortProc = std::function<int(const TItemPtr& AItem1, const TItemPtr& AItem2)>;
    using TIterItem = std::function<void(const std::string& AKey, const TItemPtr& AItem)>;
    using TIterItemBasic = std::function<void(const TItemPtr& AItem)>;
    using TComparison = TSortProc;

    TCustomItems(int ADataId, std::string ADataName, TCustomItemKey<T> AKeyFunc = {},
                 TCustomItemToJA<T> AItemToJA = {}, TCustomItemFromJA<T> AItemFromJA = {},
                 TCustomItemNotify<T> AItemNotifyProc = {}, TCustomItemIsSame<T> AItemIsSameFunc = {},
                 int AMaxItemCount = 0)
        : FKeyFunc(std::move(AKeyFunc)),
          FToJAProc(std::move(AItemToJA)),
          FFromJAFunc(std::move(AItemFromJA)),
          FNotifyProc(std::move(AItemNotifyProc)),
          FIsSameFunc(std::move(AItemIsSameFunc)),
          FFileName(BaseDir() + "data/" + std::to_string(ADataId) + ".json"),
          FDataId(ADataId),
          FDataName(std::move(ADataName)),
          FMaxItemCount(AMaxItemCount) {}

    TCustomItems(const TCustomItems&) = delete;
    TCustomItems& operator=(const TCustomItems&) = delete;

    // Overrides are gone by the time this runs, so elements still held are released without reports;
    // a class that reports removals at its end calls ClearOnDestroy() in its own destructor.
    virtual ~TCustomItems() {
        FIsDestroying = true;
        std::lock_guard<std::recursive_mutex> g(FLock);
        for (auto& item : FList) item->FRemoved = true;
        FList.clear();
        FDic.clear();
    }

    // The name of the store class in log lines.
    virtual std::string ClassName() const { return "TCustomItems"; }

    // --- properties ---
    std::string FileName() const {
        std::lock_guard<std::recursive_mutex> g(FLock);
        return FFileName;
    }
    void SetFileName(const std::string& AValue) {
        std::lock_guard<std::recursive_mutex> g(FLock);
        FFileName = AValue;
    }
    int DataId() const { return FDataId; }
    const std::string& DataName() const { return FDataName; }
    int MaxItemCount() const { return FMaxItemCount; }
    bool DisableEvent() const { return FDisableEvent; }
    void SetDisableEvent(bool AValue) { FDisableEvent = AValue; }
    bool IsChanged() const { return FIsChanged; }
    void SetIsChanged(bool AValue) { FIsChanged = AValue; }
    bool IsFirstTime() const { return FIsFirstTime; }
    void SetIsFirstTime(bool AValue) { FIsFirstTime = AValue; }
    bool IsDestroying() const { return FIsDestroying; }
    bool IsBatch() const { return FIsBatch; }
    void SetIsBatch(bool AValue) { FIsBatch = AValue; }
    bool IsLoaded() const { return FIsLoaded; }
    void SetIsLoaded(bool AValue) { FIsLoaded = AValue; }
    bool IsLoading() const { return FIsLoading; }
    void SetIsLoading(bool AValue) { FIsLoading = AValue; }

    int GetCount() const {
        std::lock_guard<std::recursive_mutex> g(FLock);
        return static_cast<int>(FList.size());
    }
    int Count() const { return GetCount(); }
    // The element at a position of the list; null outside 0..Count-1.
    TItemPtr GetItems(int AIndex) const {
        std::lock_guard<std::recursive_mutex> g(FLock);
        if (AIndex < 0 || AIndex >= static_cast<int>(FList.size())) return nullptr;
        return FList[static_cast<size_t>(AIndex)];
    }
    TItemPtr Items(int AIndex) const { return GetItems(AIndex); }

    void Lock() const { FLock.lock(); }
    void Unlock() const { FLock.unlock(); }

    // --- keys and conversions ---
    virtual std::string ItemKey(const T& AData) const { return FKeyFunc ? FKeyFunc(AData) : std::string(); }
    virtual std::string ItemKey(const TItemPtr& AItem) const {
        return AItem ? ItemKey(AItem->FData) : std::string();
    }

    virtual void ItemToJA(const T& AData, TJson& AJA) const {
        if (FToJAProc) FToJAProc(AData, AJA);
    }
    // Appends the record of the key's element, when there is one.
    virtual void ItemToJA(const std::string& AKey, TJson& AJA) const {
        const TItemPtr item = Item(AKey);
        if (item) ItemToJA(item->FData, AJA);
    }
    virtual TJson ItemToJA(const T& AData) const {
        TJson ja = TJson::array();
        ItemToJA(AData, ja);
        return ja;
    }
    virtual std::string ItemToJson(const T& AData) const { return JsonToText(ItemToJA(AData)); }
    virtual T ItemFromJA(const TJson& AJA) const { return FFromJAFunc ? FFromJAFunc(AJA) : T{}; }
    bool ItemIsSame(const T& AData1, const T& AData2) const {
        return FIsSameFunc ? FIsSameFunc(AData1, AData2) : false;
    }

    // --- whole refresh ---
    // Replaces the content with the records of AJA (an array of item arrays): elements present before
    // keep their place, new ones are appended, missing ones removed. A null value means "no list".
    virtual void FromJA(const TJson& AJA) {
        if (AJA.is_null()) return;
        if (!AJA.is_array())
            throw EJsonConversion(std::string("JSON: cannot read ") + AJA.type_name() + " as an array");
        BeginUpadate();
        FIsLoading = true;
        try {
            const TDateTime now = Now();
            Iterate([](const TItemPtr& AItem, bool&) { AItem->FInternalTimeStamp = 0; });
            for (const auto& element : AJA) {
                if (!element.is_array())
                    throw EJsonConversion(std::string("JSON: cannot read ") + element.type_name() +
                                          " as an array");
                T data = ItemFromJA(element);
                TItemPtr item = Item(data);
                if (item) {
                    const bool same = ItemIsSame(item->FData, data);
                    item->FData = std::move(data);
                    item->FInternalTimeStamp = now;
                    if (!same) ItemNotify(icUpdate, item);
                } else {
                    item = std::make_shared<TItem>();
                    item->FData = std::move(data);
                    item->FInternalTimeStamp = now;
                    Add(item);
                }
            }
            Iterate([this](const TItemPtr& AItem, bool&) {
                if (AItem->FInternalTimeStamp == 0) Remove(AItem);
            });
        } catch (...) {
            FIsLoading = false;
            // A refresh cut short by bad input keeps the elements it had not reached yet.
            const TDateTime now = Now();
            Iterate([now](const TItemPtr& AItem, bool&) {
                if (AItem->FInternalTimeStamp == 0) AItem->FInternalTimeStamp = now;
            });
            EndUpdate();
            throw;
        }
        FIsLoading = false;
        try {
            FIsLoaded = true;
            SendMsgItemsLoaded();
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    }

    // --- single changes ---
    // Applies one pushed change: add and update by the record, remove by AItemId.
    void ProcessItemChange(TItemChangeType AChangeType, const TJson& AJA, const std::string& AItemId) {
        T data = ItemFromJA(AJA);
        switch (AChangeType) {
            case icAdd:
            case icUpdate:
                AddOrUpdate(data);
                break;
            case icRemove:
                Remove(AItemId);
                break;
        }
    }

    TItemPtr ProcessItem(const TJson& AJA, bool AForceUpdated) {
        bool changed = false;
        TItemPtr item = AddOrUpdate(ItemFromJA(AJA), changed);
        if (!changed && AForceUpdated) Updated(item);
        return item;
    }

    TItemPtr AddOrUpdate(const T& AData, bool& AIsChanged) {
        const TDateTime now = Now();
        TItemPtr item = Item(AData);
        if (item) {
            AIsChanged = !ItemIsSame(item->FData, AData);
            item->FData = AData;
            item->FInternalTimeStamp = now;
            if (AIsChanged) Updated(item);
        } else {
            item = std::make_shared<TItem>();
            item->FData = AData;
            item->FInternalTimeStamp = now;
            AIsChanged = true;
            Add(item);
        }
        item->FTimeStamp = now;
        return item;
    }
    TItemPtr AddOrUpdate(const T& AData) {
        bool changed = false;
        return AddOrUpdate(AData, changed);
    }

    // Appends the element unless its key is taken (then the caller keeps it).
    void Add(const TItemPtr& AItem) {
        if (!AItem) return;
        std::lock_guard<std::recursive_mutex> g(FLock);
        if (FDic.count(ItemKey(AItem))) return;
        AItem->FRemoved = false;
        FList.push_back(AItem);
        ListNotify(AItem, TListNotification::Added);
    }

    void Updated(const TItemPtr& AItem) { ItemNotify(icUpdate, AItem); }

    void Remove(const std::string& AKey) {
        std::lock_guard<std::recursive_mutex> g(FLock);
        const auto it = FDic.find(AKey);
        if (it != FDic.end()) Remove(TItemPtr(it->second));
    }
    void Remove(const TItemPtr& AItem) {
        if (!AItem) return;
        std::lock_guard<std::recursive_mutex> g(FLock);
        const auto it = std::find(FList.begin(), FList.end(), AItem);
        if (it == FList.end()) return;
        const TItemPtr keep = AItem;  // the caller's reference may be the list's own
        FList.erase(it);
        ListNotify(keep, TListNotification::Removed);
    }
    void Remove(const T& AData) { Remove(ItemKey(AData)); }

    // Removes every element, reporting each removal unless ADisableEvent.
    void Clear(bool ADisableEvent) {
        std::lock_guard<std::recursive_mutex> g(FLock);
        const bool saved = FDisableEvent;
        FDisableEvent = ADisableEvent;
        try {
            RemoveAll();
        } catch (...) {
            FDisableEvent = saved;
            throw;
        }
        FIsFirstTime = true;
        FIsLoaded = false;
        FDisableEvent = saved;
    }

    // The end of a store, while its overrides still exist: every element leaves with its report
    // (unless DisableEvent). The most derived class that reports removals calls it from its destructor.
    void ClearOnDestroy() noexcept {
        FIsDestroying = true;
        try {
            std::lock_guard<std::recursive_mutex> g(FLock);
            try {
                RemoveAll();
            } catch (const std::exception& e) {
                custom_items::LogStoreException(ClassName(), "Destroy", e.what());
            } catch (...) {
                custom_items::LogStoreException(ClassName(), "Destroy", "unknown exception");
            }
            // whatever a report added meanwhile goes without a report
            for (auto& item : FList) item->FRemoved = true;
            FList.clear();
            FDic.clear();
        } catch (...) {
            // nothing may leave a destructor
        }
    }

    // --- lookups ---
    bool Exists(const std::string& AKey) const {
        std::lock_guard<std::recursive_mutex> g(FLock);
        return FDic.count(AKey) > 0;
    }
    bool Exists(const T& AData) const { return Exists(ItemKey(AData)); }
    TItemPtr Item(const std::string& AKey) const {
        std::lock_guard<std::recursive_mutex> g(FLock);
        const auto it = FDic.find(AKey);
        return it == FDic.end() ? nullptr : it->second;
    }
    TItemPtr Item(const T& AData) const { return Item(ItemKey(AData)); }

    // --- walks over a copy; callbacks run outside the lock and may change the store ---
    void Iterate(const TIter& AIter) const {
        if (!AIter) return;
        for (const auto& item : Snapshot()) {
            if (item->IsRemoved()) continue;
            bool stop = false;
            try {
                AIter(item, stop);
                if (stop) break;
            } catch (...) {
                // a failing callback does not end the walk
            }
        }
    }
    void Iterate(const TIterEx& AIter) const {
        if (AIter) WalkEx(Snapshot(), AIter);
    }
    void IterateDesc(const TIterEx& AIter) const {
        if (!AIter) return;
        const std::vector<TItemPtr> copy = Snapshot();
        for (int i = static_cast<int>(copy.size()) - 1; i >= 0; --i) {
            const TItemPtr& item = copy[static_cast<size_t>(i)];
            if (item->IsRemoved()) continue;
            bool stop = false;
            try {
                AIter(item, i, stop);
                if (stop) break;
            } catch (...) {
            }
        }
    }
    void IterateSort(const TIterEx& AIter, const TSortProc& ASortProc) const {
        if (!AIter) return;
        std::vector<TItemPtr> copy;
        {
            std::lock_guard<std::recursive_mutex> g(FLock);
            copy = FList;
            SortItems(copy, ASortProc);
        }
        WalkEx(copy, AIter);
    }
    void Iterate(const TIterEx& AIter, const TSortProc& ASortProc) const { IterateSort(AIter, ASortProc); }

    // Calls back with the key's element; the callback's exceptions reach the caller.
    void IterateItem(const std::string& AKey, const TIterItem& AIterItem) const {
        if (!AIterItem) return;
        if (const TItemPtr item = Item(AKey)) AIterItem(AKey, item);
    }
    void IterateItem(const std::string& AKey, const TIterItemBasic& AIterItem) const {
        if (!AIterItem) return;
        if (const TItemPtr item = Item(AKey)) AIterItem(item);
    }

    std::vector<TItemPtr> ToArray(const TComparison& AComparison = {}) const {
        std::vector<TItemPtr> copy = Snapshot();
        if (AComparison) SortItems(copy, AComparison);
        return copy;
    }

    // --- JSON forms: an array of item arrays in list order ---
    virtual void ToJA(TJson& AJA) const {
        if (AJA.is_null()) AJA = TJson::array();
        if (!AJA.is_array()) return;
        std::lock_guard<std::recursive_mutex> g(FLock);
        for (const auto& item : FList) AJA.push_back(ItemToJA(item->FData));
    }
    // Appends until AJA holds AMaxCount elements (counting those it held before); 0 means all.
    virtual void ToJA(TJson& AJA, int AMaxCount) const {
        if (AJA.is_null()) AJA = TJson::array();
        if (!AJA.is_array()) return;
        for (const auto& item : Snapshot()) {
            AJA.push_back(ItemToJA(item->FData));
            if (AMaxCount > 0 && AJA.size() >= static_cast<size_t>(AMaxCount)) break;
        }
    }
    virtual TJson ToJA() const {
        TJson ja = TJson::array();
        ToJA(ja);
        return ja;
    }
    virtual std::string ToJson(bool ACompact) const {
        return ACompact ? JsonToText(ToJA()) : JsonToPrettyText(ToJA());
    }

    // --- refresh protocol and load message: a store that is refreshed or loaded overrides them ---
    virtual void BeginUpadate() { throw EAbstractError(); }
    virtual void EndUpdate() { throw EAbstractError(); }
    virtual void SendMsgItemsLoaded() { throw EAbstractError(); }

    // --- cache file ---
    // Reads the cache file as a whole refresh; every failure is silent and keeps the content.
    virtual void Load() {
        std::lock_guard<std::recursive_mutex> g(FLock);
        try {
            TJson ja;
            if (custom_items::LoadArrayFile(FFileName, ja)) FromJA(ReadableElements(ja));
        } catch (...) {
            // a broken cache is no reason to stop: the server sends the list again
        }
    }

    // The elements of a cache file that read as records: one that does not is logged and costs only
    // itself, where a refresh from the server would end at it.
    TJson ReadableElements(const TJson& AJA) const {
        TJson kept = TJson::array();
        for (const auto& element : AJA) {
            try {
                if (!element.is_array())
                    throw EJsonConversion(std::string("JSON: cannot read ") + element.type_name() +
                                          " as an array");
                ItemFromJA(element);
                kept.push_back(element);
            } catch (const std::exception& e) {
                custom_items::LogStoreException(ClassName(), "Load",
                                                e.what() + std::string("|") + JsonExcerpt(element));
            }
        }
        return kept;
    }

    // Writes the cache file (the previous one becomes the ".backup"). A file that could not be written
    // leaves the store marked changed so that a later CheckSave tries again.
    virtual void Save(bool ACompact) {
        std::lock_guard<std::recursive_mutex> g(FLock);
        TJson ja;
        try {
            ja = ToJA();
        } catch (const std::exception& e) {
            custom_items::LogSaveException(ClassName(), e.what());
            FIsChanged = false;
            return;
        } catch (...) {
            custom_items::LogSaveException(ClassName(), "unknown exception");
            FIsChanged = false;
            return;
        }
        if (custom_items::SaveArrayFile(FFileName, ja, ACompact, ClassName())) FIsChanged = false;
    }

    virtual void CheckSave(bool AForce) {
        std::lock_guard<std::recursive_mutex> g(FLock);
        if (AForce || FIsChanged) Save(true);
    }

  protected:
    // The change event of the element list.
    virtual void ListNotify(const TItemPtr& AItem, TListNotification AAction) {
        switch (AAction) {
            case TListNotification::Added:
                FDic[ItemKey(AItem)] = AItem;
                ItemNotify(icAdd, AItem);
                if (FMaxItemCount > 0 && FList.size() > static_cast<size_t>(FMaxItemCount)) {
                    const TItemPtr head = FList.front();
                    FList.erase(FList.begin());
                    ListNotify(head, TListNotification::Removed);
                }
                break;
            case TListNotification::Extracted:
            case TListNotification::Removed: {
                const auto it = FDic.find(ItemKey(AItem));
                if (it != FDic.end() && it->second == AItem) FDic.erase(it);
                AItem->FRemoved = true;
                ItemNotify(icRemove, AItem);
                break;
            }
        }
    }

    // The one path by which element changes are reported.
    virtual void ItemNotify(TItemChangeType AChangeType, const TItemPtr& AItem) {
        FIsChanged = true;
        if (FDisableEvent) return;
        if (AItem) AItem->FInternalTimeStamp = Now();
        if (FNotifyProc) FNotifyProc(AChangeType, AItem);
    }

    virtual void SendMsgItemChange(TItemChangeType, const TItemPtr&) { throw EAbstractError(); }

    std::vector<TItemPtr> Snapshot() const {
        std::lock_guard<std::recursive_mutex> g(FLock);
        return FList;
    }

    // Orders the store's own list (what walks, the cache file and the limit go by) with ASortProc.
    void SortList(const TSortProc& ASortProc) {
        std::lock_guard<std::recursive_mutex> g(FLock);
        SortItems(FList, ASortProc);
    }

  private:
    // Takes every element out of the list at once, then reports each removal in list order. Index
    // entries of the removed elements go even when a report fails; elements that a report adds stay.
    void RemoveAll() {
        std::vector<TItemPtr> old;
        old.swap(FList);
        for (auto& item : old) item->FRemoved = true;
        try {
            for (const auto& item : old) ListNotify(item, TListNotification::Removed);
        } catch (...) {
            DropRemovedKeys();
            throw;
        }
        DropRemovedKeys();
    }

    void DropRemovedKeys() {
        std::erase_if(FDic, [](const auto& AEntry) { return AEntry.second->IsRemoved(); });
    }

    static void WalkEx(const std::vector<TItemPtr>& ACopy, const TIterEx& AIter) {
        int index = 0;
        for (const auto& item : ACopy) {
            if (item->IsRemoved()) continue;
            bool stop = false;
            try {
                AIter(item, index, stop);
                if (stop) break;
                ++index;
            } catch (...) {
                // the next element gets the same index
            }
        }
    }

    static void SortItems(std::vector<TItemPtr>& AItems, const TSortProc& ASortProc) {
        if (!ASortProc) return;
        // A merge sort stays inside the array even for an inconsistent comparison.
        std::stable_sort(AItems.begin(), AItems.end(),
                         [&ASortProc](const TItemPtr& a, const TItemPtr& b) { return ASortProc(a, b) < 0; });
    }

    mutable std::recursive_mutex FLock;
    std::unordered_map<std::string, TItemPtr> FDic;
    std::vector<TItemPtr> FList;
    TCustomItemKey<T> FKeyFunc;
    TCustomItemToJA<T> FToJAProc;
    TCustomItemFromJA<T> FFromJAFunc;
    TCustomItemNotify<T> FNotifyProc;
    TCustomItemIsSame<T> FIsSameFunc;
    std::string FFileName;
    const int FDataId;
    std::atomic<bool> FDisableEvent{false};
    std::atomic<bool> FIsChanged{false};
    const std::string FDataName;
    const int FMaxItemCount;
    std::atomic<bool> FIsFirstTime{true};
    std::atomic<bool> FIsDestroying{false};
    std::atomic<bool> FIsBatch{false};
    std::atomic<bool> FIsLoaded{false};
    std::atomic<bool> FIsLoading{false};
};

// --- messages of the announcing store, sent on the default message manager with the store as sender ---

class TMsgCustomItemChange : public TMessageBase {
  public:
    int DataId = 0;
    std::string ItemId;
    TItemChangeType ChangeType = icAdd;

    TMsgCustomItemChange() = default;
    // A copy holds its own item array (the element may change after the delivery) and shares the element.
    TMsgCustomItemChange(const TMsgCustomItemChange& AOther)
        : TMessageBase(),
          DataId(AOther.DataId),
          ItemId(AOther.ItemId),
          ChangeType(AOther.ChangeType),
          FItemJA(AOther.ItemJA()),
          FHasItemJA(true),
          FItemType(AOther.FItemType),
          FSharedItem(AOther.FShareItem ? AOther.FShareItem(AOther.FItem) : AOther.FSharedItem) {}
    TMsgCustomItemChange& operator=(const TMsgCustomItemChange& AOther) {
        if (this != &AOther) *this = TMsgCustomItemChange(AOther);
        return *this;
    }
    TMsgCustomItemChange(TMsgCustomItemChange&&) = default;
    TMsgCustomItemChange& operator=(TMsgCustomItemChange&&) = default;

    // The element's item array, written on the first call (most receivers never read it); valid while
    // the message is delivered (copy it to keep it).
    const TJson& ItemJA() const {
        if (!FHasItemJA) {
            FItemJA = FMakeItemJA ? FMakeItemJA(FStore, FItem) : TJson::array();
            FHasItemJA = true;
        }
        return FItemJA;
    }
    void SetItemJA(TJson AItemJA) {
        FItemJA = std::move(AItemJA);
        FHasItemJA = true;
    }

    // The element itself, shared, when the store's records are of type T; null otherwise. Valid past the
    // delivery: a receiver keeps the element, not its item array.
    template <class T>
    std::shared_ptr<TCustomItem<T>> Item() const {
        if (FItemType != &typeid(T)) return nullptr;
        if (FItem) return *static_cast<const std::shared_ptr<TCustomItem<T>>*>(FItem);
        return std::static_pointer_cast<TCustomItem<T>>(FSharedItem);
    }

    // The store's side: the element (borrowed for the delivery) and its store, whose item array is
    // written only when a receiver asks for it.
    template <class T>
    void SetItem(const TCustomItems<T>& AStore, const std::shared_ptr<TCustomItem<T>>& AItem) {
        FStore = &AStore;
        FItem = &AItem;
        FItemType = &typeid(T);
        FMakeItemJA = [](const void* AStorePtr, const void* AItemPtr) {
            const auto& item = *static_cast<const std::shared_ptr<TCustomItem<T>>*>(AItemPtr);
            return static_cast<const TCustomItems<T>*>(AStorePtr)->ItemToJA(item->Data());
        };
        FShareItem = [](const void* AItemPtr) -> std::shared_ptr<void> {
            return *static_cast<const std::shared_ptr<TCustomItem<T>>*>(AItemPtr);
        };
        FHasItemJA = false;
    }

  private:
    mutable TJson FItemJA;
    mutable bool FHasItemJA = false;
    const void* FStore = nullptr;
    const void* FItem = nullptr;  // a std::shared_ptr<TCustomItem<T>> of the sender, during delivery
    const std::type_info* FItemType = nullptr;
    std::shared_ptr<void> FSharedItem;  // a copy's own share of the element
    TJson (*FMakeItemJA)(const void* AStore, const void* AItem) = nullptr;
    std::shared_ptr<void> (*FShareItem)(const void* AItem) = nullptr;
};

// Receives the element changes of one data id only, in the order the store reports them. A screen that
// shows one list subscribes here instead of filtering every list's changes.
inline TMessageSubscription SubscribeItemChange(
    int ADataId, TMessageManager::THandler<TMsgCustomItemChange> AHandler,
    TMessageManager& AManager = TMessageManager::DefaultManager()) {
    return Subscribe<TMsgCustomItemChange>(ADataId, std::move(AHandler), AManager);
}

class TMsgCustomItemsLoaded : public TMessage<int> {
  public:
    using TMessage<int>::TMessage;
};

class TMsgCustomItemsBeginUpdate : public TMessage<int> {
  public:
    using TMessage<int>::TMessage;
};

class TMsgCustomItemsEndUpdate : public TMessage<int> {
  public:
    using TMessage<int>::TMessage;
};

// Sends a list's load or update bracket (a message whose value is the list's data id) to the receivers of
// every list, then to those of that data id alone, as the element changes go.
template <class M>
void SendListSignal(const void* ASender, const M& AMessage,
                    TMessageManager& AManager = TMessageManager::DefaultManager()) {
    AManager.SendMessage<M>(ASender, AMessage, AMessage.Value());
}

// The store that announces its refreshes, loads and element changes by data id.
template <class T>
class TCustomItemsWithMsg : public TCustomItems<T> {
    using Base = TCustomItems<T>;

  public:
    using typename Base::TItemPtr;

    TCustomItemsWithMsg(int ADataId, std::string ADataName, TCustomItemKey<T> AKeyFunc = {},
                        TCustomItemToJA<T> AItemToJA = {}, TCustomItemFromJA<T> AItemFromJA = {},
                        TCustomItemNotify<T> AItemNotifyProc = {}, TCustomItemIsSame<T> AItemIsSameFunc = {},
                        int AMaxItemCount = 0)
        : Base(
              ADataId, std::move(ADataName), std::move(AKeyFunc), std::move(AItemToJA),
              std::move(AItemFromJA),
              [this](TItemChangeType AChangeType, const TItemPtr& AItem) { Announce(AChangeType, AItem); },
              std::move(AItemIsSameFunc), AMaxItemCount),
          FRealItemNotifyProc(std::move(AItemNotifyProc)) {
        // Created before the store, the message manager outlives it: the removals reported at the end of
        // a process-wide store still have somewhere to go.
        TMessageManager::DefaultManager();
    }

    ~TCustomItemsWithMsg() override { this->ClearOnDestroy(); }

    std::string ClassName() const override { return "TCustomItemsWithMsg"; }

    // Marks every element unseen after announcing the start of a refresh.
    void BeginUpadate() override {
        SendMsgBeginUpadate();
        this->Iterate([](const TItemPtr& AItem, bool&) { AItem->UpdateInternalTimeStamp(0); });
    }

    // Removes every element not fed since BeginUpadate, then announces the end of the refresh.
    void EndUpdate() override {
        this->Iterate([this](const TItemPtr& AItem, bool&) {
            if (AItem->InternalTimeStamp() == 0) this->Remove(AItem);
        });
        SendMsgEndUpdate();
    }

    void SendMsgItemsLoaded() override { Send(TMsgCustomItemsLoaded(this->DataId())); }
    void SendMsgBeginUpadate() { Send(TMsgCustomItemsBeginUpdate(this->DataId())); }
    void SendMsgEndUpdate() { Send(TMsgCustomItemsEndUpdate(this->DataId())); }

    // Loads the cache file without change reports.
    void Load() override { LoadEx(true); }

    void LoadEx(bool ADisableEvent) {
        this->SetDisableEvent(ADisableEvent);
        Base::Load();
        this->SetDisableEvent(false);
        SendMsgItemsLoaded();
    }

  protected:
    void SendMsgItemChange(TItemChangeType AChangeType, const TItemPtr& AItem) override {
        TMsgCustomItemChange msg;
        msg.DataId = this->DataId();
        msg.ChangeType = AChangeType;
        if (AItem) {
            msg.ItemId = this->ItemKey(AItem);
            msg.SetItem<T>(*this, AItem);
        }
        // To the receivers of every data id, then to those of this one.
        TMessageManager::DefaultManager().SendMessage(static_cast<const TCustomItems<T>*>(this), msg,
                                                      this->DataId());
    }

  private:
    void Announce(TItemChangeType AChangeType, const TItemPtr& AItem) {
        if (this->DisableEvent()) return;
        if (AItem) AItem->UpdateInternalTimeStamp(Now());
        SendMsgItemChange(AChangeType, AItem);
        if (FRealItemNotifyProc) FRealItemNotifyProc(AChangeType, AItem);
    }

    template <class M>
    void Send(const M& AMessage) {
        SendListSignal<M>(static_cast<const TCustomItems<T>*>(this), AMessage);
    }

    TCustomItemNotify<T> FRealItemNotifyProc;
};

}  // namespace varnok
