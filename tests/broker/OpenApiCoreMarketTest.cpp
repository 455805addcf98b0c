// The trading core's market clock, real-time registrations, hand-over of broker data and hub
// handlers, through the scripted broker and the fake clock.

#include <gtest/gtest.h>

#include "kit/FakeOpenApiCore.h"
#include "kit/Kit.h"
#include "kit/OpenApiEventRecorder.h"

namespace varnok {
namespace {

using openapi::TOrderType;

// GoogleTest builds a new fixture for each test, so no market status or registration carries over.
// Members are destroyed in reverse order: the core goes first, while the broker and the clock it
// was made with still exist. Keep the clock declared first.
class CoreMarketTest : public ::testing::Test {
  protected:
    // Ten in the morning lies between 9:00 and 15:20, so a core made without moving the clock
    // starts as msOpen.
    testkit::FakeClock clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
    std::shared_ptr<testkit::FakeBroker> broker = std::make_shared<testkit::FakeBroker>();
    TOpenApiCoreRef<testkit::FakeOpenApiCore> core;

    // A session logged in: its registrations reach its broker.
    void Make(TOpenApiType AType = TOpenApiType::oatVuzizu) {
        // The core takes its market status from the clock while it is created, so a test that
        // needs another time of day sets the clock before calling Make.
        core = testkit::NewFakeCore(broker, AType);
        core->SetLoggedIn(true);
    }
    std::vector<std::string> Registrations() const {
        std::vector<std::string> calls;
        // rfind with position 0 can match at the very start alone, which makes it a prefix test.
        // Both prefixes are kept in call order, so a test sees registrations and cancellations
        // interleaved as the broker got them.
        for (const auto& c : broker->Calls)
            if (c.rfind("InternalRegisterRealTimeItem", 0) == 0 ||
                c.rfind("InternalUnregisterRealTimeItem", 0) == 0)
                calls.push_back(c);
        return calls;
    }
};

TEST_F(CoreMarketTest, StatusAtCreationFollowsTheLocalTime) {
    struct Case {
        int H, M, S;
        TMarketStatusEx Status;
    };
    // The table checks both sides of a boundary where it can: 15:19:59 is still msOpen and
    // 15:20:00 is already msDongsiHoga, so a start time belongs to the new status. Midnight is
    // msBeforeOpen again, not the msCloseDay of the evening before.
    for (const Case c :
         {Case{8, 59, 59, TMarketStatusEx::msBeforeOpen}, Case{9, 0, 0, TMarketStatusEx::msOpen},
          Case{15, 19, 59, TMarketStatusEx::msOpen}, Case{15, 20, 0, TMarketStatusEx::msDongsiHoga},
          Case{15, 30, 0, TMarketStatusEx::msClose}, Case{15, 35, 0, TMarketStatusEx::msClose},
          Case{15, 40, 0, TMarketStatusEx::msClose1}, Case{16, 0, 0, TMarketStatusEx::msClose2},
          Case{17, 59, 59, TMarketStatusEx::msClose2}, Case{18, 0, 0, TMarketStatusEx::msCloseDay},
          Case{0, 0, 0, TMarketStatusEx::msBeforeOpen}}) {
        clock.Set(EncodeDateTime(2024, 3, 5, c.H, c.M, c.S));
        Make();
        EXPECT_EQ(core->MarketStatus(), c.Status) << c.H << ":" << c.M << ":" << c.S;
        // Make builds the new core before the assignment releases the old one. Dropping the old
        // one here keeps two cores from living at once and from following the same clock.
        core.reset();
    }
}

TEST_F(CoreMarketTest, TheDailyChangesAreScheduledAndFollowTheClock) {
    // Two seconds before the 15:20 change: one second later the status must still hold, and
    // another second and a half later it must have moved.
    clock.Set(EncodeDateTime(2024, 3, 5, 15, 19, 58));
    Make();
    const auto& schedules = core->LocalMarketStatusSchedules();
    struct Case {
        TMarketStatusEx Status;
        const char* Name;
        const char* Plan;
    };
    // The plan reads seconds, minutes, hours, so "00 20 15" is 15:20:00, the same boundary the
    // creation test uses. The name is the status's ordinal as text, the same 3 that the event and
    // the log line below carry for msDongsiHoga.
    for (const Case c : {Case{TMarketStatusEx::msOpen, "2", "00 00 09 * * * *"},
                         Case{TMarketStatusEx::msDongsiHoga, "3", "00 20 15 * * * *"},
                         Case{TMarketStatusEx::msClose, "4", "00 30 15 * * * *"},
                         Case{TMarketStatusEx::msClose1, "5", "00 40 15 * * * *"},
                         Case{TMarketStatusEx::msClose2, "6", "00 00 16 * * * *"}}) {
        const auto event = schedules.Event(c.Status);
        // An assertion that ends the test, because the next lines dereference the event.
        ASSERT_TRUE(event);
        EXPECT_EQ(event->Name(), c.Name);
        EXPECT_EQ(event->Schedule(), c.Plan);
        EXPECT_TRUE(event->Running());
    }
    EXPECT_FALSE(schedules.Event(TMarketStatusEx::msCloseDay)) << "the end of the day is not scheduled";

    testkit::OpenApiEventRecorder events;
    // The recorder is made after the core, so it holds just what the ticks below post. Its single
    // entry also proves that the first Tick, at 15:19:59, posted nothing.
    events.Watch<TMarketStatusEx>("Status", [](TMarketStatusEx s) { return std::to_string(Ord(s)); });
    testkit::LogCapture log;
    clock.AdvanceMs(1000);
    core->LocalMarketStatusSchedules().Tick();
    EXPECT_EQ(core->MarketStatus(), TMarketStatusEx::msOpen);
    // 15:19:59 plus 1.5 seconds is 15:20:00.5. The check need not hit the planned second exactly;
    // the first Tick after it makes the change.
    clock.AdvanceMs(1500);
    core->LocalMarketStatusSchedules().Tick();
    EXPECT_EQ(core->MarketStatus(), TMarketStatusEx::msDongsiHoga);
    EXPECT_EQ(events.Texts(), (std::vector<std::string>{"Status|etUpdate|3"}));
    EXPECT_TRUE(log.Has("장상태>장상태|로컬|장후 동시호가|3"));
    EXPECT_TRUE(log.Has("장상태>>>>>>장상태변경|현재상태=장후 동시호가|이전상태=장중"));
    EXPECT_TRUE(log.Has(">>>>>>장상태변경|현재상태=장후 동시호가|이전상태=장중")) << "also in the main log";

    // the schedules run on the loop as well
    clock.Set(EncodeDateTime(2024, 3, 5, 15, 30, 0, 500));
    // No Tick call here: the status can reach msClose only if the core's own timer runs the
    // schedules from the event loop.
    ASSERT_TRUE(
        testkit::ProcessEventsUntil([&] { return core->MarketStatus() == TMarketStatusEx::msClose; }, 5000));
}

TEST_F(CoreMarketTest, AChangeToTheStatusTheBrokerAlreadySetPostsNothing) {
    clock.Set(EncodeDateTime(2024, 3, 5, 8, 59, 0));
    Make();
    testkit::LogCapture log;
    // The broker opens the market a minute before the local plan does. When the plan's time comes,
    // the local change finds the status already set: it still writes its own line, but neither a
    // change line nor an event.
    core->ProcessServerMarketStatus(TMarketStatusEx::msOpen);
    EXPECT_TRUE(log.Has("장상태>장상태|서버|장중|2"));
    EXPECT_EQ(log.Count("장상태변경"), 2) << "under both tags";
    testkit::OpenApiEventRecorder events;
    events.Watch<TMarketStatusEx>("Status");
    // Without clearing, the two change lines of the broker's report would still be counted after
    // the Tick.
    log.Clear();
    clock.Set(EncodeDateTime(2024, 3, 5, 9, 0, 1));
    core->LocalMarketStatusSchedules().Tick();
    EXPECT_TRUE(log.Has("장상태>장상태|로컬|장중|2"));
    EXPECT_EQ(log.Count("장상태변경"), 0);
    EXPECT_EQ(events.Count(), 0u);
    // Posting on request does not depend on a change, so this gives the one event that the Tick
    // did not.
    core->PostEventMarketStatusEx();
    EXPECT_EQ(events.Count(), 1u);
}

TEST_F(CoreMarketTest, RegistrationsReachTheBrokerOncePerKey) {
    Make();
    core->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "005930", true);
    // The key is type and code; the last argument is not part of it. This second call therefore
    // finds the key taken and sends nothing, and the broker's line keeps the 1 of the first call.
    // Cancelling a key that was never registered is silent too.
    core->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "005930", false);
    core->UnregisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "005930");
    EXPECT_TRUE(core->IsRegisteredRealTimeItemData(TRealTimeItemDataType::rtiChekyeol, "005930"));
    EXPECT_FALSE(core->IsRegisteredRealTimeItemData(TRealTimeItemDataType::rtiHoga, "005930"));

    OpenApiEvents().PostRegRealtimeItemCode("000660", true);
    // One posted code stands for two registrations, types 0 and 1. The repeated post adds nothing,
    // and the later post with false cancels both.
    OpenApiEvents().PostRegRealtimeItemCode("000660", true);
    std::vector<std::string> walked;
    core->IterateRealtimeItemData([&](const std::string& ACode, TRealTimeItemDataType AType) {
        walked.push_back(std::to_string(Ord(AType)) + "|" + ACode);
    });
    // The walk promises no order, so the keys are sorted before they are compared.
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, (std::vector<std::string>{"0|000660", "0|005930", "1|000660"}));
    EXPECT_EQ(TOpenApiCore::RealTimeItemKey(TRealTimeItemDataType::rtiHoga, "000660"), "1|000660");

    OpenApiEvents().PostRegRealtimeItemCode("000660", false);
    EXPECT_EQ(Registrations(),
              (std::vector<std::string>{
                  "InternalRegisterRealTimeItem|0|005930|1", "InternalRegisterRealTimeItem|0|000660|1",
                  "InternalRegisterRealTimeItem|1|000660|1", "InternalUnregisterRealTimeItem|0|000660",
                  "InternalUnregisterRealTimeItem|1|000660"}));

    // a walker may cancel what it walks
    core->IterateRealtimeItemData([&](const std::string& ACode, TRealTimeItemDataType AType) {
        // After the cancellations above, the tick registration of 005930 is the one key left, and
        // the callback removes it during the walk. An implementation that iterated its live
        // container directly would step from an erased entry.
        core->UnregisterRealTimeItem(AType, ACode);
    });
    EXPECT_FALSE(core->IsRegisteredRealTimeItemData(TRealTimeItemDataType::rtiChekyeol, "005930"));

    // account-wide feeds are the broker's bookkeeping
    EXPECT_FALSE(core->IsRegisteredRealTiemData(TRealTimeDataType::rtOrder));
    core->SetRealTimeDataRegistered(TRealTimeDataType::rtOrder, true);
    EXPECT_TRUE(core->IsRegisteredRealTiemData(TRealTimeDataType::rtOrder));
    EXPECT_FALSE(core->IsRegisteredRealTiemData(TRealTimeDataType::rtNews));
}

