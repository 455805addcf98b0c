// The account grids: unfilled orders, holdings and today's orders over a scripted session.

#include <QFontMetrics>

#include "GridsFixture.h"
#include "broker/JangoItems.h"
#include "broker/MicheItems.h"
#include "broker/TodayOrderItems.h"
#include "trading/JangoVST.h"
#include "trading/MicheVST.h"
#include "trading/TodayTradeVST.h"

namespace varnok::gridtests {
namespace {

using openapi::TOrderType;

struct MicheTest : GridsFixture {
    std::unique_ptr<TVirtualStringTree> Tree;
    std::unique_ptr<TCustomMicheVST> Grid;
    void SetUp() override {
        GridsFixture::SetUp();
        testkit::AddTradeItem(*Core, "005930", "삼성전자", 70000);
        testkit::AddTradeItem(*Core, "000660", "SK하이닉스", 120000);
        testkit::AddMiche(*Core, 11, "005930", TOrderType::otBuy, 69000, 10, 10);
        Tree = std::make_unique<TVirtualStringTree>(TCustomMicheVST::Columns());
        Grid = std::make_unique<TCustomMicheVST>(Tree.get());
    }
    void TearDown() override {
        Grid.reset();
        Tree.reset();
        GridsFixture::TearDown();
    }
    void PostWholeSet() {
        OpenApiEvents().Post(Core.get(), TOpenApiEventType::etNone,
                             static_cast<const TMicheItems*>(&Core->MicheItems(kAccount)));
    }
};

TEST_F(MicheTest, AddEventsPutNewOrdersOnTopAndUpdateKnownOnesInPlace) {
    EXPECT_FALSE(Grid->IsFirstTime());
    TCheItem tick;
    tick.ItemCode = "005930";
    tick.CurrPrice = 70000;
    tick.StdPrice = 69000;
    Core->ProcessCheItem(tick);
    testkit::AddMiche(*Core, 12, "000660", TOrderType::otSell, 121000, 3, 3);
    testkit::AddMiche(*Core, 13, "005930", TOrderType::otBuy, 68000, 1, 1);
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"13", "12", "11"}));
    // A second add of order 12 (the broker's answer after a partial fill) keeps its row where it is.
    auto again = std::make_shared<TMicheItem>(*Core->MicheItems(kAccount).Find("12"));
    again->MicheQty = 1;
    OpenApiEvents().Post(&Core->MicheItems(kAccount), TOpenApiEventType::etAdd, again);
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"13", "12", "11"}));
    EXPECT_EQ(Cell(*Grid, Grid->FindNode("12"), 5), "1");
    // A row that the session's list made shows the stock's last tick.
    EXPECT_EQ(Cell(*Grid, Grid->FindNode("13"), 12), "70,000");
    EXPECT_EQ(Cell(*Grid, Grid->FindNode("13"), 14), "-2.86%");
    EXPECT_EQ(Cell(*Grid, Grid->FindNode("12"), 2), "매도");
    EXPECT_EQ(Cell(*Grid, Grid->FindNode("12"), 11), "121,000");
    // Only new rows light up; the first load's rows do not.
    EXPECT_GT(Grid->Row(Grid->FindNode("13"))->HighlightTime, 0);
    EXPECT_EQ(Grid->Row(Grid->FindNode("11"))->HighlightTime, 0);
}

