// The feeds a grid follows its list with: the changed element handed on typed, removals told apart once,
// the other lists' news left out, a failing reaction kept from the list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datastore/StockItem.h"
#include "foundation/CustomItems.h"
#include "foundation/MessageManager.h"
#include "foundation/OpenApiEvents.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/ListFeed.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

struct TRecordA {
    std::string Code;
    int Value = 0;
    const std::string& Key() const { return Code; }
};
struct TRecordB {
    std::string Code;
    const std::string& Key() const { return Code; }
};

// A list with message classes of its own.
using TItemA = std::shared_ptr<TCustomItem<TRecordA>>;
struct TMsgAChange : TMessageBase {
    TItemChangeType ChangeType = icAdd;
    TItemA Item;
};
struct TMsgALoaded : TMessageBase {};
struct TMsgABegin : TMessageBase {};
struct TMsgAEnd : TMessageBase {};

TItemA MakeItem(const std::string& ACode, int AValue) {
    auto item = std::make_shared<TCustomItem<TRecordA>>();
    item->SetData(TRecordA{ACode, AValue});
    return item;
}

// What the reactions saw, in order.
struct TSeen {
    std::vector<std::string> Events;
    template <class TItemPtr>
    TFeedReactions<TItemPtr> Reactions(const std::string& AFailOn = {}) {
        TFeedReactions<TItemPtr> r;
        r.Loaded = [this] { Events.push_back("loaded"); };
        r.Changed = [this, AFailOn](const TItemPtr& AItem) {
            if (AItem->Data().Code == AFailOn) throw std::runtime_error("reaction failed");
            Events.push_back("changed " + AItem->Data().Code);
        };
        r.Removed = [this](const TItemPtr& AItem) { Events.push_back("removed " + AItem->Data().Code); };
        r.BeginUpdate = [this] { Events.push_back("begin"); };
        r.EndUpdate = [this] { Events.push_back("end"); };
        return r;
    }
};

TEST(ListFeedTest, ANumberedListHandsOnItsElementTypedAndItsRemovalsApart) {
    TMessageManager hub;
    TCustomItems<TRecordA> store(7, "test");
    TCustomItems<TRecordB> otherStore(7, "other");
    TSeen seen;
    TListFeed feed;
    std::vector<TItemA> received;
    auto reactions = seen.Reactions<TItemA>("bad");
    const auto changed = reactions.Changed;
    reactions.Changed = [&](const TItemA& AItem) {
        received.push_back(AItem);
        changed(AItem);
    };
    feed.FollowDataId<TRecordA>(7, "TTestGrid", reactions, hub);

    const auto send = [&](int ADataId, TItemChangeType AType, const TItemA& AItem) {
        TMsgCustomItemChange msg;
        msg.DataId = ADataId;
        msg.ItemId = AItem->Data().Code;
        msg.ChangeType = AType;
        msg.SetItem(store, AItem);
        hub.SendMessage(&store, msg, ADataId);
    };
    const TItemA a = MakeItem("000660", 1);
    SendListSignal(&store, TMsgCustomItemsBeginUpdate(7), hub);
    send(7, icAdd, a);
    send(7, icUpdate, a);
    send(8, icUpdate, MakeItem("005930", 2));  // another list's change
    SendListSignal(&store, TMsgCustomItemsEndUpdate(8), hub);
    send(7, icRemove, a);
    SendListSignal(&store, TMsgCustomItemsEndUpdate(7), hub);
    SendListSignal(&store, TMsgCustomItemsLoaded(7), hub);
    // An element of another record type under the same id is dropped, not misread.
    {
        TMsgCustomItemChange msg;
        msg.DataId = 7;
        msg.ChangeType = icUpdate;
        auto b = std::make_shared<TCustomItem<TRecordB>>();
        msg.SetItem(otherStore, b);
        hub.SendMessage(&otherStore, msg, 7);
    }
    // A reaction that fails is logged; the list and the next change go on.
    EXPECT_NO_THROW(send(7, icUpdate, MakeItem("bad", 3)));
    send(7, icUpdate, MakeItem("035720", 4));

    EXPECT_EQ(seen.Events, (std::vector<std::string>{"begin", "changed 000660", "changed 000660",
                                                     "removed 000660", "end", "loaded", "changed 035720"}));
    ASSERT_GE(received.size(), 1u);
    EXPECT_EQ(received.front(), a) << "the element itself, shared, not a copy read back from JSON";

    feed.Stop();
    send(7, icUpdate, a);
    EXPECT_EQ(seen.Events.size(), 7u) << "nothing after Stop";
}

