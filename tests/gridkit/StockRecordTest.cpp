// The stock-row template and the rows' life in the base: a row hands on its stock and typed element, the
// focused row reads back, and a grid that ends with rows and a callback assigned frees every row's
// element and calls nothing, with no destructor of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datastore/StockItem.h"
#include "gridkit/StockRecordVST.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"

using namespace varnok;

namespace {

struct TQuote {
    std::string Code;
    int Price = 0;
};

// A grid family's leaf as the list windows write it: what it shows, nothing of the rows' life.
template <class TItem>
class TQuoteVST final : public TStockRecordVST<TStockListVST, TItem> {
  public:
    explicit TQuoteVST(TVirtualStringTree* AVST)
        : TStockRecordVST<TStockListVST, TItem>(AVST, TStockRowLayout::srlStandard) {}
    void Add(const std::shared_ptr<TStockItem>& AStock, std::shared_ptr<TItem> AItem) {
        this->AddOrUpdateRow(AStock->StockCode(), AStock, std::move(AItem), false);
    }
};

class StockRecordTest : public testing::Test {
  protected:
    testkit::FakeClock Clock;
    std::unique_ptr<TVirtualStringTree> Tree{NewStockRowTree(TStockRowLayout::srlStandard)};
    std::shared_ptr<TStockItem> A = std::make_shared<TStockItem>("000660", nullptr);
    std::shared_ptr<TStockItem> B = std::make_shared<TStockItem>("005930", nullptr);
};

TEST_F(StockRecordTest, RowsHandOnTheirStockAndTypedElement) {
    TQuoteVST<TQuote> grid(Tree.get());
    auto quote = std::make_shared<TQuote>(TQuote{"000660", 100});
    grid.Add(A, quote);
    grid.Add(B, std::make_shared<TQuote>(TQuote{"005930", 200}));
    std::vector<std::string> clicks;
    grid.OnClick = [&](const std::shared_ptr<TStockItem>& AStock, const std::shared_ptr<TQuote>& AItem,
                       bool AIsManual) {
        clicks.push_back(AStock->StockCode() + ":" + std::to_string(AItem->Price) + (AIsManual ? "!" : ""));
    };
    EXPECT_EQ(grid.FocusedItem(), nullptr) << "no focused row";
    grid.SetFocusedNode(grid.NodeOfCode("000660"));
    EXPECT_EQ(grid.FocusedItem(), quote) << "the row's own element, not a copy";
    EXPECT_EQ(clicks, std::vector<std::string>{"000660:100"});
    EXPECT_EQ(TQuoteVST<TQuote>::ItemOf(nullptr), nullptr);

    // Rows that show the stock alone hand on the stock.
    std::unique_ptr<TVirtualStringTree> tree{NewStockRowTree(TStockRowLayout::srlStandard)};
    TQuoteVST<void> stocks(tree.get());
    stocks.Add(A, nullptr);
    std::shared_ptr<TStockItem> clicked;
    stocks.OnClick = [&](const std::shared_ptr<TStockItem>& AStock, bool) { clicked = AStock; };
    stocks.SetFocusedNode(stocks.NodeOfCode("000660"));
    EXPECT_EQ(stocks.FocusedItem(), A);
    EXPECT_EQ(clicked, A);
}

TEST_F(StockRecordTest, AGridEndsWithItsRowsFreedAndNoCallback) {
    std::weak_ptr<TQuote> first, second;
    int clicks = 0;
    {
        auto grid = std::make_unique<TQuoteVST<TQuote>>(Tree.get());
        auto q1 = std::make_shared<TQuote>(TQuote{"000660", 1});
        auto q2 = std::make_shared<TQuote>(TQuote{"005930", 2});
        first = q1;
        second = q2;
        grid->Add(A, std::move(q1));
        grid->Add(B, std::move(q2));
        grid->SetFocusedNode(grid->NodeOfCode("005930"));
        grid->OnClick = [&](const std::shared_ptr<TStockItem>&, const std::shared_ptr<TQuote>&, bool) {
            ++clicks;
        };
        Tree->show();
        testkit::Grab(Tree->viewport());
    }
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
    EXPECT_EQ(clicks, 0) << "the ending grid raised no row callback";
    EXPECT_EQ(Tree->model(), nullptr) << "the tree is left without the grid's model";
    testkit::Grab(Tree->viewport());  // the tree paints on without the grid
}

}  // namespace
