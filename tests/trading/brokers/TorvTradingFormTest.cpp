// The order screen over a scripted broker session: the stock choice (the same stock, the recent-stock
// lists, typing, the simple screen following the other screens), the account line (the accounts, the
// password shared by the two screens, the wrong-password boxes), the panel states of the complex screen,
// the watch icon, the catalogue's rows and the broker switch seen from the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "broker/JangoItems.h"
#include "broker/MicheItems.h"
#include "broker/OpenApiCore.h"
#include "foundation/MySettings.h"
#include "gridkit/StockCodeBox.h"
#include "gridkit/StockListForm.h"
#include "itemlists/WatchStockLists.h"
#include "kit/FakeOpenApiCore.h"
#include "kit/FakeScreenSession.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "trading/BrokerConnectForm.h"
#include "trading/JangoVST.h"
#include "trading/MicheVST.h"
#include "trading/TodayTradeVST.h"
#include "trading/TorvOrderEntry.h"
#include "trading/TorvTradingForm.h"
#include "trading/TradingCore.h"
#include "trading/WatchStockVST.h"
#include "trading/brokers/PaintedFigures.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormHolders.h"
#include "uikit/ScreenMessages.h"
#include "uikit/Toast.h"
#include "webview/PageHosts.h"

namespace varnok {
namespace {

using testkit::FakeAnswer;
using testkit::FakeBroker;

// The fixture adds this account before the second one, and the tests lean on that order: it is
// entry 0 of the account combo, the account a new screen selects, and the one the password cases
// verify unless they choose another.
constexpr char kAcct1[] = "55501234501";
constexpr char kAcct2[] = "55501234502";

// 25 stocks the master knows: "000010" … "000250".
std::string Code(int AIndex) {
    // Multiplying by ten gives six digits with leading zeros: Code(7) is "000070" and Code(21) is
    // "000210". The buffer holds seven characters and the terminator. The indexes 1 to 25 end at
    // "000250", so they never meet the fixture's own "000660" and "005930"; index 66 would collide
    // with the first of them.
    char text[8];
    std::snprintf(text, sizeof text, "%06d", AIndex * 10);
    return text;
}

// Each case starts with a scripted broker, a current session with two accounts and no verified
// password, and 27 known stocks. The screens are shared objects, one per variant, reached through
// global getters, so a case must not leave one behind for the next.
class TorvTradingFormTest : public testing::Test {
  protected:
    // The stocks, the broker and the current session are in place before a test asks for a screen,
    // because a new screen reads its stock, broker name and accounts from them. A case that needs
    // another broker replaces the current session before its first Show.
    void SetUp() override {
        // The small chart's page is no part of these cases.
        SetPageHostFactory([](QWidget*) { return std::unique_ptr<IPageHost>(); });
        std::vector<testkit::TestStock> stocks{{"005930", "삼성전자", 1, 71000, 71000},
                                               {"000660", "SK하이닉스", 1, 100000, 100000}};
        // The names run from "종목1" to "종목25". Both ends of that matter: "종목1" is the beginning of
        // eleven names, which gives the picker several rows, while "종목3" fits one stock, so a
        // screen can be opened by that name.
        for (int i = 1; i <= 25; ++i) stocks.push_back({Code(i), "종목" + std::to_string(i)});
        testkit::LoadStocks(stocks);
        Broker = std::make_shared<FakeBroker>();
        // The password check is answered within the call, so a test may look at the colours and
        // the session straight after the click or the Enter key. The wrong-password case switches
        // this to a queued answer.
        Broker->Answers["InternalVerifyAcctPwd"] = FakeAnswer::AtOnce;
        Core = testkit::NewFakeCore(Broker, TOpenApiType::oatVuzizu);
        SetCurrentOpenApiCore(Core);
        testkit::AddAccount(*Core, kAcct1);
        testkit::AddAccount(*Core, kAcct2);
        testkit::AddTradeItem(*Core, "005930", "삼성전자", 71000);
    }
    // Runs before the fixture's members are destroyed, so the screens go while the session, the
    // broker and the settings folder still exist. A variant that was not opened, or was already
    // freed by its test, yields null, and deleting null does nothing.
    void TearDown() override {
        for (auto type : {TTorvTradingFormType::stComplex, TTorvTradingFormType::stSimple})
            delete TorvTradingFormIfAny(type);
    }

    // Gives the variant's one screen, making it if there is none, and runs the loop once so that
    // work posted by the showing is done. It does not free a closed screen: processEvents leaves
    // deferred deletions waiting, so tests that close a screen send those themselves before
    // calling this again.
    TTorvTradingForm* Show(TTorvTradingFormType AType) {
        TTorvTradingForm* form = GetTorvTradingForm(AType);
        form->ShowForm();
        QCoreApplication::processEvents();
        return form;
    }
    // How often the screen asked the data server for the company lists of the stock (its own requests,
    // not those of its chart, which asks for the supply/demand list 16 just before the same list).
    int Reloads(const std::string& ACode) const {
        // Counts over the whole log, so callers compare a count before an action with one after
        // it. For the requests 16, 39, 39 of one stock the result is 1: the first 39 follows the
        // chart's 16 and is skipped, the second is the screen's. The test for index 0 keeps r[i -
        // 1] from reading before the first request.
        int n = 0;
        const std::vector<std::string>& r = Session.Requests;
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i] == "DataItem|39|" + ACode + "|4" &&
                (i == 0 || r[i - 1] != "DataItem|16|" + ACode + "|20"))
                ++n;
        return n;
    }
    static std::vector<std::string> Combo(const QComboBox* ACombo) {
        std::vector<std::string> items;
        for (int i = 0; i < ACombo->count(); ++i) items.push_back(ACombo->itemText(i).toStdString());
        return items;
    }

    // Declared first, so it is built before the other members and destroyed after them; the
    // session and the broker below never outlive the folder.
    testkit::TempBaseDir Base;
    testkit::FakeDialogs Dialogs;
    // A reference to a session the fixture does not own. Its request log keeps growing, so a test
    // that compares the whole log clears it just before the action under test.
    testkit::FakeScreenSession& Session = testkit::UseFakeScreenSession();
    // The same object the session works with. Tests change its answers through this pointer while
    // a screen is already showing, and the next call of the session sees the change.
    std::shared_ptr<FakeBroker> Broker;
    std::shared_ptr<testkit::FakeOpenApiCore> Core;
};

// ---- the shown stock ----

