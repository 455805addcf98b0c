#pragma once
// Day candles of the market indices, one element per trading day keyed by its date, at most 400 per
// set: KOSPI (data id 80), KOSDAQ (82) and one set per sector index (10000 + code for KOSPI sectors,
// 11000 + code for KOSDAQ sectors) held by TUpjongChartCore. A complete refresh drops invalid candles
// and candles dated after today; the chart pages get the candles oldest first, index values / 100.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/CustomItems.h"
#include "foundation/DataTypes.h"

namespace varnok {

struct TCompositeIndexChartData {
    TCandle Candle;  // O, H, L, C: the index times 100

    void Clear() { *this = TCompositeIndexChartData(); }
    bool IsValid() const { return Candle.IsValid(); }
    void UpdateCandle(const TCandle& ACandle) { Candle = ACandle; }
};

class TCompositeIndexChartItems : public TCustomItemsWithMsg<TCompositeIndexChartData> {
    using Base = TCustomItemsWithMsg<TCompositeIndexChartData>;

  public:
    TCompositeIndexChartItems(int ADataId, const std::string& ADataName, int AMaxItemCount,
                              const std::string& AUpCode, const std::string& AUpName,
                              TMarketType AMarketType);
    ~TCompositeIndexChartItems() override { this->ClearOnDestroy(); }
    std::string ClassName() const override { return "TCompositeIndexChartItems"; }

    const std::string& Upcode() const { return FUpCode; }
    TMarketType MarketType() const { return FMarketType; }
    const std::string& UpName() const { return FUpName; }

    // The store's refresh, then RefineData.
    void FromJA(const TJson& AJA) override;
    // Removes (with their reports) the candles that are not valid or lie after today.
    void RefineData();
    // Orders the set's own list by day, oldest first.
    void Sort();
    // The chart arrays [day Unix seconds, O/100, H/100, L/100, C/100, V] of the candles up to today
    // 00:00 (a candle of today with a time of day is left out), oldest first.
    TJson ToChartJA();
    void ToChartJA(TJson& AJA);
    // Appends one candle's chart array when T and O are above 0.
    void ToItemChartItemJA(const TItemPtr& AItem, TJson& AJA) const;
    void ToItemChartItemJA(const TCompositeIndexChartData& AItemData, TJson& AJA) const;

  protected:
    // A set over its limit drops its oldest day, wherever it stands in the list.
    void ListNotify(const TItemPtr& AItem, TListNotification AAction) override;

  private:
    std::string FUpCode;
    TMarketType FMarketType;
    std::string FUpName;
};

// The sector sets, created on demand, by sector code and by data id.
class TUpjongChartCore {
  public:
    using TItemsPtr = std::shared_ptr<TCompositeIndexChartItems>;
    static constexpr int kMaxCandles = 400;

    TUpjongChartCore() = default;
    ~TUpjongChartCore();
    TUpjongChartCore(const TUpjongChartCore&) = delete;
    TUpjongChartCore& operator=(const TUpjongChartCore&) = delete;

    // 10000 + code for mtKOSPI, 11000 + code for mtKOSDAQ; -1 for a code that is not a positive
    // decimal number or another market.
    static int GetDataId(const std::string& AUpCode, TMarketType AMarketType);
    // "05" for 10005, "011" for 11011; "" outside 10000..20000 and for 20000.
    static std::string GetUpCode(int ADataId);
    // mtKOSPI for 10000..10999, mtKOSDAQ for 11000..19999, mtNone otherwise.
    static TMarketType GetUpMarketType(int ADataId);

    TItemsPtr ChartItems(int ADataId) const;
    TItemsPtr ChartItems(const std::string& AUpCode) const;

    // The set of the code, created when there is none (entered under its code and data id).
    TItemsPtr AddOrUpdate(const std::string& AUpCode, const std::string& AUpName,
                          const std::string& ADataName, TMarketType AMarketType,
                          const TCompositeIndexChartData& AChartDta);
    TItemsPtr AddOrUpdate(const std::string& AUpCode, const std::string& AUpName,
                          const std::string& ADataName, TMarketType AMarketType);
    TItemsPtr AddOrUpdate(const std::string& AUpCode, TMarketType AMarketType);
    // Null, creating nothing, for an id outside the sector ranges.
    TItemsPtr AddOrUpdate(int ADataId);

    // The pushed change of the set of ADataId; an id without set is ignored.
    void ProcessItemChange(int ADataId, TItemChangeType AChangeType, const TJson& AJA,
                           const std::string& AItemId);

    // For each sector of UpjongItems (108) in its order: its set (named after the sector) is made
    // when missing, then every set held so far reads its cache file, so the sets of earlier sectors
    // are read again at each later one.
    void Load();
    // Writes every set's cache file, compact.
    void Save();

  private:
    void Added(const TItemsPtr& AItems);

    std::unordered_map<std::string, TItemsPtr> FDic;
    std::unordered_map<int, TItemsPtr> FDataIdDic;
    std::vector<TItemsPtr> FList;
    mutable std::recursive_mutex FLock;
};

TCompositeIndexChartItems& CompositeIndexChartItemsKospi();
TCompositeIndexChartItems& CompositeIndexChartItemsKosdaq();
TUpjongChartCore& UpjongChartCore();

}  // namespace varnok