// The account grids draw their texts unshortened: the contract-type column must hold the widest type
// whole in the grid's font, else "장후시간외" is cut to what reads as "장후시간오".
TEST_F(MicheTest, TheContractTypeColumnsHoldTheWidestTypeWhole) {
    auto order = testkit::AddMiche(*Core, 12, "005930", TOrderType::otSell, 0, 5, 5);
    order->OrderContractType = TOrderContractType::ctAfterClosed1;
    EXPECT_EQ(Cell(*Grid, Grid->FindNode("12"), TCustomMicheVST::kColContractType), "장후시간외");
    TVirtualStringTree todayTree(TCustomTodayTradeVST::Columns());
    TCustomTodayTradeVST today(&todayTree);
    const struct {
        const char* Name;
        TVirtualStringTree* Tree;
        int Column;
    } grids[] = {{"unfilled", Tree.get(), TCustomMicheVST::kColContractType},
                 {"today's orders", &todayTree, TCustomTodayTradeVST::kColContractType}};
    for (const auto& g : grids) {
        SCOPED_TRACE(g.Name);
        EXPECT_EQ(g.Tree->Column(g.Column).Text.toStdString(), "주문종류");
        const QFontMetrics metrics(g.Tree->font());
        for (const char* text : {"장후시간외", "조건부지정가", "시간외단일가"})
            EXPECT_GE(g.Tree->ColumnWidth(g.Column), metrics.horizontalAdvance(QString::fromUtf8(text)) + 8)
                << text;
    }
}

TEST_F(MicheTest, DeleteEventsOfUnknownOrdersAndOtherSessionsChangeNothing) {
    testkit::AddMiche(*Core, 12, "000660", TOrderType::otSell, 121000, 3, 3);
    auto stranger = std::make_shared<TMicheItem>();
    stranger->OrderNo = 99;
    OpenApiEvents().Post(&Core->MicheItems(kAccount), TOpenApiEventType::etDelete, stranger);
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"12", "11"}));
    // The same order number from a list that is not the current session's.
    TMicheItems other(true);
    auto twelve = std::make_shared<TMicheItem>();
    twelve->OrderNo = 12;
    other.Add(twelve);
    other.Remove("12");
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"12", "11"}));
    // The session's own removal takes the row away.
    Core->MicheItems(kAccount).Remove("12");
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"11"}));
}

TEST_F(MicheTest, AReloadRemovesExactlyTheMissingRowsAndKeepsTheRestInPlace) {
    for (int n = 12; n <= 15; ++n) testkit::AddMiche(*Core, n, "005930", TOrderType::otBuy, 69000 - n, 1, 1);
    ASSERT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"15", "14", "13", "12", "11"}));
    const PVirtualNode kept = Grid->FindNode("13");
    Core->MicheItems(kAccount).SetDisableEvent(true);
    Core->MicheItems(kAccount).Remove("14");
    Core->MicheItems(kAccount).Remove("11");
    Core->MicheItems(kAccount).SetDisableEvent(false);
    PostWholeSet();
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"15", "13", "12"}));
    EXPECT_EQ(Grid->FindNode("13"), kept);
    EXPECT_EQ(Grid->FindNode("14"), nullptr);
    // Orders that a silent refresh brought come first, as their additions' events would put them, the
    // newest on top.
    Core->MicheItems(kAccount).SetDisableEvent(true);
    testkit::AddMiche(*Core, 16, "005930", TOrderType::otBuy, 68000, 1, 1);
    testkit::AddMiche(*Core, 17, "005930", TOrderType::otBuy, 68000, 1, 1);
    Core->MicheItems(kAccount).SetDisableEvent(false);
    PostWholeSet();
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"17", "16", "15", "13", "12"}));
    EXPECT_EQ(Grid->FindNode("13"), kept);
    // A whole-set event without a set leaves no row.
    OpenApiEvents().Post(Core.get(), TOpenApiEventType::etNone, static_cast<const TMicheItems*>(nullptr));
    EXPECT_EQ(Grid->NodeCount(), 0);
}

