// The company grids in a test host: the host writes StockCode, the data arrive as the data server's
// answers through the market-data dispatch (which stores them and announces them), and the grids follow.
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <algorithm>
#include <memory>

#include "GridTestFixture.h"
#include "datastore/CorpPerfItems.h"
#include "datastore/DailySPItems.h"
#include "datastore/SPDetailItems.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/VSTPaint.h"
#include "kit/widgets/TextRecorder.h"
#include "listscreens/CorpPerfVST.h"
#include "listscreens/ExecutivesVST.h"
#include "listscreens/SPDetailVST.h"
#include "sessions/DataDispatch.h"

using namespace varnok;

namespace {

// The stock most cases work on. The master lists it with a base price of 70,000 and a price of
// 71,000, from which the live values below follow.
const char* const kCode = "005930";

// One period of a company's results. The parameters start with the operating profit, which the
// tests vary; the array has sales before profit, so the two are swapped on the way.
TJson DetailJA(int AIdx, const std::string& ADateText, double ABizProfit, double ASales = 1000,
               double ANetProfit = 50) {
    return TJson{AIdx, ADateText, ASales, ABizProfit, ANetProfit};
}

// The data server's answer for one stock's results: [code, [period type, [details]]].
TJson CorpPerfItemJA(const std::string& ACode, TFinanceDataPeriodType AType,
                     const std::vector<TJson>& ADetails) {
    // Started as an array so that an empty ADetails also gives a list and the nesting stays the
    // same.
    TJson details = TJson::array();
    for (const TJson& d : ADetails) details.push_back(d);
    return TJson{ACode, TJson{static_cast<int>(AType), details}};
}

// The cases push JSON through Answer and read the results from the tree's model, row by row as
// displayed. The grid under test has to exist and know its stock before an answer arrives, because
// it loads on the announcement. Trees are made per case, and the data sets behind them are global.
class CompanyGridTest : public testkit::GridTestBase {
  protected:
    // Command 198: one item of a data set, stored and announced as the server's answer.
    void Answer(int ADataId, const std::string& ACode, const TJson& AItemJA, int AExtra = 0) {
        // The payload is the data set's id, the stock code, the item and one extra number. The
        // dispatcher stores the item and announces it; the grids are not called from here.
        Dispatch.ProcessCmd("", TJson(), 198, TJson{ADataId, ACode, AItemJA, AExtra});
    }
    static QString Text(TVirtualStringTree* ATree, int ARow, int AColumn) {
        return ATree->model()->index(ARow, AColumn).data().toString();
    }
    // Collects a column from the top row down. Comparing the list checks the number of rows
    // together with their order.
    static QStringList Column(TVirtualStringTree* ATree, int AColumn) {
        QStringList texts;
        for (int r = 0; r < ATree->model()->rowCount(); ++r) texts << Text(ATree, r, AColumn);
        return texts;
    }
    // Sends one period more than the grid shows: five years for four rows and six quarters for
    // five. The oldest one has no row of its own and serves as the earlier value for the growth.
    // The operating losses and profits around 2021 produce both turnaround words.
    void AnswerPerformance(const std::string& ACode) {
        Answer(39, ACode,
               CorpPerfItemJA(
                   ACode, TFinanceDataPeriodType::ftYear,
                   {DetailJA(0, "2023/12", 900), DetailJA(1, "2022/12", 800), DetailJA(2, "2021/12", -50),
                    DetailJA(3, "2020/12", 100), DetailJA(4, "2019/12", 90)}),
               4);
        Answer(40, ACode,
               CorpPerfItemJA(
                   ACode, TFinanceDataPeriodType::fdQurter,
                   {DetailJA(0, "2024/06", 250), DetailJA(1, "2024/03", 240), DetailJA(2, "2023/12", 230),
                    DetailJA(3, "2023/09", 220), DetailJA(4, "2023/06", 210), DetailJA(5, "2023/03", 200)}),
               5);
    }

