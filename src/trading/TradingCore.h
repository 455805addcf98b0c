#pragma once
// Execution notices: the process-wide trading core listens to the broker hub for the user's
// executions and shows a notice for each one made on an account that an open order screen shows with
// its password verified.

#include <functional>
#include <string>
#include <vector>

#include "broker/OpenApiCoreTypes.h"
#include "foundation/EventBus.h"
#include "foundation/OpenApiEvents.h"
#include "trading/NotificationWindows.h"

namespace varnok {

class TTradingCore {
  public:
    // What an order screen tells of itself: whether it shows, the account selected in it and whether
    // the session verified that account's password.
    struct TOrderScreenState {
        bool IsShowing = false;
        std::string AcctNo;
        bool IsAcctPwdVerified = false;
    };
    // The order screens that exist (complex, then simple); none while no order screen is open.
    using TOrderScreensProbe = std::function<std::vector<TOrderScreenState>()>;

    TTradingCore() = default;
    ~TTradingCore() = default;
    TTradingCore(const TTradingCore&) = delete;
    TTradingCore& operator=(const TTradingCore&) = delete;

    // Listening to the broker hub: the order screen turns it on when it first shows.
    bool Active() const { return FSubscription.Active(); }
    void SetActive(bool AValue);

    void SetOrderScreensProbe(TOrderScreensProbe AProbe) { FOrderScreens = std::move(AProbe); }

    void OnRTOrderData(const TOpenApiEvent<TRTOrderData>& AEvent);

    // The notice texts of an execution.
    static TNotiData NotiDataOf(const TRTOrderData& AData);

  private:
    TOrderScreensProbe FOrderScreens;
    TEventSubscription FSubscription;
};

// The process's trading core, made on first use.
TTradingCore& TradingCore();

}  // namespace varnok
