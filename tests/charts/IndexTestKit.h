#pragma once
// What the index window tests share: a few sectors of both markets in the sector list, and the window
// fixture of the kit (base folder, fake clock, dialogs, session and page hosts).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datastore/DataItems.h"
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

class IndexFixture : public testkit::WindowFixture {
  protected:
    void SetUp() override { AddSectors(); }
};

}  // namespace varnok::indextest