TEST_F(TorvTradingFormTest, TheSameStockReloadsOnlyWhenForced) {
    Core->SetLoggedIn(true);  // a session that registers what the screen shows at once
    TTorvTradingForm* form = Show(TTorvTradingFormType::stComplex);
    ASSERT_EQ(form->StockCode(), "005930") << "the last stock of the settings";
    ASSERT_EQ(Reloads("005930"), 1);
    EXPECT_EQ(Broker->CallCount("InternalRegisterRealTimeItem"), 2) << "ticks and the order book";
    ASSERT_NE(form->TradeItem(), nullptr);

    // The cases run one after another on the same screen, and Reloads is the increase a case
    // causes, not the running total. Enter and the search button behave like a forced choice even
    // when the stock is already shown; choosing it unforced or typing its code again asks for
    // nothing.
    struct {
        const char* What;
        std::function<void()> Do;
        int Reloads;
    } cases[] = {
        {"chosen again", [&] { form->ChangeStockCode("005930", false); }, 0},
        {"forced", [&] { form->ChangeStockCode("005930", true); }, 1},
        {"Enter in the combo", [&] { QTest::keyClick(form->StockComboBox()->lineEdit(), Qt::Key_Return); },
         1},
        {"the search button", [&] { form->findChild<QToolButton*>("SearchStockCodeButton")->click(); }, 1},
        {"typed again", [&] { form->TradeStockComboBox()->setEditText("005930"); }, 0},
    };
    for (const auto& c : cases) {
        const int before = Reloads("005930");
        c.Do();
        EXPECT_EQ(Reloads("005930") - before, c.Reloads) << c.What;
        EXPECT_EQ(form->StockCode(), "005930") << c.What;
    }
}

// The lists start with 005930 from the settings, so 21 further stocks make 22 entries against a
// limit of 20. The two oldest, 005930 and 000010, drop out, leaving 000210 at the top and 000020
// at the bottom. Both combos must agree, as either can choose the stock.
TEST_F(TorvTradingFormTest, TheTwentyFirstStockDropsTheOldestAndAListedStockMovesToTheTopOnce) {
    TTorvTradingForm* form = Show(TTorvTradingFormType::stComplex);
    for (int i = 1; i <= 21; ++i) form->ChangeStockCode(Code(i), false);
    for (QComboBox* combo : {form->StockComboBox(), form->TradeStockComboBox()}) {
        const auto items = Combo(combo);
        ASSERT_EQ(items.size(), 20u) << combo->objectName().toStdString();
        EXPECT_EQ(items.front(), Code(21));
        EXPECT_EQ(items.back(), Code(2)) << "005930 and " << Code(1) << " went";
        EXPECT_EQ(combo->currentText().toStdString(), Code(21));
    }
    // Code(5) is already listed, so choosing it moves its entry instead of adding one: the length
    // stays 20, the former first entry slides to index 1, and no duplicate is left further down.
    form->ChangeStockCode(Code(5), false);
    for (QComboBox* combo : {form->StockComboBox(), form->TradeStockComboBox()}) {
        const auto items = Combo(combo);
        ASSERT_EQ(items.size(), 20u);
        EXPECT_EQ(items[0], Code(5));
        EXPECT_EQ(items[1], Code(21));
        EXPECT_EQ(std::count(items.begin(), items.end(), Code(5)), 1);
    }
    // An unknown code is shown but joins no list.
    form->ChangeStockCode("999999", false);
    // The screen takes the code even though the stock list has no such stock, so the shown code
    // and the first entry of the list can differ. Code that needs the current stock must ask
    // StockCode() and not the top of the combo.
    EXPECT_EQ(form->StockCode(), "999999");
    EXPECT_EQ(Combo(form->StockComboBox()).front(), Code(5));
    // The list is kept, the newest first, and a new screen starts from it.
    const std::string kept = MySettings().TorvTradingMRUText();
    // The kept text has one code per line. Seven characters cover the first six-digit code and its
    // line break, which also shows that the unknown 999999 was not written in front of it.
    EXPECT_EQ(kept.substr(0, 7), Code(5) + "\n");
    delete form;
    EXPECT_EQ(MySettings().TorvTradingMRUText(), kept);
    // The old screen is deleted first, since the getter would otherwise hand out the same object
    // and the check would read the combo already filled. The new one has not been shown: the lists
    // are filled when it is made.
    TTorvTradingForm* again = GetTorvTradingForm();
    EXPECT_EQ(Combo(again->StockComboBox()).front(), Code(5));
    EXPECT_EQ(Combo(again->TradeStockComboBox()).size(), 20u);
}

