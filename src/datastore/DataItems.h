#pragma once
// The simple numbered data sets that the servers feed besides the stock master: the two top-100
// rankings, the four score lists, the three top supply/demand picks, the index quotes, the ads, the
// sectors and the two market-indicator lists. Each exists once, behind its accessor, which creates it
// on the first call (also when two threads make that call together) and keeps it to the end of the
// program. The session core finds a set by its data id, applies whole lists with FromJA and single
// changes with ItemFromJA and AddOrUpdate, Remove, ProcessItemChange or ProcessItem.
//
// Data id, accessor, title (DataName), limit and cache file of each set:
//   14  CRRankLogicItems               "상승률 상위 100종목"  none  data/CRRankLogic.json
//   15  VolRankLogicItems              "거랭 상위 100종목"    none  data/VOLRankLogic.json
//   22  StockScoreTotalItems           "종합점수"             none  data/StockScoreTotal.json
//   24  StockScoreChartItems           "차트점수"             none  data/StockScoreChart.json
//   26  StockScoreSPItems              "수급점수"             none  data/StockScoreSP.json
//   28  StockScoreChangeItems          "급상승"               none  data/StockScoreChange.json
//   30  TopSPItemsFK                   "양매수"               none  data/30.json
//   32  TopSPItemsF                    "외국인 매집"          none  data/32.json
//   34  TopSPItemsK                    "기관 매집"            none  data/34.json
//   90  CompositeIndexItems            "업종지수"             none  data/90.json
//   106 PcAdItems                      "광고"                 none  data/광고.json
//   108 UpjongItems                    "업종"                 none  data/업종.json
//   202 StockIndexDataItemsKospi       "증시지표-KOSPI"       none  data/202.json
//   204 StockIndexDataItemsKosdaq      "증시지표-KOSDAQ"      none  data/204.json
// The signal lists 10 and 12 are in LogicItems.h. The series sets (daily supply/demand 16 and 120,
// company results 39 and 40, index day candles 80 and 82 and the sector charts, supply/demand details
// 100 and extra chart values 102, the new-high lists 110 to 117) have headers of their own. Nothing
// reads or writes the cache files while the program runs; the names are fixed for Load and Save.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastore/DataItemsRecords.h"
#include "datastore/DataSetKit.h"
#include "foundation/DataTypes.h"

namespace varnok {

// --- the change-rate ranking (14): messages of its own instead of the data-id messages ---

// An addition or removal of a stock; StockCode is empty when no element is given.
class TMsgCRRankLogicItemChange : public TMsgOwnItemChange<TCRRankLogicData> {};
class TMsgCRRankLogicItemsBeginUpdate : public TMessageBase {};
class TMsgCRRankLogicItemsEndUpdate : public TMessageBase {};
// A refresh completed (a failed one sends the end message only).
class TMsgCRRankLogicItemsLoaded : public TMessageBase {};

class TCRRankLogicItems
    : public TOwnMsgDataSet<TCRRankLogicData, TMsgCRRankLogicItemChange, TMsgCRRankLogicItemsLoaded,
                            TMsgCRRankLogicItemsBeginUpdate, TMsgCRRankLogicItemsEndUpdate> {
  public:
    TCRRankLogicItems();
};

// --- the volume ranking (15) ---

class TVolRankLogicItems : public TDataSet<TVolRankLogicData> {
  public:
    TVolRankLogicItems();
};

// --- the score lists (22, 24, 26, 28) ---

// The count 50 is kept as the lists' nominal size; the store takes any number of stocks.
template <class T>
class TStockScoreItems : public TDataSet<T> {
  public:
    TStockScoreItems(int ADataId, const std::string& ADataName, const std::string& AClassName)
        : TDataSet<T>(ADataId, ADataName, AClassName) {}
    int MaxCount() const { return FMaxCount; }

