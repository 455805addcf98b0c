// Both order screens open at once over each broker's stand-in, each on one of the user's two accounts,
// as a trader keeps them: every order a screen sends reaches the exchange on the account that screen
// shows, whatever the other screen shows, verified or got wrong; a press that sends nothing says why on
// the screen's line and keeps what was typed; the broker's words are said once; a cancellation's answer
// reaches the line. The exchange's own record of what arrived is the judge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "datastore/StockItems.h"
#include "foundation/MySettings.h"
#include "kit/BrokerDrivers.h"
#include "kit/FakeScreenSession.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "trading/BrokerConnect.h"
#include "trading/BrokerConnectForm.h"
#include "trading/JangoVST.h"
#include "trading/MicheVST.h"
#include "trading/NotificationWindows.h"
#include "trading/TodayTradeVST.h"
#include "trading/TorvOrderEntry.h"
#include "trading/TorvQuoteView.h"
#include "trading/TorvTradingForm.h"
#include "trading/brokers/BrokerLogin.h"
#include "trading/brokers/OrderScreenFixture.h"
#include "trading/brokers/PaintedFigures.h"
#include "uikit/FormHolders.h"
#include "webview/PageHosts.h"

namespace varnok {
namespace {

using brokers::TBroker;
using exchange::TReceived;

constexpr int kColOrgOrderNo = 9;

std::string Line(const TTorvTradingForm& AForm) {
    return AForm.OrderEntry().TradeMsgLabel()->text().toStdString();
}

// Whether the line says one thing twice over ("A. A.").
bool SaysTwice(const std::string& AText) {
    const size_t n = AText.size();
    return n % 2 == 1 && AText[n / 2] == ' ' && AText.substr(0, n / 2) == AText.substr(n / 2 + 1);
}

// The sentences of a line ("…니다." ends one).
int Sentences(const std::string& AText) {
    int count = 0;
    for (size_t at = AText.find("니다"); at != std::string::npos; at = AText.find("니다", at + 1)) ++count;
    return count;
}

template <class T>
T* Part(const TTorvTradingForm& AForm, const char* AName) {
    T* part = AForm.findChild<T*>(QString::fromUtf8(AName));
    EXPECT_NE(part, nullptr) << AName;
    return part;
}

// Fills the side's panel ("Buy", "Sell") with a limit order and presses its button, as the user does.
void PressOrder(TTorvTradingForm& AForm, const std::string& ASide, int64_t APrice, int64_t AQty) {
    QTest::mouseClick(Part<QRadioButton>(AForm, (ASide + "LimitRadioButton").c_str()), Qt::LeftButton);
    QApplication::processEvents();
    orderscreen::TypeNumber(Part<QLineEdit>(AForm, (ASide + "PriceEdit").c_str()), APrice);
    orderscreen::TypeNumber(Part<QLineEdit>(AForm, (ASide + "QtyEdit").c_str()), AQty);
    QTest::mouseClick(Part<QPushButton>(AForm, (ASide + "OrderButton").c_str()), Qt::LeftButton);
}
void PressBuy(TTorvTradingForm& AForm, int64_t APrice, int64_t AQty) {
    PressOrder(AForm, "Buy", APrice, AQty);
}

// What a screen shows of an account: its cash, the sellable shares of the stock, its holdings and
// unfilled orders.
struct TShown {
    int64_t Cash = -1;
    int64_t Sellable = -1;
    int Holdings = -1;
    int Unfilled = -1;
    bool operator==(const TShown&) const = default;
};
std::ostream& operator<<(std::ostream& AOut, const TShown& A) {
    return AOut << "{cash " << A.Cash << ", sellable " << A.Sellable << ", holdings " << A.Holdings
                << ", unfilled " << A.Unfilled << "}";
}
TShown Shown(const TTorvTradingForm& AForm) {
    return {orderscreen::BoxNumber(Part<QLineEdit>(AForm, "BuyAvailEdit")),
            orderscreen::BoxNumber(Part<QLineEdit>(AForm, "SellAvailEdit")), AForm.Jango().NodeCount(),
            AForm.Miche().NodeCount()};
}

class TwoOrderScreens : public testing::TestWithParam<TOpenApiType> {
  protected:
    void SetUp() override {
        SetPageHostFactory([](QWidget*) { return std::unique_ptr<IPageHost>(); });
        testkit::LoadStocks({{brokers::kCode, brokers::kName, 1, brokers::kPrice, brokers::kPrice}});
        MySettings().SetLastTorvTradingStockCode(brokers::kCode);
        // Both accounts can pay for what the cases buy.
        brokers::CashFloor() = 100000000;
        // The cases count the rounds of an account's queries that its orders and fills ask: the long
        // refresh, which asks every ten seconds whatever happened, stays out of them.
        OpenApiCoreIntervals().JangoMicheLongMs = 600000;
        // A notice's change waits this long for its cash, then shows alone: the broker's answer comes
        // within a few of the kit's steps, which a loaded machine stretches past the program's second.
        OpenApiCoreIntervals().NoticeCashWaitMs = testkit::ScaledMs(1000);
    }
    void TearDown() override {
        for (auto type : {TTorvTradingFormType::stComplex, TTorvTradingFormType::stSimple})
            delete TorvTradingFormIfAny(type);
        FreeOneForm<TBrokerConnectForm>();
        if (B) B->Heal();
        B.reset();
        brokers::CashFloor() = 0;
        OpenApiCoreIntervals() = SavedIntervals;
    }

    // Logged in to the broker, both screens open on its stock.
    void LogInAndOpenBoth() {
        B = brokers::MakeBroker(GetParam());
        brokers::LogIn(*B);
        if (HasFatalFailure()) return;
        OpenBoth();
    }
    // Both screens open on the broker's stock, listing both accounts and knowing the stock.
    void OpenBoth() {
        Complex = GetTorvTradingForm();
        Complex->ShowForm();
        Simple = GetTorvTradingFormSimple();
        Simple->ShowForm();
        for (TTorvTradingForm* form : {Complex, Simple}) form->ChangeStockCode(brokers::kCode, false);
        ASSERT_TRUE(B->Pump([&] {
            for (TTorvTradingForm* form : {Complex, Simple})
                if (!brokers::ListsAccount(*form, B->DisplayedAccount2()) || !form->TradeItem()) return false;
            return true;
        }));
    }
    // The user picks the account on the screen and enters its password (Kiwoom: in the broker's own
    // window, which the screen's button opens); waits for the broker's verdict on the screen.
    void EnterPassword(TTorvTradingForm& AForm, const std::string& ADisplayed, const std::string& AAccount,
                       const std::string& APassword, bool ARight) {
        QComboBox* combo = AForm.AcctNoCombBox();
        combo->setCurrentIndex(combo->findText(QString::fromStdString(ADisplayed)));
        ASSERT_EQ(AForm.SelectedAcctNo(), AAccount);
        Dialogs.Boxes.clear();
        if (GetParam() == TOpenApiType::oatKiwoom) {
            B->BeforeVerifyOf(AAccount, APassword);
            AForm.KiwoomAcctPwdButton()->click();
        } else {
            AForm.AcctPwdEdit()->setText(QString::fromStdString(APassword));
            AForm.AcctPwdInputButton()->click();
        }
        if (ARight) {
            ASSERT_TRUE(B->Pump([&] { return AForm.AcctPwdColor() == TTorvTradingForm::kVerifiedColor; }))
                << AAccount;
            return;
        }
        // The screen that asked says the password is wrong.
        ASSERT_TRUE(B->Pump([&] {
            for (const auto& box : Dialogs.Boxes)
                if (box.Msg.rfind("계좌 비밀번호가 일치하지 않습니다", 0) == 0) return true;
            return false;
        })) << AAccount;
        EXPECT_EQ(AForm.AcctPwdColor(), TTorvTradingForm::kNotVerifiedColor);
    }
    // A buy from the screen arrives at the exchange on AAccount, and nothing on AOther.
    void BuyArrivesOn(TTorvTradingForm& AForm, const std::string& AAccount, const std::string& AOther,
                      int64_t AQty) {
        const size_t mine = B->ReceivedOn(AAccount).size(), other = B->ReceivedOn(AOther).size();
        AForm.OrderEntry().ShowTradeMsg("-", false);
        PressBuy(AForm, brokers::kRestPrice, AQty);
        ASSERT_TRUE(B->Pump([&] { return B->ReceivedOn(AAccount).size() > mine; }))
            << "nothing arrived on " << AAccount << "; on " << AOther << ": "
            << B->ReceivedOn(AOther).size() - other << "; the line: " << Line(AForm);
        const std::vector<TReceived> got = B->ReceivedOn(AAccount, mine);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].Kind, exchange::TRequestKind::Place);
        EXPECT_EQ(got[0].Side, exchange::TSide::Buy);
        EXPECT_EQ(got[0].Price, brokers::kRestPrice);
        EXPECT_EQ(got[0].Qty, AQty);
        EXPECT_EQ(got[0].Refusal, exchange::TRefusal::None);
        EXPECT_EQ(B->ReceivedOn(AOther).size(), other) << "the order also reached " << AOther;
        // The screen says the broker took it, once.
        ASSERT_TRUE(
            B->Pump([&] { return AForm.OrderEntry().IsBuyOrderPending() == false && Line(AForm) != "-"; }));
        EXPECT_FALSE(SaysTwice(Line(AForm))) << Line(AForm);
        LastOrderNo = got[0].OrderNo;
    }

