// The advertisement manager over the real advertisement list (data id 106), fed as the data server
// feeds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datastore/DataItems.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "kit/Kit.h"
#include "sessions/DataDispatch.h"
#include "shell/PcAdCore.h"

using namespace varnok;

namespace {

// The cases expect an inactive manager, an empty table and a refresh count of zero at their start,
// so each needs a manager that no earlier case has filled.
class PcAdCoreTest : public testing::Test {
  protected:
    void SetUp() override {
        FLoaded = Subscribe<TMsgPcAdImagesLoaded>([this](const void* ASender, const TMsgPcAdImagesLoaded&) {
            ++Announced;
            EXPECT_EQ(ASender, &PcAdCore());
        });
    }
    // Command 196: one change of the list.
    void Change(int AChangeType, const TJson& AItemJA) {
        // The item's first element is its key and is sent twice: alone before the change type and
        // again inside the item. Adding "a" gives [106, "a", 0, ["a", ...]]. The cases below use
        // type 0 for an add, 1 for an update and 2 for a removal.
        Dispatch.ProcessCmd("", TJson(), 196, TJson{106, AItemJA[0], AChangeType, AItemJA});
    }
    // Command 192: the whole list.
    void Load(const TJson& AItemsJA) { Dispatch.ProcessCmd("", TJson(), 192, TJson{106, AItemsJA}); }

    testkit::TempBaseDir Base;
    TDataDispatch Dispatch;
    int Announced = 0;
    // Declared after the counter its handler increments, so it is destroyed first and no
    // announcement can reach a counter that is gone.
    TMessageSubscription FLoaded;
};

TEST_F(PcAdCoreTest, ALoadFillsTheTableWithTrimmedAddressesAndBlankOnesGetNoEntry) {
    TPcAdCore& ads = PcAdCore();
    Load(TJson::array({TJson{"top", "  http://ads/top.png ", "http://varnok.example/top"},
                       TJson{"blank", "   ", "http://varnok.example/blank"},
                       TJson{"side", "http://ads/side.png", ""}}));
    // Each added advertisement and the load itself refresh, each refresh announced.
    EXPECT_EQ(Announced, ads.RefreshCount());
    // The equality above would also hold with zero on both sides; this rules that out.
    EXPECT_GE(Announced, 1);
    EXPECT_EQ(ads.Table(), (std::map<std::string, std::string>{{"top", "http://ads/top.png"},
                                                               {"side", "http://ads/side.png"}}));
    // The item itself keeps its spaces: only the table holds the trimmed address, so the two
    // differ for the same key.
    EXPECT_EQ(ads.GetImgURL("top"), "  http://ads/top.png ");
    EXPECT_EQ(ads.GetLink("top"), "http://varnok.example/top");
    EXPECT_EQ(ads.GetLink("none"), "");
    EXPECT_EQ(ads.GetImgURL("none"), "");
}

TEST_F(PcAdCoreTest, AddsAndUpdatesRefreshARemovalDoesNot) {
    TPcAdCore& ads = PcAdCore();
    Change(0, TJson{"a", "http://ads/a.png", "http://l/a"});
    EXPECT_EQ(Announced, 1);
    Change(1, TJson{"a", "http://ads/a2.png", "http://l/a"});
    EXPECT_EQ(Announced, 2);
    EXPECT_EQ(ads.Table().at("a"), "http://ads/a2.png");
    Change(2, TJson{"a", "", ""});
    EXPECT_EQ(Announced, 2) << "a removal starts no refresh";
    EXPECT_EQ(ads.Table().count("a"), 1u) << "and leaves the entry";
}

TEST_F(PcAdCoreTest, StartRefreshesAndRunsTheHourlyTimerStopEndsItButChangesStillRefresh) {
    TPcAdCore& ads = PcAdCore();
    EXPECT_FALSE(ads.Active());
    ads.SetActive(true);
    EXPECT_TRUE(ads.Active());
    // Starting refreshes at once and does not wait for the first tick an hour later.
    EXPECT_EQ(Announced, 1);
    EXPECT_TRUE(ads.Timer().isActive());
    EXPECT_EQ(ads.Timer().interval(), 3600000);
    ads.Start();  // already running: nothing
    EXPECT_EQ(Announced, 1);
    ads.Stop();
    EXPECT_FALSE(ads.Timer().isActive());
    Change(0, TJson{"b", "http://ads/b.png", ""});
    EXPECT_EQ(Announced, 2) << "Stop then a change still refreshes once";
    EXPECT_EQ(ads.Table().at("b"), "http://ads/b.png");
}

TEST_F(PcAdCoreTest, ARefreshAskedForDuringARefreshRunsOnceAfterIt) {
    TPcAdCore& ads = PcAdCore();
    int nested = 0;
    TMessageSubscription again =
        Subscribe<TMsgPcAdImagesLoaded>([&](const void*, const TMsgPcAdImagesLoaded&) {
            // Only the first announcement asks again; without the counter each refresh would ask
            // for another without end. The first call makes nested 1 and asks, the second makes it
            // 2 and does not, which gives the two refreshes expected below.
            if (nested++ == 0) ads.Execute();  // a receiver asks again from inside the announcement
        });
    ads.Execute();
    EXPECT_EQ(ads.RefreshCount(), 2);
    EXPECT_EQ(Announced, 2);
}

TEST_F(PcAdCoreTest, OpenAdUrlOpensTheLinkWhenThereIsOne) {
    std::vector<std::string> opened;
    // Addresses are collected here and no browser starts. The scope is declared after the vector
    // it fills, so it ends first.
    TInstallScope<TShellOpenHook> opener([&](const std::string& AText) { opened.push_back(AText); });
    Load(TJson::array({TJson{"top", "http://ads/top.png", "http://varnok.example/top"},
                       TJson{"nolink", "http://ads/n.png", ""}}));
    PcAdCore().OpenAdUrl("top");
    // An empty link and an unknown key are both passed over silently, so one address is recorded
    // for three calls.
    PcAdCore().OpenAdUrl("nolink");
    PcAdCore().OpenAdUrl("missing");
    EXPECT_EQ(opened, (std::vector<std::string>{"http://varnok.example/top"}));
}

}  // namespace