TEST_F(TorvTradingFormTest, TypingFiltersThePickerUntilSixCharactersNameAKnownStock) {
    TTorvTradingForm* form = Show(TTorvTradingFormType::stComplex);
    // The order of the rows matters, since the last one changes the stock for the rest of the
    // test. "00066" is one digit short, "SK하이" is part of a name, and "999999" has six characters
    // but no stock behind it; each leaves 005930 shown and the picker open. Only "000660" meets
    // both conditions, and it also closes the picker.
    struct {
        const char* Typed;
        bool Changes;
    } cases[] = {{"00066", false}, {"SK하이", false}, {"999999", false}, {"000660", true}};
    for (const auto& c : cases) {
        form->StockComboBox()->setEditText(QString::fromUtf8(c.Typed));
        EXPECT_EQ(form->StockCode(), c.Changes ? "000660" : "005930") << c.Typed;
        EXPECT_EQ(form->IsStockListShowing(), !c.Changes) << c.Typed;
        if (!c.Changes) {
            EXPECT_EQ(form->StockListForm()->StockListVST()->FilterText(),
                      stockpicker::TStockPickerVST::UpperText(c.Typed));
        }
    }
    // Enter takes the picker's focused stock.
    form->StockComboBox()->setEditText(QStringLiteral("종목1"));
    ASSERT_TRUE(form->IsStockListShowing());
    QTest::keyClick(form->StockComboBox()->lineEdit(), Qt::Key_Down);
    // Read before Enter, because Enter closes the picker. Comparing with whatever row has the
    // focus keeps the test independent of the picker's sorting; the later check against 000660
    // makes sure the stock really moved.
    const auto focused = form->StockListForm()->StockListVST()->FocusedStock();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(form->StockComboBox()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(form->IsStockListShowing());
    EXPECT_EQ(form->StockCode(), focused->StockCode());
    EXPECT_NE(form->StockCode(), "000660");
    // A code of no stock, with the picker closed: Enter says so under the box and keeps the stock.
    const std::string shown = form->StockCode();
    for (TStockCodeBox* box : {form->StockComboBox(), form->TradeStockComboBox()}) {
        box->setEditText(QStringLiteral("999999"));
        // Typing 999999 opens the picker, and while it is open Enter belongs to the picker. Escape
        // closes it and leaves the text in the box, so that the next Enter reaches the box's own
        // search and its message.
        QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
        ASSERT_FALSE(box->PickerShowing());
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        ASSERT_NE(box->NoStockWords(), nullptr) << box->objectName().toStdString();
        EXPECT_EQ(box->NoStockWords()->Msg(), "'999999'에 해당하는 종목이 없습니다.");
        EXPECT_EQ(form->StockCode(), shown);
    }
}

TEST_F(TorvTradingFormTest, TheSimpleScreenFollowsOtherScreensWithoutAnsweringAndAnnouncesItsOwnChoice) {
    TTorvTradingForm* simple = Show(TTorvTradingFormType::stSimple);
    TTorvTradingForm* complex = Show(TTorvTradingFormType::stComplex);
    std::vector<std::string> sent;
    TMessageSubscription sub =
        Subscribe<TMsgStockCodeChanged>([&](const void* ASender, const TMsgStockCodeChanged& AMsg) {
            // The sender tells the simple screen's own announcements from those of others. The
            // message sent by the test has a null sender and so is logged as "other:". If the
            // simple screen repeated a stock it had just followed, a "simple:" entry would appear
            // beside it.
            sent.push_back((ASender == simple ? "simple:" : "other:") + AMsg.Value());
        });
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockCodeChanged("000660"));
    EXPECT_EQ(simple->StockCode(), "000660");
    EXPECT_EQ(complex->StockCode(), "005930") << "the complex screen keeps its own stock";
    EXPECT_EQ(sent, std::vector<std::string>{"other:000660"});

    sent.clear();
    // Being opened on a stock counts as following, not choosing, so nothing is announced and other
    // screens keep their stocks. Typing a full code, further down, is the user's own choice and is
    // announced once.
    simple->ShowForm(std::string("종목3"));  // by name, as a screen opening it on a stock does
    EXPECT_EQ(simple->StockCode(), Code(3));
    EXPECT_TRUE(sent.empty());

    simple->TradeStockComboBox()->setEditText(QString::fromStdString(Code(4)));
    EXPECT_EQ(sent, std::vector<std::string>{"simple:" + Code(4)});
}

// ---- the account line ----

// The simple screen is of fixed size: its whole trading part, down to the message line, lies inside it.
TEST_F(TorvTradingFormTest, TheSimpleScreenShowsItsTradingPartDownToTheMessageLine) {
    TTorvTradingForm* form = Show(TTorvTradingFormType::stSimple);
    const QRect window = form->rect();
    for (QWidget* part : {form->OrderEntry().MessageLine(), form->OrderEntry().BuyPanel(),
                          static_cast<QWidget*>(form->TradeInfoPageControl())}) {
        // A widget's position is relative to its parent, and these parts may sit several panels
        // deep, so their corner is mapped to the screen before it is compared. The whole rectangle
        // must be inside; a part cut off at the bottom edge fails even if its top is visible.
        const QRect placed(part->mapTo(form, QPoint(0, 0)), part->size());
        EXPECT_TRUE(window.contains(placed)) << part->objectName().toStdString() << " at " << placed.y()
                                             << ".." << placed.bottom() << " of " << window.height();
    }
}

TEST_F(TorvTradingFormTest, TheAccountComboHoldsEachAccountOnceHoweverManyEventsArrive) {
    TTorvTradingForm* form = Show(TTorvTradingFormType::stComplex);
    // The list is copied before the events go out. Three rounds of an add and an update for two
    // accounts make 12 events, all about accounts the combo already has, so an add must be matched
    // by account number and not appended blindly.
    const auto accounts = Core->Accounts().List();
    for (int round = 0; round < 3; ++round)
        for (const auto& account : accounts)
            for (auto type : {TOpenApiEventType::etAdd, TOpenApiEventType::etUpdate})
                OpenApiEvents().Post(Core.get(), type, account);
    EXPECT_EQ(Combo(form->AcctNoCombBox()), (std::vector<std::string>{kAcct1, kAcct2}));
    EXPECT_EQ(form->SelectedAcctNo(), kAcct1) << "the default account";
    EXPECT_EQ(form->SecuritiesCompLabel()->text(), QStringLiteral("부지주"));
    EXPECT_TRUE(form->AcctPwdEdit()->isVisible());
    EXPECT_FALSE(form->KiwoomAcctPwdButton()->isVisible());
}

// Verification belongs to the account in the session, not to the screen where the password was
// typed. Both screens select the same account here, so the one that was not touched must change
// its colour and take the password from the session's event.
TEST_F(TorvTradingFormTest, VerifyingInOneScreenColoursAndFillsTheOther) {
    TTorvTradingForm* complex = Show(TTorvTradingFormType::stComplex);
    TTorvTradingForm* simple = Show(TTorvTradingFormType::stSimple);
    for (TTorvTradingForm* form : {complex, simple}) {
        EXPECT_EQ(form->AcctPwdColor(), TTorvTradingForm::kNotVerifiedColor);
        EXPECT_TRUE(form->AcctPwdEdit()->text().isEmpty());
    }
    // The blanks around the password are deliberate: both edits must end with "0000", so the text
    // is trimmed before it is checked and kept.
    simple->AcctPwdEdit()->setText(" 0000 ");
    QTest::keyClick(simple->AcctPwdEdit(), Qt::Key_Return);
    EXPECT_EQ(Broker->CallsOf("InternalVerifyAcctPwd"),
              std::vector<std::string>{std::string("InternalVerifyAcctPwd|") + kAcct1});
    ASSERT_TRUE(Core->Accounts().IsAcctPwdVerified(kAcct1));
    for (TTorvTradingForm* form : {complex, simple}) {
        SCOPED_TRACE(form == simple ? "simple" : "complex");
        EXPECT_EQ(form->AcctPwdColor(), TTorvTradingForm::kVerifiedColor);
        EXPECT_EQ(form->AcctPwdEdit()->text(), QStringLiteral("0000"));
        // With false the check only reports the state. With true an unverified account also brings
        // up the box asking for its password, as the wrong-password test shows.
        EXPECT_TRUE(form->CheckAcctPwdVerified(false));
    }
    EXPECT_TRUE(Dialogs.Boxes.empty());
    // A verified account is not asked again.
    complex->AcctPwdInputButton()->click();
    EXPECT_EQ(Broker->CallCount("InternalVerifyAcctPwd"), 1);
}