    TDataDispatch Dispatch;
};

// ---- performance grid

TEST_F(CompanyGridTest, FourYearsAndFiveQuartersGiveNineRowsQuartersFirstNewestFirst) {
    // The flag chooses the captions: false for the ordinary ones, true for the shorter ones of the
    // order screen.
    std::unique_ptr<TVirtualStringTree> tree(NewCorpPerfTree(false));
    TCorpPerfSPVST grid(tree.get());
    // The code must be set before the answers come, since a grid without a stock loads nothing.
    grid.SetStockCode(kCode);
    AnswerPerformance(kCode);
    // The five quarters fill rows 0 to 4 and the years rows 5 to 8. A year row drops the month, so
    // "2023/12" reads "2023" there and stays "2023/12" among the quarters.
    EXPECT_EQ(Column(tree.get(), 0), (QStringList{"2024/06", "2024/03", "2023/12", "2023/09", "2023/06",
                                                  "2023", "2022", "2021", "2020"}));
    // Operating profit with one decimal; the growth over the year before.
    EXPECT_EQ(Text(tree.get(), 5, 1), QStringLiteral("900.0"));
    // Row 5 is the year 2023: 900 against 800 the year before is 12.5 percent.
    EXPECT_EQ(Text(tree.get(), 5, 2), QStringLiteral("12.5%"));
    // The profit went from 100 in 2020 to -50 in 2021 and to 800 in 2022. A change of sign has no
    // useful percentage, so words stand in its place.
    EXPECT_EQ(Text(tree.get(), 7, 2), QStringLiteral("적자전환")) << "2021 turned to a loss";
    EXPECT_EQ(Text(tree.get(), 6, 2), QStringLiteral("흑자전환")) << "2022 turned to a profit";
    EXPECT_EQ(tree->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("영업이익 (억원)"));

    // A header click cycles the direction; the third click gives the designed order back.
    for (int i = 0; i < 3; ++i) grid.VSTHeaderClick(3, Qt::LeftButton);
    EXPECT_EQ(Text(tree.get(), 0, 0), QStringLiteral("2024/06"));
}

TEST_F(CompanyGridTest, OrderScreenCaptions) {
    std::unique_ptr<TVirtualStringTree> tree(NewCorpPerfTree(true));
    TCorpPerfSPVST grid(tree.get());
    // The same columns as in the ordinary grid, only with the captions chosen by the flag of
    // NewCorpPerfTree.
    EXPECT_EQ(tree->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("영업이익 (억)"));
    EXPECT_EQ(tree->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("영업 이익률"));
}

TEST_F(CompanyGridTest, GrowthTable) {
    std::unique_ptr<TVirtualStringTree> tree(NewCorpPerfTree(false));
    TCorpPerfSPVST grid(tree.get());
    grid.SetStockCode(kCode);
    struct Case {
        const char* DateText;
        double CR;
        const char* Text;
    };
    // 999999 and 999998 are marker values shown as words, while 999997 next to them is still an
    // ordinary number and is printed as a percentage. -12.34 is rounded to one decimal, and 0
    // leaves the cell empty.
    const Case cases[] = {{"2024/06", 999999, "흑자전환"},
                          {"2024/03", 999998, "적자전환"},
                          {"2023/12", 999997, "999,997.0%"},
                          {"2023/09", -12.34, "-12.3%"},
                          {"2023/06", 0, ""}};
    for (const Case& c : cases) {
        TFinanceDataDetail d;
        d.FromJA(DetailJA(0, c.DateText, 0));  // an operating profit of 0 shows an empty cell
        // Written after FromJA, so the rate under test replaces whatever the parsing left in the
        // field.
        d.BizProfitCR = c.CR;
        grid.AddOrUpdate(TFinanceDataPeriodType::fdQurter, d, false);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The dates of the table run from newest to oldest, which is also the grid's order, so the
        // case at index i is found in row i.
        EXPECT_EQ(Text(tree.get(), static_cast<int>(i), 2), QString::fromUtf8(cases[i].Text))
            << cases[i].DateText;
        EXPECT_EQ(Text(tree.get(), static_cast<int>(i), 1), QString()) << "operating profit 0";
    }
    // The colours: turned to profit red, to loss blue, other values by sign.
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    // Runs the grid's text handler for the growth column and returns the colour it sets. The small
    // image is there only because the canvas needs a painter.
    const auto colorOf = [&](int ARow) {
        TCanvas canvas(&painter);
        grid.VSTPaintText(canvas, grid.Nodes()[static_cast<size_t>(ARow)], 2, TVSTTextType::ttNormal);
        return canvas.FontColor;
    };
    // Rows 0 and 1 hold the marker values. Both are large positive numbers, so colouring by sign
    // alone would paint the turn to a loss red.
    EXPECT_EQ(colorOf(0), kUpColor);
    EXPECT_EQ(colorOf(1), kDownColor);
    EXPECT_EQ(colorOf(2), kUpColor);
    EXPECT_EQ(colorOf(3), kDownColor);
}

TEST_F(CompanyGridTest, AFifthQuarterWithoutDateGivesFourQuarterRows) {
    std::unique_ptr<TVirtualStringTree> tree(NewCorpPerfTree(false));
    TCorpPerfSPVST grid(tree.get());
    grid.SetStockCode(kCode);
    Answer(40, kCode,
           CorpPerfItemJA(kCode, TFinanceDataPeriodType::fdQurter,
                          {DetailJA(0, "2024/06", 250), DetailJA(1, "2024/03", 240),
                           DetailJA(2, "2023/12", 230), DetailJA(3, "2023/09", 220), DetailJA(4, "", 210)}),
           5);
    // Five details arrive, but the last has an empty date and is left out instead of giving a row
    // without a caption.
    EXPECT_EQ(grid.RowCount(), 4);
}

TEST_F(CompanyGridTest, StockCodeKeepsRowsForTheSameCodeAndEmptiesForAnUnknownOne) {
    std::unique_ptr<TVirtualStringTree> tree(NewCorpPerfTree(false));
    TCorpPerfSPVST grid(tree.get());
    grid.SetStockCode(kCode);
    AnswerPerformance(kCode);
    ASSERT_EQ(grid.RowCount(), 9);
    // Setting the same code again must not empty the grid, because no new answer would come to
    // fill it.
    grid.SetStockCode(kCode);
    EXPECT_EQ(grid.RowCount(), 9);
    // An answer for another stock changes nothing.
    AnswerPerformance("000660");
    // The answer for 000660 is stored like any other; the grid compares the announced code with
    // its own and leaves its rows alone.
    EXPECT_EQ(grid.RowCount(), 9);
    // The master does not know this code. The performance grid then drops its rows and also
    // forgets the code, so StockCode reads empty.
    grid.SetStockCode("999999");
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.StockCode(), "");
    // Without a stock an answer loads nothing.
    AnswerPerformance("999999");
    EXPECT_EQ(grid.RowCount(), 0);
}

