#pragma once
// The client-side event hub: account-server requests and responses and two simple event kinds travel
// over it between parts that do not know each other.

#include <memory>
#include <string>
#include <utility>

#include "foundation/EventBus.h"
#include "foundation/JsonRW.h"

namespace varnok {

enum class TEventBusType { etNone, etExecute, etAdd, etUpdate, etDelete, etBeginUpdate, etEndUpdate };

// The display name an event carries for its type ("추가" for etAdd).
const std::string& EventBusTypeName(TEventBusType AType);

template <class T>
class TEventBusEx : public TTypedEvent<TEventBusType, T> {
  public:
    TEventBusEx(const void* ASender, TEventBusType AEventType, T AData)
        : TTypedEvent<TEventBusType, T>(ASender, AEventType, std::move(AData), EventBusTypeName(AEventType)) {
    }
};

struct TSimpleEventData {
    int EventID = 0;
    bool Value = false;
};

// The object is shared with the poster, so a queued delivery still finds it.
struct TSimpleJOEvent {
    int EventID = 0;
    std::shared_ptr<TJson> JO;
};

// The hub. Subscribers register per event class (TEventBusEx<T>) and unregister before they go.
class TEventBusExHub : public TEventBus {
  public:
    // Posts a TEventBusEx<T> of type etNone.
    template <class T>
    void Post(const void* ASender, T AData) {
        TEventBus::Post(
            std::make_shared<const TEventBusEx<T>>(ASender, TEventBusType::etNone, std::move(AData)));
    }

    void PostSimpleDataEvent(const void* ASender, int AEventId, bool AValue) {
        Post(ASender, TSimpleEventData{AEventId, AValue});
    }
    void PostSimpleJOEvent(const void* ASender, int AEventId, std::shared_ptr<TJson> AJO) {
        Post(ASender, TSimpleJOEvent{AEventId, std::move(AJO)});
    }
};

// The process-wide client-side hub, created on the first call.
TEventBusExHub& EventBusEx();

}  // namespace varnok
