// The partner windows and the new-highs screen against the local stack: the account server answers the
// partner lists (220, 222), the new-highs screen asks the data server for the six new-high lists once
// a run, and the market's publisher pushes partner list changes on the messenger's topics ("/scx/",
// "/tpx/") and new-high list changes (196 on "CD") through Mosquitto; the windows follow.
#include <gtest/gtest.h>

#include <set>

#include "LiveStack.h"
#include "datastore/HPriceItems.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/PickLists.h"
#include "kit/DataServerControl.h"
#include "kit/widgets/GridTestKit.h"
#include "listscreens/HPriceForm.h"
#include "listscreens/StockCompForm.h"
#include "listscreens/TopPicksForm.h"

using namespace varnok;
using testkit::ProcessEventsUntil;

namespace {

std::set<std::string> PartnerPicks(const std::string& AExpId) {
    std::set<std::string> codes;
    TopPicksExItems().Iterate([&](const TTopPicksExItems::TItemPtr& AItem, bool&) {
        if (AItem->Data().ExpId == AExpId && StockItems().Exists(AItem->Data().StockCode))
            codes.insert(AItem->Data().StockCode);
    });
    return codes;
}

std::set<std::string> PartnerComps(const std::string& AExpId) {
    std::set<std::string> keys;
    StockCompExItems().Iterate([&](const TStockCompExItems::TItemPtr& AItem, bool&) {
        if (AItem->Data().ExpId == AExpId && StockItems().Exists(AItem->Data().StockCode))
            keys.insert(AItem->Data().StockId());
    });
    return keys;
}

std::set<std::string> CompRows(const TStockCompVST& AGrid) {
    std::set<std::string> keys;
    for (PVirtualNode node : AGrid.AllNodes())
        if (!TPickListVST::IsTitle(node)) keys.insert(TPickListVST::PickRow(node)->Key);
    return keys;
}

// The keys a new-highs grid must hold: "<type>|<code>" for the listed stocks of its period.
std::set<std::string> HighKeys(THPricePeriodType APeriod) {
    std::set<std::string> keys;
    for (THPriceType type : {THPriceType::htHighest, THPriceType::htHighestNear})
        if (const auto items = HPriceItemsCore().Items(APeriod, type))
            items->Iterate([&](const THPriceItems::TItemPtr& AItem, bool&) {
                if (StockItems().Exists(AItem->Data().StockCode))
                    keys.insert(THPriceVST::Key(type, AItem->Data().StockCode));
            });
    return keys;
}

std::set<std::string> HighRows(const THPriceVST& AGrid) {
    std::set<std::string> keys;
    for (PVirtualNode node : AGrid.AllNodes())
        if (!TPickListVST::IsTitle(node)) keys.insert(TPickListVST::PickRow(node)->Key);
    return keys;
}

// The new-high list requests (190) the data server received.
int HighListRequests(testkit::DataServerControl& AControl) {
    int n = 0;
    for (const std::string& text : AControl.Received()) {
        const TJson ja = TryParseJson(text);
        if (JA::I(ja, 0) != 190) continue;
        const int id = JA::I(JA::At(ja, 1), 0);
        if (id == 110 || id == 111 || (id >= 114 && id <= 117)) ++n;
    }
    return n;
}

TEST(LivePicksTest, PartnerWindowsAndNewHighsFollowTheStack) {
    testkit::LiveStack stack;
    ASSERT_TRUE(stack.Start([] { return TopPicksExItems().Count() > 0 && StockCompExItems().Count() > 0; }))
        << stack.Failure();
    // The partner names come with the messenger's expert list; the stack's partners are these two.
    ExpertExItems().AddOrUpdate(TExpertExData::Create("exp01", "이전문", "", "cp01", "바르녹투자연구소"));
    ExpertExItems().AddOrUpdate(TExpertExData::Create("exp02", "최분석", "", "cp01", "바르녹투자연구소"));
    testkit::DataServerControl control;
    ASSERT_TRUE(control.Open(stack.DataPort()));

    TTopPicksForm* picks1 = TopPicksFormCore().ShowForm("exp01");
    TTopPicksForm* picks2 = TopPicksFormCore().ShowForm("exp02");
    TStockCompForm* comp = StockCompFormCore().ShowForm("exp01");
    EXPECT_EQ(picks1->windowTitle(), "TOP공략주-이전문 파트너");
    EXPECT_EQ(comp->windowTitle(), "종목압축-이전문 파트너");
    EXPECT_EQ(picks1->StatusText(), "서버 접속 정상");
    EXPECT_EQ(testkit::GridCodes(*picks1->VST()), PartnerPicks("exp01"));
    EXPECT_FALSE(PartnerPicks("exp01").empty());
    EXPECT_EQ(CompRows(*comp->VST()), PartnerComps("exp01"));

    control.Clear();
    THPriceForm* highs = HPriceForm();
    highs->ShowForm();
    ASSERT_TRUE(ProcessEventsUntil([] { return !HighKeys(THPricePeriodType::hpW26).empty(); }, 20000));
    ProcessEventsUntil([] { return false; }, 300);  // the other answers
    EXPECT_EQ(HighRows(*highs->HPrice260VST()), HighKeys(THPricePeriodType::hpW260));
    EXPECT_EQ(HighRows(*highs->HPrice26VST()), HighKeys(THPricePeriodType::hpW26));

    int pickChanges = 0, compChanges = 0, highChanges = 0;
    std::vector<TMessageSubscription> subs;
    subs.push_back(
        SubscribeItemChange(222, [&](const void*, const TMsgCustomItemChange&) { ++pickChanges; }));
    subs.push_back(
        SubscribeItemChange(220, [&](const void*, const TMsgCustomItemChange&) { ++compChanges; }));
    for (int id : {110, 111, 114, 115, 116, 117})
        subs.push_back(
            SubscribeItemChange(id, [&](const void*, const TMsgCustomItemChange&) { ++highChanges; }));
    ASSERT_TRUE(stack.StartPublisher(400, "live-picks-publisher"));
    const bool followed =
        ProcessEventsUntil([&] { return pickChanges >= 6 && compChanges >= 6 && highChanges >= 6; }, 60000);
    const std::string output = stack.StopPublisher();
    ASSERT_TRUE(followed) << "picks " << pickChanges << ", compression " << compChanges << ", new highs "
                          << highChanges << "\n"
                          << output;
    ProcessEventsUntil([] { return false; }, 300);  // what was still on its way
    EXPECT_EQ(testkit::GridCodes(*picks1->VST()), PartnerPicks("exp01"));
    EXPECT_EQ(testkit::GridCodes(*picks2->VST()), PartnerPicks("exp02"));
    EXPECT_EQ(CompRows(*comp->VST()), PartnerComps("exp01"));
    EXPECT_GE(comp->VST()->Nodes().size(), 1u);
    EXPECT_EQ(HighRows(*highs->HPrice260VST()), HighKeys(THPricePeriodType::hpW260));
    EXPECT_EQ(HighRows(*highs->HPrice52VST()), HighKeys(THPricePeriodType::hpW52));
    EXPECT_EQ(HighRows(*highs->HPrice26VST()), HighKeys(THPricePeriodType::hpW26));

    // The six lists were asked for once: a second window of the run asks no more.
    EXPECT_EQ(HighListRequests(control), 6);
    highs->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    HPriceForm()->ShowForm();
    ProcessEventsUntil([] { return false; }, 300);
    EXPECT_EQ(HighListRequests(control), 6);

    testkit::SavePicture(testkit::Grab(picks1), "LivePicksTest_TopPicksForm");
    testkit::SavePicture(testkit::Grab(comp), "LivePicksTest_StockCompForm");
    testkit::SavePicture(testkit::Grab(HPriceForm()), "LivePicksTest_HPriceForm");
    stack.End();
}

}  // namespace
