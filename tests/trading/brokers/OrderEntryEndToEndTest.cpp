// Trading end to end from the order panels, for each broker over its stand-in: what a user types and
// clicks on the panels and the unfilled grid, what the exchange received (its own record), what the
// three account grids and the message line show; then a connection that drops while an order is on
// its way.

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/BrokerDrivers.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/OpenApiEventRecorder.h"
#include "trading/brokers/OrderScreenFixture.h"

namespace varnok {
namespace {

using namespace brokers;
using namespace orderscreen;
using exchange::TReceived;
using exchange::TRequestKind;

// What reached the exchange, one line a request: "place buy 2@60000 ok", "modify #12 61000 ok",
// "cancel #13 ok" (a refused one ends in its refusal code).
std::string Describe(const TReceived& R) {
    const std::string outcome = R.Refusal == exchange::TRefusal::None
                                    ? " ok"
                                    : " refused" + std::to_string(static_cast<int>(R.Refusal));
    switch (R.Kind) {
        case TRequestKind::Modify:
            return "modify #" + std::to_string(R.OrigNo) + " " + std::to_string(R.Price) + outcome;
        case TRequestKind::Cancel:
            return "cancel #" + std::to_string(R.OrigNo) + outcome;
        default:
            return std::string("place ") + (R.Side == exchange::TSide::Sell ? "sell " : "buy ") +
                   std::to_string(R.Qty) + "@" + std::to_string(R.Price) + outcome;
    }
}

std::string Cell(TVSTBase& AGrid, PVirtualNode ANode, int AColumn) {
    std::string text, staticText;
    AGrid.VSTGetCellText(ANode, AColumn, text, staticText);
    return text;
}

std::string RowText(TVSTBase& AGrid, PVirtualNode ANode, std::initializer_list<int> AColumns) {
    std::string text;
    for (int c : AColumns) text += Cell(AGrid, ANode, c) + "|";
    return text;
}

// The screen as the user sees it, saved as <test folder>/pictures/<AName>.png for a look.
void SavePicture(IOrderScreen& AScreen, const std::string& AName) {
    const std::string dir = std::filesystem::current_path().string() + "/pictures";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + AName + ".png";
    AScreen.Window()->grab().save(QString::fromStdString(path));
    std::printf("picture: %s\n", path.c_str());
}

// The words each broker answers an accepted order with.
std::string AcceptedWords(TOpenApiType ABroker, TSide ASide) {
    if (ABroker == TOpenApiType::oatKiwoom) return ASide == TSide::Buy ? "매수주문완료" : "매도주문완료";
    if (ABroker == TOpenApiType::oatKyobo) return "정상처리 되었습니다";
    return "주문이 접수되었습니다";
}

class OrderPanelsEndToEnd : public testing::TestWithParam<TOpenApiType> {
  protected:
    void SetUp() override {
        B = MakeBroker(GetParam());
        Core = B->Core;
        ASSERT_TRUE(Core);
        SetCurrentOpenApiCore(Core);
        int loggedIn = 0;
        Core->RequestLogin(B->Login(false), [&](const void*) { ++loggedIn; });
        ASSERT_TRUE(Pump(
            [&] { return loggedIn > 0 && Core->TradeItems()->Count() > 0 && Core->Accounts().Count() > 0; }));
        Core->SetActive(true);
        const std::string password = B->Password(true);
        B->BeforeVerify(password);
        Core->VerifyAcctPwd(TAcctPwdInParams{B->Account(), password, false, false});
        ASSERT_TRUE(Pump([&] { return Core->IsDefaultAcctPwdVerified(); }));

        Screen = MakeOrderScreen();
        Screen->ShowStock(kCode);
        Screen->SelectAccount(B->Account());
        Screen->ShowInfoTab(TInfoTab::Miche);
        ASSERT_TRUE(Pump([&] { return HeldOnScreen() == kHeld; })) << "the holdings grid shows the shares";
        ASSERT_TRUE(Pump([&] { return Core->OrdersInFlightCount() == 0; }));
        Before = B->Received().size();
    }
    void TearDown() override {
        Screen.reset();
        if (B) B->Heal();
        SetCurrentOpenApiCore(nullptr);
        Core.reset();
        B.reset();
    }

