// The partner grids fed by the real partner lists and stock master: one partner's top picks in the
// order they arrived, its stock compression grouped by date, and their windows and registries.
#include <QApplication>
#include <QTest>
#include <memory>

#include "GridTestFixture.h"
#include "foundation/ExtraData.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/FormSizePos.h"
#include "gridkit/VSTPaint.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/PickLists.h"
#include "listscreens/StockCompForm.h"
#include "listscreens/TopPicksForm.h"

using namespace varnok;

namespace {

TTopPicksExData Pick(const std::string& AExpId, const std::string& ACode, int AStopLoss, int64_t AIdx = 0) {
    return TTopPicksExData::Create(AExpId, ACode, StockItems().StockName(ACode), AStopLoss, AIdx);
}

TStockCompExData Comp(const std::string& AExpId, int ADay, const std::string& ACode) {
    return TStockCompExData::Create(AExpId, EncodeDateTime(2024, 3, ADay), ACode,
                                    StockItems().StockName(ACode), 0);
}

class PicksTest : public testkit::GridTestBase {
  protected:
    void SetUp() override {
        GridTestBase::SetUp();
        TopPicksExItems().Clear(true);
        StockCompExItems().Clear(true);
        ExpertExItems().AddOrUpdate(TExpertExData::Create("exp01", "이전문", "", "cp01", "바르녹"));
        ExpertExItems().AddOrUpdate(TExpertExData::Create("exp02", "최분석", "", "cp01", "바르녹"));
    }

    static std::string Text(TStockListVST& AGrid, PVirtualNode ANode, int AColumn) {
        std::string text, staticText;
        AGrid.VSTGetCellText(ANode, AColumn, text, staticText);
        return text;
    }
    static std::vector<std::string> Numbers(TTopPicksVST& AGrid) {
        std::vector<std::string> rows;
        for (PVirtualNode n : AGrid.Nodes())
            rows.push_back(TTopPicksVST::PicksRow(n)->StockCode + ":" + Text(AGrid, n, pickcol::No));
        return rows;
    }
    // Every row depth first: "#MM-DD" for a date, the code for a stock.
    static std::vector<std::string> Tree(const TStockCompVST& AGrid) {
        std::vector<std::string> rows;
        for (PVirtualNode n : AGrid.AllNodes()) {
            const TStockCompRow* row = TStockCompVST::CompRow(n);
            rows.push_back(row->NodeType == TNodeType::ntTitle ? "#" + row->Data.RegDateText().substr(5)
                                                               : row->StockCode);
        }
        return rows;
    }
    static void FreeClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static std::set<std::string> GridCodes(const TStockListVST& AGrid) {
        const std::vector<std::string> codes = Codes(AGrid);
        return {codes.begin(), codes.end()};
    }

