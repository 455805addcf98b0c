/*
 * Covers the order book with its per-code registry, the deposit record and the chart list. A book
 * holds one line object per level and side, and the display list and the two side lists are views
 * on those same objects, so an update through one is seen through the others. The registry makes a
 * book on first use of a code and hands back the same one afterwards. Positions, sides or codes
 * that do not exist give null instead of a neighbouring line. The deposit test runs on a fixed
 * clock, which lets it compare time stamps exactly.
 */
#include <gtest/gtest.h>

#include "broker/LibTypes.h"
#include "kit/Kit.h"
#include "kit/OpenApiEventRecorder.h"

using namespace varnok;

TEST(OrderBook, DisplayOrderRunsFromFarthestAskToFarthestBid) {
    // Ten is the depth per side, hence twenty display lines.
    THogaLines book("005930", 10);
    ASSERT_EQ(book.DispHogaList().size(), 20u);
    ASSERT_EQ(book.SellHogaList().size(), 10u);
    ASSERT_EQ(book.BuyHogaList().size(), 10u);
    struct Case {
        int Disp;
        THogaLineType Side;
        int Index;
    };
    // The asks stand in reverse above the bids. For display row d of a ten-level book, rows below
    // 10 are ask level 9 - d and the others are bid level d - 10: row 0 is ask 9, row 9 is ask 0,
    // row 10 is bid 0 and row 19 is bid 9.
    const Case cases[] = {{0, THogaLineType::htSell, 9},
                          {9, THogaLineType::htSell, 0},  // best ask
                          {10, THogaLineType::htBuy, 0},  // best bid
                          {19, THogaLineType::htBuy, 9}};
    for (const Case& c : cases) {
        THogaLine* line = book.DispHogaLine(c.Disp);
        ASSERT_NE(line, nullptr) << c.Disp;
        EXPECT_EQ(line->HogaType(), c.Side) << c.Disp;
        EXPECT_EQ(line->HogaIndex(), c.Index) << c.Disp;
        // Compares pointers, not contents: both lookups must reach the same line object.
        EXPECT_EQ(line, book.HogaLine(c.Side, c.Index)) << c.Disp;
        EXPECT_EQ(line->HogaLines(), &book);
        EXPECT_EQ(line->ItemCode(), "005930");
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(book.SellHogaLine(i)->HogaIndex(), i);
        EXPECT_EQ(book.BuyHogaLine(i)->HogaIndex(), i);
    }
    // The nearest positions outside each end. For one side the upper bound is 10, not 20.
    for (int i : {-1, 20}) EXPECT_EQ(book.DispHogaLine(i), nullptr) << i;
    for (int i : {-1, 10}) {
        EXPECT_EQ(book.HogaLine(THogaLineType::htBuy, i), nullptr) << i;
        EXPECT_EQ(book.HogaLine(THogaLineType::htSell, i), nullptr) << i;
    }
    // htNone names no side, so lookups and updates with it yield null and callers have to check
    // the result.
    EXPECT_EQ(book.HogaLine(THogaLineType::htNone, 0), nullptr);
    EXPECT_EQ(book.HogaList(THogaLineType::htNone), nullptr);
    EXPECT_EQ(book.HogaList(THogaLineType::htSell), &book.SellHogaList());
    EXPECT_EQ(book.Update(THogaLineType::htNone, 0, 1, 1, 1, 1), nullptr);
    EXPECT_EQ(book.Update(THogaLineType::htBuy, 10, 1, 1, 1, 1), nullptr);
}

TEST(OrderBook, UpdateTellsWhetherAnythingChangedAndClearResetsBothSides) {
    THogaLines book("005930", 10);
    // The numbers are price, price change, volume and volume change, in that order. Both changes
    // may be negative, as on the bid.
    THogaLine* ask = book.Update(THogaLineType::htSell, 0, 71100, 100, 500, 20);
    THogaLine* bid = book.Update(THogaLineType::htBuy, 3, 70800, -200, 900, -5);
    ASSERT_TRUE(ask && bid);
    EXPECT_TRUE(ask->IsChanged());
    EXPECT_EQ(bid->Data().Vol, 900);

    // IsChanged speaks of the latest update alone, so repeating the same four values turns it off
    // again.
    ask->Update(71100, 100, 500, 20);  // the values it already holds
    EXPECT_FALSE(ask->IsChanged());
    struct Case {
        int64_t P, PC, V, VC;
    };
    // Each row differs from the one before in exactly one value: price 71100 to 71200, price
    // change 100 to 0, volume 500 to 501, volume change 20 to 21. A comparison that forgot one
    // field would fail in that field's row.
    for (const Case& c : {Case{71200, 100, 500, 20}, Case{71200, 0, 500, 20}, Case{71200, 0, 501, 20},
                          Case{71200, 0, 501, 21}}) {
        ask->Update(c.P, c.PC, c.V, c.VC);
        EXPECT_TRUE(ask->IsChanged()) << c.P << " " << c.PC << " " << c.V << " " << c.VC;
    }

    // The ask sits in display row 9 and the bid in row 13, so walking the display list covers
    // both. Clearing also leaves the change flag off, although the values did change.
    book.Clear();
    for (THogaLine* line : book.DispHogaList()) {
        EXPECT_FALSE(line->IsChanged());
        EXPECT_EQ(line->Data().Price, 0);
        EXPECT_EQ(line->Data().Vol, 0);
        EXPECT_EQ(line->Data().PriceChange, 0);
        EXPECT_EQ(line->Data().VolChange, 0);
    }
}