TEST_F(CompanyGridTest, TheGridsStockLeavingTheMasterOrAClearingEmptiesIt) {
    std::unique_ptr<TVirtualStringTree> tree(NewCorpPerfTree(false));
    TCorpPerfSPVST grid(tree.get());
    grid.SetStockCode(kCode);
    AnswerPerformance(kCode);
    // Another stock leaves: nothing changes.
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  TMsgStockItemChange(icRemove, StockItems().Find("000660")));
    // Only the message is sent; the stock itself stays in the master, which is why Find can still
    // supply it. The grid has to compare the stock in the message with its own.
    EXPECT_EQ(grid.RowCount(), 9);
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
    // A clearing removes the rows but not the code, so the next answer fills the grid again
    // without another SetStockCode. The removal of the stock further down forgets both.
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.StockCode(), kCode) << "a clearing keeps the stock";
    AnswerPerformance(kCode);
    EXPECT_EQ(grid.RowCount(), 9);
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  TMsgStockItemChange(icRemove, StockItems().Find(kCode)));
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.StockCode(), "");
}

// ---- daily supply/demand grid

TJson DailyItemJA(const std::string& ACode, const std::vector<TSPSimple>& ADays) {
    // The days go out in the order given, so a case decides for itself in which order the grid
    // receives them.
    TJson days = TJson::array();
    for (const TSPSimple& d : ADays) days.push_back(d.ToJA());
    return TJson{ACode, days};
}

// The arguments follow the order of the fields, not of the columns: AM is shown in column 1, AF in
// column 2, AK in column 3 and AR in column 4.
TSPSimple Day(TDate ADate, double AF, double AK, double AM, double AR) {
    TSPSimple d;
    d.T = ADate;
    d.F = AF;
    d.K = AK;
    d.M = AM;
    d.R = AR;
    return d;
}