// The entry of a verified account, pressed again: every press is answered on the screen's line. The
// password held (or nothing) is not asked again; another one is checked, and a refused one leaves the
// account verified with the password that passed.
TEST_F(TorvTradingFormTest, APasswordTypedAgainForAVerifiedAccountIsAnsweredInWords) {
    TTorvTradingForm* form = Show(TTorvTradingFormType::stComplex);
    form->AcctPwdEdit()->setText("0000");
    form->AcctPwdInputButton()->click();
    ASSERT_TRUE(Core->Accounts().IsAcctPwdVerified(kAcct1));
    // The fake broker counts one wrong password, as a broker that counts them tells it.
    const std::string refused = std::string(TTorvTradingForm::kPwdRecheckRefusedText) + " (오류 횟수: 1)";
    // The rows build on each other, and Checks is a running total that starts at 1 from the
    // verification above. The first two rows leave it there, "1234" makes it 2 and "5678" makes it
    // 3. After the refused "1234" the session and the edit go back to "0000", which is what the
    // last row then replaces.
    const struct {
        const char* Typed;
        bool BrokerTakes;
        std::string Says;
        const char* Held;  // the password the session holds afterwards
        int Checks;        // the broker's checks so far
    } cases[] = {
        {"0000", true, TTorvTradingForm::kPwdAlreadyVerifiedText, "0000", 1},
        {"", true, TTorvTradingForm::kPwdAlreadyVerifiedText, "0000", 1},
        {"1234", false, refused, "0000", 2},
        {"5678", true, TTorvTradingForm::kPwdRecheckedText, "5678", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.Typed + "\"");
        Broker->PwdVerified = c.BrokerTakes;
        Dialogs.Boxes.clear();
        // Puts other words on the line before each press. The first two rows expect the same
        // answer, so without this the second would pass on text left from the first.
        form->OrderEntry().ShowTradeMsg("-", false);
        form->AcctPwdEdit()->setText(QString::fromUtf8(c.Typed));
        form->AcctPwdInputButton()->click();
        EXPECT_EQ(form->OrderEntry().TradeMsgLabel()->text().toStdString(), c.Says);
        EXPECT_EQ(Broker->CallCount("InternalVerifyAcctPwd"), c.Checks);
        EXPECT_TRUE(Core->Accounts().IsAcctPwdVerified(kAcct1));
        EXPECT_EQ(Core->Accounts().GetAcctPwd(kAcct1), c.Held);
        EXPECT_EQ(form->AcctPwdColor(), TTorvTradingForm::kVerifiedColor);
        EXPECT_EQ(form->AcctPwdEdit()->text().toStdString(), c.Held);
        // The line says it: no box stops the screens over an answer that leaves the account as it was.
        EXPECT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Boxes.front().Msg;
    }
}

// Two screens on two verified accounts: the session's account lists (the grids, the cash available) are
// those of the screen in use; neither screen's account moves.
TEST_F(TorvTradingFormTest, TheAccountListsFollowTheScreenInUse) {
    TTorvTradingForm* complex = Show(TTorvTradingFormType::stComplex);
    TTorvTradingForm* simple = Show(TTorvTradingFormType::stSimple);
    // The account is selected before the password is typed, since the password is checked for the
    // account the combo shows. Index 0 is the first account and index 1 the second. The broker
    // answers at once, so no loop has to run before the next call.
    const auto verify = [](TTorvTradingForm* AForm, int AIndex) {
        AForm->AcctNoCombBox()->setCurrentIndex(AIndex);
        AForm->AcctPwdEdit()->setText("0000");
        AForm->VerifyAcctPwdFromUI();
    };
    verify(complex, 0);
    verify(simple, 1);
    ASSERT_TRUE(Core->Accounts().IsAcctPwdVerified(kAcct1) && Core->Accounts().IsAcctPwdVerified(kAcct2));
    // The simple screen was verified last, so going complex, simple, complex moves the use of the
    // screens in both directions. Activation reaches a window through the event loop, hence the
    // turn after it. The session's default account changes with each step while both combos keep
    // their choice.
    for (TTorvTradingForm* form : {complex, simple, complex}) {
        QApplication::setActiveWindow(form);
        QCoreApplication::processEvents();
        EXPECT_EQ(Core->Accounts().DefaultAcctNo(), form->SelectedAcctNo());
        EXPECT_EQ(complex->SelectedAcctNo(), kAcct1);
        EXPECT_EQ(simple->SelectedAcctNo(), kAcct2);
    }
}

