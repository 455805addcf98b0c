/*
 * Turns order events from the broker hub into notices. SetActive holds the subscription, and each
 * event reaches OnRTOrderData, which drops it unless it reports an execution on the account of a
 * qualifying order screen. What remains goes through NotiDataOf to the notification stack. The
 * screens come from the probe, so no notice shows until one is set.
 */
#include "trading/TradingCore.h"

#include "broker/CurrentCore.h"
#include "broker/OpenApiEnums.h"
#include "broker/TradeItems.h"
#include "foundation/Format.h"
#include "foundation/ProcessContext.h"

namespace varnok {

void TTradingCore::SetActive(bool AValue) {
    // FSubscription is the only record of the state; without this check a repeated true would
    // subscribe again.
    if (AValue == Active()) return;
    if (!AValue) {
        FSubscription.Reset();
        return;
    }
    FSubscription = OpenApiEvents().Subscribe<TOpenApiEvent<TRTOrderData>>(
        this, [this](const TOpenApiEvent<TRTOrderData>& AEvent) { OnRTOrderData(AEvent); });
}

TNotiData TTradingCore::NotiDataOf(const TRTOrderData& AData) {
    const std::string t = TOrderTypeHelper::ToString(AData.OrderType);
    return TNotiData::Create(AData.ItemCode, AData.ItemName, AData.OrderType, "[" + t + "체결]",
                             AData.ItemName,
                             FormatThousands(AData.ChePrice) + "원 " + FormatThousands(AData.CheQty) + "주",
                             t + "체결 되었습니다.");
}

void TTradingCore::OnRTOrderData(const TOpenApiEvent<TRTOrderData>& AEvent) {
    const TRTOrderData& data = AEvent.Data();
    if (data.OrderStatus != TRTOrderStatus::rosChekeyol) return;
    if (!FOrderScreens) return;
    bool ours = false;
    for (const auto& screen : FOrderScreens()) {
        // The empty check keeps a screen without an account from matching an event whose AcctNo is
        // empty too.
        if (!screen.IsShowing || !screen.IsAcctPwdVerified || screen.AcctNo.empty()) continue;
        if (SameTextAscii(screen.AcctNo, data.AcctNo)) {
            ours = true;
            break;
        }
    }
    if (!ours) return;
    // Some brokers leave the name out of their execution data: the session's stock master knows it.
    if (data.ItemName.empty()) {
        // Copied because the event's data is const. With no trade items at hand the notice still
        // goes out, with the name left empty.
        TRTOrderData named = data;
        if (const auto items = CurrentTradeItems()) named.ItemName = items->GetItemName(data.ItemCode);
        NotificationStack().New(NotiDataOf(named));
        return;
    }
    NotificationStack().New(NotiDataOf(data));
}

TTradingCore& TradingCore() {
    return ContextOwned<TTradingCore>();
}

}  // namespace varnok
