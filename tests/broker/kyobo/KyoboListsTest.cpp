// The Kyobo layer's account lists: merges of a refresh into the master lists, and the last ticks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "broker/kyobo/Chekyeols.h"
#include "broker/kyobo/Jangos.h"
#include "broker/kyobo/Miches.h"
#include "foundation/JsonRW.h"
#include "kit/Kit.h"

using namespace varnok;
using namespace varnok::kyobo;

namespace {

// The fields are set before Add because the list files an order by its number at that moment. The
// returned handle is a second owner beside the list, so a caller that tests an order's lifetime
// must let it go or keep it weak.
std::shared_ptr<TMiche> AddOrder(TMiches& AList, const std::string& ANo, TOrderType AType, int64_t AMicheQty,
                                 const std::string& ACode = "005930") {
    auto o = AList.New();
    o->OrderNo = ANo;
    o->OrderType = AType;
    o->MicheQty = AMicheQty;
    o->StockCode = ACode;
    AList.Add(o);
    return o;
}

// EvalAmt is set to 1000 per share, so a list's total tells which holdings went into it:
// quantities 4, 3 and 1 must sum to 8000.
std::shared_ptr<TJango> AddHolding(TJangos& AList, const std::string& ACode, const std::string& AMoney,
                                   const std::string& ALoanDate, int64_t AQty) {
    auto h = AList.New();
    h->StockCode = ACode;
    h->MoneyTypeText = AMoney;
    h->LoanDateText = ALoanDate;
    h->TotalQty = AQty;
    h->EvalAmt = AQty * 1000;
    AList.Add(h);
    return h;
}

// Reads the keys in list order, so a comparison checks both the membership and the positions after
// a merge. It fits either list, as it needs just List() and items with Key().
template <class L>
std::vector<std::string> Keys(const L& AList) {
    std::vector<std::string> keys;
    for (const auto& item : AList.List()) keys.push_back(item->Key());
    return keys;
}

}  // namespace

TEST(KyoboLists, UnfilledOrdersRefreshKeepsObjectsAndCreationTimes) {
    // Creation times come from this clock, so the minute added later makes a newly built order
    // strictly younger than the first three.
    testkit::FakeClock clock;
    TMiches master(true, true);
    AddOrder(master, "1", TOrderType::otBuy, 5);
    auto kept = AddOrder(master, "2", TOrderType::otSell, 7);
    // Set on the master's object alone. The update built below does not touch it, so finding it
    // still true shows that the merge leaves this field out.
    kept->IsProcessing = true;
    // Held weakly: the list is then the sole owner, and the pointer expires once the merge drops
    // the order.
    std::weak_ptr<TMiche> dropped = AddOrder(master, "3", TOrderType::otBuy, 1);
    const TDateTime created = kept->LocalCreateTime();

    clock.AdvanceMs(60000);
    TMiches fresh(false, true);
    auto update = AddOrder(fresh, "2", TOrderType::otSell, 3);
    update->OrdStatusName = "확인";
    AddOrder(fresh, "4", TOrderType::otBuy, 9);
    // The merge matches by order number: 1 and 3 are absent from the work list and go, 2 takes the
    // new values in its old object, and 4 is created at the end.
    master.Update(&fresh);

    EXPECT_EQ(Keys(master), (std::vector<std::string>{"2", "4"}));
    EXPECT_EQ(master.Find("2"), kept);
    EXPECT_EQ(kept->MicheQty, 3);
    EXPECT_EQ(kept->OrdStatusName, "확인");
    EXPECT_TRUE(kept->IsProcessing);
    EXPECT_EQ(kept->LocalCreateTime(), created);
    // A new order joins as an object of the master list, made now, not the work list's object.
    EXPECT_NE(master.Find("4"), fresh.Find("4"));
    EXPECT_EQ(master.Find("4")->Owner, &master);
    EXPECT_GT(master.Find("4")->LocalCreateTime(), created);
    EXPECT_TRUE(dropped.expired());
    EXPECT_FALSE(master.Exists("1"));
    EXPECT_EQ(fresh.Count(), 2);  // the work list stays as it was
    EXPECT_EQ(master.BuyCount(), 1);
    EXPECT_EQ(master.SellCount(), 1);

    // An empty work list counts as a full answer with no open orders, so the master is emptied. A
    // null list must merely be survived.
    TMiches empty;
    master.Update(&empty);
    EXPECT_EQ(master.Count(), 0);
    master.Update(nullptr);
}

