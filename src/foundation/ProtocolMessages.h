#pragma once
// Message classes by which the stores announce their loads and changes on the default message manager.
// Stocks and moving-average items travel as shared pointers so that a receiver never holds a freed one,
// also when the message announces its removal.

#include <memory>
#include <string>

#include "foundation/DataTypes.h"
#include "foundation/ItemChangeType.h"
#include "foundation/MessageManager.h"

namespace varnok {

class TStockItem;
class TDayMAItem;

// An addition, update or removal of a stock of the stock master.
class TMsgStockItemChange : public TMessageBase {
  public:
    TMsgStockItemChange() = default;
    TMsgStockItemChange(TItemChangeType AChangeType, std::shared_ptr<TStockItem> AStockItem)
        : ChangeType(AChangeType), StockItem(std::move(AStockItem)) {}
    TItemChangeType ChangeType = icAdd;
    std::shared_ptr<TStockItem> StockItem;
};

// The stock master has loaded a simple or a compact stock list.
class TMsgStockItemsReceived : public TMessageBase {};

// A tick changed the live candle of the stock.
class TMsgRTCandleChanged : public TMessage<std::shared_ptr<TStockItem>> {
  public:
    using TMessage<std::shared_ptr<TStockItem>>::TMessage;
};

// The valuation figures of the stock of this code changed.
class TMsgStockFinanceDataChanged : public TMessage<std::string> {
  public:
    using TMessage<std::string>::TMessage;
};

class TMsgNewHighPriceData : public TMessageBase {
  public:
    TMsgNewHighPriceData() = default;
    TMsgNewHighPriceData(std::string AStockCode, const TNewHighPriceData& AData)
        : StockCode(std::move(AStockCode)), NewHighPriceData(AData) {}
    std::string StockCode;
    TNewHighPriceData NewHighPriceData{};
};

// The newest golden cross of a stock's 5-day over its 20-day average changed.
class TMsgGoldenCrossDataUpdate : public TMessageBase {
  public:
    TMsgGoldenCrossDataUpdate() = default;
    TMsgGoldenCrossDataUpdate(std::string AStockCode, const TGoldenCrossData& AData)
        : StockCode(std::move(AStockCode)), GoldenCrossData(AData) {}
    std::string StockCode;
    TGoldenCrossData GoldenCrossData{};
};

// The newest dead cross changed.
class TMsgDeadCrossDataUpdate : public TMessageBase {
  public:
    TMsgDeadCrossDataUpdate() = default;
    TMsgDeadCrossDataUpdate(std::string AStockCode, const TDeadCrossData& AData)
        : StockCode(std::move(AStockCode)), DeadCrossData(AData) {}
    std::string StockCode;
    TDeadCrossData DeadCrossData{};
};

// A tick, sent after the stock master has applied it.
class TMsgCheDataRemote : public TMessage<TNetCheData> {
  public:
    using TMessage<TNetCheData>::TMessage;
};

// An addition, update or removal of a stock's moving-average item.
class TMsgDayMAItemChange : public TMessageBase {
  public:
    TMsgDayMAItemChange() = default;
    TMsgDayMAItemChange(TItemChangeType AChangeType, std::shared_ptr<TDayMAItem> AItem)
        : ChangeType(AChangeType), Item(std::move(AItem)) {}
    TItemChangeType ChangeType = icAdd;
    std::shared_ptr<TDayMAItem> Item;
};

// The moving-average store finished a whole-set load.
class TMsgDayMAItemsLoaded : public TMessageBase {};

// The theme tree: a load begins (references into the old tree become invalid), a calculation ended,
// a load ended. Sent by the theme root with itself as sender.
class TMsgStockThemesClear : public TMessageBase {};
class TMsgStockThemesCalculated : public TMessageBase {};
class TMsgStockThemesLoaded : public TMessageBase {};

// The three-value message of the day series is TMessage<int, std::string, TJson>: the data id (16,
// 100, 102 or 120), the stock or sector code and the item array of the series' new newest day.

}  // namespace varnok
