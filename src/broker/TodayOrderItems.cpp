#include "broker/TodayOrderItems.h"

#include <vector>

#include "foundation/Format.h"
#include "foundation/Utils.h"

namespace varnok {

std::string TTodayOrderItem::OrgOrderNoText() const {
    return org_order_no > 0 ? std::to_string(org_order_no) : std::string();
}

TTodayOrderItems::TTodayOrderItems(bool AEventEnabled) : TOpenApiHashedList<TTodayOrderItem>(AEventEnabled) {
    SetDisableEvent(true);
}

void TTodayOrderItems::ClearTimeStamps() {
    for (const auto& item : List()) item->TimeStamp = 0;
}

void TTodayOrderItems::ClearItemsByTimeStamp() {
    for (const auto& item : List())
        if (item->TimeStamp == 0) Remove(item);
}

std::string TTodaySummaryItem::Key() const {
    return DateToText(TradeDate, false);
}

TPLRateDayItems::~TPLRateDayItems() {
    // Announce the removals with this class's event while it still exists.
    RunLogged("TPLRateDayItems.Destroy", [this] { ClearOnDestroy(); });
}

std::string TPLRateDayItems::Key(const TPLRateDayItem& AItem) const {
    return Format("%s|%s|%s", {AItem.FullUserId, AItem.AcctNo, DateTimeToText(AItem.Date, false)});
}

void TPLRateDayItems::PostEvent(TOpenApiEventType AEventType, const TItemPtr& AItem) {
    static_cast<TEventBus&>(OpenApiEvents())
        .Post(std::make_shared<const TOpenApiRemoteUserDataEvent<TItemPtr>>(this, AEventType, AItem));
}

}  // namespace varnok
