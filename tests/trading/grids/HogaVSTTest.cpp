// The order-book ladder over a scripted session.

#include <QApplication>
#include <QLabel>

#include "GridsFixture.h"
#include "broker/MicheItems.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "trading/HogaVST.h"

namespace varnok::gridtests {
namespace {

using openapi::TOrderType;

constexpr char kA[] = "005930";
constexpr char kB[] = "000660";
constexpr char kKonex[] = "900010";
constexpr char kUnknown[] = "999999";

// A ladder of ten levels per side around 70,000 (ask levels 70,100 + 100 i, bid levels 70,000 - 100 i).
void FillBook(const std::string& ACode, int64_t ABid = 70000) {
    auto book = HogaMan().HogaLines(ACode);
    for (int i = 0; i < 10; ++i) {
        book->Update(THogaLineType::htSell, i, ABid + 100 + 100 * i, 0, 1000 + i, i % 3 - 1);
        book->Update(THogaLineType::htBuy, i, ABid - 100 * i, 0, 2000 + i, 0);
    }
    book->Data.TotalVolSell = 10045;
    book->Data.TotalVolBuy = 20045;
}

struct HogaTest : GridsFixture {
    std::unique_ptr<TVirtualStringTree> Tree;
    std::unique_ptr<THogaVST> Grid;
    void SetUp() override {
        GridsFixture::SetUp();
        auto a = testkit::AddTradeItem(*Core, kA, "삼성전자", 70000);
        testkit::AddTradeItem(*Core, kB, "SK하이닉스", 120000);
        auto konex = testkit::AddTradeItem(*Core, kKonex, "코넥스종목", 5000);
        konex->MarketType = openapi::TMarketType::mtKonex;
        FillBook(kA);
        FillBook(kB, 120000);
        Tree = std::make_unique<TVirtualStringTree>(THogaVST::Columns());
        Grid = std::make_unique<THogaVST>(Tree.get(), 10);
    }
    void TearDown() override {
        Grid.reset();
        Tree.reset();
        GridsFixture::TearDown();
    }
    bool MessageShown() const {
        auto* label = Tree->viewport()->findChild<QLabel*>();
        return label && label->isVisibleTo(Tree.get());
    }
};

TEST_F(HogaTest, TenLevelsGiveTwentyOneRowsFarthestAskOnTopBestBidBelowTheMiddle) {
    Grid->SetItemCode(kA);
    const auto nodes = Grid->Nodes();
    ASSERT_EQ(nodes.size(), 21u);
    std::vector<std::string> order;
    for (PVirtualNode n : nodes) {
        const auto* row = TVSTBase::NodeData<THogaVST::TRow>(n);
        order.push_back(row->Kind == THogaVST::TRowKind::rkTotals
                            ? "T"
                            : (row->Side == THogaLineType::htSell ? "S" : "B") + std::to_string(row->Index));
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"S9", "S8", "S7", "S6", "S5", "S4", "S3", "S2", "S1", "S0", "B0",
                                        "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "T"}));
    EXPECT_EQ(Cell(*Grid, nodes[0], 2), "71,000");
    EXPECT_EQ(Cell(*Grid, nodes[9], 2), "70,100");
    EXPECT_EQ(Cell(*Grid, nodes[10], 2), "70,000");
    // Sell volume only on sell rows, buy volume only on buy rows; the totals row its sums and labels.
    EXPECT_EQ(Cell(*Grid, nodes[9], 1), "1,000");
    EXPECT_EQ(Cell(*Grid, nodes[9], 3), "");
    EXPECT_EQ(Cell(*Grid, nodes[10], 3), "2,000");
    EXPECT_EQ(Cell(*Grid, nodes[10], 1), "");
    EXPECT_EQ(Cell(*Grid, nodes[20], 1), "10,045");
    EXPECT_EQ(Cell(*Grid, nodes[20], 3), "20,045");
    EXPECT_EQ(Cell(*Grid, nodes[20], 6), "미체결");
    EXPECT_EQ(Cell(*Grid, nodes[20], 5), "");
    // The rate of a price against the standard price, and the empty time while there is no tick.
    EXPECT_EQ(Cell(*Grid, nodes[0], 5), "1.43");
    EXPECT_EQ(Grid->TotalsTimeText(), "");
    // Setting the same code again keeps the very rows.
    Grid->SetItemCode(kA);
    EXPECT_EQ(Grid->Nodes(), nodes);
}

TEST_F(HogaTest, KonexShowsNoRowsAndItsMessageUntilAnotherStock) {
    Grid->SetItemCode(kKonex);
    EXPECT_EQ(Grid->NodeCount(), 0);
    EXPECT_EQ(Grid->EmptyListMessage(), "코넥스 호가는 당분간 지원하지 않습니다.");
    Tree->show();
    EXPECT_TRUE(MessageShown());
    Grid->SetItemCode(kB);
    EXPECT_EQ(Grid->NodeCount(), 21);
    EXPECT_EQ(Grid->EmptyListMessage(), "");
    EXPECT_FALSE(MessageShown());
}

TEST_F(HogaTest, PassingThroughAnUnknownStockShowsTheFirstBookAgain) {
    Grid->SetItemCode(kA);
    ASSERT_EQ(Grid->NodeCount(), 21);
    Grid->SetItemCode(kUnknown);
    // Nothing of A's book is left standing under the unknown code.
    EXPECT_EQ(Grid->ItemCode(), kUnknown);
    EXPECT_EQ(Grid->NodeCount(), 0);
    Grid->SetItemCode(kA);
    ASSERT_EQ(Grid->NodeCount(), 21);
    EXPECT_EQ(Cell(*Grid, Grid->Nodes()[10], 2), "70,000");

    // An unknown stock that arrives in the master later gets its ladder then.
    Grid->SetItemCode(kUnknown);
    FillBook(kUnknown, 3000);
    testkit::AddTradeItem(*Core, kUnknown, "신규종목", 3000);
    ASSERT_EQ(Grid->NodeCount(), 21);
    EXPECT_EQ(Cell(*Grid, Grid->Nodes()[10], 2), "3,000");
}

TEST_F(HogaTest, OwnUnfilledOrdersAreCountedPerPriceOnTheirSide) {
    testkit::AddMiche(*Core, 1, kA, TOrderType::otBuy, 70000, 5, 5);
    testkit::AddMiche(*Core, 2, kA, TOrderType::otBuy, 70000, 3, 1);
    testkit::AddMiche(*Core, 3, kA, TOrderType::otSell, 70300, 2, 2);
    testkit::AddMiche(*Core, 4, kB, TOrderType::otBuy, 69900, 1, 1);  // another stock
    testkit::AddMiche(*Core, 5, kA, TOrderType::otBuy, 69900, 1, 0);  // nothing left unfilled
    Grid->SetItemCode(kA);
    const auto nodes = Grid->Nodes();
    struct {
        int Row, Column;
        const char* Text;
    } cases[] = {{10, 7, "2"}, {10, 6, ""}, {7, 6, "1"}, {7, 7, ""}, {11, 7, ""}, {12, 7, ""}, {9, 6, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(Cell(*Grid, nodes[static_cast<size_t>(c.Row)], c.Column), c.Text)
            << c.Row << "/" << c.Column;
    // Own counts in bold, blue on the sell side and red on the buy side.
    EXPECT_EQ(TextColour(*Grid, nodes[7], 6), kDownColor);
    EXPECT_EQ(TextColour(*Grid, nodes[10], 7), kUpColor);
    // A cancelled order leaves its price.
    Core->MicheItems(kAccount).Remove("2");
    EXPECT_EQ(Cell(*Grid, nodes[10], 7), "1");
}

TEST_F(HogaTest, TheDayHighOutranksTheOpenAndTheFrameMarksTheCurrentPrice) {
    auto a = Core->TradeItems()->Find(kA);
    a->HighPrice = 70300;
    a->OpenPrice = 70300;
    a->LowPrice = 69500;
    a->CurrPrice = 70000;
    Grid->SetItemCode(kA);
    Tree->resize(560, 24 * 22 + 4);
    THogaVST::ApplyColumnPositions(Tree.get());
    Tree->show();
    QImage image = Tree->viewport()->grab().toImage();
    auto cellHas = [&](int ARow, TColor AColor) {
        const QRect r = Grid->CellRect(Grid->Nodes()[static_cast<size_t>(ARow)], 2);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y) == ToQColor(AColor)) return true;
        return false;
    };
    EXPECT_TRUE(cellHas(7, THogaVST::kHighTag));  // 70,300: high and open, "고" wins
    EXPECT_FALSE(cellHas(7, THogaVST::kOpenTag));
    EXPECT_TRUE(cellHas(15, THogaVST::kLowTag));  // 69,500
    EXPECT_TRUE(cellHas(10, THogaVST::kFrameColor));
    EXPECT_FALSE(cellHas(9, THogaVST::kFrameColor));
}

TEST_F(HogaTest, BarsStayInsideTheirCellAndASideWithoutVolumeHasNone) {
    auto book = HogaMan().HogaLines(kA);
    book->Data.TotalVolSell = 1000;  // every level holds more than a fifth of it
    book->Data.TotalVolBuy = 0;
    Grid->SetItemCode(kA);
    Tree->resize(560, 24 * 22 + 4);
    THogaVST::ApplyColumnPositions(Tree.get());
    Tree->show();
    const QImage image = Tree->viewport()->grab().toImage();
    const auto nodes = Grid->Nodes();
    for (size_t row : {size_t{0}, size_t{9}}) {
        const QRect volume = Grid->CellRect(nodes[row], 1), change = Grid->CellRect(nodes[row], 0);
        EXPECT_GT(testkit::CountInCell(image, volume, ToQColor(THogaVST::kSellBar), 0), volume.width() * 10);
        EXPECT_EQ(testkit::CountInCell(image, change, ToQColor(THogaVST::kSellBar), 0), 0);
    }
    for (size_t row : {size_t{10}, size_t{19}})
        EXPECT_EQ(testkit::CountInCell(image, Grid->CellRect(nodes[row], 3), ToQColor(THogaVST::kBuyBar), 0),
                  0);
}

TEST_F(HogaTest, ATickRepaintsOnlyTheLevelsWhoseFiguresChangedAndNothingWhileHidden) {
    auto a = Core->TradeItems()->Find(kA);
    a->CurrPrice = 70000;
    Grid->SetItemCode(kA);
    Grid->SetAutoRefreshEnabled(false);  // the test ticks itself
    Tree->resize(560, 24 * 22 + 4);
    THogaVST::ApplyColumnPositions(Tree.get());
    Tree->show();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Grid->ViewOnScreen(); }));
    QApplication::processEvents();
    testkit::TPaintRegions paints(Tree->viewport());
    const auto nodes = Grid->Nodes();
    const auto rowRect = [&](size_t ARow) {
        const QRect cell = Grid->CellRect(nodes[ARow], 2);
        return QRect(0, cell.top(), Tree->viewport()->width(), cell.height());
    };
    const auto tick = [&] {
        paints.Reset();
        Grid->AutoRefreshTimerTimer();
        QApplication::processEvents();
        QApplication::processEvents();
    };
    tick();  // whatever the first paints left

