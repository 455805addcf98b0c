/*
 * Keeps the subscriber lists behind the hub, one channel per message type, each with a list for
 * all messages and one per key. A change replaces a list under the mutex, while a delivery takes
 * the list pointers under it and then calls the handlers unlocked. FPlaces remembers where each id
 * was filed, so that Unsubscribe needs nothing but the id.
 */
#include "foundation/MessageManager.h"

#include "foundation/ProcessContext.h"

namespace varnok {

namespace {
std::atomic<int64_t> gLiveSubscriptions{0};
}  // namespace

TMessageManager::TMessageManager() : FCore(std::make_shared<TCore>()) {}

TMessageManager::~TMessageManager() = default;

// Runs once the hub and the last subscription holding the core are gone. Only places not yet
// unsubscribed remain here, so nothing is subtracted twice.
TMessageManager::TCore::~TCore() {
    gLiveSubscriptions.fetch_sub(static_cast<int64_t>(FPlaces.size()));
}

int64_t TMessageManager::LiveSubscriptions() {
    return gLiveSubscriptions.load();
}

TMessageManager::TSubscriptionId TMessageManager::TCore::Add(std::type_index AType, std::optional<TKey> AKey,
                                                             TCall AHandler) {
    auto entry = std::make_shared<TEntry>();
    entry->Handler = std::move(AHandler);
    std::lock_guard<std::mutex> g(FMutex);
    // The first id is 1, which leaves 0 free to mean "no subscription" in TMessageSubscription.
    entry->Id = ++FLastId;
    TChannel& channel = FChannels[AType];
    TListPtr& list = AKey ? channel.Keyed[*AKey] : channel.All;
    auto copy = list ? std::make_shared<TList>(*list) : std::make_shared<TList>();
    copy->push_back(entry);
    list = std::move(copy);
    FPlaces.emplace(entry->Id, TPlace{AType, AKey});
    gLiveSubscriptions.fetch_add(1);
    return entry->Id;
}

void TMessageManager::Unsubscribe(TSubscriptionId AId) {
    FCore->Unsubscribe(AId);
}

void TMessageManager::TCore::Unsubscribe(TSubscriptionId AId) {
    std::lock_guard<std::mutex> g(FMutex);
    const auto place = FPlaces.find(AId);
    // An id that is unknown or already undone changes nothing, the live count included.
    if (place == FPlaces.end()) return;
    gLiveSubscriptions.fetch_sub(1);
    TChannel& channel = FChannels[place->second.Type];
    const std::optional<TKey> key = place->second.Key;
    FPlaces.erase(place);
    const auto keyed = key ? channel.Keyed.find(*key) : channel.Keyed.end();
    TListPtr& list = key ? keyed->second : channel.All;
    auto copy = std::make_shared<TList>();
    copy->reserve(list->size());
    for (const auto& entry : *list) {
        // A delivery in progress may still walk the old list; the flag makes it pass over this
        // entry.
        if (entry->Id == AId)
            entry->Alive = false;
        else
            copy->push_back(entry);
    }
    // Dropping an emptied key keeps the map from growing with every key ever used.
    if (key && copy->empty())
        channel.Keyed.erase(keyed);
    else
        list = std::move(copy);
}

void TMessageManager::TCore::Deliver(std::type_index AType, std::optional<TKey> AKey, const void* ASender,
                                     const TMessageBase& AMessage) {
    TListPtr all, keyed;
    {
        // Held only while the pointers are copied, so a handler may subscribe, unsubscribe or send
        // again without a deadlock.
        std::lock_guard<std::mutex> g(FMutex);
        const auto it = FChannels.find(AType);
        if (it == FChannels.end()) return;
        all = it->second.All;
        if (AKey) {
            const auto k = it->second.Keyed.find(*AKey);
            if (k != it->second.Keyed.end()) keyed = k->second;
        }
    }
    // A subscriber may unsubscribe itself or others while the message is delivered: those that went
    // meanwhile get nothing more.
    for (const TList* list : {all.get(), keyed.get()}) {
        if (!list) continue;
        for (const auto& entry : *list)
            if (entry->Alive.load(std::memory_order_acquire)) entry->Handler(ASender, AMessage);
    }
}

// With two subscribers to the whole type and three to key 7, this gives 5 for key 7 and 2 without
// a key.
size_t TMessageManager::TCore::ReceiverCount(std::type_index AType, std::optional<TKey> AKey) {
    std::lock_guard<std::mutex> g(FMutex);
    const auto it = FChannels.find(AType);
    if (it == FChannels.end()) return 0;
    size_t count = it->second.All ? it->second.All->size() : 0;
    if (AKey) {
        const auto k = it->second.Keyed.find(*AKey);
        if (k != it->second.Keyed.end()) count += k->second->size();
    }
    return count;
}

TMessageManager& TMessageManager::DefaultManager() {
    return ContextOwned<TMessageManager>();
}

}  // namespace varnok
