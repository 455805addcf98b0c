#pragma once
// The default message manager: typed, synchronous publish/subscribe. A message is delivered in
// the sending thread to the subscribers of exactly its type, in subscription order. A subscriber may
// also take only the messages of its type sent with one key (an item change of one data id, say):
// a keyed message goes to the type's subscribers first, then to that key's.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varnok {

class TMessageBase {
  public:
    virtual ~TMessageBase() = default;
};

// A message holding one or more values (TMessage<int> holds a data id, for example).
template <class... Ts>
class TMessage : public TMessageBase {
  public:
    explicit TMessage(Ts... AValues) : FValues(std::move(AValues)...) {}
    template <size_t I = 0>
    const auto& Value() const {
        return std::get<I>(FValues);
    }

  private:
    std::tuple<Ts...> FValues;
};

template <class T>
class TMessage<T> : public TMessageBase {
  public:
    explicit TMessage(T AValue) : FValue(std::move(AValue)) {}
    const T& Value() const { return FValue; }

  private:
    T FValue;
};

class TMessageManager {
  public:
    using TSubscriptionId = int;
    using TKey = int64_t;

    template <class M>
    using THandler = std::function<void(const void* ASender, const M& AMessage)>;

    // Every message of type M.
    template <class M>
    TSubscriptionId SubscribeToMessage(THandler<M> AHandler) {
        return Add(std::type_index(typeid(M)), std::nullopt, Wrap<M>(std::move(AHandler)));
    }
    // Only the messages of type M sent with AKey.
    template <class M>
    TSubscriptionId SubscribeToMessage(TKey AKey, THandler<M> AHandler) {
        return Add(std::type_index(typeid(M)), AKey, Wrap<M>(std::move(AHandler)));
    }

    void Unsubscribe(TSubscriptionId AId);

    // Delivers synchronously; an exception of a subscriber goes back to the sender.
    template <class M>
    void SendMessage(const void* ASender, const M& AMessage) {
        Deliver(std::type_index(typeid(M)), std::nullopt, ASender, AMessage);
    }
    // To the subscribers of every M, then to those of AKey alone.
    template <class M>
    void SendMessage(const void* ASender, const M& AMessage, TKey AKey) {
        Deliver(std::type_index(typeid(M)), AKey, ASender, AMessage);
    }

    // How many handlers one message of type M sent with AKey (or without a key) reaches now.
    template <class M>
    size_t ReceiverCount(std::optional<TKey> AKey = std::nullopt) const {
        return FCore->ReceiverCount(std::type_index(typeid(M)), AKey);
    }

    // The current process context's hub.
    static TMessageManager& DefaultManager();

    // How many subscriptions are live over every hub: made, not yet undone, in a hub that still lives
    // or that a TMessageSubscription still holds. The test kit tells a leaked subscriber by it.
    static int64_t LiveSubscriptions();

    TMessageManager();
    ~TMessageManager();
    TMessageManager(const TMessageManager&) = delete;
    TMessageManager& operator=(const TMessageManager&) = delete;

  private:
    friend class TMessageSubscription;
    using TCall = std::function<void(const void*, const TMessageBase&)>;
    struct TEntry {
        TSubscriptionId Id = 0;
        std::atomic<bool> Alive{true};
        TCall Handler;
    };
    // A subscriber list is never changed in place: a change makes a new one, so that a delivery walks
    // the list it took while subscribers come and go (copy on write; a delivery copies one pointer).
    using TList = std::vector<std::shared_ptr<TEntry>>;
    using TListPtr = std::shared_ptr<const TList>;
    struct TChannel {
        TListPtr All;
        std::unordered_map<TKey, TListPtr> Keyed;
    };
    struct TPlace {
        std::type_index Type;
        std::optional<TKey> Key;
    };
    // The subscriber lists, shared with the subscriptions: a subscription that outlives its hub (its
    // owner ended after the hub did) still undoes itself safely.
    struct TCore {
        ~TCore();
        TSubscriptionId Add(std::type_index AType, std::optional<TKey> AKey, TCall AHandler);
        void Unsubscribe(TSubscriptionId AId);
        void Deliver(std::type_index AType, std::optional<TKey> AKey, const void* ASender,
                     const TMessageBase& AMessage);
        size_t ReceiverCount(std::type_index AType, std::optional<TKey> AKey);

        std::mutex FMutex;
        TSubscriptionId FLastId = 0;
        std::unordered_map<std::type_index, TChannel> FChannels;
        std::unordered_map<TSubscriptionId, TPlace> FPlaces;
    };

    template <class M>
    static TCall Wrap(THandler<M> AHandler) {
        static_assert(std::is_base_of_v<TMessageBase, M>);
        return [h = std::move(AHandler)](const void* s, const TMessageBase& m) {
            h(s, static_cast<const M&>(m));
        };
    }

    TSubscriptionId Add(std::type_index AType, std::optional<TKey> AKey, TCall AHandler) {
        return FCore->Add(AType, AKey, std::move(AHandler));
    }
    void Deliver(std::type_index AType, std::optional<TKey> AKey, const void* ASender,
                 const TMessageBase& AMessage) {
        FCore->Deliver(AType, AKey, ASender, AMessage);
    }

    std::shared_ptr<TCore> FCore;
};

// Unsubscribes when it goes out of scope, so a receiver never outlives its subscription.
class TMessageSubscription {
  public:
    TMessageSubscription() = default;
    TMessageSubscription(TMessageManager& AManager, TMessageManager::TSubscriptionId AId)
        : FCore(AManager.FCore), FId(AId) {}
    TMessageSubscription(TMessageSubscription&& AOther) noexcept { *this = std::move(AOther); }
    TMessageSubscription& operator=(TMessageSubscription&& AOther) noexcept {
        if (this != &AOther) {
            Reset();
            FCore = std::move(AOther.FCore);
            FId = std::exchange(AOther.FId, 0);
        }
        return *this;
    }
    TMessageSubscription(const TMessageSubscription&) = delete;
    TMessageSubscription& operator=(const TMessageSubscription&) = delete;
    ~TMessageSubscription() { Reset(); }

    void Reset() {
        if (FCore && FId) FCore->Unsubscribe(FId);
        FCore.reset();
        FId = 0;
    }

  private:
    std::shared_ptr<TMessageManager::TCore> FCore;
    TMessageManager::TSubscriptionId FId = 0;
};

template <class M>
TMessageSubscription Subscribe(TMessageManager::THandler<M> AHandler,
                               TMessageManager& AManager = TMessageManager::DefaultManager()) {
    return TMessageSubscription(AManager, AManager.SubscribeToMessage<M>(std::move(AHandler)));
}

// The messages of type M sent with AKey only.
template <class M>
TMessageSubscription Subscribe(TMessageManager::TKey AKey, TMessageManager::THandler<M> AHandler,
                               TMessageManager& AManager = TMessageManager::DefaultManager()) {
    return TMessageSubscription(AManager, AManager.SubscribeToMessage<M>(AKey, std::move(AHandler)));
}

}  // namespace varnok
