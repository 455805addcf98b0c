// The order screen's account line over a scripted session: the accounts and the holder shown, the
// password controls of the session's broker, the verified colour and what a password check asks.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "GridsFixture.h"
#include "broker/Accounts.h"
#include "trading/AccountLine.h"

namespace varnok::gridtests {
namespace {

struct AccountLineTest : GridsFixture {
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    TAccountLine* Line = nullptr;
    int VerifyAsked = 0;

    void SetUp() override {
        GridsFixture::SetUp();
        auto account = std::make_shared<TAccount>();
        account->AcctNo = "5555010101";
        account->AcctNoForDisp = "5555-01-01-01";
        account->AcctName = "홍길동";
        Core->Accounts().Add(account);
        Core->Accounts().SetDefaultAcctNo("5555010101");
        Line = new TAccountLine(Window.get(), nullptr);
        Line->OnVerifyAsked = [this] { ++VerifyAsked; };
        Line->FollowCurrentCore();
        Line->ShowSession();
    }
    void TearDown() override {
        Window.reset();
        GridsFixture::TearDown();
    }
    bool Shown(QWidget* AWidget) const { return AWidget->isVisibleTo(Window.get()); }
};

TEST_F(AccountLineTest, ShowsTheSessionsAccountsAndTheBrokersPasswordControls) {
    EXPECT_EQ(Line->AcctNoCombBox()->count(), 2);
    EXPECT_EQ(Line->AcctNoCombBox()->currentText(), QStringLiteral("5555-01-01-01")) << "the default account";
    EXPECT_EQ(Line->SelectedAcctNo(), "5555010101");
    EXPECT_EQ(Line->UserNameLabel()->text(), QStringLiteral("홍길동"));
    EXPECT_TRUE(Shown(Line->AcctPwdEdit()));
    EXPECT_FALSE(Shown(Line->KiwoomAcctPwdButton()));

    // Another broker's session becomes current: the line follows it once.
    std::shared_ptr<testkit::FakeOpenApiCore> kiwoom = testkit::NewFakeCore(Broker, TOpenApiType::oatKiwoom);
    SetCurrentOpenApiCore(kiwoom);
    EXPECT_EQ(Line->FollowCurrentCore(), TAccountLine::TFollow::Other);
    EXPECT_EQ(Line->FollowCurrentCore(), TAccountLine::TFollow::Same);
    EXPECT_EQ(Line->CoreSeen(), kiwoom.get());
    EXPECT_FALSE(Shown(Line->AcctPwdEdit()));
    EXPECT_FALSE(Shown(Line->AccPwdPanel()));
    EXPECT_TRUE(Shown(Line->KiwoomAcctPwdButton()));
    Line->ShowSession();
    EXPECT_EQ(Line->AcctNoCombBox()->count(), 0) << "the new session has no accounts yet";
    // A Kiwoom session asks the broker's check as soon as an account is chosen.
    testkit::AddAccount(*kiwoom, "7777");
    Line->ShowSession();
    EXPECT_EQ(VerifyAsked, 0) << "filling the box is no choice of the user";
    testkit::AddAccount(*kiwoom, "8888");
    Line->ShowSession();
    Line->AcctNoCombBox()->setCurrentIndex(1);
    EXPECT_EQ(VerifyAsked, 1);
}

TEST_F(AccountLineTest, TheVerifiedColourAndWhatAPasswordCheckAsks) {
    EXPECT_EQ(Line->AcctPwdColor(), TAccountLine::kNotVerifiedColor);
    EXPECT_FALSE(Line->ShowVerified());
    Line->AcctPwdEdit()->setText(QStringLiteral(" 1234 "));
    const auto check = Line->PasswordCheck();
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(check->AcctNo, "5555010101");
    EXPECT_EQ(check->AcctPwd, "1234");
    // Enter and the input button ask the screen for the check.
    emit Line->AcctPwdEdit()->returnPressed();
    Line->AcctPwdInputButton()->click();
    EXPECT_EQ(VerifyAsked, 2);

    // The session's answer: the colour, and the password the session holds.
    Core->Accounts().UpdateAcctPwd("5555010101", "1234", true);
    Line->ShowCheckAnswer(true);
    EXPECT_EQ(Line->AcctPwdColor(), TAccountLine::kVerifiedColor);
    EXPECT_EQ(Line->AcctPwdEdit()->text(), QStringLiteral("1234"));
    EXPECT_TRUE(Line->ShowVerified());
    EXPECT_FALSE(Line->PasswordCheck().has_value()) << "a verified account is not asked again";

    // Another account of the session, not verified: its entry is empty and its colour not verified;
    // the session's default stays with the verified one.
    Line->AcctNoCombBox()->setCurrentIndex(Line->AcctNoCombBox()->findText(QStringLiteral("1111-01")));
    EXPECT_EQ(Line->AcctPwdColor(), TAccountLine::kNotVerifiedColor);
    EXPECT_TRUE(Line->AcctPwdEdit()->text().isEmpty());
    EXPECT_EQ(Core->Accounts().DefaultAcctNo(), "5555010101");
    // An account the session does not know (its number written with a dash) is not asked.
    EXPECT_FALSE(Line->PasswordCheck().has_value());
    // Back on the verified account: it shows verified with the password the session holds.
    Line->AcctNoCombBox()->setCurrentIndex(Line->AcctNoCombBox()->findText(QStringLiteral("5555-01-01-01")));
    EXPECT_EQ(Line->AcctPwdColor(), TAccountLine::kVerifiedColor);
    EXPECT_EQ(Line->AcctPwdEdit()->text(), QStringLiteral("1234"));

    // Without a session nothing is asked and nothing is verified.
    SetCurrentOpenApiCore(nullptr);
    EXPECT_FALSE(Line->PasswordCheck().has_value());
    EXPECT_FALSE(Line->ShowVerified());
}

}  // namespace
}  // namespace varnok::gridtests
