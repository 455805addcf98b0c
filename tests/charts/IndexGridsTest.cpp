// The index window's two grids: which days the sector's supply/demand grid holds and how it follows
// list 120, and the market indicator grid's rows and cell texts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "charts/IndexGrids.h"
#include "charts/IndexTestKit.h"
#include "foundation/ProtocolMessages.h"
#include "kit/widgets/TextRecorder.h"
#include "kit/widgets/ThrowingGrid.h"

namespace varnok {
namespace {

using namespace indextest;
using testkit::TTextRecorder;
using testkit::TThrowingRowsGrid;

TJisuSPData JisuDay(TDateTime ADay, double AF = 1, double AK = -2, double AR = 3, double AMoney = 0) {
    TJisuSPData d;
    d.T = ADay;
    d.F = AF;
    d.K = AK;
    d.R = AR;
    d.money = AMoney;
    return d;
}

void PutSeries(const std::string& ACode, std::vector<TJisuSPData> ADays) {
    TDailyJisuSPData series;
    series.FUpjongCode = ACode;
    series.FDataArray = std::move(ADays);
    DailyJisuSPItems().AddOrUpdate(series);
}

void SendLoaded(int ADataId) {
    SendListSignal(nullptr, TMsgCustomItemsLoaded(ADataId));
}

std::string Cell(TVSTBase& AGrid, PVirtualNode ANode, int AColumn) {
    std::string text, unused;
    AGrid.VSTGetCellText(ANode, AColumn, text, unused);
    return text;
}

class IndexGridsTest : public IndexFixture {};

TEST_F(IndexGridsTest, DailyGridKeepsTheNewest400DaysOfItsSectorOnly) {
    std::unique_ptr<TVirtualStringTree> tree(NewDailyJisuSPTree());
    TDailyJisuSPVST grid(tree.get());
    const TDateTime first = EncodeDateTime(2022, 11, 1);
    std::vector<TJisuSPData> days;
    for (int i = 0; i < 450; ++i) days.push_back(JisuDay(first + i));
    days.push_back(JisuDay(0));  // not valid: no row
    PutSeries("01", days);
    PutSeries("05", {JisuDay(EncodeDateTime(2024, 3, 4))});

    grid.SetUpjongCode("01");
    EXPECT_TRUE(grid.Nodes().empty()) << "filled by the next load or change only";
    SendLoaded(kDailyJisuSPDataId);
    const std::vector<TDate> shown = grid.Days();
    ASSERT_EQ(shown.size(), 400u);
    EXPECT_EQ(shown.front(), first + 449) << "newest first";
    EXPECT_EQ(shown.back(), first + 50);

    // Another sector's change leaves the grid as it is; its own change adds the day.
    PutSeries("05", {JisuDay(EncodeDateTime(2024, 3, 5)), JisuDay(EncodeDateTime(2024, 3, 4))});
    EXPECT_EQ(grid.Days(), shown);
    days.insert(days.begin(), JisuDay(first + 450));
    PutSeries("01", days);
    EXPECT_EQ(grid.Days().size(), 401u) << "a single change adds without sweeping";
    EXPECT_EQ(grid.Days().front(), first + 450);

    // A reload sweeps the days no longer in the newest 400.
    SendLoaded(kDailyJisuSPDataId);
    EXPECT_EQ(grid.Days().size(), 400u);
    EXPECT_FALSE(grid.Exists(first + 50));

    // Switching sectors empties at once; the same code again keeps the rows.
    grid.SetUpjongCode("01");
    EXPECT_EQ(grid.Days().size(), 400u);
    grid.SetUpjongCode("05");
    EXPECT_TRUE(grid.Nodes().empty());
    SendLoaded(kDailyJisuSPDataId);
    EXPECT_EQ(grid.Days(), (std::vector<TDate>{EncodeDateTime(2024, 3, 5), EncodeDateTime(2024, 3, 4)}));
    // An unknown sector shows nothing, also after a load.
    grid.SetUpjongCode("99");
    SendLoaded(kDailyJisuSPDataId);
    EXPECT_TRUE(grid.Nodes().empty());
    EXPECT_EQ(grid.UpjongCode(), "");

    // A data clear empties the grid.
    grid.SetUpjongCode("05");
    SendLoaded(kDailyJisuSPDataId);
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
    EXPECT_TRUE(grid.Nodes().empty());
}

TEST_F(IndexGridsTest, DailyGridCellTexts) {
    std::unique_ptr<TVirtualStringTree> tree(NewDailyJisuSPTree());
    TDailyJisuSPVST grid(tree.get());
    grid.SetUpjongCode("01");
    grid.AddOrUpdate(JisuDay(EncodeDateTime(2024, 3, 4), 1234567.89, -20000.5, 0, 12345678), false, true);
    grid.AddOrUpdate(JisuDay(EncodeDateTime(2023, 12, 28), 99.9, 0, -150, 0), false, true);
    ASSERT_EQ(grid.Nodes().size(), 2u);
    PVirtualNode thisYear = grid.Nodes()[0];
    PVirtualNode lastYear = grid.Nodes()[1];
    struct Case {
        PVirtualNode Node;
        int Column;
        std::string Text;
    };
    const Case cases[] = {
        {thisYear, 0, "03.04."},     {lastYear, 0, "2023.12.28."},
        {thisYear, 2, "1조2,345억"}, {thisYear, 3, "-200억"},
        {thisYear, 4, ""},           {lastYear, 2, ""},  // below 억
        {lastYear, 4, "-1억"},       {thisYear, 5, "12.3조"},
        {lastYear, 5, "0.0조"},      {thisYear, 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Cell(grid, c.Node, c.Column), c.Text) << c.Column;

    // A removal of the sector's days in the list does not remove rows; Remove by day does.
    grid.Remove(EncodeDateTime(2023, 12, 28));
    EXPECT_EQ(grid.Days(), (std::vector<TDate>{EncodeDateTime(2024, 3, 4)}));
}

// An amount wider than its column (the individuals' -1조4,177억 where the font is wider than the column
// was made for) ends in an ellipsis inside its own cell, its sign and first figures kept.
TEST_F(IndexGridsTest, DailyGridAmountsTooWideForTheirColumnEndInAnEllipsis) {
    std::unique_ptr<TVirtualStringTree> tree(NewDailyJisuSPTree());
    tree->setAttribute(Qt::WA_DontShowOnScreen);
    tree->resize(440, 200);
    TDailyJisuSPVST grid(tree.get());
    grid.SetUpjongCode("01");
    grid.AddOrUpdate(JisuDay(EncodeDateTime(2024, 3, 4), 0, 0, -1417712.5, 0), false, true);
    ASSERT_EQ(Cell(grid, grid.Nodes()[0], 4), "-1조4,177억");
    tree->show();
    tree->SetColumnWidth(4, 50);
    QCoreApplication::processEvents();
    const QRect cell = tree->visualRect(tree->model()->index(0, 4));
    TTextRecorder recorder(tree->viewport()->size());
    tree->viewport()->render(&recorder);
    const QFontMetrics metrics(tree->font());
    const auto it = std::find_if(recorder.Texts.begin(), recorder.Texts.end(), [&](const auto& T) {
        const double right = T.At.x() + metrics.horizontalAdvance(T.Text);
        return T.At.y() > cell.top() && T.At.y() < cell.bottom() && right > cell.left() &&
               T.At.x() < cell.right();
    });
    ASSERT_NE(it, recorder.Texts.end()) << "no text in the cell";
    EXPECT_TRUE(it->Text.startsWith(QStringLiteral("-1"))) << it->Text.toStdString();
    EXPECT_TRUE(it->Text.endsWith(QChar(0x2026))) << it->Text.toStdString();
    EXPECT_GE(it->At.x(), cell.left()) << "inside the column";
    EXPECT_LE(it->At.x() + metrics.horizontalAdvance(it->Text), cell.right() + 1) << "inside the column";
}

// With more days than the panel's height the vertical scroll bar shows; the last column (the amount
// traded) then reads whole beside it, never under it with its last character lost.
TEST_F(IndexGridsTest, DailyGridsLastColumnReadsWholeBesideTheScrollBar) {
    std::unique_ptr<TVirtualStringTree> tree(NewDailyJisuSPTree());
    tree->setAttribute(Qt::WA_DontShowOnScreen);
    tree->resize(440, 200);  // the index window's panel
    TDailyJisuSPVST grid(tree.get());
    grid.SetUpjongCode("01");
    for (int day = 1; day <= 20; ++day)
        grid.AddOrUpdate(JisuDay(EncodeDateTime(2024, 2, day), 1, -2, 3, 9700000), false, true);
    ASSERT_EQ(Cell(grid, grid.Nodes()[0], 5), "9.7조");
    tree->show();
    // The header lays its sections out again a turn of the loop after the scroll bar took its room.
    QHeaderView* header = tree->header();
    testkit::ProcessEventsUntil([&] {
        return tree->verticalScrollBar()->isVisible() &&
               header->sectionViewportPosition(5) + header->sectionSize(5) <= tree->viewport()->width();
    });
    ASSERT_TRUE(tree->verticalScrollBar()->isVisible());
    const QRect cell = tree->visualRect(tree->model()->index(0, 5));
    TTextRecorder recorder(tree->viewport()->size());
    tree->viewport()->render(&recorder);
    const QFontMetrics metrics(tree->font());
    const auto it = std::find_if(recorder.Texts.begin(), recorder.Texts.end(), [&](const auto& T) {
        return T.At.y() > cell.top() && T.At.y() < cell.bottom() && T.At.x() >= cell.left();
    });
    ASSERT_NE(it, recorder.Texts.end()) << "no text in the cell";
    EXPECT_EQ(it->Text, QStringLiteral("9.7조"));
    EXPECT_LE(it->At.x() + metrics.horizontalAdvance(it->Text), tree->viewport()->width())
        << "the amount ends inside the rows' room";
    EXPECT_LE(header->sectionViewportPosition(5) + header->sectionSize(5), tree->viewport()->width());
}

TStockIndexData IndexDay(TMarketType AMarket, const std::string& ADate, uint32_t AInmoney1,
                         uint32_t AInmoney2) {
    TStockIndexData d;
    d.MarketType = AMarket;
    d.DateText = ADate;
    d.Jisu = 2650.123;
    d.Debi = -3;
    d.Inmoney1 = AInmoney1;
    d.Inmoney2 = AInmoney2;
    return d;
}

TEST_F(IndexGridsTest, IndicatorGridRowsFollowTheMarketsList) {
    std::unique_ptr<TVirtualStringTree> tree(NewStockIndexDataTree());
    TStockIndexDataVST grid(tree.get(), TMarketType::mtNone);
    grid.SetMarketType(TMarketType::mtKOSPI);
    StockIndexDataItemsKospi().AddOrUpdate(IndexDay(TMarketType::mtKOSPI, "2024-03-04", 512345, 0));
    StockIndexDataItemsKospi().AddOrUpdate(IndexDay(TMarketType::mtKOSPI, "2024-03-05", 520000, 9000));
    StockIndexDataItemsKosdaq().AddOrUpdate(IndexDay(TMarketType::mtKOSDAQ, "2024-03-05", 1, 1));
    grid.LoadData();
    EXPECT_EQ(grid.Keys(), (std::vector<std::string>{"1|2024-03-05", "1|2024-03-04"}));

    // Pushed changes of the market's list: add, and a removal deletes the row; the other market's are
    // not its business.
    StockIndexDataItemsKospi().AddOrUpdate(IndexDay(TMarketType::mtKOSPI, "2024-03-06", 530000, 0));
    StockIndexDataItemsKosdaq().AddOrUpdate(IndexDay(TMarketType::mtKOSDAQ, "2024-03-06", 1, 1));
    EXPECT_EQ(grid.Keys(), (std::vector<std::string>{"1|2024-03-06", "1|2024-03-05", "1|2024-03-04"}));
    StockIndexDataItemsKospi().Remove("1|2024-03-05");
    EXPECT_EQ(grid.Keys(), (std::vector<std::string>{"1|2024-03-06", "1|2024-03-04"}));
    // A record that is not valid (no deposits) gets no row.
    grid.AddOrUpdate(IndexDay(TMarketType::mtKOSPI, "2024-03-07", 0, 5), false, false);
    EXPECT_FALSE(grid.Exists("1|2024-03-07"));

    PVirtualNode row = grid.Nodes().back();
    EXPECT_EQ(Cell(grid, row, 0), "03.04.");
    EXPECT_EQ(Cell(grid, row, 1), "51.2조");
    EXPECT_EQ(Cell(grid, row, 2), "") << "a zero amount is blank";
    EXPECT_EQ(Cell(grid, row, 5), "2,650.12");
    EXPECT_EQ(Cell(grid, row, 6), "");
}

// A throw in the middle of a reload ends its update bracket: the grid paints on, and the next reload
// fills it.
TEST_F(IndexGridsTest, AThrowInAReloadLeavesTheGridsPainting) {
    PutSeries("01", {JisuDay(EncodeDateTime(2024, 3, 4)), JisuDay(EncodeDateTime(2024, 3, 5))});
    std::unique_ptr<TVirtualStringTree> dailyTree(NewDailyJisuSPTree());
    TThrowingRowsGrid<TDailyJisuSPVST> daily(dailyTree.get());
    daily.SetUpjongCode("01");
    StockIndexDataItemsKospi().AddOrUpdate(IndexDay(TMarketType::mtKOSPI, "2024-03-04", 512345, 0));
    std::unique_ptr<TVirtualStringTree> indexTree(NewStockIndexDataTree());
    TThrowingRowsGrid<TStockIndexDataVST> indicators(indexTree.get(), TMarketType::mtKOSPI);

    struct Case {
        const char* Name;
        TVSTBase& Grid;
        TVirtualStringTree& Tree;
        bool& Throw;
        std::function<void()> Reload;
    };
    const Case cases[] = {
        {"daily", daily, *dailyTree, daily.Throw, [&] { daily.LoadData(); }},
        {"indicators", indicators, *indexTree, indicators.Throw, [&] { indicators.LoadData(); }},
    };
    for (const Case& c : cases) {
        c.Throw = true;
        EXPECT_THROW(c.Reload(), std::runtime_error) << c.Name;
        EXPECT_EQ(c.Grid.UpdateCount(), 0) << c.Name;
        EXPECT_TRUE(c.Tree.viewport()->updatesEnabled()) << c.Name;
        c.Throw = false;
        c.Reload();
        EXPECT_GT(c.Grid.NodeCount(), 0) << c.Name;
    }
}

TEST_F(IndexGridsTest, IndicatorDateCell) {
    struct Case {
        std::string Text;
        std::string Cell;
    };
    const Case cases[] = {
        {"2024-03-05", "03.05."},
        {"2024/3/5", "03.05."},
        {"2023-12-29", "2023.12.29."},
        {"20240305", "03.05."},
        {"어제", "어제"},
        {"2024-13-01", "2024-13-01"},
        {"", ""},
        {"12:30", "12:30"},
    };
    for (const Case& c : cases) EXPECT_EQ(TStockIndexDataVST::DateCellText(c.Text), c.Cell) << c.Text;
}

}  // namespace
}  // namespace varnok