TEST_F(CompanyGridTest, DailyRowsNewestFirstAndTodaysUpdateReplacesItsRow) {
    std::unique_ptr<TVirtualStringTree> tree(NewStockDailySPTree());
    TStockDailySPVST grid(tree.get());
    grid.SetStockCode(kCode);
    // The rows are kept by whole days, so the time of day is cut off before the dates are
    // computed.
    const TDate today = std::floor(Today());
    Answer(16, kCode,
           DailyItemJA(kCode, {Day(today, 100, -20, 5, -85), Day(today - 1, -3, 0, 0, 3),
                               Day(today - 4, 1, 1, 1, 1)}),
           20);
    // The test clock stands on 5 March, so today, today - 1 and today - 4 give these three
    // captions. Days without data in between get no row.
    EXPECT_EQ(Column(tree.get(), 0), (QStringList{"03.05.", "03.04.", "03.01."}));
    EXPECT_EQ(Text(tree.get(), 0, 1), QStringLiteral("5"));
    EXPECT_EQ(Text(tree.get(), 0, 2), QStringLiteral("100"));
    EXPECT_EQ(Text(tree.get(), 0, 3), QStringLiteral("-20"));
    EXPECT_EQ(Text(tree.get(), 0, 4), QStringLiteral("-85"));
    EXPECT_EQ(Text(tree.get(), 1, 3), QString()) << "0 shows empty";

    // Today's figures move on: the row of today takes them, no row is added.
    TSPData sp;
    sp.S = kCode;
    // Half a day is added on purpose: the figures carry a time, while the stored row has the bare
    // date. Both must be taken as the same day, or a fourth row would appear.
    sp.T = today + 0.5;
    sp.F = 1234;
    sp.K = 10;
    sp.M = 7;
    sp.R = -1244;
    // The change goes straight to the data set, without a server answer. The grid learns of it
    // from the set's own message.
    DailySPItems().AddOrUpdateFromSPData(sp);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(Text(tree.get(), 0, 2), QStringLiteral("1,234"));

    // The stock's series removed: the grid forgets the stock.
    DailySPItems().Remove(kCode);
    // Removing the series also clears the grid's code. The executives grid behaves differently and
    // keeps its code when its item is removed.
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.StockCode(), "");
}

// ---- investor detail grid

TSPDetail DetailDay(TDateTime AT, double AF, int64_t AC, double ACR, int64_t AV = 1000) {
    // One day's record, with several figures derived from AF so that a case only gives what it
    // checks. AF = 1200 gives M = -1200, K = 30 and R = -1230. Fields not written here keep their
    // defaults, which the check for a shown "0" uses.
    TSPDetail d;
    d.T = AT;
    d.F = AF;
    d.M = -AF;
    d.K = 30;
    d.R = -AF - 30;
    d.PR = 7;
    d.C = AC;
    d.CR = ACR;
    d.V = AV;
    return d;
}

TJson DetailItemJA(const std::string& ACode, const std::vector<TSPDetail>& ADays) {
    // The item is built with the record's own class and ToJA, so the nesting is the one the data
    // set itself writes.
    TSPDetails details;
    details.StockCode = ACode;
    details.Arrays = ADays;
    return TJson::array({details.ToJA()});  // the set's item array nests the record's
}

