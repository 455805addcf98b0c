// The new-highs grids fed by the real six new-high lists and stock master, and the "신고가 리스트"
// window with its three tabs and the "중복" check box, with a picture of its name-cell fill.
#include <QApplication>
#include <QTest>
#include <memory>

#include "GridTestFixture.h"
#include "datastore/HPriceItems.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/VSTPaint.h"
#include "listscreens/HPriceForm.h"
#include "listscreens/HPriceVST.h"
#include "uikit/Colors.h"

using namespace varnok;
using testkit::CountInCell;

namespace {

TJson CodesJA(std::initializer_list<const char*> ACodes) {
    TJson items = TJson::array();
    for (const char* c : ACodes) items.push_back(TJson::array({c}));
    return items;
}

class HPriceTest : public testkit::GridTestBase {
  protected:
    void SetUp() override { GridTestBase::SetUp(); }

    static void Fill(int ADataId, const TJson& AItems) { HPriceItemsCore().Items(ADataId)->FromJA(AItems); }
    static void Push(int ADataId, TItemChangeType AType, const std::string& ACode) {
        HPriceItemsCore().ProcessItemChange(ADataId, AType, TJson::array({ACode}), ACode);
    }
    // Every row depth first: "#title" for a group, the code for a stock (with "-" when hidden).
    static std::vector<std::string> Tree(const THPriceVST& AGrid) {
        std::vector<std::string> rows;
        for (PVirtualNode n : AGrid.AllNodes()) {
            const THPriceRow* row = THPriceVST::PriceRow(n);
            rows.push_back(row->NodeType == TNodeType::ntTitle ? "#" + row->TitleName
                                                               : (n->Filtered ? "-" : "") + row->StockCode);
        }
        return rows;
    }
    static std::string Text(THPriceVST& AGrid, PVirtualNode ANode, int AColumn,
                            std::string* AStatic = nullptr) {
        std::string text, staticText;
        AGrid.VSTGetCellText(ANode, AColumn, text, staticText);
        if (AStatic) *AStatic = staticText;
        return text;
    }
    // 005930 at a new high over all three periods and near one over 26 weeks; 000660 and 091990 at a
    // 26- and a 52-week high; 247540 near a 26-week high.
    static void FillLists() {
        Fill(110, CodesJA({"005930", "000660"}));
        Fill(111, CodesJA({"005930", "247540"}));
        Fill(114, CodesJA({"005930", "091990"}));
        Fill(116, CodesJA({"005930"}));
    }

