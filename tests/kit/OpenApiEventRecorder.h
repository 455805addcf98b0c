#pragma once
// Records events of the broker hub (event class, event type, key) in the order they arrive.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/OpenApiEvents.h"

namespace varnok::testkit {

// "etAdd" for TOpenApiEventType::etAdd.
std::string OpenApiEventTypeId(TOpenApiEventType AType);

class OpenApiEventRecorder {
  public:
    struct Entry {
        std::string Class;  // the label given to Watch
        TOpenApiEventType EventType;
        std::string Key;
        const void* Sender;
        std::string Text() const { return Class + "|" + OpenApiEventTypeId(EventType) + "|" + Key; }
    };

    OpenApiEventRecorder() = default;
    OpenApiEventRecorder(const OpenApiEventRecorder&) = delete;
    OpenApiEventRecorder& operator=(const OpenApiEventRecorder&) = delete;
    ~OpenApiEventRecorder() { OpenApiEvents().Unregister(this); }

    // Watches TOpenApiEvent<T>; AKey gives an event's key (empty when not given).
    template <class T>
    OpenApiEventRecorder& Watch(std::string AClass, std::function<std::string(const T&)> AKey = nullptr) {
        OpenApiEvents().RegisterSubscriber<TOpenApiEvent<T>>(
            this, [this, AClass, AKey](const TOpenApiEvent<T>& AEvent) {
                FEntries.push_back(
                    Entry{AClass, AEvent.EventType(), AKey ? AKey(AEvent.Data()) : "", AEvent.Sender()});
                if (FOnEvent) FOnEvent(FEntries.back());
            });
        return *this;
    }

    // Watches the events of a keyed list of items of class T (TOpenApiEvent<std::shared_ptr<T>>); the key
    // is AKey of the item, or the item's Key(); empty for an event without an item.
    template <class T>
    OpenApiEventRecorder& WatchItems(std::string AClass,
                                     std::function<std::string(const T&)> AKey = nullptr) {
        return Watch<std::shared_ptr<T>>(std::move(AClass), [AKey](const std::shared_ptr<T>& AItem) {
            if (!AItem) return std::string();
            if (AKey) return AKey(*AItem);
            if constexpr (requires { AItem->Key(); })
                return std::string(AItem->Key());
            else
                return std::string();
        });
    }

    // Called after each recorded event (a test may look at the item while it is being delivered).
    void SetOnEvent(std::function<void(const Entry&)> AValue) { FOnEvent = std::move(AValue); }

    const std::vector<Entry>& Entries() const { return FEntries; }
    // "Class|etAdd|key" per event.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Entry& e : FEntries) texts.push_back(e.Text());
        return texts;
    }
    size_t Count() const { return FEntries.size(); }
    void Clear() { FEntries.clear(); }

  private:
    std::vector<Entry> FEntries;
    std::function<void(const Entry&)> FOnEvent;
};

}  // namespace varnok::testkit
