#pragma once
// Keyed lists of the broker layer: items in order of insertion and by a text key at once, with change
// callbacks. THashedListEx<T> is the list; TOpenApiHashedList<T> also posts every change on the broker
// hub as TOpenApiEvent<std::shared_ptr<T>>, so that screens follow the data without polling.
//
// Items are shared: the list holds one reference, and whoever else holds one (an event receiver, a
// grid row, a walk) keeps the item alive after the list has let it go. Each entry keeps the key it was
// added under, so the index by key always matches the list even when a caller changes key fields of a
// held item. The lists are used on the main thread; Lock/Unlock are offered to callers that share one
// with another thread, and no operation takes the lock itself.

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/JsonRW.h"
#include "foundation/JsonUtil.h"
#include "foundation/MyDebug.h"
#include "foundation/OpenApiEvents.h"

namespace varnok {

// What happened to an item in the list, as the raw notification reports it. Its own name, as the
// foundation's element lists have a notification type of their own and a screen may include both.
enum class THashedListNotification : uint8_t { lnAdded, lnRemoved };

template <class T>
class THashedListEx {
  public:
    using TItemPtr = std::shared_ptr<T>;
    using TItemEvent = std::function<void(const TItemPtr& AItem, const std::string& AKey)>;
    using TSenderEvent = std::function<void(const void* ASender)>;
    using TNotifyEvent =
        std::function<void(const void* ASender, const TItemPtr& AItem, THashedListNotification AAction)>;
    // A walk's callback; setting AStop ends the walk after this call.
    using TIter =
        std::function<void(THashedListEx& AList, const TItemPtr& AItem, int AIndex, int ACount, bool& AStop)>;
    using TFindIter = std::function<void(const std::string& AKey, const TItemPtr& AItem)>;
    // Strict "less than" of two items.
    using TComparer = std::function<bool(const TItemPtr& A, const TItemPtr& B)>;

    THashedListEx() = default;
    THashedListEx(const THashedListEx&) = delete;
    THashedListEx& operator=(const THashedListEx&) = delete;
    // Lets the items go without announcing them; a list that announces its removals at destruction
    // calls ClearOnDestroy() in its own destructor, while its overrides still exist.
    virtual ~THashedListEx() {
        FIsDestroying = true;
        FList.clear();
        FDic.clear();
    }

    // The key of an item.
    virtual std::string Key(const T& AItem) const = 0;
    std::string KeyOf(const TItemPtr& AItem) const { return AItem ? Key(*AItem) : std::string(); }

    // Appends the item and gives its index. When an item of that key is already held, nothing changes
    // and the index of the held one comes back: the caller keeps its item. -1 for no item.
    int Add(TItemPtr AItem) {
        if (!AItem) return -1;
        std::string key = Key(*AItem);
        if (const auto it = FDic.find(key); it != FDic.end()) return IndexOf(it->second);
        const int index = static_cast<int>(FList.size());
        FList.push_back(TEntry{key, AItem});
        FDic.emplace(key, AItem);
        Notify(AItem, key, THashedListNotification::lnAdded);
        return index;
    }

    // Puts AItem in the place of the held item of its key, where it stands in the list; announced as the
    // held one's leaving and AItem's entering. Without a held item of the key, an Add.
    int Replace(const TItemPtr& AItem) {
        if (!AItem) return -1;
        const std::string key = Key(*AItem);
        const auto it = FDic.find(key);
        if (it == FDic.end()) return Add(AItem);
        const TItemPtr held = it->second;
        const int index = IndexOf(held);
        if (held == AItem) return index;
        it->second = AItem;
        if (index >= 0) FList[static_cast<size_t>(index)].Item = AItem;
        Notify(held, key, THashedListNotification::lnRemoved);
        Notify(AItem, key, THashedListNotification::lnAdded);
        return index;
    }

    // Announces a change the caller made to a held item in place; the list itself does not change.
    void Updated(const TItemPtr& AItem) {
        if (AItem) DoUpdatedItem(AItem, Key(*AItem));
    }

    // Removes the item; gives its former index, -1 when it was not held.
    int Remove(const TItemPtr& AItem) {
        const int index = IndexOf(AItem);
        if (index >= 0) RemoveAt(index);
        return index;
    }
    int Remove(const std::string& AKey) { return Remove(Find(AKey)); }
    void Delete(int AIndex) {
        if (AIndex >= 0 && AIndex < Count()) RemoveAt(AIndex);
    }

