#pragma once
// The stock master and signal lists of the grid tests: six stocks, a fake clock, a fresh base folder.

#include <gtest/gtest.h>

#include <memory>

#include "datastore/DataItems.h"
#include "datastore/LogicItems.h"
#include "datastore/StockItems.h"
#include "gridkit/StockListVST.h"
#include "kit/Kit.h"
#include "kit/widgets/ChartRowRecorder.h"
#include "kit/widgets/GridTestKit.h"
#include "kit/widgets/StockKinds.h"

namespace varnok::testkit {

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
