/*
 * Checks the holdings list TJangoItems and its entries: keys, sums per stock, replacement, change
 * marks and JSON. Prices arrive as a TCheItem posted through OpenApiEvents; the list passes it to
 * the holdings of that stock, which revalue themselves, and refreshes its summary once they are
 * done. One stock can have several holdings, one in cash and others on credit with different loan
 * dates, so many checks are about which of them a call counts.
 */
#include <gtest/gtest.h>

#include "broker/JangoItems.h"
#include "kit/Kit.h"
#include "kit/OpenApiEventRecorder.h"

using namespace varnok;
using Texts = std::vector<std::string>;

namespace {

const TDateTime kLoan = EncodeDateTime(2024, 2, 1);  // 45323

// The sellable quantity is set equal to the total, and both go through their setters, so a new
// holding already carries change marks. The name is the same for every code because the list tests
// look holdings up by key.
std::shared_ptr<TJangoItem> Holding(const std::string& ACode, TMoneyType AMoney, TDateTime ALoan,
                                    int64_t AQty, int64_t AMesuAmt) {
    auto h = std::make_shared<TJangoItem>();
    h->ItemCode = ACode;
    h->ItemName = "삼성전자";
    h->MoneyType = AMoney;
    h->LoanDate = ALoan;
    h->SetTotalQty(AQty);
    h->SetMedoQty(AQty);
    h->MesuAmt = AMesuAmt;
    return h;
}

}  // namespace

TEST(JangoItems, KeysOfCashAndCreditHoldings) {
    // The key joins the code, the money type as a number and the loan date with two decimals, so
    // half a day shows as .50.
    EXPECT_EQ(KeyForJango("005930", TMoneyType::mCash, 0), "005930|0|0.00");
    EXPECT_EQ(KeyForJango("005930", TMoneyType::mCredit, kLoan), "005930|1|45323.00");
    EXPECT_EQ(KeyForJango("005930", TMoneyType::mCredit, kLoan + 0.5), "005930|1|45323.50");

    TJangoItems list(false);
    list.Add(Holding("005930", TMoneyType::mCash, 0, 10, 700000));
    list.Add(Holding("005930", TMoneyType::mCredit, kLoan, 4, 280000));
    list.Add(Holding("005930", TMoneyType::mCredit, kLoan + 1, 6, 420000));
    list.Add(Holding("000660", TMoneyType::mCash, 0, 1, 100000));
    EXPECT_EQ(list.Count(), 4);
    // Three holdings share this code: 10 in cash and credit loans of 4 and 6. The credit sums add
    // the loans to 10, and JangoAvailQty also gives 10, not the 20 of all three together.
    EXPECT_EQ(list.JangoItemCount("005930"), 3);
    EXPECT_EQ(list.JangoAvailQty("005930"), 10);
    EXPECT_EQ(list.GetTotalCashQty("005930"), 10);
    EXPECT_EQ(list.GetCreditItemTotalQty("005930"), 10);
    EXPECT_EQ(list.GetCreditItemAvailQty("005930"), 10);
    // With a loan date given, only that one loan counts.
    EXPECT_EQ(list.GetSellAvailQty("005930", TMoneyType::mCredit, kLoan), 4);
    // Lookups that match nothing give null or 0, so a caller has to test the pointer before using
    // it.
    EXPECT_EQ(list.FindEx("005930", TMoneyType::mCredit, kLoan + 2), nullptr);
    EXPECT_EQ(list.FindCash("123456"), nullptr);
    EXPECT_EQ(list.JangoAvailQty("123456"), 0);
    EXPECT_EQ(list.GetUnitPrice("123456", TMoneyType::mCash, 0), 0);
    // 700000 + 280000 + 420000 + 100000 for all holdings; the credit total takes only the middle
    // two.
    EXPECT_EQ(list.TotalBuyAmtCalc(), 1500000);
    EXPECT_EQ(list.TotalCreditBuyAmtCalc(), 700000);
}

