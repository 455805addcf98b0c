/*
 * Keeps one supply/demand record per stock, in a list that holds the order and a map for lookup by
 * stock code. Additions, changed values and removals end in Announce, which marks the store as
 * changed and informs the listeners, unless FDisableEvent is set. A whole set is merged into the
 * items already held, and items absent from it are dropped. Loading uses that same merge, and
 * saving writes the list back to the JSON file. The lock is recursive because locked methods call
 * one another.
 */
#include "datastore/SPItems.h"

#include <algorithm>
#include <filesystem>

#include "datastore/StockItems.h"
#include "datastore/StoreFiles.h"
#include "foundation/CustomItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"

namespace varnok {

namespace fs = std::filesystem;

namespace {

using TGuard = std::lock_guard<std::recursive_mutex>;

const char* const kClassName = "TSPItems";

void LogWithoutCode(const std::string& AOperation, const TJson& AJA) {
    LogException(std::string(kClassName) + "." + AOperation,
                 "record without stock code: " + JsonExcerpt(AJA));
}

// The record of one element of a whole set: null gives the empty record, an array is read, anything
// else raises.
TSPData SPDataOfElement(const TJson& AElement) {
    TSPData data;
    if (AElement.is_null()) return data;
    if (!AElement.is_array())
        throw EJsonConversion(std::string("JSON: cannot read ") + AElement.type_name() + " as an array");
    data.FromJA(AElement);
    return data;
}

}  // namespace

// ------------------------------------------------------------------------------------------- TSPItem

TSPItem::TSPItem() : TimeStamp(Now()) {}

// The stock link is looked up anew with each value, so it follows the record's code; an empty code
// clears it.
void TSPItem::SetData(const TSPData& AValue) {
    FData = AValue;
    FStockItem = FData.S.empty() ? nullptr : StockItems().StockItem(FData.S, false);
}

// ------------------------------------------------------------------------------------------ TSPItems

TSPItems::TSPItems() : FFileName(BaseDir() + "data/sp.json") {
    // A stock that leaves the stock list takes its supply/demand record with it. Exceptions are
    // logged here so that they do not travel back into the code that sent the message.
    FStockItemChange = Subscribe<TMsgStockItemChange>([this](const void*, const TMsgStockItemChange& AMsg) {
        if (AMsg.ChangeType != icRemove || !AMsg.StockItem) return;
        try {
            Remove(AMsg.StockItem->StockCode());
        } catch (...) {
            LogCaughtException("TSPItems.OnStockItemChange");
        }
    });
}

// The subscription ends before the containers are emptied, so stock removals no longer call into
// the store. The containers are cleared directly rather than through Drop, so no removals are
// announced.
TSPItems::~TSPItems() {
    FStockItemChange.Reset();
    TGuard g(FLock);
    FDisableEvent = true;
    FList.clear();
    FDic.clear();
}

TSPItems::TSPItemPtr TSPItems::Item(const std::string& AStockCode) const {
    TGuard g(FLock);
    const auto it = FDic.find(AStockCode);
    return it == FDic.end() ? nullptr : it->second;
}

void TSPItems::Add(const TSPItemPtr& AItem) {
    if (!AItem) return;
    if (AItem->StockCode().empty()) {
        LogWithoutCode("Add", AItem->Data().ToJA());
        return;
    }
    TGuard g(FLock);
    // The first item of a code wins: a second one is ignored without an announcement. New values
    // for a held stock go through AddOrUpdate.
    if (FDic.count(AItem->StockCode())) return;
    FList.push_back(AItem);
    FDic[AItem->StockCode()] = AItem;
    if (!FDisableEvent) Announce(icAdd, AItem);
}

// A held item is changed in place, so those who share its pointer see the new values. Returns null
// for a record without a stock code.
TSPItems::TSPItemPtr TSPItems::AddOrUpdate(const TSPData& ASPData) {
    if (ASPData.S.empty()) {
        LogWithoutCode("AddOrUpdate", ASPData.ToJA());
        return nullptr;
    }
    TSPItemPtr item = Item(ASPData.S);
    if (item) {
        // Compared before SetData overwrites the old values; an equal record causes no
        // announcement.
        const bool same = item->Data().IsSame(ASPData);
        item->SetData(ASPData);
        // Renewed even when the values are the same, because FromJA removes the items whose stamp
        // is still 0 after the merge.
        item->TimeStamp = Now();
        if (!FDisableEvent && !same) Announce(icUpdate, item);
        return item;
    }
    item = std::make_shared<TSPItem>();
    item->SetData(ASPData);
    item->TimeStamp = Now();
    Add(item);
    return item;
}

void TSPItems::Remove(const std::string& AStockCode) {
    TGuard g(FLock);
    if (const TSPItemPtr item = Item(AStockCode)) Drop(item);
}

void TSPItems::Remove(const TSPItemPtr& AItem) {
    if (!AItem) return;
    TGuard g(FLock);
    Drop(AItem);
}

// Takes the item out of both containers before announcing, so a listener that looks the stock up
// no longer finds it. An item that is not in the list is ignored.
void TSPItems::Drop(const TSPItemPtr& AItem) {
    const auto it = std::find(FList.begin(), FList.end(), AItem);
    if (it == FList.end()) return;
    const TSPItemPtr keep = AItem;  // the caller's reference may be the list's own
    FList.erase(it);
    const auto d = FDic.find(keep->StockCode());
    // The map entry goes only when it points to this very item, not to another one with the same
    // code.
    if (d != FDic.end() && d->second == keep) FDic.erase(d);
    if (!FDisableEvent) Announce(icRemove, keep);
}

void TSPItems::Clear() {
    TGuard g(FLock);
    // one at a time from the front, so that a receiver of a removal sees the store without that item
    while (!FList.empty()) Drop(TSPItemPtr(FList.front()));
}

void TSPItems::BeginUpdate() {
    TMessageManager::DefaultManager().SendMessage(this, TMsgSPItemsBeginUpdate());
}

void TSPItems::EndUpdate() {
    TMessageManager::DefaultManager().SendMessage(this, TMsgSPItemsEndUpdate());
}

// The changed mark is set here, so changes made while FDisableEvent is set do not mark the store
// by themselves. The direct callback runs before the message goes out.
void TSPItems::Announce(TItemChangeType AChangeType, const TSPItemPtr& AItem) {
    FIsChanged = true;
    if (OnItemChange) OnItemChange(AChangeType, AItem);
    TMessageManager::DefaultManager().SendMessage(this, TMsgSPItemChange(AChangeType, AItem));
}

// Walks a copy of the list with the lock released, so the callback may add or remove items, as the
// clean-up in FromJA does. Items removed meanwhile are still visited, as the copy keeps them
// alive.
void TSPItems::Iterate(const TIter& AIter) const {
    if (!AIter) return;
    std::vector<TSPItemPtr> copy;
    {
        TGuard g(FLock);
        copy = FList;
    }
    for (const auto& item : copy) {
        try {
            AIter(item);
        } catch (...) {
            // a failing callback does not end the walk
        }
    }
}

// Merges a whole set by marking and sweeping: stamps are set to 0, received records get a fresh
// one, and what still has 0 is removed. With A and B held and B and C received, B is updated, C
// added and A dropped. A null set therefore empties the store.
void TSPItems::FromJA(const TJson& AJA) {
    FIsBatch = true;
    try {
        BeginUpdate();
        Iterate([](const TSPItemPtr& AItem) { AItem->TimeStamp = 0; });
        if (!AJA.is_null()) {
            if (!AJA.is_array())
                throw EJsonConversion(std::string("JSON: cannot read ") + AJA.type_name() + " as an array");
            for (const auto& element : AJA) {
                const TSPData data = SPDataOfElement(element);
                if (data.S.empty())
                    LogWithoutCode("FromJA", element);
                else
                    AddOrUpdate(data);
            }
        }
        Iterate([this](const TSPItemPtr& AItem) {
            if (AItem->TimeStamp == 0) Remove(AItem);
        });
        // Set even when no record differed, so the next Save writes the file after any complete
        // merge.
        FIsChanged = true;
        FIsLoaded = true;
    } catch (...) {
        // The end message is sent on failure too, so that listeners who saw the begin are not left
        // waiting for it.
        EndUpdate();
        FIsBatch = false;
        throw;
    }
    EndUpdate();
    FIsBatch = false;
}

void TSPItems::ToJA(TJson& AJA) const {
    // A null target becomes an array; a target of any other kind is left untouched.
    if (AJA.is_null()) AJA = TJson::array();
    if (!AJA.is_array()) return;
    Iterate([&AJA](const TSPItemPtr& AItem) { AJA.push_back(AItem->Data().ToJA()); });
}

std::string TSPItems::ToJson() const {
    TJson ja = TJson::array();
    ToJA(ja);
    return JsonToText(ja);
}

// Expects the record nested in an outer array, [[...]], the form ItemToJA builds, and reads only
// element 0. An empty array returns null, and so does a null element, since its record has no
// stock code.
TSPItems::TSPItemPtr TSPItems::ItemFromJA(const TJson& AJA) {
    if (JA::Count(AJA) == 0) return nullptr;
    return AddOrUpdate(SPDataOfElement(AJA[0]));
}

void TSPItems::ItemToJA(const TSPItemPtr& AItem, TJson& AItemJA) const {
    if (!AItem) return;
    if (AItemJA.is_null()) AItemJA = TJson::array();
    if (!AItemJA.is_array()) return;
    TGuard g(FLock);
    AItemJA.push_back(AItem->Data().ToJA());
}

TJson TSPItems::ItemToJA(const TSPItemPtr& AItem) const {
    TJson ja = TJson::array();
    ItemToJA(AItem, ja);
    return ja;
}

std::string TSPItems::ItemToJson(const TSPItemPtr& AItem) const {
    return JsonToText(ItemToJA(AItem));
}

// --------------------------------------------------------------------------------------------- files

void TSPItems::Load() {
    TGuard g(FLock);
    LoadJsonFile(FFileName, "TSPItems.Load", FDisableEvent, [this](const TJson& AJA) {
        // A null document empties the store and any other non-array raises, both inside FromJA.
        if (!AJA.is_array()) return FromJA(AJA);
        // An element of the file that does not read costs only itself.
        TJson kept = TJson::array();
        for (const auto& element : AJA) {
            try {
                // A trial read whose result is discarded: only its exception matters. Without it
                // one bad element would abort the whole merge in FromJA.
                SPDataOfElement(element);
                kept.push_back(element);
            } catch (const std::exception& e) {
                LogException("TSPItems.Load", e.what() + std::string("|") + JsonExcerpt(element));
            }
        }
        FromJA(kept);
    });
}

void TSPItems::WriteFile() {
    try {
        // Without a folder nothing is written and the changed mark stays, so a later save tries
        // again.
        if (!EnsureFolderOf(FFileName)) return;
        TJson ja = TJson::array();
        ToJA(ja);
        // the previous file becomes the ".backup"; a file that could not be written keeps IsChanged
        if (custom_items::SaveArrayFile(FFileName, ja, true, kClassName)) FIsChanged = false;
    } catch (...) {
        // a failing save leaves the store marked changed for the next one
    }
}

void TSPItems::Save() {
    TGuard g(FLock);
    if (FIsChanged) WriteFile();
}

// AForce writes the file even when nothing has changed since the last successful save.
void TSPItems::CheckSave(bool AForce) {
    TGuard g(FLock);
    if (AForce || FIsChanged) WriteFile();
}

int TSPItems::Count() const {
    TGuard g(FLock);
    return static_cast<int>(FList.size());
}

TSPItems& SPItems() {
    return ContextOwned<TSPItems>();
}

}  // namespace varnok
