#include "itemlists/MarketFactLists.h"

namespace varnok {

TSearchKeywordHistoryItems::TSearchKeywordHistoryItems()
    : TRecordItems(136, "종목 키워드 검색 내역", "TSearchKeywordHistoryItems", 100) {}

TTopDeclineStockItems::TTopDeclineStockItems()
    : TRecordItems(140, "하락률 상위 100 종목", "TTopDeclineStockItems") {}

TPerfGoldLogicItems::TPerfGoldLogicItems() : TRecordItems(150, "실적포착", "TPerfGoldLogicItems") {}

TPFTurnAroundLogicItems::TPFTurnAroundLogicItems()
    : TRecordItems(152, "실적포착-턴어라운드", "TPFTurnAroundLogicItems") {}

TTopBizProfitsItems::TTopBizProfitsItems() : TRecordItems(154, "TOP100-영업이익", "TTopBizProfitsItems") {}

TRealtimeVIItems::TRealtimeVIItems() : TRecordItems(156, "실시간 VI", "TRealtimeVIItems") {}

TTopMarketCapItems::TTopMarketCapItems(TTopMarketCapType ATopMarketCapType)
    : TRecordItems(TopMarketCapDataId(ATopMarketCapType), TopMarketCapDataName(ATopMarketCapType),
                   "TTopMarketCapItems"),
      FTopMarketCapType(ATopMarketCapType) {}

TTodayCompIndexItems::TTodayCompIndexItems() : TRecordItems(200, "당일 지수 정보", "TTodayCompIndexItems") {}

TSearchKeywordHistoryItems* SearchKeywordHistoryItems() {
    return itemlists::ProcessWide<TSearchKeywordHistoryItems>();
}

TTopDeclineStockItems* TopDeclineStockItems() {
    return itemlists::ProcessWide<TTopDeclineStockItems>();
}

TPerfGoldLogicItems* PerfGoldLogicItems() {
    return itemlists::ProcessWide<TPerfGoldLogicItems>();
}

TPFTurnAroundLogicItems* PFTurnAroundLogicItems() {
    return itemlists::ProcessWide<TPFTurnAroundLogicItems>();
}

TTopBizProfitsItems* TopBizProfitsItems() {
    return itemlists::ProcessWide<TTopBizProfitsItems>();
}

TRealtimeVIItems* RealtimeVIItems() {
    return itemlists::ProcessWide<TRealtimeVIItems>();
}

TTopMarketCapItems* TopMarketCapItemsAll() {
    return itemlists::ProcessWide<TTopMarketCapItems, tmcAll>();
}

TTopMarketCapItems* TopMarketCapItemsKospi() {
    return itemlists::ProcessWide<TTopMarketCapItems, tmcKospi>();
}

TTopMarketCapItems* TopMarketCapItemsKosdaq() {
    return itemlists::ProcessWide<TTopMarketCapItems, tmcKosdaq>();
}

TTopMarketCapItems* TopMarketCapItems(TTopMarketCapType AType) {
    switch (AType) {
        case tmcAll:
            return TopMarketCapItemsAll();
        case tmcKospi:
            return TopMarketCapItemsKospi();
        case tmcKosdaq:
            return TopMarketCapItemsKosdaq();
    }
    return nullptr;
}

TTopMarketCapItems* TopMarketCapItems(int ADataId) {
    switch (ADataId) {
        case 160:
            return TopMarketCapItemsAll();
        case 162:
            return TopMarketCapItemsKospi();
        case 164:
            return TopMarketCapItemsKosdaq();
        default:
            return nullptr;
    }
}

TTodayCompIndexItems* TodayCompIndexItems() {
    return itemlists::ProcessWide<TTodayCompIndexItems>();
}

}  // namespace varnok
