// The order screen's quote displays: what each label shows and in which colour from the broker's trade
// item and the stock master, the market capitalisation text, the execution-strength bar (positions,
// colours, the quarter-second gate, the reset timer, the activation day), the call-auction panel, the
// connection labels and the price labels' clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "broker/LibTypes.h"
#include "broker/TradeItems.h"
#include "datastore/StockItem.h"
#include "kit/Kit.h"
#include "trading/TorvQuoteView.h"
#include "uikit/Colors.h"
#include "uikit/DisplayHelpers.h"

namespace varnok {
namespace {

constexpr TColor kUp = kLabelUpColor;
constexpr TColor kDown = kLabelDownColor;
// The arrows in the trade grid and the auction panel have colours of their own, unlike the title's
// arrow, which uses the label colours. A TColor keeps red in its lowest byte: 0x004A4AFF is red
// FF, green 4A, blue 4A.
constexpr TColor kArrowUp = 0x004A4AFF;
constexpr TColor kArrowDown = 0x00FF7C18;

// A stock on the rise: standard price 70,000, trading at 71,500.
TTradeItem RisingTradeItem() {
    // The figures agree with each other: 1,500 over 70,000 is 2.142857 percent. The open and the
    // low lie below the standard price and the high above it, so both colours turn up. The tick, a
    // buy of 50, puts the strength bar at position 10.
    TTradeItem t;
    t.Code = "005930";
    t.Name = "삼성전자";
    TCheItem tick;
    tick.ItemCode = t.Code;
    tick.CurrPrice = 71500;
    tick.CVolume = 50;
    tick.CheType = TCheType::ctBuy;
    tick.Volume = 12345678;
    t.SetCheItem(tick);
    t.StdPrice = 70000;
    t.CurrPrice = 71500;
    t.Change = 1500;
    t.ChangeRate = 2.142857;
    t.OpenPrice = 69800;
    t.HighPrice = 72000;
    t.LowPrice = 69500;
    t.ULPrice = 91000;
    t.DLPrice = 49000;
    t.TradeVol = 12345678;
    return t;
}

// The master's figures differ on purpose from the trade item's: price 71,400 against 71,500, high
// 72,100 against 72,000, volume 12,000,000 against 12,345,678. The text of a label therefore tells
// which source filled it. A standard price of 0 makes the item that is shown as zeros.
std::unique_ptr<TStockItem> MakeStockItem(int32_t AStdPrice = 70000) {
    auto item = std::make_unique<TStockItem>("005930", nullptr);
    TStockData data;
    data.S = "005930";
    data.N = "삼성전자";
    data.MT = TMarketType::mtKOSPI;
    data.SP = AStdPrice;
    item->SetStockData(data);
    // The labels read this candle as high 72,100, low 69,400, last price 71,400 and volume
    // 12,000,000. The change of 1,400 is not stored: it follows from the standard price.
    item->SetCandle(TCandle::Create(Today(), 70100, 72100, 69400, 71400, 12000000, 0));
    TStockExtra extra;
    extra.CS = 5969783;  // thousands of shares
    extra.FP = 100;
    extra.CP = 8975;
    extra.CDS = 0.12;
    item->SetStockExtra(extra);
    TSPData sp;
    sp.M = -123456;
    sp.F = 45678;
    item->SetSPData(sp);
    TStockFinanceData finance;
    finance.SPLS = 1234.5;
    finance.DEBT = 25.75;
    item->SetStockFinanceData(finance);
    TNewHighPriceData highs;
    highs.W52 = 88800;
    highs.W52Low = 49900;
    item->SetNewHighPriceData(highs);
    return item;
}

// One expected label: Name is the Qt object name by which the label is found, and Color is
// compared with its font colour.
struct TLabelCase {
    const char* Name;
    std::string Text;
    TColor Color;
};

// Puts the view's separate panels into one visible window on a fake clock. The defaults, a clock
// at 10:00 and an activation at 9:00 the same day, let the strength bar move once its gate is
// open.
class QuoteView : public ::testing::Test {
  protected:
    void SetUp() override {
        Host->resize(900, 700);
        // The view hands out its panels one by one, so the fixture lays them out. They need a real
        // size and place for the clicks, the grabs and the pixel checks below.
        auto* column = new QVBoxLayout(Host.get());
        for (QWidget* w : {View->SiseTitlePanel(), View->SiseSubPanel(), View->HogaHeaderPanel(),
                           View->CheProgressBar(), View->QuoteGridPanel(), View->DongsiHogaPanel(),
                           static_cast<QWidget*>(View->ConnStatusLabel())})
            column->addWidget(w);
        // Reads the member at each call, so a test can change the activation day by assigning
        // Activated, without installing a new callback.
        View->LastActivateTime = [this] { return Activated; };
        Host->show();
    }