TEST(JangoItems, ATickRevaluesCashAndCreditAndUpdatesTheSummaryOnce) {
    testkit::OpenApiEventRecorder rec;
    rec.WatchItems<TJangoItem>("TJangoItem");
    TJangoItems list(true);
    auto cash = Holding("005930", TMoneyType::mCash, 0, 10, 700000);
    auto credit = Holding("005930", TMoneyType::mCredit, kLoan, 5, 0);  // no purchase amount reported
    auto other = Holding("000660", TMoneyType::mCash, 0, 2, 200000);
    cash->FeeAmt = 100;
    cash->TaxAmt = 50;
    other->PLChange = -1000;
    other->TaxAndFeeAmt = 70;
    for (const auto& h : {cash, credit, other}) list.Add(h);
    // Drops whatever adding the holdings recorded, so that only the tick's events are compared.
    rec.Clear();

    // the core sets each holding's weight from its update event, before the walk goes on
    std::vector<int64_t> totalsSeenDuringWalk;
    rec.SetOnEvent([&](const auto&) { totalsSeenDuringWalk.push_back(list.TotalPLChange()); });

    TCheItem t;
    t.ItemCode = "005930";
    t.CurrPrice = 72000;
    t.StdPrice = 71000;
    t.Change = 1000;
    t.ChangeRate = 1.41;
    OpenApiEvents().Post(nullptr, t);
    // The callback refers to a local vector that is destroyed before the recorder, so it is taken
    // off as soon as the walk has been observed.
    rec.SetOnEvent(nullptr);

    EXPECT_EQ(rec.Texts(),
              (Texts{"TJangoItem|etUpdate|005930|0|0.00", "TJangoItem|etUpdate|005930|1|45323.00"}));
    EXPECT_EQ(totalsSeenDuringWalk, (std::vector<int64_t>{0, 0}));  // the summary follows once, after
    // 10 shares at 72000 make 720000, and less the 700000 paid the gain is 20000. The fee of 100
    // and tax of 50 are not taken off.
    EXPECT_EQ(cash->EvalAmt, 720000);
    EXPECT_EQ(cash->PLChange, 20000);
    EXPECT_NEAR(cash->PLRate, 20000.0 / 700000 * 100, 1e-9);
    EXPECT_EQ(cash->StdPrice, 71000);
    // 5 shares at 72000. With no purchase amount the whole value counts as gain, and the rate
    // stays 0 because there is nothing to divide by.
    EXPECT_EQ(credit->EvalAmt, 360000);
    EXPECT_EQ(credit->PLRate, 0);
    EXPECT_EQ(other->CurrPrice, 0);
    // The summary covers the untouched holding too, with the -1000 it already had.
    EXPECT_EQ(list.TotalPLChange(), 20000 + 360000 - 1000);
    EXPECT_EQ(list.TotalFeeAmt(), 100);
    EXPECT_EQ(list.TotalTaxAmt(), 50);
    EXPECT_EQ(list.TotalFeeTaxAmt(), 150);
    // The computed total is fees 100 plus taxes 50 and leaves out the 70 reported on the other
    // holding. TotalTaxAndFeeAmt sums that reported field instead, hence 70.
    EXPECT_EQ(list.TotalTaxAndFeeAmtCalc(), 150);
    EXPECT_EQ(list.TotalTaxAndFeeAmt(), 70);
    EXPECT_EQ(list.TotalEvalAmtCalc(), 720000 + 360000);

    // ticks without a price or of a stock not held change nothing
    rec.Clear();
    t.CurrPrice = 0;
    OpenApiEvents().Post(nullptr, t);
    t.ItemCode = "123456";
    t.CurrPrice = 5000;
    OpenApiEvents().Post(nullptr, t);
    EXPECT_EQ(rec.Count(), 0u);
    EXPECT_EQ(cash->EvalAmt, 720000);
}

// An answer's copy put in the place of a held holding: the list finds it where the held one stood, the
// stock's ticks reach it and no longer the held one, which keeps what it showed.
TEST(JangoItems, AReplacedHoldingTakesItsPlaceAndItsTicks) {
    TJangoItems list(false);
    auto held = Holding("005930", TMoneyType::mCash, 0, 10, 700000);
    list.Add(Holding("000660", TMoneyType::mCash, 0, 1, 100000));
    list.Add(held);
    list.Add(Holding("035420", TMoneyType::mCash, 0, 2, 400000));
    // A copy has the same key but is a separate object. With 8 shares against 10 it no longer
    // counts as the same holding, so SameHolding looks beyond the key.
    auto answered = std::make_shared<TJangoItem>(*held);
    answered->SetTotalQty(8);
    EXPECT_FALSE(answered->SameHolding(*held));
    // Replace returns the position in the list. Besides the list order it must renew the lookup by
    // key and the lookup by stock code, since ticks have to reach the new object.
    EXPECT_EQ(list.Replace(answered), 1);
    EXPECT_EQ(list.FindCash("005930"), answered);
    EXPECT_EQ(list.ItemsOfCode("005930"), (std::vector<std::shared_ptr<TJangoItem>>{answered}));
    std::vector<std::string> order;
    for (const auto& item : list.List()) order.push_back(item->ItemCode);
    EXPECT_EQ(order, (std::vector<std::string>{"000660", "005930", "035420"}));

    TCheItem t;
    t.ItemCode = "005930";
    t.CurrPrice = 72000;
    OpenApiEvents().Post(nullptr, t);
    EXPECT_EQ(answered->CurrPrice, 72000);
    EXPECT_EQ(held->CurrPrice, 0);
    EXPECT_EQ(held->TotalQty(), 10);
    // A key not held: an addition.
    EXPECT_EQ(list.Replace(Holding("066570", TMoneyType::mCash, 0, 3, 300000)), 3);
    EXPECT_EQ(list.Count(), 4);
}