TEST(OrderBook, HeaderFlagsOfExpectedPrices) {
    THogaLines book("005930", 5);
    EXPECT_EQ(book.DispHogaList().size(), 10u);
    EXPECT_FALSE(book.IsPredictedHoga());
    // Prices are predicted during an auction or during a VI; either one is enough. The dtDongsiExt
    // kind counts as an auction too.
    book.Data.DongsiType = TDongsiType::dtDongsiExt;
    EXPECT_TRUE(book.IsDongsiHoga());
    EXPECT_FALSE(book.IsVI());
    EXPECT_TRUE(book.IsPredictedHoga());
    // Switched off first, so that the VI alone has to make the prices predicted.
    book.Data.DongsiType = TDongsiType::dtNone;
    book.Data.VIType = TVIType::vtStatic;
    EXPECT_TRUE(book.IsVI());
    EXPECT_TRUE(book.IsPredictedHoga());
    const char* texts[] = {"해제", "정적", "동적", "정적&동적"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(TVITypeHelper::ToString(static_cast<TVIType>(i)), texts[i]);
}

TEST(OrderBook, OneBookPerCodeAndNoneForTheEmptyCode) {
    THogaMan man(10);
    const auto a = man.HogaLines("005930");
    ASSERT_NE(a, nullptr);
    // A second request returns the same book, so lines obtained earlier stay part of the current
    // book.
    EXPECT_EQ(man.HogaLines("005930"), a);
    EXPECT_NE(man.HogaLines("000660"), a);
    EXPECT_EQ(a->MaxHogaLines(), 10);
    // The empty code gets no book, and the calls that would go through that book return null as
    // well.
    EXPECT_EQ(man.HogaLines(""), nullptr);
    EXPECT_EQ(man.HogaList("", THogaLineType::htBuy), nullptr);
    EXPECT_EQ(man.HogaLine("", THogaLineType::htBuy, 0), nullptr);
    EXPECT_EQ(man.Update("", THogaLineType::htBuy, 0, 1, 1, 1, 1), nullptr);

    // No one has asked for this code yet; the update must not be lost for lack of a book.
    THogaLine* line = man.Update("035420", THogaLineType::htBuy, 2, 180000, 0, 10, 0);
    ASSERT_NE(line, nullptr);  // the book is made on the way
    EXPECT_EQ(man.HogaLine("035420", THogaLineType::htBuy, 2), line);
    EXPECT_EQ(man.HogaList("035420", THogaLineType::htBuy)->at(2), line);
    EXPECT_EQ(HogaMan().MaxHogaLines(), 10);
    // Two calls give one address: the book registry is shared by all callers.
    EXPECT_EQ(&HogaMan(), &HogaMan());
}

TEST(Deposit, WrittenRecordIsStampedAndPostedAsUpdate) {
    // Time stands still under this clock, so the stamp can be compared for equality.
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 10, 0, 0));
    const TDepositInfo fresh = TDepositInfo::Create(1000000, 3000000);
    EXPECT_EQ(fresh.TimeStamp, 0);
    EXPECT_FALSE(fresh.WasUpdated());

    TOpenApiLibData data;
    // Storing is what sets the stamp; the record made above still had 0 and counted as not
    // updated.
    data.SetDepositInfo(fresh);
    EXPECT_EQ(data.DepositInfo().TimeStamp, clock.Now());
    EXPECT_TRUE(data.DepositInfo().WasUpdated());  // also within the second of the update
    EXPECT_EQ(data.DepositInfo().MaxCashAmt, 3000000);

    testkit::OpenApiEventRecorder rec;
    std::vector<int64_t> cash;
    rec.Watch<TDepositInfo>("TDepositInfo", [&](const TDepositInfo& d) {
        cash.push_back(d.CashAmt);
        return std::string();
    });
    // Without an argument the stored record is posted, so cash is 1000000; the second call posts
    // the record it is given, with 5. The handler returns an empty string, which leaves the last
    // part of both lines blank.
    data.PostDepositInfoEvent();
    data.PostDepositInfoEvent(TDepositInfo::Create(5, 6));
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"TDepositInfo|etUpdate|", "TDepositInfo|etUpdate|"}));
    EXPECT_EQ(cash, (std::vector<int64_t>{1000000, 5}));
    EXPECT_EQ(&OpenApiLibData(), &OpenApiLibData());
}

TEST(ChartList, MadeWithClearedCandles) {
    const TChartList list = TChartList::Create(TChartDataType::cdtDay, 1, 3);
    ASSERT_EQ(list.ChartArray.size(), 3u);
    EXPECT_EQ(list.ChartArray[2].C, 0);
    EXPECT_EQ(list.ChartDuration, 1);
    // A negative count gives an empty array rather than an attempt at a huge allocation.
    EXPECT_TRUE(TChartList::Create(TChartDataType::cdtDay, 1, -1).ChartArray.empty());
    // Ascending numbers show the position of each argument: 2 lands in H and 5, the last, in V.
    const TChartItem c = TChartItem::Create(45000, 1, 2, 3, 4, 5);
    EXPECT_EQ(c.H, 2);
    EXPECT_EQ(c.V, 5);
}
