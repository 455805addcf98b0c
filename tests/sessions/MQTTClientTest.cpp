// MainMQ (the market-data broker connection) and the realtime subscription queue against a real
// Mosquitto broker on a loopback port.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "LinearTime.h"
#include "foundation/MqttMessages.h"
#include "foundation/MySettings.h"
#include "kit/Kit.h"
#include "kit/MainMQTopics.h"
#include "kit/Mosquitto.h"
#include "sessions/MQTTClient.h"
#include "sessions/MessengerMQTTClient.h"
#include "sessions/RealtimeCore.h"

using namespace varnok;
using testkit::ProcessEventsUntil;
using testkit::RunEventsFor;

namespace {

constexpr int kWatchDogMs = 200;

// MainMQ with its two hooks recording what reaches the session core, as "cmd|data" and
// "channel|dataCmd|data".
struct MainMQ {
    TMQTTClient Mq;
    std::vector<std::string> Cmds;
    std::vector<std::string> Publishes;
    int Disconnects = 0;

    explicit MainMQ(const std::string& AServer) : Mq(AServer) {
        // The tests publish through the link itself, in order with its subscriptions: it logs in with the
        // servers' account, which may write the market's topics.
        Mq.SetUserName(testkit::Mosquitto::kFeedUserName);
        Mq.SetPassword(testkit::Mosquitto::kFeedPassword);
        Mq.SetWatchDogInterval(kWatchDogMs);
        Mq.SetConnectTimeout(1000);
        Mq.OnDisconnect = [this](TMQTTClientBase&) { ++Disconnects; };
        Mq.OnProcessCmd = [this](const std::string&, const TJson&, int32_t ACmd, const TJson& AData) {
            if (ACmd == 99) throw std::runtime_error("handler failed");
            Cmds.push_back(std::to_string(ACmd) + "|" + JsonToText(AData));
        };
        Mq.OnProcessChannelPublish = [this](const std::string&, const TJson&, const std::string& AChannelId,
                                            int32_t ADataCmd, const TJson& AData) {
            Publishes.push_back(AChannelId + "|" + std::to_string(ADataCmd) + "|" + JsonToText(AData));
        };
    }
    bool WaitConnected(int AMs = 5000) {
        return ProcessEventsUntil([this] { return Mq.IsConnected(); }, AMs);
    }
    bool HasPublish(const std::string& AEntry) const {
        return std::find(Publishes.begin(), Publishes.end(), AEntry) != Publishes.end();
    }
    // A channel publish sent through this connection comes back when ATopic is subscribed.
    bool Echoes(const std::string& ATopic, const std::string& AChannelId, int AMark, int AMs = 3000) {
        const std::string data = "[" + std::to_string(AMark) + "]";
        Mq.Publish(ATopic, "[3,\"" + AChannelId + "\",196," + data + "]");
        return ProcessEventsUntil([&] { return HasPublish(AChannelId + "|196|" + data); }, AMs);
    }
    // Everything sent before a marker on "CS" has been delivered once the marker is back.
    bool Settle() {
        static int mark = 1000;
        return Echoes("CS", "settle", ++mark);
    }
};

class MQTTClientTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Broker.Start()) << Broker.Output();
        FOldVuzizuUserId = MySettings().VuzizuUserId();
        Recorder
            .Watch<TMsgPubSubClientConnected>([](const TMsgPubSubClientConnected&) { return "connected"; })
            .Watch<TMsgPubSubClientDisconnected>(
                [](const TMsgPubSubClientDisconnected&) { return "disconnected"; });
    }
    void TearDown() override { MySettings().SetVuzizuUserId(FOldVuzizuUserId); }
    int Messages(const std::string& AText) const {
        return static_cast<int>(std::count(Recorder.Texts().begin(), Recorder.Texts().end(), AText));
    }

    testkit::Mosquitto Broker;
    testkit::MessageRecorder Recorder;
    std::string FOldVuzizuUserId;
};

}  // namespace

