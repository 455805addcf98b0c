// The order screen's buy and sell panels and message line over a scripted broker session: what a press
// of "매수"/"매도" sends and refuses, one order per press while the session has not answered, the sums of
// the step and percentage buttons, the prices taken from the screen, the message line's rules and the
// cancel cell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "broker/BrokerValues.h"
#include "broker/CurrentCore.h"
#include "broker/OpenApiCore.h"
#include "foundation/OpenApiEvents.h"
#include "kit/FakeOpenApiCore.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "trading/TorvOrderEntry.h"
#include "uikit/Colors.h"

namespace varnok {
namespace {

using openapi::TOrderType;

// Expected on the message line's WindowText after an error, and on the Text role of a number box
// that holds a refused number.
const QColor kErrorColour = ToQColor(0x004A4AFF);
const QColor kNormalColour = ToQColor(0x00444444);
// The fixture's own account check raises this text, so a case that expects it shows that the
// panels ran the check with the message allowed and added no second box.
constexpr const char* kPwdMsg = "계좌 비밀번호를 입력하십시오.";
// Unlike kPwdMsg, this text is raised by the panels themselves, when an order is pressed with no
// shares in the quantity box.
constexpr const char* kQtyMsg = "주문 수량을 확인하십시오.";

enum class Side { Buy, Sell };
// The prefix of a side's widget names. With a row and a kind it gives the whole object name: "Buy"
// + "Qty" + "Edit" is "BuyQtyEdit".
QString P(Side ASide) {
    return ASide == Side::Buy ? QStringLiteral("Buy") : QStringLiteral("Sell");
}

// The fixture is the panels' account line too: no account named (the session's default), its password
// verified or not as a case says.
struct OrderEntryTest : ::testing::Test, IOrderAccount {
    // Held apart from the session so that the recorded orders can still be read, and late answers
    // delivered, after the session has gone.
    std::shared_ptr<testkit::FakeBroker> Broker = std::make_shared<testkit::FakeBroker>();
    // A test that ends the session clears the current core first and then this pointer.
    std::shared_ptr<testkit::FakeOpenApiCore> Core;
    std::unique_ptr<testkit::FakeDialogs> Dialogs;
    std::shared_ptr<TTradeItem> Item;
    // Read each time the panels ask for the trade item, so a case can take the item away halfway.
    // The stock code is still answered from Item, which stays set.
    bool HasItem = true;
    // The screen's view of the account. The session keeps its own verified state, changed through
    // UpdateAcctPwd, and the two are set apart to test each check alone.
    bool Verified = true;
    // Records the requested codes without switching Item, so after a cancel on another stock the
    // panels still show 005930.
    std::vector<std::string> StockChanges;
    std::unique_ptr<QWidget> Host;
    // Built on Host and not deleted by the fixture. Once Host has been reset, this pointer must
    // not be used.
    TTorvOrderEntry* Entry = nullptr;

    // The session is made current, its account unlocked and the item added before the panels are
    // built, because the final resets already read the item's price. Every test therefore starts
    // with limit orders at 70,000 and quantity 0, and many type a quantity and nothing else.
    void SetUp() override {
        Dialogs = std::make_unique<testkit::FakeDialogs>();
        Core = testkit::NewFakeCore(Broker, TOpenApiType::oatVuzizu);
        Core->SetLoggedIn(true);
        SetCurrentOpenApiCore(Core);
        testkit::AddAccount(*Core, "1111-01");
        testkit::UnlockAccount(*Core, "1111-01", "0000");
        Item = testkit::AddTradeItem(*Core, "005930", "삼성전자", 70000);
        Host = std::make_unique<QWidget>();
        // The callbacks capture the fixture and read its members when called, so a test may
        // replace Core or flip HasItem without rebuilding the panels. SellableQty goes through
        // Core, which must be set whenever it is asked.
        TTorvOrderEntry::THost host;
        host.TradeItem = [this] { return HasItem ? Item : nullptr; };
        host.StockCode = [this] { return Item->Code; };
        host.Account = this;
        host.ChangeStockCode = [this](const std::string& ACode) { StockChanges.push_back(ACode); };
        host.SellableQty = [this] { return Core->AccountJangoAvailQty("1111-01", Item->Code); };
        Entry = new TTorvOrderEntry(Host.get(), host);
        // Adding the panels and the line to Host's layout makes them descendants of Host, which is
        // where W() searches.
        auto* layout = new QVBoxLayout(Host.get());
        layout->addWidget(Entry->BuyPanel());
        layout->addWidget(Entry->SellPanel());
        layout->addWidget(Entry->MessageLine());
        // True asks for the current price in the price box; with false the box is left at 0, as
        // ContractTypesEnableThePriceRow checks.
        Entry->ResetBuyPanel(true);
        Entry->ResetSellPanel(true);
    }
    std::string SelectedAcctNo() const override { return {}; }
    // Shows its message when the caller asks for it, and answers from Verified in either case.
    bool CheckAcctPwdVerified(bool AShowMsg) override {
        if (!Verified && AShowMsg)
            MyMessageDlg()->MessageDlg(kPwdMsg, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0,
                                       TMsgDlgBtn::mbOK);
        return Verified;
    }
    // The panels go first, while the session and the dialogs they may call still exist. Tests that
    // have already reset Host or Core pass through here too; resetting an empty pointer does
    // nothing.
    void TearDown() override {
        Host.reset();
        SetCurrentOpenApiCore(nullptr);
        Core.reset();
        Dialogs.reset();
    }

