/*
 * Builds JSON arrays and records as test input and gives each test a dispatch whose surroundings
 * are reset. A test derives from the fixture, passes a command number and a JSON array to one of
 * two short entry calls, then inspects the stores or the captured log. The stores are reached
 * through global accessor functions and outlive any single fixture object, so isolation rests on
 * the clearing function, which runs in both set-up and tear-down. A store missing from that
 * function carries its contents into the next test of the same process.
 */
#pragma once
// The fixture of the dispatch tests: a fresh dispatch over the process-wide stores, which are emptied
// (without announcements) before and after each test, a fake clock, a temporary base folder and the log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datastore/BlackList.h"
#include "datastore/CorpPerfItems.h"
#include "datastore/DailySPItems.h"
#include "datastore/DataItems.h"
#include "datastore/HPriceItems.h"
#include "datastore/IndexChartItems.h"
#include "datastore/LogicItems.h"
#include "datastore/SPDetailItems.h"
#include "datastore/SPItems.h"
#include "datastore/StockItem.h"
#include "datastore/StockItems.h"
#include "foundation/GlobalData.h"
#include "itemlists/CompanyInfoLists.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/IndexChartLists.h"
#include "itemlists/KWFilterLists.h"
#include "itemlists/LazarusLists.h"
#include "itemlists/MarketFactLists.h"
#include "itemlists/PickLists.h"
#include "kit/Kit.h"
#include "kit/ListTestKit.h"
#include "sessions/DataDispatch.h"

