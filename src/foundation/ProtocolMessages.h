#pragma once
// The messages by which the market-data session, the data stores and the screens tell each other
// about loads, changes and the connection state on the default message manager. Delivery is
// synchronous; a JSON array a message carries is a copy, so a receiver may keep it.
//
// Several messages carry records and store items that are declared by the stores' own headers.
// They are only named here: a message that holds such a record by value is a class template whose
// argument defaults to the record, so it is instantiated where the record is complete (at the
// sender and at the receiver). A store item travels as a shared pointer, which keeps it valid for
// every receiver, also during the announcement of its removal.
//
// The generic three-value message of the per-stock data items (data id, stock code, the newest
// value's array) is TMessage<int, std::string, TJson>.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "foundation/Core.h"
#include "foundation/ItemChangeType.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"

namespace varnok {

// Records of the market-data layer (declared with their array forms elsewhere).
struct TNetCheData;
struct TNewHighPriceData;
struct TGoldenCrossData;
struct TDeadCrossData;
struct TMarketTimeData;
enum class TMarketTimeType : uint8_t;
struct TSPDetails;
struct TExtChartValues;
struct TUpjongData;
// Store items.
class TStockItem;
class TSPItem;
class TDayMAItem;
class TStockThemeItem;
template <class T>
class TCustomItem;

// A message of one value, told apart from other messages of the same value type by its tag.
template <class TTag, class T>
class TTaggedMessage : public TMessage<T> {
  public:
    using TMessage<T>::TMessage;
};

// A message without fields, one type per tag.
template <class TTag>
class TSignalMessage : public TMessageBase {};

// A message about one element of a keyed list (fields ChangeType and Item).
template <class TTag, class TItem>
class TItemChangeMessage : public TMessageBase {
  public:
    TItemChangeMessage(TItemChangeType AChangeType, std::shared_ptr<TItem> AItem)
        : ChangeType(AChangeType), Item(std::move(AItem)) {}
    TItemChangeType ChangeType;
    std::shared_ptr<TItem> Item;
};

// ---- commands to send, for the data-server link and the broker link alike ----

class TMsgSendCmd : public TMessageBase {
  public:
    TMsgSendCmd(int32_t AMainCmd, TJson ADataJA) : MainCmd(AMainCmd), DataJA(std::move(ADataJA)) {}
    int32_t MainCmd;
    TJson DataJA;
};

class TMsgSendCmdChannel : public TMessageBase {
  public:
    TMsgSendCmdChannel(int32_t AMainCmd, std::string AChannelId, int32_t ADataCmd, TJson ADataJA)
        : MainCmd(AMainCmd),
          ChannelId(std::move(AChannelId)),
          DataCmd(ADataCmd),
          DataJA(std::move(ADataJA)) {}
    int32_t MainCmd;  // the channel command: 1 subscribe, 2 unsubscribe, 3 publish
    std::string ChannelId;
    int32_t DataCmd;
    TJson DataJA;
};

class TMsgSendCmdChannelSubscribe : public TMsgSendCmdChannel {
  public:
    TMsgSendCmdChannelSubscribe(std::string AChannelId, int32_t ADataCmd, TJson ADataJA)
        : TMsgSendCmdChannel(1, std::move(AChannelId), ADataCmd, std::move(ADataJA)) {}
};

class TMsgSendCmdChannelUnsubscribe : public TMsgSendCmdChannel {
  public:
    TMsgSendCmdChannelUnsubscribe(std::string AChannelId, int32_t ADataCmd, TJson ADataJA)
        : TMsgSendCmdChannel(2, std::move(AChannelId), ADataCmd, std::move(ADataJA)) {}
};

// ---- stock master and supply/demand ----

using TMsgCheDataRemote = TTaggedMessage<struct TMsgCheDataRemoteTag, TNetCheData>;
using TMsgStockItemsReceived = TSignalMessage<struct TMsgStockItemsReceivedTag>;

class TMsgStockItemChange : public TMessageBase {
  public:
    TMsgStockItemChange(TItemChangeType AChangeType, std::shared_ptr<TStockItem> AStockItem)
        : ChangeType(AChangeType), StockItem(std::move(AStockItem)) {}
    TItemChangeType ChangeType;
    std::shared_ptr<TStockItem> StockItem;
};

class TMsgSPItemChange : public TMessageBase {
  public:
    TMsgSPItemChange(TItemChangeType AChangeType, std::shared_ptr<TSPItem> ASPItem)
        : ChangeType(AChangeType), SPItem(std::move(ASPItem)) {}
    TItemChangeType ChangeType;
    std::shared_ptr<TSPItem> SPItem;
};

using TMsgSPItemsBeginUpdate = TSignalMessage<struct TMsgSPItemsBeginUpdateTag>;
using TMsgSPItemsEndUpdate = TSignalMessage<struct TMsgSPItemsEndUpdateTag>;
using TMsgSPItemsLoaded = TSignalMessage<struct TMsgSPItemsLoadedTag>;
using TMsgRTCandleChanged = TTaggedMessage<struct TMsgRTCandleChangedTag, std::shared_ptr<TStockItem>>;
using TMsgStockSPItemChanged = TTaggedMessage<struct TMsgStockSPItemChangedTag, std::shared_ptr<TStockItem>>;
using TMsgStockFinanceDataChanged = TTaggedMessage<struct TMsgStockFinanceDataChangedTag, std::string>;

template <class TData = TNewHighPriceData>
class TMsgNewHighPriceDataOf : public TMessageBase {
  public:
    TMsgNewHighPriceDataOf(std::string AStockCode, TData AData)
        : StockCode(std::move(AStockCode)), NewHighPriceData(std::move(AData)) {}
    std::string StockCode;
    TData NewHighPriceData;
};
using TMsgNewHighPriceData = TMsgNewHighPriceDataOf<>;

// ---- day candles and moving averages ----

class TMsgDayCandles : public TMessageBase {
  public:
    TMsgDayCandles(std::string AStockCode, std::string AStockName, TJson ADayCandlesJA)
        : StockCode(std::move(AStockCode)),
          StockName(std::move(AStockName)),
          DayCandlesJA(std::move(ADayCandlesJA)) {}
    std::string StockCode;
    std::string StockName;
    TJson DayCandlesJA;
};

using TMsgDayMAItemChange = TItemChangeMessage<struct TMsgDayMAItemChangeTag, TDayMAItem>;
using TMsgDayMAItemsLoaded = TSignalMessage<struct TMsgDayMAItemsLoadedTag>;

template <class TData = TGoldenCrossData>
class TMsgGoldenCrossDataUpdateOf : public TMessageBase {
  public:
    TMsgGoldenCrossDataUpdateOf(std::string AStockCode, TData AData)
        : StockCode(std::move(AStockCode)), GoldenCrossData(std::move(AData)) {}
    std::string StockCode;
    TData GoldenCrossData;
};
using TMsgGoldenCrossDataUpdate = TMsgGoldenCrossDataUpdateOf<>;

template <class TData = TDeadCrossData>
class TMsgDeadCrossDataUpdateOf : public TMessageBase {
  public:
    TMsgDeadCrossDataUpdateOf(std::string AStockCode, TData AData)
        : StockCode(std::move(AStockCode)), DeadCrossData(std::move(AData)) {}
    std::string StockCode;
    TData DeadCrossData;
};
using TMsgDeadCrossDataUpdate = TMsgDeadCrossDataUpdateOf<>;

// ---- connection, application and session ----

using TMsgWebSocketConnected = TTaggedMessage<struct TMsgWebSocketConnectedTag, bool>;
using TMsgApplicationActivated = TSignalMessage<struct TMsgApplicationActivatedTag>;
using TMsgApplicationDeactivated = TSignalMessage<struct TMsgApplicationDeactivatedTag>;
using TMsgClearData = TSignalMessage<struct TMsgClearDataTag>;
using TMsgTerminateApp = TSignalMessage<struct TMsgTerminateAppTag>;
using TMsgUserInfoData = TSignalMessage<struct TMsgUserInfoDataTag>;
using TMsgUserInfoDataLoaded = TSignalMessage<struct TMsgUserInfoDataLoadedTag>;
using TMsgJORequestUserinfo = TSignalMessage<struct TMsgJORequestUserinfoTag>;
using TMsgPcAdItemsLoaded = TSignalMessage<struct TMsgPcAdItemsLoadedTag>;
using TMsgPcAdImagesLoaded = TSignalMessage<struct TMsgPcAdImagesLoadedTag>;

class TMsgPush : public TMessageBase {
  public:
    TMsgPush(std::string ATitle, std::string ABodyText)
        : Title(std::move(ATitle)), BodyText(std::move(ABodyText)) {}
    std::string Title;
    std::string BodyText;
    // Sends a push notice on the default manager, the manager itself as sender.
    static void SendMsg(const std::string& ATitle, const std::string& ABodyText) {
        auto& manager = TMessageManager::DefaultManager();
        manager.SendMessage(&manager, TMsgPush(ATitle, ABodyText));
    }
};

template <class TType = TMarketTimeType, class TData = TMarketTimeData>
class TMsgMarketTimeTypeOf : public TMessageBase {
  public:
    TMsgMarketTimeTypeOf(TType AMarketTimeType, TDateTime AServerTime, TData AMarketTimeData)
        : MarketTimeType(AMarketTimeType),
          ServerTime(AServerTime),
          MarketTimeData(std::move(AMarketTimeData)) {}
    TType MarketTimeType;
    TDateTime ServerTime;
    TData MarketTimeData;
};
using TMsgMarketTimeType = TMsgMarketTimeTypeOf<>;

// ---- stock themes ----

using TMsgStockThemeItemChange = TItemChangeMessage<struct TMsgStockThemeItemChangeTag, TStockThemeItem>;
using TMsgStockThemesCalculated = TSignalMessage<struct TMsgStockThemesCalculatedTag>;
using TMsgStockThemesClear = TSignalMessage<struct TMsgStockThemesClearTag>;
using TMsgStockThemesLoaded = TSignalMessage<struct TMsgStockThemesLoadedTag>;
using TMsgStockThemesBeginUpdate = TSignalMessage<struct TMsgStockThemesBeginUpdateTag>;
using TMsgStockThemesEndUpdate = TSignalMessage<struct TMsgStockThemesEndUpdateTag>;

// ---- per-stock data sets ----

using TMsgStockScoreChanged = TTaggedMessage<struct TMsgStockScoreChangedTag, std::string>;
using TMsgStockDailySPReceived = TTaggedMessage<struct TMsgStockDailySPReceivedTag, std::string>;
using TMsgStockDailySPUpdated = TTaggedMessage<struct TMsgStockDailySPUpdatedTag, std::string>;
using TMsgCorpPerfYrItemReceived = TTaggedMessage<struct TMsgCorpPerfYrItemReceivedTag, std::string>;
using TMsgCorpPerfQtItemReceived = TTaggedMessage<struct TMsgCorpPerfQtItemReceivedTag, std::string>;
using TMsgSPDetailReceived = TTaggedMessage<struct TMsgSPDetailReceivedTag, TSPDetails>;
using TMsgExtChartItemReceived = TTaggedMessage<struct TMsgExtChartItemReceivedTag, TExtChartValues>;

template <class TData = TUpjongData>
class TMsgUpjongItemChangeOf : public TMessageBase {
  public:
    TMsgUpjongItemChangeOf(TItemChangeType AChangeType, std::shared_ptr<TCustomItem<TData>> AUpjongItem)
        : ChangeType(AChangeType), UpjongItem(std::move(AUpjongItem)) {}
    TItemChangeType ChangeType;
    std::shared_ptr<TCustomItem<TData>> UpjongItem;
};
using TMsgUpjongItemChange = TMsgUpjongItemChangeOf<>;

// The three-value message of the day series is TMessage<int, std::string, TJson>: the data id (16,
// 100, 102 or 120), the stock or sector code and the item array of the series' new newest day.

}  // namespace varnok