TEST(KyoboLists, UnfilledOrdersWithoutNumberAreListedButNeverFound) {
    TMiches list;
    auto a = AddOrder(list, "", TOrderType::otBuy, 1);
    AddOrder(list, "", TOrderType::otBuy, 2);
    AddOrder(list, "7", TOrderType::otBuy, 3);
    auto twin = list.New();
    twin->OrderNo = "7";
    list.Add(twin);  // a number already there
    list.Add(nullptr);
    // Two orders without a number plus "7" make three: blank numbers do not clash with each other,
    // while the twin and the null pointer are turned away.
    EXPECT_EQ(list.Count(), 3);
    EXPECT_FALSE(list.Exists(""));
    EXPECT_EQ(list.Find(""), nullptr);
    // Remove answers the index the order had and clears its Owner. The local handle keeps the
    // object alive, so the second call can show -1 for an order no longer listed.
    EXPECT_EQ(list.Remove(a.get()), 0);
    EXPECT_EQ(a->Owner, nullptr);
    EXPECT_EQ(list.Remove(a.get()), -1);
    EXPECT_EQ(list.GetItems(5), nullptr);
    EXPECT_EQ(list.GetItems(-1), nullptr);
    // A listed order whose number changed still leaves the dictionary when it goes.
    auto seven = list.Find("7");
    // The number changes without the list being told, so removal cannot rely on the current
    // OrderNo to find the dictionary entry. One blank order remains.
    seven->OrderNo = "8";
    list.Remove(seven.get());
    EXPECT_FALSE(list.Exists("7"));
    EXPECT_EQ(list.Count(), 1);
}

TEST(KyoboLists, HoldingsRefreshDropsTheAbsentAndAppendsNewOnesReversed) {
    TJangos master(true, true);
    AddHolding(master, "005930", "", "", 10);
    auto credit = AddHolding(master, "005930", "01", "20240301", 5);
    AddHolding(master, "000660", "", "", 2);
    EXPECT_EQ(master.Count(), 3);  // one stock in cash and on credit: two keys
    // On a master list the snapshot copies each TotalQty into SnapTotalQty, here 5 for the credit
    // holding.
    master.Snapshot();
    EXPECT_EQ(credit->SnapTotalQty, 5);

    TJangos fresh(false, true);
    AddHolding(fresh, "035720", "", "", 1);
    AddHolding(fresh, "005930", "01", "20240301", 4)->StockName = "삼성전자";
    AddHolding(fresh, "035420", "", "", 3);
    // Holdings already known keep their object and place. The new ones join from the back of the
    // work list: it holds 035720, the credit entry, 035420, so the master ends with 035420 and
    // then 035720.
    master.Assign(&fresh);

    EXPECT_EQ(Keys(master), (std::vector<std::string>{"005930|01|20240301", "035420||", "035720||"}));
    EXPECT_EQ(master.Find("005930", "01", "20240301"), credit);
    EXPECT_EQ(credit->TotalQty, 4);
    EXPECT_EQ(credit->StockName, "삼성전자");
    // The snapshot does not outlive the refresh: the 5 taken above is back to 0 after the merge.
    EXPECT_EQ(credit->SnapTotalQty, 0);
    EXPECT_EQ(master.First(), credit);
    EXPECT_EQ(master.EvalAmt(), 8000);
    EXPECT_EQ(fresh.Count(), 3);

    fresh.Snapshot();  // not the master list: nothing
    EXPECT_EQ(fresh.Find("035720||")->SnapTotalQty, 0);

    TJangos empty;
    master.Assign(&empty);
    EXPECT_EQ(master.Count(), 0);
    EXPECT_EQ(master.First(), nullptr);
}