    // Both screens on their unfilled orders, each on its own account, both passwords given; what each
    // shows then.
    void BothAccountsShown(TShown& AFirst, TShown& ASecond) {
        LogInAndOpenBoth();
        if (HasFatalFailure()) return;
        for (TTorvTradingForm* form : {Complex, Simple})
            form->ChangeTradeInfoTabs(TTradeInfoTabType::tiMiche);
        EnterPassword(*Complex, B->DisplayedAccount(), B->Account(), B->Password(true), true);
        if (HasFatalFailure()) return;
        EnterPassword(*Simple, B->DisplayedAccount2(), B->Account2(), B->Password2(true), true);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(B->Pump([&] { return Shown(*Simple).Cash > 0 && Shown(*Complex).Cash > 0; }))
            << Shown(*Complex) << " " << Shown(*Simple);
        B->Pump([] { return false; }, 300);
        AFirst = Shown(*Complex);
        ASecond = Shown(*Simple);
    }

    // Both screens on their unfilled orders, each on its own account; a buy of AQty resting on the
    // second account's screen; then the first screen in use, as a click on it makes it (unless
    // AStayOnSecond: the second screen stays in use). ABefore: what the second screen showed before the
    // buy; AFirst: what the first shows.
    void RestingBuyOnTheSecondScreen(int64_t AQty, TShown& ABefore, TShown& AFirst, bool AStayOnSecond) {
        TShown first;
        BothAccountsShown(first, ABefore);
        if (HasFatalFailure()) return;
        const std::string a1 = B->Account(), a2 = B->Account2();
        BuyArrivesOn(*Simple, a2, a1, AQty);
        if (HasFatalFailure()) return;
        // The order's row (from its notice, where the broker's carries it) and the cash its account's
        // round brings.
        ASSERT_TRUE(B->Pump([&] {
            return Shown(*Simple).Unfilled == ABefore.Unfilled + 1 && Shown(*Simple).Cash < ABefore.Cash;
        })) << Shown(*Simple);

        if (AStayOnSecond) {
            Simple->ApplySelectedAccount();
            ASSERT_EQ(CurrentCore()->Accounts().DefaultAcctNo(), a2);
        } else {
            Complex->ApplySelectedAccount();
            ASSERT_EQ(CurrentCore()->Accounts().DefaultAcctNo(), a1);
        }
        ASSERT_TRUE(B->Pump([&] { return Shown(*Complex).Cash > 0; })) << Shown(*Complex);
        B->Pump([] { return false; }, 300);
        AFirst = Shown(*Complex);
    }
    void RestingBuyOnTheScreenNotInUse(int64_t AQty, TShown& ABefore, TShown& AFirst) {
        RestingBuyOnTheSecondScreen(AQty, ABefore, AFirst, false);
    }

    // The same on a broker whose fill notices carry what the fill leaves unfilled and held (Kiwoom), so
    // that they alone can show the fill; skipped on the others.
    void NoticesShowResting(int64_t AQty, TShown& ABefore, TShown& AFirst) {
        if (GetParam() != TOpenApiType::oatKiwoom)
            GTEST_SKIP() << "this broker's notices carry no unfilled quantity and holding: the account's "
                            "queries show the fill";
        RestingBuyOnTheScreenNotInUse(AQty, ABefore, AFirst);
    }

    // Another user sells AQty into the second screen's resting buy: that screen shows the fill in one
    // step, the order leaving its unfilled orders as its shares and cash arrive. ABefore: what it showed
    // before the buy.
    void FillOfTheSecondScreensBuyShowsInOneStep(int64_t AQty, const TShown& ABefore) {
        // Every state the screen passes through, from the resting order on, and what its paints showed.
        std::vector<TShown> seen{Shown(*Simple)};
        const auto painted = PaintedFigures(*Simple);
        const auto watch = [&] {
            const TShown shown = Shown(*Simple);
            if (!(shown == seen.back())) seen.push_back(shown);
            return shown;
        };
        B->OtherSells(brokers::kRestPrice, AQty);
        EXPECT_TRUE(B->Pump([&] {
            const TShown shown = watch();
            return shown.Unfilled == ABefore.Unfilled && shown.Sellable == ABefore.Sellable + AQty;
        })) << "the second screen still shows "
            << Shown(*Simple) << ", before the order " << ABefore;
        EXPECT_TRUE(B->Pump([&] { return watch().Cash < ABefore.Cash; })) << Shown(*Simple);
        B->Pump(
            [&] {
                watch();
                return false;
            },
            3000);
        std::ostringstream steps;
        for (const TShown& shown : seen) steps << " " << shown;
        EXPECT_LE(seen.size(), 2u) << "the fill showed in steps:" << steps.str();
        // On the screen too: the order leaves the unfilled orders in the paint that shows the shares.
        const auto passes = painted->Passes();
        EXPECT_LE(passes.size(), seen.size())
            << "the fill was painted in steps:" << orderscreen::Describe(passes);
    }

    // An order pressed on the screen (APress): its row comes in the step of the screen that moves its
    // figure (AMoved, against what the screen showed before), no step shows one without the other, and
    // the screen paints no more steps than it takes.
    void RowPaintedWithItsFigure(TTorvTradingForm& AForm, const std::function<void()>& APress,
                                 const std::function<bool(const TShown&, const TShown&)>& AMoved,
                                 const std::string& AFigure) {
        const TShown before = Shown(AForm);
        std::vector<TShown> seen{before};
        const auto watch = [&] {
            const TShown shown = Shown(AForm);
            if (!(shown == seen.back())) seen.push_back(shown);
            return shown;
        };
        const auto painted = PaintedFigures(AForm);
        APress();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(B->Pump([&] {
            const TShown shown = watch();
            return shown.Unfilled == before.Unfilled + 1 && AMoved(shown, before);
        })) << Shown(AForm)
            << ", before the order " << before << "; the line: " << Line(AForm);
        B->Pump(
            [&] {
                watch();
                return false;
            },
            1000);
        const auto passes = painted->Passes();
        std::ostringstream steps;
        for (const TShown& shown : seen) steps << " " << shown;
        EXPECT_LE(passes.size(), seen.size())
            << "the order was painted in more steps than the screen took:" << orderscreen::Describe(passes)
            << "; the steps:" << steps.str();
        for (const TShown& shown : seen)
            EXPECT_EQ(shown.Unfilled > before.Unfilled, AMoved(shown, before))
                << "the screen showed the order's row and its " << AFigure << " apart: " << shown
                << "; the steps:" << steps.str();
    }

