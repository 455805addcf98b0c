// The user's watch groups: rows keyed by position, the limit of 100, inserts, removals, moves and
// their messages.

#include <gtest/gtest.h>

#include "itemlists/WatchStockLists.h"
#include "kit/ListTestKit.h"

using namespace varnok;
using listtest::J;
using Strings = std::vector<std::string>;

namespace {

// "<idx>:<code or blank text>" of every row, in list order.
Strings Rows(const TWatchStockItems& AGroup) {
    // The position is read from the row's own data and not counted in the loop, so a row whose Idx
    // disagrees with its place in the list shows up. The underscore tells a blank row from a stock
    // row with the same text.
    Strings rows;
    for (const auto& item : AGroup.ToArray()) {
        const TWatchStockData& d = item->Data();
        rows.push_back(std::to_string(d.Idx) + ":" +
                       (d.NodeType == ntBlank ? "_" + d.BlankText : d.StockCode));
    }
    return rows;
}

// A group loaded with stock rows named by ACodes, in order.
void Load(TWatchStockItems& AGroup, const Strings& ACodes) {
    // The rows take the same way in as a reply: each is written with ToJA and the array is read by
    // FromJA. The position is the index in ACodes. Tests that compare messages call Msgs.Take()
    // afterwards, so that only later ones count.
    TJson rows = TJson::array();
    for (size_t i = 0; i < ACodes.size(); ++i)
        rows.push_back(
            TWatchStockData::Create(static_cast<int32_t>(i), ACodes[i], ntStock, 0, ACodes[i], false, "")
                .ToJA());
    AGroup.FromJA(rows);
}

// A stock row with just a position and a code; the remaining values are neutral.
TWatchStockData Row(int32_t AIdx, const std::string& ACode) {
    return TWatchStockData::Create(AIdx, ACode, ntStock, 0, "", false, "");
}

class WatchStockTest : public testing::Test {
  protected:
    testkit::FakeClock Clock;
    TWatchStockItems Group{5100};
    // Has to carry the same id as Group, whose messages the tests compare.
    listtest::ListMessages Msgs{5100};
};

}  // namespace

TEST_F(WatchStockTest, InsertShiftsTheRowsBehindItAsOneBatch) {
    Load(Group, {"A", "B", "C", "D", "E"});
    Msgs.Take();
    std::vector<bool> batchFlags;
    // Declared after batchFlags, so it is destroyed before the vector its handler writes to.
    auto sub = Subscribe<TMsgCustomItemChange>(
        [&](const void*, const TMsgCustomItemChange&) { batchFlags.push_back(Group.IsBatch()); });
    Group.InsertEx(Row(2, "N"));
    EXPECT_EQ(Rows(Group), (Strings{"0:A", "1:B", "2:N", "3:C", "4:D", "5:E"}));
    // Rows are keyed by position, so an insert does not push keys along. N, C and D overwrite
    // positions 2, 3 and 4, and E goes to the new position 5: three updates and one addition.
    EXPECT_EQ(Msgs.Take(), (Strings{"begin#5100", "upd:2", "upd:3", "upd:4", "add:5", "end#5100"}));
    // One flag for each of the four changes, all seen while the batch was open.
    EXPECT_EQ(batchFlags, std::vector<bool>(4, true));
    EXPECT_FALSE(Group.IsBatch());

    Group.InsertEx(Row(-1, "F"));  // negative: first
    Group.InsertEx(Row(9, "L"));   // past the end: last
    // After the insert at the front there are seven rows, so the position 9 asked for becomes 7
    // and leaves no gap.
    EXPECT_EQ(Rows(Group), (Strings{"0:F", "1:A", "2:B", "3:N", "4:C", "5:D", "6:E", "7:L"}));
}

