// The top market-cap, combined capture and realtime VI grids fed by their real lists and the stock
// master, their screens, and a picture of the combined capture's marks and badges.
#include <QImage>
#include <QPainter>
#include <memory>

#include "GridTestFixture.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/VSTPaint.h"
#include "itemlists/MarketFactLists.h"
#include "itemlists/PickLists.h"
#include "kit/FakeScreenSession.h"
#include "listscreens/RealtimeVIForm.h"
#include "listscreens/TopMarketCapForm.h"
#include "listscreens/TotalPickupsForm.h"

using namespace varnok;
using testkit::CountInCell;

namespace {

// Feeds the market-cap, combined capture and VI lists with hand-built records and checks what
// their grids show. A case puts records in through FromJA or ProcessItemChange, the list announces
// the change, and the rows are read back with Text, FontColor or Codes. Lists and stock master are
// reached through global functions, so a case and the forms it opens work on the same data.
class CaptureListsTest : public testkit::GridTestBase {
  protected:
    void SetUp() override {
        GridTestBase::SetUp();
        // Row counts, complete code orders and the number of dump lines are compared below, so a
        // single record left over in one of these lists would break them.
        for (TTopMarketCapItems* items :
             {&TopMarketCapItemsAll(), &TopMarketCapItemsKospi(), &TopMarketCapItemsKosdaq()})
            items->Clear(true);
        TotalPickUpItems().Clear(true);
        RealtimeVIItems().Clear(true);
    }
    template <class G>
    static std::string Text(G& AGrid, PVirtualNode ANode, int AColumn) {
        // The grid hands out two strings for a cell; only the first is compared, the static text
        // is dropped.
        std::string text, staticText;
        AGrid.VSTGetCellText(ANode, AColumn, text, staticText);
        return text;
    }
    // The font colour the grid's text handler leaves for a cell.
    template <class G>
    static TColor FontColor(G& AGrid, PVirtualNode ANode, int AColumn) {
        // The image only gives the painter a device to work on. Nothing drawn is looked at: the
        // result is the colour the handler leaves in the canvas.
        QImage image(4, 4, QImage::Format_ARGB32);
        QPainter painter(&image);
        TCanvas canvas(&painter);
        // Black is the starting value, so an expected clBlack means that the handler either set
        // black or left the colour alone.
        canvas.FontColor = clBlack;
        AGrid.VSTPaintText(canvas, ANode, AColumn, TVSTTextType::ttNormal);
        return canvas.FontColor;
    }
    // Changes a copy of the stock's score data and writes it back, so the other fields keep their
    // values. ATotal goes into both the chart and the SP score, which makes the total shown equal
    // to it: 40 and 40 read "40.0". ASSERT_TRUE leaves only this helper when the code is unknown;
    // the calling test goes on.
    static void SetScore(const std::string& ACode, double ATotal, double AStd) {
        auto stock = StockItems().Find(ACode);
        ASSERT_TRUE(stock);
        TStockScoreData d = stock->StockScoreData();
        d.ChartScore = d.SPScore = ATotal;
        d.StdScore = AStd;
        stock->SetStockScoreData(d);
    }
    // Record of the market-cap lists in the order code, cap, rank.
    static TJson CapJA(const std::string& ACode, uint64_t ACap, int ANo) { return TJson{ACode, ACap, ANo}; }
    // Record of the combined list: the three families follow the constant second element as 1 or
    // 0, in the order SP, chart, performance.
    static TJson PickJA(const std::string& ACode, bool ASP, bool AChart, bool APerf) {
        return TJson{ACode, 1, ASP ? 1 : 0, AChart ? 1 : 0, APerf ? 1 : 0};
    }
    // Record of the VI list. AKind 0 is the static and 1 the dynamic interruption; together with
    // the code it forms the row key, such as "091990|0|". An empty AOut stands for an interruption
    // that has not been released yet.
    static TJson VIJA(const std::string& ACode, int AKind, int64_t APrice, double ADisp,
                      const std::string& AIn, const std::string& AOut = "") {
        return TJson{ACode, AKind, APrice, ADisp, 0, 0, 0.0, 0, AIn, AOut};
    }
};

// ---- top market cap

TEST_F(CaptureListsTest, AMarketCapChangeReachesOnlyItsTabAndAnUpdateRewritesWithoutHighlight) {
    TTopMarketCapForm* form = TopMarketCapForm();
    EXPECT_EQ(form, TopMarketCapForm()) << "one window";
    TTopMarketCapVST* kospi = form->TopMarketCapKospiVST();
    EXPECT_EQ(kospi->DataId(), 162);
    EXPECT_EQ(form->TopMarketCapAllVST()->DataId(), 160);
    EXPECT_EQ(form->TopMarketCapKosdaqVST()->DataId(), 164);
    EXPECT_EQ(form->windowTitle(), "시가총액 상위");
    EXPECT_EQ(form->maximumWidth(), 720);
    EXPECT_EQ(form->PageControl()->tabText(1), "코스피");

    // Only the Kospi list gets the record. Each tab listens to its own data id (160, 162, 164), so
    // the two other grids must stay at 0 rows.
    TopMarketCapItemsKospi().ProcessItemChange(icAdd, CapJA("005930", 1234567, 1), "005930");
    ASSERT_TRUE(kospi->Exists("005930"));
    for (TTopMarketCapVST* other : {form->TopMarketCapAllVST(), form->TopMarketCapKosdaqVST()})
        EXPECT_EQ(other->RowCount(), 0) << other->DataId();
    PVirtualNode node = kospi->NodeOfCode("005930");
    EXPECT_GT(TStockListVST::Row(node)->HighlightTimeStamp, 0) << "a stock entering the list is highlighted";
    EXPECT_EQ(Text(*kospi, node, capcol::MarketCap), "1,234,567");
    EXPECT_EQ(Text(*kospi, node, capcol::No), "1");

    // A load leaves no highlight; an update of rank and cap rewrites both and highlights nothing.
    TopMarketCapItemsKospi().FromJA(TJson::array({CapJA("005930", 1234567, 1), CapJA("000660", 0, 2)}));
    // The node is looked up again because a load may build the rows anew; the pointer taken before
    // FromJA must not be used after it.
    node = kospi->NodeOfCode("005930");
    EXPECT_EQ(TStockListVST::Row(node)->HighlightTimeStamp, 0);
    EXPECT_EQ(Text(*kospi, kospi->NodeOfCode("000660"), capcol::MarketCap), "0");
    // Cap and rank change together here, 1,234,567 to 999 and 1 to 2, so the list sends its
    // message and both cells follow at once.
    TopMarketCapItemsKospi().ProcessItemChange(icUpdate, CapJA("005930", 999, 2), "005930");
    EXPECT_EQ(Text(*kospi, node, capcol::MarketCap), "999");
    EXPECT_EQ(Text(*kospi, node, capcol::No), "2");
    EXPECT_EQ(TStockListVST::Row(node)->HighlightTimeStamp, 0);
    // A change of rank alone is stored by the list without a message; the grid takes it on its timer.
    TopMarketCapItemsKospi().ProcessItemChange(icUpdate, CapJA("005930", 999, 7), "005930");
    EXPECT_EQ(Text(*kospi, node, capcol::No), "2");
    // The timer's handler is called directly, so the case does not have to wait for the interval.
    // Before the call the cell still reads the old rank 2, afterwards the stored 7.
    kospi->AutoRefreshTimerTimer();
    EXPECT_EQ(Text(*kospi, node, capcol::No), "7");
    // The list's update bracket is not the grid's.
    SendListSignal(nullptr, TMsgCustomItemsBeginUpdate(162));
    // The bracket carries the grid's own id 162 and is never closed here. A grid that counted it
    // would stay in its update state for the rest of the case.
    EXPECT_EQ(kospi->UpdateCount(), 0);
    TopMarketCapItemsKospi().ProcessItemChange(icRemove, CapJA("005930", 999, 7), "005930");
    EXPECT_FALSE(kospi->Exists("005930"));
    form->close();
}

TEST_F(CaptureListsTest, MarketCapRowsSortByRankAndFollowTheStockMaster) {
    TTopMarketCapForm* form = TopMarketCapForm();
    // The ranks arrive as 3, 1, 2, so neither the order of arrival nor its reverse can pass for a
    // sort by rank.
    TopMarketCapItemsAll().FromJA(
        TJson::array({CapJA("000660", 300, 3), CapJA("005930", 900, 1), CapJA("035720", 500, 2)}));
    TTopMarketCapVST* all = form->TopMarketCapAllVST();
    EXPECT_EQ(all->AutoRefreshSortInterval(), 10000);
    EXPECT_EQ(Codes(*all), (std::vector<std::string>{"005930", "035720", "000660"})) << "rank ascending";
    // The grid starts out sorted by rank ascending, so this first click already turns it to
    // descending and the next one removes the sort column.
    all->VSTHeaderClick(capcol::No, Qt::LeftButton);
    EXPECT_EQ(Codes(*all), (std::vector<std::string>{"000660", "035720", "005930"})) << "descending";
    all->VSTHeaderClick(capcol::No, Qt::LeftButton);
    EXPECT_EQ(all->SortColumn(), -1) << "a third click leaves the grid unsorted";

    // A pushed row that does not match the search stays shown until the delayed pass.
    form->SearchBox()->setText("한빛");
    // Setting the search text filters the rows that are already there at once; only rows pushed
    // later wait for the delayed pass.
    EXPECT_TRUE(all->IsFiltered(all->NodeOfCode("000660")));
    TopMarketCapItemsAll().ProcessItemChange(icAdd, CapJA("247540", 100, 4), "247540");
    PVirtualNode added = all->NodeOfCode("247540");
    ASSERT_TRUE(added);
    EXPECT_FALSE(all->IsFiltered(added)) << "no immediate filter";
    // Runs the event loop until the delayed filter has hidden the row, for at most 5000 ms.
    // Without running events the timer behind it could not fire.
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return all->IsFiltered(added); }, 5000));

    // A stock the master removes leaves every tab.
    TopMarketCapItemsKospi().FromJA(TJson::array({CapJA("000660", 300, 1)}));
    ASSERT_TRUE(form->TopMarketCapKospiVST()->Exists("000660"));
    // The stock is taken out of the master only. The market-cap lists are not touched by the test,
    // so both grids must react to the master's own announcement.
    StockItems().Remove("000660");
    EXPECT_FALSE(all->Exists("000660"));
    EXPECT_FALSE(form->TopMarketCapKospiVST()->Exists("000660"));
    form->close();
}