    // What the screen's paints show of its cash, its sellable quantity and its unfilled orders.
    static std::unique_ptr<orderscreen::TPaintedFiguresRecorder> PaintedFigures(TTorvTradingForm& AForm) {
        return std::make_unique<orderscreen::TPaintedFiguresRecorder>(
            &AForm, Part<QLineEdit>(AForm, "BuyAvailEdit"), Part<QLineEdit>(AForm, "SellAvailEdit"),
            AForm.Miche().VST()->viewport(), [&AForm] { return AForm.Miche().NodeCount(); });
    }

    TOpenApiCoreIntervals SavedIntervals = OpenApiCoreIntervals();
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    testkit::FakeDialogs Dialogs;
    std::unique_ptr<TBroker> B;
    TTorvTradingForm* Complex = nullptr;
    TTorvTradingForm* Simple = nullptr;
    int64_t LastOrderNo = 0;
};

TEST_P(TwoOrderScreens, EachScreensOrdersLeaveOnItsOwnAccountWithThatAccountsPassword) {
    LogInAndOpenBoth();
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();

    // The complex screen trades on the first account.
    EnterPassword(*Complex, B->DisplayedAccount(), a1, B->Password(true), true);
    if (HasFatalFailure()) return;
    BuyArrivesOn(*Complex, a1, a2, 1);
    if (HasFatalFailure()) return;

    // The simple screen shows the second account and gets its password wrong: the complex screen's
    // account and its password state are its own.
    EnterPassword(*Simple, B->DisplayedAccount2(), a2, B->Password2(false), false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Complex->SelectedAcctNo(), a1);
    EXPECT_EQ(Complex->AcctPwdColor(), TTorvTradingForm::kVerifiedColor);
    BuyArrivesOn(*Complex, a1, a2, 2);
    if (HasFatalFailure()) return;

    // A buy on the simple screen's unverified account leaves nothing, says why, keeps what was typed.
    // (The buy above went ahead of the queries that the wrong password set off: their answers first.)
    B->Pump([] { return false; }, 1000);
    Dialogs.Boxes.clear();
    const size_t before2 = B->ReceivedOn(a2).size(), before1 = B->ReceivedOn(a1).size();
    PressBuy(*Simple, brokers::kRestPrice, 3);
    B->Pump([] { return false; }, 300);
    EXPECT_EQ(B->ReceivedOn(a2).size(), before2);
    EXPECT_EQ(B->ReceivedOn(a1).size(), before1) << "the unverified screen's order left on the other account";
    EXPECT_NE(Line(*Simple).find("전송되지 않았습니다"), std::string::npos) << Line(*Simple);
    EXPECT_EQ(orderscreen::BoxNumber(Part<QLineEdit>(*Simple, "BuyQtyEdit")), 3);
    EXPECT_EQ(orderscreen::BoxNumber(Part<QLineEdit>(*Simple, "BuyPriceEdit")), brokers::kRestPrice);
    EXPECT_EQ(Dialogs.Texts(), std::vector<std::string>{"계좌 비밀번호를 입력하십시오."});

    // With its right password the simple screen trades on the second account, the complex screen
    // still on the first, in either order.
    EnterPassword(*Simple, B->DisplayedAccount2(), a2, B->Password2(true), true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Complex->SelectedAcctNo(), a1);
    BuyArrivesOn(*Simple, a2, a1, 4);
    if (HasFatalFailure()) return;
    BuyArrivesOn(*Complex, a1, a2, 5);
    if (HasFatalFailure()) return;
    BuyArrivesOn(*Simple, a2, a1, 6);
}

// The unfilled-order grid of a screen shows a new order without an original order, and a cancellation
// from its cell says the broker's answer to it on the line.
TEST_P(TwoOrderScreens, ANewOrderHasNoOriginalAndItsCancellationIsAnswered) {
    LogInAndOpenBoth();
    if (HasFatalFailure()) return;
    EnterPassword(*Complex, B->DisplayedAccount(), B->Account(), B->Password(true), true);
    if (HasFatalFailure()) return;
    Complex->ChangeTradeInfoTabs(TTradeInfoTabType::tiMiche);
    BuyArrivesOn(*Complex, B->Account(), B->Account2(), 1);
    if (HasFatalFailure()) return;
    const std::string orderNo = std::to_string(LastOrderNo);
    PVirtualNode node = nullptr;
    ASSERT_TRUE(B->Pump([&] { return (node = Complex->Miche().FindNode(orderNo)) != nullptr; })) << orderNo;
    std::string text, statics;
    Complex->Miche().VSTGetCellText(node, kColOrgOrderNo, text, statics);
    EXPECT_EQ(text, "") << "원주문 of a new order";

    // What the line said before is wiped, so that the cancellation's own words show.
    Complex->OrderEntry().ShowTradeMsg("-", false);
    const size_t received = B->Received().size();
    const auto order = CurrentCore()->MicheItems(B->Account()).Find(orderNo);
    ASSERT_NE(order, nullptr);
    Complex->OrderEntry().CancelOrder(order);
    ASSERT_TRUE(B->Pump([&] { return B->Received().size() > received; }));
    EXPECT_EQ(B->Received(received)[0].Kind, exchange::TRequestKind::Cancel);
    EXPECT_TRUE(B->Pump([&] { return !Line(*Complex).empty() && Line(*Complex) != "-"; }))
        << "the cancellation's answer never reached the line";
    EXPECT_FALSE(SaysTwice(Line(*Complex))) << Line(*Complex);
    // One sentence: the program's words of the cancellation, not run together with the broker's own.
    EXPECT_LE(Sentences(Line(*Complex)), 1) << Line(*Complex);
}

// Before the broker login the screens say that no broker is connected; only a link that was up and
// dropped is said to be lost.
TEST_P(TwoOrderScreens, BeforeTheLoginNoBrokerIsConnectedAndOnlyALinkThatWasUpIsLost) {
    B = brokers::MakeBroker(GetParam());
    ASSERT_NE(UseOpenApiCore(GetParam(), TOpenApiServerType::stMock), nullptr);
    Complex = GetTorvTradingForm();
    Complex->ShowForm();
    QLabel* conn = Complex->QuoteView().ConnStatusLabel();
    B->Pump([] { return false; }, 200);
    EXPECT_FALSE(conn->isVisible()) << conn->text().toStdString();
    EXPECT_EQ(conn->text().toStdString().find("끊어졌"), std::string::npos);
    EXPECT_EQ(Line(*Complex), TTorvTradingForm::kNoBrokerText);

    brokers::LogIn(*B);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(B->Pump([&] { return Line(*Complex) != TTorvTradingForm::kNoBrokerText; }))
        << "the line still says that no broker is connected";
    B->DropConnection();
    EXPECT_TRUE(B->Pump([&] { return conn->isVisible(); }));
    EXPECT_EQ(conn->text(), QStringLiteral("OpenApi 연결이 끊어졌습니다."));
}