TEST(ListFeedTest, AListWithItsOwnMessagesAndAnEmptyReaction) {
    TMessageManager hub;
    TSeen seen;
    TListFeed feed;
    auto reactions = seen.Reactions<TItemA>();
    reactions.Removed = nullptr;  // a grid that keeps removed rows
    feed.FollowList<TMsgALoaded, TMsgAChange, TMsgABegin, TMsgAEnd>("TOwnGrid", reactions, hub);
    TMsgAChange change;
    change.Item = MakeItem("000660", 1);
    hub.SendMessage(nullptr, TMsgABegin());
    hub.SendMessage(nullptr, change);
    change.ChangeType = icRemove;
    hub.SendMessage(nullptr, change);
    change.Item = nullptr;
    change.ChangeType = icUpdate;
    hub.SendMessage(nullptr, change);  // no element: dropped
    hub.SendMessage(nullptr, TMsgAEnd());
    hub.SendMessage(nullptr, TMsgALoaded());
    EXPECT_EQ(seen.Events, (std::vector<std::string>{"begin", "changed 000660", "end", "loaded"}));
}

// What reactions by key saw, in order.
TFeedReactions<std::string> KeyReactions(std::vector<std::string>& AEvents) {
    TFeedReactions<std::string> keys;
    keys.Loaded = [&AEvents] { AEvents.push_back("loaded"); };
    keys.Changed = [&AEvents](const std::string& AKey) { AEvents.push_back("changed " + AKey); };
    keys.Removed = [&AEvents](const std::string& AKey) { AEvents.push_back("removed " + AKey); };
    keys.BeginUpdate = [&AEvents] { AEvents.push_back("begin"); };
    keys.EndUpdate = [&AEvents] { AEvents.push_back("end"); };
    return keys;
}

// A change of a numbered list, announced as its store does: the key, with or without the element.
void SendKeyChange(TMessageManager& AHub, TCustomItems<TRecordA>& AStore, int ADataId, TItemChangeType AType,
                   const std::string& AKey, bool AWithItem) {
    TMsgCustomItemChange msg;
    msg.DataId = ADataId;
    msg.ItemId = AKey;
    msg.ChangeType = AType;
    if (AWithItem) msg.SetItem(AStore, MakeItem(AKey, 1));
    AHub.SendMessage(&AStore, msg, ADataId);
}

// A grid that needs only the key: the change's ItemId, its removal told apart, other lists and keyless
// changes left out, with or without an element in the message. The stock master's changes come as the
// stock itself, its removal apart; a change without a stock is dropped.
// A grid that follows by key, with what its reactions saw in order.
struct KeyFeedTest : ::testing::Test {
    TMessageManager hub;
    TCustomItems<TRecordA> store{7, "test"};
    std::vector<std::string> events;
    const TFeedReactions<std::string> keys = KeyReactions(events);
    TListFeed feed;
};

TEST_F(KeyFeedTest, ANumberedListByKeyAndTheStockMaster) {
    feed.FollowDataIdKeys(7, "TKeyGrid", keys, hub);
    const auto send = [&](int ADataId, TItemChangeType AType, const std::string& AKey, bool AWithItem) {
        SendKeyChange(hub, store, ADataId, AType, AKey, AWithItem);
    };
    SendListSignal(&store, TMsgCustomItemsBeginUpdate(7), hub);
    send(7, icAdd, "000660", true);
    send(7, icUpdate, "005930", false);  // a key alone is enough here
    send(8, icUpdate, "035720", true);   // another list's change
    send(7, icUpdate, "", false);        // no key: dropped
    send(7, icRemove, "000660", true);
    SendListSignal(&store, TMsgCustomItemsEndUpdate(7), hub);
    SendListSignal(&store, TMsgCustomItemsLoaded(8), hub);
    SendListSignal(&store, TMsgCustomItemsLoaded(7), hub);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "changed 000660", "changed 005930", "removed 000660",
                                                "end", "loaded"}));

    std::vector<std::string> stocks;
    TFeedReactions<std::shared_ptr<TStockItem>> stockReactions;
    stockReactions.Changed = [&](const std::shared_ptr<TStockItem>& AStock) {
        stocks.push_back("changed " + AStock->StockCode());
    };
    stockReactions.Removed = [&](const std::shared_ptr<TStockItem>& AStock) {
        stocks.push_back("removed " + AStock->StockCode());
    };
    TListFeed stockFeed;
    stockFeed.FollowStocks("TKeyGrid", stockReactions, hub);
    const auto stock = std::make_shared<TStockItem>("000660", nullptr);
    hub.SendMessage(nullptr, TMsgStockItemChange(icAdd, stock));
    hub.SendMessage(nullptr, TMsgStockItemChange(icUpdate, nullptr));  // no stock: dropped
    hub.SendMessage(nullptr, TMsgStockItemChange(icRemove, stock));
    EXPECT_EQ(stocks, (std::vector<std::string>{"changed 000660", "removed 000660"}));

    feed.Stop();
    stockFeed.Stop();
    send(7, icUpdate, "000660", true);
    hub.SendMessage(nullptr, TMsgStockItemChange(icRemove, stock));
    EXPECT_EQ(events.size(), 6u) << "nothing after Stop";
    EXPECT_EQ(stocks.size(), 2u) << "nothing after Stop";
}