  private:
    int FMaxCount = 50;
};

class TStockScoreTotalItems : public TStockScoreItems<TStockScoreTotalData> {
  public:
    TStockScoreTotalItems();
};

class TStockScoreChartItems : public TStockScoreItems<TStockScoreChartData> {
  public:
    TStockScoreChartItems();
};

class TStockScoreSPItems : public TStockScoreItems<TStockScoreSPData> {
  public:
    TStockScoreSPItems();
};

class TStockScoreChangeItems : public TStockScoreItems<TStockScoreChangeData> {
  public:
    TStockScoreChangeItems();
};

// --- the top supply/demand picks (30, 32, 34) ---

class TTopSPItems : public TDataSet<TTopSPData> {
  public:
    // AMaxCount is kept as the list's nominal size, not applied.
    TTopSPItems(int ADataId, const std::string& ADataName, int AMaxCount);
    int MaxCount() const { return FMaxCount; }

  private:
    int FMaxCount;
};

// --- the index quotes (90) ---

class TCompositeIndexItems : public TDataSet<TCompositeIndexData> {
  public:
    TCompositeIndexItems(int ADataId, const std::string& ADataName);
    // The composite index of a market: "0001" for mtKOSPI, "1001" for mtKOSDAQ; null for any other
    // market type or a missing quote.
    TItemPtr GetItemByMarketType(TMarketType AMarketType) const;
    // T of the element added last; 0 for an empty list.
    TDate LastDate() const;
};

// --- the ads (106) ---

// Walked by the ad manager from a thread of its own: every change of a record happens under the
// store's lock, and Records and TryGetRecord copy records under it. A background walk uses those; an
// element handed out by Item or Iterate may be rewritten by the main thread while it reads it.
class TPcAdItems : public TDataSet<TPcAdData> {
    using Base = TDataSet<TPcAdData>;

  public:
    TPcAdItems(int ADataId, const std::string& ADataName);

    // Copies of every record in list order.
    std::vector<TPcAdData> Records() const;
    // A copy of the record of an ad id; false when there is none.
    bool TryGetRecord(const std::string& AId, TPcAdData& AData) const;

    // The writers of the set, each under the lock for the whole change.
    void FromJA(const TJson& AJA) override;
    TItemPtr AddOrUpdate(const TPcAdData& AData, bool& AIsChanged);
    TItemPtr AddOrUpdate(const TPcAdData& AData);
    void ProcessItemChange(TItemChangeType AChangeType, const TJson& AJA, const std::string& AItemId);
    TItemPtr ProcessItem(const TJson& AJA, bool AForceUpdated);
};

// --- the sectors (108) ---

class TUpjongItems : public TDataSet<TUpjongData> {
  public:
    TUpjongItems(int ADataId, const std::string& ADataName);
    // The name of the sector of a code; empty when there is none.
    std::string UpjongName(const std::string& ACode) const;
};

// --- the market indicators (202, 204) ---

class TStockIndexDataItems : public TDataSet<TStockIndexData> {
  public:
    TStockIndexDataItems(int ADataId, const std::string& ADataName);
};

// --- accessors ---

TCRRankLogicItems& CRRankLogicItems();
TVolRankLogicItems& VolRankLogicItems();
TStockScoreTotalItems& StockScoreTotalItems();
TStockScoreChartItems& StockScoreChartItems();
TStockScoreSPItems& StockScoreSPItems();
TStockScoreChangeItems& StockScoreChangeItems();
TTopSPItems& TopSPItemsFK();
TTopSPItems& TopSPItemsF();
TTopSPItems& TopSPItemsK();
TCompositeIndexItems& CompositeIndexItems();
TPcAdItems& PcAdItems();
TUpjongItems& UpjongItems();
TStockIndexDataItems& StockIndexDataItemsKospi();
TStockIndexDataItems& StockIndexDataItemsKosdaq();

// The expert codes of the content server's "ExpertsCodes" list, each a key with an empty value. Filled
// and read on the main thread.
std::unordered_map<std::string, std::string>& ExpertsCodes();

}  // namespace varnok
