#include "foundation/MessageManager.h"

namespace varnok {

void TMessageManager::Unsubscribe(TSubscriptionId AId) {
    std::lock_guard<std::mutex> g(FMutex);
    for (auto& [type, list] : FListeners) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->Id == AId) {
                (*it)->Alive = false;
                list.erase(it);
                return;
            }
        }
    }
}

void TMessageManager::Deliver(std::type_index AType, const void* ASender, const TMessageBase& AMessage) {
    std::vector<std::shared_ptr<TEntry>> snapshot;
    {
        std::lock_guard<std::mutex> g(FMutex);
        const auto it = FListeners.find(AType);
        if (it == FListeners.end()) return;
        snapshot = it->second;
    }
    // A subscriber may unsubscribe itself or others while the message is delivered.
    for (const auto& entry : snapshot) {
        bool alive;
        {
            std::lock_guard<std::mutex> g(FMutex);
            alive = entry->Alive;
        }
        if (alive) entry->Handler(ASender, AMessage);
    }
}

TMessageManager& TMessageManager::DefaultManager() {
    static TMessageManager manager;
    return manager;
}

}  // namespace varnok
