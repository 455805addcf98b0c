#pragma once
// The default message manager: typed, synchronous publish/subscribe. A message is delivered in
// the sending thread to the subscribers of exactly its type, in subscription order.

#include <functional>
#include <memory>
#include <mutex>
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

    template <class M>
    using THandler = std::function<void(const void* ASender, const M& AMessage)>;

    template <class M>
    TSubscriptionId SubscribeToMessage(THandler<M> AHandler) {
        static_assert(std::is_base_of_v<TMessageBase, M>);
        auto entry = std::make_shared<TEntry>();
        entry->Handler = [h = std::move(AHandler)](const void* s, const TMessageBase& m) {
            h(s, static_cast<const M&>(m));
        };
        std::lock_guard<std::mutex> g(FMutex);
        entry->Id = ++FLastId;
        FListeners[std::type_index(typeid(M))].push_back(entry);
        return entry->Id;
    }

    void Unsubscribe(TSubscriptionId AId);

    // Delivers synchronously; an exception of a subscriber goes back to the sender.
    template <class M>
    void SendMessage(const void* ASender, const M& AMessage) {
        Deliver(std::type_index(typeid(M)), ASender, AMessage);
    }

    static TMessageManager& DefaultManager();

private:
    struct TEntry {
        TSubscriptionId Id = 0;
        bool Alive = true;
        std::function<void(const void*, const TMessageBase&)> Handler;
    };

    void Deliver(std::type_index AType, const void* ASender, const TMessageBase& AMessage);

    std::mutex FMutex;
    TSubscriptionId FLastId = 0;
    std::unordered_map<std::type_index, std::vector<std::shared_ptr<TEntry>>> FListeners;
};

// Unsubscribes when it goes out of scope, so a receiver never outlives its subscription.
class TMessageSubscription {
public:
    TMessageSubscription() = default;
    TMessageSubscription(TMessageManager& AManager, TMessageManager::TSubscriptionId AId)
        : FManager(&AManager), FId(AId) {}
    TMessageSubscription(TMessageSubscription&& AOther) noexcept { *this = std::move(AOther); }
    TMessageSubscription& operator=(TMessageSubscription&& AOther) noexcept {
        if (this != &AOther) {
            Reset();
            FManager = std::exchange(AOther.FManager, nullptr);
            FId = std::exchange(AOther.FId, 0);
        }
        return *this;
    }
    TMessageSubscription(const TMessageSubscription&) = delete;
    TMessageSubscription& operator=(const TMessageSubscription&) = delete;
    ~TMessageSubscription() { Reset(); }

    void Reset() {
        if (FManager && FId) FManager->Unsubscribe(FId);
        FManager = nullptr;
        FId = 0;
    }

private:
    TMessageManager* FManager = nullptr;
    TMessageManager::TSubscriptionId FId = 0;
};

template <class M>
TMessageSubscription Subscribe(TMessageManager::THandler<M> AHandler,
                               TMessageManager& AManager = TMessageManager::DefaultManager()) {
    return TMessageSubscription(AManager, AManager.SubscribeToMessage<M>(std::move(AHandler)));
}

}  // namespace varnok
