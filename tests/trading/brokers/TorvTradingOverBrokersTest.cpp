// The order screen over each broker's stand-in, as a user meets it: log in through "증권사 연결", open
// the complex screen, pick the stock, see the accounts, verify the account password and watch the
// order book, the ticks and the holdings fill; then switch to another broker and see the screen follow.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "datastore/StockItems.h"
#include "foundation/MySettings.h"
#include "gridkit/VirtualStringTree.h"
#include "kit/BrokerDrivers.h"
#include "kit/FakeScreenSession.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "trading/BrokerConnect.h"
#include "trading/BrokerConnectForm.h"
#include "trading/CheVST.h"
#include "trading/HogaVST.h"
#include "trading/JangoVST.h"
#include "trading/TodayTradeVST.h"
#include "trading/TorvOrderEntry.h"
#include "trading/TorvTradingForm.h"
#include "trading/brokers/BrokerLogin.h"
#include "trading/brokers/OrderScreenFixture.h"
#include "uikit/FormHolders.h"
#include "webview/PageHosts.h"

namespace varnok {
namespace {

using brokers::ListsAccount;
using brokers::LogIn;
using brokers::TBroker;

bool BookFilled(const TTorvTradingForm& AForm) {
    for (PVirtualNode node : AForm.Hoga().Nodes())
        if (const THogaLine* line = AForm.Hoga().LineOf(node); line && line->Data().Price > 0) return true;
    return false;
}

class TorvTradingOverBroker : public testing::TestWithParam<TOpenApiType> {
  protected:
    void SetUp() override {
        SetPageHostFactory([](QWidget*) { return std::unique_ptr<IPageHost>(); });
        testkit::LoadStocks({{brokers::kCode, brokers::kName, 1, brokers::kPrice, brokers::kPrice},
                             {"000660", "SK하이닉스", 1, 100000, 100000}});
        // The screen opens on another stock; the user picks the stand-ins' stock.
        MySettings().SetLastTorvTradingStockCode("000660");
    }
    void TearDown() override {
        for (auto type : {TTorvTradingFormType::stComplex, TTorvTradingFormType::stSimple})
            delete TorvTradingFormIfAny(type);
        FreeOneForm<TBrokerConnectForm>();
        Other.reset();
        B.reset();
    }