TEST_F(CoreMarketTest, NewHoldingsAndOrdersRegisterTicksAndHoldingsGetTheirWeight) {
    Make();
    const auto holding = testkit::AddJango(*core, "005930", 10, 700000);
    testkit::AddMiche(*core, 7, "000660", TOrderType::otBuy, 150000, 1, 1);
    // The second order is for the same stock as the first, on the other side. Registration goes by
    // stock, so the broker hears of 000660 once.
    testkit::AddMiche(*core, 8, "000660", TOrderType::otSell, 160000, 1, 1);
    EXPECT_EQ(Registrations(), (std::vector<std::string>{"InternalRegisterRealTimeItem|0|005930|1",
                                                         "InternalRegisterRealTimeItem|0|000660|1"}));

    holding->EvalAmt = 800000;
    holding->WTRate = 12.5;
    // The total assets are still zero, so there is nothing to divide by and the weight set by hand
    // must survive. With 3,200,000 in assets the next update gives 800,000 / 3,200,000 = 25
    // percent.
    core->JangoItems(core->Accounts().DefaultAcctNo()).Updated(holding);
    EXPECT_DOUBLE_EQ(holding->WTRate, 12.5) << "no weight without assets";
    core->JangoItems(core->Accounts().DefaultAcctNo()).Summary.TotalAssetAmt = 3200000;
    core->JangoItems(core->Accounts().DefaultAcctNo()).Updated(holding);
    EXPECT_DOUBLE_EQ(holding->WTRate, 25.0);
}