    testkit::ChartRowRecorder Charts;
};

// ---- top picks grid

TEST_F(PicksTest, OnePartnersPicksInTheOrderTheyArrived) {
    std::unique_ptr<TVirtualStringTree> tree(NewTopPicksTree());
    TTopPicksVST grid(tree.get());
    EXPECT_EQ(tree->SortColumn(), -1);
    // Without a partner the grid stays empty, loads and pushes alike.
    TopPicksExItems().AddOrUpdate(Pick("exp01", "005930", 60000));
    grid.LoadData();
    EXPECT_EQ(grid.NodeCount(), 0);

    grid.LoadData("exp01");
    EXPECT_EQ(Numbers(grid), (std::vector<std::string>{"005930:1"}));
    // C, A, B arrive (with another partner's pick and a stock the master does not know in between).
    TopPicksExItems().AddOrUpdate(Pick("exp01", "247540", 20000));
    TopPicksExItems().AddOrUpdate(Pick("exp02", "000660", 100000));
    TopPicksExItems().AddOrUpdate(Pick("exp01", "999990", 1000));
    TopPicksExItems().AddOrUpdate(Pick("exp01", "035720", 40000));
    const std::vector<std::string> arrived = {"005930:1", "247540:2", "035720:3"};
    EXPECT_EQ(Numbers(grid), arrived);
    // "순번": ascending, descending, then no sort column (still the order of arrival).
    grid.VSTHeaderClick(pickcol::No, Qt::LeftButton);
    EXPECT_EQ(Numbers(grid), arrived);
    grid.VSTHeaderClick(pickcol::No, Qt::LeftButton);
    EXPECT_EQ(Numbers(grid), (std::vector<std::string>{"035720:3", "247540:2", "005930:1"}));
    grid.VSTHeaderClick(pickcol::No, Qt::LeftButton);
    EXPECT_EQ(tree->SortColumn(), -1);
    EXPECT_EQ(Numbers(grid), arrived);
    // The automatic re-sort keeps that order too.
    Clock.AdvanceMs(6000);
    grid.AutoRefreshTimerTimer();
    EXPECT_EQ(Numbers(grid), arrived);

    // A removal push and a removal from the stock master take their rows; numbers are never reused
    // for old rows, a new row takes the count after its addition.
    TopPicksExItems().Remove(Pick("exp01", "005930", 0));
    StockItems().Remove("247540");
    TopPicksExItems().AddOrUpdate(Pick("exp01", "091990", 9000));
    EXPECT_EQ(Numbers(grid), (std::vector<std::string>{"091990:2", "035720:3"}));

    // The search hides what it does not match, unless the filtered rows are to be shown.
    grid.Filter("없는종목");
    EXPECT_EQ(grid.NormalVisibleCount(), 0);
    EXPECT_EQ(grid.FilteredCount(), 2);
    grid.ToggleShowFilteredNodes();
    EXPECT_EQ(grid.NormalVisibleCount(), 2);
    for (PVirtualNode n : grid.Nodes()) EXPECT_FALSE(n->Filtered);
}

TEST_F(PicksTest, AnUpdateChangesTheStopLossWithoutANewHighlightAndALoadSweeps) {
    std::unique_ptr<TVirtualStringTree> tree(NewTopPicksTree());
    TTopPicksVST grid(tree.get());
    grid.LoadData("exp01");
    TopPicksExItems().AddOrUpdate(Pick("exp01", "005930", 60000));
    TTopPicksRow* row = TTopPicksVST::PicksRow(grid.NodeOf("005930"));
    ASSERT_TRUE(row);
    const TDateTime added = row->HighlightTimeStamp;
    EXPECT_EQ(added, Clock.Now()) << "a new pick is highlighted";
    EXPECT_EQ(Text(grid, grid.NodeOf("005930"), pickcol::StopLoss), "60,000");

    Clock.AdvanceMs(61000);
    TopPicksExItems().AddOrUpdate(Pick("exp01", "005930", 58500));
    EXPECT_EQ(Text(grid, grid.NodeOf("005930"), pickcol::StopLoss), "58,500");
    EXPECT_EQ(row->HighlightTimeStamp, added) << "the highlight is not renewed, so it has faded";
    TopPicksExItems().AddOrUpdate(Pick("exp01", "000660", 0));
    EXPECT_EQ(Text(grid, grid.NodeOf("000660"), pickcol::StopLoss), "0");

    // A whole load without 005930: its row goes and no row stays highlighted.
    TJson items = TJson::array({Pick("exp01", "000660", 0).ToJA(), Pick("exp01", "086520", 100).ToJA(),
                                Pick("exp02", "005930", 1).ToJA()});
    TopPicksExItems().FromJA(items);
    EXPECT_EQ(grid.NodeOf("005930"), nullptr);
    ASSERT_EQ(grid.NodeCount(), 2);
    for (PVirtualNode n : grid.Nodes()) EXPECT_EQ(TTopPicksVST::PicksRow(n)->HighlightTimeStamp, 0);
    // A clear of all data empties the grid.
    TMessageManager::DefaultManager().SendMessage(this, TMsgClearData());
    EXPECT_EQ(grid.NodeCount(), 0);
}

TEST_F(PicksTest, PickColumnsTextsAndOrders) {
    for (const auto& [code, chart, sp] : std::vector<std::tuple<std::string, double, double>>{
             {"005930", 70, 75}, {"000660", 75, 70}, {"091990", 90, 90}}) {
        auto stock = StockItems().Find(code);
        TStockScoreData d = stock->StockScoreData();
        d.ChartScore = chart;
        d.SPScore = sp;
        stock->SetStockScoreData(d);
    }
    std::unique_ptr<TVirtualStringTree> tree(NewTopPicksTree());
    TTopPicksVST grid(tree.get());
    grid.LoadData("exp01");
    for (const auto& [code, price] :
         std::vector<std::pair<std::string, int>>{{"005930", 1234567}, {"000660", 90}, {"091990", 5000}})
        TopPicksExItems().AddOrUpdate(Pick("exp01", code, price));
    PVirtualNode node = grid.NodeOf("005930");
    EXPECT_EQ(Text(grid, node, pickcol::Score), "72.5");
    EXPECT_EQ(Text(grid, node, pickcol::StopLoss), "1,234,567");
    EXPECT_EQ(Text(grid, node, pickcol::No), "1");
    for (int c : {26, 27, 28, 29, pickcol::Total, pickcol::Chart, pickcol::SP, pickcol::Rise})
        EXPECT_EQ(Text(grid, node, c), "") << c;
    // The shown columns as designed: scores, ratios and debug columns hidden until Ctrl+F2.
    for (int c : {0, 2, 3, 4, 5, 6, 7, 8, pickcol::Score, pickcol::StopLoss, pickcol::No})
        EXPECT_TRUE(tree->ColumnVisible(c)) << c;
    for (int c : {1, 9, 31, 32, pickcol::Total, pickcol::Rise}) EXPECT_FALSE(tree->ColumnVisible(c)) << c;
    EXPECT_EQ(tree->ColumnPosition(pickcol::No), 0);
    EXPECT_EQ(tree->ColumnPosition(0), 1);
    grid.ToggleDebugHeaderVisible();
    EXPECT_TRUE(tree->ColumnVisible(31));
    EXPECT_FALSE(tree->ColumnVisible(pickcol::Total)) << "the score columns are not debug columns";

    const auto order = [&] {
        std::vector<std::string> codes;
        for (PVirtualNode n : grid.Nodes()) codes.push_back(TTopPicksVST::PicksRow(n)->StockCode);
        return codes;
    };
    grid.VSTHeaderClick(pickcol::StopLoss, Qt::LeftButton);
    EXPECT_EQ(order(), (std::vector<std::string>{"000660", "091990", "005930"}));
    // Equal scores (72.5) go by change rate: 000660 (-1.5 %) before 005930 (+1.4 %).
    grid.VSTHeaderClick(pickcol::Score, Qt::LeftButton);
    EXPECT_EQ(order(), (std::vector<std::string>{"000660", "005930", "091990"}));
}

// ---- top picks windows

TEST_F(PicksTest, OneWindowPerPartnerAndAFreshWindowAfterAClose) {
    TopPicksExItems().AddOrUpdate(Pick("exp01", "005930", 60000));
    TopPicksExItems().AddOrUpdate(Pick("exp02", "000660", 100000));
    TTopPicksForm* first = TopPicksFormCore().ShowForm("exp01");
    EXPECT_EQ(first->windowTitle(), "TOP공략주-이전문 파트너");
    EXPECT_EQ(first->objectName(), "TopPicksForm");
    EXPECT_EQ(GridCodes(*first->VST()), (std::set<std::string>{"005930"}));
    // The same partner again: the same window, not reloaded.
    PVirtualNode row = first->VST()->NodeOf("005930");
    EXPECT_EQ(TopPicksFormCore().ShowForm("exp01"), first);
    EXPECT_EQ(first->VST()->NodeOf("005930"), row);
    TTopPicksForm* second = TopPicksFormCore().ShowForm("exp02");
    EXPECT_NE(second, first);
    EXPECT_EQ(second->objectName(), "TopPicksForm_1") << "its own bounds while the first is open";
    EXPECT_EQ(second->windowTitle(), "TOP공략주-최분석 파트너");
    EXPECT_EQ(GridCodes(*second->VST()), (std::set<std::string>{"000660"}));
    EXPECT_EQ(TopPicksFormCore().Count(), 2);
    // An unknown partner: an empty name and an empty grid.
    TTopPicksForm* unknown = TopPicksFormCore().ShowForm("nobody");
    EXPECT_EQ(unknown->windowTitle(), "TOP공략주- 파트너");
    EXPECT_EQ(unknown->VST()->NodeCount(), 0);
    unknown->close();

    // The diagnostic keys are not wired here.
    first->Action("acToggleVSTHeader")->trigger();
    EXPECT_FALSE(first->Tree()->ColumnVisible(9));

    QPointer<TTopPicksForm> guard(first);
    first->close();
    EXPECT_EQ(TopPicksFormCore().FormIfAny("exp01"), nullptr) << "a closing window is not handed out";
    FreeClosed();
    EXPECT_TRUE(guard.isNull());
    TopPicksExItems().AddOrUpdate(Pick("exp01", "091990", 9000));
    TTopPicksForm* again = TopPicksFormCore().ShowForm("exp01");
    EXPECT_EQ(again->objectName(), "TopPicksForm") << "the name is free again";
    EXPECT_EQ(GridCodes(*again->VST()), (std::set<std::string>{"005930", "091990"}));
    EXPECT_EQ(TTopPicksVST::PicksRow(again->VST()->NodeOf("091990"))->HighlightTimeStamp, 0)
        << "a freshly loaded grid";
}

// A window opened without an id shows the user's own partner; closing it leaves no entry behind
// (the entry is dropped under the id it was entered under, not under the partner it shows).
TEST_F(PicksTest, AWindowForTheUsersOwnPartnerLeavesTheRegistryWhole) {
    ExtraDataCore().UserInfoData().ExpId = "exp02";
    TopPicksExItems().AddOrUpdate(Pick("exp02", "000660", 100000));
    TTopPicksForm* own = TopPicksFormCore().ShowForm("");
    EXPECT_EQ(own->ExpId(), "exp02");
    EXPECT_EQ(own->windowTitle(), "TOP공략주-최분석 파트너");
    EXPECT_EQ(GridCodes(*own->VST()), (std::set<std::string>{"000660"}));
    TTopPicksForm* partner = TopPicksFormCore().ShowForm("exp02");
    EXPECT_NE(partner, own) << "entered under another id";
    own->close();
    FreeClosed();
    EXPECT_EQ(TopPicksFormCore().Keys(), (std::vector<std::string>{"exp02"}));
    EXPECT_EQ(TopPicksFormCore().FormIfAny("exp02"), partner);
    partner->close();
    FreeClosed();
    EXPECT_TRUE(TopPicksFormCore().Keys().empty());
}

TEST_F(PicksTest, SteppingWrapsAfterOneEmptyTickAndCountsVisibleRows) {
    for (const char* code : {"005930", "000660", "091990"})
        TopPicksExItems().AddOrUpdate(Pick("exp01", code, 1));
    TTopPicksForm* form = TopPicksFormCore().ShowForm("exp01");
    form->IntervalBox()->setValue(1800);
    form->StartChartButtonClick();
    EXPECT_EQ(form->ChartTimer().interval(), 1800 * 1000);
    form->ChartTimerTimer();
    form->ChartTimerTimer();
    form->ChartTimerTimer();
    EXPECT_EQ(form->VST()->FocusedNode(), nullptr) << "the tick after the last row leaves no row";
    form->ChartTimerTimer();
    EXPECT_EQ(Charts.Shown, (std::vector<std::string>{"005930", "000660", "091990", "005930"}));
    // A manual choice stops the stepping.
    form->VST()->VSTClick();
    EXPECT_FALSE(form->ChartTimer().isActive());

    form->SearchBox()->setText("대성");
    form->VisibleNodeCountDisplayTimerTimer();
    EXPECT_EQ(form->CountLabel()->text(), "1");
    EXPECT_FALSE(form->CountLabel()->isVisible()) << "the count is hidden on this screen";
}

// ---- stock compression grid

TEST_F(PicksTest, DatesNewestFirstInBothDirectionsWithAStockUnderTwoDates) {
    for (const auto& item :
         {Comp("exp01", 4, "005930"), Comp("exp01", 4, "000660"), Comp("exp01", 5, "091990"),
          Comp("exp01", 1, "247540"), Comp("exp01", 5, "005930"), Comp("exp02", 6, "035720"),
          Comp("exp01", 6, "999990")})
        StockCompExItems().AddOrUpdate(item);
    std::unique_ptr<TVirtualStringTree> tree(NewStockCompTree());
    TStockCompVST grid(tree.get());
    grid.LoadData("exp01");
    // Change rates: 005930 +1.43 %, 091990 -1 %, 000660 -1.54 %.
    const std::vector<std::string> descending = {"#03-05", "005930", "091990", "#03-04",
                                                 "005930", "000660", "#03-01", "247540"};
    EXPECT_EQ(Tree(grid), descending);
    EXPECT_EQ(grid.StockCount(), 5);
    EXPECT_EQ(Text(grid, grid.Nodes()[0], 0), "03월05일 화요일");
    EXPECT_EQ(Text(grid, grid.Nodes()[0], 5), "");
    for (PVirtualNode n : grid.AllNodes()) EXPECT_EQ(TStockCompVST::CompRow(n)->HighlightTimeStamp, 0);
    tree->SetSortDirection(sdAscending);
    grid.SortVST(true);
    EXPECT_EQ(Tree(grid), (std::vector<std::string>{"#03-05", "091990", "005930", "#03-04", "000660",
                                                    "005930", "#03-01", "247540"}));
    grid.VSTHeaderClick(5, Qt::LeftButton);  // descending
    grid.VSTHeaderClick(5, Qt::LeftButton);  // no sort column: dates still newest first
    EXPECT_EQ(tree->SortColumn(), -1);
    EXPECT_EQ(Tree(grid)[0], "#03-05");
    EXPECT_EQ(Tree(grid)[3], "#03-04");

    // A push for a new date comes on top; the other partner's pushes change nothing.
    StockCompExItems().AddOrUpdate(Comp("exp01", 7, "086520"));
    StockCompExItems().AddOrUpdate(Comp("exp02", 8, "086520"));
    EXPECT_EQ(Tree(grid)[0], "#03-07");
    EXPECT_EQ(grid.StockCount(), 6);
    // Each row of 005930 is highlighted only by its own push; an update push highlights again.
    Clock.AdvanceMs(1000);
    grid.AddOrUpdate(Comp("exp01", 4, "005930"), true);
    EXPECT_EQ(
        TStockCompVST::CompRow(grid.StockNode(Comp("exp01", 4, "005930").StockId()))->HighlightTimeStamp,
        Clock.Now());
    EXPECT_EQ(
        TStockCompVST::CompRow(grid.StockNode(Comp("exp01", 5, "005930").StockId()))->HighlightTimeStamp, 0);
    // The stock master's removals leave the rows (this grid does not follow them).
    StockItems().Remove("091990");
    EXPECT_EQ(grid.StockCount(), 6);
    // Removing the last stock of a date leaves its title row.
    StockCompExItems().Remove(Comp("exp01", 1, "247540"));
    EXPECT_NE(grid.TitleNode(Comp("exp01", 1, "247540").TitleId()), nullptr);
    EXPECT_EQ(grid.ChildNodes(grid.TitleNode(Comp("exp01", 1, "247540").TitleId())).size(), 0u);
}

TEST_F(PicksTest, CollapsedDatesOpenOnAPushAndAClearReloadsASecondLater) {
    for (const auto& item : {Comp("exp01", 4, "005930"), Comp("exp01", 5, "091990")})
        StockCompExItems().AddOrUpdate(item);
    std::unique_ptr<TVirtualStringTree> tree(NewStockCompTree());
    TStockCompVST grid(tree.get());
    grid.LoadData("exp01");
    for (PVirtualNode n : grid.Nodes()) EXPECT_TRUE(grid.IsExpanded(n));
    grid.FullCollapse();
    StockCompExItems().AddOrUpdate(Comp("exp01", 4, "000660"));
    EXPECT_TRUE(grid.IsExpanded(grid.TitleNode(Comp("exp01", 4, "").TitleId())));
    EXPECT_FALSE(grid.IsExpanded(grid.TitleNode(Comp("exp01", 5, "").TitleId())));

    // A search that matches no stock leaves the dates; the stock count counts every stock row.
    grid.Filter("없는종목");
    int shownTitles = 0;
    for (PVirtualNode n : grid.AllNodes()) {
        if (n->Filtered) continue;
        ++shownTitles;
        EXPECT_TRUE(TPickListVST::IsTitle(n));
    }
    EXPECT_EQ(shownTitles, 2);
    EXPECT_EQ(grid.NormalVisibleCount(), 0);
    EXPECT_EQ(grid.StockCount(), 3);
    grid.Filter("");

    TMessageManager::DefaultManager().SendMessage(this, TMsgClearData());
    EXPECT_EQ(grid.TotalCount(), 0);
    EXPECT_TRUE(grid.ReLoadTimer().isActive());
    EXPECT_EQ(grid.ReLoadTimer().interval(), 1000);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return grid.StockCount() == 3; }, 3000));
    EXPECT_EQ(grid.Nodes().size(), 2u);
}

