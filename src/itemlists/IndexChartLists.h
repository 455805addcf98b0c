#pragma once
// The index chart lists: 1-minute index values (510, 512), investor amounts per minute (232, 234)
// and index summary rows (236).

#include <string>

#include "itemlists/IndexChartRecords.h"
#include "itemlists/ItemListKit.h"

namespace varnok {

class TMChartDataItems : public TRecordItems<TMChartData> {
  public:
    TMChartDataItems(int ADataId, const std::string& ADataName);

    // Kept for the chart window; the list itself never reads it.
    const std::string& LastDayTextForLocal() const { return FLastDayTextForLocal; }
    void SetLastDayTextForLocal(const std::string& AValue) { FLastDayTextForLocal = AValue; }

    // A copy of the last point in list order; a cleared record when the list is empty.
    TMChartData LastestData() const;
    // The time of LastestData when that point is valid; else empty.
    std::string LastestTimeText() const;
    // Orders the points by their time text, without regard to ASCII case.
    void SortEx();
    // [[T, C], ...] in list order.
    TJson ToChartJA() const { return ToJA(); }
    // Appends [T, C] per point to AJA; nothing for a null AJA.
    void ToChartJA(TJson& AJA) const;

    // 510 and 512; null for any other id.
    static TMChartDataItems* GetMChartDataItems(int ADataId);

  private:
    std::string FLastDayTextForLocal;
};

class TIndexSPMChartItems : public TRecordItems<TIndexSPMChartData> {
  public:
    TIndexSPMChartItems(int ADataId, const std::string& ADataName, TIndexChartMarketType AMarketType);
    TIndexChartMarketType MarketType() const { return FMarketType; }

    // Orders the minutes by their time text, without regard to ASCII case.
    void SortEx();
    // Appends [time without ":", amount] per minute: fore, ant or gigwan by AChartType, 0 for the
    // other series. Nothing for a null AJA.
    void ToChartJA(TIndexSPMChartType AChartType, TJson& AJA) const;
    TJson ToChartJA(TIndexSPMChartType AChartType) const;

    // 232 for imKOSPI, 234 for imKOSDAQ; null otherwise.
    static TIndexSPMChartItems* GetItems(TIndexChartMarketType AMarketType);

  private:
    TIndexChartMarketType FMarketType;
};

class TIndexSPSimpleItems : public TRecordItems<TIndexSPSimpleData> {
  public:
    TIndexSPSimpleItems();
    // The key of a row type: its ordinal in decimal.
    static std::string GetKey(TIndexSPSimpleType ADataType) {
        return std::to_string(static_cast<int>(ADataType));
    }
};

TMChartDataItems& MChartDataItemsKospi();
TMChartDataItems& MChartDataItemsKosdaq();
TIndexSPMChartItems& IndexSPMChartItemsKospi();
TIndexSPMChartItems& IndexSPMChartItemsKosdaq();
TIndexSPSimpleItems& IndexSPSimpleItems();

}  // namespace varnok