    // Searches all levels below Host by object name and type. The expectation prints the name,
    // since a null pointer alone would not tell which widget was missing.
    template <class T>
    T* W(const QString& AName) const {
        T* w = Host->findChild<T*>(AName);
        EXPECT_NE(w, nullptr) << AName.toStdString();
        return w;
    }
    // The row is the middle part of the name: "Price", "Qty", "Total" or "Avail".
    QLineEdit* Edit(Side ASide, const char* ARow) const { return W<QLineEdit>(P(ASide) + ARow + "Edit"); }
    QPushButton* Button(Side ASide, const QString& AName) const {
        return W<QPushButton>(P(ASide) + AName + "Button");
    }
    // Drops the thousands separators before converting, so "86,419,690,000" reads as 86419690000.
    // Text that is no number converts to 0, as does an empty box, so an expected 0 does not tell
    // an empty box from one that shows 0.
    int64_t Value(Side ASide, const char* ARow) const {
        return Edit(ASide, ARow)->text().remove(QLatin1Char(',')).toLongLong();
    }
    // Typed as a user types: every key into the box, replacing what it held.
    static void Type(QLineEdit* AEdit, const QString& AText) {
        // With everything selected, the first key replaces the old content and the rest follow it.
        AEdit->selectAll();
        // An empty text has no first key to overwrite the selection, so a Backspace deletes it
        // instead.
        if (AText.isEmpty()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(AEdit, &press);
        }
        // One event per character, so the box filters and reformats after each key as it would for
        // a user. The events go straight to the box, which needs neither focus nor a shown window.
        for (QChar c : AText) {
            QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(AEdit, &press);
        }
    }
    // Return in a box is a second way to send the order, beside the button.
    static void Enter(QLineEdit* AEdit) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(AEdit, &press);
    }
    // Any type other than market and after-close falls through to the limit button. Call this
    // before typing a price: a change to a type without a price clears the box, and the row is
    // enabled again a turn later.
    void ChooseType(Side ASide, TOrderContractType AType) {
        const char* name = AType == TOrderContractType::ctMarket         ? "MarketRadioButton"
                           : AType == TOrderContractType::ctAfterClosed1 ? "AfterClose1RadioButton"
                                                                         : "LimitRadioButton";
        W<QRadioButton>(P(ASide) + name)->click();
        // The price row follows on the next turn of the loop.
        QCoreApplication::processEvents();
    }
    // click() does nothing on a disabled button, so a Send while an order waits tests the button's
    // state. Enter and BuyOrderExecute() test the paths that do not pass through the button.
    void Send(Side ASide) { Button(ASide, "Order")->click(); }
    std::string Line() const { return Entry->TradeMsgLabel()->text().toStdString(); }
    // Read from the palette, so the label need not be painted for the colour to be checked.
    QColor LineColour() const { return Entry->TradeMsgLabel()->palette().color(QPalette::WindowText); }
};

// ---- sending ----

TEST_F(OrderEntryTest, RefusalsBeforeTheSessionSendNothing) {
    // HasItem and Verified are copied into the fixture's flags, and Qty is typed as text, so that
    // "" stands for an emptied box and "0" for a typed zero.
    struct Case {
        const char* Name;
        bool HasItem, Verified;
        Side S;
        TOrderContractType Type;
        const char* Qty;
        const char* Box;  // nullptr: no box
    };
    using CT = TOrderContractType;
    // A missing trade item is refused without a box, while the account and the quantity each raise
    // exactly one. The quantity rows cover every contract type on both sides, because a market
    // order has no price whose check could stop it first.
    const Case cases[] = {
        {"no trade item", false, true, Side::Buy, CT::ctLimit, "10", nullptr},
        {"no trade item, sell", false, true, Side::Sell, CT::ctMarket, "10", nullptr},
        {"account not verified", true, false, Side::Buy, CT::ctLimit, "10", kPwdMsg},
        {"buy limit 0", true, true, Side::Buy, CT::ctLimit, "0", kQtyMsg},
        {"buy market 0", true, true, Side::Buy, CT::ctMarket, "0", kQtyMsg},
        {"buy after close 0", true, true, Side::Buy, CT::ctAfterClosed1, "0", kQtyMsg},
        {"sell limit 0", true, true, Side::Sell, CT::ctLimit, "0", kQtyMsg},
        // Once sent with 0 shares when the box had been emptied by the order before.
        {"sell market 0", true, true, Side::Sell, CT::ctMarket, "0", kQtyMsg},
        {"sell after close 0", true, true, Side::Sell, CT::ctAfterClosed1, "0", kQtyMsg},
        {"sell market, box emptied", true, true, Side::Sell, CT::ctMarket, "", kQtyMsg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        HasItem = c.HasItem;
        Verified = c.Verified;
        // The boxes are counted per case. The broker's orders are not cleared, as they must stay
        // empty over the whole table.
        Dialogs->Boxes.clear();
        ChooseType(c.S, c.Type);
        Type(Edit(c.S, "Qty"), QString::fromUtf8(c.Qty));
        Send(c.S);
        EXPECT_TRUE(Broker->Orders.empty());
        if (c.Box) {
            ASSERT_EQ(Dialogs->Boxes.size(), 1u);
            EXPECT_EQ(Dialogs->Boxes[0].Msg, c.Box);
            EXPECT_EQ(Dialogs->Boxes[0].DlgType, TMsgDlgType::mtInformation);
            EXPECT_EQ(Dialogs->Boxes[0].Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        } else {
            EXPECT_TRUE(Dialogs->Boxes.empty());
        }
        // A refused press must not leave the side waiting, or the user could not correct the input
        // and press again.
        EXPECT_TRUE(Button(c.S, "Order")->isEnabled());
    }
}

// The panel is filled as a user fills it, and the orders recorded by the fake broker are then
// compared field by field with the table. A hook at the broker samples the quantity box while each
// request is being made.
TEST_F(OrderEntryTest, TheOrderIsBuiltFromThePanelAndTheQuantityBoxEmptiedBeforeItLeaves) {
    struct Case {
        Side S;
        TOrderContractType Type;
        const char* Price;  // nullptr: the type carries none
        const char* Qty;
        TOrderType Expected;
        int64_t Price64, Qty64;
    };
    using CT = TOrderContractType;
    const Case cases[] = {
        {Side::Buy, CT::ctLimit, "70100", "3", TOrderType::otBuy, 70100, 3},
        {Side::Buy, CT::ctMarket, nullptr, "12", TOrderType::otBuy, 0, 12},
        {Side::Sell, CT::ctLimit, "69900", "1234", TOrderType::otSell, 69900, 1234},
        {Side::Sell, CT::ctAfterClosed1, nullptr, "7", TOrderType::otSell, 0, 7},
    };
    // Each answer arrives within the press. Otherwise the first buy would still be waiting when
    // the second one is pressed, and its disabled button would send nothing.
    Broker->Answers["InternalRequestOrder"] = testkit::FakeAnswer::AtOnce;
    // Read while the broker holds the request.
    std::vector<int64_t> qtyWhenSent;
    QLineEdit* buyQty = Edit(Side::Buy, "Qty");
    QLineEdit* sellQty = Edit(Side::Sell, "Qty");
    // Picks the box by the side of the last recorded order, so it relies on the broker recording
    // an order before it runs this hook.
    Broker->Before["InternalRequestOrder"] = [&](TOpenApiCore&) {
        qtyWhenSent.push_back(Broker->Orders.back().OrderType == TOrderType::otBuy
                                  ? buyQty->text().toLongLong()
                                  : sellQty->text().toLongLong());
    };
    for (const Case& c : cases) {
        ChooseType(c.S, c.Type);
        // Types without a price skip this, as their price box is disabled; the order must then
        // carry price 0.
        if (c.Price) Type(Edit(c.S, "Price"), QString::fromUtf8(c.Price));
        Type(Edit(c.S, "Qty"), QString::fromUtf8(c.Qty));
        Send(c.S);
    }
    // Has to stop the test when it fails, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(Broker->Orders.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const TOrderParams& o = Broker->Orders[i];
        EXPECT_EQ(o.ItemCode, "005930");
        EXPECT_EQ(o.ItemName, "삼성전자");
        EXPECT_EQ(o.OrderType, cases[i].Expected);
        EXPECT_EQ(o.OrderContractType, cases[i].Type);
        EXPECT_EQ(o.OrderPrice, cases[i].Price64);
        EXPECT_EQ(o.OrderQty, cases[i].Qty64);
        // No original type and order number 0 mark a new order. A cancel fills both, as the cancel
        // test below shows.
        EXPECT_EQ(o.OrgOrderType, TOrderType::otNone);
        EXPECT_EQ(o.ModCancelOrderNo, 0);
        EXPECT_FALSE(o.ModCancelIsPartQty);
        EXPECT_EQ(o.MoneyType, TMoneyType::mCash);
        EXPECT_EQ(o.LoanDate, 0);
        EXPECT_TRUE(o.ExtraJsonText.empty());
        // The hook adds one entry per order, so the same index belongs to the same press.
        EXPECT_EQ(qtyWhenSent.at(i), 0);
    }
    // A second press with the emptied box sends nothing, on every type.
    Send(Side::Sell);
    EXPECT_EQ(Broker->Orders.size(), std::size(cases));
    EXPECT_EQ(Dialogs->Texts(), std::vector<std::string>{kQtyMsg});
}

// Each answer is set on the broker, delivered within the press and read back from the line, its
// colour, the button and the quantity box. The box separates the outcomes: it is refilled when
// certainly no order exists and stays empty when one may exist.
TEST_F(OrderEntryTest, TheAnswerReachesTheMessageLine) {
    struct Case {
        const char* Name;
        TRequestOrderRespParams Answer;
        std::string Line;
        bool IsError;
        // What the quantity box shows afterwards: the typed quantity again when no order was placed.
        int64_t QtyAfter;
    };
    // The ready-made outcomes are filled by the same helpers that the session code has for them,
    // so their texts need not be repeated here.
    TRequestOrderRespParams unknown;
    SetOrderOutcomeUnknown(unknown);
    // An unknown outcome that brings texts of its own: they come first, joined by blanks, and the
    // standard sentence about the unknown outcome follows.
    TRequestOrderRespParams unknownInOwnWords;
    unknownInOwnWords.Outcome = TOrderOutcome::ooUnknown;
    unknownInOwnWords.Msg = "[삼성전자] 매수";
    unknownInOwnWords.ErrorMsg = "응답 없음";
    TRequestOrderRespParams notSent;
    SetOrderNotSent(notSent);
    // The accepted text loses its outer blanks. The refused one joins its three texts with single
    // blanks and leaves the code 1234 out. After an unknown outcome the quantity stays 0, so that
    // one more press cannot double an order that may have been placed.
    const Case cases[] = {
        {"accepted",
         {true, TOrderOutcome::ooAccepted, 5001, " 매수주문이 접수되었습니다. ", 0, "", "", ""},
         "매수주문이 접수되었습니다.",
         false,
         0},
        {"refused: the three texts joined",
         {false, TOrderOutcome::ooRefused, 0, "[삼성전자] 주문 거부", 1234, "1234", "주문가능금액 부족",
          "(증거금 40%)"},
         "[삼성전자] 주문 거부 주문가능금액 부족 (증거금 40%)",
         true,
         1},
        {"outcome unknown", unknown, kOrderOutcomeUnknownMsg, true, 0},
        {"outcome unknown in the broker's words", unknownInOwnWords,
         std::string("[삼성전자] 매수 응답 없음 ") + kOrderOutcomeUnknownMsg, true, 0},
        {"never sent", notSent, kOrderNotSentMsg, true, 1},
    };
    Broker->Answers["InternalRequestOrder"] = testkit::FakeAnswer::AtOnce;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Broker->OrderAnswer = c.Answer;
        // An older message in the normal colour, so that a line the answer failed to change would
        // be noticed.
        Entry->ShowTradeMsg("이전 메시지", false);
        // Typed anew in every round, since the box is empty after an accepted or unknown order.
        Type(Edit(Side::Buy, "Qty"), "1");
        Send(Side::Buy);
        EXPECT_EQ(Line(), c.Line);
        EXPECT_EQ(LineColour(), c.IsError ? kErrorColour : kNormalColour);
        EXPECT_TRUE(Button(Side::Buy, "Order")->isEnabled());
        EXPECT_EQ(Value(Side::Buy, "Qty"), c.QtyAfter);
    }
    // Each answer once: nothing is sent again, whatever became of the order.
    EXPECT_EQ(Broker->Orders.size(), std::size(cases));
}

// ---- one order per press ----

TEST_F(OrderEntryTest, AWaitingOrderTakesNoSecondPressOrEnter) {
    // Long enough that the time-out cannot free the button during the test, which would let the
    // second press through.
    Entry->SetOrderAnswerTimeoutMs(testkit::ScaledMs(60000));
    QPushButton* buy = Button(Side::Buy, "Order");
    Type(Edit(Side::Buy, "Qty"), "5");
    Send(Side::Buy);
    ASSERT_EQ(Broker->Orders.size(), 1u);
    EXPECT_TRUE(Entry->IsBuyOrderPending());
    EXPECT_FALSE(buy->isEnabled());

    // A double click, Enter in either box with a new quantity, the action itself: nothing leaves.
    Send(Side::Buy);
    // The first press emptied the box. Without a new quantity the following attempts could be
    // stopped by the quantity check and would prove nothing about the waiting order.
    Type(Edit(Side::Buy, "Qty"), "5");
    Enter(Edit(Side::Buy, "Qty"));
    Enter(Edit(Side::Buy, "Price"));
    Entry->BuyOrderExecute();
    EXPECT_EQ(Broker->Orders.size(), 1u);
    // The extra presses are ignored silently; a quantity box here would mean that they got as far
    // as the checks.
    EXPECT_TRUE(Dialogs->Boxes.empty());

    // The other side is free meanwhile; Enter sends there.
    Type(Edit(Side::Sell, "Qty"), "2");
    // Each side keeps its own waiting state, so a sell may leave while the buy is unanswered.
    Enter(Edit(Side::Sell, "Qty"));
    ASSERT_EQ(Broker->Orders.size(), 2u);
    EXPECT_EQ(Broker->Orders[1].OrderType, TOrderType::otSell);
    EXPECT_TRUE(Entry->IsSellOrderPending());

    // The answers give both buttons back; the quantity typed meanwhile goes with the next press.
    EXPECT_EQ(Broker->Deliver(), 2);
    EXPECT_TRUE(buy->isEnabled());
    EXPECT_TRUE(Button(Side::Sell, "Order")->isEnabled());
    EXPECT_FALSE(Entry->IsBuyOrderPending());
    Send(Side::Buy);
    ASSERT_EQ(Broker->Orders.size(), 3u);
    // The accepted answer belongs to the earlier order and must not empty a box that has been
    // filled again since.
    EXPECT_EQ(Broker->Orders[2].OrderQty, 5);
}

// The broker never answers, so the time-out alone can end the waiting. The sell is a market order
// because that type has no price check to stop a repeated press.
TEST_F(OrderEntryTest, WithoutAnAnswerTheTimeOutGivesTheButtonBackAndSaysTheOutcomeIsUnknown) {
    Broker->Answers["InternalRequestOrder"] = testkit::FakeAnswer::Never;
    Entry->SetOrderAnswerTimeoutMs(100);
    QPushButton* sell = Button(Side::Sell, "Order");
    ChooseType(Side::Sell, TOrderContractType::ctMarket);
    Type(Edit(Side::Sell, "Qty"), "3");
    Send(Side::Sell);
    // Must hold before the wait below, which would otherwise succeed at once with a button that
    // had never been disabled.
    ASSERT_FALSE(sell->isEnabled());
    // The time-out needs a running event loop, which this helper turns until the button is back.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return sell->isEnabled(); }));
    EXPECT_EQ(Line(), kOrderOutcomeUnknownMsg);
    EXPECT_EQ(LineColour(), kErrorColour);
    // Not sent again, and the emptied box refuses a second market sell.
    Send(Side::Sell);
    EXPECT_EQ(Broker->Orders.size(), 1u);
    EXPECT_EQ(Dialogs->Texts(), std::vector<std::string>{kQtyMsg});
}

// When a session goes, it must settle the order the panels still wait for, and what it says
// depends on whether the order had left the broker's queue. Both cases use the same panels with a
// fresh session, so the panels also have to follow a change of session.
TEST_F(OrderEntryTest, ASessionThatLetsGoWithTheOrderInFlightAnswersItOnce) {
    struct Case {
        const char* Name;
        size_t WaitingInBrokerQueue;
        const char* Line;
    };
    // With nothing left in the queue the order may have reached the market, so its outcome is
    // unknown. With one still queued it certainly did not, and the line can say so.
    const Case cases[] = {
        {"sent, the connection gone", 0, kOrderOutcomeUnknownMsg},
        {"still queued", 1, kOrderNotSentMsg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A broker of its own for each case, so the order count starts at zero and no answer is
        // left from the case before.
        Broker = std::make_shared<testkit::FakeBroker>();
        Core = testkit::NewFakeCore(Broker, TOpenApiType::oatKyobo);
        Core->SetLoggedIn(true);
        SetCurrentOpenApiCore(Core);
        testkit::AddAccount(*Core, "1111-01");
        testkit::UnlockAccount(*Core, "1111-01", "0000");
        Type(Edit(Side::Buy, "Qty"), "2");
        Send(Side::Buy);
        ASSERT_TRUE(Entry->IsBuyOrderPending());
        // Set after the press and before the session goes, because the count matters when the
        // session lets go.
        Broker->WaitingOrders = c.WaitingInBrokerQueue;
        // Both references are dropped so that the session really ends. No event loop runs before
        // the checks, so the panels must have been told during these two statements.
        SetCurrentOpenApiCore(nullptr);
        Core.reset();
        EXPECT_FALSE(Entry->IsBuyOrderPending());
        EXPECT_EQ(Line(), c.Line);
        EXPECT_EQ(LineColour(), kErrorColour);
        // The broker's late answer reaches nobody, and nothing was sent again.
        Broker->Deliver();
        EXPECT_EQ(Broker->Orders.size(), 1u);
        EXPECT_EQ(Line(), c.Line);
    }
}

// The host's check says yes while the session's says no. No answer is ever delivered here, so the
// waiting state has to end within the press itself.
TEST_F(OrderEntryTest, AnOrderTheSessionDropsUnansweredDoesNotHoldTheButton) {
    // The screen's account check passed, the session's account is not verified: the session sends
    // nothing, and says so.
    Core->Accounts().UpdateAcctPwd("1111-01", "", false);
    Type(Edit(Side::Buy, "Qty"), "1");
    Send(Side::Buy);
    EXPECT_TRUE(Broker->Orders.empty());
    EXPECT_FALSE(Entry->IsBuyOrderPending());
    EXPECT_TRUE(Button(Side::Buy, "Order")->isEnabled());
    // Searched for as a part, since the line may hold other words around the reason.
    EXPECT_NE(Line().find("계좌 비밀번호가 확인되지 않아 주문이 전송되지 않았습니다."), std::string::npos)
        << Line();
}

// Walks through the places where a press can stop: the session, the trade item, the screen's
// account, the quantity, the price and the session's own account. Each must leave a reason on the
// line in the error colour, the typed numbers in their boxes and the button enabled.
TEST_F(OrderEntryTest, APressThatSendsNothingSaysWhyAndKeepsWhatWasTyped) {
    struct Case {
        const char* Name;
        // Run after the loop has restored a working state, so each entry breaks just its own
        // condition.
        std::function<void()> Arrange;
        TOrderContractType Type;
        const char* Price;  // nullptr: the type carries none
        const char* Qty;
        const char* Says;  // a part of the line
    };
    using CT = TOrderContractType;
    // The texts are fragments that tell the reasons apart. In particular, the two account cases
    // differ: one is refused by the screen, the other by the session.
    const Case cases[] = {
        {"no trade item", [this] { HasItem = false; }, CT::ctLimit, "70000", "7", "종목 정보"},
        {"the screen's account not verified", [this] { Verified = false; }, CT::ctLimit, "70000", "7",
         "계좌 비밀번호"},
        {"no quantity", [] {}, CT::ctMarket, nullptr, "0", "주문 수량"},
        {"a limit order without a price", [] {}, CT::ctLimit, "0", "7", "주문 가격은 0원보다 커야 합니다."},
        {"the session's account not verified",
         [this] { Core->Accounts().UpdateAcctPwd("1111-01", "", false); }, CT::ctLimit, "70000", "7",
         "계좌 비밀번호가 확인되지 않아"},
        {"no session", [] { SetCurrentOpenApiCore(nullptr); }, CT::ctLimit, "70000", "7",
         "연결된 증권사가 없어"},
        // The chosen broker's session exists before its login, without a stock master.
        {"a session before its login",
         [this] {
             // Both the login and the item are missing here, and the line must name the missing
             // broker. The session is therefore judged before the trade item; otherwise the user
             // would read about stock data.
             Core->SetLoggedIn(false);
             HasItem = false;
         },
         CT::ctLimit, "70000", "7", "연결된 증권사가 없어"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Undoes what any earlier case broke: the flags, the login, the current session and the
        // account. The fixture's Core keeps the session alive while it is not the current one.
        HasItem = Verified = true;
        Core->SetLoggedIn(true);
        SetCurrentOpenApiCore(Core);
        testkit::UnlockAccount(*Core, "1111-01", "0000");
        c.Arrange();
        Entry->ShowTradeMsg("이전 메시지", false);
        ChooseType(Side::Buy, c.Type);
        if (c.Price) Type(Edit(Side::Buy, "Price"), QString::fromUtf8(c.Price));
        Type(Edit(Side::Buy, "Qty"), QString::fromUtf8(c.Qty));
        Send(Side::Buy);
        EXPECT_TRUE(Broker->Orders.empty());
        EXPECT_NE(Line().find(c.Says), std::string::npos) << Line();
        EXPECT_EQ(LineColour(), kErrorColour);
        // Nothing was sent, so the quantity must still be there for the next try: "7" reads back
        // as 7 and "0" as 0.
        EXPECT_EQ(Value(Side::Buy, "Qty"), std::atoll(c.Qty));
        if (c.Price) {
            EXPECT_EQ(Value(Side::Buy, "Price"), std::atoll(c.Price));
        }
        EXPECT_TRUE(Button(Side::Buy, "Order")->isEnabled());
    }
}

// The panels go while an order is waiting. The broker still delivers the one answer, and the
// callback must not touch the destroyed panels; the test passes by getting through that.
TEST_F(OrderEntryTest, AnAnswerAfterThePanelsAreGoneIsDropped) {
    Type(Edit(Side::Buy, "Qty"), "1");
    Send(Side::Buy);
    Host.reset();
    EXPECT_EQ(Broker->Deliver(), 1);
}

// ---- arithmetic ----

TEST_F(OrderEntryTest, StepsPercentagesAndTotals) {
    // Do sets the inputs and presses the buttons; afterwards one row of one side is compared. The
    // panels are reset before each case, so a case names just the values that differ from limit,
    // 70,000 and quantity 0.
    struct Case {
        const char* Name;
        std::function<void()> Do;
        Side S;
        const char* Row;
        int64_t Expected;
    };
    auto set = [this](Side ASide, const char* ARow, const char* AText) {
        Type(Edit(ASide, ARow), QString::fromUtf8(AText));
    };
    auto click = [this](Side ASide, const char* AName) { Button(ASide, AName)->click(); };
    const Case cases[] = {
        {"buy 100% of 1,000,000 at 70,000",
         [&] {
             // 14 shares cost 980,000 and a 15th would take 1,050,000, so the quotient is rounded
             // down to 14.
             Entry->SetBuyAvailable(1000000);
             set(Side::Buy, "Price", "70000");
             click(Side::Buy, "Percent100");
         },
         Side::Buy, "Qty", 14},
        {"buy 50% at market takes the upper limit 91,000",
         [&] {
             // A market order has no price of its own, so the highest price it could fill at is
             // used. Half the cash is 500,000; 5 shares at 91,000 cost 455,000 and a sixth would
             // make 546,000.
             Entry->SetBuyAvailable(1000000);
             ChooseType(Side::Buy, TOrderContractType::ctMarket);
             click(Side::Buy, "Percent50");
         },
         Side::Buy, "Qty", 5},
        {"buy 25% with price 0 gives 0",
         [&] {
             // Price 0 cannot be divided by. The 9 typed beforehand shows that 0 is really written
             // and not merely left over from the reset.
             Entry->SetBuyAvailable(1000000);
             set(Side::Buy, "Price", "0");
             set(Side::Buy, "Qty", "9");
             click(Side::Buy, "Percent25");
         },
         Side::Buy, "Qty", 0},
        {"buy 10% without trade item gives 0",
         [&] {
             Entry->SetBuyAvailable(1000000);
             set(Side::Buy, "Qty", "9");
             // Taken away after the reset, so the price box still holds 70,000; the result must be
             // 0 all the same.
             HasItem = false;
             click(Side::Buy, "Percent10");
         },
         Side::Buy, "Qty", 0},
        {"buy 75% of a cash amount beyond 10^17 does not overflow",
         [&] {
             // 400,000,000,000,000,000 times 75 is 3 x 10^19, beyond the 64-bit maximum of about
             // 9.2 x 10^18, so multiplying before dividing by 100 would overflow. Three quarters
             // of the cash is 3 x 10^17, and at 100,000 a share that buys 3 x 10^12.
             Entry->SetBuyAvailable(400000000000000000LL);
             set(Side::Buy, "Price", "100000");
             click(Side::Buy, "Percent75");
         },
         Side::Buy, "Qty", 3000000000000LL},
        {"sell 25% of 7",
         [&] {
             // A quarter of 7 is 1.75, rounded down to 1 because a part of a share cannot be sold.
             Entry->SetSellAvailable(7);
             click(Side::Sell, "Percent25");
         },
         Side::Sell, "Qty", 1},
        {"sell 100% of 7",
         [&] {
             Entry->SetSellAvailable(7);
             click(Side::Sell, "Percent100");
         },
         Side::Sell, "Qty", 7},
        {"sell + stops at the sellable 5",
         [&] {
             Entry->SetSellAvailable(5);
             set(Side::Sell, "Qty", "5");
             click(Side::Sell, "QtyPlus");
         },
         Side::Sell, "Qty", 5},
        {"sell + below it adds one",
         [&] {
             Entry->SetSellAvailable(5);
             set(Side::Sell, "Qty", "3");
             click(Side::Sell, "QtyPlus");
         },
         Side::Sell, "Qty", 4},
        {"- at 0 stays 0", [&] { click(Side::Sell, "QtyMinus"); }, Side::Sell, "Qty", 0},
        {"- takes one",
         [&] {
             set(Side::Buy, "Qty", "3");
             click(Side::Buy, "QtyMinus");
         },
         Side::Buy, "Qty", 2},
        {"buy + stops at what the cash buys",
         [&] {
             // The limit for the plus button is the number of whole shares the cash pays for, 14
             // here, so the quantity stands still.
             Entry->SetBuyAvailable(1000000);
             set(Side::Buy, "Price", "70000");
             set(Side::Buy, "Qty", "14");
             click(Side::Buy, "QtyPlus");
         },
         Side::Buy, "Qty", 14},
        {"buy + below it adds one",
         [&] {
             Entry->SetBuyAvailable(1000000);
             set(Side::Buy, "Price", "70000");
             set(Side::Buy, "Qty", "13");
             click(Side::Buy, "QtyPlus");
         },
         Side::Buy, "Qty", 14},
        {"buy + above it keeps a typed quantity",
         [&] {
             // No cash means a limit of 0, which the typed 20 already exceeds. The button must
             // neither add a share nor cut the quantity down to the limit.
             Entry->SetBuyAvailable(0);
             set(Side::Buy, "Price", "70000");
             set(Side::Buy, "Qty", "20");
             click(Side::Buy, "QtyPlus");
         },
         Side::Buy, "Qty", 20},
        {"buy + without a price to divide by adds one",
         [&] {
             set(Side::Buy, "Price", "0");
             set(Side::Buy, "Qty", "20");
             // At price 0 no limit can be worked out, and the step is then free: 20 becomes 21.
             click(Side::Buy, "QtyPlus");
         },
         Side::Buy, "Qty", 21},
        {"price + one tick", [&] { click(Side::Buy, "PricePlus"); }, Side::Buy, "Price", 70100},
        {"price - takes the tick of the price before the step",
         [&] {
             set(Side::Sell, "Price", "50000");
             // The tick at 50,000 itself is 100, which gives 49,900. Looking up the tick of the
             // lower price first could give a different step at such a boundary.
             click(Side::Sell, "PriceMinus");
         },
         Side::Sell, "Price", 49900},
        {"price + stops at the upper limit",
         [&] {
             set(Side::Buy, "Price", "91000");
             // 91,000 is the item's upper limit price, so the step is held there.
             click(Side::Buy, "PricePlus");
         },
         Side::Buy, "Price", 91000},
        {"price steps do nothing without trade item",
         [&] {
             HasItem = false;
             click(Side::Buy, "PricePlus");
         },
         Side::Buy, "Price", 70000},
        {"buy total",
         [&] {
             set(Side::Buy, "Price", "70000");
             set(Side::Buy, "Qty", "14");
         },
         Side::Buy, "Total", 980000},
        {"sell total follows a step",
         [&] {
             set(Side::Sell, "Qty", "3");
             // The step raises the price from 70,000 to 70,100, and 3 x 70,100 is 210,300: the
             // total must be worked out again after a button press, not just after typing.
             click(Side::Sell, "PricePlus");
         },
         Side::Sell, "Total", 210300},
        {"a market type clears the price and the total",
         [&] {
             set(Side::Sell, "Qty", "3");
             ChooseType(Side::Sell, TOrderContractType::ctMarket);
         },
         Side::Sell, "Total", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Restored before the resets, because they take the current price from the trade item.
        HasItem = true;
        Entry->ResetBuyPanel(true);
        Entry->ResetSellPanel(true);
        c.Do();
        EXPECT_EQ(Value(c.S, c.Row), c.Expected);
    }
}

TEST_F(OrderEntryTest, BoxesShowSeparatorsAndTakeDigitsOnly) {
    QLineEdit* qty = Edit(Side::Buy, "Qty");
    // The letter and the point are dropped and the digits run together to 1234567, with the
    // separators set while typing goes on.
    Type(qty, "12a34.567");
    EXPECT_EQ(qty->text(), "1,234,567");
    Type(Edit(Side::Buy, "Price"), "70000");
    // 1,234,567 x 70,000, worked out from the numbers and not from the text with its separators.
    EXPECT_EQ(Edit(Side::Buy, "Total")->text(), "86,419,690,000");
    EXPECT_TRUE(Edit(Side::Buy, "Avail")->isReadOnly());
    EXPECT_TRUE(Edit(Side::Sell, "Total")->isReadOnly());
}

// A minus sign is refused, never dropped: the box keeps the text as typed, marked, and holds no number,
// so that a press sends nothing and says why ("-5" once left as an order of 5 shares); a tick does not
// fill a refused price either. Digits typed again take the mark away.
TEST_F(OrderEntryTest, ARefusedNumberLeavesNothingAPressCanSend) {
    // What the line says as soon as the quantity is refused. The press repeats it and adds that
    // nothing was sent.
    const char* const qtyRefused = "주문 수량은 1주 이상이어야 합니다.";
    const char* const priceRefused = "주문 가격은 0원보다 커야 합니다.";
    const char* const qtyNotSent = "주문 수량은 1주 이상이어야 합니다. 주문이 전송되지 않았습니다.";
    // The minus is tried before, between and after the digits, and as the typographic sign U+2212
    // besides the plain hyphen.
    const struct {
        Side S;
        const char* Price;
        const char* Qty;
        const char* Refused;  // the row of the refused box
        const char* Says;     // when typed
        const char* Pressed;  // a part of the line after the press
    } cases[] = {
        {Side::Buy, "70000", "-5", "Qty", qtyRefused, qtyNotSent},
        {Side::Sell, "70000", "1-0", "Qty", qtyRefused, qtyNotSent},
        {Side::Buy, "70000", "5\u2212", "Qty", qtyRefused, qtyNotSent},
        {Side::Buy, "-70000", "5", "Price", priceRefused, priceRefused},
        {Side::Sell, "-69900", "5", "Price", priceRefused, priceRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Refused) + " " + c.Price + " " + c.Qty);
        Entry->ResetBuyPanel(true);
        Entry->ResetSellPanel(true);
        Dialogs->Boxes.clear();
        Entry->ShowTradeMsg("이전 메시지", false);
        Type(Edit(c.S, "Price"), QString::fromUtf8(c.Price));
        // In the price rows a valid quantity is typed after the refused price, and the line must
        // still show the price's refusal: typing a good number does not replace the message.
        Type(Edit(c.S, "Qty"), QString::fromUtf8(c.Qty));
        QLineEdit* refused = Edit(c.S, c.Refused);
        // The text of the refused box as the row gives it, with its minus sign.
        const QString typed = QString::fromUtf8(std::string(c.Refused) == "Qty" ? c.Qty : c.Price);
        EXPECT_EQ(Line(), c.Says);
        EXPECT_EQ(LineColour(), kErrorColour);
        EXPECT_EQ(refused->text(), typed);
        EXPECT_TRUE(refused->property("Refused").toBool());
        EXPECT_EQ(refused->palette().color(QPalette::Text), kErrorColour);
        // A box without a number counts as 0 in the total, whatever the other box holds.
        EXPECT_EQ(Value(c.S, "Total"), 0);
        // A refused price holds no number and could pass for an empty box, which is the kind this
        // call fills.
        Entry->FillEmptyPrices(70500);
        EXPECT_EQ(refused->text(), typed) << "a tick wrote into the refused box";

        Send(c.S);
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(Broker->Orders.empty()) << "an order of " << Broker->Orders.front().OrderQty << " at "
                                            << Broker->Orders.front().OrderPrice;
        EXPECT_NE(Line().find(c.Pressed), std::string::npos) << Line();
        EXPECT_EQ(refused->text(), typed) << "the press changed what was typed";
        EXPECT_TRUE(Button(c.S, "Order")->isEnabled());
        // Keeps an order sent by a failing row from failing the next rows as well.
        Broker->Orders.clear();

        Type(refused, "7");
        EXPECT_EQ(refused->text(), "7");
        EXPECT_FALSE(refused->property("Refused").toBool());
        EXPECT_NE(refused->palette().color(QPalette::Text), kErrorColour);
    }
    // Digits alone say nothing.
    Entry->ShowTradeMsg("이전 메시지", false);
    // A valid number must leave an unrelated message alone.
    Type(Edit(Side::Buy, "Qty"), "7");
    EXPECT_EQ(Line(), "이전 메시지");
}

// Goes from limit to a type without a price and back on each side, then checks what the reset
// button restores. Every check comes after ChooseType() has turned the loop once, as the row is
// enabled or disabled with that delay.
TEST_F(OrderEntryTest, ContractTypesEnableThePriceRow) {
    for (Side s : {Side::Buy, Side::Sell}) {
        SCOPED_TRACE(P(s).toStdString());
        for (auto type : {TOrderContractType::ctMarket, TOrderContractType::ctAfterClosed1}) {
            Entry->ResetBuyPanel(true);
            Entry->ResetSellPanel(true);
            ChooseType(s, type);
            EXPECT_EQ(s == Side::Buy ? Entry->GetBuyContractType() : Entry->GetSellContractType(), type);
            EXPECT_EQ(Value(s, "Price"), 0);
            EXPECT_FALSE(Edit(s, "Price")->isEnabled());
            EXPECT_FALSE(Button(s, "PriceMinus")->isEnabled());
            EXPECT_FALSE(Button(s, "PricePlus")->isEnabled());
            // Returning to limit enables the row but does not bring the former price back; the box
            // stays at 0 until a price is typed or set.
            ChooseType(s, TOrderContractType::ctLimit);
            EXPECT_TRUE(Edit(s, "Price")->isEnabled());
            EXPECT_TRUE(Button(s, "PricePlus")->isEnabled());
            EXPECT_EQ(Value(s, "Price"), 0);
        }
    }
    // Reset: limit, the current price, quantity 0, the sellable quantity.
    testkit::AddJango(*Core, "005930", 9, 630000);
    ChooseType(Side::Sell, TOrderContractType::ctMarket);
    Type(Edit(Side::Sell, "Qty"), "4");
    // Starts from a market order with a typed quantity and a newly added holding of 9, so type,
    // price, quantity and sellable amount all have to change.
    Button(Side::Sell, "Init")->click();
    EXPECT_EQ(Entry->GetSellContractType(), TOrderContractType::ctLimit);
    EXPECT_TRUE(Edit(Side::Sell, "Price")->isEnabled());
    EXPECT_EQ(Value(Side::Sell, "Price"), 70000);
    EXPECT_EQ(Value(Side::Sell, "Qty"), 0);
    EXPECT_EQ(Value(Side::Sell, "Avail"), 9);
    Entry->ResetBuyPanel(false);
    EXPECT_EQ(Value(Side::Buy, "Price"), 0);
}

// Every case starts from 70,000 on both sides; choosing a type without a price then turns that
// side to 0. An expected 0 or 70,000 therefore mostly means that the panel was left alone.
TEST_F(OrderEntryTest, PricesFromTheScreenChangeOnlyPanelsThatCarryAPrice) {
    struct Case {
        const char* Name;
        TOrderContractType Buy, Sell;
        std::function<void()> Do;
        int64_t BuyPrice, SellPrice;
    };
    using CT = TOrderContractType;
    // The first argument forces the price: with false a market panel keeps its 0, with true it
    // takes 68,000 in spite of its type. A label text may carry separators, and one without a
    // number sets 0.
    const Case cases[] = {
        {"order-book level", CT::ctMarket, CT::ctLimit, [&] { Entry->SetOrderPrices(false, 71000); }, 0,
         71000},
        {"tick, both limit", CT::ctLimit, CT::ctLimit, [&] { Entry->SetOrderPrices(false, 69500); }, 69500,
         69500},
        {"label text", CT::ctLimit, CT::ctAfterClosed1, [&] { Entry->SetOrderPricesFromText("71,500"); },
         71500, 0},
        {"label without a number", CT::ctLimit, CT::ctLimit, [&] { Entry->SetOrderPricesFromText("-"); }, 0,
         0},
        {"forced", CT::ctMarket, CT::ctLimit, [&] { Entry->SetBuyPrice(true, 68000); }, 68000, 70000},
        {"refill of empty enabled boxes", CT::ctLimit, CT::ctMarket,
         [&] {
             // Empties the buy price first, because the refill writes to boxes without a price.
             // The sell side is also at 0 but disabled, so it must stay that way.
             Entry->SetBuyPrice(false, 0);
             Entry->FillEmptyPrices(70500);
         },
         70500, 0},
        {"refill leaves a price", CT::ctLimit, CT::ctLimit, [&] { Entry->FillEmptyPrices(70500); }, 70000,
         70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Entry->ResetBuyPanel(true);
        Entry->ResetSellPanel(true);
        ChooseType(Side::Buy, c.Buy);
        // Each choice turns the event loop, so both price rows have settled before the price is
        // set.
        ChooseType(Side::Sell, c.Sell);
        c.Do();
        EXPECT_EQ(Value(Side::Buy, "Price"), c.BuyPrice);
        EXPECT_EQ(Value(Side::Sell, "Price"), c.SellPrice);
    }
}

// ---- message line ----

TEST_F(OrderEntryTest, MessageLineRules) {
    struct Case {
        std::string Text;
        bool IsError;
        std::string Line;  // what the line shows afterwards
        QColor Colour;
    };
    // The rows build on each other: the second to fourth must leave the first message and its
    // colour in place. Reports of a finished query and empty texts are dropped, even when marked
    // as errors. Each line break becomes one blank, with "\r\n" counted as one break, so two in a
    // row leave two blanks.
    const Case cases[] = {
        {"주문이 접수되었습니다.", false, "주문이 접수되었습니다.", kNormalColour},
        {"잔고 조회완료", false, "주문이 접수되었습니다.", kNormalColour},
        {"미체결 조회가 완료되었습니다.", true, "주문이 접수되었습니다.", kNormalColour},
        {"", true, "주문이 접수되었습니다.", kNormalColour},
        {"주문 거부\r\n", true, "주문 거부 ", kErrorColour},
        {"첫째\r\n\r\n둘째\r셋째\n넷째", false, "첫째  둘째 셋째 넷째", kNormalColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Entry->ShowTradeMsg(c.Text, c.IsError);
        EXPECT_EQ(Line(), c.Line);
        EXPECT_EQ(LineColour(), c.Colour);
    }
    W<QPushButton>("ClearLogButton")->click();
    EXPECT_EQ(Line(), "");
}

// Posts through the session's display log instead of calling the panels, to show that they listen
// to it and apply the same rules: the error text is joined with a blank, and a finished query is
// dropped.
TEST_F(OrderEntryTest, TheSessionsDisplayMessagesReachTheLine) {
    TDisplayLog::Post("[삼성전자] 매도 주문 거부", true, "매도가능수량 부족");
    EXPECT_EQ(Line(), "[삼성전자] 매도 주문 거부 매도가능수량 부족");
    EXPECT_EQ(LineColour(), kErrorColour);
    TDisplayLog::Post("잔고 조회완료", false, "");
    EXPECT_EQ(Line(), "[삼성전자] 매도 주문 거부 매도가능수량 부족");
    TDisplayLog::Post("체결되었습니다.", false, "");
    EXPECT_EQ(LineColour(), kNormalColour);
    // Gone with the panels: a later message reaches nobody.
    Host.reset();
    TDisplayLog::Post("늦은 메시지", false, "");
}

// ---- cancel ----

TEST_F(OrderEntryTest, TheCancelCellCancelsTheWholeUnfilledQuantityOnce) {
    testkit::AddTradeItem(*Core, "000660", "SK하이닉스", 150000);
    // Of 10 shares ordered 6 are unfilled, and the cancel must carry those 6. The order is for
    // another stock than the one shown, so the screen has to be asked to switch.
    auto order = testkit::AddMiche(*Core, 7001, "000660", TOrderType::otBuy, 149000, 10, 6);
    testkit::LogCapture log;
    Entry->CancelOrder(order);
    // Set with the click, before any answer, which is what stops the second click below.
    EXPECT_TRUE(order->IsCanceling);
    EXPECT_EQ(StockChanges, std::vector<std::string>{"000660"});
    ASSERT_EQ(Broker->Orders.size(), 1u);
    const TOrderParams& o = Broker->Orders[0];
    EXPECT_EQ(o.OrderType, TOrderType::otCancel);
    EXPECT_EQ(o.OrgOrderType, TOrderType::otBuy);
    EXPECT_EQ(o.ModCancelOrderNo, 7001);
    EXPECT_EQ(o.OrderQty, 6);
    // Comes from the order itself: the fixture records the requested switch but goes on showing
    // 005930.
    EXPECT_EQ(o.ItemCode, "000660");
    // A second click while it is on its way sends nothing.
    Entry->CancelOrder(order);
    EXPECT_EQ(Broker->Orders.size(), 1u);
    Broker->Deliver();
    // An accepted cancel keeps the mark, so the cell cannot send another one for an order that is
    // about to go.
    EXPECT_TRUE(order->IsCanceling);
    EXPECT_EQ(log.Count("취소주문"), 0);
    // A call without an order is ignored.
    Entry->CancelOrder(nullptr);
    EXPECT_EQ(Broker->Orders.size(), 1u);
}

// The mark on the order decides whether the cell works again. It is lifted when the cancel surely
// had no effect and kept when the outcome is unknown, since the cancel may still have reached the
// broker.
TEST_F(OrderEntryTest, ARefusedCancelMayBeTriedAgain) {
    const std::pair<TOrderOutcome, bool> cases[] = {
        {TOrderOutcome::ooRefused, false},
        {TOrderOutcome::ooNotSent, false},
        {TOrderOutcome::ooUnknown, true},
    };
    // Each case gets an order number of its own, 8001 to 8003, so that no row meets an order
    // already marked.
    int no = 8000;
    for (const auto& [outcome, stillCanceling] : cases) {
        SCOPED_TRACE(static_cast<int>(outcome));
        Broker->OrderAnswer = {false, outcome, 0, "취소 거부", 0, "", "", ""};
        auto order = testkit::AddMiche(*Core, ++no, "005930", TOrderType::otSell, 71000, 3, 3);
        Entry->CancelOrder(order);
        Broker->Deliver();
        EXPECT_EQ(order->IsCanceling, stillCanceling);
        const size_t sent = Broker->Orders.size();
        Entry->CancelOrder(order);
        // With the mark kept the count stands still; with it lifted exactly one more cancel
        // leaves.
        EXPECT_EQ(Broker->Orders.size(), stillCanceling ? sent : sent + 1);
        // Hands over the second cancel's answer, so that it is not delivered in the next case.
        Broker->Deliver();
    }
}

// ---- the look ----

TEST_F(OrderEntryTest, PanelsGrab) {
    Entry->SetBuyAvailable(12345678);
    Entry->SetSellAvailable(120);
    Type(Edit(Side::Buy, "Qty"), "14");
    ChooseType(Side::Sell, TOrderContractType::ctMarket);
    Type(Edit(Side::Sell, "Qty"), "30");
    Host->resize(300, 520);
    Host->show();
    QCoreApplication::processEvents();
    // Measured once the window is shown and laid out, and before the long message is set, to have
    // a width to compare with.
    const int width = Host->minimumSizeHint().width();
    // A long answer does not widen the screen.
    Entry->ShowTradeMsg("[삼성전자] 매수 주문 거부 " + std::string(40, 'x') + " 주문가능금액이 부족합니다.",
                        true);
    EXPECT_EQ(Host->minimumSizeHint().width(), width);
    // The order and reset buttons, five percentages, and plus and minus for both quantity and
    // price make 11. Radio buttons match the pattern by name but are not QPushButtons, so they are
    // not counted.
    EXPECT_EQ(Host->findChildren<QPushButton*>(QRegularExpression("^Buy.*Button$")).size(), 11);
    EXPECT_EQ(Host->findChildren<QPushButton*>(QRegularExpression("^Sell.*Button$")).size(), 11);
    // Set VARNOK_GRAB_DIR to look at the panels.
    if (const char* dir = std::getenv("VARNOK_GRAB_DIR")) {
        // Replaces the overlong message, so that the saved picture shows an ordinary one.
        Entry->ShowTradeMsg("[삼성전자] 매수 주문 거부 주문가능금액이 부족합니다.", true);
        QCoreApplication::processEvents();
        Host->grab().save(QString::fromUtf8(dir) + "/entry-panels.png");
    }
}

}  // namespace
}  // namespace varnok