TEST_F(CompanyGridTest, DetailTodaysRowIsLiveAndYesterdaysStored) {
    std::unique_ptr<TVirtualStringTree> tree(NewSPDetailTree());
    TSPDetailVST grid(tree.get());
    grid.SetStockCode(kCode);
    const TDate today = std::floor(Today());
    // Yesterday is sent first although the grid shows the newest day on top. Today's stored close
    // of 60,000 and rate of 9.9 differ clearly from the master's values, so a row that showed the
    // stored ones would be noticed.
    Answer(
        100, kCode,
        DetailItemJA(kCode, {DetailDay(today - 1, -500, 69000, -1.5), DetailDay(today, 1200, 60000, 9.9)}));
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Text(tree.get(), 0, 0), QStringLiteral("2024-03-05"));
    EXPECT_EQ(Text(tree.get(), 1, 0), QStringLiteral("2024-03-04"));
    // Today: the stock master's price (71,000) and rate; yesterday the stored ones.
    EXPECT_EQ(Text(tree.get(), 0, TSPDetailVST::kCloseColumn), QStringLiteral("71,000"));
    // The master's price of 71,000 against the base price of 70,000 is 1000 / 70,000, which rounds
    // to +1.43 percent.
    EXPECT_EQ(Text(tree.get(), 0, TSPDetailVST::kRateColumn), QStringLiteral("+1.43%"));
    EXPECT_EQ(Text(tree.get(), 1, TSPDetailVST::kCloseColumn), QStringLiteral("69,000"));
    EXPECT_EQ(Text(tree.get(), 1, TSPDetailVST::kRateColumn), QStringLiteral("-1.50%"));
    EXPECT_EQ(Text(tree.get(), 0, 2), QStringLiteral("+1,200"));
    EXPECT_EQ(Text(tree.get(), 1, 2), QStringLiteral("-500"));
    EXPECT_EQ(Text(tree.get(), 0, 5), QStringLiteral("0")) << "0 shows as 0";

    // A tick: today's close follows it.
    auto stock = StockItems().Find(kCode);
    TNetCheData tick;
    tick.SC = kCode;
    // The tick starts from the stock's present candle, so only the fields changed below differ.
    // The high goes up together with the close, because a close above the high would be no valid
    // candle.
    tick.Candle = stock->Candle();
    tick.Candle.C = 72100;
    tick.Candle.H = 72100;
    tick.Candle.V += 10;
    // The clock moves on before the tick takes its time, so the tick is later than what the master
    // already has.
    Clock.AdvanceMs(1000);
    tick.Candle.T = Now();
    StockItems().UpdateCheData(tick);
    EXPECT_EQ(Text(tree.get(), 0, TSPDetailVST::kCloseColumn), QStringLiteral("72,100"));
    // Yesterday's row reads its stored close and must not move with the tick.
    EXPECT_EQ(Text(tree.get(), 1, TSPDetailVST::kCloseColumn), QStringLiteral("69,000"));

    // Header clicks leave the order as it is.
    grid.VSTHeaderClick(0, Qt::LeftButton);
    grid.VSTHeaderClick(0, Qt::LeftButton);
    // Two header clicks and a forced sort together change nothing: this grid stays with the newest
    // day on top.
    grid.SortVST(true);
    EXPECT_EQ(Text(tree.get(), 0, 0), QStringLiteral("2024-03-05"));
}

TEST_F(CompanyGridTest, DetailsWithoutTimeAreKeyedByTheLatestTradeTime) {
    std::unique_ptr<TVirtualStringTree> tree(NewSPDetailTree());
    TSPDetailVST grid(tree.get());
    grid.SetStockCode(kCode);
    // A record with time 0 is filed under the stock's last trade time. The second one gets the
    // same key and overwrites the first, so one row with 20 remains and not two.
    grid.AddOrUpdate(DetailDay(0, 10, 71000, 1), false);
    grid.AddOrUpdate(DetailDay(0, 20, 71000, 1), false);
    ASSERT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(Text(tree.get(), 0, 2), QStringLiteral("+20"));
    EXPECT_TRUE(grid.Exists(StockItems().GetLastTradeTime(kCode)));
}

TEST_F(CompanyGridTest, DetailColumnsInTheirDisplayOrderAndSpringFill) {
    std::unique_ptr<TVirtualStringTree> tree(NewSPDetailTree());
    TSPDetailVST grid(tree.get());
    QHeaderView* header = tree->header();
    // logicalIndex turns a position on the screen into a column number. The close column is shown
    // second although its number is another, and column 13 stands at position 17.
    EXPECT_EQ(header->logicalIndex(1), TSPDetailVST::kCloseColumn);
    EXPECT_EQ(header->logicalIndex(4), 1);
    EXPECT_EQ(header->logicalIndex(17), 13);
    int visible = 0;
    // ColumnVisible gives true or false, added up as 1 or 0.
    for (int c = 0; c < TSPDetailVST::kColumnCount; ++c) visible += tree->ColumnVisible(c);
    ASSERT_EQ(visible, 16);

    // What the frame takes is added to each width below, so that the contents get exactly the
    // width the arithmetic uses.
    const int frame = tree->width() - tree->contentsRect().width();
    tree->resize(1000 + frame, 300);
    ASSERT_EQ(tree->contentsRect().width(), 1000);
    grid.ExecSpringColumnsFull();  // extra 1000 - 16 x 50 - 22 = 178 = 16 x 11 + 2
    for (int c = 0; c < TSPDetailVST::kColumnCount; ++c) {
        if (!tree->ColumnVisible(c)) continue;
        // Each of the 16 visible columns gets 11 pixels on top of its 50, which makes 61. The 2
        // pixels that do not divide go to column 13, the last one on the screen: 63.
        EXPECT_EQ(tree->ColumnWidth(c), c == 13 ? 63 : 61) << c;
    }
    // Less than a pixel per column left over: only the last column in display order changes.
    tree->resize(800 + 22 - 5 + frame, 300);
    // Now 817 - 16 x 50 - 22 = -5. Divided by 16 columns this is 0 for each, so they keep their
    // 61, and the remainder goes to column 13 alone: 63 - 5 = 58.
    grid.ExecSpringColumnsFull();
    for (int c = 0; c < TSPDetailVST::kColumnCount; ++c) {
        if (!tree->ColumnVisible(c)) continue;
        EXPECT_EQ(tree->ColumnWidth(c), c == 13 ? 58 : 61) << c;
    }
}