TEST_F(TorvTradingFormTest, AWrongPasswordShowsOneBoxWithOrWithoutTheErrorCount) {
    TTorvTradingForm* complex = Show(TTorvTradingFormType::stComplex);
    TTorvTradingForm* simple = Show(TTorvTradingFormType::stSimple);
    // A count of 0 or -1 gives the plain sentence, and a positive one is added in brackets. The
    // first row has no asker: an answer to a question no screen put still brings a box.
    struct {
        int ErrCount;
        TTorvTradingForm* Asker;
        const char* Text;
    } cases[] = {{0, nullptr, "계좌 비밀번호가 일치하지 않습니다."},
                 {-1, simple, "계좌 비밀번호가 일치하지 않습니다."},
                 {3, complex, "계좌 비밀번호가 일치하지 않습니다(오류 횟수: 3)"},
                 {4, simple, "계좌 비밀번호가 일치하지 않습니다(오류 횟수: 4)"}};
    for (const auto& c : cases) {
        Dialogs.Boxes.clear();
        if (c.Asker) {
            // Queued keeps the broker's own answer waiting, and nothing delivers it here, so the
            // answer posted below is the only one the screens receive and the error count is the
            // one from the row.
            Broker->Answers["InternalVerifyAcctPwd"] = FakeAnswer::Queued;
            c.Asker->AcctPwdEdit()->setText("9999");
            c.Asker->VerifyAcctPwdFromUI();
        }
        TAcctPwdOutParams out;
        out.InParams = TAcctPwdInParams{kAcct1, "9999", false, true};
        out.IsVerified = false;
        out.ErrCount = c.ErrCount;
        OpenApiEvents().Post(Core.get(), out);
        // Both screens select this account and both hear the answer, so a box from each would make
        // two. The count of one must hold whether one of them asked or neither did.
        ASSERT_EQ(Dialogs.Boxes.size(), 1u) << c.ErrCount;
        EXPECT_EQ(Dialogs.Boxes[0].Msg, c.Text);
        EXPECT_TRUE(Dialogs.Boxes[0].Modal);
        EXPECT_EQ(Dialogs.Boxes[0].DlgType, TMsgDlgType::mtInformation);
        EXPECT_EQ(Dialogs.Boxes[0].Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        EXPECT_EQ(complex->AcctPwdColor(), TTorvTradingForm::kNotVerifiedColor);
    }
    // Another account's answer is not this screen's.
    Dialogs.Boxes.clear();
    // The account number is what matters here: both screens have the first account selected, so an
    // answer about the second must pass both by.
    TAcctPwdOutParams other;
    other.InParams.AcctNo = kAcct2;
    OpenApiEvents().Post(Core.get(), other);
    EXPECT_TRUE(Dialogs.Boxes.empty());
    // Before an order: the unverified account asks for its password.
    EXPECT_FALSE(complex->CheckAcctPwdVerified(true));
    EXPECT_EQ(Dialogs.Texts(), std::vector<std::string>{"계좌 비밀번호를 입력하십시오."});
}

// ---- execution notices ----

TEST_F(TorvTradingFormTest, ExecutionNoticesComeOnlyForTheVerifiedAccountOfAShowingScreen) {
    const auto notices = [] { return NotificationStack().Windows().size(); };
    // Posts an execution of three bought shares at 71,000 as the broker would report it. Only the
    // account number varies between calls, so a difference in the notices comes from the account
    // or from the state of the screen.
    const auto execution = [this](const std::string& AAcctNo) {
        TRTOrderData data;
        data.OrderStatus = TRTOrderStatus::rosChekeyol;
        data.AcctNo = AAcctNo;
        data.ItemCode = "005930";
        data.ItemName = "삼성전자";
        data.OrderType = openapi::TOrderType::otBuy;
        data.ChePrice = 71000;
        data.CheQty = 3;
        OpenApiEvents().Post(Core.get(), data);
    };
    EXPECT_FALSE(TradingCore().Active()) << "no order screen has shown yet";
    TTorvTradingForm* form = Show(TTorvTradingFormType::stComplex);
    EXPECT_TRUE(TradingCore().Active());
    execution(kAcct1);
    EXPECT_EQ(notices(), 0u) << "the account's password is not verified";

    form->AcctPwdEdit()->setText("0000");
    form->VerifyAcctPwdFromUI();
    ASSERT_TRUE(form->CheckAcctPwdVerified(false));
    execution(kAcct2);
    EXPECT_EQ(notices(), 0u) << "another account than the screen's";
    execution(kAcct1);
    // The number is kept instead of being compared with a fixed one; the later check only needs to
    // know that it did not grow.
    const size_t shown = notices();
    EXPECT_GT(shown, 0u);

    // Hidden, not closed: the screen still exists and its account is still verified, so visibility
    // is the only condition that has changed since the execution that was announced.
    form->hide();
    execution(kAcct1);
    EXPECT_EQ(notices(), shown) << "no order screen shows";
}

// ---- panel states ----

TEST_F(TorvTradingFormTest, HidingPanelsOfTheComplexScreenLeavesTheSimpleScreenAndTheStoredSizesAlone) {
    TTorvTradingForm* complex = Show(TTorvTradingFormType::stComplex);
    // Sizes are measured before anything is hidden, because the stored height and width must be
    // those of the open panels. They are also what the window gives up and later takes back.
    const QSize full = complex->size();
    const int pageHeight = complex->MainPageControl()->height();
    const int rightWidth = complex->MainRightBasePanel()->width();
    ASSERT_GT(pageHeight, 0);
    ASSERT_GT(rightWidth, 0);

    complex->TopMiddleButton()->click();
    complex->TopRightButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(MySettings().TorvTradingTopMiddleHidden());
    EXPECT_TRUE(MySettings().TorvTradingTopRightHidden());
    EXPECT_EQ(MySettings().TorvTradingTopMiddleHeight(), pageHeight);
    EXPECT_EQ(MySettings().TorvTradingTopRightWidth(), rightWidth);
    // The window shrinks by just the hidden parts. If it were 1500 by 900 with a right panel of
    // 250 and a page of 300, hiding both would leave 1250 by 600.
    EXPECT_EQ(complex->size(), QSize(full.width() - rightWidth, full.height() - pageHeight));
    EXPECT_FALSE(complex->MainPageControl()->isVisible());
    EXPECT_FALSE(complex->MainRightBasePanel()->isVisible());

    // Opened while both hidden flags are set, to show that the simple screen neither applies them
    // nor overwrites the stored sizes. Its smallest and largest sizes both equal its current one,
    // so the user cannot resize it.
    TTorvTradingForm* simple = Show(TTorvTradingFormType::stSimple);
    const QSize simpleSize = simple->size();
    EXPECT_EQ(simpleSize.width(), 1253);
    EXPECT_EQ(simple->minimumSize(), simpleSize);
    EXPECT_EQ(simple->maximumSize(), simpleSize);
    EXPECT_FALSE(simple->TopMiddleButton()->isVisible());
    EXPECT_FALSE(simple->MainRightBasePanel()->isVisible());
    // Runs the handler itself, since the button is not visible on this screen. It must leave the
    // flags and stored sizes alone; the values are compared after the screen is deleted, so that
    // whatever deletion writes is covered too.
    simple->TopMiddleButtonClick();  // the simple screen has no such state
    delete simple;
    EXPECT_EQ(MySettings().TorvTradingTopMiddleHeight(), pageHeight);
    EXPECT_EQ(MySettings().TorvTradingTopRightWidth(), rightWidth);
    EXPECT_TRUE(MySettings().TorvTradingTopMiddleHidden());
    EXPECT_EQ(Show(TTorvTradingFormType::stSimple)->size(), simpleSize);

    // Showing them again gives the sizes back.
    complex->TopMiddleButton()->click();
    complex->TopRightButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(complex->size(), full);
    EXPECT_TRUE(complex->MainPageControl()->isVisible());
    EXPECT_TRUE(complex->MainRightBasePanel()->isVisible());

    // A new complex screen takes the hidden state as it is, without resizing.
    complex->TopMiddleButton()->click();
    complex->close();
    // Closing only schedules the deletion. Sending the deferred deletions here frees the old
    // screen, so that the Show below builds a new one that has to read the hidden state from the
    // settings.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TTorvTradingForm* again = Show(TTorvTradingFormType::stComplex);
    EXPECT_FALSE(again->MainPageControl()->isVisible());
    EXPECT_TRUE(again->MainRightBasePanel()->isVisible());
    // With the page hidden the window cannot be made taller than it is. The stored height is still
    // that of the open page; storing the height of the hidden state instead would leave nothing to
    // restore when the page is shown again.
    EXPECT_EQ(again->maximumHeight(), again->height());
    EXPECT_EQ(MySettings().TorvTradingTopMiddleHeight(), pageHeight);
}

// ---- the watch icon ----

TEST_F(TorvTradingFormTest, TheWatchIconRemovesEveryRowOfTheStockOrInsertsOneAtTheEnd) {
    // The group is filled before the screen opens, so the icon has to be right from the start. In
    // each row the first value is the position and the second the code; 005930 is at 0 and 3, and
    // the row at 1 has no code.
    TWatchStockItems* group = WatchStockItemsCore().Items(TTorvTradingForm::kWatchStockDataId);
    ASSERT_NE(group, nullptr);
    group->FromJA(testkit::J(R"([[0,"005930",0,"",0,0,""],[1,"",0,"",0,1,"구분"],[2,"000660",0,"",0,0,""],
                                 [3,"005930",0,"",0,0,""]])"));
    TTorvTradingForm* form = Show(TTorvTradingFormType::stComplex);
    EXPECT_EQ(form->WatchStockPictureIndex(), 1);
    Session.Requests.clear();
    form->findChild<QToolButton*>("WatchStockItemImage")->click();
    // The removals go from the highest position down. Taking out row 0 first would move the later
    // row from 3 to 2, and the second request would then name the wrong position.
    EXPECT_EQ(Session.Requests,
              (std::vector<std::string>{R"(WatchGroupRemove|5100|[3,"005930",0,"",0,0,""])",
                                        R"(WatchGroupRemove|5100|[0,"005930",0,"",0,0,""])"}));

    Session.Requests.clear();
    form->ChangeStockCode(Code(7), false);
    EXPECT_EQ(form->WatchStockPictureIndex(), 0);
    // Choosing a stock makes requests of its own. They are dropped here so that the comparison
    // below sees just what the icon sent.
    Session.Requests.clear();
    form->findChild<QToolButton*>("TradeWatchStockItemImage")->click();
    // The new row goes to position 4 because the group still has its four rows, 0 to 3: the
    // earlier click only sent removal requests and did not change the list held here. The same
    // holds for this insertion, so the icon waits for the group itself to change.
    EXPECT_EQ(Session.Requests,
              std::vector<std::string>{"WatchGroupInsert|5100|[4,\"" + Code(7) + "\",0,\"\",0,0,\"\"]"});
    // The server's answer changes the group; the icon follows.
    group->FromJA(testkit::J("[[0,\"" + Code(7) + "\",0,\"\",0,0,\"\"]]"));
    EXPECT_EQ(form->WatchStockPictureIndex(), 1);
}

// ---- tabs ----

TEST_F(TorvTradingFormTest, AScreenShownBeforeTheBrokerLoginAsksForNoPassword) {
    // Kiwoom's screen asks for the account password when it shows; before the login there is none to ask.
    auto kiwoom = testkit::NewFakeCore(Broker, TOpenApiType::oatKiwoom);
    SetCurrentOpenApiCore(kiwoom);
    TTorvTradingForm* form = Show(TTorvTradingFormType::stComplex);
    // Several turns of the loop, because a password request put off to a later turn would be
    // missed by a single one. The explicit call that follows must stay as silent.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    form->VerifyAcctPwdFromUI();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Dialogs.Boxes.empty()) << (Dialogs.Boxes.empty() ? "" : Dialogs.Boxes[0].Msg);
    EXPECT_TRUE(Broker->CallsOf("InternalVerifyAcctPwd").empty());
}

TEST_F(TorvTradingFormTest, TheSellableQuantityFollowsHoldingsThatArriveAfterTheStockWasChosen) {
    // The account is unlocked before the screen opens, so the showing itself asks for the
    // account's data. Those answers are delivered before the box is first read; otherwise the zero
    // could merely mean that nothing had arrived yet.
    testkit::UnlockAccount(*Core, kAcct1, "0000");
    TTorvTradingForm* form = Show(TTorvTradingFormType::stComplex);
    form->ChangeStockCode("005930", true);
    // The account's first round of queries, which the screen's showing asked, has answered.
    Broker->Deliver();
    auto* sellable = form->findChild<QLineEdit*>("SellAvailEdit");
    ASSERT_NE(sellable, nullptr);
    EXPECT_EQ(sellable->text(), "0");

    // Holdings of another stock leave the box alone; the shown stock's fill it, and a change follows,
    // with whatever else came in the same turn of the loop.
    testkit::AddJango(*Core, "000660", 7, 700000);
    // That something does not happen can only be seen by letting some time pass, so this waits a
    // fixed 50 milliseconds. The positive checks below wait for the text itself and end as soon as
    // it is there.
    testkit::RunEventsFor(50);
    EXPECT_EQ(sellable->text(), "0");
    auto held = testkit::AddJango(*Core, "005930", 1200, 85200000);
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return sellable->text() == "1,200"; }))
        << sellable->text().toStdString();
    // The item is changed in place and the account's list is then told through Updated, which is
    // what the screen follows. The 1,200 shares were added at 85,200,000, that is 71,000 each;
    // only the sellable quantity is altered, and the box shows that one.
    held->SetMedoQty(1100);
    Core->JangoItems(held->AcctNo).Updated(held);
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return sellable->text() == "1,100"; }))
        << sellable->text().toStdString();
}

