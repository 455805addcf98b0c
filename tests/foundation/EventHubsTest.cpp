/*
 * Checks how the event hubs deliver typed events: a receiver's address plus an event class
 * identifies a subscription, and a post runs the handlers registered for that class. The handlers
 * write into locals of the test, which are then compared with the expected calls, order, threads
 * and payloads. Most deliveries finish inside the post call, so results can be checked on the next
 * line. Main-thread subscribers served from another thread are the exception, because their calls
 * wait until the main thread processes events.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <thread>

#include "foundation/Events.h"
#include "foundation/MyDebug.h"
#include "foundation/OpenApiEvents.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

// Stand-ins of two broker payloads that differ only in name.
struct TJangoItem {
    std::string Code;
};
struct TJangoItems {
    int Count = 0;
};

// Tests pass only the address of a receiver to the hub, as the identity that registration, lookup
// and removal work on. The handlers are separate lambdas that write to test locals.
struct Receiver {
    std::vector<const void*> Seen;
};
// A second type is needed so that the failure test can tell from the error text which of several
// subscribers threw.
struct OtherReceiver {};

}  // namespace

TEST(EventHubs, EachEventGoesToSubscribersOfExactlyItsClass) {
    TOpenApiEvents hub;
    Receiver item, items, clientSide;
    std::vector<std::string> got;
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItem>>(
        &item, [&](const TOpenApiEvent<TJangoItem>& e) { got.push_back("item " + e.Data().Code); });
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItems>>(&items, [&](const TOpenApiEvent<TJangoItems>& e) {
        got.push_back("items " + std::to_string(e.Data().Count));
    });
    hub.RegisterSubscriber<TOpenApiEvent<TSimpleJOEvent>>(
        &clientSide, [&](const TOpenApiEvent<TSimpleJOEvent>&) { got.push_back("jo"); });
    // the client-side hub's event of the same payload is another class, on another hub
    EventBusEx().PostSimpleJOEvent(nullptr, 1, nullptr);
    hub.Post(nullptr, TJangoItem{"005930"});
    hub.Post(nullptr, TOpenApiEventType::etAdd, TJangoItems{3});
    hub.Post(nullptr, 42);  // nobody listens: no effect
    // Comparing the whole vector also proves what did not arrive: "jo" would appear here if the
    // post on the other hub had leaked into this one.
    EXPECT_EQ(got, (std::vector<std::string>{"item 005930", "items 3"}));
}

TEST(EventHubs, OneEventObjectForAllSubscribersInRegistrationOrder) {
    TEventBusExHub hub;
    Receiver a, b, c;
    std::vector<std::pair<char, const void*>> got;
    const int sender = 0;
    // Registering b, a, c makes registration order differ from alphabetical order, so the later
    // "bac" check cannot pass through sorting by name.
    for (auto [r, n] : {std::pair{&b, 'b'}, std::pair{&a, 'a'}, std::pair{&c, 'c'}}) {
        const char name = n;  // clang 14 cannot capture a structured binding
        // The name is captured by value because it dies with each loop pass, while the handlers
        // run after the loop.
        hub.RegisterSubscriber<TEventBusEx<TSimpleEventData>>(
            r, [&got, name](const TEventBusEx<TSimpleEventData>& e) {
                // The event's address is kept only to be compared later. It is not dereferenced
                // after the delivery.
                got.emplace_back(name, &e);
                EXPECT_EQ(e.Data().EventID, 9);
                EXPECT_TRUE(e.Data().Value);
                EXPECT_EQ(e.EventType(), TEventBusType::etNone);
                EXPECT_EQ(e.EventTypeName(), "");
            });
    }
    hub.PostSimpleDataEvent(&sender, 9, true);
    // A fatal check, since the lines below index three entries.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(std::string({got[0].first, got[1].first, got[2].first}), "bac");
    EXPECT_EQ(got[0].second, got[1].second);
    EXPECT_EQ(got[1].second, got[2].second);

    // a JSON object travels by reference, shared with the poster
    auto jo = std::make_shared<TJson>(TJson{{"k", 1}});
    const TJson* seen = nullptr;
    Receiver d;
    hub.RegisterSubscriber<TEventBusEx<TSimpleJOEvent>>(
        &d, [&](const TEventBusEx<TSimpleJOEvent>& e) { seen = e.Data().JO.get(); });
    hub.PostSimpleJOEvent(&sender, 2, jo);
    EXPECT_EQ(seen, jo.get());
}

TEST(EventHubs, FailingSubscriberEndsTheDeliveryAndTheErrorReachesThePoster) {
    TOpenApiEvents hub;
    Receiver first, third;
    OtherReceiver second;
    std::vector<std::string> got;
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItem>>(
        &first, [&](const TOpenApiEvent<TJangoItem>&) { got.push_back("1"); });
    // Sits between two healthy subscribers, so one run shows both that earlier deliveries stand
    // and that later ones are dropped.
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItem>>(&second, [&](const TOpenApiEvent<TJangoItem>&) {
        got.push_back("2");
        throw std::runtime_error("잔고 없음");
    });
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItem>>(
        &third, [&](const TOpenApiEvent<TJangoItem>&) { got.push_back("3"); });
    try {
        hub.Post(nullptr, TJangoItem{"000660"});
        // Reached only if nothing was thrown. It records the failure without leaving the test, so
        // the delivery order below is still checked.
        ADD_FAILURE() << "the failure did not reach the poster";
    } catch (const EEventBusError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("OtherReceiver"), std::string::npos) << text;
        // The event class is matched in two pieces, which leaves room for whatever qualification
        // the payload name carries between them. The closing bracket in "TJangoItem>" keeps
        // TJangoItems from matching.
        EXPECT_NE(text.find("varnok::TOpenApiEvent<"), std::string::npos) << text;
        EXPECT_NE(text.find("TJangoItem>"), std::string::npos) << text;
        EXPECT_NE(text.find("잔고 없음"), std::string::npos) << text;
    }
    EXPECT_EQ(got, (std::vector<std::string>{"1", "2"}));
}

TEST(EventHubs, RegistrationRules) {
    TOpenApiEvents hub;
    Receiver r;
    int calls = 0;
    EXPECT_FALSE(hub.IsRegistered(&r));
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItem>>(&r, [&](const TOpenApiEvent<TJangoItem>&) { ++calls; });
    // One receiver may hold subscriptions to several event classes. Only a second one for the same
    // class is refused, as the next registration shows.
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItems>>(&r,
                                                       [&](const TOpenApiEvent<TJangoItems>&) { ++calls; });
    EXPECT_TRUE(hub.IsRegistered(&r));
    // The refused handler adds 100 so that it would show if it had been stored anyway: the post
    // below must give 1, not 100 or 101.
    EXPECT_THROW(hub.RegisterSubscriber<TOpenApiEvent<TJangoItem>>(
                     &r, [&](const TOpenApiEvent<TJangoItem>&) { calls += 100; }),
                 EEventBusError);
    hub.Post(nullptr, TJangoItem{});
    EXPECT_EQ(calls, 1);
    // One call removes the receiver from both event classes. If either subscription survived, the
    // two posts below would raise the count above 1.
    hub.Unregister(&r);
    EXPECT_FALSE(hub.IsRegistered(&r));
    hub.Post(nullptr, TJangoItem{});
    hub.Post(nullptr, TJangoItems{});
    EXPECT_EQ(calls, 1);

    // a subscriber that unregisters another during a delivery: the other is skipped
    Receiver a, b;
    std::vector<char> got;
    // Must be registered before b, because the case depends on a running first and removing b
    // while the same post is still under way.
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItem>>(&a, [&](const TOpenApiEvent<TJangoItem>&) {
        got.push_back('a');
        hub.Unregister(&b);
    });
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItem>>(
        &b, [&](const TOpenApiEvent<TJangoItem>&) { got.push_back('b'); });
    hub.Post(nullptr, TJangoItem{});
    EXPECT_EQ(got, std::vector<char>{'a'});
}

TEST(EventHubs, EachSubscriberChoosesItsDeliveryThread) {
    TOpenApiEvents hub;
    Receiver posting, main, gone, failing;
    // The test body has to run on the Qt main thread, as this pointer is what the main-thread
    // deliveries are compared with.
    QThread* const mainThread = QThread::currentThread();
    QThread* postingRanOn = nullptr;
    QThread* mainRanOn = nullptr;
    const void* mainEvent = nullptr;
    const void* postingEvent = nullptr;
    bool goneCalled = false;
    // No thread mode is given, so the handler runs on whichever thread posts, here the worker.
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItem>>(&posting, [&](const TOpenApiEvent<TJangoItem>& e) {
        postingRanOn = QThread::currentThread();
        postingEvent = &e;
    });
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItem>>(
        &main,
        [&](const TOpenApiEvent<TJangoItem>& e) {
            mainRanOn = QThread::currentThread();
            mainEvent = &e;
            EXPECT_EQ(e.Data().Code, "035720");
        },
        TThreadMode::Main);
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItem>>(
        &gone, [&](const TOpenApiEvent<TJangoItem>&) { goneCalled = true; }, TThreadMode::Main);
    hub.RegisterSubscriber<TOpenApiEvent<TJangoItem>>(
        &failing, [&](const TOpenApiEvent<TJangoItem>&) { throw std::runtime_error("queued failure"); },
        TThreadMode::Main);

    std::thread worker([&] { hub.Post(nullptr, TJangoItem{"035720"}); });
    // Joining before the locals are read orders the worker's writes ahead of the checks, so plain
    // variables suffice. The main thread has processed no events yet, hence the null mainRanOn
    // below.
    worker.join();
    EXPECT_NE(postingRanOn, nullptr);
    EXPECT_NE(postingRanOn, mainThread);
    EXPECT_EQ(mainRanOn, nullptr) << "queued, not yet delivered";
    // Removed after its call was queued but before it ran. The pending call must then be dropped,
    // which goneCalled checks further down.
    hub.Unregister(&gone);

    std::vector<std::string> logged;
    // A queued handler runs after Post has returned, so its exception cannot reach the poster. It
    // is expected in the log instead, with "Exception" as the message type.
    MyDebug().OnLog = [&](const void*, int, const std::string& m, const std::string& t) {
        if (t == "Exception") logged.push_back(m);
    };
    // Processing events on this thread is what lets the queued calls run. The condition waits for
    // both the successful handler and the logged failure, as both are checked below.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return mainRanOn != nullptr && !logged.empty(); }));
    // The log handler refers to the local vector, so it is detached before that vector goes out of
    // scope.
    MyDebug().OnLog = nullptr;
    EXPECT_EQ(mainRanOn, mainThread);
    // Equal addresses mean that the event outlives the Post call and the worker thread that made
    // it, rather than being copied for the main thread.
    EXPECT_EQ(mainEvent, postingEvent) << "the queued delivery gets the same event object";
    EXPECT_FALSE(goneCalled);
    EXPECT_NE(logged.front().find("queued failure"), std::string::npos);

    // posted on the main thread, a main-thread subscriber is served at once
    mainRanOn = nullptr;
    // Taken out first because the next post delivers on the calling thread, where this handler's
    // exception would no longer be confined to a queued call.
    hub.Unregister(&failing);
    hub.Post(nullptr, TJangoItem{"035720"});
    // No events are processed between the post and this check, so a queued delivery would still
    // leave the pointer null.
    EXPECT_EQ(mainRanOn, mainThread);
}

TEST(EventHubs, NamedPostsOfTheBrokerHub) {
    TOpenApiEvents hub;
    Receiver r;
    std::vector<TValueChangedEvent> changes;
    std::vector<TMySettingsEvent> settings;
    // Holds copies of the payload, so that it can be examined after the event is gone, next to the
    // sender's address.
    std::vector<std::pair<const void*, TLocalEvent<TCoreApiRegRealtimeItemCode>>> regs;
    std::vector<std::string> typeNames;
    hub.RegisterSubscriber<TOpenApiEvent<TValueChangedEvent>>(
        &r, [&](const TOpenApiEvent<TValueChangedEvent>& e) { changes.push_back(e.Data()); });
    hub.RegisterSubscriber<TOpenApiEvent<TMySettingsEvent>>(
        &r, [&](const TOpenApiEvent<TMySettingsEvent>& e) { settings.push_back(e.Data()); });
    hub.RegisterSubscriber<TOpenApiEvent<TLocalEvent<TCoreApiRegRealtimeItemCode>>>(
        &r, [&](const TOpenApiEvent<TLocalEvent<TCoreApiRegRealtimeItemCode>>& e) {
            regs.emplace_back(e.Sender(), e.Data());
            typeNames.push_back(e.EventTypeName());
        });
    hub.RegisterSubscriber<TOpenApiEvent<openapi::TSimpleEventData>>(
        &r,
        [&](const TOpenApiEvent<openapi::TSimpleEventData>& e) { typeNames.push_back(e.EventTypeName()); });

    hub.PostValueChangedUserMaxTradeAmt("u1", 1000);
    hub.PostValueChangedUserMaxTradeAmtLimit("u1", 2000);
    hub.PostValueChangedUserSellOffset("u1", -3);
    hub.PostValueChangedUserBuyOffset("u1", 4);
    hub.PostValueChangedUserMaxPerStockAmt("u1", 5000);
    hub.PostValueChangedUserUnpaidAmtEnabled("u1", true);
    hub.PostValueChangedUserBuyMultipleRatio("u1", 1.5);
    hub.PostValueChanged("u2", 7, 8, 9, "t1", "t2");
    struct Expected {
        int SubCmd;
        int64_t WParam;
        std::string Text1;
    };
    // One row per post above, in the same order. Integer amounts arrive in WParam and true arrives
    // as 1, but the ratio 1.5 travels as the text "1.5" with WParam 0. The last row is the general
    // post, whose 7, 8, 9 become SubCmd, WParam and LParam.
    const Expected expected[] = {{10, 1000, ""}, {12, 2000, ""}, {14, -3, ""},   {16, 4, ""},
                                 {18, 5000, ""}, {20, 1, ""},    {22, 0, "1.5"}, {7, 8, "t1"}};
    ASSERT_EQ(changes.size(), std::size(expected));
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].SubCmd, expected[i].SubCmd);
        EXPECT_EQ(changes[i].WParam, expected[i].WParam);
        EXPECT_EQ(changes[i].ParamText1, expected[i].Text1);
        // Only the general post at index 7 sets LParam and targets "u2". The named posts leave
        // LParam at 0.
        EXPECT_EQ(changes[i].LParam, i == 7 ? 9 : 0);
        EXPECT_EQ(changes[i].TargetUserId, i == 7 ? "u2" : "u1");
    }

    hub.PostMySettings(7, true);
    // A string literal converts to bool more readily than to std::string in overload resolution,
    // so this call guards against the text ending up as ValueB = true.
    hub.PostMySettings(8, "text");
    hub.PostMySettings(9, 12);
    hub.PostMySettings(10, 0.25);
    ASSERT_EQ(settings.size(), 4u);
    EXPECT_TRUE(settings[0].Key == 7 && settings[0].ValueB && settings[0].ValueS.empty() &&
                settings[0].ValueI == 0 && settings[0].ValueF == 0);
    EXPECT_TRUE(settings[1].Key == 8 && settings[1].ValueS == "text" && !settings[1].ValueB);
    EXPECT_TRUE(settings[2].Key == 9 && settings[2].ValueI == 12 && !settings[2].ValueB);
    EXPECT_TRUE(settings[3].Key == 10 && settings[3].ValueF == 0.25 && settings[3].ValueI == 0);

    hub.PostRegRealtimeItemCode("005930", true);
    ASSERT_EQ(regs.size(), 1u);
    // The caller passes no sender here, and the hub names itself as the sender.
    EXPECT_EQ(regs[0].first, &hub);
    EXPECT_EQ(regs[0].second.Data.ItemCode, "005930");
    EXPECT_TRUE(regs[0].second.Data.IsRegister);
    EXPECT_EQ(regs[0].second.EventType, TOpenApiEventType::etNone);

    hub.Post(nullptr, TOpenApiEventType::etLocalEvent, openapi::TSimpleEventData{1, true, 2});
    hub.Post(nullptr, TOpenApiEventType::etAdd, openapi::TSimpleEventData{});
    // The two handlers share this list. The empty first entry comes from the
    // PostRegRealtimeItemCode event, and the other two are the display names of etLocalEvent and
    // etAdd.
    EXPECT_EQ(typeNames, (std::vector<std::string>{"", "로컬이벤트", "추가"}));
}
