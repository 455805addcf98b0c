// The grid of the keyword searches the servers report: only searches that found stocks, the newest
// first, following the list's changes; a click hands the search over.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "itemlists/MarketFactLists.h"
#include "kit/Kit.h"
#include "trading/SearchKeywordHistoryVST.h"

namespace varnok {
namespace {

TSearchKeywordHistoryData Search(const std::string& AKeyword, int ACount, int ASecond) {
    TSearchKeywordHistoryData data;
    data.TimeStamp = EncodeDateTime(2026, 12, 11) + ASecond / 86400.0;
    data.Keyword = AKeyword;
    data.ResultCount = ACount;
    data.UserId = "user01";
    for (int i = 0; i < ACount; ++i) data.ResultArrays.push_back(std::to_string(100000 + i));
    return data;
}

class SearchKeywordHistoryVST : public ::testing::Test {
  protected:
    void Make() {
        FTree = NewSearchKeywordHistoryTree(&FHost);
        FGrid = std::make_unique<TSearchKeywordHistoryVST>(FTree);
    }
    void TearDown() override { FGrid.reset(); }

    std::vector<std::string> Keywords() const {
        std::vector<std::string> rows;
        for (auto* node : FGrid->Nodes())
            rows.push_back(TSearchKeywordHistoryVST::Row(node)->Item->Data().Keyword);
        return rows;
    }

    QWidget FHost;
    TVirtualStringTree* FTree = nullptr;
    std::unique_ptr<TSearchKeywordHistoryVST> FGrid;
};

TEST_F(SearchKeywordHistoryVST, ListsOnlySearchesWithResultsNewestFirst) {
    auto& list = SearchKeywordHistoryItems();
    list.AddOrUpdate(Search("반도체", 3, 1));
    list.AddOrUpdate(Search("없는말", 0, 2));
    list.AddOrUpdate(Search("배터리", 2, 3));
    Make();
    EXPECT_EQ(Keywords(), (std::vector<std::string>{"배터리", "반도체"}));
    for (auto* node : FGrid->Nodes()) EXPECT_EQ(TSearchKeywordHistoryVST::Row(node)->AddedTime, 0);

    struct TStep {
        const char* Name;
        TSearchKeywordHistoryData Data;
        bool Remove;
        std::vector<std::string> Rows;
    };
    const std::vector<TStep> steps = {
        {"a new search goes first", Search("로봇", 5, 4), false, {"로봇", "배터리", "반도체"}},
        {"a search without stocks stays out", Search("zz", 0, 5), false, {"로봇", "배터리", "반도체"}},
        {"an update keeps its place", Search("배터리", 2, 3), false, {"로봇", "배터리", "반도체"}},
        {"a removal takes its row", Search("반도체", 3, 1), true, {"로봇", "배터리"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        if (step.Remove)
            list.Remove(list.ItemKey(step.Data));
        else
            list.AddOrUpdate(step.Data);
        EXPECT_EQ(Keywords(), step.Rows);
    }
    // A row added while the grid shows is highlighted.
    EXPECT_GT(TSearchKeywordHistoryVST::Row(FGrid->Nodes().front())->AddedTime, 0);

    std::string clicked;
    FGrid->SetOnClick([&](const TSearchKeywordHistoryData& AData) { clicked = AData.Keyword; });
    FGrid->VSTNodeClick(FGrid->Nodes().back(), 0);
    EXPECT_EQ(clicked, "배터리");
}

TEST_F(SearchKeywordHistoryVST, CellTexts) {
    auto data = Search("반도체", 1234, 3723);
    data.SetTopAvg(2.349);
    SearchKeywordHistoryItems().AddOrUpdate(data);
    Make();
    ASSERT_EQ(FGrid->Nodes().size(), 1u);
    const std::vector<std::string> expected = {"반도체", "+2.34", "1,234", "01:02:03", "user01"};
    for (int col = 0; col < 5; ++col) {
        std::string text, stat;
        FGrid->VSTGetCellText(FGrid->Nodes().front(), col, text, stat);
        EXPECT_EQ(text, expected[col]) << col;
    }
    EXPECT_TRUE(FTree->isColumnHidden(histcol::UserId));
    EXPECT_TRUE(FTree->isColumnHidden(histcol::Time));
}

}  // namespace
}  // namespace varnok