// ---- combined capture

TEST_F(CaptureListsTest, WithoutSortColumnFamiliesThenScoreThenForeignInstitutionAndVolume) {
    // Six stocks: one caught by three families, the others by two; their ties decided one key further each.
    testkit::LoadStocks({{"000010", "셋", 1, 10000, 10000, 100, 0, 0, 0},
                         {"000020", "점수높음", 1, 10000, 10000, 100, 0, 0, 0},
                         {"000030", "외국인", 1, 10000, 10000, 100, 100, 0, 0},
                         {"000040", "기관", 1, 10000, 10000, 100, 50, 10, 0},
                         {"000050", "거래량", 1, 10000, 10000, 9000, 50, 5, 0},
                         {"000060", "마지막", 1, 10000, 10000, 100, 50, 5, 0}});
    // 000010 gets the lowest total of all but belongs to three families, so it must still come
    // first: the family count goes before the score. 000020 follows with 80, and the other four
    // tie at 70.
    SetScore("000010", 40, 0);
    SetScore("000020", 80, 0);
    for (const char* code : {"000030", "000040", "000050", "000060"}) SetScore(code, 70, 0);
    // The records are fed in exactly the reverse of the expected order. At 70 points 000030 leads
    // with 100 against 50 in the seventh field of its stock, 000040 follows with 10 against 5 in
    // the eighth, and 000050 comes before 000060 with a volume of 9000 against 100. The pairs of
    // families differ as well, since only their number may count.
    TotalPickUpItems().FromJA(
        TJson::array({PickJA("000060", true, true, false), PickJA("000050", true, false, true),
                      PickJA("000040", false, true, true), PickJA("000030", true, true, false),
                      PickJA("000020", true, false, true), PickJA("000010", true, true, true)}));
    // The tree is declared before the grid that works on it, so it is destroyed after the grid.
    // The order matters wherever the two are made by hand like this.
    std::unique_ptr<TVirtualStringTree> tree(NewTotalPickUpTree());
    TTotalPickUpVST grid(tree.get());
    grid.LoadData();
    const std::vector<std::string> expected = {"000010", "000020", "000030", "000040", "000050", "000060"};
    EXPECT_EQ(grid.SortColumn(), -1);
    EXPECT_EQ(Codes(grid), expected);
    // With no sort column chosen the direction still applies to the complete chain of keys, so
    // descending gives the exact mirror of the list.
    tree->SetSortDirection(sdDescending);
    grid.SortVST(true);
    EXPECT_EQ(Codes(grid), std::vector<std::string>(expected.rbegin(), expected.rend()));
    // Back to ascending before the header is clicked: the four stocks with equal standard scores
    // keep the order they had, and the check of the front row relies on it.
    tree->SetSortDirection(sdAscending);
    grid.SortVST(true);

    // "점수" orders by the standard score while the cells show the total score.
    SetScore("000010", 40, 90);
    SetScore("000020", 80, 10);
    grid.VSTHeaderClick(pickupcol::Score, Qt::LeftButton);
    // The standard scores are now 90 for 000010, 10 for 000020 and 0 for the rest. Ascending, the
    // four zeros come first in their earlier order, then 000020, then 000010.
    const std::vector<std::string> byStd = Codes(grid);
    EXPECT_EQ(byStd.back(), "000010");
    EXPECT_EQ(byStd.front(), "000030");  // 0, the first of the ties in the earlier order
    EXPECT_EQ(Text(grid, grid.NodeOfCode("000010"), pickupcol::Score), "40.0");
}