// Each screen shows, sizes orders from and speaks for the account it names only: the first account
// holds 50,000,000 won and ten shares, the second 1,000 won and none.
TEST_P(TwoOrderScreens, EachScreenShowsSizesAndSpeaksForItsOwnAccountOnly) {
    brokers::CashFloor() = 0;
    LogInAndOpenBoth();
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();
    const TShown second{1000, 0, 0, 0};
    const TShown none{0, 0, 0, 0};
    for (TTorvTradingForm* form : {Complex, Simple}) form->ChangeTradeInfoTabs(TTradeInfoTabType::tiMiche);

    EnterPassword(*Complex, B->DisplayedAccount(), a1, B->Password(true), true);
    if (HasFatalFailure()) return;
    BuyArrivesOn(*Complex, a1, a2, 1);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(B->Pump([&] {
        const TShown shown = Shown(*Complex);
        return shown.Cash > 1000 && shown.Sellable == brokers::kHeld && shown.Holdings == 1 &&
               shown.Unfilled == 1;
    })) << Shown(*Complex);
    B->Pump([] { return false; }, 300);
    const TShown first = Shown(*Complex);

    // The second account chosen on the other screen, its password not given yet: nothing of the first
    // account shows there, and its line asks for the password.
    Complex->OrderEntry().ShowTradeMsg("-", false);
    QComboBox* combo = Simple->AcctNoCombBox();
    combo->setCurrentIndex(combo->findText(QString::fromStdString(B->DisplayedAccount2())));
    ASSERT_EQ(Simple->SelectedAcctNo(), a2);
    B->Pump([] { return false; }, 300);
    EXPECT_EQ(Shown(*Simple), none) << "an account whose password is not given";
    EXPECT_NE(Line(*Simple).find("비밀번호"), std::string::npos) << Line(*Simple);

    // A wrong password for it: the words are the other screen's, never the first account's screen's.
    EnterPassword(*Simple, B->DisplayedAccount2(), a2, B->Password2(false), false);
    if (HasFatalFailure()) return;
    B->Pump([] { return false; }, 300);
    EXPECT_EQ(Line(*Complex), "-") << "the other account's password check spoke on this screen's line";
    EXPECT_EQ(Shown(*Simple), none);

    // With its password the second screen shows the second account, and the first still the first
    // although the session's queries now go to the second.
    EnterPassword(*Simple, B->DisplayedAccount2(), a2, B->Password2(true), true);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(B->Pump([&] { return Shown(*Simple) == second; })) << Shown(*Simple);
    EXPECT_NE(Line(*Simple), TTorvTradingForm::kEnterPwdText) << "the ask stays after the password passed";
    B->Pump([] { return false; }, 500);
    EXPECT_EQ(Shown(*Complex), first) << "the screen shows the other screen's account";
    EXPECT_EQ(Shown(*Simple), second);

    // "100%" sizes from the screen's own account: the first account's cash at the price, and its
    // ten shares; "+" stops at the same bound.
    const int64_t price = brokers::kRestPrice;
    QTest::mouseClick(Part<QRadioButton>(*Complex, "BuyLimitRadioButton"), Qt::LeftButton);
    QApplication::processEvents();
    orderscreen::TypeNumber(Part<QLineEdit>(*Complex, "BuyPriceEdit"), price);
    Part<QPushButton>(*Complex, "BuyPercent100Button")->click();
    EXPECT_EQ(orderscreen::BoxNumber(Part<QLineEdit>(*Complex, "BuyQtyEdit")), first.Cash / price);
    Part<QPushButton>(*Complex, "SellPercent100Button")->click();
    EXPECT_EQ(orderscreen::BoxNumber(Part<QLineEdit>(*Complex, "SellQtyEdit")), brokers::kHeld);
    orderscreen::TypeNumber(Part<QLineEdit>(*Complex, "SellQtyEdit"), brokers::kHeld - 1);
    Part<QPushButton>(*Complex, "SellQtyPlusButton")->click();
    Part<QPushButton>(*Complex, "SellQtyPlusButton")->click();
    EXPECT_EQ(orderscreen::BoxNumber(Part<QLineEdit>(*Complex, "SellQtyEdit")), brokers::kHeld);
    orderscreen::TypeNumber(Part<QLineEdit>(*Complex, "SellQtyEdit"), 0);
    orderscreen::TypeNumber(Part<QLineEdit>(*Complex, "BuyQtyEdit"), 0);

    // An order of the first screen is answered on its own line only.
    Simple->OrderEntry().ShowTradeMsg("-", false);
    BuyArrivesOn(*Complex, a1, a2, 2);
    if (HasFatalFailure()) return;
    B->Pump([] { return false; }, 300);
    EXPECT_EQ(Line(*Simple), "-") << "the other screen's order was answered on this line";
    EXPECT_EQ(Shown(*Simple), second);
}

// A fill on the account of the screen not in use raises its notice, as one on the screen in use does.
TEST_P(TwoOrderScreens, AFillOnEitherShownAccountRaisesItsNotice) {
    if (GetParam() == TOpenApiType::oatKyobo)
        GTEST_SKIP() << "the Kyobo session's execution records name no account and raise no notice";
    LogInAndOpenBoth();
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();
    EnterPassword(*Complex, B->DisplayedAccount(), a1, B->Password(true), true);
    if (HasFatalFailure()) return;
    EnterPassword(*Simple, B->DisplayedAccount2(), a2, B->Password2(true), true);
    if (HasFatalFailure()) return;
    const auto notices = [] { return NotificationStack().Windows().size(); };
    NotificationStack().CloseAll(false);
    const size_t before = notices();
    for (const auto& [form, account, other] : {std::tuple{Complex, a1, a2}, std::tuple{Simple, a2, a1}}) {
        const size_t seen = notices();
        BuyArrivesOn(*form, account, other, 1);
        if (HasFatalFailure()) return;
        B->OtherSells(brokers::kRestPrice, 1);
        EXPECT_TRUE(B->Pump([&] { return notices() > seen; })) << "no notice of the fill on " << account;
    }
    EXPECT_GE(notices(), before + 2);
    NotificationStack().CloseAll(false);
}

// A resting buy of the screen not in use fills: that screen drops the order from its unfilled orders
// and shows the shares and the cash of the fill without being clicked, and the screen in use keeps its
// own account's figures and the session's queries.
TEST_P(TwoOrderScreens, AFillOnTheScreenNotInUseShowsThereWithoutAClick) {
    TShown before, first;
    RestingBuyOnTheScreenNotInUse(3, before, first);
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account();

    FillOfTheSecondScreensBuyShowsInOneStep(3, before);
    EXPECT_EQ(CurrentCore()->Accounts().DefaultAcctNo(), a1)
        << "the screen in use lost the session's queries";
    EXPECT_TRUE(B->Pump([&] { return Shown(*Complex) == first; })) << Shown(*Complex) << " was " << first;
}

// A resting buy of the screen in use fills: there too the order leaves the unfilled orders as its shares
// arrive, in one step.
TEST_P(TwoOrderScreens, AFillOnTheScreenInUseShowsThereInOneStep) {
    TShown before, first;
    RestingBuyOnTheSecondScreen(3, before, first, true);
    if (HasFatalFailure()) return;
    FillOfTheSecondScreensBuyShowsInOneStep(3, before);
}

// An order pressed on a screen: its row in the unfilled orders and the cash it holds back reach the
// screen in the paint of the change of the account's figures that brought them; the screen paints no
// state its figures never were in: neither the lowered cash beside the unfilled orders without the order,
// nor the order's row beside the cash as it was before it (Kiwoom's row comes from the broker's notice,
// which says nothing of the cash).
TEST_P(TwoOrderScreens, AnOrdersRowAndItsLoweredCashArePaintedTogether) {
    TShown first, second;
    BothAccountsShown(first, second);
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();
    Simple->ApplySelectedAccount();
    B->Pump([] { return false; }, 300);
    RowPaintedWithItsFigure(
        *Simple, [&] { BuyArrivesOn(*Simple, a2, a1, 2); },
        [](const TShown& AShown, const TShown& ABefore) { return AShown.Cash < ABefore.Cash; }, "cash");
}

