// The five grids over a real broker session on its stand-in and the simulated exchange: a resting limit
// buy, then its fill.

#include <QApplication>

#include "GridsFixture.h"
#include "kit/BrokerDrivers.h"
#include "kit/widgets/GridTestKit.h"
#include "trading/TradingGridsForm.h"

namespace varnok::gridtests {
namespace {

using namespace brokers;

// Qt's events are processed before each check of the predicate, so repaints and posted events are
// handled while the broker is being pumped. The result is the broker's own Pump result, which
// callers assert on.
bool Pump(TBroker& AB, const std::function<bool()>& APredicate) {
    return AB.Pump([&] {
        QApplication::processEvents();
        return APredicate();
    });
}

// Each cell is followed by a bar, the last one too, so two cells "a" and "b" give "a|b|" and
// expected strings must end in a bar.
std::string RowText(TVSTBase& AGrid, PVirtualNode ANode, std::initializer_list<int> AColumns) {
    std::string text;
    for (int c : AColumns) text += Cell(AGrid, ANode, c) + "|";
    return text;
}

TEST(TradingGridsEndToEnd, ALimitBuyRestsOnTheLadderThenItsFillMovesItToHoldingsAndTodaysTrades) {
    auto b = MakeBroker(TOpenApiType::oatVuzizu);
    std::shared_ptr<TOpenApiCore> core = b->Core;
    SetCurrentOpenApiCore(core);
    int loggedIn = 0;
    core->RequestLogin(b->Login(false), [&](const void*) { ++loggedIn; });
    // The login callback alone is not enough: the steps below also need the stock master and the
    // account list to be filled.
    ASSERT_TRUE(Pump(
        *b, [&] { return loggedIn > 0 && core->TradeItems()->Count() > 0 && core->Accounts().Count() > 0; }));
    core->SetActive(true);
    core->VerifyAcctPwd(TAcctPwdInParams{b->Account(), b->Password(true), false, false});
    ASSERT_TRUE(Pump(*b, [&] { return core->IsDefaultAcctPwdVerified(); }));
    core->RequestJango(b->Account(), nullptr);
    core->RequestMiche(b->Account(), nullptr);
    // The holding must have arrived before the form is built, since the form is then expected to
    // show exactly one holdings row.
    ASSERT_TRUE(Pump(*b, [&] { return core->JangoItems(b->Account()).FindCash(kCode) != nullptr; }));

    auto form = std::make_unique<TTradingGridsForm>();
    form->SetItemCode(kCode);
    form->show();
    ASSERT_TRUE(Pump(*b, [&] { return form->Jango().NodeCount() == 1; }));
    EXPECT_EQ(Cell(form->Jango(), form->Jango().Nodes()[0], 4), "10");
    // Ten asks, ten bids and the totals row: index 9 is the best ask and index 10 the best bid.
    ASSERT_EQ(form->Hoga().NodeCount(), 21);

    // Another user's asks above the market, so that the ladder has a sell side.
    for (int level = 1; level <= 4; ++level) b->OtherSells(kPrice + 100 * level, 3 * level);
    ASSERT_TRUE(Pump(*b, [&] { return Cell(form->Hoga(), form->Hoga().Nodes()[9], 2) == "71,100"; }));
    // The buy rests: nobody sells that low.
    std::vector<TRequestOrderRespParams> answers;
    core->RequestOrder(TOrderParams::Create(kCode, kName, openapi::TOrderType::otBuy,
                                            TOrderContractType::ctLimit, kRestPrice, 2),
                       [&](const void*, const TRequestOrderRespParams& A) { answers.push_back(A); });
    ASSERT_TRUE(Pump(*b, [&] { return !answers.empty(); }));
    ASSERT_TRUE(answers[0].IsSuccess) << answers[0].FinalMsg();
    const std::string orderNo = std::to_string(answers[0].OrderNo);
    // The unfilled list is requested anew on every check, so an early reply without the order does
    // not decide the outcome.
    ASSERT_TRUE(Pump(*b, [&] {
        core->RequestMiche(b->Account(), nullptr);
        return form->Miche().FindNode(orderNo) != nullptr;
    }));
    EXPECT_EQ(RowText(form->Miche(), form->Miche().FindNode(orderNo), {1, 2, 3, 5}),
              "삼성전자|매수|60,000|2|");
    // The ladder's best bid is the resting buy, with the user's one order beside it.
    const PVirtualNode bestBid = form->Hoga().Nodes()[10];
    ASSERT_TRUE(Pump(*b, [&] { return Cell(form->Hoga(), bestBid, 2) == "60,000"; }));
    // This column counts orders, not shares: one order for 2 shares reads "1".
    EXPECT_EQ(Cell(form->Hoga(), bestBid, 7), "1");
    const std::string resting = testkit::SavePicture(form->grab().toImage(), "grids45-resting");
    std::printf("picture of the resting order: %s\n", resting.c_str());

    // Another user sells into it.
    b->OtherSells(kRestPrice, 2);
    // The sale matches the whole resting quantity, so the holding goes from 10 to 12 and nothing
    // stays unfilled. The lookup can give null, hence the check before TotalQty.
    ASSERT_TRUE(Pump(*b, [&] {
        const auto held = core->JangoItems(b->Account()).FindCash(kCode);
        return held && held->TotalQty() == kHeld + 2;
    }));
    ASSERT_TRUE(Pump(*b, [&] {
        core->RequestMiche(b->Account(), nullptr);
        return form->Miche().FindNode(orderNo) == nullptr;
    }));
    EXPECT_TRUE(Pump(*b, [&] { return Cell(form->Jango(), form->Jango().Nodes()[0], 4) == "12"; }));
    EXPECT_EQ(form->Hoga().OwnOrderCount(kRestPrice), 0);
    core->RequestTodayOrderItems(b->Account(), nullptr);
    ASSERT_TRUE(Pump(*b, [&] { return form->TodayTrade().FindNode(orderNo) != nullptr; }));
    EXPECT_EQ(RowText(form->TodayTrade(), form->TodayTrade().FindNode(orderNo), {0, 2, 3, 4, 6, 8}),
              orderNo + "|매수|60,000|2|2|0|");
    const std::string filled = testkit::SavePicture(form->grab().toImage(), "grids45-filled");
    std::printf("picture after the fill: %s\n", filled.c_str());

    // The form goes first, while its session is still current; then the current core is cleared,
    // and the local reference is dropped before the broker.
    form.reset();
    SetCurrentOpenApiCore(nullptr);
    core.reset();
    b.reset();
}

}  // namespace
}  // namespace varnok::gridtests