TEST_F(CaptureListsTest, CombinedListMessagesOfItsOwnIdOnly) {
    std::unique_ptr<TVirtualStringTree> tree(NewTotalPickUpTree());
    TTotalPickUpVST grid(tree.get());
    TotalPickUpItems().ProcessItemChange(icAdd, PickJA("005930", false, true, false), "005930");
    ASSERT_TRUE(grid.Exists("005930"));
    // The row is fetched through its node for every check, so each one reads the record the row
    // holds at that moment.
    EXPECT_TRUE(TTotalPickUpVST::RowData(TStockListVST::Row(grid.NodeOfCode("005930")))->IsChart);
    EXPECT_GT(TStockListVST::Row(grid.NodeOfCode("005930"))->HighlightTimeStamp, 0);
    TotalPickUpItems().ProcessItemChange(icUpdate, PickJA("005930", true, true, false), "005930");
    EXPECT_TRUE(TTotalPickUpVST::RowData(TStockListVST::Row(grid.NodeOfCode("005930")))->IsSP)
        << "the row holds a copy of the new record";
    auto& manager = TMessageManager::DefaultManager();
    // 160 is the id of a market-cap list. The combined grid belongs to 226 and must neither open
    // an update bracket nor lose its row over these two messages.
    SendListSignal(nullptr, TMsgCustomItemsBeginUpdate(160), manager);
    SendListSignal(nullptr, TMsgCustomItemsLoaded(160), manager);
    EXPECT_EQ(grid.UpdateCount(), 0);
    EXPECT_TRUE(grid.Exists("005930"));
    SendListSignal(nullptr, TMsgCustomItemsBeginUpdate(226), manager);
    EXPECT_EQ(grid.UpdateCount(), 1);
    // Closes the bracket opened with 226. Begin and end have to pair up, or the grid would still
    // be inside its update when the removal arrives.
    SendListSignal(nullptr, TMsgCustomItemsEndUpdate(226), manager);
    TotalPickUpItems().ProcessItemChange(icRemove, PickJA("005930", true, true, false), "005930");
    EXPECT_FALSE(grid.Exists("005930"));
}

