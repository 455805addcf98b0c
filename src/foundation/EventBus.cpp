/*
 * Keeps subscriber entries in one list per event class behind a mutex, and delivers a posted event
 * from a copy of the matching list, so handlers run with the mutex free and may register,
 * unregister or post themselves. Removal takes an entry out of its list and also clears its Alive
 * flag, which stops the copies and queued calls that still hold it. A subscription object removes
 * its entry through the hub, unless the hub's liveness token has expired.
 */
#include "foundation/EventBus.h"

#include <cxxabi.h>

#include <QCoreApplication>
#include <QThread>
#include <cstdlib>

#include "foundation/MyDebug.h"

namespace varnok {

namespace {

bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no main loop to queue to, so the calling thread
    // counts as the main one and handlers run synchronously.
    return !app || QThread::currentThread() == app->thread();
}

std::string DescribeFailure(const std::string& ASubscriberClass, const std::string& AEventClass,
                            const std::string& AMessage) {
    return "Error invoking subscriber method. Subscriber class: " + ASubscriberClass +
           ". Event type: " + AEventClass + ". Original exception: " + AMessage;
}

}  // namespace

std::string TypeName(const char* AMangledName) {
    int status = 0;
    // The demangler allocates its result with malloc, hence the free below; on failure the mangled
    // name is returned, and freeing null is harmless.
    char* name = abi::__cxa_demangle(AMangledName, nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : AMangledName;
    std::free(name);
    return result;
}

void TEventBus::Add(std::type_index AType, std::shared_ptr<TEntry> AEntry) {
    std::lock_guard<std::mutex> g(FMutex);
    auto& list = FEntries[AType];
    // Check and insertion share one lock, so two threads cannot both register the same subscriber
    // for a class.
    for (const auto& e : list)
        if (e->Subscriber == AEntry->Subscriber)
            throw EEventBusError("Subscriber " + AEntry->SubscriberClass +
                                 " already registered to events of type " + TypeName(AType.name()));
    list.push_back(std::move(AEntry));
}

void TEventBus::Unregister(const void* ASubscriber) {
    std::lock_guard<std::mutex> g(FMutex);
    for (auto& [type, list] : FEntries) {
        for (auto it = list.begin(); it != list.end();) {
            if ((*it)->Subscriber == ASubscriber) {
                (*it)->Alive = false;
                // Erasing already gives the next entry, so the iterator is advanced only in the
                // other branch.
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void TEventBus::Remove(std::type_index AType, const void* ASubscriber) {
    std::lock_guard<std::mutex> g(FMutex);
    const auto found = FEntries.find(AType);
    if (found == FEntries.end()) return;
    auto& list = found->second;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->Subscriber == ASubscriber) {
            (*it)->Alive = false;
            // Add admits a subscriber once per class, so the first match is the only one.
            list.erase(it);
            return;
        }
    }
}

TEventSubscription& TEventSubscription::operator=(TEventSubscription&& AOther) noexcept {
    if (this != &AOther) {
        Reset();
        // The old registration has ended by now; emptying the source keeps its destructor from
        // removing the one taken over.
        FHub = std::exchange(AOther.FHub, nullptr);
        FHubAlive = std::move(AOther.FHubAlive);
        FType = AOther.FType;
        FSubscriber = std::exchange(AOther.FSubscriber, nullptr);
    }
    return *this;
}

void TEventSubscription::Reset() {
    if (FHub && !FHubAlive.expired()) FHub->Remove(FType, FSubscriber);
    FHub = nullptr;
    FHubAlive.reset();
    FSubscriber = nullptr;
}

bool TEventBus::IsRegistered(const void* ASubscriber) const {
    std::lock_guard<std::mutex> g(FMutex);
    for (const auto& [type, list] : FEntries)
        for (const auto& e : list)
            if (e->Subscriber == ASubscriber) return true;
    return false;
}

void TEventBus::Deliver(std::type_index AType, std::shared_ptr<const void> AEvent) {
    std::vector<std::shared_ptr<TEntry>> snapshot;
    {
        std::lock_guard<std::mutex> g(FMutex);
        const auto it = FEntries.find(AType);
        if (it == FEntries.end()) return;
        // The copied pointers keep the entries alive after the lock is released; a subscriber
        // added during delivery gets only later events.
        snapshot = it->second;
    }
    const bool onMain = OnMainThread();
    for (const auto& entry : snapshot) {
        // An earlier handler of this same delivery may have unregistered this one.
        if (!entry->Alive) continue;
        if (entry->Mode == TThreadMode::Main && !onMain) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [entry, AEvent, AType] {
                    // Checked again because the subscriber may have unregistered while the call
                    // waited in the queue.
                    if (!entry->Alive) return;
                    try {
                        entry->Handler(AEvent.get());
                    } catch (const std::exception& e) {
                        LogException("TEventBus.Post", DescribeFailure(entry->SubscriberClass,
                                                                       TypeName(AType.name()), e.what()));
                    } catch (...) {
                        LogException("TEventBus.Post",
                                     DescribeFailure(entry->SubscriberClass, TypeName(AType.name()),
                                                     "unknown exception"));
                    }
                },
                Qt::QueuedConnection);
            continue;
        }
        try {
            entry->Handler(AEvent.get());
        } catch (const std::exception& e) {
            // Leaves the loop, so later entries are not called, while calls already queued still
            // run.
            throw EEventBusError(DescribeFailure(entry->SubscriberClass, TypeName(AType.name()), e.what()));
        } catch (...) {
            throw EEventBusError(
                DescribeFailure(entry->SubscriberClass, TypeName(AType.name()), "unknown exception"));
        }
    }
}

}  // namespace varnok
