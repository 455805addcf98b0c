#pragma once
// The account's unfilled orders, one per order number. Each order keeps the last tick of its stock,
// and the list sums the unfilled quantity per stock and price four times a second for the order book
// grids.

#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "broker/CheItems.h"
#include "broker/HashedListEx.h"
#include "broker/OpenApiEnums.h"
#include "foundation/Core.h"
#include "foundation/EventBus.h"
#include "foundation/JsonUtil.h"

namespace varnok {

class TTradeItem;

class TMicheItem {
  public:
    // First seen now.
    TMicheItem();

    TDateTime OrderTime = 0;  // as the broker reports it
    int64_t CheQty = 0;
    openapi::TOrderType OrderType = openapi::TOrderType::otNone;
    int64_t MicheQty = 0;  // still unfilled
    int32_t OrderNo = 0;
    std::string ItemName;
    int64_t OrderPrice = 0;
    int64_t OrderQty = 0;
    std::string ItemCode;
    std::string OrgOrderNo;  // the order this one modified, when any
    int64_t ChePrice = 0;
    TOrderContractType OrderContractType = TOrderContractType::ctLimit;
    TDateTime LocalTimeStamp = 0;
    int32_t SeqNo = 0;  // position in the broker's answer
    bool IsMicheQtyChanged = false;
    TCheItem CheItem;  // the stock's last tick
    TMoneyType MoneyType = TMoneyType::mCash;
    TUserType UserType = TUserType::utNone;
    TDateTime CreateTime = 0;
    bool IsCanceling = false;  // a cancellation is on its way
    TDateTime TimeStamp = 0;   // when the list last posted an event for it
    std::string FullUserId;
    std::string AcctNo;

    // The order number as decimal text.
    std::string Key() const { return std::to_string(OrderNo); }
    // Whether A asks and has got what this has, at the same price.
    bool SameOrder(const TMicheItem& A) const {
        return MicheQty == A.MicheQty && CheQty == A.CheQty && OrderQty == A.OrderQty &&
               OrderPrice == A.OrderPrice;
    }
    const std::string& ItemNameForDisp() const { return ItemName; }
    // Whole seconds since CreateTime.
    int64_t ElasedSec() const;
    // "1:02:05", "1분01초", "59초", or "" before the first second.
    std::string ElasedTimeText() const;
    // A buy order waiting 300 seconds or more.
    bool IsSafeForCancel() const;
    bool IsTraderSafeForCancel() const { return IsSafeForCancel() && UserType == TUserType::utTrader; }
};

// The order's fields as JSON (for logs); the tick is left out.
VARNOK_JSON_MEMBERS(TMicheItem, OrderTime, CheQty, OrderType, MicheQty, OrderNo, ItemName, OrderPrice,
                    OrderQty, ItemCode, OrgOrderNo, ChePrice, OrderContractType, LocalTimeStamp, SeqNo,
                    IsMicheQtyChanged, MoneyType, UserType, CreateTime, IsCanceling, TimeStamp, FullUserId,
                    AcctNo)

class TMicheItems final : public TOpenApiHashedList<TMicheItem> {
  public:
    // Subscribes to ticks and stock-master changes on the broker hub and starts the 250 ms statistics.
    explicit TMicheItems(bool AEventEnabled);
    ~TMicheItems() override;

    std::string Key(const TMicheItem& AItem) const override { return AItem.Key(); }

    // Unfilled orders of the stock.
    int ItemCodeCount(const std::string& AItemCode) const;
    // The stock's orders, in the order they entered the list.
    std::vector<TItemPtr> ItemsOfCode(const std::string& AItemCode) const { return FByCode.Of(AItemCode); }
    // Unfilled quantity of the stock at the price, over all its orders, as of the last statistics pass.
    int64_t HogaPriceMicheCount(const std::string& AItemCode, int64_t APrice) const;
    // Sums of unfilled quantity times price: the stock's current price (current core's master) for a
    // market order, the order price otherwise. All orders, buy orders, sell orders.
    int64_t TotalMicheAmtCalc() const;
    int64_t TotalBuyMicheAmtCalc() const;
    int64_t TotalSellMicheAmtCalc() const;

    // The statistics pass the timer runs.
    void CalcHogaStats();

    void OnCheItem(const TOpenApiEvent<TCheItem>& AEvent);
    void OnTradeItemEvent(const TOpenApiEvent<std::shared_ptr<TTradeItem>>& AEvent);

  protected:
    // Stamps the order, posts; a new order then takes its stock's last tick from the current core.
    void PostEvent(TOpenApiEventType AEventType, const TItemPtr& AItem) override;
    void ItemEntered(const TItemPtr& AItem) override { FByCode.Add(AItem); }
    void ItemLeft(const TItemPtr& AItem) override { FByCode.Remove(AItem); }
    void DoUpdatedItem(const TItemPtr& AItem, const std::string& AKey) override;

  private:
    int64_t SumMicheAmt(openapi::TOrderType ASide, bool AAllSides) const;
    void CopyTick(const std::string& AItemCode, const TCheItem& ACheItem);

    std::unique_ptr<QTimer> FStatsTimer;
    std::unordered_map<std::string, int64_t> FHogaStatsDic;
    TEventSubscription FTicks;
    TEventSubscription FStockMaster;
    TItemCodeIndex<TMicheItem> FByCode;
};

}  // namespace varnok