TEST_F(MicheTest, TheCancelCellFiresOnlyTheCancelAndTheCheckBoxNothing) {
    std::vector<std::string> calls;
    Grid->OnCancelClick = [&](const auto& A) { calls.push_back("cancel " + A->Key()); };
    Grid->OnItemClick = [&](const auto& A) { calls.push_back("item " + A->Key()); };
    const PVirtualNode node = Grid->FindNode("11");
    Grid->VSTNodeClick(node, TCustomMicheVST::kColCancel);
    Grid->VSTNodeClick(node, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel 11", "item 11"}));
    // The row's check box in the order number's cell toggles the mark and is no click on the order.
    testkit::AddMiche(*Core, 12, "005930", TOrderType::otBuy, 68000, 1, 1);
    Tree->resize(900, 100);
    Tree->show();
    const QRect cell = Grid->CellRect(node, 0);
    Grid->VSTMouseDown(Qt::LeftButton, {}, cell.topLeft() + QPoint(8, cell.height() / 2));
    Grid->VSTNodeClick(node, 0);
    EXPECT_EQ(calls.size(), 2u);
    std::vector<std::string> checked;
    Grid->IterateChecked([&](const auto& AItem, PVirtualNode, bool&) { checked.push_back(AItem->Key()); });
    EXPECT_EQ(checked, (std::vector<std::string>{"11"}));
    // Beside the box the cell is the order's.
    Grid->VSTMouseDown(Qt::LeftButton, {}, cell.topLeft() + QPoint(cell.width() - 5, cell.height() / 2));
    Grid->VSTNodeClick(node, 0);
    EXPECT_EQ(calls.back(), "item 11");
    EXPECT_TRUE(Grid->IsNodeChecked(node));
}

TEST_F(MicheTest, HeaderClicksSortHighToLowThenLowToHighThenNotAtAll) {
    testkit::AddMiche(*Core, 12, "005930", TOrderType::otBuy, 69500, 1, 1);
    testkit::AddMiche(*Core, 13, "005930", TOrderType::otBuy, 68500, 1, 1);
    ASSERT_EQ(ColumnTexts(*Grid, 3), (std::vector<std::string>{"68,500", "69,500", "69,000"}));
    Grid->VSTHeaderClick(3, Qt::LeftButton);
    EXPECT_EQ(ColumnTexts(*Grid, 3), (std::vector<std::string>{"69,500", "69,000", "68,500"}));
    Grid->VSTHeaderClick(3, Qt::LeftButton);
    EXPECT_EQ(ColumnTexts(*Grid, 3), (std::vector<std::string>{"68,500", "69,000", "69,500"}));
    Grid->VSTHeaderClick(3, Qt::LeftButton);
    EXPECT_EQ(Tree->SortColumn(), -1);
    // Another column starts again from high to low.
    Grid->VSTHeaderClick(0, Qt::LeftButton);
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"13", "12", "11"}));
    EXPECT_EQ(Tree->SortDirection(), sdDescending);
}

TEST_F(MicheTest, AnOrderBeingCancelledFillsItsWholeRow) {
    Core->MicheItems(kAccount).Find("11")->IsCanceling = true;
    Tree->resize(900, 100);
    Tree->show();
    QImage image = Tree->viewport()->grab().toImage();
    const QRect cell = Grid->CellRect(Grid->FindNode("11"), 3);
    EXPECT_EQ(image.pixelColor(cell.left() + 2, cell.top() + 2), ToQColor(TCustomMicheVST::kCancelingBG));
}

// A row removed just before the repaint: the paint reads nothing of the gone order, and an order the
// session lets go of stays valid while a row still shows it.
TEST_F(MicheTest, RemovalJustBeforeARepaintIsSafe) {
    for (int n = 12; n <= 40; ++n) testkit::AddMiche(*Core, n, "005930", TOrderType::otBuy, 60000 + n, 1, 1);
    Tree->resize(900, 400);
    Tree->show();
    (void)Tree->grab();
    std::weak_ptr<TMicheItem> watched = Core->MicheItems(kAccount).Find("20");
    Core->MicheItems(kAccount).SetDisableEvent(true);
    Core->MicheItems(kAccount).Remove("20");
    Core->MicheItems(kAccount).SetDisableEvent(false);
    ASSERT_FALSE(watched.expired());  // its row still holds it
    (void)Tree->grab();
    EXPECT_EQ(Cell(*Grid, Grid->FindNode("20"), 0), "20");
    for (int n = 12; n <= 40; ++n) Core->MicheItems(kAccount).Remove(std::to_string(n));
    (void)Tree->grab();
    EXPECT_EQ(Grid->NodeCount(), 2);  // 11, and 20 that left without an event
    PostWholeSet();
    (void)Tree->grab();
    EXPECT_EQ(Grid->NodeCount(), 1);
    EXPECT_TRUE(watched.expired());
}