// A resting sell's row comes with the sellable quantity it lowers, in one step of its screen, painted
// once: the screen never shows the order beside the shares as they were before it, nor the shares held
// back without the order (Kiwoom's row comes from the broker's notice, which says nothing of the holding).
TEST_P(TwoOrderScreens, ARestingSellsRowAndItsLoweredSellableArePaintedTogether) {
    TShown first, second;
    BothAccountsShown(first, second);
    if (HasFatalFailure()) return;
    constexpr int64_t kSellPrice = 80000;  // nobody buys that high
    Complex->ApplySelectedAccount();
    B->Pump([] { return false; }, 300);
    const TShown before = Shown(*Complex);
    ASSERT_GE(before.Sellable, 3) << before;
    RowPaintedWithItsFigure(
        *Complex, [&] { PressOrder(*Complex, "Sell", kSellPrice, 3); },
        [](const TShown& AShown, const TShown& ABefore) { return AShown.Sellable < ABefore.Sellable; },
        "sellable shares");
    EXPECT_EQ(Shown(*Complex).Sellable, before.Sellable - 3);
}

// A resting sell of the screen not in use fills in parts: each part's shares leave its holdings grid, its
// order's unfilled quantity drops and the cash the part brought comes in one step of that screen, painted
// once, although the grid in view is repainted all the while (as ticks do). No broker's screen draws the
// holding or the order changed without the cash, or the cash without them: the grids draw the session's
// items as they are, and each broker's answers (Kiwoom's notices too) change those items.
TEST_P(TwoOrderScreens, AFillOnTheScreenNotInUseChangesItsGridsAndCashInOneStep) {
    TShown first, second;
    BothAccountsShown(first, second);
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();
    constexpr int64_t kSellPrice = 80000;  // nobody buys that high
    Complex->ApplySelectedAccount();
    PressOrder(*Complex, "Sell", kSellPrice, 3);
    ASSERT_TRUE(B->Pump([&] {
        const TShown shown = Shown(*Complex);
        return shown.Unfilled == first.Unfilled + 1 && shown.Sellable == first.Sellable - 3;
    })) << Shown(*Complex)
        << ", before the sell " << first << "; the line: " << Line(*Complex);
    Simple->ApplySelectedAccount();
    ASSERT_EQ(CurrentCore()->Accounts().DefaultAcctNo(), a2);
    const auto settled = [] {
        return !CurrentCore()->AccountRefreshesDue() && !CurrentCore()->ChangesWaitForCash();
    };
    std::string heldKey;
    for (const auto& item : CurrentCore()->AccountJango(a1))
        if (item->ItemCode == brokers::kCode && item->MoneyType == TMoneyType::mCash) heldKey = item->Key();
    ASSERT_FALSE(heldKey.empty());
    const std::vector<TReceived> sells = B->ReceivedOn(a1);
    ASSERT_FALSE(sells.empty());
    const std::string orderKey = std::to_string(sells.back().OrderNo);

    // One part sold with the grid of the tab in view: what its paints draw of the holding's or the
    // order's quantity is the quantity of the item its row holds then.
    const auto partSold = [&](TTradeInfoTabType ATab, const std::function<int()>& ADrawn) {
        Complex->ChangeTradeInfoTabs(ATab);
        // Whatever the last change still brings.
        ASSERT_TRUE(B->Pump(settled));
        B->Pump([] { return false; }, 300);
        QWidget* view = ATab == TTradeInfoTabType::tiJango ? Complex->Jango().VST()->viewport()
                                                           : Complex->Miche().VST()->viewport();
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [view] { view->update(); });
        ticks.start(1);
        const TShown before = Shown(*Complex);
        const int drawnBefore = ADrawn();
        std::vector<TShown> seen{before};
        const auto watch = [&] {
            const TShown shown = Shown(*Complex);
            if (!(shown == seen.back())) seen.push_back(shown);
            return shown;
        };
        const auto painted = std::make_unique<orderscreen::TPaintedFiguresRecorder>(
            Complex, Part<QLineEdit>(*Complex, "BuyAvailEdit"), Part<QLineEdit>(*Complex, "SellAvailEdit"),
            view, ADrawn);
        B->OtherBuys(kSellPrice, 1);
        EXPECT_TRUE(B->Pump([&] { return watch().Cash > before.Cash && ADrawn() == drawnBefore - 1; }))
            << "the screen not in use still shows " << Shown(*Complex) << " and draws " << ADrawn()
            << ", before the part " << before << " and " << drawnBefore;
        EXPECT_TRUE(B->Pump([&] {
            watch();
            return settled();
        }));
        B->Pump(
            [&] {
                watch();
                return false;
            },
            300);
        std::ostringstream steps;
        for (const TShown& shown : seen) steps << " " << shown;
        EXPECT_EQ(seen.size(), 2u) << "the part showed in steps:" << steps.str();
        const auto passes = painted->Passes();
        EXPECT_LE(passes.size(), seen.size())
            << "the part was painted in steps:" << orderscreen::Describe(passes);
    };
    partSold(TTradeInfoTabType::tiJango, [&] {
        const PVirtualNode node = Complex->Jango().FindNode(heldKey);
        const auto item = node ? TCustomJangoVST::ItemOf(node) : nullptr;
        return item ? static_cast<int>(item->TotalQty()) : -1;
    });
    if (HasFatalFailure()) return;
    partSold(TTradeInfoTabType::tiMiche, [&] {
        const PVirtualNode node = Complex->Miche().FindNode(orderKey);
        const auto item = node ? TCustomMicheVST::ItemOf(node) : nullptr;
        return item ? static_cast<int>(item->MicheQty) : -1;
    });
}

// On a broker whose order notice puts the order's row on its screen (Kiwoom), the cash the order holds
// back comes there with it as soon as the broker answers the account's cash, asked at once after the
// notice: not at the end of the account's round, whose queries the broker's pacing holds a slot each.
// The screen never shows the lowered cash without the order.
TEST_P(TwoOrderScreens, AnOrdersLoweredCashShowsBesideItsRowBeforeItsAccountsRoundEnds) {
    if (GetParam() != TOpenApiType::oatKiwoom)
        GTEST_SKIP() << "this broker's notices leave the order's row to its account's round, whose end shows "
                        "the cash with it";
    TShown first, second;
    BothAccountsShown(first, second);
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();
    Complex->ApplySelectedAccount();
    B->Pump([] { return false; }, 300);
    const TShown before = Shown(*Simple);
    BuyArrivesOn(*Simple, a2, a1, 2);
    if (HasFatalFailure()) return;
    bool roundUnderWay = false;
    TShown shown;
    ASSERT_TRUE(B->Pump([&] {
        shown = Shown(*Simple);
        roundUnderWay = CurrentCore()->AccountRefreshesDue();
        return shown.Cash < before.Cash;
    })) << Shown(*Simple);
    EXPECT_TRUE(roundUnderWay) << "the lowered cash waited for the end of its account's round";
    EXPECT_EQ(shown.Unfilled, before.Unfilled + 1) << "the lowered cash showed without the order";
}

