/*
 * Holds the current core as a weak reference owned by the process context. Readers lock it on each
 * call and must test the result for null.
 */
#include "broker/CurrentCore.h"

#include "broker/TradeItems.h"
#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

struct TCurrentCoreRef {
    std::weak_ptr<ICurrentOpenApiCore> Ref;
};

std::weak_ptr<ICurrentOpenApiCore>& CurrentRef() {
    return ContextOwned<TCurrentCoreRef>().Ref;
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
    // Shares ownership of the core while pointing at its master, so releasing it never deletes the
    // master separately.
    return items ? std::shared_ptr<TTradeItems>(core, items) : nullptr;
}

}  // namespace varnok
