#pragma once
// What the index window tests share: a few sectors of both markets in the sector list, a fresh base
// folder, a fake clock, the fake session face and page hosts that record scripts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datastore/DataItems.h"
#include "foundation/JsonUtil.h"
#include "kit/FakePageHost.h"
#include "kit/FakeScreenSession.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "webview/PageHosts.h"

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

class IndexFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        AddSectors();
        SetPageHostFactory([this](QWidget* AParent) -> std::unique_ptr<IPageHost> {
            auto host = std::make_unique<test::TFakePageHost>(AParent);
            Hosts.push_back(host.get());
            return host;
        });
    }
    std::vector<std::string> TakeRequests() {
        auto sent = Session.Requests;
        Session.Requests.clear();
        return sent;
    }

    testkit::TempBaseDir Base;
    testkit::FakeClock Clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
    testkit::FakeDialogs Dialogs;
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    std::vector<test::TFakePageHost*> Hosts;
};

}  // namespace varnok::indextest
