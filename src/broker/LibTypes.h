#pragma once
// Broker-neutral shapes that the broker implementations fill and the screens read: the state of the
// trading day, the order book of a stock with a fixed number of price levels per side, the store of
// order books by stock code, the cash available for orders and the candles of a chart query. All of
// it is used on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Core.h"
#include "foundation/EnumOrdinal.h"

namespace varnok {

enum class TMarketStatusEx : uint8_t {
    msNone,
    msBeforeOpen,
    msOpen,
    msDongsiHoga,  // closing call auction
    msClose,
    msClose1,  // after-hours trading at the closing price
    msClose2,  // after-hours single-price trading
    msCloseDay
};

template <>
struct TEnumRange<TMarketStatusEx> {
    static constexpr auto None = TMarketStatusEx::msNone, Last = TMarketStatusEx::msCloseDay;
};

struct TMarketStatusExHelper {
    // "미정", "장 개장 전", "장중", "장후 동시호가", "장 마감", "시간외 종가매매", "시간외 단일가", "장종료".
    static std::string ToString(TMarketStatusEx AValue);
    static bool IsOpen(TMarketStatusEx AValue) { return AValue == TMarketStatusEx::msOpen; }
};

// --- order book ---

enum class THogaLineType : uint8_t { htNone, htSell, htBuy };

// Volatility interruption in force.
enum class TVIType : uint8_t { vtNone, vtStatic, vtDynamic, vtBoth };

struct TVITypeHelper {
    // "해제", "정적", "동적", "정적&동적".
    static std::string ToString(TVIType AValue);
};

// Call auction in progress: none, regular, extended.
enum class TDongsiType : uint8_t { dtNone, dtDonsi, dtDongsiExt };

enum class TChartDataType : uint8_t { cdtDay };

// One price level: its price, the price's change, the quantity waiting and that quantity's change.
struct THogaLineData {
    int64_t Price = 0;
    int64_t PriceChange = 0;
    int64_t Vol = 0;
    int64_t VolChange = 0;
};

class THogaLines;

class THogaLine {
  public:
    THogaLine(THogaLines* AHogaLines, std::string AItemCode, THogaLineType AHogaType, int AHogaIndex);

    // Not changed, all four values 0.
    void Clear();
    // Stores the four values; IsChanged tells whether any of them differed.
    void Update(int64_t APrice, int64_t APriceChange, int64_t AVol, int64_t AVolChange);

    THogaLines* HogaLines() const { return FHogaLines; }
    bool IsChanged() const { return FIsChanged; }
    const std::string& ItemCode() const { return FItemCode; }
    THogaLineType HogaType() const { return FHogaType; }
    int HogaIndex() const { return FHogaIndex; }  // 0 is the best price of its side
    const THogaLineData& Data() const { return FData; }

  private:
    THogaLines* FHogaLines;
    bool FIsChanged = false;
    std::string FItemCode;
    THogaLineType FHogaType;
    int FHogaIndex;
    THogaLineData FData;
};

// The order book's header.
struct THogaLinesData {
    std::string ItemCode;
    TDateTime TimeStamp = 0;  // when the broker sent it
    TVIType VIType = TVIType::vtNone;
    int64_t TotalVolBuy = 0;
    int64_t TotalVolSell = 0;
    int64_t TotalVolChangeBuy = 0;
    int64_t TotalVolChangeSell = 0;
    int64_t OvertimeTotalVolBuy = 0;
    int64_t OvertimeTotalVolSell = 0;
    int64_t DiffBuySell = 0;  // bid total minus ask total
    TDateTime Time = 0;       // exchange time of the book
    TDongsiType DongsiType = TDongsiType::dtNone;
    int64_t ExpectPrice = 0;
    int64_t ExpectVol = 0;
    double ExpectRate = 0;
    int64_t ExpectChange = 0;
    int64_t MarketStatus = 0;  // ordinal of TMarketStatusEx, stamped by the core
    int64_t ClosePrice = 0;    // current price of the stock's closing tick
};

// The order book of one stock, N levels per side. The display list runs from the farthest ask to the
// farthest bid: index 0 is sell level N-1, N-1 the best ask, N the best bid, 2N-1 buy level N-1. The
// side lists hold the levels by index. The book owns its lines; pointers to them stay valid while the
// book lives.
class THogaLines {
  public:
    using THogaList = std::vector<THogaLine*>;

    THogaLines(std::string AItemCode, int AMaxHogaLines);
    THogaLines(const THogaLines&) = delete;
    THogaLines& operator=(const THogaLines&) = delete;

