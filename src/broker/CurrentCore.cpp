#include "broker/CurrentCore.h"

#include "broker/TradeItems.h"

namespace varnok {

namespace {

std::weak_ptr<ICurrentOpenApiCore>& CurrentRef() {
    static std::weak_ptr<ICurrentOpenApiCore> ref;
    return ref;
}

}  // namespace

std::shared_ptr<ICurrentOpenApiCore> CurrentOpenApiCore() {
    return CurrentRef().lock();
}

void SetCurrentOpenApiCore(const std::shared_ptr<ICurrentOpenApiCore>& ACore) {
    CurrentRef() = ACore;
}

std::shared_ptr<TTradeItems> CurrentTradeItems() {
    const auto core = CurrentOpenApiCore();
    TTradeItems* items = core ? core->TradeItems() : nullptr;
    return items ? std::shared_ptr<TTradeItems>(core, items) : nullptr;
}

}  // namespace varnok