// The window with three rows, marks from the program's resources and the score badges.
TEST_F(CaptureListsTest, PictureOfMarksAndBadges) {
    // The totals pick the badges: 85 and 0 are compared with their band colours below. The second
    // figure is the standard score, which the cells do not show.
    SetScore("005930", 85, 50);
    SetScore("000660", 0, 0);
    SetScore("247540", 55, 60);
    TotalPickUpItems().FromJA(
        TJson::array({PickJA("005930", true, true, true), PickJA("000660", false, true, false),
                      PickJA("247540", true, false, true)}));
    TTotalPickupsForm* form = TotalPickupsForm();
    EXPECT_EQ(form->windowTitle(), "종합포착");
    EXPECT_EQ(form->maximumWidth(), 810);
    EXPECT_EQ(form->Values().GeometryKey, "TotalPickupsForm_02");
    EXPECT_EQ(form->StatusLabel()->width(), 190);
    form->ShowForm();
    TTotalPickUpVST* grid = form->TotalPickUpVST();
    // The viewport is grabbed, not the form, because the cell rectangles are applied to this image
    // without any shift. The picture of the complete form is only saved for viewing.
    const QImage image = testkit::Grab(form->Tree()->viewport());
    testkit::SavePicture(testkit::Grab(form), "CaptureListsTest_TotalPickupsForm");
    const QColor check(0x2E, 0xA0, 0x4B);
    // Counts the pixels of a cell that come close to the mark's green, with a tolerance of 24 for
    // smoothed edges. More than 10 mean a mark, exactly 0 means none.
    const auto marks = [&](const char* ACode, int AColumn) {
        return CountInCell(image, grid->CellRect(grid->NodeOfCode(ACode), AColumn), check, 24);
    };
    EXPECT_EQ(marks("000660", pickupcol::IsSP), 0);
    EXPECT_GT(marks("000660", pickupcol::IsChart), 10) << "IsChart alone: one mark, in the chart column";
    EXPECT_EQ(marks("000660", pickupcol::IsPerf), 0);
    EXPECT_GT(marks("005930", pickupcol::IsSP), 10);
    EXPECT_GT(marks("005930", pickupcol::IsPerf), 10);
    EXPECT_EQ(marks("247540", pickupcol::IsChart), 0);

    // A total of 0 reads "0.0" on the badge of the 0 to 49 band; 85 on the 80 to 89 band.
    EXPECT_EQ(Text(*grid, grid->NodeOfCode("000660"), pickupcol::Score), "0.0");
    // The badge covers only part of the cell and carries the score text, so a third of the cell's
    // area in the band's colour is enough to recognise it.
    const QRect zero = grid->CellRect(grid->NodeOfCode("000660"), pickupcol::Score);
    EXPECT_GT(CountInCell(image, zero, ToQColor(GetScoreColor(80, 0)), 4), zero.width() * zero.height() / 3);
    const QRect high = grid->CellRect(grid->NodeOfCode("005930"), pickupcol::Score);
    EXPECT_GT(CountInCell(image, high, ToQColor(GetScoreColor(80, 85)), 4), high.width() * high.height() / 3);
    EXPECT_GT(CountInCell(image, high, Qt::white, 8), 0) << "the score in white";

    // A tree without an image list draws no marks.
    form->Tree()->SetImages({});
    // The same cell gave more than 10 green pixels above, so a count of 0 can only come from the
    // image list taken away.
    const QImage bare = testkit::Grab(form->Tree()->viewport());
    EXPECT_EQ(CountInCell(bare, grid->CellRect(grid->NodeOfCode("005930"), pickupcol::IsSP), check, 24), 0);
    form->close();
}

