#pragma once
// The three broker sessions, each on its own stand-in over the one simulated exchange, behind one
// driver: the session as the session manager makes it, how to pump its loop and queue, the exchange
// around it (another user who sells and trades), and the faults of its link. The broker contract
// suite and the broker benchmark run on them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "broker/OpenApiCoreFactory.h"
#include "broker/kiwoom/KHCodes.h"
#include "broker/kiwoom/KHRequests.h"
#include "broker/kiwoom/OpenApiKiwoom.h"
#include "broker/kyobo/CommAgent.h"
#include "broker/kyobo/OpenApiKyobo.h"
#include "broker/kyobo/RealDataMan.h"
#include "broker/kyobo/Request.h"
#include "broker/vuzizu/OpenApiVuzizu.h"
#include "kit/BrokerStandIns.h"
#include "kit/KyoboTestKit.h"

namespace varnok::brokers {

using nlohmann::json;
using openapi::TOrderType;
using testkit::ProcessEventsUntil;
using testkit::RunEventsFor;

constexpr char kCode[] = "005930";
constexpr char kName[] = "삼성전자";
constexpr int64_t kPrice = 71000;      // the stock's base price on every stand-in
constexpr int64_t kRestPrice = 60000;  // a buy there rests: nobody sells that low
constexpr int64_t kHeld = 10;          // what the first account holds at the start
// Another user of the exchange: its first account sells to ours, its two accounts trade with each other.
constexpr char kOtherSeller[] = "77700000001";
constexpr char kOtherBuyer[] = "77700000002";
constexpr char kOtherPassword[] = "7777";

inline json OtherUser() {
    return {{"id", "other"},
            {"password", "otherpw"},
            {"cert_password", "othercert"},
            {"accounts",
             {{{"number", kOtherSeller},
               {"name", "남"},
               {"password", kOtherPassword},
               {"cash", 1000000000},
               {"holdings", {{kCode, 1000}}}},
              {{"number", kOtherBuyer},
               {"name", "남"},
               {"password", kOtherPassword},
               {"cash", 1000000000},
               {"holdings", {{kCode, 1000}}}}}}};
}

// A floor under every account's cash, for runs that buy more than the test accounts can pay for (the
// order benchmark); 0 leaves the exchanges as the tests know them.
inline int64_t& CashFloor() {
    static int64_t floor = 0;
    return floor;
}
inline json WithCashFloor(json AExchange) {
    if (CashFloor() <= 0) return AExchange;
    for (json& user : AExchange["users"])
        for (json& account : user["accounts"])
            if (account.value("cash", int64_t{0}) < CashFloor()) account["cash"] = CashFloor();
    return AExchange;
}

// The cash of the first account of the first user of an exchange.
inline int64_t FirstCash(const json& AExchange) {
    return AExchange["users"][0]["accounts"][0].value("cash", int64_t{0});
}

// ---- one driver per broker: its stand-in, its pumping, its exchange and its faults ----

class TBroker {
  public:
    virtual ~TBroker() = default;
    // The manager frees the session while the stand-in still exists: every driver's destructor first.
    void Release() {
        Core.reset();
        OpenApiCoreMan().FreeOtherApiCores(TOpenApiType::oatNone);
    }
    virtual TOpenApiType Type() const = 0;
    virtual TLoginInfo Login(bool ARefused) = 0;
    virtual std::string User() const = 0;
    virtual std::string Account() const = 0;
    // The first account's number as the broker groups it for display.
    virtual std::string DisplayedAccount() const = 0;
    // The user's second account, as the broker knows it and as it shows it, and its password.
    virtual std::string Account2() const = 0;
    virtual std::string DisplayedAccount2() const = 0;
    virtual std::string Password2(bool ARight) const = 0;
    // The first account's cash on the stand-in at the start.
    virtual int64_t StartingCash() const = 0;
    virtual std::string Password(bool ARight) const = 0;
    // What a user does before the check (Kiwoom: types it into the broker's account window).
    void BeforeVerify(const std::string& APassword) { BeforeVerifyOf(Account(), APassword); }
    virtual void BeforeVerifyOf(const std::string&, const std::string&) {}
    // Runs the loop (and whatever paces the broker's queue) until APredicate holds.
    virtual bool Pump(const std::function<bool()>& APredicate, int AMaxMs = 20000) {
        return ProcessEventsUntil(APredicate, AMaxMs);
    }
    // The exchange: a resting sell of another user, a trade between two others, the open orders of ours.
    virtual void OtherSells(int64_t APrice, int64_t AQty) = 0;
    virtual void OthersTrade(int64_t APrice, int64_t AQty) = 0;
    // A resting buy of another user, for our sells to fill against.
    virtual void OtherBuys(int64_t APrice, int64_t AQty) = 0;
    virtual std::vector<int64_t> OpenOrderNos() = 0;
    // The exchange's own record of what our first account's requests brought it, oldest first, from
    // the AFrom-th on; and of what an account's requests brought it.
    std::vector<exchange::TReceived> Received(size_t AFrom = 0) { return ReceivedOn(Account(), AFrom); }
    virtual std::vector<exchange::TReceived> ReceivedOn(const std::string& AAccount, size_t AFrom = 0) = 0;
    // Faults of the link.
    virtual void HoldReplies(bool AHold) = 0;
    // At least the next ACount replies held (Kiwoom and Kyobo hold every reply until released).
    virtual void HoldNextReplies(int ACount) {
        (void)ACount;
        HoldReplies(true);
    }
    // Nothing held any more: whatever the stand-in held comes now.
    virtual void ReleaseHeldReplies() = 0;
    virtual void LoseHeldReplies() = 0;
    virtual void DoubleNextReply() = 0;
    virtual void DropConnection() = 0;
    // Down and up again at once: shorter than the session's connection poll, where it has one.
    virtual void Blip() = 0;
    // The reply of the next accepted order carries an order number that cannot be read; the order
    // itself is placed as usual.
    virtual void GarbleNextOrderReply() = 0;
    // The next order is refused by the broker as overloaded (false: this broker has no such refusal).
    virtual bool RefuseNextOrderForOverload() { return false; }
    // The broker's words for that refusal.
    virtual std::string OverloadReason() const { return {}; }
    // The session's clock moves on by AMs (the time limits of unanswered requests run on it).
    virtual void PassTime(int64_t AMs) = 0;
    // The session's own refresh timers stopped, so that a fault meant for an order hits the order.
    virtual void Quiet() {
        Core->JangoMicheTimer().stop();
        Core->JangoMicheTimerLong().stop();
    }
    // After the test's last word: the link back, nothing held.
    virtual void Heal() {}
    // The session has been freed: nothing of the stand-in's process-wide parts still leads to it.
    virtual void ExpectLetGo() = 0;