// A query of the account of the screen not in use fails: the broker's words say so on that account's
// screen, never on the screen in use. Each of the account's lists: holdings, unfilled and today's orders.
TEST_P(TwoOrderScreens, AFailedQueryOfAnAccountSpeaksOnThatAccountsScreenOnly) {
    if (GetParam() != TOpenApiType::oatKyobo)
        GTEST_SKIP() << "this broker's session puts no words of a failed account query on the screens";
    TShown first, second;
    BothAccountsShown(first, second);
    if (HasFatalFailure()) return;
    auto* standIn = dynamic_cast<brokers::TKyoboBroker*>(B.get());
    ASSERT_NE(standIn, nullptr);
    const std::string a1 = B->Account(), a2 = B->Account2();
    Complex->ApplySelectedAccount();
    ASSERT_EQ(CurrentCore()->Accounts().DefaultAcctNo(), a1);
    B->Quiet();
    ASSERT_TRUE(B->Pump([] { return kyobo::RequestMan().Count() + kyobo::RequestMan().ActiveCount() == 0; }));
    const std::pair<const char*, std::function<void(TOpenApiSimpleEvent)>> queries[] = {
        {"holdings", [&](TOpenApiSimpleEvent ADone) { CurrentCore()->RequestJango(a2, std::move(ADone)); }},
        {"unfilled orders",
         [&](TOpenApiSimpleEvent ADone) { CurrentCore()->RequestMiche(a2, std::move(ADone)); }},
        {"today's orders",
         [&](TOpenApiSimpleEvent ADone) { CurrentCore()->RequestTodayOrderItems(a2, std::move(ADone)); }},
    };
    for (const auto& [name, ask] : queries) {
        SCOPED_TRACE(name);
        Complex->OrderEntry().ShowTradeMsg("-", false);
        Simple->OrderEntry().ShowTradeMsg("-", false);
        standIn->Test().EmptyReplies(1);
        bool answered = false;
        ask([&](const void*) { answered = true; });
        ASSERT_TRUE(B->Pump([&] { return answered; }));
        B->Pump([] { return false; }, 200);
        EXPECT_NE(Line(*Simple).find("조회할 자료가 없습니다"), std::string::npos) << Line(*Simple);
        EXPECT_EQ(Line(*Complex), "-")
            << "the failure of " << a2 << "'s query spoke on " << a1 << "'s screen";
    }
}

// A screen closed and opened again comes back on the account it showed, its password still verified
// and its figures shown, not on the session's default: the second screen's account, then the first's.
TEST_P(TwoOrderScreens, AReopenedScreenComesBackOnTheAccountItShowed) {
    TShown first, second;
    BothAccountsShown(first, second);
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();
    for (const TTorvTradingFormType type :
         {TTorvTradingFormType::stSimple, TTorvTradingFormType::stComplex}) {
        TTorvTradingForm*& form = type == TTorvTradingFormType::stSimple ? Simple : Complex;
        TTorvTradingForm* other = type == TTorvTradingFormType::stSimple ? Complex : Simple;
        const std::string account = form->SelectedAcctNo();
        const TShown shown = Shown(*form);
        SCOPED_TRACE(TTorvTradingForm::FormCaption(type) + " on " + account);
        // The other screen in use: the session's default is its account.
        other->ApplySelectedAccount();
        ASSERT_NE(CurrentCore()->Accounts().DefaultAcctNo(), account);
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(TorvTradingFormIfAny(type), nullptr);
        form = GetTorvTradingForm(type);
        form->ShowForm();
        form->ChangeStockCode(brokers::kCode, false);
        EXPECT_EQ(form->SelectedAcctNo(), account);
        EXPECT_EQ(form->AcctPwdColor(), TTorvTradingForm::kVerifiedColor);
        EXPECT_TRUE(B->Pump([&] { return Shown(*form) == shown; })) << Shown(*form) << ", before " << shown;
        EXPECT_EQ(other->SelectedAcctNo(), account == a1 ? a2 : a1);
    }
}

// Another password typed into a verified account's entry: the press is answered in words. The password
// held, typed again: the account is verified already. A wrong one: the broker refuses it, and the account
// stays verified with the password that passed, its figures shown and its orders going out.
TEST_P(TwoOrderScreens, APasswordTypedAgainForAVerifiedAccountIsCheckedAndAnswered) {
    if (GetParam() == TOpenApiType::oatKiwoom)
        GTEST_SKIP() << "Kiwoom's password is typed into the broker's own window";
    TShown first, second;
    BothAccountsShown(first, second);
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();
    Simple->OrderEntry().ShowTradeMsg("-", false);
    Simple->AcctPwdEdit()->setText(QString::fromStdString(B->Password2(true)));
    Simple->AcctPwdInputButton()->click();
    EXPECT_TRUE(B->Pump([&] { return Line(*Simple) != "-"; }, 1000));
    EXPECT_EQ(Line(*Simple), TTorvTradingForm::kPwdAlreadyVerifiedText);

    Simple->OrderEntry().ShowTradeMsg("-", false);
    Dialogs.Boxes.clear();
    Simple->AcctPwdEdit()->setText(QString::fromStdString(B->Password2(false)));
    Simple->AcctPwdInputButton()->click();
    // On Kyobo the broker counts the wrong password: the line says how many it counted.
    const std::string refused = std::string(TTorvTradingForm::kPwdRecheckRefusedText) +
                                (GetParam() == TOpenApiType::oatKyobo ? " (오류 횟수: 1)" : "");
    EXPECT_TRUE(B->Pump([&] { return Line(*Simple) == refused; })) << Line(*Simple);
    B->Pump([] { return false; }, 500);
    // The answer changed nothing: no box stops the two screens.
    EXPECT_EQ(Dialogs.Texts(), std::vector<std::string>{});
    EXPECT_EQ(Simple->AcctPwdColor(), TTorvTradingForm::kVerifiedColor);
    EXPECT_TRUE(CurrentCore()->Accounts().IsAcctPwdVerified(a2));
    EXPECT_EQ(Simple->AcctPwdEdit()->text().toStdString(), B->Password2(true)) << "the password held";
    EXPECT_EQ(Shown(*Simple), second);
    EXPECT_EQ(Line(*Complex).find("비밀번호"), std::string::npos) << Line(*Complex);
    BuyArrivesOn(*Simple, a2, a1, 1);
}

// The holdings answers of an account that the session filed: each refresh of it asks its holdings once.
int HoldingsAnswersOf(const testkit::LogCapture& ALog, const std::string& AAccount) {
    const std::string account = "\"AcctNo\":\"" + AAccount + "\"";
    return static_cast<int>(
        std::count_if(ALog.Lines().begin(), ALog.Lines().end(), [&](const std::string& L) {
            return (L.find("잔고종합|") != std::string::npos || L.find("잔고|요약|") != std::string::npos) &&
                   L.find(account) != std::string::npos;
        }));
}

// An order pressed on one screen, then a click into the other before the broker's answer and notice
// are in: the order shows in its own screen's unfilled orders with that account's cash lowered, after
// one round of that account's queries, and the click asks nothing of the other account, whose figures
// the session keeps; in both directions.
TEST_P(TwoOrderScreens, AnOrderShowsOnItsOwnScreenWhicheverScreenIsClickedNext) {
    TShown first, second;
    BothAccountsShown(first, second);
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();
    struct TWay {
        TTorvTradingForm* Pressed;
        std::string Account;
        TTorvTradingForm* Clicked;
        std::string ClickedAccount;
    };
    for (const TWay& way : {TWay{Simple, a2, Complex, a1}, TWay{Complex, a1, Simple, a2}}) {
        SCOPED_TRACE("pressed on " + way.Account);
        way.Pressed->ApplySelectedAccount();
        B->Pump([] { return false; }, 300);
        const TShown before = Shown(*way.Pressed), other = Shown(*way.Clicked);
        const size_t received = B->ReceivedOn(way.Account).size();
        testkit::LogCapture log;
        B->HoldReplies(true);
        PressBuy(*way.Pressed, brokers::kRestPrice, 2);
        ASSERT_TRUE(B->Pump([&] { return B->ReceivedOn(way.Account).size() > received; }))
            << "the order never reached the exchange";
        way.Clicked->ApplySelectedAccount();
        ASSERT_EQ(CurrentCore()->Accounts().DefaultAcctNo(), way.ClickedAccount);
        B->ReleaseHeldReplies();
        EXPECT_TRUE(B->Pump(
            [&] {
                const TShown shown = Shown(*way.Pressed);
                return shown.Unfilled == before.Unfilled + 1 && shown.Cash < before.Cash;
            },
            5000))
            << "the screen of the order shows " << Shown(*way.Pressed) << ", before it " << before;
        // Kiwoom's row and cash come ahead of the round its notice asks.
        EXPECT_TRUE(B->Pump([] { return !CurrentCore()->AccountRefreshesDue(); }, 5000));
        B->Pump([] { return false; }, 1000);
        EXPECT_EQ(HoldingsAnswersOf(log, way.Account), 1) << "rounds of queries of the order's account";
        EXPECT_EQ(HoldingsAnswersOf(log, way.ClickedAccount), 0) << "the click asked its account again";
        EXPECT_EQ(Shown(*way.Clicked), other);
    }
}

