/*
 * Hands out message managers by channel name, making each on its first request. The fixed channels
 * are requested at construction and kept as pointers, while per-stock channels are looked up by a
 * composed name on each call.
 */
#include "foundation/PubSub.h"

#include "foundation/Format.h"
#include "foundation/ProcessContext.h"

namespace varnok {

TMessageManagerEx& TPubSubMsgMan::PubSubMsg(const std::string& AChannel) {
    // A new name first inserts an empty slot, which the next line fills, so later calls with that
    // name return the same manager.
    auto& slot = FDic[AChannel];
    if (!slot) slot = std::make_unique<TMessageManagerEx>();
    return *slot;
}

// The fixed channels point into the registry, which owns them for as long as it lives.
TPubSubMsgManEx::TPubSubMsgManEx()
    : FLogin(&PubSubMsg("login")),
      FLoginRemote(&PubSubMsg("loginRemote")),
      FBalance(&PubSubMsg("balance")),
      FSignalCheck(&PubSubMsg("sc")),
      FHogaVSTRefresh(&PubSubMsg("HogaVSTRefresh")),
      FMarketStatus(&PubSubMsg("MarketStatus")),
      FLoginBrowserHelper(&PubSubMsg("LoginBH")),
      FWeb2App(&PubSubMsg("Web2App")),
      FApp2Web(&PubSubMsg("App2Web")),
      FAccount(&PubSubMsg("Account")),
      FGeneral(&PubSubMsg("General")) {}

TMessageManagerEx& TPubSubMsgManEx::Stock(const std::string& AStockCode) {
    // The prefix keeps one stock's channels apart: code "123" gives "stock|123" here and
    // "activeorders|123" in ActiveOrders.
    return PubSubMsg(Format("%s|%s", {"stock", AStockCode}));
}

TMessageManagerEx& TPubSubMsgManEx::ActiveOrders(const std::string& AStockCode) {
    return PubSubMsg(Format("%s|%s", {"activeorders", AStockCode}));
}

TPubSubMsgManEx& PubSubMsgManEx() {
    return ContextOwned<TPubSubMsgManEx>();
}

}  // namespace varnok
