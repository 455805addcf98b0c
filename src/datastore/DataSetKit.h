#pragma once
// How the numbered data sets sit on the item store: the five list functions built from a record's own
// Key, ToJA, FromJA and IsSame; the rejection of item arrays a record cannot take; and the stores that
// announce their changes with message classes of their own instead of the data-id messages.
//
// A record used here provides
//   bool FromJA(const TJson& AJA)        reads from the cleared record; false when the array is too short
//   void ToJA(TJson& AJA) const          appends the item array
//   std::string Key() const              the key in the store
//   bool IsSame(const R& AOther) const   whether an update counts as a change

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "foundation/CustomItems.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"
#include "foundation/RecordFunctions.h"

namespace varnok {

// An item array that a data set does not take: too short for its record, or giving a record without a
// key. It has been logged where it was raised; the single change that carried it is dropped, and a
// whole list skips it and goes on.
class EItemArrayRejected : public EJsonConversion {
  public:
    using EJsonConversion::EJsonConversion;
};

namespace dataset {

// MaxItemCount of a data set without a limit.
inline constexpr int kNoLimit = -1;

// Logs "<AClassName>.ItemFromJA|Exception=<AReason>: <array text>" and raises EItemArrayRejected.
[[noreturn]] void Reject(const std::string& AClassName, const TJson& AJA, const std::string& AReason);

// The record of an item array, or EItemArrayRejected for an array the record does not take.
template <class T>
T ReadRecord(const std::string& AClassName, const TJson& AJA) {
    T data{};
    if (!data.FromJA(AJA)) Reject(AClassName, AJA, "item array too short");
    if (data.Key().empty()) Reject(AClassName, AJA, "record without key");
    return data;
}

// The elements of a whole list without those that ARead rejects (ARead logs them). An element whose
// reading fails otherwise is kept, so that the refresh stops at it as it would have. Nothing when no
// element was rejected: the list can be applied as it is.
std::optional<TJson> WithoutRejected(const TJson& AJA, const std::function<void(const TJson&)>& ARead);

template <class T>
TCustomItemFromJA<T> RecordFromJA(std::string AClassName) {
    return [name = std::move(AClassName)](const TJson& AJA) { return ReadRecord<T>(name, AJA); };
}

// Holds a store's lock for a scope.
template <class S>
class TStoreLock {
  public:
    explicit TStoreLock(const S& AStore) : FStore(AStore) { FStore.Lock(); }
    ~TStoreLock() { FStore.Unlock(); }
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;

  private:
    const S& FStore;
};

}  // namespace dataset

// A numbered data set over a record of the form above: the announcing store by default, or
// TCustomItems<T> itself for a set that announces with messages of its own.
template <class T, class TBase = TCustomItemsWithMsg<T>>
class TDataSet : public TBase {
  public:
    using typename TBase::TItemPtr;

    TDataSet(int ADataId, std::string ADataName, std::string AClassName,
             TCustomItemNotify<T> ANotifyProc = {}, int AMaxItemCount = dataset::kNoLimit)
        : TBase(ADataId, std::move(ADataName), record_functions::Key<T>(), record_functions::ToJA<T>(),
                dataset::RecordFromJA<T>(AClassName), std::move(ANotifyProc), record_functions::IsSame<T>(),
                AMaxItemCount),
          FClassName(std::move(AClassName)) {}

    ~TDataSet() override { this->ClearOnDestroy(); }

    std::string ClassName() const override { return FClassName; }

    // A whole list; the item arrays the record does not take are logged and left out.
    void FromJA(const TJson& AJA) override {
        const std::optional<TJson> accepted = dataset::WithoutRejected(
            AJA, [this](const TJson& AElement) { (void)this->ItemFromJA(AElement); });
        TBase::FromJA(accepted ? *accepted : AJA);
    }

    // A pushed change. A removal goes by the item id alone, so an item array the record does not take
    // does not keep the element in the store.
    void ProcessItemChange(TItemChangeType AChangeType, const TJson& AJA, const std::string& AItemId) {
        if (AChangeType == icRemove)
            this->Remove(AItemId);
        else
            TBase::ProcessItemChange(AChangeType, AJA, AItemId);
    }

  private:
    std::string FClassName;
};

// The change message of a set with messages of its own. Item is the store's element: shared, so that a
// receiver that keeps it reads a valid record also after the removal it announces.
template <class T>
class TMsgOwnItemChange : public TMessageBase {
  public:
    std::string StockCode;
    TItemChangeType ChangeType = icAdd;
    std::shared_ptr<TCustomItem<T>> Item;
};

// A set keyed by stock code (the record's FStockCode) that announces its changes, refreshes and loads
// with message classes of its own, sent on the default message manager with the set as sender. Begin
// and end of a refresh only announce: the store's whole-list refresh marks and sweeps by itself.
template <class T, class TMsgChange, class TMsgLoaded, class TMsgBegin, class TMsgEnd>
class TOwnMsgDataSet : public TDataSet<T, TCustomItems<T>> {
    using Base = TDataSet<T, TCustomItems<T>>;

  public:
    using typename Base::TItemPtr;

    // AAnnounceUpdates false: only additions and removals are announced.
    TOwnMsgDataSet(int ADataId, std::string ADataName, std::string AClassName, bool AAnnounceUpdates)
        : Base(ADataId, std::move(ADataName), std::move(AClassName),
               [this](TItemChangeType AChangeType, const TItemPtr& AItem) {
                   SendMsgItemChange(AChangeType, AItem);
               }),
          FAnnounceUpdates(AAnnounceUpdates) {
        // Created before the set, the manager outlives it and takes the removals announced at its end.
        TMessageManager::DefaultManager();
    }

    ~TOwnMsgDataSet() override { this->ClearOnDestroy(); }

    void BeginUpadate() override { Send(TMsgBegin()); }
    void EndUpdate() override { Send(TMsgEnd()); }
    void SendMsgItemsLoaded() override { Send(TMsgLoaded()); }
    // The store's own load: element changes stay announced while the file is read.
    void Load() override { Base::Load(); }

  protected:
    void SendMsgItemChange(TItemChangeType AChangeType, const TItemPtr& AItem) override {
        if (AChangeType == icUpdate && !FAnnounceUpdates) return;
        TMsgChange msg;
        if (AItem) msg.StockCode = AItem->Data().FStockCode;
        msg.ChangeType = AChangeType;
        msg.Item = AItem;
        Send(msg);
    }

  private:
    template <class M>
    void Send(const M& AMessage) {
        TMessageManager::DefaultManager().SendMessage<M>(static_cast<const TCustomItems<T>*>(this), AMessage);
    }

    const bool FAnnounceUpdates;
};

}  // namespace varnok