// An order on the second account whose outcome is unknown (its number cannot be read), while the first
// screen is in use: the second screen's unfilled orders show what became of it, asked on its own
// account at once, before and without any refresh.
TEST_P(TwoOrderScreens, AnOrderOfUnknownOutcomeShowsOnItsOwnScreenWithoutARefresh) {
    TShown first, second;
    BothAccountsShown(first, second);
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();
    Complex->ApplySelectedAccount();
    ASSERT_EQ(CurrentCore()->Accounts().DefaultAcctNo(), a1);
    B->Pump([] { return false; }, 300);
    testkit::LogCapture log;
    const size_t received = B->ReceivedOn(a2).size();
    Simple->OrderEntry().ShowTradeMsg("-", false);
    B->GarbleNextOrderReply();
    PressBuy(*Simple, brokers::kRestPrice, 1);
    ASSERT_TRUE(B->Pump([&] { return B->ReceivedOn(a2).size() > received; }));
    const int64_t orderNo = B->ReceivedOn(a2).back().OrderNo;
    ASSERT_TRUE(B->Pump([&] { return !Simple->OrderEntry().IsBuyOrderPending(); }));
    // No refresh: the session's refresh timers stay stopped.
    EXPECT_TRUE(B->Pump(
        [&] {
            B->Quiet();
            return Simple->Miche().FindNode(std::to_string(orderNo)) != nullptr;
        },
        5000))
        << "the order's own screen does not show it";
    EXPECT_EQ(log.Count("계좌 갱신|" + a2), 0) << "shown by a refresh of its account";
}

// A screen switched to another account no longer speaks of the order of the account it showed.
TEST_P(TwoOrderScreens, AScreenSwitchedToAnotherAccountNoLongerSpeaksOfTheLastAccountsOrder) {
    TShown first, second;
    BothAccountsShown(first, second);
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();
    BuyArrivesOn(*Simple, a2, a1, 1);
    if (HasFatalFailure()) return;
    // The broker's last words of the order, some with its number.
    B->Pump([] { return false; }, 500);
    const std::string said = Line(*Simple);
    ASSERT_FALSE(said.empty() || said == "-");
    QComboBox* combo = Simple->AcctNoCombBox();
    combo->setCurrentIndex(combo->findText(QString::fromStdString(B->DisplayedAccount())));
    ASSERT_EQ(Simple->SelectedAcctNo(), a1);
    B->Pump([] { return false; }, 500);
    EXPECT_NE(Line(*Simple), said) << "the screen on " << a1 << " still speaks of " << a2 << "'s order";
    EXPECT_EQ(Line(*Simple).find(std::to_string(LastOrderNo)), std::string::npos)
        << "the screen on " << a1 << " still speaks of " << a2 << "'s order: " << Line(*Simple);
}

// On Kiwoom the fill's notices alone show it on the screen not in use, before any query of its account
// is answered: the order leaves its unfilled orders as its shares arrive, in one step; the screen in use
// keeps its own account's holdings throughout, though the broker's balance realtime of the fill names
// the other account.
TEST_P(TwoOrderScreens, AFillOnTheScreenNotInUseShowsThereBeforeItsAccountIsAskedAgain) {
    TShown before, first;
    NoticesShowResting(3, before, first);
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<TShown> notInUse{Shown(*Simple)}, inUse{Shown(*Complex)};
    const auto watch = [&] {
        for (auto [form, seen] : {std::pair{Simple, &notInUse}, std::pair{Complex, &inUse}})
            if (const TShown shown = Shown(*form); !(shown == seen->back())) seen->push_back(shown);
        return notInUse.back();
    };
    const std::string_view steps = "the screen not in use showed:";
    const auto describe = [](const std::vector<TShown>& ASeen) {
        std::ostringstream text;
        for (const TShown& shown : ASeen) text << " " << shown;
        return text.str();
    };
    B->HoldReplies(true);
    B->OtherSells(brokers::kRestPrice, 3);
    EXPECT_TRUE(B->Pump([&] {
        const TShown shown = watch();
        return shown.Unfilled == before.Unfilled && shown.Sellable == before.Sellable + 3;
    })) << steps
        << describe(notInUse);
    B->Pump(
        [&] {
            watch();
            return false;
        },
        1000);
    EXPECT_EQ(notInUse.size(), 2u) << steps << describe(notInUse);
    EXPECT_EQ(inUse, std::vector<TShown>{first}) << "the screen in use showed:" << describe(inUse);

    // The account's answers, once they come, agree with what the notices showed.
    const TShown filled = notInUse.back();
    B->ReleaseHeldReplies();
    B->Pump(
        [&] {
            watch();
            return false;
        },
        3000);
    EXPECT_EQ(notInUse.back(), filled) << steps << describe(notInUse);
    EXPECT_EQ(inUse, std::vector<TShown>{first}) << "the screen in use showed:" << describe(inUse);
}

// On Kiwoom a fill that comes while the account of the screen not in use is being asked again (its
// first share's notices asked it) shows there from its notices at once, not when the account's answers,
// paced behind the default account's queries, have all come: with the account's cash, or, when the
// broker holds that answer too, alone once the fill has waited for it as long as it may (shortened here).
TEST_P(TwoOrderScreens, AFillDuringItsAccountsRefreshShowsOnTheScreenNotInUseAtOnce) {
    OpenApiCoreIntervals().NoticeCashWaitMs = 200;
    TShown before, first;
    NoticesShowResting(3, before, first);
    if (IsSkipped() || HasFatalFailure()) return;
    B->HoldReplies(true);
    B->OtherSells(brokers::kRestPrice, 1);
    ASSERT_TRUE(B->Pump([&] { return Shown(*Simple).Sellable == before.Sellable + 1; })) << Shown(*Simple);
    // The first share's notices ask the account again; its answers are held.
    const QTimer& gathering = CurrentCore()->JangoMicheTimer();
    ASSERT_TRUE(B->Pump([&] { return !gathering.isActive(); })) << "the account was not asked again";

    B->OtherSells(brokers::kRestPrice, 2);
    EXPECT_TRUE(B->Pump(
        [&] {
            const TShown shown = Shown(*Simple);
            return shown.Unfilled == before.Unfilled && shown.Sellable == before.Sellable + 3;
        },
        500))
        << "the screen not in use still shows " << Shown(*Simple) << ", before the order " << before;
    EXPECT_TRUE(B->Pump([&] { return Shown(*Complex) == first; }, 500))
        << Shown(*Complex) << " was " << first;

    // The account's answers, once they come, agree with what the notices showed.
    B->ReleaseHeldReplies();
    B->Pump([] { return false; }, 3000);
    EXPECT_EQ(Shown(*Simple).Unfilled, before.Unfilled) << Shown(*Simple);
    EXPECT_EQ(Shown(*Simple).Sellable, before.Sellable + 3) << Shown(*Simple);
}