struct JangoTest : GridsFixture {
    std::unique_ptr<TVirtualStringTree> Tree;
    std::unique_ptr<TCustomJangoVST> Grid;
    void SetUp() override {
        GridsFixture::SetUp();
        testkit::AddTradeItem(*Core, "005930", "삼성전자", 70000);
        auto cash = testkit::AddJango(*Core, "005930", 10, 690000);
        auto credit = std::make_shared<TJangoItem>(*cash);
        credit->MoneyType = TMoneyType::mCredit;
        credit->LoanDate = EncodeDateTime(2026, 3, 2, 0, 0, 0);
        credit->FeeAmt = 1500;
        Core->JangoItems(kAccount).Add(credit);
        Tree = std::make_unique<TVirtualStringTree>(TCustomJangoVST::Columns());
        Grid = std::make_unique<TCustomJangoVST>(Tree.get());
    }
    void TearDown() override {
        Grid.reset();
        Tree.reset();
        GridsFixture::TearDown();
    }
};

TEST_F(JangoTest, CashAndCreditOfOneStockAreTwoRowsWithEmptyCostCells) {
    ASSERT_EQ(Grid->NodeCount(), 2);
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"삼성전자", "*삼성전자"}));
    EXPECT_EQ(ColumnTexts(*Grid, 15), (std::vector<std::string>{"현금", "신용"}));
    EXPECT_EQ(ColumnTexts(*Grid, 16), (std::vector<std::string>{"", "2026-03-02"}));
    // Fee, tax, weight and cost: empty without them, not "0".
    EXPECT_EQ(ColumnTexts(*Grid, 9), (std::vector<std::string>{"", "1,500"}));
    EXPECT_EQ(ColumnTexts(*Grid, 10), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(ColumnTexts(*Grid, 11), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(ColumnTexts(*Grid, 12), (std::vector<std::string>{"", "1,500"}));
    // No price yet: "0", uncoloured.
    const PVirtualNode cash = Grid->Nodes()[0];
    EXPECT_EQ(Cell(*Grid, cash, 6), "0");
    EXPECT_EQ(TextColour(*Grid, cash, 6), clBlack);
    EXPECT_EQ(TextColour(*Grid, cash, 13), clBlack);
    // A tick revalues both rows in place.
    TCheItem tick;
    tick.ItemCode = "005930";
    tick.CurrPrice = 71000;
    tick.StdPrice = 70000;
    tick.ChangeRate = 1.43;
    Core->ProcessCheItem(tick);
    EXPECT_EQ(ColumnTexts(*Grid, 6), (std::vector<std::string>{"71,000", "71,000"}));
    EXPECT_NE(TextColour(*Grid, cash, 6), clBlack);
    // A deleted holding goes at once.
    Core->JangoItems(kAccount).Remove(Core->JangoItems(kAccount).FindCash("005930"));
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"*삼성전자"}));
}

std::shared_ptr<TTodayOrderItem> TodayOrder(int ANo, TOrderType AType, TOrderType AOrgType,
                                            const std::string& AState) {
    auto t = std::make_shared<TTodayOrderItem>();
    t->order_no = ANo;
    t->ItemName = "삼성전자";
    t->OrderType = AType;
    t->OrgOrderType = AOrgType;
    t->order_proc_gubun = AState;
    t->trade_gubun = std::string(1, static_cast<char>('z' - ANo % 26));  // ordered against the state
    t->order_price = 70000;
    t->order_cnt = 1;
    return t;
}

