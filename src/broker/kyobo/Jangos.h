#pragma once
// The Kyobo layer's holdings: one entry per stock, cash or credit kind and loan date, and the list
// that a refresh merges into so that a holding that stays keeps its object.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "broker/kyobo/KeyedList.h"

namespace varnok::kyobo {

class TJangos;

class TJango {
  public:
    // Made for AOwner (not owned; cleared when the holding leaves that list).
    explicit TJango(TJangos* AOwner = nullptr) : Owner(AOwner) {}

    // Takes AItem's content (null ignored) and forgets the snapshot; owner and stock stay.
    void Assign(const TJango* AItem);
    void Snapshot() { SnapTotalQty = TotalQty; }
    // "code|money type|loan date": one stock may be held in cash and on several loans.
    std::string Key() const;

    TJangos* Owner = nullptr;
    std::shared_ptr<void> Stock;  // the session's reference; this layer never sets it
    std::string StockName;
    std::string StockCode;
    int64_t TotalQty = 0;
    int64_t BuyUPrice = 0;
    int64_t AvailQty = 0;
    int64_t TotalBuyPriceByChekyeol = 0;
    int64_t SnapTotalQty = 0;
    int64_t EvalAmt = 0;
    int64_t PLChange = 0;
    double PLRate = 0;
    int64_t FeeAmt = 0;
    int64_t CurrPrice = 0;
    int64_t TaxtAndFeeAmt = 0;
    int64_t TaxAmt = 0;
    std::string LoanDateText;
    std::string MoneyTypeText;
};

class TJangos : public TKeyedList<TJango, TJangos> {
  public:
    using TKeyedList::Find;
    using TKeyedList::TKeyedList;

    static std::string ItemKey(const std::string& AStockCode, const std::string& AMoneyTypeText,
                               const std::string& ALoanDateText) {
        return AStockCode + "|" + AMoneyTypeText + "|" + ALoanDateText;
    }
    TItemPtr Find(const std::string& AStockCode, const std::string& AMoneyTypeText,
                  const std::string& ALoanDateText) const {
        return Find(ItemKey(AStockCode, AMoneyTypeText, ALoanDateText));
    }
    TItemPtr First() const { return GetItems(0); }

    // Merges a freshly read list (null ignored) into this one. Holdings new to this list join it in
    // the reverse of their order in ANewJangos.
    void Assign(const TJangos* ANewJangos) {
        if (ANewJangos) Merge(*ANewJangos, true);
    }
    // Remembers every holding's quantity (master list only).
    void Snapshot();
    int64_t EvalAmt() const;

    std::function<void()> OnChange;  // for the session; nothing here fires it
    bool IsDirty = false;            // for the session; nothing here sets it
};

// The process-wide lists: the master holdings and the work list a reply is read into.
TJangos& Jangos();
TJangos& NewJangos();

}  // namespace varnok::kyobo