    bool Pump(const std::function<bool()>& APredicate, int AMaxMs = 20000) {
        return B->Pump(
            [&] {
                QApplication::processEvents();
                return APredicate();
            },
            AMaxMs);
    }
    // Lets the loop (and the broker's queue) run for a while, as a user who waits.
    void Wait(int AMs) {
        B->Pump([] { return false; }, AMs);
    }

    // What this case's requests brought the exchange.
    std::vector<std::string> Arrived() {
        std::vector<std::string> lines;
        for (const TReceived& r : B->Received(Before)) lines.push_back(Describe(r));
        return lines;
    }
    std::vector<TReceived> ArrivedRecords() { return B->Received(Before); }

    // The stock's shares as the holdings grid shows them; -1 without a row.
    int64_t HeldOnScreen() {
        TCustomJangoVST& grid = Screen->Jango();
        for (PVirtualNode node : grid.Nodes())
            if (const auto item = TCustomJangoVST::ItemOf(node); item && item->ItemCode == kCode) {
                std::string qty = Cell(grid, node, 4);
                qty.erase(std::remove(qty.begin(), qty.end(), ','), qty.end());
                return qty.empty() ? 0 : std::stoll(qty);
            }
        return -1;
    }
    PVirtualNode UnfilledRow(int64_t AOrderNo) { return Screen->Miche().FindNode(std::to_string(AOrderNo)); }