    // Another stock's book moves, this stock's book comes again with the same figures: nothing to paint.
    FillBook(kB, 121000);
    FillBook(kA);
    tick();
    EXPECT_EQ(paints.Passes, 0) << "painted " << paints.Painted.boundingRect().height() << " lines";

    // One level's volume: that row alone.
    HogaMan().HogaLines(kA)->Update(THogaLineType::htSell, 0, 70100, 0, 5555, 3);
    tick();
    EXPECT_EQ(paints.Painted, QRegion(rowRect(9)));

    // A new current price moves the frame from one level to the next: the two rows.
    a->CurrPrice = 70100;
    tick();
    EXPECT_EQ(paints.Painted, QRegion(rowRect(9)) + rowRect(10));

    // The totals row's time follows the tick.
    a->CheTime = EncodeDateTime(2026, 1, 5, 10, 0, 1);
    tick();
    EXPECT_EQ(paints.Painted, QRegion(rowRect(20)));

    // A hidden ladder compares nothing; shown again it shows the book as it is now.
    Tree->hide();
    HogaMan().HogaLines(kA)->Update(THogaLineType::htBuy, 0, 70000, 0, 7777, 1);
    Grid->AutoRefreshTimerTimer();
    EXPECT_EQ(Grid->ChangedRowCount(), 0u);
    Tree->show();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Grid->ViewOnScreen(); }));
    const QImage image = Tree->viewport()->grab().toImage();
    EXPECT_GT(testkit::CountInCell(image, Grid->CellRect(nodes[10], 3), ToQColor(THogaVST::kBuyBar), 0), 0);
    EXPECT_EQ(Cell(*Grid, nodes[10], 3), "7,777");
}

TEST_F(HogaTest, ClicksOnThePriceHandTheLevelOverAndNoRowTakesTheFocus) {
    Grid->SetItemCode(kA);
    std::vector<int64_t> clicked;
    int clicks = 0;
    Grid->OnHogaClick = [&](const THogaLine& ALine) { clicked.push_back(ALine.Data().Price); };
    Grid->OnClick = [&] { ++clicks; };
    const auto nodes = Grid->Nodes();
    Grid->VSTNodeClick(nodes[9], 2);
    Grid->VSTClick();
    Grid->VSTNodeClick(nodes[9], 1);  // not the price column
    Grid->VSTClick();
    Grid->VSTNodeClick(nodes[20], 2);  // the totals row
    EXPECT_EQ(clicked, (std::vector<int64_t>{70100}));
    EXPECT_EQ(clicks, 2);
    bool allowed = true;
    Grid->VSTFocusChanging(nullptr, nodes[3], allowed);
    EXPECT_FALSE(allowed);
}

}  // namespace
}  // namespace varnok::gridtests
