#pragma once
// How the server-fed lists hand their records to the item store: the five functions built from a
// record's own Key, ToJA, FromJA and IsSame, and a reordering of a store's elements.

#include <functional>
#include <string>

#include "foundation/CustomItems.h"
#include "foundation/RecordFunctions.h"
#include "itemlists/ItemArrays.h"

namespace varnok {

// "No limit" for the item store.
inline constexpr int kNoItemLimit = -1;

namespace itemlists {

// Reads with the record's FromJA; an array the record does not take is logged under the list's
// class name and raises EShortItemArray, so that the change is dropped whole.
template <class T>
TCustomItemFromJA<T> RecordFromJA(std::string AClassName) {
    return [name = std::move(AClassName)](const TJson& AJA) { return itemarrays::ReadItem<T>(name, AJA); };
}

}  // namespace itemlists

// The announcing store over a record that carries its own Key, ToJA, FromJA and IsSame: every list
// class of the server-fed family derives from it, and it adds nothing to the store but the five
// functions and the class name of the log lines.
template <class T>
class TRecordItems : public TCustomItemsWithMsg<T> {
  public:
    TRecordItems(int ADataId, std::string ADataName, std::string AClassName, int AMaxItemCount = kNoItemLimit,
                 TCustomItemNotify<T> AItemNotifyProc = {})
        : TCustomItemsWithMsg<T>(ADataId, std::move(ADataName), record_functions::Key<T>(),
                                 record_functions::ToJA<T>(), itemlists::RecordFromJA<T>(AClassName),
                                 std::move(AItemNotifyProc), record_functions::IsSame<T>(), AMaxItemCount),
          FClassName(std::move(AClassName)) {}

    std::string ClassName() const override { return FClassName; }

  private:
    std::string FClassName;
};

namespace itemlists {

// Puts a store's elements in the order of ASortProc (stable), under its lock and without a single
// report: the elements themselves, their records and time stamps stay as they are.
template <class T>
void SortStoreItems(TCustomItems<T>& AStore, const typename TCustomItems<T>::TSortProc& ASortProc) {
    AStore.Lock();
    const bool disabled = AStore.DisableEvent();
    const bool loaded = AStore.IsLoaded();
    const bool firstTime = AStore.IsFirstTime();
    const bool changed = AStore.IsChanged();
    try {
        const auto items = AStore.ToArray(ASortProc);
        AStore.SetDisableEvent(true);
        AStore.Clear(true);
        for (const auto& item : items) AStore.Add(item);
    } catch (...) {
        AStore.SetDisableEvent(disabled);
        AStore.Unlock();
        throw;
    }
    AStore.SetDisableEvent(disabled);
    AStore.SetIsLoaded(loaded);
    AStore.SetIsFirstTime(firstTime);
    AStore.SetIsChanged(changed);
    AStore.Unlock();
}

}  // namespace itemlists
}  // namespace varnok