TEST(KyoboLists, StockNamesFillOnlyThatStocksNamelessEntries) {
    TMiches orders;
    AddOrder(orders, "1", TOrderType::otBuy, 1, "005930");
    AddOrder(orders, "2", TOrderType::otBuy, 1, "005930")->StockName = "기존";
    AddOrder(orders, "3", TOrderType::otBuy, 1, "000660");
    // An entry takes the name when its code matches and its name is still empty: order 1 is
    // filled, order 2 keeps its own name, and order 3 has another code.
    orders.CheckStockName("005930", "삼성전자");
    EXPECT_EQ(orders.Find("1")->StockName, "삼성전자");
    EXPECT_EQ(orders.Find("2")->StockName, "기존");
    EXPECT_EQ(orders.Find("3")->StockName, "");

    TJangos holdings;
    AddHolding(holdings, "005930", "", "", 1);
    AddHolding(holdings, "000660", "", "", 1);
    holdings.CheckStockName("000660", "SK하이닉스");
    EXPECT_EQ(holdings.Find("005930||")->StockName, "");
    EXPECT_EQ(holdings.Find("000660||")->StockName, "SK하이닉스");
}

TEST(KyoboLists, ProcessWideListsAndTheirFlags) {
    EXPECT_TRUE(Miches().IsMaster);
    EXPECT_TRUE(Miches().FreeItem);
    EXPECT_FALSE(NewMiches().IsMaster);
    EXPECT_TRUE(NewMiches().FreeItem);
    EXPECT_TRUE(Jangos().IsMaster);
    EXPECT_FALSE(NewJangos().IsMaster);
    // The addresses are compared to prove that master and work list are separate objects, so
    // filling one leaves the other alone until a merge.
    EXPECT_NE(&Miches(), &NewMiches());
    EXPECT_NE(&Jangos(), &NewJangos());
}

TEST(KyoboLists, TenTicksKeptNewestFirst) {
    TChekyeols ticks("005930");
    std::weak_ptr<TChekyeol> oldest;
    // Eleven ticks with volumes 0 to 10 go in at the front, one more than the list keeps. Volume 0
    // falls off the end, index 0 holds 10 and index 9 holds 1.
    for (int i = 0; i < 11; ++i) {
        auto t = ticks.New();
        t->Volume = i;
        if (i == 0) oldest = t;
        // The move gives up the test's own reference, so the weak pointer can expire when the list
        // drops the tick.
        ticks.Insert(std::move(t));
    }
    ticks.Insert(nullptr);
    EXPECT_EQ(ticks.Count(), 10);
    EXPECT_EQ(ticks.FirstItem()->Volume, 10);
    EXPECT_EQ(ticks.GetItems(9)->Volume, 1);
    EXPECT_TRUE(oldest.expired());
    auto third = ticks.GetItems(2);
    EXPECT_EQ(ticks.Remove(third.get()), 2);
    EXPECT_EQ(third->Owner, nullptr);
    EXPECT_EQ(ticks.Remove(third.get()), -1);
    ticks.Clear();
    EXPECT_EQ(ticks.FirstItem(), nullptr);
    EXPECT_EQ(ticks.StockCode(), "005930");
}

