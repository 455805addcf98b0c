#pragma once
// The account's holdings: one per stock and kind of money, and for credit holdings one per loan date
// (each loan is a position of its own). Every tick of a held stock revalues its holdings.

#include <cstdint>
#include <string>

#include "broker/CheItems.h"
#include "broker/HashedListEx.h"
#include "broker/OpenApiEnums.h"
#include "foundation/Core.h"
#include "foundation/EventBus.h"
#include "foundation/JsonUtil.h"

namespace varnok {

// The account summary that comes with a holdings query.
struct TJangoItemSummary {
    std::string AcctNo;
    int64_t Dpo = 0;     // cash deposit
    int64_t Dpo_D2 = 0;  // deposit on settlement day D+2
    int64_t TotalEvalAmt = 0;
    int64_t TotalMesuAmt = 0;
    int64_t TotalAssetAmt = 0;
    int64_t PLChange = 0;
    double PLRate = 0;
    int64_t TotalCreditAmt = 0;

    // Its fields by name, as the sessions log it.
    TJson ToJson() const;
};

// The key of a holding: code, money type ordinal and the loan date's number with two decimals,
// "005930|0|0.00" for cash.
std::string KeyForJango(const std::string& AItemCode, TMoneyType AMoneyType, TDateTime ALoanDate);

class TJangoItem {
  public:
    std::string FullUserId;
    TUserType UserType = TUserType::utNone;
    std::string AcctNo;
    std::string ItemCode;
    std::string ItemName;
    int64_t StdPrice = 0;
    int64_t MesuPrice = 0;  // average purchase price
    int64_t CurrPrice = 0;
    int64_t Change = 0;
    double ChangeRate = 0;
    int64_t MesuAmt = 0;  // purchase amount
    int64_t EvalAmt = 0;  // valuation
    int64_t PLChange = 0;
    double PLRate = 0;
    double WTRate = 0;  // weight in the account, percent
    int64_t FeeAmt = 0;
    int64_t TaxAmt = 0;
    int64_t TaxAndFeeAmt = 0;
    double FeeRate = 0;
    TMoneyType MoneyType = TMoneyType::mCash;
    TDateTime LoanDate = 0;  // 0 for cash
    TDateTime LocalTimeStamp = 0;
    int32_t SeqNo = 0;  // position in the broker's answer

    int64_t TotalQty() const { return FTotalQty; }
    // A new quantity marks the change, raises MaxTotalQty and, while TotalBuyQty is 0, becomes it.
    void SetTotalQty(int64_t AValue);
    int64_t TotalSellQty() const { return FTotalSellQty; }
    void SetTotalSellQty(int64_t AValue) { FTotalSellQty = AValue; }
    int64_t TotalBuyQty() const { return FTotalBuyQty; }
    void SetTotalBuyQty(int64_t AValue) { FTotalBuyQty = AValue; }
    // The largest TotalQty this holding has had.
    int64_t MaxTotalQty() const { return FMaxTotalQty; }
    bool IsTotalQtyChanged() const { return FIsTotalQtyChanged; }
    bool IsMedoQtyChanged() const { return FIsMedoQtyChanged; }
    // Quantity that may be sold now.
    int64_t MedoQty() const { return FMedoQty; }
    void SetMedoQty(int64_t AValue);
    int64_t LastMaxQtyRatioEventValue() const { return FLastMaxQtyRatioEventValue; }
    void SetLastMaxQtyRatioEventValue(int64_t AValue) { FLastMaxQtyRatioEventValue = AValue; }
    TDateTime TimeStamp() const { return FTimeStamp; }
    void SetTimeStamp(TDateTime AValue) { FTimeStamp = AValue; }
    bool IsChanged() const { return FIsTotalQtyChanged || FIsMedoQtyChanged; }
    void SetIsChanged(bool AValue) { FIsTotalQtyChanged = FIsMedoQtyChanged = AValue; }

    double MaxTotalQtyRatio() const;
    int64_t TotalQtyCalc() const { return FTotalBuyQty - FTotalSellQty; }
    double TotalQtyRatioCalc() const;

