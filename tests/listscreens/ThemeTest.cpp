// The theme tree fed by the real theme store and stock master, the theme windows and their registry,
// and a picture of the tree with its title fills.
#include <QApplication>
#include <QTest>
#include <memory>

#include "GridTestFixture.h"
#include "datastore/StockThemes.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/FormSizePos.h"
#include "gridkit/VSTPaint.h"
#include "kit/FakeScreenSession.h"
#include "listscreens/StockThemeForm.h"
#include "listscreens/StockThemeVST.h"

using namespace varnok;
using testkit::CountInCell;

namespace {

// Group "theme2": 바이오 (+16 %: 035720 +30 %, 247540 +2 %), 화학 (+0.21 %: 091990, 005930),
// 빈테마 (no listed stock: 0 %), 반도체 (-0.06 %: 005930, 000660). Ranks 1 to 4 in that order.
// Group "theme4": business categories.
TJson ThemesJA() {
    const auto theme = [](const char* AId, std::vector<std::string> ACodes) {
        TJson members = TJson::array();
        for (const auto& c : ACodes) members.push_back(TJson::array({c}));
        return TJson::array({AId, members});
    };
    return TJson::array({
        TJson::array(
            {"theme2", "장기테마", 1,
             TJson::array({theme("반도체", {"005930", "000660"}), theme("바이오", {"247540", "035720"}),
                           theme("화학", {"091990", "005930"}), theme("빈테마", {"999990"})}),
             0}),
        TJson::array({"theme4", "업종상위", 2, TJson::array({theme("전기전자", {"005930", "000660"})}), 0}),
    });
}

class ThemeTest : public testkit::GridTestBase {
  protected:
    static std::string Key(const TStockThemeVST&, PVirtualNode ANode) {
        const TStockThemeRow* row = TStockThemeVST::ThemeRow(ANode);
        if (!row) return "?";
        return row->NodeType == TNodeType::ntTitle ? "#" + row->Theme->Id() : row->StockCode;
    }
    // Every row depth first: "#theme" for a title row, the code for a stock row.
    static std::vector<std::string> Tree(const TStockThemeVST& AGrid) {
        std::vector<std::string> keys;
        for (PVirtualNode n : AGrid.AllNodes()) keys.push_back(Key(AGrid, n));
        return keys;
    }
    static std::string Text(TStockThemeVST& AGrid, PVirtualNode ANode, int AColumn,
                            std::string* AStatic = nullptr) {
        std::string text, staticText;
        AGrid.VSTGetCellText(ANode, AColumn, text, staticText);
        if (AStatic) *AStatic = staticText;
        return text;
    }
};

TEST_F(ThemeTest, AnUnknownGroupStaysEmptyUntilALoadBringsIt) {
    std::unique_ptr<TVirtualStringTree> tree(NewStockThemeTree());
    TStockThemeVST grid(tree.get(), "theme2");
    grid.SetFocusThemeName("화학");
    grid.LoadData();
    EXPECT_EQ(grid.TotalCount(), 0);
    EXPECT_EQ(grid.StockThemes(), nullptr);
    EXPECT_EQ(grid.StockThemesType(), TStockThemesType::stNone);
    EXPECT_EQ(grid.FocusThemeName(), "화학") << "kept for the load that fills the tree";

    ASSERT_TRUE(StockThemesCore().FromJA(ThemesJA()));
    EXPECT_EQ(Tree(grid), (std::vector<std::string>{"#바이오", "035720", "247540", "#화학", "005930",
                                                    "091990", "#빈테마", "#반도체", "005930", "000660"}));
    EXPECT_EQ(grid.StockCount(), 6);
    EXPECT_EQ(grid.StockThemesType(), TStockThemesType::stTheme);
    EXPECT_EQ(Key(grid, grid.FocusedNode()), "#화학") << "the waiting theme is focused";
    EXPECT_EQ(grid.FocusThemeName(), "");
    EXPECT_TRUE(grid.IsExpanded(grid.ThemeNode("반도체")));
    // Another id is looked up and forgotten, whether or not the tree has it.
    grid.SetFocusThemeName("없는테마");
    EXPECT_EQ(grid.FocusThemeName(), "");
    EXPECT_EQ(Key(grid, grid.FocusedNode()), "#화학");

    // A new theme list replaces the tree (clear and rebuild).
    ASSERT_TRUE(StockThemesCore().FromJA(TJson::array({TJson::array(
        {"theme2", "장기테마", 1,
         TJson::array({TJson::array({"바이오", TJson::array({TJson::array({"247540"})})})}), 0})})));
    EXPECT_EQ(Tree(grid), (std::vector<std::string>{"#바이오", "247540"}));
    EXPECT_EQ(grid.StockCount(), 1);
}

// Theme rows keep their rank order in both directions; the stocks inside reverse. Equal ranks go by id.
TEST_F(ThemeTest, ThemesStayInRankOrderWhileStocksFollowTheDirection) {
    ASSERT_TRUE(StockThemesCore().FromJA(ThemesJA()));
    std::unique_ptr<TVirtualStringTree> tree(NewStockThemeTree());
    TStockThemeVST grid(tree.get(), "theme2");
    grid.LoadData();
    const auto titles = [&] {
        std::vector<std::string> t;
        for (PVirtualNode n : grid.Nodes())
            t.push_back(Key(grid, n) + ":" + std::to_string(TStockThemeVST::ThemeRow(n)->Theme->Rank()));
        return t;
    };
    const std::vector<std::string> ranked = {"#바이오:1", "#화학:2", "#빈테마:3", "#반도체:4"};
    EXPECT_EQ(titles(), ranked);
    EXPECT_EQ(Key(grid, grid.ChildNodes(grid.ThemeNode("바이오"))[0]), "035720");
    tree->SetSortDirection(sdAscending);
    grid.SortVST(true);
    EXPECT_EQ(titles(), ranked);
    EXPECT_EQ(Key(grid, grid.ChildNodes(grid.ThemeNode("바이오"))[0]), "247540");
    // A header click on the name column sorts stocks by name and themes still by rank.
    grid.VSTHeaderClick(stdcol::Name, Qt::LeftButton);
    EXPECT_EQ(titles(), ranked);

    // Equal ranks: by id, following the direction.
    StockThemesCore().Item("theme2")->Item("반도체")->SetRank(2);
    tree->SetSortColumn(stdcol::ChangeRate);
    tree->SetSortDirection(sdAscending);
    grid.SortVST(true);
    EXPECT_EQ(titles(), (std::vector<std::string>{"#바이오:1", "#반도체:2", "#화학:2", "#빈테마:3"}));
    tree->SetSortDirection(sdDescending);
    grid.SortVST(true);
    EXPECT_EQ(titles(), (std::vector<std::string>{"#바이오:1", "#화학:2", "#반도체:2", "#빈테마:3"}));
    // A recalculation brings the computed ranks back and re-sorts.
    StockThemesCore().ExecuteCalc();
    EXPECT_EQ(titles(), ranked);
}

TEST_F(ThemeTest, TitleTextsSharesCapitalisationAndPercentSwitch) {
    ASSERT_TRUE(StockThemesCore().FromJA(ThemesJA()));
    std::unique_ptr<TVirtualStringTree> tree(NewStockThemeTree());
    TStockThemeVST grid(tree.get(), "theme2");
    grid.LoadData();
    auto bio = StockThemesCore().Item("theme2")->Item("바이오");
    bio->SetChangeRatePercnt(16.0);
    bio->SetMarketCaps(12345);  // 1,234,500,000,000 won
    PVirtualNode node = grid.ThemeNode("바이오");
    std::string staticText;
    EXPECT_EQ(Text(grid, node, 0, &staticText), "1등 테마 - 바이오 (16.00%)");
    EXPECT_EQ(staticText, " 시가총액: 1.2조");
    EXPECT_EQ(Text(grid, node, 5), "") << "a theme row shows text in column 0 only";
    grid.ToggleShowPercent();
    EXPECT_EQ(Text(grid, node, 0), "1등 테마 - 바이오");
    grid.ToggleShowPercent();
    EXPECT_EQ(Text(grid, node, 0), "1등 테마 - 바이오 (16.00%)");
    // Stock rows: the standard texts; an empty cell is a single blank.
    PVirtualNode stock = grid.ChildNodes(node)[0];
    EXPECT_EQ(Text(grid, stock, 0), "Varnok소프트");
    EXPECT_EQ(Text(grid, stock, 26), " ");

    // A business-category group: the share of the whole market, no static text.
    std::unique_ptr<TVirtualStringTree> bcTree(NewStockThemeTree());
    TStockThemeVST bc(bcTree.get(), "theme4");
    bc.LoadData();
    StockItems().SetMarketCaps(20000);
    StockThemesCore().Item("theme4")->Item("전기전자")->SetMarketCaps(10000);
    EXPECT_EQ(Text(bc, bc.ThemeNode("전기전자"), 0, &staticText), "1등 업종 - 전기전자 (시총 대비: 50.00%)");
    EXPECT_EQ(staticText, "");
    StockItems().SetMarketCaps(0);
    EXPECT_EQ(Text(bc, bc.ThemeNode("전기전자"), 0), "1등 업종 - 전기전자 (시총 대비: 0.00%)");
}

TEST_F(ThemeTest, AStockLeavesEveryThemeAndTheFilterKeepsThemeRows) {
    ASSERT_TRUE(StockThemesCore().FromJA(ThemesJA()));
    std::unique_ptr<TVirtualStringTree> tree(NewStockThemeTree());
    TStockThemeVST grid(tree.get(), "theme2");
    grid.LoadData();
    grid.Filter("없는종목");
    EXPECT_EQ(grid.NormalVisibleCount(), 0);
    EXPECT_EQ(grid.FilteredCount(), 6);
    EXPECT_EQ(grid.StockCount(), 6);
    for (PVirtualNode n : grid.Nodes()) EXPECT_FALSE(n->Filtered) << Key(grid, n);
    grid.ToggleShowFilteredNodes();
    EXPECT_EQ(grid.NormalVisibleCount(), 6) << "failing rows stay visible";
    EXPECT_TRUE(tree->ColumnVisible(stdcol::ExcludeTypes));
    grid.ToggleShowFilteredNodes();
    grid.Filter("005930");
    EXPECT_EQ(grid.NormalVisibleCount(), 2);
    grid.Filter("");

    // 005930 sits under 반도체 and 화학: one removal takes both rows.
    StockItems().Remove("005930");
    EXPECT_EQ(grid.StockCount(), 4);
    EXPECT_EQ(Tree(grid), (std::vector<std::string>{"#바이오", "035720", "247540", "#화학", "091990",
                                                    "#빈테마", "#반도체", "000660"}));
    // The theme store's clear message empties the grid.
    TMessageManager::DefaultManager().SendMessage(this, TMsgStockThemesClear());
    EXPECT_EQ(grid.TotalCount(), 0);
    EXPECT_EQ(grid.StockCount(), 0);
}

// Each item's row is kept under its id: adding again updates it, removing the item removes the row so
// that the next add makes a single row again.
TEST_F(ThemeTest, AddOrUpdateAndRemoveThemeItemKeepOneRowPerItem) {
    ASSERT_TRUE(StockThemesCore().FromJA(ThemesJA()));
    std::unique_ptr<TVirtualStringTree> tree(NewStockThemeTree());
    TStockThemeVST grid(tree.get(), "theme2");
    grid.LoadData();
    auto item = StockThemesCore().Item("theme2")->Item("바이오")->Item("035720");
    ASSERT_TRUE(item);
    PVirtualNode row = grid.ItemNode(item->Id());
    ASSERT_TRUE(row);
    EXPECT_EQ(TStockThemeVST::ThemeRow(row)->HighlightTimeStamp, 0) << "loaded rows are not highlighted";
    grid.AddOrUpdate(item, true);
    EXPECT_EQ(grid.ItemNode(item->Id()), row);
    EXPECT_EQ(TStockThemeVST::ThemeRow(row)->HighlightTimeStamp, 0) << "an update clears, never sets";
    grid.RemoveThemeItem(item->Id());
    EXPECT_EQ(grid.ItemNode(item->Id()), nullptr);
    EXPECT_EQ(grid.ChildNodes(grid.ThemeNode("바이오")).size(), 1u);
    grid.AddOrUpdate(item, true);
    ASSERT_EQ(grid.ChildNodes(grid.ThemeNode("바이오")).size(), 2u);
    EXPECT_GT(TStockThemeVST::ThemeRow(grid.ItemNode(item->Id()))->HighlightTimeStamp, 0);
}

TEST_F(ThemeTest, OneWindowPerGroupCaptionedByTheGroup) {
    TStockThemeForm* form = StockThemeFormCore().ShowForm("theme2", "");
    EXPECT_EQ(form->objectName(), "StockThemeForm_theme2");
    EXPECT_EQ(form->windowTitle(), "테마");
    EXPECT_EQ(form->VST()->TotalCount(), 0);
    EXPECT_EQ(StockThemeFormCore().ShowForm("theme2", ""), form) << "the second call brings the same window";
    EXPECT_EQ(StockThemeFormCore().Count(), 1);
    EXPECT_TRUE(StockThemeFormCore().IsShowingForm("theme2"));
    EXPECT_FALSE(StockThemeFormCore().IsShowingForm("theme1"));

    ASSERT_TRUE(StockThemesCore().FromJA(ThemesJA()));
    EXPECT_EQ(form->windowTitle(), "장기테마");
    EXPECT_EQ(form->VST()->StockCount(), 6);
    // Opening on a theme of an open window focuses it and puts it at the top, without a reload.
    form->resize(590, 130);
    QApplication::processEvents();
    PVirtualNode before = form->VST()->ThemeNode("반도체");
    EXPECT_EQ(StockThemeFormCore().ShowForm("theme2", "반도체"), form);
    EXPECT_EQ(form->VST()->ThemeNode("반도체"), before);
    EXPECT_EQ(form->VST()->FocusedNode(), before);
    EXPECT_EQ(form->VST()->TopNode(), before);

    TStockThemeForm* other = StockThemeFormCore().ShowForm("theme4", "");
    EXPECT_NE(other, form);
    EXPECT_EQ(other->windowTitle(), "업종상위");
    EXPECT_EQ(StockThemeFormCore().Count(), 2);
}

// A closing window leaves the registry at once; its bounds come back under "StockThemeForm_<id>".
TEST_F(ThemeTest, AClosedWindowIsNeverHandedOutAndItsBoundsComeBack) {
    TStockThemeForm* form = StockThemeFormCore().ShowForm("theme2", "");
    QPointer<TStockThemeForm> guard(form);
    form->close();
    EXPECT_EQ(StockThemeFormCore().FormIfAny("theme2"), nullptr)
        << "not handed out while waiting to be freed";
    EXPECT_FALSE(StockThemeFormCore().IsShowingForm("theme2"));
    TStockThemeForm* again = StockThemeFormCore().ShowForm("theme2", "");
    EXPECT_NE(again, form);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard.isNull()) << "the closed window is freed";
    EXPECT_EQ(StockThemeFormCore().FormIfAny("theme2"), again) << "its end leaves the new window's entry";
    EXPECT_EQ(StockThemeFormCore().Count(), 1);

