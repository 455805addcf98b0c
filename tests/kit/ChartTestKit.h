#pragma once
// What the tests of the chart windows (and of the order screen's information page) share: two stocks in
// the master and the window fixture of the kit (base folder, fake clock, dialogs, session and page
// hosts).

#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartCore.h"
#include "charts/ChartForm.h"
#include "datastore/StockItems.h"
#include "foundation/JsonUtil.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "kit/Kit.h"
#include "kit/WindowFixture.h"

namespace varnok::charttest {

inline int64_t Day(int ADay) {
    return DateToUnix(EncodeDateTime(2024, 3, ADay));
}

inline void AddStock(const std::string& ACode, const std::string& AName) {
    auto item = StockItems().StockItem(ACode, true);
    TStockData data;
    data.S = ACode;
    data.N = AName;
    data.MT = TMarketType::mtKOSPI;
    data.SP = 70000;
    item->SetStockData(data);
}

inline TJson Candles() {
    return TJson::array(
        {TJson::array({Day(4), 100, 110, 90, 105, 1000, 5}), TJson::array({Day(6), 1, 1, 1, 1, 1, 1})});
}

inline void SendCandles(const std::string& ACode, const std::string& AName = "삼성전자") {
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgDayCandles(ACode, AName, Candles()));
}

inline std::vector<int> Cmds(const test::TFakePageHost& AHost) {
    std::vector<int> cmds;
    for (const auto& script : AHost.Scripts) cmds.push_back(std::stoi(script.substr(15)));
    return cmds;
}

inline TJson LastPayload(const test::TFakePageHost& AHost, int ACmd) {
    const std::string head = "processApp2Web(" + std::to_string(ACmd) + ", ";
    for (auto it = AHost.Scripts.rbegin(); it != AHost.Scripts.rend(); ++it)
        if (it->rfind(head, 0) == 0) return testkit::J(it->substr(head.size(), it->size() - head.size() - 1));
    return TJson();
}

class ChartFixture : public testkit::WindowFixture {
  protected:
    void SetUp() override {
        // The data server's link is up: a stock's window shows with its candles. A case of the link
        // down says so.
        Session.DataServerConnected = true;
        AddStock("005930", "삼성전자");
        AddStock("000660", "SK하이닉스");
        AddStock("035420", "NAVER");
    }
    void TearDown() override { Forms.clear(); }

    // A window on the fixture's manager (made with no windows of its own).
    TChartForm* MakeForm() {
        const int id = static_cast<int>(Forms.size());
        Forms.push_back(std::make_unique<TChartForm>(nullptr, id, &Core));
        Core.AddForm(Forms.back().get());
        Forms.back()->ReloadDelayMs = [] { return 0; };
        return Forms.back().get();
    }
    // The only window: the fixture's earlier ones gone, a new one showing 005930 with its candles sent.
    TChartForm* OnlyFormWithCandles() {
        Forms.clear();
        TChartForm* form = MakeForm();
        form->ShowForm("005930", true);
        SendCandles("005930");
        return form;
    }
    test::TFakePageHost& HostOf(int AIndex) { return *Hosts.at(static_cast<size_t>(AIndex)); }
    // The requests the manager's batch sent, once it has run.
    std::vector<std::string> Flush() {
        EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return !Core.RequestsPending(); }));
        return TakeRequests();
    }

    TChartCore Core{false};
    std::vector<std::unique_ptr<TChartForm>> Forms;
};

// The requests of one stock, in the order the manager sends them.
inline std::vector<std::string> StockRequests(const std::string& ACode) {
    std::vector<std::string> lines = {"DayCandles|" + ACode};
    for (const auto& r : TChartCore::kDataItemRequests)
        lines.push_back("DataItem|" + std::to_string(r[0]) + "|" + ACode + "|" + std::to_string(r[1]));
    return lines;
}

}  // namespace varnok::charttest
