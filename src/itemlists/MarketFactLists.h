#pragma once
// The market fact lists: 136, 140, 150, 152, 154, 156, 160-164 and 200.

#include <string>

#include "itemlists/ItemListKit.h"
#include "itemlists/MarketFactRecords.h"

namespace varnok {

class TSearchKeywordHistoryItems : public TRecordItems<TSearchKeywordHistoryData> {
  public:
    TSearchKeywordHistoryItems();
};

class TTopDeclineStockItems : public TRecordItems<TTopDeclineStockData> {
  public:
    TTopDeclineStockItems();
};

class TPerfGoldLogicItems : public TRecordItems<TPerfGoldLogicData> {
  public:
    TPerfGoldLogicItems();
    // The key of a stock and a period.
    static std::string Key(const std::string& AStockCode, TPerfGoldLogicDataType ADataType) {
        return TPerfGoldLogicData::Key(AStockCode, ADataType);
    }
};

class TPFTurnAroundLogicItems : public TRecordItems<TPFTurnAroundLogicData> {
  public:
    TPFTurnAroundLogicItems();
};

class TTopBizProfitsItems : public TRecordItems<TTopBizProfitsData> {
  public:
    TTopBizProfitsItems();
};

class TRealtimeVIItems : public TRecordItems<TRealtimeVIData> {
  public:
    TRealtimeVIItems();
    // The key of an element (empty for none), a record, or a stock and a type.
    static std::string ItemKeyEx(const TItemPtr& AItem) {
        return AItem ? AItem->Data().Key() : std::string();
    }
    static std::string ItemKeyEx(const TRealtimeVIData& AData) { return AData.Key(); }
    static std::string ItemKeyEx(const std::string& AStockCode, TRealtimeVIType AType) {
        return TRealtimeVIData::Key(AStockCode, AType);
    }
};

class TTopMarketCapItems : public TRecordItems<TTopMarketCapData> {
  public:
    explicit TTopMarketCapItems(TTopMarketCapType ATopMarketCapType);
    TTopMarketCapType TopMarketCapType() const { return FTopMarketCapType; }

  private:
    TTopMarketCapType FTopMarketCapType;
};

class TTodayCompIndexItems : public TRecordItems<TTodayCompIndexData> {
  public:
    TTodayCompIndexItems();
};

// The process-wide lists, created on the first call.
TSearchKeywordHistoryItems& SearchKeywordHistoryItems();
TTopDeclineStockItems& TopDeclineStockItems();
TPerfGoldLogicItems& PerfGoldLogicItems();
TPFTurnAroundLogicItems& PFTurnAroundLogicItems();
TTopBizProfitsItems& TopBizProfitsItems();
TRealtimeVIItems& RealtimeVIItems();
TTopMarketCapItems& TopMarketCapItemsAll();
TTopMarketCapItems& TopMarketCapItemsKospi();
TTopMarketCapItems& TopMarketCapItemsKosdaq();
// The list of a type, or of data id 160, 162 or 164; null for anything else.
TTopMarketCapItems* TopMarketCapItems(TTopMarketCapType AType);
TTopMarketCapItems* TopMarketCapItems(int ADataId);
TTodayCompIndexItems& TodayCompIndexItems();

}  // namespace varnok