    // Removes every item, each announced as a removal in list order; the list is already empty while
    // the announcements run.
    void Clear() {
        std::vector<TEntry> entries;
        entries.swap(FList);
        for (const TEntry& e : entries) {
            if (const auto it = FDic.find(e.Key); it != FDic.end() && it->second == e.Item) FDic.erase(it);
            Notify(e.Item, e.Key, THashedListNotification::lnRemoved);
        }
    }

    bool Exists(const TItemPtr& AItem) const { return AItem && Exists(Key(*AItem)); }
    bool Exists(const std::string& AKey) const { return FDic.count(AKey) > 0; }

    // The item of the key; nullptr when absent.
    TItemPtr Find(const std::string& AKey) const {
        const auto it = FDic.find(AKey);
        return it == FDic.end() ? nullptr : it->second;
    }
    // Calls AIter with the key and the item found (nullptr when absent); nothing without AIter.
    TItemPtr Find(const std::string& AKey, const TFindIter& AIter) const {
        if (!AIter) return nullptr;
        TItemPtr item = Find(AKey);
        AIter(AKey, item);
        return item;
    }
    bool Find(const std::string& AKey, TItemPtr& AValue) const {
        AValue = Find(AKey);
        return AValue != nullptr;
    }

    // The item at the index; nullptr outside the list.
    TItemPtr GetItems(int AIndex) const {
        return AIndex >= 0 && AIndex < Count() ? FList[static_cast<size_t>(AIndex)].Item : nullptr;
    }
    int Count() const { return static_cast<int>(FList.size()); }
    // The items in list order (a copy).
    std::vector<TItemPtr> List() const {
        std::vector<TItemPtr> items;
        items.reserve(FList.size());
        for (const TEntry& e : FList) items.push_back(e.Item);
        return items;
    }
    const std::unordered_map<std::string, TItemPtr>& Dic() const { return FDic; }

    // Walks a snapshot of the items, first to last (or last to first). The callback may add or remove
    // items; an item removed during the walk is not handed to a later call.
    void Iterate(const TIter& AIter, bool AIsDescendingOrder = false) {
        if (AIter) Walk(FList, AIter, AIsDescendingOrder);
    }
    // The same over a snapshot sorted with AComparer (order of equal items unspecified).
    void IterateSorted(const TComparer& AComparer, const TIter& AIter, bool AIsDescendingOrder = false) {
        if (!AIter) return;
        std::vector<TEntry> snapshot = FList;
        if (AComparer)
            std::sort(snapshot.begin(), snapshot.end(),
                      [&AComparer](const TEntry& A, const TEntry& B) { return AComparer(A.Item, B.Item); });
        Walk(std::move(snapshot), AIter, AIsDescendingOrder);
    }

    // Announce the start and end of a refresh; they neither count nor hold anything back.
    void BeginUpdate() { DoBeginUpdate(); }
    void EndUpdate() { DoEndUpdate(); }

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

    // The items as a JSON array of their fields (for logs). With AJB, AJB receives the array.
    // Needs to_json(TJson&, const T&).
    std::string ToJson(TJson* AJB = nullptr) const {
        TJson items = TJson::array();
        for (const TEntry& e : FList) items.push_back(TJson(*e.Item));
        if (!AJB) return JsonToText(items);
        *AJB = std::move(items);
        return JsonToText(*AJB);
    }
    // Adds the items of a JSON array of their fields. Text that is no JSON raises EJsonParseError
    // ("Error parsing JSON string"); JSON that is no array of objects raises EJsonConversion.
    // Needs from_json(const TJson&, T&).
    void FromJson(const std::string& AJsonText) {
        const TJson parsed = TryParseJson(AJsonText);
        if (parsed.is_discarded()) throw EJsonParseError();
        if (!parsed.is_array()) throw EJsonConversion("JSON text holds no array of items");
        for (const TJson& j : parsed) {
            auto item = std::make_shared<T>();
            j.get_to(*item);
            Add(std::move(item));
        }
    }
    void FromJson(const TJson* AJB) {
        if (AJB) FromJson(JsonToText(*AJB));
    }

    bool DisableEvent() const { return FDisableEvent; }
    // While set, adding and removing call neither the callbacks nor post events.
    void SetDisableEvent(bool AValue) { FDisableEvent = AValue; }
    bool IsDestroying() const { return FIsDestroying; }