// ---- realtime VI

TEST_F(CaptureListsTest, VIRowsPerKindRatesAgainstTheBasePriceAndTheirOrder) {
    TRealtimeVIForm* form = RealtimeVIForm();
    EXPECT_EQ(form->maximumWidth(), 679);
    EXPECT_EQ(form->windowTitle(), "실시간 VI");
    TRealtimeVIVST* grid = form->RealtimeVIVST();
    // 091990 has a base price of 10000: static at 11000, dynamic at 9000.
    RealtimeVIItems().FromJA(TJson::array(
        {VIJA("091990", 0, 11000, 2.5, "09:10:00"), VIJA("091990", 1, 9000, -1.25, "09:05:00", "09:07:00"),
         VIJA("005930", 1, 70000, 0, "10:00:00"), VIJA("000660", 0, 0, 0, "11:00:00")}));
    // Three stocks give four rows, since 091990 has one row for each kind. A key of the code alone
    // would merge its two interruptions.
    EXPECT_EQ(grid->RowCount(), 4);
    PVirtualNode up = grid->NodeOfCode("091990|0|");
    PVirtualNode down = grid->NodeOfCode("091990|1|");
    ASSERT_TRUE(up && down);
    // The trigger times are 09:05, 09:10, 10:00 and 11:00. The first two records were loaded the
    // other way round, so the sort has to swap them.
    EXPECT_EQ(Codes(*grid), (std::vector<std::string>{"091990|1|", "091990|0|", "005930|1|", "000660|0|"}))
        << "trigger time ascending";
    struct Case {
        PVirtualNode Node;
        const char* Kind;
        const char* Rate;
        TColor RateColor;
        const char* Disp;
        TColor DispColor;
    };
    // The rates are taken against the stock's base price: 11000 against 10000 gives +10.00 and
    // 9000 gives -10.00. 005930 stopped at 70000, its base price, so its rate is 0.00 without sign
    // or colour. The deviation comes from the record as it is, and a positive one shows no plus
    // sign.
    for (const Case& c : {Case{up, "정적", "+10.00", kUpColor, "2.50", kUpColor},
                          Case{down, "동적", "-10.00", kDownColor, "-1.25", kDownColor},
                          Case{grid->NodeOfCode("005930|1|"), "동적", "0.00", clBlack, "0.00", clBlack}}) {
        EXPECT_EQ(Text(*grid, c.Node, vicol::VIType), c.Kind);
        EXPECT_EQ(Text(*grid, c.Node, vicol::VIChangeRate), c.Rate);
        EXPECT_EQ(FontColor(*grid, c.Node, vicol::VIChangeRate), c.RateColor) << c.Rate;
        EXPECT_EQ(Text(*grid, c.Node, vicol::VIDispRate), c.Disp);
        EXPECT_EQ(FontColor(*grid, c.Node, vicol::VIDispRate), c.DispColor) << c.Disp;
    }
    EXPECT_EQ(Text(*grid, grid->NodeOfCode("000660|0|"), vicol::VIPrice), "") << "no VI price: empty";
    EXPECT_EQ(Text(*grid, up, vicol::VIPrice), "11,000");
    EXPECT_EQ(Text(*grid, down, vicol::TimeOut), "09:07:00");

    // Trigger time ascending is the starting order, so the first click gives descending and the
    // second leaves the grid without a sort column.
    grid->VSTHeaderClick(vicol::TimeIn, Qt::LeftButton);
    EXPECT_EQ(Codes(*grid), (std::vector<std::string>{"000660|0|", "005930|1|", "091990|0|", "091990|1|"}));
    grid->VSTHeaderClick(vicol::TimeIn, Qt::LeftButton);
    EXPECT_EQ(grid->SortColumn(), -1);

    // Removing one kind leaves the other.
    RealtimeVIItems().ProcessItemChange(icRemove, VIJA("091990", 0, 11000, 2.5, "09:10:00"), "091990|0|");
    EXPECT_FALSE(grid->Exists("091990|0|"));
    EXPECT_TRUE(grid->Exists("091990|1|"));
    form->close();
}