// ---- stock compression windows

TEST_F(PicksTest, TheUsersOwnListAndPartnerWindows) {
    ExtraDataCore().UserInfoData().ExpId = "exp01";
    StockCompExItems().AddOrUpdate(Comp("exp01", 4, "005930"));
    StockCompExItems().AddOrUpdate(Comp("exp02", 4, "000660"));
    TStockCompForm* own = StockCompForm();
    EXPECT_EQ(StockCompForm(), own);
    own->ShowForm("");
    EXPECT_EQ(own->objectName(), "StockCompForm");
    EXPECT_EQ(own->windowTitle(), "종목압축-이전문 파트너");
    EXPECT_EQ(own->NoticeText(), "3주가 지난 목록은 삭제됩니다.");
    EXPECT_EQ(own->VST()->StockCount(), 1);
    own->VisibleNodeCountDisplayTimerTimer();
    EXPECT_EQ(own->CountLabel()->text(), "1");

    // The same partner from the partner menu: a second window with names of its own.
    TStockCompForm* partner = StockCompFormCore().ShowForm("exp01");
    EXPECT_NE(partner, own);
    EXPECT_EQ(partner->objectName(), "StockCompForm_1");
    TStockCompForm* other = StockCompFormCore().ShowForm("exp02");
    EXPECT_EQ(other->windowTitle(), "종목압축-최분석 파트너");
    EXPECT_EQ(other->VST()->StockCount(), 1);
    // The popup's two actions.
    QAction* collapse = own->Action("acCollapseAll");
    ASSERT_TRUE(collapse);
    EXPECT_EQ(collapse->text(), "전체 접기");
    collapse->trigger();
    EXPECT_FALSE(own->VST()->IsExpanded(own->VST()->Nodes()[0]));
    own->Action("acExpandAll")->trigger();
    EXPECT_TRUE(own->VST()->IsExpanded(own->VST()->Nodes()[0]));

    // Bounds are kept per name; a closed partner window gives way to a new one.
    partner->setGeometry(70, 60, 520, 400);
    const std::string text = TFormSizePos::GetFormSizePosText(partner);
    partner->close();
    EXPECT_EQ(StockCompFormCore().FormIfAny("exp01"), nullptr);
    FreeClosed();
    const TJson file = TryParseJson(testkit::ReadFile(MySettings().FileName()));
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(file["Forms"].value("StockCompForm_1", ""), text);
    TStockCompForm* again = StockCompFormCore().ShowForm("exp01");
    EXPECT_EQ(again->objectName(), "StockCompForm_1");
    EXPECT_EQ(TFormSizePos::GetFormSizePosText(again), text);
    QPointer<TStockCompForm> ownGuard(own);
    own->close();
    EXPECT_EQ(StockCompFormIfAny(), nullptr) << "a closing window is not handed out";
    FreeClosed();
    EXPECT_TRUE(ownGuard.isNull());
    EXPECT_FALSE(StockCompForm()->IsClosing());
}

}  // namespace