TEST(KyoboLists, TickTimeSignAndCopy) {
    testkit::FakeClock clock(EncodeDateTime(2024, 3, 5, 15, 0, 0));
    TChekyeol tick;
    // A six-digit time is joined with the clock's current date: 093015 on 5 March gives 09:30:15
    // of that day.
    tick.SetCheTime("093015");
    EXPECT_DOUBLE_EQ(tick.CheDateTime(), EncodeDateTime(2024, 3, 5, 9, 30, 15));
    clock.Set(EncodeDateTime(2024, 3, 6, 15, 0, 0));
    tick.SetCheTime("093015");  // the same text: nothing changes
    EXPECT_DOUBLE_EQ(tick.CheDateTime(), EncodeDateTime(2024, 3, 5, 9, 30, 15));
    tick.SetCheTime("0930");  // too short for a time: kept as text only
    EXPECT_EQ(tick.CheTime(), "0930");
    EXPECT_DOUBLE_EQ(tick.CheDateTime(), EncodeDateTime(2024, 3, 5, 9, 30, 15));
    // Six characters suffice for a time, and the unreadable minutes count as 0. The date is now 6
    // March because the text differs from the last one and is joined with the clock again.
    tick.SetCheTime("09xx15");
    EXPECT_DOUBLE_EQ(tick.CheDateTime(), EncodeDateTime(2024, 3, 6, 9, 0, 15));
    tick.SetCheTime("996015");  // no time of day: the date alone
    EXPECT_DOUBLE_EQ(tick.CheDateTime(), EncodeDateTime(2024, 3, 6));

    tick.SetSign("1");
    EXPECT_EQ(tick.SignSymbol(), "↑ ");
    tick.SetSign("3");
    EXPECT_EQ(tick.SignSymbol(), "");
    tick.SetSign("5");
    tick.Price.Update(TValueSignType::vsUp, int64_t{71000});
    tick.Volume = 3000000000;
    tick.ChekyeolType = TChekyeolType::ctReal;

    TChekyeols list("005930");
    auto copy = list.New();
    // Set before Assign to show that the copy keeps its own type, as it keeps its Owner, while
    // price, volume, sign and time text come over.
    copy->ChekyeolType = TChekyeolType::ctExtChekyeol;
    copy->Assign(&tick);
    EXPECT_EQ(copy->Owner, &list);
    EXPECT_EQ(copy->Price, tick.Price);
    EXPECT_EQ(copy->Volume, 3000000000);
    EXPECT_EQ(copy->Sign(), "5");
    EXPECT_EQ(copy->SignSymbol(), "▼");
    EXPECT_EQ(copy->CheTime(), "996015");
    EXPECT_EQ(copy->CheDateTime(), 0);  // its own
    EXPECT_EQ(copy->ChekyeolType, TChekyeolType::ctExtChekyeol);

    const TJson jo = TJson::parse(tick.AsJsonText());
    EXPECT_EQ(jo["price"]["valueI"], 71000);
    EXPECT_EQ(jo["price"]["signType"], "vsUp");
    EXPECT_EQ(jo["volume"], 3000000000);
    EXPECT_EQ(jo["signSymbol"], "▼");
    EXPECT_EQ(jo["chekyeolType"], "ctReal");
    // The date is written in UTC: midnight of 6 March in Korean time, nine hours ahead, is 15:00
    // on 5 March.
    EXPECT_EQ(jo["cheDateTime"], "2024-03-05T15:00:00.000Z");
}

TEST(KyoboLists, ValueUpdates) {
    TValueEx v;
    v.Update(TValueSignType::vsUp, int64_t{100});
    EXPECT_TRUE(v.IsChanged);
    EXPECT_EQ(v.ValueI, 100);
    EXPECT_EQ(v.ValueD, 100.0);
    EXPECT_EQ(v.OldValueI, 0);
    // IsChanged compares the value, not the sign: 100 stays 100 while the sign turns from up to
    // down. The old value moves along even then.
    v.Update(TValueSignType::vsDown, 100);
    EXPECT_FALSE(v.IsChanged);
    EXPECT_EQ(v.SignType, TValueSignType::vsDown);
    EXPECT_EQ(v.OldValueI, 100);
    EXPECT_EQ(v.OldValueD, 100.0);
    v.Update(TValueSignType::vsNone, -2.75);
    EXPECT_TRUE(v.IsChanged);
    EXPECT_EQ(v.ValueD, -2.75);
    EXPECT_EQ(v.ValueI, -2);  // toward zero
    EXPECT_EQ(v.OldValueI, 100);
    v.Update(TValueSignType::vsNone, -2.75);
    EXPECT_FALSE(v.IsChanged);
    // NaN has no integer counterpart, so ValueI becomes 0, and the update counts as a change.
    v.Update(TValueSignType::vsNone, std::nan(""));
    EXPECT_TRUE(v.IsChanged);
    EXPECT_EQ(v.ValueI, 0);
    // 1e300 is far beyond 64 bits. The result is held at the largest integer, as a plain C++
    // conversion out of range is undefined.
    v.Update(TValueSignType::vsNone, 1e300);
    EXPECT_EQ(v.ValueI, INT64_MAX);
}