// A grid that shows several numbered lists as one: a change, a load and the update bracket of any of them
// reach it, those of a list it does not show do not.
TEST_F(KeyFeedTest, SeveralNumberedListsByKey) {
    feed.FollowDataIdKeys(std::vector<int>{7, 9}, "TKeysGrid", keys, hub);
    const auto send = [&](int ADataId, TItemChangeType AType, const std::string& AKey) {
        SendKeyChange(hub, store, ADataId, AType, AKey, false);
    };
    SendListSignal(&store, TMsgCustomItemsBeginUpdate(9), hub);
    SendListSignal(&store, TMsgCustomItemsBeginUpdate(8), hub);
    send(7, icAdd, "000660");
    send(8, icAdd, "035720");
    send(9, icRemove, "005930");
    SendListSignal(&store, TMsgCustomItemsEndUpdate(7), hub);
    SendListSignal(&store, TMsgCustomItemsLoaded(8), hub);
    SendListSignal(&store, TMsgCustomItemsLoaded(9), hub);
    EXPECT_EQ(events,
              (std::vector<std::string>{"begin", "changed 000660", "removed 005930", "end", "loaded"}));
}

// With several list windows open, an element change, a load and an update bracket reach the feeds of
// their own list only, not every feed to be dropped there; the day's reset reaches every grid that
// follows a list.
TEST_F(KeyFeedTest, AListsAnnouncementsReachOnlyItsOwnFeedsAndTheResetReachesEvery) {
    std::vector<std::unique_ptr<TListFeed>> windows;
    std::vector<std::string> cleared;
    for (int id : {7, 8, 9}) {
        TFeedReactions<std::string> reactions = keys;
        reactions.Cleared = [&cleared, id] { cleared.push_back(std::to_string(id)); };
        windows.push_back(std::make_unique<TListFeed>());
        windows.back()->FollowDataIdKeys(id, "TWindow" + std::to_string(id), reactions, hub);
    }
    for (int id : {7, 8, 9}) {
        EXPECT_EQ(hub.ReceiverCount<TMsgCustomItemChange>(id), 1u) << id;
        EXPECT_EQ(hub.ReceiverCount<TMsgCustomItemsLoaded>(id), 1u) << id;
        EXPECT_EQ(hub.ReceiverCount<TMsgCustomItemsBeginUpdate>(id), 1u) << id;
        EXPECT_EQ(hub.ReceiverCount<TMsgCustomItemsEndUpdate>(id), 1u) << id;
    }
    EXPECT_EQ(hub.ReceiverCount<TMsgCustomItemChange>(10), 0u) << "a list no window shows reaches no feed";
    SendKeyChange(hub, store, 8, icUpdate, "000660", false);
    EXPECT_EQ(events, std::vector<std::string>{"changed 000660"});
    hub.SendMessage(nullptr, TMsgClearData());
    EXPECT_EQ(cleared, (std::vector<std::string>{"7", "8", "9"}));
    windows.clear();
    EXPECT_EQ(hub.ReceiverCount<TMsgCustomItemChange>(8), 0u) << "the subscriptions end with the feed";
    hub.SendMessage(nullptr, TMsgClearData());
    EXPECT_EQ(cleared.size(), 3u);
}

// The broker hub's twin, fed fake broker-hub events as a keyed list of the broker layer posts them.
struct TBrokerRecord {
    std::string Code;
    const std::string& Key() const { return Code; }
};
using TBrokerItem = std::shared_ptr<TBrokerRecord>;