// However narrow the window, a row's date reads whole: the full date where it fits, else month and day,
// never a cut date ("2024-0…"), and always inside its column.
TEST_F(CompanyGridTest, DetailDatesReadWholeAtEveryWidth) {
    std::unique_ptr<TVirtualStringTree> tree(NewSPDetailTree());
    // show() makes Qt lay out the widget as a visible one, while this attribute keeps it from
    // appearing on the screen.
    tree->setAttribute(Qt::WA_DontShowOnScreen);
    TSPDetailVST grid(tree.get());
    grid.SetStockCode(kCode);
    const TDate today = std::floor(Today());
    Answer(100, kCode, DetailItemJA(kCode, {DetailDay(today, 1200, 60000, 9.9)}));
    ASSERT_EQ(grid.RowCount(), 1);
    tree->show();
    const int frame = tree->width() - tree->contentsRect().width();
    const QFontMetrics metrics(tree->font());
    std::vector<QString> seen;
    for (const int width : {300, 500, 820, 1000, 2400}) {
        SCOPED_TRACE(width);
        tree->resize(width + frame, 300);
        grid.ExecSpringColumnsFull();
        // Lets the events of the resize run, so that the cell's rectangle and the painting below
        // use the new widths.
        QCoreApplication::processEvents();
        const QRect cell = tree->visualRect(tree->model()->index(0, 0));
        testkit::TTextRecorder recorder(tree->viewport()->size());
        // The recorder has the viewport's size and notes each text where it is drawn, so the
        // positions can be compared with the cell's rectangle directly.
        tree->viewport()->render(&recorder);
        // Takes the first text whose baseline lies in the row and which starts left of the cell's
        // right edge. There is no lower limit for x, so a date that starts too far left is found
        // too and then fails the check of the left edge.
        const auto it = std::find_if(recorder.Texts.begin(), recorder.Texts.end(), [&](const auto& T) {
            return T.At.y() > cell.top() && T.At.y() < cell.bottom() && T.At.x() < cell.right();
        });
        ASSERT_NE(it, recorder.Texts.end()) << "no date drawn";
        EXPECT_TRUE(it->Text == QStringLiteral("2024-03-05") || it->Text == QStringLiteral("03-05"))
            << it->Text.toStdString();
        EXPECT_GE(it->At.x(), cell.left()) << "inside the column";
        // QRect::right() is the last pixel inside the rectangle, so the edge where a text may end
        // lies one further.
        EXPECT_LE(it->At.x() + metrics.horizontalAdvance(it->Text), cell.right() + 1) << "inside the column";
        seen.push_back(it->Text);
    }
    // The widths are tried in rising order, so the last entry belongs to 2400 pixels.
    EXPECT_EQ(seen.back(), QStringLiteral("2024-03-05")) << "a wide window shows the full date";
}

// ---- executives and major stockholders

TJson ExecutivesItemJA(const std::string& ACode, const std::vector<TJson>& ARows) {
    // The second element is a fixed period; the cases only vary the rows and their order.
    TJson rows = TJson::array();
    for (const TJson& r : ARows) rows.push_back(r);
    return TJson{ACode, "202312", rows};
}