    // Takes price and change of a tick of this stock with a price above 0.
    void ApplyCheItem(const TCheItem& ACheItem);
    // Valuation, profit and rate at the current price (fees and taxes not deducted).
    void ProcessRealtimeData();
    int64_t TaxAndFeeAmtCalc() const;
    // The name, with "*" in front for a credit holding.
    std::string ItemNameForDisp() const;
    bool IsCredit() const { return MoneyType == TMoneyType::mCredit && LoanDate > 0; }
    std::string Key() const { return KeyForJango(ItemCode, MoneyType, LoanDate); }
    // Whether A holds what this holds, bought at the same cost; the market's figures aside.
    bool SameHolding(const TJangoItem& A) const {
        return TotalQty() == A.TotalQty() && MedoQty() == A.MedoQty() && MesuPrice == A.MesuPrice &&
               MesuAmt == A.MesuAmt;
    }

    friend void to_json(TJson& AJson, const TJangoItem& AValue);
    friend void from_json(const TJson& AJson, TJangoItem& AValue);

  private:
    int64_t FTotalQty = 0;
    int64_t FTotalSellQty = 0;
    int64_t FTotalBuyQty = 0;
    int64_t FMaxTotalQty = 0;
    bool FIsTotalQtyChanged = false;
    bool FIsMedoQtyChanged = false;
    int64_t FMedoQty = 0;
    int64_t FLastMaxQtyRatioEventValue = 0;
    TDateTime FTimeStamp = 0;
};

class TJangoItems final : public TOpenApiHashedList<TJangoItem> {
  public:
    // Subscribes to the ticks on the broker hub.
    explicit TJangoItems(bool AEventEnabled);
    ~TJangoItems() override;

    std::string Key(const TJangoItem& AItem) const override { return AItem.Key(); }

    TItemPtr FindEx(const std::string& AItemCode, TMoneyType AMoneyType, TDateTime ALoanDate) const;
    TItemPtr FindCash(const std::string& AItemCode) const;
    // MesuPrice / MedoQty of that holding; 0 when absent.
    int64_t GetUnitPrice(const std::string& AItemCode, TMoneyType AMoneyType, TDateTime ALoanDate) const;
    int64_t GetSellAvailQty(const std::string& AItemCode, TMoneyType AMoneyType, TDateTime ALoanDate) const;
    // MedoQty / TotalQty of the cash holding; 0 when absent.
    int64_t JangoAvailQty(const std::string& AItemCode) const;
    int64_t GetTotalCashQty(const std::string& AItemCode) const;
    // Sums over the stock's credit holdings.
    int64_t GetCreditItemTotalQty(const std::string& AItemCode) const;
    int64_t GetCreditItemAvailQty(const std::string& AItemCode) const;
    // Holdings of the stock, cash and credit.
    int JangoItemCount(const std::string& AItemCode) const;
    // The stock's holdings, in the order they entered the list.
    std::vector<TItemPtr> ItemsOfCode(const std::string& AItemCode) const { return FByCode.Of(AItemCode); }
    int64_t TotalBuyAmtCalc() const;
    int64_t TotalEvalAmtCalc() const;
    int64_t TotalCreditBuyAmtCalc() const;

    int64_t TotalFeeAmt() const { return FTotalFeeAmt; }
    int64_t TotalTaxAmt() const { return FTotalTaxAmt; }
    int64_t TotalPLChange() const { return FTotalPLChange; }
    int64_t TotalTaxAndFeeAmt() const { return FTotalTaxAndFeeAmt; }
    int64_t TotalFeeTaxAmt() const { return FTotalFeeAmt + FTotalTaxAmt; }
    int64_t TotalTaxAndFeeAmtCalc() const;
    // Adds up profit, fees and taxes of every holding into the four totals; Summary is not touched.
    void UpdateSummary();

    // Revalues every holding of the tick's stock, announcing each, then updates the totals once.
    void OnCheItem(const TOpenApiEvent<TCheItem>& AEvent);

    TJangoItemSummary Summary;

  protected:
    void PostEvent(TOpenApiEventType AEventType, const TItemPtr& AItem) override;
    void ItemEntered(const TItemPtr& AItem) override { FByCode.Add(AItem); }
    void ItemLeft(const TItemPtr& AItem) override { FByCode.Remove(AItem); }
    void DoUpdatedItem(const TItemPtr& AItem, const std::string& AKey) override;

  private:
    template <class F>
    int64_t Sum(F AValue) const;

    int64_t FTotalFeeAmt = 0;
    int64_t FTotalTaxAmt = 0;
    int64_t FTotalPLChange = 0;
    int64_t FTotalTaxAndFeeAmt = 0;
    TEventSubscription FTicks;
    TItemCodeIndex<TJangoItem> FByCode;
};

}  // namespace varnok