TEST_F(CoreMarketTest, SimpleEventsAndConnectionReports) {
    Make(TOpenApiType::oatVuzizu);
    testkit::LogCapture log;
    struct Step {
        int Id;
        bool Value;
        bool Connected, Hang;
    };
    // The steps build on each other and cannot be reordered: the connection and hang flags are
    // kept between events. Event 84 drops the connection but leaves the hang flag standing until
    // 86 arrives with false.
    for (const Step s : {Step{82, false, true, false}, Step{86, true, true, true}, Step{92, true, true, true},
                         Step{84, true, false, true}, Step{86, false, false, false}}) {
        OpenApiEvents().PostSimpleDataEvent(nullptr, s.Id, s.Value, 0);
        EXPECT_EQ(core->IsHTSConnected(), s.Connected) << s.Id;
        EXPECT_EQ(core->IsHTSTRHang(), s.Hang) << s.Id;
    }
    OpenApiEvents().Post(nullptr, TConnOpenApiStatus::oasConnected);
    EXPECT_EQ(core->ConnStatus(), TConnOpenApiStatus::oasConnected);
    EXPECT_TRUE(core->IsHTSConnected());
    EXPECT_TRUE(log.Has("연결상태>TFakeOpenApiCore|연결상태|OpenApi|연결"));
    OpenApiEvents().Post(nullptr, TConnOpenApiStatus::oasDisconnected);
    EXPECT_FALSE(core->IsHTSConnected());

    OpenApiLibData().PostDepositInfoEvent(TDepositInfo::Create(1234567, 7654321));
    EXPECT_TRUE(log.Has("주문>주문가능|주문현금=1,234,567|최대주문가능=7,654,321"));
}