TEST(JangoItems, QuantitySettersMarkChangesAndKeepTheirMaximum) {
    TJangoItem h;
    h.SetTotalQty(10);
    EXPECT_TRUE(h.IsTotalQtyChanged());
    EXPECT_EQ(h.TotalBuyQty(), 10);  // taken while none was reported
    // Setting an equal value clears the mark: it tells whether the latest call changed the
    // quantity, not whether it ever changed.
    h.SetTotalQty(10);
    EXPECT_FALSE(h.IsTotalQtyChanged());
    // The maximum stays at 10 when the quantity falls, which makes the ratio 4 / 10.
    h.SetTotalQty(4);
    EXPECT_EQ(h.MaxTotalQty(), 10);
    EXPECT_EQ(h.TotalBuyQty(), 10);
    EXPECT_DOUBLE_EQ(h.MaxTotalQtyRatio(), 0.4);
    // The computed quantity is bought less sold, 10 - 6 = 4, and its ratio is taken against the 10
    // bought.
    h.SetTotalSellQty(6);
    EXPECT_EQ(h.TotalQtyCalc(), 4);
    EXPECT_DOUBLE_EQ(h.TotalQtyRatioCalc(), 0.4);
    h.SetMedoQty(3);
    EXPECT_TRUE(h.IsMedoQtyChanged());
    h.SetMedoQty(3);
    EXPECT_FALSE(h.IsMedoQtyChanged());
    EXPECT_TRUE(h.IsChanged());  // the quantity's mark still stands
    // Clears the marks of both quantities together.
    h.SetIsChanged(false);
    EXPECT_FALSE(h.IsChanged());

    // With nothing ever held both ratios are 0 instead of a division by zero.
    TJangoItem empty;
    EXPECT_EQ(empty.MaxTotalQtyRatio(), 0);
    EXPECT_EQ(empty.TotalQtyRatioCalc(), 0);
}

TEST(JangoItems, ApplyCheItemNamesAndFees) {
    TJangoItem h;
    h.ItemCode = "005930";
    h.CurrPrice = 70000;
    TCheItem t;
    t.ItemCode = "005930";
    t.CurrPrice = 0;  // no price: nothing
    t.Change = 5;
    h.ApplyCheItem(t);
    EXPECT_EQ(h.CurrPrice, 70000);
    EXPECT_EQ(h.Change, 0);
    // The price is valid now, but the stock is another one, so the tick is still ignored.
    t.ItemCode = "000660";
    t.CurrPrice = 1;
    h.ApplyCheItem(t);
    EXPECT_EQ(h.CurrPrice, 70000);
    t.ItemCode = "005930";
    h.ApplyCheItem(t);
    EXPECT_EQ(h.CurrPrice, 1);
    EXPECT_EQ(h.Change, 5);

    struct Case {
        TMoneyType Money;
        TDateTime Loan;
        const char* Name;
        const char* Disp;
    };
    // The star needs both the credit type and a loan date, and a name that already has one does
    // not get a second.
    const Case names[] = {{TMoneyType::mCash, 0, "삼성전자", "삼성전자"},
                          {TMoneyType::mCredit, kLoan, "삼성전자", "*삼성전자"},
                          {TMoneyType::mCredit, kLoan, "*삼성전자", "*삼성전자"},
                          {TMoneyType::mCredit, 0, "삼성전자", "삼성전자"}};  // no loan date: not credit
    for (const Case& c : names) {
        TJangoItem n;
        n.MoneyType = c.Money;
        n.LoanDate = c.Loan;
        n.ItemName = c.Name;
        EXPECT_EQ(n.ItemNameForDisp(), c.Disp) << c.Name;
    }

    // The reported sum serves while fee and tax are both 0; once they are set, 10 + 20 replaces
    // the 99.
    h.TaxAndFeeAmt = 99;
    EXPECT_EQ(h.TaxAndFeeAmtCalc(), 99);
    h.FeeAmt = 10;
    h.TaxAmt = 20;
    EXPECT_EQ(h.TaxAndFeeAmtCalc(), 30);
}

TEST(JangoItems, LogTextRoundTripsTheQuantities) {
    TJangoItems list(false);
    auto h = Holding("005930", TMoneyType::mCredit, kLoan, 7, 490000);
    list.Add(h);
    TJangoItems copy(false);
    copy.FromJson(list.ToJson());
    // Finding the holding by its full key shows that the code, money type and loan date survived
    // the text as well as the quantities checked below.
    const auto back = copy.FindEx("005930", TMoneyType::mCredit, kLoan);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->TotalQty(), 7);
    EXPECT_EQ(back->MedoQty(), 7);
    EXPECT_EQ(back->MesuAmt, 490000);
}
