#pragma once
// The account an order screen's panels send on: the one its account line names, checked there.

#include <string>

namespace varnok {

class IOrderAccount {
  public:
    virtual ~IOrderAccount() = default;
    // The account the screen names; empty: the session's default account.
    virtual std::string SelectedAcctNo() const = 0;
    // Whether its password is verified; with AShowMsg a refusal tells the user.
    virtual bool CheckAcctPwdVerified(bool AShowMsg) = 0;
};

}  // namespace varnok
