#pragma once
// The current trading core: the one the trading screens, the unfilled-order list and the tick-size
// rules work with. Empty while no broker is selected; everything that reads it behaves then as for a
// stock outside the master. The reference does not own the core: the owner of the cores keeps it, and
// a freed core is no longer current.

#include <memory>

#include "foundation/OpenApiTypes.h"

namespace varnok {

class TTradeItems;

// What the data sets read of the current core.
class ICurrentOpenApiCore {
  public:
    virtual ~ICurrentOpenApiCore() = default;
    // The broker the core talks to.
    virtual TOpenApiType OpenApiType() const = 0;
    // The core's stock master; nullptr when it has none.
    virtual TTradeItems* TradeItems() const = 0;
};

// The current core; nullptr while none is current.
std::shared_ptr<ICurrentOpenApiCore> CurrentOpenApiCore();
// Makes ACore the current core (nullptr: none).
void SetCurrentOpenApiCore(const std::shared_ptr<ICurrentOpenApiCore>& ACore);
// The current core's stock master, keeping the core alive while held; nullptr without one.
std::shared_ptr<TTradeItems> CurrentTradeItems();

}  // namespace varnok