TEST_F(MQTTClientTest, SubscribesItsTopicListOnConnectAndAnnouncesItAfterwards) {
    MySettings().SetVuzizuUserId("  vz1 ");
    MainMQ m(Broker.HostPort());
    m.Mq.OnGetUserId = [] { return std::string("user1"); };
    size_t topicsAtAnnouncement = 0;
    auto sub = Subscribe<TMsgPubSubClientConnected>([&](const void*, const TMsgPubSubClientConnected&) {
        topicsAtAnnouncement = m.Mq.RegisteredTopics().size();
    });

    EXPECT_EQ(m.Mq.Name(), "MainMQ");
    m.Mq.SendChannelSubscribe("early");  // before the connection: nothing, not even registered
    m.Mq.Start();
    ASSERT_TRUE(m.WaitConnected());

    const auto topics = testkit::ExpectedMainMQTopics("UID|user1_PC", "vz1");
    const std::set<std::string> expected(topics.begin(), topics.end());
    const auto registered = m.Mq.RegisteredTopics();
    EXPECT_EQ(std::set<std::string>(registered.begin(), registered.end()), expected);
    EXPECT_EQ(registered.size(), expected.size());
    EXPECT_EQ(topicsAtAnnouncement, expected.size());
    EXPECT_EQ(Messages("connected"), 1);
    EXPECT_EQ(m.Mq.ChannelRefCount("TPI/0001"), 1);
    EXPECT_EQ(m.Mq.ChannelRefCount("TPI/1001"), 1);

    // The broker really holds every subscription: a publish on each comes back.
    int mark = 0;
    for (const auto& topic : expected) {
        const std::string sendTo = topic == "ndv/#" ? "ndv/a/b" : topic;
        EXPECT_TRUE(m.Echoes(sendTo, sendTo, ++mark)) << topic;
    }
}

TEST_F(MQTTClientTest, NoUserChannelWithoutUserAndAPushTopicForAnEmptyBrokerUser) {
    MySettings().SetVuzizuUserId("");
    MainMQ m(Broker.HostPort());
    m.Mq.Start();
    ASSERT_TRUE(m.WaitConnected());
    const auto topics = m.Mq.RegisteredTopics();
    EXPECT_EQ(std::count(topics.begin(), topics.end(), "/push/"), 1);
    EXPECT_TRUE(std::none_of(topics.begin(), topics.end(),
                             [](const std::string& t) { return t.rfind("UID|", 0) == 0; }));
}

TEST_F(MQTTClientTest, PublishesReachTheSessionCoreClassified) {
    MainMQ m(Broker.HostPort());
    m.Mq.Start();
    ASSERT_TRUE(m.WaitConnected());

    // From another client, as the servers publish; once our SUBSCRIBEs are surely through.
    ASSERT_TRUE(m.Settle());
    m.Publishes.clear();
    ASSERT_TRUE(Broker.Publish("TSP", R"([3,"TSP",196,[220,"id|1",0,[1,"a"]]])"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return m.HasPublish(R"(TSP|196|[220,"id|1",0,[1,"a"]])"); }));

    // The topic plays no part: the channel id is the frame's own.
    const char* frames[] = {
        R"([3,"SYS",340,[1,2]])",          // channel publish
        R"([3,"TSP",196,[5],220,1,"x"])",  // elements after the data are not read
        R"([22,[1,2]])",                   // plain command
        R"([294,[],"user"])",              // plain command with a user id
        R"([3,"TSP",196])",                // too short: ignored
        R"([22])",                         // ignored
        R"([0,[1]])",                      // ignored
        R"([-1,[1]])",                     // ignored
        R"([1,"CS",0,[]])",                // a subscribe frame is no publish: ignored
        R"( [22,[9]])",                    // a blank before the bracket: ignored
        R"({"c":22})",                     // an object: ignored
    };
    for (const char* f : frames) m.Mq.Publish("CD", f);
    ASSERT_TRUE(m.Settle());
    EXPECT_EQ(m.Cmds, (std::vector<std::string>{"22|[1,2]", "294|[]"}));
    const std::vector<std::string> expected = {R"(TSP|196|[220,"id|1",0,[1,"a"]])", "SYS|340|[1,2]",
                                               "TSP|196|[5]"};
    ASSERT_GE(m.Publishes.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(m.Publishes.begin(), m.Publishes.begin() + 3), expected);
    EXPECT_EQ(m.Publishes.size(), expected.size() + 1);  // and the settle marker
}