TEST_F(CoreMarketTest, BrokerDataIsStampedAndHandedOn) {
    // At 15:45 the core starts as msClose1, the status the first tick must be stamped with.
    clock.Set(EncodeDateTime(2024, 3, 5, 15, 45, 0));
    Make();
    testkit::AddTradeItem(*core, "005930", "삼성전자", 70000);
    testkit::OpenApiEventRecorder events;
    std::vector<TCheItem> ticks;
    std::vector<std::shared_ptr<THogaLines>> books;
    std::vector<TRTOrderData> notices;
    events.Watch<TCheItem>("Tick", [&](const TCheItem& t) {
        // The recorder keeps just a text, so the callbacks store the payloads themselves for the
        // field checks below.
        ticks.push_back(t);
        return t.ItemCode;
    });
    events.Watch<std::shared_ptr<THogaLines>>("Hoga", [&](const std::shared_ptr<THogaLines>& h) {
        books.push_back(h);
        return h ? h->ItemCode() : "";
    });
    events.Watch<TRTOrderData>("Order", [&](const TRTOrderData& o) {
        notices.push_back(o);
        return std::to_string(o.OrderNo);
    });

    TCheItem tick;
    tick.ItemCode = "005930";
    tick.CurrPrice = 71000;
    tick.DayClosePrice = 70000;
    core->ProcessCheItem(tick);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].MarketStatus, Ord(TMarketStatusEx::msClose1));
    EXPECT_EQ(ticks[0].DayClosePrice, 71000) << "closing-price trading still moves the day's close";
    EXPECT_EQ(core->TradeItems()->GetCurrPrice("005930"), 71000) << "the stock master applied the tick";
    // The same tick is sent again under msClose2 and keeps its 70000. That also shows the first
    // call stamped a copy: had it changed the caller's tick, 71000 would come back here.
    core->SetMarketStatus(TMarketStatusEx::msClose2);
    core->ProcessCheItem(tick);
    EXPECT_EQ(ticks[1].DayClosePrice, 70000) << "single-price trading leaves it";

    // The stock's closing tick is where the book gets its ClosePrice from, so it has to be in
    // place before the book is processed.
    core->TradeItems()->Find("005930")->CloseCheItem = TCloseCheItem::Create("005930", 70500, 500, 0.71);
    const auto book = HogaMan().HogaLines("005930");
    core->ProcessHogaLines(book);
    core->ProcessHogaLines(nullptr);
    ASSERT_EQ(books.size(), 1u) << "nothing happens without a book";
    EXPECT_EQ(book->Data.MarketStatus, Ord(TMarketStatusEx::msClose2));
    EXPECT_EQ(book->Data.ClosePrice, 70500);
    EXPECT_EQ(events.Entries().back().EventType, TOpenApiEventType::etUpdate);

    for (const TRTOrderStatus status :
         {TRTOrderStatus::rosRequest, TRTOrderStatus::rosConfirm, TRTOrderStatus::rosChekeyol}) {
        TRTOrderData notice;
        // The number encodes the status, so the one that comes through names itself: 10 + 2 = 12
        // is rosChekeyol.
        notice.OrderNo = 10 + Ord(status);
        notice.OrderStatus = status;
        core->ProcessRTOrderData(notice);
    }
    ASSERT_EQ(notices.size(), 1u) << "only executions are handed on";
    EXPECT_EQ(notices[0].OrderNo, 12);
}

}  // namespace
}  // namespace varnok