// One fill on the account of the screen not in use: the session asks that account's figures once, on
// that account, while the account of the screen in use stays the default throughout; the screen not in
// use shows the fill.
TEST_P(TwoOrderScreens, AFillOnTheScreenNotInUseAsksItsAccountOnceOnItsOwn) {
    TShown before, first;
    RestingBuyOnTheScreenNotInUse(2, before, first);
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();
    testkit::LogCapture log;
    std::set<std::string> defaults;
    const auto noteDefault = [&] { defaults.insert(CurrentCore()->Accounts().DefaultAcctNo()); };
    B->OtherSells(brokers::kRestPrice, 2);
    EXPECT_TRUE(B->Pump([&] {
        noteDefault();
        const TShown shown = Shown(*Simple);
        return shown.Unfilled == before.Unfilled && shown.Sellable == before.Sellable + 2 &&
               shown.Cash < before.Cash;
    })) << "the screen not in use still shows "
        << Shown(*Simple) << ", before the order " << before;
    // Whatever the fill's notices still bring.
    B->Pump(
        [&] {
            noteDefault();
            return false;
        },
        3000);
    EXPECT_EQ(HoldingsAnswersOf(log, a2), 1) << "rounds of queries of the account of the screen not in use";
    EXPECT_EQ(defaults, std::set<std::string>{a1}) << "the default account left the screen in use";
}

// The orders a screen's today's-trades grid lists, by order number: filled and left unfilled.
std::map<int64_t, std::pair<int, int>> TodaysTrades(const TTorvTradingForm& AForm) {
    std::map<int64_t, std::pair<int, int>> rows;
    AForm.TodayTrade().Iterate([&](const std::shared_ptr<TTodayOrderItem>& AItem, PVirtualNode, bool&) {
        if (AItem) rows[AItem->order_no] = {AItem->contract_cnt, AItem->non_contract_cnt};
    });
    return rows;
}
std::string Describe(const std::map<int64_t, std::pair<int, int>>& ARows) {
    std::string text;
    for (const auto& [no, state] : ARows)
        text +=
            " " + std::to_string(no) + ":" + std::to_string(state.first) + "/" + std::to_string(state.second);
    return text.empty() ? " none" : text;
}

// With the today's-trades tab shown on both screens, each lists exactly the orders its own account
// placed today, each as it ended (the filled one filled, the cancelled one with nothing left), although
// the session's queries went from one account to the other meanwhile.
TEST_P(TwoOrderScreens, EachScreensTodaysTradesAreItsOwnAccountsOrdersAsTheyEnded) {
    LogInAndOpenBoth();
    if (HasFatalFailure()) return;
    const std::string a1 = B->Account(), a2 = B->Account2();
    Complex->ChangeTradeInfoTabs(TTradeInfoTabType::tiTodayTrade);
    // The second screen cancels from its unfilled orders, then turns to its today's trades.
    Simple->ChangeTradeInfoTabs(TTradeInfoTabType::tiMiche);
    EnterPassword(*Complex, B->DisplayedAccount(), a1, B->Password(true), true);
    if (HasFatalFailure()) return;
    EnterPassword(*Simple, B->DisplayedAccount2(), a2, B->Password2(true), true);
    if (HasFatalFailure()) return;

    // The first account's buy fills; the second account's rests and is cancelled from its screen.
    BuyArrivesOn(*Complex, a1, a2, 1);
    if (HasFatalFailure()) return;
    const int64_t filled = LastOrderNo;
    B->OtherSells(brokers::kRestPrice, 1);
    BuyArrivesOn(*Simple, a2, a1, 2);
    if (HasFatalFailure()) return;
    const int64_t cancelled = LastOrderNo;
    std::shared_ptr<TMicheItem> order;
    ASSERT_TRUE(B->Pump([&] {
        for (const auto& m : CurrentCore()->AccountMiche(a2))
            if (m && m->OrderNo == cancelled) order = m;
        return order != nullptr;
    })) << "the resting order never showed as unfilled";
    Simple->OrderEntry().CancelOrder(order);
    ASSERT_TRUE(B->Pump([&] {
        const auto open = B->OpenOrderNos();
        return std::find(open.begin(), open.end(), cancelled) == open.end();
    })) << "the cancellation never reached the exchange";
    Simple->ChangeTradeInfoTabs(TTradeInfoTabType::tiTodayTrade);

    // What the exchange numbered on each account: the orders and the cancellation.
    const auto placed = [&](const std::string& AAccount) {
        std::set<int64_t> numbers;
        for (const TReceived& r : B->ReceivedOn(AAccount))
            if (r.OrderNo > 0) numbers.insert(r.OrderNo);
        return numbers;
    };
    const auto listed = [](const std::map<int64_t, std::pair<int, int>>& ARows) {
        std::set<int64_t> numbers;
        for (const auto& [no, state] : ARows) numbers.insert(no);
        return numbers;
    };
    const auto asEnded = [&] {
        const auto first = TodaysTrades(*Complex), second = TodaysTrades(*Simple);
        return listed(first) == placed(a1) && listed(second) == placed(a2) && first.count(filled) &&
               first.at(filled) == std::pair{1, 0} && second.count(cancelled) &&
               second.at(cancelled) == std::pair{0, 0};
    };
    const auto numbers = [](const std::set<int64_t>& ANumbers) {
        std::string text;
        for (int64_t no : ANumbers) text += " " + std::to_string(no);
        return text;
    };
    EXPECT_TRUE(B->Pump(asEnded)) << a1 << " lists" << Describe(TodaysTrades(*Complex)) << ", placed"
                                  << numbers(placed(a1)) << "; " << a2 << " lists"
                                  << Describe(TodaysTrades(*Simple)) << ", placed" << numbers(placed(a2))
                                  << " (filled " << filled << ", cancelled " << cancelled << ")";
}

INSTANTIATE_TEST_SUITE_P(Brokers, TwoOrderScreens, brokers::ThreeBrokers(), brokers::BrokerCaseName);

// At a restart the start-up opens the broker choice, and the saved window set reopens the order screens
// a moment later: the choice stays in front, active, until the user has logged in.
TEST(BrokerChoiceInFront, AnOrderScreenOpenedAfterTheChoiceLeavesItInFrontAndActive) {
    SetPageHostFactory([](QWidget*) { return std::unique_ptr<IPageHost>(); });
    testkit::UseFakeScreenSession();
    auto broker = brokers::MakeBroker(TOpenApiType::oatVuzizu);
    ASSERT_NE(UseOpenApiCore(TOpenApiType::oatVuzizu, TOpenApiServerType::stMock), nullptr);
    TBrokerConnectForm* choice = ShowBrokerConnectForm();
    QApplication::processEvents();
    for (TTorvTradingFormType type : {TTorvTradingFormType::stComplex, TTorvTradingFormType::stSimple}) {
        TTorvTradingForm* form = GetTorvTradingForm(type);
        form->ShowForm();
        // The window manager puts the newly shown window on top and gives it the focus.
        form->raise();
        QApplication::setActiveWindow(form);
        ASSERT_EQ(QApplication::activeWindow(), form);
        testkit::ProcessEventsUntil([&] { return QApplication::activeWindow() == choice; }, 500);
        EXPECT_EQ(QApplication::activeWindow(), choice) << TTorvTradingForm::FormCaption(type);
    }
    for (auto type : {TTorvTradingFormType::stComplex, TTorvTradingFormType::stSimple})
        delete TorvTradingFormIfAny(type);
    FreeOneForm<TBrokerConnectForm>();
}

}  // namespace
}  // namespace varnok
