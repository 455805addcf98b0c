#pragma once
// The broker accounts of the logged-in user, which one is the default, and whether its password has
// passed the broker's check; and what a broker can do beyond the common operations.

#include <string>

#include "broker/HashedListEx.h"
#include "foundation/Core.h"

namespace varnok {

struct TAccount {
    std::string AcctNo;  // as the broker identifies it; the key
    std::string AcctName;
    std::string AcctNickName;
    std::string AcctNoForDisp;
    std::string AcctPwd;      // as the user entered it; held in memory only
    bool IsVerified = false;  // the broker accepted AcctPwd
    TDateTime LocalTimeStamp = 0;
};

class TAccounts final : public TOpenApiHashedList<TAccount> {
  public:
    explicit TAccounts(bool AEventEnabled) : TOpenApiHashedList<TAccount>(AEventEnabled) {}

    std::string Key(const TAccount& AItem) const override { return AItem.AcctNo; }

    // The default number; with none set yet, the first account's becomes the default. The number
    // survives a refill of the list, even when it names an account no longer there.
    std::string DefaultAcctNo();
    void SetDefaultAcctNo(const std::string& AValue);
    // The account of the default number; nullptr when the list has none of that number.
    TItemPtr DefaultAccount();
    // The default account's password; empty without a default account.
    std::string DefaultAcctPwd();
    void SetDefaultAcctPwd(const std::string& AValue);
    // The default account's password passed the check; false without a default account.
    bool IsDefaultAcctPwdVerified();
    // Clears the default account's password and check, whatever the value: only a failed check
    // writes it.
    void SetIsDefaultAcctPwdVerified(bool AValue);

    // That account's password / check; empty / false for an account not in the list.
    std::string GetAcctPwd(const std::string& AAcctNo) const;
    bool IsAcctPwdVerified(const std::string& AAcctNo) const;
    // Stores password and check of an account in the list; nothing for others.
    void UpdateAcctPwd(const std::string& AAcctNo, const std::string& AAcctPwd, bool AIsverified);

  private:
    std::string FDefaultAcctNo;
};

// What differs between brokers: whether they can check an account password and report the cash
// available for orders. One per process; each broker core sets both flags when it is made.
class TOpenApiCoreSupports {
  public:
    static TOpenApiCoreSupports& Instance();

    bool VerifyAcctPwdSupported() const { return FVerifyAcctPwdSupported; }
    void SetVerifyAcctPwdSupported(bool AValue) { FVerifyAcctPwdSupported = AValue; }
    bool DepositCashQuerySupported() const { return FDepositCashQuerySupported; }
    void SetDepositCashQuerySupported(bool AValue) { FDepositCashQuerySupported = AValue; }

    // Made by the process context; use Instance().
    TOpenApiCoreSupports() = default;

  private:
    bool FVerifyAcctPwdSupported = false;
    bool FDepositCashQuerySupported = false;
};

}  // namespace varnok