// The end of a refresh round of an account, its answers all in at once as a paced broker's last answer
// makes them: the resting buy has filled, its order leaves the unfilled orders as five shares and the
// lower cash arrive. The screen on that account shows the three in the same paint, having reloaded each
// grid once; the screen on the other account reloads nothing. Whichever screen is in use.
TEST_F(TorvTradingFormTest, ARefreshShowsItsGridCashAndSellableInOnePaintReloadingEachGridOnce) {
    testkit::UnlockAccount(*Core, kAcct2, "0000");
    testkit::UnlockAccount(*Core, kAcct1, "0000");
    TTorvTradingForm* complex = Show(TTorvTradingFormType::stComplex);
    TTorvTradingForm* simple = Show(TTorvTradingFormType::stSimple);
    struct TScreen {
        TTorvTradingForm* Form;
        const char* AcctNo;
        TTorvTradingForm* Other;
    };
    // The simple screen on the second account comes first because it will be the screen in use.
    // The setup loop runs in the reverse order for the same reason: the screen it touches last
    // leaves its account as the session's default, which is asserted before the measuring starts.
    const TScreen screens[] = {{simple, kAcct2, complex}, {complex, kAcct1, simple}};
    for (const TScreen& screen : {screens[1], screens[0]}) {
        QComboBox* combo = screen.Form->AcctNoCombBox();
        combo->setCurrentIndex(combo->findData(QString::fromUtf8(screen.AcctNo)));
        screen.Form->ChangeStockCode("005930", true);
        // The session queries unfilled orders only while a screen shows that tab. Both screens
        // need it, or the refresh round of their account would lack one of the three answers the
        // test waits for.
        screen.Form->ChangeTradeInfoTabs(TTradeInfoTabType::tiMiche);
    }
    Broker->Deliver();
    // Each account rests a buy of five shares and has 1,000,000 won.
    for (const TScreen& screen : screens) {
        const std::string acctNo = screen.AcctNo;
        auto order = std::make_shared<TMicheItem>();
        order->AcctNo = acctNo;
        order->OrderNo = 11;
        order->ItemCode = "005930";
        order->OrderType = openapi::TOrderType::otBuy;
        order->OrderContractType = TOrderContractType::ctLimit;
        order->OrderPrice = 71000;
        order->OrderQty = order->MicheQty = 5;
        Core->MicheItems(acctNo).Add(order);
        Core->SetAccountDeposit(acctNo, TDepositInfo::Create(1000000, 1000000));
    }
    const auto cash = [](TTorvTradingForm* AForm) { return AForm->findChild<QLineEdit*>("BuyAvailEdit"); };
    const auto sellable = [](TTorvTradingForm* AForm) {
        return AForm->findChild<QLineEdit*>("SellAvailEdit");
    };
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] {
        for (const TScreen& screen : screens)
            if (screen.Form->Miche().NodeCount() != 1 || cash(screen.Form)->text() != "1,000,000")
                return false;
        return true;
    }));
    // Lets the reloads and paints caused by the setup run out. Any still pending would be counted
    // as part of the refresh or recorded as an extra paint.
    testkit::RunEventsFor(300);
    const std::string inUse = Core->Accounts().DefaultAcctNo();
    ASSERT_EQ(inUse, kAcct2);

    for (const TScreen& screen : screens) {
        TTorvTradingForm* form = screen.Form;
        TTorvTradingForm* other = screen.Other;
        const std::string acct = screen.AcctNo;
        SCOPED_TRACE(acct == inUse ? "the screen in use" : "the screen not in use");
        // Each hook brings the change its query would report. The order bought 5 shares at 71,000,
        // which is 355,000, so the cash goes from 1,000,000 to 645,000 and the holding has 5
        // sellable shares. The order is looked up by its number as text, and the check lets the
        // hook run again after the order has gone. The account number is copied into the hook.
        Broker->Before["InternalRequestMiche"] = [acct](TOpenApiCore& ACore) {
            if (const auto order = ACore.MicheItems(acct).Find("11")) ACore.MicheItems(acct).Remove(order);
        };
        Broker->Before["InternalRequestJango"] = [acct](TOpenApiCore& ACore) {
            auto held = std::make_shared<TJangoItem>();
            held->AcctNo = acct;
            held->ItemCode = "005930";
            held->SetTotalQty(5);
            held->SetMedoQty(5);
            held->MesuAmt = 355000;
            ACore.JangoItems(acct).Add(held);
        };
        Broker->Before["InternalRequestDepositInfo"] = [acct](TOpenApiCore& ACore) {
            ACore.SetAccountDeposit(acct, TDepositInfo::Create(645000, 645000));
        };
        const auto loads = [](TTorvTradingForm* AForm) {
            return std::vector<int>{AForm->Miche().LoadCount(), AForm->Jango().LoadCount(),
                                    AForm->TodayTrade().LoadCount()};
        };
        const std::vector<int> before = loads(form), otherBefore = loads(other);
        // Created before the refresh is scheduled, so the first pass it records has the old
        // figures: 1,000,000 in cash, nothing to sell and one unfilled order.
        orderscreen::TPaintedFiguresRecorder painted(form, cash(form), sellable(form),
                                                     form->Miche().VST()->viewport(),
                                                     [form] { return form->Miche().NodeCount(); });
        Core->ScheduleAccountRefresh(acct);
        // Waits until the queries of the round are all outstanding, then delivers them together.
        // Delivering after the first one would spread the answers over several turns, and the
        // single paint could not be expected.
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Broker->Pending() >= 3; }))
            << "the round's queries";
        Broker->Deliver();
        ASSERT_TRUE(testkit::ProcessEventsUntil(
            [&] { return form->Miche().NodeCount() == 0 && sellable(form)->text() == "5"; }));
        // A paint on the grid's own refresh timer would come within its interval.
        testkit::RunEventsFor(400);
        // Exactly two passes, old and new. A screen that updated its parts separately would add a
        // mixed one between them, such as the new cash beside the old order row.
        EXPECT_EQ(painted.Passes(),
                  (std::vector<orderscreen::TPaintedFigures>{{"1,000,000", "0", 1}, {"645,000", "5", 0}}))
            << "the screen showed:" << orderscreen::Describe(painted.Passes());
        EXPECT_EQ(loads(form), (std::vector<int>{before[0] + 1, before[1] + 1, before[2] + 1}))
            << "reloads of the unfilled orders, the holdings, today's orders";
        EXPECT_EQ(loads(other), otherBefore) << "the screen of the other account reloaded";
        EXPECT_EQ(Core->Accounts().DefaultAcctNo(), inUse);
        // The hooks carry this account's number. Left in place they could act on it during the
        // other screen's round, so each round sets its own.
        Broker->Before.clear();
    }
}