TEST_F(MQTTClientTest, MalformedPublishesAreLoggedAndDroppedTheConnectionStays) {
    MainMQ m(Broker.HostPort());
    m.Mq.Start();
    ASSERT_TRUE(m.WaitConnected());
    testkit::LogCapture log;

    m.Mq.Publish("CS", "[not json]");             // array-shaped but no JSON
    m.Mq.Publish("CS", R"([22,"text"])");         // data of the wrong kind
    m.Mq.Publish("CS", R"([3,{"a":1},196,[]])");  // channel id of the wrong kind
    m.Mq.Publish("CS", R"([99,[1]])");            // the session core's handler fails
    m.Mq.Publish("CS", "[1,2");                   // not array-shaped
    m.Mq.Publish("CS", R"([22,[7]])");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m.Cmds.empty(); }));
    ASSERT_TRUE(m.Settle());

    EXPECT_EQ(m.Cmds, (std::vector<std::string>{"22|[7]"}));
    // Each dropped publish is told with the link and the topic it came on.
    EXPECT_EQ(
        log.Count("Exception>TMQTTClient.ProcessPublish|Cmd|MainMQ|Topic=CS|[json.exception.parse_error."),
        1);
    EXPECT_EQ(
        log.Count("Exception>TMQTTClient.ProcessPublish|MainMQ|Topic=CS|Publish is not a JSON array|[1,2"),
        1);
    EXPECT_EQ(log.Count("Exception>TMQTTClient.ProcessProtocolJA|MainMQ|Topic=CS|"), 3);
    EXPECT_EQ(log.Count("handler failed"), 1);
    EXPECT_TRUE(m.Mq.IsConnected());
    EXPECT_EQ(m.Disconnects, 0);
    EXPECT_EQ(Messages("disconnected"), 0);
}

// A publish holding an object of 250,000 members (some 3 MB, as a server may send by fault) is read in time
// linear in its size: the process's CPU time for it, the broker's delivery aside, against that for a
// publish an eighth as wide read in the same run; and the publish after it follows at once.
TEST_F(MQTTClientTest, AWidePublishIsReadInTimeLinearInItsSizeAndTheNextOneFollows) {
    MainMQ m(Broker.HostPort());
    m.Mq.OnProcessChannelPublish = [&m](const std::string&, const TJson&, const std::string& AChannelId,
                                        int32_t ADataCmd, const TJson& AData) {
        const bool wide = JA::Count(AData) == 1 && AData[0].is_object();
        m.Publishes.push_back(
            AChannelId + "|" + std::to_string(ADataCmd) + "|" +
            (wide ? std::to_string(AData[0].size()) + " members, last " +
                        std::to_string(JO::I(AData[0], "m" + std::to_string(AData[0].size() - 1)))
                  : JsonToText(AData)));
    };
    m.Mq.Start();
    ASSERT_TRUE(m.WaitConnected());
    ASSERT_TRUE(m.Settle());
    // The CPU time of a publish and the one after it, from the publish to the handler's second call;
    // negative when they did not come.
    const auto cpuOf = [&](const std::string& APublish) {
        m.Publishes.clear();
        const double start = testkit::ProcessCpuMs();
        if (!Broker.Publish("CD", APublish) || !Broker.Publish("CD", R"([3,"CD",196,[1]])")) return -1.0;
        // Only against a hang: the time is judged by the ratio below.
        if (!ProcessEventsUntil([&] { return m.Publishes.size() >= 2; }, 30000)) return -1.0;
        return testkit::ProcessCpuMs() - start;
    };
    const auto publishOf = [](size_t AMembers) {
        return "[3,\"CD\",196,[" + testkit::WideDigitsObjectText(AMembers) + "]]";
    };
    const std::string narrow = publishOf(250000 / 8);
    const std::string wide = publishOf(250000);
    const double before = cpuOf(narrow);
    const double wideMs = cpuOf(wide);
    ASSERT_GE(wideMs, 0);
    EXPECT_EQ(m.Publishes, (std::vector<std::string>{"CD|196|250000 members, last 9", "CD|196|[1]"}));
    const double after = cpuOf(narrow);
    ASSERT_GE(std::min(before, after), 0);
    EXPECT_TRUE(testkit::GrowsLinearly(
        before, wideMs, after, static_cast<double>(wide.size()) / static_cast<double>(narrow.size())));
    EXPECT_TRUE(m.Mq.IsConnected());
    EXPECT_EQ(m.Disconnects, 0);
}

