#pragma once
// The broker hub: results of the broker sessions (item-set changes, ticks, order books, order and
// execution notices, deposit, connection state) and a few broker-side commands travel over it.

#include <memory>
#include <string>
#include <utility>

#include "foundation/EventBus.h"
#include "foundation/Events.h"
#include "foundation/OpenApiEventTypes.h"

namespace varnok {

enum class TOpenApiEventType {
    etNone,
    etExecute,
    etAdd,
    etUpdate,
    etDelete,
    etBeginUpdate,
    etEndUpdate,
    etLocalEvent
};

const std::string& OpenApiEventTypeName(TOpenApiEventType AType);

template <class T>
class TOpenApiEvent : public TTypedEvent<TOpenApiEventType, T> {
  public:
    TOpenApiEvent(const void* ASender, TOpenApiEventType AEventType, T AData)
        : TTypedEvent<TOpenApiEventType, T>(ASender, AEventType, std::move(AData),
                                            OpenApiEventTypeName(AEventType)) {}
};

// A payload wrapped with its own type, posted as TOpenApiEvent<TLocalEvent<T>>.
template <class T>
struct TLocalEvent {
    TOpenApiEventType EventType = TOpenApiEventType::etNone;
    T Data{};

    static TLocalEvent Create(TOpenApiEventType AEventType, T AData) {
        return {AEventType, std::move(AData)};
    }
};

namespace openapi {
// The broker side's simple event (one more value than the client side's).
struct TSimpleEventData {
    int EventID = 0;
    bool Value = false;
    int ValueI = 0;
};
}  // namespace openapi

class TOpenApiEvents : public TEventBus {
  public:
    // Posts a TOpenApiEvent<T> of type etNone, or of the poster's type.
    template <class T>
    void Post(const void* ASender, T AData) {
        Post(ASender, TOpenApiEventType::etNone, std::move(AData));
    }
    template <class T>
    void Post(const void* ASender, TOpenApiEventType AEventType, T AData) {
        TEventBus::Post(std::make_shared<const TOpenApiEvent<T>>(ASender, AEventType, std::move(AData)));
    }
    // Posts a TOpenApiEvent<TLocalEvent<T>> of type etNone with the hub as sender.
    template <class T>
    void PostLocalEvent(TOpenApiEventType AEventType, T AData) {
        Post(this, TLocalEvent<T>::Create(AEventType, std::move(AData)));
    }

    void PostSimpleDataEvent(const void* ASender, int AEventId, bool AValue, int AValueI);
    void PostSimpleJOEvent(const void* ASender, int AEventId, std::shared_ptr<TJson> AJO);
    void PostMySettings(int AKey, const std::string& AValueS);
    void PostMySettings(int AKey, const char* AValueS) { PostMySettings(AKey, std::string(AValueS)); }
    void PostMySettings(int AKey, int AValueI);
    void PostMySettings(int AKey, bool AValueB);
    void PostMySettings(int AKey, double AValueF);
    void PostSendCmd(int AMainCmd, int ASubCmd, int ACmdWParam, int ACmdLParam,
                     const std::string& ACmdParamText, const std::string& ACmdParamText2, bool AEncrypt,
                     bool ACompress, std::shared_ptr<TJson> ADataJO);
    void PostPublishChannelCmd(const std::string& AChannelId, int ASubCmd, int ACmdWParam, int ACmdLParam,
                               const std::string& ACmdParamText2, bool AEncrypt, bool ACompress,
                               std::shared_ptr<TJson> ADataJO);
    void PostRegRealtimeItemCode(const std::string& AItemCode, bool AIsRegister);
    void PostValueChanged(const std::string& ATargetUserId, int ASubCmd, int AWParam, int ALParam,
                          const std::string& AParamText1, const std::string& AParamText2);
    void PostValueChanged(const std::string& ATargetUserId, int AKey, int AValue);
    void PostValueChangedUserMaxTradeAmt(const std::string& ATargetUserId, int AMaxTradeAmt);
    void PostValueChangedUserMaxTradeAmtLimit(const std::string& ATargetUserId, int AMaxTradeAmtLimit);
    void PostValueChangedUserSellOffset(const std::string& ATargetUserId, int AValue);
    void PostValueChangedUserBuyOffset(const std::string& ATargetUserId, int AValue);
    void PostValueChangedUserMaxPerStockAmt(const std::string& ATargetUserId, int AMaxPerStockAmt);
    void PostValueChangedUserUnpaidAmtEnabled(const std::string& ATargetUserId, bool AValue);
    void PostValueChangedUserBuyMultipleRatio(const std::string& ATargetUserId, double AValue);
};

// The process-wide broker hub.
TOpenApiEvents& OpenApiEvents();

}  // namespace varnok