TEST_F(TorvTradingFormTest, TheTradeInfoTabsTellTheSessionWhichAccountQueriesToRun) {
    TTorvTradingForm* complex = Show(TTorvTradingFormType::stComplex);
    TTorvTradingForm* simple = Show(TTorvTradingFormType::stSimple);
    // The session's needs are the union over both screens: unfilled orders are queried if either
    // shows that tab, and the trade history if either shows today's trades. In the third row the
    // complex screen alone would need neither, but the simple one keeps the unfilled orders on.
    struct {
        TTradeInfoTabType Complex, Simple;
        int Page;  // of the complex screen
        bool Miche, History;
    } cases[] = {
        {TTradeInfoTabType::tiJango, TTradeInfoTabType::tiJango, 1, false, false},
        {TTradeInfoTabType::tiMiche, TTradeInfoTabType::tiJango, 0, true, false},
        {TTradeInfoTabType::tiJango, TTradeInfoTabType::tiMiche, 1, true, false},
        {TTradeInfoTabType::tiTodayTrade, TTradeInfoTabType::tiJango, 2, false, true},
        {TTradeInfoTabType::tiTodayTrade, TTradeInfoTabType::tiMiche, 2, true, true},
    };
    for (const auto& c : cases) {
        complex->ChangeTradeInfoTabs(c.Complex);
        simple->ChangeTradeInfoTabs(c.Simple);
        EXPECT_EQ(complex->TradeInfoPageControl()->currentIndex(), c.Page);
        EXPECT_EQ(Core->IsTrMicheEnabled(), c.Miche);
        EXPECT_EQ(Core->IsTrTradeHistoryEnabled(), c.History);
    }
    // A closed screen needs nothing any more.
    complex->close();
    // The screen gives up its needs when it is really gone, so the deferred deletion is sent
    // first. The last row left the complex screen on today's trades and the simple one on unfilled
    // orders, so just the history is switched off.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Core->IsTrMicheEnabled()) << "the simple screen still shows its unfilled orders";
    EXPECT_FALSE(Core->IsTrTradeHistoryEnabled());

    TTorvTradingForm* form = Show(TTorvTradingFormType::stComplex);
    form->ChangeRightTopTabs(3);
    EXPECT_EQ(form->RightPageControl()->currentIndex(), 3);
    EXPECT_TRUE(TTorvTradingForm::IsTabPanelActive(form->findChild<QWidget*>("RightTabPanel3")));
    EXPECT_FALSE(TTorvTradingForm::IsTabPanelActive(form->findChild<QWidget*>("RightTabPanel0")));
    // The filter box narrows the right-hand lists by its trimmed text.
    form->FilterStockEdit()->setText(QStringLiteral(" 삼성 "));
    EXPECT_EQ(form->WatchStockVST()->FilterText(), "삼성");
    form->ChangeMainTopTabs(TTorvTradingForm::TMainTopTabType::mtInfo);
    // The page may change in a later turn of the loop, unlike the right-hand tabs above, which are
    // checked at once.
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return form->MainPageControl()->currentIndex() == 1; }));
}