TEST_F(CompanyGridTest, ExecutivesKeepTheServersOrderAndEachAnswerReplacesAll) {
    std::unique_ptr<TVirtualStringTree> tree(NewExecutivesTree());
    TExecutivesVST grid(tree.get());
    grid.SetStockCode(kCode);
    Answer(142, kCode,
           ExecutivesItemJA(kCode, {TJson{"회장", "한가람", 1200000, "한빛전자 대표이사"},
                                    TJson{"사장", "Kim", 0, "前 대성반도체 연구소장, 한빛전자 반도체 부문장"},
                                    TJson{"감사", "이나래", 500, ""}}));
    // The order is neither alphabetical nor by the number of shares, so it can only be the one in
    // which the rows were sent.
    EXPECT_EQ(Column(tree.get(), 0), (QStringList{"회장", "사장", "감사"}));
    EXPECT_EQ(Text(tree.get(), 0, 2), QStringLiteral("1,200,000"));
    EXPECT_EQ(Text(tree.get(), 1, 2), QString()) << "no shares: empty";
    // The career column fits its longest text.
    const int careerWidth =
        QFontMetrics(tree->font())
            .horizontalAdvance(QStringLiteral("前 대성반도체 연구소장, 한빛전자 반도체 부문장"));
    EXPECT_GE(tree->ColumnWidth(TExecutivesVST::kCareerColumn), careerWidth);
    EXPECT_LT(tree->ColumnWidth(TExecutivesVST::kCareerColumn), careerWidth + 40);

    // Header clicks sort, and every pair compares equal: the server's order stands.
    for (int column : {0, 1, 2, 0}) {
        // Both ways to choose a sort column are used, and column 0 comes round a second time, so
        // each direction is met at some point.
        grid.VSTHeaderClick(column, Qt::LeftButton);
        CycleSortColumn(grid, column);
        EXPECT_EQ(Column(tree.get(), 0), (QStringList{"회장", "사장", "감사"})) << column;
    }

    // A second answer replaces every row, unchanged ones too.
    Answer(
        142, kCode,
        ExecutivesItemJA(kCode, {TJson{"감사", "이나래", 500, ""}, TJson{"회장", "한가람", 1200000, "x"}}));
    // The second answer has two of the three people in the opposite order. Merging by person would
    // have kept the third row or the old order.
    EXPECT_EQ(Column(tree.get(), 0), (QStringList{"감사", "회장"}));
    // An answer for another stock changes nothing; the removal of the stock's item empties the grid.
    Answer(142, "000660", ExecutivesItemJA("000660", {TJson{"대표", "박", 1, ""}}));
    EXPECT_EQ(grid.RowCount(), 2);
    ExecutivesItems().Remove(kCode);
    EXPECT_EQ(grid.RowCount(), 0);
    // Only the rows go; the code stays, so a later answer for the same stock can fill the grid
    // again.
    EXPECT_EQ(grid.StockCode(), kCode);
}

TEST_F(CompanyGridTest, AnUnknownCodeEmptiesThePerformanceGridWhileTheExecutivesGridKeepsIt) {
    std::unique_ptr<TVirtualStringTree> perfTree(NewCorpPerfTree(false));
    std::unique_ptr<TVirtualStringTree> execTree(NewExecutivesTree());
    TCorpPerfSPVST perf(perfTree.get());
    TExecutivesVST executives(execTree.get());
    // Without a stock an answer fills nothing.
    Answer(142, kCode, ExecutivesItemJA(kCode, {TJson{"회장", "한가람", 1, ""}}));
    // The grid has no code yet and shows nothing, but the answer is stored in the data set all the
    // same. The LoadData at the end of the case relies on this item.
    EXPECT_EQ(executives.RowCount(), 0);

    const std::string unknown = "999990";  // not in the stock master
    perf.SetStockCode(unknown);
    executives.SetStockCode(unknown);
    // The same unknown code is treated in two ways: the performance grid checks it against the
    // master and drops it, the executives grid keeps it. Hence only the second one takes the
    // answer that follows.
    EXPECT_EQ(perf.StockCode(), "");
    EXPECT_EQ(executives.StockCode(), unknown);
    AnswerPerformance(unknown);
    Answer(142, unknown,
           ExecutivesItemJA(unknown, {TJson{"대표", "신규", 10, ""}, TJson{"이사", "둘", 0, ""}}));
    EXPECT_EQ(perf.RowCount(), 0);
    EXPECT_EQ(executives.RowCount(), 2) << "the list's item of the kept code fills the grid";
    // Writing the same code keeps the rows; another code empties the grid without loading.
    executives.SetStockCode(unknown);
    EXPECT_EQ(executives.RowCount(), 2);
    // Changing the code empties the grid even though an item for the new stock is already stored.
    // The host has to call LoadData itself.
    executives.SetStockCode(kCode);
    EXPECT_EQ(executives.RowCount(), 0);
    executives.LoadData();
    EXPECT_EQ(executives.RowCount(), 1) << "the host's LoadData finds the stored item";
}

