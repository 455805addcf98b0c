/*
 * Checks how an account list picks and keeps its default account, how password state follows an
 * account number, and that the feature flags live in one shared object. The account cases build
 * their own TAccounts, load it through Fill and read it back by number or through the default. The
 * default is kept as a number apart from the entries, so it outlives a refill and may name no
 * account. The flags case works on process-wide state and has to put back what it changes.
 */
#include <gtest/gtest.h>

#include "broker/Accounts.h"
#include "kit/OpenApiEventRecorder.h"

using namespace varnok;

namespace {

// Replaces the whole list, keeping the given order. The name is derived from the number, so "111"
// is called "계좌111".
void Fill(TAccounts& AList, std::initializer_list<const char*> ANumbers) {
    AList.Clear();
    AList.BeginUpdate();
    for (const char* n : ANumbers)
        AList.Add(std::make_shared<TAccount>(TAccount{n, "계좌" + std::string(n)}));
    AList.EndUpdate();
}

}  // namespace

TEST(Accounts, DefaultIsReadDefaultingAndSurvivesARefillInAnotherOrder) {
    testkit::OpenApiEventRecorder rec;
    rec.WatchItems<TAccount>("TAccount", [](const TAccount& a) { return a.AcctNo; });
    TAccounts accounts(false);
    EXPECT_EQ(accounts.DefaultAcctNo(), "");  // none to default to yet
    Fill(accounts, {"111", "222"});
    EXPECT_EQ(accounts.DefaultAcctNo(), "111");
    // Now "222" comes first, so a default worked out afresh from the list would change; the
    // earlier read has already settled it on "111".
    Fill(accounts, {"222", "111"});
    EXPECT_EQ(accounts.DefaultAcctNo(), "111");
    EXPECT_EQ(accounts.DefaultAccount()->AcctName, "계좌111");
    EXPECT_EQ(rec.Count(), 0u);  // the core keeps its accounts quietly

    // a default no longer in the list stays, but names no account
    Fill(accounts, {"333"});
    EXPECT_EQ(accounts.DefaultAcctNo(), "111");
    EXPECT_EQ(accounts.DefaultAccount(), nullptr);
    accounts.SetDefaultAcctNo("333");
    EXPECT_EQ(accounts.DefaultAccount()->AcctNo, "333");
}

TEST(Accounts, AnUnknownDefaultHasNoAccountAndIsNotVerified) {
    TAccounts accounts(false);
    Fill(accounts, {"111", "222"});
    // Gives "111" a verified password, so a wrong fallback from the unknown default to the first
    // account would show in the checks below.
    accounts.UpdateAcctPwd("111", "0000", true);
    accounts.SetDefaultAcctNo("999");
    EXPECT_EQ(accounts.DefaultAccount(), nullptr);
    EXPECT_FALSE(accounts.IsDefaultAcctPwdVerified());
    EXPECT_EQ(accounts.DefaultAcctPwd(), "");
    accounts.SetDefaultAcctPwd("1234");  // no account to take it
    accounts.SetIsDefaultAcctPwdVerified(false);
    EXPECT_EQ(accounts.GetAcctPwd("111"), "0000");
    EXPECT_TRUE(accounts.IsAcctPwdVerified("111"));
    EXPECT_EQ(accounts.DefaultAcctNo(), "999");
}

TEST(Accounts, PasswordStateOfTheDefaultAndOfOthers) {
    TAccounts accounts(false);
    Fill(accounts, {"111", "222"});
    accounts.SetDefaultAcctNo("222");
    accounts.SetDefaultAcctPwd("4321");
    accounts.UpdateAcctPwd("222", "4321", true);
    accounts.UpdateAcctPwd("999", "0000", true);  // not in the list: nothing
    EXPECT_FALSE(accounts.Exists("999"));
    EXPECT_EQ(accounts.DefaultAcctPwd(), "4321");
    EXPECT_TRUE(accounts.IsDefaultAcctPwdVerified());
    EXPECT_FALSE(accounts.IsAcctPwdVerified("111"));
    EXPECT_EQ(accounts.GetAcctPwd("999"), "");
    EXPECT_FALSE(accounts.IsAcctPwdVerified("999"));

    // the broker rejected the stored password: whatever is written, password and check go
    accounts.SetIsDefaultAcctPwdVerified(true);
    EXPECT_FALSE(accounts.IsDefaultAcctPwdVerified());
    EXPECT_EQ(accounts.DefaultAcctPwd(), "");
    EXPECT_EQ(accounts.GetAcctPwd("222"), "");
}

TEST(Accounts, FeatureFlagsAreOnePerProcessAndOffUntilACoreSetsThem) {
    TOpenApiCoreSupports& s = TOpenApiCoreSupports::Instance();
    EXPECT_EQ(&s, &TOpenApiCoreSupports::Instance());
    EXPECT_FALSE(s.VerifyAcctPwdSupported());
    EXPECT_FALSE(s.DepositCashQuerySupported());
    s.SetDepositCashQuerySupported(true);
    EXPECT_TRUE(TOpenApiCoreSupports::Instance().DepositCashQuerySupported());
    // The instance outlives this test; a flag left on would fail the starting checks if the test
    // ran again in the same process.
    s.SetDepositCashQuerySupported(false);
}
