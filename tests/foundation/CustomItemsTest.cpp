/*
 * Drives a keyed list of small records through refreshes from JSON arrays, single changes, walks
 * and its cache file. A typical test fills a TTestItems store, performs one step, then compares
 * the message texts gathered by StoreMessages and the list content rendered by Codes. The recorder
 * keeps collecting until Take() empties it, so setup messages have to be taken before the step
 * under test. The fixture supplies a temporary base folder, a fake clock and the recorder; because
 * it outlives the stores local to a test, removals sent by a dying store are recorded too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "foundation/CustomItems.h"
#include "foundation/FileReplace.h"
#include "foundation/MyDebug.h"
#include "kit/Kit.h"

using namespace varnok;
namespace fs = std::filesystem;

namespace {

struct TRec {
    std::string Code;
    int Price = 0;
    std::string Name;
};

// Equal when code and price match: the name may change without counting as a change.
bool SameRec(const TRec& a, const TRec& b) {
    return a.Code == b.Code && a.Price == b.Price;
}

// Reads by position: code, price, name. A row that is too short, such as ["B"], or an element that
// is no array at all ends in EJsonConversion, which the cut-short refresh test relies on.
TRec RecFromJA(const TJson& a) {
    return TRec{JA::S(a, 0), JA::I(a, 1), JA::S(a, 2)};
}

// Appends in the same order in which RecFromJA reads indexes 0, 1 and 2. Changing one without the
// other breaks the round trip through the cache file.
void RecToJA(const TRec& r, TJson& a) {
    a.push_back(r.Code);
    a.push_back(r.Price);
    a.push_back(r.Name);
}

// Whatever is neither add nor update reads as "del".
const char* TypeText(TItemChangeType t) {
    return t == icAdd ? "add" : t == icUpdate ? "upd" : "del";
}

// Store under test, keyed by the record's code. Its default data id 136 is the one
// StoreMessages::Id leaves out of the texts, and it also names the cache file data/136.json.
class TTestItems : public TCustomItemsWithMsg<TRec> {
  public:
    // With AWithIsSame false the base gets a null equality, so an update with identical content
    // still counts as a change. A maximum of 0 means no limit.
    explicit TTestItems(int AMaxItemCount = 0, TCustomItemNotify<TRec> ANotify = {}, bool AWithIsSame = true,
                        int ADataId = 136)
        : TCustomItemsWithMsg<TRec>(
              ADataId, "test", [](const TRec& r) { return r.Code; }, RecToJA, RecFromJA, std::move(ANotify),
              AWithIsSame ? TCustomItemIsSame<TRec>(SameRec) : nullptr, AMaxItemCount) {}
    // Has to run in this destructor: once the base destructor is reached, virtual calls such as
    // ClassName no longer resolve to this class, yet the removals reported here go to subscribers
    // and to the notify callback.
    ~TTestItems() override { ClearOnDestroy(); }
    std::string ClassName() const override { return "TTestItems"; }
};

using TPlainItems = TCustomItems<TRec>;

// Records the four store messages as short texts: "begin", "loaded", "end", "add:A:[...]".
struct StoreMessages {
    testkit::MessageRecorder Rec;
    StoreMessages() {
        // The refresh messages carry just the data id, while a change becomes type, code, id and
        // row. With id 137 an added record reads add:A#137:["A",1,"a"]; with 136 the "#137" part
        // is absent.
        Rec.Watch<TMsgCustomItemsBeginUpdate>([](const auto& m) { return "begin" + Id(m.Value()); })
            .Watch<TMsgCustomItemsLoaded>([](const auto& m) { return "loaded" + Id(m.Value()); })
            .Watch<TMsgCustomItemsEndUpdate>([](const auto& m) { return "end" + Id(m.Value()); })
            .Watch<TMsgCustomItemChange>([](const TMsgCustomItemChange& m) {
                return std::string(TypeText(m.ChangeType)) + ":" + m.ItemId + Id(m.DataId) + ":" +
                       JsonToText(m.ItemJA());
            });
    }
    // The data id is only spelled out when it is not the test store's.
    static std::string Id(int AId) { return AId == 136 ? "" : "#" + std::to_string(AId); }
    // Reading also empties the recorder, so the next check sees only what was sent after this
    // call.
    std::vector<std::string> Take() {
        auto t = Rec.Texts();
        Rec.Clear();
        return t;
    }
};

// Renders the elements in list order as "code=price". The name is left out, so a test about
// renaming must read Data().Name itself.
std::vector<std::string> Codes(const TCustomItems<TRec>& AStore) {
    std::vector<std::string> codes;
    for (const auto& item : AStore.ToArray())
        codes.push_back(item->Data().Code + "=" + std::to_string(item->Data().Price));
    return codes;
}

using Strings = std::vector<std::string>;

// Collects log output as "type>message" while it lives. The handler holds a pointer to this
// object, so the destructor must unhook it. It sets the hook to null instead of restoring an
// earlier one, so two captures must not overlap.
struct LogCapture {
    Strings Lines;
    LogCapture() {
        MyDebug().OnLog = [this](const void*, int, const std::string& m, const std::string& t) {
            Lines.push_back(t + ">" + m);
        };
    }
    ~LogCapture() { MyDebug().OnLog = nullptr; }
};

// Members are destroyed in reverse order, after the locals of the test body: a store's final
// messages still reach Msgs, and the temporary folder goes last.
class CustomItemsTest : public testing::Test {
  protected:
    testkit::TempBaseDir Base;
    testkit::FakeClock Clock;
    StoreMessages Msgs;
};

}  // namespace

// --- whole refresh ---

TEST_F(CustomItemsTest, RefreshTable) {
    // One row: Before fills the store and its messages are dropped, then Refresh is applied and
    // both the messages and the resulting list are compared.
    struct Case {
        const char* Name;
        const char* Before;
        const char* Refresh;
        Strings Messages;
        Strings After;
    };
    // In the first row C changes from 3 to 30 and keeps its place, D is new and goes to the end, A
    // is equal and stays silent. B was not in the array, which is known only once the whole array
    // has been read, so its removal is reported last. The result follows the old list order A, C,
    // D and not the order of the incoming array.
    const Case cases[] = {
        {"kept in place, new appended, missing removed",
         R"([["A",1,"a"],["B",2,"b"],["C",3,"c"]])",
         R"([["C",30,"c"],["D",4,"d"],["A",1,"a"]])",
         {"begin", R"(upd:C:["C",30,"c"])", R"(add:D:["D",4,"d"])", R"(del:B:["B",2,"b"])", "loaded", "end"},
         {"A=1", "C=30", "D=4"}},
        {"same content twice reports nothing",
         R"([["A",1,"a"],["B",2,"b"]])",
         R"([["A",1,"a"],["B",2,"b"]])",
         {"begin", "loaded", "end"},
         {"A=1", "B=2"}},
        {"empty array removes every element",
         R"([["A",1,"a"],["B",2,"b"]])",
         "[]",
         {"begin", R"(del:A:["A",1,"a"])", R"(del:B:["B",2,"b"])", "loaded", "end"},
         {}},
        {"no array changes nothing", R"([["A",1,"a"]])", "null", {}, {"A=1"}},
        {"a later duplicate updates the earlier one",
         "[]",
         R"([["A",1,"a"],["A",2,"a"]])",
         {"begin", R"(add:A:["A",1,"a"])", R"(upd:A:["A",2,"a"])", "loaded", "end"},
         {"A=2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestItems store;
        store.FromJA(ParseJson(c.Before));
        // Drops the messages of the fill and also the removals sent when the previous row's store
        // was destroyed.
        Msgs.Take();
        store.FromJA(ParseJson(c.Refresh));
        EXPECT_EQ(Msgs.Take(), c.Messages);
        EXPECT_EQ(Codes(store), c.After);
        EXPECT_TRUE(store.IsLoaded());
        EXPECT_FALSE(store.IsLoading());
    }
}

TEST_F(CustomItemsTest, RefreshSendsWithStoreAsSenderAndKeepsTimeStampOfUpdatedElements) {
    TTestItems store;
    store.FromJA(ParseJson(R"([["A",1,"a"]])"));
    const TDateTime created = store.Item("A")->TimeStamp();
    // Moves the clock so that the two time stamps can differ; without it the checks at the end
    // could not tell a kept stamp from a renewed one.
    Clock.AdvanceMs(60000);
    bool loadingSeen = false;
    auto sub = Subscribe<TMsgCustomItemChange>(
        [&](const void*, const TMsgCustomItemChange&) { loadingSeen = store.IsLoading(); });
    Msgs.Take();
    store.FromJA(ParseJson(R"([["A",2,"a"]])"));
    // begin, one update, loaded, end.
    ASSERT_EQ(Msgs.Rec.Count(), 4u);
    // The sender is an untyped pointer, so the store is cast to the base that sends; a derived
    // object and its base part need not share an address.
    for (const auto& e : Msgs.Rec.Entries())
        EXPECT_EQ(e.Sender, static_cast<const TCustomItems<TRec>*>(&store));
    EXPECT_TRUE(loadingSeen);
    EXPECT_EQ(store.Item("A")->TimeStamp(), created);
    // The exact comparison works because the fake clock stands still between the refresh and this
    // check.
    EXPECT_EQ(store.Item("A")->InternalTimeStamp(), Now());
}

TEST_F(CustomItemsTest, RefreshCutShortByBadInputKeepsWhatItHadNotReached) {
    // The first two lists fail at their second entry, after A has already been updated to 10: once
    // for a number in place of a row, once for a row that is too short. The third is an object and
    // is refused before "begin".
    const char* badLists[] = {R"([["A",10,"a"],5,["C",3,"c"]])", R"([["A",10,"a"],["B"],["C",3,"c"]])",
                              R"({"A":1})"};
    for (const char* bad : badLists) {
        SCOPED_TRACE(bad);
        TTestItems store;
        store.FromJA(ParseJson(R"([["A",1,"a"],["B",2,"b"],["C",3,"c"]])"));
        // The fill set this flag. Clearing it lets the last check show that a failed refresh does
        // not set it again.
        store.SetIsLoaded(false);
        Msgs.Take();
        EXPECT_THROW(store.FromJA(ParseJson(bad)), EJsonConversion);
        const Strings msgs = Msgs.Take();
        if (msgs.empty()) {  // not an array at all: refused before anything starts
            EXPECT_EQ(Codes(store), (Strings{"A=1", "B=2", "C=3"}));
            continue;
        }
        // Neither "loaded" nor a removal appears: the sweep is skipped, since B and C were merely
        // not reached and may not be taken for missing. "end" is still sent, so it stays paired
        // with "begin".
        EXPECT_EQ(msgs, (Strings{"begin", R"(upd:A:["A",10,"a"])", "end"}));
        EXPECT_EQ(Codes(store), (Strings{"A=10", "B=2", "C=3"}));
        EXPECT_FALSE(store.IsLoading());
        EXPECT_FALSE(store.IsLoaded());
    }
}

TEST_F(CustomItemsTest, PlainStoreCannotBeRefreshed) {
    // The plain list can hold and change elements but leaves the refresh steps abstract, so FromJA
    // fails while AddOrUpdate works.
    TPlainItems store(
        7, "plain", [](const TRec& r) { return r.Code; }, RecToJA, RecFromJA);
    store.AddOrUpdate(TRec{"A", 1, "a"});
    // Caught by hand because the text of the exception is checked as well as its type.
    try {
        store.FromJA(ParseJson(R"([["B",2,"b"]])"));
        FAIL() << "no exception";
    } catch (const EAbstractError& e) {
        EXPECT_STREQ(e.what(), "Abstract Error");
    }
    EXPECT_EQ(Codes(store), Strings{"A=1"});
    EXPECT_FALSE(store.IsLoading());
    // Load drops the same error.
    testkit::WriteFile(store.FileName(), R"([["B",2,"b"]])");
    store.Load();
    EXPECT_EQ(Codes(store), Strings{"A=1"});
    // Nothing was taken earlier, so this covers the whole test: the plain list sends none of the
    // four watched messages, not even for the added record.
    EXPECT_TRUE(Msgs.Take().empty());
}

TEST_F(CustomItemsTest, BeginUpdateThenEndUpdateRemovesEveryElement) {
    TTestItems store;
    store.FromJA(ParseJson(R"([["A",1,"a"],["B",2,"b"],["C",3,"c"]])"));
    Msgs.Take();
    // Opens a refresh by hand. Elements not touched before EndUpdate are removed; B is equal and
    // therefore not reported, but the call still marks it as present. "loaded" is missing because
    // it belongs to FromJA, not to this pair of calls.
    store.BeginUpadate();
    store.AddOrUpdate(TRec{"B", 2, "b"});
    store.EndUpdate();
    EXPECT_EQ(Msgs.Take(), (Strings{"begin", R"(del:A:["A",1,"a"])", R"(del:C:["C",3,"c"])", "end"}));
    EXPECT_EQ(Codes(store), Strings{"B=2"});
}

// --- single changes ---

TEST_F(CustomItemsTest, SingleChanges) {
    Strings order;
    auto sub = Subscribe<TMsgCustomItemChange>(
        [&](const void*, const TMsgCustomItemChange&) { order.push_back("msg"); });
    // Both receivers write into one list, which shows that the message goes out before the store's
    // own callback runs.
    TTestItems store(0, [&](TItemChangeType, const TTestItems::TItemPtr&) { order.push_back("proc"); });

    store.AddOrUpdate(TRec{"A", 1, "a"});
    EXPECT_EQ(Msgs.Take(), Strings{R"(add:A:["A",1,"a"])"});
    EXPECT_EQ(order, (Strings{"msg", "proc"}));
    EXPECT_TRUE(store.IsChanged());

    // equal by the list's rule: the record is replaced, nothing is reported, IsChanged stays as it was
    store.SetIsChanged(false);
    // Starts as true so that the check proves the call wrote false into it.
    bool changed = true;
    store.AddOrUpdate(TRec{"A", 1, "renamed"}, changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(Msgs.Take().empty());
    EXPECT_FALSE(store.IsChanged());
    EXPECT_EQ(store.Item("A")->Data().Name, "renamed");

    store.AddOrUpdate(TRec{"A", 5, "a"}, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Msgs.Take(), Strings{R"(upd:A:["A",5,"a"])"});

    // ProcessItem: equal record reports only when forced
    EXPECT_EQ(store.ProcessItem(ParseJson(R"(["A",5,"a"])"), false), store.Item("A"));
    EXPECT_TRUE(Msgs.Take().empty());
    store.ProcessItem(ParseJson(R"(["A",5,"a"])"), true);
    EXPECT_EQ(Msgs.Take(), Strings{R"(upd:A:["A",5,"a"])"});

    // ProcessItemChange: add and update by the record, remove by the id alone
    store.ProcessItemChange(icAdd, ParseJson(R"(["B",2,"b"])"), "B");
    store.ProcessItemChange(icUpdate, ParseJson(R"(["B",3,"b"])"), "B");
    // The record says B while the id says A: A goes, and its message carries the stored row with
    // price 5, not the row passed in.
    store.ProcessItemChange(icRemove, ParseJson(R"(["B",9,"x"])"), "A");
    store.ProcessItemChange(icRemove, ParseJson(R"(["A",1,"a"])"), "nobody");
    EXPECT_EQ(Msgs.Take(), (Strings{R"(add:B:["B",2,"b"])", R"(upd:B:["B",3,"b"])", R"(del:A:["A",5,"a"])"}));
    EXPECT_EQ(Codes(store), Strings{"B=3"});

    // harmless misses
    store.Remove(std::string("nobody"));
    // An index outside the list on either side, like an unknown key, yields null instead of an
    // exception.
    EXPECT_EQ(store.Items(-1), nullptr);
    EXPECT_EQ(store.Items(store.Count()), nullptr);
    EXPECT_EQ(store.Item("nobody"), nullptr);
    // Add does not replace: with B already present the new element is ignored without a message,
    // and the price stays 3 instead of becoming 100.
    auto duplicate = std::make_shared<TCustomItem<TRec>>();
    duplicate->SetData(TRec{"B", 100, "dup"});
    store.Add(duplicate);
    EXPECT_EQ(Codes(store), Strings{"B=3"});
    EXPECT_TRUE(Msgs.Take().empty());
    // a record that names an element removes it
    store.Remove(TRec{"B", 0, ""});
    EXPECT_EQ(store.Count(), 0);
}

TEST_F(CustomItemsTest, ReceiverOfOneDataIdGetsItsChangesInOrderAndNoOthers) {
    TTestItems mine(0, {}, true, 137), other(0, {}, true, 138);
    Strings got;
    std::vector<TTestItems::TItemPtr> kept;
    // Receives changes for data id 137 only, although both stores send the same message type.
    auto sub = SubscribeItemChange(137, [&](const void* ASender, const TMsgCustomItemChange& m) {
        EXPECT_EQ(ASender, static_cast<const TCustomItems<TRec>*>(&mine));
        got.push_back(std::string(TypeText(m.ChangeType)) + ":" + JsonToText(m.ItemJA()));
        kept.push_back(m.Item<TRec>());
        EXPECT_EQ(m.Item<int>(), nullptr);  // not the store's record type
    });
    mine.AddOrUpdate(TRec{"A", 1, "a"});
    other.AddOrUpdate(TRec{"X", 1, "x"});
    mine.AddOrUpdate(TRec{"B", 2, "b"});
    other.AddOrUpdate(TRec{"X", 2, "x"});
    mine.AddOrUpdate(TRec{"A", 3, "a"});
    mine.Remove(std::string("B"));
    EXPECT_EQ(got, (Strings{R"(add:["A",1,"a"])", R"(add:["B",2,"b"])", R"(upd:["A",3,"a"])",
                            R"(del:["B",2,"b"])"}));
    // the elements themselves, shared: they outlive the delivery and the removal
    ASSERT_EQ(kept.size(), 4u);
    // The element kept from the "add" is still the one in the list after its price went from 1 to
    // 3: an update changes the element in place and keeps the pointer valid.
    EXPECT_EQ(kept[0], mine.Item("A"));
    EXPECT_EQ(kept[3]->Data().Code, "B");
    // the receivers of every data id saw all six changes
    EXPECT_EQ(Msgs.Take().size(), 6u);

    // a message kept by copy holds the item array of its moment
    std::optional<TMsgCustomItemChange> copy;
    auto keep = SubscribeItemChange(137, [&](const void*, const TMsgCustomItemChange& m) { copy = m; });
    mine.AddOrUpdate(TRec{"A", 4, "a"});
    // Changes the shared element behind the message's back. The copied message still gives price 4
    // in its array, while its item pointer leads to the live element with price 99.
    mine.Item("A")->Data().Price = 99;
    ASSERT_TRUE(copy);
    EXPECT_EQ(JsonToText(copy->ItemJA()), R"(["A",4,"a"])");
    EXPECT_EQ(copy->Item<TRec>(), mine.Item("A"));
}

TEST_F(CustomItemsTest, WithoutEqualityEveryUpdateCounts) {
    // No equality given: the same record three times gives one add and two updates, the second of
    // them inside a refresh.
    TTestItems store(0, {}, false);
    store.AddOrUpdate(TRec{"A", 1, "a"});
    store.AddOrUpdate(TRec{"A", 1, "a"});
    store.FromJA(ParseJson(R"([["A",1,"a"]])"));
    EXPECT_EQ(Msgs.Take(), (Strings{R"(add:A:["A",1,"a"])", R"(upd:A:["A",1,"a"])", "begin",
                                    R"(upd:A:["A",1,"a"])", "loaded", "end"}));
}

TEST_F(CustomItemsTest, DisabledEventsStillMarkChangedAndSendRefreshMessages) {
    int procCalls = 0;
    TTestItems store(0, [&](TItemChangeType, const TTestItems::TItemPtr&) { ++procCalls; });
    // Silences the messages and the callback for single elements. The frame of a refresh is still
    // sent, and the second refresh below updates B and removes A without reporting either.
    store.SetDisableEvent(true);
    store.FromJA(ParseJson(R"([["A",1,"a"],["B",2,"b"]])"));
    store.FromJA(ParseJson(R"([["B",3,"b"]])"));
    EXPECT_EQ(Msgs.Take(), (Strings{"begin", "loaded", "end", "begin", "loaded", "end"}));
    EXPECT_EQ(procCalls, 0);
    EXPECT_TRUE(store.IsChanged());
    EXPECT_EQ(Codes(store), Strings{"B=3"});
}

TEST_F(CustomItemsTest, MaxItemCountDropsTheHead) {
    // With a limit of 3 the fourth record is first appended and reported, then the head is
    // removed: "add:D" comes before "del:A".
    TTestItems store(3);
    for (const char* code : {"A", "B", "C", "D"}) store.AddOrUpdate(TRec{code, 1, ""});
    EXPECT_EQ(Msgs.Take(), (Strings{R"(add:A:["A",1,""])", R"(add:B:["B",1,""])", R"(add:C:["C",1,""])",
                                    R"(add:D:["D",1,""])", R"(del:A:["A",1,""])"}));
    EXPECT_EQ(Codes(store), (Strings{"B=1", "C=1", "D=1"}));
    EXPECT_FALSE(store.Exists(std::string("A")));
    // B, C and D are equal and E makes four, so B is dropped from the head even though the
    // incoming array contains it. After a refresh the list may therefore hold less than the array
    // did.
    store.FromJA(ParseJson(R"([["B",1,""],["C",1,""],["D",1,""],["E",1,""]])"));
    EXPECT_EQ(Msgs.Take(), (Strings{"begin", R"(add:E:["E",1,""])", R"(del:B:["B",1,""])", "loaded", "end"}));
}

TEST_F(CustomItemsTest, ClearAndDestroy) {
    TTestItems store;
    store.FromJA(ParseJson(R"([["A",1,"a"],["B",2,"b"]])"));
    // Both flags are set against the values expected after Clear, so the checks show that Clear
    // itself sets them.
    store.SetIsFirstTime(false);
    store.SetIsChanged(false);
    Msgs.Take();
    // The argument true makes the clearing silent, but just for this call: DisableEvent is false
    // afterwards, and the add and the Clear(false) further down are reported.
    store.Clear(true);
    EXPECT_TRUE(Msgs.Take().empty());
    EXPECT_EQ(store.Count(), 0);
    EXPECT_FALSE(store.Exists(std::string("A")));
    EXPECT_TRUE(store.IsChanged());
    EXPECT_TRUE(store.IsFirstTime());
    EXPECT_FALSE(store.IsLoaded());
    EXPECT_FALSE(store.DisableEvent());

    store.AddOrUpdate(TRec{"C", 3, "c"});
    Msgs.Take();
    store.Clear(false);
    EXPECT_EQ(Msgs.Take(), Strings{R"(del:C:["C",3,"c"])"});

    // The end of a store reports each element while the class is still whole.
    Strings seen;
    // The callback needs the store's address but is created before the store, so it reads this
    // variable, filled in before the first change. It cannot use owner instead: reset() empties
    // the unique_ptr before it deletes the object.
    TTestItems* raw = nullptr;
    auto owner = std::make_unique<TTestItems>(0, [&](TItemChangeType t, const TTestItems::TItemPtr& i) {
        seen.push_back(std::string(TypeText(t)) + ":" + i->Data().Code + (raw->IsDestroying() ? "!" : ""));
    });
    raw = owner.get();
    owner->AddOrUpdate(TRec{"X", 1, "x"});
    owner->AddOrUpdate(TRec{"Y", 2, "y"});
    Msgs.Take();
    seen.clear();
    owner.reset();
    EXPECT_EQ(Msgs.Take(), (Strings{R"(del:X:["X",1,"x"])", R"(del:Y:["Y",2,"y"])"}));
    // The "!" shows that IsDestroying() is already true when the final removals are reported.
    EXPECT_EQ(seen, (Strings{"del:X!", "del:Y!"}));
}

// --- walks ---

TEST_F(CustomItemsTest, WalkIndexesStopAndOrder) {
    TTestItems store;
    store.FromJA(ParseJson(R"([["A",3,""],["B",1,""],["C",5,""],["D",2,""],["E",4,""]])"));

    std::vector<int> indexes;
    // The index counts callbacks that returned normally. The one for B throws at index 1, the walk
    // swallows that and goes on, and C gets index 1 again, which gives 0, 1, 1, 2, 3.
    store.Iterate(TTestItems::TIterEx([&](const TTestItems::TItemPtr& item, int index, bool&) {
        indexes.push_back(index);
        if (item->Data().Code == "B") throw std::runtime_error("callback fails");
    }));
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 1, 2, 3}));

    int calls = 0;
    store.Iterate(TTestItems::TIter([&](const TTestItems::TItemPtr&, bool& stop) {
        ++calls;
        stop = true;
    }));
    EXPECT_EQ(calls, 1);

    Strings desc;
    // Walking backwards keeps the list positions: five elements count down from 4, and the stop at
    // 2 comes after C has been handed over.
    store.IterateDesc([&](const TTestItems::TItemPtr& item, int index, bool& stop) {
        desc.push_back(item->Data().Code + std::to_string(index));
        stop = index == 2;
    });
    EXPECT_EQ(desc, (Strings{"E4", "D3", "C2"}));

    // A three-way comparison: negative puts a first. For B and A it is 1 - 3 = -2, so B comes
    // before A.
    const auto byPrice = [](const TTestItems::TItemPtr& a, const TTestItems::TItemPtr& b) {
        return a->Data().Price - b->Data().Price;
    };
    Strings sorted;
    // Here the index is the place in the sorted order, not in the list: A is first in the list but
    // has the third lowest price and gets 2.
    store.IterateSort([&](const TTestItems::TItemPtr& item, int index,
                          bool&) { sorted.push_back(item->Data().Code + std::to_string(index)); },
                      byPrice);
    EXPECT_EQ(sorted, (Strings{"B0", "D1", "A2", "E3", "C4"}));
    const auto arr = store.ToArray(byPrice);
    ASSERT_EQ(arr.size(), 5u);
    EXPECT_EQ(arr.front()->Data().Code, "B");
    EXPECT_EQ(Codes(store).front(), "A=3");  // sorting a copy leaves the list alone

    // IterateItem lets the callback's exception through
    EXPECT_THROW(store.IterateItem("C", TTestItems::TIterItemBasic([](const TTestItems::TItemPtr&) {
                                       throw std::runtime_error("x");
                                   })),
                 std::runtime_error);
    std::string key;
    store.IterateItem(
        "C", TTestItems::TIterItem([&](const std::string& k, const TTestItems::TItemPtr&) { key = k; }));
    EXPECT_EQ(key, "C");

    TJson ja = ParseJson("[1,2]");
    // The limit does not mean two more elements: an array that already holds two entries still
    // receives A and then stops, while the empty array below ends with two.
    store.ToJA(ja, 2);
    EXPECT_EQ(JsonToText(ja), R"([1,2,["A",3,""]])");
    TJson limited = TJson::array();
    store.ToJA(limited, 2);
    EXPECT_EQ(limited.size(), 2u);
    // Works on a loose record; Z is not in the store.
    EXPECT_EQ(store.ItemToJson(TRec{"Z", 1, "z"}), R"(["Z",1,"z"])");
}

TEST_F(CustomItemsTest, WalkSurvivesRemovalsOfVisitedAndLaterElements) {
    TTestItems store;
    store.FromJA(ParseJson(R"([["A",1,""],["B",2,""],["C",3,""],["D",4,""]])"));
    Strings visited;
    store.Iterate(TTestItems::TIter([&](const TTestItems::TItemPtr& item, bool&) {
        const std::string code = item->Data().Code;
        // Removes the current element and one further on in a single callback. The walk must
        // neither skip B, which moves up to the front, nor hand out C, which is gone before its
        // turn.
        if (code == "A") {
            store.Remove(item);
            store.Remove(std::string("C"));
        }
        // the handed element stays readable after its removal
        visited.push_back(item->Data().Code + (item->IsRemoved() ? "-" : "+"));
    }));
    EXPECT_EQ(visited, (Strings{"A-", "B+", "D+"}));
    EXPECT_EQ(Codes(store), (Strings{"B=2", "D=4"}));

    // A subscriber that removes a later element while the sweep of a refresh reports an earlier one.
    store.FromJA(ParseJson(R"([["A",1,""],["B",2,""],["C",3,""],["D",4,""]])"));
    auto sub = Subscribe<TMsgCustomItemChange>([&](const void*, const TMsgCustomItemChange& m) {
        if (m.ChangeType == icRemove && m.ItemId == "B") store.Remove(std::string("D"));
    });
    Msgs.Take();
    store.FromJA(ParseJson(R"([["A",1,""]])"));
    // D is removed from within the report of B, so it comes before C and appears once: the sweep
    // does not report it a second time.
    EXPECT_EQ(Msgs.Take(), (Strings{"begin", R"(del:B:["B",2,""])", R"(del:D:["D",4,""])",
                                    R"(del:C:["C",3,""])", "loaded", "end"}));
    EXPECT_EQ(Codes(store), Strings{"A=1"});
}

// --- cache file ---

TEST_F(CustomItemsTest, LoadMessageSequences) {
    // The path the store derives from its data id 136.
    const std::string file = Base.File("data/136.json");
    struct Case {
        const char* Name;
        const char* FileText;  // nullptr: no file
        bool DisableEvent;
        Strings Messages;
        Strings After;
    };
    // Loading sends a "loaded" of its own at the end, on top of the one from the refresh, hence
    // two of them after a good file and just one when the file is missing, malformed or not an
    // array. The row with events also starts with a UTF-8 byte order mark, which must not disturb
    // the parser; it needs escapes, so it is not a raw string.
    const Case cases[] = {
        {"missing file", nullptr, true, {"loaded"}, {}},
        {"three items",
         R"([["A",1,"a"],["B",2,"b"],["C",3,"c"]])",
         true,
         {"begin", "loaded", "end", "loaded"},
         {"A=1", "B=2", "C=3"}},
        {"three items with events",
         "\xEF\xBB\xBF[[\"A\",1,\"a\"],[\"B\",2,\"b\"],[\"C\",3,\"c\"]]",
         false,
         {"begin", R"(add:A:["A",1,"a"])", R"(add:B:["B",2,"b"])", R"(add:C:["C",3,"c"])", "loaded", "end",
          "loaded"},
         {"A=1", "B=2", "C=3"}},
        {"malformed file", R"([["A",1,"a"],)", true, {"loaded"}, {}},
        {"not an array", R"({"A":1})", false, {"loaded"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Returns false when there is nothing to remove, so the first row needs no check.
        fs::remove(file);
        if (c.FileText) testkit::WriteFile(file, c.FileText);
        TTestItems store;
        Msgs.Take();  // the previous store's end
        LogCapture log;
        // Switched on beforehand to show that LoadEx leaves events enabled, whatever its argument
        // was.
        store.SetDisableEvent(true);
        store.LoadEx(c.DisableEvent);
        EXPECT_EQ(Msgs.Take(), c.Messages);
        EXPECT_EQ(Codes(store), c.After);
        EXPECT_FALSE(store.DisableEvent());
        // Added elements mark the store as changed even while events are off; a load that brings
        // nothing leaves it unchanged.
        EXPECT_EQ(store.IsChanged(), !c.After.empty());
        EXPECT_TRUE(log.Lines.empty());
    }
}

TEST_F(CustomItemsTest, LoadOfMalformedFileKeepsContentAndSubscriberErrorsAreDropped) {
    TTestItems store;
    store.AddOrUpdate(TRec{"K", 1, "k"});
    // The closing bracket of the outer array is missing, so parsing fails before the list is
    // touched and K stays.
    testkit::WriteFile(store.FileName(), "[[\"A\",1,\"a\"]");
    store.Load();
    EXPECT_EQ(Codes(store), Strings{"K=1"});

    testkit::WriteFile(store.FileName(), R"([["A",1,"a"]])");
    auto sub = Subscribe<TMsgCustomItemsBeginUpdate>(
        [](const void*, const TMsgCustomItemsBeginUpdate&) { throw std::runtime_error("subscriber fails"); });
    Msgs.Take();
    store.Load();
    // The recorder subscribed earlier and so saw "begin" before the other receiver threw. The
    // refresh ends there, without elements, sweep or "end"; Load drops the error and still sends
    // its final "loaded".
    EXPECT_EQ(Msgs.Take(), (Strings{"begin", "loaded"}));
    EXPECT_EQ(Codes(store), Strings{"K=1"});
    EXPECT_FALSE(store.DisableEvent());
}

TEST_F(CustomItemsTest, SaveWritesTheCacheFileAndRotatesTheBackup) {
    TTestItems store;
    EXPECT_EQ(store.FileName(), Base.Path() + "data/136.json");
    const std::string backup = Base.File("data/136.backup");
    store.AddOrUpdate(TRec{"A", 1, "가"});
    // true writes the array on one line; false, used for the second save, spreads it over several
    // lines, which is why that file is compared as parsed JSON.
    store.Save(true);
    EXPECT_FALSE(store.IsChanged());
    EXPECT_EQ(testkit::ReadFile(store.FileName()), R"([["A",1,"가"]])");
    // The first save had no earlier file to set aside.
    EXPECT_FALSE(fs::exists(backup));

    store.AddOrUpdate(TRec{"B", 2, "b"});
    store.Save(false);
    EXPECT_EQ(testkit::ReadFile(backup), R"([["A",1,"가"]])");
    EXPECT_NE(testkit::ReadFile(store.FileName()).find('\n'), std::string::npos);
    EXPECT_EQ(ParseJson(testkit::ReadFile(store.FileName())), store.ToJA());

    store.CheckSave(false);  // nothing changed since the save
    EXPECT_NE(testkit::ReadFile(backup).find("가"), std::string::npos);
    // true saves even without a change. The file holding A and B then becomes the backup, so the
    // backup now equals the store.
    store.CheckSave(true);
    EXPECT_EQ(ParseJson(testkit::ReadFile(backup)), store.ToJA());

    // round trip, and loading marks the store changed so CheckSave writes again
    TTestItems copy;
    copy.Load();
    EXPECT_EQ(Codes(copy), (Strings{"A=1", "B=2"}));
    EXPECT_EQ(copy.Item("A")->Data().Name, "가");
    // With the file deleted, its return proves that CheckSave wrote. That save cleared the changed
    // flag, so after the second deletion nothing is written.
    fs::remove(copy.FileName());
    copy.CheckSave(false);
    EXPECT_TRUE(fs::exists(copy.FileName()));
    fs::remove(copy.FileName());
    copy.CheckSave(false);
    EXPECT_FALSE(fs::exists(copy.FileName()));
}

// A save that is stopped after writing its new text and before putting it in place (a kill, a full disk)
// leaves the list's file as it was, whole, and the next save writes it anew.
TEST_F(CustomItemsTest, AStoppedSaveLeavesTheCacheFileWhole) {
    TTestItems store;
    store.AddOrUpdate(TRec{"A", 1, "가"});
    store.Save(true);
    const std::string before = testkit::ReadFile(store.FileName());
    store.AddOrUpdate(TRec{"B", 2, "b"});
    {
        // The hook is in place only for this block; the CheckSave after it runs through normally.
        TInstallScope<TFileReplaceStepHook> stop(
            [](const std::string&, const std::string&) { throw std::runtime_error("stopped"); });
        LogCapture log;
        // The exception does not get out of CheckSave; the changed flag left standing is what
        // makes a later call try again.
        store.CheckSave(true);
        EXPECT_TRUE(store.IsChanged()) << "the save failed and is tried again";
    }
    EXPECT_EQ(testkit::ReadFile(store.FileName()), before);
    TTestItems copy;
    copy.Load();
    EXPECT_EQ(Codes(copy), Strings{"A=1"});
    store.CheckSave(true);
    EXPECT_FALSE(store.IsChanged());
    EXPECT_EQ(ParseJson(testkit::ReadFile(store.FileName())), store.ToJA());
    EXPECT_EQ(testkit::ReadFile(Base.File("data/136.backup")), before) << "the backup is the file as it was";
}

TEST_F(CustomItemsTest, SaveFailureIsLoggedAndRetried) {
    TTestItems store;
    store.AddOrUpdate(TRec{"A", 1, "a"});
    {
        // the data folder cannot be created: a file takes its name
        testkit::WriteFile(Base.File("data"), "blocker");
        LogCapture log;
        store.CheckSave(false);
        // One failure gives two lines with the same message, first with an empty type and then
        // with "Exception". rfind with position 0 compares only the start of the text, since the
        // exception's own wording varies.
        ASSERT_EQ(log.Lines.size(), 2u);
        EXPECT_EQ(log.Lines[0].rfind(">[TTestItems] Save|Exception=", 0), 0u) << log.Lines[0];
        EXPECT_EQ(log.Lines[1].rfind("Exception>[TTestItems] Save|Exception=", 0), 0u) << log.Lines[1];
        EXPECT_EQ(log.Lines[0].back(), ' ');
        EXPECT_TRUE(store.IsChanged());
        // Clears the way so the next save can create the folder; no new change to the list is
        // needed for the retry.
        fs::remove(Base.File("data"));
    }
    store.CheckSave(false);
    EXPECT_FALSE(store.IsChanged());
    EXPECT_EQ(testkit::ReadFile(store.FileName()), R"([["A",1,"a"]])");

    // the file itself cannot be written (a name longer than the file system allows)
    store.SetFileName(Base.File("data/" + std::string(300, 'x') + ".json"));
    store.AddOrUpdate(TRec{"B", 1, "b"});
    LogCapture log;
    store.CheckSave(false);
    ASSERT_EQ(log.Lines.size(), 2u);
    EXPECT_NE(log.Lines[0].find("[TTestItems] Save|Exception="), std::string::npos);
    EXPECT_TRUE(store.IsChanged());
}