    // Clears every line of both sides.
    void Clear();
    // The side's list; nullptr for htNone.
    const THogaList* HogaList(THogaLineType AHogaType) const;
    // The line; nullptr for htNone or an index outside 0..N-1.
    THogaLine* HogaLine(THogaLineType AHogaType, int AHogaIndex) const;
    THogaLine* SellHogaLine(int AHogaIndex) const { return HogaLine(THogaLineType::htSell, AHogaIndex); }
    THogaLine* BuyHogaLine(int AHogaIndex) const { return HogaLine(THogaLineType::htBuy, AHogaIndex); }
    // The line at a display index; nullptr outside 0..2N-1.
    THogaLine* DispHogaLine(int AHogaAbsIndex) const;
    // Updates that line when it exists and gives it.
    THogaLine* Update(THogaLineType AHogaType, int AHogaIndex, int64_t APrice, int64_t APriceChange,
                      int64_t AVol, int64_t AVolChange);

    const std::string& ItemCode() const { return FItemCode; }
    int MaxHogaLines() const { return FMaxHogaLines; }
    const THogaList& DispHogaList() const { return FDispHogaList; }
    const THogaList& SellHogaList() const { return FSellHogaList; }
    const THogaList& BuyHogaList() const { return FBuyHogaList; }
    bool IsFromTR() const { return FIsTR; }
    void SetIsFromTR(bool AValue) { FIsTR = AValue; }
    TDongsiType DongisiType() const { return Data.DongsiType; }
    TVIType VIType() const { return Data.VIType; }
    bool IsDongsiHoga() const { return Data.DongsiType != TDongsiType::dtNone; }
    bool IsVI() const { return Data.VIType != TVIType::vtNone; }
    // The book shows expected rather than tradable prices.
    bool IsPredictedHoga() const { return IsVI() || IsDongsiHoga(); }

    std::string ItemName;
    THogaLinesData Data;

  private:
    void Prepare();

    int FMaxHogaLines;
    std::vector<std::unique_ptr<THogaLine>> FLines;
    THogaList FDispHogaList;
    THogaList FBuyHogaList;
    THogaList FSellHogaList;
    std::string FItemCode;
    bool FIsTR = false;
};

// The order books by stock code, each made on its first request.
class THogaMan {
  public:
    explicit THogaMan(int AMaxHogaLines);
    THogaMan(const THogaMan&) = delete;
    THogaMan& operator=(const THogaMan&) = delete;

    // The book of the stock; nullptr for the empty code (no book is made).
    std::shared_ptr<THogaLines> HogaLines(const std::string& AItemCode);
    const THogaLines::THogaList* HogaList(const std::string& AItemCode, THogaLineType AHogaType);
    THogaLine* HogaLine(const std::string& AItemCode, THogaLineType AHogaType, int AHogaIndex);
    THogaLine* Update(const std::string& AItemCode, THogaLineType AHogaType, int AHogaIndex, int64_t APrice,
                      int64_t APriceChange, int64_t AVol, int64_t AVolChange);

    int MaxHogaLines() const { return FMaxHogaLines; }

  private:
    int FMaxHogaLines;
    std::unordered_map<std::string, std::shared_ptr<THogaLines>> FDic;
};

// The process-wide store, 10 levels per side.
THogaMan& HogaMan();

// --- deposit ---

struct TDepositInfo {
    int64_t CashAmt = 0;     // cash available for orders
    int64_t MaxCashAmt = 0;  // largest amount that can be ordered
    TDateTime TimeStamp = 0;

    static TDepositInfo Create(int64_t ACashAmt, int64_t AMaxCashAmt) { return {ACashAmt, AMaxCashAmt, 0}; }
    // The record holds figures received from the broker: it has been written since it was made.
    bool WasUpdated() const { return TimeStamp > 0; }
};

class TOpenApiLibData {
  public:
    const TDepositInfo& DepositInfo() const { return FDepositInfo; }
    // Stores the record stamped with now.
    void SetDepositInfo(const TDepositInfo& AValue);
    // Posts the record as TOpenApiEvent<TDepositInfo> of type etUpdate.
    void PostDepositInfoEvent(const TDepositInfo& ADepositInfo);
    void PostDepositInfoEvent() { PostDepositInfoEvent(FDepositInfo); }

  private:
    TDepositInfo FDepositInfo;
};

TOpenApiLibData& OpenApiLibData();

// --- chart ---

struct TChartItem {
    TDateTime T = 0;
    int64_t O = 0, H = 0, L = 0, C = 0, V = 0;

    static TChartItem Create(TDateTime AT, int64_t AO, int64_t AH, int64_t AL, int64_t AC, int64_t AV) {
        return {AT, AO, AH, AL, AC, AV};
    }
};

struct TChartList {
    std::vector<TChartItem> ChartArray;
    TChartDataType ChartDataType = TChartDataType::cdtDay;
    int ChartDuration = 0;

    // ALength cleared candles.
    static TChartList Create(TChartDataType AChartDataType, int AChartDuration, int ALength);
};

}  // namespace varnok
