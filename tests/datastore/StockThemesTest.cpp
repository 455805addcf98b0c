/*
 * Exercises a tree of stock themes, in which groups hold themes and themes hold stocks: loading it
 * from nested JSON arrays, the figures worked out from member stocks, ranking, walks, and the
 * periodic recalculation. Before each test a small fixed market goes into the shared stock master,
 * so expected figures can be checked by hand against a standard price of 1000. The master has to
 * be filled before a theme payload is loaded, because members are linked to their stocks during
 * the load. Results are read back through a one-line text of the tree, recorded messages, captured
 * log lines and a clock the tests advance by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "datastore/StockItems.h"
#include "datastore/StockThemes.h"
#include "datastore/StockThemesTimer.h"
#include "foundation/LogDetail.h"
#include "foundation/ProtocolMessages.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {

// Both the price data of the stocks and the start of the fake clock use this time, so the data is
// never older or newer than "now" when a test begins.
const TDateTime kNow = EncodeDateTime(2024, 3, 5, 10, 0, 0);

// A full stock item array: standard price 1000, the given close and volume, listed shares in thousands.
TJson StockJA(const std::string& ACode, int AClose, uint64_t AVolume, int64_t AShares) {
    // The close fills four neighbouring positions, so the change rate follows from AClose alone:
    // 1030 against 1000 is +3 %.
    TJson ja =
        TJson::array({ACode, "S" + ACode, TJson::array({kNow, AClose, AClose, AClose, AClose, AVolume, 1}), 1,
                      1000, 1000, 1300, 700, 0, 0, 0, 0, 0});
    ja.push_back(TJson::array());
    // With shares in thousands, 1000 at a close of 1030 means 1,000,000 shares and a market value
    // of 1,030,000,000 won.
    ja.push_back(TJson::array({AShares, 100, "", 0, 0.0, 0.0, 0.0, 0, 0}));
    for (int i = 0; i < 6; ++i) ja.push_back(TJson::array());
    return ja;
}

// [code] entries of a theme.
TJson Stocks(const std::vector<std::string>& ACodes) {
    // Starting from an explicit array matters for an empty code list: the theme then carries an
    // empty stock array, not a null value.
    TJson ja = TJson::array();
    for (const auto& code : ACodes) ja.push_back(TJson::array({code}));
    return ja;
}

TJson Theme(const std::string& AId, const std::vector<std::string>& ACodes) {
    return TJson::array({AId, Stocks(ACodes)});
}

// AType stays a plain int so that a test can pass a value outside the enumeration.
TJson Group(const std::string& AId, const std::string& AName, int AType, TJson AThemes) {
    return TJson::array({AId, AName, AType, std::move(AThemes)});
}

// "group[theme:code,code;theme:...]" in list order.
std::string Shape(const TStockThemesCore& ACore) {
    std::string text;
    ACore.Iterate([&](const TStockThemesCore::TGroupPtr& AGroup) {
        // Name and type number follow the group id, and separators trail: a theme without stocks
        // reads "C:;" and a group without themes ends in "[]". Themes appear in rank order, so a
        // changed rate can change this text even when the members are the same.
        text += AGroup->Id() + "(" + AGroup->Name() + "/" + std::to_string(Ord(AGroup->ThemesType())) + ")[";
        AGroup->Iterate([&](const TStockThemes::TThemePtr& ATheme) {
            text += ATheme->Id() + ":";
            ATheme->Iterate([&](const TStockTheme::TItemPtr& AItem) { text += AItem->StockCode() + ","; });
            text += ";";
        });
        text += "]";
    });
    return text;
}

// The stock master is reached through a global function and outlives a test, so the fixture fills
// it in SetUp and empties it in TearDown. A test that also loads the global theme core has to
// clear that one itself.
class StockThemesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // +3 %, -1 %, +2.5 %, +5 %, -3 %, +1 %, -2 %
        StockItems().FromJA(
            TJson::array({StockJA("000001", 1030, 100, 1000), StockJA("000002", 990, 200, 2000),
                          StockJA("000003", 1025, 300, 1000), StockJA("000004", 1050, 1, 1000),
                          StockJA("000005", 970, 1, 1000), StockJA("000006", 1010, 1, 1000),
                          StockJA("000007", 980, 1, 1000)}));
        // Each watcher turns its message into a short word, so a test can compare the sequence of
        // messages as a list of texts.
        Rec.Watch<TMsgStockThemesClear>([](const auto&) { return std::string("clear"); });
        Rec.Watch<TMsgStockThemesCalculated>([](const auto&) { return std::string("calculated"); });
        Rec.Watch<TMsgStockThemesLoaded>([](const auto&) { return std::string("loaded"); });
    }
    void TearDown() override { StockItems().Clear(); }

    testkit::TempBaseDir Base;
    testkit::FakeClock Clock{kNow};
    testkit::LogCapture Log;
    testkit::MessageRecorder Rec;
};

using Texts = std::vector<std::string>;

}  // namespace

TEST_F(StockThemesTest, PayloadShapes) {
    const TJson good =
        TJson::array({Group("g1", "Themes", 1, TJson::array({Theme("AI", {"000001", "000002"})}))});
    // Where ids repeat, the later entry replaces the earlier one and nothing is merged: theme A
    // listed with 000001 and then with 000002 ends up with 000002 alone. A later group entry
    // without a themes position is different: it drops the themes but leaves the first name and
    // type, hence "g1(First/1)[]".
    struct Case {
        const char* Name;
        TJson Payload;
        bool Loaded;
        std::string Shape;  // after a load that succeeds (themes ordered by change rate)
        // Totals expected after the call. A refused payload must leave the tree loaded beforehand,
        // so those rows repeat its 1 group, 1 theme and 2 members and leave Shape empty, as it is
        // not compared.
        int Groups, Themes, Members;
    } cases[] = {
        {"empty payload", TJson::array(), true, "", 0, 0, 0},
        {"one group, one theme, two stocks", good, true, "g1(Themes/1)[AI:000001,000002,;]", 1, 1, 2},
        {"group id twice: the later entry wins",
         TJson::array({Group("g1", "First", 1, TJson::array({Theme("A", {"000001"})})),
                       Group("g2", "Other", 3, TJson::array()),
                       Group("g1", "Second", 2, TJson::array({Theme("B", {"000002"}), Theme("C", {})}))}),
         true, "g1(Second/2)[C:;B:000002,;]g2(Other/3)[]", 2, 2, 1},
        {"group id twice, the later with three positions empties it",
         TJson::array({Group("g1", "First", 1, TJson::array({Theme("A", {"000001"})})),
                       TJson::array({"g1", "Second", 2})}),
         true, "g1(First/1)[]", 1, 0, 0},
        {"theme and stock twice, a one-position theme, an empty stock entry",
         TJson::array({Group(
             "g1", "G", 1,
             TJson::array(
                 {Theme("A", {"000001", "000001"}), Theme("A", {"000002"}), TJson::array({"B"}),
                  TJson::array({"C", TJson::array({TJson::array(), TJson::array({"000003", 9})})})}))}),
         true, "g1(G/1)[C:000003,;B:;A:000002,;]", 1, 3, 2},
        {"a type outside the enumeration reads as none", TJson::array({Group("g1", "G", 9, TJson::array())}),
         true, "g1(G/0)[]", 1, 0, 0},
        {"short group", TJson::array({TJson::array({"g9", "Short"})}), false, "", 1, 1, 2},
        {"group that is no array", TJson::array({"g9"}), false, "", 1, 1, 2},
        {"empty theme entry", TJson::array({Group("g9", "G", 1, TJson::array({TJson::array()}))}), false, "",
         1, 1, 2},
        {"stock entry that is no array",
         TJson::array({Group("g9", "G", 1, TJson::array({TJson::array({"T", TJson::array({"000001"})})}))}),
         false, "", 1, 1, 2},
        {"themes position that is no array", TJson::array({TJson::array({"g9", "G", 1, "x"})}), false, "", 1,
         1, 2},
        {"a bad entry after good ones",
         TJson::array({Group("g8", "G", 1, TJson::array({Theme("T", {"000001"})})), TJson::array({"g9"})}),
         false, "", 1, 1, 2},
        {"payload that is no array", TJson::object({{"g1", 1}}), false, "", 1, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStockThemesCore core;
        ASSERT_TRUE(core.FromJA(good));
        // Holding the pointer across the second load shows what happens to a group someone still
        // uses: after a replacement it is marked removed and has no core, after a refusal it is
        // still the very same object in the tree.
        const auto before = core.Item("g1");
        // The preparing load sends its own messages, so they are dropped here; otherwise a refused
        // payload would seem to have announced something.
        Rec.Clear();
        Log.Clear();
        EXPECT_EQ(core.FromJA(c.Payload), c.Loaded);
        EXPECT_EQ(core.ThemeGroupCount(), c.Groups);
        EXPECT_EQ(core.ThemeCount(), c.Themes);
        EXPECT_EQ(core.ThemeStockCount(), c.Members);
        if (c.Loaded) {
            EXPECT_EQ(Shape(core), c.Shape);
            EXPECT_EQ(Rec.Texts(), (Texts{"clear", "calculated", "loaded"}));
            EXPECT_TRUE(before->IsRemoved());
            EXPECT_EQ(before->ThemesCore(), nullptr);
        } else {
            // the tree in use stays, nothing is announced, the failure is logged
            EXPECT_EQ(Shape(core), "g1(Themes/1)[AI:000001,000002,;]");
            EXPECT_EQ(core.Item("g1"), before);
            EXPECT_FALSE(before->IsRemoved());
            EXPECT_FALSE(core.Item("g9"));
            EXPECT_EQ(Rec.Count(), 0u);
            EXPECT_EQ(Log.CountPrefix("Exception>TStockThemesCore.FromJA|Exception="), 1);
        }
    }
    TStockThemesCore core;
    EXPECT_FALSE(core.FromJA(TJson()));
    // Nothing clears Rec after the table, so this zero also depends on its last row being a
    // refused payload. Add rows that load successfully above that one.
    EXPECT_EQ(Rec.Count(), 0u);
}

TEST_F(StockThemesTest, EachThemesLineOfALoadIsWrittenAtTheDetailedLevelOnly) {
    const TJson payload = TJson::array(
        {Group("g1", "Themes", 1, TJson::array({Theme("AI", {"000001"}), Theme("BIO", {"000002"})}))});
    // Both levels use a fresh core and an emptied log, so the counts belong to one load each: the
    // group line appears once either way, the lines of the 2 themes only in the verbose pass.
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        SetVerboseLog(verbose);
        Log.Clear();
        TStockThemesCore core;
        ASSERT_TRUE(core.FromJA(payload));
        EXPECT_EQ(Log.CountPrefix("DEBUG2>테마|Id=g1|Name=Themes|"), 1);  // the group's line stays
        EXPECT_EQ(Log.CountPrefix("DEBUG2>===>테마|Id="), verbose ? 2 : 0);
    }
    // The loop ends with verbose on, and the switch is not tied to the fixture, so it is turned
    // off for the tests that follow.
    SetVerboseLog(false);
}

TEST_F(StockThemesTest, MessagesComeInOrderAroundTheReplacement) {
    TStockThemesCore core;
    // Loaded before any subscription exists, so the texts collected below come from the
    // replacement alone.
    core.FromJA(TJson::array({Group("old", "Old", 1, TJson::array({Theme("A", {"000001"})}))}));
    Texts seen;
    // The handles must stay in scope while the second load runs. Being declared after core and
    // seen, they are also destroyed before the objects their callbacks refer to.
    auto s1 = Subscribe<TMsgStockThemesClear>([&](const void* ASender, const TMsgStockThemesClear&) {
        EXPECT_EQ(ASender, &core);
        seen.push_back(std::string("clear:") + (core.Item("old") ? "old" : "-") +
                       (core.Item("new") ? "new" : "-"));
    });
    auto s2 = Subscribe<TMsgStockThemesCalculated>([&](const void*, const TMsgStockThemesCalculated&) {
        const auto theme = core.Item("new") ? core.Item("new")->Item("B") : nullptr;
        seen.push_back("calculated:" + std::to_string(theme ? theme->Rank() : -1));
    });
    auto s3 = Subscribe<TMsgStockThemesLoaded>([&](const void*, const TMsgStockThemesLoaded&) {
        seen.push_back("loaded:" + std::to_string(core.ThemeStockCount()));
    });
    core.FromJA(TJson::array(
        {Group("new", "New", 1, TJson::array({Theme("A", {"000002"}), Theme("B", {"000001", "000003"})}))}));
    // The clear message is sent while the old tree is still reachable and the new one is not. By
    // the calculated message the new tree is in place and ranked: B averages (3 + 2.5) / 2 = 2.75
    // % and so stands ahead of A with -1 %.
    EXPECT_EQ(seen, (Texts{"clear:old-", "calculated:1", "loaded:3"}));
}

TEST_F(StockThemesTest, AveragesCountUnlinkedMembers) {
    TStockThemesCore core;
    core.FromJA(TJson::array(
        {Group("g", "G", 1,
               TJson::array({Theme("three", {"000001", "000002", "999999"}), Theme("none", {})})),
         Group("empty", "E", 2, TJson::array())}));
    const auto group = core.Item("g");
    const auto three = group->Item("three");
    // The unknown code 999999 adds 0 to the sum but still counts in the divisor: (3 - 1 + 0) / 3.
    EXPECT_NEAR(three->ChangeRatePercnt(), 2.0 / 3.0, 1e-12);
    // Each member is cut down to whole units of 100,000,000 won before adding: 10.3 gives 10 and
    // 19.8 gives 19. Adding first would give 30.1 and so 30.
    EXPECT_EQ(three->MarketCaps(), 10u + 19u);  // 1,030,000,000 and 1,980,000,000 won
    // Built from the already truncated 29 units, not from the exact 3,010,000,000 won.
    EXPECT_EQ(three->MarketCapsForVST(), 2900000000u);
    EXPECT_DOUBLE_EQ(three->VolumeAvg(), 100.0);  // (100 + 200 + 0) / 3
    const auto unlinked = three->Item("999999");
    ASSERT_TRUE(unlinked);
    EXPECT_FALSE(unlinked->StockItem());
    EXPECT_EQ(unlinked->ChangeRatePercnt(), 0);
    EXPECT_EQ(three->Item("000001")->Id(), "g|three|000001");
    EXPECT_EQ(three->Item("000001")->ThemesCore(), &core);
    EXPECT_EQ(three->ThemesId(), "g");

    const auto none = group->Item("none");
    EXPECT_EQ(none->ChangeRatePercnt(), 0);
    EXPECT_EQ(none->VolumeAvg(), 0);
    EXPECT_EQ(none->MarketCaps(), 0u);
    EXPECT_EQ(group->MarketCaps(), 29u);

    const auto empty = core.Item("empty");
    EXPECT_EQ(empty->MarketCaps(), 0u);
    // With no themes to compare, both limits keep their opposite extremes, so the minimum lies
    // above the maximum. Code that uses them as a range has to check for an empty group first.
    EXPECT_EQ(empty->MinChangeRatePercnt(), 2147483647.0);
    EXPECT_EQ(empty->MaxChangeRatePercnt(), -2147483647.0);
    EXPECT_EQ(core.StockThemesName("empty"), "E");
    EXPECT_EQ(core.StockThemesName("nope"), "");
    EXPECT_FALSE(core.Item("nope"));
    EXPECT_EQ(StockThemesTypeText(empty->ThemesType()), "업종");

    // A stock that enters the master after the load stays unlinked until the next load.
    StockItems().StockItem("999999", true, StockJA("999999", 2000, 5, 1000));
    // Recalculating does not look stocks up again. Had 999999 been linked, its +100 % would have
    // lifted the average to (3 - 1 + 100) / 3 = 34 %.
    core.ExecuteCalc();
    EXPECT_NEAR(three->ChangeRatePercnt(), 2.0 / 3.0, 1e-12);
    EXPECT_FALSE(unlinked->StockItem());
}

TEST_F(StockThemesTest, RanksAndTreemapTiles) {
    TStockThemesCore core;
    core.FromJA(TJson::array(
        {Group("tie", "T", 1,
               TJson::array({Theme("B", {"000003"}), Theme("X", {"000001"}), Theme("a", {"000003"})})),
         Group(
             "tiles", "T", 1,
             TJson::array({Theme("up5", {"000004"}), Theme("down3", {"000005"}), Theme("up1", {"000006"})})),
         Group("alone", "T", 1, TJson::array({Theme("down2", {"000007"})}))}));
    const auto tie = core.Item("tie");
    EXPECT_EQ(tie->Item("X")->Rank(), 1);
    // B and a both stand at +2.5 %, so the id decides; a case-sensitive comparison would put "B"
    // first.
    EXPECT_EQ(tie->Item("a")->Rank(), 2);  // ids compare without case
    EXPECT_EQ(tie->Item("B")->Rank(), 3);
    Texts order;
    tie->Iterate([&](const TStockThemes::TThemePtr& ATheme) { order.push_back(ATheme->Id()); });
    EXPECT_EQ(order, (Texts{"X", "a", "B"}));

    const auto tiles = core.Item("tiles");
    // The group runs from -3 % to +5 %, and the expected values are spaced by 100 / 8 = 12.5 per
    // percentage point with the fraction dropped: 37.5 gives 37, four points higher 87.5 gives 87,
    // and another four 137.5 gives 137.
    EXPECT_EQ(tiles->Item("down3")->ChangeRatePercntForTreemap(), 37u);
    EXPECT_EQ(tiles->Item("up1")->ChangeRatePercntForTreemap(), 87u);
    EXPECT_EQ(tiles->Item("up5")->ChangeRatePercntForTreemap(), 137u);
    // A lone theme is both minimum and maximum of its group, so the range has zero width and the
    // spacing seen above cannot apply.
    EXPECT_EQ(core.Item("alone")->Item("down2")->ChangeRatePercntForTreemap(), 2801u);

    // The sorting walk: the index counts completed calls; a failing call does not count; stop ends it.
    Texts walked;
    // The comparer orders by id for this walk: down3, up1, up5, the reverse of the rank order.
    // down3 gets index 0, up1 throws and leaves the count at 1, so up5 gets index 1.
    tiles->Iterate(
        [&](const TStockThemes::TThemePtr& ATheme, int AIndex, bool& AStop) {
            if (ATheme->Id() == "up1") throw std::runtime_error("boom");
            walked.push_back(ATheme->Id() + "@" + std::to_string(AIndex));
            AStop = AIndex == 1;
        },
        [](const TStockThemes::TThemePtr& A, const TStockThemes::TThemePtr& B) {
            return A->Id().compare(B->Id());
        });
    EXPECT_EQ(walked, (Texts{"down3@0", "up5@1"}));
}

TEST_F(StockThemesTest, AStockThatLeavesTheMasterLeavesEveryTheme) {
    TStockThemesCore core;
    core.FromJA(TJson::array(
        {Group("g", "G", 1,
               TJson::array({Theme("A", {"000001", "000002"}), Theme("B", {"000002", "000003"})})),
         Group("h", "H", 1, TJson::array({Theme("C", {"000002"})}))}));
    const auto kept = core.Item("g")->Item("A")->Item("000002");
    const auto stock = StockItems().Find("000002");
    ASSERT_TRUE(stock);

    // Messages sent by hand that must leave the tree alone: an update, an add for a stock already
    // linked, and a removal that carries no stock.
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockItemChange(icUpdate, stock));
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockItemChange(icAdd, stock));
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockItemChange(icRemove, nullptr));
    EXPECT_EQ(Shape(core), "g(G/1)[A:000001,000002,;B:000002,000003,;]h(H/1)[C:000002,;]");

    // Removal goes through the master and no method of the core is called, yet the stock
    // disappears from both themes of g and from h. Theme C stays in place although it is now
    // empty.
    StockItems().Remove("000002");
    EXPECT_EQ(Shape(core), "g(G/1)[A:000001,;B:000003,;]h(H/1)[C:;]");
    EXPECT_TRUE(kept->IsRemoved());
    EXPECT_EQ(kept->StockCode(), "000002");  // a member kept by a screen stays readable
    core.ExecuteCalc();
    // Only 000001 is left to average; with 000002 still counted the result would be (3 - 1) / 2 =
    // 1 %.
    EXPECT_DOUBLE_EQ(core.Item("g")->Item("A")->ChangeRatePercnt(), 3.0);
}

TEST_F(StockThemesTest, WalksSurviveCallbacksThatChangeTheTree) {
    TStockThemesCore core;
    const TJson payload =
        TJson::array({Group("g1", "G", 1, TJson::array({Theme("A", {"000001", "000002", "000003"})})),
                      Group("g2", "G", 1, TJson::array({Theme("B", {"000004"})})),
                      Group("g3", "G", 1, TJson::array({Theme("C", {"000005"})}))});
    core.FromJA(payload);

    // Removing the next group from inside the walk: it is not visited.
    Texts visited;
    // An exception from a callback does not reach the caller of Iterate, so the throw at g3 needs
    // no handler here.
    core.Iterate([&](const TStockThemesCore::TGroupPtr& AGroup) {
        visited.push_back(AGroup->Id());
        if (AGroup->Id() == "g1") core.Remove(core.Item("g2"));
        if (AGroup->Id() == "g3") throw std::runtime_error("swallowed");
    });
    EXPECT_EQ(visited, (Texts{"g1", "g3"}));

    // Members removed by an earlier callback are skipped.
    const auto theme = core.Item("g1")->Item("A");
    Texts members;
    theme->Iterate([&](const TStockTheme::TItemPtr& AItem) {
        members.push_back(AItem->StockCode());
        // The first call, for 000001, removes the member still to come and then the current one.
        // The second call, for 000003, asks for 000002 again, which shows that removing an absent
        // code does no harm.
        theme->Remove("000002");
        theme->Remove(AItem);
    });
    EXPECT_EQ(members, (Texts{"000001", "000003"}));
    EXPECT_EQ(theme->Count(), 0);

    // A whole new tree loaded from inside a walk over the old one: the old groups stay valid objects
    // and the walk ends quietly.
    core.FromJA(payload);
    visited.clear();
    core.Iterate([&](const TStockThemesCore::TGroupPtr& AGroup) {
        visited.push_back(AGroup->Id());
        // This load marks g2 and g3 of the old tree as removed, so the outer walk skips them and
        // does not move on to the new groups of the same ids. AGroup itself is now detached, and
        // its themes must still be able to calculate.
        core.FromJA(payload);
        AGroup->Iterate([](const TStockThemes::TThemePtr& ATheme) { ATheme->ExecuteCalc(); });
    });
    EXPECT_EQ(visited, (Texts{"g1"}));
    EXPECT_EQ(core.ThemeGroupCount(), 3);
}

TEST_F(StockThemesTest, TheTenSecondRecalculation) {
    // This test uses the global core, as that is the one the timer recalculates.
    StockThemesCore().FromJA(TJson::array({Group("g", "G", 1, TJson::array({Theme("A", {"000001"})}))}));
    const auto theme = StockThemesCore().Item("g")->Item("A");
    EXPECT_DOUBLE_EQ(theme->ChangeRatePercnt(), 3.0);
    Rec.Clear();
    {
        // The ten seconds count from here, and time passes only through Clock, so each Tick below
        // falls at a known moment: 9, 10, 15, 20, 30 and 40 seconds.
        TStockThemesCalcTimer timer;
        // Moves the price from 1030 to 1100, which is +10 % on the standard price. The theme keeps
        // showing 3 % until the next calculation picks it up.
        StockItems().UpdateCheData(TNetCheData::Create("000001", kNow, 1000, 1100, 1000, 1100, 500, 1));
        Clock.AdvanceMs(9000);
        timer.Tick();
        EXPECT_EQ(Rec.Count(), 0u);
        EXPECT_DOUBLE_EQ(theme->ChangeRatePercnt(), 3.0);  // figures stay between calculations
        Clock.AdvanceMs(1000);
        timer.Tick();
        EXPECT_EQ(Rec.Texts(), (Texts{"calculated"}));
        EXPECT_DOUBLE_EQ(theme->ChangeRatePercnt(), 10.0);
        Clock.AdvanceMs(5000);
        timer.Tick();
        EXPECT_EQ(Rec.Count(), 1u);
        Clock.AdvanceMs(5000);
        timer.Tick();
        EXPECT_EQ(Rec.Count(), 2u);

        // A failing calculation is logged and the timer goes on.
        auto failing = Subscribe<TMsgStockThemesCalculated>(
            [](const void*, const TMsgStockThemesCalculated&) { throw std::runtime_error("boom"); });
        Clock.AdvanceMs(10000);
        timer.Tick();
        EXPECT_TRUE(Log.Has("오류찾기>TClientCore.DoCalcStockThemesTimer|boom"));
        failing.Reset();
        Clock.AdvanceMs(10000);
        timer.Tick();
        // The failed round counts as well, because the recorder received its message too: 2 at 20
        // seconds, 3 at 30 and 4 at 40.
        EXPECT_EQ(Rec.Count(), 4u);
    }
    // TearDown empties only the stock master, so the global core is cleared here to keep this tree
    // out of later tests. The timer has already gone out of scope by then.
    StockThemesCore().Clear();
}
