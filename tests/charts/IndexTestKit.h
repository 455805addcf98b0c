#pragma once
// What the index window tests share: a few sectors of both markets in the sector list, and the window
// fixture of the kit (base folder, fake clock, dialogs, session and page hosts).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datastore/DataItems.h"
#include "datastore/IndexChartItems.h"
#include "foundation/CustomItems.h"
#include "foundation/JsonUtil.h"
#include "kit/WindowFixture.h"

namespace varnok::indextest {

inline void AddUpjong(TMarketType AMarket, const std::string& ACode, const std::string& AName) {
    TUpjongData d;
    d.MarketType = AMarket;
    d.Code = ACode;
    d.Name = AName;
    UpjongItems().AddOrUpdate(d);
}

// KOSPI: 01 종합, 05 음식료품, 15 화학, 21 Tech5 (name with "5"), 25 cleared name; KOSDAQ: 001, 005.
inline void AddSectors() {
    AddUpjong(TMarketType::mtKOSPI, "01", "종합(KOSPI)");
    AddUpjong(TMarketType::mtKOSPI, "05", "음식료품");
    AddUpjong(TMarketType::mtKOSPI, "15", "화학");
    AddUpjong(TMarketType::mtKOSPI, "21", "tech5");
    AddUpjong(TMarketType::mtKOSPI, "25", "");
    AddUpjong(TMarketType::mtKOSPI, "27", "전기가스업");
    AddUpjong(TMarketType::mtKOSDAQ, "001", "종합(KOSDAQ)");
    AddUpjong(TMarketType::mtKOSDAQ, "005", "코스닥 5");
    AddUpjong(TMarketType::mtNone, "95", "시장없음5");
}

// ACount day candles of the sector ending on AEnd (days before it), then the loaded message, as the data
// server's answer to the sector's request ends.
inline void LoadSectorCandles(const std::string& ACode, TMarketType AMarket, int ACount, TDateTime AEnd) {
    auto items = UpjongChartCore().AddOrUpdate(ACode, AMarket);
    for (int i = 0; i < ACount; ++i) {
        TCompositeIndexChartData d;
        d.Candle = TCandle::Create(AEnd - (ACount - 1 - i), 250000 + i, 251000 + i, 249000, 250500, 1000, 0);
        items->AddOrUpdate(d);
    }
    SendListSignal(nullptr, TMsgCustomItemsLoaded(TUpjongChartCore::GetDataId(ACode, AMarket)));
}

class IndexFixture : public testkit::WindowFixture {
  protected:
    void SetUp() override { AddSectors(); }
};

}  // namespace varnok::indextest