    std::unique_ptr<TBroker> B;
    std::shared_ptr<TOpenApiCore> Core;
    std::unique_ptr<IOrderScreen> Screen;
    size_t Before = 0;
};

TEST_P(OrderPanelsEndToEnd, ALimitBuyItsModificationACancelAndAMarketableSellEachReachTheExchangeOnce) {
    testkit::FakeDialogs dialogs;
    // ---- a limit buy that rests
    ASSERT_TRUE(PlaceThroughPanel(*Screen, TSide::Buy, TKind::Limit, kRestPrice, 2)) << "the panel's widgets";
    EXPECT_EQ(BoxNumber(Widget<QLineEdit>(*Screen, "BuyQtyEdit")), 0) << "the quantity box is emptied";
    ASSERT_TRUE(Pump([&] { return Arrived().size() == 1; })) << "the buy reached the exchange";
    EXPECT_EQ(Arrived(), std::vector<std::string>{"place buy 2@60000 ok"});
    const int64_t buyNo = ArrivedRecords()[0].OrderNo;
    EXPECT_TRUE(Pump([&] {
        return MessageText(*Screen).find(AcceptedWords(GetParam(), TSide::Buy)) != std::string::npos;
    })) << "the broker's answer on the message line: "
        << MessageText(*Screen);
    ASSERT_TRUE(Pump([&] { return UnfilledRow(buyNo) != nullptr; })) << "the unfilled grid shows it";
    EXPECT_EQ(RowText(Screen->Miche(), UnfilledRow(buyNo), {1, 2, 3, 5}), "삼성전자|매수|60,000|2|");
    SavePicture(*Screen, std::string("orderpanels-") + BrokerName(GetParam()) + "-resting");
    EXPECT_TRUE(dialogs.Boxes.empty()) << testing::PrintToString(dialogs.Texts());

    // ---- its modification (the screen has no control for it: through the session, as another window
    // would) moves the row to the new order number and price
    const auto resting = TCustomMicheVST::ItemOf(UnfilledRow(buyNo));
    ASSERT_TRUE(resting);
    int modified = 0;
    Core->RequestModifyOrder(resting, kRestPrice + 1000, TOrderContractType::ctLimit,
                             [&](const void*, const TRequestOrderRespParams& A) {
                                 ++modified;
                                 EXPECT_TRUE(A.IsSuccess) << A.FinalMsg();
                             });
    ASSERT_TRUE(Pump([&] { return Arrived().size() == 2 && modified == 1; }));
    EXPECT_EQ(Arrived()[1], "modify #" + std::to_string(buyNo) + " 61000 ok");
    // Every broker's answer says what was done, not the words of a new order.
    EXPECT_TRUE(Pump([&] { return MessageText(*Screen).find("정정") != std::string::npos; }))
        << "the modification's answer on the message line: " << MessageText(*Screen);
    const int64_t modNo = ArrivedRecords()[1].OrderNo;
    ASSERT_TRUE(Pump([&] { return UnfilledRow(modNo) != nullptr && UnfilledRow(buyNo) == nullptr; }))
        << "the unfilled grid follows the modification";
    // (The side column reads as the broker lists the modified order: Kyobo lists it as a modification.)
    EXPECT_EQ(RowText(Screen->Miche(), UnfilledRow(modNo), {1, 3, 5}), "삼성전자|61,000|2|");

    // ---- a cancel from the unfilled grid's cancel cell
    const auto toCancel = TCustomMicheVST::ItemOf(UnfilledRow(modNo));
    ASSERT_TRUE(ClickCancelCell(*Screen, std::to_string(modNo)));
    EXPECT_TRUE(toCancel->IsCanceling) << "the row shows the cancellation on its way";
    ASSERT_TRUE(Pump([&] { return Arrived().size() == 3; }));
    EXPECT_EQ(Arrived()[2], "cancel #" + std::to_string(modNo) + " ok");
    EXPECT_TRUE(Pump([&] { return MessageText(*Screen).find("취소") != std::string::npos; }))
        << "the cancel's answer on the message line: " << MessageText(*Screen);
    EXPECT_TRUE(Pump([&] { return Screen->Miche().NodeCount() == 0; })) << "nothing unfilled any more";
    EXPECT_TRUE(B->OpenOrderNos().empty());

    // ---- a sell that meets another user's bid and fills
    B->OtherBuys(kPrice, 3);
    ASSERT_TRUE(PlaceThroughPanel(*Screen, TSide::Sell, TKind::Limit, kPrice, 3));
    ASSERT_TRUE(Pump([&] { return Arrived().size() == 4; }));
    EXPECT_EQ(Arrived()[3], "place sell 3@71000 ok");
    const int64_t sellNo = ArrivedRecords()[3].OrderNo;
    EXPECT_TRUE(Pump([&] {
        return MessageText(*Screen).find(AcceptedWords(GetParam(), TSide::Sell)) != std::string::npos;
    })) << MessageText(*Screen);
    EXPECT_TRUE(Pump([&] { return HeldOnScreen() == kHeld - 3; })) << "the holdings grid follows the fill";
    EXPECT_EQ(UnfilledRow(sellNo), nullptr);
    Screen->ShowInfoTab(TInfoTab::TodayTrade);
    ASSERT_TRUE(Pump([&] {
        const PVirtualNode row = Screen->TodayTrade().FindNode(std::to_string(sellNo));
        return row && Cell(Screen->TodayTrade(), row, 6) == "3";
    })) << "today's orders show the sell filled";
    EXPECT_EQ(
        RowText(Screen->TodayTrade(), Screen->TodayTrade().FindNode(std::to_string(sellNo)), {2, 3, 4, 6, 8}),
        "매도|71,000|3|3|0|");
    SavePicture(*Screen, std::string("orderpanels-") + BrokerName(GetParam()) + "-sold");

    // Nothing arrives twice, however long the screen and the session go on.
    Wait(1000);
    EXPECT_EQ(Arrived().size(), 4u) << testing::PrintToString(Arrived());
    EXPECT_TRUE(dialogs.Boxes.empty()) << testing::PrintToString(dialogs.Texts());
}

TEST_P(OrderPanelsEndToEnd,
       AConnectionDroppedWhileAnOrderIsOnItsWayShowsTheOutcomeUnknownAndNothingIsSentAgain) {
    testkit::FakeDialogs dialogs;
    B->Quiet();
    Wait(300);
    B->HoldReplies(true);
    ASSERT_TRUE(PlaceThroughPanel(*Screen, TSide::Buy, TKind::Limit, kRestPrice, 1));
    ASSERT_TRUE(Pump([&] { return Arrived().size() == 1; })) << "the order reached the exchange";
    EXPECT_EQ(Arrived(), std::vector<std::string>{"place buy 1@60000 ok"});
    QPushButton* send = OrderButton(*Screen, TSide::Buy);
    ASSERT_TRUE(send);
    EXPECT_FALSE(send->isEnabled()) << "no second order while the first is unanswered";

    // What the message line shows after each of the session's messages (the panels hear them first).
    std::vector<std::string> shown;
    testkit::OpenApiEventRecorder messages;
    messages.Watch<TDisplayLog>("Display");
    messages.SetOnEvent(
        [&](const testkit::OpenApiEventRecorder::Entry&) { shown.push_back(MessageText(*Screen)); });
    B->DropConnection();
    ASSERT_TRUE(Pump([&] { return send->isEnabled(); })) << "the answer frees the send button";
    Wait(500);
    EXPECT_TRUE(std::any_of(
        shown.begin(), shown.end(),
        [](const std::string& A) { return A.find(kOrderOutcomeUnknownMsg) != std::string::npos; }))
        << "the user is told the outcome is unknown: " << testing::PrintToString(shown);
    EXPECT_EQ(BoxNumber(Widget<QLineEdit>(*Screen, "BuyQtyEdit")), 0);
    const std::string last = MessageText(*Screen);

    // A click on the emptied panel sends nothing; the link coming back sends nothing again.
    QTest::mouseClick(send, Qt::LeftButton);
    B->Heal();
    Wait(1500);
    EXPECT_EQ(Arrived(), std::vector<std::string>{"place buy 1@60000 ok"}) << "the exchange has it once";
    EXPECT_EQ(B->OpenOrderNos().size(), 1u) << "it is live: the user must look";
    EXPECT_EQ(Core->OrdersInFlightCount(), 0u);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"주문 수량을 확인하십시오."});

