#pragma once
// The broker's own stock master of a core: one TTradeItem per tradable stock with its prices, limits
// and flags and the last tick received for it. Ticks posted on the broker hub update their stock.

#include <cstdint>
#include <string>

#include "broker/CheItems.h"
#include "broker/HashedListEx.h"
#include "broker/OpenApiEnums.h"
#include "foundation/EventBus.h"

namespace varnok {

class TTradeItem {
  public:
    TTradeItem() = default;

    std::string Name;
    std::string Code;      // six digits; the key
    int64_t MedoHoga = 0;  // best ask
    int64_t MesuHoga = 0;  // best bid
    int64_t CurrPrice = 0;
    openapi::TMarketType MarketType = openapi::TMarketType::mtNone;
    int64_t PrevClosePrice = 0;
    int64_t StdPrice = 0;  // base price of the day
    int64_t ULPrice = 0;   // upper price limit; 0 while the stock has no quote
    int64_t Change = 0;
    int64_t DLPrice = 0;  // lower price limit; 0 while the stock has no quote
    int64_t OpenPrice = 0;
    bool IsPreferredStock = false;
    bool IsIssuesForAdminstration = false;
    bool IsSuspended = false;
    std::string CodeStd;  // ISIN
    int64_t TradeAmt = 0;
    int64_t TradeVol = 0;
    double ChangeRate = 0;
    double ChRate = 0;  // execution strength
    int64_t LowPrice = 0;
    int64_t HighPrice = 0;
    TDateTime CheTime = 0;
    bool IsCheFromTR = false;
    TCloseCheItem CloseCheItem;

    // The last tick.
    const TCheItem& CheItem() const { return FCheItem; }
    // Stores the tick and takes its prices, change, the day's volume and amount and its time; limits,
    // names and flags stay.
    void SetCheItem(const TCheItem& AValue);
    // Fills a tick from the item (code, name, prices, limits, volume, amount, time); its other fields
    // stay. Without argument: the item's own tick, after a quote query filled the item.
    void UpdateCheItem(TCheItem& ACheItem) const;
    void UpdateCheItem() { UpdateCheItem(FCheItem); }

    bool IsKospi() const { return MarketType == openapi::TMarketType::mtKospi; }
    bool IsKosdaq() const { return MarketType == openapi::TMarketType::mtKosdaq; }
    bool IsETF() const { return MarketType == openapi::TMarketType::mtETF; }
    bool IsKonex() const { return MarketType == openapi::TMarketType::mtKonex; }
    // The base price was adjusted (rights issue, dividend): it differs from the previous close.
    bool IsExRights() const { return StdPrice > 0 && PrevClosePrice > 0 && StdPrice != PrevClosePrice; }
    // "A" and the code.
    std::string ItemCode7() const { return "A" + Code; }

  private:
    TCheItem FCheItem;
};

class TTradeItems final : public TOpenApiHashedList<TTradeItem> {
  public:
    // Subscribes to the ticks on the broker hub.
    explicit TTradeItems(bool AEventEnabled);
    ~TTradeItems() override;

    std::string Key(const TTradeItem& AItem) const override { return AItem.Code; }

    // A tick of a held stock becomes its last tick and is announced with Updated; others are ignored.
    void OnCheItem(const TOpenApiEvent<TCheItem>& AEvent);

    // Look-ups by code; a stock not in the master gives a cleared tick, 0, "", mtNone or false.
    TCheItem GetCheItem(const std::string& ACode) const;
    int64_t GetCurrPrice(const std::string& ACode) const;
    std::string GetItemName(const std::string& ACode) const;
    openapi::TMarketType GetMarketType(const std::string& ACode) const;
    int64_t GetStdPrice(const std::string& ACode) const;
    bool IsKospi(const std::string& ACode) const;
    bool IsKosdaq(const std::string& ACode) const;
    bool IsKonex(const std::string& ACode) const;

  private:
    TEventSubscription FTicks;
};

}  // namespace varnok