    // Searches all of Host's children by object name and gives null for a name that does not
    // exist.
    QLabel* L(const char* AName) const { return Host->findChild<QLabel*>(AName); }

    void ExpectLabels(const std::vector<TLabelCase>& ACases, const std::string& AWhat) const {
        for (const auto& c : ACases) {
            QLabel* label = L(c.Name);
            // Ends this helper, not the calling test, when a label is missing. That is enough to
            // keep the lines below from using a null pointer.
            ASSERT_NE(label, nullptr) << c.Name;
            EXPECT_EQ(label->text().toStdString(), c.Text) << AWhat << ": " << c.Name;
            EXPECT_EQ(LabelFontColor(label), c.Color) << AWhat << ": " << c.Name;
        }
    }

    // A tick after AMs on the fake clock.
    void Tick(int64_t AMs, int64_t AVolume, TCheType AKind) {
        // The clock moves first, so AMs is the time between the previous tick and this one. A
        // negative value sets the clock back.
        Clock.AdvanceMs(AMs);
        View->UpdateCheSpectrum(AVolume, AKind);
    }

    // Must stay ahead of View: members are built in this order, and the view's quarter-second gate
    // already counts from its creation on this clock.
    testkit::FakeClock Clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
    TDateTime Activated = EncodeDateTime(2024, 3, 5, 9, 0, 0);
    std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
    TTorvQuoteView* View = new TTorvQuoteView(Host.get());
};

TEST(QuoteViewText, MarketCapitalisationReadsInKoreanUnits) {
    // The input is in units of 100 million won, and each group of four digits gets its own unit.
    // 4,184,817 splits into 418 and 4,817. 100,000,500 splits into 1, 0 and 500, where the zero
    // group leaves out its number but not its blank. Empty groups at the end leave nothing behind,
    // so 10,000 gives just the first unit.
    const struct {
        int64_t Eok;
        std::string Text;
    } cases[] = {
        {4184817, "418조 4,817억"},
        {100000500, "1경  500억"},  // the empty middle group keeps its blank
        {10000, "1조"},
        {9999, "9,999억"},
        {1, "1억"},
        {0, ""},
        {-5, ""},
        {123456789012, "1,234경 5,678조 9,012억"},
        {1000000000000, "1해"},
        {12345000000000000, "12,345해"},  // the last unit takes all that is left
    };
    // Zero and negative amounts give an empty text. The zero seen in an empty market
    // capitalisation label is thus not made by this function.
    for (const auto& c : cases) EXPECT_EQ(TTorvQuoteView::MarketCapText(c.Eok), c.Text) << c.Eok;
}

TEST(QuoteViewText, StrengthPositionFollowsTheVolumeBands) {
    // The position grows in bands with jumps between them: 99 gives 20 and 100 gives 24, 999 gives
    // 60 and 1,000 gives 73. The side does not shift it: 2,000 gives 86 as a sell here and as a
    // buy in the quarter-second test. No side, or a volume of zero or less, gives 0.
    const struct {
        int64_t Volume;
        TCheType Kind;
        int Position;
    } cases[] = {
        {50, TCheType::ctBuy, 10},     {2000, TCheType::ctSell, 86},  {1, TCheType::ctBuy, 0},
        {99, TCheType::ctBuy, 20},     {100, TCheType::ctSell, 24},   {999, TCheType::ctBuy, 60},
        {1000, TCheType::ctBuy, 73},   {2999, TCheType::ctSell, 100}, {3000, TCheType::ctSell, 118},
        {4999, TCheType::ctBuy, 130},  {5000, TCheType::ctBuy, 140},  {9999, TCheType::ctSell, 150},
        {20000, TCheType::ctBuy, 170}, {0, TCheType::ctBuy, 0},       {-3, TCheType::ctSell, 0},
        {500, TCheType::ctNone, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTorvQuoteView::CheSpectrumPosition(c.Volume, c.Kind), c.Position)
            << c.Volume << " kind " << static_cast<int>(c.Kind);
    // a volume far beyond the bands stays a valid position past the bar's end
    EXPECT_GT(TTorvQuoteView::CheSpectrumPosition(INT64_MAX, TCheType::ctBuy), 150);
}

TEST(QuoteViewText, StrengthColourBandsBySideAndTheirEdges) {
    // Tag 2 is the buy side with the reds, tag 1 the sell side with the blues. A band includes its
    // upper edge: 20 still has the first colour and 21 the second, and the same holds at 60, 100,
    // 130 and 150.
    const struct {
        int Position;
        int Tag;
        // Empty means that no band applies: position 0, a position past 150, or a tag other than 1
        // and 2.
        std::optional<uint32_t> Color;
    } cases[] = {
        {10, 2, 0x00DAD4FF},    {1, 1, 0x00EED99A},   {20, 2, 0x00DAD4FF},   {21, 2, 0x0076AEF7},
        {60, 1, 0x00F7B24C},    {61, 1, 0x00D08327},  {86, 1, 0x00D08327},   {100, 2, 0x00337DDD},
        {101, 2, 0x00043F8B},   {130, 1, 0x009E641E}, {131, 1, 0x003C322A},  {150, 2, 0x00000040},
        {151, 2, std::nullopt}, {0, 2, std::nullopt}, {50, 0, std::nullopt}, {50, 3, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTorvQuoteView::CheSpectrumColor(c.Position, c.Tag), c.Color)
            << "position " << c.Position << " tag " << c.Tag;
}

TEST_F(QuoteView, TradeItemFillsTitleHeaderAndGridWithColoursVsStdAndBySign) {
    TTradeItem trade = RisingTradeItem();
    auto stock = MakeStockItem();
    // Prices are coloured by comparison with the standard price of 70,000: 69,500 is down, 71,500
    // is up and 70,000 itself is black. Changes are coloured by their sign. A rise has no plus
    // sign in the change but has one in the rate.
    View->UpdateTradeItemUI(&trade, stock.get(), trade.CheItem());
    ExpectLabels(
        {
            {"PriceLabel", "71,500", kUp},
            {"CRLabel", "+2.14%", kUp},
            {"CHLabel", "1,500", kUp},
            {"CHMarkLabel", "▲", kUp},
            {"HPriceLabel", "72,000", kUp},  // colour: the master's high 72,100 vs 70,000
            {"LPriceLabel", "69,500", kDown},
            {"VolLabel", "12,345,678", clBlack},
            {"TradePriceLabel", "71,500", kUp},
            {"TradePriceChangeLabel", "1,500", kUp},
            {"TradePriceChangeRateLabel", "+2.14%", kUp},
            {"TradePriceChangeSymboLabel", "▲", kArrowUp},
            {"TradeVolumeLabel", "", clBlack},
            {"TradeVolLabel", "12,345,678", clBlack},
            {"TradeW52HLabel", "88,800", kUp},
            {"TradeW52LLabel", "49,900", kDown},
            {"TradeOpenLabel", "69,800", kDown},
            {"TradeHighLabel", "72,000", kUp},
            {"TradeLowLabel", "69,500", kDown},
            {"TradeStdLabel", "70,000", clBlack},
            {"TradeULLabel", "91,000", kUp},
            {"TradeDLLabel", "49,000", kDown},
        },
        "rising");

    // Falling: the arrow of the title follows the trade item, its colour the master's change (still up).
    trade.CurrPrice = 68000;
    // The standard price stays 70,000, so 2,000 less is -2.857 percent, shown as -2.86%. The stock
    // item is left as it was, which makes the two sources disagree.
    trade.Change = -2000;
    trade.ChangeRate = -2.857;
    // Equal to the standard price, so the open turns black.
    trade.OpenPrice = 70000;
    // The tick passed along still carries 71,500. The 68,000 expected below shows that the price
    // labels read the trade item and not the tick.
    View->UpdateTradeItemUI(&trade, stock.get(), trade.CheItem());
    ExpectLabels(
        {
            {"PriceLabel", "68,000", kDown},
            {"CRLabel", "-2.86%", kDown},
            {"CHLabel", "-2,000", kDown},
            {"CHMarkLabel", "▼", kUp},
            {"TradePriceLabel", "68,000", kDown},
            {"TradePriceChangeLabel", "-2,000", kDown},
            {"TradePriceChangeRateLabel", "-2.86%", kDown},
            {"TradePriceChangeSymboLabel", "▼", kArrowDown},
            {"TradeOpenLabel", "70,000", clBlack},
        },
        "falling");
}

TEST_F(QuoteView, TickFromAQueryShowsTheMastersVolume) {
    TTradeItem trade = RisingTradeItem();
    TCheItem tick = trade.CheItem();
    // With this flag the grid's volume comes from the master's candle, 12,000,000, and not from
    // the trade item's 12,345,678. The flag is set on the stored tick as well as on the one handed
    // over.
    tick.IsFromTR = true;
    trade.SetCheItem(tick);
    auto stock = MakeStockItem();
    View->UpdateTradeItemUI(&trade, stock.get(), tick);
    EXPECT_EQ(L("TradeVolLabel")->text(), "12,000,000");
}

TEST_F(QuoteView, WithoutTradeItemOrStockItemATickChangesNothing) {
    TTradeItem trade = RisingTradeItem();
    auto stock = MakeStockItem();
    // Opens the strength bar's gate. Otherwise the bar would stay at 0 because of the gate, and
    // the last check would say nothing about the missing items.
    Clock.AdvanceMs(300);
    View->UpdateTradeItemUI(&trade, nullptr, trade.CheItem());
    View->UpdateTradeItemUI(nullptr, stock.get(), trade.CheItem());
    // Zero is the text these labels have from the start, so it shows that neither call wrote to
    // them.
    for (const char* name : {"PriceLabel", "TradePriceLabel", "TradeStdLabel", "TradeVolLabel"})
        EXPECT_EQ(L(name)->text(), "0") << name;
    EXPECT_EQ(View->CheSpectrumBarPosition(), 0);
}

TEST_F(QuoteView, ClearTradeItemUIZeroesTheOrderBookSide) {
    TTradeItem trade = RisingTradeItem();
    auto stock = MakeStockItem();
    View->UpdateTradeItemUI(&trade, stock.get(), trade.CheItem());
    // The update before it fills the labels, so the zeros below must come from this call and not
    // from the view's initial state.
    View->ClearTradeItemUI();
    std::vector<TLabelCase> zeros;
    for (const char* name : {"TradePriceLabel", "TradePriceChangeLabel", "TradeVolLabel", "TradeW52HLabel",
                             "TradeW52LLabel", "TradeOpenLabel", "TradeHighLabel", "TradeLowLabel",
                             "TradeStdLabel", "TradeULLabel", "TradeDLLabel"})
        zeros.push_back({name, "0", clBlack});
    zeros.push_back({"TradePriceChangeRateLabel", "0.00%", clBlack});
    zeros.push_back({"TradePriceChangeSymboLabel", "", clBlack});
    zeros.push_back({"TradeVolumeLabel", "", clBlack});
    ExpectLabels(zeros, "cleared");
    // the labels without a source are cleared too and keep their disabled colour
    const QColor disabled = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    // These three labels are disabled, so they are drawn in the palette's disabled colour. The
    // check reads that colour group, because a clear that gave them a colour as it does the others
    // would show up there.
    for (const auto& [name, text] : {std::pair{"TradeVolCRLabel", "0.00%"}, std::pair{"TradeVIHLabel", "0"},
                                     std::pair{"TradeVILLabel", "0"}}) {
        QLabel* label = L(name);
        EXPECT_EQ(label->text().toStdString(), text) << name;
        EXPECT_FALSE(label->isEnabled()) << name;
        EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::WindowText), disabled) << name;
    }
    // the quote title is the stock master's business
    EXPECT_EQ(L("PriceLabel")->text(), "71,500");
}

TEST_F(QuoteView, StockMasterFillsTitleAndCompanyLine) {
    auto stock = MakeStockItem();
    // False means there is no trade item, so the master fills the title too. The change is 71,400
    // less 70,000, which is 1,400 or 2.00 percent. The capitalisation is 5,969,783 thousand shares
    // times 71,400, about 426.2425 trillion won, cut to whole units of 100 million.
    View->UpdateStockItemUI(stock.get(), false);
    ExpectLabels(
        {
            {"PriceLabel", "71,400", kUp},
            {"CRLabel", "+2.00%", kUp},
            {"CHLabel", "1,400", kUp},
            {"CHMarkLabel", "▲", kUp},
            {"HPriceLabel", "72,100", kUp},
            {"LPriceLabel", "69,400", kDown},
            {"VolLabel", "12,000,000", clBlack},
            {"MarketCapLabel", "426조 2,425억", clBlack},
            {"MSLabel", "-123,456", kDown},
            {"FSLabel", "45,678", kUp},
            {"RRLabel", "1,234.50%", clBlack},
            {"DRLabel", "25.75%", clBlack},
            {"CBLabel", "0.12%", clBlack},
            {"CapLabel", "8,975억", clBlack},
            {"MTLabel", "코스피", clBlack},
            {"FPLabel", "100", clBlack},
        },
        "master");
}

TEST_F(QuoteView, WithATradeItemTheMasterFillsOnlyTheCompanyLine) {
    TTradeItem trade = RisingTradeItem();
    auto stock = MakeStockItem();
    View->UpdateTradeItemUI(&trade, stock.get(), trade.CheItem());
    // True leaves the title to the trade item: the price stays 71,500, where the master alone
    // would have written 71,400. The company line is filled in both modes.
    View->UpdateStockItemUI(stock.get(), true);
    EXPECT_EQ(L("PriceLabel")->text(), "71,500");
    EXPECT_EQ(L("VolLabel")->text(), "12,345,678");
    EXPECT_EQ(L("MarketCapLabel")->text(), "426조 2,425억");
    EXPECT_EQ(L("MTLabel")->text(), "코스피");
}

TEST_F(QuoteView, NoStockItemOrNoStandardPriceShowsZerosWithUnits) {
    // Zeros keep their unit or percent sign, except the market capitalisation, which is a bare 0.
    // The arrow and the market name become empty.
    const std::vector<TLabelCase> zeros = {
        {"PriceLabel", "0", clBlack},  {"CRLabel", "0.00%", clBlack},    {"CHLabel", "0", clBlack},
        {"CHMarkLabel", "", clBlack},  {"HPriceLabel", "0", clBlack},    {"LPriceLabel", "0", clBlack},
        {"VolLabel", "0", clBlack},    {"MarketCapLabel", "0", clBlack}, {"MSLabel", "0", clBlack},
        {"FSLabel", "0", clBlack},     {"RRLabel", "0.00%", clBlack},    {"DRLabel", "0.00%", clBlack},
        {"CBLabel", "0.00%", clBlack}, {"CapLabel", "0억", clBlack},     {"MTLabel", "", clBlack},
        {"FPLabel", "0", clBlack},
    };
    auto filled = MakeStockItem();
    // Has the same data as the filled item apart from the standard price. Even so the company line
    // is zeroed as well: an item without a standard price is shown like no item at all.
    auto noStd = MakeStockItem(0);
    const struct {
        const char* What;
        const TStockItem* Item;
    } cases[] = {{"no stock item", nullptr}, {"standard price 0", noStd.get()}};
    for (const auto& c : cases) {
        // Each round starts from filled labels, and the assertion after it confirms this, so zeros
        // left over from the round before can't pass for new ones.
        View->UpdateStockItemUI(filled.get(), false);
        ASSERT_EQ(L("PriceLabel")->text(), "71,400");
        View->UpdateStockItemUI(c.Item, false);
        ExpectLabels(zeros, c.What);
    }
}

TEST_F(QuoteView, StrengthBarMovesAtMostOncePerQuarterSecond) {
    // One running sequence, not separate cases: each row depends on the bar and the gate left by
    // the row before, so rows can't be reordered. The second row ticks at 300 ms, the third at 400
    // ms is refused, and the fourth at 550 ms passes, as exactly 250 ms is enough.
    const struct {
        const char* What;
        int64_t AfterMs;
        int64_t Volume;
        TCheType Kind;
        int Position;
        // 2 after a buy, 1 after a sell, 0 without a side. It changes along with the position: a
        // buy landing on the 86 a sell left behind keeps tag 1.
        int Tag;
    } steps[] = {
        {"right after creation: gated", 100, 50, TCheType::ctBuy, 0, 0},
        {"first tick", 200, 50, TCheType::ctBuy, 10, 2},
        {"100 ms later: gated", 100, 2000, TCheType::ctSell, 10, 2},
        {"250 ms after the first", 150, 2000, TCheType::ctSell, 86, 1},
        {"same position: tag stays", 300, 2000, TCheType::ctBuy, 86, 1},
        {"volume 0 sets 0", 300, 0, TCheType::ctBuy, 0, 2},
        {"volume 0 did not renew the gate", 100, 50, TCheType::ctSell, 10, 1},
        {"beyond the bar", 300, 20000, TCheType::ctBuy, 170, 2},
        {"a tick of no side", 300, 500, TCheType::ctNone, 0, 0},
        {"clock set back an hour: not frozen", -3600000, 50, TCheType::ctBuy, 10, 2},
        {"gated again from there", 100, 2000, TCheType::ctSell, 10, 2},
    };
    for (const auto& s : steps) {
        // No events are processed in this loop, so the timer that drops the bar to zero can't run
        // between the rows.
        Tick(s.AfterMs, s.Volume, s.Kind);
        EXPECT_EQ(View->CheSpectrumBarPosition(), s.Position) << s.What;
        EXPECT_EQ(View->CheSpectrumBarTag(), s.Tag) << s.What;
    }
}

TEST_F(QuoteView, StrengthBarStaysUnlessTheWindowWasActivatedToday) {
    // The calendar day decides, not the hours passed: on a clock at 10:00, an activation one
    // second before midnight does not count, while one a second after it does. A time of 0 stands
    // for no activation.
    const struct {
        const char* What;
        TDateTime Activated;
        int Position;
    } cases[] = {
        {"never activated", 0, 0},
        {"yesterday evening", EncodeDateTime(2024, 3, 4, 23, 59, 59), 0},
        {"this morning", EncodeDateTime(2024, 3, 5, 0, 0, 1), 10},
    };
    for (const auto& c : cases) {
        Activated = c.Activated;
        // 300 ms each time, so the gate is open in each case and the activation day alone decides.
        Tick(300, 50, TCheType::ctBuy);
        EXPECT_EQ(View->CheSpectrumBarPosition(), c.Position) << c.What;
    }
}

TEST_F(QuoteView, StrengthTimerDropsTheBarToZeroAndKeepsRunning) {
    Tick(300, 2000, TCheType::ctSell);
    ASSERT_EQ(View->CheSpectrumBarPosition(), 86);
    // The timer runs on real time through the event loop, while the fake clock stands still. Up to
    // two seconds are allowed for it.
    EXPECT_TRUE(testkit::ProcessEventsUntil([this] { return View->CheSpectrumBarPosition() == 0; }, 2000));
    // The timer resets the position and leaves the side of the last tick in the tag.
    EXPECT_EQ(View->CheSpectrumBarTag(), 1);
    // A second rise and fall shows that the timer repeats and does not stop after its first run.
    Tick(300, 50, TCheType::ctBuy);
    ASSERT_EQ(View->CheSpectrumBarPosition(), 10);
    EXPECT_TRUE(testkit::ProcessEventsUntil([this] { return View->CheSpectrumBarPosition() == 0; }, 2000));
}

TEST_F(QuoteView, StrengthBarIsPaintedInItsBandColour) {
    QWidget* bar = View->CheProgressBar();
    // 150 positions plus one pixel of frame on either side make 152, so position 10 fills the
    // pixels 1 to 10. The sample at 5 is inside the filled part and the one at 20 is outside.
    bar->setFixedSize(152, 10);  // one pixel per position inside the frame
    // Grabs the bar anew at each call, so a sample shows the state after the latest tick. The row
    // 5 is halfway down, away from the frame.
    const auto sample = [bar](int AX) { return FromQColor(bar->grab().toImage().pixelColor(AX, 5)); };
    // Taken before the first tick, as the reference for the unfilled part in whatever style the
    // test runs with.
    const TColor empty = sample(100);

    Tick(300, 50, TCheType::ctBuy);  // position 10: light red
    EXPECT_EQ(sample(5), 0x00DAD4FFu);
    EXPECT_EQ(sample(20), empty);

    Tick(300, 2000, TCheType::ctSell);  // position 86: blue
    EXPECT_EQ(sample(5), 0x00D08327u);
    EXPECT_EQ(sample(80), 0x00D08327u);
    EXPECT_EQ(sample(100), empty);

    Tick(300, 20000, TCheType::ctBuy);  // beyond 150: full, in the bar's own colour
    // Volume 20,000 gives position 170, for which there is no band colour, so the bar falls back
    // on its palette's highlight colour.
    EXPECT_EQ(sample(140), FromQColor(bar->palette().color(QPalette::Highlight)));
}

TEST_F(QuoteView, CallAuctionPanelFollowsTheOrderBook) {
    TTradeItem trade = RisingTradeItem();
    // The expected price of 71,000 is 1,000 above the trade item's standard price, and 1,000 over
    // 70,000 is 1.4286 percent, shown as +1.43%.
    THogaLines book("005930", 10);
    book.Data.ExpectPrice = 71000;
    book.Data.ExpectChange = 1000;
    book.Data.ExpectRate = 1.4286;
    book.Data.ExpectVol = 23456;
    QWidget* panel = View->DongsiHogaPanel();
    ASSERT_TRUE(panel->isHidden());

    // The auction type alone decides whether the panel shows. The interruption type just picks the
    // caption, and only during an auction: vtBoth outside of one still gives the plain caption.
    // Without a trade item the panel shows zeros, although the book still holds its expected
    // values.
    const struct {
        const char* What;
        TDongsiType Dongsi;
        TVIType VI;
        const TTradeItem* Trade;
        bool Shown;
        std::string Caption;
        std::vector<TLabelCase> Values;
    } steps[] = {
        {"static interruption in a call auction",
         TDongsiType::dtDonsi,
         TVIType::vtStatic,
         &trade,
         true,
         "VI(정적)",
         {{"VI1Label", "71,000", kUp},
          {"VI2Label", "1,000", kUp},
          {"VI22Label", "▲", kArrowUp},
          {"VI3Label", "+1.43%", kUp},
          {"VI4Label", "23,456", clBlack}}},
        {"extended auction, no interruption",
         TDongsiType::dtDongsiExt,
         TVIType::vtNone,
         &trade,
         true,
         "예상 체결",
         {{"VI1Label", "71,000", kUp}}},
        {"out of the auction", TDongsiType::dtNone, TVIType::vtNone, &trade, false, "예상 체결", {}},
        {"interruption alone does not show it",
         TDongsiType::dtNone,
         TVIType::vtBoth,
         &trade,
         false,
         "예상 체결",
         {}},
        {"auction without a trade item",
         TDongsiType::dtDonsi,
         TVIType::vtDynamic,
         nullptr,
         true,
         "VI(동적)",
         {{"VI1Label", "0", clBlack},
          {"VI2Label", "0", clBlack},
          {"VI22Label", "", clBlack},
          {"VI3Label", "0.00%", clBlack},
          {"VI4Label", "0", clBlack}}},
    };
    for (const auto& s : steps) {
        book.Data.DongsiType = s.Dongsi;
        book.Data.VIType = s.VI;
        View->UpdateDongsiHoga(book, s.Trade);
        EXPECT_EQ(!panel->isHidden(), s.Shown) << s.What;
        // The caption is checked for hidden panels too, since it is updated whether or not the
        // panel is visible. An empty list of values checks no further labels.
        EXPECT_EQ(L("VI0Label")->text().toStdString(), s.Caption) << s.What;
        ExpectLabels(s.Values, s.What);
    }

    // a falling expected price below the standard price
    book.Data.DongsiType = TDongsiType::dtDonsi;
    book.Data.VIType = TVIType::vtNone;
    book.Data.ExpectPrice = 69000;
    // 1,000 below 70,000 gives -1.4286 percent. The change carries its minus sign in the text, and
    // the arrow turns as well.
    book.Data.ExpectChange = -1000;
    book.Data.ExpectRate = -1.4286;
    View->UpdateDongsiHoga(book, &trade);
    ExpectLabels({{"VI1Label", "69,000", kDown},
                  {"VI2Label", "-1,000", kDown},
                  {"VI22Label", "▼", kArrowDown},
                  {"VI3Label", "-1.43%", kDown}},
                 "falling");
}

TEST_F(QuoteView, ConnectionLabelsShowOnlyALostConnection) {
    QLabel* account = View->ConnStatusLabel();
    QLabel* header = L("ConnStatusLabel2");
    ASSERT_NE(header, nullptr);
    // Both labels start hidden, so nothing about the connection is shown before a first status
    // arrives.
    EXPECT_TRUE(account->isHidden());
    EXPECT_TRUE(header->isHidden());
    // The text is written at each status, including the connected one, whose label is then hidden.
    // The repeated loss at the end proves that a reconnection does not keep the labels hidden for
    // good.
    const struct {
        TConnOpenApiStatus Status;
        const char* Text;
        bool Shown;
    } steps[] = {
        {TConnOpenApiStatus::oasDisconnected, "OpenApi 연결이 끊어졌습니다.", true},
        {TConnOpenApiStatus::oasConnected, "연결되었습니다.", false},
        {TConnOpenApiStatus::oasDisconnected, "OpenApi 연결이 끊어졌습니다.", true},
    };
    for (const auto& s : steps) {
        View->UpdateConnStatus(s.Status);
        for (QLabel* label : {account, header}) {
            EXPECT_EQ(label->text().toStdString(), s.Text) << label->objectName().toStdString();
            EXPECT_EQ(!label->isHidden(), s.Shown) << label->objectName().toStdString();
        }
    }
}

TEST_F(QuoteView, PriceLabelsHandTheirTextToTheOrderPanels) {
    TTradeItem trade = RisingTradeItem();
    auto stock = MakeStockItem();
    View->UpdateTradeItemUI(&trade, stock.get(), trade.CheItem());
    THogaLines book("005930", 10);
    // Brings up the auction panel, so that its expected price is a label that can be clicked like
    // the ones in the grid.
    book.Data.DongsiType = TDongsiType::dtDonsi;
    book.Data.ExpectPrice = 71200;
    View->UpdateDongsiHoga(book, &trade);

    std::vector<QString> clicked;
    View->OnPriceLabelClick = [&clicked](const QString& AText) { clicked.push_back(AText); };
    // Sends a press and a release at the label's centre, so it doesn't matter to the test which of
    // the two the label answers to. Coordinates are local for the label and global for the screen.
    const auto click = [](QLabel* ALabel, Qt::MouseButton AButton) {
        const QPointF at(ALabel->width() / 2.0, ALabel->height() / 2.0);
        const QPointF global = ALabel->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, AButton, AButton, Qt::NoModifier);
        QApplication::sendEvent(ALabel, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, AButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(ALabel, &release);
    };
    const struct {
        const char* Name;
        const char* Text;
    } clickable[] = {{"TradePriceLabel", "71,500"}, {"TradeW52HLabel", "88,800"},
                     {"TradeW52LLabel", "49,900"},  {"TradeULLabel", "91,000"},
                     {"TradeDLLabel", "49,000"},    {"TradeOpenLabel", "69,800"},
                     {"TradeHighLabel", "72,000"},  {"TradeLowLabel", "69,500"},
                     {"TradeStdLabel", "70,000"},   {"VI1Label", "71,200"}};
    for (const auto& c : clickable) {
        clicked.clear();
        click(L(c.Name), Qt::LeftButton);
        // Exactly one call per click, although two events were sent. As an assertion it also
        // guards the access to the first entry below.
        ASSERT_EQ(clicked.size(), 1u) << c.Name;
        // The handler receives the text as displayed, thousands separators included, so a receiver
        // has to parse it.
        EXPECT_EQ(clicked[0].toStdString(), c.Text) << c.Name;
    }
    clicked.clear();
    // The title's price, a volume and the two changes do not react, even to the left button. A
    // right click on a price label that does react must be ignored too.
    for (const char* name : {"PriceLabel", "TradeVolLabel", "VI2Label", "TradePriceChangeLabel"})
        click(L(name), Qt::LeftButton);
    click(L("TradePriceLabel"), Qt::RightButton);
    EXPECT_TRUE(clicked.empty());
}

// The whole set filled with a sample, as a picture to look at; the strength bar's colour checked in it.
TEST_F(QuoteView, PictureOfAllPanelsFilled) {
    // The pictures land below the directory the test is started from. Creating the folder again
    // when it exists does no harm.
    const std::string dir = std::filesystem::current_path().string() + "/pictures";
    std::filesystem::create_directories(dir);
    // Both halves are cleared separately: the first call zeroes the title and the company line,
    // the second the order book side. The empty state is saved before the sample data goes in.
    View->UpdateStockItemUI(nullptr, false);
    View->ClearTradeItemUI();
    QApplication::processEvents();
    EXPECT_TRUE(Host->grab().toImage().save(QString::fromStdString(dir + "/quote-panels-empty.png")));

    TTradeItem trade = RisingTradeItem();
    auto stock = MakeStockItem();
    View->UpdateStockItemUI(stock.get(), true);
    // Without this step the tick in the next call would meet a closed gate, the bar would stay
    // empty, and the colour check at the end would fail.
    Clock.AdvanceMs(300);
    View->UpdateTradeItemUI(&trade, stock.get(), trade.CheItem());
    THogaLines book("005930", 10);
    book.Data.DongsiType = TDongsiType::dtDonsi;
    book.Data.VIType = TVIType::vtStatic;
    book.Data.ExpectPrice = 71000;
    book.Data.ExpectChange = 1000;
    book.Data.ExpectRate = 1.43;
    book.Data.ExpectVol = 23456;
    View->UpdateDongsiHoga(book, &trade);
    View->UpdateConnStatus(TConnOpenApiStatus::oasDisconnected);
    // The name in the order book's header is set directly on its label here, not by one of the
    // update calls above.
    View->HogaStockNameLabel()->setText(QStringLiteral("삼성전자"));
    QApplication::processEvents();

    // One grab serves both the saved file and the colour check, so the pixel examined is the one
    // seen in the picture.
    const QImage image = Host->grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString(dir + "/quote-panels.png")));
    const QRect bar = View->CheProgressBar()->geometry();
    // The tick of 50 bought puts the bar at 10 of 150 positions, a fifteenth of its width. Three
    // pixels from the left edge is past the frame and still within the filled part, which has the
    // lightest of the reds.
    EXPECT_EQ(FromQColor(image.pixelColor(bar.left() + 3, bar.center().y())), 0x00DAD4FFu);
}

}  // namespace
}  // namespace varnok