// ---- opening ----

TEST_F(TorvTradingFormTest, TheRowsOpenOneScreenPerVariantAndClosingFreesIt) {
    TFormCatalogue catalogue;
    AddTorvTradingRows(catalogue);
    // Each row ties an action to a variant and to the name under which the window is saved. That
    // name is also the object name, which lets the catalogue find the row from an open window as
    // well as from the saved text.
    for (const auto& [action, type, saved] :
         {std::tuple{kShowTorvFormAction, TTorvTradingFormType::stComplex, "TorvTradingForm_0"},
          std::tuple{kShowSimplorOrderAction, TTorvTradingFormType::stSimple, "TorvTradingForm_1"}}) {
        const TFormRow* row = catalogue.Row(action);
        ASSERT_NE(row, nullptr);
        QWidget* form = row->Open({}, {});
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form, TorvTradingFormIfAny(type));
        EXPECT_EQ(row->Open({}, {}), form) << "one window per variant";
        EXPECT_EQ(catalogue.SavedRowOf(form), row);
        EXPECT_EQ(form->objectName().toStdString(), saved);
        EXPECT_EQ(catalogue.SavedRowFor(saved), row);
        form->close();
        // Between close and the deferred deletion the object still exists, but the row must
        // already report none. Handing it out would give a caller a window about to be freed.
        EXPECT_EQ(row->FormIfAny({}), nullptr) << "a closing screen is not handed out";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(TorvTradingFormIfAny(type), nullptr);
        // Each variant keeps its window geometry under its own key.
        EXPECT_TRUE(MySettings().FormsJO().contains(
            type == TTorvTradingFormType::stSimple ? "TorvTradingForm_Simple" : "TorvTradingForm"));
    }
    // The getters make a screen without showing it, so both exist here while the two showing
    // checks are still false.
    EXPECT_EQ(GetTorvTradingForm()->TorvTradingFormType(), TTorvTradingFormType::stComplex);
    EXPECT_EQ(GetTorvTradingFormSimple()->TorvTradingFormType(), TTorvTradingFormType::stSimple);
    EXPECT_FALSE(IsTorvTradingFormShowing());
    EXPECT_FALSE(IsTorvTradingFormSimpleShowing());
}

// ---- the broker ----

TEST_F(TorvTradingFormTest, WithoutABrokerTheAccountLineOpensTheBrokerChoiceAndTheScreenFollowsANewBroker) {
    auto none = std::make_shared<FakeBroker>();
    auto noneCore = testkit::NewFakeCore(none, TOpenApiType::oatNone);
    SetCurrentOpenApiCore(noneCore);
    TTorvTradingForm* form = Show(TTorvTradingFormType::stComplex);
    EXPECT_TRUE(form->SecuritiesCompLabel()->text().isEmpty());
    EXPECT_EQ(form->AcctNoCombBox()->count(), 0);
    EXPECT_FALSE(form->AccPwdPanel()->isVisible());
    ASSERT_TRUE(form->BrokerConnectButton()->isVisible());
    form->BrokerConnectButton()->click();
    ASSERT_NE(OneFormIfAny<TBrokerConnectForm>(), nullptr);
    EXPECT_TRUE(OneFormIfAny<TBrokerConnectForm>()->isVisible());
    // The broker window was opened by the click and is not among the screens TearDown deletes, so
    // the test frees it itself.
    FreeOneForm<TBrokerConnectForm>();

    // The user logs in to a broker: the screen takes its name, its accounts and its stock.
    SetCurrentOpenApiCore(Core);
    Broker->ClearCalls();
    // The login result is what makes the open screen look at the session again. Its handling is
    // finished when Post returns, so the name, the accounts and the registrations of the shown
    // stock are checked without running the loop.
    OpenApiEvents().Post(Core.get(), openapi::TLoginResult{true, 0, ""});
    EXPECT_EQ(form->SecuritiesCompLabel()->text(), QStringLiteral("부지주"));
    EXPECT_EQ(Combo(form->AcctNoCombBox()), (std::vector<std::string>{kAcct1, kAcct2}));
    EXPECT_TRUE(form->AccPwdPanel()->isVisible());
    EXPECT_NE(form->TradeItem(), nullptr);
    for (auto type : {TRealTimeItemDataType::rtiChekyeol, TRealTimeItemDataType::rtiHoga})
        EXPECT_TRUE(Core->IsRegisteredRealTimeItemData(type, "005930"))
            << "the shown stock at the new broker";
}

}  // namespace
}  // namespace varnok
