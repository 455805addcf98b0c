#pragma once
// One listed stock as the client knows it: the server's master fields, today's live candle, the day
// candles, period highs and lows, extra attributes, finance data, supply/demand, crosses, valuation
// figures and scores, with the readings that the screens compute from them.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "datastore/DayMAItems.h"
#include "datastore/StockDayCandles.h"
#include "foundation/Core.h"
#include "foundation/DataTypes.h"
#include "foundation/DataTypesSP.h"
#include "foundation/JsonRW.h"

namespace varnok {

class TStockItems;

class TStockItem {
  public:
    using TIterLock = std::function<void(TStockItem& AItem)>;

    // An empty code makes a scratch item: it is attached to no moving-average item.
    TStockItem(const std::string& AStockCode, TStockItems* AOwner);
    TStockItem(const TStockItem&) = delete;
    TStockItem& operator=(const TStockItem&) = delete;

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    // Calls AIterLock with the item while holding its lock.
    void IterLock(const TIterLock& AIterLock);

    // --- master fields
    std::string StockCode() const;
    std::string StockName() const;
    // Does not re-key the master's name index.
    void SetStockName(const std::string& AValue);
    TStockData StockData() const;
    void SetStockData(const TStockData& AValue);
    TCandle Candle() const;
    // Stores the live candle; a valid candle later than the last one advances LastCheDate.
    void SetCandle(const TCandle& AValue);
    TStockExtra StockExtra() const;
    void SetStockExtra(const TStockExtra& AValue);
    TFinanceData FinanceDataYear() const;
    TFinanceData FinanceDataQuarter() const;
    TNewHighPriceData NewHighPriceData() const;
    void SetNewHighPriceData(const TNewHighPriceData& AValue);
    TGoldenCrossData GoldenCrossData() const;
    void SetGoldenCrossData(const TGoldenCrossData& AValue);
    TDeadCrossData DeadCrossData() const;
    void SetDeadCrossData(const TDeadCrossData& AValue);
    // The stock's item in the moving-average store; looked up again when the store has dropped it.
    std::shared_ptr<TDayMAItem> DayMAItem() const;
    void SetDayMAItem(const std::shared_ptr<TDayMAItem>& AValue);
    // Owned by the item; guard with Lock/IterLock when they may change meanwhile.
    TDayCandle& PrevDayCandle() { return FPrevDayCandle; }
    TDayCandle& LastDayCandle() { return FLastDayCandle; }
    TStockDayCandles& DayCandles() { return FDayCandles; }
    TSPData SPData() const;
    void SetSPData(const TSPData& AValue);
    TStockScoreData StockScoreData() const;
    void SetStockScoreData(const TStockScoreData& AValue);
    TStockFinanceData StockFinanceData() const;
    void SetStockFinanceData(const TStockFinanceData& AValue);
    TDateTime TimeStamp() const;
    void SetTimeStamp(TDateTime AValue);
    TDateTime TRTimeStamp() const;
    void SetTRTimeStamp(TDateTime AValue);
    double VolAvg10() const;
    void SetVolAvg10(double AValue);
    TDate VolAvg10Date() const;
    void SetVolAvg10Date(TDate AValue);
    int MarketCapTopRankIdx() const;
    void SetMarketCapTopRankIdx(int AValue);
    TDate LastValidCandleDate() const;
    TDate LastCheDate() const;
    int StockCodeValue() const { return FStockCodeValue; }
    TStockItems* Owner() const { return FOwner; }

    // --- readings
    bool IsDataValid() const;
    bool IsETF() const;
    void SetIsETF(bool AValue);
    bool IsManaged() const;
    bool IsSuspended() const;
    bool IsPrior() const;
    bool IsSPAC() const;
    bool IsETP() const;
    int ETPType() const;
    TStockState StockState() const;
    std::string StockStateText() const;
    bool IsWarnStockState() const;
    bool IsNormalStock() const;
    bool IsNormalStockEx() const;
    bool IsNormalStockForRanking() const;
    bool IsKospi() const;
    bool IsKosdaq() const;
    uint64_t MarketCap() const;
    uint64_t MarketCapMillion() const;
    uint64_t MarketCapFull() const;

