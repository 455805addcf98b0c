/*
 * Checks a store of supply/demand records keyed by stock code: whole-set refreshes, single
 * changes, its tie to the stock master, and its file with a backup. A whole set is announced by a
 * begin and an end message; in between, elements are applied in array order and items the set did
 * not name are then removed. The tests drain the recorded messages with Take after each action, so
 * each expectation covers what happened since the last drain.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DataSetTestKit.h"
#include "datastore/SPItems.h"
#include "datastore/StockItems.h"
#include "foundation/ProtocolMessages.h"
#include "kit/Kit.h"

using namespace varnok;
using namespace varnok::datasettest;
namespace fs = std::filesystem;

namespace {

using testkit::J;

// A TSPData array of a stock: [S, date, F+K, F, K, M] and R when given.
std::string SP(const std::string& ACode, int AF, int AR = -1) {
    // SP("A", 1, 9) gives ["A",45356,0,1,2,3,9]. A negative AR leaves the seventh value out, which
    // differs from passing 0, and the absence of R is what some tests need.
    std::string text = R"([")" + ACode + R"(",45356,0,)" + std::to_string(AF) + ",2,3";
    if (AR >= 0) text += "," + std::to_string(AR);
    return text + "]";
}

std::string List(const Strings& AElements) {
    std::string text = "[";
    // A text longer than the opening bracket means an element is already there, so the comma goes
    // between elements and an empty list gives [].
    for (const auto& e : AElements) text += (text.size() > 1 ? "," : "") + e;
    return text + "]";
}

// The outcome of the reading is not checked: an array such as [] still gives a record, one without
// a stock code, which the refusal checks use.
TSPData Record(const std::string& AArray) {
    TSPData d;
    d.FromJA(J(AArray));
    return d;
}

// The store's messages as "begin", "end", "add:CODE", "upd:CODE", "del:CODE".
struct SPMessages {
    testkit::MessageRecorder Rec;
    SPMessages() {
        Rec.Watch<TMsgSPItemsBeginUpdate>([](const auto&) { return std::string("begin"); });
        Rec.Watch<TMsgSPItemsEndUpdate>([](const auto&) { return std::string("end"); });
        Rec.Watch<TMsgSPItemChange>([](const TMsgSPItemChange& m) {
            // A message without an item is recorded as "?", so it shows up as a failed comparison
            // instead of a null access.
            return std::string(ChangeText(m.ChangeType)) + ":" + (m.SPItem ? m.SPItem->StockCode() : "?");
        });
    }
    Strings Take() {
        Strings t = Rec.Texts();
        // Emptying the recorder here makes the next Take start from this point.
        Rec.Clear();
        return t;
    }
};

// Each code is followed by a space, the last one too, so expected texts end in a space.
std::string Codes(const TSPItems& AStore) {
    std::string codes;
    AStore.Iterate([&](const TSPItems::TSPItemPtr& AItem) { codes += AItem->StockCode() + " "; });
    return codes;
}

// The directory and the clock are members so that they are in place before a test body creates its
// store, whose file lies under Base.
class SPItemsTest : public testing::Test {
  protected:
    testkit::TempBaseDir Base;
    testkit::FakeClock Clock;
};

}  // namespace

TEST_F(SPItemsTest, WholeSetsStoreRefreshAndSweepBetweenBeginAndEnd) {
    TSPItems store;
    SPMessages msgs;
    bool batchSeen = false;
    auto sub = Subscribe<TMsgSPItemsBeginUpdate>([&](const void* ASender, const TMsgSPItemsBeginUpdate&) {
        EXPECT_EQ(ASender, &store);
        // Sampled while the begin message is being delivered: the batch flag must already be set
        // then, and it is down again once FromJA returns.
        batchSeen = store.IsBatch();
    });
    store.FromJA(J(List({SP("A", 1, 9), SP("B", 1), SP("C", 1)})));
    EXPECT_EQ(msgs.Take(), (Strings{"begin", "add:A", "add:B", "add:C", "end"}));
    EXPECT_TRUE(batchSeen);
    EXPECT_FALSE(store.IsBatch());
    EXPECT_TRUE(store.IsLoaded());
    EXPECT_TRUE(store.IsChanged());

    // A unchanged (stamped anew, nothing announced), B changed, C missing, D new; B has no R this time
    // and does not take A's
    Clock.AdvanceMs(60000);
    store.FromJA(J(List({SP("A", 1, 9), SP("D", 4), SP("B", 2)})));
    // D and B are announced in array order, and C follows because the sweep runs after the
    // elements have been applied.
    EXPECT_EQ(msgs.Take(), (Strings{"begin", "add:D", "upd:B", "del:C", "end"}));
    EXPECT_EQ(Codes(store), "A B D ");
    // The clock moved on a minute between the two sets, so this stamp can only come from the
    // second one, although A's data did not change.
    EXPECT_EQ(store.Item("A")->TimeStamp, Now());
    EXPECT_EQ(store.Item("A")->Data().R, 9);
    EXPECT_EQ(store.Item("B")->Data().R, 0);
    // D follows A directly in the array and has no R, so a value left over from the element before
    // would show here as 9.
    EXPECT_EQ(store.Item("D")->Data().R, 0);

    // a null set empties the store
    store.FromJA(TJson());
    EXPECT_EQ(msgs.Take(), (Strings{"begin", "del:A", "del:B", "del:D", "end"}));
    EXPECT_EQ(store.Count(), 0);
}

TEST_F(SPItemsTest, ElementsWithoutCodeAreLoggedAndSkippedAndAWrongKindStopsTheSweep) {
    TSPItems store;
    store.FromJA(J(List({SP("A", 1), SP("B", 1)})));
    SPMessages msgs;
    {
        testkit::LogCapture log;
        // Three of the five elements give no code: null, an array with five values where SP writes
        // at least six, and an empty code. C is therefore not stored, and B is swept because the
        // set does not name it.
        store.FromJA(J(List({SP("A", 1), "null", R"(["C",45356,0,1,2])", SP("", 5), SP("D", 1)})));
        EXPECT_EQ(log.CountPrefix(">TSPItems.FromJA|Exception=record without stock code"), 3);
    }
    EXPECT_EQ(msgs.Take(), (Strings{"begin", "add:D", "del:B", "end"}));
    EXPECT_FALSE(store.Item(""));
    EXPECT_EQ(Codes(store), "A D ");

    // a number among the elements ends the refresh there: the end message still goes, nothing is swept
    EXPECT_THROW(store.FromJA(J(List({SP("E", 1), "7", SP("A", 1)}))), EJsonConversion);
    // E stands before the number and is stored. A stands after it and is not reached, and D is
    // missing from the set but survives because the sweep did not run.
    EXPECT_EQ(msgs.Take(), (Strings{"begin", "add:E", "end"}));
    EXPECT_FALSE(store.IsBatch());
    EXPECT_EQ(Codes(store), "A D E ");
    EXPECT_EQ(store.Item("A")->TimeStamp, 0);  // stale until the next whole set
    // An object in place of the array raises as well; it is not taken for an empty set, which
    // would clear the store.
    EXPECT_THROW(store.FromJA(J(R"({"A":1})")), EJsonConversion);
}

TEST_F(SPItemsTest, SingleChangesAnnounceOnlyRealChanges) {
    TSPItems store;
    SPMessages msgs;
    std::vector<std::string> callbacks;
    store.OnItemChange = [&](TItemChangeType AType, const TSPItems::TSPItemPtr& AItem) {
        callbacks.push_back(std::string(ChangeText(AType)) + ":" + AItem->StockCode());
    };
    const auto a = store.AddOrUpdate(Record(SP("A", 1)));
    Clock.AdvanceMs(1000);
    // The copy differs from the stored record in the date alone, so it counts as unchanged. Its
    // date and a new stamp are still taken over into the same item.
    TSPData same = Record(SP("A", 1));
    same.T = 45357;  // the date is not compared
    EXPECT_EQ(store.AddOrUpdate(same), a);
    EXPECT_EQ(a->Data().T, 45357);
    EXPECT_EQ(a->TimeStamp, Now());
    store.AddOrUpdate(Record(SP("A", 2)));
    // ItemFromJA expects the record wrapped in an outer array and also stores it, hence add:B
    // below. ItemToJson gives the same wrapping back.
    EXPECT_EQ(store.ItemToJson(store.ItemFromJA(J("[" + SP("B", 1, 4) + "]"))),
              "[" + Record(SP("B", 1, 4)).ToJson() + "]");
    store.Remove("A");
    // Removing a code that is already gone, or was never there, announces nothing.
    store.Remove("A");
    store.Remove("unknown");
    EXPECT_EQ(msgs.Take(), (Strings{"add:A", "upd:A", "add:B", "del:A"}));
    EXPECT_EQ(callbacks, (Strings{"add:A", "upd:A", "add:B", "del:A"}));

    // a record without a code is logged and refused
    {
        testkit::LogCapture log;
        EXPECT_EQ(store.AddOrUpdate(Record("[]")), nullptr);
        EXPECT_EQ(store.ItemFromJA(J(R"([[1,2]])")), nullptr);
        EXPECT_EQ(store.ItemFromJA(J("[]")), nullptr);
        // Three calls are refused but two lines are logged: an outer array without a record in it
        // gives null quietly.
        EXPECT_EQ(log.CountPrefix(">TSPItems.AddOrUpdate|Exception=record without stock code"), 2);
    }
    EXPECT_EQ(Codes(store), "B ");
    EXPECT_THROW(store.ItemFromJA(J("[7]")), EJsonConversion);

    // without events: nothing announced, nothing marked changed; a whole set still marks it
    store.Save();
    // Asserted because the checks below are meaningless unless the store starts out unchanged.
    ASSERT_FALSE(store.IsChanged());
    store.SetDisableEvent(true);
    store.AddOrUpdate(Record(SP("C", 1)));
    store.AddOrUpdate(Record(SP("B", 7)));
    store.Remove("C");
    EXPECT_FALSE(store.IsChanged());
    store.FromJA(J(List({SP("B", 7)})));
    // B already holds 7, so no data differs here, yet a whole set marks the store as changed even
    // with events off. The begin and end messages are sent as well.
    EXPECT_TRUE(store.IsChanged());
    store.SetDisableEvent(false);
    EXPECT_EQ(msgs.Take(), (Strings{"begin", "end"}));

    store.AddOrUpdate(Record(SP("E", 1)));
    // Drops the add of E, so the next Take shows what Clear announces.
    msgs.Take();
    store.Clear();
    EXPECT_EQ(msgs.Take(), (Strings{"del:B", "del:E"}));

    int walked = 0;
    store.AddOrUpdate(Record(SP("F", 1)));
    store.AddOrUpdate(Record(SP("G", 1)));
    store.Iterate([&](const TSPItems::TSPItemPtr&) {
        ++walked;
        throw std::runtime_error("callback");
    });
    // The callback throws for both items and both are visited: Iterate swallows the exception and
    // goes on.
    EXPECT_EQ(walked, 2);
}

TEST_F(SPItemsTest, FollowsTheStockMaster) {
    TSPItems store;
    // StockItems() is shared by the whole process, so the stock added here has to be removed
    // again, which the last part of the test does.
    StockItems().StockItem("900001", true,
                           J(R"(["900001","SP테스트",[45356,0,0,0,0,0,0],1,100,100,130,70,0,0,0,0,0])"));
    ASSERT_TRUE(StockItems().StockItem("900001"));
    const auto linked = store.AddOrUpdate(Record(SP("900001", 1)));
    const auto unlinked = store.AddOrUpdate(Record(SP("900002", 1)));
    EXPECT_EQ(linked->StockItem(), StockItems().StockItem("900001"));
    EXPECT_EQ(unlinked->StockItem(), nullptr);

    SPMessages msgs;
    const auto stock = StockItems().StockItem("900001");
    // An update of a linked stock must not touch the store, and neither may the removal of a stock
    // whose code the store does not hold.
    TMessageManager::DefaultManager().SendMessage(this, TMsgStockItemChange(icUpdate, stock));
    auto stranger = std::make_shared<TStockItem>("900003", nullptr);
    TMessageManager::DefaultManager().SendMessage(this, TMsgStockItemChange(icRemove, stranger));
    EXPECT_EQ(msgs.Take(), Strings{});
    EXPECT_EQ(store.Count(), 2);

    // The master announces the removal and the store reacts by dropping its own item of that code.
    // The item of 900002, which never had a stock, stays.
    StockItems().Remove("900001");
    EXPECT_EQ(msgs.Take(), Strings{"del:900001"});
    EXPECT_EQ(Codes(store), "900002 ");
    EXPECT_EQ(linked->StockItem(), stock);  // the item keeps its stock while someone holds both
}

TEST_F(SPItemsTest, SavesTheWholeSetWithItsBackup) {
    TSPItems store;
    const std::string file = Base.File("data/sp.json");
    const std::string backup = Base.File("data/sp.backup");
    EXPECT_EQ(store.FileName(), file);

    store.FromJA(J(List({SP("A", 1, 2), SP("B", 3)})));
    store.Save();
    const std::string first = testkit::ReadFile(file);
    EXPECT_EQ(first, store.ToJson());
    // Finding the text at position 0 means the file starts with it, so nothing may precede the
    // first bracket.
    EXPECT_EQ(first.rfind("[[\"A\",", 0), 0u);  // compact, no byte-order mark
    // The first save finds no older file, so there is nothing to turn into a backup.
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_FALSE(store.IsChanged());

    // nothing changed: nothing written
    testkit::WriteFile(file, "[]");
    // The file was overwritten from outside with [], so a save that did write would show;
    // otherwise both outcomes would look the same.
    store.Save();
    EXPECT_EQ(testkit::ReadFile(file), "[]");
    // forced: written even so, the older file becoming the backup
    store.CheckSave(true);
    EXPECT_EQ(testkit::ReadFile(file), first);
    EXPECT_EQ(testkit::ReadFile(backup), "[]");

    // the next whole set replaces the backup with the file before it
    store.FromJA(J(List({SP("C", 5)})));
    store.Save();
    // The forced save had left [] in the backup. This save replaces that with the file it is about
    // to supersede.
    EXPECT_EQ(testkit::ReadFile(backup), first);
    EXPECT_EQ(testkit::ReadFile(file), store.ToJson());

    // a load reads the file without item announcements
    TSPItems other;
    SPMessages msgs;
    other.Load();
    EXPECT_EQ(msgs.Take(), (Strings{"begin", "end"}));
    EXPECT_EQ(other.ToJson(), store.ToJson());
    // Loading must turn the announcements on again, or later changes would go unnoticed.
    EXPECT_FALSE(other.DisableEvent());
}

TEST_F(SPItemsTest, ABrokenFileIsLoggedAndLoadsNothing) {
    TSPItems store;
    // The JSON breaks off after the first code, so the parser fails. Load logs that once and does
    // not let the exception out, and events must be on again afterwards.
    testkit::WriteFile(Base.File("data/sp.json"), "[[\"A\",");
    testkit::LogCapture log;
    store.Load();
    EXPECT_EQ(log.CountPrefix("Exception>TSPItems.Load|"), 1);
    EXPECT_EQ(store.Count(), 0);
    EXPECT_FALSE(store.DisableEvent());
}