    void SetOnAddItem(TItemEvent AValue) { FOnAddItem = std::move(AValue); }
    void SetOnDeleteItem(TItemEvent AValue) { FOnDeleteItem = std::move(AValue); }
    void SetOnUpdatedItem(TItemEvent AValue) { FOnUpdatedItem = std::move(AValue); }
    void SetOnBeginUdate(TSenderEvent AValue) { FOnBeginUdate = std::move(AValue); }
    void SetOnEndUpdate(TSenderEvent AValue) { FOnEndUpdate = std::move(AValue); }
    void SetOnNotify(TNotifyEvent AValue) { FOnNotify = std::move(AValue); }

  protected:
    struct TEntry {
        std::string Key;
        TItemPtr Item;
    };

    // Called after an item entered or left the list, or was announced as changed.
    virtual void DoAddItem(const TItemPtr& AItem, const std::string& AKey) {
        if (FOnAddItem) FOnAddItem(AItem, AKey);
    }
    virtual void DoDeleteItem(const TItemPtr& AItem, const std::string& AKey) {
        if (FOnDeleteItem) FOnDeleteItem(AItem, AKey);
    }
    virtual void DoUpdatedItem(const TItemPtr& AItem, const std::string& AKey) {
        if (FOnUpdatedItem) FOnUpdatedItem(AItem, AKey);
    }
    virtual void DoBeginUpdate() {
        if (FOnBeginUdate) FOnBeginUdate(this);
    }
    virtual void DoEndUpdate() {
        if (FOnEndUpdate) FOnEndUpdate(this);
    }

    // Called for every item that enters or leaves the list, whether or not events are disabled (for
    // the indexes a derived list keeps beside the list).
    virtual void ItemEntered(const TItemPtr&) {}
    virtual void ItemLeft(const TItemPtr&) {}

    // For the destructor of a list whose overrides announce removals.
    void ClearOnDestroy() {
        FIsDestroying = true;
        Clear();
    }

  private:
    int IndexOf(const TItemPtr& AItem) const {
        for (size_t i = 0; i < FList.size(); ++i)
            if (FList[i].Item == AItem) return static_cast<int>(i);
        return -1;
    }

    void RemoveAt(int AIndex) {
        TEntry e = std::move(FList[static_cast<size_t>(AIndex)]);
        FList.erase(FList.begin() + AIndex);
        if (const auto it = FDic.find(e.Key); it != FDic.end() && it->second == e.Item) FDic.erase(it);
        Notify(e.Item, e.Key, THashedListNotification::lnRemoved);
    }

    void Notify(const TItemPtr& AItem, const std::string& AKey, THashedListNotification AAction) {
        if (AAction == THashedListNotification::lnAdded)
            ItemEntered(AItem);
        else
            ItemLeft(AItem);
        if (FOnNotify) FOnNotify(this, AItem, AAction);
        if (FDisableEvent) return;
        if (AAction == THashedListNotification::lnAdded)
            DoAddItem(AItem, AKey);
        else
            DoDeleteItem(AItem, AKey);
    }

    bool Holds(const TEntry& AEntry) const {
        const auto it = FDic.find(AEntry.Key);
        return it != FDic.end() && it->second == AEntry.Item;
    }

    void Walk(std::vector<TEntry> ASnapshot, const TIter& AIter, bool AIsDescendingOrder) {
        const int count = static_cast<int>(ASnapshot.size());
        for (int n = 0; n < count; ++n) {
            const int i = AIsDescendingOrder ? count - 1 - n : n;
            const TEntry& e = ASnapshot[static_cast<size_t>(i)];
            if (!Holds(e)) continue;  // removed by an earlier call of this walk
            bool stop = false;
            AIter(*this, e.Item, i, count, stop);
            if (stop) break;
        }
    }