TEST_F(WatchStockTest, AGroupHoldsAtMostAHundredRows) {
    Strings codes;
    for (int i = 0; i < 99; ++i) codes.push_back("S" + std::to_string(i));
    Load(Group, codes);
    // With 99 rows there is room for exactly one more.
    EXPECT_TRUE(Group.CanInsert());
    Group.InsertEx(Row(0, "X"));
    EXPECT_EQ(Group.Count(), 100);
    EXPECT_FALSE(Group.CanInsert());
    Msgs.Take();
    Group.InsertEx(Row(0, "Y"));
    Group.InsertEx(nullptr, "Z", "z");
    EXPECT_EQ(Group.Count(), 100);
    // The limit is checked before the batch opens, so a refused insert does not even send begin
    // and end. Both overloads behave the same.
    EXPECT_EQ(Msgs.Take(), Strings{});
    EXPECT_EQ(Group.Item("0")->Data().StockCode, "X");

    // A whole group of 101 rows keeps the last 100 of the reply.
    codes.push_back("S99");
    codes.push_back("S100");
    Load(Group, codes);
    EXPECT_EQ(Group.Count(), 100);
    // The rows that stay keep their positions from the reply: they run from 1 to 100 and are not
    // renumbered from 0.
    EXPECT_FALSE(Group.Exists("0"));
    EXPECT_EQ(Group.Item("100")->Data().StockCode, "S100");
}

TEST_F(WatchStockTest, RemoveClosesTheGap) {
    Load(Group, {"A", "B", "C", "D"});
    Msgs.Take();
    Group.RemoveEx(Row(1, "whatever"));  // only the position counts
    EXPECT_EQ(Rows(Group), (Strings{"0:A", "1:C", "2:D"}));
    // C and D are written one position up, over 1 and 2, and then the last position is deleted.
    // The "del" therefore names 3, not the position that was asked for.
    EXPECT_EQ(Msgs.Take(), (Strings{"begin#5100", "upd:1", "upd:2", "del:3", "end#5100"}));

    Group.RemoveEx(Row(7, "A"));  // no row there
    EXPECT_EQ(Rows(Group), (Strings{"0:A", "1:C", "2:D"}));
    // The batch is opened before the row is looked up, so listeners get a matching pair with
    // nothing in between.
    EXPECT_EQ(Msgs.Take(), (Strings{"begin#5100", "end#5100"}));
}

TEST_F(WatchStockTest, BatchEndsAndClearsItsFlagWhenAWriteFails) {
    Load(Group, {"A", "B", "C"});
    Msgs.Take();
    auto sub = Subscribe<TMsgCustomItemChange>([](const void*, const TMsgCustomItemChange& m) {
        // An insert at 0 begins by overwriting a row, so the handler throws in the middle of the
        // batch.
        if (m.ChangeType == icUpdate) throw std::runtime_error("screen failed");
    });
    EXPECT_THROW(Group.InsertEx(Row(0, "N")), std::runtime_error);
    EXPECT_FALSE(Group.IsBatch());
    const Strings msgs = Msgs.Take();
    // Calling back() on an empty vector would be undefined, so the test has to stop here if
    // nothing was sent.
    ASSERT_FALSE(msgs.empty());
    // The end message goes out even though the write failed, so a listener that saw the begin is
    // not left waiting.
    EXPECT_EQ(msgs.back(), "end#5100");
}

TEST_F(WatchStockTest, ReplaceAnnouncesARemovalAndAnAddition) {
    Load(Group, {"A", "B"});
    TWatchStockData blank = TWatchStockData::Create(1, "", ntBlank, 0, "", false, "old");
    // Turns position 1 from a stock row into a blank row, which gives the text changes below
    // something to work on.
    Group.ReplaceEx(blank);
    Msgs.Take();
    blank.BlankText = "new";
    Group.AddOrUpdate(blank);  // the text alone: stored, not announced
    EXPECT_EQ(Msgs.Take(), Strings{});
    EXPECT_EQ(Group.Item("1")->Data().BlankText, "new");
    blank.BlankText = "newer";
    Group.ReplaceEx(blank);
    // Replacing removes and adds the row at the same position, so listeners hear of a text change
    // that AddOrUpdate leaves unannounced.
    EXPECT_EQ(Msgs.Take(), (Strings{"del:1", "add:1"}));
    EXPECT_EQ(Group.Item("1")->Data().BlankText, "newer");

    Group.ReplaceEx(0, "Q", "큐");
    EXPECT_EQ(Group.Item("0")->Data().Memo, "큐");
    Msgs.Take();
    Group.ReplaceEx(Group.Item("0"), "Q", "again");  // same stock: nothing
    Group.ReplaceEx(nullptr, "R", "r");              // no target: nothing
    EXPECT_EQ(Msgs.Take(), Strings{});
    Group.ReplaceEx(Group.Item("0"), "R", "알");
    EXPECT_EQ(Group.Item("0")->Data().StockCode, "R");
    EXPECT_EQ(Group.Item("0")->Data().Memo, "알");
}

