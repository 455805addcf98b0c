#pragma once
// The common part of the Kyobo layer's account lists: items in the order they came, a dictionary by
// key beside them, and the merge that brings a freshly read list into a lasting one. An item's key
// is its Key(); an item with an empty key is listed but never found by key. The list holds its items
// as shared pointers: an item that leaves it lives on only while someone else still holds it.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnok::kyobo {

template <class T, class L>
class TKeyedList {
  public:
    using TItemPtr = std::shared_ptr<T>;

    explicit TKeyedList(bool AIsMaster = false, bool AFreeItem = false)
        : IsMaster(AIsMaster), FreeItem(AFreeItem) {}
    ~TKeyedList() { Clear(); }
    TKeyedList(const TKeyedList&) = delete;
    TKeyedList& operator=(const TKeyedList&) = delete;

    // A new item made for this list; it is not added.
    TItemPtr New() { return std::make_shared<T>(static_cast<L*>(this)); }

    // Appends unless AItem is null or its key is present.
    void Add(TItemPtr AItem) {
        if (!AItem) return;
        const std::string key = AItem->Key();
        if (!key.empty() && FDic.contains(key)) return;
        if (!key.empty()) FDic[key] = AItem;
        FList.push_back(std::move(AItem));
    }

    // Takes AItem out; the index it had, -1 when absent.
    int Remove(const T* AItem) {
        for (size_t i = 0; i < FList.size(); ++i) {
            if (FList[i].get() != AItem) continue;
            Forget(*FList[i]);
            FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<int>(i);
        }
        return -1;
    }

    void Clear() {
        FDic.clear();
        for (const TItemPtr& item : FList) {
            if (IsOwnerOf(*item)) item->Owner = nullptr;
        }
        FList.clear();
    }

    bool Exists(const std::string& AKey) const { return FDic.contains(AKey); }
    TItemPtr Find(const std::string& AKey) const {
        const auto it = FDic.find(AKey);
        return it == FDic.end() ? nullptr : it->second;
    }
    // The item at AIndex, null when out of range.
    TItemPtr GetItems(int AIndex) const {
        if (AIndex < 0 || static_cast<size_t>(AIndex) >= FList.size()) return nullptr;
        return FList[static_cast<size_t>(AIndex)];
    }
    TItemPtr operator[](int AIndex) const { return GetItems(AIndex); }
    int Count() const { return static_cast<int>(FList.size()); }
    const std::vector<TItemPtr>& List() const { return FList; }

    // Gives AStockName to this stock's items that have no name.
    void CheckStockName(const std::string& AStockCode, const std::string& AStockName) {
        for (const TItemPtr& item : FList) {
            if (item->StockCode == AStockCode && item->StockName.empty()) item->StockName = AStockName;
        }
    }

    bool IsMaster;
    bool FreeItem;  // kept for the callers that read it; the shared pointers decide when an item ends

  protected:
    // Makes this list hold what ANew holds: the items whose key ANew lacks leave (from the last to the
    // first); then, walking ANew forward or backward, an item whose key is here takes the new content
    // and keeps its object, any other joins at the end as a copy made for this list.
    void Merge(const TKeyedList& ANew, bool AWalkNewBackward) {
        for (size_t i = FList.size(); i-- > 0;) {
            if (!ANew.Exists(FList[i]->Key())) Remove(FList[i].get());
        }
        const std::vector<TItemPtr> incoming = ANew.FList;  // ANew may be this list
        auto take = [&](const TItemPtr& AItem) {
            if (TItemPtr own = Find(AItem->Key())) {
                own->Assign(AItem.get());
            } else {
                TItemPtr copy = New();
                copy->Assign(AItem.get());
                Add(std::move(copy));
            }
        };
        if (AWalkNewBackward) {
            for (size_t i = incoming.size(); i-- > 0;) take(incoming[i]);
        } else {
            for (const TItemPtr& item : incoming) take(item);
        }
    }

  private:
    // Compared by address, so that it holds in the destructor too.
    bool IsOwnerOf(const T& AItem) const {
        return static_cast<const void*>(AItem.Owner) == static_cast<const void*>(this);
    }
    // An item leaving the list: its key entry goes (under whatever key it was entered, should its
    // fields have changed since) and it forgets its owner.
    void Forget(T& AItem) {
        std::erase_if(FDic, [&](const auto& AEntry) { return AEntry.second.get() == &AItem; });
        if (IsOwnerOf(AItem)) AItem.Owner = nullptr;
    }

    std::vector<TItemPtr> FList;
    std::unordered_map<std::string, TItemPtr> FDic;
};

}  // namespace varnok::kyobo