    // The user picks the first account on the screen and gives its password.
    void VerifyFirstAccount(TTorvTradingForm& AForm) {
        AForm.AcctNoCombBox()->setCurrentIndex(
            AForm.AcctNoCombBox()->findText(QString::fromStdString(B->DisplayedAccount())));
        const std::string password = B->Password(true);
        B->BeforeVerify(password);
        AForm.AcctPwdEdit()->setText(QString::fromStdString(password));
        // Kiwoom's password goes into the broker's own window, which its button opens and then checks.
        if (GetParam() == TOpenApiType::oatKiwoom)
            AForm.KiwoomAcctPwdButton()->click();
        else
            AForm.VerifyAcctPwdFromUI();
        ASSERT_TRUE(B->Pump([&] { return AForm.AcctPwdColor() == TTorvTradingForm::kVerifiedColor; }));
    }

    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    std::unique_ptr<TBroker> B, Other;
};

TEST_P(TorvTradingOverBroker, PickingTheStockAndVerifyingFillTheBookTheTicksAndTheHoldings) {
    B = brokers::MakeBroker(GetParam());
    LogIn(*B);
    if (HasFatalFailure()) return;
    TTorvTradingForm* form = GetTorvTradingForm();
    form->ShowForm();
    ASSERT_TRUE(B->Pump([&] { return ListsAccount(*form, B->DisplayedAccount()); }));
    EXPECT_EQ(form->AcctNoCombBox()->count(), CurrentCore()->Accounts().Count());
    EXPECT_EQ(form->SecuritiesCompLabel()->text().toStdString(), TOpenApiTypeHelper::ToString(GetParam()));
    EXPECT_EQ(form->KiwoomAcctPwdButton()->isVisible(), GetParam() == TOpenApiType::oatKiwoom);
    EXPECT_EQ(form->AccPwdPanel()->isVisible(), GetParam() != TOpenApiType::oatKiwoom);

    form->StockComboBox()->setEditText(QString::fromUtf8(brokers::kCode));
    ASSERT_EQ(form->StockCode(), brokers::kCode);
    // The broker's stock master may come after the pick: the screen takes the stock's trade item then.
    ASSERT_TRUE(B->Pump([&] { return form->TradeItem() != nullptr; }));
    EXPECT_EQ(form->TradeItem(), CurrentCore()->TradeItems()->Find(brokers::kCode));

    VerifyFirstAccount(*form);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(form->CheckAcctPwdVerified(false));

    // The exchange trades the stock: the book and the ticks fill; the account's holding shows.
    B->Pump([] { return false; }, 300);
    B->OtherSells(brokers::kPrice + 500, 3);
    B->OthersTrade(brokers::kPrice, 3);
    EXPECT_TRUE(B->Pump([&] { return BookFilled(*form); })) << "the order book";
    EXPECT_TRUE(B->Pump([&] { return form->Che().NodeCount() > 0; })) << "the ticks";
    EXPECT_TRUE(B->Pump([&] { return form->Jango().NodeCount() > 0; })) << "the holdings";
}

INSTANTIATE_TEST_SUITE_P(Brokers, TorvTradingOverBroker, brokers::ThreeBrokers(), brokers::BrokerCaseName);

// A buy that waits in the book holds back its amount at the broker: the screen's cash available falls
// by it, and "100%" sizes a buy the broker then takes (not one it refuses for want of cash).
TEST_P(TorvTradingOverBroker, AWaitingBuyLowersTheCashShownAndTheFullSizeIsOneTheBrokerTakes) {
    B = brokers::MakeBroker(GetParam());
    LogIn(*B);
    if (HasFatalFailure()) return;
    TTorvTradingForm* form = GetTorvTradingForm();
    form->ShowForm();
    form->ChangeStockCode(brokers::kCode, false);
    ASSERT_TRUE(B->Pump([&] { return ListsAccount(*form, B->DisplayedAccount()) && form->TradeItem(); }));
    VerifyFirstAccount(*form);
    if (HasFatalFailure()) return;
    auto* avail = form->findChild<QLineEdit*>("BuyAvailEdit");
    auto* price = form->findChild<QLineEdit*>("BuyPriceEdit");
    auto* qty = form->findChild<QLineEdit*>("BuyQtyEdit");
    auto* limit = form->findChild<QRadioButton*>("BuyLimitRadioButton");
    auto* full = form->findChild<QPushButton*>("BuyPercent100Button");
    auto* buy = form->findChild<QPushButton*>("BuyOrderButton");
    ASSERT_TRUE(avail && price && qty && limit && full && buy);
    const int64_t cash = B->StartingCash();
    ASSERT_TRUE(B->Pump([&] { return orderscreen::BoxNumber(avail) == cash; }))
        << avail->text().toStdString();

    // The user buys two shares below the market: nobody sells there, the order waits.
    QTest::mouseClick(limit, Qt::LeftButton);
    QApplication::processEvents();
    orderscreen::TypeNumber(price, brokers::kRestPrice);
    orderscreen::TypeNumber(qty, 2);
    QTest::mouseClick(buy, Qt::LeftButton);
    ASSERT_TRUE(B->Pump([&] { return B->OpenOrderNos().size() == 1; })) << "the buy waits at the exchange";
    const int64_t left = cash - 2 * brokers::kRestPrice;
    EXPECT_TRUE(B->Pump([&] { return orderscreen::BoxNumber(avail) == left; }))
        << "the screen shows " << avail->text().toStdString() << " available, the broker " << left;

    // "100%" at the same price: what is left buys that many shares, and the broker takes them.
    ASSERT_TRUE(B->Pump([&] { return !form->OrderEntry().IsBuyOrderPending(); }));
    full->click();
    const int64_t sized = orderscreen::BoxNumber(qty);
    EXPECT_EQ(sized, left / brokers::kRestPrice);
    const size_t received = B->Received().size();
    QTest::mouseClick(buy, Qt::LeftButton);
    ASSERT_TRUE(B->Pump([&] { return B->Received().size() > received; })) << "the full-size buy was not sent";
    const exchange::TReceived got = B->Received(received).front();
    EXPECT_EQ(got.Qty, sized);
    EXPECT_EQ(got.Refusal, exchange::TRefusal::None) << sized << " shares at " << brokers::kRestPrice
                                                     << " refused: " << exchange::RefusalReason(got.Refusal);
}

// At start-up the saved window set reopens the screen on the named broker's session before the user has
// logged in to it: the stock's feeds must still come once the login is done.
TEST_P(TorvTradingOverBroker, AScreenOpenedBeforeTheLoginGetsTheFeedsOfItsStockAfterIt) {
    B = brokers::MakeBroker(GetParam());
    ASSERT_NE(UseOpenApiCore(GetParam(), TOpenApiServerType::stMock), nullptr);
    MySettings().SetLastTorvTradingStockCode(brokers::kCode);
    TTorvTradingForm* form = GetTorvTradingForm();
    form->ShowForm();
    ASSERT_EQ(form->StockCode(), brokers::kCode);
    const TOpenApiCore* before = CurrentCore().get();
    LogIn(*B);
    if (HasFatalFailure()) return;
    EXPECT_EQ(CurrentCore().get(), before) << "the same session, now logged in";
    ASSERT_TRUE(B->Pump([&] { return form->TradeItem() != nullptr && form->AcctNoCombBox()->count() > 0; }));
    B->Pump([] { return false; }, 300);
    B->OtherSells(brokers::kPrice + 500, 3);
    B->OthersTrade(brokers::kPrice, 3);
    EXPECT_TRUE(B->Pump([&] { return BookFilled(*form); })) << "the order book";
    EXPECT_TRUE(B->Pump([&] { return form->Che().NodeCount() > 0; })) << "the ticks";
    EXPECT_TRUE(B->Pump([&] { return form->TradeItem()->StdPrice > 0; })) << "the stock's quote";
}

// Right after the broker login a screen whose account waits for its password asks for it on its line,
// whatever the session says of its link meanwhile (Vuzizu's "HTS 연결이 되었습니다." once took the line).
TEST_P(TorvTradingOverBroker, RightAfterTheLoginAnUnverifiedScreenAsksForThePassword) {
    B = brokers::MakeBroker(GetParam());
    ASSERT_NE(UseOpenApiCore(GetParam(), TOpenApiServerType::stMock), nullptr);
    TTorvTradingForm* form = GetTorvTradingForm();
    form->ShowForm();
    LogIn(*B);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(B->Pump([&] { return ListsAccount(*form, B->DisplayedAccount()); }));
    // What the session says after its accounts has had its time.
    B->Pump([] { return false; }, 500);
    ASSERT_FALSE(CurrentCore()->Accounts().IsAcctPwdVerified(form->SelectedAcctNo()));
    EXPECT_EQ(form->OrderEntry().TradeMsgLabel()->text().toStdString(), TTorvTradingForm::kEnterPwdText);
}

// Kiwoom keeps the account passwords in its own account window: choosing the second account asks for
// its password there before the broker checks it, and no box calls an untyped password wrong.
TEST_F(TorvTradingOverBroker, ChoosingAKiwoomAccountAsksForItsPasswordBeforeTheCheck) {
    B = brokers::MakeBroker(TOpenApiType::oatKiwoom);
    auto& kiwoom = static_cast<brokers::TKiwoomBroker&>(*B);
    LogIn(*B);
    if (HasFatalFailure()) return;
    testkit::FakeDialogs dialogs;
    TTorvTradingForm* form = GetTorvTradingForm();
    form->ShowForm();
    ASSERT_TRUE(B->Pump([&] { return ListsAccount(*form, B->DisplayedAccount2()); }));
    B->BeforeVerify(B->Password(true));
    form->KiwoomAcctPwdButton()->click();
    ASSERT_TRUE(B->Pump([&] { return form->AcctPwdColor() == TTorvTradingForm::kVerifiedColor; }));
    dialogs.Boxes.clear();

    // What the user will type when the broker's window asks.
    kiwoom.Handle.SetAccountWindowPassword(B->Account2(), B->Password2(true));
    form->AcctNoCombBox()->setCurrentIndex(
        form->AcctNoCombBox()->findText(QString::fromStdString(B->DisplayedAccount2())));
    EXPECT_TRUE(B->Pump(
        [&] { return form->AcctPwdColor() == TTorvTradingForm::kVerifiedColor || !dialogs.Boxes.empty(); }));
    EXPECT_TRUE(CurrentCore()->Accounts().IsAcctPwdVerified(B->Account2()));
    EXPECT_EQ(form->AcctPwdColor(), TTorvTradingForm::kVerifiedColor);
    EXPECT_TRUE(dialogs.Boxes.empty()) << testing::PrintToString(dialogs.Texts());
}

TEST_F(TorvTradingOverBroker, SwitchingTheBrokerFreesTheFirstSessionAndTheScreenFollowsTheSecond) {
    B = brokers::MakeBroker(TOpenApiType::oatKiwoom);
    Other = brokers::MakeBroker(TOpenApiType::oatKyobo);
    LogIn(*B);
    if (HasFatalFailure()) return;
    TTorvTradingForm* form = GetTorvTradingForm();
    form->ShowForm();
    form->ChangeStockCode(brokers::kCode, false);
    ASSERT_TRUE(B->Pump([&] { return ListsAccount(*form, B->DisplayedAccount()); }));
    std::weak_ptr<TOpenApiCore> first = CurrentCore();
    B->Core.reset();

    // From the screen's account line, as the user does.
    form->BrokerConnectButton()->click();
    LogIn(*Other);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(first.expired()) << "nobody holds the first session";
    ASSERT_TRUE(Other->Pump([&] { return ListsAccount(*form, Other->DisplayedAccount()); }));
    EXPECT_FALSE(ListsAccount(*form, B->DisplayedAccount()));
    EXPECT_EQ(form->SecuritiesCompLabel()->text(), QStringLiteral("교보"));
    EXPECT_TRUE(form->AccPwdPanel()->isVisible());
    EXPECT_FALSE(form->KiwoomAcctPwdButton()->isVisible());
    EXPECT_TRUE(Other->Pump([&] { return form->TradeItem() != nullptr; })) << "the stock at the new broker";
}

// A screen left open while the user switches the broker shows its grids as a screen opened on the new
// broker does (Kiwoom's today's trades lack the running filled total that the others show).
TEST_P(TorvTradingOverBroker, AScreenOpenAcrossABrokerSwitchShowsTheNewBrokersColumns) {
    const TOpenApiType first =
        GetParam() == TOpenApiType::oatKiwoom ? TOpenApiType::oatVuzizu : TOpenApiType::oatKiwoom;
    B = brokers::MakeBroker(first);
    LogIn(*B);
    if (HasFatalFailure()) return;
    TTorvTradingForm* kept = GetTorvTradingForm();
    kept->ShowForm();
    ASSERT_TRUE(B->Pump([&] { return ListsAccount(*kept, B->DisplayedAccount()); }));
    B->Core.reset();

    // The second broker's stand-in comes up when the user turns to it.
    Other = brokers::MakeBroker(GetParam());
    kept->BrokerConnectButton()->click();
    LogIn(*Other);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Other->Pump([&] { return ListsAccount(*kept, Other->DisplayedAccount()); }));
    TTorvTradingForm* fresh = GetTorvTradingFormSimple();
    fresh->ShowForm();
    const TVirtualStringTree* was = kept->TodayTrade().VST();
    const TVirtualStringTree* is = fresh->TodayTrade().VST();
    ASSERT_TRUE(was && is);
    for (int c = 0; c < is->ColumnCount(); ++c)
        EXPECT_EQ(was->ColumnVisible(c), is->ColumnVisible(c)) << is->Column(c).Text.toStdString();
}

}  // namespace
}  // namespace varnok