TEST_F(WatchStockTest, MoveRunsLaterOnTheMainLoop) {
    Load(Group, {"A", "B", "C", "D", "E"});
    std::vector<std::pair<int, int>> moves;
    auto sub = Subscribe<TMsgWatchStockAfterMove>(
        [&](const void*, const TMsgWatchStockAfterMove& m) { moves.emplace_back(m.DataId, m.Idx); });
    Group.MoveEx(0, 3);
    EXPECT_EQ(Rows(Group), (Strings{"0:A", "1:B", "2:C", "3:D", "4:E"}));  // not yet
    // Lets the event loop run until the queued move has reported itself; the checks below depend
    // on it.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !moves.empty(); }));
    // A leaves position 0, B, C and D close up, and A goes in at 3 as counted after its removal.
    EXPECT_EQ(Rows(Group), (Strings{"0:B", "1:C", "2:D", "3:A", "4:E"}));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{5100, 3}}));

    // The target is passed on unchanged, even past the end.
    Group.MoveEx(1, 42);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return moves.size() == 2; }));
    // C leaves position 1 and lands at the end, position 4, while the message still says 42.
    EXPECT_EQ(Rows(Group), (Strings{"0:B", "1:D", "2:A", "3:E", "4:C"}));
    EXPECT_EQ(moves.back(), std::make_pair(5100, 42));

    // From a position that holds no row: nothing, no message.
    Group.MoveEx(9, 0);
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time.
    testkit::RunEventsFor(50);
    EXPECT_EQ(moves.size(), 2u);
    EXPECT_EQ(Rows(Group), (Strings{"0:B", "1:D", "2:A", "3:E", "4:C"}));
}

TEST(WatchStock, AMoveQueuedForAGroupThatIsGoneDoesNothing) {
    int moves = 0;
    auto sub =
        Subscribe<TMsgWatchStockAfterMove>([&](const void*, const TMsgWatchStockAfterMove&) { ++moves; });
    {
        // The inner scope destroys the group while its move is still queued. The loop runs only
        // afterwards, so the queued call must notice that its group is gone.
        TWatchStockItems group(5101);
        Load(group, {"A", "B"});
        group.MoveEx(0, 1);
    }
    testkit::RunEventsFor(50);
    EXPECT_EQ(moves, 0);
}

// A reply row is read with the group's from-array function: a short one is refused before it can
// remove or overwrite the first row.
TEST_F(WatchStockTest, AShortReplyRowChangesNothing) {
    Load(Group, {"A", "B", "C"});
    Msgs.Take();
    listtest::ExceptionLog log;
    const TJson shortRow = J(R"([1,"B",0,"",0,0])");
    int refused = 0;
    // The three ways to change a row, each fed from the same short array.
    for (const auto& apply : std::vector<std::function<void(const TWatchStockData&)>>{
             [&](const TWatchStockData& d) { Group.RemoveEx(d); },
             [&](const TWatchStockData& d) { Group.ReplaceEx(d); },
             [&](const TWatchStockData& d) { Group.InsertEx(d); },
         }) {
        try {
            // ItemFromJA is evaluated as the argument, so it throws before the list method starts.
            // A cleared row would carry position 0 and hit A instead of B.
            apply(Group.ItemFromJA(shortRow));
        } catch (const EShortItemArray&) {
            ++refused;
        }
    }
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(Rows(Group), (Strings{"0:A", "1:B", "2:C"}));
    EXPECT_EQ(Msgs.Take(), Strings{});
    EXPECT_EQ(log.Lines,
              Strings(3, "TWatchStockItems.ItemFromJA|Exception=item array of 6 elements, 7 needed"));
    // The record itself reads such an array as a cleared row and says so.
    TWatchStockData d = TWatchStockData::Create(5, "X", ntBlank, 1, "m", true, "t");
    EXPECT_FALSE(d.FromJA(shortRow));
    EXPECT_EQ(d.ToJA(), J(R"([0,"",0,"",0,0,""])"));
}