    // --- JSON forms
    void ToJA(TJson& AJA) const;
    TJson ToJA() const;
    std::string ToJson() const;
    void FromJA(const TJson& AJA);
    void ToSimpleJA(TJson& AJA) const;
    TJson ToSimpleJA() const;
    std::string ToSimpleJson() const;
    void FromSimpleJA(const TJson& AJA);
    void ToCompactJA(TJson& AJA) const;
    TJson ToCompactJA() const;
    std::string ToCompactJson() const;
    void FromCompactJA(const TJson& AJA);

    // --- moving averages
    double GetMA(int APeriod) const;
    double GetPrevMA(int APeriod) const;
    TMAValue GetLastMA(int APeriod, int ALastIndex) const;

    // --- candle position tests
    TCandleValueType CompareMA(int APeriod) const;
    TCandleValueType CompareOpenPriceMA(int APeriod) const;
    TCandleValueType GetW26Type() const;
    TCandleValueType GetW52Type() const;
    TCandleValueType GetW260Type() const;
    TCandleValueType ComparePrevHighPrice() const;
    bool IsW26NewHighPrice() const;
    bool IsW52NewHighPrice() const;
    double GetW52Ratio() const;

    // --- candle geometry
    bool IsCandleUp() const;
    bool IsInCandleTail(double AValue) const;
    int CandleTop() const;
    int CandleHeightWithTail() const;
    int CandleBodyTop() const;
    int CandleBodyHeight() const;
    int CandleTopTailHeight() const;
    int CandleBottomTail() const;
    double CandleTopTailPercent() const;
    double CandleBodyTopChnagePercnt() const;
    double CandleTopTailChangeRatePercnt() const;

    // --- change rate
    double ChangeRatePercnt() const;
    double ChangeRatePercnt(int AValue) const;

    // --- membership
    bool IsStockAmtTopRank(int ATopCount) const;
    bool IsBlackListed() const;
    bool IsIgnoreConsecutiveLossStock() const;

    // --- updates
    void UpdateFinanceData(const TJson& AFinanceDataJA);
    void UpdateFinanceData(const TFinanceData& AFinanceData);
    void UpdateStockFinanceData(const TJson& AStockFinanceDataJA);
    void UpdateStockFinanceData(const TStockFinanceData& AData);
    void UpdateGoldenCrossData(const TJson& AGoldenCrossDataJA);
    void UpdateDeadCrossData(const TJson& ADeadCrossDataJA);
    void CheckLogConsecutiveLoss();
    void InitPrices();
    void ClearSPData();
    // Applies one tick: the live candle, today's day candle and the day-candle store (a tick of
    // another day is logged and applied all the same).
    void UpdateCheData(const TNetCheData& ACheData);

  private:
    friend class TStockItems;

    // Takes the server's fields of another item (the stock data, extras, highs, supply/demand,
    // valuation, scores, finance, crosses); the candles of this item stay.
    void AssignServerData(const TStockItem& ASource);
    TCandleValueType NewHighType(int32_t AHigh, uint32_t AHighDateU) const;
    // Where the moving average stands against today's candle from its high down to ALow.
    TCandleValueType CompareMADownTo(int APeriod, int32_t TCandle::*ALow) const;

    mutable std::recursive_mutex FLock;
    TStockItems* FOwner;  // the master, kept only while the master holds the item
    TStockData FStockData;
    TDateTime FTimeStamp = 0;
    mutable std::weak_ptr<TDayMAItem> FDayMAItem;
    TDayCandle FLastDayCandle;
    TNewHighPriceData FNewHighPriceData{};
    TDayCandle FPrevDayCandle;
    TStockExtra FStockExtra;
    int FMarketCapTopRankIdx = 0;
    TFinanceData FFinanceDataYear{};
    TFinanceData FFinanceDataQuarter{};
    TSPData FSPData{};
    TGoldenCrossData FGoldenCrossData{};
    TStockFinanceData FStockFinanceData{};
    TStockDayCandles FDayCandles;
    TDeadCrossData FDeadCrossData{};
    TStockScoreData FStockScoreData{};
    TDate FLastCheDate = 0;
    int FStockCodeValue = 0;
    TDateTime FTRTimeStamp = 0;
    double FVolAvg10 = 0;
    TDate FVolAvg10Date = 0;
    // The code the item was created with: it stays its key in the master and the moving-average store
    // even when a short full form clears the code of the stock data.
    const std::string FCreateCode;
    // The keys under which the master indexes the item (the name key empty while it is not indexed).
    std::string FCodeKey;
    std::string FNameKey;
};

}  // namespace varnok