    again->setGeometry(60, 50, 500, 420);
    const std::string text = TFormSizePos::GetFormSizePosText(again);
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(StockThemeFormCore().Count(), 0);
    const TJson file = TryParseJson(testkit::ReadFile(MySettings().FileName()));
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(file["Forms"].value("StockThemeForm_theme2", ""), text);
    TStockThemeForm* third = StockThemeFormCore().ShowForm("theme2", "");
    EXPECT_EQ(TFormSizePos::GetFormSizePosText(third), text);
}

// Keys: F5 asks for the themes again, Ctrl+F1 switches the percent, the popup expands and collapses;
// stepping runs through theme and stock rows, opens charts for stock rows only and stays on the last.
TEST_F(ThemeTest, KeysPopupAndStepping) {
    testkit::ChartRowRecorder charts;
    ASSERT_TRUE(StockThemesCore().FromJA(ThemesJA()));
    TStockThemeForm* form = StockThemeFormCore().ShowForm("theme2", "");
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    TStockThemeVST& grid = *form->VST();
    EXPECT_EQ(form->Action("acRefresh")->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(form->Action("acClearStockItems")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F1));
    EXPECT_EQ(form->Action("acReqStockItems")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F2));
    testkit::FakeScreenSession& session = testkit::UseFakeScreenSession();
    QTest::keyClick(form, Qt::Key_F5);
    QTest::keyClick(form, Qt::Key_F2, Qt::AltModifier);
    EXPECT_EQ(session.Requests, (std::vector<std::string>{"StockThemes", "StockItems"}));
    QTest::keyClick(form, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_FALSE(grid.ShowPercent());
    QTest::keyClick(form, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(grid.ShowPercent());
    EXPECT_EQ(form->Tree()->actions().size(), 2);
    form->Action("acCollapseAll")->trigger();
    EXPECT_FALSE(grid.IsExpanded(grid.ThemeNode("바이오")));
    EXPECT_EQ(grid.GetNextVisible(grid.ThemeNode("바이오")), grid.ThemeNode("화학"))
        << "collapsed children are skipped";
    form->Action("acExpandAll")->trigger();
    EXPECT_TRUE(grid.IsExpanded(grid.ThemeNode("바이오")));

    form->StartChartButtonClick();
    EXPECT_EQ(Key(grid, grid.FocusedNode()), "#바이오");
    EXPECT_TRUE(charts.Shown.empty()) << "a theme row opens no chart";
    for (int i = 0; i < 12; ++i) form->ChartTimerTimer();
    EXPECT_EQ(charts.Shown,
              (std::vector<std::string>{"035720", "247540", "005930", "091990", "005930", "000660"}));
    EXPECT_EQ(Key(grid, grid.FocusedNode()), "000660") << "the last row keeps the focus";
    EXPECT_TRUE(form->ChartTimer().isActive());
    // A mouse click on a stock row stops the stepping; a click on a theme row does not.
    form->StartChartButtonClick();
    const QRect theme = grid.CellRect(grid.ThemeNode("화학"), 0);
    QTest::mouseClick(form->Tree()->viewport(), Qt::LeftButton, {}, theme.center());
    EXPECT_TRUE(form->ChartTimer().isActive());
    const QRect stock = grid.CellRect(grid.ItemNode("theme2|바이오|247540"), 0);
    QTest::mouseClick(form->Tree()->viewport(), Qt::LeftButton, {}, stock.center());
    EXPECT_FALSE(form->ChartTimer().isActive());

    // Alt+F1 empties the stock master: every stock row goes, the themes stay.
    QTest::keyClick(form, Qt::Key_F1, Qt::AltModifier);
    EXPECT_EQ(grid.StockCount(), 0);
    EXPECT_EQ(grid.TotalCount(), 4);
}

TEST_F(ThemeTest, PictureOfTheTreeWithTitleFills) {
    ASSERT_TRUE(StockThemesCore().FromJA(ThemesJA()));
    TStockThemeForm* form = StockThemeFormCore().ShowForm("theme2", "");
    form->resize(590, 360);
    TStockThemeVST& grid = *form->VST();
    QApplication::processEvents();
    const QImage image = testkit::Grab(form->Tree()->viewport());
    testkit::SavePicture(image, "ThemeTest_tree");
    testkit::SavePicture(testkit::Grab(form), "ThemeTest_window");
    const auto fill = [&](const char* ATheme) {
        const QRect r = grid.CellRect(grid.ThemeNode(ATheme), stdcol::Name);
        return QRect(r.right() - 40, r.top(), 40, r.height());  // past the text, inside the spanned title
    };
    const int area = 36 * 20;
    EXPECT_GT(CountInCell(image, fill("바이오"), ToQColor(0x00DADAFF)), area / 2) << "rising theme";
    EXPECT_GT(CountInCell(image, fill("반도체"), ToQColor(0x00FFE4D0)), area / 2) << "falling theme";
    EXPECT_GT(CountInCell(image, fill("빈테마"), ToQColor(0x0095F3FE)), area / 2) << "theme at 0";
    const QRect title = grid.CellRect(grid.ThemeNode("바이오"), stdcol::Name);
    EXPECT_GT(title.width(), form->Tree()->ColumnWidth(stdcol::Name)) << "the title spans the row";
    EXPECT_EQ(image.pixelColor(title.center().x(), title.top()), ToQColor(0x00A2A2A2));
}

}  // namespace
