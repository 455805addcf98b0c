/*
 * Checks that the channel registry hands out one message manager per exact name and that a message
 * stays on the channel it was sent to. A subscriber is reached only when both its channel and its
 * message class match. The first test uses the registry returned by PubSubMsgManEx(), while the
 * others build their own, so their channels start without subscribers. Sends are synchronous, and
 * results are read right after them.
 */
#include <gtest/gtest.h>

#include "foundation/BrowserMessages.h"
#include "foundation/PubSub.h"

using namespace varnok;

namespace {
using TMsgText = TMessage<std::string>;
}

TEST(PubSub, ChannelNamesAreExact) {
    TPubSubMsgManEx& reg = PubSubMsgManEx();
    EXPECT_EQ(&reg.PubSubMsg("login"), &reg.Login());
    // Names are case-sensitive: "Login" gets a channel of its own, and asking for it again returns
    // that same channel.
    EXPECT_NE(&reg.PubSubMsg("Login"), &reg.Login());
    EXPECT_EQ(&reg.PubSubMsg("Login"), &reg.PubSubMsg("Login"));
    // Each accessor must return the same object as the lookup by name. The spellings are
    // irregular, such as "sc" for SignalCheck and "LoginBH" for LoginBrowserHelper, so changing
    // one on either side would split a channel in two.
    const std::pair<const char*, TMessageManagerEx*> fixed[] = {
        {"loginRemote", &reg.LoginRemote()},
        {"balance", &reg.Balance()},
        {"sc", &reg.SignalCheck()},
        {"HogaVSTRefresh", &reg.HogaVSTRefresh()},
        {"MarketStatus", &reg.MarketStatus()},
        {"LoginBH", &reg.LoginBrowserHelper()},
        {"Web2App", &reg.Web2App()},
        {"App2Web", &reg.App2Web()},
        {"Account", &reg.Account()},
        {"General", &reg.General()},
    };
    for (const auto& [name, channel] : fixed) EXPECT_EQ(&reg.PubSubMsg(name), channel) << name;

    // a message on the lower-case channel does not reach the other spelling
    std::vector<std::string> lower, upper;
    auto s1 =
        Subscribe<TMsgText>([&](const void*, const TMsgText& m) { lower.push_back(m.Value()); }, reg.Login());
    auto s2 = Subscribe<TMsgText>([&](const void*, const TMsgText& m) { upper.push_back(m.Value()); },
                                  reg.PubSubMsg("Login"));
    reg.Login().SendMessage(nullptr, TMsgText("in"));
    EXPECT_EQ(lower, std::vector<std::string>{"in"});
    EXPECT_TRUE(upper.empty());
}

TEST(PubSub, PerStockChannelsAreIsolated) {
    TPubSubMsgManEx reg;
    EXPECT_EQ(&reg.Stock("005930"), &reg.Stock("005930"));
    // A per-stock channel is an ordinary named channel whose key is a prefix, a bar and the code.
    // The prefix keeps the stock and order channels of one code apart.
    EXPECT_EQ(&reg.Stock("005930"), &reg.PubSubMsg("stock|005930"));
    EXPECT_EQ(&reg.ActiveOrders("005930"), &reg.PubSubMsg("activeorders|005930"));

    std::vector<std::string> got;
    auto onStock = Subscribe<TMsgText>(
        [&](const void*, const TMsgText& m) { got.push_back("stock " + m.Value()); }, reg.Stock("005930"));
    auto onOther = Subscribe<TMsgText>(
        [&](const void*, const TMsgText& m) { got.push_back("other " + m.Value()); }, reg.Stock("000660"));
    auto onOrders =
        Subscribe<TMsgText>([&](const void*, const TMsgText& m) { got.push_back("orders " + m.Value()); },
                            reg.ActiveOrders("005930"));
    // Without a channel argument Subscribe listens on the default manager, so this handler sees
    // "c" but neither "a" nor "b".
    auto onDefault =
        Subscribe<TMsgText>([&](const void*, const TMsgText& m) { got.push_back("default " + m.Value()); });

    reg.Stock("005930").SendMessage(nullptr, TMsgText("a"));
    reg.ActiveOrders("005930").SendMessage(nullptr, TMsgText("b"));
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgText("c"));
    reg.Stock("035720").SendMessage(nullptr, TMsgText("nobody"));  // no subscriber: no effect
    reg.Stock("005930").SendMessage(nullptr, TMessage<int>(5));    // no subscriber of that class
    EXPECT_EQ(got, (std::vector<std::string>{"stock a", "orders b", "default c"}));
}

TEST(PubSub, BrowserMessagesAndUnsubscribe) {
    TPubSubMsgManEx reg;
    std::vector<std::string> fromWeb, toWeb;
    // Subscribing on the manager itself returns an id, which has to go back to the same manager's
    // Unsubscribe. The free Subscribe below returns an object that is ended with Reset instead.
    const auto id = reg.Web2App().SubscribeToMessage<TMsgWeb2App>([&](const void*, const TMsgWeb2App& m) {
        fromWeb.push_back(std::to_string(m.Cmd) + ":" + JsonToText(m.ParamJO));
    });
    auto app2web = Subscribe<TMsgApp2Web>(
        [&](const void*, const TMsgApp2Web& m) {
            toWeb.push_back(std::to_string(m.Cmd) + ":" + m.ParamText);
        },
        reg.App2Web());

    reg.Web2App().SendMessage(nullptr, TMsgWeb2App(3, TJson{{"code", "005930"}}));
    reg.App2Web().SendMessage(nullptr, TMsgApp2Web(4, "차트"));
    // Nobody receives this: the Web2App subscriber waits for another class, and the TMsgApp2Web
    // subscriber listens on another channel.
    reg.Web2App().SendMessage(nullptr, TMsgApp2Web(9, "wrong channel"));
    EXPECT_EQ(fromWeb, std::vector<std::string>{"3:{\"code\":\"005930\"}"});
    EXPECT_EQ(toWeb, std::vector<std::string>{"4:차트"});

    reg.Web2App().Unsubscribe(id);
    app2web.Reset();
    reg.Web2App().SendMessage(nullptr, TMsgWeb2App(5, TJson::object()));
    reg.App2Web().SendMessage(nullptr, TMsgApp2Web(6, ""));
    // Both sizes stay at 1, so the messages sent after Unsubscribe and Reset reached neither
    // handler.
    EXPECT_EQ(fromWeb.size(), 1u);
    EXPECT_EQ(toWeb.size(), 1u);
}