namespace varnok::dispatchtest {

using listtest::J;

// A full stock-master item array (13 stock-data values, then highs, extras and six empty groups).
inline TJson StockJA(const std::string& ACode, const std::string& AName, int ASP) {
    // The candle carries the same day and hour as the fixture's fake clock, so the stock counts as
    // current for the test. All four values after the time are ASP.
    const TJson candle = TJson::array({EncodeDateTime(2024, 3, 8, 10), ASP, ASP, ASP, ASP, 100, 1000});
    // Multiplying before dividing keeps the integer arithmetic exact up to the final truncation:
    // ASP 1000 gives 1300 and 700, ASP 1005 gives 1306 and 703. The order of the values is the
    // format, so insertions shift everything after them.
    TJson ja = TJson::array({ACode, AName, candle, 1, ASP, ASP, ASP * 13 / 10, ASP * 7 / 10, 0, 0, 0, 0, 0});
    ja.push_back(TJson::array());
    ja.push_back(TJson::array({1000, 100, "", 0, 0.0, 0.0, 0.0, 0, 0}));
    for (int i = 0; i < 6; ++i) ja.push_back(TJson::array());
    return ja;
}

// A supply/demand record array [S, date, F+K, F, K, M].
inline TJson SPJA(const std::string& ACode, int AF) {
    // Just the code and the fourth value vary. With AF 7 the result is [ACode, 45356, 0, 7, 2, 3];
    // the third value stays 0 and does not follow AF.
    return TJson::array({ACode, 45356, 0, AF, 2, 3});
}

inline TSPData SPData(const std::string& ACode, int AF) {
    TSPData data;
    data.FromJA(SPJA(ACode, AF));
    return data;
}

inline void ClearStores() {
    StockItems().Clear();
    // This Clear takes no flag, so events are switched off around it. They must be switched on
    // again, because the store is shared and would otherwise stay silent during the test itself.
    SPItems().SetDisableEvent(true);
    SPItems().Clear();
    SPItems().SetDisableEvent(false);
    SPLogicItems().Clear(true);
    VPLogicItems().Clear(true);
    CRRankLogicItems().Clear(true);
    VolRankLogicItems().Clear(true);
    StockScoreTotalItems().Clear(true);
    StockScoreChartItems().Clear(true);
    StockScoreSPItems().Clear(true);
    StockScoreChangeItems().Clear(true);
    TopSPItemsFK().Clear(true);
    TopSPItemsF().Clear(true);
    TopSPItemsK().Clear(true);
    CompositeIndexItems().Clear(true);
    PcAdItems().Clear(true);
    UpjongItems().Clear(true);
    StockIndexDataItemsKospi().Clear(true);
    StockIndexDataItemsKosdaq().Clear(true);
    DailySPItems().Clear(true);
    DailyJisuSPItems().Clear(true);
    CorpPerfItemsYear().Clear(true);
    CorpPerfItemsQuarter().Clear(true);
    CompositeIndexChartItemsKospi().Clear(true);
    CompositeIndexChartItemsKosdaq().Clear(true);
    SPDetailItems().Clear(true);
    ExtChartItems().Clear(true);
    // The lists sit inside the core, so the callback empties each one it is handed instead of
    // clearing the core.
    HPriceItemsCore().Iterate([](const THPriceItemsCore::TItemsPtr& AItems) { AItems->Clear(true); });
    // Charts are looked up by id, and a lookup that yields nothing is skipped. A test that fills a
    // chart under another id needs that id added here.
    for (int id : {15000, 10005})
        if (const auto items = UpjongChartCore().ChartItems(id)) items->Clear(true);
    ExpertItems().Clear(true);
    StockCompItems().Clear(true);
    SearchKeywordHistoryItems().Clear(true);
    TopDeclineStockItems().Clear(true);
    ExecutivesItems().Clear(true);
    MajorStockHolderItems().Clear(true);
    PerfGoldLogicItems().Clear(true);
    PFTurnAroundLogicItems().Clear(true);
    TopBizProfitsItems().Clear(true);
    RealtimeVIItems().Clear(true);
    TopMarketCapItemsAll().Clear(true);
    TopMarketCapItemsKospi().Clear(true);
    TopMarketCapItemsKosdaq().Clear(true);
    TodayCompIndexItems().Clear(true);
    TotalPickUpItems().Clear(true);
    LazarusItems().Clear(true);
    LazarusHistoryItems().Clear(true);
    IndexSPMChartItemsKospi().Clear(true);
    IndexSPMChartItemsKosdaq().Clear(true);
    IndexSPSimpleItems().Clear(true);
    KWFilterItems().Clear(true);
    KWFilterStockItems().Clear(true);
    MChartDataItemsKospi().Clear(true);
    MChartDataItemsKosdaq().Clear(true);
    BlackList().Clear();
    // Assigning a fresh object returns the fields to their initial values while references to the
    // global stay valid.
    GlobalData() = TGlobalData();
}

class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearStores();
        // the cache files of the two stores that the dispatch saves go to this test's folder
        StockItems().SetFileName(Base.File("data/stocks.json"));
        SPItems().SetFileName(Base.File("data/sp.json"));
        // Comes last so that lines logged while the members were built or the stores were emptied
        // do not show up in a test's expectations.
        ClearLog();
    }
    void TearDown() override { ClearStores(); }

    void Plain(int ACmd, const TJson& ADataJA) { D.ProcessCmd("", TJson::array(), ACmd, ADataJA); }
    void Channel(int ACmd, const TJson& ADataJA) {
        D.ProcessChannelPublish("", TJson::array(), "CH", ACmd, ADataJA);
    }

    // The log lines written so far as "<tag>><line>", and forgetting them.
    const std::vector<std::string>& LogLines() const { return Log.Lines(); }
    void ClearLog() { Log.Clear(); }

    // The log lines written under "Exception".
    std::vector<std::string> Exceptions() const {
        std::vector<std::string> lines;
        // The rfind call with position 0 is a prefix test, and 10 is the length of "Exception>",
        // so "Exception>boom" yields "boom". The results are copies and survive a later ClearLog.
        for (const auto& l : LogLines())
            if (l.rfind("Exception>", 0) == 0) lines.push_back(l.substr(10));
        return lines;
    }

    testkit::TempBaseDir Base;
    testkit::FakeClock Clock{EncodeDateTime(2024, 3, 8, 10, 0, 0)};
    testkit::LogCapture Log;
    // Declared last, so it is built after the folder, clock and log capture and destroyed before
    // them.
    TDataDispatch D;
};

}  // namespace varnok::dispatchtest
