#pragma once
// The account's trading day: today's orders with their fills, today's realised profit summary, and
// the profit/loss rates of a period with one entry per day.

#include <cstdint>
#include <memory>
#include <string>

#include "broker/CustomTypes.h"
#include "broker/HashedListEx.h"
#include "broker/OpenApiEnums.h"
#include "foundation/Core.h"
#include "foundation/JsonUtil.h"

namespace varnok {

// An event of the broker hub for data of a remote user; the same shape as TOpenApiEvent<T>.
template <class T>
class TOpenApiRemoteUserDataEvent : public TTypedEvent<TOpenApiEventType, T> {
  public:
    TOpenApiRemoteUserDataEvent(const void* ASender, TOpenApiEventType AEventType, T AData)
        : TTypedEvent<TOpenApiEventType, T>(ASender, AEventType, std::move(AData),
                                            OpenApiEventTypeName(AEventType)) {}
};

// One order row of today. The lower-case fields carry the broker's own names.
struct TTodayOrderItem {
    TDateTime TimeStamp = 0;  // refresh mark
    int32_t org_order_no = 0;
    int32_t order_no = 0;  // the key
    std::string jong_code;
    std::string meme_gubun;
    std::string order_gubun;
    int32_t order_cnt = 0;
    int32_t order_price = 0;
    int32_t contract_cnt = 0;
    int32_t contract_price = 0;
    int32_t sum_contract_cnt = 0;
    std::string mod_can_gubun;
    std::string order_proc_gubun;
    int32_t non_contract_cnt = 0;
    int32_t mod_can_cnt = 0;
    std::string credit_gubun;
    std::string jong_code_hide;
    int32_t contract_cnt_hide = 0;
    std::string trade_gubun;
    std::string ItemCode;
    std::string ItemName;
    openapi::TOrderType OrderType = openapi::TOrderType::otNone;
    openapi::TOrderType OrgOrderType = openapi::TOrderType::otNone;
    TOrderContractType OrderContractType = TOrderContractType::ctLimit;
    TMoneyType MoneyType = TMoneyType::mCash;

    std::string Key() const { return std::to_string(order_no); }
    // org_order_no as text; empty when 0.
    std::string OrgOrderNoText() const;
    // Filled quantity times fill price, and unfilled quantity times order price, in 64 bits.
    int64_t TotalCheAmt() const { return static_cast<int64_t>(contract_cnt) * contract_price; }
    int64_t TotalMicheAmt() const { return static_cast<int64_t>(non_contract_cnt) * order_price; }
};

VARNOK_JSON_MEMBERS(TTodayOrderItem, TimeStamp, org_order_no, order_no, jong_code, meme_gubun, order_gubun,
                    order_cnt, order_price, contract_cnt, contract_price, sum_contract_cnt, mod_can_gubun,
                    order_proc_gubun, non_contract_cnt, mod_can_cnt, credit_gubun, jong_code_hide,
                    contract_cnt_hide, trade_gubun, ItemCode, ItemName, OrderType, OrgOrderType,
                    OrderContractType, MoneyType)

// The orders of the first refresh are not announced one by one (the list starts with DisableEvent);
// the broker session posts the whole list and then clears DisableEvent.
class TTodayOrderItems final : public TOpenApiHashedList<TTodayOrderItem> {
  public:
    explicit TTodayOrderItems(bool AEventEnabled);

    std::string Key(const TTodayOrderItem& AItem) const override { return AItem.Key(); }

    // A refresh marks every order unseen, stamps each order of the answer, then removes the unseen.
    void ClearTimeStamps();
    void ClearItemsByTimeStamp();
};

struct TTodaySummary {
    std::string FullUserId;
    std::string AcctNo;
    TOpenApiType OpenApiType = TOpenApiType::oatNone;
    int64_t PLChange = 0;  // realised profit or loss
    double PLRate = 0;
    int64_t FeeAmt = 0;
    int64_t TaxAmt = 0;
    int64_t TotalFeeTaxAmt = 0;
};

struct TTodaySummaryItem {
    TDateTime TradeDate = 0;
    TTodaySummary TradeSummary;

    // "YYYYMMDD" of the trade date.
    std::string Key() const;
};

// The totals of a requested period.
struct TPLRateSummaryItem {
    TUserPLRateReq ReqParams;
    std::string FullUserId;
    std::string AcctNo;
    int64_t PLChange = 0;
    double PLRate = 0;
    int64_t FeeAmt = 0;
    int64_t TaxAmt = 0;
    int64_t TotalFeeTaxAmt = 0;
};

struct TPLRateDayItem {
    std::string FullUserId;
    std::string AcctNo;
    TDateTime Date = 0;
    int64_t PLChange = 0;
    int64_t FeeTaxtAmt = 0;  // fees and taxes of the day
};

// Posts TOpenApiRemoteUserDataEvent<std::shared_ptr<TPLRateDayItem>>.
class TPLRateDayItems final : public TOpenApiHashedList<TPLRateDayItem> {
  public:
    explicit TPLRateDayItems(bool AEventEnabled) : TOpenApiHashedList<TPLRateDayItem>(AEventEnabled) {}
    ~TPLRateDayItems() override;

    // "user|account|YYYY-MM-DD HH:NN:SS".
    std::string Key(const TPLRateDayItem& AItem) const override;

  protected:
    void PostEvent(TOpenApiEventType AEventType, const TItemPtr& AItem) override;
};

}  // namespace varnok