    std::shared_ptr<TOpenApiCore> Core;

  protected:
    static std::vector<exchange::TReceived> From(std::vector<exchange::TReceived> AAll, size_t AFrom) {
        AAll.erase(AAll.begin(), AAll.begin() + static_cast<std::ptrdiff_t>(std::min(AFrom, AAll.size())));
        return AAll;
    }
};

class TKiwoomBroker final : public TBroker {
  public:
    TKiwoomBroker() : StandIn(Exchange()) {
        Core = OpenApiCoreMan().OpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stMock);
    }
    ~TKiwoomBroker() override { Release(); }
    static json Exchange() {
        json x = kiwoom::testkit::DefaultKiwoomExchange();
        x["participants"]["enabled"] = false;
        x["users"].push_back(OtherUser());
        return WithCashFloor(std::move(x));
    }
    TOpenApiType Type() const override { return TOpenApiType::oatKiwoom; }
    TLoginInfo Login(bool ARefused) override {
        Handle.SetAutoLogin(true);
        if (ARefused) Handle.SetLoginCode(-101);
        return TLoginInfo::Create(kiwoom::testkit::kUser, kiwoom::testkit::kPassword, kiwoom::testkit::kCert,
                                  TOpenApiServerType::stMock, false, false, false);
    }
    std::string User() const override { return kiwoom::testkit::kUser; }
    std::string Account() const override { return kiwoom::testkit::kAccount1; }
    std::string DisplayedAccount() const override { return "8012-3456-11"; }
    std::string Account2() const override { return kiwoom::testkit::kAccount2; }
    std::string DisplayedAccount2() const override { return "8012-3456-12"; }
    std::string Password2(bool ARight) const override { return ARight ? "1111" : "9999"; }
    int64_t StartingCash() const override { return FirstCash(Exchange()); }
    std::string Password(bool ARight) const override { return ARight ? "0000" : "9999"; }
    void BeforeVerifyOf(const std::string& AAccount, const std::string& APassword) override {
        Handle.SetAccountWindowPassword(AAccount, APassword);
        Core->KiwoomShowAccountWindow();
    }
    bool Pump(const std::function<bool()>& APredicate, int AMaxMs) override {
        // The queue paces its sends on the clock: each step moves the fake clock on.
        const int steps = std::max(1, testkit::ScaledMs(AMaxMs) / 10);
        for (int i = 0; i < steps; ++i) {
            if (APredicate()) return true;
            RunEventsFor(2);
            Clock.AdvanceMs(100);
            kiwoom::Requests().ProcessRequests();
        }
        return APredicate();
    }
    void OtherSells(int64_t APrice, int64_t AQty) override {
        ASSERT_TRUE(Handle.Exchange()
                        ->Place({kOtherSeller, kOtherPassword, kCode, exchange::TSide::Sell,
                                 exchange::TOrderKind::Limit, exchange::TOrderCond::None, APrice, AQty})
                        .Ok());
    }
    void OthersTrade(int64_t APrice, int64_t AQty) override { Handle.TradeAt(kCode, APrice, AQty); }
    void OtherBuys(int64_t APrice, int64_t AQty) override {
        ASSERT_TRUE(Handle.Exchange()
                        ->Place({kOtherBuyer, kOtherPassword, kCode, exchange::TSide::Buy,
                                 exchange::TOrderKind::Limit, exchange::TOrderCond::None, APrice, AQty})
                        .Ok());
    }
    std::vector<int64_t> OpenOrderNos() override {
        std::vector<int64_t> nos;
        for (const auto& o : Handle.Exchange()->OpenOrders(Account())) nos.push_back(o.No);
        return nos;
    }
    std::vector<exchange::TReceived> ReceivedOn(const std::string& AAccount, size_t AFrom) override {
        return From(Handle.Exchange()->Received(AAccount), AFrom);
    }
    void HoldReplies(bool AHold) override { Handle.HoldReplies(AHold); }
    void ReleaseHeldReplies() override {
        Handle.HoldReplies(false);
        Handle.ReleaseHeld();
    }
    void LoseHeldReplies() override {
        // Held replies that never come: the next ones are lost, the held ones stay held.
        Handle.LoseNextReplies(1000);
    }
    void DoubleNextReply() override { Handle.DoubleNextReplies(1); }
    void DropConnection() override { Handle.Drop(); }
    void Blip() override {
        Handle.Drop();
        Handle.Restore();
    }
    void GarbleNextOrderReply() override { Handle.GarbleNextOrderNo("12a"); }
    void PassTime(int64_t AMs) override { Clock.AdvanceMs(AMs); }
    void Quiet() override {
        TBroker::Quiet();
        if (auto* k = dynamic_cast<TOpenApiKiwoom*>(Core.get())) k->DelayedD2DepositTimer().stop();
    }
    void Heal() override {
        Handle.LoseNextReplies(0);
        Handle.HoldReplies(false);
    }
    void ExpectLetGo() override {
        EXPECT_FALSE(Host.OnReceiveChejanData);
        EXPECT_FALSE(Host.OnReceiveRealData);
        EXPECT_FALSE(Host.OnLoginSuccess);
        EXPECT_FALSE(kiwoom::TRTMan::Instance().OnNewItemCode);
        EXPECT_EQ(kiwoom::Requests().WaitCount() + kiwoom::Requests().ActiveCount(), 0u);
    }

