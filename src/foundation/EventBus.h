#pragma once
// A typed event bus: subscribers register a handler per event class; a posted event goes to the
// handlers of exactly its class, in the order they were registered, all receiving the one event
// object. Each handler chooses where it runs: in the posting thread (synchronously), or on the main
// thread (synchronously when posted there, queued to the main loop when posted from another thread).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varnok {

class EEventBusError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class TThreadMode { Posting, Main };

// The readable name of a C++ type ("varnok::TEventBusEx<varnok::TSimpleEventData>").
std::string TypeName(const char* AMangledName);
inline std::string TypeName(const std::type_info& AType) {
    return TypeName(AType.name());
}

// An event of a hub: a copy of the payload, its type, the type's display name and the sender (may
// be null). Object references in the payload are shared, not copied.
template <class TType, class T>
class TTypedEvent {
  public:
    TTypedEvent(const void* ASender, TType AEventType, T AData, std::string AEventTypeName)
        : FEventType(AEventType),
          FData(std::move(AData)),
          FEventTypeName(std::move(AEventTypeName)),
          FSender(ASender) {}

    TType EventType() const { return FEventType; }
    const T& Data() const { return FData; }
    const std::string& EventTypeName() const { return FEventTypeName; }
    const void* Sender() const { return FSender; }

  private:
    TType FEventType;
    T FData;
    std::string FEventTypeName;
    const void* FSender;
};

class TEventBus;

// One registration with an event hub, removed when this goes out of scope (as TMessageSubscription
// does for the message hub), so that no window or core can outlive its registration.
class TEventSubscription {
  public:
    TEventSubscription() = default;
    TEventSubscription(TEventSubscription&& AOther) noexcept { *this = std::move(AOther); }
    TEventSubscription& operator=(TEventSubscription&& AOther) noexcept;
    TEventSubscription(const TEventSubscription&) = delete;
    TEventSubscription& operator=(const TEventSubscription&) = delete;
    ~TEventSubscription() { Reset(); }

    void Reset();
    bool Active() const { return FHub != nullptr; }

  private:
    friend class TEventBus;
    TEventSubscription(TEventBus* AHub, std::weak_ptr<void> AHubAlive, std::type_index AType,
                       const void* ASubscriber)
        : FHub(AHub), FHubAlive(std::move(AHubAlive)), FType(AType), FSubscriber(ASubscriber) {}

    TEventBus* FHub = nullptr;
    // A hub that went first (its context ended) is not touched.
    std::weak_ptr<void> FHubAlive;
    std::type_index FType = std::type_index(typeid(void));
    const void* FSubscriber = nullptr;
};

class TEventBus {
  public:
    TEventBus() = default;
    TEventBus(const TEventBus&) = delete;
    TEventBus& operator=(const TEventBus&) = delete;
    virtual ~TEventBus() = default;

    // Registers AHandler of ASubscriber for events of class E. Registering the same subscriber twice
    // for one class raises EEventBusError.
    template <class E, class S>
    void RegisterSubscriber(const S* ASubscriber, std::function<void(const E&)> AHandler,
                            TThreadMode AMode = TThreadMode::Posting) {
        auto entry = std::make_shared<TEntry>();
        entry->Subscriber = ASubscriber;
        entry->SubscriberClass = TypeName(typeid(S));
        entry->Mode = AMode;
        entry->Handler = [h = std::move(AHandler)](const void* AEvent) { h(*static_cast<const E*>(AEvent)); };
        Add(std::type_index(typeid(E)), std::move(entry));
    }

    // Registers as RegisterSubscriber does; the registration ends with the subscription it gives.
    template <class E, class S>
    [[nodiscard]] TEventSubscription Subscribe(const S* ASubscriber, std::function<void(const E&)> AHandler,
                                               TThreadMode AMode = TThreadMode::Posting) {
        RegisterSubscriber<E, S>(ASubscriber, std::move(AHandler), AMode);
        return TEventSubscription(this, FAlive, std::type_index(typeid(E)), ASubscriber);
    }

    // Removes every subscription of ASubscriber; a queued delivery to it does not happen any more.
    void Unregister(const void* ASubscriber);
    bool IsRegistered(const void* ASubscriber) const;

    // Hands AEvent to the subscribers of its class. A handler that raises (in the posting thread) ends
    // the delivery; EEventBusError naming the subscriber's class, the event class and the message
    // reaches the poster. A failure of a queued delivery is logged.
    template <class E>
    void Post(std::shared_ptr<const E> AEvent) {
        Deliver(std::type_index(typeid(E)), std::static_pointer_cast<const void>(AEvent));
    }

  private:
    struct TEntry {
        const void* Subscriber = nullptr;
        std::string SubscriberClass;
        TThreadMode Mode = TThreadMode::Posting;
        std::function<void(const void*)> Handler;
        std::atomic<bool> Alive{true};
    };

    friend class TEventSubscription;
    void Add(std::type_index AType, std::shared_ptr<TEntry> AEntry);
    // Removes the subscription of ASubscriber to events of class AType.
    void Remove(std::type_index AType, const void* ASubscriber);
    void Deliver(std::type_index AType, std::shared_ptr<const void> AEvent);

    mutable std::mutex FMutex;
    std::unordered_map<std::type_index, std::vector<std::shared_ptr<TEntry>>> FEntries;
    std::shared_ptr<void> FAlive = std::make_shared<int>(0);
};

}  // namespace varnok