    // Once the drop's messages have come, the line still says so.
    EXPECT_NE(last.find(kOrderOutcomeUnknownMsg), std::string::npos) << last;
}

// A typed minus sign is refused and the press that follows reaches no broker: "-5" once left as an
// order of 5 shares under the words that refused it.
TEST_P(OrderPanelsEndToEnd, ARefusedNumberReachesNoBrokerAndThePressSaysWhy) {
    testkit::FakeDialogs dialogs;
    const struct {
        TSide S;
        const char* Price;
        const char* Qty;
        const char* Says;  // a part of the line after the press
    } cases[] = {
        {TSide::Buy, "60000", "-5", "주문 수량은 1주 이상이어야 합니다. 주문이 전송되지 않았습니다."},
        {TSide::Sell, "71000", "-1", "주문 수량은 1주 이상이어야 합니다. 주문이 전송되지 않았습니다."},
        {TSide::Buy, "-60000", "5", "주문 가격은 0원보다 커야 합니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Price) + " " + c.Qty);
        ASSERT_TRUE(FillPanel(*Screen, c.S, TKind::Limit, 0, 0));
        for (const auto& [row, text] : {std::pair{"PriceEdit", c.Price}, std::pair{"QtyEdit", c.Qty}}) {
            QLineEdit* box = Widget<QLineEdit>(*Screen, SideName(c.S) + row);
            box->setFocus();
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, QString::fromUtf8(text));
        }
        QTest::mouseClick(OrderButton(*Screen, c.S), Qt::LeftButton);
        Wait(500);
        EXPECT_TRUE(Arrived().empty()) << testing::PrintToString(Arrived());
        EXPECT_NE(MessageText(*Screen).find(c.Says), std::string::npos) << MessageText(*Screen);
        EXPECT_EQ(Widget<QLineEdit>(*Screen, SideName(c.S) + "QtyEdit")->text().toStdString(), c.Qty);
    }
}

INSTANTIATE_TEST_SUITE_P(Brokers, OrderPanelsEndToEnd,
                         testing::Values(TOpenApiType::oatVuzizu, TOpenApiType::oatKiwoom,
                                         TOpenApiType::oatKyobo),
                         [](const testing::TestParamInfo<TOpenApiType>& AInfo) {
                             return std::string(BrokerName(AInfo.param));
                         });

}  // namespace
}  // namespace varnok