    kiwoom::testkit::KiwoomStandIn StandIn;
    testkit::FakeClock Clock{EncodeDateTime(2024, 3, 5, 10, 0, 0)};
    kiwoom::TKHOpenApiLib& Host = kiwoom::KHOpenApiLib();
    platform::kiwoom::TKHTestHandle& Handle = Host.GetKHOpenApi().Test();
};

class TKyoboBroker final : public TBroker {
  public:
    TKyoboBroker() : Host(kyobo::testkit::FreshHost(Exchange().dump())) {
        // The session's refresh after a notice at 50 ms at most (a benchmark may shorten it further).
        OpenApiCoreIntervals().JangoMicheKiwoomKyoboMs =
            std::min(OpenApiCoreIntervals().JangoMicheKiwoomKyoboMs, 50);
        Core = OpenApiCoreMan().OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stMock);
    }
    ~TKyoboBroker() override {
        Release();
        OpenApiCoreIntervals() = SavedIntervals;
    }
    static json Exchange() {
        json x = json::parse(kyobo::testkit::DefaultExchange());
        x["users"].push_back(OtherUser());
        return WithCashFloor(std::move(x));
    }
    TOpenApiType Type() const override { return TOpenApiType::oatKyobo; }
    TLoginInfo Login(bool ARefused) override {
        if (ARefused) Test().SetLoginFlag(0);
        return TLoginInfo::Create(kyobo::testkit::kUser, "kbpw", "kbcert", TOpenApiServerType::stMock, false,
                                  false, false);
    }
    std::string User() const override { return kyobo::testkit::kUser; }
    std::string Account() const override { return kyobo::testkit::kAccount; }
    std::string DisplayedAccount() const override { return "2001-23456-01"; }
    std::string Account2() const override { return "20012345602"; }
    std::string DisplayedAccount2() const override { return "2001-23456-02"; }
    std::string Password2(bool ARight) const override { return ARight ? "9999" : "0000"; }
    int64_t StartingCash() const override { return FirstCash(Exchange()); }
    std::string Password(bool ARight) const override { return ARight ? kyobo::testkit::kPassword : "0000"; }
    void OtherSells(int64_t APrice, int64_t AQty) override {
        ASSERT_TRUE(Test()
                        .Exchange()
                        ->Place({kOtherSeller, kOtherPassword, kCode, exchange::TSide::Sell,
                                 exchange::TOrderKind::Limit, exchange::TOrderCond::None, APrice, AQty})
                        .Ok());
    }
    void OthersTrade(int64_t APrice, int64_t AQty) override {
        OtherSells(APrice, AQty);
        ASSERT_TRUE(Test()
                        .Exchange()
                        ->Place({kOtherBuyer, kOtherPassword, kCode, exchange::TSide::Buy,
                                 exchange::TOrderKind::Limit, exchange::TOrderCond::None, APrice, AQty})
                        .Ok());
    }
    void OtherBuys(int64_t APrice, int64_t AQty) override {
        ASSERT_TRUE(Test()
                        .Exchange()
                        ->Place({kOtherBuyer, kOtherPassword, kCode, exchange::TSide::Buy,
                                 exchange::TOrderKind::Limit, exchange::TOrderCond::None, APrice, AQty})
                        .Ok());
    }
    std::vector<int64_t> OpenOrderNos() override {
        std::vector<int64_t> nos;
        for (const auto& o : Test().Exchange()->OpenOrders(Account())) nos.push_back(o.No);
        return nos;
    }
    std::vector<exchange::TReceived> ReceivedOn(const std::string& AAccount, size_t AFrom) override {
        return From(Test().Exchange()->Received(AAccount), AFrom);
    }
    void HoldReplies(bool AHold) override { Test().HoldReplies(AHold); }
    void ReleaseHeldReplies() override { Test().HoldReplies(false); }
    void LoseHeldReplies() override { Test().DropReplies(1000); }
    void DoubleNextReply() override { Test().DoubleReplies(1); }
    void DropConnection() override {
        Test().DropConnection();
        Host.PollConnection();
    }
    void Blip() override {
        // Between two polls: the poll never sees the connection down.
        Test().DropConnection();
        Test().RestoreConnection();
    }
    void GarbleNextOrderReply() override { Test().GarbleNextOrderReply("ABCDEFGHIJ"); }
    bool RefuseNextOrderForOverload() override {
        Test().RefuseForOverload(1);
        return true;
    }
    std::string OverloadReason() const override { return platform::kyobo::kOverloadReason; }
    void PassTime(int64_t AMs) override {
        // The session runs on the wall clock until a test needs its time limits.
        if (!Clock) Clock = std::make_unique<testkit::FakeClock>(Now());
        Clock->AdvanceMs(AMs);
    }
    void Heal() override {
        Test().HoldReplies(false);
        Test().RestoreConnection();
        Host.PollConnection();
    }
    void ExpectLetGo() override {
        EXPECT_FALSE(Host.OnReceiveLogInYN || Host.OnConnect || Host.OnDisconnect);
        auto& real = kyobo::RealDataMan();
        EXPECT_FALSE(real.OnRealDataEvent || real.OnRealDataChekyeol || real.OnHogaLinesChange ||
                     real.OnMarketStatusChanged || real.OnRealDataOrderRequest);
        EXPECT_EQ(kyobo::RequestMan().Count() + kyobo::RequestMan().ActiveCount(), 0);
        EXPECT_TRUE(Host.HasCommAgent()) << "the control stays for the next session";
    }
    platform::kyobo::TKyoboTestControl& Test() { return Host.CommAgent().Test(); }

    TOpenApiCoreIntervals SavedIntervals = OpenApiCoreIntervals();
    kyobo::TCustomCommAgent& Host;
    std::unique_ptr<testkit::FakeClock> Clock;
};

