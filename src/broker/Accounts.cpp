/*
 * Reads and changes account passwords and their check state, for the default account or for one
 * named by number. The default is held as a number, not as an item, so the default-account methods
 * look it up in the list on each call through DefaultAccount, and the setters change nothing when
 * it is absent.
 */
#include "broker/Accounts.h"

#include "foundation/ProcessContext.h"

namespace varnok {

std::string TAccounts::DefaultAcctNo() {
    // The first account's number is stored, not just returned, so later changes of list order do
    // not move the default. An empty list stores nothing, and a later call tries again.
    if (FDefaultAcctNo.empty() && Count() > 0) FDefaultAcctNo = GetItems(0)->AcctNo;
    return FDefaultAcctNo;
}

void TAccounts::SetDefaultAcctNo(const std::string& AValue) {
    if (AValue != FDefaultAcctNo) FDefaultAcctNo = AValue;
}

TAccounts::TItemPtr TAccounts::DefaultAccount() {
    return Find(DefaultAcctNo());
}

std::string TAccounts::DefaultAcctPwd() {
    const auto account = DefaultAccount();
    return account ? account->AcctPwd : std::string();
}

void TAccounts::SetDefaultAcctPwd(const std::string& AValue) {
    if (const auto account = DefaultAccount()) account->AcctPwd = AValue;
}

bool TAccounts::IsDefaultAcctPwdVerified() {
    const auto account = DefaultAccount();
    return account && account->IsVerified;
}

void TAccounts::SetIsDefaultAcctPwdVerified(bool) {
    if (const auto account = DefaultAccount()) {
        account->AcctPwd.clear();
        account->IsVerified = false;
    }
}

std::string TAccounts::GetAcctPwd(const std::string& AAcctNo) const {
    const auto account = Find(AAcctNo);
    return account ? account->AcctPwd : std::string();
}

bool TAccounts::IsAcctPwdVerified(const std::string& AAcctNo) const {
    const auto account = Find(AAcctNo);
    return account && account->IsVerified;
}

void TAccounts::UpdateAcctPwd(const std::string& AAcctNo, const std::string& AAcctPwd, bool AIsverified) {
    if (const auto account = Find(AAcctNo)) {
        // The held item is changed in place without Updated, so this posts no etUpdate.
        account->AcctPwd = AAcctPwd;
        account->IsVerified = AIsverified;
    }
}

TOpenApiCoreSupports& TOpenApiCoreSupports::Instance() {
    return ContextOwned<TOpenApiCoreSupports>();
}

}  // namespace varnok