// The broker account built into the program reads the market but cannot write it: a publish of MainMQ on
// a market topic, or of the messenger's link on a room's, never reaches a subscriber, while the servers'
// own publish does; the one publish the program makes itself, a partner list's item change, still goes.
TEST_F(MQTTClientTest, TheProgramsAccountWritesOnlyWhereTheProgramPublishes) {
    // A subscriber to every topic, on the program's account.
    TMQTTClientBase watcher(Broker.HostPort());
    std::vector<std::string> seen;  // "topic|text"
    watcher.OnPublish = [&](const std::string& ATopic, const std::string& AText) {
        seen.push_back(ATopic + "|" + AText);
    };
    const auto saw = [&](const std::string& AEntry) {
        return std::find(seen.begin(), seen.end(), AEntry) != seen.end();
    };
    watcher.Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return watcher.IsConnected(); }));
    watcher.Subscribe("#");
    // Its own publish on a topic the account writes comes back once the subscription holds.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            watcher.Publish("/scx/", "[0]");
            return ProcessEventsUntil([&] { return saw("/scx/|[0]"); }, 200);
        },
        10000));

    TMQTTClient mainMQ(Broker.HostPort());
    TMessengerMQTTClient messenger(Broker.HostPort());
    mainMQ.Start();
    messenger.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return mainMQ.IsConnected() && messenger.IsConnected(); }));
    EXPECT_EQ(mainMQ.UserName(), testkit::Mosquitto::kUserName);

    // Each link's refused publish, then one the account may make on the same connection: the broker
    // handles a connection's publishes in order, so the first would have come before the second.
    mainMQ.Publish("CD", R"([3,"CD",196,["forged"]])");
    mainMQ.Publish("/scx/", "[1]");
    messenger.Client().Publish("/msg/root/cp1/exp1", R"([3,"/msg/root/cp1/exp1",2101,["forged"]])");
    messenger.PublishItemChange("/scx/", 2142, TJson::array({"exp1", 45356, "005930", "삼성전자", 1}), 220,
                                icAdd, "id");
    const std::string itemChange =
        R"(/scx/|[3,"/scx/",2142,["exp1",45356,"005930","삼성전자",1],220,0,"id"])";
    ASSERT_TRUE(ProcessEventsUntil([&] { return saw("/scx/|[1]") && saw(itemChange); }));
    EXPECT_FALSE(saw(R"(CD|[3,"CD",196,["forged"]])"));
    EXPECT_FALSE(saw(R"(/msg/root/cp1/exp1|[3,"/msg/root/cp1/exp1",2101,["forged"]])"));

    // The servers' account writes the market.
    ASSERT_TRUE(Broker.Publish("CD", R"([3,"CD",196,["market"]])"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return saw(R"(CD|[3,"CD",196,["market"]])"); }));
    EXPECT_TRUE(mainMQ.IsConnected());
    EXPECT_TRUE(messenger.IsConnected());
    mainMQ.SetActive(false);
    messenger.SetActive(false);
    watcher.SetActive(false);
}

TEST_F(MQTTClientTest, RefusedLoginIsNotAnnouncedAsConnected) {
    MainMQ m(Broker.HostPort());
    m.Mq.SetPassword("wrong");
    m.Mq.Start();
    RunEventsFor(4 * kWatchDogMs);  // a few refused attempts
    EXPECT_FALSE(m.Mq.IsConnected());
    EXPECT_EQ(Messages("connected"), 0);
    EXPECT_TRUE(m.Mq.RegisteredTopics().empty());

    m.Mq.SetPassword(testkit::Mosquitto::kFeedPassword);  // the watchdog's next attempt gets in
    ASSERT_TRUE(m.WaitConnected());
    EXPECT_EQ(Messages("connected"), 1);
    EXPECT_FALSE(m.Mq.RegisteredTopics().empty());
}

TEST_F(MQTTClientTest, OwnIndexReferencesAreTakenOnceAndSharedCountsSurviveAReconnect) {
    MainMQ m(Broker.HostPort());
    m.Mq.Start();
    ASSERT_TRUE(m.WaitConnected());
    m.Mq.AddChannelRefCount("TPI/0001");  // an index chart window
    EXPECT_EQ(m.Mq.ChannelRefCount("TPI/0001"), 2);

    const int port = Broker.Port();
    Broker.Stop();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m.Mq.IsConnected(); }));
    ASSERT_TRUE(Broker.Start(port)) << Broker.Output();
    ASSERT_TRUE(m.WaitConnected());
    EXPECT_EQ(Messages("connected"), 2);
    EXPECT_EQ(Messages("disconnected"), 1);

    EXPECT_EQ(m.Mq.ChannelRefCount("TPI/0001"), 2);
    EXPECT_EQ(m.Mq.ChannelRefCount("TPI/1001"), 1);
    EXPECT_TRUE(m.Echoes("TPI/1001", "TPI/1001", 1));

    // The window closes: MainMQ's own reference keeps the index channel.
    m.Mq.RemoveChannelRefCount("TPI/0001");
    EXPECT_EQ(m.Mq.ChannelRefCount("TPI/0001"), 1);
    EXPECT_TRUE(m.Echoes("TPI/0001", "TPI/0001", 2));
    // A removal of a fixed topic nobody counted does not unsubscribe it.
    m.Mq.RemoveChannelRefCount("CS");
    EXPECT_TRUE(m.Mq.IsRegistered("CS"));
    EXPECT_TRUE(m.Echoes("CS", "CS", 3));
}