TEST_F(CaptureListsTest, VIUpdatesHighlightAgainAndUnknownKeysAddNothing) {
    std::unique_ptr<TVirtualStringTree> tree(NewRealtimeVITree());
    TRealtimeVIVST grid(tree.get());
    RealtimeVIItems().ProcessItemChange(icAdd, VIJA("005930", 0, 77000, 3.0, "09:30:00"), "005930|0|");
    // This pointer is used again after the update below, so an update must change the existing row
    // and not replace it.
    TStockRow* row = TStockListVST::Row(grid.NodeOfCode("005930|0|"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->HighlightTimeStamp, Now());
    // Moves the clock by 61 seconds so that a new stamp differs from the first. Without it a row
    // left untouched by the update would pass as well.
    Clock.AdvanceMs(61000);
    // The release comes as an update: the row is highlighted again.
    RealtimeVIItems().ProcessItemChange(icUpdate, VIJA("005930", 0, 77000, 3.1, "09:30:00", "09:32:00"),
                                        "005930|0|");
    EXPECT_EQ(row->HighlightTimeStamp, Now());
    EXPECT_EQ(Text(grid, grid.NodeOfCode("005930|0|"), vicol::TimeOut), "09:32:00") << "rows share the item";
    // A reload leaves no row highlighted.
    grid.LoadData();
    // The row is looked up afresh after LoadData; the pointer from before the reload is no longer
    // used.
    EXPECT_EQ(TStockListVST::Row(grid.NodeOfCode("005930|0|"))->HighlightTimeStamp, 0);

    TMsgCustomItemChange msg;
    msg.DataId = 156;
    msg.ItemId = "000660|1|";
    msg.ChangeType = icAdd;
    // The message is made by hand and goes past the list, which holds no record for this key. The
    // grid has to ask the list and find nothing.
    TMessageManager::DefaultManager().SendMessage(nullptr, msg, 156);
    EXPECT_FALSE(grid.Exists("000660|1|")) << "a key the list does not hold adds nothing";
    EXPECT_EQ(grid.RowCount(), 1);

    // The day's interruptions stay whatever the stock master does (the row keeps its stock).
    StockItems().Remove("005930");
    ASSERT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(Text(grid, grid.NodeOfCode("005930|0|"), stdcol::Name), "한빛전자");
}

// Ctrl+F12 writes the VI list, the grid and the interruptions without a row; Ctrl+F2 lifts the width
// and shows no column; the status asks the data connection instead of reading the message.
TEST_F(CaptureListsTest, VIScreenDumpWidthAndStatus) {
    testkit::FakeScreenSession& session = testkit::UseFakeScreenSession();
    // 999990 is not in the stock master, so its record stays in the list without a row in the
    // grid. The last section of the dump needs such a record.
    RealtimeVIItems().FromJA(
        TJson::array({VIJA("005930", 0, 77000, 3.0, "09:30:00"), VIJA("999990", 1, 5000, 1.0, "09:31:00")}));
    TRealtimeVIForm* form = RealtimeVIForm();
    EXPECT_EQ(form->StatusText(), "서버 접속 끊김");
    session.DataServerConnected = true;
    // Message and session contradict each other on purpose: the message says false, the session
    // true. Only a status that asks the session can report a working connection.
    TMessageManager::DefaultManager().SendMessage(this, TMsgWebSocketConnected(false));
    EXPECT_EQ(form->StatusText(), "서버 접속 정상") << "the message's own value is not used";

    testkit::LogCapture log;
    form->Action("acSaveDebug")->trigger();
    std::vector<std::string> lines;
    // Keeps the lines that begin with the dump's prefix and cuts it off, so other log output does
    // not disturb the indices below.
    for (const auto& l : log.Lines())
        if (l.rfind("디버그_01>", 0) == 0) lines.push_back(l.substr(std::string("디버그_01>").size()));
    // Seven lines: heading 0, the list's two records at 1 and 2, heading 3, the grid's one row at
    // 4, heading 5 and the record without a row at 6.
    ASSERT_EQ(lines.size(), 1u + 2 + 1 + 1 + 1 + 1) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "=======> VPItems Data 시작");
    EXPECT_EQ(lines[3], "=======> VPItems VST 시작");
    EXPECT_EQ(lines[5], "=======> VPItems VST에 없는 종목");
    EXPECT_EQ(lines[6].rfind("-----> 001||999990|", 0), 0u) << lines[6];

    form->Action("acToggleVSTHeader")->trigger();
    // The normal limit of 679 is lifted. The debug header may appear, but a hidden column such as
    // TimeOut must stay hidden.
    EXPECT_EQ(form->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_TRUE(form->RealtimeVIVST()->DebugHeaderVisible());
    EXPECT_FALSE(form->Tree()->ColumnVisible(vicol::TimeOut));
    EXPECT_TRUE(form->Tree()->ColumnVisible(vicol::TimeIn));
    form->close();
}

TEST_F(CaptureListsTest, AClosingScreenIsNeverHandedOut) {
    TRealtimeVIForm* first = RealtimeVIForm();
    first->ShowForm();
    EXPECT_EQ(RealtimeVIFormIfAny(), first);
    first->close();
    // From close() on, the lookup reports no window, even if the closed form has not been deleted
    // yet. The next request must therefore give a form that is not closing.
    EXPECT_EQ(RealtimeVIFormIfAny(), nullptr);
    TRealtimeVIForm* second = RealtimeVIForm();
    EXPECT_NE(second, nullptr);
    EXPECT_FALSE(second->IsClosing());
    second->close();
}

}  // namespace
