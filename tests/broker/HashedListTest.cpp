/*
 * Pins down the contract of the keyed list by driving a small concrete list and comparing return
 * values, held codes and recorded events. The fixture starts the recorder before a test creates
 * its list, so additions are captured from the start, and tests clear it when only later events
 * matter. Events arrive while the list call is still running, which lets handlers inspect the list
 * or the item in mid-operation. The tests also cover ownership of items, walks that change the
 * list, and JSON conversion.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "broker/HashedListEx.h"
#include "foundation/JsonUtil.h"
#include "kit/OpenApiEventRecorder.h"

using namespace varnok;

namespace {

// Minimal item: Code is the key, while Qty lets a test tell two items with the same key apart and
// gives the sorted walk an order unlike that of insertion.
struct TThing {
    std::string Code;
    int Qty = 0;
    std::string Key() const { return Code; }
};
VARNOK_JSON_MEMBERS(TThing, Code, Qty)

class TThings final : public TOpenApiHashedList<TThing> {
  public:
    explicit TThings(bool AEventEnabled = true) : TOpenApiHashedList<TThing>(AEventEnabled) {}
    // The key is computed from the item's current Code, so renaming a held item changes what this
    // returns while the list may still have it filed under the old key.
    std::string Key(const TThing& AItem) const override { return AItem.Code; }
};

std::shared_ptr<TThing> Thing(const std::string& ACode, int AQty = 0) {
    return std::make_shared<TThing>(TThing{ACode, AQty});
}

std::vector<std::string> Codes(const TThings& AList) {
    std::vector<std::string> codes;
    for (const auto& t : AList.List()) codes.push_back(t->Code);
    return codes;
}

using Texts = std::vector<std::string>;

// Records item events as "name|event type|key", with an empty key for the begin and end of an
// update, which carry no item.
struct HashedList : ::testing::Test {
    testkit::OpenApiEventRecorder Rec;
    HashedList() { Rec.WatchItems<TThing>("TThing"); }
};

}  // namespace

TEST_F(HashedList, AddKeepsOrderAndKeyAndADuplicateChangesNothing) {
    TThings list;
    EXPECT_EQ(list.Add(Thing("A")), 0);
    EXPECT_EQ(list.Add(Thing("B")), 1);
    auto mine = Thing("A", 99);
    Rec.Clear();
    // Same key, different object: the held item with Qty 0 wins over the new one with Qty 99, and
    // no event is posted.
    EXPECT_EQ(list.Add(mine), 0);  // the index of the held "A"
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(Rec.Count(), 0u);
    EXPECT_EQ(mine.use_count(), 1);  // not taken over: the caller's alone
    EXPECT_EQ(mine->Qty, 99);
    EXPECT_EQ(list.Find("A")->Qty, 0);
    EXPECT_EQ(list.Add(nullptr), -1);
    EXPECT_EQ(Codes(list), (std::vector<std::string>{"A", "B"}));
}

TEST_F(HashedList, FiveEventsWithTheItemOrNone) {
    TThings list;
    list.BeginUpdate();
    auto a = Thing("A");
    list.Add(a);
    list.Add(Thing("B"));
    list.EndUpdate();
    a->Qty = 5;
    list.Updated(a);
    list.Remove("B");
    list.Remove(Thing("C"));  // not held: nothing
    // Posts an ordinary update event for the item, hence the second etUpdate at the end of the
    // expected texts.
    list.CheckPostUpdateEvent(a);
    EXPECT_EQ(Rec.Texts(),
              (Texts{"TThing|etBeginUpdate|", "TThing|etAdd|A", "TThing|etAdd|B", "TThing|etEndUpdate|",
                     "TThing|etUpdate|A", "TThing|etDelete|B", "TThing|etUpdate|A"}));
    for (const auto& e : Rec.Entries()) EXPECT_EQ(e.Sender, &list);

    // Built with events off, the list posts nothing at all, not even the begin and end of an
    // update.
    TThings silent(false);
    Rec.Clear();
    silent.BeginUpdate();
    silent.Add(Thing("A"));
    silent.Updated(silent.Find("A"));
    silent.Clear();
    silent.EndUpdate();
    EXPECT_EQ(Rec.Count(), 0u);
}

TEST_F(HashedList, DeleteEventCarriesALiveItemThatOutlivesTheList) {
    std::weak_ptr<TThing> seen;
    int qtyDuringDelivery = -1;
    std::shared_ptr<TThing> kept;
    // The subscription is keyed by the fixture pointer, and the handler writes to locals by
    // reference, so it has to be unregistered before they go out of scope.
    OpenApiEvents().RegisterSubscriber<TThings::TEvent>(this, [&](const TThings::TEvent& e) {
        if (e.EventType() != TOpenApiEventType::etDelete) return;
        qtyDuringDelivery = e.Data()->Qty;
        kept = e.Data();
    });
    {
        TThings list;
        list.Add(Thing("A", 7));
        // A weak pointer watches the item without keeping it alive, so its expiry at the end
        // proves that no owner is left.
        seen = list.Find("A");
        EXPECT_EQ(list.Remove(list.Find("A")), 0);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_FALSE(list.Exists("A"));
    }
    OpenApiEvents().Unregister(this);
    EXPECT_EQ(qtyDuringDelivery, 7);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Qty, 7);
    kept.reset();
    EXPECT_TRUE(seen.expired());  // the list let it go, and so did the receiver
}

TEST_F(HashedList, DisableEventSilencesAddAndRemoveOnly) {
    std::vector<std::string> callbacks;  // outlives the list, whose end calls back
    TThings list;
    list.SetOnAddItem([&](const auto&, const std::string& k) { callbacks.push_back("add " + k); });
    list.SetOnDeleteItem([&](const auto&, const std::string& k) { callbacks.push_back("del " + k); });
    list.SetOnUpdatedItem([&](const auto&, const std::string& k) { callbacks.push_back("upd " + k); });
    // Narrower than building the list with events off: additions and deletions lose both event and
    // callback, while updates and the begin and end events still go out.
    list.SetDisableEvent(true);
    list.BeginUpdate();
    list.Add(Thing("A"));
    list.Add(Thing("B"));
    list.Updated(list.Find("A"));
    list.Delete(1);
    list.EndUpdate();
    EXPECT_EQ(Rec.Texts(), (Texts{"TThing|etBeginUpdate|", "TThing|etUpdate|A", "TThing|etEndUpdate|"}));
    EXPECT_EQ(callbacks, (std::vector<std::string>{"upd A"}));
    EXPECT_EQ(Codes(list), (std::vector<std::string>{"A"}));
    list.SetDisableEvent(false);
    Rec.Clear();
    list.Add(Thing("C"));
    EXPECT_EQ(Rec.Texts(), (Texts{"TThing|etAdd|C"}));
}

TEST_F(HashedList, ClearAndDestructionPostOneDeletePerItem) {
    auto list = std::make_unique<TThings>();
    for (const char* c : {"A", "B", "C"}) list->Add(Thing(c));
    Rec.Clear();
    int countDuringDelete = -1;
    // Reads the count from inside the delivery. Zero shows that Clear empties the list before it
    // posts the first delete.
    Rec.SetOnEvent([&](const auto&) { countDuringDelete = list->Count(); });
    list->Clear();
    EXPECT_EQ(Rec.Texts(), (Texts{"TThing|etDelete|A", "TThing|etDelete|B", "TThing|etDelete|C"}));
    EXPECT_EQ(countDuringDelete, 0);
    EXPECT_TRUE(list->Dic().empty());

    // The handler has to go before the reset below: unique_ptr nulls its pointer before destroying
    // the list, so list->Count() would go through null during the final deletes.
    Rec.SetOnEvent(nullptr);
    list->Add(Thing("D"));
    list->Add(Thing("E"));
    Rec.Clear();
    list.reset();
    EXPECT_EQ(Rec.Texts(), (Texts{"TThing|etDelete|D", "TThing|etDelete|E"}));
}

TEST_F(HashedList, LookupsToleratesMissingKeysAndIndexes) {
    TThings list;
    list.Add(Thing("A", 1));
    list.Add(Thing("B", 2));
    EXPECT_EQ(list.Find("Z"), nullptr);
    // Starts non-null so that the failed look-up can be seen to reset it.
    std::shared_ptr<TThing> out = Thing("X");
    EXPECT_FALSE(list.Find("Z", out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(list.Find("B", out));
    EXPECT_EQ(out->Qty, 2);
    std::vector<std::string> calls;
    // The callback runs on a miss too, with a null item, which is recorded as "Z-".
    EXPECT_EQ(
        list.Find("Z", [&](const std::string& k, const auto& i) { calls.push_back(k + (i ? "+" : "-")); }),
        nullptr);
    EXPECT_EQ(list.Find("A", nullptr), nullptr);  // no callback: not even a look-up
    EXPECT_EQ(calls, (std::vector<std::string>{"Z-"}));
    for (int i : {-1, 2, 100}) EXPECT_EQ(list.GetItems(i), nullptr) << i;
    EXPECT_EQ(list.GetItems(1)->Code, "B");
    list.Delete(-1);
    list.Delete(2);
    EXPECT_EQ(list.Count(), 2);
    // A fresh object with the same code counts as present, so the match is by key and not by
    // pointer.
    EXPECT_TRUE(list.Exists(Thing("A")));
    EXPECT_FALSE(list.Exists(std::shared_ptr<TThing>()));
}

TEST_F(HashedList, WalksStopAndSkipItemsRemovedOnTheWay) {
    TThings list;
    std::vector<std::string> seen;
    list.Iterate([&](auto&, const auto& i, int, int, bool&) { seen.push_back(i->Code); });
    EXPECT_TRUE(seen.empty());

    for (const char* c : {"A", "B", "C", "D", "E"}) list.Add(Thing(c));
    list.Iterate([&](auto&, const auto& i, int, int, bool& stop) {
        seen.push_back(i->Code);
        stop = true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"A"}));

    // the walk at B removes B itself and D; later it adds F, which the snapshot does not hold
    seen.clear();
    std::vector<int> indexes;
    // The walk runs over a snapshot of five, so count stays 5 and an index is the place in that
    // snapshot. Removed D is skipped but keeps its slot, which is why the indexes jump from 2 to
    // 4.
    list.Iterate([&](auto& l, const auto& i, int index, int count, bool&) {
        seen.push_back(i->Code);
        indexes.push_back(index);
        EXPECT_EQ(count, 5);
        if (i->Code == "B") {
            l.Remove(i);
            l.Remove("D");
        }
        if (i->Code == "E") l.Add(Thing("F"));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C", "E"}));
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(Codes(list), (std::vector<std::string>{"A", "C", "E", "F"}));

    // descending, and one removed then added back again is live and visited
    seen.clear();
    // The snapshot is A, C, E, F, walked from the end. At E, C moves to the back of the list yet
    // is still visited in its old place, and A is gone before its turn.
    list.Iterate(
        [&](auto& l, const auto& i, int, int, bool&) {
            seen.push_back(i->Code);
            if (i->Code == "E") {
                auto c = l.Find("C");
                l.Remove(c);
                l.Add(c);
                l.Remove("A");
            }
        },
        true);
    EXPECT_EQ(seen, (std::vector<std::string>{"F", "E", "C"}));
}

// By quantity the order is B (1), C (2), A (3), and the descending walk gives the reverse. Sorting
// applies to the walk, so the list itself stays A, B, C.
TEST_F(HashedList, SortedWalkLeavesTheListOrder) {
    TThings list;
    for (auto [c, q] : {std::pair{"A", 3}, {"B", 1}, {"C", 2}}) list.Add(Thing(c, q));
    std::vector<std::string> seen;
    const auto byQty = [](const auto& a, const auto& b) { return a->Qty < b->Qty; };
    list.IterateSorted(byQty, [&](auto&, const auto& i, int, int, bool&) { seen.push_back(i->Code); });
    list.IterateSorted(
        byQty, [&](auto&, const auto& i, int, int, bool&) { seen.push_back(i->Code); }, true);
    EXPECT_EQ(seen, (std::vector<std::string>{"B", "C", "A", "A", "C", "B"}));
    EXPECT_EQ(Codes(list), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(HashedList, JsonRoundTripAndBadText) {
    TThings list;
    list.Add(Thing("A", 1));
    list.Add(Thing("B", 2));
    TJson jb;
    const std::string text = list.ToJson(&jb);
    EXPECT_EQ(text, R"([{"Code":"A","Qty":1},{"Code":"B","Qty":2}])");
    EXPECT_EQ(list.ToJson(), text);
    EXPECT_EQ(jb.size(), 2u);

    TThings copy;
    copy.FromJson(&jb);
    // A null JSON pointer is accepted and leaves the two loaded items in place.
    copy.FromJson(static_cast<const TJson*>(nullptr));
    EXPECT_EQ(copy.ToJson(), text);

    // Text that does not parse, the empty string included, gives one fixed message whatever the
    // defect.
    for (const char* bad : {"", "[{", "not json", "{\"Code\":}"}) {
        try {
            copy.FromJson(std::string(bad));
            ADD_FAILURE() << bad;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Error parsing JSON string") << bad;
        }
    }
    // This text parses but has the wrong shape, an object where an array is needed, and so raises
    // a different exception type. The next case is an array whose element is not an object.
    EXPECT_THROW(copy.FromJson(std::string("{\"Code\":\"A\"}")), EJsonConversion);
    EXPECT_THROW(copy.FromJson(std::string("[1]")), EJsonConversion);
    // The failed loads left the earlier contents alone.
    EXPECT_EQ(copy.Count(), 2);
}

TEST_F(HashedList, KeyChangedInPlaceLeavesTheIndexConsistent) {
    TThings list;
    auto a = Thing("A");
    list.Add(a);
    a->Code = "Z";  // a caller renames a held item
    // The item is found although its key now reads "Z", and the entry for "A" goes with it. The
    // delete event shows "Z" because it reports the current code.
    EXPECT_EQ(list.Remove(a), 0);
    EXPECT_FALSE(list.Exists("A"));
    EXPECT_EQ(Rec.Texts().back(), "TThing|etDelete|Z");
    // Index 0 means a new item went in at the front of an empty list, with no stale "A" in the
    // way.
    EXPECT_EQ(list.Add(Thing("A")), 0);
}
