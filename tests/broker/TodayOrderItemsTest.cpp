/*
 * Tests the list of today's orders and the day records kept per user, account and date. A refresh
 * clears all time stamps, stamps the orders named in the broker's answer and then sweeps out those
 * left without one. Recorders on the event hub check what is announced and in which order. The day
 * records send their changes as a different event type, which the last test catches with a
 * subscriber of its own.
 */
#include <gtest/gtest.h>

#include <set>

#include "broker/TodayOrderItems.h"
#include "kit/Kit.h"
#include "kit/OpenApiEventRecorder.h"

using namespace varnok;
using Texts = std::vector<std::string>;

namespace {

// One refresh as a broker session performs it with the list.
void Refresh(TTodayOrderItems& AList, const std::vector<int32_t>& AOrderNos) {
    AList.BeginUpdate();
    // Has to come before the loop: afterwards a stamp means that the order was in this answer,
    // whatever time earlier refreshes wrote.
    AList.ClearTimeStamps();
    for (int32_t no : AOrderNos) {
        auto item = AList.Find(std::to_string(no));
        if (!item) {
            item = std::make_shared<TTodayOrderItem>();
            // The number is set before adding because Add receives no key and the list is later
            // searched by this number as text.
            item->order_no = no;
            AList.Add(item);
        } else {
            AList.Updated(item);
        }
        // New and known orders are both stamped; an order that missed this would be swept out just
        // below.
        item->TimeStamp = Now();
    }
    // Runs inside the update bracket, so deletions are announced before etEndUpdate.
    AList.ClearItemsByTimeStamp();
    AList.EndUpdate();
}

// A sorted set makes the comparison independent of the order in which the dictionary is walked.
std::set<std::string> Keys(const TTodayOrderItems& AList) {
    std::set<std::string> keys;
    for (const auto& [key, item] : AList.Dic()) keys.insert(key);
    return keys;
}

}  // namespace

TEST(TodayOrderItems, AmountsInSixtyFourBits) {
    TTodayOrderItem o;
    // 100000 * 30000 is 3000000000, above the signed 32-bit limit of 2147483647, and 200000 *
    // 50000 is beyond the unsigned one as well.
    o.contract_cnt = 100000;
    o.contract_price = 30000;
    o.non_contract_cnt = 200000;
    o.order_price = 50000;
    EXPECT_EQ(o.TotalCheAmt(), 3000000000);
    EXPECT_EQ(o.TotalMicheAmt(), 10000000000);
    EXPECT_EQ(o.OrgOrderNoText(), "");
    o.org_order_no = 77;
    EXPECT_EQ(o.OrgOrderNoText(), "77");
}

TEST(TodayOrderItems, TheSweepRemovesJustTheVanishedOrders) {
    testkit::FakeClock clock;
    testkit::OpenApiEventRecorder rec;
    rec.WatchItems<TTodayOrderItem>("TTodayOrderItem");
    TTodayOrderItems list(true);
    Refresh(list, {1, 2, 3});
    // the first refresh is announced as a whole, not order by order
    EXPECT_EQ(rec.Texts(), (Texts{"TTodayOrderItem|etBeginUpdate|", "TTodayOrderItem|etEndUpdate|"}));
    const auto two = list.Find("2");

    rec.Clear();
    // The clock has not moved, so the new stamps equal the old ones; the orders must survive all
    // the same. The item found is also still the same object, updated in place.
    Refresh(list, {1, 2, 3});
    EXPECT_EQ(Keys(list), (std::set<std::string>{"1", "2", "3"}));
    EXPECT_EQ(list.Find("2"), two);

    list.SetDisableEvent(false);
    rec.Clear();
    clock.AdvanceMs(1000);
    // With events on, updates and additions follow the order of the answer, 3, 4, 1, and the
    // deletion of 2 comes last, from the sweep.
    Refresh(list, {3, 4, 1});
    EXPECT_EQ(Keys(list), (std::set<std::string>{"1", "3", "4"}));
    EXPECT_EQ(rec.Texts(), (Texts{"TTodayOrderItem|etBeginUpdate|", "TTodayOrderItem|etUpdate|3",
                                  "TTodayOrderItem|etAdd|4", "TTodayOrderItem|etUpdate|1",
                                  "TTodayOrderItem|etDelete|2", "TTodayOrderItem|etEndUpdate|"}));
    EXPECT_EQ(list.Find("4")->TimeStamp, clock.Now());
}

TEST(TodayOrderItems, SummaryAndDayItemKeys) {
    TTodaySummaryItem s;
    s.TradeDate = EncodeDateTime(2024, 3, 5, 15, 0, 0);
    // The key is the day alone; 15:00 leaves no trace in it.
    EXPECT_EQ(s.Key(), "20240305");
    EXPECT_EQ(s.TradeSummary.PLChange, 0);

    TPLRateDayItems days(true);
    TPLRateDayItem a{"kiwoom|u1", "111", EncodeDateTime(2024, 3, 5), 1000, 10};
    TPLRateDayItem b = a;
    b.Date = EncodeDateTime(2024, 3, 6);
    // User id, account and date are joined by bars, and the user id contains a bar itself, so the
    // key cannot simply be split back into three parts.
    EXPECT_EQ(days.Key(a), "kiwoom|u1|111|2024-03-05 00:00:00");
    EXPECT_NE(days.Key(a), days.Key(b));
    EXPECT_EQ(days.KeyOf(nullptr), "");

    // its changes travel as remote-user events, not as the list events
    std::vector<std::string> got;
    // The address of got identifies the subscription. The same address must be unregistered before
    // got goes away, because the handler writes into it.
    OpenApiEvents().RegisterSubscriber<TOpenApiRemoteUserDataEvent<std::shared_ptr<TPLRateDayItem>>>(
        &got, [&](const auto& e) { got.push_back(e.EventTypeName() + (e.Data() ? e.Data()->AcctNo : "")); });
    testkit::OpenApiEventRecorder rec;
    rec.WatchItems<TPLRateDayItem>("TPLRateDayItem");
    {
        // Ends before the subscription does, so the two deletions sent when the list is destroyed
        // are still caught.
        TPLRateDayItems list(true);
        list.Add(std::make_shared<TPLRateDayItem>(a));
        // A duplicate key returns 0 and sends nothing: three calls to Add lead to just two
        // additions in the expected list.
        EXPECT_EQ(list.Add(std::make_shared<TPLRateDayItem>(a)), 0);  // same user, account and date
        list.Add(std::make_shared<TPLRateDayItem>(b));
    }
    OpenApiEvents().Unregister(&got);
    EXPECT_EQ(got, (std::vector<std::string>{"추가111", "추가111", "삭제111", "삭제111"}));
    EXPECT_EQ(rec.Count(), 0u);
}