    testkit::RecordingChartCore Charts;
};

TEST_F(HPriceTest, GroupsKeysPushesAndTheFocusedTitle) {
    Fill(114, CodesJA({"005930", "000660", "999990"}));
    Fill(115, CodesJA({"091990"}));
    std::unique_ptr<TVirtualStringTree> tree(NewHPriceTree());
    THPriceVST grid(tree.get(), THPricePeriodType::hpW52);
    grid.LoadData();
    // Change rates: 005930 +1.43 %, 000660 -1.54 %; the design sorts them descending.
    EXPECT_EQ(Tree(grid), (std::vector<std::string>{"#신고가", "005930", "000660", "#임박", "091990"}));
    EXPECT_TRUE(grid.Exists("0|005930"));
    EXPECT_TRUE(grid.TitleNode("1|"));
    EXPECT_EQ(grid.FocusedNode(), grid.TitleNode("0|")) << "a load focuses the first group";
    EXPECT_EQ(grid.FocusedItem(), nullptr);
    tree->SetSortDirection(sdAscending);
    grid.SortVST(true);
    EXPECT_EQ(Tree(grid), (std::vector<std::string>{"#신고가", "000660", "005930", "#임박", "091990"}));

    // Texts: the group in the first column only; empty stock cells are a blank.
    PVirtualNode title = grid.TitleNode("0|");
    EXPECT_EQ(Text(grid, title, 0), "신고가");
    EXPECT_EQ(Text(grid, title, 5), "");
    PVirtualNode stock = grid.StockNode("0|005930");
    EXPECT_EQ(Text(grid, stock, 0), "한빛전자");
    EXPECT_EQ(Text(grid, stock, 26), " ");
    EXPECT_EQ(Text(grid, stock, hpricecol::W260Date), " ");

    // Pushes of the grid's own lists: an add highlights, an update (the list reports none for an
    // unchanged code) clears the highlight.
    Push(114, icAdd, "086520");
    ASSERT_TRUE(grid.StockNode("0|086520"));
    EXPECT_EQ(THPriceVST::PriceRow(grid.StockNode("0|086520"))->HighlightTimeStamp, Clock.Now());
    grid.AddOrUpdate(THPriceType::htHighest, "086520", true);
    EXPECT_EQ(THPriceVST::PriceRow(grid.StockNode("0|086520"))->HighlightTimeStamp, 0);
    // A stock at a high and near one has a row in each group.
    Push(115, icAdd, "005930");
    EXPECT_TRUE(grid.StockNode("1|005930"));
    EXPECT_TRUE(grid.StockNode("0|005930"));
    // Another period's pushes are not this grid's.
    Push(110, icAdd, "247540");
    EXPECT_FALSE(grid.Exists("0|247540"));
    // The last stock of a group goes; its title stays.
    Push(115, icRemove, "091990");
    Push(115, icRemove, "005930");
    EXPECT_TRUE(grid.TitleNode("1|"));
    EXPECT_TRUE(grid.ChildNodes(grid.TitleNode("1|")).empty());
    // A stock leaving the master leaves every group.
    Push(115, icAdd, "000660");
    StockItems().Remove("000660");
    EXPECT_FALSE(grid.Exists("0|000660"));
    EXPECT_FALSE(grid.Exists("1|000660"));
    // A load of any new-high list reloads the grid from its own lists.
    grid.SetFocusedNode(grid.StockNode("0|005930"));
    Fill(117, CodesJA({"091990"}));
    EXPECT_EQ(Tree(grid), (std::vector<std::string>{"#신고가", "086520", "005930"}));
    EXPECT_EQ(grid.FocusedNode(), grid.TitleNode("0|"));
}

TEST_F(HPriceTest, HighTextsAndOrders) {
    auto stock = StockItems().Find("005930");
    TNewHighPriceData highs = stock->NewHighPriceData();
    highs.W52 = 100000;
    highs.W260 = 142000;
    highs.W260DateU = 1704067200;  // 2024-01-01
    stock->SetNewHighPriceData(highs);
    auto other = StockItems().Find("000660");
    TNewHighPriceData none = other->NewHighPriceData();
    none.W52 = none.W260 = 0;
    other->SetNewHighPriceData(none);
    Fill(116, CodesJA({"005930", "000660"}));
    std::unique_ptr<TVirtualStringTree> tree(NewHPriceTree());
    THPriceVST grid(tree.get(), THPricePeriodType::hpW260);
    grid.LoadData();
    PVirtualNode node = grid.StockNode("0|005930");
    std::string staticText;
    EXPECT_EQ(Text(grid, node, stdcol::W52, &staticText), "100,000");
    EXPECT_EQ(staticText, CandleValueTypeToSymbol(stock->GetW52Type()) + " (-29.0%)");  // 71,000 against it
    EXPECT_EQ(Text(grid, node, hpricecol::W260, &staticText), "142,000");
    EXPECT_EQ(staticText, CandleValueTypeToSymbol(stock->GetW260Type()) + " (-50.0%)");
    EXPECT_EQ(Text(grid, node, hpricecol::W260Date), "2024-01-01");
    EXPECT_EQ(Text(grid, grid.StockNode("0|000660"), stdcol::W52, &staticText), "0");
    EXPECT_EQ(staticText, CandleValueTypeToSymbol(StockItems().Find("000660")->GetW52Type()) + " (0.0%)");
    grid.VSTHeaderClick(hpricecol::W260, Qt::LeftButton);
    EXPECT_EQ(Tree(grid), (std::vector<std::string>{"#신고가", "000660", "005930"}));
    grid.VSTHeaderClick(hpricecol::W260, Qt::LeftButton);
    EXPECT_EQ(Tree(grid), (std::vector<std::string>{"#신고가", "005930", "000660"}));
    // Ctrl+F2's columns: the 260-week ones and the prices, not the averages.
    grid.ToggleDebugHeaderVisible();
    EXPECT_TRUE(tree->ColumnVisible(hpricecol::W260));
    EXPECT_TRUE(tree->ColumnVisible(9));
    EXPECT_FALSE(tree->ColumnVisible(10));
    EXPECT_FALSE(tree->ColumnVisible(26));
}

TEST_F(HPriceTest, DuplicatesOfTheFiveYearListAreHiddenUntilTheBoxIsChecked) {
    FillLists();
    THPriceForm* form = HPriceForm();
    form->ShowForm();
    EXPECT_EQ(form->windowTitle(), "신고가 리스트");
    EXPECT_EQ(form->DupAllowedCheckBox()->toolTip(), "신고가 리스트에 종목 중복을  허용합니다.");
    ASSERT_EQ(form->PageControl()->count(), 3);
    EXPECT_EQ(form->PageControl()->tabText(0), "5년");
    EXPECT_FALSE(form->DupAllowedCheckBox()->isChecked()) << "duplicates are hidden on a first run";
    EXPECT_EQ(Tree(*form->HPrice260VST()), (std::vector<std::string>{"#신고가", "005930"}));
    // Stepping from the focused group row: its stock opens, and at the last row the focus stays.
    form->StartChartButtonClick();
    form->ChartTimerTimer();
    EXPECT_EQ(form->HPrice260VST()->FocusedNode(), form->HPrice260VST()->StockNode("0|005930"));
    EXPECT_EQ(Charts.Shown, (std::vector<std::string>{"005930"}));
    form->StopChartButtonClick();
    EXPECT_EQ(Tree(*form->HPrice52VST()), (std::vector<std::string>{"#신고가", "-005930", "091990"}));
    EXPECT_EQ(Tree(*form->HPrice26VST()),
              (std::vector<std::string>{"#신고가", "-005930", "000660", "#임박", "247540", "005930"}));
    // The count: rows that are no duplicates, also those the search hides.
    form->PageControl()->setCurrentIndex(2);
    form->SearchBox()->setText("대성");
    EXPECT_EQ(Tree(*form->HPrice26VST()),
              (std::vector<std::string>{"#신고가", "-005930", "000660", "#임박", "-247540", "-005930"}));
    form->VisibleNodeCountDisplayTimerTimer();
    EXPECT_EQ(form->CountLabel()->text(), "3");
    // The search works on the tab in front; a tab change stops the stepping and applies the text.
    EXPECT_EQ(Tree(*form->HPrice52VST())[2], "091990");
    form->StartChartButtonClick();
    form->PageControl()->setCurrentIndex(1);
    EXPECT_FALSE(form->ChartTimer().isActive());
    EXPECT_EQ(Tree(*form->HPrice52VST()), (std::vector<std::string>{"#신고가", "-005930", "-091990"}));
    form->SearchBox()->clear();
    form->PageControl()->setCurrentIndex(2);

    // "중복" checked: every tab lists the stock, and the setting is saved.
    QTest::mouseClick(form->DupAllowedCheckBox(), Qt::LeftButton);
    ASSERT_TRUE(form->DupAllowedCheckBox()->isChecked());
    EXPECT_FALSE(MySettings().HPriceFilterDup());
    EXPECT_EQ(Tree(*form->HPrice52VST()), (std::vector<std::string>{"#신고가", "005930", "091990"}));
    EXPECT_EQ(Tree(*form->HPrice26VST())[1], "005930");
    EXPECT_FALSE(form->HPrice260VST()->FilterDup()) << "the five-year tab never hides duplicates";
    const TJson file = TryParseJson(testkit::ReadFile(MySettings().FileName()));
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(file.value("HPriceFilterDup2", true), false);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The next run reads it back: the box starts checked.
    TContextScope nextRun;
    LoadStocks(testkit::GridStocks());
    FillLists();
    THPriceForm* again = HPriceForm();
    EXPECT_TRUE(again->DupAllowedCheckBox()->isChecked());
    EXPECT_EQ(Tree(*again->HPrice52VST()), (std::vector<std::string>{"#신고가", "005930", "091990"}));
}

// The stock in all three "신고가" lists has its name cell filled while duplicates are listed; the
// group rows are filled and bold.
TEST_F(HPriceTest, PictureOfTheAllPeriodsFillAndTheGroupRows) {
    FillLists();
    THPriceForm* form = HPriceForm();
    form->resize(592, 300);
    form->ShowForm();
    const auto shot = [&](THPriceVST* AGrid, const std::string& AName) {
        AGrid->SetFocusedNode(nullptr);
        testkit::SavePicture(testkit::Grab(form), "HPriceTest_" + AName);
        return testkit::Grab(AGrid->VST()->viewport());
    };
    THPriceVST* grid = form->HPrice260VST();
    QImage image = shot(grid, "FiveYears");
    const QRect name = grid->CellRect(grid->StockNode("0|005930"), 0);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_GT(CountInCell(image, name, ToQColor(kAllPeriodsColor)), name.width() * name.height() / 3);
    const QRect title = grid->CellRect(grid->TitleNode("0|"), 5);
    EXPECT_GT(CountInCell(image, title, ToQColor(kTitleRowColor)), title.width() * title.height() / 3);
    // On the 26-week tab, where duplicates are hidden, the stock near a high is not marked.
    form->PageControl()->setCurrentIndex(2);
    THPriceVST* w26 = form->HPrice26VST();
    image = shot(w26, "26Weeks");
    const QRect near = w26->CellRect(w26->StockNode("1|005930"), 0);
    ASSERT_FALSE(near.isEmpty());
    EXPECT_EQ(CountInCell(image, near, ToQColor(kAllPeriodsColor)), 0);
}

}  // namespace
