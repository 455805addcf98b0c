// The keyword search's result grid: an answer replaces the rows by mark and sweep, unknown codes stay
// out, and the chart stepping walks the shown rows once and stays on the last.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "datastore/StockItems.h"
#include "kit/Kit.h"
#include "trading/SearchStockVST.h"

namespace varnok {
namespace {

std::vector<std::string> Codes(int ACount) {
    std::vector<std::string> codes;
    for (int i = 0; i < ACount; ++i) codes.push_back(std::to_string(100000 + i));
    return codes;
}

class SearchStockVST : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& code : Codes(12)) {
            auto item = StockItems().StockItem(code, true);
            TStockData data;
            data.S = code;
            data.N = "종목" + code;
            data.MT = TMarketType::mtKOSPI;
            data.SP = 10000;
            // A fixed order by change rate: the higher the code, the higher the rate.
            TCandle candle;
            candle.O = candle.L = 10000;
            candle.C = candle.H = 10000 + (std::stoi(code) % 100) * 100;
            data.SetCandle(candle);
            item->SetStockData(data);
        }
        FTree = NewSearchStockTree(&FHost);
        FGrid = std::make_unique<TSearchStockVST>(FTree);
    }
    void TearDown() override { FGrid.reset(); }

    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (auto* node : FGrid->AllNodes()) rows.push_back(TSearchStockVST::Row(node)->StockCode);
        return rows;
    }

    QWidget FHost;
    TVirtualStringTree* FTree = nullptr;
    std::unique_ptr<TSearchStockVST> FGrid;
};

TEST_F(SearchStockVST, AnAnswerAddsAndRemovesRowsByMarkAndSweep) {
    struct TStep {
        const char* Name;
        std::vector<std::string> Answer;
        std::vector<std::string> Rows;  // by change rate, highest first
    };
    const std::vector<TStep> steps = {
        {"first answer", {"100001", "100003", "100002"}, {"100003", "100002", "100001"}},
        {"same codes and one new",
         {"100001", "100003", "100002", "100005"},
         {"100005", "100003", "100002", "100001"}},
        {"unknown codes left out", {"100005", "999999", "ABCDEF"}, {"100005"}},
        {"empty answer", {}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        FGrid->LoadData(step.Answer);
        EXPECT_EQ(Rows(), step.Rows);
        EXPECT_EQ(FGrid->NormalVisibleCount(), static_cast<int>(step.Rows.size()));
        for (auto* node : FGrid->AllNodes()) EXPECT_EQ(TSearchStockVST::Row(node)->HighlightTimeStamp, 0);
    }
    // Only the name and the change rate are in sight.
    for (int i = 0; i < FTree->ColumnCount(); ++i)
        EXPECT_EQ(!FTree->isColumnHidden(i), i == stdcol::Name || i == stdcol::ChangeRate) << i;
}

TEST_F(SearchStockVST, SteppingShowsEveryRowOnceAndStaysOnTheLast) {
    FGrid->LoadData(Codes(10));
    std::vector<std::string> charts;
    FGrid->SetOnClick([&](const std::shared_ptr<TStockItem>& AItem, bool) {
        if (AItem) charts.push_back(AItem->StockCode());
    });
    int steps = 0;
    while (FGrid->StepFocus()) ASSERT_LE(++steps, 10);
    EXPECT_EQ(charts.size(), 10u);
    EXPECT_EQ(charts, Rows());
    // At the end the focus stays and nothing more is shown.
    EXPECT_FALSE(FGrid->StepFocus());
    ASSERT_TRUE(FGrid->FocusedItem());
    EXPECT_EQ(FGrid->FocusedItem()->StockCode(), Rows().back());
    EXPECT_EQ(charts.size(), 10u);
}

}  // namespace
}  // namespace varnok
