// The tick grid.

#include <functional>
#include <stdexcept>

#include "GridsFixture.h"
#include "kit/widgets/ThrowingGrid.h"
#include "trading/CheVST.h"

namespace varnok::gridtests {
namespace {

// The fixed base of 10000 makes the sign and the rate easy to read off the price: 10030 gives
// (10030 - 10000) / 100 = 0.3 percent, 9900 gives -1.
TCheItem Tick(const std::string& ACode, int64_t APrice, int64_t AVolume, TCheType AType = TCheType::ctBuy) {
    TCheItem t;
    t.ItemCode = ACode;
    t.CurrPrice = APrice;
    t.StdPrice = 10000;
    t.CVolume = AVolume;
    t.CheType = AType;
    t.ChangeRate = static_cast<double>(APrice - 10000) / 100.0;
    return t;
}

// Grid holds a pointer to Tree, so Tree is declared first and destroyed last.
struct CheTest : GridsFixture {
    TVirtualStringTree Tree{TCheVST::Columns()};
    std::unique_ptr<TCheVST> Grid = std::make_unique<TCheVST>(&Tree, 24);
    // Sends the tick as an event with the session as its sender, so the tests cover the grid's own
    // filtering by stock as well as its row handling.
    void PostTick(const TCheItem& ATick) {
        OpenApiEvents().Post(Core.get(), TOpenApiEventType::etNone, ATick);
    }
};

TEST_F(CheTest, TheTwentyFifthTickDropsTheOldestAndOtherStocksAreIgnored) {
    Grid->SetItemCode("005930");
    // The volume doubles as the tick's serial number, so column 1 tells which ticks are left and
    // in what order.
    for (int i = 1; i <= 24; ++i) PostTick(Tick("005930", 10000 + i, i));
    // Comes when the grid is already full: were it taken, 7 would stand on top and volume 1 would
    // be pushed out, which the next checks would show.
    PostTick(Tick("000660", 99999, 7));
    ASSERT_EQ(Grid->NodeCount(), 24);
    EXPECT_EQ(ColumnTexts(*Grid, 1).front(), "24");
    EXPECT_EQ(ColumnTexts(*Grid, 1).back(), "1");
    PostTick(Tick("005930", 10030, 25));
    ASSERT_EQ(Grid->NodeCount(), 24);
    EXPECT_EQ(ColumnTexts(*Grid, 1).front(), "25");
    EXPECT_EQ(ColumnTexts(*Grid, 1).back(), "2");
    EXPECT_EQ(Cell(*Grid, Grid->Nodes().front(), 0), "10,030");
    EXPECT_EQ(Cell(*Grid, Grid->Nodes().front(), 3), "0.3%");
    // The same code keeps the rows; another empties the grid.
    Grid->SetItemCode("005930");
    EXPECT_EQ(Grid->NodeCount(), 24);
    Grid->SetItemCode("000660");
    EXPECT_EQ(Grid->NodeCount(), 0);
}

TEST_F(CheTest, AListOfThirtyKeepsTheFirstTwentyFourInArrayOrder) {
    Grid->SetItemCode("005930");
    // A row for the list to replace; 999 lies outside the list's volumes 1 to 30, so it would
    // stand out if it stayed.
    PostTick(Tick("005930", 10000, 999));
    TCheItemsData list{"005930", {}};
    // Unlike single ticks, which go in on top, a list fills the rows from its front: 1 becomes the
    // top row and 25 to 30 find no place.
    for (int i = 1; i <= 30; ++i) list.Arrays.push_back(Tick("005930", 10000 + i, i));
    OpenApiEvents().Post(Core.get(), TOpenApiEventType::etNone, TCheItemsData{"000660", list.Arrays});
    EXPECT_EQ(Grid->NodeCount(), 1);  // another stock's list
    OpenApiEvents().Post(Core.get(), TOpenApiEventType::etNone, list);
    std::vector<std::string> expected;
    for (int i = 1; i <= 24; ++i) expected.push_back(std::to_string(i));
    EXPECT_EQ(ColumnTexts(*Grid, 1), expected);
}

TEST_F(CheTest, ColoursFollowPriceAndSideAndAClickHandsTheTickOver) {
    Grid->SetItemCode("005930");
    PostTick(Tick("005930", 9900, 1, TCheType::ctSell));
    PostTick(Tick("005930", 10000, 2, TCheType::ctNone));
    PostTick(Tick("005930", 10100, 3, TCheType::ctBuy));
    const auto nodes = Grid->Nodes();
    // Rows run newest first, so row 0 is the buy at 10100, row 1 the sideless tick at the base
    // price and row 2 the sell at 9900.
    struct {
        size_t Row;
        int Column;
        TColor Colour;
    } cases[] = {{0, 0, kUpColor},   {0, 1, kUpColor},   {1, 0, clBlack},    {1, 1, clBlack},
                 {2, 0, kDownColor}, {2, 1, kDownColor}, {2, 3, kDownColor}, {0, 2, clBlack}};
    for (const auto& c : cases)
        EXPECT_EQ(TextColour(*Grid, nodes[c.Row], c.Column), c.Colour) << c.Row << "/" << c.Column;
    int64_t clicked = 0;
    Grid->OnCheItemClick = [&](const TCheItem& A) { clicked = A.CurrPrice; };
    Grid->VSTNodeClick(nodes[2], 1);
    EXPECT_EQ(clicked, 9900);
}

// A throw while ticks go in ends the update bracket: the grid paints on, and the next ticks show.
TEST_F(CheTest, AThrowWhileTicksGoInLeavesTheGridPainting) {
    TVirtualStringTree tree{TCheVST::Columns()};
    testkit::TThrowingRowsGrid<TCheVST> grid(&tree, 24);
    grid.SetItemCode("005930");
    struct Step {
        const char* Name;
        std::function<void()> Run;
        const char* TopVolume;  // the top row's volume once the step went through
    };
    // Volume 2 differs from the single tick's 1, so the top row proves that the list itself went
    // in.
    const TCheItemsData list{"005930", {Tick("005930", 10200, 2)}};
    const Step steps[] = {
        {"one tick", [&] { grid.AddItem(Tick("005930", 10100, 1)); }, "1"},
        {"a list", [&] { grid.LoadItems(list); }, "2"},
    };
    // Each step runs twice on the same grid: first throwing, to see that the update count is back
    // at 0, then normally, to see that the failed run does not block later rows.
    for (const Step& step : steps) {
        grid.Throw = true;
        EXPECT_THROW(step.Run(), std::runtime_error) << step.Name;
        EXPECT_EQ(grid.UpdateCount(), 0) << step.Name;
        EXPECT_TRUE(tree.viewport()->updatesEnabled()) << step.Name;
        grid.Throw = false;
        step.Run();
        EXPECT_EQ(Cell(grid, grid.Nodes().front(), 1), step.TopVolume) << step.Name;
    }
}

}  // namespace
}  // namespace varnok::gridtests