TEST_F(WatchStockTest, StockRowsBlankRowsAndCounts) {
    Load(Group, {"A", "B"});
    // A row goes in before the item it is given; with a null item, as in the next two calls, it
    // goes to the end.
    Group.InsertBlank(Group.Item("1"), "--- 반도체 ---");
    Group.InsertEx(nullptr, "C", "씨");
    Group.InsertBlank(nullptr, "끝");
    // The same stock may stand in a group more than once; here the new A goes in before the old
    // one.
    Group.InsertEx(Group.Item("0"), "A", "에이");
    EXPECT_EQ(Rows(Group), (Strings{"0:A", "1:A", "2:_--- 반도체 ---", "3:B", "4:C", "5:_끝"}));
    EXPECT_EQ(Group.StockCount(), 4);
    EXPECT_EQ(Group.Item("4")->Data().Memo, "씨");
    EXPECT_TRUE(Group.ExistsStockCode("C"));
    EXPECT_FALSE(Group.ExistsStockCode(""));  // blank rows are not looked at

    Group.RemoveAllStock("A");
    // Both rows of A are gone and the remaining ones are numbered from 0 again.
    EXPECT_EQ(Rows(Group), (Strings{"0:_--- 반도체 ---", "1:B", "2:C", "3:_끝"}));
    EXPECT_EQ(Group.StockCount(), 2);

    const TWatchStockData fresh = Group.NewStockData("D");
    // The new row gets the next position after the four present, but is only returned and not put
    // into the group.
    EXPECT_EQ(fresh.ToJA(), J(R"([4,"D",0,"",0,0,""])"));
}

TEST_F(WatchStockTest, SortAndRebuildIdx) {
    // The positions arrive unordered and with gaps, and loading leaves them like that.
    TJson rows = J(R"([[7,"C",0,"",0,0,""],[2,"A",0,"",0,0,""],[5,"B",0,"",0,0,""]])");
    Group.FromJA(rows);
    Msgs.Take();
    Group.Sort();
    EXPECT_EQ(Rows(Group), (Strings{"2:A", "5:B", "7:C"}));
    EXPECT_EQ(Msgs.Take(), Strings{});  // sorting announces nothing
    EXPECT_TRUE(Group.IsLoaded());
    Group.RebuildIdx();
    EXPECT_EQ(Rows(Group), (Strings{"0:A", "1:B", "2:C"}));
    // The position is the key, so renumbering is a removal and an addition for each row. Going in
    // ascending order keeps them from colliding: position 2 is freed in the first step before B or
    // C could need it.
    EXPECT_EQ(Msgs.Take(), (Strings{"del:2", "add:0", "del:5", "add:1", "del:7", "add:2"}));
}

TEST(WatchStock, TheHolderKeepsThreeGroups) {
    TWatchStockItemsCore core;
    std::vector<int> ids;
    core.Iterate([&](TWatchStockItems* AItems, bool&) { ids.push_back(AItems->DataId()); });
    EXPECT_EQ(ids, (std::vector<int>{5100, 5101, 5102}));
    ids.clear();
    core.Iterate([&](TWatchStockItems* AItems, bool& AStop) {
        ids.push_back(AItems->DataId());
        // Setting the flag ends the walk after the current group.
        AStop = true;
    });
    EXPECT_EQ(ids, std::vector<int>{5100});

    Load(*core.Items(5101), {"A", "B"});
    TWatchStockItems* seen = nullptr;
    core.Items(5101, [&](TWatchStockItems* AItems) { seen = AItems; });
    // The wrapper type marks the argument as an index, where a plain int is a group id: index 1
    // and id 5101 are the same group.
    EXPECT_EQ(seen, core.Items(TWatchStockItemsCore::TMaxWatchStockItemsCount{1}));
    core.Items(5200, [&](TWatchStockItems* AItems) { seen = AItems; });
    // The callback runs for an unknown id too, with a null pointer, so callers have to check what
    // they get.
    EXPECT_EQ(seen, nullptr);
    EXPECT_TRUE(core.ExistsStock("B"));
    EXPECT_FALSE(core.ExistsStock("Z"));

    listtest::ListMessages msgs(5101);
    // Set to false first, so that the true found after Clear can only come from Clear itself.
    core.Items(5101)->SetIsFirstTime(false);
    core.Clear();
    EXPECT_EQ(msgs.Take(), (Strings{"del:0", "del:1"}));
    EXPECT_EQ(core.Items(5101)->Count(), 0);
    EXPECT_TRUE(core.Items(5101)->IsFirstTime());
    EXPECT_FALSE(core.ExistsStock("B"));
}