TEST_F(MQTTClientTest, SubscriptionHelpersNameTheirTopics) {
    MainMQ m(Broker.HostPort());
    m.Mq.Start();
    ASSERT_TRUE(m.WaitConnected());

    SetFastChannel(true);
    m.Mq.SendChannelSubscribeCheData("005930");
    m.Mq.SendChannelSubscribeRealtimeSise();
    SetFastChannel(false);
    m.Mq.SendChannelSubscribeCheData("000660");
    m.Mq.SendChannelSubscribeCheDataAll();
    m.Mq.SendChannelSubscribeSPDetail("005930");
    m.Mq.SubscribeKWFilterStockByExpIdWild("exp7");
    m.Mq.SendChannelSubscribeUserId("u", "PC");
    for (const char* topic :
         {"FC|005930", "/sise/fast/", "SC|000660", "SC", "SP/005930", "ruri/exp7/#", "UID|u_PC"})
        EXPECT_TRUE(m.Mq.IsRegistered(topic)) << topic;

    m.Mq.SendChannelUnSubscribeSPDetail("005930");
    m.Mq.SendChannelUnSubscribeSPDetail("035720");  // never subscribed: nothing
    EXPECT_FALSE(m.Mq.IsRegistered("SP/005930"));
    EXPECT_TRUE(m.Echoes("ruri/exp7/kw/1", "ruri", 1));

    m.Mq.Stop();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m.Mq.IsConnected(); }));
    m.Mq.SendChannelSubscribe("late");  // inactive: nothing
    EXPECT_FALSE(m.Mq.IsRegistered("late"));
}

TEST_F(MQTTClientTest, RealtimeQueueHandlesEachKnownCodeTwiceFiftyPerTick) {
    MainMQ m(Broker.HostPort());
    TRealtimeCore core(&m.Mq);
    std::vector<std::string> asked;
    core.OnStockExists = [&](const std::string& ACode) {
        asked.push_back(ACode);
        return ACode != "unknown";
    };
    // While MainMQ is down the timer runs without taking anything.
    core.CheckAdd("X");
    core.DoReqStockItemTimer();
    EXPECT_EQ(core.PendingCount(), 1u);
    EXPECT_TRUE(core.TimerActive());

    m.Mq.Start();
    ASSERT_TRUE(m.WaitConnected());  // the timer may take "X" meanwhile
    core.Clear();
    asked.clear();

    for (int i = 0; i < 120; ++i) core.CheckAdd("A" + std::to_string(i));
    core.CheckAdd("A0");  // queued once
    core.CheckAdd("unknown");
    EXPECT_EQ(core.PendingCount(), 121u);
    EXPECT_TRUE(core.TimerActive());

    // Ticks by hand: the test does not run the loop between them.
    std::vector<size_t> perTick;
    while (core.PendingCount() > 0) {
        const size_t before = asked.size();
        core.DoReqStockItemTimer();
        perTick.push_back(asked.size() - before);
    }
    EXPECT_EQ(perTick, (std::vector<size_t>{50, 50, 50, 50, 41}));
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "A7"), 2);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "unknown"), 1);
    EXPECT_EQ(core.FirstCount(), 120u);
    EXPECT_FALSE(core.TimerActive());
    // The aggregated topics carry everything: nothing per stock was subscribed.
    EXPECT_FALSE(m.Mq.IsRegistered("SC|A7"));

    core.CheckAdd("A7");  // known since the last Clear: not queued
    EXPECT_EQ(core.PendingCount(), 0u);
    core.Clear();
    core.CheckAdd("A7");
    EXPECT_EQ(core.PendingCount(), 1u);
    EXPECT_EQ(core.RegCount(), 1u);

    // The timer drains the queue by itself on the main loop.
    ASSERT_TRUE(ProcessEventsUntil([&] { return core.PendingCount() == 0 && !core.TimerActive(); }, 2000));
}

TEST(MQTTClientProcessWide, OneInstanceOnTheBrokerOfTheSettings) {
    EXPECT_EQ(&MQTTClient(), &MQTTClient());
    EXPECT_EQ(MQTTClient().Name(), "MainMQ");
    EXPECT_EQ(MQTTClient().ServerPort(), MySettings().MessageBroker().Port);
    EXPECT_FALSE(MQTTClient().Active());
    EXPECT_EQ(&RealtimeCore(), &RealtimeCore());
}
