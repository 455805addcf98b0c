/*
 * Defines the market fact lists by id and title and gives access to the context-owned instance of
 * each. Most lists have a class of their own, while the three market capitalisation rankings share
 * one class that takes the market type at construction. Those three can also be looked up by type
 * or by data id, and both lookups end in the same accessors, so every route reaches the same
 * object.
 */
#include "itemlists/MarketFactLists.h"

#include "foundation/ProcessContext.h"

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

TSearchKeywordHistoryItems& SearchKeywordHistoryItems() {
    return ContextOwned<TSearchKeywordHistoryItems>();
}

TTopDeclineStockItems& TopDeclineStockItems() {
    return ContextOwned<TTopDeclineStockItems>();
}

TPerfGoldLogicItems& PerfGoldLogicItems() {
    return ContextOwned<TPerfGoldLogicItems>();
}

TPFTurnAroundLogicItems& PFTurnAroundLogicItems() {
    return ContextOwned<TPFTurnAroundLogicItems>();
}

TTopBizProfitsItems& TopBizProfitsItems() {
    return ContextOwned<TTopBizProfitsItems>();
}

TRealtimeVIItems& RealtimeVIItems() {
    return ContextOwned<TRealtimeVIItems>();
}

TTopMarketCapItems& TopMarketCapItemsAll() {
    // The type appears twice for two purposes: as a template argument it tells apart three
    // instances of one class, and as a call argument it reaches the constructor. The two must
    // match.
    return ContextOwned<TTopMarketCapItems, tmcAll>(tmcAll);
}

TTopMarketCapItems& TopMarketCapItemsKospi() {
    return ContextOwned<TTopMarketCapItems, tmcKospi>(tmcKospi);
}

TTopMarketCapItems& TopMarketCapItemsKosdaq() {
    return ContextOwned<TTopMarketCapItems, tmcKosdaq>(tmcKosdaq);
}

TTopMarketCapItems* TopMarketCapItems(TTopMarketCapType AType) {
    switch (AType) {
        case tmcAll:
            return &TopMarketCapItemsAll();
        case tmcKospi:
            return &TopMarketCapItemsKospi();
        case tmcKosdaq:
            return &TopMarketCapItemsKosdaq();
    }
    // Reached for a value outside the enum, such as 3. TopMarketCapDataId maps that same value to
    // 160, so the id and the list lookup differ there.
    return nullptr;
}

TTopMarketCapItems* TopMarketCapItems(int ADataId) {
    // This overload takes data ids, not type values: a plain int 1 gives null although tmcKospi
    // equals 1, while the enumerator itself selects the other overload. The cases must agree with
    // TopMarketCapDataId.
    switch (ADataId) {
        case 160:
            return &TopMarketCapItemsAll();
        case 162:
            return &TopMarketCapItemsKospi();
        case 164:
            return &TopMarketCapItemsKosdaq();
        default:
            return nullptr;
    }
}

TTodayCompIndexItems& TodayCompIndexItems() {
    return ContextOwned<TTodayCompIndexItems>();
}

}  // namespace varnok