struct TodayTradeTest : GridsFixture {
    std::unique_ptr<TVirtualStringTree> Tree;
    std::unique_ptr<TCustomTodayTradeVST> Grid;
    void SetUp() override {
        GridsFixture::SetUp();
        auto& items = Core->TodayOrderItems(kAccount);
        items.Add(TodayOrder(3, TOrderType::otBuy, TOrderType::otNone, "접수"));
        items.Add(TodayOrder(7, TOrderType::otCancel, TOrderType::otBuy, "확인"));
        items.Add(TodayOrder(5, TOrderType::otModify, TOrderType::otSell, "체결"));
        Tree = std::make_unique<TVirtualStringTree>(TCustomTodayTradeVST::Columns());
        Grid = std::make_unique<TCustomTodayTradeVST>(Tree.get());
    }
    void TearDown() override {
        Grid.reset();
        Tree.reset();
        GridsFixture::TearDown();
    }
};

TEST_F(TodayTradeTest, OpensHighestOrderFirstAndNamesModificationsByTheirOriginalSide) {
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"7", "5", "3"}));
    EXPECT_EQ(ColumnTexts(*Grid, 2), (std::vector<std::string>{"매수취소", "매도정정", "매수"}));
    const auto nodes = Grid->Nodes();
    EXPECT_EQ(TextColour(*Grid, nodes[0], 2), kUpColor);
    EXPECT_EQ(TextColour(*Grid, nodes[1], 2), kDownColor);
    EXPECT_EQ(TextColour(*Grid, nodes[2], 2), kUpColor);
    // A new order on top keeps the order.
    Core->TodayOrderItems(kAccount).SetDisableEvent(false);
    Core->TodayOrderItems(kAccount).Add(TodayOrder(9, TOrderType::otSell, TOrderType::otNone, "접수"));
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"9", "7", "5", "3"}));
}

// Orders that come with a reload of the session's list and no add event of their own (the cancels'
// rows after a refresh) take their places in the header's order at once, either way round.
TEST_F(TodayTradeTest, AReloadBringingNewOrdersKeepsTheHeadersOrder) {
    auto& items = Core->TodayOrderItems(kAccount);
    const auto reloadWith = [&](int32_t AOrderNo) {
        items.SetDisableEvent(true);
        items.Add(TodayOrder(AOrderNo, TOrderType::otCancel, TOrderType::otBuy, "확인"));
        items.SetDisableEvent(false);
        OpenApiEvents().Post(Core.get(), TOpenApiEventType::etNone,
                             static_cast<const TTodayOrderItems*>(&items));
    };
    reloadWith(8);
    reloadWith(9);
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"9", "8", "7", "5", "3"}));
    Grid->VSTHeaderClick(0, Qt::LeftButton);  // the same column: low to high
    ASSERT_EQ(Tree->SortDirection(), sdAscending);
    reloadWith(10);
    EXPECT_EQ(ColumnTexts(*Grid, 0), (std::vector<std::string>{"3", "5", "7", "8", "9", "10"}));
}

TEST_F(TodayTradeTest, TheStateColumnSortsByTheStateItShows) {
    Grid->VSTHeaderClick(9, Qt::LeftButton);
    Grid->VSTHeaderClick(9, Qt::LeftButton);  // low to high
    EXPECT_EQ(ColumnTexts(*Grid, 9), (std::vector<std::string>{"접수", "체결", "확인"}));
}

TEST_F(TodayTradeTest, KiwoomHidesTheRunningSumOfFillsOthersKeepIt) {
    for (TOpenApiType type : {TOpenApiType::oatVuzizu, TOpenApiType::oatKyobo}) {
        Grid->ApplyiColumns(type);
        EXPECT_TRUE(Tree->ColumnVisible(TCustomTodayTradeVST::kColSumContract));
    }
    Grid->ApplyiColumns(TOpenApiType::oatKiwoom);
    EXPECT_FALSE(Tree->ColumnVisible(TCustomTodayTradeVST::kColSumContract));
}

}  // namespace
}  // namespace varnok::gridtests
