#pragma once
// The Kyobo layer's unfilled orders: one order per order number, and the list that a refresh merges
// into so that an order that stays keeps its object, its creation time and its flags.

#include <cstdint>
#include <memory>
#include <string>

#include "broker/kyobo/KeyedList.h"
#include "broker/kyobo/KyoboCommon.h"
#include "foundation/Core.h"

namespace varnok::kyobo {

class TMiches;

class TMiche {
  public:
    // Made now, for AOwner (not owned; cleared when the order leaves that list).
    explicit TMiche(TMiches* AOwner = nullptr);

    // Takes AItem's content (null ignored); the owner, the processing flag, the trigger and the
    // creation time stay this order's own.
    void Assign(const TMiche* AItem);
    const std::string& Key() const { return OrderNo; }
    TOrderTriggerType OrderTriggerType() const { return FOrderTriggerType; }
    TDateTime LocalCreateTime() const { return FLocalCreateTime; }

    TMiches* Owner = nullptr;
    std::string OrderNo;
    TOrderType OrderType = TOrderType::otNone;
    int64_t CheQty = 0;
    std::string AccNo;
    std::string StockName;
    int64_t MicheQty = 0;
    std::string StockCode;
    int64_t OrdUPrice = 0;
    int64_t OrdQty = 0;
    std::string OrdStatusName;
    int64_t CheUPrice = 0;
    std::string OrdTimeText;  // HHMMSS
    std::string OrgOrderNo;
    std::string OrdTimeTextDisp;  // HH:MM:SS
    std::string BidPriceCode;
    int32_t CondType = 0;
    int32_t JangTimeGB = 0;
    std::string AsprPtrnName;
    std::string AsprPtCd;
    bool IsProcessing = false;  // the session's flag; this layer never sets it
    std::string MoneyTypeText;

  private:
    TOrderTriggerType FOrderTriggerType = TOrderTriggerType::ottNone;
    TDateTime FLocalCreateTime;
};

class TMiches : public TKeyedList<TMiche, TMiches> {
  public:
    using TKeyedList::TKeyedList;

    // Merges a freshly read list (null ignored) into this one; ANewMiches stays as it was.
    void Update(const TMiches* ANewMiches) {
        if (ANewMiches) Merge(*ANewMiches, false);
    }
    int BuyCount() const { return CountOf(TOrderType::otBuy); }
    int SellCount() const { return CountOf(TOrderType::otSell); }

  private:
    int CountOf(TOrderType AType) const;
};

// The process-wide lists: the master list of unfilled orders and the work list a reply is read into.
TMiches& Miches();
TMiches& NewMiches();

}  // namespace varnok::kyobo
