#pragma once
// Stand-ins the broker data-set tests share: a current core that holds only a stock master, and
// quick builders of stocks and ticks.

#include <memory>
#include <string>

#include "broker/CurrentCore.h"
#include "broker/TradeItems.h"

namespace varnok::brokertest {

// A current core with its own stock master (events on); current while it lives.
class FakeCore final : public ICurrentOpenApiCore {
  public:
    TOpenApiType OpenApiType() const override { return TOpenApiType::oatKiwoom; }
    TTradeItems* TradeItems() const override { return FTradeItems.get(); }

    std::unique_ptr<TTradeItems> FTradeItems = std::make_unique<TTradeItems>(true);
};

struct CurrentCoreScope {
    std::shared_ptr<FakeCore> Core = std::make_shared<FakeCore>();
    CurrentCoreScope() { SetCurrentOpenApiCore(Core); }
    ~CurrentCoreScope() { SetCurrentOpenApiCore(nullptr); }
    TTradeItems& Items() const { return *Core->FTradeItems; }
};

inline std::shared_ptr<TTradeItem> Stock(const std::string& ACode, int64_t ACurrPrice = 0,
                                         int64_t AULPrice = 0, int64_t ADLPrice = 0) {
    auto item = std::make_shared<TTradeItem>();
    item->Code = ACode;
    item->Name = "종목" + ACode;
    item->CurrPrice = ACurrPrice;
    item->ULPrice = AULPrice;
    item->DLPrice = ADLPrice;
    return item;
}

inline TCheItem Tick(const std::string& ACode, int64_t ACurrPrice) {
    TCheItem t;
    t.ItemCode = ACode;
    t.CurrPrice = ACurrPrice;
    return t;
}

}  // namespace varnok::brokertest
