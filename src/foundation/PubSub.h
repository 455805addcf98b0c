#pragma once
// Named publish/subscribe channels. Each channel is a message manager of its own, so a subscriber of
// one channel receives only what is sent on it. Channel names are compared exactly, letter case
// included. Used on the main thread only.

#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/MessageManager.h"

namespace varnok {

// One channel.
class TMessageManagerEx : public TMessageManager {};

// A registry of channels by name; it owns them, and subscriptions end with them.
class TPubSubMsgMan {
  public:
    TPubSubMsgMan() = default;
    TPubSubMsgMan(const TPubSubMsgMan&) = delete;
    TPubSubMsgMan& operator=(const TPubSubMsgMan&) = delete;
    virtual ~TPubSubMsgMan() = default;

    // The channel of that name, created on the first request; the same channel afterwards.
    TMessageManagerEx& PubSubMsg(const std::string& AChannel);

  private:
    std::unordered_map<std::string, std::unique_ptr<TMessageManagerEx>> FDic;
};

// The program's registry: eleven fixed channels and the per-stock ones.
class TPubSubMsgManEx : public TPubSubMsgMan {
  public:
    TPubSubMsgManEx();

    TMessageManagerEx& Login() const { return *FLogin; }
    TMessageManagerEx& LoginRemote() const { return *FLoginRemote; }
    TMessageManagerEx& Balance() const { return *FBalance; }
    TMessageManagerEx& SignalCheck() const { return *FSignalCheck; }
    TMessageManagerEx& HogaVSTRefresh() const { return *FHogaVSTRefresh; }
    TMessageManagerEx& MarketStatus() const { return *FMarketStatus; }
    TMessageManagerEx& LoginBrowserHelper() const { return *FLoginBrowserHelper; }
    TMessageManagerEx& Web2App() const { return *FWeb2App; }
    TMessageManagerEx& App2Web() const { return *FApp2Web; }
    TMessageManagerEx& Account() const { return *FAccount; }
    TMessageManagerEx& General() const { return *FGeneral; }

    // "stock|<code>" and "activeorders|<code>".
    TMessageManagerEx& Stock(const std::string& AStockCode);
    TMessageManagerEx& ActiveOrders(const std::string& AStockCode);

  private:
    TMessageManagerEx* FLogin;
    TMessageManagerEx* FLoginRemote;
    TMessageManagerEx* FBalance;
    TMessageManagerEx* FSignalCheck;
    TMessageManagerEx* FHogaVSTRefresh;
    TMessageManagerEx* FMarketStatus;
    TMessageManagerEx* FLoginBrowserHelper;
    TMessageManagerEx* FWeb2App;
    TMessageManagerEx* FApp2Web;
    TMessageManagerEx* FAccount;
    TMessageManagerEx* FGeneral;
};

// The process-wide registry, created on the first call.
TPubSubMsgManEx& PubSubMsgManEx();

}  // namespace varnok