TEST_F(CompanyGridTest, MajorStockholdersShowRatiosWithTwoDecimalsAndZeroAsEmpty) {
    std::unique_ptr<TVirtualStringTree> tree(NewMajorStockHolderTree());
    TMajorStockHolderVST grid(tree.get());
    // Column 2 starts hidden, but it keeps its number, so the indices used below count it too.
    EXPECT_FALSE(tree->ColumnVisible(2));
    EXPECT_TRUE(tree->ColumnVisible(4));
    EXPECT_EQ(tree->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("보통주비율"));
    grid.SetStockCode(kCode);
    Answer(144, kCode,
           TJson{kCode, "202312",
                 TJson::array({TJson{"한빛홀딩스", "본인", "최대주주", 12345678, 20.5, 0, 0},
                               TJson{"국민연금", "", "5%주주", 600000, 0, 1000, 1.234}})});
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Text(tree.get(), 0, 0), QStringLiteral("한빛홀딩스"));
    EXPECT_EQ(Text(tree.get(), 0, 3), QStringLiteral("12,345,678"));
    // Ratios are printed with two decimals: 20.5 becomes 20.50 and 1.234 becomes 1.23. A ratio or
    // share count of 0 leaves its cell empty.
    EXPECT_EQ(Text(tree.get(), 0, 4), QStringLiteral("20.50%"));
    EXPECT_EQ(Text(tree.get(), 0, 5), QString());
    EXPECT_EQ(Text(tree.get(), 1, 4), QString()) << "a ratio of 0 shows empty";
    EXPECT_EQ(Text(tree.get(), 1, 6), QStringLiteral("1.23%"));
}

// ---- the red header

int CountColor(const QImage& AImage, const QRect& ARect, const QColor& AColor) {
    // Counts the pixels whose red, green and blue each differ by no more than 8 from the colour
    // wanted. QRect's bottom and right belong to the rectangle, hence the <= in both loops. The
    // rectangle has to lie inside the image.
    int n = 0;
    for (int y = ARect.top(); y <= ARect.bottom(); ++y)
        for (int x = ARect.left(); x <= ARect.right(); ++x) {
            const QColor c = AImage.pixelColor(x, y);
            n += std::abs(c.red() - AColor.red()) <= 8 && std::abs(c.green() - AColor.green()) <= 8 &&
                 std::abs(c.blue() - AColor.blue()) <= 8;
        }
    return n;
}

TEST_F(CompanyGridTest, PictureOfThePerformanceGridsRedHeader) {
    std::unique_ptr<TVirtualStringTree> tree(NewCorpPerfTree(false));
    tree->resize(460, 300);
    TCorpPerfSPVST grid(tree.get());
    grid.SetStockCode(kCode);
    AnswerPerformance(kCode);
    tree->show();
    // The complete tree is grabbed with its header, so positions are those of the tree and not of
    // its viewport.
    const QImage image = testkit::Grab(tree.get());
    testkit::SavePicture(image, "CompanyGridTest_CorpPerf");
    // Two pixels are left out on each side, so the borders between the sections do not count. The
    // rectangle has the size of section 1 but still lies at the header's left edge.
    const QRect head(tree->header()->geometry().topLeft() + QPoint(2, 2),
                     QSize(tree->header()->sectionSize(1) - 4, tree->header()->height() - 4));
    // Moves the rectangle to where section 1 begins.
    const QRect section = head.translated(tree->header()->sectionPosition(1), 0);
    const int red = CountColor(image, section, ToQColor(kCompanyHeaderColor));
    EXPECT_GT(red, section.width() * section.height() / 2) << "the header is red";
    EXPECT_GT(CountColor(image, section, Qt::white), 10) << "with white captions";
    // The quarter rows' first column is blue-grey, the year rows' grey.
    const QRect q = grid.CellRect(grid.Nodes()[0], 0).translated(tree->viewport()->pos());
    const QRect y = grid.CellRect(grid.Nodes()[6], 0).translated(tree->viewport()->pos());
    // A third of the cell is enough, because the date's text and the edges take up some of the
    // background.
    EXPECT_GT(CountColor(image, q.adjusted(2, 2, -2, -2), ToQColor(0x00F7EBDE)), q.width() * q.height() / 3);
    EXPECT_GT(CountColor(image, y.adjusted(2, 2, -2, -2), ToQColor(0x00F2F2F2)), y.width() * y.height() / 3);
}

}  // namespace