    TItemEvent FOnDeleteItem;
    TItemEvent FOnAddItem;
    TSenderEvent FOnBeginUdate;
    TSenderEvent FOnEndUpdate;
    TItemEvent FOnUpdatedItem;
    bool FIsDestroying = false;
    std::vector<TEntry> FList;
    std::unordered_map<std::string, TItemPtr> FDic;
    bool FDisableEvent = false;
    std::recursive_mutex FLock;
    TNotifyEvent FOnNotify;
};

// The items of a list by their stock code (ItemCode), in the order they entered: a tick of one stock
// touches that stock's items without walking the whole list. An item is filed under the code it had
// when it entered (or when its change was last announced); look-ups give only items whose code still
// matches.
template <class T>
class TItemCodeIndex {
  public:
    using TItemPtr = std::shared_ptr<T>;
    void Add(const TItemPtr& AItem) {
        if (AItem) FDic[AItem->ItemCode].push_back(AItem);
    }
    void Remove(const TItemPtr& AItem) {
        if (!AItem) return;
        if (EraseFrom(AItem->ItemCode, AItem)) return;
        // Its code changed since it was filed: find it where it is.
        for (auto it = FDic.begin(); it != FDic.end(); ++it)
            if (EraseFrom(it->first, AItem)) return;
    }
    // Files the item again under its present code.
    void Refile(const TItemPtr& AItem) {
        if (!AItem) return;
        if (const auto it = FDic.find(AItem->ItemCode);
            it != FDic.end() && std::find(it->second.begin(), it->second.end(), AItem) != it->second.end())
            return;
        Remove(AItem);
        Add(AItem);
    }
    std::vector<TItemPtr> Of(const std::string& AItemCode) const {
        std::vector<TItemPtr> items;
        const auto it = FDic.find(AItemCode);
        if (it == FDic.end()) return items;
        items.reserve(it->second.size());
        for (const TItemPtr& item : it->second)
            if (item->ItemCode == AItemCode) items.push_back(item);
        return items;
    }
    void Clear() { FDic.clear(); }

  private:
    bool EraseFrom(const std::string& ACode, const TItemPtr& AItem) {
        const auto it = FDic.find(ACode);
        if (it == FDic.end()) return false;
        auto& bucket = it->second;
        const auto pos = std::find(bucket.begin(), bucket.end(), AItem);
        if (pos == bucket.end()) return false;
        bucket.erase(pos);
        if (bucket.empty()) FDic.erase(it);
        return true;
    }

    std::unordered_map<std::string, std::vector<TItemPtr>> FDic;
};

// A keyed list that posts its changes on the broker hub while EventEnabled: etAdd and etDelete with the
// item (alive while subscribers run), etUpdate for Updated, etBeginUpdate and etEndUpdate with no item.
template <class T>
class TOpenApiHashedList : public THashedListEx<T> {
  public:
    using typename THashedListEx<T>::TItemPtr;
    // The event class the list posts.
    using TEvent = TOpenApiEvent<TItemPtr>;

    explicit TOpenApiHashedList(bool AEventEnabled) : FEventEnabled(AEventEnabled) {}
    // Announces the removal of every item (with this class's PostEvent: the derived parts are gone).
    ~TOpenApiHashedList() override {
        RunLogged("TOpenApiHashedList.Destroy", [this] { this->ClearOnDestroy(); });
    }

    bool EventEnabled() const { return FEventEnabled; }
    void SetEventEnabled(bool AValue) { FEventEnabled = AValue; }

    // Posts etUpdate for the item when events are enabled, without calling OnUpdatedItem.
    void CheckPostUpdateEvent(const TItemPtr& AItem) {
        if (FEventEnabled) PostEvent(TOpenApiEventType::etUpdate, AItem);
    }

  protected:
    void DoAddItem(const TItemPtr& AItem, const std::string& AKey) override {
        THashedListEx<T>::DoAddItem(AItem, AKey);
        if (FEventEnabled) PostEvent(TOpenApiEventType::etAdd, AItem);
    }
    void DoDeleteItem(const TItemPtr& AItem, const std::string& AKey) override {
        THashedListEx<T>::DoDeleteItem(AItem, AKey);
        if (FEventEnabled) PostEvent(TOpenApiEventType::etDelete, AItem);
    }
    void DoUpdatedItem(const TItemPtr& AItem, const std::string& AKey) override {
        THashedListEx<T>::DoUpdatedItem(AItem, AKey);
        if (FEventEnabled) PostEvent(TOpenApiEventType::etUpdate, AItem);
    }
    void DoBeginUpdate() override {
        THashedListEx<T>::DoBeginUpdate();
        if (FEventEnabled) PostEvent(TOpenApiEventType::etBeginUpdate, nullptr);
    }
    void DoEndUpdate() override {
        THashedListEx<T>::DoEndUpdate();
        if (FEventEnabled) PostEvent(TOpenApiEventType::etEndUpdate, nullptr);
    }

    // Posts the event synchronously: every subscriber has run when it returns.
    virtual void PostEvent(TOpenApiEventType AEventType, const TItemPtr& AItem) {
        OpenApiEvents().Post(this, AEventType, AItem);
    }

  private:
    bool FEventEnabled;
};

}  // namespace varnok