TEST(BrokerListFeedTest, FollowsOneListOfTheBrokerHub) {
    TOpenApiEvents hub;
    int listA = 0, listB = 0;
    std::vector<std::string> events;
    TFeedReactions<TBrokerItem> reactions;
    reactions.Changed = [&](const TBrokerItem& AItem) { events.push_back("changed " + AItem->Code); };
    reactions.Removed = [&](const TBrokerItem& AItem) { events.push_back("removed " + AItem->Code); };
    reactions.BeginUpdate = [&] { events.push_back("begin"); };
    reactions.EndUpdate = [&] { events.push_back("end"); };
    TBrokerListFeed<TBrokerRecord> feed;
    feed.Follow(&listA, "TTradeGrid", reactions, hub);
    ASSERT_TRUE(feed.Following());

    const auto item = std::make_shared<TBrokerRecord>(TBrokerRecord{"005930"});
    hub.Post(&listA, TOpenApiEventType::etBeginUpdate, TBrokerItem());
    hub.Post(&listA, TOpenApiEventType::etAdd, item);
    hub.Post(&listB, TOpenApiEventType::etAdd, std::make_shared<TBrokerRecord>(TBrokerRecord{"other"}));
    hub.Post(&listA, TOpenApiEventType::etUpdate, item);
    hub.Post(&listA, TOpenApiEventType::etUpdate, TBrokerItem());  // no element: dropped
    hub.Post(&listA, TOpenApiEventType::etDelete, item);
    hub.Post(&listA, TOpenApiEventType::etEndUpdate, TBrokerItem());
    hub.Post(&listA, TOpenApiEventType::etExecute, item);  // not a list change
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "changed 005930", "changed 005930", "removed 005930",
                                                "end"}));

    // A failing reaction stays in the feed: the poster goes on.
    reactions.Changed = [](const TBrokerItem&) { throw std::runtime_error("reaction failed"); };
    TBrokerListFeed<TBrokerRecord> failing;
    failing.Follow(nullptr, "TFailingGrid", reactions, hub);
    EXPECT_NO_THROW(hub.Post(&listB, TOpenApiEventType::etUpdate, item));

    feed.Stop();
    EXPECT_FALSE(feed.Following());
    hub.Post(&listA, TOpenApiEventType::etAdd, item);
    EXPECT_EQ(events.size(), 5u);
}

// A grid that follows the current session's list: the list is asked at each event, so a session change
// moves the feed over; additions apart from updates where the grid asks for them; a reload posted by the
// session or by its list (with the set or without one) reaches the grid, that of
// another session does not, nor anything while there is no session.
struct TBrokerRecords {};

TEST(BrokerListFeedTest, FollowsTheCurrentListWithItsReloads) {
    using TFeed = TBrokerListFeed<TBrokerRecord>;
    TOpenApiEvents hub;
    int sessionA = 0, sessionB = 0;
    TBrokerRecords listA, listB;
    TFeed::TCurrent current{&sessionA, &listA};
    std::vector<std::string> events;
    TFeedReactions<TBrokerItem> reactions;
    reactions.Added = [&](const TBrokerItem& AItem) { events.push_back("added " + AItem->Code); };
    reactions.Removed = [&](const TBrokerItem& AItem) { events.push_back("removed " + AItem->Code); };
    const auto reloaded = [&](const TBrokerRecords* ASet) {
        events.push_back(ASet == &listA ? "reloaded A" : (ASet == &listB ? "reloaded B" : "reloaded none"));
    };
    TFeed feed;
    feed.FollowCurrent<TBrokerRecords>([&] { return current; }, "TAccountGrid", reactions, reloaded, hub);

    const auto item = std::make_shared<TBrokerRecord>(TBrokerRecord{"005930"});
    hub.Post(&listA, TOpenApiEventType::etAdd, item);
    hub.Post(&listA, TOpenApiEventType::etUpdate, item);  // no Changed: updates left to the grid's repaint
    hub.Post(&listB, TOpenApiEventType::etAdd, item);
    hub.Post(&sessionA, TOpenApiEventType::etNone, static_cast<const TBrokerRecords*>(&listA));
    hub.Post(&sessionB, TOpenApiEventType::etNone, static_cast<const TBrokerRecords*>(&listB));
    current = {&sessionB, &listB};
    hub.Post(&listA, TOpenApiEventType::etDelete, item);
    hub.Post(&listB, TOpenApiEventType::etDelete, item);
    hub.Post(&listB, TOpenApiEventType::etNone, static_cast<const TBrokerRecords*>(&listB));
    hub.Post(&sessionB, TOpenApiEventType::etNone, static_cast<const TBrokerRecords*>(nullptr));
    current = {};  // no session: nothing followed
    hub.Post(&listB, TOpenApiEventType::etAdd, item);
    hub.Post(&sessionB, TOpenApiEventType::etNone, static_cast<const TBrokerRecords*>(&listB));
    EXPECT_EQ(events, (std::vector<std::string>{"added 005930", "reloaded A", "removed 005930", "reloaded B",
                                                "reloaded none"}));

    // Without Added, an addition is a change, as for a grid that follows one list.
    reactions.Added = nullptr;
    reactions.Changed = [&](const TBrokerItem& AItem) { events.push_back("changed " + AItem->Code); };
    current = {&sessionA, &listA};
    feed.FollowCurrent<TBrokerRecords>([&] { return current; }, "TAccountGrid", reactions, nullptr, hub);
    hub.Post(&listA, TOpenApiEventType::etAdd, item);
    hub.Post(&sessionA, TOpenApiEventType::etNone, static_cast<const TBrokerRecords*>(&listA));
    EXPECT_EQ(events.back(), "changed 005930");
    EXPECT_EQ(events.size(), 6u) << "following again ends the earlier subscriptions";
}

}  // namespace
