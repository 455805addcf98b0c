#pragma once
// The stock master and signal lists of the grid tests: six stocks, a fake clock, a fresh base folder.

#include <gtest/gtest.h>

#include <memory>

#include "datastore/DataItems.h"
#include "datastore/LogicItems.h"
#include "datastore/StockItems.h"
#include "gridkit/StockListVST.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "uikit/ChartCore.h"

namespace varnok::testkit {

inline const std::vector<TestStock>& GridStocks() {
    static const std::vector<TestStock> stocks = {
        {"005930", "한빛전자", 1, 70000, 71000, 5000, 100, 50, 10},
        {"000660", "대성반도체", 1, 130000, 128000, 3000, -20, 40, -5},
        {"035720", "Varnok소프트", 2, 48000, 62400, 9000, 10, -30, 3},  // at its upper limit
        {"247540", "미래바이오", 2, 25000, 25500, 700, 0, 0, 0},
        {"091990", "우리화학", 1, 10000, 9900, 400, -5, -5, 1},
        {"086520", "새봄에너지", 2, 30000, 30300, 100, 1, 1, 1},
    };
    return stocks;
}

// The chart registry of the screen tests: records the stocks it is asked to show. Installed while it
// lives.
class RecordingChartCore final : public IChartCore {
  public:
    void ShowForm(const std::string& AStockCode) override { Shown.push_back(AStockCode); }
    void Iterate(const std::function<void(QWidget*)>&) override {}
    void CheckCloseStockListForm() override {}
    std::vector<std::string> Shown;

  private:
    TInstallScope<TChartCoreHook> FInstalled{this};
};

class GridTestBase : public testing::Test {
  protected:
    void SetUp() override {
        LoadStocks(GridStocks());
        SPLogicItems().Clear(true);
        VPLogicItems().Clear(true);
        for (TTopSPItems* items : {&TopSPItemsFK(), &TopSPItemsF(), &TopSPItemsK()}) items->Clear(true);
    }
    // The codes of the grid's rows in display order (hidden rows included, marked "-").
    static std::vector<std::string> Codes(const TStockListVST& AGrid, bool AVisibleOnly = false) {
        std::vector<std::string> codes;
        for (PVirtualNode node : AGrid.Nodes()) {
            if (AVisibleOnly && node->Filtered) continue;
            codes.push_back(TStockListVST::Row(node)->StockCode);
        }
        return codes;
    }
    static TStockRow* RowOf(const TStockListVST& AGrid, const std::string& ACode) {
        return TStockListVST::Row(AGrid.NodeOfCode(ACode));
    }
    static void PushSP(const TJson& AItemJA) {
        SPLogicItems().AddOrUpdate(SPLogicItems().ItemFromJA(AItemJA));
    }
    static void PushVP(const TJson& AItemJA) {
        VPLogicItems().AddOrUpdate(VPLogicItems().ItemFromJA(AItemJA));
    }

    TempBaseDir Base;
    FakeClock Clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
};

}  // namespace varnok::testkit