class TVuzizuBroker final : public TBroker {
  public:
    TVuzizuBroker() : StandIn(Exchange()) {
        Core = OpenApiCoreMan().OpenApiCore(TOpenApiType::oatVuzizu, TOpenApiServerType::stMock);
    }
    ~TVuzizuBroker() override { Release(); }
    static json Exchange() {
        json x = vuzizu::testkit::DefaultExchange();
        x["users"].push_back(OtherUser());
        return WithCashFloor(std::move(x));
    }
    TOpenApiType Type() const override { return TOpenApiType::oatVuzizu; }
    TLoginInfo Login(bool ARefused) override {
        return TLoginInfo::Create(vuzizu::testkit::kUser, ARefused ? "wrong" : vuzizu::testkit::kPassword, "",
                                  TOpenApiServerType::stMock, false, false, false);
    }
    std::string User() const override { return vuzizu::testkit::kUser; }
    std::string Account() const override { return vuzizu::testkit::kAccount1; }
    std::string DisplayedAccount() const override { return vuzizu::testkit::kAccount1; }
    std::string Account2() const override { return vuzizu::testkit::kAccount2; }
    std::string DisplayedAccount2() const override { return vuzizu::testkit::kAccount2; }
    std::string Password2(bool ARight) const override { return ARight ? "1111" : "0000"; }
    int64_t StartingCash() const override { return FirstCash(Exchange()); }
    std::string Password(bool ARight) const override { return ARight ? "0000" : "1111"; }
    void OtherSells(int64_t APrice, int64_t AQty) override { OtherPlaces(true, APrice, AQty); }
    void OthersTrade(int64_t APrice, int64_t AQty) override {
        OtherSells(APrice, AQty);
        OtherBuys(APrice, AQty);
    }
    void OtherBuys(int64_t APrice, int64_t AQty) override { OtherPlaces(false, APrice, AQty); }
    // Another user's limit order on the stand-in's exchange.
    void OtherPlaces(bool ASell, int64_t APrice, int64_t AQty) {
        const json r = StandIn.Control({{"cmd", "place"},
                                        {"account", ASell ? kOtherSeller : kOtherBuyer},
                                        {"password", kOtherPassword},
                                        {"code", kCode},
                                        {"sell", ASell},
                                        {"price", APrice},
                                        {"qty", AQty}});
        ASSERT_EQ(r.value("code", -1), 0) << r.dump();
    }
    std::vector<int64_t> OpenOrderNos() override {
        std::vector<int64_t> nos;
        const json r = StandIn.Control({{"cmd", "orders"}, {"account", Account()}});
        if (!r.is_object()) return nos;
        for (const json& o : r.value("orders", json::array())) nos.push_back(o.value("no", int64_t{0}));
        return nos;
    }
    std::vector<exchange::TReceived> ReceivedOn(const std::string& AAccount, size_t AFrom) override {
        std::vector<exchange::TReceived> list;
        // The library's answer buffer holds a few hundred requests: read them in pages.
        for (;;) {
            const json r =
                StandIn.Control({{"cmd", "received"}, {"account", AAccount}, {"from", AFrom + list.size()}});
            const json page = r.is_object() ? r.value("received", json::array()) : json::array();
            for (const json& o : page) {
                exchange::TReceived e;
                const std::string kind = o.value("kind", std::string());
                e.Kind = kind == "modify"   ? exchange::TRequestKind::Modify
                         : kind == "cancel" ? exchange::TRequestKind::Cancel
                                            : exchange::TRequestKind::Place;
                e.Account = AAccount;
                e.Code = o.value("code", std::string());
                e.Side = o.value("sell", false) ? exchange::TSide::Sell : exchange::TSide::Buy;
                e.OrderKind = static_cast<exchange::TOrderKind>(o.value("order_kind", 0));
                e.Price = o.value("price", int64_t{0});
                e.Qty = o.value("qty", int64_t{0});
                e.OrigNo = o.value("orig", int64_t{0});
                e.OrderNo = o.value("no", int64_t{0});
                e.Refusal = static_cast<exchange::TRefusal>(o.value("refusal", 0));
                list.push_back(std::move(e));
            }
            if (page.empty() || AFrom + list.size() >= r.value("count", size_t{0})) return list;
        }
    }
    void HoldReplies(bool AHold) override {
        // The library holds an answer by answering late; "drop" is an answer that never comes.
        if (AHold) StandIn.Control({{"cmd", "fault"}, {"kind", "late"}, {"ms", 60000}});
    }
    // One late answer per request.
    void HoldNextReplies(int ACount) override {
        for (int i = 0; i < ACount; ++i) HoldReplies(true);
    }
    void ReleaseHeldReplies() override { StandIn.Control({{"cmd", "release"}}); }
    void LoseHeldReplies() override {}
    void ExpectLetGo() override {
        EXPECT_FALSE(vuzizu::VuzizuApi().IsLibLoaded());
        vuzizu::TVuzizuLib& lib = vuzizu::VuzizuLib();
        EXPECT_FALSE(lib.OnRealtimeChekyeol || lib.OnRealtimeMyChekyeol || lib.OnHogaLinesChange ||
                     lib.OnRealtimeAcctChanged || lib.OnRealtimeAcctCheChanged || lib.OnMarketStatusChanged ||
                     lib.OnLogin || lib.OnDisconnected || lib.OnNewsEvent || lib.OnNewsAll);
        EXPECT_EQ(vuzizu::Requests().WaitingList().Count() + vuzizu::Requests().ActiveList().Count(), 0u);
    }
    void DoubleNextReply() override { StandIn.Control({{"cmd", "fault"}, {"kind", "twice"}}); }
    void DropConnection() override { StandIn.Control({{"cmd", "system"}, {"code", 34}}); }
    void Blip() override {
        StandIn.Control({{"cmd", "system"}, {"code", 34}});
        StandIn.Control({{"cmd", "system"}, {"code", 35}});
    }
    void GarbleNextOrderReply() override {
        StandIn.Control({{"cmd", "corrupt"},
                         {"dso", "100001"},
                         {"block", "OutBlock1"},
                         {"field", "msg"},
                         {"value", "주문이 접수되었습니다. 주문번호: 12a"}});
    }
    void PassTime(int64_t AMs) override { Clock.AdvanceMs(AMs); }

    testkit::FakeClock Clock{EncodeDateTime(2026, 3, 5, 10, 0, 0)};
    vuzizu::testkit::VuzizuStandIn StandIn;
};

inline std::unique_ptr<TBroker> MakeBroker(TOpenApiType AType) {
    switch (AType) {
        case TOpenApiType::oatKiwoom:
            return std::make_unique<TKiwoomBroker>();
        case TOpenApiType::oatKyobo:
            return std::make_unique<TKyoboBroker>();
        default:
            return std::make_unique<TVuzizuBroker>();
    }
}

inline const char* BrokerName(TOpenApiType AType) {
    switch (AType) {
        case TOpenApiType::oatKiwoom:
            return "Kiwoom";
        case TOpenApiType::oatKyobo:
            return "Kyobo";
        default:
            return "Vuzizu";
    }
}

// The three brokers as the parameter of a case, each case named after its broker.
inline auto ThreeBrokers() {
    return testing::Values(TOpenApiType::oatVuzizu, TOpenApiType::oatKiwoom, TOpenApiType::oatKyobo);
}
inline std::string BrokerCaseName(const testing::TestParamInfo<TOpenApiType>& AInfo) {
    return BrokerName(AInfo.param);
}

}  // namespace varnok::brokers
